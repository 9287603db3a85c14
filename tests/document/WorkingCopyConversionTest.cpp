// The conversions as the program runs them: Open converts the file into its working copy
// (ToEditCode) and Save converts the copy back into the file (ToServerCode). Every byte,
// any size, and what the file is (its bits, ACL, attributes, links) come through.
#include "codepage/CodePage.h"
#include "document/WorkingCopy.h"
#include "base/Errors.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiv {
namespace {

namespace fs = std::filesystem;
using test::allBytes;
using test::readBytes;
using test::sameBytes;
using test::TempDir;

// Each source here is new and has no copy beside it, so a question about a leftover is itself a
// failure.
LeftoverChoice neverAsked(const Leftover& leftover) {
    ADD_FAILURE() << "asked about " << leftover.copyPath;
    return LeftoverChoice::Cancel;
}

WriteText text(const std::string& bytes) {
    return [bytes](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); };
}

// Works out the expected bytes independently of the working copy. The cast to unsigned char
// matters where char is signed: 0x8A would otherwise be a negative index into the map.
std::string mapped(std::string s, const ByteMap& map) {
    for (char& c : s) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return s;
}

// Opens source and saves the text into it, as Open and Save do.
void openAndSave(const std::string& source, const std::string& edited) {
    // The working copy is closed when this function returns, so callers look at the folder as it
    // is after the window is gone. A failed ASSERT leaves only this helper; the calling test goes
    // on with its own checks.
    auto wc = WorkingCopy::open(source, neverAsked);
    ASSERT_NE(wc, nullptr);
    ASSERT_TRUE(wc->save(text(edited), nullptr));
}

TEST(WorkingCopyConversion, MapsEveryByteOfAFileAndKeepsLength) {
    TempDir dir;
    // The length 6 is given because the literal holds two zero bytes, at which a plain conversion
    // to std::string would stop. The mixed line ends must come through one by one, with no \r
    // added or dropped.
    const std::string source = dir.write("a.txt", allBytes() + std::string("\r\n\n\r\0\0", 6) + allBytes());
    auto wc = WorkingCopy::open(source, neverAsked);
    EXPECT_TRUE(sameBytes(readBytes(source + "~"), mapped(readBytes(source), ToEditCode)));
}

// Both ways over more than one piece: the copy as Open made it, saved back.
TEST(WorkingCopyConversion, LargerThanOneChunk) {
    // The text grows to at least 3 MiB and 1792 bytes. With pieces of 1 MiB, for example, that
    // makes three full ones and a short last one, so both the joins and the tail are covered.
    TempDir dir;
    std::string original;
    while (original.size() < (3u << 20) + 7 * 256) original += allBytes();
    const std::string source = dir.write("big", original);
    auto wc = WorkingCopy::open(source, neverAsked);
    ASSERT_TRUE(wc->save(text(readBytes(source + "~")), nullptr));
    // The expected text is the original put through both maps, not the original itself, because
    // some bytes do not return to their old value: 0x8A is one that changes without an edit.
    EXPECT_TRUE(sameBytes(readBytes(source), mapped(mapped(original, ToEditCode), ToServerCode)));
}

// With no bytes to convert, the open and the save must still succeed and leave both files empty.
TEST(WorkingCopyConversion, EmptySourceGivesEmptyTarget) {
    TempDir dir;
    const std::string source = dir.write("e", "");
    auto wc = WorkingCopy::open(source, neverAsked);
    EXPECT_EQ(readBytes(source + "~"), "");
    ASSERT_TRUE(wc->save(text(""), nullptr));
    EXPECT_EQ(readBytes(source), "");
}

// One way an open can fail. prepare sets up the fault in a fresh folder and returns the path to
// open; message is how the error text must end.
struct ErrorCase {
    const char* name;
    std::function<std::string(const TempDir&)> prepare;  // the source
    const char* message;
};

