#pragma once
// The system's own tables of the two code pages (glibc's iconv): the oracle that the
// program's tables are checked against, never a list typed by hand.
#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>

namespace kiv::test {

// The character iconv gives for one byte of a code page ("ISO-8859-2", "CP1250"), or
// nothing where the code page defines none.
inline std::optional<char32_t> iconvCharacter(const char* codePage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-32LE", codePage);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
    char in = static_cast<char>(byte);
    char32_t out = 0;
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    return ok ? std::optional<char32_t>(out) : std::nullopt;
}

// The byte that stands for c in a code page, or nothing.
inline std::optional<unsigned char> iconvByte(const char* codePage, char32_t c) {
    iconv_t cd = iconv_open(codePage, "UTF-32LE");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
    char32_t in = c;
    char out = 0;
    char* inPtr = reinterpret_cast<char*>(&in);
    char* outPtr = &out;
    size_t inLeft = sizeof in, outLeft = 1;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    return ok ? std::optional<unsigned char>(static_cast<unsigned char>(out)) : std::nullopt;
}

}  // namespace kiv::test
