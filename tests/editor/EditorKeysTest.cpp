// The keys of the main window and its edit control, pressed as a keyboard user would.
#include "editor/Main.h"
#include "editcontrol/EditControlForTests.h"
#include "ScriptedPrompts.h"
#include "ui_Main.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QClipboard>
#include <QMap>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

class EditorKeys : public ::testing::Test {
protected:
    // Key presses need an active window and a focused control, so both are set up before each test
    // body. The check is an EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    EditorKeys() {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        form.EditWnd->setFocus();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form.EditWnd, static_cast<Qt::Key>(key), modifiers);
    }
    void setText(const std::string& text, int32_t caret) {
        setTextBytes(*form.EditWnd, text);
        form.EditWnd->setSelStart(caret);
        // Lets queued work that follows the new text and caret finish before a key is pressed.
        QApplication::processEvents();
    }

    test::ScriptedPrompts prompts;
    TMainForm form;
};

TEST_F(EditorKeys, PasteKeyWorksRightAfterTheClipboardFills) {
    QApplication::clipboard()->clear();
    setText("ab", 1);
    // Confirms that the Paste entry really starts out disabled, or the key press below would prove
    // nothing.
    ASSERT_FALSE(form.ui().mePaste->isEnabled());

    QApplication::clipboard()->setText("X");  // copied in another program
    // No events are processed by the test between filling the clipboard and this key, so the
    // shortcut must not depend on a later refresh of the menu entry.
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.EditWnd->textBytes(), "aXb");

    QApplication::clipboard()->clear();
    setText("ab", 1);
    form.EditWnd->setSelLength(1);
    QApplication::processEvents();
    // The text reads "ab" before and after the paste, so only the modified flag can show that the
    // paste took place. It is cleared here for that reason.
    form.EditWnd->setModified(false);
    press(Qt::Key_C, Qt::ControlModifier);  // the clipboard was empty when "b" was selected
    press(Qt::Key_V, Qt::ControlModifier);  // pastes "b" over itself: an edit all the same
    EXPECT_EQ(form.EditWnd->textBytes(), "ab");
    EXPECT_TRUE(form.EditWnd->isModified());
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;  // after the key, from "one\nTwo" with "Tw" selected
};

