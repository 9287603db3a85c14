// The About box and context help.
#include "about/About.h"
#include "editor/Main.h"
#include "help/HelpWindow.h"

#include <memory>

namespace kiv {

void TMainForm::mhAboutClick() {
    auto box = std::make_unique<TAboutBox>(this);
    box->exec();
}

void TMainForm::mhContentsClick() {
    THelpWindow::ShowContents();
}

}  // namespace kiv
