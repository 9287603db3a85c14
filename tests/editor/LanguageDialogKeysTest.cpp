// The language windows worked with the keyboard alone: Tab moves between the controls,
// Enter and Space press the focused button, and the default button takes Enter only
// while no other button has the focus.
#include "editor/Main.h"
#include "languages/LanguageStore.h"
#include "localisation/Locale.h"
#include "localisation/SelLangDlg.h"
#include "localisation/TwoLangDlg.h"
#include "ModalScript.h"
#include "ScriptedPrompts.h"
#include "TempStore.h"
#include "ui_Locale.h"
#include "ui_SelLangDlg.h"
#include "ui_TwoLangDlg.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace kiv {
namespace {

// Presses keys, one after the other, on whatever has the focus.
void press(const std::vector<Qt::Key>& keys) {
    // The focus is looked up again for each key because the key before it may have moved it, as
    // Tab does.
    for (Qt::Key key : keys) QTest::keyClick(QApplication::focusWidget(), key);
}

// Opens a registry of its own, so the result is what has been stored and not what a window still
// holds in memory.
QStringList languages() {
    TRegistry registry;
    QStringList list;
    ListLanguages(registry, list);
    return list;
}

class LanguageKeys : public ::testing::Test {
protected:
    // Comes before the form so that the temporary store is in place when the form is built and
    // stays until the form is gone.
    test::TempStore store;
    test::ScriptedPrompts prompts;
    TMainForm form;
};

TEST_F(LanguageKeys, SelectLanguageTabGoesFromTheGridToOkToCancelAndBack) {
    // Registered ahead of the command, because moLanguageClick() does not return until the dialog
    // is closed.
    test::whenModal<TSelectLanguageDialog>([](TSelectLanguageDialog& d) {
        ASSERT_EQ(QApplication::focusWidget(), d.ui().LangList);
        press({Qt::Key_Tab});
        EXPECT_EQ(QApplication::focusWidget(), d.ui().OkButton);
        // Row 1 is the row selected when the dialog opens. A grid can use Tab to step through its
        // cells, which would change it.
        EXPECT_EQ(d.SelectedRow(), 1);  // Tab left the selection alone
        press({Qt::Key_Tab});
        EXPECT_EQ(QApplication::focusWidget(), d.ui().CancelButton);
        press({Qt::Key_Tab});
        EXPECT_EQ(QApplication::focusWidget(), d.ui().LangList);
        // Closes the dialog so that the command, and with it the test, can go on.
        press({Qt::Key_Escape});
    });
    form.moLanguageClick();
}

struct ButtonKeyCase {
    const char* name;
    std::vector<Qt::Key> keys;  // pressed from the grid with English selected
    const char* language;                 // the current language afterwards
};

class SelectLanguageButtons : public LanguageKeys, public ::testing::WithParamInterface<ButtonKeyCase> {};

TEST_P(SelectLanguageButtons, FocusedButtonTakesEnterAndSpace) {
    const ButtonKeyCase& c = GetParam();
    test::whenModal<TSelectLanguageDialog>([&](TSelectLanguageDialog& d) {
        press(c.keys);
        // If the keys did not close the dialog, it is rejected here after noting the failure,
        // since otherwise the modal loop would go on and the test would hang.
        if (d.isVisible()) {
            ADD_FAILURE() << "the keys closed nothing";
            d.reject();
        }
    });
    form.moLanguageClick();
    EXPECT_EQ(form.Language, c.language);
}

// Down moves the selection from English to Russian, so the final language tells which button
// acted. In the last case Enter in the grid must not accept: if it did, the result would be
// Russian and not the English left by Escape.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectLanguageButtons,
    ::testing::Values(ButtonKeyCase{"EnterOnOk", {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Return}, "Russian"},
                      ButtonKeyCase{"SpaceOnOk", {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Space}, "Russian"},
                      ButtonKeyCase{"EnterOnCancel", {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, "English"},
                      ButtonKeyCase{"EnterInTheGridThenEsc", {Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape}, "English"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageKeys, ChooserEnterOnCancelCancelsAndEnterInTheBoxIsOk) {
    test::whenModal<TTwoLanguageDialog>([](TTwoLanguageDialog& d) {
        press({Qt::Key_Tab});
        ASSERT_EQ(QApplication::focusWidget(), d.ui().EditCombo);
        // Selects the old name so that the typed one replaces it instead of being added to it.
        d.ui().EditCombo->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "Slovak");
        // One Tab reaches OK and the second Cancel. Enter must then press Cancel although OK is
        // the default button, so no "Slovak" may appear in the store.
        press({Qt::Key_Tab, Qt::Key_Tab});
        ASSERT_EQ(QApplication::focusWidget(), d.ui().CancelButton);
        press({Qt::Key_Return});
    });
    form.moLocalisationClick();
    EXPECT_EQ(languages(), QStringList({"English", "Russian"}));
    EXPECT_EQ(form.Language, "English");

    test::whenModal<TTwoLanguageDialog>([](TTwoLanguageDialog& d) {
        d.ui().EditCombo->setFocus();
        d.ui().EditCombo->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "Slovak");
        press({Qt::Key_Return});
    });
    // Accepting the name opens the language editor next, so a second script has to be waiting to
    // close it. Rejecting the editor does not take back the new language, which is listed below.
    test::whenModal<TLanguageEditorForm>([](TLanguageEditorForm& e) { e.reject(); });
    form.moLocalisationClick();
    EXPECT_EQ(languages(), QStringList({"English", "Russian", "Slovak"}));
}

TEST_F(LanguageKeys, ChooserTakesATypedNameAsTyped) {
    test::whenModal<TTwoLanguageDialog>([](TTwoLanguageDialog& d) {
        d.ui().EditCombo->setFocus();
        d.ui().EditCombo->lineEdit()->selectAll();
        // "Eng" is the start of the existing "English", so a box that completes names while typing
        // would choose that language. The short name must stay as typed and become a new language
        // of its own.
        QTest::keyClicks(QApplication::focusWidget(), "Eng");
        EXPECT_EQ(d.ui().EditCombo->currentText(), "Eng");
        press({Qt::Key_Return});
    });
    test::whenModal<TLanguageEditorForm>([](TLanguageEditorForm& e) { e.reject(); });
    form.moLocalisationClick();
    EXPECT_EQ(languages(), QStringList({"Eng", "English", "Russian"}));
    EXPECT_EQ(form.Language, "Eng");
}

TEST_F(LanguageKeys, EditorEnterOnCloseSavesAndCloses) {
    bool closed = false;
    test::whenModal<TTwoLanguageDialog>([](TTwoLanguageDialog& d) {
        d.ui().EditCombo->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand. Entry 1 is Russian, as the stored text at the end
        // shows.
        emit d.ui().EditCombo->activated(1);
        d.ui().OkButton->click();
    });
    test::whenModal<TLanguageEditorForm>([&](TLanguageEditorForm& e) {
        e.ui().TargetEdit->setFocus();
        e.ui().TargetEdit->setText("typed");
        // Leaves the text box with the typed text and reaches Close. The current item must still
        // be "Find Message", or the text would be stored under another item.
        press({Qt::Key_Tab, Qt::Key_Tab});
        ASSERT_EQ(QApplication::focusWidget(), e.ui().CloseButton);
        EXPECT_EQ(e.CurrentItem, "Find Message");
        press({Qt::Key_Return});
        // Read inside the script, while the form is sure to exist, and checked after the command
        // returns.
        closed = !e.isVisible();
    });
    form.moLocalisationClick();
    EXPECT_TRUE(closed);
    TRegistry registry;
    EXPECT_EQ(ReadItem(registry, "Russian", "Common Texts", "Find Message"), "typed");
    // The text goes to the current item alone; another item of the same section must not receive
    // it.
    EXPECT_NE(ReadItem(registry, "Russian", "Common Texts", "Modified Message"), "typed");
}

}  // namespace
}  // namespace kiv
