// Save as onto a name that exists asks first, and says so when the name is a link.
#include "editor/Main.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kiv {
namespace {

using test::readBytes;

// The rows share the files on disk, so their order matters: both refusals run first and must leave
// the old contents, and the row that accepts comes last because it overwrites taken.txt.
TEST(SaveAsQuestions, AnExistingNameIsReplacedOnlyWhenTheUserSaysSo) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    const std::string taken = dir.write("taken.txt", "kept");
    const std::string real = dir.write("real.txt", "also kept");
    std::filesystem::create_symlink(real, dir.path("link.txt"));
    struct Row {
        std::string name;
        QString question;
        // Answer 1 refuses and answer 0 replaces, as the after column shows.
        int answer;
        std::string target;
        std::string after;
    } rows[] = {
        {"taken.txt", QString::fromStdString(taken) + " already exists. Replace it?", 1, taken, "kept"},
        {"link.txt",
         QString::fromStdString(dir.path("link.txt")) + " is a symbolic link to " + QString::fromStdString(real) +
             ". Replace the file it points to?",
         1, real, "also kept"},
        {"taken.txt", QString::fromStdString(taken) + " already exists. Replace it?", 0, taken, "mine"},
    };
    for (const Row& row : rows) {
        // A new window for each row means no file name or modified flag carries over from the row
        // before.
        TMainForm form;
        form.EditWnd->replaceSel("mine");
        prompts.fileAnswers = {dir.qpath(row.name)};
        prompts.choiceAnswers = {row.answer};
        form.mfSaveAsClick();
        // prompts is shared by the rows, so the question just asked is the last one. The assert
        // keeps last() from running on an empty list.
        ASSERT_FALSE(prompts.choices.isEmpty()) << row.name;
        EXPECT_TRUE(prompts.choices.last().endsWith(row.question)) << prompts.choices.last().toStdString();
        EXPECT_EQ(readBytes(row.target), row.after) << row.name;
        // Text that was refused a place on disk must still count as unsaved.
        EXPECT_EQ(form.EditWnd->isModified(), row.answer == 1) << row.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.txt")));
}

}  // namespace
}  // namespace kiv
