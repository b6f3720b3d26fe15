// The grid's cell model without a window: store, axes, records, merged blocks, texts, undo.

#include <gtest/gtest.h>

#include "BaseGrid.h"
#include "ExtUtil.h"

using namespace components;

namespace {

// Stands in for the window behind the model and records what the model reports. The lists are
// compared as exact sequences, so a test clears them before the step it measures. The two text
// events mark the text differently, brackets from the plain one and an exclamation mark from the
// wide one, so a result shows which of them ran and in what order.
struct FakeHost : TCellModelHost {
    std::vector<TPoint> repainted;
    std::vector<TPoint> displEvents;
    int footerChanges = 0;
    bool parent = true;
    bool wide = false;
    void RepaintCell(int c, int r) override { repainted.push_back({c, r}); }
    bool HasParentWindow() const override { return parent; }
    void FooterRowTextChanged() override { ++footerChanges; }
    void FireGetDisplText(int c, int r, std::string& text) override {
        displEvents.push_back({c, r});
        text = "<" + text + ">";
    }
    bool HasDisplWideTextEvent() const override { return wide; }
    void FireGetDisplWideText(int, int, std::u16string& text) override { text += u"!"; }
};

// The member order matters: the model is bound to the store and the host, so both are built before
// it and destroyed after it. The ten columns and rows make row 9 the last row, which the footer
// test relies on.
struct Model : ::testing::Test {
    TStringGridData data;
    FakeHost host;
    TCellModel m{data, host};
    void SetUp() override {
        data.Cols.SetCount(10);
        data.Rows.SetCount(10);
    }
};

}  // namespace

// The store has no column or row counts of its own. Reading a cell that was not written gives an
// empty text and a null object, and writing is what makes a row exist.
TEST(GridStore, CellsBeyondCountsAndDroppedRows) {
    TGridCells cells;
    EXPECT_EQ(cells.Text(3, 3), "");
    EXPECT_EQ(cells.Object(3, 3), nullptr);
    cells.SetText(7, 12, "x");
    EXPECT_EQ(cells.Text(7, 12), "x");
    // Only column 7 was written, yet column 0 of the same row now exists too.
    EXPECT_TRUE(cells.Exists(0, 12));
    cells.DropRowsFrom(12);
    EXPECT_EQ(cells.Text(7, 12), "");
    cells.SetText(0, 0, "a");
    cells.SetText(0, 1, "b");
    cells.SetText(0, 2, "c");
    // The row is taken out and put in again at its target, so a, b, c becomes b, c, a. A swap of
    // the two rows would give c, b, a.
    cells.MoveRow(0, 2);
    EXPECT_EQ(cells.Text(0, 0), "b");
    EXPECT_EQ(cells.Text(0, 1), "c");
    EXPECT_EQ(cells.Text(0, 2), "a");
    cells.SetText(1, 0, "B");
    // Row 0 holds b and B at this point. Moving column 1 to the front carries its texts along and
    // pushes the old column 0 to the right.
    cells.MoveColumn(1, 0);
    EXPECT_EQ(cells.Text(0, 0), "B");
    EXPECT_EQ(cells.Text(1, 0), "b");
}

// Ten entries of 20 pixels with one fixed, of which entry 2 is widened to 50. The numbers below
// follow from these sizes.
TEST(GridAxis, OffsetsVisibleCountsAndScrollLimit) {
    TGridAxis a(10, 1, 20, 1);
    a.SetSize(2, 50);
    // The offset is the sum of the entries before it: 20 + 20 + 50 = 90.
    EXPECT_EQ(a.Offset(3), 90);
    EXPECT_EQ(a.Offset(12), 20 * 11 + 30 + 20);  // two entries beyond the count at the default
    EXPECT_EQ(a.FixedExtent(), 20);
    EXPECT_EQ(a.VisibleCount(100), 2);  // 20 fixed + 20 + 50 fit, the next ends at 110
    a.SetFirst(3);
    // After scrolling to entry 3 it starts right behind the 20 pixels of the fixed entry, while
    // entry 0 keeps its place at 0.
    EXPECT_EQ(a.ViewPos(3), 20);
    EXPECT_EQ(a.ViewPos(0), 0);
    // Pixel 25 is 5 pixels into the scrolled area, which begins with entry 3. Pixel 5 is still in
    // the fixed entry, whatever the scroll position.
    EXPECT_EQ(a.EntryAt(25, false), 3);
    EXPECT_EQ(a.EntryAt(5, false), 0);
    EXPECT_EQ(a.MaxFirst(100), 6);  // rows 6 to 9 fill 80 pixels below the fixed row
    // Only entries 0 and 1 are left and 0 is fixed, so the first shown entry is pulled back from 3
    // to 1.
    a.SetCount(2);
    EXPECT_EQ(a.First(), 1);
    // A count of 0 is raised to 1, and the fixed count drops to 0 so that the one remaining entry
    // is not a fixed one.
    a.SetCount(0);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Fixed(), 0);
}

