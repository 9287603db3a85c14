/*
 * Drives the Find and Replace dialogs of a shown main window through their own fields and buttons,
 * then checks the selection, text, undo steps and notices that result. The fixture loads text with
 * no undo history and a clear modified flag; its find and replace helpers then trigger the menu
 * action, fill in the dialog and click. Both dialogs keep their fields and options while the form
 * lives, so what one step sets is still there for the next. The last two tests use an edit control
 * without a window around it. Positions and lengths count bytes, one for each character.
 */
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "search/SearchDialogs.h"
#include "search/SearchInEdit.h"
#include "ReplaceAllInBuffer.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

class SearchCommands : public testing::Test {
protected:
    SearchCommands() {
        // A fixed notice text lets the tests compare it literally, whatever language the form
        // starts with.
        form.NotFoundText = QStringLiteral("Text not found");
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The undo history and the modified flag are cleared last, after the text is in place. A later
    // undo can then go back no further than this text, and a set flag means that the command under
    // test changed something.
    void setText(const std::string& text, int32_t caret = 0, int32_t length = 0) {
        setTextBytes(*form.EditWnd, text);
        form.EditWnd->setSelStart(caret);
        form.EditWnd->setSelLength(length);
        clearUndoHistory(*form.EditWnd);
        form.EditWnd->setModified(false);
    }
    std::pair<int32_t, int32_t> selection() const { return {form.EditWnd->selStart(), form.EditWnd->selLength()}; }
    std::string text() const { return form.EditWnd->textBytes(); }

    QAction* action(const char* name) { return form.findChild<QAction*>(name); }
    template <typename W>
    W* in(QWidget* dialog, const char* name) {
        // A missing widget is reported but does not stop the test, and the null pointer is
        // returned. Callers use the result at once, so a renamed widget shows up as this failure
        // followed by a crash.
        W* widget = dialog->findChild<W*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void click(QWidget* dialog, const char* button) { QTest::mouseClick(in<QPushButton>(dialog, button), Qt::LeftButton); }

    // Both check boxes are set on each call, so options do not leak from an earlier search. The
    // direction is left alone, which lets a test pick UpRadio first and then call this.
    void find(const QString& what, bool matchCase = false, bool wholeWord = false) {
        action("meFind")->trigger();
        in<QLineEdit>(form.FindDialog, "FindEdit")->setText(what);
        in<QCheckBox>(form.FindDialog, "MatchCaseCheck")->setChecked(matchCase);
        in<QCheckBox>(form.FindDialog, "WholeWordCheck")->setChecked(wholeWord);
        click(form.FindDialog, "FindNextButton");
    }
    // The button name picks the command: FindNextButton, ReplaceButton or ReplaceAllButton. The
    // whole word box is not touched.
    void replace(const QString& what, const QString& with, const char* button, bool matchCase = false) {
        action("meReplace")->trigger();
        in<QLineEdit>(form.ReplaceDialog, "FindEdit")->setText(what);
        in<QLineEdit>(form.ReplaceDialog, "ReplaceEdit")->setText(with);
        in<QCheckBox>(form.ReplaceDialog, "MatchCaseCheck")->setChecked(matchCase);
        click(form.ReplaceDialog, button);
    }

    // Declared before form, so the scripted answers are in place when the window is built and are
    // still there when it is destroyed.
    test::ScriptedPrompts prompts;
    TMainForm form;
};

using Sel = std::pair<int32_t, int32_t>;
using test::ReplaceAllInBuffer;

// Matches do not overlap: in "aaaa" the second search starts at 2, after the first match, and not
// at 1. The third starts at 4, finds nothing and leaves the selection where it was.
TEST_F(SearchCommands, FindSelectsEachMatchInTurnThenShowsTheNotice) {
    setText("aaaa");
    find("aa");
    EXPECT_EQ(selection(), Sel(0, 2));
    click(form.FindDialog, "FindNextButton");
    EXPECT_EQ(selection(), Sel(2, 2));
    EXPECT_TRUE(prompts.notices.isEmpty());
    click(form.FindDialog, "FindNextButton");
    EXPECT_EQ(selection(), Sel(2, 2));
    EXPECT_EQ(prompts.notices, QStringList{"Text not found"});
}

TEST_F(SearchCommands, FindUpwardWithCaseAndWholeWordFromTheDialog) {
    // The literal is split because a hex escape would take the following "a" as another digit. The
    // text is 9 bytes long, so the caret stands at its end and the upward search meets "cd" at 7.
    setText("\xE8" "as ab cd", 9);
    action("meFind")->trigger();
    in<QRadioButton>(form.FindDialog, "UpRadio")->setChecked(true);
    find("cd", false, true);
    EXPECT_EQ(selection(), Sel(7, 2));
    setText("\xE8" "as", 0);
    in<QRadioButton>(form.FindDialog, "DownRadio")->setChecked(true);
    find(QStringLiteral("ČAS"), true);
    // With case matched, capital Č (C8) does not equal the small č (E8) in the text, so this
    // search ends in a notice. The next one ignores case, and the letters outside ASCII must fold
    // too.
    EXPECT_EQ(prompts.notices.size(), 1);
    find(QStringLiteral("ČAS"), false);
    EXPECT_EQ(selection(), Sel(0, 3));
}

TEST_F(SearchCommands, DialogsStartEmptyWithDownAloneAndButtonsNeedAFindText) {
    EXPECT_EQ(form.FindDialog->options(), frDown);
    EXPECT_EQ(form.ReplaceDialog->options(), frDown);
    EXPECT_EQ(form.FindDialog->findText(), "");
    for (const char* button : {"FindNextButton", "ReplaceButton", "ReplaceAllButton"})
        EXPECT_FALSE(in<QPushButton>(form.ReplaceDialog, button)->isEnabled()) << button;
    EXPECT_FALSE(in<QPushButton>(form.FindDialog, "FindNextButton")->isEnabled());
    in<QLineEdit>(form.FindDialog, "FindEdit")->setText("x");
    EXPECT_TRUE(in<QPushButton>(form.FindDialog, "FindNextButton")->isEnabled());
    EXPECT_EQ(in<QLineEdit>(form.FindDialog, "FindEdit")->maxLength(), 255);
    EXPECT_EQ(in<QLineEdit>(form.ReplaceDialog, "ReplaceEdit")->maxLength(), 255);
    // Replace has no upward direction, so its options can hold frDown without a choice being
    // offered.
    EXPECT_FALSE(form.ReplaceDialog->findChild<QRadioButton*>("UpRadio"));
}

TEST_F(SearchCommands, EscClosesAndTheDialogReopensWithItsTextAndOptions) {
    action("meFind")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.FindDialog));
    in<QLineEdit>(form.FindDialog, "FindEdit")->setText(QStringLiteral("mäso"));
    in<QCheckBox>(form.FindDialog, "WholeWordCheck")->setChecked(true);
    QTest::keyClick(form.FindDialog, Qt::Key_Escape);
    EXPECT_FALSE(form.FindDialog->isVisible());
    action("meFind")->trigger();
    EXPECT_TRUE(form.FindDialog->isVisible());
    // findText() returns code page bytes and not UTF-8: ä is the single byte E4.
    EXPECT_EQ(form.FindDialog->findText(), "m\xE4so");
    EXPECT_EQ(form.FindDialog->options(), frDown | frWholeWord);
    EXPECT_EQ(form.ReplaceDialog->findText(), "");  // nothing copies one dialog's text to the other
}

