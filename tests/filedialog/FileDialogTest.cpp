// The Open and Save as dialog driven by keys as a person drives it: the name it returns
// is the bytes on disk, in the folder it was chosen in.
#include "FolderFixture.h"

#include "filedialog/FileDialog.h"
#include "filedialog/FolderPaths.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QTreeView>

namespace kiv::test {
namespace {

// A filter may hold several patterns, separated by semicolons. The dialog starts with the first
// entry, so files other than *.txt and *.doc are hidden until a test picks the second.
const QList<FileFilter> kFilters = {
    {QStringLiteral("Textové súbory (*.txt)"), QStringLiteral("*.txt; *.doc")},
    {QStringLiteral("All Files (*.*)"), QStringLiteral("*")},
};

// Types text as a keyboard would, also letters that QTest cannot name as keys.
void typeText(QWidget* widget, const QString& text) {
    // Each character goes out as a press and a release that carry it as text, with an unknown key
    // code. The widget takes the text, so no keyboard layout has to contain the letter.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Owns a shown file dialog and works its widgets for the tests. It uses show() and not a modal
// loop, so the test keeps control and sends the keys itself.
class Dialog {
public:
    Dialog(const ByteFolder& dir, FileDialogRequest::Mode mode) {
        FileDialogRequest request;
        request.mode = mode;
        request.folder = dir.path();
        request.filters = kFilters;
        request.defaultSuffix = QStringLiteral("txt");
        // The recent file need not exist. Its folder is what matters: PlacesOfferTheRecentFolders
        // expects to find it in the list of places.
        request.recentFiles = {QString::fromUtf8(dir.path()) + QStringLiteral("/x.txt~")};
        dialog = std::make_unique<FileDialog>(nullptr, request);
        dialog->show();
        waitForList();
    }
    template <typename T>
    T* child(const char* name) const {
        // A missing child is reported and returned as null, which the callers then use, so a
        // renamed widget gives this message first.
        T* found = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* nameEdit() const { return child<QLineEdit>("nameEdit"); }
    QTreeView* list() const { return child<QTreeView>("entriesView"); }
    // The folder is listed in the background, so call this after each change of folder and before
    // looking at the rows. A failed assert leaves only this helper, and the test goes on.
    void waitForList() const {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->model()->isComplete(); }, 10000));
    }
    void typeName(const QString& text) const {
        nameEdit()->setFocus();
        // The field may hold a name from an earlier selection, so it is emptied before the keys
        // are sent. Return then accepts the name as a user would.
        nameEdit()->clear();
        typeText(nameEdit(), text);
        QTest::keyClick(nameEdit(), Qt::Key_Return);
    }
    void selectInList(const QByteArray& name) const {
        // The row is looked up by the bytes on disk and not by the shown text, because two files
        // can be shown with the same name.
        const int row = dialog->model()->rowOfName(name);
        ASSERT_GE(row, 0) << name.toStdString();
        list()->setFocus();
        list()->setCurrentIndex(dialog->model()->index(row, 0));
    }
    // The placeholder keeps a dialog that chose nothing apart from one that returned an empty
    // path.
    QByteArray chosenPath() const { return dialog->choice() ? dialog->choice()->path() : QByteArray("(none)"); }
    QString said() const {
        QLabel* label = child<QLabel>("errorLabel");
        // Text left in a hidden label was not said to the user, so it counts as empty.
        return label->isVisible() ? label->text() : QString();
    }

