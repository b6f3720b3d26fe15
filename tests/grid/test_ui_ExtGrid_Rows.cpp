// The string grid's hidden rows, saved selection and header lists.

#include <gtest/gtest.h>

#include <algorithm>

#include "ExtGrid.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Gives each test a fresh grid in g. App() runs before the grid is built because a Qt widget needs
// an application object first.
struct ExtGridRowsTest : ::testing::Test {
    ExtGridRowsTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    std::unique_ptr<TExtStringGrid> g;

    // Marks every cell with its origin: column 2, row 4 gets "2:4", and row 4 gets height 19.
    // After rows move, a text or height tells which row it started as. Row 0 and column 0 are
    // filled too, so header cells are not empty afterwards.
    void Fill(int rows, int cols) {
        g->SetColCount(cols);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            g->SetRowHeights(r, 15 + r);
            for (int c = 0; c < cols; ++c) g->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
        }
    }
    // Walks display rows up to RowCount, so hidden rows are absent from the result.
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> v;
        for (int r = 0; r < g->RowCount(); ++r) v.push_back(g->Cells(col, r));
        return v;
    }
};

TEST_F(ExtGridRowsTest, HiddenRowsComeBackWithTextsHeightsAndRecords) {
    Fill(10, 3);
    TCellProperties* props = g->GetCellProperties(2, 4);
    ASSERT_NE(props, nullptr);
    // Row 8 is a valid current row now, but hiding three rows leaves display rows 0 to 6, so the
    // hiding has to pull the current row back into range.
    g->SetRow(8);
    g->HideRowRange(3, 5);
    EXPECT_EQ(g->RowCount(), 7);
    EXPECT_EQ(g->GetHiddenRowCount(), 3);
    // Real rows 3 to 5 are gone from the display, so display row 3 is real row 6, whose height is
    // 15 + 6 = 21.
    EXPECT_EQ(g->DisplayToRealRow(3), 6);
    EXPECT_EQ(g->RealToDisplayRow(6), 3);
    EXPECT_TRUE(g->IsRowHidden(4));
    EXPECT_EQ(g->Cells(0, 3), "0:6");
    EXPECT_EQ(g->RowHeights(3), 21);
    EXPECT_LT(g->Row(), g->RowCount());
    g->RestoreRowRange(3, 5);
    EXPECT_EQ(g->RowCount(), 10);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(g->Cells(1, r), "1:" + std::to_string(r));
        EXPECT_EQ(g->RowHeights(r), 15 + r);
    }
    // The very same record must come back, not a new one with equal contents: row 4 was among the
    // hidden rows, and its record has to survive the hiding.
    EXPECT_EQ(g->GetCellObjectSlot(2, 4), props);
}

TEST_F(ExtGridRowsTest, FilterLikeHidingOverHiddenRowsRestoresTheOriginalOrder) {
    Fill(10, 2);
    g->HideRowRange(2, 3);
    // The entries are display rows as they stand before the call, when the display reads 0, 1, 4,
    // 5, 6 and so on. Hiding them one by one in ascending order would shift the later ones: with
    // row 1 gone, entry 2 would hit real row 5 instead of 4.
    g->HideRowList({1, 2, 4});  // real rows 1, 4 and 6
    EXPECT_EQ(Column(0), (std::vector<std::string>{"0:0", "0:5", "0:7", "0:8", "0:9"}));
    g->RestoreAllRows();
    EXPECT_EQ(g->GetHiddenRowCount(), 0);
    ASSERT_EQ(g->RowCount(), 10);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(g->Cells(0, r), "0:" + std::to_string(r));
}

TEST_F(ExtGridRowsTest, ColumnMappingWithoutHiddenColumnsIsTheIdentity) {
    EXPECT_EQ(g->GetHiddenColCount(), 0);
    EXPECT_EQ(g->DisplayToRealCol(3), 3);
    EXPECT_EQ(g->RealToDisplayCol(3), 3);
    EXPECT_FALSE(g->IsColumnHidden(3));
    g->SetCol(2);
    EXPECT_EQ(g->CurrentRealCol(), 2);
}

