#include "about/HandCursor.h"

#include "platform/Resources.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace kiv {
namespace {

const char* const HandResource = ":/cursors/HAND.xpm";

// The values line of an image in the XPM format: width, height, colours, characters
// per pixel, then the hot spot's column and row.
std::optional<QPoint> HotSpot(const QByteArray& xpm) {
    auto match = QRegularExpression(QStringLiteral("\"\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*\""))
                     .match(QString::fromLatin1(xpm));
    if (!match.hasMatch()) return std::nullopt;
    return QPoint(match.captured(5).toInt(), match.captured(6).toInt());
}

QBitmap Plane(const QImage& image, bool (*set)(QRgb)) {
    QImage plane(image.size(), QImage::Format_Mono);
    plane.setColor(0, qRgb(255, 255, 255));
    plane.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) plane.setPixel(x, y, set(image.pixel(x, y)) ? 1 : 0);
    return QBitmap::fromImage(plane);
}

}  // namespace

std::optional<QCursor> LoadHandCursor() {
    InitResources();
    QFile file(QString::fromLatin1(HandResource));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    QImage image = QImage::fromData(data, "XPM").convertToFormat(QImage::Format_ARGB32);
    auto hot = HotSpot(data);
    if (image.isNull() || !hot) return std::nullopt;
    // Black where the image is black, opaque where it is not transparent.
    QBitmap black = Plane(image, [](QRgb p) { return qAlpha(p) != 0 && qGray(p) < 128; });
    QBitmap mask = Plane(image, [](QRgb p) { return qAlpha(p) != 0; });
    return QCursor(black, mask, hot->x(), hot->y());
}

}  // namespace kiv
