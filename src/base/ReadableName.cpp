/*
 * Turns the raw bytes of a file name into UTF-8 that can be shown. ReadableName walks the bytes:
 * Utf8Sequence tries to decode at each position, IsoCharacter supplies the character when that
 * fails, and VisibleCharacter replaces whatever would be invisible or reorder text. Every step
 * consumes at least one byte, so the walk ends.
 */
#include "base/ReadableName.h"

namespace kiv {
namespace {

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

}  // namespace

// Three bytes are the longest form written, hence the limit to 0xFFFF. U+0141 takes the middle
// branch and becomes 0xC5 0x81.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t IsoCharacter(unsigned char byte) {
    // The table starts at 0xA0, so 0xA1 reads entry 1, U+0104.
    return byte >= 0xA0 ? kIsoUpper[byte - 0xA0] : byte;
}

// On a return of 0 the code is left unwritten, so the caller must set it before using it.
int Utf8Sequence(const unsigned char* p, size_t n, char32_t* code) {
    const unsigned char b = p[0];
    int length;
    char32_t c, minimum;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        // minimum is the smallest code that needs this length. The bytes 0xC0 0xAF decode to 0x2F,
        // below 0x80, and are refused as overlong.
        length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end on a name cut off inside a
    // character.
    if (n < static_cast<size_t>(length)) return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code = c;
    return length;
}

std::string VisibleCharacter(char32_t code) {
    static const char kHex[] = "0123456789ABCDEF";
    // Two digits are enough because the codes here are all below 0xA0: 0x9B shows as \x9B.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
        return std::string("\\x") + kHex[(code >> 4) & 0xF] + kHex[code & 0xF];
    const bool bidi = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                      (code >= 0x2066 && code <= 0x2069);
    // Line and paragraph separators break a box's line; zero-width characters hide in a name.
    const bool unseen = code == 0x2028 || code == 0x2029 || (code >= 0x200B && code <= 0x200D) || code == 0x2060 ||
                        code == 0xFEFF;
    if (!bidi && !unseen) return {};
    std::string out = "<U+";
    // Four digits are enough because the listed codes end at 0xFEFF; U+202E gives 2, 0, 2, E.
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    return out + ">";
}

std::string ReadableName(const std::string& bytes) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        char32_t code;
        int length = Utf8Sequence(p + i, bytes.size() - i, &code);
        if (length == 0) {
            // Only this one byte is taken as ISO 8859-2 and decoding resumes at the next. A lone
            // 0xB3 becomes U+0142, written as 0xC5 0x82.
            code = IsoCharacter(p[i]);
            length = 1;
        }
        const std::string visible = VisibleCharacter(code);
        // A valid sequence of length 1 is below 0x80, so length 1 with a higher byte marks the ISO
        // fallback, which has to be encoded. Other characters are copied as they stand.
        if (!visible.empty()) out += visible;
        else if (length == 1 && p[i] >= 0x80) AppendUtf8(out, code);
        else out.append(bytes, i, static_cast<size_t>(length));
        i += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace kiv
