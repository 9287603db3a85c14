/*
 * Checks that the hash of a text depends on its bytes and length and not on how it was cut, by
 * feeding texts through one helper in pieces of a chosen size.
 */
#include "files/ContentHash.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv {
namespace {

// The piece must be above zero, or the loop would not advance. The last piece may be shorter.
uint64_t hashInPieces(const std::string& bytes, size_t piece) {
    ContentHash hash;
    for (size_t at = 0; at < bytes.size(); at += piece) hash.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    return hash.value();
}

TEST(ContentHash, DoesNotDependOnWhereThePiecesAreCut) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
    const uint64_t whole = hashInPieces(bytes, bytes.size());
    for (size_t piece : {1, 3, 7, 8, 9, 64, 999}) EXPECT_EQ(hashInPieces(bytes, piece), whole) << piece;
}

TEST(ContentHash, TellsApartTextsOfTheSameSize) {
    const std::string a = "Ahoj svet, 12:00\r\n";
    for (size_t at = 0; at < a.size(); ++at) {
        std::string b = a;
        b[at] ^= 1;
        EXPECT_NE(hashInPieces(a, 5), hashInPieces(b, 5)) << at;
    }
    // Zero bytes count too: a ninth one, added as a piece of its own, must change the value.
    EXPECT_NE(hashInPieces(std::string(8, '\0'), 8), hashInPieces(std::string(9, '\0'), 8));
}

}  // namespace
}  // namespace kiv
