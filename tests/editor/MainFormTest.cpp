/*
 * Exercises the main window's handling of documents: loading, saving, the question about unsaved
 * text, recent files, dropped files and the state of the edit menu. Loading converts an ISO 8859-2
 * source into a Windows-1250 working copy, named like the source with a tilde added, and the
 * editor shows the copy's bytes. Saving converts the text back into the source and removes the
 * copy. Dialogs are answered from ScriptedPrompts, so a test sets its answers before the action
 * that asks and can read afterwards what was asked.
 */
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "base/Errors.h"
#include "ui_Main.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace kiv {
namespace {

using test::readBytes;
using test::ScriptedPrompts;
using test::TempDir;

// ISO 8859-2 "Šťastný žiak, ľad" and its Windows-1250 form.
const std::string kIso = "\xA9\xBB" "astn\xFD \xBE" "iak, \xB5" "ad\r\n";
// The literals are split because a hex escape takes in all hex digits after it: written in one
// piece, the "a" after \x9D would be read as part of the number. The two forms differ only in some
// letters, for example Š is A9 in ISO and 8A here, while ý is FD in both.
const std::string kWin = "\x8A\x9D" "astn\xFD \x9E" "iak, \xBE" "ad\r\n";

// The form is held by pointer so that a test can replace a closed window with a new one. The
// folder and the prompts are declared before it and therefore outlive it.
class MainForm : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();

    std::string source(const std::string& name = "a.txt", const std::string& bytes = kIso) {
        return dir.write(name, bytes);
    }
    // Replaces the selection and marks the text as modified. After a load the caret stands at the
    // start, so typing "x" gives "x" followed by the file's text.
    void type(const std::string& bytes) { form->EditWnd->replaceSel(bytes); }
    bool exists(const std::string& path) { return std::filesystem::exists(path); }
    void drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // Drop events of a scrolling widget go to its viewport, not to the widget itself.
        QWidget* target = form->EditWnd->viewport();
        // A drop is preceded by a drag entering the widget, so both events are sent in that order.
        // They are handled before sendEvent returns, so the data can live on the stack.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        // Runs whatever the drop handler has left in the event queue, so the caller sees the
        // finished result.
        QApplication::processEvents();
    }
};

TEST_F(MainForm, StartsUntitled) {
    EXPECT_TRUE(form->FileName.isEmpty());
    EXPECT_TRUE(form->windowTitle().startsWith("Editor 8859-2 - "));
    EXPECT_EQ(form->TabStep, 16);
    EXPECT_EQ(form->Language, "English");
    EXPECT_FALSE(form->ui().meFindNext->isEnabled());
    EXPECT_FALSE(form->ui().moWrap->isChecked());
    EXPECT_TRUE(wordWrap(*form->EditWnd));
    // The first tab stop lies at half the distance of the second.
    EXPECT_EQ(tabStopPixels(*form->EditWnd, 0), tabStopPixels(*form->EditWnd, 1) / 2);
}

TEST_F(MainForm, LoadConvertsIntoTheWorkingCopyAndShowsIt) {
    std::string path = source();
    form->LoadFile(QString::fromStdString(path), true);
    EXPECT_EQ(readBytes(path + "~"), kWin);
    EXPECT_EQ(form->EditWnd->textBytes(), kWin);
    EXPECT_EQ(form->FileName.toStdString(), path + "~");
    EXPECT_EQ(form->SourceFileName.toStdString(), path);
    EXPECT_EQ(form->windowTitle(), "Editor 8859-2 - a.txt~");
    EXPECT_EQ(form->InitialDir.toStdString(), dir.path(""));
    // The recent list holds the working copy's name, with the tilde, and not the source's.
    EXPECT_EQ(form->RecentFiles, QStringList{QString::fromStdString(path + "~")});
    EXPECT_FALSE(form->EditWnd->isModified());
}

TEST_F(MainForm, SaveWritesTheSourceBackAndDeletesTheWorkingCopy) {
    std::string path = source();
    form->LoadFile(QString::fromStdString(path), true);
    // The second round shows that Save still works after the first has deleted the working copy.
    // Each round puts one Ž at the start, 8E in the editor and AE in the source, hence the two AE
    // bytes in front of the old text.
    for (int round = 0; round < 2; ++round) {
        form->EditWnd->setSelStart(0);
        type("\x8E");  // Ž
        form->mfSaveClick();
        EXPECT_FALSE(exists(path + "~"));
        EXPECT_FALSE(form->EditWnd->isModified());
    }
    EXPECT_EQ(readBytes(path), "\xAE\xAE" + kIso);
}

