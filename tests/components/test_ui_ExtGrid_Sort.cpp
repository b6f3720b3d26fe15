// The string grid's sorts, the home order and the prefix search.

#include <gtest/gtest.h>

#include "ExtGrid.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Sorts small grids and checks the resulting order by the row names in column 0, which travel with
// their rows. Rows() fills the grid, the sort settings choose column and direction, and Column()
// reads the body back from top to bottom. Besides the order, the tests watch what a sort could
// leave behind: row and column counts, open updates, row heights and the current row. They also
// cover the return to the home order and the prefix search.
struct ExtGridSortTest : ::testing::Test {
    ExtGridSortTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    std::unique_ptr<TExtStringGrid> g;

    // Column 0 names the row ("r1", ...), the other columns take the given texts.
    void Rows(const std::vector<std::vector<std::string>>& rows) {
        // The given rows are body rows, so the fixed ones are added on top. The width comes from
        // the first row, so the list must not be empty and no row may be longer than the first.
        g->SetRowCount(static_cast<int>(rows.size()) + g->FixedRows());
        g->SetColCount(static_cast<int>(rows[0].size()) + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + g->FixedRows();
            g->SetCells(0, r, "r" + std::to_string(i + 1));
            // Each row gets its own height, 20 for r1, 21 for r2 and so on, so a height can be
            // traced back to its row.
            g->SetRowHeights(r, 20 + static_cast<int>(i));
            for (std::size_t c = 0; c < rows[i].size(); ++c) g->SetCells(static_cast<int>(c) + 1, r, rows[i][c]);
        }
    }
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> v;
        for (int r = g->FixedRows(); r < g->RowCount(); ++r) v.push_back(g->Cells(col, r));
        return v;
    }
};

using Texts = std::vector<std::string>;

TEST_F(ExtGridSortTest, SortRowsByColumn) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        int column;
        TSortDirection direction;
        bool full;
        Texts order;
    };
    // As numbers 9 comes before 10, and the empty cell comes first. In the full cascade the two
    // rows with "1" are settled by the next column, "a" before "b". The dates order by day, month
    // and year: 3.1., 1.2., then 12.05.2026.
    const std::vector<Case> cases = {
        {"numeric", {{"10", "a"}, {"9", "b"}, {"", "c"}}, 1, TSortDirection::sdAscending, true, {"r3", "r2", "r1"}},
        {"descending", {{"10", "a"}, {"9", "b"}, {"100", "c"}}, 1, TSortDirection::sdDescending, true, {"r3", "r1", "r2"}},
        {"full cascade", {{"1", "b"}, {"1", "a"}, {"0", "z"}}, 1, TSortDirection::sdAscending, true, {"r3", "r2", "r1"}},
        {"dates from the first cell", {{"12.05.2026"}, {"1.2.2026"}, {"3.1.2026"}}, 1, TSortDirection::sdAscending,
         true, {"r3", "r2", "r1"}},
        {"alphabetic", {{"abc.1"}, {"Abc"}, {"abc"}}, 1, TSortDirection::sdAscending, true, {"r2", "r3", "r1"}},
    };
    for (const Case& c : cases) {
        // A fresh grid for each case, so no settings or earlier order carry over.
        g = std::make_unique<TExtStringGrid>();
        Rows(c.rows);
        g->SortSettings().Column = c.column;
        g->SortSettings().Direction = c.direction;
        g->SortSettings().Full = c.full;
        const int rows = g->RowCount();
        g->SortRows();
        EXPECT_EQ(Column(0), c.order) << c.name;
        EXPECT_EQ(g->RowCount(), rows) << c.name;
        // A count other than 0 would mean that the sort left an update open.
        EXPECT_EQ(g->UpdateCount(), 0) << c.name;
    }
}

TEST_F(ExtGridSortTest, HeightsTravelAndTheCurrentRowStaysOrFollows) {
    Rows({{"3"}, {"1"}, {"2"}});
    g->SortSettings().Column = 1;
    g->FocusCell(1, 1);
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r2", "r3", "r1"}));
    // r1 is now in row 3 and has brought its height of 20 along.
    EXPECT_EQ(g->RowHeights(3), 20);
    // The selection stays at row 1 although r1 has moved away; with MoveRowOnSort, below, it
    // follows r1 from row 3 to row 1.
    EXPECT_EQ(g->Row(), 1);
    g->Navigation().MoveRowOnSort = true;
    g->SortSettings().Direction = TSortDirection::sdDescending;
    g->FocusCell(1, 3);  // r1
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r1", "r3", "r2"}));
    EXPECT_EQ(g->Row(), 1);
}

