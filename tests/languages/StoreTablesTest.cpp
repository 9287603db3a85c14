/*
 * Checks the built-in language tables and the two ways they are used: copied into an empty store
 * by SeedLanguages, and as the fallback when LanguageText finds nothing stored. The English and
 * Russian tables have the same layout at different base identifiers, so one set of shape checks
 * serves both. The store tests create a TempStore first and then work through a TRegistry.
 */
#include "languages/Constant.h"
#include "languages/LanguageSeed.h"
#include "languages/LanguageText.h"
#include "languages/LanguageStore.h"

#include "TempStore.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kiv {
namespace {

// A section's heading and its number of items. An item takes two identifiers, so a section of 16
// items fills 32 after its heading.
struct SectionShape {
    const char* name;
    int items;
};
// The order matters: the index of a row gives the section's place in the table. The counts add up
// to 68, the size WalkTable must return below.
const SectionShape Sections[] = {{"Common Texts", 3}, {"Dialogs", 4},   {"Edit Menu", 16},      {"File Menu", 16},
                                 {"Help Menu", 6},    {"Options Menu", 16}, {"Toolbar Buttons", 7}};

class Tables : public ::testing::TestWithParam<int> {};

TEST_P(Tables, HoldSevenSectionsAtTheirIdentifiersAndNothingBetween) {
    const int base = GetParam();
    for (int k = 0; k < 7; ++k) {
        // Sections start 100 apart. For "Toolbar Buttons", k = 6 with 7 items, the heading is at
        // base + 600 and the last identifier is base + 614; those from 615 to 699 must be empty.
        const int first = base + 100 * k, last = first + 2 * Sections[k].items;
        EXPECT_EQ(Constant(first), QString::fromUtf8(Sections[k].name));
        for (int id = first + 1; id <= last; ++id) EXPECT_TRUE(Constant(id).has_value()) << id;
        for (int id = last + 1; id < first + 100; ++id) EXPECT_FALSE(Constant(id).has_value()) << id;
    }
    EXPECT_EQ(WalkTable(base).size(), 68u);
}

INSTANTIATE_TEST_SUITE_P(EnglishAndRussian, Tables, ::testing::Values(EnglishBase, RussianBase));

TEST(Tables, RussianRepeatsTheNamesAndTranslatesEveryTextButTwo) {
    auto en = WalkTable(EnglishBase), ru = WalkTable(RussianBase);
    // The loop indexes both lists with the same i, so unequal sizes must end the test here.
    ASSERT_EQ(en.size(), ru.size());
    for (size_t i = 0; i < en.size(); ++i) {
        EXPECT_EQ(en[i].section, ru[i].section);
        EXPECT_EQ(en[i].name, ru[i].name);
        const bool keptEnglish = en[i].name == "Paste Item" || en[i].name == "Delete Item";
        // Comparing two booleans checks both directions: the two kept texts must equal the
        // English, and every other text must differ from it.
        EXPECT_EQ(en[i].text == ru[i].text, keptEnglish) << en[i].name.toStdString();
        const bool marked = keptEnglish || en[i].name == "SaveAs Item";
        // Only these two Russian texts hold an ampersand; "Delete Item" is kept in English but has
        // none.
        EXPECT_EQ(ru[i].text.contains('&'), en[i].name == "Paste Item" || en[i].name == "SaveAs Item");
        // A Latin letter in a Russian text would mean an untranslated remainder. Texts with the
        // program's name are left out, as the name itself is Latin.
        if (!marked && !en[i].text.contains("KivEdit")) {
            EXPECT_FALSE(ru[i].text.contains(QRegularExpression("[A-Za-z]"))) << ru[i].text.toStdString();
        }
    }
    EXPECT_EQ(BuiltInText(RussianBase, "Common Texts", "Find Message"), QStringLiteral("Текст не найден"));
    EXPECT_EQ(BuiltInText(RussianBase, "Dialogs", "Language Dlg Caption"), QStringLiteral("Выбор языка"));
    EXPECT_EQ(BuiltInText(RussianBase, "Dialogs", "Language Grid Header"), QStringLiteral("Язык"));
    EXPECT_EQ(BuiltInText(RussianBase, "File Menu", "SaveAs Item"), QStringLiteral("Сохранить &как..."));
    EXPECT_EQ(BuiltInText(RussianBase, "Toolbar Buttons", "Button New"), QStringLiteral("Создать|"));
}

// Pins literal identifiers, so a shifted entry shows up even if the shape still fits. 50332 is
// 50000 + 3 * 100 + 2 * 16, the last text of "File Menu", and 50614 is likewise the last of
// "Toolbar Buttons".
TEST(Tables, EnglishTextsOfTheMainWindow) {
    EXPECT_EQ(Constant(50002), QStringLiteral("Text not found"));
    EXPECT_EQ(Constant(50004), QStringLiteral("Text changed, save?"));
    EXPECT_EQ(Constant(50006), QStringLiteral("New file"));
    EXPECT_EQ(Constant(50102), QStringLiteral("Select Language"));
    EXPECT_EQ(Constant(50104), QStringLiteral("Language"));
    EXPECT_EQ(Constant(50106), QStringLiteral("Tab Stops"));
    EXPECT_EQ(Constant(50108), QStringLiteral("Tab Step:"));
    EXPECT_EQ(Constant(50332), QStringLiteral("Save the current document with a new name"));
    EXPECT_EQ(Constant(50614), QStringLiteral("Wrap|"));
}

TEST(Seeding, WritesBothTablesInTableOrderIntoAnEmptyStoreOnly) {
    test::TempStore temp;
    TRegistry reg;
    EXPECT_TRUE(SeedLanguages(reg));
    QStringList list;
    ListLanguages(reg, list);
    EXPECT_EQ(list, (QStringList{"English", "Russian"}));
    ListItems(reg, "Russian", "Edit Menu", list);
    // The list still held the two languages, so a size of 16 also shows that ListItems replaces
    // its contents. The check guards front() and back() too.
    ASSERT_EQ(list.size(), 16);
    EXPECT_EQ(list.front(), "Edit Menu");
    EXPECT_EQ(list.back(), "Replace Hint");
    EXPECT_EQ(ReadItem(reg, "Russian", "Common Texts", "Find Message"), QStringLiteral("Текст не найден"));
    WriteItem(reg, "English", "Common Texts", "Find Message", "changed");
    // With languages present the second call must return false and write nothing; the changed text
    // read back next proves that it wasn't overwritten.
    EXPECT_FALSE(SeedLanguages(reg));
    EXPECT_EQ(ReadItem(reg, "English", "Common Texts", "Find Message"), "changed");
}

TEST(LanguageTexts, ComeFromTheStoreThenTheLanguagesTableThenEnglish) {
    test::TempStore temp;
    TRegistry reg;
    WriteItem(reg, "Russian", "Dialogs", "Tab Stop Label", "Свой шаг:");
    WriteItem(reg, "Deutsch", "Common Texts", "Find Message", "Nicht gefunden");
    // The text was stored under "Russian" and is asked for as "russian", so the lookup must ignore
    // the case of the language name.
    EXPECT_EQ(LanguageText(reg, "russian", "Dialogs", "Tab Stop Label"), QStringLiteral("Свой шаг:"));
    EXPECT_EQ(LanguageText(reg, "Russian", "Dialogs", "Tab Stop Dlg Caption"), QStringLiteral("Позиции табуляции"));
    EXPECT_EQ(LanguageText(reg, "Deutsch", "Common Texts", "Find Message"), "Nicht gefunden");
    // Deutsch has a stored language but no built-in table, so a text missing from the store falls
    // through to English. An empty language name ends there as well.
    EXPECT_EQ(LanguageText(reg, "Deutsch", "Common Texts", "New File Message"), "New file");
    EXPECT_EQ(LanguageText(reg, "", "Common Texts", "New File Message"), "New file");
    QStringList list;
    ListLanguages(reg, list);
    EXPECT_EQ(list, (QStringList{"Deutsch", "Russian"}));  // looking up created nothing
}

}  // namespace
}  // namespace kiv
