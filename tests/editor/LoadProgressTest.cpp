// A long load shows its progress, and Cancel leaves the window and the folder as they were.
#include "editor/Main.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace kiv {
namespace {

// One way to cancel; the name becomes the test's suffix in the suite below.
struct CancelRow {
    const char* name;
    int atStep;  // cancel once the bar reaches this (of 1000): before or after the conversion's half
};

// googletest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const CancelRow& row, std::ostream* out) {
    *out << row.name;
}

class LoadCancel : public ::testing::TestWithParam<CancelRow> {};

TEST_P(LoadCancel, LeavesTheWindowAsItWasAndNoWorkingCopy) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    form.ProgressFromBytes = 1;
    form.ProgressShowAfterMs = 0;
    const std::string shown = dir.write("shown.txt", "the text before");
    form.LoadFile(QString::fromStdString(shown), true);
    const std::string big = dir.write("big.txt", std::string(8 << 20, 'a'));

    // Counts the timer ticks that found a dialog. A load that blocked without running events would
    // leave it at 0, and the checks after it would then say nothing about cancelling.
    int steps = 0;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (auto* progress = form.findChild<QProgressDialog*>()) {
            ++steps;
            if (progress->value() >= GetParam().atStep) progress->cancel();
        }
    });
    // A timer of 0 ms fires whenever events are processed. It has to be started before LoadFile,
    // which returns only when the load has ended.
    canceller.start(0);
    form.LoadFile(QString::fromStdString(big), true);

    EXPECT_GT(steps, 0) << "the progress never ran events";
    EXPECT_EQ(form.EditWnd->textBytes(), "the text before");
    EXPECT_EQ(form.SourceFileName.toStdString(), shown);
    EXPECT_FALSE(std::filesystem::exists(big + "~"));
    EXPECT_EQ(std::filesystem::file_size(big), size_t(8) << 20);
    // shown.txt, its copy and the lock file that says this window edits it; big.txt.
    EXPECT_FALSE(std::filesystem::exists(dir.path(".big.txt~.lock")));
    // Counting the folder's entries also catches a leftover whose name the test does not know.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("")), std::filesystem::directory_iterator()), 4)
        << "a temporary file was left";
}

// With 0 the first tick that sees the bar at 0 or more cancels; with 600 ticks pass until the bar
// is beyond the middle of its 1000 steps.
INSTANTIATE_TEST_SUITE_P(Rows, LoadCancel,
                         ::testing::Values(CancelRow{"DuringTheConversion", 0}, CancelRow{"DuringTheLoad", 600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(LoadProgress, TheWindowHasTheKeyboardAgainWhenTheProgressCloses) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    TMainForm form;
    form.ProgressFromBytes = 1;
    form.ProgressShowAfterMs = 0;
    form.show();
    // The window must be active before the load, or the last check could not tell a lost
    // activation from one that was not there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    bool shown = false;
    QString caption;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = form.findChild<QProgressDialog*>();
        // The dialog can exist while still hidden, so only a visible one counts.
        if (!progress || !progress->isVisible()) return;
        shown = true;
        caption = progress->windowTitle();
    });
    watcher.start(0);
    form.LoadFile(QString::fromStdString(dir.write("big.txt", std::string(8 << 20, 'a'))), true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, "Editor 8859-2");
    // Activation arrives through events after the dialog has closed; the wait lets them be
    // handled.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &form);
}

}  // namespace
}  // namespace kiv