TEST_F(ExtGridSortTest, IndexedSortWithMixedDirections) {
    Rows({{"a", "1"}, {"b", "2"}, {"a", "3"}, {"b", "1"}});
    EXPECT_THROW(
        {
            try {
                g->SortRowsIndexed();
            } catch (const EExtGridError& e) {
                EXPECT_STREQ(e.what(), "No indexes specified for indexed sort");
                // Thrown on so that the outer check sees the exception type too; the inner catch
                // is there for the message.
                throw;
            }
        },
        EExtGridError);
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3", "r4"}));
    g->SortIndexes().AddSortColumn(1, true);
    // True sorts ascending and false descending. The "a" rows come first, with 3 before 1 (r3,
    // r1), then the "b" rows, with 2 before 1 (r2, r4).
    g->SortIndexes().AddSortColumn(2, false);
    g->SortRowsIndexed();
    EXPECT_EQ(Column(0), (Texts{"r3", "r1", "r2", "r4"}));
}

TEST_F(ExtGridSortTest, SingleColumnMovesOnlyTheSortColumn) {
    Rows({{"2", "x"}, {"1", "y"}});
    g->SortSettings().Column = 1;
    g->SortSettings().SingleColumn = true;
    g->SortRows();
    EXPECT_EQ(Column(1), (Texts{"1", "2"}));
    // The names stay put while the texts in column 1 change places, so the rows are no longer
    // whole.
    EXPECT_EQ(Column(0), (Texts{"r1", "r2"}));
}

TEST_F(ExtGridSortTest, OneBodyRowOrNoneSortsNothing) {
    Rows({{"1"}});
    g->SortSettings().Column = 1;
    g->SortRows();
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->SwapCount(), 0);
    // Only the fixed row is left, so there is no body at all.
    g->SetRowCount(1);
    g->SortRows();
    EXPECT_EQ(g->RowCount(), 1);
    EXPECT_EQ(g->SwapCount(), 0);
}

TEST_F(ExtGridSortTest, RestoreRowOrderGivesTheHomeOrder) {
    Rows({{"3", "b"}, {"4", "a"}, {"2", "d"}, {"1", "c"}});
    g->SortSettings().Column = 1;
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r4", "r3", "r1", "r2"}));
    g->SortSettings().Column = 2;
    // A second sort by another column shows that restoring goes back to the home order, not just
    // one sort.
    g->SortRows();
    g->RestoreRowOrder();
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(g->RowHeights(1), 20);
    // Without fixed rows row 0 comes back too.
    g = std::make_unique<TExtStringGrid>();
    // The fixed rows and columns must go before the grid is filled, because Rows() places its data
    // by FixedRows().
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    Rows({{"3"}, {"4"}, {"2"}, {"1"}});
    g->SortSettings().Column = 1;
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r4", "r3", "r1", "r2"}));
    g->RestoreRowOrder();
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3", "r4"}));
    // Rows added since the last reset: nothing changes.
    g->SortRows();
    g->SetRowCount(5);
    g->RestoreRowOrder();
    // The grid has grown from four rows to five, so the restore leaves the sorted order, with r4
    // on top.
    EXPECT_EQ(g->Cells(0, 0), "r4");
}

TEST_F(ExtGridSortTest, AThrowingCompareLeavesTheGridWhole) {
    Rows({{"b"}, {"a"}, {"c"}});
    g->SortSettings().NormalCellsOnly = true;
    // Choosing the custom style sends the comparisons to the handler below, which fails on its
    // third call.
    g->OnGetFormat = [](TExtStringGrid*, int, TSortStyle& style, std::string&, std::string&) { style = sortCustom; };
    int calls = 0;
    g->OnCustomCompare = [&](TExtStringGrid*, const std::string& a, const std::string& b, int& r) {
        if (++calls == 3) throw std::runtime_error("compare");
        r = a.compare(b) > 0 ? 1 : a == b ? 0 : -1;
    };
    EXPECT_THROW(g->SortRows(), std::runtime_error);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->ColCount(), 2);
    EXPECT_EQ(g->UpdateCount(), 0);
    // The exception reaches the caller, but the rows are still in the order they had before the
    // sort.
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3"}));
}

TEST_F(ExtGridSortTest, PrefixSearchInTheSortColumn) {
    Rows({{"Apfel"}, {"<b>birne</b>"}, {"\xE4rger"}});
    // The search skips markup tags and ignores case, so "BIR" finds the second row. The result is
    // a grid row, counted with the fixed one.
    EXPECT_EQ(g->FindPrefixInSortColumn("BIR"), 2);
    EXPECT_EQ(g->FindPrefixInSortColumn("\xC4R"), 3);
    EXPECT_EQ(g->FindPrefixInSortColumn("X"), -1);
    g->SetRowCount(1);
    // With no body rows the answer is -1, the same as for no match.
    EXPECT_EQ(g->FindPrefixInSortColumn("A"), -1);
}

}  // namespace
