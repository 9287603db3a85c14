#pragma once
// Where text came into a document since a mark (typed, pasted, dropped, replaced in), kept
// up to date as later edits move it: ranges of document positions, in order, apart.
// So a check can look at what an edit brought in, not at the whole text. Widget-free.
//
// Undo and redo give back what the text was: each edit remembers which of the text it
// inserted or deleted had come in, so that Undo of a deletion of the file's own text
// restores it as the file's own, not as an insertion.
#include <utility>
#include <vector>

namespace kiv {

class InsertedRanges {
public:
    using Range = std::pair<long, long>;  // [start, end)

    // How a change came about: an edit of the user's (remembered for its undo), an undo or
    // redo of one, or a change the undo history does not keep.
    enum class Step { Edit, Undo, Redo, Unrecorded };

    void inserted(long position, long length, Step step = Step::Edit);
    void deleted(long position, long length, Step step = Step::Edit);
    // Nothing counts as come in any more; the edits keep what they remember.
    void clear() { m_ranges.clear(); }
    // Everything of a document of length counts as come in.
    void all(long length);
    // A new document: nothing has come in and there is nothing to undo.
    void reset();
    const std::vector<Range>& ranges() const { return m_ranges; }

private:
    // One change of the undo history: which of its text had come in, from its start. Most
    // changes brought all of their text in or none of it, and keep no list then.
    struct Change {
        bool insertion;
        long position;
        long length;
        bool allCameIn;
        std::vector<Range> cameIn;  // when not all: the pieces that came in
    };

    // The change an undo or redo performs, taken from history; none when it is not the
    // one expected (then nothing remembered can be trusted and all of it goes).
    bool take(std::vector<Change>& history, bool insertion, long position, long length, Change& change);
    void forgetHistory();
    void insert(long position, long length, const std::vector<Range>& cameIn);
    void remove(long position, long length);
    // Which of [position, position + length) came in, into change.
    void rememberCameIn(Change& change) const;
    static std::vector<Range> cameInOf(const Change& change);
    void join();

    std::vector<Range> m_ranges;
    std::vector<Change> m_undo;
    std::vector<Change> m_redo;
};

}  // namespace kiv
