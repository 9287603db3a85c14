// The document without a window: the pause save's pace, Save as that the user stops, and No.
#include "document/Document.h"
#include "codepage/CodePage.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kiv {
namespace {

using test::readBytes;

struct Answers : Document::Questions {
    LeftoverChoice recover(const Leftover&, const std::string&) override { return LeftoverChoice::Cancel; }
    LeftoverChoice overwriteLeftover(const Leftover&, const std::string&) override { return LeftoverChoice::Cancel; }
    bool replaceSource(const SourceState&) override { return false; }
};

WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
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

}  // namespace
}  // namespace kiv
