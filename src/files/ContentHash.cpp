#include "files/ContentHash.h"

#include <cstring>

namespace kiv {
namespace {

constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;

uint64_t rotate(uint64_t x, int by) {
    return (x << by) | (x >> (64 - by));
}

}  // namespace

void ContentHash::mix(uint64_t word) {
    m_state = rotate((m_state ^ word) * kMultiplier, 29);
}

void ContentHash::add(const char* data, size_t n) {
    m_bytes += static_cast<int64_t>(n);
    // Bytes left over from the last piece first, so that the value does not depend on
    // where the pieces were cut.
    while (n > 0 && m_tailBytes > 0) {
        m_tail |= static_cast<uint64_t>(static_cast<unsigned char>(*data++)) << (8 * m_tailBytes);
        --n;
        if (++m_tailBytes == 8) {
            mix(m_tail);
            m_tail = 0;
            m_tailBytes = 0;
        }
    }
    for (; n >= 8; n -= 8, data += 8) {
        uint64_t word;
        std::memcpy(&word, data, 8);
        mix(word);
    }
    while (n-- > 0) m_tail |= static_cast<uint64_t>(static_cast<unsigned char>(*data++)) << (8 * m_tailBytes++);
}

uint64_t ContentHash::value() const {
    uint64_t h = m_state;
    h = rotate((h ^ m_tail ^ static_cast<uint64_t>(m_tailBytes)) * kMultiplier, 29);
    h ^= static_cast<uint64_t>(m_bytes);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

}  // namespace kiv
