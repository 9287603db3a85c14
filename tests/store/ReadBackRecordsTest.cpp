// The Open box's record in the store: a file's own key, beside the languages, never
// in their way; a store that cannot take it keeps nothing and says nothing.
#include "languages/LanguageStore.h"
#include "store/ReadBackRecords.h"

#include "TempStore.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

const std::string kBitmap = std::string(20, '\0') + "\x20" + std::string(11, '\0');  // byte 0xA5

TEST(ReadBackRecords, AFileReadsBackWhatWasRecordedForItAlone) {
    test::TempStore temp;
    ReadBackRecords records;
    const std::string path = "/srv/texty/\xB9kola.txt";  // not UTF-8
    EXPECT_EQ(records.read(path), std::nullopt);
    ASSERT_TRUE(records.write(path, kBitmap));
    EXPECT_EQ(ReadBackRecords().read(path), kBitmap);
    EXPECT_EQ(records.read("/srv/texty/\xA9kola.txt"), std::nullopt) << "names differ in case only";
    const std::string other(32, '\x01');
    ASSERT_TRUE(records.write(path, other));
    EXPECT_EQ(records.read(path), other);

    TRegistry registry;
    QStringList languages;
    ListLanguages(registry, languages);
    EXPECT_FALSE(languages.join(',').contains("Read")) << languages.join(',').toStdString();
}

TEST(ReadBackRecords, AnotherPathInTheSameKeyIsNoRecord) {
    test::TempStore temp;
    RegistryFile file(temp.path());
    const std::optional<RegKey> key = file.createKey(HKEY_LOCAL_MACHINE, ReadBackRecords::keyPath("/a.txt"));
    ASSERT_TRUE(key);
    ASSERT_TRUE(file.setValue(*key, "Path", REG_BINARY, "/b.txt"));
    ASSERT_TRUE(file.setValue(*key, "Characters", REG_BINARY, kBitmap));
    EXPECT_EQ(ReadBackRecords().read("/a.txt"), std::nullopt);
}

TEST(ReadBackRecords, ADamagedStoreKeepsNothing) {
    test::TempStore temp;
    temp.dir().write("store.sqlite", std::string(4096, 'x'));
    ReadBackRecords records;
    EXPECT_FALSE(records.write("/a.txt", kBitmap));
    EXPECT_EQ(records.read("/a.txt"), std::nullopt);
    EXPECT_EQ(test::readBytes(temp.path()), std::string(4096, 'x'));
}

}  // namespace
}  // namespace kiv
