// The whole job on each file system that tests/servers/mounts.sh mounted: open a file with
// every byte value and CRLF lines, type (the pause save), Save, close without saving, a
// killed window and its recovery, a second window (also from a second desktop), a change
// made on the server before Save, Save as, and the language store kept on the share.
// Each case works in a folder of its own on the mount, named after the case, the row and
// the process.
#include "ServerRows.h"
#include "TempDir.h"
#include "base/Errors.h"
#include "codepage/CodePage.h"
#include "document/WorkingCopy.h"
#include "languages/LanguageStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::sameBytes;
using test::ServerRow;
using ::testing::HasSubstr;

std::string mapped(std::string s, const ByteMap& map) {
    for (char& c : s) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return s;
}

// Every byte value, in lines of sixteen ended by CRLF.
std::string everyByteInCrlfLines() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
        if (b % 16 == 15) s += "\r\n";
    }
    return s;
}

const std::string kFile = everyByteInCrlfLines();
const std::string kShown = mapped(kFile, ToEditCode);
const std::string kTyped = kShown + "typed on the share \x8A\x9E\x8D\xBE\r\n";
const std::string kSaved = mapped(kTyped, ToServerCode);

WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

std::string heldText(const WorkingCopy& wc) {
    FileReader reader = wc.readCopy();
    std::string bytes(static_cast<size_t>(reader.size()), '\0');
    bytes.resize(reader.read(bytes.data(), bytes.size()));
    return bytes;
}

std::string hostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

std::string ownUserName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

class WholeJob : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        m_row = test::findServerRow(GetParam());
        if (!m_row.mounted) GTEST_SKIP() << GetParam() << ": " << m_row.note;
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A new folder for each row and run: rows may share a folder on the server, and the
        // drivers' caches may still know an earlier run's files.
        m_case = test.substr(0, test.find('/')) + "." + GetParam() + "." + std::to_string(::getpid());
        // The case's folder is made on the server, as the server's account, where there is one.
        if (hasServer()) {
            fs::create_directory(onServer(""));
            struct stat top {};
            ASSERT_EQ(::stat(m_row.server.c_str(), &top), 0);
            ASSERT_EQ(::chown(onServer("").c_str(), top.st_uid, top.st_gid), 0);
        } else {
            fs::create_directory(onMount(""));
        }
        // A case starts on a share that answers: some drivers answer every call with an
        // error for seconds after an earlier case's failure (smbnetfs after a timeout).
        const int error = answers(onMount(""));
        ASSERT_EQ(error, 0) << onMount("") << " does not answer: " << std::strerror(error);
    }

    // 0 once folder can be examined, else the last error after 15 s.
    static int answers(const std::string& folder) {
        struct stat st {};
        int error = 0;
        for (int tries = 0; tries < 150; ++tries) {
            if (::stat(folder.c_str(), &st) == 0) return 0;
            error = errno;
            ::usleep(100 * 1000);
        }
        return error;
    }

    bool hasServer() const { return !m_row.server.empty(); }
    std::string onMount(const std::string& name) const { return m_row.mount + "/" + m_case + "/" + name; }
    std::string onSecond(const std::string& name) const { return m_row.second + "/" + m_case + "/" + name; }
    std::string onServer(const std::string& name) const { return m_row.server + "/" + m_case + "/" + name; }
    // Where the file really is: the server's own folder, or the image itself.
    std::string atHome(const std::string& name) const { return hasServer() ? onServer(name) : onMount(name); }

    // Puts a file on the server, as the server's account's own file.
    std::string put(const std::string& name, const std::string& bytes) const {
        std::ofstream(atHome(name), std::ios::binary) << bytes;
        if (hasServer()) {
            struct stat folder {};
            ::stat(onServer("").c_str(), &folder);
            ::chown(onServer(name).c_str(), folder.st_uid, folder.st_gid);
        }
        return onMount(name);
    }

    // Files left in the case's folder that no step should leave: the driver's hidden
    // names for removed open files, and the editor's temporaries. A FUSE driver hears of
    // a closed file a moment after the close, so a hidden name gets that moment to go.
    std::vector<std::string> strays() const {
        std::vector<std::string> found = straysNow();
        for (int tries = 0; tries < 30 && !found.empty(); ++tries) {
            ::usleep(100 * 1000);
            found = straysNow();
        }
        return found;
    }
    std::vector<std::string> straysNow() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(atHome(""), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".fuse_hidden", 0) == 0 || name.rfind(".kivedit-", 0) == 0) found.push_back(name);
        }
        return found;
    }

    ServerRow m_row;
    std::string m_case;
};

