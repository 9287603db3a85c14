// The search on the edit control: a copy of its text searched from its selection.
#include "editor/Search.h"
#include "platform/EditControl.h"

namespace kiv {

bool FindInEdit(EditControl& edit, const std::string& searchText, TFindOptions options) {
    if (searchText.empty()) return false;
    if (edit.textLength() == 0) return false;
    // The copy ends with a zero byte and goes when this returns, by either path.
    const std::string copy = edit.textBytes();
    const int32_t selLength = edit.selLength();
    const int32_t selStart = edit.selStart();
    std::optional<int32_t> found = FindInBuffer(copy.c_str(), static_cast<int32_t>(copy.size()), selStart, selLength,
                                                searchText, options);
    if (!found) return false;
    edit.setSelStart(*found);
    edit.setSelLength(static_cast<int32_t>(searchText.size()));
    return true;
}

int32_t ReplaceAllInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                         TFindOptions options) {
    const std::string text = edit.textBytes();
    std::optional<TReplaceAllEdit> change =
        ReplaceAllInBuffer(text, edit.selStart(), edit.selLength(), findText, replaceText, options);
    if (!change) return 0;
    edit.replaceRange(change->start, change->length, change->replacement);
    return change->count;
}

}  // namespace kiv
