#pragma once
// The language store: languages, their sections and the sections' text items, kept
// under StoreRoot in the registry. Every operation opens the key it names through
// the access object it is given, creating the key and its missing parents; a key
// that cannot be opened is not reported (listings are empty, reads empty, writes
// fail). Names compare case-insensitively. Language, section and item names must be
// non-empty and free of "\": other names are refused with ERegistryException.
// Each operation is one use of the store file (RegistryFile::Session): nothing stays
// open after it returns, whatever access object it was given.
#include "store/Registry.h"

#include <QString>
#include <QStringList>

namespace kiv {

inline const QString StoreRoot = QStringLiteral("\\Software\\KIV\\KivEditor\\");

// The three listings clear the list, then append names in enumeration order.
void ListLanguages(TRegistry& registry, QStringList& list);
void ListSections(TRegistry& registry, const QString& language, QStringList& list);
void ListItems(TRegistry& registry, const QString& language, const QString& section, QStringList& list);

// The empty text for a missing value or one without data; the data up to its first
// zero byte otherwise. Throws "Invalid data type for '%s'" for a value with data that
// is not a string.
QString ReadItem(TRegistry& registry, const QString& language, const QString& section, const QString& item);

// Stores the text as a string value of exactly its bytes (no terminator). Throws
// "Failed to set data for '%s'" when the store refuses.
void WriteItem(TRegistry& registry, const QString& language, const QString& section, const QString& item,
               const QString& text);

// Copies a language with all its sections and items under a new name. Nothing
// happens when the template does not exist or the new language already does (the
// result says which). Values without data are not copied. An error ends the copy
// where it stands.
enum class CopyResult { Copied, NoTemplate, Exists };
CopyResult CopyLanguage(TRegistry& registry, const QString& templateLanguage, const QString& newLanguage);

// Throws ERegistryException when name is empty or contains "\"; kind names it in
// the message ("language", "section", "item").
void CheckName(const char* kind, const QString& name);

}  // namespace kiv
