#pragma once
// Colours as the program's layouts count them: red in the low byte, green in the next,
// blue in the next. Conversions to and from Qt happen here only.
#include <QColor>

#include <cstdint>

namespace kiv {

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clPurple = 0x800080;

// The high byte (reserved for system colours) is not used by this program and is ignored.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

}  // namespace kiv
