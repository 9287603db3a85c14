#pragma once
// A direct transcription of the text search, one position at a time, with no speed-ups:
// the model that the fast search is checked against.
#include "search/Search.h"

#include <cctype>
#include <optional>
#include <string>

namespace kiv::test {

inline bool slowIsBreak(unsigned char c) {
    return !std::isalnum(c) || c >= 0x80;
}

inline bool slowNextWordStart(const std::string& text, int32_t& p, int32_t last, bool down) {
    auto at = [&](int32_t i) { return static_cast<unsigned char>(text.c_str()[i]); };
    if (down) {
        while (p <= last && !slowIsBreak(at(p))) ++p;
        while (p <= last && slowIsBreak(at(p))) ++p;
        return p <= last;
    }
    while (p >= 0 && slowIsBreak(at(p))) --p;
    if (p < 0) return false;
    while (p >= 0 && !slowIsBreak(at(p))) --p;
    ++p;
    return true;
}

inline std::string slowUpperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(UpperCaseMap()[static_cast<unsigned char>(c)]);
    return s;
}

inline std::optional<int32_t> slowFind(const std::string& text, int32_t selStart, int32_t selLength, std::string s,
                                       TFindOptions options) {
    const auto length = static_cast<int32_t>(text.size());
    const char* t = text.c_str();
    if (length <= 0) return std::nullopt;
    const auto L = static_cast<int32_t>(s.size());
    const bool down = options & frDown;
    int32_t first, last = 0;
    if (down) {
        first = selStart + selLength;
        last = length - L;
        if (first > last) return std::nullopt;
    } else {
        first = selStart - L;
        if (first < 0) return std::nullopt;
    }
    unsigned char map[256];
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
    if (!(options & frMatchCase)) {
        for (auto& m : map) m = UpperCaseMap()[m];
        s = slowUpperCase(s);
    }
    for (int32_t p = first;;) {
        if ((options & frWholeWord) && !slowNextWordStart(text, p, last, down)) return std::nullopt;
        int32_t i = 0;
        while (i < L && map[static_cast<unsigned char>(t[p + i])] == static_cast<unsigned char>(s[i])) ++i;
        if (i == L) {
            if (!(options & frWholeWord)) return p;
            if (p + L == length || slowIsBreak(static_cast<unsigned char>(t[p + L]))) return p;
        }
        p += down ? 1 : -1;
        if (down ? p > last : p < 0) return std::nullopt;
    }
}

}  // namespace kiv::test
