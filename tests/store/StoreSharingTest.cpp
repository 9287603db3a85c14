// The store on a network file system.
#include "languages/LanguageStore.h"
#include "store/StoreFileSystem.h"

#include "StoreTool.h"
#include "TempStore.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Bytes 18 and 19 of the file header: 1 for a rollback journal, 2 for WAL.
std::string journalBytes(const std::string& store) {
    // The first 20 bytes reach just past offset 19. Adding '0' turns a byte value of 2 into the
    // character '2', so a WAL store reads "22"; a file shorter than 20 bytes gives "?", which
    // matches no expected string.
    const std::string header = test::readBytes(store).substr(0, 20);
    return header.size() == 20 ? std::string{char('0' + header[18]), char('0' + header[19])} : "?";
}

class NetworkHome : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so the faked file system does not carry over into the
    // next test of the process.
    void TearDown() override { unsetenv("KIVEDIT_TEST_FS_MAGIC"); }
    test::TempStore temp;
};

TEST_F(NetworkHome, AStoreOnNfsOrSmbUsesARollbackJournalAndSaysSo) {
    // The second pass works on the store the first one left. The variable still holds 0xff534d42
    // after the loop, which the last check relies on.
    for (const char* magic : {"0x6969", "0xff534d42"}) {
        setenv("KIVEDIT_TEST_FS_MAGIC", magic, 1);
        test::ToolRun set = test::runTool(temp.dir(), temp.path(), {"set", "L", "S", "I", magic});
        ASSERT_EQ(set.rc, 0) << set.err;
        EXPECT_EQ(journalBytes(temp.path()), "11") << magic;
        EXPECT_FALSE(test::fileExists(temp.path() + "-wal"));
        TRegistry reg;
        EXPECT_EQ(ReadItem(reg, "L", "S", "I"), magic);
        test::ToolRun status = test::runTool(temp.dir(), temp.path(), {"status"});
        EXPECT_NE(status.out.find("journal: rollback journal (truncate)"), std::string::npos) << status.out;
    }
    EXPECT_NE(test::runTool(temp.dir(), temp.path(), {"status"}).out.find("file system: CIFS (0xff534d42)"),
              std::string::npos);
}

TEST_F(NetworkHome, ALocalStoreUsesWalAndAStoreMovedOntoTheNetworkLeavesIt) {
    test::runTool(temp.dir(), temp.path(), {"set", "L", "S", "I", "local"});
    EXPECT_EQ(journalBytes(temp.path()), "22");
    EXPECT_NE(test::runTool(temp.dir(), temp.path(), {"status"}).out.find("journal: WAL"), std::string::npos);
    setenv("KIVEDIT_TEST_FS_MAGIC", "0x6969", 1);
    // Only this reading command runs between the two header checks, so opening the store for get
    // must itself turn "22" into "11".
    test::ToolRun get = test::runTool(temp.dir(), temp.path(), {"get", "L", "S", "I"});
    EXPECT_EQ(get.out, "local\n") << get.err;
    EXPECT_EQ(journalBytes(temp.path()), "11");
    EXPECT_TRUE(FileSystemOf(temp.path()).network);
    unsetenv("KIVEDIT_TEST_FS_MAGIC");
    EXPECT_FALSE(FileSystemOf(temp.path()).network);
}

}  // namespace
}  // namespace kiv