TEST_F(ExtGridRowsTest, SelectionHiddenAndRestored) {
    Fill(10, 4);
    g->SetSelection({1, 8, 2, 9});
    g->HideSelection();
    EXPECT_TRUE(g->SelectionHidden());
    // A hidden selection is parked one past the last cell both ways: column 4 of a grid with
    // columns 0 to 3, row 10 of a grid with rows 0 to 9.
    EXPECT_EQ(g->Selection().Left, 4);
    EXPECT_EQ(g->Selection().Top, 10);
    g->RestoreSelection();
    EXPECT_FALSE(g->SelectionHidden());
    EXPECT_EQ(g->Selection().Top, 8);
    EXPECT_EQ(g->Selection().Bottom, 9);
    // After the row count shrank below the saved selection: the first body cell.
    g->HideSelection();
    // Leaves rows 0 to 4, while the saved selection covers rows 8 to 9.
    g->SetRowCount(5);
    g->RestoreSelection();
    EXPECT_EQ(g->Selection().Left, 1);
    EXPECT_EQ(g->Selection().Top, 1);
    EXPECT_EQ(g->Selection().Right, 1);
    EXPECT_EQ(g->Selection().Bottom, 1);
}

TEST_F(ExtGridRowsTest, HeaderItemReplacedInPlaceWritesAllItems) {
    g->SetColCount(5);
    TStringList headers;
    for (const char* h : {"A", "B", "C"}) headers.Add(h);
    // Between BeginUpdate and EndUpdate a changed list is not written to the cells, hence the
    // empty cell right after Assign.
    g->ColumnHeaders().BeginUpdate();
    g->ColumnHeaders().Assign(headers);
    EXPECT_EQ(g->Cells(0, 0), "");
    g->ColumnHeaders().EndUpdate();
    g->SetCells(4, 0, "kept");
    platform::ComponentTexts& texts = *g;
    ASSERT_TRUE(texts.isKind(platform::ComponentTexts::Kind::ExtStringGrid));
    // Blanks the first header cell behind the list's back. Changing item 2 then brings "A" back,
    // which shows that the whole list is rewritten and not just the changed item. Column 4 lies
    // past the three items and keeps its text.
    g->SetCells(0, 0, "");
    texts.setColumnHeader(2, "X");
    EXPECT_EQ(Column(0)[0], "A");
    EXPECT_EQ(g->Cells(1, 0), "B");
    EXPECT_EQ(g->Cells(2, 0), "X");
    EXPECT_EQ(g->Cells(4, 0), "kept");
    EXPECT_EQ(texts.columnHeader(2), "X");
}

TEST_F(ExtGridRowsTest, HeaderListWithoutFixedRowReachesNoCell) {
    // Row 0 is now a body row, so neither setting the list nor changing an item afterwards may
    // overwrite its cells.
    g->SetFixedRows(0);
    g->SetCells(1, 0, "body");
    TStringList headers;
    headers.Add("A");
    headers.Add("B");
    g->SetColumnHeaders(headers);
    g->ColumnHeaders().Put(1, "C");
    EXPECT_EQ(g->Cells(0, 0), "");
    EXPECT_EQ(g->Cells(1, 0), "body");
}

TEST_F(ExtGridRowsTest, HeaderBackslashNBecomesALineBreak) {
    TStringList headers;
    // The C++ literal holds a backslash followed by the letter n, two characters. The cell gets
    // one carriage return in their place, not a line feed.
    headers.Add("a\\nb");
    g->SetColumnHeaders(headers);
    EXPECT_EQ(g->Cells(0, 0), "a\rb");
}

TEST_F(ExtGridRowsTest, HeaderPropertyWriteEmptiesRowZeroFirst) {
    g->SetColCount(4);
    for (int c = 0; c < 4; ++c) g->SetCells(c, 0, "old");
    TStringList headers;
    headers.Add("N");
    // Setting the whole list blanks row 0 across the grid before writing, so columns past the
    // single item lose "old". An item replaced in place leaves such columns alone.
    g->SetColumnHeaders(headers);
    EXPECT_EQ(Column(0)[0], "N");
    EXPECT_EQ(g->Cells(1, 0), "");
    EXPECT_EQ(g->Cells(3, 0), "");
}

TEST_F(ExtGridRowsTest, RowHeadersGoToColumnZero) {
    g->SetRowCount(3);
    TStringList headers;
    // One header more than there are rows; the surplus "r3" is dropped and the grid does not grow.
    for (const char* h : {"r0", "r1", "r2", "r3"}) headers.Add(h);
    g->SetRowHeaders(headers);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"r0", "r1", "r2"}));
}

