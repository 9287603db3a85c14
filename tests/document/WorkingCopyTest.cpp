// The working copy beside a file: the names it takes, a copy left over from an earlier
// session, Save, and the lock that tells a second window who edits the file.
#include "codepage/CodePage.h"
#include "document/WorkingCopy.h"
#include "base/Errors.h"
#include "LeftCopy.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::leaveCopy;
using test::readBytes;
using ::testing::HasSubstr;

const std::string kIso = "\xA9\xBB" "astn\xFD \xBE" "iak\r\n";
const std::string kTyped = "new \x8A\x9E text";

std::string toEdit(std::string s) {
    for (char& c : s) c = static_cast<char>(ToEditCode[static_cast<unsigned char>(c)]);
    return s;
}

WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

TEST(WorkingCopyNames, ANameWithNoRoomForTheTildeIsRefusedBeforeAnythingIsWritten) {
    test::TempDir dir;
    const std::string longest = dir.write(std::string(255, 'n'), kIso);
    try {
        WorkingCopy::open(longest, neverAsked);
        FAIL() << "opened";
    } catch (const EFileRefused& e) {
        EXPECT_THAT(e.what(), HasSubstr("longer than the file system allows"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path("")), fs::directory_iterator()), 1);
}

// A copy left over from an earlier session, and what each answer makes of it.
struct LeftoverRow {
    const char* name;
    bool holdsConversion;
    LeftoverChoice answer;
    bool opens;
    WorkingCopy::Start start;
    bool copyKeepsLeftover;
};

void PrintTo(const LeftoverRow& row, std::ostream* out) {
    *out << row.name;
}

class LeftoverCopies : public ::testing::TestWithParam<LeftoverRow> {};

TEST_P(LeftoverCopies, AreReusedRecoveredOrDiscardedOnlyAsAnswered) {
    const LeftoverRow& row = GetParam();
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    const std::string leftover = row.holdsConversion ? toEdit(kIso) : "unsaved work \x8A";
    leaveCopy(source, leftover);
    int asked = 0;
    auto wc = WorkingCopy::open(source, [&](const Leftover& l) {
        ++asked;
        EXPECT_EQ(l.copyPath, source + "~");
        return row.answer;
    });
    EXPECT_EQ(asked, row.holdsConversion ? 0 : 1);
    ASSERT_EQ(wc != nullptr, row.opens);
    EXPECT_EQ(readBytes(source + "~"), row.copyKeepsLeftover ? leftover : toEdit(kIso));
    EXPECT_EQ(readBytes(source), kIso);
    if (!wc) return;
    EXPECT_EQ(wc->start(), row.start);
    FileReader shown = wc->readCopy();
    std::string bytes(shown.size(), '\0');
    bytes.resize(shown.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, row.copyKeepsLeftover ? leftover : toEdit(kIso));
}

const LeftoverRow kLeftovers[] = {
    {"EqualToTheConversionIsReusedWithoutAWord", true, LeftoverChoice::Cancel, true, WorkingCopy::Start::Reused,
     true},
    {"RecoverShowsItsText", false, LeftoverChoice::Recover, true, WorkingCopy::Start::Recovered, true},
    {"DiscardConvertsTheSourceOverIt", false, LeftoverChoice::Discard, true, WorkingCopy::Start::Converted, false},
    {"CancelOpensNothingAndKeepsIt", false, LeftoverChoice::Cancel, false, WorkingCopy::Start::Converted, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, LeftoverCopies, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeftoverCopies, TheTextHeardIsTheTextShownAfterEveryAnswer) {
    // Bigger than a piece, and differing from the conversion only after the first piece,
    // so that some of the text is heard before the question and heard again after it.
    std::string iso(3 << 19, 'a');
    iso[100] = '\xA9';
    std::string differing = toEdit(iso);
    differing[(3 << 19) - 10] = 'Z';
    struct Row {
        const char* name;
        std::string leftover;
        LeftoverChoice answer;
        std::string shown;
    } rows[] = {{"Equal", toEdit(iso), LeftoverChoice::Cancel, toEdit(iso)},
                {"Recover", differing, LeftoverChoice::Recover, differing},
                {"Discard", differing, LeftoverChoice::Discard, toEdit(iso)}};
    for (const Row& row : rows) {
        test::TempDir dir;
        const std::string source = dir.write("a.txt", iso);
        leaveCopy(source, row.leftover);
        std::string heard;
        auto wc = WorkingCopy::open(
            source,
            [&](const Leftover&) {
                heard.clear();
                return row.answer;
            },
            {}, [&](const char* data, size_t n) { heard.append(data, n); });
        ASSERT_NE(wc, nullptr) << row.name;
        EXPECT_TRUE(heard == row.shown) << row.name;
    }
}

TEST(WorkingCopySave, WritesTheSourceThenRemovesTheCopy) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    auto wc = WorkingCopy::open(source, neverAsked);
    bool sourceWritten = false;
    wc->save(text(kTyped), [&] {
        sourceWritten = true;
        EXPECT_EQ(readBytes(source), "new \xA9\xBE text");
        EXPECT_TRUE(fs::exists(source + "~"));  // removed only once the source holds the text
    });
    EXPECT_TRUE(sourceWritten);
    EXPECT_FALSE(fs::exists(source + "~"));
    // The next pause save makes the copy again, and a discard puts the file's text back in it.
    wc->writeCopy(text("later"));
    EXPECT_EQ(readBytes(source + "~"), "later");
    wc->discard();
    EXPECT_EQ(readBytes(source + "~"), toEdit("new \xA9\xBE text"));
    wc.reset();
    EXPECT_NE(WorkingCopy::open(source, neverAsked), nullptr);
}