TEST_F(Model, CellWithoutRecord) {
    EXPECT_FALSE(m.HasCellProperties(1, 1));
    EXPECT_TRUE(m.CellIsBase(1, 1));
    EXPECT_EQ(m.BlockSpan(1, 1), (TPoint{0, 0}));
    EXPECT_FALSE(m.InMergedBlock(1, 1));
    EXPECT_EQ(m.GetCellGraphicObject(1, 1), nullptr);
    // Asked a second time because the queries above must answer from defaults without creating a
    // record for the cell.
    EXPECT_FALSE(m.HasCellProperties(1, 1));
}

// The first call creates the record and later calls return the same one, so pointers to it can be
// compared.
TEST_F(Model, RecordDefaultsAndRepaintingSetters) {
    TCellProperties* p = m.GetCellProperties(2, 3);
    EXPECT_EQ(p, m.GetCellProperties(2, 3));
    EXPECT_EQ(p->OwnerCol, 2);
    EXPECT_EQ(p->OwnerRow, 3);
    EXPECT_EQ(p->BrushColor(), clNone);
    // A span of -1 marks a cell that was not merged. A block of one cell has 0 instead, see
    // OneByOneBlockIsUnmerged.
    EXPECT_EQ(p->CellSpanX, -1);
    EXPECT_EQ(p->CellSpanY, -1);
    EXPECT_TRUE(p->IsBaseCell);
    EXPECT_EQ(p->Editor, TEditorType::edNormal);
    EXPECT_LT(p->PaintStamp, 0);
    host.repainted.clear();
    p->Alignment = TAlignment::taCenter;  // stores only
    EXPECT_TRUE(host.repainted.empty());
    p->SetBrushColor(clRed);
    p->SetBrushColorTo(clBlue);
    p->SetVAlignment(TVAlignment::vtaCenter);
    p->SetWordWrap(true);
    // Four setters give four repaints, each at the owner cell kept in the record. Plain fields
    // such as Alignment leave the repaint to the caller.
    EXPECT_EQ(host.repainted, (std::vector<TPoint>(4, TPoint{2, 3})));
}

TEST_F(Model, MergedBlockOfThreeByTwo) {
    m.MergeCellBlock(2, 3, 3, 2);
    const TCellProperties* base = m.CellProperties(2, 3);
    EXPECT_TRUE(base->IsBaseCell);
    // In the base the spans count the cells beyond the base itself, so 3 x 2 cells are stored as 2
    // and 1.
    EXPECT_EQ(base->CellSpanX, 2);
    EXPECT_EQ(base->CellSpanY, 1);
    const TCellProperties* last = m.CellProperties(4, 4);
    EXPECT_FALSE(last->IsBaseCell);
    // In a covered cell the same two fields hold the way back to the base: 4 - 2 = 2 columns and 4
    // - 3 = 1 row. They equal the base's spans only because this is the last cell of the block.
    EXPECT_EQ(last->CellSpanX, 2);
    EXPECT_EQ(last->CellSpanY, 1);
    for (int c = 2; c <= 4; ++c)
        for (int r = 3; r <= 4; ++r) {
            SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
            EXPECT_EQ(m.BaseCellOf(c, r), (TPoint{2, 3}));
            EXPECT_EQ(m.BlockSpan(c, r), (TPoint{2, 1}));
            EXPECT_TRUE(m.InMergedBlock(c, r));
            EXPECT_TRUE(m.BlockSpansColumns(c, r));
            EXPECT_TRUE(m.BlockSpansRows(c, r));
            EXPECT_EQ(m.CellIsBase(c, r), c == 2 && r == 3);
            // The base position is filled in either way; the return value only tells whether the
            // asked cell is itself the base.
            int bc = 0, br = 0;
            EXPECT_EQ(m.ResolveBaseCell(c, r, bc, br), c == 2 && r == 3);
            EXPECT_EQ(bc, 2);
            EXPECT_EQ(br, 3);
        }
    // One repaint for each of the 3 x 2 cells.
    EXPECT_EQ(host.repainted.size(), 6u);
    // Columns 64, rows 24, one fixed of each, scrolled to (1, 1).
    EXPECT_EQ(m.CellRectMerged(4, 4), (TRect{128, 72, 320, 120}));
    // 3 x 64 = 192 and 2 x 24 = 48. The rectangle above starts at 2 x 64 = 128 and 3 x 24 = 72 and
    // ends that much further on, although a covered cell was asked.
    EXPECT_EQ(m.MergedCellSize(3, 3), (TPoint{192, 48}));
}