// Header lists set while the grid had no room for them (no fixed row or column, too few columns
// or rows, as a form sets its properties) reach the fixed cells when the grid is loaded.
TEST_F(ExtGridRowsTest, HeadersSetBeforeLoadingReachTheFixedCells) {
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    g->SetColCount(2);
    g->SetRowCount(2);
    TStringList columns, rows;
    // Both lists start with an empty item for the corner cell they share, so the corner stays
    // empty whichever list is written last.
    for (const char* h : {"", "A", "B", "C\\nD"}) columns.Add(h);
    for (const char* h : {"", "r1", "r2", "r3"}) rows.Add(h);
    g->SetColumnHeaders(columns);
    g->SetRowHeaders(rows);
    g->SetColCount(4);
    g->SetRowCount(4);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    // Adding columns, rows and fixed cells does not by itself write the stored headers.
    EXPECT_EQ(g->Cells(3, 0), "");
    g->Loaded();
    EXPECT_EQ(g->Cells(1, 0), "A");
    EXPECT_EQ(g->Cells(3, 0), "C\rD");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"", "r1", "r2", "r3"}));
}

TEST_F(ExtGridRowsTest, CurrentRowAfterRemovals) {
    struct Case {
        int current, row, count, expected;
    };
    // The current row keeps its index, not its contents, and is cut to the last remaining row.
    // Removing two rows above row 5 leaves it at 5; removing rows 7 to 9 of ten leaves 0 to 6, so
    // 8 becomes 6.
    for (const Case& c : std::vector<Case>{{5, 5, 1, 5}, {5, 2, 2, 5}, {8, 7, 3, 6}, {9, 9, 1, 8}}) {
        Fill(10, 3);
        g->FocusCell(1, c.current);
        g->RemoveRows(c.row, c.count);
        EXPECT_EQ(g->Row(), c.expected) << c.current << " " << c.row << " " << c.count;
        EXPECT_EQ(g->Selection().Top, c.expected);
    }
}

TEST_F(ExtGridRowsTest, RemoveRowsRenumbersHiddenRowsAndKeepsHeights) {
    Fill(30, 2);
    g->HideRowRange(10, 10);
    // HideRowRange counts in real rows, unlike HideRowList: with row 10 already hidden, display
    // row 20 would be real row 21, yet the stored index further down is 20 - 3 = 17.
    g->HideRowRange(20, 20);
    // The baseline is taken before the record in row 6 is made. An equal count after rows 5 to 7
    // are removed means that this record was freed with its row.
    const std::size_t records = g->OwnedRecords().Count();
    g->GetCellProperties(1, 6);
    g->RemoveRows(5, 3);
    EXPECT_EQ(g->OwnedRecords().Count(), records);
    // Both hidden rows lie below the three removed ones, so their stored real indexes drop from 10
    // to 7 and from 20 to 17. With stale indexes they would be restored in the wrong places.
    EXPECT_EQ(g->HiddenRowStore().Items(0).Idx, 7);
    EXPECT_EQ(g->HiddenRowStore().Items(1).Idx, 17);
    EXPECT_EQ(g->Cells(0, 5), "0:8");
    EXPECT_EQ(g->RowHeights(5), 23);
    g->RestoreAllRows();
    ASSERT_EQ(g->RowCount(), 27);
    EXPECT_EQ(g->Cells(0, 7), "0:10");
    EXPECT_EQ(g->Cells(0, 17), "0:20");
    EXPECT_EQ(g->RowHeights(17), 35);
}

TEST_F(ExtGridRowsTest, DeleteRowRangeAtAndPastTheEnd) {
    Fill(5, 2);
    // A start equal to the row count, or beyond it, changes nothing. A start inside the grid whose
    // reach goes past the end stops at the last row, so the last call here takes rows 3 and 4.
    g->DeleteRowRange(5, 1, true);
    g->DeleteRowRange(7, 1, true);
    EXPECT_EQ(g->RowCount(), 5);
    g->DeleteRowRange(3, 10, true);
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(0, 2), "0:2");
}

