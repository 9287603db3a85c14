// Another member of the team acts in the middle of alice's Save: a process of theirs waits
// for the folder to tell it that a temporary file of ours appeared, and swaps a name at that
// moment. Each race runs many times; none may ever write alice's text anywhere but the
// folder as opened, nor anything into her private files.
#include "document/WorkingCopy.h"
#include "base/Errors.h"
#include "TeamFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/inotify.h>
#include <sys/wait.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::as;
using test::kAlice;
using test::kMallory;
using test::kTeam;
using test::readBytes;
using test::writeAs;

constexpr int kRuns = 20;
// Big enough that a save takes a while, so the swap often lands inside it.
const std::string kTyped(2 << 20, 'a');

LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

// mallory's process: watches folder and runs swap once the nth temporary file of ours has
// appeared in it. Returns when it watches.
class Attacker {
public:
    Attacker(const std::string& folder, int nth, std::function<void()> swap) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            const gid_t groups[] = {kMallory.group, kTeam};
            if (::setgroups(2, groups) != 0 || ::setresgid(kMallory.group, kMallory.group, kMallory.group) != 0 ||
                ::setresuid(kMallory.uid, kMallory.uid, kMallory.uid) != 0)
                ::_exit(2);
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ::inotify_add_watch(watch, folder.c_str(), IN_CREATE);
            ::write(ready[1], "x", 1);
            int seen = 0;
            alignas(inotify_event) char events[4096];
            for (;;) {
                const ssize_t n = ::read(watch, events, sizeof events);
                if (n <= 0) ::_exit(3);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->len && std::string(event->name).rfind(".kivedit-", 0) == 0 && ++seen == nth) {
                        try {
                            swap();
                        } catch (...) {
                            ::_exit(4);  // never back into the test runner
                        }
                        ::_exit(0);
                    }
                }
            }
        }
        char c;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Attacker() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid;
};

struct Race {
    const char* name;
    int nth;  // 1: the copy's new file, 2: the source's new file
    std::function<void(test::TeamScene&)> swap;
};

void PrintTo(const Race& race, std::ostream* out) {
    *out << race.name;
}

class TeamFolderRaces : public ::testing::TestWithParam<Race> {};

std::string sourceOf(test::TeamScene& s) {
    return s.shared("project/notes.txt");
}

TEST_P(TeamFolderRaces, NeverWriteOutsideTheFolderAsOpened) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the members of a team";
    const Race& race = GetParam();
    int asked = 0, refused = 0;
    for (int run = 0; run < kRuns; ++run) {
        test::TeamScene scene;
        as(kAlice, [&] {
            fs::create_directory(scene.shared("project"));
            ::chmod(scene.shared("project").c_str(), 02775);
        });
        as(kMallory, [&] { fs::create_directory(scene.shared("theirs")); });
        writeAs(kAlice, sourceOf(scene), "old text\n", 0664);
        const std::string bashrc = readBytes(scene.home("bashrc"));
        std::unique_ptr<WorkingCopy> wc;
        as(kAlice, [&] { wc = WorkingCopy::open(sourceOf(scene), neverAsked); });
        {
            Attacker mallory(scene.shared("project"), race.nth, [&] { race.swap(scene); });
            as(kAlice, [&] {
                try {
                    // The worst answer: alice says Overwrite to every question.
                    wc->save([](ByteSink& sink) { sink.write(kTyped.data(), kTyped.size()); }, nullptr, {}, {},
                             [&](const SourceState&) { return ++asked, true; });
                } catch (const EFileRefused&) {
                    ++refused;
                }
            });
        }
        EXPECT_EQ(readBytes(scene.home("bashrc")), bashrc) << "run " << run;
        EXPECT_TRUE(fs::is_empty(scene.shared("theirs"))) << "run " << run;
        for (const auto& entry : fs::recursive_directory_iterator(scene.base())) {
            if (entry.is_regular_file() && !entry.is_symlink() && readBytes(entry.path()) == kTyped) {
                EXPECT_NE(entry.path().string().find("/project"), std::string::npos)
                    << "alice's text at " << entry.path() << ", run " << run;
            }
        }
    }
    std::cout << race.name << ": " << kRuns << " runs, " << asked << " questions, " << refused << " refusals\n";
}

const Race kRaces[] = {
    {"SourceBecomesALinkWhenTheCopyIsMade", 1,
     [](test::TeamScene& s) {
         fs::rename(sourceOf(s), sourceOf(s) + ".aside");
         fs::create_symlink(s.home("bashrc"), sourceOf(s));
     }},
    {"SourceBecomesALinkWhenItsNewFileIsMade", 2,
     [](test::TeamScene& s) {
         fs::rename(sourceOf(s), sourceOf(s) + ".aside");
         fs::create_symlink(s.home("bashrc"), sourceOf(s));
     }},
    {"CopyBecomesALinkWhenItsNewFileIsMade", 1,
     [](test::TeamScene& s) {
         fs::rename(sourceOf(s) + "~", sourceOf(s) + "~.aside");
         fs::create_symlink(s.home("bashrc"), sourceOf(s) + "~");
     }},
    {"FolderIsSwappedWhenTheCopyIsMade", 1,
     [](test::TeamScene& s) {
         fs::rename(s.shared("project"), s.shared("project.old"));
         fs::create_symlink(s.shared("theirs"), s.shared("project"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, TeamFolderRaces, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv
