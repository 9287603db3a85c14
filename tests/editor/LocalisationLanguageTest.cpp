/*
 * Runs the localisation command of the main window from end to end: a chooser picks a template and
 * a language to edit, an editor changes that language's items, and the window then takes over the
 * result. Each test queues its dialog handlers first, with choose and edit, and then calls
 * moLocalisationClick, which returns only after the dialogs have closed. Checks inside a handler
 * look at the open dialog; checks after the call look at the store and at the texts of the form.
 * The dialogs and the helpers work on the same temporary store, which starts with English and
 * Russian.
 */
#include "editor/Main.h"
#include "languages/LanguageStore.h"
#include "localisation/Locale.h"
#include "localisation/TwoLangDlg.h"
#include "platform/Beep.h"
#include "ModalScript.h"
#include "ScriptedPrompts.h"
#include "TempStore.h"
#include "ui_Locale.h"
#include "ui_TwoLangDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using Editor = TLanguageEditorForm;
using Chooser = TTwoLanguageDialog;

// The font dialog's sample text: the edit in a group box of its own.
QLineEdit* sampleOf(QFontDialog& dialog) {
    // Takes the first edit whose direct parent is a group box. A null result is possible, so the
    // caller asserts on it.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (qobject_cast<QGroupBox*>(edit->parentWidget())) return edit;
    return nullptr;
}

// Members are built in order and destroyed in reverse: the temporary store is in place before the
// form is constructed and is still there when the form goes.
class Localisation : public ::testing::Test {
protected:
    test::TempStore store;
    test::ScriptedPrompts prompts;
    TMainForm form;
    int beeps = 0;

    // The hook captures this fixture, so TearDown has to clear it before the object is destroyed.
    void SetUp() override { SetBeepHook([this] { ++beeps; }); }
    void TearDown() override { SetBeepHook(nullptr); }

    // Opens a registry of its own for each call, so the answer comes from the store and not from
    // what a dialog shows. A value that is not text makes ReadItem throw ERegistryException.
    QString read(const QString& language, const QString& section, const QString& item) {
        TRegistry reg;
        return ReadItem(reg, language, section, item);
    }
    // The first empty argument decides the level: no language lists the languages, no section
    // lists the sections of the language, and both given list the items.
    QStringList list(const QString& language = {}, const QString& section = {}) {
        TRegistry reg;
        QStringList l;
        if (language.isEmpty())
            ListLanguages(reg, l);
        else if (section.isEmpty())
            ListSections(reg, language, l);
        else
            ListItems(reg, language, section, l);
        return l;
    }
    // Chooses the template by index and the edit language by index (>= 0) or typed text.
    void choose(int templateIndex, int editIndex, const QString& typed = {}) {
        // Captures by value, because the handler runs after choose has returned and its parameters
        // are gone.
        test::whenModal<Chooser>([=](Chooser& d) {
            d.ui().TemplateCombo->setCurrentIndex(templateIndex);
            if (editIndex >= 0) {
                d.ui().EditCombo->setCurrentIndex(editIndex);
                // Qt emits activated only for a choice made by the user, not for setCurrentIndex,
                // so the signal is sent by hand.
                emit d.ui().EditCombo->activated(editIndex);
            } else {
                // With the old text selected the first key replaces it. Real key clicks also emit
                // textEdited, which setting the text from code would not.
                d.ui().EditCombo->lineEdit()->selectAll();
                QTest::keyClicks(d.ui().EditCombo->lineEdit(), typed);
            }
            QTest::mouseClick(d.ui().OkButton, Qt::LeftButton);
        });
    }
    void edit(std::function<void(Editor&)> act) { test::whenModal<Editor>(std::move(act)); }
    // Return saves the text under the current item and moves on to the next one. At the last item
    // it saves, beeps and stays.
    static void enter(Editor& e, const QString& text) {
        e.ui().TargetEdit->setFocus();
        e.ui().TargetEdit->setText(text);
        QTest::keyClick(e.ui().TargetEdit, Qt::Key_Return);
    }
    static void showSection(Editor& e, const QString& section) {
        e.ui().SectionCombo->setCurrentIndex(e.ui().SectionCombo->findText(section));
    }
};

// Index 0 is English as the template and index 1 Russian as the language to edit. Both exist, so
// the list of languages must be the same two afterwards.
TEST_F(Localisation, LanguagesChosenFromTheListsAreEditedWithoutACopy) {
    choose(0, 1);
    edit([](Editor& e) {
        EXPECT_EQ(e.ui().SourceData->text(), "English");
        EXPECT_EQ(e.ui().TargetData->text(), "Russian");
        EXPECT_EQ(e.ui().SectionCombo->currentText(), "Common Texts");
        EXPECT_EQ(e.ui().SectionCombo->count(), 7);
        EXPECT_EQ(e.CurrentItem, "Find Message");
        EXPECT_EQ(e.ui().SourceEdit->text(), "Text not found");
        EXPECT_EQ(e.ui().TargetEdit->text(), QStringLiteral("Текст не найден"));
        EXPECT_EQ(e.focusWidget(), e.ui().SectionCombo);
        e.ui().TargetEdit->setText("unsaved");
        e.ui().ItemsList->setCurrentRow(1);  // another item discards the typed text
        EXPECT_EQ(e.ui().TargetEdit->text(), QStringLiteral("Текст изменён, сохранить?"));
        e.close();  // the title-bar close saves nothing
    });
    form.moLocalisationClick();
    EXPECT_EQ(list(), (QStringList{"English", "Russian"}));
    // Neither the text dropped by changing the item nor the close has reached the store.
    EXPECT_EQ(read("Russian", "Common Texts", "Find Message"), QStringLiteral("Текст не найден"));
    EXPECT_EQ(form.Language, "Russian");
    EXPECT_EQ(form.NotFoundText, QStringLiteral("Текст не найден"));
}

TEST_F(Localisation, ATypedNewNameIsCopiedFromTheTemplateFirst) {
    {
        TRegistry reg;
        // An empty text in the template. The editor shows it as empty, and the copy leaves it out:
        // Deutsch ends with Find Message and New File Message but no Modified Message.
        WriteItem(reg, "English", "Common Texts", "Modified Message", "");
    }
    choose(0, -1, "Deutsch");
    edit([](Editor& e) {
        EXPECT_EQ(e.ui().TargetEdit->text(), "Text not found");
        e.ui().ItemsList->setCurrentRow(1);
        EXPECT_EQ(e.ui().TargetEdit->text(), "");
        e.ui().ItemsList->setCurrentRow(2);
        // Row 2 is New File Message. Its new text must show up both in the store and as the form's
        // UntitledText, while Find Message keeps the copied English.
        enter(e, "Neue Datei");
        QTest::keyClick(e.ui().TargetEdit, Qt::Key_Escape);
    });
    form.moLocalisationClick();
    EXPECT_EQ(list(), (QStringList{"Deutsch", "English", "Russian"}));
    EXPECT_EQ(list("Deutsch", "Common Texts"), (QStringList{"Find Message", "New File Message"}));
    EXPECT_EQ(read("Deutsch", "Common Texts", "New File Message"), "Neue Datei");
    EXPECT_EQ(form.Language, "Deutsch");
    EXPECT_EQ(form.UntitledText, "Neue Datei");
    EXPECT_EQ(form.NotFoundText, "Text not found");
}

TEST_F(Localisation, ATypedExistingNameCopiesNothing) {
    {
        TRegistry reg;
        // Differs from the stock text, so a copy from the template that overwrote Russian would
        // show in the editor.
        WriteItem(reg, "Russian", "Dialogs", "Tab Stop Label", "Свой");
    }
    // The name is matched without regard to case: "russian" opens the stored Russian and adds no
    // third language, but the form keeps the spelling that was typed.
    choose(0, -1, "russian");
    edit([](Editor& e) {
        showSection(e, "Dialogs");
        e.ui().ItemsList->setCurrentRow(3);
        EXPECT_EQ(e.ui().TargetEdit->text(), QStringLiteral("Свой"));
        e.close();
    });
    form.moLocalisationClick();
    EXPECT_EQ(list(), (QStringList{"English", "Russian"}));
    EXPECT_EQ(form.Language, "russian");
}

