#include "editcontrol/Utf8Count.h"

#include "base/ByteLanes.h"

namespace kiv {
namespace {

bool startsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

constexpr size_t kBlock = 16;

#if defined(__SSE2__)
// Characters starting in a block of 16 bytes: continuation bytes are 0x80..0xBF, that is
// -128..-65 as signed bytes.
size_t startsIn(const char* block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<size_t>(SetLanes(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-65))));
}
#else
size_t startsIn(const char* block) {
    size_t count = 0;
    for (size_t i = 0; i < kBlock; ++i) count += startsCharacter(block[i]);
    return count;
}
#endif

}  // namespace

size_t CountUtf8Characters(const char* text, size_t n) {
    size_t count = 0, i = 0;
    for (; i + kBlock <= n; i += kBlock) count += startsIn(text + i);
    for (; i < n; ++i) count += startsCharacter(text[i]);
    return count;
}

size_t SkipUtf8Characters(const char* text, size_t n, size_t characters) {
    size_t seen = 0, i = 0;
    // Whole blocks while the wanted start lies beyond them.
    for (; i + kBlock <= n; i += kBlock) {
        const size_t starts = startsIn(text + i);
        if (seen + starts > characters) break;
        seen += starts;
    }
    for (; i < n; ++i) {
        if (!startsCharacter(text[i])) continue;
        if (seen == characters) return i;
        ++seen;
    }
    return n;
}

}  // namespace kiv
