#pragma once
// Counting the bytes of a 16-byte block that pass a byte-wise compare, for the loops that
// count line ends, characters and UTF-8 sizes at memory speed. Summing the compare's 0xFF
// lanes with SAD needs no popcount instruction (without -mpopcnt that is a library call).
#if defined(__SSE2__)
#include <emmintrin.h>

namespace kiv {

// A compare result holds 0xFF or 0 in each byte; returns how many hold 0xFF.
inline int SetLanes(__m128i compared) {
    const __m128i sums = _mm_sad_epu8(compared, _mm_setzero_si128());
    return (_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8))) / 255;
}

}  // namespace kiv
#endif
