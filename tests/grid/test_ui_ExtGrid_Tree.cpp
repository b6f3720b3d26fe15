// The string grid's tree nodes and grouping.

#include <gtest/gtest.h>

#include "ExtGrid.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

using Texts = std::vector<std::string>;

// Builds trees of rows in a string grid, either directly with AddNode or by grouping on a column,
// and checks what contracting, expanding, sorting, filtering and ungrouping leave visible. Rows of
// a contracted node drop out of RowCount(), so the position of a row on display can differ from
// its real number. Values() lays out the table for the grouping tests, while the node tests fill
// column 1 themselves. Column() and Spans() read the rows on display, header included.
struct ExtGridTreeTest : ::testing::Test {
    ExtGridTreeTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    std::unique_ptr<TExtStringGrid> g;

    // Header row 0 ("H0".."H3"), then one body row per value: column 1 names it, column 2 holds
    // the value, column 3 a number.
    void Values(const Texts& values) {
        // The size is set first, then the cells. Column 0 stays empty in the body, as grouping
        // puts the tree there.
        g->SetColCount(4);
        g->SetRowCount(static_cast<int>(values.size()) + 1);
        for (int c = 0; c < 4; ++c) g->SetCells(c, 0, "H" + std::to_string(c));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            g->SetCells(1, r, "r" + std::to_string(r));
            g->SetCells(2, r, values[i]);
            g->SetCells(3, r, std::to_string(r));
        }
    }
    Texts Column(int col) const {
        Texts v;
        for (int r = 0; r < g->RowCount(); ++r) v.push_back(g->Cells(col, r));
        return v;
    }
    // A node row gives the number of rows it covers, itself included; another row gives -1.
    std::vector<int> Spans() {
        std::vector<int> v;
        for (int r = 0; r < g->RowCount(); ++r) v.push_back(g->GetNodeSpan(r));
        return v;
    }
};