// Listing the sections of a language that is not there creates its key. That is how Partial gets
// into the store, without a single item, and becomes the chooser's index 1.
TEST_F(Localisation, EnterSavesOnceAndTheLastItemBeeps) {
    { TRegistry reg; QStringList l; ListSections(reg, "Partial", l); }
    choose(0, 1);  // English -> Partial (store order: English, Partial, Russian)
    edit([this](Editor& e) {
        showSection(e, "Dialogs");
        enter(e, "Caption");
        EXPECT_EQ(e.CurrentItem, "Language Grid Header");
        EXPECT_EQ(list("Partial", "Dialogs"), QStringList{"Language Dlg Caption"});  // the next one not written
        // Dialogs has four items. The first three Returns move on without a beep; the fourth saves
        // the last item, beeps once and keeps both the item and the focus.
        enter(e, "Header");
        enter(e, "Tabs");
        EXPECT_EQ(beeps, 0);
        enter(e, "Step");
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(e.CurrentItem, "Tab Stop Label");
        EXPECT_EQ(QApplication::focusWidget(), e.ui().TargetEdit);
        e.close();
    });
    form.moLocalisationClick();
    EXPECT_EQ(read("Partial", "Dialogs", "Tab Stop Label"), "Step");
    // "Tabs" was entered for the third item, and the form has taken it over after the editor
    // closed.
    EXPECT_EQ(form.TabDlgCaption, "Tabs");
}

TEST_F(Localisation, SaveAndNextClickedWithTheMouseWritesTheNextItemAsRead) {
    { TRegistry reg; QStringList l; ListSections(reg, "Partial", l); }
    choose(0, 1);
    edit([this](Editor& e) {
        showSection(e, "Dialogs");
        e.ui().TargetEdit->setFocus();
        e.ui().TargetEdit->setText("Caption");
        // Unlike Return in the edit, a click on the button also writes the item it moves to, with
        // the text just read for it. Partial has no such text, so Language Grid Header is stored
        // as empty and two items are listed.
        QTest::mouseClick(e.ui().SaveButton, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), e.ui().TargetEdit);
        EXPECT_EQ(list("Partial", "Dialogs"), (QStringList{"Language Dlg Caption", "Language Grid Header"}));
        e.close();
    });
    form.moLocalisationClick();
    EXPECT_EQ(read("Partial", "Dialogs", "Language Dlg Caption"), "Caption");
    EXPECT_EQ(read("Partial", "Dialogs", "Language Grid Header"), "");
}

TEST_F(Localisation, ARefusedSaveIsShownAndKeepsTheItem) {
    choose(0, 1);
    edit([this](Editor& e) {
        // No folder can be created under /proc, so saves through this registry fail. Only the
        // editor's registry is replaced; read still opens the temporary store.
        e.Registry = std::make_unique<TRegistry>(std::make_shared<RegistryFile>("/proc/no/store.sqlite"));
        enter(e, "changed");
        EXPECT_EQ(prompts.errors, QStringList{"Failed to set data for 'Find Message'"});
        EXPECT_EQ(e.CurrentItem, "Find Message");
        QTest::mouseClick(e.ui().CloseButton, Qt::LeftButton);  // closes also when the save fails
        // Closing tries to save once more, which gives the second error, and the editor closes all
        // the same.
        EXPECT_EQ(prompts.errors.size(), 2);
    });
    form.moLocalisationClick();
    EXPECT_EQ(read("Russian", "Common Texts", "Find Message"), QStringLiteral("Текст не найден"));
    EXPECT_EQ(form.Language, "Russian");
}

// A number value, as kivedit-store imports one, where the editor expects text.
void putNumber(const QString& language, const QString& section, const QString& item) {
    TRegistry reg;
    RegistryFile& file = reg.file();
    auto key = file.createKey(HKEY_LOCAL_MACHINE,
                              ("Software\\KIV\\KivEditor\\" + language + "\\" + section).toStdString());
    // The length 4 is needed because the data holds zero bytes: built from the literal alone, the
    // string would end after the first byte. A failing assertion here returns from this helper
    // only, not from the test that called it.
    ASSERT_TRUE(key && file.setValue(*key, item.toStdString(), REG_DWORD, std::string("\x0a\0\0\0", 4)));
}

