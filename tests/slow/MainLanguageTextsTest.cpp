// The window's texts while another program keeps the language store locked through the
// start: the built-in texts at once, and one notice once the wait is given up.
#include "editor/Main.h"
#include "languages/LanguageStore.h"
#include "ScriptedPrompts.h"
#include "StoreLockHolder.h"
#include "TempStore.h"
#include "WindowTexts.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QStandardPaths>

namespace kiv {
namespace {

using test::English;
using test::expectTexts;

using LockHolder = test::StoreLockHolder;

TEST(MainLanguageTexts, AStoreLockedBeforeSeedingGivesTheBuiltInTextsAndOneNotice) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 is missing";
    test::TempStore store;
    ASSERT_TRUE(RegistryFile(store.path()).usable());  // tables, no language
    LockHolder lock(store.path());
    test::ScriptedPrompts prompts;
    TMainForm form;
    expectTexts(form, English);  // at once, before any wait
    EXPECT_TRUE(prompts.notices.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.notices.isEmpty(); }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(prompts.notices.size(), 1) << prompts.notices.join('|').toStdString();
    EXPECT_TRUE(prompts.warnings.isEmpty());
    expectTexts(form, English);
}

}  // namespace
}  // namespace kiv
