#pragma once
// The matcher behind FindInBuffer and Replace all: a search text compared through a
// case map (map[text byte] against the folded search text), scanned 16 or 32
// positions at a time. A position is a candidate only when its first and last
// characters can fold to the search text's first and last; the candidates are then
// compared whole. The results are those of comparing at every position in turn.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv {

class TextFinder {
public:
    // map is the case map: identity, or the upper-casing table; searchText is folded here.
    TextFinder(std::string_view searchText, const std::array<unsigned char, 256>& map) : m_map(map) {
        m_pattern.reserve(searchText.size());
        for (unsigned char c : searchText) m_pattern.push_back(static_cast<char>(m_map[c]));
        if (m_pattern.empty()) return;
        collect(m_firstSet, m_firstCount, static_cast<unsigned char>(m_pattern.front()));
        collect(m_lastSet, m_lastCount, static_cast<unsigned char>(m_pattern.back()));
    }

    int64_t size() const { return static_cast<int64_t>(m_pattern.size()); }

    bool matchesAt(const unsigned char* text, int64_t p) const {
        for (int64_t i = 0; i < size(); ++i)
            if (m_map[text[p + i]] != static_cast<unsigned char>(m_pattern[i])) return false;
        return true;
    }

    // The lowest p in [from, to] that matches and that accept(p) takes, or -1.
    // The caller guarantees to + size() <= the text's length.
    template <typename Accept>
    int64_t forward(const unsigned char* text, int64_t from, int64_t to, Accept accept) const {
        if (m_pattern.empty()) return from <= to && accept(from) ? from : -1;
        switch (kind()) {
#if defined(__SSE2__)
        case 0x11: return scanForward<1, 1>(text, from, to, accept);
        case 0x12: return scanForward<1, 2>(text, from, to, accept);
        case 0x21: return scanForward<2, 1>(text, from, to, accept);
        case 0x22: return scanForward<2, 2>(text, from, to, accept);
#endif
        default: return slowForward(text, from, to, accept);
        }
    }

    // The highest p in [to, from] (so from >= to) that matches and that accept(p) takes, or -1.
    template <typename Accept>
    int64_t backward(const unsigned char* text, int64_t from, int64_t to, Accept accept) const {
        if (m_pattern.empty()) return from >= to && accept(from) ? from : -1;
        switch (kind()) {
#if defined(__SSE2__)
        case 0x11: return scanBackward<1, 1>(text, from, to, accept);
        case 0x12: return scanBackward<1, 2>(text, from, to, accept);
        case 0x21: return scanBackward<2, 1>(text, from, to, accept);
        case 0x22: return scanBackward<2, 2>(text, from, to, accept);
#endif
        default: return slowBackward(text, from, to, accept);
        }
    }

private:
    // Bytes that fold to c; more than two only with an unusual map.
    void collect(std::array<unsigned char, 256>& set, int& count, unsigned char c) const {
        count = 0;
        for (int b = 0; b < 256; ++b)
            if (m_map[b] == c) set[count++] = static_cast<unsigned char>(b);
    }

    int kind() const { return m_firstCount <= 2 && m_lastCount <= 2 ? m_firstCount << 4 | m_lastCount : 0; }

    template <typename Accept>
    int64_t slowForward(const unsigned char* text, int64_t from, int64_t to, Accept& accept) const {
        for (int64_t p = from; p <= to; ++p)
            if (matchesAt(text, p) && accept(p)) return p;
        return -1;
    }

    template <typename Accept>
    int64_t slowBackward(const unsigned char* text, int64_t from, int64_t to, Accept& accept) const {
        for (int64_t p = from; p >= to; --p)
            if (matchesAt(text, p) && accept(p)) return p;
        return -1;
    }

#if defined(__SSE2__)
    template <int N>
    static __m128i equalAny(__m128i block, const __m128i* set) {
        __m128i eq = _mm_cmpeq_epi8(block, set[0]);
        if constexpr (N > 1) eq = _mm_or_si128(eq, _mm_cmpeq_epi8(block, set[1]));
        return eq;
    }

    // Bit j set: position base + j is a candidate, for j in 0..31.
    template <int NF, int NL>
    uint32_t candidates(const unsigned char* text, int64_t base, const __m128i* firsts, const __m128i* lasts) const {
        const unsigned char* a = text + base;
        const unsigned char* b = a + size() - 1;
        __m128i lo = _mm_and_si128(equalAny<NF>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), firsts),
                                   equalAny<NL>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), lasts));
        __m128i hi = _mm_and_si128(equalAny<NF>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)), firsts),
                                   equalAny<NL>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)), lasts));
        return static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint32_t>(_mm_movemask_epi8(hi)) << 16;
    }

    template <int NF, int NL>
    void sets(__m128i* firsts, __m128i* lasts) const {
        for (int i = 0; i < NF; ++i) firsts[i] = _mm_set1_epi8(static_cast<char>(m_firstSet[i]));
        for (int i = 0; i < NL; ++i) lasts[i] = _mm_set1_epi8(static_cast<char>(m_lastSet[i]));
    }

    template <int NF, int NL, typename Accept>
    int64_t scanForward(const unsigned char* text, int64_t from, int64_t to, Accept& accept) const {
        __m128i firsts[NF], lasts[NL];
        sets<NF, NL>(firsts, lasts);
        int64_t p = from;
        // A block reads positions p .. p + 31 + size() - 1, all inside the text when p + 31 <= to.
        for (; p + 31 <= to; p += 32) {
            for (uint32_t bits = candidates<NF, NL>(text, p, firsts, lasts); bits; bits &= bits - 1) {
                int64_t q = p + __builtin_ctz(bits);
                if (matchesAt(text, q) && accept(q)) return q;
            }
        }
        return slowForward(text, p, to, accept);
    }

    template <int NF, int NL, typename Accept>
    int64_t scanBackward(const unsigned char* text, int64_t from, int64_t to, Accept& accept) const {
        __m128i firsts[NF], lasts[NL];
        sets<NF, NL>(firsts, lasts);
        int64_t p = from;
        for (; p - 31 >= to; p -= 32) {
            int64_t base = p - 31;
            for (uint32_t bits = candidates<NF, NL>(text, base, firsts, lasts); bits;) {
                int j = 31 - __builtin_clz(bits);
                int64_t q = base + j;
                if (matchesAt(text, q) && accept(q)) return q;
                bits &= ~(1u << j);
            }
        }
        return slowBackward(text, p, to, accept);
    }
#endif

    std::array<unsigned char, 256> m_map;
    std::string m_pattern;
    std::array<unsigned char, 256> m_firstSet{}, m_lastSet{};
    int m_firstCount = 0, m_lastCount = 0;
};

}  // namespace kiv
