#pragma once
// Where text came into a document since a mark (typed, pasted, dropped, replaced in), kept
// up to date as later edits move it: ranges of document positions, in order, apart.
// So a check can look at what an edit brought in, not at the whole text. Widget-free.
#include <utility>
#include <vector>

namespace kiv {

class InsertedRanges {
public:
    using Range = std::pair<long, long>;  // [start, end)

    void inserted(long position, long length);
    void deleted(long position, long length);
    void clear() { m_ranges.clear(); }
    // Everything of a document of length counts as come in.
    void all(long length);
    const std::vector<Range>& ranges() const { return m_ranges; }

private:
    void join();

    std::vector<Range> m_ranges;
};

}  // namespace kiv
