// The lock file beside a working copy, which every desktop that mounts the folder sees:
// a live one refuses a second window with its holder named, one that an ended editor left
// is replaced and reported.
#include "base/Errors.h"
#include "files/LockFile.h"
#include "files/Place.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A lock file another editor left: in a child process that has ended, or one last
// refreshed long ago.
void leaveLockOf(const Place& copy, bool endedProcess, time_t refreshed) {
    const pid_t child = ::fork();
    if (child == 0) {
        LockFile left = LockFile::take(copy, "a.txt", "me:a.txt");
        ::_exit(left.held() ? 0 : 1);  // _exit: the lock file stays, as after a crash
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string lock = "." + copy.name() + ".lock";
    if (!endedProcess) {
        // Made to name a process that still runs (ours) on another host.
        const std::string text = "kivedit lock\nuser someone\nhost elsewhere\npid " + std::to_string(::getpid()) + "\n";
        const int fd = ::openat(copy.folder(), lock.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    const struct timespec times[2] = {{refreshed, 0}, {refreshed, 0}};
    ASSERT_EQ(::utimensat(copy.folder(), lock.c_str(), times, 0), 0);
}

TEST(LockFile, ASecondTakerIsRefusedWithTheHolderNamed) {
    test::TempDir dir;
    const Place copy = Place::resolve(dir.path("a.txt~"));
    LockFile first = LockFile::take(copy, "a.txt", "me:a.txt");
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(fs::exists(dir.path(".a.txt~.lock")));
    try {
        LockFile::take(copy, "a.txt", "me:a.txt");
        FAIL() << "taken twice";
    } catch (const EFileRefused& e) {
        EXPECT_THAT(e.what(), HasSubstr("a.txt is being edited by "));
        EXPECT_THAT(e.what(), HasSubstr("(process " + std::to_string(::getpid()) + ")"));
    }
    first.release();
    EXPECT_FALSE(fs::exists(dir.path(".a.txt~.lock")));
    EXPECT_TRUE(LockFile::take(copy, "a.txt", "").held());
}

TEST(LockFile, OneAnEndedEditorLeftIsReplacedAndReported) {
    struct Row {
        const char* what;
        bool endedProcess;
        time_t age;
        bool stale;
    };
    for (const Row& row : {Row{"process gone, fresh", true, 0, true},
                           Row{"process alive elsewhere, fresh", false, 0, false},
                           Row{"process alive elsewhere, not refreshed for 11 minutes", false, 660, true}}) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        const Place copy = Place::resolve(dir.path("a.txt~"));
        leaveLockOf(copy, row.endedProcess, ::time(nullptr) - row.age);
        if (!row.stale) {
            EXPECT_THROW(LockFile::take(copy, "a.txt", "me:a.txt"), EFileRefused);
            continue;
        }
        LockFile taken = LockFile::take(copy, "a.txt", "me:a.txt");
        EXPECT_TRUE(taken.held());
        ASSERT_TRUE(taken.staleFound().has_value());
        EXPECT_EQ(taken.staleFound()->copyMark, row.endedProcess ? "me:a.txt" : "");
    }
}

TEST(LockFile, SomebodysFileAtTheNameIsNeitherFollowedNorRemoved) {
    test::TempDir dir;
    const std::string target = dir.write("theirs", "their text");
    fs::create_symlink(target, dir.path(".a.txt~.lock"));
    const Place copy = Place::resolve(dir.path("a.txt~"));
    {
        // A link is no lock file of anybody's: it is not read, and nothing is written through it.
        LockFile taken = LockFile::take(copy, "a.txt", "me:a.txt");
        EXPECT_FALSE(taken.held());
    }
    EXPECT_EQ(test::readBytes(target), "their text");
    EXPECT_TRUE(fs::is_symlink(dir.path(".a.txt~.lock")));
}

}  // namespace
}  // namespace kiv
