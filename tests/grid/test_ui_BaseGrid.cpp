// The base string grid's contract (keys, mouse, editor, store) and the base grid's painting.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <set>

#include "BaseGrid.h"
#include "component_errors.h"
#include "qt_colour.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Sends one left-button event straight to the widget and returns after it was handled, so a test
// can check the grid at once. Qt wants button() empty for a move and the held buttons in
// buttons().
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press, a single move to the target and a release. The release passes NoButton because
// buttons() describes the state after the event.
void Drag(QWidget* w, QPoint from, QPoint to) {
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// As a base class it is constructed before the fixture's members, so App() has run before the grid
// widget is built; a QWidget needs an existing QApplication.
struct AppFirst {
    AppFirst() { App(); }
};

// A 10 x 30 grid of 64 x 24 cells, one fixed row and column, shown in 300 x 200.
struct GridFixture : ::testing::Test, AppFirst {
    TBaseGrid g;
    void SetUp() override {
        App();
        // Without a frame the viewport starts at the widget's corner and the cell area is not
        // reduced by a border.
        g.setFrameShape(QFrame::NoFrame);
        g.SetColCount(10);
        g.SetRowCount(30);
        g.resize(300, 200);
        g.show();
        // Each text names its own column and row, so "1:2" found elsewhere shows which cell was
        // moved there.
        for (int c = 0; c < 10; ++c)
            for (int r = 0; r < 30; ++r) g.SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    }
};

}  // namespace

