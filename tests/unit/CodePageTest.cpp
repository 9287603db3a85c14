#include "codepage/CodePage.h"
#include "codepage/Cp1250.h"
#include "base/Errors.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kiv {
namespace {

using test::allBytes;
using test::readBytes;
using test::TempDir;

// The seven letters that differ, ISO 8859-2 -> Windows-1250.
const std::pair<int, int> kPairs[] = {{0xA9, 0x8A}, {0xAB, 0x8D}, {0xAE, 0x8E}, {0xB5, 0xBE},
                                      {0xB9, 0x9A}, {0xBB, 0x9D}, {0xBE, 0x9E}};

TEST(ByteMaps, ChangeExactlyTheSevenPairsAndNothingElse) {
    for (int b = 0; b < 256; ++b) {
        int toEdit = b, toServer = b;
        for (auto [iso, win] : kPairs) {
            if (b == iso) toEdit = win;
            if (b == win) toServer = iso;
        }
        EXPECT_EQ(ToEditCode[b], toEdit) << "byte " << b;
        EXPECT_EQ(ToServerCode[b], toServer) << "byte " << b;
    }
}

TEST(ByteMaps, SaveMapUndoesLoadMapOnEveryByteTheLoadMapProduces) {
    for (int b = 0; b < 256; ++b) {
        bool windowsOnlyLetter = false;
        for (auto [iso, win] : kPairs) windowsOnlyLetter |= (b == win);
        if (!windowsOnlyLetter) {
            EXPECT_EQ(ToServerCode[ToEditCode[b]], b) << "byte " << b;
        }
    }
}

TEST(ByteMaps, EditUtf8SizeIsTheSizeOfTheConvertedTextInTheControl) {
    const std::string source = allBytes() + "plain text";
    std::string copy = source;
    for (char& c : copy) c = static_cast<char>(ToEditCode[static_cast<unsigned char>(c)]);
    EXPECT_EQ(EditUtf8Size(source.data(), source.size()), static_cast<int64_t>(cp1250::toUtf8(copy).size()));
}

// The load sizes the control's document from this before the text comes: never smaller
// than the text (the document would grow, copying the whole text once), little bigger.
TEST(ByteMaps, EstimatedEditUtf8SizeHoldsTheTextAndLittleMore) {
    TempDir dir;
    const std::string slovak = "\xA9\xBB""astn\xFD \xBEiak a \xB5""adov\xE1 \xBB""ava, \x84\xFA""\x93\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"small, read whole", slovak},
        {"big, even", [&] {
             std::string t;
             while (t.size() < (24u << 20)) t += slovak;
             return t;
         }()},
        {"big, plain first half", [&] {
             std::string t((12u << 20), 'a');
             while (t.size() < (24u << 20)) t += slovak;
             return t;
         }()},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("text.txt", c.text);
        const int64_t exact = EditUtf8Size(c.text.data(), c.text.size());
        const int64_t estimate = EstimatedEditUtf8Size(path);
        EXPECT_GE(estimate, exact) << c.name;
        EXPECT_LE(estimate, exact + static_cast<int64_t>(c.text.size()) / 16) << c.name;
    }
}

void expectSameBytes(const std::string& expected, const std::string& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin());
    EXPECT_TRUE(e == expected.end()) << "first difference at offset " << (e - expected.begin());
}

TEST(ConvertFile, MapsEveryByteOfAFileAndKeepsLength) {
    TempDir dir;
    std::string source = allBytes() + std::string("\r\n\n\r\0\0", 6) + allBytes();
    dir.write("a.txt", source);
    ConvertFile(dir.path("a.txt"), dir.path("a.txt~"), ToEditCode);
    std::string expected = source;
    for (char& c : expected) c = static_cast<char>(ToEditCode[static_cast<unsigned char>(c)]);
    expectSameBytes(expected, readBytes(dir.path("a.txt~")));
}

TEST(ConvertFile, LargerThanOneChunk) {
    TempDir dir;
    std::string source;
    for (int i = 0; i < (3 << 20) / 256 + 7; ++i) source += allBytes();
    dir.write("big", source);
    ConvertFile(dir.path("big"), dir.path("big~"), ToEditCode);
    ConvertFile(dir.path("big~"), dir.path("back"), ToServerCode);
    std::string expected = source;
    for (char& c : expected) c = static_cast<char>(ToServerCode[ToEditCode[static_cast<unsigned char>(c)]]);
    expectSameBytes(expected, readBytes(dir.path("back")));
}

TEST(ConvertFile, EmptySourceGivesEmptyTarget) {
    TempDir dir;
    dir.write("e", "");
    dir.write("e~", "old content");
    ConvertFile(dir.path("e"), dir.path("e~"), ToEditCode);
    EXPECT_EQ(readBytes(dir.path("e~")), "");
}

struct ErrorCase {
    const char* name;
    std::function<std::pair<std::string, std::string>(const TempDir&)> prepare;  // from, to
    const char* message;
};

class ConvertFileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ConvertFileErrors, NameTheFaultAndLeaveTheTargetAsItWas) {
    if (geteuid() == 0 && std::string(GetParam().message) == "File access denied")
        GTEST_SKIP() << "root bypasses permission bits";
    TempDir dir;
    auto [from, to] = GetParam().prepare(dir);
    std::string before = test::fileExists(to) ? readBytes(to) : "";
    try {
        ConvertFile(from, to, ToEditCode);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), ::testing::EndsWith(GetParam().message));
    }
    if (test::fileExists(to)) {
        EXPECT_EQ(readBytes(to), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConvertFileErrors,
    ::testing::Values(
        ErrorCase{"MissingSource", [](const TempDir& d) { return std::pair(d.path("none"), d.path("none~")); },
                  "File not found"},
        ErrorCase{"MissingFolder",
                  [](const TempDir& d) { return std::pair(d.path("no/such.txt"), d.path("no/such.txt~")); },
                  "File not found"},
        ErrorCase{"SourceIsAFolder",
                  [](const TempDir& d) {
                      ::mkdir(d.path("dir").c_str(), 0755);
                      return std::pair(d.path("dir"), d.path("dir~"));
                  },
                  "dir is not a regular file"},
        // Refused at once: reading would wait for a writer, or never end.
        ErrorCase{"SourceIsAFifo",
                  [](const TempDir& d) {
                      ::mkfifo(d.path("fifo").c_str(), 0644);
                      return std::pair(d.path("fifo"), d.path("fifo~"));
                  },
                  "fifo is not a regular file"},
        ErrorCase{"SourceLinksToADevice",
                  [](const TempDir& d) {
                      ::symlink("/dev/zero", d.path("zero").c_str());
                      return std::pair(d.path("zero"), d.path("zero~"));
                  },
                  "zero is not a regular file"},
        ErrorCase{"ReadOnlySource",
                  [](const TempDir& d) {
                      d.write("ro", "text");
                      ::chmod(d.path("ro").c_str(), 0444);
                      return std::pair(d.path("ro"), d.path("ro~"));
                  },
                  "File access denied"},
        ErrorCase{"ReadOnlyTarget",
                  [](const TempDir& d) {
                      d.write("src", "new");
                      d.write("dst", "old");
                      ::chmod(d.path("dst").c_str(), 0444);
                      return std::pair(d.path("src"), d.path("dst"));
                  },
                  "File access denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertFile, ReplacedTargetKeepsPermissionBits) {
    TempDir dir;
    dir.write("src", "new");
    dir.write("dst", "old");
    ::chmod(dir.path("dst").c_str(), 0640);
    ConvertFile(dir.path("src"), dir.path("dst"), ToServerCode);
    struct stat st {};
    ::stat(dir.path("dst").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(dir.path("dst")), "new");
}

// An access ACL in the kernel's xattr form: the owner rw, user 4242 rw, the group r,
// mask rw, others r.
std::string aclGivingUser4242ReadWrite() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, 4242}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    std::string acl(4, '\0');
    acl[0] = 2;  // version
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return acl;
}

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

TEST(ConvertFile, ReplacedTargetKeepsItsAclAndExtendedAttributes) {
    TempDir dir;
    dir.write("src", "new");
    const std::string dst = dir.write("dst", "old");
    const std::string acl = aclGivingUser4242ReadWrite();
    if (::setxattr(dst.c_str(), "user.origin", "server", 6, 0) != 0 ||
        ::setxattr(dst.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system here keeps no extended attributes or ACLs";
    ConvertFile(dir.path("src"), dst, ToServerCode);
    EXPECT_EQ(readBytes(dst), "new");
    EXPECT_EQ(attribute(dst, "user.origin"), "server");
    EXPECT_EQ(attribute(dst, "system.posix_acl_access"), acl);
    struct stat st {};
    ::stat(dst.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0664u) << "the group bits are the ACL's mask";
}

TEST(ConvertFile, SymbolicLinkStaysALinkToTheRewrittenTarget) {
    TempDir dir;
    dir.write("src", "new");
    dir.write("real", "old");
    ASSERT_EQ(::symlink(dir.path("real").c_str(), dir.path("link").c_str()), 0);
    ConvertFile(dir.path("src"), dir.path("link"), ToServerCode);
    struct stat st {};
    ::lstat(dir.path("link").c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readBytes(dir.path("real")), "new");
}

TEST(ConvertFile, HardLinkedTargetIsWrittenInPlaceSoBothNamesSeeIt) {
    TempDir dir;
    dir.write("src", "short");
    dir.write("dst", "a much longer old text");
    ASSERT_EQ(::link(dir.path("dst").c_str(), dir.path("other").c_str()), 0);
    ConvertFile(dir.path("src"), dir.path("dst"), ToServerCode);
    EXPECT_EQ(readBytes(dir.path("dst")), "short");
    EXPECT_EQ(readBytes(dir.path("other")), "short");
}

TEST(ConvertFile, LeavesNoTemporaryFileBehind) {
    TempDir dir;
    dir.write("src", "x");
    ConvertFile(dir.path("src"), dir.path("dst"), ToServerCode);
    QDir folder(QString::fromStdString(dir.path("")));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(ConvertFile, AnyMapIsAppliedExactly) {
    // Maps with few and with many changed bytes, one of them changing byte 0.
    ByteMap few{}, many{};
    for (int b = 0; b < 256; ++b) {
        few[b] = static_cast<unsigned char>(b);
        many[b] = static_cast<unsigned char>(255 - b);
    }
    few[0] = 'Z';
    few['a'] = 0;
    test::TempDir dir;
    std::string source;
    for (int i = 0; i < 40; ++i) source += test::allBytes();
    dir.write("src", source);
    for (const ByteMap* map : {&few, &many}) {
        ConvertFile(dir.path("src"), dir.path("dst"), *map);
        std::string expected = source;
        for (char& c : expected) c = static_cast<char>((*map)[static_cast<unsigned char>(c)]);
        EXPECT_EQ(test::readBytes(dir.path("dst")), expected);
    }
}

}  // namespace
}  // namespace kiv