TEST_F(Model, OneByOneBlockIsUnmerged) {
    m.MergeCellBlock(2, 2, 1, 1);
    EXPECT_TRUE(m.CellIsBase(2, 2));
    // Merging a single cell leaves a span of 0, not -1, so code that looks for merged cells must
    // treat both values as unmerged.
    EXPECT_EQ(m.CellProperties(2, 2)->CellSpanX, 0);
    EXPECT_FALSE(m.InMergedBlock(2, 2));
    EXPECT_EQ(m.BlockSpan(2, 2), (TPoint{0, 0}));
    EXPECT_EQ(m.CellRectMerged(2, 2), m.CellRectAbsolute(2, 2));
}

TEST_F(Model, SplitFromAnyCellShowsTheStoredTextsAgain) {
    // The split is started from the base, from the last cell and from a cell in the middle. Each
    // round merges the cells again that the round before has split.
    for (TPoint from : {TPoint{2, 3}, TPoint{4, 4}, TPoint{3, 3}}) {
        m.SetRawCell(3, 4, "hidden");
        m.MergeCellBlock(2, 3, 3, 2);
        // The covered cell shows the text of the base, which is empty here. Its own text stays in
        // the store, which is why it is back after the split.
        EXPECT_EQ(m.GetDisplayText(3, 4), "");
        m.SplitCellBlock(from.X, from.Y);
        for (int c = 2; c <= 4; ++c)
            for (int r = 3; r <= 4; ++r) {
                EXPECT_TRUE(m.CellIsBase(c, r));
                // Splitting returns the span to the unmerged -1, not to the 0 of a one-cell block.
                EXPECT_EQ(m.CellProperties(c, r)->CellSpanX, -1);
            }
        EXPECT_EQ(m.GetDisplayText(3, 4), "hidden");
    }
    host.repainted.clear();
    m.SplitCellBlock(7, 7);  // unmerged: only the cell itself
    EXPECT_EQ(host.repainted, (std::vector<TPoint>{{7, 7}}));
}

TEST_F(Model, TextOfACoveredCellIsTheBasesText) {
    m.MergeCellBlock(2, 3, 3, 2);
    // The raw calls address the cell itself, while SetCellText and GetDisplayText go through the
    // base. The covered cell can therefore hold a text of its own that the block does not show.
    m.SetRawCell(4, 4, "own");
    m.SetCellText(4, 4, "block");
    EXPECT_EQ(m.GetRawCell(2, 3), "block");
    EXPECT_EQ(m.GetRawCell(4, 4), "own");
    EXPECT_EQ(m.GetDisplayText(3, 4), "block");
}

TEST_F(Model, DisplayTextEventsOnTheBaseBelowTheRowLimit) {
    m.MergeCellBlock(2, 3, 3, 2);
    m.SetCellText(2, 3, "t");
    m.DisplTextRowLimit = 4;
    // The limit is compared with the base's row: 3 is below 4, so the event fires although the
    // asked cell is in row 4. It gets the base's position, not the asked one.
    EXPECT_EQ(m.GetDisplayText(4, 4), "<t>");
    EXPECT_EQ(host.displEvents, (std::vector<TPoint>{{2, 3}}));
    host.wide = true;
    // Both events run here. The plain one makes <t> first, then the wide one appends its mark to
    // that result.
    EXPECT_EQ(m.GetDisplayText(3, 3), CellTextFromWide(u"<t>!"));  // the wide cell-text form
    m.DisplTextRowLimit = 3;  // base row at the limit: no event
    host.displEvents.clear();
    // The wide event is still switched on, so the unmarked text shows that the row limit holds
    // back both events.
    EXPECT_EQ(m.GetDisplayText(4, 4), "t");
    EXPECT_TRUE(host.displEvents.empty());
}

