/*
 * Works out from the code pages and byte maps which bytes change their character between source
 * and working copy, and finds them in streamed text. The comparisons are run once for all 256
 * values into one table per direction, and a scan points at the table of its side. Offset, counts
 * and fingerprint carry over from piece to piece, so pieces must come in order.
 */
#include "codepage/ReadBack.h"

#include "codepage/CodePage.h"
#include "codepage/Cp1250.h"
#include "base/ReadableName.h"

namespace kiv {
namespace readback {

char32_t shownInEditor(unsigned char copyByte) {
    return cp1250::toUnicode(copyByte);
}

char32_t readInFile(unsigned char sourceByte) {
    return IsoCharacter(sourceByte);
}

bool savedDiffers(unsigned char copyByte) {
    return readInFile(ToServerCode[copyByte]) != shownInEditor(copyByte);
}

bool shownDiffers(unsigned char sourceByte) {
    return shownInEditor(ToEditCode[sourceByte]) != readInFile(sourceByte);
}

// Compares bytes, not characters: where two source bytes map to the same copy byte, at most one of
// them can come back as itself.
bool changesWithoutEdit(unsigned char sourceByte) {
    return ToServerCode[ToEditCode[sourceByte]] != sourceByte;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace readback

namespace {

using Affected = std::array<bool, 256>;

Affected tableOf(bool (*differs)(unsigned char)) {
    Affected t{};
    for (int b = 0; b < 256; ++b) t[b] = differs(static_cast<unsigned char>(b));
    return t;
}

// The tables live as long as the program, so a scan can keep a bare pointer to one.
const Affected& affectedFor(ReadBackScan::Side side) {
    static const Affected source = tableOf(readback::shownDiffers);
    static const Affected copy = tableOf(readback::savedDiffers);
    return side == ReadBackScan::Side::Source ? source : copy;
}

}  // namespace

ReadBackScan::ReadBackScan(Side side) : m_affected(&affectedFor(side)) {}

// The side is not stored but told from the table's address; the offset starts again at 0 too.
void ReadBackScan::reset() {
    *this = ReadBackScan(m_affected == &affectedFor(Side::Source) ? Side::Source : Side::Copy);
}

void ReadBackScan::add(const char* data, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const Affected& affected = *m_affected;
    // Affected bytes are rare in real text: a block is looked at byte by byte only when it
    // holds one, and the test of a block has no branch per byte.
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        bool any = false;
        for (size_t k = 0; k < kBlock; ++k) any |= affected[p[i + k]];
        // addEach moves m_offset itself, so only a skipped block has to be added here.
        if (any) addEach(p + i, kBlock);
        else m_offset += kBlock;
    }
    addEach(p + i, n - i);
}

void ReadBackScan::addEach(const unsigned char* p, size_t n) {
    const Affected& affected = *m_affected;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (!affected[b]) continue;
        const int64_t at = m_offset + static_cast<int64_t>(i);
        ++m_count;
        ++m_perByte[b];
        // Both vectors grow together: the same index gives an offset and its byte.
        if (m_first.size() < kFirst) {
            m_first.push_back(at);
            m_firstBytes.push_back(b);
        }
        // FNV-1a over (offset, byte): the same places and characters, the same value.
        for (uint64_t v : {static_cast<uint64_t>(at), static_cast<uint64_t>(b)}) {
            // The product wraps at 64 bits; a text with no affected byte keeps the value 0.
            m_fingerprint ^= v;
            m_fingerprint *= 1099511628211ull;
        }
    }
    m_offset += static_cast<int64_t>(n);
}

}  // namespace kiv
