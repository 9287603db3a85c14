/*
 * Builds the main window around one edit control, wires the menu and the control's signals to the
 * window's commands, then runs the creation step, which may load a file named in the arguments.
 * Changes and selection moves in the control lead to EditMenuUpdate, and changes also schedule the
 * pause save. Closing goes through FormCloseQuery, which asks about modified text and can keep the
 * window open. The control's modified flag ties these together: SetFileName clears it and closing
 * reads it, so code that names a document with unsaved text must set the flag again afterwards.
 */
#include "editor/Main.h"

#include "document/DocumentNames.h"
#include "document/WorkingCopy.h"
#include "platform/Application.h"
#include "files/FileNames.h"
#include "files/Files.h"
#include "help/HelpKey.h"
#include "platform/MenuKeys.h"
#include "platform/Prompts.h"
#include "ui_Main.h"
#include "platform/CentreOnScreen.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace kiv {
namespace {

EditFont designFont() {
    // 13 pixels at 96 pixels per inch.
    return EditFont{QStringLiteral("Tahoma"), 9.75, true, 238};
}

}  // namespace

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TMainForm>()) {
    m_ui->setupUi(this);
    setPalette(QPalette(Qt::white));
    setAutoFillBackground(true);

    EditWnd = new EditControl(this);
    EditWnd->setObjectName(QStringLiteral("EditWnd"));
    EditWnd->setFrameShape(QFrame::NoFrame);
    EditWnd->setProperty("helpContext", 10);
    EditWnd->setEditFont(designFont());
    EditWnd->setScrollBars(true, true);
    EditWnd->setWordWrap(true);
    EditWnd->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(EditWnd);
    // A screen reader names the edit area after the document, as the caption does.
    connect(this, &QWidget::windowTitleChanged, EditWnd, &EditControl::setAccessibleTitle);
    connect(EditWnd, &QWidget::customContextMenuRequested, this, &TMainForm::showContextMenu);
    connect(EditWnd, &EditControl::contentChanged, this, &TMainForm::EditMenuUpdate);
    connect(EditWnd, &EditControl::contentChanged, this, &TMainForm::schedulePauseSave);
    connect(EditWnd, &EditControl::selectionMoved, this, &TMainForm::EditMenuUpdate);
    EditWnd->installEventFilter(this);
    connect(EditWnd, &EditControl::charactersReplaced, this, [this](qsizetype count) {
        Prompts::current().notice(this, TApplication::instance()->title(),
                                  QStringLiteral("%1 character(s) that Windows-1250 cannot hold were replaced by \"?\".")
                                      .arg(count));
    });

    createSearchDialogs();
    connectMenu();
    InstallMenuBarKeys(menuBar());
    releaseEditorKeys();
    CentreOnScreen(this);
    keepLockFresh();
    // Last, because it names the document and may load a file, which needs the control, its
    // connections and the menu in place.
    FormCreate(arguments);
}

void TMainForm::keepLockFresh() {
    // Another desktop takes a lock file not refreshed for minutes for one an ended editor left.
    auto* timer = new QTimer(this);
    // The timer is a child of the window and ends with it, so the captured pointer stays valid for
    // each tick.
    connect(timer, &QTimer::timeout, this, [this] { m_document.keepLockFresh(); });
    timer->start(static_cast<int>(kLockFileRefreshEvery * 1000));
}

TMainForm::~TMainForm() {
    // The hook set in FormCreate captures this window; it must not be called once the window is
    // gone. The application object may already have ended, hence the test.
    if (auto* app = TApplication::instance()) app->setMessageHook(nullptr);
}

void TMainForm::connectMenu() {
    connect(m_ui->mfSave, &QAction::triggered, this, &TMainForm::mfSaveClick);
    // Exit closes the window rather than ending the program directly, so it passes the same
    // question about unsaved text as closeEvent.
    connect(m_ui->mfExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->meCut, &QAction::triggered, this, &TMainForm::meCutClick);
    connect(m_ui->meCopy, &QAction::triggered, this, &TMainForm::meCopyClick);
    connect(m_ui->mePaste, &QAction::triggered, this, &TMainForm::mePasteClick);
    connect(m_ui->meDelete, &QAction::triggered, this, &TMainForm::meDeleteClick);
    connect(m_ui->meFind, &QAction::triggered, this, &TMainForm::meFindClick);
    connect(m_ui->meFindNext, &QAction::triggered, this, &TMainForm::meFindNextClick);
    connect(m_ui->meReplace, &QAction::triggered, this, &TMainForm::meReplaceClick);
    connect(m_ui->moWrap, &QAction::triggered, this, &TMainForm::moWrapClick);
}

void TMainForm::releaseEditorKeys() {
    // The edit control claims every key its own commands are bound to before a window
    // shortcut sees it; the program's menu shortcuts must win.
    std::vector<int> keys;
    for (QAction* action : findChildren<QAction*>()) {
        // Only the first key of each sequence is collected; for a shortcut of several keys in a
        // row the later ones stay with the control.
        for (const QKeySequence& sequence : action->shortcuts())
            if (!sequence.isEmpty()) keys.push_back(sequence[0].toCombined());
        action->setShortcutContext(Qt::WindowShortcut);
    }
    EditWnd->releaseKeys(keys);
}

