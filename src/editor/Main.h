#pragma once
// The main window: its state, its menu and the commands of the program.
// The commands live in the files named for their subsystem (MainFile.cpp, MainEdit.cpp,
// MainSearch.cpp, MainLanguage.cpp, MainHelp.cpp); this header is the one place
// that lists them.
#include "platform/EditControl.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QMenu;

namespace Ui {
class TMainForm;
}

namespace kiv {

class TFindDialog;
class TReplaceDialog;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation step; arguments are the command line without the program name.
    explicit TMainForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // State the program's commands share.
    QString FileName;
    QString NotFoundText;
    QString ModifiedText;
    QStringList RecentFiles;
    QString UntitledText;
    int32_t TabStep = 16;
    QString LanguageDlgCaption;
    QString LanguageGridHeader;
    QString Language = QStringLiteral("English");
    QString TabDlgCaption;
    QString TabDlgLabel;
    QString InitialDir;
    // The file the last load converted, and the target of every save conversion.
    QString SourceFileName;

    EditControl* EditWnd = nullptr;
    Ui::TMainForm& ui() { return *m_ui; }

    void SetFileName(const QString& name);
    void ResetDefaults();
    void AddRecentFile(const QString& name);
    void SetTabStops();
    void EditMenuUpdate();
    // Fills the seven texts above from the current language.
    void LoadLanguageTexts();
    // Reports a damaged language store; seeds an empty one with the built-in languages.
    // A store another program keeps locked is started on a thread once it is free (the
    // texts follow it then), or after about 2 s given up with one notice.
    void StartLanguageStore();
    // Says once that the store was too busy to read and the built-in texts are shown.
    void ReportBusyStore();

    // Document commands.
    void LoadFile(const QString& path, bool remember);
    void mfSaveClick();
    void mfSaveAsClick();
    void mfNewClick();
    void mfOpenClick();
    void mfOpenMRUClick(int number);
    bool AppMessage(QObject* receiver, QEvent* event);

    // Editing commands.
    void meCutClick();
    void meCopyClick();
    void mePasteClick();
    void meDeleteClick();
    void moWrapClick();
    void moTabClick();

    // Search.
    void meFindClick();
    void meFindNextClick();
    void meReplaceClick();
    void FindNotify();
    void ReplaceNotify();
    TFindDialog* FindDialog = nullptr;
    TReplaceDialog* ReplaceDialog = nullptr;

    // Languages, About and help.
    void moLanguageClick();
    void moLocalisationClick();
    void mhAboutClick();
    void mhContentsClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    // The save prompt before New, Open, Open recent and a drop; false on Cancel.
    bool SavePrompt();
    void connectMenu();
    void releaseEditorKeys();
    void showContextMenu(const QPoint& position);
    void fillRecentMenu(QMenu* menu);
    void createSearchDialogs();
    void showNotFound();
    QRect selectionScreenRect() const;
    void keepDialogsOffSelection();

    std::unique_ptr<Ui::TMainForm> m_ui;
    bool m_storeBusyReported = false;
    bool m_storeBusyAtStart = false;  // the first text load then skips the store
};

}  // namespace kiv