TEST_F(ExtGridTreeTest, GroupingBuildsNodesAndRemovesTheColumn) {
    struct Case {
        const char* name;
        bool summary;
        Texts column1;
        std::vector<int> spans;
        std::vector<bool> summaries;
    };
    // The values B, A, A give a group A with r2 and r3 and a group B with r1. The span of A is 3,
    // the header and its two rows. A summary row follows its group but is not counted in the span,
    // which stays 3 with the summary in row 4.
    const std::vector<Case> cases = {
        {"plain", false, {"H1", "A", "r2", "r3", "B", "r1"}, {-1, 3, -1, -1, 2, -1}, {}},
        {"summary", true, {"H1", "A", "r2", "r3", "", "B", "r1", ""}, {-1, 3, -1, -1, -1, 2, -1, -1},
         {false, false, false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        g = std::make_unique<TExtStringGrid>();
        Values({"B", "A", "A"});
        g->Grouping().Summary = c.summary;
        g->GroupByColumn(2);
        // The grouping column is taken out of the grid, so four columns become three. Its old
        // index and header text are kept, which Ungroup needs to put it back.
        EXPECT_EQ(g->ColCount(), 3) << c.name;
        EXPECT_EQ(g->GroupColumn(), 2) << c.name;
        EXPECT_EQ(g->GroupHeaderText(), "H2") << c.name;
        EXPECT_EQ(Column(1), c.column1) << c.name;
        EXPECT_EQ(Spans(), c.spans) << c.name;
        // The plain case leaves its list empty, so nothing is checked here for it.
        for (std::size_t r = 0; r < c.summaries.size(); ++r)
            EXPECT_EQ(g->IsSummaryRow(static_cast<int>(r)), c.summaries[r]) << c.name << " row " << r;
        EXPECT_EQ(g->NodeCount(), 2) << c.name;
        EXPECT_EQ(g->Row(), 1) << c.name;
    }
}

TEST_F(ExtGridTreeTest, GroupingOnColumnOnePutsTheHeaderTextBesideIt) {
    Values({"x", "y"});
    // Column 1 itself is removed, so it cannot carry the group texts. They go one column to the
    // right and move back to column 1 with the removal. The names r1 and r2 differ, so each row
    // becomes a group of its own.
    g->GroupByColumn(1);
    // The header text went to column 2, which is column 1 once the grouping column is gone.
    EXPECT_EQ(Column(1), (Texts{"H2", "r1", "x", "r2", "y"}));
    EXPECT_EQ(Column(2), (Texts{"H3", "", "1", "", "2"}));
}

TEST_F(ExtGridTreeTest, WhatIsNotGroupedOrUngrouped) {
    Values({"A", "B"});
    const Texts before = Column(2);
    // Two fixed columns make column 1 a fixed one, and grouping on it is refused. The next call
    // tries column 0 with no fixed columns, and Ungroup then finds no grouping to undo.
    g->SetFixedCols(2);
    g->GroupByColumn(1);
    g->SetFixedCols(0);
    g->GroupByColumn(0);  // column 0 holds the tree
    g->Ungroup();
    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(Column(2), before);
    EXPECT_EQ(g->GroupColumn(), -1);
    EXPECT_EQ(g->NodeCount(), 0);
    // Without body rows nothing changes.
    g->SetRowCount(2);
    g->SetFixedFooters(1);
    g->GroupByColumn(2);
    EXPECT_EQ(g->GroupColumn(), -1);
    EXPECT_EQ(g->ColCount(), 4);
}

TEST_F(ExtGridTreeTest, GroupThenUngroupGivesTheRowsBack) {
    for (bool summary : {false, true}) {
        g = std::make_unique<TExtStringGrid>();
        Values({"A", "B", "A"});
        // An unusual width on the grouping column shows whether it comes back with the column when
        // Ungroup inserts it again.
        g->SetColWidths(2, 77);
        g->Grouping().Summary = summary;
        g->Grouping().HeaderColor = clRed;
        g->SortSettings().AutoSortForGrouping = true;
        g->GroupByColumn(2);
        // The nodes are closed before ungrouping, so Ungroup also has to bring back the rows they
        // hide. The row count of 4 and the hidden count of 0 check this.
        g->ContractAllNodes();
        g->Ungroup();
        EXPECT_EQ(g->GroupColumn(), -1);
        EXPECT_EQ(g->NodeCount(), 0);
        ASSERT_EQ(g->RowCount(), 4);
        EXPECT_EQ(g->ColCount(), 4);
        EXPECT_EQ(g->ColWidths(2), 77);
        // The column returns, but the rows keep the sorted order from the grouping: A, A, B. The
        // row r2 that held B was second and is now third.
        EXPECT_EQ(Column(2), (Texts{"H2", "A", "A", "B"}));
        EXPECT_EQ(Column(1)[3], "r2");
        EXPECT_EQ(Column(3)[3], "2");
        EXPECT_EQ(g->GetHiddenRowCount(), 0);
    }
}

TEST_F(ExtGridTreeTest, NestedContractAndExpand) {
    g->SetColCount(3);
    g->SetRowCount(8);
    for (int r = 0; r < 8; ++r) g->SetCells(1, r, "r" + std::to_string(r));
    g->SetFixedCols(0);
    // Puts the cursor into the tree column, so that the next call has to move it out to column 1.
    g->SetCol(0);
    // The arguments are the node's row and the number of rows with the node row included, so six
    // rows from row 1 reach to row 6.
    g->AddNode(1, 6);  // rows 1..6
    EXPECT_EQ(g->Col(), 1);
    g->AddNode(3, 3);  // rows 3..5 inside
    EXPECT_EQ(g->GetNodeLevel(1), 1);
    EXPECT_EQ(g->GetNodeLevel(3), 2);
    // The indent grows with the depth: row 4 lies inside two nodes and is moved in by two node
    // widths.
    EXPECT_EQ(g->FirstColumnIndent(4), 2 * g->CellNode().NodeIndent());
    EXPECT_TRUE(g->OmitFirstColumnBottomLine());
    // The node row has no line kind (0), a row inside gives 2 and the last row of the node gives
    // 1.
    EXPECT_EQ(g->GetTreeLineKind(3), 0);
    EXPECT_EQ(g->GetTreeLineKind(4), 2);
    EXPECT_EQ(g->GetTreeLineKind(5), 1);
    // Hides rows 4 and 5 and leaves 6 of 8. Contracting the outer node then hides the rest up to
    // row 6, so that only r0, r1 and r7 remain and r7 moves up to row 2.
    g->ContractNode(3);
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_TRUE(g->IsNodeContracted(3));
    g->ContractNode(1);
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(1, 2), "r7");
    // Opens the inner node along with the outer one: all eight rows are back and node 3 is no
    // longer contracted.
    g->ExpandNode(1);
    EXPECT_EQ(g->RowCount(), 8);
    EXPECT_FALSE(g->IsNodeContracted(1));
    EXPECT_FALSE(g->IsNodeContracted(3));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g->Cells(1, r), "r" + std::to_string(r));
    // Expanding a row that is no node, or an expanded node, changes nothing.
    g->ExpandNode(2);
    g->ExpandNode(1);
    EXPECT_EQ(g->RowCount(), 8);
    // The second argument is a horizontal position. The glyph takes the first node width of the
    // cell, so half of it hits and one pixel past it misses.
    EXPECT_TRUE(g->IsOnNodeGlyph(1, g->CellNode().NodeIndent() / 2));
    EXPECT_FALSE(g->IsOnNodeGlyph(1, g->CellNode().NodeIndent() + 1));
    g->RemoveAllNodes();
    EXPECT_EQ(g->NodeCount(), 0);
    EXPECT_EQ(g->FirstColumnIndent(4), 0);
}