    std::unique_ptr<FileDialog> dialog;
};

TEST(FileDialog, OpenChoosesTheEntrySelectedInTheListByItsBytes) {
    ByteFolder dir;
    // Both files are shown as Žiadosť.txt, one named in ISO 8859-2 and the other in UTF-8. The
    // name field cannot tell them apart, so Return must go by the selected entry.
    dir.file("\xAEiados\xBB.txt");
    dir.file("\xC5\xBD" "iados\xC5\xA5.txt");
    Dialog d(dir, FileDialogRequest::Mode::Open);
    d.selectInList("\xAEiados\xBB.txt");
    EXPECT_EQ(d.nameEdit()->text(), QStringLiteral("Žiadosť.txt"));
    QTest::keyClick(d.list(), Qt::Key_Return);
    EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(d.chosenPath(), dir.path() + "/\xAEiados\xBB.txt");
}

// A row lists the files in the folder, the text typed and the bytes that must be chosen. The mode
// comes last with a default, so rows for Open leave it out.
struct TypedRow {
    const char* name;
    std::vector<QByteArray> files;
    QString typed;
    QByteArray chosen;  // empty: the dialog stays open
    FileDialogRequest::Mode mode = FileDialogRequest::Mode::Open;
};

class TypedName : public ::testing::TestWithParam<TypedRow> {};

TEST_P(TypedName, ChoosesTheBytesOnDisk) {
    const TypedRow& row = GetParam();
    ByteFolder dir;
    // The files are made before the dialog is built, so the first listing already holds them.
    for (const QByteArray& f : row.files) dir.file(f);
    Dialog d(dir, row.mode);
    d.typeName(row.typed);
    if (row.chosen.isEmpty()) {
        EXPECT_TRUE(d.dialog->isVisible());
        EXPECT_FALSE(d.dialog->choice());
        return;
    }
    EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(d.chosenPath(), dir.path() + "/" + row.chosen);
}

using Mode = FileDialogRequest::Mode;
// Typed text is matched to names on disk as they are read, with UTF-8 preferred when two read the
// same. A new name is written in UTF-8, so "nový" becomes nov, C3 BD, and gets ".txt" as it has no
// extension. "Makefile" gets none because that name exists, and "list.htm" keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, TypedName,
    ::testing::Values(
        TypedRow{"IsoNameTyped", {"\xAEiados\xBB.txt"}, QStringLiteral("Žiadosť.txt"), "\xAEiados\xBB.txt"},
        TypedRow{"Utf8WinsWhenBothReadTheSame",
                 {"\xAEiados\xBB.txt", "\xC5\xBD" "iados\xC5\xA5.txt"},
                 QStringLiteral("Žiadosť.txt"),
                 "\xC5\xBD" "iados\xC5\xA5.txt"},
        TypedRow{"OpenOfAMissingNameStaysOpen", {"a.txt"}, QStringLiteral("b.txt"), ""},
        TypedRow{"SaveOfANewNameGetsTheDefaultExtension", {}, QStringLiteral("nový"), "nov\xC3\xBD.txt", Mode::Save},
        TypedRow{"SaveOntoAnExistingNameWithoutExtension", {"Makefile"}, QStringLiteral("Makefile"), "Makefile",
                 Mode::Save},
        TypedRow{"SaveOntoAnIsoName", {"\xA9t\xFA" "dia.txt"}, QStringLiteral("Štúdia.txt"), "\xA9t\xFA" "dia.txt",
                 Mode::Save},
        TypedRow{"SaveKeepsAnExtensionTyped", {}, QStringLiteral("list.htm"), "list.htm", Mode::Save}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialog, OpenOfAMissingNameSaysSoInline) {
    ByteFolder dir;
    Dialog d(dir, Mode::Open);
    d.typeName(QStringLiteral("chýba.txt"));
    // The message carries the full path and appears in the dialog's own label, so no separate box
    // has to be answered.
    EXPECT_EQ(d.said().toStdString(), dir.path().toStdString() + "/chýba.txt: File not found");
}

TEST(FileDialog, KeysGoIntoFoldersAndBackUp) {
    ByteFolder dir;
    dir.folder("\xA9kola");
    dir.file("\xA9kola/\xBEiak.txt");
    Dialog d(dir, Mode::Open);
    d.selectInList("\xA9kola");
    QTest::keyClick(d.list(), Qt::Key_Return);
    d.waitForList();
    // folder() holds the bytes on disk, with A9 for Š, while the path field shows the readable
    // name. The two are checked apart because a folder rebuilt from the shown text would be a
    // different, missing one in UTF-8.
    EXPECT_EQ(d.dialog->folder(), dir.path() + "/\xA9kola");
    EXPECT_EQ(d.child<QLineEdit>("pathEdit")->text(), QString::fromUtf8(dir.path()) + QStringLiteral("/Škola"));
    QTest::keyClick(d.list(), Qt::Key_Backspace);
    d.waitForList();
    EXPECT_EQ(d.dialog->folder(), dir.path());
    // The path field takes a folder typed as it is shown.
    QLineEdit* path = d.child<QLineEdit>("pathEdit");
    path->setFocus();
    // The shown name has to lead back to the ISO 8859-2 bytes of the existing folder.
    path->setText(QString::fromUtf8(dir.path()) + QStringLiteral("/Škola"));
    QTest::keyClick(path, Qt::Key_Return);
    d.waitForList();
    EXPECT_EQ(d.dialog->folder(), dir.path() + "/\xA9kola");
    // Alt+Up does the same as Backspace, but is sent to the dialog and not to the list.
    QTest::keyClick(d.dialog.get(), Qt::Key_Up, Qt::AltModifier);
    d.waitForList();
    EXPECT_EQ(d.dialog->folder(), dir.path());
    // Type-to-select in the list, then Enter on the file chooses it.
    d.dialog->goTo(dir.path() + "/\xA9kola");
    d.waitForList();
    d.list()->setFocus();
    // The letters must match the name as it is shown: the file starts with the byte BE, which
    // reads as ž.
    typeText(d.list(), QStringLiteral("žia"));
    QTest::keyClick(d.list(), Qt::Key_Return);
    EXPECT_EQ(d.chosenPath(), dir.path() + "/\xA9kola/\xBEiak.txt");
}

// The name field may still hold a name chosen before: Enter in the list or the path field
// goes where the focus is and chooses nothing.
TEST(FileDialog, EnterInTheListOrThePathFieldChoosesNoName) {
    ByteFolder dir;
    dir.file("a.txt");
    dir.folder("sub");
    // Save mode makes the check strict: a.txt in the name field would be a valid choice if Enter
    // were taken as accepting it.
    Dialog d(dir, Mode::Save);
    d.selectInList("a.txt");
    EXPECT_EQ(d.nameEdit()->text(), QStringLiteral("a.txt"));
    // Selecting a folder moves the current row away from the file whose name was put into the name
    // field.
    d.selectInList("sub");
    QTest::keyClick(d.list(), Qt::Key_Return);
    d.waitForList();
    EXPECT_EQ(d.dialog->folder(), dir.at("sub"));
    EXPECT_FALSE(d.dialog->choice());
    QLineEdit* path = d.child<QLineEdit>("pathEdit");
    path->setFocus();
    path->setText(QString::fromUtf8(dir.path()));
    QTest::keyClick(path, Qt::Key_Return);
    d.waitForList();
    EXPECT_EQ(d.dialog->folder(), dir.path());
    EXPECT_FALSE(d.dialog->choice());
    EXPECT_TRUE(d.dialog->isVisible());
}

// Three entries start with "Škol", but the one that is a file must not be offered.
TEST(FileDialog, ThePathFieldCompletesFoldersNamedInIso88592) {
    ByteFolder dir;
    dir.folder("\xA9kola");
    dir.folder("\xA9kolenie");
    dir.file("\xA9kolsk\xFD.txt");
    Dialog d(dir, Mode::Open);
    QLineEdit* path = d.child<QLineEdit>("pathEdit");
    path->setFocus();
    path->clear();
    // Sent as key events because a line edit starts its completer on edits by the user, not on
    // setText().
    typeText(path, QString::fromUtf8(dir.path()) + QStringLiteral("/Škol"));
    QCompleter* completer = path->completer();
    ASSERT_NE(completer, nullptr);
    auto* folders = qobject_cast<FolderModel*>(completer->model());
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders->isComplete(); }, 5000));
    // The prefix is only the last part of the path, since the model lists the entries of one
    // folder.
    completer->setCompletionPrefix(QStringLiteral("Škol"));

    QStringList offered;
    // setCurrentRow() returns false past the last match, which ends the loop.
    for (int i = 0; completer->setCurrentRow(i); ++i) offered << completer->currentCompletion();
    const QString typedFolder = QString::fromUtf8(dir.path()) + QLatin1Char('/');
    // Each offer is the whole path as typed so far, with a closing slash so that typing can go on
    // into the folder.
    EXPECT_EQ(offered, (QStringList{typedFolder + QStringLiteral("Škola/"), typedFolder + QStringLiteral("Školenie/")}))
        << offered.join(QLatin1Char('|')).toStdString();
}

