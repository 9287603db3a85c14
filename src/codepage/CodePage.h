#pragma once
// The two byte maps between the files on the server (ISO 8859-2) and the working copy
// (Windows-1250), and the conversion that applies them to a file's bytes.
#include "files/Files.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kiv {

using ByteMap = std::array<unsigned char, 256>;

// ISO 8859-2 -> Windows-1250. Exactly seven letters differ between the two code pages
// in the way this program converts (S, T, Z, s, t, z with caron and l with caron);
// every other byte passes unchanged.
extern const ByteMap ToEditCode;
// Windows-1250 -> ISO 8859-2, the inverse of ToEditCode on those seven pairs.
extern const ByteMap ToServerCode;

// The bytes n source bytes take in the edit control once converted (the UTF-8 form of
// their Windows-1250 text): a load makes the control's document this big at once.
int64_t EditUtf8Size(const char* source, size_t n);
// The same for a whole file, a little more than it takes: estimated from pieces spread
// over a big file, so that the file is read once, by the load; 0 when it cannot be read.
int64_t EstimatedEditUtf8Size(const std::string& path);

// Maps n bytes at p through map, in place.
void MapBytes(char* p, size_t n, const ByteMap& map);

// Reads source to its end and writes each byte through map into target; seen, when
// given, sees each piece of the source before it is mapped, converted each piece after.
using SeenBytes = std::function<void(const char*, size_t)>;
void ConvertBytes(FileReader& source, ByteSink& target, const ByteMap& map, const SeenBytes& seen = {},
                  const SeenBytes& converted = {});

}  // namespace kiv