class EditorKeyTable : public EditorKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditorKeyTable, OnlyTheCommonKeysChangeTheText) {
    const KeyCase& c = GetParam();
    // Offset 4 is the T after the line feed, so a length of 2 selects "Tw".
    setText("one\nTwo", 4);
    form.EditWnd->setSelLength(2);
    press(c.key, c.modifiers);
    EXPECT_EQ(form.EditWnd->textBytes(), c.text);
    // Zooming leaves the text alone, so the plus and minus cases need this check of their own.
    EXPECT_EQ(scintillaForTests(*form.EditWnd).SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0);
}

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Rows that must do nothing expect the full text. Backspace and Delete remove the selected "Tw"
// and leave "o", while Enter and Tab put their character in its place. Ctrl+Z gives an empty text
// because filling the control in setText can itself be undone.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorKeyTable,
    ::testing::Values(KeyCase{"CtrlLCutsNoLine", Qt::Key_L, Ctrl, "one\nTwo"},
                      KeyCase{"CtrlShiftLDeletesNoLine", Qt::Key_L, CtrlShift, "one\nTwo"},
                      KeyCase{"CtrlDDuplicatesNothing", Qt::Key_D, Ctrl, "one\nTwo"},
                      KeyCase{"CtrlTSwapsNoLines", Qt::Key_T, Ctrl, "one\nTwo"},
                      KeyCase{"CtrlUChangesNoCase", Qt::Key_U, Ctrl, "one\nTwo"},
                      KeyCase{"CtrlShiftUChangesNoCase", Qt::Key_U, CtrlShift, "one\nTwo"},
                      KeyCase{"CtrlBackspaceErasesNoWord", Qt::Key_Backspace, Ctrl, "one\nTwo"},
                      KeyCase{"CtrlShiftBackspaceErasesNothing", Qt::Key_Backspace, CtrlShift, "one\nTwo"},
                      KeyCase{"CtrlShiftDeleteErasesNothing", Qt::Key_Delete, CtrlShift, "one\nTwo"},
                      KeyCase{"CtrlPlusDoesNotZoom", Qt::Key_Plus, Ctrl, "one\nTwo"},
                      KeyCase{"CtrlMinusDoesNotZoom", Qt::Key_Minus, Ctrl, "one\nTwo"},
                      KeyCase{"BackspaceErases", Qt::Key_Backspace, Qt::NoModifier, "one\no"},
                      KeyCase{"DeleteErases", Qt::Key_Delete, Qt::NoModifier, "one\no"},
                      KeyCase{"EnterBreaksTheLine", Qt::Key_Return, Qt::NoModifier, "one\n\no"},
                      KeyCase{"TabInsertsATab", Qt::Key_Tab, Qt::NoModifier, "one\n\to"},
                      KeyCase{"CtrlZUndoes", Qt::Key_Z, Ctrl, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Alt chords typed into the text: a menu's access key opens its menu, any other types
// nothing (an access key pressed just after its box closed lands here). AltGr, which
// Slovak and Czech keyboards need for @ [ ] { } \, arrives without Alt and types.
struct AltCase {
    const char* name;
    char key;
    Qt::KeyboardModifiers modifiers;
    const char* text;  // after the key, from "ab" with the caret between
    const char* menu;  // the menu of the bar it opens, or ""
};

class AltChords : public EditorKeys, public ::testing::WithParamInterface<AltCase> {};

TEST_P(AltChords, OpenTheirMenuOrTypeNothing) {
    const AltCase& c = GetParam();
    setText("ab", 1);
    form.EditWnd->setModified(false);
    QTest::keyClick(form.EditWnd, c.key, c.modifiers);
    // The menu opened by an access key does not block, so it is still open when the key press
    // returns and can be inspected here. With no popup, the null string compares equal to the
    // empty name in the table.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(menu ? menu->objectName() : QString(), QString::fromLatin1(c.menu));
    if (menu) menu->close();
    EXPECT_EQ(form.EditWnd->textBytes(), c.text);
    // The flag must be set exactly when the text changed, so a chord that typed something and took
    // it back would still be noticed.
    EXPECT_EQ(form.EditWnd->isModified(), std::string(c.text) != "ab");
}

constexpr auto Alt = Qt::AltModifier;
constexpr auto CtrlAlt = Qt::ControlModifier | Qt::AltModifier;
// Kept apart from Alt and CtrlAlt because a chord with either of those must type nothing, while
// this one must let its character through.
constexpr auto AltGr = Qt::GroupSwitchModifier;

// The letter O is tried with Alt, Alt+Shift and Ctrl+Alt, and the digit 1 with Alt and Ctrl+Alt,
// since each combination could let a character slip into the text. The last row sends a bracket
// with no modifier at all, which must type like any other key.
INSTANTIATE_TEST_SUITE_P(
    Table, AltChords,
    ::testing::Values(AltCase{"AltTOpensText", 't', Alt, "ab", "mnuFile"},
                      AltCase{"AltPOpensTheClipboardMenu", 'p', Alt, "ab", "mnuEdit"},
                      AltCase{"AltO", 'o', Alt, "ab", ""},
                      AltCase{"AltS", 's', Alt, "ab", ""},
                      AltCase{"AltH", 'h', Alt, "ab", ""},
                      AltCase{"Alt1", '1', Alt, "ab", ""},
                      AltCase{"AltShiftO", 'O', Alt | Qt::ShiftModifier, "ab", ""},
                      AltCase{"CtrlAltO", 'o', CtrlAlt, "ab", ""},
                      AltCase{"CtrlAlt1", '1', CtrlAlt, "ab", ""},
                      AltCase{"AltGrAt", '@', AltGr, "a@b", ""},
                      AltCase{"AltGrBackslash", '\\', AltGr, "a\\b", ""},
                      AltCase{"AltGrBrace", '{', AltGr, "a{b", ""},
                      AltCase{"AltGrWithNoModifierSeen", ']', Qt::NoModifier, "a]b", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorKeys, AltBackspaceStillUndoes) {
    setText("ab", 2);
    // Typing makes "abc", so one undo has to take away just the c.
    QTest::keyClicks(form.EditWnd, "c");
    QTest::keyClick(form.EditWnd, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(form.EditWnd->textBytes(), "ab");
}

TEST_F(EditorKeys, SelectAllInsertAndRedoStay) {
    setText("ab", 0);
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form.EditWnd->selLength(), 2);
    // Undo removes the whole text set by setText, and redo brings it back in one step.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.EditWnd->textBytes(), "");
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form.EditWnd->textBytes(), "ab");
    form.EditWnd->setSelStart(0);
    // Insert switches to overtyping: with the caret before a, the x replaces it and gives "xb",
    // where inserting would give "xab".
    press(Qt::Key_Insert);
    QTest::keyClicks(form.EditWnd, "x");
    EXPECT_EQ(form.EditWnd->textBytes(), "xb");
}

TEST_F(EditorKeys, EveryRightClickEntryHasItsOwnAccessKey) {
    QStringList captions;
    // Runs while the context menu is open, collects the captions and closes it. The captions are
    // compared only after the menu is gone.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator()) captions << entry->text();
        menu->close();
    });
    emit form.EditWnd->customContextMenuRequested(QPoint(5, 5));
    // Guards the loop below, which would pass without checking a thing if the menu had not opened
    // or had come up nearly empty.
    ASSERT_GT(captions.size(), 10);
    QMap<QChar, QString> taken;
    for (const QString& caption : captions) {
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        // Skips a caption without an ampersand, and one that ends in an ampersand, where there is
        // no character to read after it.
        if (amp < 0 || amp + 1 >= caption.size()) continue;  // the menu bar's entries have none
        // Lower case, because access keys ignore case: "&F" and "&f" would clash.
        const QChar key = caption.at(amp + 1).toLower();
        EXPECT_FALSE(taken.contains(key)) << caption.toStdString() << " and " << taken.value(key).toStdString();
        taken.insert(key, caption);
    }
}

// The key that asks for the context menu: Shift+F10, or the Menu key, which the window
// system hands over as a context menu event at the mouse pointer.
struct MenuKeyCase {
    const char* name;
    std::function<void(QWidget* focus)> press;
};

class ContextMenuKeys : public EditorKeys, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(ContextMenuKeys, OpenTheMenuBelowTheCaretWithItsFirstEntryCurrent) {
    // Puts the caret on the second line, between c and d, so a menu placed at the top left corner
    // of the text would not pass.
    setText("ab\ncd", 4);
    // Keys go to the widget that really holds the focus, which is the edit control's focus proxy
    // and not EditWnd itself.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    // Measured before the menu opens, as the position the menu is expected to follow.
    const QRect caret = form.EditWnd->characterRect(4);
    QString current;
    QPoint at;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        (void)QTest::qWaitFor([menu] { return menu->activeAction() != nullptr; }, 1000);  // checked just below
        // If no entry became current within the wait, the string stays empty and the check against
        // "&Undo" reports it after the menu has been closed.
        current = menu->activeAction() ? menu->activeAction()->text() : QString();
        at = menu->pos();
        menu->close();
    });
    GetParam().press(focus);
    EXPECT_EQ(current, "&Undo");
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below the
    // caret: a caret from row 16 with height 16 ends at 31 and the menu starts at 32.
    EXPECT_EQ(at, form.EditWnd->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ContextMenuKeys,
    ::testing::Values(MenuKeyCase{"ShiftF10",
                                  [](QWidget* focus) { QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier); }},
                      MenuKeyCase{"MenuKey",
                                  [](QWidget* focus) {
                                      // The event carries a point away from the caret, as it would
                                      // with the mouse resting there. A menu that opened at the
                                      // event's own position would fail the check.
                                      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(300, 200),
                                                              focus->mapToGlobal(QPoint(300, 200)));
                                      QApplication::sendEvent(focus, &event);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorKeys, F10OpensTheFirstMenuNamedAtItsFirstEntryAndEscapeGoesBackToTheText) {
    setText("ab", 1);
    press(Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, form.ui().mnuFile);
    EXPECT_EQ(menu->activeAction(), form.ui().mfSave);
    // A screen reader takes a menu's name from here, and it must be the title without the access
    // key mark.
    for (QMenu* named : {form.ui().mnuFile, form.ui().mnuEdit, form.ui().mnuOptions})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name),
                  QString(named->title()).remove(QLatin1Char('&')));

    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Escape has to leave the menu bar as well as close the menu. A title still highlighted there
    // would catch the next keys.
    EXPECT_EQ(form.menuBar()->activeAction(), nullptr);
    ASSERT_EQ(form.focusWidget(), form.EditWnd->focusProxy());
    // Typed into whatever the form says has the focus, so "axb" shows both that the text has the
    // keyboard again and that the caret did not move.
    QTest::keyClicks(form.focusWidget(), "x");
    EXPECT_EQ(form.EditWnd->textBytes(), "axb");
}

}  // namespace
}  // namespace kiv
