// Index bookkeeping of row removals and row and column moves.

#include <gtest/gtest.h>

#include "grid_index_moves.h"

using namespace components;

// Checks how positions are renumbered when a row or column is moved or rows are removed. One rule
// maps an index across a move, and column widths, sort columns and the texts of hidden rows are
// each expected to follow that same mapping. Removal works in two stages: flagged rows are
// collected first and then grouped into runs that start from the bottom.
TEST(GridIndexMoves, IndexesFollowAMoveInBothDirections) {
    struct Case {
        int index, from, to, expected;
    } cases[] = {
        {2, 2, 5, 5}, {3, 2, 5, 2}, {5, 2, 5, 4}, {6, 2, 5, 6}, {1, 2, 5, 1},  // forwards
        {5, 5, 2, 2}, {2, 5, 2, 3}, {4, 5, 2, 5}, {6, 5, 2, 6}, {1, 5, 2, 1},  // backwards
        {3, 3, 3, 3},
    };
    // In a move from 2 to 5 the moved index becomes 5, those from 3 to 5 drop by one, and the rest
    // stay.
    for (const Case& c : cases) EXPECT_EQ(MovedIndex(c.index, c.from, c.to), c.expected) << c.index << " " << c.from << "->" << c.to;
}

TEST(GridIndexMoves, ListEntriesMoveAndOutOfRangeMovesAreIgnored) {
    std::vector<int> widths{10, 20, 30, 40, 50};
    // The target is the position after the move: 20 ends up at index 3.
    MoveListEntry(widths, 1, 3);
    EXPECT_EQ(widths, (std::vector<int>{10, 30, 40, 20, 50}));
    MoveListEntry(widths, 3, 0);
    EXPECT_EQ(widths, (std::vector<int>{20, 10, 30, 40, 50}));
    // Index 5 is one past the last entry, so the list must stay as it was.
    MoveListEntry(widths, 0, 5);
    MoveListEntry(widths, -1, 2);
    EXPECT_EQ(widths, (std::vector<int>{20, 10, 30, 40, 50}));
}

TEST(GridIndexMoves, SortIndexColumnsFollowAndKeepTheirDirection) {
    TSortIndexList list;
    list.AddSortColumn(2, true);
    list.AddSortColumn(4, false);
    list.AddSortColumn(1, true);
    // Column 2 becomes 4 and column 4 becomes 3. The entries keep their places, since their order
    // is the sort priority.
    MoveSortIndexColumns(list, 2, 4);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.SortColumn(0), 4);
    EXPECT_TRUE(list.SortAscending(0));
    EXPECT_EQ(list.SortColumn(1), 3);
    EXPECT_FALSE(list.SortAscending(1));
    EXPECT_EQ(list.SortColumn(2), 1);
}

TEST(GridIndexMoves, HiddenRowTextsFollowAColumnMove) {
    THiddenRowStore store;
    auto item = std::make_unique<TGridItem>();
    item->Idx = 3;
    for (const char* t : {"a", "b", "c", "d"}) item->Items().Add(t);
    store.Insert(std::move(item));
    MoveHiddenRowTexts(store, 0, 2);
    const TStringList& texts = store.Items(0).Items();
    EXPECT_EQ(texts.Strings(0), "b");
    EXPECT_EQ(texts.Strings(1), "c");
    EXPECT_EQ(texts.Strings(2), "a");
    EXPECT_EQ(texts.Strings(3), "d");
    MoveHiddenRowTexts(store, 1, 9);  // beyond the stored texts: nothing
    EXPECT_EQ(texts.Strings(1), "c");
}

TEST(GridIndexMoves, SelectedRowsAreCollectedBeforeAnyRemovalAndRemovedBottomUp) {
    const std::vector<bool> flags{false, true, false, true, false, true, true, false};
    const auto rows = CollectFlaggedRows(1, 7, [&](int r) { return flags[static_cast<std::size_t>(r)]; });
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 5, 6}));
    // Each pair holds the first row and the count, so rows 5 and 6 form {5, 2}. Going upwards, no
    // removal shifts rows still to be removed.
    const auto runs = RemovalRunsBottomUp(rows);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (std::pair<int, int>{5, 2}));
    EXPECT_EQ(runs[1], (std::pair<int, int>{3, 1}));
    EXPECT_EQ(runs[2], (std::pair<int, int>{1, 1}));
    EXPECT_TRUE(RemovalRunsBottomUp({}).empty());
}
