// A save killed at any moment leaves the source as it was or wholly new, never a mixture,
// and the text in the working copy. The save runs in a child process (this test program
// again, running only the disabled child test below) that is killed with SIGKILL at many
// points during Save.
#include "codepage/CodePage.h"
#include "document/WorkingCopy.h"
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "base/Errors.h"
#include "files/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace kiv {
namespace {

namespace fs = std::filesystem;

std::string bigText(char mark) {
    std::string s;
    s.reserve(4 << 20);
    while (s.size() < (4u << 20)) s += std::string("riadok \xA9\xBB\xAE\xB5\xB9\xBB\xBE ") + mark + "\r\n";
    return s;
}

std::string mapped(std::string s, const ByteMap& map) {
    for (char& c : s) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return s;
}

// Run by the parent as a child process: loads the source, edits, says "ready", waits for
// a line, saves, says "saved".
TEST(SaveCrashChild, DISABLED_LoadEditSave) {
    const QByteArray source = qgetenv("KIVEDIT_CRASH_SOURCE");
    if (source.isEmpty()) GTEST_SKIP();
    test::ScriptedPrompts prompts;
    TMainForm form;
    form.LoadFile(QString::fromUtf8(source), true);
    setTextBytes(*form.EditWnd, mapped(bigText('n'), ToEditCode));
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    // Stops the process dead once the save has written that many bytes into the file.
    static WriteFault fault{WriteFault::Step::Write, EIO, qgetenv("KIVEDIT_CRASH_AFTER").toLongLong(), true};
    if (fault.after > 0) SetWriteFault(&fault);
    try {
        form.mfSaveClick();
    } catch (const EInOutError&) {
        std::_Exit(9);
    }
    std::cout << "saved" << std::endl;
}

class SaveCrash : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string source = dir.path("big.txt");
    const std::string oldIso = bigText('o');
    const std::string newIso = mapped(mapped(bigText('n'), ToEditCode), ToServerCode);
    int64_t crashAfterBytes = 0;  // a crash once the save wrote that much into the file

    // Starts a child and lets it save for at most delayMs, then kills it. Returns the
    // milliseconds the save ran.
    qint64 saveAndKillAfter(int delayMs) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KIVEDIT_CRASH_SOURCE", QString::fromStdString(source));
        if (crashAfterBytes > 0) env.insert("KIVEDIT_CRASH_AFTER", QString::number(crashAfterBytes));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=SaveCrashChild.*"});
        EXPECT_TRUE(child.waitForStarted());
        QByteArray output;
        while (!output.contains("ready") && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        QElapsedTimer clock;
        clock.start();
        child.write("go\n");
        while (!output.contains("saved") && child.state() == QProcess::Running && clock.elapsed() < delayMs) {
            child.waitForReadyRead(1);
            output += child.readAllStandardOutput();
        }
        const qint64 ran = clock.elapsed();
        child.kill();
        child.waitForFinished();
        return ran;
    }
};

TEST_F(SaveCrash, KilledAnywhereTheSourceIsOldOrNewAndTheTextSurvives) {
    if (qEnvironmentVariableIsSet("KIVEDIT_CRASH_SOURCE")) GTEST_SKIP();
    std::ofstream(source, std::ios::binary) << oldIso;
    const int full = static_cast<int>(saveAndKillAfter(60000));  // how long a whole save takes
    ASSERT_TRUE(test::sameBytes(test::readBytes(source), newIso));

    int oldSeen = 0, newSeen = 0;
    const int points = 12;
    for (int point = 0; point < points; ++point) {
        std::ofstream(source, std::ios::binary) << oldIso;
        fs::remove(source + "~");
        saveAndKillAfter(point * full / (points - 2));  // the last points fall after the save
        const std::string after = test::readBytes(source);
        const bool isOld = after == oldIso, isNew = after == newIso;
        EXPECT_TRUE(isOld || isNew) << "a mixture after a kill at point " << point;
        oldSeen += isOld;
        newSeen += isNew;
        if (isOld) {
            // Not yet replaced: the working copy holds the loaded text or the edited one.
            const std::string copy = test::readBytes(source + "~");
            EXPECT_TRUE(copy == mapped(oldIso, ToEditCode) || copy == mapped(bigText('n'), ToEditCode))
                << "working copy damaged at point " << point;
        }
    }
    std::cout << "kills that left the old source: " << oldSeen << ", the new one: " << newSeen << std::endl;
}

// A file with a second name is rewritten in place, so a crash can leave it half new: its old
// bytes, kept beside it, go back at the next Open, and the working copy, whole, is offered.
TEST_F(SaveCrash, ACrashInTheMiddleOfAnInPlaceSaveIsUndoneAtTheNextOpenAndTheTextOffered) {
    if (qEnvironmentVariableIsSet("KIVEDIT_CRASH_SOURCE")) GTEST_SKIP();
    std::ofstream(source, std::ios::binary) << oldIso;
    fs::create_hard_link(source, dir.path("second name"));
    crashAfterBytes = static_cast<int64_t>(newIso.size() / 2);
    saveAndKillAfter(60000);
    const std::string after = test::readBytes(source);
    ASSERT_NE(after, oldIso);
    ASSERT_NE(after, newIso) << "the crash came after the save";
    const std::string edited = mapped(bigText('n'), ToEditCode);
    EXPECT_TRUE(test::sameBytes(test::readBytes(source + "~"), edited));
    int asked = 0;
    std::string recovered;
    auto copy = WorkingCopy::open(
        source,
        [&](const Leftover&) {
            recovered.clear();  // the text is heard again from its start after the answer
            return ++asked, LeftoverChoice::Recover;
        },
        {}, [&](const char* data, size_t n) { recovered.append(data, n); });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(test::sameBytes(recovered, edited));
    EXPECT_TRUE(test::sameBytes(test::readBytes(dir.path("second name")), oldIso));
    EXPECT_FALSE(fs::exists(dir.path(".big.txt.kivedit-journal")));
}

}  // namespace
}  // namespace kiv
