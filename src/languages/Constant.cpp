/*
 * Finds built-in strings by number and turns a numbered table back into sections and items.
 * Lookups are binary searches, so both tables must be sorted by ascending id. WalkTable() relies
 * on gaps in the numbering to end a section or the table, and BuiltInText() searches the result of
 * a fresh walk.
 */
#include "languages/Constant.h"

#include "languages/enConsts.h"
#include "languages/ruConsts.h"

#include <algorithm>
#include <span>

namespace kiv {
namespace {

std::optional<QString> lookUp(std::span<const StringResource> table, int id) {
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const StringResource& r, int wanted) { return r.id < wanted; });
    if (it == table.end() || it->id != id) return std::nullopt;
    return QString::fromUtf8(it->text);
}

}  // namespace

std::optional<QString> Constant(int id) {
    // English is asked first, so its string would win if both tables had the id.
    if (auto s = lookUp({enConsts, enConstsCount}, id)) return s;
    return lookUp({ruConsts, ruConstsCount}, id);
}

std::vector<BuiltInItem> WalkTable(int base) {
    std::vector<BuiltInItem> items;
    // At most ten sections: from 50000 the last is 50900, short of the Russian base 51000.
    for (int sectionId = base; sectionId < base + 1000; sectionId += 100) {
        std::optional<QString> section = Constant(sectionId);
        if (!section) break;
        // Section 50100 has names at 50101, 50103 and texts at 50102, 50104. Its id 50199 must
        // stay unused, or 50200, the next section's name, would be read as a text.
        for (int nameId = sectionId + 1;; nameId += 2) {
            std::optional<QString> name = Constant(nameId);
            std::optional<QString> text = Constant(nameId + 1);
            if (!name || !text) break;
            items.push_back({*section, *name, *text});
        }
    }
    return items;
}

std::optional<int> TableBase(const QString& language) {
    if (language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0) return EnglishBase;
    if (language.compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0) return RussianBase;
    return std::nullopt;
}

std::optional<QString> BuiltInText(int base, const QString& section, const QString& item) {
    for (const BuiltInItem& i : WalkTable(base))
        if (i.section.compare(section, Qt::CaseInsensitive) == 0 && i.name.compare(item, Qt::CaseInsensitive) == 0)
            return i.text;
    return std::nullopt;
}

}  // namespace kiv
