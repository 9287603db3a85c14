#include "search/Search.h"

#include "search/TextFinder.h"

#include <algorithm>

namespace kiv {
namespace {

TByteSet makeWordBreakChars() {
    TByteSet set;
    for (int c = 0; c < 256; ++c)
        set.members[c] = !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    return set;
}

std::array<unsigned char, 256> makeUpperCaseMap() {
    std::array<unsigned char, 256> map{};
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<unsigned char>(c - 0x20);
    // š ś ť ž ź, ł ą ş ľ ż and their capitals.
    const unsigned char pairs[][2] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
                                      {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA}, {0xBE, 0xBC}, {0xBF, 0xAF}};
    for (const auto& pair : pairs) map[pair[0]] = pair[1];
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) map[c] = static_cast<unsigned char>(c - 0x20);  // ÷ stands beside ×, not above it
    return map;
}

// Entry c holds c, upper-cased when the search ignores case; built afresh per search.
std::array<unsigned char, 256> caseMap(TFindOptions options) {
    std::array<unsigned char, 256> map{};
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
    if (!(options & frMatchCase))
        for (auto& entry : map) entry = UpperCaseMap()[entry];
    return map;
}

bool isBreak(unsigned char c) {
    return WordBreakChars.contains(c);
}

// Whole-word tests on a text of n bytes for a match of L bytes at p.
struct WordBounds {
    const unsigned char* text;
    int64_t n;
    int64_t L;
    bool startsWord(int64_t p) const { return !isBreak(text[p]) && (p == 0 || isBreak(text[p - 1])); }
    bool endsWord(int64_t p) const { return p + L == n || isBreak(text[p + L]); }
};

// Hears the position a search has passed without a match, after each SearchProgressStep positions.
using Passed = std::function<void(int64_t position)>;

// finder.forward over [from, to], a step at a time; the same result.
template <typename Accept>
int64_t forwardInSteps(const TextFinder& finder, const unsigned char* text, int64_t from, int64_t to, Accept accept,
                       const Passed& passed) {
    if (!passed || finder.size() == 0) return finder.forward(text, from, to, accept);  // empty: looks at `from` only
    for (int64_t a = from; a <= to; a += SearchProgressStep) {
        const int64_t b = std::min(to, a + SearchProgressStep - 1);
        const int64_t p = finder.forward(text, a, b, accept);
        if (p >= 0) return p;
        if (b < to) passed(b + 1);
    }
    return -1;
}

// finder.backward over [to, from], a step at a time; the same result.
template <typename Accept>
int64_t backwardInSteps(const TextFinder& finder, const unsigned char* text, int64_t from, int64_t to, Accept accept,
                        const Passed& passed) {
    if (!passed || finder.size() == 0) return finder.backward(text, from, to, accept);
    for (int64_t a = from; a >= to; a -= SearchProgressStep) {
        const int64_t b = std::max(to, a - SearchProgressStep + 1);
        const int64_t p = finder.backward(text, a, b, accept);
        if (p >= 0) return p;
        if (b > to) passed(b - 1);
    }
    return -1;
}

// The first match at or after first (whole word: the first whole word after first; the
// word that begins at first, or holds it, is passed over), up to last; -1 for none.
int64_t findDown(const TextFinder& finder, const unsigned char* text, int64_t n, int64_t first, int64_t last,
                 bool wholeWord, const Passed& passed = {}) {
    if (!wholeWord) return forwardInSteps(finder, text, first, last, [](int64_t) { return true; }, passed);
    if (finder.size() == 0) return -1;  // a word start never ends a word
    WordBounds word{text, n, finder.size()};
    return forwardInSteps(
        finder, text, first + 1, last, [&](int64_t p) { return word.startsWord(p) && word.endsWord(p); }, passed);
}

int64_t findUp(const TextFinder& finder, const unsigned char* text, int64_t n, int64_t first, bool wholeWord,
               const Passed& passed = {}) {
    if (!wholeWord) return backwardInSteps(finder, text, first, 0, [](int64_t) { return true; }, passed);
    if (finder.size() == 0) return -1;
    WordBounds word{text, n, finder.size()};
    return backwardInSteps(
        finder, text, first, 0, [&](int64_t p) { return word.startsWord(p) && word.endsWord(p); }, passed);
}

}  // namespace

const TByteSet WordBreakChars = makeWordBreakChars();

const std::array<unsigned char, 256>& UpperCaseMap() {
    static const std::array<unsigned char, 256> map = makeUpperCaseMap();
    return map;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto& map = UpperCaseMap();
    for (size_t i = 0; i < a.size(); ++i)
        if (map[static_cast<unsigned char>(a[i])] != map[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

std::optional<int32_t> FindInBuffer(const char* text, int32_t length, int32_t selStart, int32_t selLength,
                                    std::string searchText, TFindOptions options, const SearchProgress& progress) {
    if (length <= 0) return std::nullopt;
    const int64_t L = static_cast<int64_t>(searchText.size());
    const bool down = options & frDown;
    // A selection outside the text is brought inside it, so no byte outside the buffer is read.
    int64_t first, last = 0;
    if (down) {
        first = std::max<int64_t>(int64_t{selStart} + selLength, 0);
        last = length - L;
        if (first > last) return std::nullopt;
    } else {
        first = std::min<int64_t>(selStart, length) - L;
        if (first < 0) return std::nullopt;
    }
    TextFinder finder(searchText, caseMap(options));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const bool wholeWord = options & frWholeWord;
    Passed passed;
    if (progress && down) passed = [&](int64_t at) { progress(at - first, last + 1 - first); };
    if (progress && !down) passed = [&](int64_t at) { progress(first - at, first + 1); };
    int64_t p = down ? findDown(finder, bytes, length, first, last, wholeWord, passed)
                     : findUp(finder, bytes, length, first, wholeWord, passed);
    if (p < 0) return std::nullopt;
    return static_cast<int32_t>(p);
}

std::vector<TTextRange> ReplaceAllRanges(std::string_view text, int32_t selStart, int32_t selLength,
                                         const std::string& findText, TFindOptions options,
                                         const SearchProgress& progress) {
    const auto n = static_cast<int64_t>(text.size());
    const int64_t start = std::clamp<int64_t>(selStart, 0, n);
    const int64_t end = std::clamp<int64_t>(start + std::max<int32_t>(selLength, 0), start, n);
    std::vector<TTextRange> ranges;
    if (SameTextIgnoringCase(text.substr(start, end - start), findText))
        ranges.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end - start)});
    if (findText.empty()) return ranges;
    // Each later search runs on the text as it stands, from just after the text inserted
    // last. It reads nothing before its start, and everything from there on is still
    // the original text: so it runs on the original text, from the end of the part replaced.
    TextFinder finder(findText, caseMap(options));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int64_t L = finder.size();
    const bool wholeWord = options & frWholeWord;
    // Told as one pass over the text after the selection, a step at a time, however many
    // matches break it up.
    int64_t toldAt = end;
    Passed passed;
    if (progress) {
        passed = [&](int64_t at) {
            if (at - toldAt < SearchProgressStep) return;
            toldAt = at;
            progress(at - end, n - end);
        };
    }
    for (int64_t from = end; from <= n - L;) {
        int64_t p = findDown(finder, bytes, n, from, n - L, wholeWord, passed);
        if (p < 0) break;
        ranges.push_back({static_cast<int32_t>(p), static_cast<int32_t>(L)});
        from = p + L;
        if (passed) passed(from);
    }
    return ranges;
}

}  // namespace kiv
