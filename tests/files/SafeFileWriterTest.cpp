// SafeFileWriter: a file is either left as it was or completely replaced, and what it is
// (a link, a second name, its permission bits) survives. Faults are injected, so every
// row runs without root.
#include "base/Errors.h"
#include "files/Files.h"
#include "TempDir.h"
#include "WriteFaultScope.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::sameBytes;
using Step = WriteFault::Step;

const std::string kOld = "old text\r\n";

std::string newText() {
    std::string s;
    while (s.size() < 100 * 1024) s += test::allBytes();
    return s;
}

size_t filesIn(const test::TempDir& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path("")), fs::directory_iterator()));
}

void save(const std::string& path, const std::string& bytes) {
    SafeFileWriter writer(path);
    writer.write(bytes.data(), bytes.size());
    writer.commit();
}

struct FaultRow {
    const char* name;
    WriteFault fault;
    bool sourceExists;
    const char* message;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class SafeFileWriterFaults : public ::testing::TestWithParam<FaultRow> {};

// The target is the old file (or none), no scratch file is left beside it, and once the
// fault is gone the same save replaces it whole.
TEST_P(SafeFileWriterFaults, LeaveTheTargetAsItWasAndNothingBeside) {
    const FaultRow& row = GetParam();
    test::TempDir dir;
    const std::string target = dir.path("a.txt");
    if (row.sourceExists) dir.write("a.txt", kOld);
    std::string shown;
    {
        test::WriteFaultScope fault(row.fault);
        try {
            save(target, newText());
        } catch (const EInOutError& e) {
            shown = e.what();
            EXPECT_EQ(e.errorCode(), row.fault.code);
        }
    }
    EXPECT_EQ(shown.substr(0, std::string(row.message).size()), row.message);
    if (row.sourceExists) {
        EXPECT_TRUE(sameBytes(readBytes(target), kOld));
        EXPECT_EQ(filesIn(dir), 1u);
    } else {
        EXPECT_EQ(filesIn(dir), 0u);
    }
    save(target, newText());
    EXPECT_TRUE(sameBytes(readBytes(target), newText()));
    EXPECT_EQ(filesIn(dir), 1u);
}

const FaultRow kFaultRows[] = {
    {"DiskFullAtTheFirstByte", {Step::Write, ENOSPC, 0}, true, "Disk full"},
    {"DiskFullHalfWay", {Step::Write, ENOSPC, 50 * 1024}, true, "Disk full"},
    {"QuotaHalfWay", {Step::Write, EDQUOT, 50 * 1024}, true, "Disk full"},
    {"DeviceFailsHalfWay", {Step::Write, EIO, 50 * 1024}, true, "I/O error 5"},
    {"DiskFullForANewFile", {Step::Write, ENOSPC, 10}, false, "Disk full"},
    {"FlushFails", {Step::Flush, EIO, 0}, true, "I/O error 5"},
    {"FlushFindsTheDiskFull", {Step::Flush, ENOSPC, 0}, true, "Disk full"},
    {"ReplaceRefused", {Step::Replace, EACCES, 0}, true, "File access denied"},
    {"ReplaceFailsForANewFile", {Step::Replace, EIO, 0}, false, "I/O error 5"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SafeFileWriterFaults, ::testing::ValuesIn(kFaultRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileWriter, WithoutCommitLeavesTheTargetAndNoScratchFile) {
    test::TempDir dir;
    dir.write("a.txt", kOld);
    {
        SafeFileWriter writer(dir.path("a.txt"));
        writer.write("new", 3);
    }
    EXPECT_TRUE(sameBytes(readBytes(dir.path("a.txt")), kOld));
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST(SafeFileWriter, KeepsWhatTheTargetIs) {
    test::TempDir dir;
    dir.write("real", kOld);
    ::chmod(dir.path("real").c_str(), 0640);
    fs::create_symlink(dir.path("real"), dir.path("link"));
    save(dir.path("link"), "first");
    EXPECT_TRUE(fs::is_symlink(dir.path("link")));
    EXPECT_EQ(readBytes(dir.path("real")), "first");
    struct stat st {};
    ::stat(dir.path("real").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    fs::create_hard_link(dir.path("real"), dir.path("second"));
    save(dir.path("real"), newText());
    EXPECT_TRUE(sameBytes(readBytes(dir.path("second")), newText()));
    EXPECT_EQ(filesIn(dir), 3u);
}

// A second name makes the writer rewrite the file in place; a fault before the first byte
// then leaves the old text whole.
TEST(SafeFileWriter, InPlaceFaultBeforeTheFirstByteKeepsTheOldText) {
    test::TempDir dir;
    dir.write("a", kOld);
    fs::create_hard_link(dir.path("a"), dir.path("b"));
    test::WriteFaultScope fault({Step::Write, ENOSPC, 0});
    SafeFileWriter writer(dir.path("a"));
    EXPECT_TRUE(writer.inPlace());
    EXPECT_THROW(writer.write("new", 3), EInOutError);
    EXPECT_TRUE(sameBytes(readBytes(dir.path("b")), kOld));
}

}  // namespace
}  // namespace kiv
