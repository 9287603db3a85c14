// A file with a second name is saved in place; its old bytes are kept beside it until the new
// ones are whole, so that no kill, full disk or failure leaves it half new, half old.
#include "document/WorkingCopy.h"
#include "base/Errors.h"
#include "LeftCopy.h"
#include "TempDir.h"
#include "WriteFaultScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using ::testing::HasSubstr;

// For opens that should find no leftover copy: being asked at all fails the test, and Cancel then
// keeps the open from going on.
LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

// The lambda holds its own copy of the bytes, so the writer stays valid after the argument is gone
// and can be run more than once.
WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// A file with a second name, the case that is saved in place. dir must stay the first member,
// because the others are initialized from it in the order of declaration. The 3 MiB of 'o' leave
// room for a save to be stopped after the first MiB, with both old and new bytes in the file.
struct Linked {
    test::TempDir dir;
    std::string source = dir.write("a.txt", std::string(3 << 20, 'o'));
    std::string other = dir.path("elsewhere.txt");
    std::string journal = dir.path(".a.txt.kivedit-journal");
    Linked() { fs::create_hard_link(source, other); }
};

TEST(InPlaceSave, AKillInTheMiddleIsUndoneAtTheNextOpen) {
    Linked files;
    // The save runs in a child because SIGKILL ends the whole process. No destructor runs there,
    // so everything the editor had on disk stays as it was at that moment.
    const pid_t child = ::fork();
    if (child == 0) {
        auto wc = WorkingCopy::open(files.source, neverAsked);
        wc->save(text(std::string(3 << 20, 'N')), nullptr, {}, [](SavePass pass, int64_t done, bool) {
            // Waits for the pass over the source and for more than 1 MiB of it, so that the kill
            // does not fall while the working copy is being written. If it never comes, the child
            // exits normally and WIFSIGNALED below fails.
            if (pass == SavePass::Source && done > (1 << 20)) ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Read through the second name, which shows the half-written text only if the save really
    // wrote into the shared file. Finding both letters proves that the kill fell in the middle.
    const std::string half = readBytes(files.other);
    ASSERT_NE(half.find('N'), std::string::npos) << "the kill came before the file was written";
    ASSERT_NE(half.find('o'), std::string::npos) << "the kill came after the file was written";
    EXPECT_TRUE(fs::exists(files.journal));

    // The killed editor's working copy is still there, so the open asks about it. Discard gives up
    // that copy; the old text must be back in the file without any save.
    auto wc = WorkingCopy::open(files.source, [](const Leftover&) { return LeftoverChoice::Discard; });
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(readBytes(files.other), std::string(3 << 20, 'o'));
    EXPECT_FALSE(fs::exists(files.journal));
}

TEST(InPlaceSave, AFailureInTheMiddlePutsTheOldTextBackAtOnce) {
    Linked files;
    auto wc = WorkingCopy::open(files.source, neverAsked);
    {
        // The inner block ends the fault before the files are read back.
        test::WriteFaultScope fault(WriteFault{WriteFault::Step::Write, EIO, 1 << 20});
        EXPECT_THROW(wc->save(text(std::string(3 << 20, 'N')), nullptr), EInOutError);
    }
    EXPECT_EQ(readBytes(files.other), std::string(3 << 20, 'o'));
    EXPECT_FALSE(fs::exists(files.journal));
    EXPECT_EQ(readBytes(files.source + "~"), std::string(3 << 20, 'N')) << "the text is kept in the working copy";
}

TEST(InPlaceSave, WithoutRoomForTheOldTextItRefusesAndChangesNothing) {
    Linked files;
    // A folder at this name keeps the journal from being created, even for root, whom permission
    // bits would not stop.
    fs::create_directory(files.journal);  // the name the old text would take is not free
    auto wc = WorkingCopy::open(files.source, neverAsked);
    try {
        // The callback fails the test if the save gets as far as writing the file; the refusal has
        // to come before that.
        wc->save(text("new"), [] { ADD_FAILURE() << "the file was written"; });
        ADD_FAILURE() << "saved";
    } catch (const EFileRefused& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot be saved in place: a copy of its old text cannot be kept"));
    }
    EXPECT_EQ(readBytes(files.other), std::string(3 << 20, 'o'));
    EXPECT_EQ(readBytes(files.source + "~"), "new") << "the text is kept in the working copy";
}

TEST(InPlaceSave, ASecondNameMadeAfterTheOpenIsAskedAboutBeforeTheSave) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", "old\n");
    auto wc = WorkingCopy::open(source, neverAsked);
    // The link is made after the open, so only a fresh look at the file during the save can notice
    // it.
    fs::create_hard_link(source, dir.path("elsewhere.txt"));
    std::vector<SourceState::Change> asked;
    // The comma operator drops the result of push_back, so the lambda notes the change and answers
    // no.
    const auto no = [&](const SourceState& state) { return asked.push_back(state.change), false; };
    EXPECT_FALSE(wc->save(text("new\n"), nullptr, {}, {}, no));
    EXPECT_EQ(asked, std::vector<SourceState::Change>{SourceState::GainedNames});
    EXPECT_EQ(readBytes(dir.path("elsewhere.txt")), "old\n");
    const auto yes = [](const SourceState&) { return true; };
    EXPECT_TRUE(wc->save(text("new\n"), nullptr, {}, {}, yes));
    EXPECT_EQ(readBytes(dir.path("elsewhere.txt")), "new\n");
    // This question would answer no and make the save return false, so success shows that the
    // earlier yes still holds for this working copy.
    EXPECT_TRUE(wc->save(text("newer\n"), nullptr, {}, {}, no)) << "asked once";
}

}  // namespace
}  // namespace kiv
