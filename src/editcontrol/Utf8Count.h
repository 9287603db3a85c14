#pragma once
// Counting characters in text that is well-formed UTF-8 (the edit control's document), at
// memory speed, so that a position deep in a very long line is found without walking it
// character by character: every byte that is not a continuation byte starts a character.
#include <cstddef>

namespace kiv {

size_t CountUtf8Characters(const char* text, size_t n);
// Where the character after the first `characters` ones starts; n when the text has no more.
size_t SkipUtf8Characters(const char* text, size_t n, size_t characters);

}  // namespace kiv
