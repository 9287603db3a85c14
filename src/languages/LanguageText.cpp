/*
 * Looks a text up in the store, then in the language's built-in table, then in the English one,
 * and returns the first hit. Absence travels as std::nullopt, so an item stored with an empty text
 * counts as found and hides the built-in text.
 */
#include "languages/LanguageText.h"

#include "languages/Constant.h"
#include "languages/LanguageStore.h"

#include <optional>

namespace kiv {
namespace {

std::optional<QString> storedText(TRegistry& registry, const QString& language, const QString& section,
                                  const QString& item) {
    try {
        CheckName("language", language);
        CheckName("section", section);
        CheckName("item", item);
        const std::string path = (StoreRoot + language + QLatin1Char('\\') + section).toStdString();
        RegistryFile::Session session(registry.file());
        // The false argument keeps the lookup from creating the key. This test and the next must
        // precede ReadItem, which opens with creation and returns the same empty text for a
        // missing value as for an empty one.
        if (!registry.OpenKey(path, false)) return std::nullopt;
        if (!registry.file().queryValueSize(*registry.CurrentKey(), item.toStdString())) return std::nullopt;
        return ReadItem(registry, language, section, item);
    } catch (const ERegistryException&) {
        return std::nullopt;  // a name the store refuses, or a value that is not a text
    }
}

}  // namespace

QString LanguageText(TRegistry& registry, const QString& language, const QString& section, const QString& item) {
    if (auto text = storedText(registry, language, section, item)) return *text;
    return BuiltInLanguageText(language, section, item);
}

QString BuiltInLanguageText(const QString& language, const QString& section, const QString& item) {
    if (auto base = TableBase(language))
        if (auto text = BuiltInText(*base, section, item)) return *text;
    return BuiltInText(EnglishBase, section, item).value_or(QString());
}

}  // namespace kiv
