/*
 * Checks what an accessibility client gets from the edit control, by calling Qt's accessible
 * interfaces and comparing the answers with the control's own bytes. All tests but the last start
 * from a Fixture, which loads one Windows-1250 text and fetches the interface; the expected
 * offsets count characters, one for each byte of that text. The caret, selection and edit tests
 * write through the interface and read the result back from the control. The last test goes the
 * other way: it edits the control directly and records the events that come out.
 */
#include "editcontrol/EditAccessible.h"
#include "editcontrol/EditControlForTests.h"
#include "ControlText.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>

#include <gtest/gtest.h>

#include <vector>

namespace kiv {
namespace {

// "Šťastný žiak" in Windows-1250, two line-end forms, and a byte with no character of
// its own (0x81), which crosses as U+0081.
const std::string kText = "\x8A\x9D" "astn\xFD \x9E" "iak\r\nriadok \x81 dva\nkoniec";

// The text goes in before the interface is fetched. Both pointers stay null when Qt has no
// accessible object for the widget, so a test has to check the one it uses before going through
// it. Qt's accessibility cache owns the interface, so nothing here deletes it.
struct Fixture {
    EditControl edit;
    QAccessibleInterface* object = nullptr;
    QAccessibleTextInterface* text = nullptr;
    Fixture() {
        setTextBytes(edit, kText);
        object = QAccessible::queryAccessibleInterface(edit.focusProxy());  // the widget that has the focus
        text = object ? object->textInterface() : nullptr;
    }
};

TEST(EditAccessible, IsAnEditableTextWithTheDocumentAsUnicode) {
    Fixture f;
    ASSERT_NE(f.text, nullptr);
    EXPECT_EQ(f.object->role(), QAccessible::EditableText);
    EXPECT_NE(f.object->editableTextInterface(), nullptr);
    EXPECT_TRUE(f.object->state().multiLine);
    // One character for each byte, 33 in all: CR and LF count separately, and 0x81 is counted
    // although the code page gives it no character.
    EXPECT_EQ(f.text->characterCount(), static_cast<int>(kText.size()));
    EXPECT_EQ(f.text->text(0, 12), QStringLiteral("Šťastný žiak"));
    // The first line with its CRLF takes offsets 0 to 13 and "riadok " takes 14 to 20, so 0x81
    // stands at 21. The last line starts at 27, and an end of -1 asks for everything up to the end
    // of the text.
    EXPECT_EQ(f.text->text(21, 22), QString(QChar(0x81)));
    EXPECT_EQ(f.text->text(27, -1), QStringLiteral("koniec"));
}

TEST(EditAccessible, IsNamedAsTheControlSays) {
    Fixture f;
    ASSERT_NE(f.object, nullptr);
    // The title is set on the outer control but read from the object of its focus proxy, so it has
    // to cross from one widget to the other. It is set after the object was fetched, so a name
    // fixed at the fetch would fail here.
    f.edit.setAccessibleTitle(QStringLiteral("Editor 8859-2 - doc.txt"));
    EXPECT_EQ(f.object->text(QAccessible::Name), QStringLiteral("Editor 8859-2 - doc.txt"));
}

// One offset and boundary type, with the piece that holds the offset and the pieces on either side
// of it. The start is in characters of the document, while the strings are UTF-8, where U+0081 is
// written as C2 81. An empty string means there is no such piece.
struct BoundaryCase {
    const char* name;
    int offset;
    QAccessible::TextBoundaryType type;
    const char* at;      // UTF-8
    int start;
    const char* before;
    const char* after;
};

class EditAccessibleBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(EditAccessibleBoundaries, AnswerFromTheLineConcerned) {
    const BoundaryCase& c = GetParam();
    Fixture f;
    ASSERT_NE(f.text, nullptr);
    // The -1 values are no valid answer, so a call that leaves the offsets unset is caught. They
    // are compared before the before and after calls, which get the same two variables.
    int start = -1, end = -1;
    const QString at = f.text->textAtOffset(c.offset, c.type, &start, &end);
    EXPECT_EQ(at, QString::fromUtf8(c.at));
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.start + at.size());
    EXPECT_EQ(f.text->textBeforeOffset(c.offset, c.type, &start, &end), QString::fromUtf8(c.before));
    EXPECT_EQ(f.text->textAfterOffset(c.offset, c.type, &start, &end), QString::fromUtf8(c.after));
}

// Offset 33 is just past the last character: the character there is empty, but the word there is
// still "koniec", from 27. CR and LF are two characters, yet they end one line together. The word
// at 14 takes in U+0081 and the blanks around it, so the next word starts at 23. GoogleTest builds
// the test names from the name field, which must therefore be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditAccessibleBoundaries,
    ::testing::Values(
        BoundaryCase{"FirstCharacter", 0, QAccessible::CharBoundary, "Š", 0, "", "ť"},
        BoundaryCase{"CarriageReturn", 12, QAccessible::CharBoundary, "\r", 12, "k", "\n"},
        BoundaryCase{"PastTheEnd", 33, QAccessible::CharBoundary, "", 33, "c", ""},
        BoundaryCase{"FirstLineWithCrLf", 3, QAccessible::LineBoundary, "Šťastný žiak\r\n", 0, "", "riadok \xC2\x81 dva\n"},
        BoundaryCase{"LastLineWithoutEnd", 30, QAccessible::LineBoundary, "koniec", 27, "riadok \xC2\x81 dva\n", ""},
        // A word runs to the next word's start: its blanks (and its line's end) with it.
        BoundaryCase{"FirstWord", 0, QAccessible::WordBoundary, "Šťastný ", 0, "", "žiak\r\n"},
        BoundaryCase{"WordFromItsBlank", 7, QAccessible::WordBoundary, "Šťastný ", 0, "", "žiak\r\n"},
        BoundaryCase{"WordAtLineEnd", 9, QAccessible::WordBoundary, "žiak\r\n", 8, "Šťastný ", "riadok \xC2\x81 "},
        BoundaryCase{"WordAtLineStart", 14, QAccessible::WordBoundary, "riadok \xC2\x81 ", 14, "žiak\r\n", "dva\n"},
        BoundaryCase{"LastWord", 33, QAccessible::WordBoundary, "koniec", 27, "dva\n", ""},
        BoundaryCase{"ParagraphIsTheLine", 16, QAccessible::ParagraphBoundary, "riadok \xC2\x81 dva\n", 14,
                     "Šťastný žiak\r\n", "koniec"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(EditAccessible, CaretAndSelectionAreTheControls) {
    Fixture f;
    ASSERT_NE(f.text, nullptr);
    f.text->setCursorPosition(16);
    EXPECT_EQ(f.edit.caretPosition(), 16);
    EXPECT_EQ(f.text->cursorPosition(), 16);
    EXPECT_EQ(f.text->selectionCount(), 0);
    f.text->setSelection(0, 8, 12);
    int start = -1, end = -1;
    f.text->selection(0, &start, &end);
    EXPECT_EQ(f.text->selectionCount(), 1);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(8, 12));
    EXPECT_EQ(f.edit.selTextBytes(), "\x9E" "iak");
    // Dropping the selection 8 to 12 keeps the caret at its end, 12, and does not send it back to
    // the 16 it had before.
    f.text->removeSelection(0);
    EXPECT_EQ(f.text->selectionCount(), 0);
    EXPECT_EQ(f.text->cursorPosition(), 12);
    f.text->setCursorPosition(1000);  // clamped to the end
    EXPECT_EQ(f.text->cursorPosition(), static_cast<int>(kText.size()));
}

TEST(EditAccessible, EditsGoInAsWindows1250) {
    Fixture f;
    auto* editable = f.object ? f.object->editableTextInterface() : nullptr;
    ASSERT_NE(editable, nullptr);
    // The offsets of each call are those the call before it left behind. "žiak" gives way to five
    // characters, with ? for the arrow; Ť then moves everything up by one, so that 1 to 3 now
    // covers the old Š and ť.
    editable->replaceText(8, 12, QStringLiteral("ľad€→"));  // → has no Windows-1250 form
    editable->insertText(0, QStringLiteral("Ť"));
    editable->deleteText(1, 3);
    EXPECT_EQ(f.edit.textBytes(), "\x8D" "astn\xFD \xBE" "ad\x80?\r\nriadok \x81 dva\nkoniec");
    EXPECT_TRUE(f.edit.isModified());
}

// One insertion or removal as it was announced, copied out of the event so that the comparison at
// the end does not need the event object.
struct Heard {
    QAccessible::Event type;
    int position;
    QString text;
};

TEST(EditAccessible, EditsAreToldWithTheChangeOnly) {
    EditControl edit;
    std::vector<Heard> heard;
    EditAccessible::announceChanges(&edit, {[] { return true; }, [&heard](QAccessibleEvent* event) {
                                                 // Only pure insert and remove events are recorded. A
                                                 // replacement told as one text update event would
                                                 // match neither cast and leave the list too short.
                                                 if (auto* e = dynamic_cast<QAccessibleTextInsertEvent*>(event))
                                                     heard.push_back({event->type(), e->changePosition(), e->textInserted()});
                                                 if (auto* e = dynamic_cast<QAccessibleTextRemoveEvent*>(event))
                                                     heard.push_back({event->type(), e->changePosition(), e->textRemoved()});
                                             }});

    test::loadText(edit, kText);  // a new document: not an edit
    edit.setSelStart(14);
    edit.replaceSel("\xBE\r\n");
    edit.undo();
    edit.replaceRange(8, 4, "x");
    edit.clearAll();
    edit.replaceSel("a");

    // The undo is told as the removal of the same three characters, and replaceRange as a removal
    // followed by an insertion, both at 8. Loading and clearAll add no entry; the last insertion
    // at 0 shows that clearAll left the caret at the start.
    const std::vector<Heard> expected = {
        {QAccessible::TextInserted, 14, QStringLiteral("ľ\r\n")},
        {QAccessible::TextRemoved, 14, QStringLiteral("ľ\r\n")},
        {QAccessible::TextRemoved, 8, QStringLiteral("žiak")},
        {QAccessible::TextInserted, 8, QStringLiteral("x")},
        {QAccessible::TextInserted, 0, QStringLiteral("a")},
    };
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heard[i].type, expected[i].type) << i;
        EXPECT_EQ(heard[i].position, expected[i].position) << i;
        EXPECT_EQ(heard[i].text, expected[i].text) << i;
    }
}

}  // namespace
}  // namespace kiv