// googletest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkingCopyOpenErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WorkingCopyOpenErrors, NameTheFaultAndLeaveTheTargetAsItWas) {
    // Root may write to a file with mode 0444, so the refusal that this row expects would not
    // happen.
    if (geteuid() == 0 && std::string(GetParam().message) == "File access denied")
        GTEST_SKIP() << "root bypasses permission bits";
    TempDir dir;
    const std::string source = GetParam().prepare(dir);
    try {
        WorkingCopy::open(source, neverAsked);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // Only the end is compared, since the text may begin with the path of a temporary folder
        // that differs from run to run.
        EXPECT_THAT(e.what(), ::testing::EndsWith(GetParam().message));
    }
    // symlink_status does not follow links, so even a dangling link at the copy's name would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(source + "~"))) << "a working copy was made";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WorkingCopyOpenErrors,
    ::testing::Values(
        ErrorCase{"MissingSource", [](const TempDir& d) { return d.path("none"); }, "File not found"},
        ErrorCase{"MissingFolder", [](const TempDir& d) { return d.path("no/such.txt"); }, "File not found"},
        ErrorCase{"SourceIsAFolder",
                  [](const TempDir& d) {
                      ::mkdir(d.path("dir").c_str(), 0755);
                      return d.path("dir");
                  },
                  "dir is not a regular file"},
        // Refused at once: reading would wait for a writer, or never end.
        ErrorCase{"SourceIsAFifo",
                  [](const TempDir& d) {
                      ::mkfifo(d.path("fifo").c_str(), 0644);
                      return d.path("fifo");
                  },
                  "fifo is not a regular file"},
        ErrorCase{"SourceLinksToADevice",
                  [](const TempDir& d) {
                      ::symlink("/dev/zero", d.path("zero").c_str());
                      // The link itself is harmless to open; what counts is the device it leads
                      // to, so the check has to look at the target.
                      return d.path("zero");
                  },
                  "zero is not a regular file"},
        ErrorCase{"ReadOnlySource",
                  [](const TempDir& d) {
                      // The file can be read but not written. The open already refuses it, before
                      // any text is typed that could not be saved.
                      d.write("ro", "text");
                      ::chmod(d.path("ro").c_str(), 0444);
                      return d.path("ro");
                  },
                  "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingCopyConversion, ReplacedTargetKeepsPermissionBits) {
    TempDir dir;
    const std::string source = dir.write("src", "old");
    ::chmod(source.c_str(), 0640);
    openAndSave(source, "new");
    struct stat st {};
    ::stat(source.c_str(), &st);
    // The mask 07777 takes in setuid, setgid and sticky as well, so the save may neither lose a
    // permission nor add one of these bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(source), "new");
}

// An access ACL in the kernel's xattr form: the owner rw, user 4242 rw, the group r,
// mask rw, others r.
std::string aclGivingUser4242ReadWrite() {
    // Matches one 8-byte entry of the attribute, with no padding between the fields. After the
    // 4-byte header, five of them make 44 bytes in all. They are copied in the machine's own byte
    // order, which fits the kernel's little-endian form on a little-endian machine.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    // The kernel expects the entries in this order of tags. Only the entry for a named user
    // carries an id; ~0u marks the others as having none.
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, 4242}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    std::string acl(4, '\0');
    acl[0] = 2;  // version
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return acl;
}

// Returns "(none)" for an attribute that cannot be read, which keeps a lost one apart from an
// empty one. A value of more than 256 bytes also ends there, as getxattr then fails.
std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

TEST(WorkingCopyConversion, ReplacedTargetKeepsItsAclAndExtendedAttributes) {
    TempDir dir;
    const std::string source = dir.write("src", "old");
    const std::string acl = aclGivingUser4242ReadWrite();
    // Both attributes are set before the open, and the test is skipped where the file system takes
    // either of them badly. The 6 is the length of "server" without its terminator.
    if (::setxattr(source.c_str(), "user.origin", "server", 6, 0) != 0 ||
        ::setxattr(source.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system here keeps no extended attributes or ACLs";
    openAndSave(source, "new");
    EXPECT_EQ(readBytes(source), "new");
    EXPECT_EQ(attribute(source, "user.origin"), "server");
    EXPECT_EQ(attribute(source, "system.posix_acl_access"), acl);
    struct stat st {};
    ::stat(source.c_str(), &st);
    // 0664 is the owner's 6, the mask's 6 and the others' 4. The group's own entry is only 4, so
    // 0644 here would mean that the mask was lost.
    EXPECT_EQ(st.st_mode & 0777, 0664u) << "the group bits are the ACL's mask";
}

TEST(WorkingCopyConversion, SymbolicLinkStaysALinkToTheRewrittenTarget) {
    TempDir dir;
    dir.write("real", "old");
    ASSERT_EQ(::symlink(dir.path("real").c_str(), dir.path("link").c_str()), 0);
    // The save goes through the link. Renaming a new file over the link's name would turn it into
    // a regular file and leave "real" with the old text, which the two checks below rule out.
    openAndSave(dir.path("link"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.path("link")));
    EXPECT_EQ(readBytes(dir.path("real")), "new");
}

TEST(WorkingCopyConversion, HardLinkedTargetIsWrittenInPlaceSoBothNamesSeeIt) {
    TempDir dir;
    // The old text has 22 bytes and the new one 5. Writing in place must also cut the file, or the
    // last 17 old bytes would remain after "short".
    const std::string source = dir.write("dst", "a much longer old text");
    ASSERT_EQ(::link(source.c_str(), dir.path("other").c_str()), 0);
    openAndSave(source, "short");
    EXPECT_EQ(readBytes(source), "short");
    // A save that replaced the file by renaming would give only one name the new text and leave
    // the old one here.
    EXPECT_EQ(readBytes(dir.path("other")), "short");
}

TEST(WorkingCopyConversion, LeavesNoTemporaryFileBehind) {
    TempDir dir;
    const std::string source = dir.write("src", "x");
    openAndSave(source, "y");
    std::vector<std::string> names;
    // The iterator also returns names that begin with a dot, so a forgotten lock file or journal
    // would show up as well as the copy "src~".
    for (const auto& entry : fs::directory_iterator(dir.path(""))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"src"});
}

}  // namespace
}  // namespace kiv
