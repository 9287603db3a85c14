// The clipboard commands, the word-wrap switch and the Tab stops command.
#include "editor/Main.h"
#include "editor/TabDlg.h"
#include "platform/Prompts.h"
#include "ui_Main.h"
#include "ui_TabDlg.h"

namespace kiv {

void TMainForm::meCutClick() {
    EditWnd->cut();
}

void TMainForm::meCopyClick() {
    EditWnd->copy();
}

void TMainForm::mePasteClick() {
    EditWnd->paste();
}

void TMainForm::meDeleteClick() {
    EditWnd->deleteSelection();
}

void TMainForm::moWrapClick() {
    // QAction toggles its own check mark before triggered() reaches us.
    const bool checked = m_ui->moWrap->isChecked();
    EditWnd->setScrollBars(!checked, true);
    EditWnd->setWordWrap(checked);
}

void TMainForm::moTabClick() {
    auto dialog = std::make_unique<TTabDialog>(this);
    dialog->setWindowTitle(TabDlgCaption);
    dialog->ui().TabLabel->setText(TabDlgLabel);
    dialog->TabStep = TabStep;
    const int result = dialog->exec() == QDialog::Accepted ? mrOk : mrCancel;
    if (result == mrOk && dialog->TabStep != TabStep) {
        TabStep = dialog->TabStep;
        SetTabStops();
    }
}

}  // namespace kiv
