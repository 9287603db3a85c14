// The working copy in a folder that another user can write. The test plays both people
// through seteuid: alice edits notes.txt, mallory (or a slip of alice's own) plants things
// at the names involved. Whatever is planted, a refused step changes no file anywhere.
#include "document/WorkingCopy.h"
#include "base/Errors.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using ::testing::HasSubstr;

constexpr uid_t kAlice = 4001, kMallory = 4002;
constexpr gid_t kStaff = 4000;

const std::string kIso = "\xA9\xBB" "astn\xFD \xBE" "iak\r\n";
const std::string kTyped = "new \x8A\x9E text";

// Runs f with the file rights of uid (group staff), then is root again.
void as(uid_t uid, const std::function<void()>& f) {
    ::setegid(kStaff);
    ::seteuid(uid);
    struct Back {
        ~Back() {
            ::seteuid(0);
            ::setegid(0);
        }
    } back;
    f();
}

void writeAs(uid_t uid, const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    as(uid, [&] {
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    });
}

WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

// What stands at a name: its kind, a link's target, a file's bytes and owner.
std::string snapshot(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
    if (!S_ISREG(st.st_mode)) return "kind " + std::to_string(st.st_mode & S_IFMT);
    return "file of " + std::to_string(st.st_uid) + " mode " + std::to_string(st.st_mode & 07777) + ": " +
           readBytes(path);
}

// The shared folder (anyone may create, rename and remove names in it, as in a group
// folder on a server) and alice's home with a private file beside it.
class Scene {
public:
    Scene() {
        fs::permissions(m_base.path().toStdString(), fs::perms(0755));
        fs::create_directory(shared(""));
        fs::permissions(shared(""), fs::perms(0777));
        fs::create_directory(home());
        ::chown(home().c_str(), kAlice, kStaff);
        ::chmod(home().c_str(), 0700);
        writeAs(kAlice, victim(), "alice's own settings\n", 0600);
        writeAs(kAlice, shared("notes.txt"), kIso);
        writeAs(kAlice, shared("other.txt"), "another text of the folder\n");
    }
    std::string shared(const std::string& name) const { return m_base.path().toStdString() + "/shared/" + name; }
    std::string home() const { return m_base.path().toStdString() + "/home"; }
    std::string victim() const { return home() + "/bashrc"; }
    std::string source() const { return shared("notes.txt"); }
    std::string copy() const { return shared("notes.txt~"); }

    // Every name of the folder and alice's private file, with what each holds.
    std::map<std::string, std::string> everything() const {
        std::map<std::string, std::string> all{{"victim", snapshot(victim())}};
        for (const auto& entry : fs::directory_iterator(shared("")))
            all[entry.path().filename().string()] = snapshot(entry.path().string());
        return all;
    }

    std::unique_ptr<WorkingCopy> held;  // alice's window, for rows that act after an open

private:
    QTemporaryDir m_base;
};

enum class Step { Open, Save, SaveAs };

struct Attack {
    const char* name;
    Step step;
    std::function<void(Scene&)> plant;  // after alice's open for Save rows
    const char* refusal;                // what the message says
};

void PrintTo(const Attack& attack, std::ostream* out) {
    *out << attack.name;
}

class SharedFolderAttacks : public ::testing::TestWithParam<Attack> {};

TEST_P(SharedFolderAttacks, AreRefusedAndNoFileChanges) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    const Attack& attack = GetParam();
    Scene scene;
    if (attack.step == Step::Save)
        as(kAlice, [&] { scene.held = WorkingCopy::open(scene.source(), neverAsked); });
    attack.plant(scene);
    const auto before = scene.everything();

    std::string message;
    as(kAlice, [&] {
        try {
            if (attack.step == Step::Open) {
                WorkingCopy::open(scene.source(), neverAsked);
            } else if (attack.step == Step::Save) {
                scene.held->save(text(kTyped), [] { ADD_FAILURE() << "the source was written"; });
            } else {
                if (auto wc = WorkingCopy::claim(scene.shared("report.txt"), neverAsked)) wc->save(text(kTyped), nullptr);
            }
        } catch (const Exception& e) {
            message = e.what();
        }
    });
    EXPECT_THAT(message, HasSubstr(attack.refusal));
    EXPECT_EQ(scene.everything(), before);
}

