#pragma once
// File names are bytes on Linux, and on the servers our users have many are ISO 8859-2,
// not UTF-8. Inside the program a name travels as a QString in which each byte that is
// not part of valid UTF-8 is kept as the lone surrogate U+DC00 + byte, so that the name
// reaches the disk again exactly as it came. Widget-free.
#include <QByteArray>
#include <QString>

#include <string>

namespace kiv {

QString PathFromBytes(const QByteArray& bytes);
QByteArray BytesOfPath(const QString& path);
inline std::string PathBytes(const QString& path) {
    return BytesOfPath(path).toStdString();
}
// The name as a person reads it: the kept bytes read as ISO 8859-2, control characters
// and bidirectional overrides made visible (see VisibleCharacter).
QString ReadablePath(const QString& path);

}  // namespace kiv
