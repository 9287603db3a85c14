// A load's pieces are converted on a second thread, one behind the caller: what comes out,
// piece after piece, must be the conversion of what went in, in order, with the line ends
// counted across the pieces' borders.
#include "codepage/Cp1250.h"
#include "editcontrol/LoadConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

std::string convertInPieces(LoadConversion& conversion, const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) out += conversion.put(piece.data(), piece.size());
    out += conversion.finish();
    return out;
}

TEST(LoadConversion, GivesThePiecesConvertedInOrderOneBehind) {
    const std::vector<std::string> pieces = {"\x8a\x9d", "astn\xfd riadok\r", "\nslovo\r\n", std::string(LoadConversion::kPiece, '\xe8'), "\r"};
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    LoadConversion conversion;
    EXPECT_EQ(conversion.put(pieces[0].data(), pieces[0].size()), "");  // nothing converted before the first
    std::string out(conversion.finish());
    out += convertInPieces(conversion, {pieces.begin() + 1, pieces.end()});
    EXPECT_EQ(out, cp1250::toUtf8(whole));
    // The CR LF split between two pieces counts once.
    EXPECT_EQ(conversion.lineEnds().crlf(), 2);
    EXPECT_EQ(conversion.lineEnds().cr(), 1);
    EXPECT_EQ(conversion.lineEnds().lf(), 0);
}

TEST(LoadConversion, ADropForgetsThePieceInFlightAndTheLineEnds) {
    LoadConversion conversion;
    conversion.put("a\r\nb", 4);
    conversion.drop();
    EXPECT_EQ(conversion.lineEnds().crlf(), 0);
    EXPECT_EQ(convertInPieces(conversion, {"\n\x9a"}), "\n\xc5\xa1");
    EXPECT_EQ(conversion.lineEnds().lf(), 1);
}

}  // namespace
}  // namespace kiv
