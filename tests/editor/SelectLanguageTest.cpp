/*
 * Runs the language command of the main window and checks what the choice does to its settings.
 * The dialog is modal, so each test first registers a script with whenModal and then calls
 * moLanguageClick, which shows the dialog for the script to work on and close. Choosing another
 * language resets the folder and font to defaults, while choosing the current one or cancelling
 * leaves them alone.
 */
#include "editor/Main.h"
#include "localisation/SelLangDlg.h"
#include "ModalScript.h"
#include "ScriptedPrompts.h"
#include "TempStore.h"
#include "ui_SelLangDlg.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

class SelectLanguage : public ::testing::Test {
protected:
    // Built before form and destroyed after it, so the window has this store for its whole life.
    test::TempStore store;
    test::ScriptedPrompts prompts;
    TMainForm form;

    void SetUp() override {
        // These values differ from the defaults that a language change sets (no folder, Tahoma, 10
        // points, character set 238), so a reset can be told from no change.
        form.InitialDir = "/data/";
        EditFont font = form.EditWnd->editFont();
        font.name = "DejaVu Sans";
        font.pointSize = 14;
        font.charSet = 0;
        form.EditWnd->setEditFont(font);
    }
    void expectUnchanged(const QString& language) {
        EXPECT_EQ(form.Language, language);
        EXPECT_EQ(form.InitialDir, "/data/");
        EXPECT_EQ(form.EditWnd->editFont().name, "DejaVu Sans");
    }
    // Runs the command, choosing row with OK (or Cancel when row is negative).
    void choose(int row) {
        // The script must be registered before the command runs, because the command does not
        // return until the dialog is closed.
        test::whenModal<TSelectLanguageDialog>([row](TSelectLanguageDialog& d) {
            if (row < 0) {
                QTest::keyClick(&d, Qt::Key_Escape);
                return;
            }
            d.SelectRow(row);
            QTest::mouseClick(d.ui().OkButton, Qt::LeftButton);
        });
        form.moLanguageClick();
    }
};

TEST_F(SelectLanguage, ListsTheLanguagesUnderTheHeaderWithTheFirstSelected) {
    test::whenModal<TSelectLanguageDialog>([](TSelectLanguageDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select Language");
        EXPECT_EQ(d.RowCount(), 3);
        EXPECT_EQ(d.FixedRows(), 1);
        EXPECT_EQ(d.Cell(0), "Language");
        EXPECT_EQ(d.Cell(1), "English");
        EXPECT_EQ(d.Cell(2), "Russian");
        EXPECT_EQ(d.SelectedRow(), 1);
        EXPECT_EQ(d.SelectedLanguage, "");
        EXPECT_EQ(d.focusWidget(), d.ui().LangList);
        EXPECT_FALSE(d.ui().OkButton->isDefault());
        EXPECT_EQ(d.property("helpContext").toInt(), 400);
        QTest::keyClick(d.ui().LangList, Qt::Key_Down);
        EXPECT_EQ(d.SelectedRow(), 2);
        QTest::keyClick(d.ui().LangList, Qt::Key_Up);
        // From row 2, two steps up would reach the header at row 0 if it could be selected; the
        // selection stops at 1.
        QTest::keyClick(d.ui().LangList, Qt::Key_Up);
        EXPECT_EQ(d.SelectedRow(), 1);  // the header row cannot be chosen
        QTest::mouseClick(d.ui().CancelButton, Qt::LeftButton);
    });
    form.moLanguageClick();
    expectUnchanged("English");
}

TEST_F(SelectLanguage, ChoosingRussianResetsTheDefaultsAndKeepsRussian) {
    // Row 0 is the header and row 1 English, so Russian is row 2.
    choose(2);
    EXPECT_EQ(form.Language, "Russian");
    EXPECT_EQ(form.InitialDir, "");
    EXPECT_EQ(form.EditWnd->editFont().name, "Tahoma");
    EXPECT_EQ(form.EditWnd->editFont().pointSize, 10);
    EXPECT_EQ(form.EditWnd->editFont().charSet, 238);
    EXPECT_EQ(form.NotFoundText, QStringLiteral("Текст не найден"));
    EXPECT_EQ(form.LanguageDlgCaption, QStringLiteral("Выбор языка"));
    test::whenModal<TSelectLanguageDialog>([](TSelectLanguageDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор языка"));
        EXPECT_EQ(d.Cell(0), QStringLiteral("Язык"));
        d.reject();
    });
    form.moLanguageClick();
}

TEST_F(SelectLanguage, ChoosingTheCurrentLanguageOrCancellingChangesNothing) {
    choose(1);
    expectUnchanged("English");
    choose(-1);
    expectUnchanged("English");
}

TEST_F(SelectLanguage, ANameDifferingOnlyInCaseIsAnotherChoice) {
    // The names are compared with case, so "English" counts as a new language here and the
    // defaults are reset.
    form.Language = "ENGLISH";
    choose(1);
    EXPECT_EQ(form.Language, "English");
    EXPECT_EQ(form.InitialDir, "");
}

TEST_F(SelectLanguage, AnEmptyStoreShowsTheHeaderAloneAndOkMakesItTheLanguage) {
    // This store takes the place of the fixture's for the rest of the test. With no languages in
    // it the header is the only row and is not fixed, so OK can choose it and its text becomes the
    // language.
    test::TempStore empty;
    test::whenModal<TSelectLanguageDialog>([](TSelectLanguageDialog& d) {
        EXPECT_EQ(d.RowCount(), 1);
        EXPECT_EQ(d.FixedRows(), 0);
        EXPECT_EQ(d.Cell(0), "Language");
        EXPECT_EQ(d.SelectedRow(), 0);
        QTest::mouseClick(d.ui().OkButton, Qt::LeftButton);
        EXPECT_EQ(d.SelectedLanguage, "Language");
    });
    form.moLanguageClick();
    EXPECT_EQ(form.Language, "Language");
    EXPECT_EQ(form.InitialDir, "");
    EXPECT_EQ(form.EditWnd->editFont().name, "Tahoma");
    EXPECT_EQ(form.EditWnd->editFont().pointSize, 10);
    EXPECT_EQ(form.NotFoundText, "Text not found") << "a language the store lacks reads the built-in English";
    choose(-1);
    EXPECT_EQ(form.Language, "Language");
}

TEST_F(SelectLanguage, OuterSizeIncludesTheFrame) {
    test::whenModal<TSelectLanguageDialog>([](TSelectLanguageDialog& d) {
        // The window system adds the frame some time after the window is shown, and until then the
        // outer size may equal the inner one.
        QTest::qWait(20);
        EXPECT_EQ(d.frameGeometry().size(), QSize(337, 203));
        EXPECT_LT(d.size().width(), 337);  // the frame takes its part
        d.reject();
    });
    form.moLanguageClick();
}

}  // namespace
}  // namespace kiv
