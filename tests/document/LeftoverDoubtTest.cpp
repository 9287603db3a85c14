// A copy found beside a file is recovered by default only when it is still exactly what this
// editor last wrote into it for this file: its mark (an attribute, or a line of the lock file
// where the file system keeps no attributes) records the bytes and the file it was made for.
#include "document/WorkingCopy.h"
#include "files/FileSystem.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using Doubt = Leftover::Doubt;

const std::string kIso = "\xA9\xBB" "astn\xFD \xBE" "iak\r\n";
const std::string kUnsaved = "unsaved work \x8A\r\n";

// An editor that wrote the text into the copy and was killed: its lock file stays behind.
void leaveCopyKilled(const std::string& source, const std::string& text) {
    const pid_t child = ::fork();
    if (child == 0) {
        auto wc = WorkingCopy::open(source, [](const Leftover&) { return LeftoverChoice::Discard; });
        wc->writeCopy([&](ByteSink& sink) { sink.write(text.data(), text.size()); });
        ::_exit(0);  // no destructor: as a kill leaves it
    }
    ::waitpid(child, nullptr, 0);
}

// Teaches the code, for this test, that the folder's file system keeps no attributes.
class NoAttributes {
public:
    explicit NoAttributes(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
        m_was = AbilitiesOf(m_fd).attributes;
        AbilitiesOf(m_fd).attributes = false;
    }
    ~NoAttributes() {
        AbilitiesOf(m_fd).attributes = m_was;
        ::close(m_fd);
    }

private:
    int m_fd;
    bool m_was;
};

struct DoubtRow {
    const char* name;
    bool attributes;
    std::function<void(const std::string& source)> meanwhile;
    Doubt doubt;
};

class LeftoverDoubts : public ::testing::TestWithParam<DoubtRow> {};

TEST_P(LeftoverDoubts, AreToldAndOnlyAnUntouchedCopyIsBeyondDoubt) {
    const DoubtRow& row = GetParam();
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    ::chmod(source.c_str(), 0664);  // a team's file: its copy may not be group-writable
    std::optional<NoAttributes> none;
    if (!row.attributes) none.emplace(dir.path(""));
    leaveCopyKilled(source, kUnsaved);
    row.meanwhile(source);
    std::optional<Leftover> asked;
    auto wc = WorkingCopy::open(source, [&](const Leftover& l) {
        asked = l;
        return LeftoverChoice::Cancel;
    });
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->doubt, row.doubt);
    if (row.doubt == Doubt::None) return;
    // A doubtful copy shows what it holds and whose it is.
    EXPECT_EQ(asked->owner.empty(), false);
    EXPECT_EQ(asked->size, static_cast<int64_t>(fs::file_size(source + "~")));
    EXPECT_FALSE(asked->firstLine.empty());
}

void nothing(const std::string&) {}

void rewriteCopy(const std::string& source) {
    std::fstream copy(source + "~", std::ios::in | std::ios::out | std::ios::binary);
    copy.write("UNSAVED", 7);  // in place: the file, its owner and its mark stay
}

void putDiaryThere(const std::string& source) {
    const std::string diary = source + ".diary";
    std::ofstream(diary) << "my own diary, same length!";
    ::chmod(diary.c_str(), 0600);
    fs::rename(diary, source + "~");
}

void changeSource(const std::string& source) {
    std::ofstream(source, std::ios::app) << "their line\r\n";
}

void letTheGroupWrite(const std::string& source) {
    ::chmod((source + "~").c_str(), 0664);
}

void removeLockFile(const std::string& source) {
    const fs::path copy = source + "~";
    fs::remove(copy.parent_path() / ("." + copy.filename().string() + ".lock"));
}

const DoubtRow kDoubts[] = {
    {"AsTheEditorLeftIt", true, nothing, Doubt::None},
    {"RewrittenSince", true, rewriteCopy, Doubt::ChangedSince},
    {"TheFileChangedSince", true, changeSource, Doubt::SourceChanged},
    {"OthersMayWriteIt", true, letTheGroupWrite, Doubt::OthersMayWrite},
    {"NoAttributesAsTheEditorLeftIt", false, nothing, Doubt::None},
    {"NoAttributesRewrittenSince", false, rewriteCopy, Doubt::ChangedSince},
    {"NoAttributesAnotherFileRenamedThere", false, putDiaryThere, Doubt::ChangedSince},
    {"NoAttributesTheFileChangedSince", false, changeSource, Doubt::SourceChanged},
    {"NoAttributesAndNoLockFile", false, removeLockFile, Doubt::NoMark},
};

INSTANTIATE_TEST_SUITE_P(Rows, LeftoverDoubts, ::testing::ValuesIn(kDoubts),
                         [](const auto& info) { return std::string(info.param.name); });

// What Recover takes up is this editor's from then on: a later kill leaves a copy beyond doubt.
TEST(LeftoverDoubts, ARecoveredCopyIsMarkedAgainForTheFileAsItIsNow) {
    test::TempDir dir;
    const std::string source = dir.write("a.txt", kIso);
    leaveCopyKilled(source, kUnsaved);
    changeSource(source);
    std::string text;
    const pid_t child = ::fork();
    if (child == 0) {
        auto wc = WorkingCopy::open(
            source, [](const Leftover&) { return LeftoverChoice::Recover; }, {},
            [&](const char* data, size_t n) { text.append(data, n); });
        ::_exit(wc ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    Doubt doubt = Doubt::NoMark;
    WorkingCopy::open(source, [&](const Leftover& l) {
        doubt = l.doubt;
        return LeftoverChoice::Cancel;
    });
    EXPECT_EQ(doubt, Doubt::None);
}

}  // namespace
}  // namespace kiv
