// The working copy in a team's folder where another member acts before and during alice's
// steps. Each case states what alice's private files, the source, its copy and the folder
// hold afterwards, and what the other member can read, judged with that member's rights.
#include "codepage/CodePage.h"
#include "document/WorkingCopy.h"
#include "base/Errors.h"
#include "LeftCopy.h"
#include "TeamFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::as;
using test::canRead;
using test::kAlice;
using test::kCarol;
using test::kMallory;
using test::kTeam;
using test::readBytes;
using test::writeAs;
using ::testing::HasSubstr;
using ::testing::Not;

// Text as the source file stores it. The literal is split after \xBB because a hex escape would
// otherwise take the following "a" as another digit.
const std::string kIso = "\xA9\xBB" "astn\xFD \xBE" "iak\r\n";
// Text as the window holds it, which the working copy keeps byte for byte. A save converts it for
// the source, so \x8A and \x9E arrive there as \xA9 and \xBE, as in kTypedIso.
const std::string kTyped = "alice's private draft \x8A\x9E\n";
const std::string kTypedIso = "alice's private draft \xA9\xBE\n";

// The bytes are captured by value, so the returned writer stays valid when the argument was a
// temporary.
WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// For opens that must not find a leftover to ask about. The failure is recorded without stopping
// the test, and Cancel lets the call return.
LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

struct FileFacts {
    gid_t group = 0;
    unsigned mode = 0;
    bool regular = false;
};

// Uses lstat, so a link is described as itself and is not regular. A missing path gives the zero
// defaults, which no expected mode here matches.
FileFacts factsOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {st.st_gid, st.st_mode & 07777, S_ISREG(st.st_mode)};
}

