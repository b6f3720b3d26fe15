// The string grid's cell-selection rules, selection flags, lookup, scrolling into view, row and
// column operations and per-cell accessors.

#include <gtest/gtest.h>

#include <QResizeEvent>
#include <memory>

#include "ExtGrid.h"
#include "component_errors.h"
#include "grid_test_support.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// A shown grid of 6 columns and 12 rows (one fixed row and column) in 400 x 300 pixels.
struct GridSelectionTest : ::testing::Test {
    // App() comes first because Qt allows no QWidget before the application object exists. The
    // grid is built before the host is shown, so each test starts with a grid already laid out in
    // a visible window.
    GridSelectionTest() {
        App();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        Make();
        host->show();
    }
    // Builds a fresh grid in the same host; the first call deletes a null pointer, which does
    // nothing. Pointers, settings and handlers taken from the earlier grid are gone afterwards.
    // Column 1 holds "r0" to "r11", so a text still tells which row it came from once rows have
    // moved.
    void Make() {
        delete g;
        g = PlaceTestGrid(host.get());
        g->show();
        for (int r = 0; r < g->RowCount(); ++r) g->SetCells(1, r, "r" + std::to_string(r));
    }
    // A test may install a reporter that captures its own local variables by reference. Those are
    // dead by now, while the host and its widgets go only after this body, so the reporter has to
    // be taken out here.
    ~GridSelectionTest() override { SetComponentErrorReporter(nullptr); }
    std::unique_ptr<QWidget> host;
    TExtStringGrid* g = nullptr;

    // Copies the texts of one column from row 0 on, the fixed row included, so an index into the
    // result is also the row number.
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> v;
        for (int r = 0; r < g->RowCount(); ++r) v.push_back(g->Cells(col, r));
        return v;
    }
};

TEST_F(GridSelectionTest, TheFixedLastRowFooterNeverBecomesCurrent) {
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsFixedLastRow);
    g->FloatingFooter().SetVisible(true);
    // Row 3 is the known starting point: with 12 rows the move to row 11, the footer, must leave
    // it current, while row 10 just above is accepted.
    g->FocusCell(1, 3);
    g->FocusCell(1, g->RowCount() - 1);
    EXPECT_EQ(g->Row(), 3);
    g->FocusCell(1, g->RowCount() - 2);
    EXPECT_EQ(g->Row(), g->RowCount() - 2);
}

TEST_F(GridSelectionTest, ChangingEventsCanRefuseAndOnRowUpdateReportsEachNewRow) {
    std::vector<std::pair<int, int>> updates;
    g->OnRowUpdate = [&](TExtStringGrid*, int oldRow, int newRow) { updates.emplace_back(oldRow, newRow); };
    g->FocusCell(2, 4);
    // Installed only after the move to row 4, so the refusal of row 6 is measured from there. The
    // last update must then read {4, 5}: the refused row shows up neither as an old nor as a new
    // row.
    g->OnCellChanging = [](TExtStringGrid*, int, int, int newRow, int, bool& allow) { allow = newRow != 6; };
    g->FocusCell(2, 6);
    EXPECT_EQ(g->Row(), 4);
    g->FocusCell(2, 5);
    EXPECT_EQ(g->Row(), 5);
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates.back(), (std::pair<int, int>{4, 5}));
    EXPECT_EQ(g->LastUpdateRow(), 5);
}

