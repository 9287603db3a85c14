// What the window does with work that is not in the file yet: a copy left by a crash is
// offered back, the text is kept in the copy while typing pauses, "No" puts the copy back,
// and a file that someone else wrote since the load is not overwritten without asking.
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "LeftCopy.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "base/Errors.h"
#include "files/FileNames.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace kiv {
namespace {

using test::readBytes;

const std::string kIso = "\xA9\xBB" "astn\xFD \xBE" "iak\r\n";
const std::string kWin = "\x8A\x9D" "astn\xFD \x9E" "iak\r\n";

class UnsavedWork : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    std::string source = dir.write("a.txt", kIso);
    std::unique_ptr<TMainForm> form = newWindow();

    std::unique_ptr<TMainForm> newWindow() {
        auto window = std::make_unique<TMainForm>();
        window->PauseSaveDelayMs = 1;
        window->PauseSaveIntervalMs = 0;
        window->show();  // the control reports changes as it paints them
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    void load() { form->LoadFile(QString::fromStdString(source), true); }
    void type(const std::string& bytes) { form->EditWnd->replaceSel(bytes); }
};

TEST_F(UnsavedWork, PauseSaveKeepsTheTextAndTheNextOpenOffersIt) {
    load();
    type("typed ");
    QTest::qWait(50);
    EXPECT_EQ(readBytes(source + "~"), "typed " + kWin);
    EXPECT_EQ(readBytes(source), kIso);

    form.reset();  // the window is gone without a word, as in a crash
    form = newWindow();
    prompts.choiceAnswers = {0};  // Recover
    load();
    ASSERT_EQ(prompts.choices.size(), 1);
    EXPECT_TRUE(prompts.choices[0].contains("a.txt~ holds text that was not saved into"));
    EXPECT_EQ(form->EditWnd->textBytes(), "typed " + kWin);
    EXPECT_TRUE(form->EditWnd->isModified()) << "Save must write the recovered text";
    form->mfSaveClick();
    EXPECT_EQ(readBytes(source), "typed " + kIso);
}

TEST_F(UnsavedWork, CancelAtTheRecoverQuestionLeavesTheWindowAsItWas) {
    test::leaveCopy(source, "left over");
    prompts.choiceAnswers = {2};
    load();
    EXPECT_TRUE(form->FileName.isEmpty());
    EXPECT_EQ(form->EditWnd->textBytes(), "");
    EXPECT_EQ(readBytes(source + "~"), "left over");
}

TEST_F(UnsavedWork, NoAtTheClosePromptPutsTheCopyBackSoTheNextOpenAsksNothing) {
    load();
    type("typed ");
    QTest::qWait(50);
    prompts.confirmAnswers = {mrNo};
    EXPECT_TRUE(form->close());
    EXPECT_EQ(readBytes(source + "~"), kWin);
    form = newWindow();
    load();  // an unexpected question would throw
    EXPECT_EQ(form->EditWnd->textBytes(), kWin);
}

TEST_F(UnsavedWork, ASourceWrittenBehindTheWindowIsOverwrittenOnlyWhenTheUserSaysSo) {
    load();
    type("mine ");
    dir.write("a.txt", "theirs");
    prompts.choiceAnswers = {1};  // Cancel
    form->mfSaveClick();
    ASSERT_EQ(prompts.choices.size(), 1);
    EXPECT_TRUE(prompts.choices[0].endsWith("a.txt changed on disk since it was opened: overwrite it?"));
    EXPECT_EQ(readBytes(source), "theirs");
    EXPECT_TRUE(form->EditWnd->isModified());
    EXPECT_EQ(form->EditWnd->textBytes(), "mine " + kWin);

    prompts.choiceAnswers = {0};  // Overwrite
    form->mfSaveClick();
    EXPECT_EQ(readBytes(source), "mine " + kIso);
    EXPECT_FALSE(form->EditWnd->isModified());
    type("again ");
    form->mfSaveClick();  // our own save is no change behind our back: no question
    EXPECT_EQ(prompts.choices.size(), 2);
}

TEST_F(UnsavedWork, ASecondWindowOnTheSameFileIsRefusedAndTouchesNothing) {
    load();
    type("typed ");
    QTest::qWait(50);
    auto second = newWindow();
    EXPECT_THROW(second->LoadFile(QString::fromStdString(source), true), EFileRefused);
    EXPECT_TRUE(second->FileName.isEmpty());
    EXPECT_EQ(readBytes(source + "~"), "typed " + kWin);
    // Reopening in the window that holds it is no conflict.
    prompts.choiceAnswers = {1};  // discard the typed text
    form->EditWnd->setModified(false);
    load();
    EXPECT_EQ(form->EditWnd->textBytes(), kWin);
}

TEST_F(UnsavedWork, ANameThatIsNotUtf8OpensSavesAndShowsReadably) {
    const std::string name = dir.path("\xB9kola.txt");  // "škola" in ISO 8859-2
    dir.write("\xB9kola.txt", kIso);
    const QString path = PathFromBytes(QByteArray::fromStdString(name));
    form->LoadFile(path, true);
    EXPECT_EQ(form->EditWnd->textBytes(), kWin);
    EXPECT_TRUE(std::filesystem::exists(name + "~"));
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("- škola.txt~"))) << form->windowTitle().toStdString();
    type("x");
    form->mfSaveClick();
    EXPECT_EQ(readBytes(name), "x" + kIso);
    EXPECT_FALSE(std::filesystem::exists(name + "~"));
}

}  // namespace
}  // namespace kiv
