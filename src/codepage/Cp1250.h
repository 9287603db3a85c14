#pragma once
// The Windows-1250 code page, one byte per character, against Unicode and UTF-8: what
// the code page can hold, and how text crosses into it (typed, pasted, dropped, entered in
// a dialog). Every byte value maps to a distinct code point (the five bytes the code page
// leaves undefined map to the C1 control with the same number), so no byte is ever lost
// on the way through Unicode and back.
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cp1250 {

char32_t toUnicode(unsigned char byte);
std::optional<unsigned char> fromUnicode(char32_t codePoint);

// Writes the UTF-8 form of n Windows-1250 bytes to out, which must hold 3 * n bytes;
// returns the number of bytes written.
size_t toUtf8(const char* text, size_t n, char* out);
// Appends the UTF-8 form of n Windows-1250 bytes.
void appendUtf8(std::string& out, const char* text, size_t n);
std::string toUtf8(std::string_view text);
// The number of bytes the UTF-8 form of one Windows-1250 byte takes (1 to 3).
size_t utf8Length(unsigned char byte);

// Converts UTF-8 to Windows-1250; a character the code page lacks, or a malformed
// sequence, becomes '?'. out must hold n bytes (the result is never longer).
// Returns the number of bytes written; adds the number of '?' substitutions to *replaced.
size_t fromUtf8(const char* utf8, size_t n, char* out, size_t* replaced = nullptr);
std::string fromUtf8(std::string_view utf8, size_t* replaced = nullptr);

// Whether the code page holds the character; half of a surrogate pair it never does.
bool holds(QChar c);
// text with each character the code page cannot hold (a surrogate pair is one) made '?';
// adds the number of them to *replaced when given.
QString keepIn(const QString& text, qsizetype* replaced = nullptr);
// The Windows-1250 bytes of text, each character the code page cannot hold made '?'.
std::string fromQString(const QString& text);

// Length of the longest prefix of utf8[0, n) that ends on a character boundary.
size_t wholeCharacters(const char* utf8, size_t n);

}  // namespace kiv::cp1250
