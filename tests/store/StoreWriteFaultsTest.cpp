// The store's file layer when the disk refuses its writes: the operation fails with the
// store's message, the store stays as its last commit left it and whole, and writes go
// through again once there is room.
#include "languages/LanguageSeed.h"
#include "languages/LanguageStore.h"
#include "StoreWriteFault.h"
#include "TempStore.h"

#include <gmock/gmock.h>
#include "StoreIntegrity.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace kiv {
namespace {

using test::integrity;

class StoreWriteFaults : public ::testing::TestWithParam<int> {};

// The parameter is the number of writes that still go through: the fault meets the
// first write of the operation or one later in it.
TEST_P(StoreWriteFaults, AWriteOnAFullDiskChangesNothing) {
    test::TempStore temp;
    {
        TRegistry reg;
        WriteItem(reg, "English", "Common Texts", "Find Message", "before");
    }
    {
        TRegistry reg;
        test::StoreWriteFault full(GetParam());
        try {
            for (int i = 0; i < 200; ++i)
                WriteItem(reg, "English", "Common Texts", QStringLiteral("Item %1").arg(i), QString(500, QLatin1Char('x')));
            WriteItem(reg, "English", "Common Texts", "Find Message", "after");
            ADD_FAILURE() << "every write went through a full disk";
        } catch (const ERegistryException& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("Failed to set data for 'Item "));
        }
    }
    TRegistry reg;
    EXPECT_EQ(ReadItem(reg, "English", "Common Texts", "Find Message"), "before");
    EXPECT_EQ(integrity(temp.path()), "ok");
    WriteItem(reg, "English", "Common Texts", "Find Message", "after");
    EXPECT_EQ(ReadItem(reg, "English", "Common Texts", "Find Message"), "after");
}

INSTANTIATE_TEST_SUITE_P(Writes, StoreWriteFaults, ::testing::Values(0, 3, 40),
                         [](const auto& info) { return "After" + std::to_string(info.param) + "Writes"; });

// Both tables land together or not at all.
TEST(StoreWriteFaults, SeedingOnAFullDiskLeavesNoLanguage) {
    test::TempStore temp;
    {
        TRegistry reg;
        test::StoreWriteFault full(5);
        try {
            EXPECT_FALSE(SeedLanguages(reg));
        } catch (const ERegistryException&) {
        }
    }
    TRegistry reg;
    QStringList languages;
    ListLanguages(reg, languages);
    EXPECT_TRUE(languages.isEmpty()) << languages.join(',').toStdString();
    EXPECT_TRUE(SeedLanguages(reg));
}

}  // namespace
}  // namespace kiv
