// The search on the edit control: a copy of its text searched from its selection.
#include "search/SearchInEdit.h"
#include "codepage/Cp1250.h"
#include "editcontrol/EditControl.h"

#include <cstring>
#include <memory>

namespace kiv {

bool FindInEdit(EditControl& edit, const std::string& searchText, TFindOptions options,
                const SearchProgress& progress) {
    if (searchText.empty()) return false;
    if (edit.textLength() == 0) return false;
    // The copy ends with a zero byte and goes when this returns, by either path.
    const std::string copy = edit.textBytes();
    const int32_t selLength = edit.selLength();
    const int32_t selStart = edit.selStart();
    std::optional<int32_t> found = FindInBuffer(copy.c_str(), static_cast<int32_t>(copy.size()), selStart, selLength,
                                                searchText, options, progress);
    if (!found) return false;
    edit.setSelStart(*found);
    edit.setSelLength(static_cast<int32_t>(searchText.size()));
    return true;
}

bool ReplaceInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                   TFindOptions options, const SearchProgress& progress) {
    if (SameTextIgnoringCase(edit.selTextBytes(), findText)) edit.replaceSel(replaceText);
    return FindInEdit(edit, findText, options, progress);
}

int32_t ReplaceAllInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                         TFindOptions options, const SearchProgress& progress) {
    const std::string text = edit.textBytes();
    const std::vector<TTextRange> ranges =
        ReplaceAllRanges(text, edit.selStart(), edit.selLength(), findText, options, progress);
    if (ranges.empty()) return 0;
    // The new text goes straight into the control's UTF-8 form, in a buffer large enough
    // for any outcome; the pages never written cost nothing.
    const std::string with = cp1250::toUtf8(replaceText);
    const int64_t start = ranges.front().start;
    const int64_t end = int64_t{ranges.back().start} + ranges.back().length;
    std::unique_ptr<char[]> utf8(new char[3 * static_cast<size_t>(end - start) + ranges.size() * with.size() + 1]);
    char* out = utf8.get();
    int64_t copied = start;
    for (const TTextRange& range : ranges) {
        out += cp1250::toUtf8(text.data() + copied, static_cast<size_t>(range.start - copied), out);
        std::memcpy(out, with.data(), with.size());
        out += with.size();
        copied = int64_t{range.start} + range.length;
    }
    edit.replaceRangeUtf8(static_cast<int32_t>(start), static_cast<int32_t>(end - start), utf8.get(),
                          static_cast<size_t>(out - utf8.get()));
    return static_cast<int32_t>(ranges.size());
}

}  // namespace kiv
