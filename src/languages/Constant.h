#pragma once
// The built-in language tables: lookup of a string resource by identifier, and a walk
// that yields the sections and items of one table in table order.
#include <QString>

#include <optional>
#include <vector>

namespace kiv {

struct StringResource {
    int id;
    const char* text;  // UTF-8
};

inline constexpr int EnglishBase = 50000;
inline constexpr int RussianBase = 51000;

// The string of a built-in identifier; nothing for an identifier no table defines.
std::optional<QString> Constant(int id);

struct BuiltInItem {
    QString section;
    QString name;
    QString text;
};

// Section k starts at base + 100k with the section's name; item i's name is at
// base + 100k + 2i - 1 and its text at base + 100k + 2i. The walk ends at the first
// section identifier without a string.
std::vector<BuiltInItem> WalkTable(int base);

// The table of a built-in language (names compare case-insensitively, as in the
// store); nothing for other languages.
std::optional<int> TableBase(const QString& language);

// The text of an item in a built-in table; nothing when the table lacks it.
std::optional<QString> BuiltInText(int base, const QString& section, const QString& item);

}  // namespace kiv
