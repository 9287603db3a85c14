#pragma once
// The store read as it is, for the command-line tool: unlike the store operations of
// LanguageStore.h these create nothing, and a language, section or item that is not
// there is reported with ERegistryException naming it.
#include "store/Registry.h"

#include <QString>
#include <QStringList>

namespace kiv {

// The languages in enumeration order; none when the store has no language key yet.
QStringList LookUpLanguages(RegistryFile& file);
QStringList LookUpSections(RegistryFile& file, const QString& language);
QStringList LookUpItems(RegistryFile& file, const QString& language, const QString& section);
// The item's text as ReadItem gives it, also "Invalid data type for '%s'".
QString LookUpItem(RegistryFile& file, const QString& language, const QString& section, const QString& item);

}  // namespace kiv
