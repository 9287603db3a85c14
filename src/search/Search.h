#pragma once
// The text search: a buffer of Windows-1250 bytes searched forwards or backwards from
// a selection, with optional case folding and whole-word matching, and Replace all
// over such a buffer. Positions are 0-based byte offsets, one byte per character.
// No widget here: SearchInEdit.h applies these to the edit control.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

using TFindOptions = unsigned;  // bit flags
constexpr TFindOptions frDown = 0x1, frWholeWord = 0x2, frMatchCase = 0x4, frReplace = 0x10, frReplaceAll = 0x20;

// Every byte except 0-9, A-Z and a-z: accented letters are delimiters too.
struct TByteSet {
    std::array<bool, 256> members{};
    bool contains(unsigned char c) const { return members[c]; }
};
extern const TByteSet WordBreakChars;

// Windows-1250 upper-casing: each lower-case letter to its capital where the code page
// has one; every other byte (ß, µ, ˙ among them) to itself.
const std::array<unsigned char, 256>& UpperCaseMap();
// True when both texts are equal once upper-cased.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Told how far a search has come: done of the total positions it may look at, after each
// SearchProgressStep positions looked at in vain (a search that ends sooner tells nothing).
// An exception it throws ends the search there.
using SearchProgress = std::function<void(int64_t done, int64_t total)>;
constexpr int64_t SearchProgressStep = int64_t(1) << 20;

// The position of the first character of the match, or none. text holds length bytes
// followed by a zero byte; searchText should hold at least one character.
std::optional<int32_t> FindInBuffer(const char* text, int32_t length, int32_t selStart, int32_t selLength,
                                    std::string searchText, TFindOptions options,
                                    const SearchProgress& progress = {});

struct TTextRange {
    int32_t start = 0;
    int32_t length = 0;
};

// The ranges of the text that Replace all replaces, in order: the selection when it
// equals the find text up to case, then every match after it, each search starting
// just after the text inserted last. Replace all always runs downward.
std::vector<TTextRange> ReplaceAllRanges(std::string_view text, int32_t selStart, int32_t selLength,
                                         const std::string& findText, TFindOptions options,
                                         const SearchProgress& progress = {});

}  // namespace kiv
