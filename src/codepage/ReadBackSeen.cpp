#include "codepage/ReadBackSeen.h"

namespace kiv {

std::bitset<256> ReadBackSeen::held(const ReadBackScan& scan) {
    std::bitset<256> bytes;
    for (size_t b = 0; b < 256; ++b) bytes[b] = scan.perByte()[b] > 0;
    return bytes;
}

bool ReadBackSeen::isNew(const std::string& file, const ReadBackScan& scan) const {
    const auto seen = m_seen.find(file);
    return seen == m_seen.end() || (held(scan) & ~seen->second).any();
}

void ReadBackSeen::shown(const std::string& file, const ReadBackScan& scan) {
    m_seen[file] = held(scan);
}

}  // namespace kiv
