#pragma once
// The built-in languages written into an empty store.
#include "store/Registry.h"

#include <QString>

namespace kiv {

// Writes the English and then the Russian table, in table order, into a store that
// holds no language, in one transaction. A store that cannot be written is left alone.
// Returns true when the tables were written; a write refused half-way throws as
// WriteItem does and leaves the store as it was.
bool SeedLanguages(TRegistry& registry);

}  // namespace kiv