TEST_F(SearchCommands, EachShowingFocusesTheWholeFindTextAndEnterSearches) {
    setText("ab ab");
    for (const char* command : {"meFind", "meReplace"}) {
        action(command)->trigger();
        // The two dialogs are of different classes, so both branches are cast to QDialog to give
        // the expression one type.
        QDialog* dialog = std::string(command) == "meFind" ? static_cast<QDialog*>(form.FindDialog)
                                                          : static_cast<QDialog*>(form.ReplaceDialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)) << command;
        auto* edit = in<QLineEdit>(dialog, "FindEdit");
        edit->setText("ab");
        // Closing from the Cancel button leaves the focus away from the edit, so the next showing
        // has to bring it back.
        in<QPushButton>(dialog, "CancelButton")->setFocus();
        QTest::keyClick(in<QPushButton>(dialog, "CancelButton"), Qt::Key_Space);
        EXPECT_FALSE(dialog->isVisible()) << command;

        action(command)->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)) << command;
        // The focus may arrive only after the window is active, so this waits for it before
        // looking at the selected text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; })) << command;
        EXPECT_EQ(edit->selectedText(), "ab") << command;
        // From position 1 in "ab ab" the next match is at 3. Finding (3, 2) shows that Enter
        // searched from the caret and not from the start of the text.
        form.EditWnd->setSelStart(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << command;
        EXPECT_EQ(selection(), Sel(3, 2)) << command;
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
}

TEST_F(SearchCommands, AfterTheNoticeTheDialogThatSearchedHasTheKeyboardAgain) {
    setText("abc");
    // The hook runs while the notice is up and hands activation to the main window. Without it the
    // dialog might keep the keyboard anyway, and the checks below would prove nothing.
    prompts.duringNotice = [this] {
        form.activateWindow();  // as the notice box does when it closes over the main window
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    };
    find("x");
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_EQ(prompts.lastNoticeParent, form.FindDialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.FindDialog));

    replace("x", "y", "ReplaceButton");
    ASSERT_EQ(prompts.notices.size(), 2);
    EXPECT_EQ(prompts.lastNoticeParent, form.ReplaceDialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.ReplaceDialog));
}

