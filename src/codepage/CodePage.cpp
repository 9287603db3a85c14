#include "codepage/CodePage.h"

#include "base/ByteLanes.h"
#include "codepage/Cp1250.h"
#include "files/Files.h"

#include <memory>
#include <optional>
#include <utility>

namespace kiv {
namespace {

constexpr std::pair<unsigned char, unsigned char> kPairs[] = {
    {0xA9, 0x8A}, {0xAB, 0x8D}, {0xAE, 0x8E}, {0xB5, 0xBE}, {0xB9, 0x9A}, {0xBB, 0x9D}, {0xBE, 0x9E},
};

constexpr ByteMap makeMap(bool toEdit) {
    ByteMap m{};
    for (int b = 0; b < 256; ++b) m[b] = static_cast<unsigned char>(b);
    for (auto [iso, win] : kPairs) {
        if (toEdit) m[iso] = win;
        else m[win] = iso;
    }
    return m;
}

constexpr size_t kChunk = 1 << 20;

// The bytes a map changes, padded to a fixed count by repeating the last pair, so that
// the loop below does the same compares and blends for any such map.
struct ChangedBytes {
    static constexpr int kMax = 8;
    unsigned char from[kMax]{};
    unsigned char to[kMax]{};
};

std::optional<ChangedBytes> changedBytes(const ByteMap& map) {
    ChangedBytes c;
    int n = 0;
    for (int b = 0; b < 256; ++b) {
        if (map[b] == b) continue;
        if (n == ChangedBytes::kMax) return std::nullopt;
        c.from[n] = static_cast<unsigned char>(b);
        c.to[n++] = map[b];
    }
    for (int k = n; k > 0 && k < ChangedBytes::kMax; ++k) {  // repeating a pair changes nothing
        c.from[k] = c.from[n - 1];
        c.to[k] = c.to[n - 1];
    }
    return c;
}

void applyPairs(unsigned char* p, size_t n, const ChangedBytes& c) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128i from[ChangedBytes::kMax], to[ChangedBytes::kMax];
    for (int k = 0; k < ChangedBytes::kMax; ++k) {
        from[k] = _mm_set1_epi8(static_cast<char>(c.from[k]));
        to[k] = _mm_set1_epi8(static_cast<char>(c.to[k]));
    }
    for (; i + 16 <= n; i += 16) {
        const __m128i original = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i result = original;
        for (int k = 0; k < ChangedBytes::kMax; ++k) {
            const __m128i hit = _mm_cmpeq_epi8(original, from[k]);
            result = _mm_or_si128(_mm_andnot_si128(hit, result), _mm_and_si128(hit, to[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), result);
    }
#endif
    for (; i < n; ++i) {
        const unsigned char original = p[i];
        for (int k = 0; k < ChangedBytes::kMax; ++k) {
            if (original == c.from[k]) p[i] = c.to[k];
        }
    }
}

void applyTable(unsigned char* p, size_t n, const ByteMap& map) {
    for (size_t i = 0; i < n; ++i) p[i] = map[p[i]];
}

}  // namespace

const ByteMap ToEditCode = makeMap(true);
const ByteMap ToServerCode = makeMap(false);

void MapBytes(char* p, size_t n, const ByteMap& map) {
    auto* bytes = reinterpret_cast<unsigned char*>(p);
    if (const std::optional<ChangedBytes> few = changedBytes(map)) applyPairs(bytes, n, *few);
    else applyTable(bytes, n, map);
}

void ConvertBytes(FileReader& source, ByteSink& target, const ByteMap& map, const SeenBytes& seen,
                  const SeenBytes& converted) {
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (size_t n = source.read(buffer.get(), kChunk)) {
        if (seen) seen(buffer.get(), n);
        MapBytes(buffer.get(), n, map);
        target.write(buffer.get(), n);
        if (converted) converted(buffer.get(), n);
    }
}

int64_t EditUtf8Size(const char* source, size_t n) {
    // Below 0x80 a byte is one byte of UTF-8; above, two, but for a few Windows-1250
    // punctuation marks (three), whose bytes the conversion leaves alone, all below 0xA0.
    static const std::array<unsigned char, 256> length = [] {
        std::array<unsigned char, 256> l{};
        for (int b = 0; b < 256; ++b) l[b] = static_cast<unsigned char>(cp1250::utf8Length(ToEditCode[b]));
        return l;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(source);
    int64_t size = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i belowA0 = _mm_set1_epi8(static_cast<char>(0xA0));
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // As signed bytes, 0x80..0x9F are the only ones below 0xA0's -96.
        if (_mm_movemask_epi8(_mm_cmplt_epi8(block, belowA0)) == 0) {
            size += 16 + SetLanes(_mm_cmplt_epi8(block, _mm_setzero_si128()));
            continue;
        }
        for (size_t k = 0; k < 16; ++k) size += length[p[i + k]];
    }
#endif
    for (; i < n; ++i) size += length[p[i]];
    return size;
}

int64_t EstimatedEditUtf8Size(const std::string& path) {
    constexpr int64_t kReadWhole = 8 << 20;
    constexpr int kSamples = 32;
    constexpr size_t kSample = 64 << 10;
    try {
        FileReader source(path, OpenFor::Read);
        const int64_t size = source.size();
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        int64_t sampled = 0;
        int64_t utf8 = 0;
        if (size <= kReadWhole) {
            while (size_t n = source.read(buffer.get(), kChunk)) utf8 += EditUtf8Size(buffer.get(), n);
            return utf8;
        }
        for (int k = 0; k < kSamples; ++k) {
            source.seek((size - static_cast<int64_t>(kSample)) * k / (kSamples - 1));
            const size_t n = source.read(buffer.get(), kSample);
            sampled += static_cast<int64_t>(n);
            utf8 += EditUtf8Size(buffer.get(), n);
        }
        if (sampled == 0) return size;
        // A margin for what the pieces missed; a text that needs more still loads, the
        // document growing once.
        return size / sampled * utf8 + size % sampled * utf8 / sampled + size / 32;
    } catch (const std::exception&) {
        return 0;  // the load that follows says what is wrong with the file
    }
}

}  // namespace kiv
