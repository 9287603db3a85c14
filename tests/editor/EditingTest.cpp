/*
 * Runs the main window's editing commands against a real form and edit control, then reads back
 * the text, selection, clipboard and tab stops. A fixture owns the form and the scripted prompts
 * that collect error messages, and the test classes build on it. Commands that open the modal Tab
 * stops dialog go through one helper, which queues the answer before it starts the command.
 * Positions in the text are byte offsets, and the tab tests turn them into pixels to compare with
 * a step given in points.
 */
#include "editor/Main.h"
#include "editor/TabDlg.h"
#include "editcontrol/EditControlForTests.h"
#include "ScriptedPrompts.h"
#include "ui_Main.h"
#include "ui_TabDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

using test::ScriptedPrompts;

class Editing : public ::testing::Test {
protected:
    // Declared before the form, so it is built first and destroyed last, and prompts raised while
    // the form lives find it in place.
    ScriptedPrompts prompts;
    TMainForm form;

    // Replaces the current selection, so with nothing selected the bytes go in at the caret.
    void type(const std::string& bytes) { form.EditWnd->replaceSel(bytes); }
    // Runs the Tab stops command; answer fills the dialog once it is shown.
    void runTabCommand(const std::function<void(TTabDialog*)>& answer) {
        // The command blocks in the dialog's event loop, so the answer has to be queued first. It
        // must also close the dialog, or moTabClick() never returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TTabDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(dialog);
        });
        form.moTabClick();
    }
    // Tests use differences between two of these values, so the left margin drops out of the
    // result.
    int xOf(int position) {
        return form.EditWnd->characterRect(position).x();
    }
};

TEST_F(Editing, WordWrapTogglesCheckScrollBarsAndWrap) {
    type("some text");
    // Selects "me " so that the end of the test can show that neither toggle moves the selection.
    form.EditWnd->setSelStart(2);
    form.EditWnd->setSelLength(3);
    EXPECT_FALSE(form.ui().moWrap->isChecked());
    // The form starts in a mixed state: the menu entry is unchecked, yet the control wraps and has
    // its horizontal scroll bar on. The first trigger therefore changes only the check mark and
    // the bar, and wrapping goes off only with the second.
    EXPECT_TRUE(wordWrap(*form.EditWnd));
    EXPECT_TRUE(horizontalScrollBarOn(*form.EditWnd));

    form.ui().moWrap->trigger();
    EXPECT_TRUE(form.ui().moWrap->isChecked());
    EXPECT_TRUE(wordWrap(*form.EditWnd));
    EXPECT_FALSE(horizontalScrollBarOn(*form.EditWnd));

    form.ui().moWrap->trigger();
    EXPECT_FALSE(form.ui().moWrap->isChecked());
    EXPECT_FALSE(wordWrap(*form.EditWnd));
    EXPECT_TRUE(horizontalScrollBarOn(*form.EditWnd));

    EXPECT_EQ(form.EditWnd->textBytes(), "some text");
    EXPECT_EQ(form.EditWnd->selStart(), 2);
    EXPECT_EQ(form.EditWnd->selLength(), 3);
}

struct TabCase {
    const char* name;
    const char* typed;
    bool ok;
    int32_t step;       // TabStep afterwards
    // An empty string means that no error may be shown, so it is compared with an empty list.
    const char* error;  // the error shown, if any
};

