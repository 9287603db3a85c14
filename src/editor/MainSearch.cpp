// Find, Find next and Replace.
#include "editor/Main.h"

#include "editor/SearchInEdit.h"
#include "editor/SearchDialogs.h"
#include "platform/Application.h"
#include "platform/Prompts.h"
#include "ui_Main.h"

namespace kiv {

void TMainForm::createSearchDialogs() {
    FindDialog = new TFindDialog(this);
    ReplaceDialog = new TReplaceDialog(this);
    connect(FindDialog, &TSearchDialog::findNotify, this, &TMainForm::FindNotify);
    connect(ReplaceDialog, &TSearchDialog::findNotify, this, &TMainForm::FindNotify);
    connect(ReplaceDialog, &TReplaceDialog::replaceNotify, this, &TMainForm::ReplaceNotify);
}

void TMainForm::meFindClick() {
    FindDialog->present();
    m_ui->meFindNext->setEnabled(true);
}

void TMainForm::meFindNextClick() {
    meFindClick();
}

void TMainForm::meReplaceClick() {
    ReplaceDialog->present();
}

void TMainForm::FindNotify() {
    TSearchDialog* dialog = FindDialog;
    if (sender() == ReplaceDialog) dialog = ReplaceDialog;
    if (FindInEdit(*EditWnd, dialog->findText(), dialog->options()))
        keepDialogsOffSelection();
    else
        showNotFound(dialog);
}

void TMainForm::ReplaceNotify() {
    const std::string findText = ReplaceDialog->findText();
    const std::string replaceText = ReplaceDialog->replaceText();
    const TFindOptions options = ReplaceDialog->options();
    if (options & frReplaceAll) {
        // The same text, caret and undo step as replacing one match after another.
        if (ReplaceAllInEdit(*EditWnd, findText, replaceText, options) > 0) EditWnd->ensureCursorVisible();
        return;
    }
    if (ReplaceInEdit(*EditWnd, findText, replaceText, options))
        keepDialogsOffSelection();
    else if (options & frReplace)
        showNotFound(ReplaceDialog);
}

void TMainForm::showNotFound(TSearchDialog* searcher) {
    // Owned by the dialog that searched, so that closing the notice gives the keyboard
    // back to it and the user can search on.
    Prompts::current().notice(searcher, TApplication::instance()->title(), NotFoundText);
    searcher->reactivate();
}

QRect TMainForm::selectionScreenRect() const {
    const QRect local = EditWnd->selectionRect();
    return QRect(EditWnd->viewport()->mapToGlobal(local.topLeft()), local.size());
}

void TMainForm::keepDialogsOffSelection() {
    const QRect match = selectionScreenRect();
    FindDialog->keepClearOf(match);
    ReplaceDialog->keepClearOf(match);
}

}  // namespace kiv
