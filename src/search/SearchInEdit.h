#pragma once
// The search on the edit control: Find, Replace and Replace all as the window does them,
// over a copy of the control's text with the buffer search of Search.h, the result
// selected or written back into the control.
#include "search/Search.h"

#include <cstdint>
#include <string>

namespace kiv {

class EditControl;

// Each takes the search's progress (Search.h); what it throws passes through, and leaves
// the control as the search found it.

// Searches the control's text from its selection and selects the match; false (and the
// selection untouched) when there is none or the search text is empty.
bool FindInEdit(EditControl& edit, const std::string& searchText, TFindOptions options,
                const SearchProgress& progress = {});

// Replace: the selection, when it equals the find text up to case, becomes the replacement
// (caret after it); then the next match is searched for and selected as by FindInEdit.
// A search stopped by its progress keeps the replacement and the caret after it.
bool ReplaceInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                   TFindOptions options, const SearchProgress& progress = {});

// Replace all on the control's text, applied as one edit and one undo step; the caret
// then stands after the text inserted last. Returns the number of replacements.
int32_t ReplaceAllInEdit(EditControl& edit, const std::string& findText, const std::string& replaceText,
                         TFindOptions options, const SearchProgress& progress = {});

}  // namespace kiv
