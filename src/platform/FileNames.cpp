/*
 * Carries file names, which are arbitrary bytes, through QString without loss. PathFromBytes
 * decodes valid UTF-8 and stores each other byte as a lone low surrogate; BytesOfPath turns those
 * back into the same bytes. ReadablePath is for display: it replaces the stored bytes with
 * letters, so its result no longer names the file.
 */
#include "platform/FileNames.h"

namespace kiv {
namespace {

// Added to a byte that is not valid UTF-8: 0xB1 becomes 0xDCB1. Bytes below 0x80 are valid by
// themselves, so kept ones lie in 0xDC80 to 0xDCFF.
constexpr char16_t kKeptByte = 0xDC00;

// ISO 8859-2 from 0xA0 on; below that it is Latin-1.
constexpr char16_t kIsoUpper[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The length of the valid UTF-8 sequence at p (at most n bytes), or 0.
int validSequence(const unsigned char* p, qsizetype n, char32_t* code) {
    const unsigned char b = p[0];
    int length;
    char32_t c, minimum;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms, which would come back as other bytes (C0 80 would return as 00), and
    // encoded surrogates: ED B2 80 would decode to 0xDC80 and be taken for the kept byte 80.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code = c;
    return length;
}

bool isKeptByte(QChar c, const QString& s, qsizetype i) {
    // After a high surrogate the same code is the second half of an ordinary pair, not a kept
    // byte.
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
        int length = validSequence(p + i, n - i, &code);
        if (length == 0) {
            out += QChar(static_cast<char16_t>(kKeptByte + p[i]));
            // Steps one byte, not a whole sequence, so a valid character right after a bad byte is
            // still found.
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
    // Text between kept bytes is encoded in whole runs, so that surrogate pairs are not split.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isKeptByte(path[i], path, i)) continue;
        out += path.mid(runStart, i - runStart).toUtf8();
        out += static_cast<char>(path[i].unicode() - kKeptByte);
        runStart = i + 1;
    }
    out += path.mid(runStart).toUtf8();
    return out;
}

QString ReadablePath(const QString& path) {
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!isKeptByte(out[i], out, i)) continue;
        const int byte = out[i].unicode() - kKeptByte;
        // Reads the byte as ISO 8859-2: kept 0xB1 takes entry 0x11 of the table, 0x0105, an a with
        // ogonek.
        out[i] = byte >= 0xA0 ? QChar(kIsoUpper[byte - 0xA0]) : QChar(static_cast<char16_t>(byte));
    }
    return out;
}

std::string ReadableName(const std::string& bytes) {
    return ReadablePath(PathFromBytes(QByteArray::fromStdString(bytes))).toStdString();
}

}  // namespace kiv
