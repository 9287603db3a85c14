// The store file shared by several processes, killed writers, and stores that cannot
// be written or read. Processes are the kivedit-store tool.
#include "localisation/LanguageStore.h"

#include "TempStore.h"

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

struct ToolRun {
    int rc = -1;
    std::string out, err;
};

// Runs the tool on store; as an unprivileged user when asked and we are root, since
// root may write whatever the file's rights say.
pid_t spawn(const std::vector<std::string>& args, const std::string& store, const std::string& outFile,
            const std::string& errFile, bool unprivileged = false) {
    std::vector<std::string> argv;
    if (unprivileged && geteuid() == 0)
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(KIVEDIT_STORE_TOOL);
    argv.push_back("--store");
    argv.push_back(store);
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        freopen(outFile.c_str(), "w", stdout);
        freopen(errFile.c_str(), "w", stderr);
        std::vector<char*> c;
        for (auto& a : argv) c.push_back(a.data());
        c.push_back(nullptr);
        execv(c[0], c.data());
        _exit(127);
    }
    return pid;
}

ToolRun run(const test::TempDir& dir, const std::string& store, const std::vector<std::string>& args,
        bool unprivileged = false) {
    static int n = 0;
    const std::string out = dir.path("out" + std::to_string(++n)), err = dir.path("err" + std::to_string(n));
    int status = 0;
    waitpid(spawn(args, store, out, err, unprivileged), &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readBytes(out), test::readBytes(err)};
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    std::string verdict = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "?";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return verdict;
}

// A REGEDIT4 file that writes each item of one writer `rounds` times, the last round's
// value being "p-i-last".
std::string writerFile(const test::TempDir& dir, int writer, int items, int rounds) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KIV\\KivEditor\\Lang\\Shared]\n";
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < items; ++i) {
            const std::string tag = std::to_string(writer) + "-" + std::to_string(i);
            text += "\"item " + tag + "\"=\"" + tag + (r + 1 == rounds ? "-last" : "-" + std::to_string(r)) + "\"\n";
            text += "\"common\"=\"" + tag + "\"\n";
        }
    return dir.write("writer" + std::to_string(writer) + ".reg", text);
}

TEST(StoreFile, EightWritersAtOnceLoseNoWriteAndLeaveTheLastValue) {
    test::TempStore temp;
    const int writers = 8, items = 50, rounds = 3;  // 300 writes per writer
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
    EXPECT_EQ(names.size(), writers * items + 1);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < items; ++i) {
            const QString tag = QStringLiteral("%1-%2").arg(w).arg(i);
            ASSERT_EQ(ReadItem(reg, "Lang", "Shared", "item " + tag), tag + "-last");
        }
    EXPECT_TRUE(ReadItem(reg, "Lang", "Shared", "common").endsWith(QString::number(items - 1)));
    EXPECT_EQ(integrity(temp.path()), "ok");
}

TEST(StoreFile, AKilledWriterLosesNoCommittedItem) {
    test::TempStore temp;
    const int items = 20000;
    pid_t pid = spawn({"import", writerFile(temp.dir(), 0, items, 1)}, temp.path(), temp.dir().path("o"),
                      temp.dir().path("e"));
    std::map<QString, QString> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < 300 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RegistryFile file(temp.path());
        auto key = file.openKey(HKEY_LOCAL_MACHINE, "Software\\KIV\\KivEditor\\Lang\\Shared");
        if (!key) continue;
        auto info = file.queryInfo(*key);
        for (uint32_t i = 0; info && i < info->values; ++i)
            if (auto name = file.enumValue(*key, i))
                seen[QString::fromStdString(*name)] = QString::fromStdString(file.queryValue(*key, *name)->data);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it was killed";
    ASSERT_GE(seen.size(), 300u);
    TRegistry reg;
    seen.erase(QStringLiteral("common"));  // rewritten after we saw it
    for (const auto& [name, text] : seen) ASSERT_EQ(ReadItem(reg, "Lang", "Shared", name), text) << name.toStdString();
    EXPECT_EQ(integrity(temp.path()), "ok");
}

class Unwritable : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
        chmod(temp.dir().path("").c_str(), 0755);
        run(temp.dir(), temp.path(), {"set", "English", "Dialogs", "Caption", "Tab Stops"});
    }
    void expectNoKeys(const std::string& store) {
        ToolRun r = run(temp.dir(), store, {"languages"}, true);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, "");
        r = run(temp.dir(), store, {"get", "English", "Dialogs", "Caption"}, true);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, "\n");
        r = run(temp.dir(), store, {"set", "English", "Dialogs", "Caption", "x"}, true);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, "kivedit-store: Failed to set data for 'Caption'\n");
    }
    test::TempStore temp;
};

TEST_F(Unwritable, AReadOnlyStoreFileOpensNoKey) {
    chmod(temp.path().c_str(), 0644);
    expectNoKeys(temp.path());
    EXPECT_EQ(run(temp.dir(), temp.path(), {"get", "English", "Dialogs", "Caption"}).out, "Tab Stops\n");
}

TEST_F(Unwritable, AStoreInAFolderWithoutWriteRightsOpensNoKey) {
    const std::string folder = temp.dir().path("locked");
    mkdir(folder.c_str(), 0755);
    const std::string store = folder + "/store.sqlite";
    run(temp.dir(), store, {"set", "English", "Dialogs", "Caption", "Tab Stops"});
    chmod(store.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    expectNoKeys(store);
    expectNoKeys(folder + "/missing/store.sqlite");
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
    garbage.replace(0, 16, std::string("SQLite format 3\0", 16));
    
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

}  // namespace
}  // namespace kiv