TEST_F(MainForm, SaveWithTheFlagClearWritesNothing) {
    std::string path = source();
    form->LoadFile(QString::fromStdString(path), true);
    // The source is changed behind the editor's back, so a Save that wrote in spite of the clear
    // flag would be seen.
    dir.write("a.txt", "changed elsewhere");
    form->mfSaveClick();
    EXPECT_EQ(readBytes(path), "changed elsewhere");
    EXPECT_TRUE(exists(path + "~"));
}

TEST_F(MainForm, LoadingAndSavingWithoutAnEditGivesTheSourceBack) {
    std::string all = test::allBytes();
    std::string path = source("all.bin", all + all);
    prompts.choiceAnswers = {0};  // OK to what the editor shows differently
    form->LoadFile(QString::fromStdString(path), true);
    form->EditWnd->setSelLength(1);  // retype the first byte: modified, same text
    type(all.substr(0, 1));
    ASSERT_TRUE(form->EditWnd->isModified());
    form->mfSaveClick();
    // The single choice is the one asked while loading; saving must not add another.
    EXPECT_EQ(prompts.choices.size(), 1) << "the file's own characters go back as they were: no Save box";
    std::string expected = all + all;
    // The expected bytes go through both tables, there and back, so a byte that does not return as
    // itself is expected as the tables give it. The cast matters: where char is signed, a byte
    // from 80 up would be a negative index.
    for (char& c : expected) c = static_cast<char>(ToServerCode[ToEditCode[static_cast<unsigned char>(c)]]);
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(MainForm, FailedLoadLeavesEverythingAsItWas) {
    std::string path = source();
    form->LoadFile(QString::fromStdString(path), true);
    type("x");
    // The load has to fail before it touches the window: the names, the text and the typed "x" all
    // stay.
    EXPECT_THROW(form->LoadFile(QString::fromStdString(dir.path("missing.txt")), true), EInOutError);
    EXPECT_EQ(form->FileName.toStdString(), path + "~");
    EXPECT_EQ(form->EditWnd->textBytes(), "x" + kWin);
}

TEST_F(MainForm, SaveAsMakesTheChosenFileTheSource) {
    // There is no source yet, so Save has to ask for a file. The typed Windows-1250 text must
    // arrive there as ISO 8859-2.
    type(kWin);
    std::string target = dir.path("new.txt");
    prompts.fileAnswers = {QString::fromStdString(target)};
    form->mfSaveClick();
    EXPECT_EQ(readBytes(target), kIso);
    EXPECT_FALSE(exists(target + "~"));
    EXPECT_EQ(form->SourceFileName.toStdString(), target);
    // The form is named after a working copy that Save has already removed.
    EXPECT_EQ(form->FileName.toStdString(), target + "~");
    EXPECT_EQ(form->RecentFiles.value(0).toStdString(), target + "~");
    EXPECT_EQ(prompts.lastSaveSuffix, "txt");
    EXPECT_EQ(prompts.lastFilters.size(), 9);
    EXPECT_EQ(prompts.lastFilters.last().patterns, "*");  // names without a dot are files too
    EXPECT_FALSE(form->EditWnd->isModified());
    // The next Save goes to the same source without asking.
    form->EditWnd->setSelStart(0);
    type("1");
    form->mfSaveClick();
    EXPECT_EQ(readBytes(target), "1" + kIso);
}

TEST_F(MainForm, CancelledSaveAsWritesNothingAndKeepsTheFlag) {
    type("text");
    // A null name stands for a cancelled file dialog.
    prompts.fileAnswers = {QString()};
    form->mfSaveClick();
    EXPECT_TRUE(form->EditWnd->isModified());
    EXPECT_TRUE(form->FileName.isEmpty());
}

TEST_F(MainForm, NewKeepsTheSourceNameAndEmptiesTheText) {
    std::string path = source();
    form->LoadFile(QString::fromStdString(path), true);
    form->mfNewClick();
    EXPECT_TRUE(form->FileName.isEmpty());
    EXPECT_EQ(form->EditWnd->textLength(), 0);
    // Only the text and the working name are reset; the source name and the copy on disk outlive
    // New.
    EXPECT_EQ(form->SourceFileName.toStdString(), path);
    EXPECT_FALSE(form->EditWnd->isModified());
    EXPECT_TRUE(exists(path + "~"));
}

TEST_F(MainForm, SavePromptAnswers) {
    std::string path = source();
    form->LoadFile(QString::fromStdString(path), true);
    // A text of the test's own, so the questions can be compared without depending on the
    // language.
    form->ModifiedText = "modified?";

    type("a");
    prompts.confirmAnswers = {mrCancel};
    form->mfNewClick();
    EXPECT_EQ(form->EditWnd->textBytes(), "a" + kWin);

    // No drops the "a" and leaves the source as it was. That is why the later Yes finds only "b"
    // in front of the original bytes.
    prompts.confirmAnswers = {mrNo};
    form->mfNewClick();
    EXPECT_EQ(form->EditWnd->textLength(), 0);
    EXPECT_EQ(readBytes(path), kIso);

    form->LoadFile(QString::fromStdString(path), true);
    type("b");
    prompts.confirmAnswers = {mrYes};
    form->mfNewClick();
    EXPECT_EQ(readBytes(path), "b" + kIso);
    EXPECT_EQ(prompts.confirmations, (QStringList{"modified?", "modified?", "modified?"}));
}

TEST_F(MainForm, OpenStartsInTheFolderOfTheDocument) {
    std::string a = source("a.txt"), b = source("b.txt", "B");
    form->LoadFile(QString::fromStdString(a), true);
    prompts.fileAnswers = {QString::fromStdString(b)};
    form->mfOpenClick();
    EXPECT_EQ(prompts.lastOpenFolder.toStdString(), dir.path(""));
    EXPECT_EQ(prompts.lastFilters.value(0).description, QString::fromUtf8("Textové súbory (*.txt)"));
    EXPECT_EQ(form->EditWnd->textBytes(), "B");
    EXPECT_EQ(form->RecentFiles.size(), 2);

    prompts.fileAnswers = {QString()};
    form->mfOpenClick();
    EXPECT_EQ(form->EditWnd->textBytes(), "B");
}

TEST_F(MainForm, OpenRecentReloadsTheSourceWithoutReordering) {
    std::string a = source("a.txt", "A"), b = source("b.txt", "B");
    form->LoadFile(QString::fromStdString(a), true);
    form->LoadFile(QString::fromStdString(b), true);
    dir.write("a.txt", "A2");
    prompts.choiceAnswers = {1};  // a.txt~ holds the old conversion: discard it
    // The entries count from 1. After loading a and then b the list is b, a, so 2 means a, and b
    // must still come first afterwards.
    form->mfOpenMRUClick(2);
    EXPECT_EQ(prompts.choices.size(), 1);
    EXPECT_EQ(form->EditWnd->textBytes(), "A2");
    EXPECT_EQ(form->SourceFileName.toStdString(), a);
    EXPECT_EQ(form->RecentFiles.value(0).toStdString(), b + "~");
    try {
        // Two entries exist, so 3 is out of range. The message names the index counted from 0,
        // which is 2.
        form->mfOpenMRUClick(3);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
}

TEST_F(MainForm, DroppedFileLoadsOnlyTheFirstAndHonoursCancel) {
    std::string a = source("a.txt", "A"), b = source("b b.txt", "B");
    // b comes first in the drop and last in the alphabet, so the order of the drop decides. Its
    // name has a space, which the URL must give back unchanged.
    drop({QUrl::fromLocalFile(QString::fromStdString(b)), QUrl::fromLocalFile(QString::fromStdString(a))});
    EXPECT_EQ(form->EditWnd->textBytes(), "B");
    EXPECT_EQ(form->SourceFileName.toStdString(), b);

    type("x");
    prompts.confirmAnswers = {mrCancel};
    drop({QUrl::fromLocalFile(QString::fromStdString(a))});
    EXPECT_EQ(form->EditWnd->textBytes(), "xB");
    EXPECT_EQ(prompts.confirmations.size(), 1);
}

TEST_F(MainForm, ClosePromptAnswers) {
    std::string path = source();
    form->show();
    EXPECT_TRUE(form->close());  // unmodified: no question

    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist.
    form = std::make_unique<TMainForm>();
    form->LoadFile(QString::fromStdString(path), true);
    form->show();
    type("z");
    prompts.confirmAnswers = {mrCancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(prompts.confirmations.value(0), "Text bol zmeneny, ulozit?");

    prompts.confirmAnswers = {mrYes};
    EXPECT_TRUE(form->close());
    EXPECT_EQ(readBytes(path), "z" + kIso);

    form = std::make_unique<TMainForm>();
    form->LoadFile(QString::fromStdString(path), true);
    form->show();
    type("n");
    prompts.confirmAnswers = {mrNo};
    EXPECT_TRUE(form->close());
    // Still the "z" saved before: the "n" was given up with No, which also leaves the working copy
    // on disk.
    EXPECT_EQ(readBytes(path), "z" + kIso);
    EXPECT_TRUE(exists(path + "~"));
}

TEST_F(MainForm, FailingSaveInTheClosePromptKeepsTheWindowAndTheText) {
    std::filesystem::create_directory(dir.path("gone"));
    std::string path = source("gone/a.txt");
    form->LoadFile(QString::fromStdString(path), true);
    form->show();
    type("keep");
    // The folder goes only after the load, so it is the Save behind the Yes that fails. The error
    // must be shown, close must return false and the text must stay modified.
    std::filesystem::remove_all(dir.path("gone"));
    prompts.confirmAnswers = {mrYes};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith("File not found")) << prompts.errors[0].toStdString();
    EXPECT_TRUE(form->EditWnd->isModified());
    EXPECT_EQ(form->EditWnd->textBytes(), "keep" + kWin);
}

TEST_F(MainForm, CancelledSaveAsInTheClosePromptKeepsTheWindowOpen) {
    form->show();
    type("unsaved");
    // The text has no file yet, so Yes leads to Save As. Cancelling there must count as not saved
    // and stop the close.
    prompts.confirmAnswers = {mrYes};
    prompts.fileAnswers = {QString()};
    EXPECT_FALSE(form->close());
}

TEST_F(MainForm, ClipboardEntriesFollowSelectionAndClipboard) {
    form->show();
    type("abc");
    // A caret without a selection, so there is nothing to cut, copy or delete.
    form->EditWnd->setSelStart(1);
    QApplication::processEvents();
    EXPECT_FALSE(form->ui().meCut->isEnabled());
    EXPECT_FALSE(form->ui().meCopy->isEnabled());
    EXPECT_FALSE(form->ui().meDelete->isEnabled());
    form->EditWnd->setSelLength(1);
    QApplication::processEvents();
    EXPECT_TRUE(form->ui().meCut->isEnabled());
    EXPECT_TRUE(form->ui().meDelete->isEnabled());

    QImage picture(4, 4, QImage::Format_RGB32);
    QApplication::clipboard()->setImage(picture);
    // The typed letter makes the form look at the clipboard again; a picture is nothing it can
    // paste.
    type("d");
    QApplication::processEvents();
    EXPECT_FALSE(form->ui().mePaste->isEnabled());
    QApplication::clipboard()->setText("t");
    type("e");
    QApplication::processEvents();
    EXPECT_TRUE(form->ui().mePaste->isEnabled());
}

TEST_F(MainForm, ClipboardEntriesStayEnabledUntilTheFirstChangeOrSelectionChange) {
    // With an empty clipboard Paste has a reason to be disabled too, once the entries are first
    // updated.
    QApplication::clipboard()->clear();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    QTest::keyClick(form->EditWnd, Qt::Key_Home, Qt::ControlModifier);  // moves nothing
    const auto entries = {form->ui().meCut, form->ui().meCopy, form->ui().mePaste, form->ui().meDelete};
    for (QAction* entry : entries) EXPECT_TRUE(entry->isEnabled()) << entry->objectName().toStdString();

    // The first real change updates the entries: no selection and no clipboard text disable all
    // four.
    QTest::keyClick(form->EditWnd, Qt::Key_A);
    QApplication::processEvents();
    for (QAction* entry : entries) EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();
}

TEST(MainFormStart, CommandLineArgumentsFormOnePath) {
    TempDir dir;
    ScriptedPrompts prompts;
    dir.write("my file.txt", "\xA9");
    QString path = dir.qpath("my file.txt");
    // Splitting at the space gives the separate arguments a shell would pass for an unquoted path.
    // The form has to join them again with a space.
    TMainForm form(path.split(' '));
    EXPECT_EQ(form.EditWnd->textBytes(), "\x8A");
    EXPECT_EQ(form.SourceFileName, path);
}

TEST(MainFormStart, MissingFileIsReportedAndTheWindowOpensUntitled) {
    ScriptedPrompts prompts;
    TMainForm form({"/no/such/file.txt"});
    // Lets a report that waits in the event queue come through before the errors are counted.
    QApplication::processEvents();
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(prompts.errors[0], "File not found: /no/such/file.txt");
    EXPECT_TRUE(form.FileName.isEmpty());
}

}  // namespace
}  // namespace kiv
