/*
 * Feeds texts cut into pieces to a LineEndCount and checks that its totals of CR LF pairs, lone
 * LFs and lone CRs do not depend on the cuts.
 */
#include "editcontrol/LineEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

TEST(LineEndCount, CountsEachKindAcrossPieces) {
    const std::string lines40(40, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int64_t crlf, lf, cr;
    } cases[] = {
        {"OnlyLf", {lines40 + "\n" + lines40 + "\n", "\n"}, 0, 3, 0},
        {"CrLfSplitBeforeAPieceWithoutCr", {"a\r", "\n" + lines40 + "\n"}, 1, 1, 0},
        {"CrLfSplitBeforeAPieceWithCr", {"a\r", "\nb\r"}, 1, 0, 1},
        {"LoneCrAtTheEndOfAPiece", {"a\r", "b\n"}, 0, 1, 1},
        {"Mixed", {"a\r\nb\nc\rd\r\n"}, 2, 1, 1},
        {"CrCrLf", {"\r\r\n"}, 1, 0, 1},
        {"EmptyPieces", {"", "a\n", ""}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        LineEndCount count;
        // One counter takes all the pieces, since a CR that ends one waits for the next: "a\r"
        // then "\nb\r" is one CR LF and one lone CR.
        for (const std::string& piece : c.pieces) count.add(piece.data(), piece.size());
        EXPECT_EQ(count.crlf(), c.crlf) << c.name;
        EXPECT_EQ(count.lf(), c.lf) << c.name;
        EXPECT_EQ(count.cr(), c.cr) << c.name;
    }
}

}  // namespace
}  // namespace kiv
