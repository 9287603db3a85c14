/*
 * Packs and unpacks colours by shifting bytes: 0xFF0000 becomes red 0, green 0, blue 255.
 */
#include "about/Color.h"

namespace kiv {

QColor ToQColor(TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color) {
    QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

}  // namespace kiv
