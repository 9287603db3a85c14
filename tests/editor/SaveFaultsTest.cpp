// Save against faults injected into its writes: the source stays as it was, the text is
// kept, and once the fault is gone the same Save writes it.
#include "codepage/CodePage.h"
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "SlovakText.h"
#include "ScriptedPrompts.h"
#include "TempDir.h"
#include "WriteFaultScope.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;

using test::isoText;
using test::toEdit;
using test::toServer;

struct InjectedRow {
    const char* name;
    WriteFault fault;
    const char* message;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const InjectedRow& row, std::ostream* out) {
    *out << row.name;
}

class InjectedSaveFaults : public ::testing::TestWithParam<InjectedRow> {};

TEST_P(InjectedSaveFaults, SourceIsOldAndTheTextIsKept) {
    test::TempDir dir;
    // The old text is 40 KiB of one filler and the new text 100 KiB of another, so a partly
    // written source could match neither. The 50 KiB in the DiskFullHalfWay row falls inside the
    // new text.
    const std::string oldIso = isoText(40 * 1024, 'o');
    const std::string source = dir.write("a.txt", oldIso);
    test::ScriptedPrompts prompts;
    TMainForm form;
    form.LoadFile(QString::fromStdString(source), true);
    const std::string typed = toEdit(isoText(100 * 1024, 'n'));
    setTextBytes(*form.EditWnd, typed);
    std::string shown;
    {
        // The inner block ends the fault's scope before the second Save below, which has to
        // succeed.
        test::WriteFaultScope fault(GetParam().fault);
        try {
            form.mfSaveClick();
        } catch (const EInOutError& e) {
            // If Save does not throw, shown stays empty and the comparison with the row's message
            // fails.
            shown = e.what();
        }
    }
    EXPECT_EQ(shown, GetParam().message);
    EXPECT_TRUE(test::sameBytes(readBytes(source), oldIso));
    EXPECT_TRUE(test::sameBytes(form.EditWnd->textBytes(), typed));
    EXPECT_TRUE(form.EditWnd->isModified());
    EXPECT_TRUE(fs::exists(source + "~"));

    // This is the same call with the fault gone. The expected bytes go through toServer because
    // the control and the source file use different encodings.
    form.mfSaveClick();
    EXPECT_TRUE(test::sameBytes(readBytes(source), toServer(typed)));
    EXPECT_FALSE(form.EditWnd->isModified());
}

const InjectedRow kInjectedRows[] = {
    {"DiskFullAtTheFirstByte", {WriteFault::Step::Write, ENOSPC, 0}, "Disk full"},
    {"DiskFullHalfWay", {WriteFault::Step::Write, ENOSPC, 50 * 1024}, "Disk full"},
    {"FlushFails", {WriteFault::Step::Flush, EIO, 0}, "I/O error 5"},
    {"ReplaceRefused", {WriteFault::Step::Replace, EACCES, 0}, "File access denied"},
};

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Injected, InjectedSaveFaults, ::testing::ValuesIn(kInjectedRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv
