/*
 * Converts text between Windows-1250 bytes, Unicode and UTF-8 by table lookup. The list of the
 * upper 128 characters is the one source: the first call that needs the tables builds from it both
 * the UTF-8 form of each byte and the reverse map, so the two directions agree. The QString
 * functions test one UTF-16 unit at a time against the reverse map. The buffer functions write
 * where the caller has made room, and the string versions wrap them by allocating the worst case
 * and trimming.
 */
#include "codepage/Cp1250.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv::cp1250 {
namespace {

// Indexed by byte - 0x80: byte 0x8A is entry 10, 0x0160. The values must stay distinct, since of
// two equal ones the reverse table would keep just the later byte.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Bytes past length are zero filler; putUtf8 copies them too and then steps over length bytes
// only.
struct Utf8Form {
    unsigned char length;
    char bytes[3];
};

struct Tables {
    std::array<Utf8Form, 256> utf8{};
    std::array<short, 0x10000> reverse{};  // code point -> byte, -1 where none

    Tables() {
        // Zero is a real byte value, so the zeroed array would claim that every code point maps to
        // byte 0; -1 has to be filled in before the loop.
        reverse.fill(-1);
        for (int b = 0; b < 256; ++b) {
            char32_t cp = toUnicode(static_cast<unsigned char>(b));
            reverse[cp] = static_cast<short>(b);
            Utf8Form& f = utf8[b];
            if (cp < 0x80) {
                f = {1, {static_cast<char>(cp), 0, 0}};
            } else if (cp < 0x800) {
                // 0x0160 gives 0xC0 | 5 and 0x80 | 0x20, the bytes C5 A0.
                f = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
            } else {
                // 0x20AC gives E2 82 AC. Three bytes are the most needed, because the list holds
                // 16-bit values.
                f = {3, {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (cp & 0x3F))}};
            }
        }
    }
};

const Tables& tables() {
    // Built once, on the first call; the language makes other threads wait until it is complete.
    static const Tables t;
    return t;
}

}  // namespace

char32_t toUnicode(unsigned char byte) {
    return byte < 0x80 ? byte : kHighHalf[byte - 0x80];
}

std::optional<unsigned char> fromUnicode(char32_t codePoint) {
    // The reverse table ends at 0xFFFF, so a larger code point must be turned away before it is
    // used as an index.
    if (codePoint >= 0x10000) return std::nullopt;
    short b = tables().reverse[codePoint];
    if (b < 0) return std::nullopt;
    return static_cast<unsigned char>(b);
}

// No byte maps to a surrogate, so either half of a pair is refused here, which keepIn relies on.
bool holds(QChar c) {
    return fromUnicode(c.unicode()).has_value();
}

QString keepIn(const QString& text, qsizetype* replaced) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (holds(c)) {
            out += c;
            continue;
        }
        // Steps over the second half, so that a pair gives one '?' and is counted once; a lone
        // half gets its own '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        out += QLatin1Char('?');
        if (replaced) ++*replaced;
    }
    return out;
}

std::string fromQString(const QString& text) {
    const QString kept = keepIn(text);
    std::string out;
    out.reserve(static_cast<size_t>(kept.size()));
    // The optional can be dereferenced unchecked because keepIn left only characters the page
    // holds, '?' among them.
    for (QChar c : kept) out += static_cast<char>(*fromUnicode(c.unicode()));
    return out;
}

size_t utf8Length(unsigned char byte) {
    return tables().utf8[byte].length;
}

namespace {

// Writes three bytes for each character whatever its length, which avoids a branch. There must be
// three bytes of room at dst for each input byte still to come, even when the text is ASCII.
char* putUtf8(const Tables& t, const char* text, size_t n, char* dst) {
    for (size_t i = 0; i < n; ++i) {
        const Utf8Form& f = t.utf8[static_cast<unsigned char>(text[i])];
        dst[0] = f.bytes[0];
        dst[1] = f.bytes[1];
        dst[2] = f.bytes[2];
        dst += f.length;
    }
    return dst;
}

}  // namespace

size_t toUtf8(const char* text, size_t n, char* out) {
    const Tables& t = tables();
    char* dst = out;
    size_t i = 0;
#if defined(__SSE2__)
    // ASCII, most of any text, is copied sixteen bytes at a time: a block is stored whole
    // and kept up to its first other byte, which takes its form from the table. The output
    // has room for three bytes an input byte, so storing sixteen never runs past it.
    while (i + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), block);
        // One bit per byte, set where the byte is 0x80 or more; bit 0 stands for the first byte of
        // the block.
        const unsigned others = static_cast<unsigned>(_mm_movemask_epi8(block));
        if (others == 0) {
            i += 16;
            dst += 16;
            continue;
        }
        // The lowest set bit counts the ASCII bytes in front: for "ab" followed by 0x8A it is 2,
        // so two bytes are kept and the third is written over by its UTF-8 form. The count is
        // undefined for zero, which the branch above has ruled out.
        const unsigned ascii = static_cast<unsigned>(__builtin_ctz(others));
        i += ascii;
        dst = putUtf8(t, text + i, 1, dst + ascii);
        ++i;
    }
#endif
    // Takes the last bytes, fewer than sixteen, or the whole text where SSE2 is not there.
    return static_cast<size_t>(putUtf8(t, text + i, n - i, dst) - out);
}

void appendUtf8(std::string& out, const char* text, size_t n) {
    size_t start = out.size();
    // Room for the worst case first, then cut to what was written. text must not point into out,
    // since growing may move its storage.
    out.resize(start + 3 * n);
    out.resize(start + toUtf8(text, n, out.data() + start));
}

std::string toUtf8(std::string_view text) {
    std::string out;
    appendUtf8(out, text.data(), text.size());
    return out;
}

// Each round takes at least one byte and writes exactly one, so the result cannot outgrow the
// input.
size_t fromUtf8(const char* utf8, size_t n, char* out, size_t* replaced) {
    const Tables& t = tables();
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0, o = 0, bad = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t len = 0;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        }
        // A stray continuation byte, or one from 0xF8 up, leaves len at 0 and is malformed, as is
        // a sequence that runs past n.
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        short b = ok && cp < 0x10000 ? t.reverse[cp] : -1;
        if (b < 0) {
            out[o++] = '?';
            ++bad;
        } else {
            out[o++] = static_cast<char>(b);
        }
        // A malformed sequence gives up only its first byte: C5 41 becomes "?A", not a single '?'.
        // A well-formed character the page lacks is skipped whole, so it costs one '?'.
        i += ok ? len : 1;
    }
    if (replaced) *replaced += bad;
    return o;
}

std::string fromUtf8(std::string_view utf8, size_t* replaced) {
    std::string out(utf8.size(), '\0');
    out.resize(fromUtf8(utf8.data(), utf8.size(), out.data(), replaced));
    return out;
}

size_t wholeCharacters(const char* utf8, size_t n) {
    // Step back over continuation bytes to the start of the last character, then keep
    // that character only if all of its bytes are there.
    size_t start = n;
    while (start > 0 && n - start < 4 && (static_cast<unsigned char>(utf8[start - 1]) & 0xC0) == 0x80) --start;
    // Nothing but continuation bytes, or no bytes at all: there is no character start to cut at,
    // so all of it is passed on.
    if (start == 0) return n;
    unsigned char lead = static_cast<unsigned char>(utf8[start - 1]);
    // For 61 E2 82 the lead is E2 and needs 3 bytes, but 2 are there, so 1 is returned. A byte
    // that cannot lead counts as 1, so malformed text is not held back.
    size_t need = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    return (n - (start - 1) >= need) ? n : start - 1;
}

}  // namespace kiv::cp1250