TEST_F(ExtGridTreeTest, FilterOverContractedNodesRestoresEveryRow) {
    g->SetColCount(3);
    g->SetRowCount(9);
    for (int r = 0; r < 9; ++r) g->SetCells(1, r, "r" + std::to_string(r));
    g->AddNode(2, 3);
    // Hides rows 3 and 4, so from here on a row below them is displayed two places higher than its
    // real number.
    g->ContractNode(2);
    ASSERT_EQ(g->RowCount(), 7);
    // The list holds displayed rows: with two rows hidden above it, position 5 is real row 7. What
    // remains is r0, r2, r5, r6, r8, which puts r8 in row 4.
    g->HideRowList({1, 5});  // real rows 1 and 7
    EXPECT_EQ(g->Cells(1, 4), "r8");
    // Has to bring back both kinds of hidden rows, those of the filter and those of the contracted
    // node, each at its old place.
    g->RestoreAllRows();
    for (int r = 0; r < 9; ++r) EXPECT_EQ(g->Cells(1, r), "r" + std::to_string(r));
}

TEST_F(ExtGridTreeTest, NodeRowsSortInsideExpandedNodesOnly) {
    g->SetColCount(3);
    g->SetRowCount(9);
    const Texts values{"", "N1", "3", "1", "2", "N2", "9", "7", "8"};
    for (int r = 0; r < 9; ++r) g->SetCells(1, r, values[static_cast<std::size_t>(r)]);
    g->AddNode(1, 4);
    g->AddNode(5, 4);
    g->ContractNode(5);
    g->SortSettings().Column = 1;
    // Sorts only the rows below a node row, so N1 and N2 stay where they are. The children 3, 1, 2
    // of the open node become 1, 2, 3.
    g->SortNodeRows();
    EXPECT_EQ(Column(1), (Texts{"", "N1", "1", "2", "3", "N2"}));
    // Opening the second node shows 9, 7, 8 as entered, because its rows were hidden during the
    // sort.
    g->ExpandNode(5);
    EXPECT_EQ(Column(1), (Texts{"", "N1", "1", "2", "3", "N2", "9", "7", "8"}));
}

