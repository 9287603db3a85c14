/*
 * Checks the string helpers that turn a path into a folder, a window caption, a working copy's
 * name or an entry of the recent list, and that build a path from the command line. They work on
 * names alone, so no file has to exist. Folder and caption, and likewise the command line, are
 * tested from tables: each row is handed to one parameterized test, and its first field becomes
 * the test's name. The recent list is one sequence instead, where each step relies on the order
 * the previous one left.
 */
#include "document/DocumentNames.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The strings are UTF-8 and are converted with fromUtf8 at the comparison, which the ž in one row
// needs. The name may hold only letters and digits and must be unique, as googletest builds the
// test's name from it.
struct NameCase {
    const char* name;
    const char* path;
    const char* folder;
    const char* caption;
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, FolderAndCaption) {
    const NameCase& c = GetParam();
    EXPECT_EQ(FolderPart(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder));
    EXPECT_EQ(MakeCaption(QStringLiteral("Editor 8859-2"), QString::fromUtf8(c.path)), QString::fromUtf8(c.caption));
}

// The last slash divides the path and stays with the folder: "sub/dir/ž.txt~" gives "sub/dir/" and
// "ž.txt~". Without a slash the folder is empty; with nothing after it the caption ends in its
// separator.
INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    ::testing::Values(NameCase{"WorkingCopy", "/data/list.txt~", "/data/", "Editor 8859-2 - list.txt~"},
                      NameCase{"Untitled", "New file", "", "Editor 8859-2 - New file"},
                      NameCase{"Empty", "", "", "Editor 8859-2 - "},
                      NameCase{"Root", "/a", "/", "Editor 8859-2 - a"},
                      NameCase{"Relative", "sub/dir/ž.txt~", "sub/dir/", "Editor 8859-2 - ž.txt~"},
                      NameCase{"TrailingSlash", "/srv/", "/srv/", "Editor 8859-2 - "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentList, NewestFirstNoDuplicatesAtMostNine) {
    QStringList list;
    AddRecentName(list, "a~");
    AddRecentName(list, "b~");
    AddRecentName(list, "a~");  // already there: keeps its place
    EXPECT_EQ(list, (QStringList{"b~", "a~"}));
    AddRecentName(list, "A~");  // comparison is case-sensitive
    EXPECT_EQ(list.first(), "A~");
    // Three names are in the list already, so ten more make 13 and the four oldest drop out: "a~",
    // "b~", "A~" and "0". That leaves "9" down to "1".
    for (int i = 0; i < 10; ++i) AddRecentName(list, QString::number(i));
    EXPECT_EQ(list.size(), 9);
    EXPECT_EQ(list.first(), "9");
    EXPECT_EQ(list.last(), "1");
}

struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    const char* path;
};

class CommandLine : public ::testing::TestWithParam<ArgumentsCase> {};

// Joining comes before trimming: "  " and "" become three blanks, which trim to nothing, while
// blanks inside an argument stay as they are.
TEST_P(CommandLine, JoinsArgumentsWithSingleBlanksAndTrims) {
    EXPECT_EQ(PathFromArguments(GetParam().arguments), QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(ArgumentsCase{"None", {}, ""}, ArgumentsCase{"One", {"/a/b.txt"}, "/a/b.txt"},
                      ArgumentsCase{"SplitAtBlank", {"/My", "Documents/a.txt"}, "/My Documents/a.txt"},
                      ArgumentsCase{"InnerBlanksKept", {"/a  b.txt"}, "/a  b.txt"},
                      ArgumentsCase{"OuterBlanksAndControlsTrimmed", {" \t/x.txt\n", " "}, "/x.txt"},
                      ArgumentsCase{"OnlyBlanks", {"  ", ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingCopy, AppendsAndStripsOneTilde) {
    EXPECT_EQ(WorkingCopyName("/srv/report.txt"), "/srv/report.txt~");
    EXPECT_EQ(SourceOfWorkingCopy("/srv/report.txt~"), "/srv/report.txt");
    EXPECT_EQ(SourceOfWorkingCopy("/srv/x~~"), "/srv/x~");
    // A name without a tilde comes back unchanged.
    EXPECT_EQ(SourceOfWorkingCopy("/srv/plain"), "/srv/plain");
}

}  // namespace
}  // namespace kiv
