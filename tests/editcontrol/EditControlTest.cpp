/*
 * Tests the edit control from loading a text to saving it, with the text given and compared as
 * Windows-1250 bytes. Positions and lengths count one for each of those bytes, although a
 * character may take two or three bytes inside the control. Tests that scroll or send keys and
 * mouse events show the control first, and those that wait for a signal create the spy before the
 * action that should raise it. A load through TextLoad takes effect at commit(), which the failed
 * load test leaves out on purpose.
 */
#include "editcontrol/EditControlForTests.h"
#include "ControlText.h"
#include "TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::allBytes;
using test::loadText;
using test::savedText;
using test::TempDir;

TEST(EditControl, LoadAndSaveKeepEveryByteAndLineEnd) {
    // Strings that hold a NUL are built with an explicit length, since the constructor without one
    // would stop at the NUL. The last case counts 20: ten characters, the NUL, seven more and the
    // CRLF.
    const std::string cases[] = {
        "",
        allBytes(),
        std::string("\0\0\0", 3),
        "crlf\r\nlf\nlone cr\rmixed\r\r\n\n\r",
        std::string("text with \0 inside\r\n", 20) + allBytes() + allBytes(),
    };
    for (const std::string& bytes : cases) {
        EditControl edit;
        loadText(edit, bytes);
        EXPECT_EQ(edit.textLength(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(edit.textBytes(), bytes);
        EXPECT_FALSE(edit.isModified());
        EXPECT_EQ(savedText(edit), bytes);
    }
}

TEST(EditControl, EachLoadAndClearStartsAtTheTopLeft) {
    std::string wide;
    for (int line = 0; line < 200; ++line) wide += std::string(300, 'x') + "\n";
    EditControl edit;
    // With wrapping on, the long lines would be folded to the window and there would be nothing to
    // scroll sideways.
    edit.setWordWrap(false);
    edit.resize(300, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    for (bool clear : {false, true}) {
        loadText(edit, wide);
        scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 100UL);
        scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 900UL);
        QApplication::processEvents();
        // Makes sure the sideways scroll took hold; otherwise the zero expected below would prove
        // nothing.
        ASSERT_EQ(scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 900);
        if (clear)
            edit.clearAll();
        else
            loadText(edit, "ab\n");
        EXPECT_EQ(scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0) << clear;
        EXPECT_EQ(scintillaForTests(edit).SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0) << clear;
    }
}

TEST(EditControl, FailedLoadKeepsThePreviousText) {
    EditControl edit;
    loadText(edit, "kept");
    {
        // 64 is only the size announced for the load. The 14 bytes added must not show in the
        // control, because the scope ends and destroys the load before any commit().
        TextLoad load(edit, 64);
        load.add("half of a new ", 14);
        // The reading failed: the load ends without commit().
    }
    EXPECT_EQ(edit.textBytes(), "kept");
    EXPECT_FALSE(edit.isModified());
}

// The document is made for the estimated size, its pages made ahead on a second thread; a
// text that outgrows the estimate moves to a bigger room in the middle of the load.
TEST(EditControl, ATextBiggerThanItsEstimateArrivesWhole) {
    std::string text;
    // The literal is split after \x9d because a hex escape takes in every hex digit that follows
    // it, and the a of "astn" is one.
    for (int i = 0; text.size() < (16u << 20); ++i) text += std::to_string(i) + " \x9a\x9d" "astn\xfd riadok\r\n";
    EditControl edit;
    {
        TextLoad load(edit, 9 << 20);
        // The announced size is 9 MiB but at least 16 MiB arrive, in pieces of 1 MiB with a
        // shorter one at the end, so the estimate is passed while pieces are still coming.
        for (size_t at = 0; at < text.size(); at += 1 << 20) load.add(text.data() + at, std::min<size_t>(1 << 20, text.size() - at));
        load.commit();
    }
    // Compared as a plain truth value, so that a failure does not print two texts of 16 MiB.
    EXPECT_TRUE(edit.textBytes() == text);
}

// The majority decides, not the first or last line end: two CRLF against one LF give CrLf, two LF
// against one CRLF give Lf. A text without line ends falls back to Lf.
TEST(EditControl, EnterInsertsTheLineEndTheFileUsesMost) {
    struct Case {
        std::string text;
        EditControl::LineEnd mode;
    } cases[] = {{"a\r\nb\r\nc\n", EditControl::LineEnd::CrLf},
                 {"a\nb\nc\r\n", EditControl::LineEnd::Lf},
                 {"a\rb\rc", EditControl::LineEnd::Cr},
                 {"no line end", EditControl::LineEnd::Lf}};
    for (const Case& c : cases) {
        EditControl edit;
        loadText(edit, c.text);
        EXPECT_EQ(lineEnd(edit), c.mode) << c.text;
    }
}

TEST(EditControl, PositionsDeepInALongLineCountCharacters) {
    EditControl edit;
    std::string text = "first\r\n";
    // Each three characters take 2, 3 and 1 bytes in UTF-8, so character and byte offsets drift
    // apart along the line: character 4100 starts at UTF-8 byte 8193. The long line fills 7 to
    // 5006, its LF is at 5007 and the next line starts at 5008, so the offsets tested cover both
    // ends of it.
    for (int i = 0; i < 5000; ++i) text += (i % 3 == 0) ? "\x9A" : (i % 3 == 1) ? "\x80" : "a";
    text += "\nlast";
    setTextBytes(edit, text);
    EXPECT_EQ(edit.textLength(), static_cast<int32_t>(text.size()));
    for (int32_t at : {7, 4100, 4103, 5006, 5007, 5008}) {
        edit.setSelStart(at);
        edit.setSelLength(1);
        EXPECT_EQ(edit.selStart(), at);
        EXPECT_EQ(edit.selTextBytes(), text.substr(static_cast<size_t>(at), 1)) << at;
    }
}

TEST(EditControl, PositionsCountCharactersNotUtf8Bytes) {
    EditControl edit;
    // š, ť and ž take two bytes in UTF-8, € three; CRLF counts as two characters.
    setTextBytes(edit, "\x9A\x9D\x9E\r\n\x80xyz");
    // Nine characters, but 14 bytes in UTF-8. The x at position 6 is at UTF-8 byte 11, so a byte
    // offset passed through by mistake would select something else.
    EXPECT_EQ(edit.textLength(), 9);
    edit.setSelStart(6);
    edit.setSelLength(2);
    EXPECT_EQ(edit.selStart(), 6);
    EXPECT_EQ(edit.selLength(), 2);
    EXPECT_EQ(edit.selTextBytes(), "xy");
    edit.setSelStart(1);
    edit.setSelLength(4);
    EXPECT_EQ(edit.selTextBytes(), "\x9D\x9E\r\n");
}

TEST(EditControl, ReplaceSelectionLeavesCaretAfterTextAndSetsModified) {
    EditControl edit;
    setTextBytes(edit, "abcdef");
    // Cleared here so that the modified flag seen at the end can only come from the replacement.
    edit.setModified(false);
    edit.setSelStart(1);
    edit.setSelLength(3);
    edit.replaceSel(std::string("\x8A\0Z", 3));
    EXPECT_EQ(edit.textBytes(), std::string("a\x8A\0Zef", 6));
    // The three new characters, NUL included, start at 1, so the caret lands at 4. The single undo
    // below must bring back "bcd" as well as take the new text out, so both halves of the
    // replacement are one undo step.
    EXPECT_EQ(edit.selStart(), 4);
    EXPECT_EQ(edit.selLength(), 0);
    EXPECT_TRUE(edit.isModified());
    edit.undo();
    EXPECT_EQ(edit.textBytes(), "abcdef");
}

TEST(EditControl, PasteKeepsTextInsideTheCodePageAndSaysSo) {
    EditControl edit;
    QSignalSpy replaced(&edit, &EditControl::charactersReplaced);
    QApplication::clipboard()->setText(QString::fromUtf8("š\r\nЖ€"));
    edit.paste();
    EXPECT_EQ(edit.textBytes(), "\x9A\r\n?\x80");
    // One signal for the whole paste, carrying the number of characters replaced: only Ж has no
    // Windows-1250 form, while š and € have one.
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.first().first().value<qsizetype>(), 1);
}

