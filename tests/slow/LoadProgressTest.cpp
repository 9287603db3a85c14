// A big file named on the command line loads once the window shows, with its progress over it.
#include "editor/Main.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(LoadProgress, ABigFileNamedAtStartIsLoadedOnceTheWindowShows) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    const std::string big = dir.write("big.txt", std::string(16 << 20, 'a'));
    TMainForm form({QString::fromStdString(big)});
    EXPECT_TRUE(form.FileName.isEmpty()) << "loaded before the window could show";
    QCoreApplication::processEvents();
    EXPECT_EQ(form.FileName.toStdString(), big + "~");
    EXPECT_EQ(form.EditWnd->textLength(), 16 << 20);
}

}  // namespace
}  // namespace kiv