void TMainForm::FormCreate(const QStringList& arguments) {
    TApplication* app = TApplication::instance();
    app->setMessageHook([this](QObject* receiver, QEvent* event) { return AppMessage(receiver, event); });
    app->setHelpFile(QCoreApplication::applicationDirPath() + QStringLiteral("/KivEdit.Hlp"));
    InstallHelpKey();
    setAcceptDrops(true);
    TabStep = 16;
    Language = QStringLiteral("English");
    StartLanguageStore();
    LoadLanguageTexts();
    // Comes after the language texts are loaded, because the caption of a document without a name
    // is UntitledText.
    SetFileName(QString());
    SetTabStops();
    RecentFiles.clear();
    if (arguments.isEmpty()) return;
    const QString path = PathFromArguments(arguments);
    // A big file is loaded once the window shows, so that its progress stands over the window.
    if (IdentityOf(PathBytes(path)).size >= ProgressFromBytes) {
        QTimer::singleShot(0, this, [this, path] { runGuarded([&] { LoadFile(path, true); }); });
        return;
    }
    // While this is set, LoadFile puts off its notice about characters that read differently until
    // the event loop runs. The big-file path above leaves it unset, since its load already runs
    // from the loop.
    m_creating = true;
    // Clears the flag on every way out of this function, a throwing load included.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_creating};
    try {
        LoadFile(path, true);
    } catch (...) {
        // Shown once the loop runs, over the window that opens untitled.
        QTimer::singleShot(0, this, [error = std::current_exception()] {
            // The captured exception pointer keeps the error alive after the catch block has
            // ended.
            TApplication::instance()->showException(error);
        });
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The clipboard can fill (Copy here, or another program) with no change or
    // selection change of the text; a shortcut must find Paste as it is now. Until the
    // text's first change or selection change the entries keep their design state.
    if (watched == EditWnd && event->type() == QEvent::ShortcutOverride &&
        (static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && m_editMenuUpdated)
        EditMenuUpdate();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event arrives both when the window gains and when it loses activation; the font is
    // applied again only on gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMainForm::FormActivate() {
    EditWnd->applyEditFont();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// True lets the window close. Answering No discards the document's kept text first; a save that
// throws is shown here and keeps the window open, as does one that leaves the text modified, for
// instance because another file command is still running.
bool TMainForm::FormCloseQuery() {
    if (!EditWnd->isModified()) return true;
    int answer = Prompts::current().confirm(this, TApplication::instance()->title(),
                                            QStringLiteral("Text bol zmeneny, ulozit?"));
    if (answer == mrCancel) return false;
    if (answer != mrYes) {
        m_document.discard();
        return true;
    }
    try {
        mfSaveClick();
    } catch (...) {
        TApplication::instance()->showException(std::current_exception());
        return false;
    }
    return !EditWnd->isModified();  // Save as cancelled: the text is still unsaved
}

void TMainForm::FormClose() {
    RecentFiles.clear();
}

void TMainForm::SetFileName(const QString& name) {
    FileName = name;
    InitialDir = FolderPart(name);
    setWindowTitle(MakeCaption(TApplication::instance()->title(), name.isEmpty() ? UntitledText : ReadablePath(name)));
    // LoadFile relies on this order: it sets the flag again after this call when the text was
    // recovered from an earlier session.
    EditWnd->setModified(false);
}

void TMainForm::ResetDefaults() {
    Language = QStringLiteral("English");
    InitialDir.clear();
    // Starts from the font in use, so that settings not named below keep their values. TabStep and
    // the loaded language texts are not touched here.
    EditFont font = EditWnd->editFont();
    font.name = QStringLiteral("Tahoma");
    font.charSet = 238;
    font.pointSize = 10;
    EditWnd->setEditFont(font);
}

void TMainForm::AddRecentFile(const QString& name) {
    AddRecentName(RecentFiles, name);
}

// Gives the control 32 evenly spaced stops: a TabStep of 16 yields 16, 32 and so on up to 512.
// Call it after each change of TabStep, which has no effect on the control by itself.
void TMainForm::SetTabStops() {
    std::vector<int> points;
    for (int64_t i = 0; i < 32; ++i) {
        // Multiplied in 64 bits so that a large step cannot overflow. With a step of 100000000 the
        // 21st stop still fits in an int, while the 22nd, 2200000000, does not and becomes 0.
        int64_t p = (i + 1) * static_cast<int64_t>(TabStep);
        points.push_back(p > INT32_MAX || p < INT32_MIN ? 0 : static_cast<int>(p));
    }
    EditWnd->setTabStops(points);
}

void TMainForm::EditMenuUpdate() {
    // From here on eventFilter also refreshes the entries before a shortcut with Ctrl or Alt is
    // looked up.
    m_editMenuUpdated = true;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may offer no data object at all, which counts as nothing to paste.
    m_ui->mePaste->setEnabled(data && data->hasText());
    bool selected = EditWnd->hasSelection();
    m_ui->meCut->setEnabled(selected);
    m_ui->meCopy->setEnabled(selected);
    m_ui->meDelete->setEnabled(selected);
}

}  // namespace kiv
