#pragma once
// Slovak text as a file on the server holds it, and the same bytes either way through the
// code pages, for the save fault tests.
#include "codepage/CodePage.h"

#include <string>

namespace kiv::test {

inline std::string isoText(size_t size, char seed) {
    std::string s;
    while (s.size() < size) s += std::string("\xA9\xBB" "astn\xFD \xBE" "iak ") + seed + "\r\n";
    s.resize(size);
    return s;
}

inline std::string toEdit(std::string s) {
    for (char& c : s) c = static_cast<char>(ToEditCode[static_cast<unsigned char>(c)]);
    return s;
}

inline std::string toServer(std::string s) {
    for (char& c : s) c = static_cast<char>(ToServerCode[static_cast<unsigned char>(c)]);
    return s;
}

}  // namespace kiv::test
