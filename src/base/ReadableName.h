#pragma once
// File names as a person reads them. Names are bytes, and on the servers our users have
// many are ISO 8859-2 rather than UTF-8. Standard library only.
#include <cstddef>
#include <string>

namespace kiv {

// The Unicode character of an ISO 8859-2 byte.
char32_t IsoCharacter(unsigned char byte);
// The length of the valid UTF-8 sequence at p (at most n bytes, n > 0) and its code
// point, or 0 when p does not start one.
int Utf8Sequence(const unsigned char* p, size_t n, char32_t* code);
// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, char32_t c);
// A control character or a bidirectional override as a person can see it in a name
// ("\\x1B", "<U+202E>"), so that a name cannot hide or reorder the text around it;
// empty for any other character.
std::string VisibleCharacter(char32_t code);
// The name as UTF-8 for a message: valid UTF-8 stays, any other byte reads as ISO 8859-2,
// control characters and bidirectional overrides show as VisibleCharacter says.
std::string ReadableName(const std::string& bytes);

}  // namespace kiv
