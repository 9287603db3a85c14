/*
 * Remembers for each file which affected bytes its last box covered, and tells whether a scan adds
 * one. isNew fills the session's entry from recall at the first question; shown replaces it and
 * hands it to keep.
 */
#include "codepage/ReadBackSeen.h"

namespace kiv {

ReadBackSeen::Held ReadBackSeen::held(const ReadBackScan& scan) {
    Held bytes;
    for (size_t b = 0; b < 256; ++b) bytes[b] = scan.perByte()[b] > 0;
    return bytes;
}

bool ReadBackSeen::isNew(const std::string& file, const ReadBackScan& scan) {
    auto seen = m_seen.find(file);
    if (seen == m_seen.end())
        seen = m_seen.emplace(file, m_memory.recall ? m_memory.recall(file) : std::nullopt).first;
    // With 8A recorded and 8A and 9A found, 9A remains and the answer is true.
    return !seen->second || (held(scan) & ~*seen->second).any();
}

void ReadBackSeen::shown(const std::string& file, const ReadBackScan& scan) {
    const Held now = held(scan);
    // Replaced, not merged: a character that went away counts as new when it returns.
    m_seen[file] = now;
    if (m_memory.keep) m_memory.keep(file, now);
}

std::string ReadBackSeen::toBytes(const Held& held) {
    // Byte value 0x8A, 138, becomes bit 2 of byte 17.
    std::string bytes(32, '\0');
    for (size_t b = 0; b < 256; ++b)
        if (held[b]) bytes[b / 8] = static_cast<char>(static_cast<unsigned char>(bytes[b / 8]) | (1u << (b % 8)));
    return bytes;
}

std::optional<ReadBackSeen::Held> ReadBackSeen::fromBytes(const std::string& bytes) {
    if (bytes.size() != 32) return std::nullopt;
    Held held;
    for (size_t b = 0; b < 256; ++b) held[b] = (static_cast<unsigned char>(bytes[b / 8]) >> (b % 8)) & 1u;
    return held;
}

}  // namespace kiv
