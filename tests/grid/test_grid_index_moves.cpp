// Index bookkeeping of row removals and row and column moves.

#include <gtest/gtest.h>

#include "grid_index_moves.h"

using namespace components;

// The moved entry lands on `to`, and those between the two places close up by one. Moving 2 to 5
// takes 3 to 2 and 5 to 4, moving 5 to 2 takes 2 to 3 and 4 to 5, and indexes outside the span
// stay.
TEST(GridIndexMoves, IndexesFollowAMoveInBothDirections) {
    struct Case {
        int index, from, to, expected;
    } cases[] = {
        {2, 2, 5, 5}, {3, 2, 5, 2}, {5, 2, 5, 4}, {6, 2, 5, 6}, {1, 2, 5, 1},  // forwards
        {5, 5, 2, 2}, {2, 5, 2, 3}, {4, 5, 2, 5}, {6, 5, 2, 6}, {1, 5, 2, 1},  // backwards
        {3, 3, 3, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(MovedIndex(c.index, c.from, c.to), c.expected) << c.index << " " << c.from << "->" << c.to;
}

TEST(GridIndexMoves, ListEntriesMoveAndOutOfRangeMovesAreIgnored) {
    std::vector<int> widths{10, 20, 30, 40, 50};
    MoveListEntry(widths, 1, 3);
    EXPECT_EQ(widths, (std::vector<int>{10, 30, 40, 20, 50}));
    MoveListEntry(widths, 3, 0);
    EXPECT_EQ(widths, (std::vector<int>{20, 10, 30, 40, 50}));
    // Five entries have the indexes 0 to 4, so a target of 5 is already outside, as is a start of
    // -1. Both calls must leave the list as it was.
    MoveListEntry(widths, 0, 5);
    MoveListEntry(widths, -1, 2);
    EXPECT_EQ(widths, (std::vector<int>{20, 10, 30, 40, 50}));
}

TEST(GridIndexMoves, SortIndexColumnsFollowAndKeepTheirDirection) {
    TSortIndexList list;
    list.AddSortColumn(2, true);
    list.AddSortColumn(4, false);
    list.AddSortColumn(1, true);
    // Column 2 becomes 4, column 4 moves up to 3 and column 1 lies before the span. The order of
    // the list is the order in which the columns count for the sort, so it must not change.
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

TEST(GridIndexMoves, SelectedRowsAreCollectedBeforeAnyRemovalAndRemovedInOnePass) {
    const std::vector<bool> flags{false, true, false, true, false, true, true, false};
    // The rows are listed while the numbering is still intact, so no removal can shift a row that
    // is yet to be looked at.
    const auto rows = CollectFlaggedRows(1, 7, [&](int r) { return flags[static_cast<std::size_t>(r)]; });
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 5, 6}));

    TStringGridData data;
    THiddenRowStore store;
    data.Rows.SetCount(8);
    for (int r = 0; r < 8; ++r) {
        data.Cells.SetText(0, r, "r" + std::to_string(r));
        data.Rows.SetSize(r, 10 + r);
    }
    // A hidden row at real index 9 (display rows 0..7 are real rows 0..7).
    auto item = std::make_unique<TGridItem>();
    item->Idx = 9;
    store.Insert(std::move(item));
    const auto removed = RemoveGridRowSet({data, store, 0}, {1, 3, 5, 6, 40}, true);
    // Row 40 does not exist and is missing from the result, which names only rows really removed.
    EXPECT_EQ(removed, (std::vector<int>{1, 3, 5, 6}));
    ASSERT_EQ(data.Rows.Count(), 4);
    const char* left[] = {"r0", "r2", "r4", "r7"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(data.Cells.Text(0, r), left[r]);
        // The digit in the text is the row's old number, so this checks that each height moved
        // with its row: "r4" must still be 14 high.
        EXPECT_EQ(data.Rows.Size(r), 10 + (left[r][1] - '0'));
    }
    // All four removed rows lay above the hidden one, so its index drops from 9 to 5.
    EXPECT_EQ(store.Items(0).Idx, 5);
    // The grid keeps one row.
    EXPECT_EQ(RemoveGridRowSet({data, store, 0}, {0, 1, 2, 3}, false).size(), 3u);
    EXPECT_EQ(data.Rows.Count(), 1);
}

TEST(GridIndexMoves, EraseIndexesTakesEntriesOutInOnePass) {
    std::vector<int> flags{0, 1, 2, 3, 4, 5};
    // The indexes refer to the list as it was at the call. Index 4 takes out the value 4, even
    // though that entry moves to place 3 once index 1 is gone. Index 9 is past the end and is
    // ignored.
    EraseIndexes(flags, {1, 4, 9});
    EXPECT_EQ(flags, (std::vector<int>{0, 2, 3, 5}));
    EraseIndexes(flags, {});
    EXPECT_EQ(flags.size(), 4u);
}
