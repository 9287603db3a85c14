/*
 * Lets the user browse folders and pick one file name to open or to save under. The places, the
 * path field, the buttons and the list change folder through goTo, which hands the folder to the
 * model; the model's signals then bring the rows, and an error if there is one, back to the
 * dialog. Names travel as bytes, and the shown text is kept apart from them. A pick from the list
 * and a typed name both end in chooseName, which either enters a folder, reports a missing file,
 * or stores the choice and accepts.
 */
#include "filedialog/FileDialog.h"

#include "base/Errors.h"
#include "base/ReadableName.h"
#include "filedialog/FolderModel.h"
#include "filedialog/FolderPaths.h"
#include "filedialog/PathCompleter.h"
#include "filedialog/Places.h"
#include "filedialog/ShownName.h"
#include "platform/CentreOnScreen.h"

#include "ui_FileDialog.h"

#include <QAccessible>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>

#include <cerrno>

namespace kiv {
namespace {

// Where the next dialog starts when it is given no folder.
QByteArray g_lastFolder;

bool hasExtension(const QByteArray& name) {
    // A dot in front does not start an extension: ".profile" has none, while "a.txt" and "a." have
    // one.
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0;
}

}  // namespace

QByteArray FileChoice::path() const {
    return JoinName(folder, name);
}

FileDialog::FileDialog(QWidget* parent, const FileDialogRequest& request)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::FileDialog>()),
      m_mode(request.mode),
      m_defaultSuffix(request.defaultSuffix),
      m_model(new FolderModel(this)) {
    m_ui->setupUi(this);
    const bool save = m_mode == FileDialogRequest::Mode::Save;
    setWindowTitle(save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    m_ui->acceptButton->setText(save ? QStringLiteral("&Save") : QStringLiteral("&Open"));
    // File names appear in the messages, and one that looks like markup must be shown as it is.
    m_ui->errorLabel->setTextFormat(Qt::PlainText);
    // The completer gets a function, not a folder, so that it can ask for the folder shown at that
    // moment.
    new PathCompleter(m_ui->pathEdit, [this] { return folder(); });
    setUpList();
    setUpPlaces(request.recentFiles);
    setUpFilters(request.filters);
    setUpKeys();
    nameAccessibly();
    connect(m_ui->acceptButton, &QPushButton::clicked, this, &FileDialog::tryAccept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->pathEdit->installEventFilter(this);
    connect(m_ui->upButton, &QToolButton::clicked, this, [this] { goTo(ParentFolder(folder())); });
    connect(m_ui->homeButton, &QToolButton::clicked, this, [this] { goTo(HomeFolder()); });
    connect(m_ui->hiddenCheck, &QCheckBox::toggled, m_model, &FolderModel::setShowHidden);

    const QByteArray start = request.folder.isEmpty() ? g_lastFolder : request.folder;
    // This comes after the set-up calls, so that the model's signals are connected and the name
    // patterns set before the first folder is read. With neither a requested nor a remembered
    // folder, the current folder is used.
    goTo(start.isEmpty() ? CurrentFolder() : CleanFolderPath(start, CurrentFolder()));
    m_ui->nameEdit->setFocus();
    CentreOnScreen(this);
}

FileDialog::~FileDialog() = default;

QByteArray FileDialog::folder() const {
    return m_model->folder();
}

void FileDialog::setUpList() {
    QTreeView* view = m_ui->entriesView;
    view->setModel(m_model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    // The name column takes the width the fixed columns leave.
    header->setSectionResizeMode(FolderModel::NameColumn, QHeaderView::Stretch);
    // Measured from samples, not from the rows: a folder may hold many thousands.
    const QFontMetrics metrics(view->font());
    const QString samples[] = {QStringLiteral("Name encoding"), QStringLiteral("1023.9 KB"),
                               QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)), QLocale::ShortFormat)};
    // The samples stand in column order from the encoding on, and column - 1 picks the right one
    // only while EncodingColumn is 1. The 24 pixels are room around the text.
    for (int column = FolderModel::EncodingColumn; column <= FolderModel::ModifiedColumn; ++column)
        header->resizeSection(column, metrics.horizontalAdvance(samples[column - 1]) + 24);
    view->installEventFilter(this);
    connect(m_model, &FolderModel::completed, this, &FileDialog::folderRead);
    // A reset makes the view lose its scrolled place, so it is noted just before and put back in
    // rowsArrived.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrolled = m_ui->entriesView->verticalScrollBar()->value(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &FileDialog::rowsArrived);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentChanged(current); });
    connect(view, &QAbstractItemView::activated, this, &FileDialog::activated);
}

