#include "languages/LanguageSeed.h"

#include "languages/Constant.h"
#include "languages/LanguageStore.h"

namespace kiv {

bool SeedLanguages(TRegistry& registry) {
    RegistryFile::Session session(registry.file(), true);
    if (!session.connected()) return false;
    QStringList languages;
    ListLanguages(registry, languages);
    if (!languages.isEmpty()) return false;
    // Both tables land together: another copy starting at the same time sees either
    // no language or both.
    RegistryFile::Transaction transaction(registry.file());
    if (!transaction.active()) return false;
    ListLanguages(registry, languages);
    if (!languages.isEmpty()) return false;
    for (const auto& [language, base] : {std::pair{QStringLiteral("English"), EnglishBase},
                                         std::pair{QStringLiteral("Russian"), RussianBase}})
        for (const BuiltInItem& item : WalkTable(base)) WriteItem(registry, language, item.section, item.name, item.text);
    return transaction.commit();
}

}  // namespace kiv