// A failed read gives "(none)", which stays distinct from an attribute that exists with an empty
// value.
std::string attribute(const std::string& path, const char* name) {
    char value[512];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

// Two 16-bit fields and one 32-bit field make 8 bytes without padding, so entries can be copied to
// and from the attribute as raw memory.
struct AclEntry {
    uint16_t tag, perm;
    uint32_t id;
};
constexpr uint16_t kAclUser = 0x02;
constexpr uint32_t kOutsider = 4199;  // in no group of the team

// An ACL in the kernel's form, as the system.posix_acl_* attributes hold it.
std::string aclOf(std::initializer_list<AclEntry> entries) {
    // A four-byte header holding version 2 comes before the entries. Five entries therefore make 4
    // + 5 * 8 = 44 bytes.
    std::string acl(4, '\0');
    acl[0] = 2;
    for (const AclEntry& entry : entries) acl.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    return acl;
}

// An access ACL: the owner rw, carol rw, the group nothing, mask rw, others nothing.
std::string aclSharingWithCarol() {
    // Entries stand in rising tag order, as the kernel demands, and ~0u fills the id where an
    // entry names nobody. The mask entry is required once a user is named, and it caps what that
    // user gets.
    return aclOf({{0x01, 6, ~0u}, {kAclUser, 6, kCarol.uid}, {0x04, 0, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
}

// A folder's default ACL that gives an outsider rw on every new file.
std::string defaultAclForTheOutsider() {
    return aclOf({{0x01, 7, ~0u}, {kAclUser, 6, kOutsider}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
}

// The users a file's access ACL names.
std::vector<uint32_t> namedUsers(const std::string& path) {
    // On failure n is -1 and the loop never starts, so a file without an ACL names no users. In a
    // 44-byte value the entries start at 4, 12, 20, 28 and 36, and the last ends exactly at n.
    char value[512];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    std::vector<uint32_t> users;
    for (ssize_t at = 4; at + static_cast<ssize_t>(sizeof(AclEntry)) <= n; at += sizeof(AclEntry)) {
        AclEntry entry;
        // Copied out because the character buffer need not be aligned for an AclEntry.
        std::memcpy(&entry, value + at, sizeof entry);
        if (entry.tag == kAclUser) users.push_back(entry.id);
    }
    return users;
}

// Every regular file under folder whose bytes contain secret.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& secret) {
    std::vector<std::string> found;
    // The walk does not descend through links to folders, and links to files are skipped below
    // because is_regular_file would follow them. Only bytes really stored under the folder count.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink() && readBytes(entry.path()).find(secret) != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

class TeamFolder : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, so the bodies can rely on scene being set. The
    // source starts as alice's file, with mode 0664.
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the members of a team";
        scene = std::make_unique<test::TeamScene>();
        writeAs(kAlice, source(), kIso, 0664);
    }
    std::string source() const { return scene->shared("notes.txt"); }
    std::string copy() const { return source() + "~"; }
    std::string bashrc() const { return scene->home("bashrc"); }
    std::string key() const { return scene->home("id_ed25519"); }

    // The pointer set inside the callback is used after it, so the window stays open while the
    // test switches to another member.
    std::unique_ptr<WorkingCopy> openAsAlice(const std::string& path) {
        std::unique_ptr<WorkingCopy> wc;
        as(kAlice, [&] { wc = WorkingCopy::open(path, neverAsked); });
        return wc;
    }
    // Replaces the source by a link to target, as mallory, keeping the old file aside.
    void linkSourceTo(const std::string& target) {
        // Renaming needs write permission on the folder, not ownership of the file, which is why
        // mallory can move alice's source. The file opened earlier lives on under the .aside name.
        as(kMallory, [&] {
            fs::rename(source(), source() + ".aside");
            fs::create_symlink(target, source());
        });
    }

    std::unique_ptr<test::TeamScene> scene;
};

TEST_F(TeamFolder, SaveIntoASourceTurnedIntoALinkReplacesTheLinkNeverWhatItPointsTo) {
    auto wc = openAsAlice(source());
    linkSourceTo(bashrc());
    const std::string before = readBytes(bashrc());
    std::vector<SourceState> asked;
    // Makes a callback that records each question and gives a fixed answer. The answer is captured
    // by value because the callback outlives this call, while asked is shared by both saves.
    auto answer = [&](bool overwrite) {
        return [&asked, overwrite](const SourceState& state) {
            asked.push_back(state);
            return overwrite;
        };
    };
    bool saved = true;
    // The refused save must return false after exactly one question, having already put the text
    // in the copy. The second save then shows that agreeing replaces the link itself.
    as(kAlice, [&] { saved = wc->save(text(kTyped), nullptr, {}, {}, answer(false)); });
    EXPECT_FALSE(saved);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (SourceState{SourceState::ReplacedByLink, bashrc()}));
    EXPECT_TRUE(fs::is_symlink(source())) << "Cancel leaves the name alone";
    EXPECT_EQ(readBytes(copy()), kTyped) << "and the text in the copy";

    as(kAlice, [&] { saved = wc->save(text(kTyped), nullptr, {}, {}, answer(true)); });
    EXPECT_TRUE(saved);
    EXPECT_EQ(readBytes(bashrc()), before);
    EXPECT_TRUE(factsOf(source()).regular);
    EXPECT_EQ(readBytes(source()), kTypedIso);
    // The mode comes from the source as it was at the open, not from the link or from the file it
    // points to.
    EXPECT_EQ(factsOf(source()).mode, 0664u) << "the rights recorded at the open";
}

TEST_F(TeamFolder, NoAfterTheSourceBecameALinkKeepsTheTextInTheCopyAndReadsNothing) {
    auto wc = openAsAlice(source());
    // Puts the typed text in the copy before the source changes, so discarding the copy would lose
    // the only place that holds it.
    as(kAlice, [&] { wc->writeCopy(text(kTyped)); });
    linkSourceTo(key());
    as(kAlice, [&] { wc->discard(); });
    EXPECT_EQ(readBytes(copy()), kTyped) << "the window's only text";
    EXPECT_TRUE(fs::is_symlink(source()));
    // Restoring the copy from the source would now read through the link, so the key's bytes must
    // not turn up anywhere in the shared folder.
    EXPECT_THAT(filesHolding(scene->shared(""), "PRIVATE KEY"), ::testing::IsEmpty());
}

TEST_F(TeamFolder, TheCopyAndTheSavedFileKeepTheSourcesOwnGroup) {
    ::chown(source().c_str(), kAlice.uid, kAlice.group);
    ::chmod(source().c_str(), 0640);
    // New files in a setgid folder take the folder's group. With the source set to alice's own
    // group and mode 0640, a copy left in the team's group would let mallory read it.
    auto wc = openAsAlice(source());
    EXPECT_EQ(factsOf(copy()).group, kAlice.group);
    EXPECT_EQ(factsOf(copy()).mode, 0640u);
    EXPECT_FALSE(canRead(kMallory, copy()));
    as(kAlice, [&] { wc->writeCopy(text(kTyped)); });
    // Checked again because writing the copy must not bring the folder's group back.
    EXPECT_EQ(factsOf(copy()).group, kAlice.group) << "after a pause save";
    EXPECT_FALSE(canRead(kMallory, copy()));
    as(kAlice, [&] { wc->save(text(kTyped), nullptr); });
    EXPECT_EQ(factsOf(source()).group, kAlice.group) << "a setgid folder must not change it";
    EXPECT_EQ(factsOf(source()).mode, 0640u);
    EXPECT_FALSE(canRead(kMallory, source()));
}

// The folder's default ACL names an outsider: the source's own ACL travels as it is, never
// the folder's.
TEST_F(TeamFolder, AnAclThatSharesWithOneColleagueTravelsWithTheText) {
    const std::string acl = aclSharingWithCarol(), folderAcl = defaultAclForTheOutsider();
    ::chmod(source().c_str(), 0600);
    // The ACL is set after the chmod above. In the other order, chmod 0600 would set the mask to
    // nothing and shut carol out.
    if (::setxattr(source().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(scene->shared("").c_str(), "system.posix_acl_default", folderAcl.data(), folderAcl.size(), 0) != 0)
        GTEST_SKIP() << "the file system here keeps no ACLs";
    // Checks the starting point, since the later answers about carol and mallory prove nothing
    // unless they already hold for the source.
    ASSERT_TRUE(canRead(kCarol, source()));
    ASSERT_FALSE(canRead(kMallory, source()));
    auto wc = openAsAlice(source());
    EXPECT_TRUE(canRead(kCarol, copy()));
    EXPECT_FALSE(canWrite(kCarol, copy())) << "only the user writes the copy";
    EXPECT_FALSE(canRead(kMallory, copy()));
    // The folder's default ACL would add the outsider to a new file, so carol must be the only
    // user named.
    EXPECT_THAT(namedUsers(copy()), ::testing::ElementsAre(kCarol.uid));
    as(kAlice, [&] { wc->save(text(kTyped), nullptr); });
    // Compared byte for byte: carol's write permission, held back on the copy, is there again on
    // the saved source.
    EXPECT_EQ(attribute(source(), "system.posix_acl_access"), acl);
    EXPECT_FALSE(canRead(kMallory, source()));
}

TEST_F(TeamFolder, AFoldersDefaultAclGivesTheTextNoReaderItsSourceLacks) {
    const std::string folderAcl = defaultAclForTheOutsider();
    if (::setxattr(scene->shared("").c_str(), "system.posix_acl_default", folderAcl.data(), folderAcl.size(), 0) != 0)
        GTEST_SKIP() << "the file system here keeps no ACLs";
    ::chmod(source().c_str(), 0640);
    // The source was made before the folder got its default ACL, so it has none. Files made from
    // here on would inherit one unless it is taken off.
    ASSERT_EQ(attribute(source(), "system.posix_acl_access"), "(none)");
    auto wc = openAsAlice(source());
    EXPECT_EQ(attribute(copy(), "system.posix_acl_access"), "(none)") << "the working copy";
    EXPECT_EQ(factsOf(copy()).mode, 0640u);
    as(kAlice, [&] { wc->save(text(kTyped), nullptr); });
    EXPECT_EQ(attribute(source(), "system.posix_acl_access"), "(none)") << "the saved file";
    EXPECT_EQ(factsOf(source()).mode, 0640u);
}

// Planted in the team folder, or in a sticky subfolder the member made (which the member
// owns: a folder owner's link is no safer there).
TEST_F(TeamFolder, ALinkAnotherMemberPlantedIsNotFollowed) {
    // Mode 03775 is setgid and sticky plus 0775, so the team may add files to the subfolder that
    // mallory owns.
    as(kMallory, [&] {
        fs::create_directory(scene->shared("minutes"));
        ::chmod(scene->shared("minutes").c_str(), 03775);
    });
    for (const std::string& planted : {scene->shared("todo.txt"), scene->shared("minutes/todo.txt")}) {
        SCOPED_TRACE(planted);
        as(kMallory, [&] { fs::create_symlink(scene->home("private/plans.txt"), planted); });
        // Stays empty if the open is not refused, and then the substring checks below fail.
        std::string message;
        as(kAlice, [&] {
            try {
                WorkingCopy::open(planted, neverAsked);
            } catch (const EFileRefused& e) {
                message = e.what();
            }
        });
        EXPECT_THAT(message, HasSubstr("todo.txt is a symbolic link to"));
        EXPECT_THAT(message, HasSubstr("that belongs to user 4102"));
        // The refusal comes before a working copy is made beside the link.
        EXPECT_FALSE(fs::exists(planted + "~"));
    }
    EXPECT_THAT(filesHolding(scene->shared(""), "alice's plans"), ::testing::IsEmpty());
}

TEST_F(TeamFolder, AnOwnLinkIsFollowedAndItsCopyStaysBesideTheFileItPointsTo) {
    const std::string mine = scene->shared("mine.txt");
    as(kAlice, [&] { fs::create_symlink(scene->home("private/plans.txt"), mine); });
    auto wc = openAsAlice(mine);
    // The copy belongs beside the link's target, so a private file's text does not enter the team
    // folder.
    EXPECT_FALSE(fs::exists(mine + "~"));
    EXPECT_TRUE(fs::exists(scene->home("private/plans.txt~")));
    as(kAlice, [&] { wc->save(text(kTyped), nullptr); });
    EXPECT_TRUE(fs::is_symlink(mine));
    EXPECT_EQ(readBytes(scene->home("private/plans.txt")), kTypedIso);
}

TEST_F(TeamFolder, ADeletedSourceIsMadeAgainWithTheRightsItHad) {
    ::chmod(source().c_str(), 0600);
    auto wc = openAsAlice(source());
    // The folder is writable by the team, so mallory can delete a file of alice's that is closed
    // to mallory by mode 0600.
    as(kMallory, [&] { fs::remove(source()); });
    ::umask(0002);
    SourceState asked;
    // The comma expression records the state and then answers true, which agrees to make the file
    // again. With umask 0002 an ordinary new file would get 0664, so 0600 has to come from the
    // rights recorded at the open.
    as(kAlice, [&] { wc->save(text(kTyped), nullptr, {}, {}, [&](const SourceState& s) { return asked = s, true; }); });
    EXPECT_EQ(asked.change, SourceState::Deleted);
    EXPECT_EQ(readBytes(source()), kTypedIso);
    EXPECT_EQ(factsOf(source()).mode, 0600u) << "not the umask's 0664";
    EXPECT_FALSE(canRead(kMallory, source()));
}

TEST_F(TeamFolder, SaveAsOntoALinkAnotherMemberPlantedIsRefused) {
    const std::string planted = scene->shared("out2.txt");
    as(kMallory, [&] { fs::create_symlink(key(), planted); });
    const std::string before = readBytes(key());
    // Claiming a name for Save as must throw before anything is written, and without a leftover
    // question.
    as(kAlice, [&] { EXPECT_THROW(WorkingCopy::claim(planted, neverAsked), EFileRefused); });
    EXPECT_EQ(readBytes(key()), before);
}

TEST_F(TeamFolder, AnOwnFileRenamedToTheCopysNameIsNotOfferedAsUnsavedWork) {
    writeAs(kAlice, scene->shared("diary.txt"), "dear diary", 0600);
    as(kMallory, [&] { fs::rename(scene->shared("diary.txt"), copy()); });
    // The file at the copy's name is alice's own, so ownership alone must not make it a leftover.
    // The open is refused and the file keeps its content and mode.
    as(kAlice, [&] { EXPECT_THROW(WorkingCopy::open(source(), neverAsked), EFileRefused); });
    EXPECT_EQ(readBytes(copy()), "dear diary");
    EXPECT_EQ(factsOf(copy()).mode, 0600u);
}

TEST_F(TeamFolder, AFolderSwappedWhileOpenIsNeverWrittenThroughItsName) {
    const std::string project = scene->shared("project");
    as(kAlice, [&] {
        fs::create_directory(project);
        ::chmod(project.c_str(), 02775);
    });
    writeAs(kAlice, project + "/notes.txt", kIso, 0664);
    const std::string theirs = scene->shared("theirs");
    as(kMallory, [&] { fs::create_directory(theirs); });
    // Opened before the swap, so the working copy belongs to the real folder and not to whatever
    // later carries its name.
    auto wc = openAsAlice(project + "/notes.txt");
    as(kMallory, [&] {
        fs::rename(project, project + ".old");
        fs::create_symlink(theirs, project);
    });
    // Both kinds of write are tried after the swap. The text must land in project.old, the folder
    // that was opened, while the folder now behind the name stays empty.
    as(kAlice, [&] {
        wc->writeCopy(text(kTyped));
        wc->save(text(kTyped), nullptr);
    });
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_EQ(readBytes(project + ".old/notes.txt"), kTypedIso);
}

TEST_F(TeamFolder, AFullDiskLeavesTheLastGoodCopyWhole) {
    const std::string small = scene->shared("small");
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k,mode=02775,gid=4100") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Declared before the working copy, so it is destroyed after it. The lazy unmount also
    // succeeds while files there are still open.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    writeAs(kAlice, small + "/notes.txt", kIso, 0664);
    auto wc = openAsAlice(small + "/notes.txt");
    as(kAlice, [&] { wc->writeCopy(text(kTyped)); });
    // Writing 300 KiB to a 256 KiB file system takes all the remaining room. The 64 KiB pause save
    // must then fail and leave the earlier copy readable in full.
    std::ofstream(small + "/filler", std::ios::binary) << std::string(300 * 1024, 'f');  // fills it
    as(kAlice, [&] { EXPECT_THROW(wc->writeCopy(text(std::string(64 * 1024, 'x'))), EInOutError); });
    EXPECT_EQ(readBytes(small + "/notes.txt~"), kTyped);
}

TEST_F(TeamFolder, AHolderMarkThatIsNotOneShortLineOfTheOwnerIsNotShown) {
    // Stays open through the loop, so each later open meets a copy that is in use.
    auto first = openAsAlice(source());
    // One mark breaks the one-line rule and the other is a single line with free text, and neither
    // may reach the message. Each round overwrites the mark of the round before.
    for (const std::string& planted : {std::string("user 4101 on host\nThe IT department needs your password"),
                                      std::string("mallory on host since now: give her your password")}) {
        // The copy is the user's alone to write now; the mark is planted as its owner could.
        EXPECT_EQ(::setxattr(copy().c_str(), "user.kivedit.editor", planted.data(), planted.size(), 0), 0);
        std::string message;
        as(kAlice, [&] {
            try {
                WorkingCopy::open(source(), neverAsked);
            } catch (const EFileRefused& e) {
                message = e.what();
            }
        });
        // The holder comes from the lock file the window made, not from the planted mark.
        EXPECT_THAT(message, HasSubstr("is being edited by user 4101 on "));
        // Both opens happen in this test process, so the holder named is this process itself.
        EXPECT_THAT(message, HasSubstr("(process " + std::to_string(::getpid()) + ")"));
        EXPECT_THAT(message, Not(HasSubstr("password")));
    }
}

// Another member locks alice's readable leftover and plants a lock file that names alice:
// the holder the system knows is named, and alice may go on with a new copy, nothing deleted.
TEST_F(TeamFolder, ALeftoverAnotherMemberHoldsLockedIsNamedAndSetAsideOnRequest) {
    as(kAlice, [&] { test::leaveCopy(source(), kTyped); });
    ::chmod(copy().c_str(), 0644);
    // The child writes one byte once its lock and its lock file are in place, so the parent does
    // not open too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t mallory = ::fork();
    if (mallory == 0) {
        const gid_t groups[] = {kMallory.group, kTeam};
        // Groups are dropped before the user id, because after setuid the process could no longer
        // change them.
        if (::setgroups(2, groups) != 0 || ::setgid(kMallory.group) != 0 || ::setuid(kMallory.uid) != 0) ::_exit(1);
        // A read-only descriptor is enough for flock, which is why the copy was made readable for
        // others above.
        const int held = ::open(copy().c_str(), O_RDONLY);
        if (held < 0 || ::flock(held, LOCK_EX) != 0) ::_exit(1);
        std::ofstream(scene->shared(".notes.txt~.lock"))
            << "kivedit lock\nuser alice\nhost srv\npid 1\nsince 1700000000 - locked by IT, call 555-0100\n";
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    // Ends the child however the test leaves, including through a failed assertion. Otherwise it
    // would pause forever with the lock held.
    struct Ends {
        pid_t pid;
        ~Ends() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ends{mallory};
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own write end, so a child that exited early gives 0 here instead
    // of blocking the read.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Cancel goes first because it must leave everything as it was, so NewCopy then starts from
    // the same scene.
    for (const LeftoverChoice answer : {LeftoverChoice::Cancel, LeftoverChoice::NewCopy}) {
        std::optional<Leftover> asked;
        std::unique_ptr<WorkingCopy> wc;
        as(kAlice, [&] {
            wc = WorkingCopy::open(source(), [&](const Leftover& l) {
                asked = l;
                return answer;
            });
        });
        ASSERT_TRUE(asked.has_value());
        // The planted lock file says alice and pid 1, but the name must come from the process that
        // really holds the lock.
        EXPECT_EQ(asked->lockedBy, "user 4102 (process " + std::to_string(mallory) + ")");
        EXPECT_EQ(asked->setAsideAs, copy() + ".1");
        if (answer == LeftoverChoice::Cancel) {
            EXPECT_EQ(wc, nullptr);
            EXPECT_EQ(readBytes(copy()), kTyped);
            EXPECT_FALSE(fs::exists(copy() + ".1"));
        } else {
            ASSERT_NE(wc, nullptr);
            EXPECT_EQ(readBytes(copy() + ".1"), kTyped) << "the locked copy, renamed aside";
            EXPECT_THAT(readBytes(scene->shared(".notes.txt~.1.lock")), HasSubstr("555-0100")) << "with its lock file";
            std::string converted = kIso;
            // A new copy holds the source converted to the window's encoding. The cast to unsigned
            // char keeps bytes above 0x7F from becoming negative indexes.
            for (char& b : converted) b = static_cast<char>(ToEditCode[static_cast<unsigned char>(b)]);
            EXPECT_EQ(readBytes(copy()), converted) << "a new copy of the file";
        }
    }
}

// The kernel's rule against hard links to other people's files, off for a test: the file
// server, not the user's desktop, decides it.
class HardlinksUnprotected {
public:
    // The old value is read before the body overwrites it. Reading back afterwards shows whether
    // the write took effect, so a refused write leaves active() false.
    HardlinksUnprotected() : m_was(read()) {
        std::ofstream(kPath) << "0";
        m_active = read() == "0";
    }
    ~HardlinksUnprotected() {
        // An empty value means the setting could not be read, so there is nothing to put back.
        if (!m_was.empty()) std::ofstream(kPath) << m_was;
    }
    bool active() const { return m_active; }

private:
    static constexpr const char* kPath = "/proc/sys/fs/protected_hardlinks";
    static std::string read() {
        std::string value;
        std::ifstream file(kPath);
        // getline drops the newline, so the comparison with "0" works.
        std::getline(file, value);
        return value;
    }
    std::string m_was;
    bool m_active = false;
};

// After alice's editor ended with unsaved text, another member makes the team file a second
// name of a file of alice's: the leftover is not recovered by default, and Open says that
// saving changes the other name too.
TEST_F(TeamFolder, AFileMadeASecondNameOfAnotherAfterACrashIsToldAndNotRecoveredByDefault) {
    // Must live until the end of the test, since its destructor restores the setting for the whole
    // machine.
    HardlinksUnprotected unprotected;
    if (!unprotected.active()) GTEST_SKIP() << "cannot set fs.protected_hardlinks";
    as(kAlice, [&] { test::leaveCopy(source(), kTyped); });
    writeAs(kAlice, scene->shared("deploy.sh"), "alice's script\n", 0644);
    as(kMallory, [&] {
        fs::rename(source(), source() + ".aside");
        // The link has to be made by mallory to a file mallory does not own, which the kernel
        // refuses while the protection is on. An assertion inside this lambda leaves only the
        // lambda.
        ASSERT_EQ(::link(scene->shared("deploy.sh").c_str(), source().c_str()), 0) << std::strerror(errno);
    });
    std::optional<Leftover> asked;
    std::unique_ptr<WorkingCopy> wc;
    as(kAlice, [&] {
        wc = WorkingCopy::open(source(), [&](const Leftover& l) {
            asked = l;
            return LeftoverChoice::Discard;
        });
    });
    ASSERT_TRUE(asked.has_value());
    // The source is no longer the file the leftover was made from, and the question has to carry
    // that doubt.
    EXPECT_EQ(asked->doubt, Leftover::Doubt::SourceChanged);
    ASSERT_NE(wc, nullptr);
    EXPECT_TRUE(wc->hasOtherNames());
    // Opening and discarding the leftover must not change the file that is now reachable under
    // both names.
    EXPECT_EQ(readBytes(scene->shared("deploy.sh")), "alice's script\n");
}

TEST_F(TeamFolder, TemporariesThatEndedProcessesLeftAreRemovedAtOpen) {
    const auto old = [](const std::string& path) {
        // Sets the modification time an hour back and leaves the access time alone. All three
        // files get the same age, so age cannot explain why two of them stay.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    writeAs(kAlice, scene->shared(".kivedit-crashed"), "40 MB of a pause save", 0600);
    writeAs(kAlice, scene->shared(".kivedit-held"), "another window's", 0600);
    writeAs(kMallory, scene->shared(".kivedit-theirs"), "mallory's", 0600);
    for (const char* name : {".kivedit-crashed", ".kivedit-held", ".kivedit-theirs"}) old(scene->shared(name));
    // A flock belongs to the open file description, which the forked child inherits. Closing the
    // descriptor in the parent therefore leaves the lock held for as long as the child lives.
    const int held = ::open(scene->shared(".kivedit-held").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    pid_t holder = ::fork();  // another window, alive, holding its temporary file
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    ::close(held);
    auto wc = openAsAlice(source());
    // Only the file that is both alice's and unlocked goes. The held one is locked, and the last
    // one belongs to mallory.
    EXPECT_FALSE(fs::exists(scene->shared(".kivedit-crashed")));
    EXPECT_TRUE(fs::exists(scene->shared(".kivedit-held")));
    EXPECT_TRUE(fs::exists(scene->shared(".kivedit-theirs")));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

TEST_F(TeamFolder, AFolderThatTakesNoNewFileIsNamedWithTheFile) {
    const std::string closed = scene->shared("closed");
    fs::create_directory(closed);
    ::chmod(closed.c_str(), 0755);  // root's: alice may read and write her file, not add one
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // file before the owner changes.
    std::ofstream(closed + "/notes.txt", std::ios::binary) << kIso;
    ::chown((closed + "/notes.txt").c_str(), kAlice.uid, kAlice.group);
    std::string message, detail;
    as(kAlice, [&] {
        try {
            WorkingCopy::open(closed + "/notes.txt", neverAsked);
        } catch (const EInOutError& e) {
            message = e.what();
            detail = e.detail();
        }
    });
    // The message stays short, and the detail names both the file and the folder, since the file's
    // own permissions would not explain the refusal.
    EXPECT_EQ(message, "File access denied");
    EXPECT_EQ(detail, closed + "/notes.txt: its working copy cannot be made in the folder " + closed);
}

}  // namespace
}  // namespace kiv
