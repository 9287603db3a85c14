// The search on the edit control: a copy of its text searched from its selection.
#include "search/SearchInEdit.h"
#include "editcontrol/EditControl.h"

#include <vector>

namespace kiv {

bool FindInEdit(EditControl& edit, const std::string& searchText, TFindOptions options,
                const SearchProgress& progress) {
    if (searchText.empty()) return false;
    if (edit.textLength() == 0) return false;
    // The copy ends with a zero byte and goes when this returns, by either path.
    const std::string copy = edit.textBytes();
    // The selection is read before anything changes it, because it tells the search where to
    // begin.
    const int32_t selLength = edit.selLength();
    const int32_t selStart = edit.selStart();
    std::optional<int32_t> found = FindInBuffer(copy.c_str(), static_cast<int32_t>(copy.size()), selStart, selLength,
                                                searchText, options, progress);
    if (!found) return false;
    edit.setSelStart(*found);
    // The matcher compares byte for byte, so a match is as long as the search text: "abc" found at
    // 10 selects 10 to 13.
    edit.setSelLength(static_cast<int32_t>(searchText.size()));
    return true;
}

bool ReplaceInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                   TFindOptions options, const SearchProgress& progress) {
    // When the selection is something else, nothing is replaced and the call only moves on to the
    // next match. The result reports that match, not whether a replacement took place.
    if (SameTextIgnoringCase(edit.selTextBytes(), findText)) edit.replaceSel(replaceText);
    return FindInEdit(edit, findText, options, progress);
}

int32_t ReplaceAllInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                         TFindOptions options, const SearchProgress& progress) {
    const std::string text = edit.textBytes();
    const std::vector<TTextRange> ranges =
        ReplaceAllRanges(text, edit.selStart(), edit.selLength(), findText, options, progress);
    if (ranges.empty()) return 0;
    std::vector<CharacterRange> replaced;
    replaced.reserve(ranges.size());
    // A range of start 5 and length 3 becomes 5 to 8. Every range counts in the text as it was
    // before the first replacement, so all go over in one call.
    for (const TTextRange& range : ranges) replaced.push_back({range.start, range.start + range.length});
    edit.replaceRanges(replaced, replaceText);
    return static_cast<int32_t>(ranges.size());
}

}  // namespace kiv