void FileDialog::setUpPlaces(const QStringList& recentFiles) {
    m_ui->placesList->setTextElideMode(Qt::ElideMiddle);
    m_ui->placesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const Place& place : DialogPlaces(recentFiles)) {
        auto* item = new QListWidgetItem(place.label, m_ui->placesList);
        // The item carries the folder's bytes; the label and the tooltip are only for reading and
        // are not turned back into a path.
        item->setData(Qt::UserRole, place.folder);
        item->setToolTip(ShownPath(place.folder));
    }
    auto go = [this](QListWidgetItem* item) {
        if (item) goTo(item->data(Qt::UserRole).toByteArray());
    };
    // Activation serves the keyboard, the click signal a single click of the mouse.
    connect(m_ui->placesList, &QListWidget::itemActivated, this, go);
    connect(m_ui->placesList, &QListWidget::itemClicked, this, go);
}

void FileDialog::setUpFilters(const QList<FileFilter>& filters) {
    for (const FileFilter& f : filters) m_ui->typeCombo->addItem(f.description, f.patterns);
    auto choose = [this](int index) { m_model->setNamePatterns(m_ui->typeCombo->itemData(index).toString()); };
    connect(m_ui->typeCombo, &QComboBox::currentIndexChanged, this, choose);
    // The combo box chose its first item while it was being filled, before the connection was
    // made, so that choice is applied by hand. With no filters the index is -1 and the pattern
    // text is empty.
    choose(m_ui->typeCombo->currentIndex());
}

void FileDialog::setUpKeys() {
    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    // The shortcut clicks the button instead of calling goTo, so it does nothing while the button
    // is disabled, as it is at "/".
    connect(up, &QShortcut::activated, m_ui->upButton, &QToolButton::click);
    auto* path = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(path, &QShortcut::activated, this, [this] {
        m_ui->pathEdit->setFocus();
        m_ui->pathEdit->selectAll();
    });
    auto* hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(hidden, &QShortcut::activated, m_ui->hiddenCheck, &QCheckBox::toggle);
}

void FileDialog::nameAccessibly() {
    m_ui->pathEdit->setAccessibleName(QStringLiteral("Folder path"));
    m_ui->upButton->setAccessibleName(QStringLiteral("Up one folder"));
    m_ui->homeButton->setAccessibleName(QStringLiteral("Home folder"));
    m_ui->placesList->setAccessibleName(QStringLiteral("Places"));
    m_ui->entriesView->setAccessibleName(QStringLiteral("Files"));
    m_ui->nameEdit->setAccessibleName(QStringLiteral("File name"));
    m_ui->typeCombo->setAccessibleName(QStringLiteral("Files of type"));
}

void FileDialog::goTo(const QByteArray& target) {
    // Forgotten before the model changes folder, or rowsArrived could make an entry of the same
    // name current in the new folder. The name field is left alone, so a name typed for saving
    // survives a change of folder.
    m_current.clear();
    m_currentShown.clear();
    m_scrolled = 0;
    say({});
    m_model->setFolder(target);
    m_ui->pathEdit->setText(ShownPath(target));
    m_ui->upButton->setEnabled(target != "/");
}

// More rows of the folder: the current entry and the scrolled place stay where they were.
void FileDialog::rowsArrived() {
    const int row = m_current.isEmpty() ? -1 : m_model->rowOfName(m_current);
    if (row >= 0) {
        // With its signals blocked, the selection model does not call currentChanged, which would
        // write the entry's name over whatever the user has typed since.
        const QSignalBlocker quiet(m_ui->entriesView->selectionModel());
        m_ui->entriesView->setCurrentIndex(m_model->index(row, FolderModel::NameColumn));
    }
    // Last, because making an entry current can scroll the list to it.
    m_ui->entriesView->verticalScrollBar()->setValue(m_scrolled);
}

void FileDialog::folderRead() {
    if (!m_model->error().isEmpty()) say(QStringLiteral("This folder cannot be read: ") + m_model->error());
}