TEST_F(GridSelectionTest, IncrementalLookupFollowsTypedLettersAndBackspace) {
    g->Navigation().AutoGotoWhenSorted = true;
    g->Navigation().AutoGotoIncremental = true;
    // The lookup ignores case: "a" stops at "Alpha" in row 2, "ab" goes on to "Abc" in row 7, and
    // Backspace shortens the text to "a" and returns to row 2.
    g->SetCells(1, 2, "Alpha");
    g->SetCells(1, 5, "beta");
    g->SetCells(1, 7, "Abc");
    g->setFocus();
    Type(g, "a");
    EXPECT_EQ(g->Row(), 2);
    Type(g, "b");
    EXPECT_EQ(g->LookupText(), "ab");
    EXPECT_EQ(g->Row(), 7);
    Key(g, Qt::Key_Backspace);
    EXPECT_EQ(g->LookupText(), "a");
    EXPECT_EQ(g->Row(), 2);
    Type(g, "q");  // no match: the text is emptied, the row stays
    EXPECT_EQ(g->LookupText(), "");
    EXPECT_EQ(g->Row(), 2);
    // Without the incremental switch each letter searches alone.
    g->Navigation().AutoGotoIncremental = false;
    Type(g, "b");
    EXPECT_EQ(g->Row(), 5);
}

TEST_F(GridSelectionTest, SelectionFlagsRefuseIndexesOutsideTheRowsAndColumns) {
    g->HideRowRange(3, 4);
    // Flag indexes count hidden rows as well, so the bound is the visible rows plus the hidden
    // ones; RowCount() alone would be too small while rows 3 and 4 are hidden.
    const int limit = g->RowCount() + g->GetHiddenRowCount();
    g->SetRowSelected(limit - 1, true);
    EXPECT_TRUE(g->GetRowSelected(limit - 1));
    EXPECT_FALSE(g->GetRowSelected(2));
    for (int bad : {limit, -1}) {
        EXPECT_THROW(g->SetRowSelected(bad, true), EExtGridError);
        try {
            g->GetRowSelected(bad);
        } catch (const EExtGridError& e) {
            EXPECT_STREQ(e.what(), "Invalid row accessed");
        }
    }
    // With 6 columns, 5 is the last valid index and 6 the first one refused.
    g->SetColSelected(5, true);
    EXPECT_TRUE(g->GetColSelected(5));
    try {
        g->GetColSelected(6);
        ADD_FAILURE();
    } catch (const EExtGridError& e) {
        EXPECT_STREQ(e.what(), "Invalid column accessed");
    }
}

TEST_F(GridSelectionTest, SelectionIsCopiedIntoTheFlags) {
    g->SetRowSelected(9, true);
    // The order is left, top, right, bottom: columns 1 to 2 and rows 3 to 5.
    g->SetSelection({1, 3, 2, 5});
    // With false the selection is added to the flags already set, so row 9 stays flagged; with
    // true the old flags are cleared first and only rows 3 to 5 remain.
    g->SelectionToRowFlags(false);
    EXPECT_TRUE(g->GetRowSelected(4));
    EXPECT_TRUE(g->GetRowSelected(9));
    g->SelectionToRowFlags(true);
    EXPECT_FALSE(g->GetRowSelected(9));
    EXPECT_TRUE(g->GetRowSelected(3) && g->GetRowSelected(5) && !g->GetRowSelected(6));
    g->SelectionToColFlags(true);
    EXPECT_TRUE(g->GetColSelected(1) && g->GetColSelected(2) && !g->GetColSelected(3));
}

TEST_F(GridSelectionTest, EditingIsSwitchedOffOnAReadOnlyCellAndOnAgainAfter) {
    g->SetOptions(g->Options() | goEditing);
    g->GetCellProperties(3, 4)->ReadOnly = true;
    g->FocusCell(3, 4);
    EXPECT_EQ(g->Col(), 3);
    // The grid really takes goEditing out of its options, and EditingSwitchedOff() records that it
    // did so, until a move to a writable cell restores the option.
    EXPECT_FALSE(g->Options() & goEditing);
    EXPECT_TRUE(g->EditingSwitchedOff());
    g->FocusCell(4, 4);
    EXPECT_TRUE(g->Options() & goEditing);
    EXPECT_FALSE(g->EditingSwitchedOff());
}

