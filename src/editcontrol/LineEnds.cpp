/*
 * Tallies the line ends of a text given in successive pieces, with a quick path for pieces without
 * a CR. Besides the counts, it carries over whether the last byte was a CR, so pieces must come in
 * text order.
 */
#include "editcontrol/LineEnds.h"

#include <cstring>

#include "base/ByteLanes.h"

namespace kiv {
namespace {

int64_t countByte(const char* data, size_t n, char byte) {
    int64_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        count += SetLanes(_mm_cmpeq_epi8(block, wanted));
    }
#endif
    for (; i < n; ++i) count += data[i] == byte;
    return count;
}

}  // namespace

void LineEndCount::add(const char* data, size_t n) {
    if (n == 0) return;
    // Most text has no CR at all: then only the LFs need counting, which goes at memory speed.
    if (std::memchr(data, '\r', n) != nullptr) return addEach(data, n);
    // The CR that ended the piece before was counted as a lone one; this LF turns it into a CR LF
    // and is itself skipped.
    size_t from = 0;
    if (m_lastWasCr && data[0] == '\n') {
        --m_cr;
        ++m_crlf;
        from = 1;
    }
    m_lf += countByte(data + from, n - from, '\n');
    m_lastWasCr = false;
}

void LineEndCount::addEach(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (m_lastWasCr) --m_cr, ++m_crlf;
            else ++m_lf;
        } else if (c == '\r') {
            ++m_cr;
        }
        m_lastWasCr = c == '\r';
    }
}

LineEndCount::Kind LineEndCount::most() const {
    // Two CR LF against two LF give LF; two CR LF against two CR give CR LF.
    if (m_crlf > m_lf && m_crlf >= m_cr) return Kind::CrLf;
    if (m_cr > m_lf && m_cr > m_crlf) return Kind::Cr;
    return Kind::Lf;
}

}  // namespace kiv
