// The store shared with another process while this one opens and closes the store's
// files on its own (as a file dialog does to show their icons).
#include "languages/LanguageStore.h"

#include "StoreTool.h"
#include "TempStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace kiv {
namespace {

// Reads the first bytes of each store file and closes it again, until stopped.
class IconReader {
public:
    explicit IconReader(const std::string& store)
        : m_thread([this, store] {
              while (!m_stop)
                  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                      const int fd = ::open((store + suffix).c_str(), O_RDONLY);
                      if (fd < 0) continue;
                      char head[64];
                      if (::read(fd, head, sizeof head) >= 0) ++m_reads;
                      ::close(fd);
                  }
          }) {}
    ~IconReader() {
        m_stop = true;
        m_thread.join();
    }
    int reads() const { return m_reads; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reads{0};
    std::thread m_thread;
};

// A shell loop that sets `count` items of section Theirs, one tool run each.
pid_t spawnWriter(const std::string& store, int count) {
    pid_t pid = fork();
    if (pid == 0) {
        const std::string script = "i=0; while [ $i -lt " + std::to_string(count) +
                                   " ]; do \"$0\" --store \"$1\" set Lang Theirs \"item $i\" \"v$i\" || exit 1;"
                                   " i=$((i + 1)); done";
        execl("/bin/sh", "sh", "-c", script.c_str(), KIVEDIT_STORE_TOOL, store.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool running(pid_t pid, int& status) {
    return waitpid(pid, &status, WNOHANG) == 0;
}

TEST(StoreSharing, FilesOpenedAndClosedBesideTheStoreLoseNoWriteOfEitherProcess) {
    test::TempStore temp;
    TRegistry reg;
    WriteItem(reg, "Lang", "Ours", "item 0", "v0");
    const int theirs = 60;
    int ours = 1, status = 0;
    {
        IconReader dialog(temp.path());
        const pid_t writer = spawnWriter(temp.path(), theirs);
        while (running(writer, status)) {
            const QString n = QString::number(ours++);
            WriteItem(reg, "Lang", "Ours", "item " + n, "v" + n);
            ASSERT_EQ(ReadItem(reg, "Lang", "Ours", "item " + n), "v" + n);
        }
        EXPECT_GT(dialog.reads(), 0);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < theirs; ++i)
        ASSERT_EQ(ReadItem(reg, "Lang", "Theirs", QStringLiteral("item %1").arg(i)), QStringLiteral("v%1").arg(i));
    for (int i = 0; i < ours; ++i)
        ASSERT_EQ(ReadItem(reg, "Lang", "Ours", QStringLiteral("item %1").arg(i)), QStringLiteral("v%1").arg(i));
    // The other process sees all of ours too.
    test::ToolRun r = test::runTool(temp.dir(), temp.path(), {"items", "Lang", "Ours"});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), ours) << r.err;
}

}  // namespace
}  // namespace kiv
