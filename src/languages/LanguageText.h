#pragma once
// The texts of a language, looked up every time a window shows one: from the store, with
// the built-in tables behind it.
#include "store/Registry.h"

#include <QString>

namespace kiv {

// The store's item when the store has it, else the item of the language's built-in
// table, else the English table's. Never creates a key and never throws.
QString LanguageText(TRegistry& registry, const QString& language, const QString& section, const QString& item);

// The item of the language's built-in table, else the English table's.
QString BuiltInLanguageText(const QString& language, const QString& section, const QString& item);

}  // namespace kiv
