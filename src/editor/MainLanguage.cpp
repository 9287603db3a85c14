// The language commands and the texts that follow the current language.
#include "editor/Main.h"

namespace kiv {

void TMainForm::LoadLanguageTexts() {}
void TMainForm::moLanguageClick() {}
void TMainForm::moLocalisationClick() {}

}  // namespace kiv