TEST_F(ExtGridRowsTest, InsertRowsGivesEmptyRowsOfTheDefaultHeight) {
    Fill(6, 2);
    g->HideRowRange(4, 4);
    g->InsertRows(2, 2);
    // Six rows less one hidden plus two inserted make seven. The hidden row's index moves from 4
    // to 6 because both new rows go in above it.
    ASSERT_EQ(g->RowCount(), 7);
    EXPECT_EQ(g->Cells(0, 2), "");
    EXPECT_EQ(g->RowHeights(3), g->DefaultRowHeight());
    EXPECT_EQ(g->Cells(0, 4), "0:2");
    EXPECT_EQ(g->HiddenRowStore().Items(0).Idx, 6);
}

TEST_F(ExtGridRowsTest, InsertAndRemoveColumnsKeepWidths) {
    Fill(3, 4);
    g->SetColWidths(2, 50);
    g->InsertCols(1, 1);
    EXPECT_EQ(g->ColCount(), 5);
    EXPECT_EQ(g->ColWidths(3), 50);
    EXPECT_EQ(g->Cells(1, 1), "");
    EXPECT_EQ(g->Cells(3, 1), "2:1");
    // Gives the inserted column a record of its own. The baseline is read after this, so removing
    // the column must lower the count by one.
    g->GetCellProperties(1, 1);
    const std::size_t records = g->OwnedRecords().Count();
    g->RemoveCols(1, 1);
    EXPECT_EQ(g->OwnedRecords().Count(), records - 1);
    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->ColWidths(2), 50);
    EXPECT_EQ(g->Cells(2, 1), "2:1");
}

TEST_F(ExtGridRowsTest, ClearRectFreesTheCellsRecords) {
    Fill(4, 3);
    TCellProperties* props = g->GetCellProperties(1, 1);
    const std::size_t records = g->OwnedRecords().Count();
    // Clearing empties the cells and frees their records but keeps the row itself, so row 2 still
    // holds its own text.
    g->ClearRows(1, 1);
    EXPECT_EQ(g->Cells(0, 1), "");
    EXPECT_EQ(g->GetCellObjectSlot(1, 1), nullptr);
    EXPECT_EQ(g->OwnedRecords().Count(), records - 1);
    EXPECT_EQ(g->Cells(0, 2), "0:2");
    props = g->GetCellProperties(2, 2);
    g->ClearCols(2, 1);
    EXPECT_EQ(g->Cells(2, 3), "");
    // The record is already freed here, so props may be looked up by address but must not be
    // dereferenced.
    EXPECT_FALSE(g->OwnedRecords().Owns(props));
}

TEST_F(ExtGridRowsTest, SwapRowsMovesTextsRecordsHeightsAndTheCurrentRow) {
    Fill(5, 3);
    TCellProperties* props = g->GetCellProperties(2, 1);
    g->FocusCell(1, 1);
    g->SwapRows(1, 3);
    EXPECT_EQ(g->Cells(0, 1), "0:3");
    EXPECT_EQ(g->Cells(2, 3), "2:1");
    EXPECT_EQ(g->GetCellObjectSlot(2, 3), props);
    // Heights travel with the rows: row 1 now has 15 + 3 = 18 and row 3 has 15 + 1 = 16. The
    // current row follows its contents from 1 to 3.
    EXPECT_EQ(g->RowHeights(1), 18);
    EXPECT_EQ(g->RowHeights(3), 16);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->SwapCount(), 1);
    // With SingleColumn set, a swap exchanges the texts of the sort column alone. Column 1 gets
    // "1:1" back in row 1 while column 0 keeps "0:3", and the current row stays where it is.
    g->SortSettings().SingleColumn = true;
    g->SortSettings().Column = 1;
    g->SwapRows(1, 3);
    EXPECT_EQ(g->Cells(1, 1), "1:1");
    EXPECT_EQ(g->Cells(0, 1), "0:3");
    EXPECT_EQ(g->Row(), 3);
}

