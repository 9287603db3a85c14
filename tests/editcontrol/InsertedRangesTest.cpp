// What an edit brought in, followed through the edits after it.
#include "editcontrol/InsertedRanges.h"

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

using Ranges = std::vector<InsertedRanges::Range>;

// A series of edits and the ranges that must remain after it. A range runs from its first
// character to just past its last, so three characters inserted at 5 give {5, 8}.
struct Row {
    const char* name;
    std::function<void(InsertedRanges&)> edits;
    Ranges after;
};

class InsertedRangesRows : public ::testing::TestWithParam<Row> {};

TEST_P(InsertedRangesRows, FollowTheText) {
    InsertedRanges ranges;
    GetParam().edits(ranges);
    // The whole list is compared, so the ranges must also come in ascending order, with touching
    // ones merged into one.
    EXPECT_EQ(ranges.ranges(), GetParam().after);
}

// Inside a row the comma operator runs the calls from left to right, and each offset refers to the
// text as the calls before it left it. Deleting 10 characters at 12 cuts {10, 15} down to {10,
// 12}. Deleting the 8 characters between {10, 12} and {20, 22} moves the second to {12, 14}, where
// it touches the first and becomes {10, 14}.
INSTANTIATE_TEST_SUITE_P(
    Rows, InsertedRangesRows,
    ::testing::Values(
        Row{"OneInsert", [](InsertedRanges& r) { r.inserted(5, 3); }, Ranges{{5, 8}}},
        Row{"TypingOnGrowsOneRange", [](InsertedRanges& r) { r.inserted(5, 1), r.inserted(6, 1), r.inserted(7, 1); },
            Ranges{{5, 8}}},
        Row{"TextTypedBeforeMovesIt", [](InsertedRanges& r) { r.inserted(10, 2), r.inserted(0, 4); },
            Ranges{{0, 4}, {14, 16}}},
        Row{"TextDeletedBeforeMovesIt", [](InsertedRanges& r) { r.inserted(10, 2), r.deleted(0, 4); },
            Ranges{{6, 8}}},
        Row{"DeletingPartOfItShrinksIt", [](InsertedRanges& r) { r.inserted(10, 5), r.deleted(12, 10); },
            Ranges{{10, 12}}},
        Row{"DeletingAllOfItLeavesNothing", [](InsertedRanges& r) { r.inserted(10, 5), r.deleted(8, 10); },
            Ranges{}},
        Row{"ADeletionBetweenTwoJoinsThem",
            [](InsertedRanges& r) { r.inserted(10, 2), r.inserted(20, 2), r.deleted(12, 8); }, Ranges{{10, 14}}},
        Row{"TypingInsideTheFilesTextBetweenTwo",
            [](InsertedRanges& r) { r.inserted(2, 1), r.inserted(9, 1), r.inserted(5, 1); },
            Ranges{{2, 3}, {5, 6}, {10, 11}}},
        Row{"AllThenClear", [](InsertedRanges& r) { r.all(40), r.clear(); }, Ranges{}}),
    [](const auto& info) { return std::string(info.param.name); });

// Undo and redo give the text back as it was: the file's own as its own, what came in as come in.
using Step = InsertedRanges::Step;

// A deletion has to remember which of its characters had come in, so that its undo can mark just
// those again. In the row that deletes both kinds, {6, 8} lies inside the deleted 4 to 10, and the
// undo marks only 6 to 8. Clearing before a deletion leaves nothing marked to remember, so the
// undo brings the text back unmarked. After reset() the deletion itself is forgotten, and text
// that an undo puts back counts as come in.
INSTANTIATE_TEST_SUITE_P(
    UndoRedo, InsertedRangesRows,
    ::testing::Values(
        Row{"UndoOfADeletionOfTheFilesOwnText",
            [](InsertedRanges& r) { r.inserted(20, 2), r.deleted(5, 3), r.inserted(5, 3, Step::Undo); },
            Ranges{{20, 22}}},
        Row{"UndoOfADeletionOfTypedText", [](InsertedRanges& r) { r.inserted(5, 3), r.deleted(5, 3), r.inserted(5, 3, Step::Undo); },
            Ranges{{5, 8}}},
        Row{"UndoOfADeletionOfBoth",
            [](InsertedRanges& r) { r.inserted(6, 2), r.deleted(4, 6), r.inserted(4, 6, Step::Undo); },
            Ranges{{6, 8}}},
        Row{"UndoOfADeletionBetweenTwoThatJoinedThem",
            [](InsertedRanges& r) {
                // The deletion has merged the two into {10, 14}, so the undo at 12 falls inside
                // one range. It has to split that range around the eight unmarked characters, not
                // just make it longer.
                r.inserted(10, 2), r.inserted(20, 2), r.deleted(12, 8), r.inserted(12, 8, Step::Undo);
            },
            Ranges{{10, 12}, {20, 22}}},
        Row{"UndoOfTypingOverTheFilesOwnText",
            [](InsertedRanges& r) {
                // Both halves must be remembered: the undo first takes out the two typed
                // characters, then puts back the file's one character, which must not be marked.
                r.deleted(5, 1), r.inserted(5, 2);                          // one step: the selection replaced
                r.deleted(5, 2, Step::Undo), r.inserted(5, 1, Step::Undo);  // undone in reverse order
            },
            Ranges{}},
        Row{"RedoOfTheDeletionAndItsUndoAgain",
            [](InsertedRanges& r) {
                // The redone deletion has to be remembered afresh, or the second undo would find
                // no record and mark the file's own text as come in.
                r.deleted(5, 3), r.inserted(5, 3, Step::Undo), r.deleted(5, 3, Step::Redo),
                    r.inserted(5, 3, Step::Undo);
            },
            Ranges{}},
        Row{"RedoOfTypingComesInAgain",
            [](InsertedRanges& r) { r.inserted(5, 3), r.deleted(5, 3, Step::Undo), r.inserted(5, 3, Step::Redo); },
            Ranges{{5, 8}}},
        Row{"TypedThenSavedThenDeletedComesBackAsTheFiles",
            [](InsertedRanges& r) { r.inserted(5, 3), r.clear(), r.deleted(5, 3), r.inserted(5, 3, Step::Undo); },
            Ranges{}},
        Row{"AnEditAfterAnUndoEndsTheRedo",
            [](InsertedRanges& r) {
                // The new insertion at 0 moves the text up by one and drops what could be redone.
                // The redo at 6 therefore finds nothing remembered, and its three characters count
                // as come in, giving {6, 9}.
                r.deleted(5, 3), r.inserted(5, 3, Step::Undo), r.inserted(0, 1), r.inserted(6, 3, Step::Redo);
            },
            Ranges{{0, 1}, {6, 9}}},
        Row{"AnUndoNotRememberedCountsAsComeIn",
            [](InsertedRanges& r) { r.deleted(3, 1), r.reset(), r.inserted(3, 1, Step::Undo); }, Ranges{{3, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv
