// The document without a window: the pause save's pace, Save as that the user stops, and No.
#include "document/Document.h"
#include "codepage/CodePage.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace kiv {
namespace {

using test::readBytes;

struct Answers : Document::Questions {
    LeftoverChoice recover(const Leftover&, const std::string&) override { return LeftoverChoice::Cancel; }
    LeftoverChoice overwriteLeftover(const Leftover&, const std::string&) override { return LeftoverChoice::Cancel; }
    bool replaceSource(const SourceState&, const std::string&) override { return false; }
    bool replaceTarget(const TargetFound&, const std::string&) override { return true; }
    void folderMoved(const std::string& opened, const std::string& now) override { moved.emplace_back(opened, now); }
    void otherNames(const std::string& source) override { namesTold.push_back(source); }
    std::vector<std::pair<std::string, std::string>> moved;
    std::vector<std::string> namesTold;
};

WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// A file with another name (a hard link) is rewritten in place, so the other name sees the
// text too: that is told at the open, before anything is written.
TEST(Document, AFileWithAnotherNameIsToldAtTheOpen) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", "text\n");
    Answers answers;
    Document document(answers);
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    EXPECT_TRUE(answers.namesTold.empty());
    document.forget();
    ASSERT_EQ(::link(source.c_str(), dir.path("elsewhere.txt").c_str()), 0);
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    EXPECT_EQ(answers.namesTold, std::vector<std::string>{source});
}

TEST(Document, ThePauseSaveKeepsTheTextAtMostOncePerInterval) {
    test::TempDir dir;
    Answers answers;
    Document document(answers);
    const std::string source = dir.write("a.txt", "file\n");
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    EXPECT_EQ(document.pauseSave(100000, 30000, text("one")).kept, Document::Kept::Written);
    const Document::PauseSave early = document.pauseSave(110000, 30000, text("two"));
    EXPECT_EQ(early.kept, Document::Kept::NotDue);
    EXPECT_EQ(early.retryInMs, 20000);
    EXPECT_EQ(readBytes(source + "~"), "one");
    EXPECT_EQ(document.pauseSave(130000, 30000, text("three")).kept, Document::Kept::Written);
    EXPECT_EQ(readBytes(source + "~"), "three");
    document.discard();
    EXPECT_EQ(readBytes(source + "~"), "file\n") << "No puts the file's text back";
}

TEST(Document, ASaveAsTheUserStopsLeavesNothingAtTheNewNameAndKeepsTheFile) {
    test::TempDir dir;
    Answers answers;
    Document document(answers);
    const std::string source = dir.write("a.txt", "file\n");
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    struct Stop {};
    EXPECT_THROW(document.saveAs(dir.path("b.txt"), text("typed"), {}, {},
                                 [](SavePass, int64_t, bool) { throw Stop{}; }),
                 Stop);
    EXPECT_FALSE(std::filesystem::exists(dir.path("b.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("b.txt~")));
    EXPECT_TRUE(document.save(source, text("typed"), {}, {}, {}));
    EXPECT_EQ(readBytes(source), "typed");
}

// Save as asks about the target it holds: a link put at the name while the question is up is
// asked about again and replaced, never written through; the question names the target.
TEST(DocumentSaveAs, AskAboutWhatTheyHoldAndNameTheTarget) {
    test::TempDir dir;
    struct Swapping : Answers {
        std::function<void()> duringQuestion;
        std::vector<std::pair<SourceState::Change, std::string>> asked;
        bool replaceTarget(const TargetFound&, const std::string&) override {
            duringQuestion();
            return true;
        }
        bool replaceSource(const SourceState& state, const std::string& source) override {
            asked.emplace_back(state.change, source);
            return true;
        }
    } answers;
    const std::string victim = dir.write("bashrc", "mine\n");
    const std::string target = dir.write("report.txt", "theirs\n");
    answers.duringQuestion = [&] {
        std::filesystem::remove(target);
        std::filesystem::create_symlink(victim, target);
    };
    Document document(answers);
    const std::string source = dir.write("a.txt", "file\n");
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    EXPECT_TRUE(document.saveAs(target, text("typed"), {}, {}, {}));
    EXPECT_EQ(readBytes(victim), "mine\n") << "written through the link";
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readBytes(target), "typed");
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], std::make_pair(SourceState::ReplacedByLink, target));
}

TEST(DocumentSaveAs, OntoTheWindowsOwnFileSavesIt) {
    test::TempDir dir;
    Answers answers;
    Document document(answers);
    const std::string source = dir.write("a.txt", "file\n");
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    ASSERT_TRUE(document.pauseSave(100000, 0, text("typed")).kept == Document::Kept::Written);
    EXPECT_TRUE(document.saveAs(dir.path("./a.txt"), text("typed"), {}, {}, {}));
    EXPECT_EQ(readBytes(source), "typed");
    EXPECT_FALSE(std::filesystem::exists(source + "~"));
}

// A folder renamed while its text is open: the text goes into the folder as it was opened,
// and the user is told where that is now.
TEST(Document, SaveTellsWhenTheFolderWasRenamedSinceTheOpen) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path("team"));
    const std::string source = dir.write("team/a.txt", "file\n");
    Answers answers;
    Document document(answers);
    ASSERT_TRUE(document.open(source, {}, {}, {}));
    EXPECT_TRUE(document.save(source, text("one"), {}, {}, {}));
    EXPECT_TRUE(answers.moved.empty());
    std::filesystem::rename(dir.path("team"), dir.path("team.old"));
    std::filesystem::create_directory(dir.path("team"));  // somebody's own folder at the name
    EXPECT_TRUE(document.save(source, text("two"), {}, {}, {}));
    EXPECT_EQ(readBytes(dir.path("team.old/a.txt")), "two");
    EXPECT_FALSE(std::filesystem::exists(dir.path("team/a.txt")));
    ASSERT_EQ(answers.moved.size(), 1u);
    EXPECT_EQ(answers.moved[0], std::make_pair(dir.path("team"), dir.path("team.old")));
}

}  // namespace
}  // namespace kiv