TEST_F(ExtGridRowsTest, RowColorNoneKeepsTheRecords) {
    Fill(4, 4);
    g->MergeCellBlock(1, 1, 2, 1);
    TCellGraphic* box = g->CreateCellGraphic(3, 1);
    box->CellType = TCellType::ctCheckBox;
    g->SetRowColor(1, clRed);
    g->SetRowFontColor(1, clBlue);
    EXPECT_EQ(g->GetCellProperties(3, 1)->BrushColor(), clRed);
    TCellProperties* base = g->GetCellProperties(1, 1);
    // clNone resets the colours inside the existing records instead of freeing them. The merge of
    // columns 1 and 2 and the check box in column 3 must outlive the reset.
    g->SetRowColor(1, clNone);
    g->SetRowFontColor(1, clNone);
    EXPECT_EQ(g->GetCellProperties(1, 1), base);
    EXPECT_EQ(base->BrushColor(), clNone);
    EXPECT_EQ(base->FontColor, clNone);
    EXPECT_TRUE(g->InMergedBlock(2, 1));
    // The span counts the columns beyond the base cell, so a block two columns wide gives 1.
    EXPECT_EQ(g->BlockSpan(1, 1).X, 1);
    EXPECT_EQ(g->GetCellGraphic(3, 1), box);
    EXPECT_TRUE(g->OwnedRecords().Owns(box));
    // No record is made for clNone.
    EXPECT_FALSE(g->HasCellProperties(1, 2));
    g->SetRowColor(2, clNone);
    EXPECT_FALSE(g->HasCellProperties(1, 2));
}

TEST_F(ExtGridRowsTest, RemovingEveryBodyRowHidesTheSelection) {
    Fill(4, 3);
    // Row 0 is the header and row 3 the footer, so rows 1 and 2 are the whole body and removing
    // them leaves no cell to select.
    g->SetFixedFooters(1);
    g->FocusCell(1, 2);
    g->RemoveRows(1, 2);
    EXPECT_EQ(g->RowCount(), 2);
    // The selection ends up at the position HideSelection uses, one past the last row and column,
    // yet SelectionHidden stays false.
    EXPECT_FALSE(g->SelectionHidden());
    EXPECT_EQ(g->Selection().Top, g->RowCount());
    EXPECT_EQ(g->Selection().Left, g->ColCount());
    // An update count of zero shows that the removal closed every update it opened, even on this
    // path.
    EXPECT_EQ(g->UpdateCount(), 0);
}

TEST_F(ExtGridRowsTest, ScreenPointToCell) {
    Fill(5, 3);
    g->resize(300, 200);
    const TRect r = g->CellRect(2, 3);
    // CellRect is relative to the viewport, so the viewport does the mapping to screen
    // coordinates. The two pixels keep the point off the cell's edge.
    const QPoint global = g->viewport()->mapToGlobal(QPoint(r.Left + 2, r.Top + 2));
    int col = -1, row = -1;
    g->ScreenToCell({global.x(), global.y()}, col, row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 3);
}

// The number a row was filled with ("c:N"), -1 for an empty row.
int OriginOf(TExtStringGrid& g, int displayRow) {
    const std::string text = g.Cells(0, displayRow);
    // "0:6" gives 6. An inserted row gives -1, which is not among the flagged numbers, so such a
    // row is expected to be unflagged.
    return text.empty() ? -1 : std::stoi(text.substr(text.find(':') + 1));
}