TEST_F(GridSelectionTest, ScrollCellIntoViewCentresNearBothEnds) {
    g->SetRowCount(100);
    const int visible = g->VisibleRowCount();
    // Far beyond the 100 rows on purpose: the grid cuts the value down, and reading it back gives
    // the largest top row it accepts.
    g->SetTopRow(1000);
    const int lastTop = g->TopRow();
    g->SetTopRow(1);
    g->ScrollCellIntoView(1, 95);
    EXPECT_EQ(g->Row(), 95);
    // Centring is limited at the lower end. With 10 visible rows, for example, the centred top
    // would be 95 - 5 = 90 and the second bound 100 - 10 + 1 = 91; the smallest of the three
    // values wins.
    EXPECT_EQ(g->TopRow(), std::min({95 - visible / 2, 100 - visible + 1, lastTop}));
    g->ScrollCellIntoView(1, 50);
    EXPECT_EQ(g->TopRow(), 50 - visible / 2);
    g->ScrollCellIntoView(1, 2);
    EXPECT_EQ(g->Row(), 2);
    // Half a page above row 2 would lie before the body, so the top stops at row 1, the first
    // below the fixed row.
    EXPECT_EQ(g->TopRow(), 1);
    const int top = g->TopRow();
    g->ScrollCellIntoView(1, 100);  // beyond the rows: nothing
    EXPECT_EQ(g->TopRow(), top);
}

TEST_F(GridSelectionTest, AutoDeleteEmptiesTheLastBodyRowAndRemovesOthers) {
    // One fixed row and two body rows. The first deletion moves "r2" up to row 1; the second finds
    // a single body row, so it empties the text, keeps the count at 2 and still fires the event.
    g->SetRowCount(3);
    g->AutoDeleteRow(1);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->Cells(1, 1), "r2");
    int deleted = -1;
    g->OnAutoDeleteRow = [&](TExtStringGrid*, int row) { deleted = row; };
    g->AutoDeleteRow(1);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->Cells(1, 1), "");
    EXPECT_EQ(deleted, 1);
}

TEST_F(GridSelectionTest, AccessorsCreateRecordsOnlyWhereTheyMust) {
    EXPECT_EQ(g->GetCellBrushColor(2, 2), clNone);
    EXPECT_FALSE(g->HasCellProperties(2, 2));
    EXPECT_EQ(g->GetCellControl(2, 2), nullptr);
    EXPECT_FALSE(g->HasCellProperties(2, 2));
    // Unlike the two reads above, asking for the read-only state creates the cell's record, so
    // this check has to come last for this cell.
    EXPECT_FALSE(g->GetCellReadOnly(2, 2));
    EXPECT_TRUE(g->HasCellProperties(2, 2));
    g->SetCellBrushColor(3, 3, clRed);
    g->SetCellBrushColorTo(3, 3, clBlue);
    g->SetCellFontColor(3, 3, clGreen);
    EXPECT_EQ(g->GetCellBrushColor(3, 3), clRed);
    EXPECT_EQ(g->GetCellProperties(3, 3)->BrushColorTo(), clBlue);
    EXPECT_EQ(g->GetCellProperties(3, 3)->FontColor, clGreen);
    // <BR> turns into a carriage return and line feed, and the other tags are dropped while their
    // content stays.
    g->SetCells(2, 5, "a<BR>b<b>c</b>");
    EXPECT_EQ(g->GetPlainCellText(2, 5), "a\r\nbc");
    g->SetCells(2, 6, "|\\x");
    EXPECT_TRUE(g->IsWideTextCell(2, 6));
    EXPECT_FALSE(g->IsWideTextCell(2, 5));
}

TEST_F(GridSelectionTest, StretchColumnRefusesIndexesItCannotUse) {
    g->ColumnSize().SetStretch(true);
    // 6 is one past the last column and -2 one below -1, which is itself accepted.
    for (int bad : {6, -2}) {
        try {
            g->StretchColumn(bad);
            ADD_FAILURE() << bad;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Stretch column index out of range");
        }
    }
    g->StretchColumn(-1);
    int sum = 0;
    for (int c = 0; c < g->ColCount(); ++c) sum += g->ColWidths(c);
    EXPECT_EQ(sum, g->ClientWidth() - 1);
}

