#pragma once
// The main window: its state, its menu and the commands of the program.
// The commands live in the files named for their subsystem (MainFile.cpp, MainEdit.cpp,
// MainSearch.cpp, MainLanguage.cpp, MainHelp.cpp); this header is the one place
// that lists them.
#include "codepage/ReadBackSeen.h"
#include "document/Document.h"
#include "search/Search.h"
#include "store/ReadBackRecords.h"
#include "editcontrol/EditControl.h"
#include "localisation/LanguageTexts.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QTimer;

namespace Ui {
class TMainForm;
}

namespace kiv {

class TFindDialog;
class TReplaceDialog;
class ReadBackScan;
class TSearchDialog;

class TMainForm : public QMainWindow, private Document::Questions {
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
    // Starts the language store (see LanguageTexts): a damaged store is reported; the texts
    // follow a store started late, or after about 2 s one notice says it was given up.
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
    // While the text is modified it is also kept in the working copy once typing pauses
    // for PauseSaveDelayMs, at most every PauseSaveIntervalMs, so a crash loses little.
    int PauseSaveDelayMs = 2000;
    int PauseSaveIntervalMs = 30000;
    // A load or save of a text at least this big shows its progress with a Cancel, once it
    // has run ProgressShowAfterMs; so do Find and Replace all over a text of at least
    // SearchProgressFromBytes (a search is far faster than a file, but some search texts
    // make it slow).
    int64_t ProgressFromBytes = int64_t(16) << 20;
    int64_t SearchProgressFromBytes = int64_t(1) << 20;
    int ProgressShowAfterMs = 300;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    // The save prompt before New, Open, Open recent and a drop; false on Cancel.
    bool SavePrompt();
    // The document's questions.
    LeftoverChoice recover(const Leftover& leftover, const std::string& source) override;
    LeftoverChoice overwriteLeftover(const Leftover& leftover, const std::string& source) override;
    LeftoverChoice lockedCopy(const Leftover& leftover, const std::string& source);
    void otherNames(const std::string& source) override;
    bool replaceSource(const SourceState& state, const std::string& source) override;
    bool replaceTarget(const TargetFound& found, const std::string& target) override;
    void folderMoved(const std::string& opened, const std::string& now) override;
    // Before Save as takes a name that exists; true: go on.
    void schedulePauseSave();
    // Characters that read differently in the file: told once per open, asked before a save.
    void reportOpenReadBack(const ReadBackScan& scan);
    bool confirmSaveReadBack(const ReadBackScan& scan);
    void selectCharacter(int64_t offset);
    // The Open box's record across starts: the store's.
    ReadBackSeen::Memory readBackMemory();
    // Runs a Save or Save as with its progress and the read-back question; false when it did
    // not save (cancelled, or answered no); then the source is as it was.
    bool saveWithProgress(const std::string& source,
                          const std::function<bool(const WriteText&, const std::function<bool()>&, const SaveProgress&)>& save);
    // Runs a search, Replace or Replace all with its progress over the window; false when
    // the user cancelled it (nothing changed then) or another long command runs.
    bool searchWithProgress(const QString& label, const std::function<void(const SearchProgress&)>& search);
    void pauseSave();
    void connectMenu();
    void releaseEditorKeys();
    void showContextMenu(const QPoint& position);
    void fillRecentMenu(QMenu* menu);
    void createSearchDialogs();
    void showNotFound(TSearchDialog* searcher);
    QRect selectionScreenRect() const;
    void keepDialogsOffSelection();

    std::unique_ptr<Ui::TMainForm> m_ui;
    Document m_document{*this};  // the loaded file, while there is one
    bool m_creating = false;                     // the creation step runs
    // A load, save or search runs (and may be asking, or showing its progress): the pause
    // save waits for it, and no second one of them starts while its dialogs run events.
    bool m_fileBusy = false;
    QTimer* m_pauseSaveTimer = nullptr;
    void keepLockFresh();
    std::optional<uint64_t> m_acceptedReadBack;  // what "Save anyway" accepted for this text
    // A Save failed and its error box told why: the pause save's failures are not told again
    // until the working copy or the file is written.
    bool m_saveFailureTold = false;
    bool m_storeBusyReported = false;
    LanguageTexts m_languageTexts;
    bool m_editMenuUpdated = false;  // the clipboard entries left their design state
    ReadBackRecords m_readBackRecords;  // what each file's Open box told, in the store
    ReadBackSeen m_readBackSeen{readBackMemory()};  // and this session
};

}  // namespace kiv