TEST(FileDialog, FiltersHiddenFilesAndAnUnreadableFolder) {
    ByteFolder dir;
    dir.file("a.txt");
    dir.file("b.rtf");
    dir.file(".c.txt");
    Dialog d(dir, Mode::Open);
    auto* types = d.child<QComboBox>("typeCombo");
    EXPECT_EQ(types->currentText(), QStringLiteral("Textové súbory (*.txt)"));
    EXPECT_EQ(shownNames(*d.dialog->model()), QStringList{QStringLiteral("a.txt")});
    types->setCurrentIndex(1);
    EXPECT_EQ(shownNames(*d.dialog->model()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.rtf")}));
    // Ctrl+H turns on hidden files, which adds .c.txt to the two names already shown under the
    // second filter.
    QTest::keyClick(d.dialog.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(d.child<QCheckBox>("hiddenCheck")->isChecked());
    EXPECT_EQ(d.dialog->model()->rowCount(), 3);

    // This folder was never created. The dialog still goes there and reports the reason in place
    // of a list.
    d.dialog->goTo(dir.at("gone"));
    d.waitForList();
    EXPECT_EQ(d.said().toStdString(), "This folder cannot be read: " + dir.at("gone").toStdString() + ": File not found");
}

TEST(FileDialog, PlacesOfferTheRecentFolders) {
    ByteFolder dir;
    dir.folder("sub");
    Dialog d(dir, Mode::Open);
    // Starts from another folder, so that arriving in the recent one is a visible change.
    d.dialog->goTo(dir.at("sub"));
    d.waitForList();
    auto* places = d.child<QListWidget>("placesList");
    QList<QByteArray> folders;
    // Each place keeps its folder as path bytes under UserRole, so the search does not depend on
    // the label shown.
    for (int i = 0; i < places->count(); ++i) folders << places->item(i)->data(Qt::UserRole).toByteArray();
    ASSERT_TRUE(folders.contains(dir.path()));
    places->setFocus();
    places->setCurrentRow(static_cast<int>(folders.indexOf(dir.path())));
    QTest::keyClick(places, Qt::Key_Return);
    d.waitForList();
    EXPECT_EQ(d.dialog->folder(), dir.path());
}

// What a screen reader reaches: every control that takes the focus has a name, and the
// list's cells carry the name as it is read.
TEST(FileDialog, EveryControlIsNamedForAScreenReader) {
    ByteFolder dir;
    dir.file("\xAEiados\xBB.txt");
    Dialog d(dir, Mode::Open);
    for (QWidget* w : d.dialog->findChildren<QWidget*>()) {
        // Skips what the keyboard cannot reach, and the helper widgets that Qt makes for itself,
        // whose object names start with "qt_".
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(d.list());
    ASSERT_NE(list->tableInterface(), nullptr);
    QAccessibleInterface* cell = list->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    // The accessible name adds the encoding to the readable name, so a listener can tell this file
    // from one of the same name in UTF-8.
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Žiadosť.txt, name in ISO 8859-2"));
}

}  // namespace
}  // namespace kiv::test
