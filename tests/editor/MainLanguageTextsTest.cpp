/*
 * Builds the main window over a temporary store that is fresh, partly filled, damaged or locked,
 * and checks which texts the window ends up with. Each test prepares the store before it
 * constructs TMainForm, since the form takes up its texts during construction. ScriptedPrompts
 * stands in for the real boxes and records them, so a test can also tell whether the user was told
 * anything. The tests that need a lock are skipped when sqlite3 is not installed.
 */
#include "editor/Main.h"
#include "languages/LanguageSeed.h"
#include "languages/LanguageStore.h"
#include "ScriptedPrompts.h"
#include "StoreLockHolder.h"
#include "TempStore.h"
#include "WindowTexts.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QStandardPaths>

#include <fstream>

namespace kiv {
namespace {

using test::English;
using test::expectTexts;

TEST(MainLanguageTexts, AFreshStoreIsSeededAndTheWindowSpeaksEnglish) {
    test::TempStore store;
    test::ScriptedPrompts prompts;
    TMainForm form;
    expectTexts(form, English);
    EXPECT_EQ(form.windowTitle(), "Editor 8859-2 - New file");
    TRegistry reg;
    QStringList languages;
    ListLanguages(reg, languages);
    EXPECT_EQ(languages, (QStringList{"English", "Russian"}));
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

TEST(MainLanguageTexts, FollowTheStoreThenTheBuiltInTable) {
    test::TempStore store;
    test::ScriptedPrompts prompts;
    {
        TRegistry reg;
        WriteItem(reg, "English", "Common Texts", "New File Message", "Nameless");
        // Only this label is stored for Russian, so the other Russian texts below have to come
        // from the built-in table, not from the English row above.
        WriteItem(reg, "Russian", "Dialogs", "Tab Stop Label", "Шаг:");
    }
    TMainForm form;
    EXPECT_EQ(form.UntitledText, "Nameless");  // the store was not empty, so it was not seeded
    EXPECT_EQ(form.NotFoundText, "Text not found");
    // Setting Language changes no text by itself here; the call that follows reloads them.
    form.Language = "Russian";
    form.LoadLanguageTexts();
    EXPECT_EQ(form.TabDlgLabel, QStringLiteral("Шаг:"));
    EXPECT_EQ(form.NotFoundText, QStringLiteral("Текст не найден"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Editor 8859-2 - Новый файл"));
}

TEST(MainLanguageTexts, ADamagedStoreIsNamedAndTheWindowStillSpeaksEnglish) {
    test::TempStore store;
    std::ofstream(store.path(), std::ios::binary) << std::string(4096, 'x');
    test::ScriptedPrompts prompts;
    TMainForm form;
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings.front().contains(QString::fromStdString(store.path())));
    expectTexts(form, English);
}

using LockHolder = test::StoreLockHolder;

TEST(MainLanguageTexts, AStoreReleasedSoonAfterTheStartIsSeededAndRead) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 is missing";
    test::TempStore store;
    ASSERT_TRUE(RegistryFile(store.path()).usable());
    auto lock = std::make_unique<LockHolder>(store.path());
    test::ScriptedPrompts prompts;
    TMainForm form;
    // Set while the lock is still held. No reload is called afterwards, so the Russian text can
    // only arrive through the form's own later attempt, which runs while qWaitFor processes
    // events.
    form.Language = "Russian";
    lock.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.NotFoundText == QStringLiteral("Текст не найден"); }, 10000));
    EXPECT_TRUE(prompts.notices.isEmpty());
    TRegistry reg;
    QStringList languages;
    ListLanguages(reg, languages);
    EXPECT_EQ(languages, (QStringList{"English", "Russian"}));
}

TEST(MainLanguageTexts, ASeededStoreIsReadWhileAnotherProgramWrites) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 is missing";
    test::TempStore store;
    {
        TRegistry reg;
        SeedLanguages(reg);
        WriteItem(reg, "English", "Common Texts", "New File Message", "Nameless");
    }
    LockHolder lock(store.path());
    test::ScriptedPrompts prompts;
    TMainForm form;
    // The built-in English text is "New file", so "Nameless" proves that the locked store was
    // really read.
    EXPECT_EQ(form.UntitledText, "Nameless");
    EXPECT_TRUE(prompts.notices.isEmpty());
}

}  // namespace
}  // namespace kiv
