#include "files/FileNames.h"
#include "files/Place.h"
#include "base/ReadableName.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kiv {
namespace {

struct NameRow {
    const char* name;
    std::string bytes;
    QString readable;
};

void PrintTo(const NameRow& row, std::ostream* out) {
    *out << row.name;
}

class FileNameBytes : public ::testing::TestWithParam<NameRow> {};

TEST_P(FileNameBytes, GoBackToTheDiskExactlyAndReadAsText) {
    const QByteArray bytes = QByteArray::fromStdString(GetParam().bytes);
    const QString path = PathFromBytes(bytes);
    EXPECT_EQ(BytesOfPath(path), bytes);
    EXPECT_EQ(ReadablePath(path), GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileNameBytes,
    ::testing::Values(NameRow{"Ascii", "/srv/a.txt", QStringLiteral("/srv/a.txt")},
                      NameRow{"Utf8", "/srv/\xC5\xA1kola.txt", QStringLiteral("/srv/škola.txt")},
                      NameRow{"Iso88592", "/srv/\xB9kola \xBB\xE1\xB5.txt", QStringLiteral("/srv/škola ťáľ.txt")},
                      NameRow{"MixedInOneName", "\xC5\xA1\xB9", QStringLiteral("šš")},
                      NameRow{"CutSequenceAtTheEnd", "a\xC5", QStringLiteral("aĹ")},
                      NameRow{"OverlongSlash", "\xC0\xAF", QStringLiteral("ŔŻ")},
                      NameRow{"EncodedSurrogate", "\xED\xA0\x80", QStringLiteral("í\u00A0\\x80")},
                      NameRow{"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
                      NameRow{"ControlBytes", std::string("a\x01\x7F\x85", 4), QStringLiteral("a\\x01\\x7F\\x85")},
                      NameRow{"BidiOverride", "evil\xE2\x80\xAEtxt.exe", QStringLiteral("evil<U+202E>txt.exe")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameBytes, EveryByteSurvivesAlone) {
    for (int b = 1; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(BytesOfPath(PathFromBytes(one)), one) << b;
    }
}

// A link is followed when it is the user's, or stands in a folder nobody but its owner can
// write; in a team folder (group-writable, sticky or not) the owner's link is no safer than
// anyone's: any member who makes a subfolder owns it.
TEST(LinkTrust, FollowsOnlyLinksNobodyElseCouldHavePut) {
    const unsigned me = ::geteuid(), owner = me + 1, member = me + 2;
    struct Row {
        unsigned link, folderMode;
        bool trusted;
    };
    for (const Row& row : {Row{me, 02775, true}, Row{owner, 0755, true}, Row{member, 0755, true},
                           Row{owner, 02775, false}, Row{member, 02775, false}, Row{owner, 0777, false},
                           Row{owner, 01777, false}, Row{owner, 03775, false}, Row{member, 01777, false}}) {
        EXPECT_EQ(LinkIsTrusted(row.link, owner, row.folderMode), row.trusted)
            << "link of " << row.link << " in a folder " << std::oct << row.folderMode;
    }
    // In an administrator's sticky folder (/tmp) nobody but root can have put root's link.
    EXPECT_TRUE(LinkIsTrusted(0, 0, 01777));
    EXPECT_EQ(LinkIsTrusted(member, 0, 01777), member == me);
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(ReadableName, ReadsBytesThatAreNotUtf8AsIso88592) {
    EXPECT_EQ(ReadableName("/srv/\xB9kola.txt"), "/srv/\xC5\xA1kola.txt");
    EXPECT_EQ(ReadableName("/srv/\xC5\xA1kola.txt"), "/srv/\xC5\xA1kola.txt");
}

}  // namespace
}  // namespace kiv
