#include "localisation/LanguageTexts.h"
#include "languages/LanguageStore.h"
#include "StoreLockHolder.h"
#include "TempStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace kiv {
namespace {

// A store another program holds locked at the start: the built-in texts at once, then,
// once it is free, the store seeded on the service's own thread and one textsChanged, after
// which the texts come from the store.
TEST(LanguageTexts, AStoreOpenedLateIsSeededAndSaysSoOnce) {
    if (!test::canHoldStoreLock()) GTEST_SKIP() << "sqlite3 is missing";
    test::TempStore store;
    ASSERT_TRUE(RegistryFile(store.path()).usable());  // tables, no language
    auto lock = std::make_unique<test::StoreLockHolder>(store.path());
    LanguageTexts texts;
    QSignalSpy changed(&texts, &LanguageTexts::textsChanged);
    QSignalSpy busy(&texts, &LanguageTexts::storeBusy);
    QSignalSpy damaged(&texts, &LanguageTexts::storeDamaged);
    texts.start();
    const WindowTexts builtIn = texts.read(QStringLiteral("Russian"));
    EXPECT_EQ(builtIn.notFound, QStringLiteral("Текст не найден"));
    EXPECT_FALSE(builtIn.storeBusy);
    lock.reset();
    ASSERT_TRUE(changed.wait(10000));
    QTest::qWait(100);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(damaged.count(), 0);
    TRegistry reg;
    QStringList languages;
    ListLanguages(reg, languages);
    EXPECT_EQ(languages, (QStringList{"English", "Russian"}));
    WriteItem(reg, "English", "Common Texts", "New File Message", "Nameless");
    EXPECT_EQ(texts.read(QStringLiteral("English")).untitled, "Nameless");
}

}  // namespace
}  // namespace kiv