void swapIn(Scene& s, const std::function<void()>& plantAtCopy) {
    as(kMallory, [&] {
        fs::remove(s.copy());
        plantAtCopy();
    });
}

const Attack kAttacks[] = {
    {"LinkToAPrivateFileOfTheEditingUser", Step::Open,
     [](Scene& s) { as(kMallory, [&] { fs::create_symlink(s.victim(), s.copy()); }); }, "is a symbolic link"},
    {"LinkToTheSourceItself", Step::Open,
     [](Scene& s) { as(kMallory, [&] { fs::create_symlink("notes.txt", s.copy()); }); }, "is a symbolic link"},
    {"LinkSwappedInBetweenOpenAndSave", Step::Save,
     [](Scene& s) { swapIn(s, [&] { fs::create_symlink(s.victim(), s.copy()); }); }, "is a symbolic link"},
    {"FileSwappedInBetweenOpenAndSave", Step::Save,
     [](Scene& s) { swapIn(s, [&] { std::ofstream(s.copy()) << "mallory's"; }); }, "belongs to another user"},
    // Made by root: the kernel keeps users from linking to files they cannot write.
    {"SecondNameOfAnotherFileOfTheFolder", Step::Open,
     [](Scene& s) { fs::create_hard_link(s.shared("other.txt"), s.copy()); }, "has more than one name"},
    {"FifoAtTheCopy", Step::Open, [](Scene& s) { as(kMallory, [&] { ::mkfifo(s.copy().c_str(), 0666); }); },
     "is not a regular file"},
    {"CopyOfAnotherUser", Step::Open, [](Scene& s) { writeAs(kMallory, s.copy(), "mallory's text"); },
     "belongs to another user"},
    {"FifoAsTheSource", Step::Open,
     [](Scene& s) {
         fs::remove(s.source());
         as(kAlice, [&] { ::mkfifo(s.source().c_str(), 0666); });
     },
     "notes.txt is not a regular file"},
    {"SourceLinksToADevice", Step::Open,
     [](Scene& s) {
         fs::remove(s.source());
         fs::create_symlink("/dev/zero", s.source());
     },
     "notes.txt is a symbolic link to /dev/zero"},
    {"FolderAsTheSource", Step::Open,
     [](Scene& s) {
         fs::remove(s.source());
         fs::create_directory(s.source());
     },
     "notes.txt is not a regular file"},
    {"SaveAsOntoAnotherUsersBackup", Step::SaveAs,
     [](Scene& s) { writeAs(kMallory, s.shared("report.txt~"), "another editor's backup"); },
     "belongs to another user"},
    {"SaveAsOntoALinkedBackup", Step::SaveAs,
     [](Scene& s) { as(kMallory, [&] { fs::create_symlink(s.victim(), s.shared("report.txt~")); }); },
     "is a symbolic link"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SharedFolderAttacks, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return std::string(info.param.name); });


// The copy has the source's readers and no writer but the user: nobody else can put text
// into what Recover would bring back.
TEST(WorkingCopyRights, TheCopyIsNoMoreReadableThanItsSourceAndOnlyTheUserWritesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    for (mode_t mode : {0600, 0640, 0664}) {
        Scene scene;
        ::chmod(scene.source().c_str(), mode);
        as(kAlice, [&] {
            auto wc = WorkingCopy::open(scene.source(), neverAsked);
            struct stat st {};
            ::stat(scene.copy().c_str(), &st);
            EXPECT_EQ(st.st_mode & 0777, mode & ~022u) << "after the load";
            wc->writeCopy(text(kTyped));
            ::stat(scene.copy().c_str(), &st);
            EXPECT_EQ(st.st_mode & 0777, mode & ~022u) << "after a pause save";
            EXPECT_EQ(st.st_gid, kStaff);
        });
    }
}

}  // namespace
}  // namespace kiv
