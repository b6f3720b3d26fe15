// Hidden rows and columns on the grid's data: the store, the mappings, hiding and showing rows.

#include <gtest/gtest.h>

#include "hidden_rows.h"

using namespace components;

namespace {

// An object with no content: the tests only follow its address from cell to cell.
struct Marker : TObject {};

// A grid of `rows` rows and `cols` visible columns (plus `hiddenCols` beyond them); cell (c, r)
// holds "c:r", row r is 10 + r pixels high.
struct Grid {
    TStringGridData data;
    THiddenRowStore store;
    int hiddenCols = 0;
    Grid(int rows, int cols, int hidden = 0) : hiddenCols(hidden) {
        data.Rows.SetCount(rows);
        data.Cols.SetCount(cols);
        for (int r = 0; r < rows; ++r) {
            data.Rows.SetSize(r, 10 + r);
            // The texts of the hidden columns are written past the column count, which is where
            // the grid keeps them. Since each text names its original column and row, a cell found
            // elsewhere tells where it came from.
            for (int c = 0; c < cols + hidden; ++c) data.Cells.SetText(c, r, std::to_string(c) + ":" + std::to_string(r));
        }
    }
    THiddenRowsContext ctx() { return {data, store, hiddenCols}; }
    // The real row shown in each display row (read from column 0's text) and its height.
    void ExpectRows(const std::vector<int>& realRows) {
        // A failed ASSERT leaves only this helper, and the calling test goes on. Without it the
        // loop below could read past the end of realRows.
        ASSERT_EQ(data.Rows.Count(), static_cast<int>(realRows.size()));
        for (int d = 0; d < data.Rows.Count(); ++d) {
            const int r = realRows[static_cast<std::size_t>(d)];
            for (int c = 0; c < data.Cols.Count() + hiddenCols; ++c)
                EXPECT_EQ(data.Cells.Text(c, d), std::to_string(c) + ":" + std::to_string(r)) << "display row " << d;
            EXPECT_EQ(data.Rows.Size(d), 10 + r) << "display row " << d;
        }
    }
    // The real indexes of the hidden rows in the order the store holds them, so comparing the list
    // also checks that the order is ascending.
    std::vector<int> Idx() const {
        std::vector<int> v;
        for (int i = 0; i < store.Count(); ++i) v.push_back(store.Items(i).Idx);
        return v;
    }
};

std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST(HiddenRows, WithoutHiddenRowsTheMappingIsTheIdentity) {
    THiddenRowStore store;
    for (int r : {0, 1, 7, 1000}) {
        EXPECT_EQ(store.RealToDisplayRow(r), r);
        EXPECT_EQ(store.DisplayToRealRow(r), r);
        EXPECT_FALSE(store.IsRowHidden(r));
    }
}

TEST(HiddenRows, HidingAndRestoringARangeKeepsTextsAndHeights) {
    Grid g(10, 3);
    ASSERT_TRUE(HideRowRange(g.ctx(), 3, 5));
    EXPECT_EQ(g.data.Rows.Count(), 7);
    // Rows 3 to 5 are hidden, so display row 3 shows real row 6. Rows above the gap keep their
    // number.
    EXPECT_EQ(g.store.DisplayToRealRow(3), 6);
    EXPECT_EQ(g.store.RealToDisplayRow(6), 3);
    EXPECT_EQ(g.store.DisplayToRealRow(2), 2);
    EXPECT_TRUE(g.store.IsRowHidden(4));
    g.ExpectRows({0, 1, 2, 6, 7, 8, 9});
    // Entry 1 is real row 4, which was 10 + 4 pixels high.
    EXPECT_EQ(g.store.Items(1).Height, 14);
    EXPECT_EQ(RestoreRowRange(g.ctx(), 3, 5), 3);
    EXPECT_EQ(g.store.Count(), 0);
    g.ExpectRows(Range(0, 9));
}

TEST(HiddenRows, RestoringARangeWhoseFirstRowIsVisibleDoesNothing) {
    Grid g(10, 3);
    HideRowRange(g.ctx(), 4, 5);
    // The restore looks at the first row of the range, and as row 3 is visible it returns 0 and
    // leaves 4 and 5 hidden.
    EXPECT_EQ(RestoreRowRange(g.ctx(), 3, 5), 0);
    EXPECT_EQ(g.Idx(), (std::vector<int>{4, 5}));
    g.ExpectRows({0, 1, 2, 3, 6, 7, 8, 9});
}

TEST(HiddenRows, HidingARangeAlreadyHiddenChangesNothing) {
    Grid g(10, 3);
    HideRowRange(g.ctx(), 3, 5);
    // False means that no further row was hidden. Storing a row twice would bring it back twice.
    EXPECT_FALSE(HideRowRange(g.ctx(), 3, 5));
    EXPECT_FALSE(HideRowRange(g.ctx(), 4, 4));
    EXPECT_EQ(g.Idx(), (std::vector<int>{3, 4, 5}));
    g.ExpectRows({0, 1, 2, 6, 7, 8, 9});
    // A range partly hidden hides only its other rows.
    EXPECT_TRUE(HideRowRange(g.ctx(), 2, 6));
    // Rows 2 and 6 join the three already stored, each at its sorted place.
    EXPECT_EQ(g.Idx(), (std::vector<int>{2, 3, 4, 5, 6}));
    g.ExpectRows({0, 1, 7, 8, 9});
}

TEST(HiddenRows, HiddenColumnsTravelWithAHiddenRow) {
    Grid g(6, 3, 2);
    HideRowRange(g.ctx(), 2, 2);
    // Three visible and two hidden columns make five texts. Had only the visible ones been stored,
    // the hidden columns would come back empty in this row.
    EXPECT_EQ(g.store.Items(0).Items().Count(), 5);
    EXPECT_EQ(g.store.Items(0).Items()[4], "4:2");
    RestoreRowRange(g.ctx(), 2, 2);
    g.ExpectRows(Range(0, 5));
}

TEST(HiddenRows, RestoringARangeWithVisibleRowsBetweenHiddenOnesKeepsThem) {
    Grid g(10, 3);
    HideRowRange(g.ctx(), 3, 3);
    HideRowRange(g.ctx(), 5, 5);
    g.ExpectRows({0, 1, 2, 4, 6, 7, 8, 9});
    // The result counts the rows brought back, 3 and 5. Row 4 between them was visible all along
    // and must not be added again.
    EXPECT_EQ(RestoreRowRange(g.ctx(), 3, 5), 2);
    g.ExpectRows(Range(0, 9));
}

TEST(HiddenRows, HidingAListOverHiddenRowsStoresRealIndexesInOrder) {
    Grid g(10, 3);
    Marker m;
    // Real row 6 is hidden further down, so the object has to go into the store with its row and
    // come back out to the same cell.
    g.data.Cells.SetObject(1, 6, &m);
    HideRowRange(g.ctx(), 2, 3);  // as a contracted node
    g.ExpectRows({0, 1, 4, 5, 6, 7, 8, 9});
    // Display rows 1, 2 and 4 are the real rows 1, 4 and 6; repeats and rows outside are ignored.
    EXPECT_EQ(HideRowList(g.ctx(), {4, 1, 2, 2, 99, -1}), 3);
    EXPECT_EQ(g.Idx(), (std::vector<int>{1, 2, 3, 4, 6}));
    g.ExpectRows({0, 5, 7, 8, 9});
    // Five hidden rows lie above real row 7, which puts it at display row 7 - 5 = 2.
    EXPECT_EQ(g.store.RealToDisplayRow(7), 2);
    EXPECT_EQ(g.store.DisplayToRealRow(2), 7);
    EXPECT_EQ(RestoreAllRows(g.ctx()), 5);
    EXPECT_EQ(g.store.Count(), 0);
    g.ExpectRows(Range(0, 9));
    EXPECT_EQ(g.data.Cells.Object(1, 6), &m);
}

TEST(HiddenRows, HidingEveryRowIsRefused) {
    Grid g(3, 2);
    // At least one row must stay visible. Such a request is refused as a whole, with no row
    // hidden, unlike RemoveGridRows, which removes all but one.
    EXPECT_FALSE(HideRowRange(g.ctx(), 0, 2));
    EXPECT_EQ(HideRowList(g.ctx(), {0, 1, 2}), 0);
    g.ExpectRows({0, 1, 2});
}

TEST(HiddenRows, CellsWrittenBelowTheLastRowKeepTheirPlaceBelowIt) {
    Grid g(5, 2);
    // With five rows, 0 to 4, row 5 is the first one past the count, yet cells there can hold
    // text.
    g.data.Cells.SetText(0, 5, "below");
    HideRowRange(g.ctx(), 1, 2);
    // Two rows fewer move the text from row 5 to row 3, again just below the last row.
    EXPECT_EQ(g.data.Cells.Text(0, 3), "below");
    RestoreAllRows(g.ctx());
    EXPECT_EQ(g.data.Cells.Text(0, 5), "below");
    g.ExpectRows(Range(0, 4));
}

TEST(HiddenRows, ShiftMovesAndDropsIndexes) {
    Grid g(12, 2);
    HideRowRange(g.ctx(), 2, 2);
    HideRowRange(g.ctx(), 6, 7);
    HideRowRange(g.ctx(), 10, 10);
    // A negative shift drops the indexes inside the removed span, 6 and 7, and lowers those after
    // it, so 10 becomes 8. Row 2 lies before the start and stays.
    g.store.Shift(6, -2);  // real rows 6 and 7 removed
    EXPECT_EQ(g.Idx(), (std::vector<int>{2, 8}));
    // A positive shift only moves: 8 becomes 12, and 2 is still before the start.
    g.store.Shift(3, 4);
    EXPECT_EQ(g.Idx(), (std::vector<int>{2, 12}));
}

TEST(HiddenColumns, Mapping) {
    TColumnVisibleMap map;
    map.fill(true);
    EXPECT_EQ(DisplayToRealCol(map, 0, 5), 5);
    EXPECT_FALSE(IsColumnHidden(map, 1));
    // With 1 and 3 hidden, the display columns 0, 1 and 2 are the real columns 0, 2 and 4.
    map[1] = false;
    map[3] = false;
    EXPECT_TRUE(IsColumnHidden(map, 1));
    EXPECT_FALSE(IsColumnHidden(map, 600));
    EXPECT_EQ(RealToDisplayCol(map, 2, 4), 2);
    EXPECT_EQ(DisplayToRealCol(map, 2, 1), 2);
    EXPECT_EQ(DisplayToRealCol(map, 2, 2), 4);
    // An index this far out is returned as it is, without adding the two hidden columns.
    EXPECT_EQ(DisplayToRealCol(map, 2, 600), 600);
    map.fill(false);
    map[512] = true;
    EXPECT_EQ(DisplayToRealCol(map, 512, 0), 0);
    // Where the walk over the map finds no matching visible column near the start, the answer is
    // column 0.
    EXPECT_EQ(DisplayToRealCol(map, 512, 3), 0);
}

TEST(GridRows, RemovalMovesHiddenRowsUpAndKeepsHeights) {
    Grid g(30, 2);
    HideRowRange(g.ctx(), 10, 10);
    HideRowRange(g.ctx(), 20, 20);
    EXPECT_EQ(RemoveGridRows(g.ctx(), 5, 3, true), 3);
    // Three rows were removed above both hidden ones, so 10 becomes 7 and 20 becomes 17.
    EXPECT_EQ(g.Idx(), (std::vector<int>{7, 17}));
    std::vector<int> shown = Range(0, 4);
    // The list uses the numbers from before the removal, because the cell texts and heights still
    // carry them.
    for (int r = 8; r < 30; ++r)
        if (r != 10 && r != 20) shown.push_back(r);
    g.ExpectRows(shown);
    // Without adjusting, the hidden rows keep their indexes.
    RemoveGridRows(g.ctx(), 1, 1, false);
    EXPECT_EQ(g.Idx(), (std::vector<int>{7, 17}));
}

TEST(GridRows, RemovalAcrossAHiddenRowCountsOnlyTheRemovedRowsBelowEachItem) {
    Grid g(10, 2);
    HideRowRange(g.ctx(), 4, 4);
    HideRowRange(g.ctx(), 8, 8);
    // Display rows 3 and 4 are the real rows 3 and 5; the hidden row 4 lies between them.
    EXPECT_EQ(RemoveGridRows(g.ctx(), 3, 2, true), 2);
    // Only the removed real row 3 lies above hidden row 4, which becomes 3. Both 3 and 5 lie above
    // hidden row 8, which becomes 6. Subtracting the full count from each would give 2 for the
    // first.
    EXPECT_EQ(g.Idx(), (std::vector<int>{3, 6}));
    RestoreAllRows(g.ctx());
    // Old row 4 returns between old rows 2 and 6, exactly where the two removed rows left it.
    g.ExpectRows({0, 1, 2, 4, 6, 7, 8, 9});
}

TEST(GridRows, RemovalAtOrPastTheEnd) {
    struct Case {
        int row, count, removed;
        std::vector<int> left;
    };
    // A start outside the rows removes nothing, and a count reaching past the end is cut off: from
    // row 3 only two of ten exist. Removing all five leaves the last row, since the grid never
    // goes down to none.
    for (const Case& c : std::vector<Case>{{5, 1, 0, Range(0, 4)},
                                           {6, 2, 0, Range(0, 4)},
                                           {3, 10, 2, Range(0, 2)},
                                           {-1, 1, 0, Range(0, 4)},
                                           {0, 5, 4, {4}}}) {
        Grid g(5, 2);
        EXPECT_EQ(RemoveGridRows(g.ctx(), c.row, c.count, true), c.removed) << c.row << "," << c.count;
        g.ExpectRows(c.left);
    }
}

TEST(GridRows, InsertionMovesLaterRowsAndHiddenRowsDown) {
    Grid g(8, 2);
    HideRowRange(g.ctx(), 5, 5);
    HideRowRange(g.ctx(), 1, 1);
    InsertGridRows(g.ctx(), 2, 2);  // before display row 2, the real row 3
    // The new rows go in before real row 3, so hidden row 5 becomes 7 and hidden row 1 above them
    // stays.
    EXPECT_EQ(g.Idx(), (std::vector<int>{1, 7}));
    ASSERT_EQ(g.data.Rows.Count(), 8);
    EXPECT_EQ(g.data.Cells.Text(0, 2), "");
    // New rows get the default height, and the 13 pixels of old row 3 move down with it to display
    // row 4.
    EXPECT_EQ(g.data.Rows.Size(3), g.data.Rows.DefaultSize());
    EXPECT_EQ(g.data.Cells.Text(0, 4), "0:3");
    EXPECT_EQ(g.data.Rows.Size(4), 13);
    RestoreAllRows(g.ctx());
    EXPECT_EQ(g.data.Cells.Text(0, 1), "0:1");
    EXPECT_EQ(g.data.Cells.Text(0, 7), "0:5");
    // At the end.
    InsertGridRows(g.ctx(), 10, 1);
    EXPECT_EQ(g.data.Rows.Count(), 11);
    // Appending at row 10, the count after the restore, leaves the old last row at 9.
    EXPECT_EQ(g.data.Cells.Text(0, 9), "0:7");
}

TEST(GridCols, InsertionShiftsHiddenColumnsToo) {
    Grid g(3, 3, 2);  // columns 3 and 4 hidden beyond the count
    TColumnVisibleMap visible;
    visible.fill(true);
    // Column 1 is marked hidden so that the insertion can be seen to move the mark to 2 and leave
    // the new column visible.
    visible[1] = false;
    g.data.Cols.SetSize(2, 40);
    HideRowRange(g.ctx(), 1, 1);
    InsertGridCols(g.ctx(), visible, 1, 1);
    EXPECT_EQ(g.data.Cols.Count(), 4);
    EXPECT_EQ(g.data.Cols.Size(3), 40);
    EXPECT_EQ(g.data.Cols.Size(1), g.data.Cols.DefaultSize());
    EXPECT_TRUE(visible[1]);
    EXPECT_FALSE(visible[2]);
    EXPECT_EQ(g.data.Cells.Text(1, 0), "");
    EXPECT_EQ(g.data.Cells.Text(5, 0), "4:0");
    // Row 1 is hidden, so display row 1 is real row 2. Its hidden column 3 has moved to 4.
    EXPECT_EQ(g.data.Cells.Text(4, 1), "3:2");
    RestoreAllRows(g.ctx());
    // The texts held in the store for the hidden row have to shift as well, otherwise this row
    // would come back one column out of step.
    EXPECT_EQ(g.data.Cells.Text(5, 1), "4:1");
    EXPECT_EQ(g.data.Cells.Text(1, 1), "");
    EXPECT_EQ(g.data.Cells.Text(2, 1), "1:1");
}

TEST(GridCols, RemovalBringsHiddenColumnsBackInPlace) {
    Grid g(3, 4, 2);  // columns 4 and 5 hidden beyond the count
    TColumnVisibleMap visible;
    visible.fill(true);
    Marker m;
    g.data.Cells.SetObject(5, 2, &m);
    HideRowRange(g.ctx(), 0, 0);
    EXPECT_EQ(RemoveGridCols(g.ctx(), visible, 1, 1), 1);
    EXPECT_EQ(g.data.Cols.Count(), 3);
    for (int r = 1; r < 3; ++r) {
        EXPECT_EQ(g.data.Cells.Text(1, r - 1), "2:" + std::to_string(r));
        // The hidden columns 4 and 5 now start right after the three visible ones, at 3 and 4.
        // With row 0 hidden, real row r is shown at r - 1.
        EXPECT_EQ(g.data.Cells.Text(3, r - 1), "4:" + std::to_string(r));
        EXPECT_EQ(g.data.Cells.Text(4, r - 1), "5:" + std::to_string(r));
        // The place the last hidden column left must be empty, or its text would appear twice.
        EXPECT_EQ(g.data.Cells.Text(5, r - 1), "");
    }
    // From (5, 2) the object moved one column left for the removal and one row up for the hidden
    // row.
    EXPECT_EQ(g.data.Cells.Object(4, 1), &m);
    RestoreAllRows(g.ctx());
    // The hidden row lost the same column while in the store, so its texts line up with the others
    // once it is back.
    EXPECT_EQ(g.data.Cells.Text(4, 0), "5:0");
    EXPECT_EQ(g.data.Cells.Text(5, 0), "");
    // Nothing outside the visible columns.
    EXPECT_EQ(RemoveGridCols(g.ctx(), visible, 3, 1), 0);
}

}  // namespace
