/*
 * Lists and reads the store through RegistryFile directly, with no TRegistry and no key creation.
 * A lookup opens the language key, then the section key beneath it, and throws at the first step
 * that finds nothing, so the message names the outermost missing part. Each public function holds
 * one session around all its steps, and the keys the helpers return are used within it.
 */
#include "languages/StoreLookup.h"

#include "languages/LanguageStore.h"

namespace kiv {
namespace {

// mid(1) takes off the leading backslash and chopped(1) the trailing one, leaving
// Software\KIV\KivEditor as a path below the root key.
const std::string StoreKey = StoreRoot.mid(1).chopped(1).toStdString();

[[noreturn]] void missing(const QString& what) {
    throw ERegistryException(what.toStdString());
}

RegKey languageKey(RegistryFile& file, const QString& language) {
    CheckName("language", language);
    auto key = file.openKey(HKEY_LOCAL_MACHINE, StoreKey + '\\' + language.toStdString());
    if (!key) missing(QStringLiteral("The language '%1' is not in the store").arg(language));
    return *key;
}

RegKey sectionKey(RegistryFile& file, const QString& language, const QString& section) {
    const RegKey parent = languageKey(file, language);
    CheckName("section", section);
    auto key = file.openKey(parent, section.toStdString());
    if (!key) missing(QStringLiteral("The section '%1' is not in the language '%2'").arg(section, language));
    return *key;
}

QStringList names(RegistryFile& file, RegKey key, bool subKeys) {
    std::optional<RegKeyInfo> info = file.queryInfo(key);
    // Unreadable key information is an error here, so an empty list means that the key really
    // reports no entries.
    if (!info) throw ERegistryException("The language store '" + file.path() + "' cannot be read");
    QStringList list;
    for (uint32_t i = 0; i < (subKeys ? info->subKeys : info->values); ++i)
        if (auto name = subKeys ? file.enumKey(key, i) : file.enumValue(key, i)) list.append(QString::fromStdString(*name));
    return list;
}

}  // namespace

QStringList LookUpLanguages(RegistryFile& file) {
    RegistryFile::Session session(file);
    auto key = file.openKey(HKEY_LOCAL_MACHINE, StoreKey);
    return key ? names(file, *key, true) : QStringList();
}

QStringList LookUpSections(RegistryFile& file, const QString& language) {
    RegistryFile::Session session(file);
    return names(file, languageKey(file, language), true);
}

QStringList LookUpItems(RegistryFile& file, const QString& language, const QString& section) {
    RegistryFile::Session session(file);
    return names(file, sectionKey(file, language, section), false);
}

QString LookUpItem(RegistryFile& file, const QString& language, const QString& section, const QString& item) {
    RegistryFile::Session session(file);
    const RegKey key = sectionKey(file, language, section);
    CheckName("item", item);
    std::optional<RegValue> value = file.queryValue(key, item.toStdString());
    if (!value)
        missing(QStringLiteral("The item '%1' is not in the section '%2' of the language '%3'").arg(item, section, language));
    // A value that exists without data is an empty text whatever its type; only a missing one was
    // reported above.
    if (value->data.empty()) return QString();
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for '" + item.toStdString() + "'");
    const std::string& data = value->data;
    // With no zero byte find returns npos, which min replaces by the full size.
    return QString::fromUtf8(data.data(), static_cast<qsizetype>(std::min(data.find('\0'), data.size())));
}

}  // namespace kiv