class TabStops : public Editing, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabStops, DialogResults) {
    const TabCase& c = GetParam();
    // Set on the form before the command runs, since the dialog is expected to show these texts.
    form.TabDlgCaption = "Tab Stops";
    form.TabDlgLabel = "Tab Step:";
    runTabCommand([&](TTabDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Tab Stops");
        EXPECT_EQ(dialog->ui().TabLabel->text(), "Tab Step:");
        // A fresh form has a step of 16, which is why the failing and cancelled cases below end at
        // 16.
        EXPECT_EQ(dialog->ui().TabEditBox->text(), "16");
        dialog->ui().TabEditBox->setText(c.typed);
        (c.ok ? dialog->ui().OkButton : dialog->ui().CancelButton)->click();
    });
    EXPECT_EQ(form.TabStep, c.step);
    EXPECT_EQ(prompts.errors, c.error[0] ? QStringList{c.error} : QStringList{});
    // The dialog is gone after bad input too: the error is reported and the old step is kept, with
    // no second try.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Blanks around the number are accepted, so " 12 " gives 12. 99999999999 is beyond the 2147483647
// an int32_t can hold and gets the same error as letters. Zero and negative numbers are stored as
// typed; what they do to the stops is tested further down.
INSTANTIATE_TEST_SUITE_P(
    Table, TabStops,
    ::testing::Values(TabCase{"Eight", "8", true, 8, ""}, TabCase{"Cancel", "8", false, 16, ""},
                      TabCase{"Blanks", " 12 ", true, 12, ""},
                      TabCase{"NotANumber", "abc", true, 16, "'abc' is not a valid integer value"},
                      TabCase{"Empty", "", true, 16, "'' is not a valid integer value"},
                      TabCase{"TooBig", "99999999999", true, 16, "'99999999999' is not a valid integer value"},
                      TabCase{"Zero", "0", true, 0, ""}, TabCase{"Negative", "-5", true, -5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, EightPointsRequestsStopsAtEightToTwoHundredFiftySix) {
    runTabCommand([](TTabDialog* d) {
        d->ui().TabEditBox->setText("8");
        d->ui().OkButton->click();
    });
    std::vector<int> expected;
    // Builds 8, 16, 24 and so on up to 32 * 8 = 256.
    for (int i = 1; i <= 32; ++i) expected.push_back(8 * i);
    EXPECT_EQ(tabStops(*form.EditWnd), expected);
}

TEST_F(Editing, TheSameStepIsNotAppliedAgain) {
    // Empties the control's stops behind the form's back while TabStep stays 16. Accepting the
    // unchanged 16 must leave them empty, which shows that an equal step is not sent to the
    // control again.
    form.EditWnd->setTabStops({});
    runTabCommand([](TTabDialog* d) { d->ui().OkButton->click(); });
    EXPECT_TRUE(tabStops(*form.EditWnd).empty());
}

TEST_F(Editing, TabsLandOnTheStopsAndGoOnAtTheSameStep) {
    form.show();
    form.EditWnd->setWordWrap(false);  // the long line must stay one line
    // Offsets used below: the first line starts at 0 with X at 1, the second at 3 with X at 5, and
    // the third at 7 with X after 33 tabs at 40.
    type("\tX\na\tX\n" + std::string(33, '\t') + "X\n");
    QApplication::processEvents();
    const int first = tabStopPixels(*form.EditWnd, 0);
    // A point is 1/72 inch, so at 96 dpi a step of 16 is 21.33 pixels, rounded to 21.
    EXPECT_EQ(first, qRound(16 * form.EditWnd->logicalDpiX() / 72.0));
    EXPECT_EQ(xOf(1) - xOf(0), first);  // "\tX": X at the first stop
    EXPECT_EQ(xOf(5) - xOf(3), first);  // "a\tX": a is narrower than one step
    // The distance is rounded once for the whole run: at 96 dpi 33 steps are 704 pixels, while 33
    // rounded steps of 21 would be only 693. A grid that adds up rounded steps fails here.
    EXPECT_EQ(xOf(7 + 33) - xOf(7), qRound(33 * 16 * form.EditWnd->logicalDpiX() / 72.0));
}

TEST_F(Editing, EveryLineShownUsesTheCurrentStopsAtOnce) {
    std::string text;
    for (int line = 0; line < 8; ++line) text += "\tX\n";
    type(text);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    auto expectTabsAt = [&](int points) {
        const int step = qRound(points * form.EditWnd->logicalDpiX() / 72.0);
        // Each line is three bytes, a tab, X and a line feed, so line n starts at 3 * n and its X
        // is at 3 * n + 1.
        for (int line = 0; line < 8; ++line) EXPECT_EQ(xOf(3 * line + 1) - xOf(3 * line), step) << line;
    };
    expectTabsAt(16);
    runTabCommand([](TTabDialog* d) {
        d->ui().TabEditBox->setText("40");
        d->ui().OkButton->click();
    });
    expectTabsAt(40);  // no line was edited
}

TEST_F(Editing, ZeroOrNegativeStepGivesTheDefaultGrid) {
    // INT32_MAX belongs with zero and the negative step: it too must end with no stop of its own,
    // which tabStopPixels reports as 0.
    for (int32_t step : {0, -16, INT32_MAX}) {
        form.TabStep = step;
        form.SetTabStops();
        EXPECT_EQ(tabStopPixels(*form.EditWnd, 0), 0) << step;
    }
    // Going back to 16 shows that the default grid is not a dead end and that stops can be set
    // again.
    form.TabStep = 16;
    form.SetTabStops();
    EXPECT_GT(tabStopPixels(*form.EditWnd, 0), 0);
}

TEST_F(Editing, ClipboardCommands) {
    type("one two");
    form.EditWnd->setSelStart(0);
    form.EditWnd->setSelLength(4);
    // Cuts "one " with its blank, so "two" is left and the later paste at offset 3 gives "twoone
    // ".
    form.meCutClick();
    EXPECT_EQ(form.EditWnd->textBytes(), "two");
    EXPECT_EQ(QApplication::clipboard()->text(), "one ");
    form.EditWnd->setSelStart(3);
    form.mePasteClick();
    EXPECT_EQ(form.EditWnd->textBytes(), "twoone ");
    form.EditWnd->setSelStart(0);
    form.EditWnd->setSelLength(3);
    form.meCopyClick();
    // Delete follows Copy on the same selection, so the clipboard must still hold "two"
    // afterwards.
    form.meDeleteClick();
    EXPECT_EQ(form.EditWnd->textBytes(), "one ");
    EXPECT_EQ(QApplication::clipboard()->text(), "two");
}

TEST_F(Editing, PasteIsExactAboutLineEndsAndNulBytes) {
    // The length is passed because the NUL would otherwise end the string early. The 10 bytes are
    // 8 single ones up to and including the NUL, then two for U+017E in UTF-8. In the control that
    // letter is the single byte 0x9E, so 9 bytes are expected, with CR LF, lone CR and lone LF all
    // kept.
    QApplication::clipboard()->setText(QString::fromUtf8("a\r\nb\rc\n\u0000\u017e", 10));
    form.mePasteClick();
    EXPECT_EQ(form.EditWnd->textBytes(), std::string("a\r\nb\rc\n\0\x9E", 9));
}

}  // namespace
}  // namespace kiv