TEST_F(Localisation, AnUnreadableItemLeavesTheItemShownAndWhatTheNextSaveWrites) {
    putNumber("Russian", "Common Texts", "Modified Message");
    QString nextSection, itsFirstItem;
    choose(0, 1);
    edit([&](Editor& e) {
        QComboBox* sections = e.ui().SectionCombo;
        // The names come from the open editor and the store, so the test does not depend on which
        // section follows Common Texts.
        nextSection = sections->itemText(sections->currentIndex() + 1);
        itsFirstItem = list("English", nextSection).value(0);
        // Written while the editor is already open. The error appears only on moving there, as the
        // item is read when it is to be shown.
        putNumber("Russian", nextSection, itsFirstItem);

        e.ui().TargetEdit->setText("typed");
        e.ui().ItemsList->setFocus();
        // Down would show Modified Message, whose value is a number. The read fails, one error is
        // reported and the list goes back to Find Message.
        QTest::keyClick(e.ui().ItemsList, Qt::Key_Down);
        ASSERT_EQ(prompts.errors, QStringList{"Invalid data type for 'Modified Message'"});
        sections->setFocus();
        // The same for a whole section: its first item cannot be read, so the section must not
        // change either.
        QTest::keyClick(sections, Qt::Key_Down);
        ASSERT_EQ(prompts.errors.size(), 2);
        EXPECT_EQ(prompts.errors[1], "Invalid data type for '" + itsFirstItem + "'");

        // After both failures the section, the item, the list row and the typed text must still
        // belong together, because the next save writes the text under the current item.
        EXPECT_EQ(e.CurrentSection, "Common Texts");
        EXPECT_EQ(sections->currentText(), "Common Texts");
        EXPECT_EQ(e.CurrentItem, "Find Message");
        ASSERT_TRUE(e.ui().ItemsList->currentItem());
        EXPECT_EQ(e.ui().ItemsList->currentItem()->text(), "Find Message");
        EXPECT_EQ(e.ui().SourceEdit->text(), "Text not found");
        EXPECT_EQ(e.ui().TargetEdit->text(), "typed");
        // If the current item had moved on, "typed" would now replace one of the two numbers.
        QTest::keyClick(&e, Qt::Key_Escape);  // saves the item shown
    });
    form.moLocalisationClick();
    EXPECT_EQ(read("Russian", "Common Texts", "Find Message"), "typed");
    TRegistry reg;
    // Both values are still numbers, so reading them as text throws: the failed moves wrote
    // nothing over them.
    EXPECT_THROW(ReadItem(reg, "Russian", "Common Texts", "Modified Message"), ERegistryException);
    EXPECT_THROW(ReadItem(reg, "Russian", nextSection, itsFirstItem), ERegistryException);
}

TEST_F(Localisation, WithoutAShownItemNothingIsSavedOrCreated) {
    choose(0, 1);
    edit([this](Editor& e) {
        // Text that names no section empties the item list and disables the edit. The Save and
        // Close clicks that follow then have no item to write.
        e.ui().SectionCombo->setEditText("Dia");  // typing a name that is no section
        EXPECT_EQ(e.ui().ItemsList->count(), 0);
        EXPECT_FALSE(e.ui().TargetEdit->isEnabled());
        QTest::mouseClick(e.ui().SaveButton, Qt::LeftButton);
        e.ui().SectionCombo->setEditText("");
        EXPECT_FALSE(e.ui().TargetEdit->isEnabled());
        QTest::mouseClick(e.ui().CloseButton, Qt::LeftButton);
    });
    form.moLocalisationClick();
    EXPECT_TRUE(prompts.errors.isEmpty());
    // Still seven sections in each language, so neither "Dia" nor the empty name has become a key.
    EXPECT_EQ(list("English").size(), 7);
    EXPECT_EQ(list("Russian").size(), 7);
}

