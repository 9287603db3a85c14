// Running out of memory: a file that cannot fit is refused before anything is read, and an
// allocation that fails anyway gives one box, not a box for every repaint.
#include "editor/Main.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "platform/Application.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv {
namespace {

int64_t addressSpaceInUse() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    return 0;
}

TEST(OutOfMemory, AFileThatCannotFitIsRefusedBeforeAnythingIsRead) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves its own address space";
#endif
    test::TempDir dir;
    const std::string big = dir.path("zeros.txt");
    std::filesystem::resize_file(dir.write("zeros.txt", ""), int64_t(1) << 30);  // sparse: 1 GB of NUL bytes
    // In a child, so that the limit binds it alone.
    pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(addressSpaceInUse() + (512 << 20));
        ::setrlimit(RLIMIT_AS, &limit);
        test::ScriptedPrompts prompts;
        TMainForm form;
        int code = 1;
        try {
            form.LoadFile(QString::fromStdString(big), true);
        } catch (const Exception& e) {
            const std::string detail = e.detail();
            code = std::string(e.what()).find("zeros.txt is too big to open here.") != std::string::npos &&
                           detail.find("It needs about 3072 MB of memory") == 0 && form.FileName.isEmpty()
                       ? 0
                       : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: another message or state";
    EXPECT_FALSE(std::filesystem::exists(big + "~"));
}

// Prompts whose error box meets the same failure again while it is up.
class FailingAgainPrompts : public test::ScriptedPrompts {
public:
    void error(QWidget* parent, const QString& caption, const QString& text, const QString& detail) override {
        ScriptedPrompts::error(parent, caption, text, detail);
        TApplication::instance()->showException(std::bad_alloc());
    }
};

TEST(OutOfMemory, GivesOneBoxThatSaysTheTextIsKept) {
    FailingAgainPrompts prompts;
    TApplication::instance()->showException(std::bad_alloc());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith("Out of memory: the last command could not be completed."));
}

}  // namespace
}  // namespace kiv
