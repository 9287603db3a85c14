#pragma once
// The built-in languages in the store, and the texts of the current language.
#include "platform/Registry.h"

#include <QString>

namespace kiv {

// Writes the English and then the Russian table, in table order, into a store that
// holds no language, in one transaction. A store that cannot be written is left alone.
// Returns true when the tables were written; a write refused half-way throws as
// WriteItem does and leaves the store as it was.
bool SeedLanguages(TRegistry& registry);

// The store's item when the store has it, else the item of the language's built-in
// table, else the English table's. Never creates a key and never throws.
QString LanguageText(TRegistry& registry, const QString& language, const QString& section, const QString& item);

// The item of the language's built-in table, else the English table's.
QString BuiltInLanguageText(const QString& language, const QString& section, const QString& item);

}  // namespace kiv
