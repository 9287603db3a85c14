/*
 * Reads, writes, lists and copies language texts kept as registry keys and values. Operations that
 * take names check them first, then open a session on the store file and only then a key, so a
 * refused name throws before the store is touched. Listing, reading and writing go through the
 * current key of the TRegistry they are given; CopyLanguage closes that key and works on RegKey
 * handles taken straight from the RegistryFile.
 */
#include "languages/LanguageStore.h"

namespace kiv {
namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

// StoreRoot ends in a backslash, so the name is appended without one: "English" gives
// \Software\KIV\KivEditor\English.
std::string languagePath(const QString& language) {
    return utf8(StoreRoot + language);
}

std::string sectionPath(const QString& language, const QString& section) {
    return utf8(StoreRoot + language + QLatin1Char('\\') + section);
}

// Puts name where the format has %1. It never returns, so callers may dereference an optional
// right after the test that calls it.
[[noreturn]] void fail(const char* format, const std::string& name) {
    throw ERegistryException(QString::fromUtf8(format).arg(QString::fromStdString(name)).toStdString());
}

enum class Entries { SubKeys, Values };

void listOpenKey(TRegistry& registry, Entries entries, QStringList& list) {
    // Cleared before the early returns, so a missing current key or unreadable key information
    // gives an empty list and not the caller's old entries.
    list.clear();
    std::optional<RegKey> key = registry.CurrentKey();
    if (!key) return;
    RegistryFile& file = registry.file();
    std::optional<RegKeyInfo> info = file.queryInfo(*key);
    if (!info) return;
    const uint32_t count = entries == Entries::SubKeys ? info->subKeys : info->values;
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<std::string> name = entries == Entries::SubKeys ? file.enumKey(*key, i) : file.enumValue(*key, i);
        if (name) list.append(QString::fromStdString(*name));
    }
}

// A value that is missing or has no data is skipped silently; once a size has been reported, a
// failed read or write throws. The type goes across with the bytes, so values that are not strings
// are copied as they are.
void copyValue(RegistryFile& file, RegKey source, RegKey destination, const std::string& name) {
    auto size = file.queryValueSize(source, name);
    if (!size || size->second == 0) return;
    std::optional<RegValue> value = file.queryValue(source, name);
    if (!value) fail("Failed to get data for '%1'", name);
    if (!file.setValue(destination, name, value->type, value->data)) fail("Failed to set data for '%1'", name);
}

// Walks the source tree with a list of pending pairs, not by recursion: a tree of any
// depth copies in constant stack. Subkeys are copied in enumeration order.
void copyTree(RegistryFile& file, RegKey source, RegKey destination, const std::string& destinationPath) {
    struct Pending {
        RegKey source, destination;
        std::string path;
    };
    std::vector<Pending> pending{{source, destination, destinationPath}};
    while (!pending.empty()) {
        Pending pair = std::move(pending.back());
        pending.pop_back();
        // The value with the empty name, the key's default value in registry terms, is asked for
        // by itself. A key without one is no error, since copyValue returns when there is no size.
        copyValue(file, pair.source, pair.destination, std::string());
        std::optional<RegKeyInfo> info = file.queryInfo(pair.source);
        if (!info) continue;
        // Both name lists are complete before any subkey is created, so the enumeration by index
        // is over when the tree starts to change.
        std::vector<std::string> values, subKeys;
        for (uint32_t i = 0; i < info->values; ++i)
            if (auto name = file.enumValue(pair.source, i)) values.push_back(*name);
        for (uint32_t i = 0; i < info->subKeys; ++i)
            if (auto name = file.enumKey(pair.source, i)) subKeys.push_back(*name);
        for (const std::string& name : values) copyValue(file, pair.source, pair.destination, name);
        std::vector<Pending> children;
        for (const std::string& name : subKeys) {
            const std::string childPath = pair.path + '\\' + name;
            std::optional<RegKey> child = file.createKey(pair.destination, name);
            if (!child) fail("Failed to create key %1", childPath);
            if (std::optional<RegKey> sourceChild = file.openKey(pair.source, name))
                children.push_back({*sourceChild, *child, childPath});
        }
        // Pairs are taken from the back, so the children go in reversed: for subkeys A and B the
        // list ends in B, A, and A is copied with its whole subtree before B.
        pending.insert(pending.end(), std::make_move_iterator(children.rbegin()),
                       std::make_move_iterator(children.rend()));
    }
}

}  // namespace

