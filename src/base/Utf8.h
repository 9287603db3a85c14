#pragma once
// Checks on names and texts that must be UTF-8.
#include <string>
#include <string_view>

namespace kiv {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes);

// The bytes for a message: the well-formed parts as they are, every other byte as \xNN.
std::string ShowBytes(std::string_view bytes);

}  // namespace kiv
