/*
 * Checks UTF-8 and makes faulty bytes readable. Both public functions step through the text with
 * sequenceAt, which gives the length of a well-formed sequence or 0; IsUtf8 stops at the first 0,
 * ShowBytes escapes one byte and goes on.
 */
#include "base/Utf8.h"

#include <cstdio>

namespace kiv {
namespace {

// The length of the well-formed sequence at pos, or 0.
size_t sequenceAt(std::string_view s, size_t pos) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(pos);
    if (c < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of codes below 0x80.
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        // After 0xE0 a lower second byte would be overlong; after 0xED a higher one would give a
        // surrogate.
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        // The same for four bytes: 0xF0 guards against overlong forms, 0xF4 against codes above
        // U+10FFFF.
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (pos + length > s.size()) return 0;
    if (b(pos + 1) < low || b(pos + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (b(pos + i) < 0x80 || b(pos + i) > 0xbf) return 0;
    return length;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t n = sequenceAt(bytes, pos);
        if (!n) return false;
        pos += n;
    }
    return true;
}

std::string ShowBytes(std::string_view bytes) {
    std::string out;
    for (size_t pos = 0; pos < bytes.size();) {
        if (const size_t n = sequenceAt(bytes, pos)) {
            out.append(bytes.substr(pos, n));
            pos += n;
            continue;
        }
        char buf[8];
        // Moves on by one byte only, so in 0xC5 followed by "a" the "a" survives and the result is
        // \xC5a.
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(bytes[pos++]));
        out += buf;
    }
    return out;
}

}  // namespace kiv
