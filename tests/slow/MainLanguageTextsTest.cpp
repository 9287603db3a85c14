// The window's texts while another program keeps the language store locked through the
// start: the built-in texts at once, and one notice once the wait is given up.
#include "editor/Main.h"
#include "languages/LanguageStore.h"
#include "ScriptedPrompts.h"
#include "StoreLockHolder.h"
#include "TempStore.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QStandardPaths>

namespace kiv {
namespace {

struct Texts {
    QString notFound, modified, untitled, langCaption, langHeader, tabCaption, tabLabel;
};

Texts textsOf(const TMainForm& f) {
    return {f.NotFoundText, f.ModifiedText, f.UntitledText, f.LanguageDlgCaption, f.LanguageGridHeader,
            f.TabDlgCaption, f.TabDlgLabel};
}

void expectTexts(const TMainForm& f, const std::vector<const char*>& expected) {
    Texts t = textsOf(f);
    std::vector<QString> actual{t.notFound, t.modified, t.untitled, t.langCaption, t.langHeader, t.tabCaption, t.tabLabel};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i].toStdString(), expected[i]) << "text " << i;
}

const std::vector<const char*> English{"Text not found", "Text changed, save?", "New file", "Select Language",
                                       "Language", "Tab Stops", "Tab Step:"};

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