TEST_P(WholeJob, OpenTypeSaveWritesExactBytesAndLeavesNothingBehind) {
    const std::string x = put("x.txt", kFile);
    auto wc = WorkingCopy::open(x, neverAsked);
    ASSERT_NE(wc, nullptr);
    EXPECT_TRUE(sameBytes(readBytes(x + "~"), kShown)) << "the copy after the open";
    EXPECT_TRUE(sameBytes(heldText(*wc), kShown));
    wc->writeCopy(text(kTyped));
    EXPECT_TRUE(sameBytes(readBytes(x + "~"), kTyped)) << "the copy after the pause save";
    bool written = false;
    EXPECT_TRUE(wc->save(text(kTyped), [&] { written = true; }));
    EXPECT_TRUE(written);
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt")), kSaved)) << "the file on the server";
    EXPECT_FALSE(fs::exists(x + "~"));
    wc.reset();
    EXPECT_THAT(strays(), ::testing::IsEmpty());
    EXPECT_NE(WorkingCopy::open(x, neverAsked), nullptr) << "opened again after the save";
}

TEST_P(WholeJob, CloseWithoutSavingLeavesTheFileAsItWas) {
    const std::string x = put("x.txt", kFile);
    auto wc = WorkingCopy::open(x, neverAsked);
    ASSERT_NE(wc, nullptr);
    wc->writeCopy(text(kTyped));
    // The lock file is held elsewhere until a moment after the window lets it go: smbnetfs
    // refuses to remove a file still open on the server, as our own files are for a moment
    // after we close them, and a lock file left behind refuses the next open.
    const int held = ::open(onMount(".x.txt~.lock").c_str(), O_RDONLY | O_CLOEXEC);
    std::thread letGo([held] {
        ::usleep(500 * 1000);
        if (held >= 0) ::close(held);
    });
    wc->discard();
    wc.reset();
    letGo.join();
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt")), kFile));
    EXPECT_NE(WorkingCopy::open(x, neverAsked), nullptr) << "the next open asks nothing";
    EXPECT_THAT(strays(), ::testing::IsEmpty());
}

TEST_P(WholeJob, AKilledWindowsTypedTextIsRecovered) {
    const std::string x = put("x.txt", kFile);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::string done = "the window to be killed cancelled";
        try {
            auto wc = WorkingCopy::open(x, [](const Leftover&) { return LeftoverChoice::Cancel; });
            if (wc) {
                wc->writeCopy(text(kTyped));
                done = "typed";
            }
        } catch (const std::exception& e) {
            done = e.what();
        }
        (void)!::write(ready[1], done.data(), done.size());
        ::pause();
        ::_exit(0);
    }
    char said[512];
    const ssize_t n = ::read(ready[0], said, sizeof said);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_GT(n, 0);
    ASSERT_EQ(std::string(said, static_cast<size_t>(n)), "typed") << "the window to be killed could not open and type";
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt~")), kTyped)) << "the copy the killed window left";

    int asked = 0;
    auto wc = WorkingCopy::open(x, [&](const Leftover&) { return ++asked, LeftoverChoice::Recover; });
    EXPECT_EQ(asked, 1) << "the leftover was not offered";
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->start(), WorkingCopy::Start::Recovered);
    EXPECT_TRUE(sameBytes(heldText(*wc), kTyped));
    EXPECT_TRUE(wc->save(text(kTyped), nullptr));
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt")), kSaved));
}

TEST_P(WholeJob, ASecondWindowIsToldWhoEditsTheFileAlsoOnASecondDesktop) {
    const std::string x = put("x.txt", kFile);
    auto first = WorkingCopy::open(x, neverAsked);
    ASSERT_NE(first, nullptr);
    first->writeCopy(text(kTyped));
    const std::string holder = ownUserName() + " on " + hostName();
    std::vector<std::string> places = {x};
    if (!m_row.second.empty()) places.push_back(onSecond("x.txt"));
    for (const std::string& place : places) {
        try {
            auto second = WorkingCopy::open(place, neverAsked);
            ADD_FAILURE() << "a second window opened " << place;
        } catch (const EFileRefused& e) {
            EXPECT_THAT(e.what(), HasSubstr("x.txt is being edited by " + holder)) << place;
        }
        EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt~")), kTyped)) << "the second window touched the copy";
    }
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt")), kFile));
}

