// Find, Find next and Replace.
#include "editor/Main.h"

#include "editor/OperationProgress.h"
#include "search/SearchInEdit.h"
#include "search/SearchDialogs.h"
#include "platform/Application.h"
#include "platform/Prompts.h"
#include "platform/ReaderNotice.h"
#include "ui_Main.h"

#include <QScopedValueRollback>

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

bool TMainForm::searchWithProgress(const QString& label, const std::function<void(const SearchProgress&)>& search) {
    if (m_fileBusy) return false;
    QScopedValueRollback<bool> busy(m_fileBusy, true);
    // Gone before a notice shows, so that its timer cannot show it over the notice.
    OperationProgress progress(this, label, EditWnd->textLength(), SearchProgressFromBytes, ProgressShowAfterMs);
    try {
        search([&](int64_t done, int64_t total) { progress.advance(0, done, total); });
    } catch (const OperationCancelled&) {
        return false;
    }
    return true;
}

void TMainForm::FindNotify() {
    TSearchDialog* dialog = FindDialog;
    if (sender() == ReplaceDialog) dialog = ReplaceDialog;
    bool found = false;
    if (!searchWithProgress(QStringLiteral("Searching…"), [&](const SearchProgress& progress) {
            found = FindInEdit(*EditWnd, dialog->findText(), dialog->options(), progress);
        }))
        return;  // cancelled: the selection is as it was, and nothing is said
    if (found)
        keepDialogsOffSelection();
    else
        showNotFound(dialog);
}

void TMainForm::ReplaceNotify() {
    const std::string findText = ReplaceDialog->findText();
    const std::string replaceText = ReplaceDialog->replaceText();
    const TFindOptions options = ReplaceDialog->options();
    if (options & frReplaceAll) {
        // The same text, caret and undo step as replacing one match after another; a cancel
        // comes before the text is touched.
        int32_t replaced = 0;
        searchWithProgress(QStringLiteral("Replacing…"), [&](const SearchProgress& progress) {
            replaced = ReplaceAllInEdit(*EditWnd, findText, replaceText, options, progress);
        });
        if (replaced > 0) EditWnd->ensureCursorVisible();
        TellReader(QStringLiteral("%1 replaced").arg(replaced));
        return;
    }
    bool found = false;
    if (!searchWithProgress(QStringLiteral("Searching…"), [&](const SearchProgress& progress) {
            found = ReplaceInEdit(*EditWnd, findText, replaceText, options, progress);
        }))
        return;
    if (found)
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
