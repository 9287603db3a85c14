// The edit control's right-click menu: the commands that have no entry in the menu bar.
#include "document/DocumentNames.h"
#include "editor/Main.h"
#include "platform/Application.h"
#include "files/FileNames.h"
#include "platform/MenuKeys.h"
#include "ui_Main.h"

#include <QMenu>

namespace kiv {

// RecentFiles holds working-copy names, so each is turned back into its source for display. An
// empty list leaves the submenu visible but disabled.
void TMainForm::fillRecentMenu(QMenu* menu) {
    menu->setEnabled(!RecentFiles.isEmpty());
    for (int i = 0; i < RecentFiles.size(); ++i) {
        const QString source = SourceOfWorkingCopy(RecentFiles.at(i));
        QString shown = ReadablePath(source);
        // A single ampersand in a menu text marks the access key, so one in a file name is doubled
        // to appear as itself.
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The name is filled in last; a "%1" inside it would otherwise be taken for the place of
        // the number.
        QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        // The index is captured by value, as the loop variable is gone when the entry is chosen.
        // The command counts from 1.
        connect(entry, &QAction::triggered, this, [this, i] { mfOpenMRUClick(i + 1); });
    }
}

void TMainForm::showContextMenu(const QPoint& position) {
    QMenu menu(this);
    // Undo and Redo are made anew for each menu, so their state is read from the control as it
    // opens.
    menu.addAction(QStringLiteral("&Undo"), EditWnd, [this] { EditWnd->undo(); })->setEnabled(EditWnd->isUndoAvailable());
    menu.addAction(QStringLiteral("&Redo"), EditWnd, [this] { EditWnd->redo(); })->setEnabled(EditWnd->isRedoAvailable());
    menu.addSeparator();
    // These four are the menu bar's own actions, so they carry the enabled state EditMenuUpdate
    // last gave them.
    menu.addAction(m_ui->meCut);
    menu.addAction(m_ui->meCopy);
    menu.addAction(m_ui->mePaste);
    menu.addAction(m_ui->meDelete);
    menu.addAction(QStringLiteral("Select &All"), EditWnd, [this] { EditWnd->selectAll(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("&New"), this, &TMainForm::mfNewClick);
    menu.addAction(QStringLiteral("&Open..."), this, &TMainForm::mfOpenClick);
    fillRecentMenu(menu.addMenu(QStringLiteral("Open Rec&ent")));
    menu.addAction(QStringLiteral("Sa&ve As..."), this, &TMainForm::mfSaveAsClick);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Tabulation..."), this, &TMainForm::moTabClick);
    menu.addAction(QStringLiteral("Select Lan&guage..."), this, &TMainForm::moLanguageClick);
    menu.addAction(QStringLiteral("&Localisation..."), this, &TMainForm::moLocalisationClick);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Help &Contents"), this, &TMainForm::mhContentsClick);
    menu.addAction(QStringLiteral("A&bout KivEdit..."), this, &TMainForm::mhAboutClick);
    // The position arrives in the edit control's coordinates, while the menu is placed on the
    // screen.
    ExecContextMenu(&menu, EditWnd->mapToGlobal(position));
}

}  // namespace kiv