TEST_F(SearchCommands, FindTextTakesNoCharacterOutsideTheCodePage) {
    QLineEdit* edit = in<QLineEdit>(form.FindDialog, "FindEdit");
    edit->setFocus();
    QTest::keyClicks(edit, "ab");
    // These letters are sent as text with an unknown key, since they have no key code that
    // keyClicks could use. U+4E2D has no byte in the code page and is dropped, while č is kept as
    // E8.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(QChar(0x4E2D)), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("č"), Qt::NoModifier);
    EXPECT_EQ(form.FindDialog->findText(), "ab\xE8");
}

TEST_F(SearchCommands, FindNextBeforeAFindDoesNothingAndAfterItShowsTheDialogWithoutSearching) {
    setText("ab ab", 0);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_FALSE(action("meFindNext")->isEnabled());
    QTest::keyClick(&form, Qt::Key_F3);
    EXPECT_FALSE(form.FindDialog->isVisible());
    find("ab");
    EXPECT_EQ(selection(), Sel(0, 2));
    EXPECT_TRUE(action("meFindNext")->isEnabled());
    form.FindDialog->close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F3);
    EXPECT_TRUE(form.FindDialog->isVisible());
    // A search would have moved the selection to (3, 2). It stays on the first match, so F3 only
    // brought the dialog back.
    EXPECT_EQ(selection(), Sel(0, 2));
}

TEST_F(SearchCommands, ReplaceDialogsFindNextSearchesWithItsOwnText) {
    setText("one two one");
    find("one");
    replace("two", "", "FindNextButton");
    // "two" is at 4. Had the text of the Find dialog been used, the selection would be the second
    // "one" at 8.
    EXPECT_EQ(selection(), Sel(4, 3));
}

TEST_F(SearchCommands, ReplaceTakesTheSelectionEqualUpToCaseThenSelectsTheNext) {
    setText("ABC abc", 0, 3);
    // Match case is on, yet the selected "ABC" is replaced by the text for "abc": the check of the
    // selection ignores case, and the option governs only the search for the next match. After the
    // replacement that match starts at 2.
    replace("abc", "x", "ReplaceButton", true);
    EXPECT_EQ(text(), "x abc");
    EXPECT_EQ(selection(), Sel(2, 3));
    EXPECT_TRUE(form.EditWnd->isModified());
    EXPECT_TRUE(prompts.notices.isEmpty());
    click(form.ReplaceDialog, "ReplaceButton");
    EXPECT_EQ(text(), "x x");
    EXPECT_EQ(prompts.notices, QStringList{"Text not found"});
    // Each click on Replace is its own undo step, so one undo brings back only the second "abc".
    form.EditWnd->undo();
    EXPECT_EQ(text(), "x abc");
}

TEST_F(SearchCommands, ReplaceWithADifferentSelectionOnlySelectsTheNextMatch) {
    setText("ab ab", 0, 1);
    replace("ab", "x", "ReplaceButton");
    EXPECT_EQ(text(), "ab ab");
    // The selected "a" is not the whole find text, so nothing is replaced. The search goes on
    // after the selection, at 1, and so passes over the "ab" at 0 and finds the one at 3.
    EXPECT_EQ(selection(), Sel(3, 2));
    EXPECT_FALSE(form.EditWnd->isModified());
}

TEST_F(SearchCommands, ReplaceAllWithTheFindTextInTheReplacementIsOneUndoStepAndShowsNoNotice) {
    setText("aaa");
    QSignalSpy changed(form.EditWnd, &EditControl::contentChanged);
    replace("a", "aa", "ReplaceAllButton");
    // Each of the three letters is replaced once, giving six. The inserted text is not searched
    // again; if it were, the replacement would never end.
    EXPECT_EQ(text(), "aaaaaa");
    EXPECT_EQ(selection(), Sel(6, 0));
    EXPECT_TRUE(form.EditWnd->isModified());
    EXPECT_TRUE(prompts.notices.isEmpty());
    // The signal may come during the call or later from the event loop, so either is accepted.
    EXPECT_TRUE(changed.count() > 0 || changed.wait(1000));
    form.EditWnd->undo();
    EXPECT_EQ(text(), "aaa");
    EXPECT_FALSE(form.EditWnd->isModified());
    replace("zz", "y", "ReplaceAllButton");
    EXPECT_TRUE(prompts.notices.isEmpty());
}