TEST_F(ExtGridRowsTest, SelectionFlagsStayWithTheirRowsInEveryFlagMode) {
    struct Case {
        const char* name;
        bool disjunct, persistent;
    };
    const std::vector<int> flagged = {2, 3, 4, 6, 8};
    for (const Case& c : std::vector<Case>{{"no disjunct selection", false, false},
                                            {"disjunct rows", true, false},
                                            {"persistent per real row", true, true}}) {
        // A new grid for each mode, so that flags, hidden rows and the sort order do not carry
        // over.
        g = std::make_unique<TExtStringGrid>();
        Fill(10, 2);
        g->MouseActions().DisjunctRowSelect = c.disjunct;
        g->MouseActions().RowSelectPersistent = c.persistent;
        // Row 3 is hidden; persistent flags are kept per real row, so the hidden row has its own.
        g->HideRowRange(3, 3);
        auto& flags = g->RowSelectFlags();
        flags.assign(10, 0);
        // The index depends on the mode. Original row 4 is display row 3 once row 3 is hidden, so
        // its flag sits at 3 normally and at 4 when flags are persistent.
        for (int r = 0; r < g->RowCount(); ++r)
            if (std::find(flagged.begin(), flagged.end(), OriginOf(*g, r)) != flagged.end())
                flags[static_cast<std::size_t>(c.persistent ? g->DisplayToRealRow(r) : r)] = 1;
        // The loop above visits display rows only, so the hidden row's flag is set by hand.
        // Without persistence, slot 3 belongs to original row 4.
        if (c.persistent) flags[3] = 1;
        // Expects a flag by where a row came from and not by where it stands now, so the same
        // check fits after every step.
        auto check = [&](const char* step) {
            for (int r = 0; r < g->RowCount(); ++r) {
                const bool expected = std::find(flagged.begin(), flagged.end(), OriginOf(*g, r)) != flagged.end();
                EXPECT_EQ(g->RowFlagSet(r), expected) << c.name << ", " << step << ", row " << r;
            }
        };
        // Display rows 3 and 4 are real rows 4 and 5.
        g->RemoveRows(3, 2);
        ASSERT_EQ(g->Cells(0, 3), "0:6") << c.name;
        check("after the removal");
        g->InsertRows(2, 1);
        check("after the insertion");
        g->Navigation().MoveRowOnSort = true;
        g->SortSettings().Column = 1;
        g->SortSettings().Direction = TSortDirection::sdDescending;
        g->SortRows();
        if (c.disjunct) check("after a sort");
        g->RemoveRows(1, 1);
        if (c.disjunct) check("after removing the first body row");
        g->RestoreAllRows();
        // Ten rows, less two removed, plus one inserted, less one removed, make eight with the
        // hidden row back.
        ASSERT_EQ(g->RowCount(), 8) << c.name;
        if (c.persistent) check("with the hidden row shown again");
    }
}

TEST_F(ExtGridRowsTest, EmbeddedControlsMoveWithTheirRows) {
    // Counts its living instances through a reference, so the test can see when the grid, which
    // owns the controls added to it, deletes one.
    struct Control : TObject {
        explicit Control(int& alive) : alive_(alive) { ++alive_; }
        ~Control() override { --alive_; }
        int& alive_;
    };
    int alive = 0;
    Fill(10, 3);
    g->AddCellControl(1, 5, new Control(alive));
    g->AddCellControl(2, 7, new Control(alive));
    g->InsertRows(2, 2);
    EXPECT_EQ(g->CellControls().at(0).Row, 7);
    EXPECT_EQ(g->CellControls().at(1).Row, 9);
    // Inserting exactly at a control's row pushes the control down, here from 9 to 10. The control
    // in row 7 is above and stays.
    g->InsertRows(9, 1);
    EXPECT_EQ(g->CellControls().at(1).Row, 10);
    g->RemoveRows(3, 2);
    EXPECT_EQ(g->CellControls().at(0).Row, 5);
    EXPECT_EQ(g->CellControls().at(0).Col, 1);
    // The removal of a control's row frees the control.
    g->RemoveRows(5, 1);
    ASSERT_EQ(g->CellControls().size(), 1u);
    // The second control stood in row 8 after the earlier removal. It moves up to 7 and becomes
    // the first entry of the list.
    EXPECT_EQ(g->CellControls().at(0).Row, 7);
    EXPECT_EQ(alive, 1);
    // The grid must go before this test body ends: the fixture would otherwise delete the
    // remaining control after alive has left scope, and its destructor writes to alive.
    g.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(ExtGridRowsTest, RangeQueries) {
    Fill(10, 6);
    g->SetFixedCols(1);
    g->SetFixedRightCols(2);
    g->SetFixedFooters(1);
    struct Case {
        bool include;
        int firstCol, firstRow, lastCol, lastRow;
    };
    // Without the fixed cells, columns 0, 4 and 5 drop out of 0 to 5 and rows 0 and 9 out of 0 to
    // 9, leaving columns 1 to 3 and rows 1 to 8.
    for (const Case& c : std::vector<Case>{{true, 0, 0, 5, 9}, {false, 1, 1, 3, 8}}) {
        g->SetIncludeFixedCells(c.include);
        EXPECT_EQ(g->FirstRangeCol(), c.firstCol) << c.include;
        EXPECT_EQ(g->FirstRangeRow(), c.firstRow) << c.include;
        EXPECT_EQ(g->LastRangeCol(), c.lastCol) << c.include;
        EXPECT_EQ(g->LastRangeRow(), c.lastRow) << c.include;
    }
    EXPECT_TRUE(TExtStringGrid().IncludeFixedCells());
}

}  // namespace
