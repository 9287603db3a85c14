#pragma once
// Counts the line ends of a text as it streams past (a CR LF split between two pieces
// counts once), so that Enter can insert the kind the text uses most.
#include <cstddef>
#include <cstdint>

namespace kiv {

class LineEndCount {
public:
    enum class Kind { Lf, CrLf, Cr };

    void add(const char* data, size_t n);
    // The kind used most; LF when the text has none, and on a tie LF before CR LF before CR.
    Kind most() const;

    int64_t crlf() const { return m_crlf; }
    int64_t lf() const { return m_lf; }
    int64_t cr() const { return m_cr; }

private:
    void addEach(const char* data, size_t n);

    int64_t m_crlf = 0, m_lf = 0, m_cr = 0;
    bool m_lastWasCr = false;
};

}  // namespace kiv