TEST_P(WholeJob, AChangeOnTheServerBeforeSaveIsAskedAbout) {
    const std::string x = put("x.txt", kFile);
    auto wc = WorkingCopy::open(x, neverAsked);
    ASSERT_NE(wc, nullptr);
    wc->writeCopy(text(kTyped));
    // Someone on the server writes the file in place: the same size, and a time in the same
    // second as the one the editor saw.
    struct stat before {};
    ASSERT_EQ(::stat(atHome("x.txt").c_str(), &before), 0);
    std::string theirs = kFile;
    theirs.replace(0, 5, "THEIR");
    {
        std::fstream out(atHome("x.txt"), std::ios::in | std::ios::out | std::ios::binary);
        out.write(theirs.data(), static_cast<std::streamsize>(theirs.size()));
    }
    const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1000000000}};
    ::utimensat(AT_FDCWD, atHome("x.txt").c_str(), times, 0);
    int asked = 0;
    wc->save(text(kTyped), nullptr, {}, {}, [&](const SourceState&) { return ++asked, false; });
    EXPECT_GE(asked, 1) << "Save overwrote a change made on the server without asking";
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt")), theirs)) << "the server's change";
    EXPECT_TRUE(sameBytes(readBytes(atHome("x.txt~")), kTyped)) << "the typed text";
}

TEST_P(WholeJob, SaveAsWritesExactBytesUnderANewName) {
    const std::string target = onMount("new.txt");
    auto wc = WorkingCopy::claim(target, neverAsked);
    ASSERT_NE(wc, nullptr);
    EXPECT_TRUE(wc->save(text(kTyped), nullptr));
    EXPECT_TRUE(sameBytes(readBytes(atHome("new.txt")), kSaved));
    EXPECT_FALSE(fs::exists(target + "~"));
    wc.reset();
    EXPECT_THAT(strays(), ::testing::IsEmpty());
}

TEST_P(WholeJob, TheLanguageStoreOnTheShareKeepsATextWritten) {
    const std::string store = onMount("store.sqlite");
    std::optional<std::string> previous;
    if (const char* old = std::getenv("KIVEDIT_STORE")) previous = old;
    ::setenv("KIVEDIT_STORE", store.c_str(), 1);
    const QString text = QStringLiteral("Dobrý deň, Žilina");
    TRegistry registry;
    try {
        WriteItem(registry, QStringLiteral("Slovensky"), QStringLiteral("Greeting"), QStringLiteral("Hello"), text);
        EXPECT_EQ(ReadItem(registry, QStringLiteral("Slovensky"), QStringLiteral("Greeting"), QStringLiteral("Hello")),
                  text);
        // Later changes, in later uses of the store file that is already there, while the
        // journal beside it is open elsewhere: smbnetfs refuses to remove a file still open
        // on the server, as it is for a moment after our own close, and a commit that had to
        // remove its journal failed there and was undone at the next use.
        const int journal = ::open((store + "-journal").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        for (const QString& change : {QStringLiteral("Ahoj"), QStringLiteral("Servus")})
            WriteItem(registry, QStringLiteral("Slovensky"), QStringLiteral("Greeting"), QStringLiteral("Hello"), change);
        if (journal >= 0) ::close(journal);
        TRegistry another;
        EXPECT_EQ(ReadItem(another, QStringLiteral("Slovensky"), QStringLiteral("Greeting"), QStringLiteral("Hello")),
                  QStringLiteral("Servus"));
    } catch (const std::exception& e) {
        // A share that cannot hold a store (no file open for reading and writing at once) is
        // named, once, by the window, which goes on with the built-in texts.
        const std::string why = registry.file().problem();
        if (why.find("a file there cannot be open for reading and writing at once") == std::string::npos)
            ADD_FAILURE() << "the store on the share: " << e.what() << " " << why;
        EXPECT_FALSE(fs::exists(store)) << "a store that cannot be used was left on the share";
    }
    previous ? ::setenv("KIVEDIT_STORE", previous->c_str(), 1) : ::unsetenv("KIVEDIT_STORE");
}

INSTANTIATE_TEST_SUITE_P(Rows, WholeJob, ::testing::ValuesIn(test::serverRowNames()), test::rowTestName);

// CI runs as root on a machine where every server package is installed: there a row that
// could not be mounted is a fault of the harness, not a reason to skip.
TEST(ServerRows, EveryServerIsMountedInCI) {
    const char* ci = std::getenv("CI");
    if (!ci || std::string(ci) != "true") GTEST_SKIP() << "not under CI=true";
    for (const char* name : {"sshfs-idmap", "sshfs-plain", "vfat", "exfat", "smbnetfs", "gvfs-smb", "gvfs-sftp"}) {
        const ServerRow row = test::findServerRow(name);
        EXPECT_TRUE(row.mounted) << name << ": " << row.note;
    }
}

}  // namespace
}  // namespace kiv
