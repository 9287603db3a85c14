// The store file shared by several processes, and a killed writer. Processes are the
// kivedit-store tool.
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

// Returns as soon as the tool is started, so several can run at once; the caller must pass the pid
// to waitpid to get the exit status and to leave no zombie.
pid_t spawn(const std::vector<std::string>& args, const std::string& store, const std::string& outFile,
            const std::string& errFile, bool unprivileged = false) {
    return test::spawnTool(args, store, outFile, errFile, unprivileged);
}

// Unlike spawn, gives back a finished run, with its exit code in rc and its error output in err.
ToolRun run(const test::TempDir& dir, const std::string& store, const std::vector<std::string>& args) {
    return test::runTool(dir, store, args, {false, {}});
}

using test::integrity;

// A REGEDIT4 file that writes each item of one writer `rounds` times, the last round's
// value being "p-i-last".
std::string writerFile(const test::TempDir& dir, int writer, int items, int rounds) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Lang\\Shared]\n";
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < items; ++i) {
            // The writer's number is part of the tag, so two writers share no item name. Writer 3,
            // item 7 in 3 rounds gets "3-7-0", "3-7-1", then "3-7-last"; with a single round it
            // gets "3-7-last" at once.
            const std::string tag = std::to_string(writer) + "-" + std::to_string(i);
            text += "\"item " + tag + "\"=\"" + tag + (r + 1 == rounds ? "-last" : "-" + std::to_string(r)) + "\"\n";
            // Every writer sets this one name after each item, so the writers also compete for the
            // same value.
            text += "\"common\"=\"" + tag + "\"\n";
        }
    return dir.write("writer" + std::to_string(writer) + ".reg", text);
}

TEST(StoreFile, EightWritersAtOnceLoseNoWriteAndLeaveTheLastValue) {
    test::TempStore temp;
    const int writers = 8, items = 50, rounds = 3;  // 300 writes per writer
    // All writers are started before the first is waited for; waiting inside the start loop would
    // run them one after another.
    std::vector<pid_t> pids;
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
    // 8 * 50 names of their own plus the one "common" makes 401; a lost item would lower the
    // count.
    EXPECT_EQ(names.size(), writers * items + 1);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < items; ++i) {
            const QString tag = QStringLiteral("%1-%2").arg(w).arg(i);
            ASSERT_EQ(ReadItem(reg, "Lang", "Shared", "item " + tag), tag + "-last");
        }
    // Any of the eight may write last, but a writer's final value here is its last item's tag,
    // such as "5-49", so only the ending is certain.
    EXPECT_TRUE(ReadItem(reg, "Lang", "Shared", "common").endsWith(QString::number(items - 1)));
    EXPECT_EQ(integrity(temp.path()), "ok");
}

// The second import is killed while its transaction has already spilled pages into
// the journal: the first import's items stay, none of the second's appear.
TEST(StoreFile, AKilledImportLeavesTheStoreAsTheLastCommitLeftIt) {
    test::TempStore temp;
    ToolRun first = run(temp.dir(), temp.path(), {"import", writerFile(temp.dir(), 0, 200, 1)});
    ASSERT_EQ(first.rc, 0) << first.err;
    // 300000 items keep this import busy long enough to be caught before it commits.
    pid_t pid = spawn({"import", writerFile(temp.dir(), 1, 300000, 1)}, temp.path(), temp.dir().path("o"),
                      temp.dir().path("e"));
    // Polls until the -wal file holds 1 MiB, which shows that the import is writing; after 60
    // seconds it goes on regardless.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat st{};
    while (std::chrono::steady_clock::now() < deadline &&
           (stat((temp.path() + "-wal").c_str(), &st) != 0 || st.st_size < (1 << 20)))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // SIGKILL can't be caught, so the tool gets no chance to roll back or close the store. A child
    // that has already ended keeps its pid until waitpid, so the signal can't hit another process.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import finished before it was killed";
    TRegistry reg;
    QStringList names;
    ListItems(reg, "Lang", "Shared", names);
    // The first import's 200 items and "common"; any "item 1-..." would raise the count.
    EXPECT_EQ(names.size(), 201);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ReadItem(reg, "Lang", "Shared", QStringLiteral("item 0-%1").arg(i)), QStringLiteral("0-%1-last").arg(i));
    // The count can't show an overwritten "common", but a value from the second import would start
    // with "1-".
    EXPECT_EQ(ReadItem(reg, "Lang", "Shared", "common"), "0-199");
    EXPECT_EQ(integrity(temp.path()), "ok");
}

}  // namespace
}  // namespace kiv