TEST_F(Localisation, BadEditNamesAreRefusedAndTheChooserStaysOpen) {
    test::whenModal<Chooser>([this](Chooser& d) {
        // A backslash separates the levels of a registry key, so "a\b" would be two levels and not
        // one language name.
        for (const QString& name : {QString(), QStringLiteral("a\\b")}) {
            d.ui().EditCombo->setEditText(name);
            // setEditText does not emit textEdited, so the signal a typing user would cause is
            // sent by hand.
            emit d.ui().EditCombo->lineEdit()->textEdited(name);
            QTest::mouseClick(d.ui().OkButton, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
        }
        EXPECT_EQ(prompts.warnings.size(), 2);
        QTest::mouseClick(d.ui().CancelButton, Qt::LeftButton);
    });
    form.moLocalisationClick();
    EXPECT_EQ(form.Language, "English");
    EXPECT_EQ(list(), (QStringList{"English", "Russian"}));
}

TEST_F(Localisation, AnEmptyStoreIsReportedAndNothingOpens) {
    // A second store, made after the form. The command opens this one and finds no language, while
    // the form keeps the English it started with.
    test::TempStore empty;
    form.moLocalisationClick();
    EXPECT_EQ(prompts.notices, QStringList{"The language store holds no language to edit."});
    EXPECT_EQ(form.Language, "English");
}

TEST_F(Localisation, AStoreThatCannotBeWrittenIsNamed) {
    const QByteArray previous = qgetenv("KIVEDIT_STORE");
    qputenv("KIVEDIT_STORE", "/proc/no/store.sqlite");
    form.moLocalisationClick();
    // Restored before the first assertion: a failing ASSERT leaves the test at once, and later
    // tests would inherit the unusable path.
    qputenv("KIVEDIT_STORE", previous);
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_TRUE(prompts.notices[0].startsWith("The language store '/proc/no/store.sqlite' cannot be opened for writing"))
        << prompts.notices[0].toStdString();
    EXPECT_EQ(form.Language, "English");
}

TEST_F(Localisation, TheFontDialogOffersAColourBesideTheEffects) {
    choose(0, 1);
    edit([](Editor& e) {
        // Both edits go through the same steps. The second pass must find Black again, which shows
        // that the red chosen in the first is not carried over.
        for (auto [button, edit] : {std::pair{e.ui().SourceFontButton, e.ui().SourceEdit},
                                    std::pair{e.ui().TargetFontButton, e.ui().TargetEdit}}) {
            test::whenModal<QFontDialog>([](QFontDialog& f) {
                auto* colours = f.findChild<QComboBox*>("FontColorCombo");
                ASSERT_TRUE(colours);
                EXPECT_EQ(colours->currentText(), "Black");
                EXPECT_TRUE(colours->parentWidget()->findChild<QCheckBox*>());  // beside strike-out and underline
                QLineEdit* sample = sampleOf(f);
                ASSERT_TRUE(sample);
                EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(Qt::black));  // also after the last red
                colours->setCurrentIndex(colours->findText("Red"));
                EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(Qt::red));
                f.accept();
            });
            button->click();
            EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red)) << edit->objectName().toStdString();
            // A palette keeps a colour for each state. The target edit is disabled while no item
            // is shown, so the disabled text needs the chosen colour too.
            EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::red));
        }
        e.reject();
    });
    form.moLocalisationClick();
}

TEST_F(Localisation, TheFontDialogsApplyGivesTheFontAtOnce) {
    choose(0, 1);
    edit([](Editor& e) {
        const QFont before = e.ui().TargetEdit->font();
        test::whenModal<QFontDialog>([](QFontDialog& f) {
            QFont big = f.currentFont();
            big.setPointSize(31);
            f.setCurrentFont(big);
            // The button is found by its label. The dialog is then rejected, so the size 31 can
            // only have come from Apply.
            for (auto* b : f.findChildren<QPushButton*>())
                if (b->text().contains("Apply")) b->click();
            f.reject();
        });
        e.TargetFontButtonClick();
        EXPECT_EQ(e.ui().TargetEdit->font().pointSize(), 31);
        // Guards the check above: had the edit started at 31 points, it would pass without Apply
        // doing a thing.
        EXPECT_NE(before.pointSize(), 31);
        e.close();
    });
    form.moLocalisationClick();
}

}  // namespace
}  // namespace kiv