TEST_F(GridSelectionTest, AStaleStretchColumnMakesResizingRaiseNothing) {
    std::vector<std::string> errors;
    SetComponentErrorReporter([&](const std::string& where, const std::string& m) { errors.push_back(where + ": " + m); });
    g->ColumnSize().StretchColumn = 5;
    g->ColumnSize().SetStretch(true);
    // Column 5 was valid among 6 columns; with 3 left it points past the end when the resize
    // stretches again.
    g->SetColCount(3);
    g->resize(500, 300);
    QResizeEvent e(QSize(500, 300), QSize(400, 300));
    // sendEvent delivers synchronously, so errors raised by the handler are in the list before it
    // is checked.
    QApplication::sendEvent(g, &e);
    g->ColumnSize().SetStretch(true);
    // The streamed part is evaluated only on failure, when the list is not empty, so front() is
    // valid there.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ---- rows and columns ----

TEST_F(GridSelectionTest, MergeEqualColumnCellsMergesRunsOfEqualTexts) {
    g->SetRowCount(7);
    const char* texts[] = {"A", "A", "B", "B", "B", "C"};
    for (int r = 1; r < 7; ++r) g->SetCells(2, r, texts[r - 1]);
    g->MergeEqualColumnCells(2, true);
    // A span counts the cells beyond the first: two rows of "A" give 1, three rows of "B" give 2,
    // and the lone "C" in row 6 is not merged.
    EXPECT_EQ(g->BlockSpan(2, 1), (TPoint{0, 1}));
    EXPECT_EQ(g->BlockSpan(2, 3), (TPoint{0, 2}));
    EXPECT_FALSE(g->InMergedBlock(2, 6));
    g->SplitColumnCells(2);
    for (int r = 1; r < 7; ++r) EXPECT_FALSE(g->InMergedBlock(2, r)) << r;
}

TEST_F(GridSelectionTest, TheSortColumnAndIndexFollowColumnMoves) {
    struct Case {
        int sortCol, from, to, expected;
    } cases[] = {{5, 2, 5, 4}, {2, 5, 2, 3}, {3, 3, 1, 1}, {1, 4, 5, 1}};
    // Moving 2 to 5 shifts columns 3 to 5 left, so sort column 5 becomes 4; moving 5 to 2 shifts 2
    // to 4 right, so 2 becomes 3. The third case moves the sort column itself, and the fourth
    // moves columns that leave it alone.
    for (const Case& c : cases) {
        g->SortSettings().Column = c.sortCol;
        g->MoveColumn(c.from, c.to);
        EXPECT_EQ(g->SortSettings().Column, c.expected) << c.from << "->" << c.to;
        EXPECT_TRUE(g->MoveHappened());
    }
    g->SortSettings().IndexShow = true;
    g->SortIndexes().Clear();
    g->SortIndexes().AddSortColumn(2, false);
    g->FocusCell(2, 3);
    g->MoveColumn(2, 4);
    EXPECT_EQ(g->SortIndexes().SortColumn(0), 4);
    EXPECT_FALSE(g->SortIndexes().SortAscending(0));
    EXPECT_EQ(g->Col(), 4);
}

TEST_F(GridSelectionTest, AMoveOntoTheFixedLastRowFooterLeavesTheFooterInPlace) {
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsFixedLastRow);
    g->FloatingFooter().SetVisible(true);
    const auto before = Column(1);
    // The target is the footer row, so the whole move is dropped and no row changes place.
    g->MoveRow(3, g->RowCount() - 1);
    EXPECT_EQ(Column(1), before);
    g->MoveRow(3, 5);
    EXPECT_EQ(g->Cells(1, 5), before[3]);
}

