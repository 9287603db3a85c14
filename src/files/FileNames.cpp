/*
 * Converts names between disk bytes and QString without loss, and separately into text for people.
 * PathFromBytes and BytesOfPath rest on one encoding of undecodable bytes, so a name read from
 * disk goes back unchanged. ReadablePath uses the same test, but its result cannot be turned back
 * into the bytes.
 */
#include "files/FileNames.h"

#include "base/ReadableName.h"

namespace kiv {
namespace {

constexpr char16_t kKeptByte = 0xDC00;

// Bytes below 0x80 are valid UTF-8 by themselves, so kept ones lie in 0x80 to 0xFF: byte 0xB1
// becomes U+DCB1. A low surrogate right after a high one is half of a real character, not a kept
// byte.
bool isKeptByte(QChar c, const QString& s, qsizetype i) {
    if (c.unicode() < 0xDC80 || c.unicode() > 0xDCFF) return false;
    return i == 0 || !s[i - 1].isHighSurrogate();
}

}  // namespace

QString PathFromBytes(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code;
        int length = Utf8Sequence(p + i, static_cast<size_t>(n - i), &code);
        if (length == 0) {
            out += QChar(static_cast<char16_t>(kKeptByte + p[i]));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

QByteArray BytesOfPath(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isKeptByte(path[i], path, i)) continue;
        // Converted as a whole run, so that surrogate pairs stay together in toUtf8.
        out += path.mid(runStart, i - runStart).toUtf8();
        out += static_cast<char>(path[i].unicode() - kKeptByte);
        runStart = i + 1;
    }
    out += path.mid(runStart).toUtf8();
    return out;
}

QString ReadablePath(const QString& path) {
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        char32_t code = path[i].unicode();
        if (isKeptByte(path[i], path, i)) code = IsoCharacter(static_cast<unsigned char>(code - kKeptByte));
        const std::string visible = VisibleCharacter(code);
        if (!visible.empty()) out += QString::fromStdString(visible);
        else out += QChar(static_cast<char16_t>(code));
    }
    return out;
}

}  // namespace kiv
