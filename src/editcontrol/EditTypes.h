#pragma once
// The values the edit control's interface speaks in.
#include <QString>

#include <cstdint>

namespace kiv {

struct EditFont {
    QString name;
    double pointSize = 10;
    bool bold = false;
    int charSet = 238;
    bool operator==(const EditFont&) const = default;
};

// The line and column (both from 1) of a character, as a person counts them.
struct LinePlace {
    int32_t line;
    int32_t column;
};

// Characters [start, end).
struct CharacterRange {
    int32_t start;
    int32_t end;
};

// What Enter inserts.
enum class LineEnd { CrLf, Lf, Cr };

}  // namespace kiv