TEST_F(GridSelectionTest, RemoveSelectedRowsRemovesExactlyTheFlaggedRowsInEveryMode) {
    struct Mode {
        bool disjunct, persistent;
    } modes[] = {{true, false}, {true, true}};
    for (const Mode& m : modes) {
        Make();
        g->MouseActions().DisjunctRowSelect = m.disjunct;
        g->MouseActions().RowSelectPersistent = m.persistent;
        g->SetRowSelected(3, true);
        g->SetRowSelected(5, true);
        g->RemoveSelectedRows();
        EXPECT_EQ(g->RowCount(), 10);
        const auto col = Column(1);
        EXPECT_EQ(std::count(col.begin(), col.end(), "r3") + std::count(col.begin(), col.end(), "r5"), 0);
        // Without r3 and r5 the order is r0, r1, r2, r4, r6, so indexes 3 and 4 hold r4 and r6.
        EXPECT_EQ(col[3], "r4");
        EXPECT_EQ(col[4], "r6");
        EXPECT_EQ(col.back(), "r11");
        // A flag left behind would now mark a different row that has moved up into its place.
        for (int r = 0; r < g->RowCount(); ++r) EXPECT_FALSE(g->RowFlagSet(r)) << r;
    }
    // Without disjunct selection the rows of the selection go.
    g->MouseActions().DisjunctRowSelect = false;
    // This flag must be ignored: only selected rows 2 and 3, holding r2 and r4, go, which brings
    // r6 to row 2 and leaves r11 last in row 7.
    g->SetRowSelected(9, true);
    g->SetSelection({1, 2, 1, 3});
    g->RemoveSelectedRows();
    EXPECT_EQ(g->RowCount(), 8);
    EXPECT_EQ(g->Cells(1, 2), "r6");
    EXPECT_EQ(g->Cells(1, 7), "r11");
}

TEST_F(GridSelectionTest, ShiftRemoveRowsRemovesExactlyTheCountWithAndWithoutAFooter) {
    for (bool footer : {false, true}) {
        g->SetRowCount(12);
        for (int r = 0; r < 12; ++r) g->SetCells(1, r, "r" + std::to_string(r));
        g->FloatingFooter().SetFooterStyle(TFooterStyle::fsFixedLastRow);
        g->FloatingFooter().SetVisible(footer);
        const int before = g->RowCount();
        g->ShiftRemoveRows(3, 2);
        EXPECT_EQ(g->RowCount(), before - 2) << footer;
        EXPECT_EQ(g->Cells(1, 3), "r5") << footer;
        EXPECT_EQ(g->Cells(1, g->RowCount() - 1), "r" + std::to_string(before - 1)) << footer;
        g->ShiftRemoveRows(g->RowCount(), 1);  // beyond the rows: nothing
        EXPECT_EQ(g->RowCount(), before - 2);
        // From row 8 of 10 only two rows exist, so 50 is cut to 2 and 8 rows remain, footer or
        // not.
        g->ShiftRemoveRows(g->RowCount() - 2, 50);  // cut to the rows that exist
        EXPECT_EQ(g->RowCount(), before - 4);
        g->FloatingFooter().SetVisible(false);
    }
}

TEST_F(GridSelectionTest, RemoveRowsAndControlsKeepsTheFootersAndMovesControlsUp) {
    auto* control = new TObject;
    g->AddCellControl(2, 8, control);
    g->SetFixedFooters(1);
    g->RemoveRowsAndControls(3, 2);
    EXPECT_EQ(g->FixedFooters(), 1);
    ASSERT_EQ(g->CellControls().size(), 1u);
    // Two rows were removed above the control, so it moves from row 8 to row 6.
    EXPECT_EQ(g->CellControls()[0].Row, 6);
    g->RemoveRowsAndControls(g->RowCount(), 1);
    EXPECT_EQ(g->RowCount(), 10);
}

TEST_F(GridSelectionTest, ClearAllEmptiesEveryCellAndFreesTheRecords) {
    g->SetCellBrushColor(2, 2, clRed);
    g->ClearAll();
    EXPECT_FALSE(g->HasCellProperties(2, 2));
    // Starts at row 0, since the texts of the fixed row are emptied too.
    for (int r = 0; r < g->RowCount(); ++r) EXPECT_EQ(g->Cells(1, r), "");
}

}  // namespace
