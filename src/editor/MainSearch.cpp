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
    const long start = EditWnd->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = EditWnd->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    auto point = [this](long position) {
        return QPoint(static_cast<int>(EditWnd->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)),
                      static_cast<int>(EditWnd->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)));
    };
    const int lineHeight = static_cast<int>(EditWnd->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    const QPoint a = point(start), b = point(end);
    QRect local(QPoint(std::min(a.x(), b.x()), a.y()), QPoint(std::max(a.x(), b.x()), b.y() + lineHeight - 1));
    if (b.y() > a.y()) local.setLeft(0), local.setRight(EditWnd->viewport()->width());  // spans lines
    return QRect(EditWnd->viewport()->mapToGlobal(local.topLeft()), local.size());
}

void TMainForm::keepDialogsOffSelection() {
    const QRect match = selectionScreenRect();
    FindDialog->keepClearOf(match);
    ReplaceDialog->keepClearOf(match);
}

}  // namespace kiv