TEST_F(GridFixture, KeysMoveTheCurrentCellSelectionAndScrolling) {
    struct Case {
        const char* what;
        TGridOptions extra;
        TPoint start;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        TPoint cell;
        TGridRect selection;
        int top, left;
    };
    const int page = 0;  // filled in below
    (void)page;
    g.SetCol(1);
    // Measured, not fixed, because scroll bars take room from the 200 pixels. The expected
    // positions are worked out from it: with 7 visible rows, Ctrl+End would put row 30 - 7 = 23 at
    // the top and rows 23 to 29 in view.
    const int visible = g.VisibleRowCount();
    ASSERT_GT(visible, 2);
    // Each row gives the options added, the start cell, the keys, and then the expected cell,
    // selection, top row and left column. Positions 0 are the fixed row and column, so the
    // smallest cell the keys reach is {1, 1}.
    const Case cases[] = {
        {"up stays off the fixed row", 0, {1, 1}, {{Qt::Key_Up, Qt::NoModifier}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        {"left stays off the fixed column", 0, {1, 1}, {{Qt::Key_Left, Qt::NoModifier}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        {"down", 0, {2, 3}, {{Qt::Key_Down, Qt::NoModifier}}, {2, 4}, {2, 4, 2, 4}, 1, 1},
        {"page down by visible rows", 0, {1, 1}, {{Qt::Key_PageDown, Qt::NoModifier}},
         {1, 1 + visible}, {1, 1 + visible, 1, 1 + visible}, 1 + visible, 1},
        {"ctrl end", 0, {1, 1}, {{Qt::Key_End, Qt::ControlModifier}}, {9, 29}, {9, 29, 9, 29}, 30 - visible,
         10 - g.VisibleColCount()},
        {"ctrl home", 0, {5, 9}, {{Qt::Key_Home, Qt::ControlModifier}}, {1, 1}, {1, 1, 1, 1}, 1, 1},
        {"end", 0, {2, 2}, {{Qt::Key_End, Qt::NoModifier}}, {9, 2}, {9, 2, 9, 2}, 1, 10 - g.VisibleColCount()},
        {"tab without goTabs", 0, {2, 2}, {{Qt::Key_Tab, Qt::NoModifier}}, {2, 2}, {2, 2, 2, 2}, 1, 1},
        {"tab with goTabs", goTabs, {2, 2}, {{Qt::Key_Tab, Qt::NoModifier}}, {3, 2}, {3, 2, 3, 2}, 1, 1},
        {"tab wraps at the row end", goTabs, {9, 2}, {{Qt::Key_Tab, Qt::NoModifier}}, {1, 3}, {1, 3, 1, 3}, 1, 1},
        {"shift tab goes back", goTabs, {1, 3}, {{Qt::Key_Backtab, Qt::ShiftModifier}}, {9, 2}, {9, 2, 9, 2}, 1,
         10 - g.VisibleColCount()},
        {"shift arrows select a range", 0, {2, 2},
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}}, {3, 3}, {2, 2, 3, 3}, 1, 1},
        {"row select takes the whole row", goRowSelect, {2, 2}, {{Qt::Key_Down, Qt::NoModifier}}, {2, 3},
         {1, 3, 9, 3}, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The options are set whole in each round, so goTabs or goRowSelect from one case does not
        // carry over to the next.
        g.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | k.extra);
        g.SetTopRow(1);
        g.SetLeftCol(1);
        g.FocusCell(k.start.X, k.start.Y);
        // FocusCell may scroll to bring the start cell into view: column 9 does not fit in 300
        // pixels together with column 1. The scroll position is put back so that the expected
        // values describe what the keys did.
        g.SetTopRow(1);
        g.SetLeftCol(1);
        g.setFocus();
        // Keys act one after another on the same grid. Shift+Right and Shift+Down from {2, 2}
        // leave the anchor there and move the current cell to {3, 3}.
        for (auto [key, mods] : k.keys) Key(&g, key, mods);
        EXPECT_EQ(g.Col(), k.cell.X);
        EXPECT_EQ(g.Row(), k.cell.Y);
        // The selection is checked apart from the current cell because they can differ: under
        // goRowSelect the current column stays 2 while the selection covers columns 1 to 9.
        EXPECT_EQ(g.Selection(), k.selection);
        EXPECT_EQ(g.TopRow(), k.top);
        EXPECT_EQ(g.LeftCol(), k.left);
    }
}

TEST_F(GridFixture, SizingAColumnByDraggingItsBorder) {
    g.SetOptions(g.Options() | goColSizing);
    const int border = g.CellRect(1, 0).Right;  // 128
    // y 5 lies in the fixed row, where borders can be dragged. Moving 22 pixels to the right turns
    // the width 64 into 86.
    Drag(g.viewport(), {border, 5}, {border + 22, 5});
    EXPECT_EQ(g.ColWidths(1), 86);
    // The release has to end the sizing state, or later mouse moves would go on sizing.
    EXPECT_EQ(g.State(), TGridState::gsNormal);
    Drag(g.viewport(), {border + 40, 30}, {border + 60, 30});  // not in the fixed row: selects
    EXPECT_EQ(g.ColWidths(2), 64);
}

TEST_F(GridFixture, MovingARowWithItsFixedCell) {
    g.SetOptions(g.Options() | goRowMoving);
    std::pair<int, int> moved{-1, -1};
    g.OnRowMoved = [&](TStringGrid*, int from, int to) { moved = {from, to}; };
    // Row 2 gets a height of its own, so the test can see that the height travels with the row and
    // not just the texts.
    g.SetRowHeights(2, 30);
    // Both rectangles are read after the height change, since the taller row 2 pushes row 4 down
    // to y 102 (24 + 24 + 30 + 24).
    const TRect from = g.CellRect(0, 2);
    const TRect to = g.CellRect(0, 4);
    Drag(g.viewport(), {5, from.Top + 5}, {5, to.Top + 5});
    EXPECT_EQ(moved, (std::pair<int, int>{2, 4}));
    EXPECT_EQ(g.Cells(1, 4), "1:2");
    // Moving row 2 to 4 shifts the rows between up by one, so the old row 3 is now row 2.
    EXPECT_EQ(g.Cells(1, 2), "1:3");
    EXPECT_EQ(g.RowHeights(4), 30);
    g.SetOptions(g.Options() & ~goRowMoving);
    // The reverse drag would undo the move if the option were still on. The press at y 107 still
    // hits row 4, which now covers y 96 to 125.
    Drag(g.viewport(), {5, to.Top + 5}, {5, from.Top + 5});
    EXPECT_EQ(g.Cells(1, 4), "1:2");
}

TEST_F(GridFixture, EditorHandsEveryChangeToTheCellAndEscRestores) {
    g.SetOptions(g.Options() | goEditing);
    std::vector<std::string> seen;
    // Records every text handed over, so the test can see one call per typed character, each with
    // the whole text and not just the new letter.
    g.OnSetEditText = [&](TStringGrid*, int, int, const std::string& v) { seen.push_back(v); };
    g.FocusCell(2, 3);
    g.setFocus();
    Key(&g, Qt::Key_F2);
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(g.InplaceEditor()->Text(), "2:3");
    // End puts the caret behind the text, so the typed letters are appended and do not depend on
    // what opening the editor selected.
    Key(g.InplaceEditor(), Qt::Key_End);
    Type(g.InplaceEditor(), "x");
    EXPECT_EQ(g.Cells(2, 3), "2:3x");
    Type(g.InplaceEditor(), "y");
    EXPECT_EQ(g.Cells(2, 3), "2:3xy");
    EXPECT_EQ(seen, (std::vector<std::string>{"2:3x", "2:3xy"}));
    // Esc gives the cell the text it had when the editor opened, although both changes had already
    // reached the store.
    Key(g.InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Cells(2, 3), "2:3");

    Key(&g, Qt::Key_Q, Qt::NoModifier, "q");  // a typed character opens the editor with it
    ASSERT_TRUE(g.EditorMode());
    // The typed character replaces the old "2:3"; it is not added to it.
    EXPECT_EQ(g.Cells(2, 3), "q");
    Key(g.InplaceEditor(), Qt::Key_Down);  // leaves the editor and moves on
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Row(), 4);
    // Leaving with an arrow key keeps the edit, unlike Esc.
    EXPECT_EQ(g.Cells(2, 3), "q");
    g.SetOptions(g.Options() & ~goEditing);
    Key(&g, Qt::Key_F2);
    EXPECT_FALSE(g.EditorMode());
}

TEST_F(GridFixture, StoreKeepsCellsBeyondTheCounts) {
    // The grid has columns 0 to 9 and rows 0 to 29, so row 30 and column 10 each lie one past the
    // end. Their texts are stored all the same and turn up once the counts include them.
    g.SetCells(1, 30, "late");
    g.SetCells(10, 2, "wide");
    EXPECT_EQ(g.Cells(1, 30), "late");
    g.SetRowCount(31);
    EXPECT_EQ(g.Cells(1, 30), "late");
    g.SetColCount(11);
    EXPECT_EQ(g.Cells(10, 2), "wide");
    g.SetColCount(5);  // lowering the column count keeps the cells
    g.SetColCount(11);
    EXPECT_EQ(g.Cells(10, 2), "wide");
    g.SetRowCount(20);  // lowering the row count drops the rows
    g.SetRowCount(31);
    // Rows and columns differ here: "wide" came back after the column count was lowered and
    // raised, but "late" is gone with the dropped rows.
    EXPECT_EQ(g.Cells(1, 30), "");
    g.DeleteRow(3);
    // The rows below move up by one and the count falls from 31 to 30. Row 4 still had its text,
    // since the drop to 20 rows touched just rows 20 and up.
    EXPECT_EQ(g.Cells(1, 3), "1:4");
    EXPECT_EQ(g.RowCount(), 30);
}

TEST_F(GridFixture, SelectionJustOutsideTheGrid) {
    // The counts are one past the last index, so this selection at {10, 30} names no cell. The
    // grid then reports no current cell, and painting and F2 both have to cope with that.
    g.SetSelection({g.ColCount(), g.RowCount(), g.ColCount(), g.RowCount()});
    EXPECT_FALSE(g.HasCurrentCell());
    QImage image = WhiteImage(300, 200);
    g.PaintTo(&image);
    g.SetOptions(g.Options() | goEditing);
    Key(&g, Qt::Key_F2);
    EXPECT_FALSE(g.EditorMode());
}

// ---- painting ----

namespace {

// Takes the cell colours and gradients from the records, as the string grid does.
class ColouredGrid : public TBaseGrid {
public:
    // Counts the content draws. A test sets it to 0 before the paint it wants to measure.
    int contentCalls = 0;
    void QueryCellAppearance(int col, int row, TGridDrawState&, bool, bool, bool, TBrush& brush, TColor& to, TFont&,
                             TAlignment&, TVAlignment&, uint8_t&) override {
        // A cell without a record keeps the colours it came with. With a record, clNone leaves the
        // brush alone, but the second gradient colour is taken over in any case.
        if (TCellProperties* p = Model().CellProperties(col, row)) {
            if (p->BrushColor() != clNone) brush.Color = p->BrushColor();
            to = p->BrushColorTo();
        }
    }
    void DrawCellContent(TCanvas& c, int col, int row, TRect r, TGridDrawState s) override {
        ++contentCalls;
        TBaseGrid::DrawCellContent(c, col, row, r, s);
    }
};

// Paints the grid into an image and reads single pixels back. The six 64-pixel columns and eight
// 24-pixel rows take 384 x 192, so all of them fit in the 400 x 200 widget.
struct PaintFixture : ::testing::Test, AppFirst {
    ColouredGrid g;
    QImage image;
    void SetUp() override {
        App();
        g.setFrameShape(QFrame::NoFrame);
        // No scroll bars, so the client area is the same under every widget style.
        g.SetScrollBars(TScrollStyle::ssNone);
        g.SetColCount(6);
        g.SetRowCount(8);
        g.resize(400, 200);
        g.show();
        g.Font() = TestFont(11);
    }
    void Paint() {
        image = WhiteImage(g.ClientWidth(), g.ClientHeight());
        // Black shows up the spots that the grid did not paint; on the white image they could pass
        // for a cell background.
        image.fill(Qt::black);
        g.PaintTo(&image);
    }
    QColor Px(int x, int y) const { return At(image, x, y); }
};

QColor Q(TColor c) { return ToQColor(c); }

}  // namespace

TEST_F(PaintFixture, GridLinesAtTheRightAndBottomEdges) {
    // Cell (1, 1) covers x 64..127, y 24..47.
    Paint();
    EXPECT_EQ(Px(100, 47), Q(clSilver));
    EXPECT_EQ(Px(127, 30), Q(clSilver));
    EXPECT_EQ(Px(100, 40), Q(clWindow));
    EXPECT_EQ(Px(120, 46), Q(clWindow));
    // A wider line grows into the cell: y 46 was background with a one-pixel line and belongs to
    // the line now, while y 42 and x 122 are still background.
    g.SetGridLineWidth(3);
    Paint();
    EXPECT_EQ(Px(100, 46), Q(clSilver));
    EXPECT_EQ(Px(126, 30), Q(clSilver));
    EXPECT_EQ(Px(100, 42), Q(clWindow));
    EXPECT_EQ(Px(122, 30), Q(clWindow));
}

TEST_F(PaintFixture, FixedCellsHaveGreyLinesAndTheirColour) {
    Paint();
    // Fixed cell (0, 1): x 0..63, y 24..47.
    EXPECT_EQ(Px(30, 47), Q(clGray));
    EXPECT_EQ(Px(63, 30), Q(clGray));
    EXPECT_EQ(Px(30, 30), Q(clBtnFace));
    EXPECT_EQ(Px(100, 23), Q(clGray));  // the fixed row's bottom line
}

TEST_F(PaintFixture, MergedBlockFilledOnceAcrossItsCells) {
    g.MergeCellBlock(2, 2, 2, 2);
    g.GetCellProperties(2, 2)->SetBrushColor(clRed);
    // The text goes to a covered cell, yet the block shows it, which the ink count at the end
    // checks.
    g.SetCellText(3, 3, "M");
    g.contentCalls = 0;
    Paint();
    // The block covers x 128..255, y 48..95: no lines inside it.
    EXPECT_EQ(Px(191, 60), Q(clRed));
    // x 191 and y 71 are where the right line of column 2 and the bottom line of row 2 would run
    // if the block's cells were drawn one by one.
    EXPECT_EQ(Px(200, 71), Q(clRed));
    EXPECT_EQ(Px(240, 90), Q(clRed));
    EXPECT_EQ(Px(255, 70), Q(clSilver));  // its right line
    // 48 cells; the block's four cells draw the block twice at most (base, first covered).
    EXPECT_LE(g.contentCalls, 48 - 4 + 2);
    EXPECT_GT(InkIn(image, 130, 50, 254, 94), 0);  // the text, once
}

TEST_F(PaintFixture, BlockWithItsBaseScrolledOutIsPaintedOnTheFirstPaint) {
    g.SetRowCount(20);
    g.MergeCellBlock(1, 1, 1, 4);
    g.GetCellProperties(1, 1)->SetBrushColor(clRed);
    // The base cell (1, 1), which holds the colour, is now above the visible rows, so one of the
    // covered cells has to start the drawing of the block.
    g.SetTopRow(2);
    ASSERT_EQ(g.TopRow(), 2);
    // No paint has happened yet, so the block cannot rely on anything an earlier paint of its base
    // left behind.
    ASSERT_EQ(g.PaintCounter(), 0);
    Paint();
    // Rows 2 to 4 of the block are shown at y 24..95; the block reaches under the fixed row.
    EXPECT_EQ(Px(100, 30), Q(clRed));
    EXPECT_EQ(Px(100, 80), Q(clRed));
    EXPECT_EQ(Px(100, 10), Q(clBtnFace));  // kept off the fixed row by the clip
    EXPECT_EQ(g.PaintCounter(), 1);
}

TEST_F(PaintFixture, GradientBackgroundIn64Steps) {
    // Column 1 now covers x 64 to 263. At 200 pixels each of the 64 steps is about 3 pixels wide.
    g.SetColWidths(1, 200);
    TCellProperties* p = g.GetCellProperties(1, 1);
    p->SetBrushColor(clRed);
    p->SetBrushColorTo(clBlue);
    Paint();
    std::set<QRgb> colours;
    for (int x = 65; x < 262; ++x) colours.insert(image.pixel(x, 30));
    // A smooth gradient over these 197 pixels could give far more colours. The bounds leave a
    // little room for steps at the edges of the sampled range.
    EXPECT_GE(colours.size(), 60u);
    EXPECT_LE(colours.size(), 66u);
    EXPECT_GT(Px(66, 30).red(), 200);
    EXPECT_GT(Px(258, 30).blue(), 200);
}

TEST_F(PaintFixture, FooterRowIsPaintedInTheGridColourOnly) {
    // Five rows make row 4 the last one, which is the footer once FooterRow is set.
    g.SetRowCount(5);
    g.Model().FooterRow = true;
    g.SetCellText(1, 4, "Total");
    Paint();
    // Row 4: y 96..119.
    EXPECT_EQ(InkIn(image, 0, 96, 384, 120), 0);
    // x 127 would be the right line of column 1, and y 119 the bottom line of the fixed cell.
    // Neither is drawn in the footer row, nor is the text "Total".
    EXPECT_EQ(Px(127, 100), Q(clWindow));
    EXPECT_EQ(Px(30, 119), Q(clWindow));
}

TEST_F(PaintFixture, ExceptionInAPaintIsReportedAndTheGridPaintsAgain) {
    std::vector<std::string> reports;
    SetComponentErrorReporter([&](const std::string& where, const std::string& msg) { reports.push_back(where + msg); });
    g.Model().DisplTextRowLimit = 8;
    bool fail = true;
    g.OnGetDisplText = [&](TBaseGrid*, int, int, std::string&) {
        if (fail) throw std::runtime_error("handler failed");
    };
    // Grabbing the viewport goes through Qt's own paint event, unlike PaintTo in the other tests.
    // Exceptions must not pass through Qt's event handling, so the grid has to catch this one
    // itself and report it.
    g.viewport()->grab();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("handler failed"), std::string::npos);
    // Read after the failed paint, so the check below counts just the paint that follows it.
    const int counter = g.PaintCounter();
    fail = false;
    g.viewport()->grab();
    EXPECT_EQ(g.PaintCounter(), counter + 1);
    EXPECT_EQ(reports.size(), 1u);
    // The reporter is set for the whole program and refers to the local vector, so it has to go
    // before the vector does.
    SetComponentErrorReporter(nullptr);
}

