// A text field as a reader asks it: segments from a table, the runs a reader speaks, and
// the questions at the field's end that Qt's own answer never returned from.
#include "platform/LineEditAccessible.h"
#include "platform/TextSegments.h"

#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// A row gives one text and one offset to all three cutting functions. Spans are half-open and
// adjoin: before ends where at starts and after starts where at ends, so a new row must keep
// before.end == at.start and at.end == after.start.
struct SegmentCase {
    const char* name;
    const char* text;
    int offset;
    QAccessible::TextBoundaryType type;
    TextSpan at, before, after;
};

class Segments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, AreCutAsReadersCutThem) {
    const SegmentCase& c = GetParam();
    // Offsets count QChar units of the decoded text, not UTF-8 bytes: "Šťastný žiak" is 12 units
    // long, and its second word is 8..12.
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(SegmentAt(text, c.offset, c.type), c.at);
    EXPECT_EQ(SegmentBefore(text, c.offset, c.type), c.before);
    EXPECT_EQ(SegmentAfter(text, c.offset, c.type), c.after);
}

void PrintTo(const TextSpan& s, std::ostream* os) {
    *os << s.start << ".." << s.end;
}

constexpr auto Char = QAccessible::CharBoundary;
constexpr auto Word = QAccessible::WordBoundary;
constexpr auto Line = QAccessible::LineBoundary;

// A word takes its trailing blanks, so offsets 1 and 2 in "ab cd" both give 0..3 and the next word
// is 3..5. A word or line asked for at the text's length is the last one, a character there is the
// empty span 5..5, and an offset of 9 in "ab" answers as the end does. Row names become test
// names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Field, Segments,
    ::testing::Values(
        SegmentCase{"WordAtTheEnd", "zzz", 3, Word, {0, 3}, {0, 0}, {3, 3}},
        SegmentCase{"WordAtTheEndAfterBlanks", "ab  ", 4, Word, {0, 4}, {0, 0}, {4, 4}},
        SegmentCase{"WordTakesItsBlanks", "ab cd", 1, Word, {0, 3}, {0, 0}, {3, 5}},
        SegmentCase{"WordFromItsBlank", "ab cd", 2, Word, {0, 3}, {0, 0}, {3, 5}},
        SegmentCase{"LastWord", "Šťastný žiak", 10, Word, {8, 12}, {0, 8}, {12, 12}},
        SegmentCase{"CharAtTheEnd", "ceste", 5, Char, {5, 5}, {4, 5}, {5, 5}},
        SegmentCase{"FirstChar", "ceste", 0, Char, {0, 1}, {0, 0}, {1, 2}},
        SegmentCase{"LineAtTheEnd", "ceste", 5, Line, {0, 5}, {0, 0}, {5, 5}},
        SegmentCase{"OffsetBeyondTheText", "ab", 9, Word, {0, 2}, {0, 0}, {2, 2}},
        SegmentCase{"EmptyText", "", 0, Word, {0, 0}, {0, 0}, {0, 0}}),
    [](const auto& i) { return std::string(i.param.name); });

// Qt caches and owns the interface, so callers must not delete it. Null means the field has no
// accessible object or no text interface.
QAccessibleTextInterface* textOf(QLineEdit& edit) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    return iface ? iface->textInterface() : nullptr;
}

class TextField : public ::testing::Test {
protected:
    // Must run before a test first queries its field, because Qt keeps the interface it made for
    // an object at that first query.
    void SetUp() override { InstallLineEditAccessible(); }
};

TEST_F(TextField, AnswersForTheWordAtItsEndAndSpeaksWholeInOneRun) {
    QLineEdit edit(QStringLiteral("ceste"));
    QAccessibleTextInterface* text = textOf(edit);
    ASSERT_TRUE(text);
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(5, Word, &start, &end), QStringLiteral("ceste"));
    EXPECT_EQ(text->textBeforeOffset(5, QAccessible::SentenceBoundary, &start, &end), QString());
    EXPECT_EQ(text->textAfterOffset(5, Word, &start, &end), QString());
    // An empty answer still sets the end to the text's length, not the -1 put there beforehand.
    EXPECT_EQ(end, 5);
    // The first character, the last one and the position after it must all report the same run.
    for (int offset : {0, 4, 5}) {
        text->attributes(offset, &start, &end);
        EXPECT_EQ(text->text(start, end), QStringLiteral("ceste")) << "attributes at " << offset;
    }
    EXPECT_EQ(text->text(0, -1), QStringLiteral("ceste"));
}

TEST_F(TextField, ReadOnlyReadsAsTextThatCannotChange) {
    QLineEdit edit(QStringLiteral("Source"));
    edit.setReadOnly(true);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_FALSE(iface->state().editable);
    // Both ways a reader can change the text are tried: the editable interface and the value.
    iface->editableTextInterface()->insertText(0, QStringLiteral("x"));
    iface->setText(QAccessible::Value, QStringLiteral("y"));
    EXPECT_EQ(edit.text(), QStringLiteral("Source"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Source"));
}

TEST_F(TextField, EditsAndSelectsThroughTheReader) {
    QLineEdit edit(QStringLiteral("riadok"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    // The end is exclusive: positions 1 and 2 of "riadok" are replaced, and selecting 2..4
    // afterwards gives "Ad".
    iface->editableTextInterface()->replaceText(1, 3, QStringLiteral("IA"));
    EXPECT_EQ(edit.text(), QStringLiteral("rIAdok"));
    iface->textInterface()->setSelection(0, 2, 4);
    int start = -1, end = -1;
    iface->textInterface()->selection(0, &start, &end);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("Ad"));
    EXPECT_EQ(std::pair(start, end), std::pair(2, 4));
}

TEST_F(TextField, HidingItsTextTellsNothingOfIt) {
    QLineEdit edit(QStringLiteral("secret"));
    edit.setEchoMode(QLineEdit::Password);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    int start = -1, end = -1;
    EXPECT_TRUE(iface->state().passwordEdit);
    // The value is empty rather than masked, so not even the length is told.
    EXPECT_EQ(iface->text(QAccessible::Value), QString());
    EXPECT_EQ(iface->textInterface()->textAtOffset(0, Line, &start, &end), QString());
}

}  // namespace
}  // namespace kiv
