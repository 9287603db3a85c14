// Stores that cannot be written or read, and the store file's place. Processes are the
// kivedit-store tool.
#include "languages/LanguageStore.h"

#include <filesystem>

#include "StoreTool.h"
#include "TempStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace kiv {
namespace {

using test::ToolRun;

ToolRun run(const test::TempDir& dir, const std::string& store, const std::vector<std::string>& args,
            bool unprivileged = false) {
    return test::runTool(dir, store, args, {unprivileged, {}});
}

// Permission bits do not stop root, so the refusals are checked with the tool run unprivileged.
// When the tests run as root that needs setpriv; without it they are skipped.
class Unwritable : public ::testing::Test {
protected:
    // The folder is opened to other users for entering and listing, so that the unprivileged tool
    // gets as far as the store. The store itself is made here with the test's own rights, before
    // any test takes rights away.
    void SetUp() override {
        if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
        chmod(temp.dir().path("").c_str(), 0755);
        run(temp.dir(), temp.path(), {"set", "English", "Dialogs", "Caption", "Tab Stops"});
    }
    // The window's operations find no key; the tool says why and exits 1.
    void expectNoKeys(const std::string& store, const std::string& cause) {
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

// Mode 0644 lets other users read the file but not write it, and even the reading commands are
// expected to fail then. The last get, run with the test's own rights, shows that the store is
// intact and only the rights were in the way.
TEST_F(Unwritable, AReadOnlyStoreFileOpensNoKey) {
    chmod(temp.path().c_str(), 0644);
    expectNoKeys(temp.path(), "cannot be written (Permission denied)");
    EXPECT_EQ(run(temp.dir(), temp.path(), {"get", "English", "Dialogs", "Caption"}).out, "Tab Stops\n");
}

// The file itself is writable here, but SQLite also needs to create its journal files beside it,
// which a 0555 folder forbids. The store has to be made before the folder is locked.
TEST_F(Unwritable, AStoreInAFolderWithoutWriteRightsOpensNoKey) {
    const std::string folder = temp.dir().path("locked");
    mkdir(folder.c_str(), 0755);
    const std::string store = folder + "/store.sqlite";
    run(temp.dir(), store, {"set", "English", "Dialogs", "Caption", "Tab Stops"});
    chmod(store.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    expectNoKeys(store, "cannot be written (Permission denied)");
    // Reading does not try to create a missing store, so it reports that there is none; set does
    // try, and reports why it could not.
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

// The file begins like a real SQLite database and is garbage after that, so a look at its first
// bytes is not enough to find the damage.
TEST(StoreFile, ADamagedFileIsNamedAndUsedByNoOne) {
    test::TempStore temp;
    std::string garbage(8192, '\x5a');
    // The length 16 counts the zero byte that ends SQLite's header string; without it the string
    // would stop at 15. Replacing 16 bytes by 16 keeps the size at 8192.
    garbage.replace(0, 16, std::string("SQLite format 3\0", 16));
    
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the store is opened.
    std::ofstream(temp.path(), std::ios::binary) << garbage;
    TRegistry reg;
    EXPECT_FALSE(reg.file().usable());
    EXPECT_NE(reg.file().problem().find(temp.path()), std::string::npos) << reg.file().problem();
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
    RegistryFile file(temp.path());
    EXPECT_FALSE(file.usable());
    EXPECT_NE(file.problem().find(temp.path()), std::string::npos);
}

// SQLite would follow the link and create its target, so the link has to be refused before that.
// The name holds an escape byte, which a terminal would obey as the start of a clear-screen
// sequence; the message must show it as the four characters \x1B.
TEST(StoreFile, ALinkToNothingIsRefusedAndItsNameIsPrintedReadably) {
    test::TempStore temp;
    const std::string target = temp.dir().path("elsewhere.sqlite");
    const std::string link = temp.dir().path("store\x1b[2J.sqlite");
    std::filesystem::create_symlink(target, link);
    ToolRun r = run(temp.dir(), link, {"set", "English", "Dialogs", "Caption", "x"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(test::fileExists(target)) << "made where the link points";
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("store\\x1B[2J.sqlite"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kiv