TEST_F(Model, FooterRowTextAndGraphicOnEmptyCell) {
    m.SetCellText(1, 9, "x");
    // Row 9 is the last of the ten rows, but without the FooterRow flag a change there is not
    // reported. With the flag on, row 9 counts and row 8 does not.
    EXPECT_EQ(host.footerChanges, 0);
    m.FooterRow = true;
    m.SetCellText(1, 9, "y");
    m.SetCellText(1, 8, "y");
    EXPECT_EQ(host.footerChanges, 1);

    TObject graphic;
    m.SetCellGraphicObject(5, 5, &graphic);
    EXPECT_EQ(m.GetCellGraphicObject(5, 5), &graphic);
    EXPECT_EQ(m.GetRawCell(5, 5), "");
    m.SetCellText(6, 6, "keep");
    m.SetCellGraphicObject(6, 6, &graphic);
    EXPECT_EQ(m.GetRawCell(6, 6), "keep");
    // The graphic is a local of this test and is gone before the fixture's model, so the records
    // must not keep pointing at it.
    m.CellProperties(5, 5)->GraphicObject = nullptr;
    m.CellProperties(6, 6)->GraphicObject = nullptr;
}

TEST_F(Model, AssignCopiesItsFieldListOnly) {
    TCellProperties* src = m.GetCellProperties(1, 1);
    TObject object, control;
    // The merge fields are written directly and name a base off the grid, at (1 - 2, 1 - 3). That
    // does not matter here because Assign copies fields without resolving them.
    src->IsBaseCell = false;
    src->CellSpanX = 2;
    src->CellSpanY = 3;
    src->Alignment = TAlignment::taRightJustify;
    src->BorderColor = clRed;
    src->BorderWidth = 2;
    src->SetBrushColor(clYellow);
    src->SetBrushColorTo(clBlue);
    src->BrushStyle = TBrushStyle::bsCross;
    src->FontColor = clGreen;
    src->FontStyle = fsBold;
    src->FontName = "Arial";
    src->FontSize = 12;
    src->ReadOnly = true;
    src->Editor = TEditorType::edFloat;
    src->SetVAlignment(TVAlignment::vtaBottom);
    src->SetWordWrap(true);
    src->NodeLevel = 4;
    src->Control = &control;
    src->CellObject = &object;
    src->GraphicObject = &object;
    src->PaintStamp = 77;
    TCellProperties* dst = m.GetCellProperties(5, 6);
    // The setters above repainted the source cell. Only what Assign itself causes is to be
    // counted.
    host.repainted.clear();
    dst->Assign(*src);
    EXPECT_FALSE(dst->IsBaseCell);
    EXPECT_EQ(dst->CellSpanX, 2);
    EXPECT_EQ(dst->CellSpanY, 3);
    // The owner cell is copied as well: the record stored for (5, 6) now names (1, 1), and its
    // setters repaint there. Code that copies a record to another cell has to set the owner
    // afterwards.
    EXPECT_EQ(dst->OwnerCol, 1);
    EXPECT_EQ(dst->OwnerRow, 1);
    EXPECT_EQ(dst->Alignment, TAlignment::taRightJustify);
    EXPECT_EQ(dst->BorderColor, clRed);
    EXPECT_EQ(dst->BorderWidth, 2);
    EXPECT_EQ(dst->BrushColor(), clYellow);
    EXPECT_EQ(dst->BrushStyle, TBrushStyle::bsCross);
    EXPECT_EQ(dst->FontColor, clGreen);
    EXPECT_EQ(dst->FontStyle, fsBold);
    EXPECT_EQ(dst->FontName, "Arial");
    EXPECT_EQ(dst->FontSize, 12);
    EXPECT_TRUE(dst->ReadOnly);
    EXPECT_EQ(dst->Editor, TEditorType::edFloat);
    EXPECT_EQ(dst->VAlignment(), TVAlignment::vtaBottom);
    EXPECT_TRUE(dst->WordWrap());
    EXPECT_EQ(dst->NodeLevel, 4);
    EXPECT_EQ(dst->Control, &control);
    // Not copied.
    EXPECT_EQ(dst->BrushColorTo(), clNone);
    EXPECT_EQ(dst->CellObject, nullptr);
    EXPECT_EQ(dst->GraphicObject, nullptr);
    EXPECT_EQ(dst->PaintStamp, kNoPaintStamp);
    EXPECT_EQ(dst->Owner(), &host);
    // Only the word-wrap setter repaints, at the new owner cell.
    EXPECT_EQ(host.repainted, (std::vector<TPoint>{{1, 1}}));
    // Both records point at a local object that is destroyed before the model, so the pointers are
    // taken back first.
    src->Control = nullptr;
    dst->Control = nullptr;
}