TEST_F(ExtGridTreeTest, ExpandOneContractsTheOtherNodes) {
    g->SetColCount(3);
    g->SetRowCount(10);
    for (int r = 0; r < 10; ++r) g->SetCells(1, r, "r" + std::to_string(r));
    g->AddNode(1, 3);  // rows 1..3
    g->AddNode(4, 3);  // rows 4..6
    g->AddNode(7, 3);  // rows 7..9
    g->ContractAllNodes();
    ASSERT_EQ(g->RowCount(), 4);
    g->CellNode().ExpandOne = true;
    // ExpandNode takes the real row number: r4 is displayed in row 2 at this point, yet 4 opens
    // it.
    g->ExpandNode(4);
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r4", "r5", "r6", "r7"}));
    g->ExpandNode(7);
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r4", "r7", "r8", "r9"}));
    // IsNodeContracted, unlike ExpandNode, takes the displayed row: r4 is now in row 2 and r7 in
    // row 3.
    EXPECT_TRUE(g->IsNodeContracted(2));
    EXPECT_FALSE(g->IsNodeContracted(3));
    // Expanding the expanded node again keeps it open and the others closed.
    g->ExpandNode(7);
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_FALSE(g->IsNodeContracted(3));
    // Without ExpandOne, open nodes stay open.
    g->CellNode().ExpandOne = false;
    g->ExpandNode(1);
    // Rows r2 and r3 join the six on display. The node r4 is still closed, so r7 is now found in
    // row 5.
    EXPECT_EQ(g->RowCount(), 8);
    EXPECT_FALSE(g->IsNodeContracted(1));
    EXPECT_FALSE(g->IsNodeContracted(5));
}

TEST_F(ExtGridTreeTest, MergedGroupHeadersAndSummaries) {
    Values({"A", "B", "A"});
    g->Grouping().MergeHeader = true;
    g->Grouping().MergeSummary = true;
    g->Grouping().Summary = true;
    g->Grouping().HeaderColor = clRed;
    g->Grouping().HeaderColorTo = clYellow;
    g->Grouping().HeaderTextColor = clWhite;
    g->Grouping().SummaryColor = clGreen;
    g->GroupByColumn(2);
    // Header A, r1, r3, summary, header B, r2, summary.
    ASSERT_EQ(g->RowCount(), 8);
    EXPECT_EQ(Column(1), (Texts{"H1", "A", "r1", "r3", "", "B", "r2", ""}));
    for (int header : {1, 5}) {
        // The span counts the columns beyond the base cell. With three columns left it is 1, so
        // the block covers columns 1 and 2 and leaves the tree column out.
        EXPECT_EQ(g->BlockSpan(1, header).X, g->ColCount() - 2) << header;
        EXPECT_TRUE(g->InMergedBlock(2, header)) << header;
        TCellProperties* p = g->GetCellProperties(1, header);
        EXPECT_EQ(p->BrushColor(), ColorToRGB(clRed)) << header;
        EXPECT_EQ(p->BrushColorTo(), ColorToRGB(clYellow)) << header;
        EXPECT_EQ(p->FontColor, ColorToRGB(clWhite)) << header;
    }
    for (int summary : {4, 7}) {
        EXPECT_TRUE(g->IsSummaryRow(summary)) << summary;
        EXPECT_TRUE(g->InMergedBlock(2, summary)) << summary;
        EXPECT_EQ(g->GetCellProperties(1, summary)->BrushColor(), ColorToRGB(clGreen)) << summary;
        // Colours left at clNone are not stored.
        EXPECT_EQ(g->GetCellProperties(1, summary)->FontColor, clNone) << summary;
    }
    // An ordinary row between header and summary must not be merged.
    EXPECT_FALSE(g->InMergedBlock(2, 2));
    g->Ungroup();
    ASSERT_EQ(g->RowCount(), 4);
    EXPECT_EQ(Column(2), (Texts{"H2", "A", "A", "B"}));
    // Ungrouping removes the header and summary rows, and their merges must go with them, or data
    // rows that move up would show as merged.
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 4; ++c) EXPECT_FALSE(g->InMergedBlock(c, r)) << c << " " << r;
}

}  // namespace
