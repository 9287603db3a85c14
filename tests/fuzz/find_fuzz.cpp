// FindInBuffer gives exactly what the one-position-at-a-time model gives, for any text,
// selection, search text and options, and never reads outside the text.
#include "SlowSearch.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const kiv::TFindOptions options = data[0] & (kiv::frDown | kiv::frWholeWord | kiv::frMatchCase);
    const size_t searchLength = 1 + data[1] % 6;
    if (size < 4 + searchLength) return 0;
    const std::string searchText(reinterpret_cast<const char*>(data + 4), searchLength);
    const std::string text(reinterpret_cast<const char*>(data + 4 + searchLength), size - 4 - searchLength);
    const auto length = static_cast<int32_t>(text.size());
    const int32_t selStart = length ? data[2] % (length + 1) : 0;
    const int32_t selLength = data[3] % (length - selStart + 1);
    // An exact-size copy, so that AddressSanitizer sees any read past the text and its zero.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    const auto fast = kiv::FindInBuffer(copy, length, selStart, selLength, searchText, options);
    std::free(copy);
    if (fast != kiv::test::slowFind(text, selStart, selLength, searchText, options)) std::abort();
    return 0;
}
