/*
 * Checks the language functions (list, read, write, copy) against a temporary store, looking at
 * the result both through those functions and through the raw keys and values of the RegistryFile
 * beneath. Languages and sections are keys below Root, items are values in a section's key.
 * Listing or reading creates missing keys, so several tests depend on the order of their calls: a
 * check that something is absent has to come before the call that would make it. Names are matched
 * without case but keep the spelling they were created with.
 */
#include "languages/LanguageStore.h"

#include "TempStore.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The members are built in the order they stand: temp sets up the store's place, reg opens the
// store there, and file refers into reg. They go in the reverse order, so the registry is gone
// before its folder is.
class Store : public ::testing::Test {
protected:
    test::TempStore temp;
    TRegistry reg;
    RegistryFile& file = reg.file();

    QStringList languages() {
        QStringList l;
        ListLanguages(reg, l);
        return l;
    }
    // Not a pure query: a language that does not exist is created empty by it. Some tests call it
    // for that effect alone.
    QStringList sections(const QString& language) {
        QStringList l;
        ListSections(reg, language, l);
        return l;
    }
    QStringList items(const QString& language, const QString& section) {
        QStringList l;
        ListItems(reg, language, section, l);
        return l;
    }
    // A missing key is recorded as a failure and gives -1, so the test goes on and its later
    // checks still report.
    RegKey key(const std::string& path) {
        auto k = file.openKey(HKEY_LOCAL_MACHINE, path);
        EXPECT_TRUE(k.has_value()) << path;
        return k.value_or(-1);
    }
    // Gives nullopt both for a missing key and for a missing value. Unlike key(), it records no
    // failure, so a test can use it to expect absence.
    std::optional<RegValue> value(const std::string& path, const std::string& name) {
        auto k = file.openKey(HKEY_LOCAL_MACHINE, path);
        return k ? file.queryValue(*k, name) : std::nullopt;
    }
    // Writes straight into the store file, past the name checks and text conversion of WriteItem;
    // this is how the tests get other types, the empty name and bytes after a zero. It creates the
    // missing keys of the path.
    void setRaw(const std::string& path, const std::string& name, uint32_t type, const std::string& data) {
        auto k = file.createKey(HKEY_LOCAL_MACHINE, path);
        ASSERT_TRUE(k && file.setValue(*k, name, type, data));
    }
};

const std::string Root = "Software\\KIV\\KivEditor";

// "Software" is looked up first because languages() creates the whole path down to Root.
TEST_F(Store, FirstUseCreatesTheStoreKeyAndListsNothing) {
    EXPECT_FALSE(file.openKey(HKEY_LOCAL_MACHINE, "Software").has_value());
    EXPECT_TRUE(languages().isEmpty());
    EXPECT_TRUE(file.openKey(HKEY_LOCAL_MACHINE, Root).has_value());
}

TEST_F(Store, ListingAnUnknownLanguageCreatesItEmpty) {
    EXPECT_TRUE(sections(QStringLiteral("Klingon")).isEmpty());
    EXPECT_EQ(languages(), QStringList{QStringLiteral("Klingon")});
}