// Said inline, and told to a screen reader as the label's new name.
void FileDialog::say(const QString& text) {
    m_ui->errorLabel->setText(text);
    m_ui->errorLabel->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    QAccessibleEvent changed(m_ui->errorLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void FileDialog::currentChanged(const QModelIndex& current) {
    if (!current.isValid()) return;
    const FolderEntry& e = m_model->entry(current.row());
    m_current = e.name;
    if (e.kind == EntryKind::Folder) return;
    m_currentShown = e.shown;
    m_ui->nameEdit->setText(e.shown);
}

void FileDialog::activated(const QModelIndex& index) {
    if (!index.isValid()) return;
    const FolderEntry& e = m_model->entry(index.row());
    // A folder is entered at once; other entries go through chooseName, which checks the path on
    // disk again.
    if (e.kind == EntryKind::Folder) {
        goTo(JoinName(folder(), e.name));
        return;
    }
    chooseName(folder(), e.name);
}

void FileDialog::pathEntered() {
    const QString typed = m_ui->pathEdit->text();
    // The shown path may not give back bytes that are not UTF-8, so an unedited text means the
    // present folder by its own bytes and is not parsed.
    if (typed == ShownPath(folder())) {
        goTo(folder());
        return;
    }
    goTo(CleanFolderPath(PathOfTyped(typed, folder())));
}

QByteArray FileDialog::typedName() const {
    const QString text = m_ui->nameEdit->text();
    // While the file picked in the list is still current and its text unedited, its exact bytes
    // are used; other text is matched against the entries by NameOfTyped.
    if (!m_current.isEmpty() && text == m_currentShown) return m_current;
    return NameOfTyped(text, m_model->entries());
}

void FileDialog::tryAccept() {
    const QString text = m_ui->nameEdit->text();
    // With no name typed, the button acts on the list's current entry, and does nothing if there
    // is none.
    if (text.isEmpty()) {
        const QModelIndex current = m_ui->entriesView->currentIndex();
        if (current.isValid()) activated(current);
        return;
    }
    if (text.contains(QLatin1Char('/'))) {
        const QByteArray path = CleanFolderPath(PathOfTyped(text, folder()));
        if (IsFolder(path)) {
            // Left in the field, the path would be taken again, now relative to the new folder, at
            // the next accept.
            m_ui->nameEdit->clear();
            goTo(path);
            return;
        }
        // "/x/sub/a.txt" is split into the folder "/x/sub" and the name "a.txt".
        chooseName(ParentFolder(path), path.mid(path.lastIndexOf('/') + 1));
        return;
    }
    chooseName(folder(), typedName());
}

// Takes name in folder as the choice, or goes into it when it is a folder. Open wants a
// file that is there; Save as gives a new name without an extension the default one.
void FileDialog::chooseName(const QByteArray& inFolder, QByteArray name) {
    const QByteArray path = JoinName(inFolder, name);
    if (IsFolder(path)) {
        m_ui->nameEdit->clear();
        goTo(path);
        return;
    }
    const bool there = Exists(path);
    if (m_mode == FileDialogRequest::Mode::Open && !there) {
        say(QString::fromStdString(ReadableName(path.toStdString()) + ": " + EInOutError::messageFor(ENOENT)));
        return;
    }
    // With the default suffix "txt", a new "report" becomes "report.txt"; "report.doc" and an
    // existing "report" keep their names.
    if (m_mode == FileDialogRequest::Mode::Save && !there && !hasExtension(name) && !m_defaultSuffix.isEmpty())
        name += '.' + m_defaultSuffix.toUtf8();
    // The choice is stored before accept, so it is there when exec returns. The remembered folder
    // changes only here: browsing and then cancelling leaves it as it was.
    m_choice = FileChoice{inFolder, name};
    g_lastFolder = inFolder;
    accept();
}

// Enter acts where the focus is: in the path field it goes to the folder typed, in the list
// it opens the current entry; neither passes it on to the default button, which would
// take the name field's name as the choice. Backspace in the list goes up a folder, as in
// the file managers.
bool FileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    // Return is the main key and Enter the one on the keypad; both must be caught. Returning true
    // ends the event's way, so the dialog's default button does not see it.
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_ui->pathEdit && enter) {
        pathEntered();
        return true;
    }
    if (watched == m_ui->entriesView && enter) {
        activated(m_ui->entriesView->currentIndex());
        return true;
    }
    if (watched == m_ui->entriesView && key == Qt::Key_Backspace) {
        // Clicking the button keeps its disabled state in force, so Backspace stops at "/".
        m_ui->upButton->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kiv
