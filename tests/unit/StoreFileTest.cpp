// The store file shared by several processes, killed writers, and stores that cannot
// be written or read. Processes are the kivedit-store tool.
#include "languages/LanguageStore.h"

#include <filesystem>

#include "StoreTool.h"
#include "TempStore.h"

#include "StoreIntegrity.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace kiv {
namespace {

using test::ToolRun;

// Returns as soon as the process is started, so the caller owns the pid and has to reap it with
// waitpid. The tests use it where the tool must run alongside other processes or be killed midway.
pid_t spawn(const std::vector<std::string>& args, const std::string& store, const std::string& outFile,
            const std::string& errFile, bool unprivileged = false) {
    return test::spawnTool(args, store, outFile, errFile, unprivileged);
}

// Runs one command to its end and hands back its exit code and both output streams, which suits
// steps that must be finished before the next one.
ToolRun run(const test::TempDir& dir, const std::string& store, const std::vector<std::string>& args,
            bool unprivileged = false) {
    return test::runTool(dir, store, args, {unprivileged, {}});
}

using test::integrity;

// A REGEDIT4 file that writes each item of one writer `rounds` times, the last round's
// value being "p-i-last".
std::string writerFile(const test::TempDir& dir, int writer, int items, int rounds) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Lang\\Shared]\n";
    // With rounds = 3, item 7 of writer 2 gets "2-7-0", then "2-7-1", then "2-7-last". With rounds
    // = 1 the only round is also the last, so each value ends in "-last".
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < items; ++i) {
            const std::string tag = std::to_string(writer) + "-" + std::to_string(i);
            text += "\"item " + tag + "\"=\"" + tag + (r + 1 == rounds ? "-last" : "-" + std::to_string(r)) + "\"\n";
            // Every writer sets this same name after each of its items. The last value a file
            // gives it is therefore its highest item, such as "0-199" for writer 0 with 200 items.
            text += "\"common\"=\"" + tag + "\"\n";
        }
    return dir.write("writer" + std::to_string(writer) + ".reg", text);
}

TEST(StoreFile, EightWritersAtOnceLoseNoWriteAndLeaveTheLastValue) {
    test::TempStore temp;
    const int writers = 8, items = 50, rounds = 3;  // 300 writes per writer
    std::vector<pid_t> pids;
    // All eight are started before the first wait, so that their imports overlap.
    for (int w = 0; w < writers; ++w)
        pids.push_back(spawn({"import", writerFile(temp.dir(), w, items, rounds)}, temp.path(),
                             temp.dir().path("o" + std::to_string(w)), temp.dir().path("e" + std::to_string(w))));
    for (int w = 0; w < writers; ++w) {
        int status = 0;
        waitpid(pids[w], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "writer " << w << ": " << test::readBytes(temp.dir().path("e" + std::to_string(w)));
    }
    TRegistry reg;
    QStringList names;
    ListItems(reg, "Lang", "Shared", names);
    // 8 * 50 items plus the one shared "common" make 401 names; a lost write to a new name would
    // lower the count.
    EXPECT_EQ(names.size(), writers * items + 1);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < items; ++i) {
            const QString tag = QStringLiteral("%1-%2").arg(w).arg(i);
            ASSERT_EQ(ReadItem(reg, "Lang", "Shared", "item " + tag), tag + "-last");
        }
    // Which writer finishes last is open, but the last "common" of each file is item 49, so only
    // that ending can be checked.
    EXPECT_TRUE(ReadItem(reg, "Lang", "Shared", "common").endsWith(QString::number(items - 1)));
    EXPECT_EQ(integrity(temp.path()), "ok");
}

// The second import is killed while its transaction has already spilled pages into
// the journal: the first import's items stay, none of the second's appear.
TEST(StoreFile, AKilledImportLeavesTheStoreAsTheLastCommitLeftIt) {
    test::TempStore temp;
    ToolRun first = run(temp.dir(), temp.path(), {"import", writerFile(temp.dir(), 0, 200, 1)});
    ASSERT_EQ(first.rc, 0) << first.err;
    // 300000 items keep this import busy long enough to be caught in the middle.
    pid_t pid = spawn({"import", writerFile(temp.dir(), 1, 300000, 1)}, temp.path(), temp.dir().path("o"),
                      temp.dir().path("e"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st{};
    // Polls until the write-ahead log beside the store exists and holds at least 1 MiB (1 << 20
    // bytes). A failing stat counts as not there yet, and the deadline keeps a stuck import from
    // hanging the test.
    while (std::chrono::steady_clock::now() < deadline &&
           (stat((temp.path() + "-wal").c_str(), &st) != 0 || st.st_size < (1 << 20)))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // An import that exited by itself would have committed, and the checks below would say nothing
    // about a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import finished before it was killed";
    TRegistry reg;
    QStringList names;
    ListItems(reg, "Lang", "Shared", names);
    // 200 items and "common". Any name from the second import would raise the count, and its
    // "common" values start with "1-".
    EXPECT_EQ(names.size(), 201);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ReadItem(reg, "Lang", "Shared", QStringLiteral("item 0-%1").arg(i)), QStringLiteral("0-%1-last").arg(i));
    EXPECT_EQ(ReadItem(reg, "Lang", "Shared", "common"), "0-199");
    EXPECT_EQ(integrity(temp.path()), "ok");
}

// Builds a store with the test's own rights, then lets each test take rights away and run the tool
// unprivileged. Root passes over permission bits, so under root the tests depend on setpriv and
// are skipped without it.
class Unwritable : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
        // Other users can enter and read the folder with 0755, but only its owner can create files
        // in it.
        chmod(temp.dir().path("").c_str(), 0755);
        run(temp.dir(), temp.path(), {"set", "English", "Dialogs", "Caption", "Tab Stops"});
    }
    // The window's operations find no key; the tool says why and exits 1.
    void expectNoKeys(const std::string& store, const std::string& cause) {
        // Listing, reading and writing are all tried, since a store that cannot be written must
        // refuse reads as well. Standard output has to stay empty, with the cause on standard
        // error only.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"languages"}, {"get", "English", "Dialogs", "Caption"},
              {"set", "English", "Dialogs", "Caption", "x"}}) {
            ToolRun r = run(temp.dir(), store, args, true);
            EXPECT_EQ(r.rc, 1) << args[0];
            EXPECT_EQ(r.out, "") << args[0];
            EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
        }
    }
    test::TempStore temp;
};