TEST_F(PaintFixture, CanvasMirroringMapsRightToLeft) {
    g.GetCellProperties(1, 1)->SetBrushColor(clRed);
    g.SetCanvasMirroring(true);
    Paint();
    const int w = g.ClientWidth();
    // Pixel x is mirrored to w - 1 - x. At a width of 400, x 100 inside the red cell lands on 299,
    // and the cell's old place is no longer red.
    EXPECT_EQ(Px(w - 1 - 100, 30), Q(clRed));
    EXPECT_NE(Px(100, 30), Q(clRed));
}

TEST_F(GridFixture, KeysStepOverMergedBlocks) {
    g.MergeCellBlock(2, 2, 3, 2);  // columns 2..4, rows 2..3
    struct Case {
        const char* what;
        TPoint start;
        int key;
        TPoint cell;
    };
    // Leaving the base skips the whole block: right goes from column 2 to 2 + 3 = 5, down from row
    // 2 to 2 + 2 = 4. A step that ends on a covered cell lands on the base {2, 2}.
    const Case cases[] = {
        {"right from the base leaves the block", {2, 2}, Qt::Key_Right, {5, 2}},
        {"down from the base leaves the block", {2, 2}, Qt::Key_Down, {2, 4}},
        {"right into the block lands on its base", {1, 3}, Qt::Key_Right, {2, 2}},
        {"left from a covered cell ends on the base", {4, 3}, Qt::Key_Left, {2, 2}},
        {"up from a covered cell ends on the base", {3, 3}, Qt::Key_Up, {2, 2}},
        {"left from the base reaches the cell before", {2, 2}, Qt::Key_Left, {1, 2}},
        {"up from the base reaches the cell above", {2, 2}, Qt::Key_Up, {2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Some cases start on a covered cell, such as {4, 3}, so the key has to work from there as
        // well.
        g.FocusCell(k.start.X, k.start.Y);
        g.setFocus();
        Key(&g, k.key);
        EXPECT_EQ(g.Col(), k.cell.X);
        EXPECT_EQ(g.Row(), k.cell.Y);
    }
}

TEST_F(GridFixture, WheelSelectCellAndTopLeftEvents) {
    int topLeft = 0;
    g.OnTopLeftChanged = [&](TStringGrid*) { ++topLeft; };
    std::vector<TPoint> asked;
    g.OnSelectCell = [&](TStringGrid*, int c, int r, bool& can) {
        asked.push_back({c, r});
        // Refuses row 7 alone, so the second wheel step has a cell it may not enter.
        can = r != 7;
    };
    g.FocusCell(1, 5);
    // An angle delta of -120 is one notch of the wheel towards the user, which moves the current
    // cell down by one row here.
    QWheelEvent down(QPointF(100, 100), g.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.viewport(), &down);
    EXPECT_EQ(g.Row(), 6);
    QApplication::sendEvent(g.viewport(), &down);
    EXPECT_EQ(g.Row(), 6);  // row 7 refused by OnSelectCell
    EXPECT_EQ(asked.back(), (TPoint{1, 7}));
    g.SetTopRow(4);
    // The count of 1 also shows that neither FocusCell nor the wheel steps scrolled the grid.
    // Setting the same top row again raises no second event.
    EXPECT_EQ(topLeft, 1);
    g.SetTopRow(4);
    EXPECT_EQ(topLeft, 1);
}

TEST_F(GridFixture, FixedCellsAreOrdinaryCells) {
    g.MergeCellBlock(1, 0, 2, 1);  // a header over two columns
    g.SetCellText(2, 0, "Header");
    // The text was set on the covered cell (2, 0) and is read through the base (1, 0).
    EXPECT_EQ(g.GetDisplayText(1, 0), "Header");
    EXPECT_EQ(g.CellRectMerged(2, 0), (TRect{64, 0, 192, 24}));
    g.SetLeftCol(2);  // the header's base column scrolls out; the block stays off the fixed column
    // Column 2 now starts at x 64, so the base column in front of it would start at 0. The
    // rectangle still covers the whole block, and the clip keeps the painting off the fixed
    // column.
    EXPECT_EQ(g.CellRectMerged(2, 0).Left, 0);
    QImage image = WhiteImage(g.ClientWidth(), g.ClientHeight());
    g.PaintTo(&image);
    EXPECT_EQ(At(image, 63, 10), ToQColor(clGray));  // the fixed column's line, not covered by the block
}

TEST_F(PaintFixture, CoveredCellWithoutASoundBasePaintsAsItsOwnCell) {
    // Offsets naming a cell before column 0, and a base without a record.
    for (TPoint offsets : {TPoint{9, 0}, TPoint{1, 1}}) {
        // Clears the record from the round before, so each pair of offsets starts from a plain
        // grid.
        g.FreeAllCellProperties();
        g.SetRawCell(2, 2, "own");
        TCellProperties* p = g.GetCellProperties(2, 2);
        // Marks the cell as covered by hand, without a merge. From (2, 2) the offsets {9, 0} lead
        // to column -7, and {1, 1} leads to (1, 1), which has no record.
        p->IsBaseCell = false;
        p->CellSpanX = offsets.X;
        p->CellSpanY = offsets.Y;
        p->SetBrushColor(clYellow);
        Paint();
        // Cell (2, 2): x 128..191, y 48..71, drawn by itself with its own text.
        EXPECT_EQ(Px(135, 50), Q(clYellow));
        EXPECT_GT(InkIn(image, 129, 49, 190, 70), 0);
        EXPECT_EQ(Px(191, 60), Q(clSilver));
    }
}

TEST_F(GridFixture, MouseDragSelectsARangeAndDoubleClickEdits) {
    const TRect a = g.CellRect(1, 1);
    const TRect b = g.CellRect(3, 2);
    Drag(g.viewport(), {a.Left + 5, a.Top + 5}, {b.Left + 5, b.Top + 5});
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 3, 2}));
    // The current cell is where the drag ended; the start cell is just the other corner of the
    // selection.
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.State(), TGridState::gsNormal);
    g.SetOptions(g.Options() | goEditing);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(a.Left + 5, a.Top + 5),
                    g.viewport()->mapToGlobal(QPointF(a.Left + 5, a.Top + 5)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &dbl);
    EXPECT_TRUE(g.EditorMode());
}

