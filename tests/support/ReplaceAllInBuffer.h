#pragma once
// What Replace all does to a text, as one edit on a byte string: the model that the
// tests hold Replace all on the control against.
#include "search/Search.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiv::test {

// The range [start, start + length) of the text becomes replacement and the caret stands
// just after it.
struct TReplaceAllEdit {
    int32_t start = 0;
    int32_t length = 0;
    std::string replacement;
    int32_t count = 0;  // replacements made, the one of the selection included
};

// None when nothing is replaced.
inline std::optional<TReplaceAllEdit> ReplaceAllInBuffer(std::string_view text, int32_t selStart, int32_t selLength,
                                                         const std::string& findText, const std::string& replaceText,
                                                         TFindOptions options) {
    const std::vector<TTextRange> ranges = ReplaceAllRanges(text, selStart, selLength, findText, options);
    if (ranges.empty()) return std::nullopt;
    TReplaceAllEdit edit;
    edit.start = ranges.front().start;
    const int64_t end = int64_t{ranges.back().start} + ranges.back().length;
    edit.length = static_cast<int32_t>(end - edit.start);
    edit.count = static_cast<int32_t>(ranges.size());
    int64_t copied = edit.start;
    for (const TTextRange& r : ranges) {
        edit.replacement.append(text.substr(copied, r.start - copied));
        edit.replacement.append(replaceText);
        copied = int64_t{r.start} + r.length;
    }
    return edit;
}

}  // namespace kiv::test
