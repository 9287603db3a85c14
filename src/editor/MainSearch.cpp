// Find, Find next and Replace.
#include "editor/Main.h"

namespace kiv {

void TMainForm::meFindClick() {}
void TMainForm::meFindNextClick() {}
void TMainForm::meReplaceClick() {}
void TMainForm::FindNotify() {}
void TMainForm::ReplaceNotify() {}

}  // namespace kiv