TEST_F(GridFixture, EditorWithMoreLinesKeepsLineBreaks) {
    g.SetOptions(g.Options() | goEditing);
    g.FocusCell(2, 2);
    g.SetCells(2, 2, "a\r\nb");
    g.setFocus();
    Key(&g, Qt::Key_F2);
    ASSERT_TRUE(g.EditorMode());
    // The CR LF in the cell becomes one paragraph break in the editor's document, so two lines
    // give two blocks.
    EXPECT_EQ(g.InplaceEditor()->document()->blockCount(), 2);
    g.InplaceEditor()->SetLines(3);
    // Ctrl+End goes to the end of the last line, so the new break and the "c" come after "b".
    Key(g.InplaceEditor(), Qt::Key_End, Qt::ControlModifier);
    Key(g.InplaceEditor(), Qt::Key_Return, Qt::NoModifier, "\r");  // a line break, not the end
    EXPECT_TRUE(g.EditorMode());
    Type(g.InplaceEditor(), "c");
    // The editor's line breaks are stored as CR LF again, the form the cell had before.
    EXPECT_EQ(g.Cells(2, 2), "a\r\nb\r\nc");
}

TEST_F(GridFixture, ScrollBarsRunOverPositions0To127) {
    QScrollBar* v = g.verticalScrollBar();
    // The bar's range does not depend on the row count; its values are scaled to the possible top
    // rows.
    EXPECT_EQ(v->maximum(), 127);
    v->setValue(127);
    const int maxTop = g.TopRow();
    EXPECT_EQ(maxTop + g.VisibleRowCount(), 30);  // the last row shows
    v->setValue(0);
    EXPECT_EQ(g.TopRow(), 1);
    g.SetTopRow(1 + (maxTop - 1) / 2);
    // Halfway is about 127 / 2. The tolerance is needed because a single row is worth several bar
    // positions and the integer division above can lose half a row.
    EXPECT_NEAR(v->value(), 63, 4);
    g.SetScrollBars(TScrollStyle::ssNone);
    EXPECT_EQ(g.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
