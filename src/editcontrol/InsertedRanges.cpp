#include "editcontrol/InsertedRanges.h"

namespace kiv {

void InsertedRanges::inserted(long position, long length) {
    if (length <= 0) return;
    bool taken = false;
    for (Range& range : m_ranges) {
        if (range.first > position) {
            range.first += length;
            range.second += length;
        } else if (range.second >= position && !taken) {
            range.second += length;  // typed inside or at either end of a range: it grows
            taken = true;
        }
    }
    if (!taken) {
        auto at = m_ranges.begin();
        while (at != m_ranges.end() && at->first < position) ++at;
        m_ranges.insert(at, {position, position + length});
    }
    join();
}

void InsertedRanges::deleted(long position, long length) {
    if (length <= 0) return;
    const long end = position + length;
    auto moved = [&](long at) { return at < position ? at : at < end ? position : at - length; };
    std::vector<Range> kept;
    for (const Range& range : m_ranges) {
        const Range now{moved(range.first), moved(range.second)};
        if (now.first < now.second) kept.push_back(now);
    }
    m_ranges.swap(kept);
    join();
}

void InsertedRanges::all(long length) {
    m_ranges.clear();
    if (length > 0) m_ranges.push_back({0, length});
}

void InsertedRanges::join() {
    std::vector<Range> joined;
    for (const Range& range : m_ranges) {
        if (!joined.empty() && joined.back().second >= range.first) joined.back().second = std::max(joined.back().second, range.second);
        else joined.push_back(range);
    }
    m_ranges.swap(joined);
}

}  // namespace kiv