TEST_F(SearchCommands, ReplaceAllFromTheMiddleLeavesTheOccurrencesBeforeIt) {
    // Position 5 is inside the second "cat", which starts at 4, so the first whole match after the
    // caret is at 8. Only the third and fourth words change, and the caret ends after the last
    // one, at 15.
    setText("cat cat cat cat", 5);
    replace("CAT", "dog", "ReplaceAllButton");
    EXPECT_EQ(text(), "cat cat dog dog");
    EXPECT_EQ(selection(), Sel(15, 0));
}

TEST_F(SearchCommands, TheDialogMovesOffTheMatchItSelects) {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "line\n";
    setText(lines + "target", static_cast<int32_t>(lines.size()));
    auto caretOnScreen = [this] {
        // The added two pixels move the point from the corner of the character to its inside, so
        // that it is clearly covered or not covered by the dialog.
        const QPoint at = form.EditWnd->characterRect(form.EditWnd->selStart()).topLeft();
        return form.EditWnd->viewport()->mapToGlobal(at) + QPoint(2, 2);
    };
    // The screen position is taken while the caret is still at the target. The dialog is then
    // placed over it, and the caret goes back to 0 so that the downward search has the target
    // ahead of it.
    const QPoint target = caretOnScreen();
    action("meFind")->trigger();
    form.FindDialog->move(target - QPoint(20, 20));
    ASSERT_TRUE(form.FindDialog->frameGeometry().contains(target));
    in<QLineEdit>(form.FindDialog, "FindEdit")->setText("target");
    form.EditWnd->setSelStart(0);
    click(form.FindDialog, "FindNextButton");
    ASSERT_EQ(selection(), Sel(static_cast<int32_t>(lines.size()), 6));
    // The text must not have scrolled. Otherwise the target could have come out from under a
    // dialog that stayed where it was.
    EXPECT_EQ(caretOnScreen(), target);
    EXPECT_FALSE(form.FindDialog->frameGeometry().contains(target));
}

TEST(ReplaceAllInEdit, GivesTheTextAndCaretOfReplaceAllOnTheBuffer) {
    EditControl edit;
    std::string text;
    // Each round adds 8 bytes, 7 fixed ones and a counter byte, for 24000 in all. The counter runs
    // through all 256 values, so NUL and line break bytes also occur in odd places.
    for (int i = 0; i < 3000; ++i) text += std::string("\xE8" "ap\r\n\x8A ", 7) + static_cast<char>(i % 256);
    struct Case {
        std::string find, with;
        int32_t caret;
    } cases[] = {{"\xC8" "A", "\x9A\xFF-", 0}, {"p\r\n", "", 5}, {"\x8A", "\x8A\x8A\0", 100}, {"zz", "y", 0}};
    for (const Case& c : cases) {
        setTextBytes(edit, text);
        edit.setSelStart(c.caret);
        // The buffer version is the reference. It describes the whole result as one range to
        // exchange, or gives nothing when there is no match, as for "zz"; then the count is 0 and
        // text and caret must stay as they were.
        auto expected = ReplaceAllInBuffer(text, c.caret, 0, c.find, c.with, frDown);
        EXPECT_EQ(ReplaceAllInEdit(edit, c.find, c.with, frDown | frReplaceAll), expected ? expected->count : 0);
        std::string after = text;
        int32_t caret = c.caret;
        if (expected) {
            after.replace(expected->start, expected->length, expected->replacement);
            caret = expected->start + static_cast<int32_t>(expected->replacement.size());
        }
        EXPECT_EQ(edit.textBytes(), after) << c.find;
        EXPECT_EQ(edit.selStart(), caret) << c.find;
    }
}

TEST(EditControlReplaceRange, ReplacesCharactersAsOneUndoStepWithTheCaretAfter) {
    EditControl edit;
    // The length is given because the text holds a NUL, at which a plain literal would end.
    const std::string before("\xE8" "a\r\n\0s\xFF", 7);
    setTextBytes(edit, before);
    clearUndoHistory(edit);
    edit.setModified(false);
    edit.setSelStart(6);
    // Four bytes from position 1 ("a", CR, LF, NUL) give way to three, so 7 bytes become 6 and the
    // caret lands at 1 + 3 = 4, although it stood at 6 before.
    edit.replaceRange(1, 4, std::string("\x8A\0\n", 3));
    EXPECT_EQ(edit.textBytes(), std::string("\xE8\x8A\0\ns\xFF", 6));
    EXPECT_EQ(edit.selStart(), 4);
    EXPECT_EQ(edit.selLength(), 0);
    EXPECT_TRUE(edit.isModified());
    edit.undo();
    EXPECT_EQ(edit.textBytes(), before);
    EXPECT_FALSE(edit.isModified());
}

}  // namespace
}  // namespace kiv
