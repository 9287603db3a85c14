#pragma once
// A fast 64-bit hash of a file's bytes, fed piece by piece. It tells whether a file on a
// share whose times are whole seconds was changed since it was read: a change of the same
// size within the same second keeps size and time. Not a defence against a person who
// wants to collide it; a check against chance.
#include <cstddef>
#include <cstdint>

namespace kiv {

class ContentHash {
public:
    void add(const char* data, size_t n);
    uint64_t value() const;
    int64_t bytes() const { return m_bytes; }

private:
    void mix(uint64_t word);

    uint64_t m_state = 0x9E3779B97F4A7C15ull;
    uint64_t m_tail = 0;
    int m_tailBytes = 0;
    int64_t m_bytes = 0;
};

}  // namespace kiv