TEST_F(Model, DetachCellKeepsTheBaseTextOfAnAliasedBlock) {
    // A spare row's slot aliases the record of a covered cell whose base is two rows up.
    m.MergeCellBlock(1, 2, 1, 3);
    m.SetCellText(1, 2, "base");
    m.SetCellObjectSlot(1, 9, m.CellProperties(1, 4));
    // The record says its base is two rows up. From its own cell that is row 4 - 2 = 2, from the
    // spare slot it would be 9 - 2 = 7. Detaching empties the slot alone; the block's text and the
    // record stay.
    m.DetachCell(1, 9);
    EXPECT_EQ(m.GetRawCell(1, 2), "base");
    EXPECT_EQ(m.GetCellObjectSlot(1, 9), nullptr);
    EXPECT_NE(m.CellProperties(1, 4), nullptr);  // not freed
}

TEST_F(Model, CoveredCellWithoutASoundBaseIsItsOwnBase) {
    struct Case {
        const char* what;
        int spanX, spanY;   // offsets recorded in the covered cell (5, 5)
        bool baseRecord;    // the named base has a record at all
    };
    // Subtracting the offsets from (5, 5) gives the named base: (-2, 5), (5, -3), (4, 4) without a
    // record, (3, 5) with a block over columns 3 and 4 only, and at last the cell itself.
    const Case cases[] = {
        {"base before column 0", 7, 0, false},
        {"base before row 0", 0, 8, false},
        {"base without a record", 1, 1, false},
        {"base whose block does not reach back", 2, 0, true},
        {"offsets of nothing", 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The records of the round before are dropped, but the texts stay in the store, so the
        // cell's own text is set again below.
        m.FreeAllCellProperties();
        m.SetRawCell(5, 5, "own");
        if (k.baseRecord) m.MergeCellBlock(5 - k.spanX, 5 - k.spanY, 2, 1);  // ends at column 4
        TCellProperties* p = m.GetCellProperties(5, 5);
        p->IsBaseCell = false;
        p->CellSpanX = k.spanX;
        p->CellSpanY = k.spanY;
        // A cell whose base does not hold up counts as unmerged everywhere: position, size, shown
        // text and the target of a new text are its own.
        EXPECT_EQ(m.BaseCellOf(5, 5), (TPoint{5, 5}));
        EXPECT_TRUE(m.CellIsBase(5, 5));
        EXPECT_FALSE(m.InMergedBlock(5, 5));
        EXPECT_EQ(m.BlockSpan(5, 5), (TPoint{0, 0}));
        EXPECT_EQ(m.CellRectMerged(5, 5), m.CellRectAbsolute(5, 5));
        EXPECT_EQ(m.GetDisplayText(5, 5), "own");
        m.SetCellText(5, 5, "new");
        EXPECT_EQ(m.GetRawCell(5, 5), "new");
        m.SplitCellBlock(5, 5);
        EXPECT_TRUE(m.CellProperties(5, 5)->IsBaseCell);
    }
    // Beyond the stored cells.
    TCellProperties* p = m.GetCellProperties(0, 0);
    p->IsBaseCell = false;
    // Negative offsets point forward: 0 - (-5) = 5 names cell (5, 5), which has no block reaching
    // back to (0, 0).
    p->CellSpanX = -5;
    p->CellSpanY = -5;
    EXPECT_EQ(m.BaseCellOf(0, 0), (TPoint{0, 0}));
}

TEST_F(Model, RecordsAreFreedOnceAndRowsDropNothing) {
    m.GetCellProperties(1, 1);
    m.GetCellProperties(20, 30);  // outside the counts
    m.GetCellProperties(2, 8);
    EXPECT_EQ(m.Records().Count(), 3u);
    // Dropping rows empties the store only. The list of records owns them, so it still counts
    // three.
    data.Cells.DropRowsFrom(5);  // the record of row 8 stays owned
    EXPECT_EQ(m.Records().Count(), 3u);
    m.FreeCellProperties(1, 1);
    m.FreeCellProperties(1, 1);
    EXPECT_EQ(m.Records().Count(), 2u);
    m.FreeCellPropertiesRange(3, 3, 2, 2);  // last below first: nothing
    EXPECT_EQ(m.Records().Count(), 2u);
    TObject foreign;
    m.SetCellObjectSlot(4, 4, &foreign);
    // The object is a local, so deleting it would be an error. The slot is emptied all the same.
    m.FreeCellProperties(4, 4);  // never frees what it did not create
    EXPECT_EQ(m.GetCellObjectSlot(4, 4), nullptr);
}

TEST_F(Model, RowsShareMergedBlocks) {
    m.MergeCellBlock(1, 1, 1, 3);
    EXPECT_TRUE(m.RowsShareMergedBlocks(1, 3));
    // Rows without a merged block have nothing to share. Rows 1 and 3 above are both in the block
    // over rows 1 to 3 of column 1.
    EXPECT_FALSE(m.RowsShareMergedBlocks(4, 5));
    // In column 2 row 1 is now in a block over rows 1 and 2, and row 3 in one over rows 3 and 4.
    // The common block in column 1 is then no longer enough.
    m.MergeCellBlock(2, 1, 1, 2);
    m.MergeCellBlock(2, 3, 1, 2);
    EXPECT_FALSE(m.RowsShareMergedBlocks(1, 3));
}

TEST(UndoRedo, MaxLevelKeepsTheNewestSteps) {
    TExtGridUndoRedo u;
    u.MaxLevel = 3;
    // The fourth step pushes out the oldest, so steps 2, 3 and 4 remain, in the order they were
    // added.
    for (int i = 1; i <= 4; ++i) u.AddChange(i, 1, "o" + std::to_string(i), "v" + std::to_string(i));
    ASSERT_EQ(u.Steps().size(), 3u);
    EXPECT_EQ(u.Steps()[0].Value, "v2");
    EXPECT_EQ(u.Steps()[0].OrigValue, "o2");
    EXPECT_EQ(u.Steps()[2].Col, 4);
    EXPECT_EQ(u.Level(), 3);
    TExtGridUndoRedo unbounded;
    // Ten equal steps are kept as ten: repeated changes are not folded together, and the default
    // level does not cut them.
    for (int i = 0; i < 10; ++i) unbounded.AddChange(0, 0, "", "x");
    EXPECT_EQ(unbounded.Level(), 10);
}

TEST_F(Model, SlotNamingAFreedRecordIsNotFollowed) {
    m.MergeCellBlock(1, 1, 2, 1);
    m.SetCellObjectSlot(1, 9, m.CellProperties(2, 1));  // an alias, as the sort's spare row has
    // The slot of (1, 9) still holds the address of the record freed here.
    m.FreeCellProperties(2, 1);
    // HasCellProperties only sees that the slot is filled, while CellProperties returns a record
    // only if the model still owns it. A true answer here is therefore no promise of a usable
    // record.
    EXPECT_TRUE(m.HasCellProperties(1, 9));
    EXPECT_EQ(m.CellProperties(1, 9), nullptr);
    EXPECT_EQ(m.BaseCellOf(1, 9), (TPoint{1, 9}));
    m.SetCellText(1, 9, "x");
    EXPECT_EQ(m.GetRawCell(1, 9), "x");
    // Asking for a record to work with puts a new, owned one in place of the stale address.
    TCellProperties* fresh = m.GetCellProperties(1, 9);
    EXPECT_TRUE(m.Records().Owns(fresh));
    auto* made = new TCellProperties(&host, 3, 3);
    m.ReplaceCellObject(3, 3, made);
    EXPECT_EQ(m.CellProperties(3, 3), made);
}