// key() is itself a check here: it fails if the read did not create the section.
TEST_F(Store, ReadingAMissingItemCreatesTheSectionButNoValue) {
    EXPECT_EQ(ReadItem(reg, QStringLiteral("English"), QStringLiteral("Dialogs"), QStringLiteral("Nope")), QString());
    auto info = file.queryInfo(key(Root + "\\English\\Dialogs"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->values, 0u);
}

// An empty text and a missing item both read as an empty QString, so the raw value is needed to
// see that the empty one was really stored.
TEST_F(Store, TextsAreStoredAsTheirBytesWithoutTerminator) {
    const QString en = QStringLiteral("English"), s = QStringLiteral("S");
    WriteItem(reg, en, s, QStringLiteral("empty"), QString());
    WriteItem(reg, en, s, QStringLiteral("abc"), QStringLiteral("abc"));
    WriteItem(reg, en, s, QStringLiteral("ru"), QStringLiteral("Текст"));
    EXPECT_EQ(value(Root + "\\English\\S", "empty")->data, "");
    EXPECT_EQ(value(Root + "\\English\\S", "empty")->type, REG_SZ);
    EXPECT_EQ(value(Root + "\\English\\S", "abc")->data, "abc");
    EXPECT_EQ(ReadItem(reg, en, s, QStringLiteral("empty")), QString());
    EXPECT_EQ(ReadItem(reg, en, s, QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(ReadItem(reg, en, s, QStringLiteral("ru")), QStringLiteral("Текст"));
    // Data written with a terminator (by another program) reads the same.
    setRaw(Root + "\\English\\S", "zero", REG_SZ, std::string("abc\0junk", 8));
    // The type REG_EXPAND_SZ is read as plain text: the variable name comes back as it stands, not
    // replaced by its value.
    setRaw(Root + "\\English\\S", "expand", REG_EXPAND_SZ, "%HOME%");
    EXPECT_EQ(ReadItem(reg, en, s, QStringLiteral("zero")), QStringLiteral("abc"));
    EXPECT_EQ(ReadItem(reg, en, s, QStringLiteral("expand")), QStringLiteral("%HOME%"));
}

// Writing "A" finds the existing "a" and changes only its data, so the list still shows "a", in
// second place.
TEST_F(Store, LastWriteWinsAndKeepsTheItemsPlace) {
    const QString en = QStringLiteral("English"), s = QStringLiteral("S");
    for (const char* name : {"b", "a", "c"}) WriteItem(reg, en, s, QString::fromUtf8(name), QStringLiteral("1"));
    WriteItem(reg, en, s, QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(items(en, s), (QStringList{"b", "a", "c"}));  // values in creation order
    EXPECT_EQ(ReadItem(reg, en, s, QStringLiteral("a")), QStringLiteral("2"));
}

// The message repeats the name as the caller asked for it, "count", and not the stored "Count".
TEST_F(Store, AValueOfAnotherTypeIsListedButNotReadAsText) {
    setRaw(Root + "\\English\\S", "Count", REG_DWORD, std::string("\x0a\0\0\0", 4));
    EXPECT_EQ(items(QStringLiteral("English"), QStringLiteral("S")), QStringList{QStringLiteral("Count")});
    try {
        ReadItem(reg, QStringLiteral("English"), QStringLiteral("S"), QStringLiteral("count"));
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'count'");
    }
}

// The second write differs from the first only in case, so it must land in the same language,
// section and item. SQLite's own NOCASE folds ASCII letters only and would make a second set of
// these names.
TEST_F(Store, NamesCompareWithoutCaseInEveryAlphabetAndKeepTheirCase) {
    WriteItem(reg, QStringLiteral("Русский"), QStringLiteral("Čas"), QStringLiteral("Šír Ж"), QStringLiteral("1"));
    WriteItem(reg, QStringLiteral("РУССКИЙ"), QStringLiteral("čAS"), QStringLiteral("šÍR ж"), QStringLiteral("2"));
    EXPECT_EQ(languages(), QStringList{QStringLiteral("Русский")});
    EXPECT_EQ(sections(QStringLiteral("русский")), QStringList{QStringLiteral("Čas")});
    EXPECT_EQ(items(QStringLiteral("русский"), QStringLiteral("ČAS")), QStringList{QStringLiteral("Šír Ж")});
    EXPECT_EQ(ReadItem(reg, QStringLiteral("Русский"), QStringLiteral("Čas"), QStringLiteral("ŠÍR Ж")), QStringLiteral("2"));
}

// Case is ignored, so beta stands before Delta, but there is no alphabet of any language behind
// the order: Č comes after all the ASCII letters, and Čaj therefore after gamma. Keys come sorted,
// whereas values keep their creation order.
TEST_F(Store, SubkeysEnumerateInCaseInsensitiveOrder) {
    for (const char* name : {"beta", "Alpha", "Čaj", "gamma", "Delta", "cukor"})
        sections(QString::fromUtf8(name));
    EXPECT_EQ(languages(), (QStringList{"Alpha", "beta", "cukor", "Delta", "gamma", "Čaj"}));
}

// One refused call. The name becomes part of the test's name, so it must be unique in the table
// and made of letters, digits and underscores; the message is compared whole.
struct BadName {
    const char* name;
    std::function<void(TRegistry&)> call;
    const char* message;
};

class StoreNames : public ::testing::TestWithParam<BadName> {};

// The empty list at the end matters as much as the message: a call that created its keys before
// checking every name would leave "English" behind, as WriteItem with an empty item name could.
TEST_P(StoreNames, AreRefusedBeforeTheStoreIsTouched) {
    test::TempStore temp;
    TRegistry reg;
    try {
        GetParam().call(reg);
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    QStringList l;
    ListLanguages(reg, l);
    EXPECT_TRUE(l.isEmpty());
}

// Takes the lists of the calls below, which throw before there is anything to look at. At
// namespace scope the lambdas can use it without capturing.
QStringList scratch;
INSTANTIATE_TEST_SUITE_P(
    Table, StoreNames,
    ::testing::Values(
        BadName{"EmptyLanguage", [](TRegistry& r) { ListSections(r, "", scratch); }, "The language name must not be empty"},
        BadName{"DeepLanguage", [](TRegistry& r) { ListSections(r, "a\\b", scratch); },
                "The language name 'a\\b' must not contain \"\\\""},
        BadName{"EmptySection", [](TRegistry& r) { ListItems(r, "English", "", scratch); },
                "The section name must not be empty"},
        BadName{"EmptyItem", [](TRegistry& r) { WriteItem(r, "English", "S", "", "x"); },
                "The item name must not be empty"},
        BadName{"DeepItem", [](TRegistry& r) { ReadItem(r, "English", "S", "x\\y"); },
                "The item name 'x\\y' must not contain \"\\\""},
        BadName{"EmptyTemplate", [](TRegistry& r) { CopyLanguage(r, "", "New"); }, "The language name must not be empty"},
        BadName{"DeepCopy", [](TRegistry& r) { CopyLanguage(r, "English", "English\\Sub"); },
                "The language name 'English\\Sub' must not contain \"\\\""}),
    [](const auto& i) { return std::string(i.param.name); });

// A template with five values in Dialogs: three texts, one of them empty, a number and the default
// value, which is set last. Deeper holds no value itself, only the key Still, so a copy has to
// pass through a key without values to reach Bin.
class Copy : public Store {
protected:
    void SetUp() override {
        const QString en = QStringLiteral("English");
        WriteItem(reg, en, QStringLiteral("Dialogs"), QStringLiteral("Caption"), QStringLiteral("Tab Stops"));
        WriteItem(reg, en, QStringLiteral("Dialogs"), QStringLiteral("Empty"), QString());
        WriteItem(reg, en, QStringLiteral("Dialogs"), QStringLiteral("Label"), QStringLiteral("Tab Step:"));
        setRaw(Root + "\\English\\Dialogs", "Number", REG_DWORD, std::string("\x0a\0\0\0", 4));
        setRaw(Root + "\\English\\Dialogs", "", REG_SZ, "default");
        setRaw(Root + "\\English\\Dialogs\\Deeper\\Still", "Bin", REG_BINARY, std::string("\0\xff", 2));
    }
};

TEST_F(Copy, CopiesEveryValueWithDataWithItsTypeToAnyDepth) {
    CopyLanguage(reg, QStringLiteral("English"), QStringLiteral("Deutsch"));
    const std::string d = Root + "\\Deutsch\\Dialogs";
    // Values are listed in creation order, so the copy is expected to create them sorted by name:
    // the default value, last in the template, comes first here.
    EXPECT_EQ(items(QStringLiteral("Deutsch"), QStringLiteral("Dialogs")), (QStringList{"", "Caption", "Label", "Number"}));
    EXPECT_EQ(value(d, "Caption")->data, "Tab Stops");
    EXPECT_EQ(value(d, "Number")->type, REG_DWORD);
    EXPECT_EQ(value(d, "Number")->data, std::string("\x0a\0\0\0", 4));
    // A value without data is left out of the copy. Reading it still gives an empty text, as for
    // any missing item.
    EXPECT_FALSE(value(d, "Empty").has_value());
    EXPECT_EQ(ReadItem(reg, QStringLiteral("Deutsch"), QStringLiteral("Dialogs"), QStringLiteral("Empty")), QString());
    EXPECT_EQ(value(d + "\\Deeper\\Still", "Bin")->type, REG_BINARY);
    EXPECT_EQ(value(d + "\\Deeper\\Still", "Bin")->data, std::string("\0\xff", 2));
    EXPECT_EQ(items(QStringLiteral("English"), QStringLiteral("Dialogs")).size(), 5);  // template unchanged
}

// An empty language counts as existing, and the target is matched without case, so a copy of
// English to ENGLISH is refused as well. With a missing template neither name may turn up in the
// list afterwards.
TEST_F(Copy, DoesNothingWhenTheTargetExistsOrTheTemplateDoesNot) {
    sections(QStringLiteral("deutsch"));  // exists, empty
    EXPECT_EQ(CopyLanguage(reg, QStringLiteral("English"), QStringLiteral("Deutsch")), CopyResult::Exists);
    EXPECT_TRUE(sections(QStringLiteral("Deutsch")).isEmpty());
    EXPECT_EQ(CopyLanguage(reg, QStringLiteral("Missing"), QStringLiteral("Other")), CopyResult::NoTemplate);
    EXPECT_EQ(languages(), (QStringList{"deutsch", "English"}));
    EXPECT_EQ(CopyLanguage(reg, QStringLiteral("English"), QStringLiteral("ENGLISH")), CopyResult::Exists);
    EXPECT_EQ(languages(), (QStringList{"deutsch", "English"}));
}

}  // namespace
}  // namespace kiv
