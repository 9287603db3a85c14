// What an edit brought in, followed through the edits after it.
#include "editcontrol/InsertedRanges.h"

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

using Ranges = std::vector<InsertedRanges::Range>;

struct Row {
    const char* name;
    std::function<void(InsertedRanges&)> edits;
    Ranges after;
};

class InsertedRangesRows : public ::testing::TestWithParam<Row> {};

TEST_P(InsertedRangesRows, FollowTheText) {
    InsertedRanges ranges;
    GetParam().edits(ranges);
    EXPECT_EQ(ranges.ranges(), GetParam().after);
}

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

}  // namespace
}  // namespace kiv
