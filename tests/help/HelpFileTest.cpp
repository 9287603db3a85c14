/*
 * Feeds help files written as strings to HelpFile::parse, and bad paths to HelpFile::load. Parsing
 * gives a list of topics, which are then looked up by context number. Failures arrive as
 * EHelpError, whose what() carries the reason and whose detail() carries the place, so the tests
 * check both halves.
 */
#include "help/HelpFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

const std::string Contents = "@topic 1000 Contents\nAll topics.\n";

// A help file with a single fault and the error it must give. The bytes are a std::string so that
// rows can be put together from the header, Contents and the faulty line.
struct BrokenCase {
    const char* name;
    std::string bytes;
    const char* message;  // part of the message
    const char* where;    // part of the detail
};

class HelpFileBroken : public ::testing::TestWithParam<BrokenCase> {};

// FAIL() returns from the test rather than throwing, so the handler sees only errors of the
// parser. An exception of another type escapes and fails the test as well.
TEST_P(HelpFileBroken, IsRefusedWithTheReasonAndTheLine) {
    try {
        HelpFile::parse(QByteArray::fromStdString(GetParam().bytes), QStringLiteral("/opt/kiv/KivEdit.Hlp"));
        FAIL() << "parsed";
    } catch (const EHelpError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
        EXPECT_NE(e.detail().find(GetParam().where), std::string::npos) << e.detail();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpFileBroken,
    ::testing::Values(
        BrokenCase{"Empty", "", "does not begin with \"KIVHELP 1\"", "/opt/kiv/KivEdit.Hlp"},
        BrokenCase{"OtherFormat", "?_\x03\x00binary", "does not begin", "line 1"},
        BrokenCase{"OtherVersion", "KIVHELP 2\n" + Contents, "does not begin", "line 1"},
        BrokenCase{"TextBeforeTopic", "KIVHELP 1\nstray text\n" + Contents, "text before the first topic", "line 2"},
        BrokenCase{"SeeBeforeTopic", "KIVHELP 1\n@see 1000\n" + Contents, "before the first topic", "line 2"},
        BrokenCase{"NotANumber", "KIVHELP 1\n" + Contents + "@topic ten Ten\n", "\"ten\" is not a help context", "line 4"},
        BrokenCase{"Zero", "KIVHELP 1\n" + Contents + "@topic 0 Zero\n", "\"0\" is not", "line 4"},
        BrokenCase{"Negative", "KIVHELP 1\n" + Contents + "@topic -5 Minus\n", "\"-5\" is not", "line 4"},
        BrokenCase{"TooBig", "KIVHELP 1\n" + Contents + "@topic 2147483648 Big\n", "is not a help context", "line 4"},
        BrokenCase{"NoTitle", "KIVHELP 1\n" + Contents + "@topic 10\n", "topic 10 has no title", "line 4"},
        BrokenCase{"BlankTitle", "KIVHELP 1\n" + Contents + "@topic 10   \n", "has no title", "line 4"},
        BrokenCase{"Twice", "KIVHELP 1\n" + Contents + "@topic 10 A\n@topic 10 B\n", "topic 10 appears twice", "line 5"},
        BrokenCase{"UnknownDirective", "KIVHELP 1\n" + Contents + "@title x\n", "unknown line \"@title\"", "line 4"},
        BrokenCase{"EmptySee", "KIVHELP 1\n" + Contents + "@see\n", "names no topic", "line 4"},
        BrokenCase{"BadLink", "KIVHELP 1\n" + Contents + "@see 10, x\n", "\"x\" is not", "line 4"},
        BrokenCase{"DanglingLink", "KIVHELP 1\n" + Contents + "@see 10\n", "links to topic 10, which is not in the file",
                   "line 4"},
        BrokenCase{"NoContents", "KIVHELP 1\n@topic 10 Editing\ntext\n", "no contents topic (1000)", "KivEdit.Hlp"},
        BrokenCase{"NotUtf8", "KIVHELP 1\n" + Contents + "@topic 10 Ed\xe9t\n", "not UTF-8", "KivEdit.Hlp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpFile, ReadsTopicsTitlesTextsAndLinks) {
    // Mixes what a hand-edited file may hold: a byte order mark, a comment and a blank line ahead
    // of the header, CRLF endings followed by plain LF ones, and spaces around a title.
    const std::string bytes =
        "\xEF\xBB\xBF# a comment before the header\r\n"
        "\r\n"
        "KIVHELP 1\r\n"
        "@topic 1000 Contents\r\n"
        "\r\n"
        "Welcome.\r\n"
        "@topic 10   The editing area  \r\n"
        "# a comment inside a topic\r\n"
        "First line\r\n"
        "\r\n"
        "- an item with a # inside\r\n"
        "\r\n"
        "\r\n"
        "@see 1000, 22 1000\r\n"
        "@topic 22 Überschrift ščť\n"
        "Last\n";
    HelpFile file = HelpFile::parse(QByteArray::fromStdString(bytes), QStringLiteral("h.Hlp"));
    ASSERT_EQ(file.topics().size(), 3u);
    EXPECT_EQ(file.topics()[0].context, 1000);
    EXPECT_EQ(file.topics()[0].text, QStringLiteral("Welcome."));
    const HelpTopic& editing = file.topic(10);
    EXPECT_EQ(editing.title, QStringLiteral("The editing area"));
    // The comment line is gone and the blank lines at the end are dropped, while the blank line
    // between the paragraphs stays. A # inside a line is ordinary text, and CRLF has become a
    // single \n.
    EXPECT_EQ(editing.text, QStringLiteral("First line\n\n- an item with a # inside"));
    // Commas and spaces both separate links, and order and repeats are kept. Topic 22 comes later
    // in the file than this link, so links can be checked only once all topics are read.
    EXPECT_EQ(editing.related, (std::vector<int32_t>{1000, 22, 1000}));
    EXPECT_EQ(file.topic(22).title, QString::fromUtf8("Überschrift ščť"));
    EXPECT_EQ(file.topic(22).text, QStringLiteral("Last"));
    // find() answers an unknown context with null, whereas topic() throws, as the next test shows.
    EXPECT_EQ(file.find(11), nullptr);
}

TEST(HelpFile, MissingTopicNamesTheTopicAndTheFile) {
    HelpFile file = HelpFile::parse(QByteArray::fromStdString("KIVHELP 1\n" + Contents), QStringLiteral("/x/KivEdit.Hlp"));
    try {
        file.topic(530);
        FAIL();
    } catch (const EHelpError& e) {
        EXPECT_STREQ(e.what(), "Help topic 530 is not in the help file");
        EXPECT_EQ(e.detail(), "/x/KivEdit.Hlp");
    }
}

TEST(HelpFile, MissingOrUnreadableFileNamesTheFile) {
    test::TempDir dir;
    const QString missing = dir.qpath("nowhere/KivEdit.Hlp");
    const QString folder = dir.qpath("");
    // Two ways to fail: a path whose folder doesn't exist, and a path that exists but is a folder.
    for (const QString& path : {missing, folder}) {
        try {
            HelpFile::load(path);
            FAIL() << path.toStdString();
        } catch (const EHelpError& e) {
            EXPECT_NE(std::string(e.what()).find("help file"), std::string::npos) << e.what();
            // rfind with position 0 tests for a prefix: the detail must begin with the path, and
            // more may follow it.
            EXPECT_EQ(e.detail().rfind(path.toStdString(), 0), 0u) << e.detail();
        }
    }
}

}  // namespace
}  // namespace kiv