TEST_F(Unwritable, AReadOnlyStoreFileOpensNoKey) {
    chmod(temp.path().c_str(), 0644);
    expectNoKeys(temp.path(), "cannot be written (Permission denied)");
    // With the test's own rights the store still opens, and the old text shows that the refused
    // "set" changed nothing.
    EXPECT_EQ(run(temp.dir(), temp.path(), {"get", "English", "Dialogs", "Caption"}).out, "Tab Stops\n");
}

TEST_F(Unwritable, AStoreInAFolderWithoutWriteRightsOpensNoKey) {
    const std::string folder = temp.dir().path("locked");
    mkdir(folder.c_str(), 0755);
    const std::string store = folder + "/store.sqlite";
    // The store has to be made before the folder loses its write bits. The file itself is then
    // opened to everyone with 0666, which leaves the folder as the only obstacle: SQLite needs to
    // create its journal files beside the database.
    run(temp.dir(), store, {"set", "English", "Dialogs", "Caption", "Tab Stops"});
    chmod(store.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    expectNoKeys(store, "cannot be written (Permission denied)");
    // Under the same locked folder the two commands fail differently: listing reports that the
    // store does not exist, while "set" tries to create it and reports the refused permission.
    ToolRun r = run(temp.dir(), folder + "/missing/store.sqlite", {"languages"}, true);
    EXPECT_EQ(r.err, "kivedit-store: The language store '" + folder + "/missing/store.sqlite' does not exist\n");
    r = run(temp.dir(), folder + "/missing/store.sqlite", {"set", "English", "Dialogs", "Caption", "x"}, true);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("cannot be created (Permission denied)"), std::string::npos) << r.err;
}

TEST(StoreFile, AMissingFolderIsCreatedOnFirstUse) {
    test::TempStore temp("a/b/store.sqlite");
    TRegistry reg;
    WriteItem(reg, "English", "S", "I", "x");
    EXPECT_TRUE(test::fileExists(temp.path()));
}

TEST(StoreFile, ADamagedFileIsNamedAndUsedByNoOne) {
    test::TempStore temp;
    std::string garbage(8192, '\x5a');
    // The first 16 bytes are SQLite's valid signature, so the damage lies only in what follows.
    // The explicit length keeps the closing zero byte, which a plain C string would drop.
    garbage.replace(0, 16, std::string("SQLite format 3\0", 16));
    
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the store is opened.
    std::ofstream(temp.path(), std::ios::binary) << garbage;
    TRegistry reg;
    EXPECT_FALSE(reg.file().usable());
    EXPECT_NE(reg.file().problem().find(temp.path()), std::string::npos) << reg.file().problem();
    // A caller that does not ask usable() gets an empty list, not an exception.
    QStringList list;
    ListLanguages(reg, list);
    EXPECT_TRUE(list.isEmpty());
    ToolRun r = run(temp.dir(), temp.path(), {"languages"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(test::readBytes(temp.path()), garbage);  // left as found
}

TEST(StoreFile, ANonDatabaseFileIsReportedAsDamaged) {
    test::TempStore temp;
    std::ofstream(temp.path(), std::ios::binary) << "this is no database, but a text file of some length\n";
    // Here even the signature is missing. The constructor does not throw; the failure is read from
    // usable() and problem().
    RegistryFile file(temp.path());
    EXPECT_FALSE(file.usable());
    EXPECT_NE(file.problem().find(temp.path()), std::string::npos);
}

TEST(StoreFile, ALinkToNothingIsRefusedAndItsNameIsPrintedReadably) {
    test::TempStore temp;
    const std::string target = temp.dir().path("elsewhere.sqlite");
    // The name contains an escape byte and "[2J", the terminal sequence that clears the screen.
    // Printed raw, it would act on the terminal of whoever reads the message.
    const std::string link = temp.dir().path("store\x1b[2J.sqlite");
    std::filesystem::create_symlink(target, link);
    ToolRun r = run(temp.dir(), link, {"set", "English", "Dialogs", "Caption", "x"});
    EXPECT_EQ(r.rc, 1);
    // Creating a file through a dangling link would make its target, so the target's absence shows
    // that the link was not followed.
    EXPECT_FALSE(test::fileExists(target)) << "made where the link points";
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("store\\x1B[2J.sqlite"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kiv