TEST(EditControl, TypedForeignCharacterBecomesQuestionMark) {
    EditControl edit;
    edit.show();
    // The character travels in the event's text, so no keyboard layout with that key is needed.
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString::fromUtf8("ž"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString::fromUtf8("Ж"), Qt::NoModifier);
    EXPECT_EQ(edit.textBytes(), "\x9E?");
    EXPECT_TRUE(edit.isModified());
}

TEST(EditControl, ARightClickOnTheTextAsksTheControlForItsMenu) {
    EditControl edit;
    edit.setContextMenuPolicy(Qt::CustomContextMenu);
    edit.resize(300, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy asked(&edit, &QWidget::customContextMenuRequested);
    const QPoint inText(20, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inText, edit.viewport()->mapToGlobal(inText));
    QApplication::sendEvent(edit.viewport(), &click);
    ASSERT_EQ(asked.size(), 1);
    // The click is given in the viewport's coordinates, but the signal comes from the control and
    // must use the control's own, which differ by the viewport's offset inside it.
    EXPECT_EQ(asked.at(0).at(0).toPoint(), edit.viewport()->mapTo(&edit, inText));
}

TEST(EditControl, ChangeAndSelectionNotificationsFire) {
    EditControl edit;
    edit.show();
    QSignalSpy changed(&edit, &EditControl::contentChanged);
    QSignalSpy moved(&edit, &EditControl::selectionMoved);
    QTest::keyClicks(&edit, "ab");
    // Lets notifications that wait in the event loop arrive before they are counted. At least one
    // is asked for, since how many signals an action raises is not fixed here.
    QApplication::processEvents();
    EXPECT_GE(changed.count(), 1);
    edit.setSelStart(0);
    edit.setSelLength(1);
    QApplication::processEvents();
    EXPECT_GE(moved.count(), 1);
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(EditControl, ChunkBoundariesInsideMultiByteCharactersKeepEveryByte) {
    // Over 3 MiB in one line, mostly letters that take two or three bytes inside the
    // control, so that the load's and the save's 1 MiB pieces end inside characters.
    std::string bytes;
    // Seven rounds give 20 bytes in Windows-1250 and 41 in UTF-8. As 41 does not divide 1 MiB
    // evenly, a cut after the first 1 MiB of UTF-8 falls one byte into a euro sign, and one after
    // 2 MiB falls two bytes into another.
    for (int i = 0; bytes.size() < (3u << 20) + 17; ++i) bytes += (i % 7 == 0) ? "\x80\x9A" : "\x8A\xE8\x9E";
    EditControl edit;
    loadText(edit, bytes);
    EXPECT_EQ(edit.textLength(), static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(test::sameBytes(savedText(edit), bytes));
}

}  // namespace
}  // namespace kiv