// The backslash separates keys in a path, so a name such as "a\b" would reach a key one level
// deeper than the caller means.
void CheckName(const char* kind, const QString& name) {
    if (name.isEmpty())
        throw ERegistryException(QStringLiteral("The %1 name must not be empty").arg(QLatin1String(kind)).toStdString());
    if (name.contains(QLatin1Char('\\')))
        throw ERegistryException(QStringLiteral("The %1 name '%2' must not contain \"\\\"")
                                     .arg(QLatin1String(kind), name)
                                     .toStdString());
}

void ListLanguages(TRegistry& registry, QStringList& list) {
    RegistryFile::Session session(registry.file());
    registry.OpenKey(utf8(StoreRoot), true);
    listOpenKey(registry, Entries::SubKeys, list);
}

void ListSections(TRegistry& registry, const QString& language, QStringList& list) {
    CheckName("language", language);
    RegistryFile::Session session(registry.file());
    registry.OpenKey(languagePath(language), true);
    listOpenKey(registry, Entries::SubKeys, list);
}

void ListItems(TRegistry& registry, const QString& language, const QString& section, QStringList& list) {
    CheckName("language", language);
    CheckName("section", section);
    RegistryFile::Session session(registry.file());
    registry.OpenKey(sectionPath(language, section), true);
    listOpenKey(registry, Entries::Values, list);
}

QString ReadItem(TRegistry& registry, const QString& language, const QString& section, const QString& item) {
    CheckName("language", language);
    CheckName("section", section);
    CheckName("item", item);
    RegistryFile::Session session(registry.file());
    if (!registry.OpenKey(sectionPath(language, section), true)) return QString();
    const std::string name = utf8(item);
    // One query gives the size and the data: a missing value or one without data
    // reads as the empty text.
    std::optional<RegValue> value = registry.file().queryValue(*registry.CurrentKey(), name);
    // This test comes before the type check, so a value without data reads as empty whatever its
    // type.
    if (!value || value->data.empty()) return QString();
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) fail("Invalid data type for '%1'", name);
    const std::string& data = value->data;
    // Without a zero byte find gives npos, the largest size_t, and min picks the size: "ab" keeps
    // 2 bytes, and "ab", a zero byte and "cd" also gives 2.
    return QString::fromUtf8(data.data(), static_cast<qsizetype>(std::min(data.find('\0'), data.size())));
}

void WriteItem(TRegistry& registry, const QString& language, const QString& section, const QString& item,
               const QString& text) {
    CheckName("language", language);
    CheckName("section", section);
    CheckName("item", item);
    const std::string name = utf8(item);
    RegistryFile::Session session(registry.file());
    // The current key is dereferenced only after OpenKey has succeeded; a refused key and a
    // refused value end in the same message.
    if (!registry.OpenKey(sectionPath(language, section), true) ||
        !registry.file().setValue(*registry.CurrentKey(), name, REG_SZ, utf8(text)))
        fail("Failed to set data for '%1'", name);
}

CopyResult CopyLanguage(TRegistry& registry, const QString& templateLanguage, const QString& newLanguage) {
    CheckName("language", templateLanguage);
    CheckName("language", newLanguage);
    const std::string sourcePath = languagePath(templateLanguage);
    const std::string destinationPath = languagePath(newLanguage);
    RegistryFile::Session session(registry.file());
    registry.CloseKey();
    // Both checks stand before createKey, so neither refusal leaves a new key behind.
    if (!registry.KeyExists(sourcePath)) return CopyResult::NoTemplate;
    if (registry.KeyExists(destinationPath)) return CopyResult::Exists;
    RegistryFile& file = registry.file();
    // substr(1) drops the leading backslash, because the path is given relative to RootKey:
    // \Software\KIV becomes Software\KIV.
    std::optional<RegKey> source = file.openKey(registry.RootKey, sourcePath.substr(1));
    if (!source) return CopyResult::NoTemplate;
    std::optional<RegKey> destination = file.createKey(registry.RootKey, destinationPath.substr(1));
    if (!destination) fail("Failed to create key %1", destinationPath);
    // A destination inside the source would be copied forever.
    if (file.isWithin(*destination, *source))
        throw ERegistryException("A language cannot be copied into itself");
    copyTree(file, *source, *destination, destinationPath);
    return CopyResult::Copied;
}

}  // namespace kiv
