/*
 * Keeps a sorted list of half-open document ranges in step with insertions and deletions, next to
 * two stacks of changes that follow the editor's undo history. A new edit pushes a record on the
 * undo stack and empties the redo stack; an undo or redo moves the matching record from one stack
 * to the other. The records say which part of a text had come in, so text that returns gets back
 * the marks it left with. Changes must be reported in the order they happen, with positions as of
 * that moment.
 */
#include "editcontrol/InsertedRanges.h"

#include <algorithm>

namespace kiv {

void InsertedRanges::inserted(long position, long length, Step step) {
    if (length <= 0) return;
    const std::vector<Range> whole{{0, length}};
    switch (step) {
    case Step::Edit:
        m_undo.push_back({true, position, length, true, {}});
        m_redo.clear();
        insert(position, length, whole);
        return;
    case Step::Undo:
    case Step::Redo: {
        // Undo of a deletion, or redo of an insertion: the text as it was then.
        Change change;
        // An undo that inserts must find a deletion on top of m_undo, a redo that inserts an
        // insertion on top of m_redo. Without a match the whole text counts as come in.
        if (!take(step == Step::Undo ? m_undo : m_redo, step == Step::Redo, position, length, change)) {
            insert(position, length, whole);
            return;
        }
        insert(position, length, cameInOf(change));
        (step == Step::Undo ? m_redo : m_undo).push_back(std::move(change));
        return;
    }
    case Step::Unrecorded:
        insert(position, length, whole);
        return;
    }
}

void InsertedRanges::deleted(long position, long length, Step step) {
    if (length <= 0) return;
    switch (step) {
    case Step::Edit: {
        Change change{false, position, length, false, {}};
        // Must run before remove() below, which drops the very ranges it reads.
        rememberCameIn(change);
        m_undo.push_back(std::move(change));
        m_redo.clear();
        break;
    }
    case Step::Undo:
    case Step::Redo: {
        // Undo of an insertion, or redo of a deletion: what goes is remembered as it is now.
        Change change;
        if (take(step == Step::Undo ? m_undo : m_redo, step == Step::Undo, position, length, change)) {
            // Replaces the pieces recorded earlier: if clear() ran after the text was typed, none
            // of it counts now, and a redo brings it back unmarked.
            rememberCameIn(change);
            (step == Step::Undo ? m_redo : m_undo).push_back(std::move(change));
        }
        break;
    }
    case Step::Unrecorded:
        break;
    }
    remove(position, length);
}

void InsertedRanges::all(long length) {
    m_ranges.clear();
    if (length > 0) m_ranges.push_back({0, length});
}

void InsertedRanges::reset() {
    m_ranges.clear();
    forgetHistory();
}

bool InsertedRanges::take(std::vector<Change>& history, bool insertion, long position, long length, Change& change) {
    if (history.empty() || history.back().insertion != insertion || history.back().position != position ||
        history.back().length != length) {
        forgetHistory();
        return false;
    }
    change = std::move(history.back());
    history.pop_back();
    return true;
}

void InsertedRanges::forgetHistory() {
    m_undo.clear();
    m_redo.clear();
}

// A range that spans the position is split, and later ones shift. With [2, 8), 3 characters put in
// at 5 leave [2, 5) and [8, 11); if they came in too, [5, 8) fills the gap and join() makes it [2,
// 11).
void InsertedRanges::insert(long position, long length, const std::vector<Range>& cameIn) {
    std::vector<Range> moved;
    moved.reserve(m_ranges.size() + cameIn.size() + 1);
    bool added = false;
    auto addNew = [&] {
        for (const Range& piece : cameIn) moved.push_back({position + piece.first, position + piece.second});
        added = true;
    };
    for (const Range& range : m_ranges) {
        if (range.second <= position) {
            moved.push_back(range);
            continue;
        }
        if (range.first < position) moved.push_back({range.first, position});  // split by the new text
        if (!added) addNew();
        moved.push_back({std::max(range.first, position) + length, range.second + length});
    }
    if (!added) addNew();
    m_ranges.swap(moved);
    join();
}

void InsertedRanges::remove(long position, long length) {
    const long end = position + length;
    // Ends inside the deleted stretch fall onto its start. Deleting 4 at 3 turns [1, 5) into [1,
    // 3), while [4, 6) becomes empty and is dropped.
    auto moved = [&](long at) { return at < position ? at : at < end ? position : at - length; };
    std::vector<Range> kept;
    for (const Range& range : m_ranges) {
        const Range now{moved(range.first), moved(range.second)};
        if (now.first < now.second) kept.push_back(now);
    }
    m_ranges.swap(kept);
    join();
}

void InsertedRanges::rememberCameIn(Change& change) const {
    const long end = change.position + change.length;
    change.cameIn.clear();
    for (const Range& range : m_ranges) {
        const long from = std::max(range.first, change.position);
        const long to = std::min(range.second, end);
        if (from < to) change.cameIn.push_back({from - change.position, to - change.position});
    }
    // Finds full coverage only as one single range, which holds because join() leaves no two
    // ranges touching.
    change.allCameIn = change.cameIn.size() == 1 && change.cameIn[0] == Range{0, change.length};
    if (change.allCameIn) change.cameIn.clear();
    change.cameIn.shrink_to_fit();
}

std::vector<InsertedRanges::Range> InsertedRanges::cameInOf(const Change& change) {
    if (change.allCameIn) return {{0, change.length}};
    return change.cameIn;
}

void InsertedRanges::join() {
    std::vector<Range> joined;
    for (const Range& range : m_ranges) {
        // Relies on ranges ordered by start; touching ones merge too, so [0, 3) and [3, 5) become
        // [0, 5).
        if (!joined.empty() && joined.back().second >= range.first) joined.back().second = std::max(joined.back().second, range.second);
        else joined.push_back(range);
    }
    m_ranges.swap(joined);
}

}  // namespace kiv
