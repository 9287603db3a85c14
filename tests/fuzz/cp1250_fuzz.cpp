// The edit control's boundary: Windows-1250 bytes -> UTF-8 -> bytes gives the bytes back,
// and any UTF-8 (valid or not) converts without reading past its end, never grows, and
// converts the same in pieces cut at character boundaries as in one go.
#include "codepage/Cp1250.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t replaced = 0;
    if (kiv::cp1250::fromUtf8(kiv::cp1250::toUtf8(bytes), &replaced) != bytes || replaced != 0) std::abort();

    const std::string whole = kiv::cp1250::fromUtf8(bytes);
    if (whole.size() > size) std::abort();
    const size_t cut = kiv::cp1250::wholeCharacters(bytes.data(), size / 2);
    if (cut > size / 2) std::abort();
    const std::string pieces =
        kiv::cp1250::fromUtf8(bytes.substr(0, cut)) + kiv::cp1250::fromUtf8(bytes.substr(cut));
    // A cut inside a malformed sequence may split it differently; on valid text it must not.
    const bool valid = kiv::cp1250::toUtf8(kiv::cp1250::fromUtf8(bytes)) == bytes;
    if (valid && pieces != whole) std::abort();
    return 0;
}