// Save converts the window's text into the file without reading the copy back; a copy that
// holds the text already (the pause save came after the last change) is not written again.
TEST(WorkingCopySave, KeepsACopyThatHoldsTheTextAndConvertsTheTextGiven) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    auto wc = WorkingCopy::open(source, neverAsked);
    wc->writeCopy(text(kTyped));  // the pause save
    struct stat paused {};
    ASSERT_EQ(::stat((source + "~").c_str(), &paused), 0);
    wc->save(text(kTyped), [&] {
        struct stat now {};
        ASSERT_EQ(::stat((source + "~").c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, paused.st_ino) << "the copy was written again";
    });
    EXPECT_EQ(readBytes(source), "new \xA9\xBE text");

    // A text that is not what went into the copy is not saved: the file stays as it was.
    int given = 0;
    const WriteText changing = [&](ByteSink& sink) {
        const std::string bytes = ++given == 1 ? "first" : "second";
        sink.write(bytes.data(), bytes.size());
    };
    try {
        wc->save(changing, [] { ADD_FAILURE() << "the source was written"; });
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("The text changed while it was saved"));
    }
    EXPECT_EQ(readBytes(source), "new \xA9\xBE text");
    EXPECT_EQ(readBytes(source + "~"), "first");
}

TEST(WorkingCopySave, KnowsWhatBecameOfTheSourceSinceItWasOpened) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    auto wc = WorkingCopy::open(source, neverAsked);
    auto state = [&] { return wc->sourceState().change; };
    EXPECT_EQ(state(), SourceState::Same);
    dir.write("a.txt.new", "their text");
    fs::rename(dir.path("a.txt.new"), source);
    EXPECT_EQ(state(), SourceState::ReplacedByFile);
    wc->save(text(kTyped), nullptr, {}, {}, [](const SourceState&) { return true; });
    EXPECT_EQ(state(), SourceState::Same) << "our own save is no change";
    {
        std::ofstream(source, std::ios::app) << "x";  // same inode, written in place
    }
    EXPECT_EQ(state(), SourceState::Written);
    fs::rename(source, dir.path("aside"));
    fs::create_symlink(dir.path("elsewhere"), source);
    EXPECT_EQ(wc->sourceState(), (SourceState{SourceState::ReplacedByLink, dir.path("elsewhere")}));
    fs::remove(source);
    EXPECT_EQ(state(), SourceState::Deleted);
}

// A share whose times are whole seconds keeps size and time through a quick rewrite of the
// same size: the bytes, hashed at the load and after each save, tell.
TEST(WorkingCopySave, OnWholeSecondTimesARewriteOfTheSameSizeIsAskedAbout) {
    const struct timespec second[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const bool rewritten : {true, false}) {
        SCOPED_TRACE(rewritten ? "rewritten" : "untouched");
        test::TempDir dir;
        const std::string source = dir.write("a.txt", kIso);
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), second, 0), 0);
        auto wc = WorkingCopy::open(source, neverAsked);
        std::string theirs = kIso;
        theirs[0] = 'X';
        if (rewritten) {
            std::fstream(source, std::ios::in | std::ios::out | std::ios::binary).write(theirs.data(), theirs.size());
            ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), second, 0), 0);
        }
        int asked = 0;
        auto confirm = [&](const SourceState& state) {
            EXPECT_EQ(state.change, SourceState::Written);
            return ++asked, false;
        };
        EXPECT_EQ(wc->save(text(kTyped), nullptr, {}, {}, confirm), !rewritten);
        EXPECT_EQ(asked, rewritten ? 1 : 0);
        EXPECT_EQ(readBytes(source), rewritten ? theirs : "new \xA9\xBE text");
    }
}

// A file at the copy's name that the editor did not make for this source is never offered
// as unsaved work: a person's own file renamed there, or the copy of another file.
TEST(LeftoverCopies, NotMadeForThisSourceAreRefusedAndLeftAlone) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    const std::string other = dir.write("b.txt", kIso);
    for (const auto& plant : std::vector<std::function<void()>>{
             [&] { dir.write("a.txt~", "my diary"); },
             [&] {
                 leaveCopy(other, "text of b");
                 fs::rename(other + "~", source + "~");
             }}) {
        plant();
        const std::string before = readBytes(source + "~");
        try {
            WorkingCopy::open(source, neverAsked);
            ADD_FAILURE() << "opened";
        } catch (const EFileRefused& e) {
            EXPECT_THAT(e.what(), HasSubstr("was not made by this editor for"));
        }
        EXPECT_EQ(readBytes(source + "~"), before);
        EXPECT_EQ(readBytes(source), kIso);
        fs::remove(source + "~");
    }
}

TEST(WorkingCopyLock, ASecondWindowIsToldWhoEditsTheFile) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    auto first = WorkingCopy::open(source, neverAsked);
    first->writeCopy(text(kTyped));
    try {
        WorkingCopy::open(source, neverAsked);
        FAIL() << "a second window opened the file";
    } catch (const EFileRefused& e) {
        EXPECT_THAT(e.what(), HasSubstr("a.txt is being edited by "));
    }
    EXPECT_EQ(readBytes(source + "~"), kTyped) << "the second window touched the copy";
    first.reset();
    int asked = 0;
    EXPECT_NE(WorkingCopy::open(source, [&](const Leftover&) { return ++asked, LeftoverChoice::Recover; }), nullptr);
    EXPECT_EQ(asked, 1);
}

TEST(WorkingCopyLock, AKilledWindowLeavesNoLockBehind) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        auto wc = WorkingCopy::open(source, neverAsked);
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_THROW(WorkingCopy::open(source, neverAsked), EFileRefused);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_NE(WorkingCopy::open(source, neverAsked), nullptr);
}

}  // namespace
}  // namespace kiv
