// The About box and context help.
#include "editor/Main.h"

namespace kiv {

void TMainForm::mhAboutClick() {}
void TMainForm::mhContentsClick() {}

}  // namespace kiv
