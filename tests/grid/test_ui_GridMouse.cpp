// The string grid's mouse movement: fixed-cell editing on a click, disjunct cell selection, hover
// modes and select drags, sizing lines and sizing hints, the drag start, enhanced row and column
// moves, anchor hovering, hot tracking, the user cursor, a lost mouse capture.

#include <gtest/gtest.h>

#include <QDrag>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "ExtGrid.h"
#include "component_errors.h"
#include "esgdd.h"
#include "grid_test_support.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// A shown grid of 6 columns and 12 rows (one fixed row and column, 64 x 21 pixel cells) in
// 400 x 300 pixels.
struct GridMouseTest : ::testing::Test {
    // App() comes first because a QWidget needs a running QApplication. The error reporter is
    // installed last, so messages raised while the grid is built and filled do not reach errors.
    GridMouseTest() {
        App();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        g = PlaceTestGrid(host.get());
        host->show();
        // A cell's text names its place as column:row, so "3:4" belongs to column 3, row 4. After
        // a move the text shows where the cell's content came from.
        for (int c = 0; c < g->ColCount(); ++c)
            for (int r = 0; r < g->RowCount(); ++r) g->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
        SetComponentErrorReporter([this](const std::string& where, const std::string& m) { errors.push_back(where + ": " + m); });
    }
    // The reporter's lambda holds this, and members die in reverse order, errors before host.
    // Clearing the reporter here keeps a message raised while the host is destroyed from being
    // pushed into a dead vector. The drag runner is a static setting too, and the lambda a test
    // gives it refers to that test's locals, so it must not outlive the test.
    ~GridMouseTest() override {
        SetComponentErrorReporter(nullptr);
        TESGDropSource::SetDragRunner(nullptr);
    }
    std::unique_ptr<QWidget> host;
    TExtStringGrid* g = nullptr;
    std::vector<std::string> errors;

    // Mouse events go to the viewport, so points in these tests are viewport coordinates, the same
    // ones CellRect is used with.
    QWidget* V() const { return g->viewport(); }
    // The rectangle is asked for at the time of the call, so the point fits the current scroll
    // position and sizes. A point taken before a scroll or a width change may lie over another
    // cell afterwards.
    QPoint Centre(int c, int r) const {
        const TRect cr = g->CellRect(c, r);
        return {(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2};
    }
    // A move carries no button of its own in Qt. What is held down is told by the second button
    // argument, which is empty here and the left button in DragTo.
    void Hover(QPoint p) { SendMouse(V(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        SendMouse(V(), QEvent::MouseButtonPress, p, b, b, m);
    }
    void DragTo(QPoint p) { SendMouse(V(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    // The released button is named as the event's button, while the held buttons are already
    // empty, as in a real release of the last button.
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        SendMouse(V(), QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        Press(p, b, m);
        Release(p, b, m);
    }
    // The overlay editor must exist, be visible and sit on exactly this cell. A grid that has not
    // created one yet counts as not editing.
    bool OverlayEditOn(int c, int r) const {
        const TGridTransEdit* e = g->TransEdit();
        return e && e->isVisible() && e->Col == c && e->Row == r;
    }
};

}  // namespace

// ---- press and release ----

TEST_F(GridMouseTest, FixedCellsAreEditedByTheClickTheirSettingNames) {
    struct Case {
        TGridFixedCellEdit rows, cols;
        Qt::MouseButton button;
        int col, row;
        bool edits;
    };
    // The cases share one grid and run in order. The seventh clicks a fixed column cell while just
    // the rows setting is on, which shows that the two settings do not stand in for each other.
    const std::vector<Case> cases = {
        {TGridFixedCellEdit::fceRightClick, TGridFixedCellEdit::fceNone, Qt::RightButton, 2, 0, true},
        {TGridFixedCellEdit::fceRightClick, TGridFixedCellEdit::fceNone, Qt::LeftButton, 2, 0, false},
        {TGridFixedCellEdit::fceLeftClick, TGridFixedCellEdit::fceNone, Qt::RightButton, 2, 0, false},
        {TGridFixedCellEdit::fceLeftClick, TGridFixedCellEdit::fceNone, Qt::LeftButton, 2, 0, true},
        {TGridFixedCellEdit::fceNone, TGridFixedCellEdit::fceLeftClick, Qt::LeftButton, 0, 3, true},
        {TGridFixedCellEdit::fceNone, TGridFixedCellEdit::fceRightClick, Qt::RightButton, 0, 3, true},
        {TGridFixedCellEdit::fceLeftClick, TGridFixedCellEdit::fceNone, Qt::LeftButton, 0, 3, false},
        {TGridFixedCellEdit::fceLeftClick, TGridFixedCellEdit::fceLeftClick, Qt::LeftButton, 3, 4, false},  // body
    };
    for (const Case& c : cases) {
        // An overlay left open by the case before would otherwise still be visible, and a case
        // that expects no editing could be judged by the wrong click.
        if (g->TransEdit()) g->TransEdit()->hide();
        g->MouseActions().FixedRowsEdit = c.rows;
        g->MouseActions().FixedColsEdit = c.cols;
        Click(Centre(c.col, c.row), c.button);
        EXPECT_EQ(OverlayEditOn(c.col, c.row), c.edits) << c.col << "," << c.row << " button " << c.button;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridMouseTest, CtrlClicksToggleCellsOfTheDisjunctCellSelection) {
    g->MouseActions().DisjunctCellSelect = true;
    // An entry packs a cell into 32 bits, column in the low 16 and row in the high 16: cell 4,5 is
    // 5 * 65536 + 4 = 327684. Sorting makes the comparisons independent of the order in which the
    // cells were picked.
    auto listed = [&] {
        std::vector<std::pair<int, int>> cells;
        for (int32_t p : g->SelectedCellList()) cells.emplace_back(p & 0xFFFF, p >> 16);
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    Click(Centre(2, 3));
    EXPECT_EQ(listed(), (std::vector<std::pair<int, int>>{{2, 3}}));
    Click(Centre(4, 5), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(listed(), (std::vector<std::pair<int, int>>{{2, 3}, {4, 5}}));
    Click(Centre(2, 3), Qt::LeftButton, Qt::ControlModifier);  // selected: removed
    EXPECT_EQ(listed(), (std::vector<std::pair<int, int>>{{4, 5}}));
    Click(Centre(3, 3));  // without Ctrl: only this one
    EXPECT_EQ(listed(), (std::vector<std::pair<int, int>>{{3, 3}}));
    // A refused cell is not listed; the release still ends the selecting.
    g->OnSelectCell = [](TStringGrid*, int c, int, bool& allow) { allow = c != 5; };
    // The handler refuses column 5, so the Ctrl click leaves the list as it was. The state check
    // matters because a press that is refused halfway could leave the grid in its selecting state.
    Click(Centre(5, 6), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(listed(), (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(g->State(), TGridState::gsNormal);
    // Fixed cells are never listed.
    Click(Centre(0, 4), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(listed(), (std::vector<std::pair<int, int>>{{3, 3}}));
}

// The drag from 2,2 to 3,3 covers 2 x 2 = 4 cells. The release happens on 3,3, which is part of
// the range, and must not add a second entry for it: the size stays 4, not 5.
TEST_F(GridMouseTest, ADraggedRangeIsListedBesideTheReleasedCell) {
    g->MouseActions().DisjunctCellSelect = true;
    g->SetOptions(g->Options() | goRangeSelect);
    Press(Centre(2, 2));
    DragTo(Centre(3, 3));
    Release(Centre(3, 3));
    EXPECT_EQ(g->SelectedCellList().size(), 4u);
}

// ---- sizing ----

TEST_F(GridMouseTest, DraggingAColumnBorderShowsTheWidthAsASizingHint) {
    g->SetOptions(g->Options() | goColSizing | goRowSizing);
    g->SetHintShowSizing(true);
    const TRect h = g->CellRect(2, 0);
    // The y of 10 lies in the fixed row, where column borders can be grabbed. The next move goes
    // to the same point, so the hint first reports the unchanged width.
    Press({h.Right - 1, 10});
    DragTo({h.Right - 1, 10});
    ASSERT_NE(g->SizingHint(), nullptr);
    EXPECT_TRUE(g->SizingHintShown());
    EXPECT_TRUE(g->SizingHint()->isVisible());
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>64</b>");
    EXPECT_EQ(g->SizingHint()->pos(), V()->mapToGlobal(QPoint(h.Left, h.Top)));  // at the sized cell
    DragTo({h.Right + 19, 10});
    // From Right - 1 to Right + 19 is 20 pixels, and 64 + 20 = 84.
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>84</b>");
    EXPECT_EQ(g->ColWidths(2), 64);  // the width changes at the release
    EXPECT_EQ(g->SizingLineX(), h.Right + 19);
    Release({h.Right + 19, 10});
    EXPECT_EQ(g->ColWidths(2), 84);
    EXPECT_FALSE(g->SizingHintShown());
    EXPECT_FALSE(g->SizingHint()->isVisible());
    // -1 is the value for no line, so a repaint after the release has none to draw.
    EXPECT_EQ(g->SizingLineX(), -1);
    // Rows: "rh=".
    const TRect f = g->CellRect(0, 3);
    // Row borders are grabbed in the fixed column, hence x = 10. The drag runs from Bottom - 1 to
    // Bottom + 9, which is 10 pixels, and 21 + 10 gives the 31 in the caption.
    Press({10, f.Bottom - 1});
    DragTo({10, f.Bottom + 9});
    EXPECT_EQ(g->SizingHint()->Caption(), "rh=<b>31</b>");
    EXPECT_EQ(g->SizingHint()->pos(), V()->mapToGlobal(QPoint(f.Left, f.Top)));
    EXPECT_EQ(g->SizingLineY(), f.Bottom + 9);
    Release({10, f.Bottom + 9});
    EXPECT_EQ(g->RowHeights(3), 31);
    EXPECT_FALSE(g->SizingHint()->isVisible());
    // Without HintShowSizing no hint shows.
    g->SetHintShowSizing(false);
    // The rectangle is read again because column 2 has grown by 20 pixels and pushed column 3 to
    // the right.
    const TRect h3 = g->CellRect(3, 0);
    Press({h3.Right - 1, 10});
    DragTo({h3.Right + 5, 10});
    EXPECT_FALSE(g->SizingHintShown());
    Release({h3.Right + 5, 10});
    EXPECT_TRUE(errors.empty());
}

// With AllColumnSize the release of one border resizes the other body columns as well. Column 1
// goes from 50 to 50 + 50 = 100 and columns 2 to 5 end at 100 too, while OnEndColumnSize reports
// just the dragged column.
TEST_F(GridMouseTest, DraggingABorderWithAllColumnSizeScalesTheOtherColumnsOnce) {
    g->SetOptions(g->Options() | goColSizing);
    for (int c = 0; c < 6; ++c) g->SetColWidths(c, 50);
    g->MouseActions().AllColumnSize = true;
    std::vector<int> ended;
    g->OnEndColumnSize = [&](TExtStringGrid*, int col) { ended.push_back(col); };
    const TRect h = g->CellRect(1, 0);
    Press({h.Right, 10});
    // Two moves before the release show that the scaling is not applied at each step: if it were,
    // the widths would build up over the moves and end above 100.
    DragTo({h.Right + 20, 10});
    DragTo({h.Right + 50, 10});
    EXPECT_TRUE(ended.empty());
    Release({h.Right + 50, 10});
    EXPECT_EQ(g->ColWidths(1), 100);
    for (int c = 2; c < 6; ++c) EXPECT_EQ(g->ColWidths(c), 100) << c;
    EXPECT_EQ(g->ColWidths(0), 50);  // fixed
    EXPECT_EQ(ended, std::vector<int>{1});
    // The flag has to be down after the release. If it stayed up, the plain SetColWidths call
    // below could be taken for the end of another sizing, firing the event again and rescaling
    // column 4.
    EXPECT_FALSE(g->ColSizing);
    // A width change later is no sizing.
    g->SetColWidths(3, 70);
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_EQ(g->ColWidths(4), 100);
}

// The row counterpart: row 2 grows from 20 to 40 at the release, row 5 follows, and the fixed row
// 0 keeps its 20 pixels. The event names the dragged row alone.
TEST_F(GridMouseTest, DraggingARowBorderWithAllRowSizeScalesTheOtherBodyRows) {
    g->SetOptions(g->Options() | goRowSizing);
    for (int r = 0; r < 12; ++r) g->SetRowHeights(r, 20);
    g->MouseActions().AllRowSize = true;
    std::vector<int> ended;
    g->OnEndRowSize = [&](TExtStringGrid*, int row) { ended.push_back(row); };
    const TRect f = g->CellRect(0, 2);
    Press({10, f.Bottom});
    DragTo({10, f.Bottom + 20});
    EXPECT_EQ(g->RowHeights(2), 20);
    Release({10, f.Bottom + 20});
    EXPECT_EQ(g->RowHeights(2), 40);
    EXPECT_EQ(g->RowHeights(5), 40);
    EXPECT_EQ(g->RowHeights(0), 20);  // fixed
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_FALSE(g->RowSizing);
}

// A release 30 pixels beyond the client width drops the sizing: no new width and no end event. The
// state and the line must still be reset, or the grid would go on sizing with the next move.
TEST_F(GridMouseTest, ASizingEndingRightOfTheGridSizesNothing) {
    g->SetOptions(g->Options() | goColSizing);
    std::vector<int> ended;
    g->OnEndColumnSize = [&](TExtStringGrid*, int col) { ended.push_back(col); };
    const TRect h = g->CellRect(2, 0);
    Press({h.Right, 10});
    DragTo({g->ClientWidth() + 30, 10});
    Release({g->ClientWidth() + 30, 10});
    EXPECT_EQ(g->ColWidths(2), 64);
    EXPECT_EQ(g->State(), TGridState::gsNormal);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(g->SizingLineX(), -1);
}

// The pointer arms the sizing within two pixels on either side of the edge, here x from 62 to 66.
// At 61 and 68 it does not, and neither does x = 63 with SizeFixedCol off. The y lies in a body
// row, so this works beside the cells and not just in the header.
TEST_F(GridMouseTest, ThePointerNearAFixedColumnsRightEdgeArmsItsSizing) {
    const int edge = g->ColWidths(0);  // 64
    struct Case {
        bool sizeFixedCol;
        int x;
        bool armed;
    };
    for (const Case& c : std::vector<Case>{{true, edge - 2, true},
                                           {true, edge + 2, true},
                                           {true, edge, true},
                                           {true, edge - 3, false},
                                           {true, edge + 4, false},
                                           {false, edge - 1, false}}) {
        g->MouseActions().SizeFixedCol = c.sizeFixedCol;
        Hover({c.x, Centre(2, 5).y()});
        EXPECT_EQ(g->FixedColSizing(), c.armed) << c.x;
        // The column to size is 0 while armed and -1 otherwise, so the index must not be used
        // without checking it.
        EXPECT_EQ(g->FixedColToSize(), c.armed ? 0 : -1) << c.x;
        if (c.armed) {
            EXPECT_EQ(g->CurrentCursor().shape(), Qt::SplitHCursor);
        }
    }
    // Sizing it: the line follows the pointer and the release sets the width.
    g->MouseActions().SizeFixedCol = true;
    g->SetHintShowSizing(true);
    std::vector<int> ended;
    g->OnEndColumnSize = [&](TExtStringGrid*, int col) { ended.push_back(col); };
    const int y = Centre(2, 5).y();
    // The press acts on the state that the hover before it armed, so the hover has to come first
    // and at the same point.
    Hover({edge + 1, y});
    Press({edge + 1, y});
    DragTo({edge + 30, y});
    EXPECT_EQ(g->SizingLineX(), edge + 30);
    // Here the width is the pointer's x itself, as column 0 starts at the left edge: 64 + 30 = 94.
    // Counting from the press at edge + 1 would give 93.
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>94</b>");
    // The dotted line is part of the grid's paint.
    const QImage shot = V()->grab().toImage();
    int dark = 0;
    for (int yy = 0; yy < 40; ++yy)
        if (shot.pixelColor(edge + 30, yy).lightness() < 40) ++dark;
    EXPECT_GT(dark, 5);
    Release({edge + 30, y});
    EXPECT_EQ(g->ColWidths(0), 94);
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_FALSE(g->FixedColSizing());
    EXPECT_EQ(g->SizingLineX(), -1);
    EXPECT_FALSE(g->SizingHint()->isVisible());
}

// ---- hover modes and select drags ----

TEST_F(GridMouseTest, HoverModesFollowThePointerOverTheFixedCells) {
    g->SetOptions(g->Options() | goColSizing);
    g->MouseActions().RowSelect = true;
    g->MouseActions().ColSelect = true;
    g->MouseActions().AllSelect = true;
    g->SetSelectionRectangle(true);
    g->SetSelectionResizer(true);
    g->SetSelection({2, 2, 3, 3});
    const TRect br = g->CellRect(3, 3);
    const TRect h = g->CellRect(2, 0);
    struct Case {
        QPoint p;
        int mode;
    };
    // The last two points both lie in cell 3,3, the selection's lower right cell. Two pixels in
    // from the corner gives mode 5, six pixels in gives 0, so the resizing corner is smaller than
    // that.
    for (const Case& c : std::vector<Case>{{Centre(0, 0), 3},
                                           {Centre(2, 0), 1},
                                           {{h.Right - 2, 10}, 0},  // on a sizing border
                                           {Centre(0, 4), 2},
                                           {Centre(3, 5), 0},
                                           {{br.Right - 2, br.Bottom - 2}, 5},
                                           {{br.Right - 6, br.Bottom - 6}, 0}}) {
        Hover(c.p);
        EXPECT_EQ(g->HoverMode(), c.mode) << c.p.x() << "," << c.p.y();
    }
    Hover(Centre(0, 4));
    EXPECT_EQ(g->CurrentCursor().shape(), GridCursor(8010).shape());
}

// A press on a row header selects columns 1 to 5 of that row, and the pressed row stays the
// anchor. Dragging to row 6 gives rows 3 to 6, and dragging above the anchor to row 2 gives rows 2
// to 3, with top and bottom in order.
TEST_F(GridMouseTest, DraggingFromARowHeaderSelectsWholeRows) {
    g->SetOptions(g->Options() | goRangeSelect);
    g->MouseActions().RowSelect = true;
    std::vector<TGridRect> changes;
    g->OnSelectionChanged = [&](TExtStringGrid*, int l, int t, int r, int b) { changes.push_back({l, t, r, b}); };
    Hover(Centre(0, 3));
    Press(Centre(0, 3));
    EXPECT_EQ(g->Selection(), (TGridRect{1, 3, 5, 3}));
    DragTo(Centre(0, 6));
    EXPECT_EQ(g->Selection(), (TGridRect{1, 3, 5, 6}));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), (TGridRect{1, 3, 5, 6}));
    DragTo(Centre(0, 2));  // above the anchor
    EXPECT_EQ(g->Selection(), (TGridRect{1, 2, 5, 3}));
    Release(Centre(0, 2));
    // The release point is still over a row header, where a hover would give mode 2, so the 0
    // comes from the release ending the mode.
    EXPECT_EQ(g->HoverMode(), 0);
    // The drag scrolls down near the bottom edge.
    g->SetRowCount(40);
    Hover(Centre(0, 3));
    Press(Centre(0, 3));
    DragTo({10, g->ClientHeight() - 2});
    // One move near the bottom edge scrolls by one row, from top row 1 to 2. The way back stops at
    // 1, because row 0 is fixed and cannot be the first scrolled row.
    EXPECT_EQ(g->TopRow(), 2);
    // And up again over the fixed row.
    DragTo({10, 5});
    EXPECT_EQ(g->TopRow(), 1);
    DragTo({10, 5});
    EXPECT_EQ(g->TopRow(), 1);
    Release({10, 5});
}

// In row select mode the column under the pointer does not matter to the selection, so
// KeepHorizScroll lets the drag reach a partly shown column without scrolling sideways. The row
// still follows: the selection's bottom becomes 8.
TEST_F(GridMouseTest, KeepHorizScrollKeepsTheLeftColumnWhileARowSelectionIsDragged) {
    g->SetColCount(20);
    g->SetRowCount(30);
    g->SetOptions(g->Options() | goRowSelect | goRangeSelect);
    g->Navigation().KeepHorizScroll = true;
    for (int c = 1; c < 20; ++c) g->SetColWidths(c, 70);
    g->SetLeftCol(6);
    const QPoint edge{g->ClientWidth() - 1, Centre(7, 8).y()};  // over a partly shown column
    int c = -1, r = -1;
    g->MouseToCell(edge.x(), edge.y(), c, r);
    // The test means something just when the column under the pointer is cut off by the right
    // edge. This stops it if widths or scroll bars ever change that.
    ASSERT_GT(g->CellRect(c, r).Right, g->ClientWidth());
    Press(Centre(7, 3));
    DragTo(edge);
    EXPECT_EQ(g->LeftCol(), 6);
    EXPECT_EQ(g->Selection().Bottom, 8);
    Release(edge);
    EXPECT_EQ(g->LeftCol(), 6);
    // Without it the drag scrolls the column into view.
    g->Navigation().KeepHorizScroll = false;
    // The same drag with the setting off is the counterproof: LeftCol has to grow, which shows
    // that the first half did not pass merely because nothing would have scrolled.
    Press(Centre(7, 3));
    DragTo(edge);
    EXPECT_GT(g->LeftCol(), 6);
    Release(edge);
}

// The column counterpart of the row header drag: rows 1 to 11 are taken and column 4 stays the
// anchor. Dragging left gives columns 2 to 4. Once begun, the drag may leave the header: over body
// cell 5,7 it still selects whole columns, 4 to 5.
TEST_F(GridMouseTest, DraggingFromAColumnHeaderSelectsWholeColumns) {
    g->SetOptions(g->Options() | goRangeSelect);
    g->MouseActions().ColSelect = true;
    Hover(Centre(4, 0));
    Press(Centre(4, 0));
    EXPECT_EQ(g->Selection(), (TGridRect{4, 1, 4, 11}));
    DragTo(Centre(2, 0));
    EXPECT_EQ(g->Selection(), (TGridRect{2, 1, 4, 11}));
    DragTo(Centre(5, 7));
    EXPECT_EQ(g->Selection(), (TGridRect{4, 1, 5, 11}));
    Release(Centre(5, 7));
}

TEST_F(GridMouseTest, TheScrollTimerExtendsASelectionDraggedBelowTheGrid) {
    g->SetRowCount(40);
    g->SetOptions(g->Options() | goRangeSelect);
    Press(Centre(2, 3));
    EXPECT_TRUE(g->ScrollTimerActive());
    DragTo({Centre(2, 3).x(), g->ClientHeight() + 20});
    // Top row and bottom are read after the move, since the move itself may already have scrolled
    // or extended the selection. What follows is then the work of the timer step.
    const int top = g->TopRow();
    const int bottom = g->Selection().Bottom;
    // The timer's step is called directly instead of waiting for the timer, so the result does not
    // depend on timing. The pointer stays below the grid, and each step extends the selection at
    // its bottom while the anchor row 3 remains the top.
    g->TimedScroll();
    EXPECT_GT(g->TopRow(), top);
    EXPECT_GT(g->Selection().Bottom, bottom);
    EXPECT_EQ(g->Selection().Top, 3);
    g->TimedScroll();
    EXPECT_GT(g->Selection().Bottom, bottom + 1);
    Release({Centre(2, 3).x(), g->ClientHeight() + 20});
    EXPECT_FALSE(g->ScrollTimerActive());
}

// ---- the drag start ----

TEST_F(GridMouseTest, APressInsideTheSelectionArmsTheDragAndAMovementStartsIt) {
    g->DragDropSettings().OleDropSource = true;
    int runs = 0;
    std::string carried;
    // The runner takes the place of QDrag's own loop, which would wait for real mouse input. It
    // records the text the drag carries and answers that nothing was dropped.
    TESGDropSource::SetDragRunner([&](QDrag& drag, Qt::DropActions) {
        ++runs;
        carried = drag.mimeData()->text().toStdString();
        return Qt::IgnoreAction;
    });
    g->SetSelection({2, 3, 3, 4});
    const QPoint p = Centre(2, 3);
    Press(p);
    EXPECT_TRUE(g->OleDragArmed());
    DragTo({p.x() + 2, p.y() + 2});
    EXPECT_EQ(runs, 0);
    DragTo({p.x(), p.y() + 8});
    EXPECT_EQ(runs, 1);
    // Cells are parted by a tab and rows by a carriage return and line feed, with no line end
    // after the last row.
    EXPECT_EQ(carried, "2:3\t3:3\r\n2:4\t3:4");
    EXPECT_FALSE(g->OleDragArmed());
    Release({p.x(), p.y() + 8});
    // A press outside the selection arms nothing.
    g->SetSelection({2, 3, 3, 4});
    Press(Centre(5, 8));
    EXPECT_FALSE(g->OleDragArmed());
    Release(Centre(5, 8));
    EXPECT_TRUE(errors.empty());
}

// ---- enhanced moves ----

TEST_F(GridMouseTest, AnEnhancedColumnMoveShowsItsButtonAndArrowsAndMovesAtTheRelease) {
    g->SetOptions(g->Options() | goColMoving);
    g->SetCells(2, 0, "Two");
    std::vector<int> asked;
    g->OnColumnMove = [&](TExtStringGrid*, int col, bool&) { asked.push_back(col); };
    const QPoint from = Centre(2, 0);
    Press(from);
    EXPECT_EQ(g->State(), TGridState::gsColMoving);
    EXPECT_TRUE(g->ScrollTimerActive());
    DragTo(Centre(4, 0));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 2);
    EXPECT_TRUE(g->DragCursorShown());
    TPopupButton* button = g->PopupButton();
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->Caption(), "Two");
    EXPECT_EQ(button->size(), QSize(64, 21));
    const TRect t = g->CellRect(4, 0);
    // When moving right the column lands behind the target, so the arrows mark column 4's right
    // edge. Arrow 1 sits above the header and arrow 0 below it, both 5 pixels left of the edge.
    EXPECT_EQ(g->ArrowWindow(1)->pos(), V()->mapToGlobal(QPoint(t.Right - 5, t.Top - 8)));
    EXPECT_EQ(g->ArrowWindow(0)->pos(), V()->mapToGlobal(QPoint(t.Right - 5, t.Bottom)));
    EXPECT_TRUE(g->ArrowWindow(0)->isVisible());
    // Before the moving column the arrows mark the target's left edge.
    DragTo(Centre(1, 0));
    const TRect t1 = g->CellRect(1, 0);
    EXPECT_EQ(g->ArrowWindow(1)->pos(), V()->mapToGlobal(QPoint(t1.Left - 5, t1.Top - 8)));
    // A right release during the move is swallowed.
    Release(Centre(1, 0), Qt::RightButton);
    EXPECT_EQ(g->State(), TGridState::gsColMoving);
    DragTo(Centre(4, 0));
    Release(Centre(4, 0));
    // Column 2 now stands at 4 and the columns between have moved up by one, so row 3 of column 2
    // reads "3:3".
    EXPECT_EQ(g->Cells(4, 0), "Two");
    EXPECT_EQ(g->Cells(2, 3), "3:3");
    EXPECT_EQ(g->State(), TGridState::gsNormal);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(g->ArrowWindow(0)->isVisible());
    EXPECT_FALSE(g->DragCursorShown());
    EXPECT_FALSE(g->ScrollTimerActive());
    EXPECT_TRUE(g->MoveHappened());
    EXPECT_TRUE(errors.empty());
}

// For a row move arrows 2 and 3 are used, left and right of the grid, 5 pixels above the target
// row's bottom. The button shows the fixed cell's text "0:2". After the release old row 2 stands
// at 5 and old row 3 has moved up to 2.
TEST_F(GridMouseTest, AnEnhancedRowMoveMarksTheTargetRowOnBothSides) {
    g->SetOptions(g->Options() | goRowMoving);
    Press(Centre(0, 2));
    DragTo(Centre(0, 5));
    const TRect t = g->CellRect(0, 5);
    EXPECT_EQ(g->ArrowWindow(2)->pos(), V()->mapToGlobal(QPoint(-10, t.Bottom - 5)));
    EXPECT_EQ(g->ArrowWindow(3)->pos(), V()->mapToGlobal(QPoint(g->ClientWidth(), t.Bottom - 5)));
    EXPECT_EQ(g->PopupButton()->Caption(), "0:2");
    Release(Centre(0, 5));
    EXPECT_EQ(g->Cells(1, 5), "1:2");
    EXPECT_EQ(g->Cells(1, 2), "1:3");
}

TEST_F(GridMouseTest, ARefusedMoveAndALostCaptureMoveNothing) {
    g->SetOptions(g->Options() | goColMoving);
    bool allow = false;
    // The handler reads allow by reference, so the second half can permit the move without setting
    // a new handler.
    g->OnColumnMove = [&](TExtStringGrid*, int, bool& a) { a = allow; };
    Press(Centre(2, 0));
    DragTo(Centre(4, 0));
    // The refusal takes effect during the drag, before the button is let go. The release that
    // follows finds the normal state and has nothing left to move.
    EXPECT_EQ(g->State(), TGridState::gsNormal);
    EXPECT_FALSE(g->PopupButton()->isVisible());
    Release(Centre(4, 0));
    EXPECT_EQ(g->Cells(2, 3), "2:3");
    // The capture lost while the move runs ends it.
    allow = true;
    Press(Centre(2, 0));
    DragTo(Centre(4, 0));
    ASSERT_TRUE(g->DragCursorShown());
    // Qt sends this event to a widget that loses its mouse grab. The release may then never
    // arrive, so button, cursor, timer and state have to be cleared here. The late release below
    // must not carry out the move after all.
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(V(), &ungrab);
    EXPECT_FALSE(g->DragCursorShown());
    EXPECT_FALSE(g->PopupButton()->isVisible());
    EXPECT_EQ(g->State(), TGridState::gsNormal);
    EXPECT_FALSE(g->ScrollTimerActive());
    Release(Centre(4, 0));
    EXPECT_EQ(g->Cells(2, 3), "2:3");
    EXPECT_EQ(g->Cells(4, 3), "4:3");
}

// One move past the right edge scrolls from left column 1 to 2, and one over the fixed column
// scrolls back to 1. The 20 columns give the grid something to scroll to.
TEST_F(GridMouseTest, AMovePastTheRightEdgeScrollsOneColumn) {
    g->SetColCount(20);
    g->SetOptions(g->Options() | goColMoving);
    Press(Centre(2, 0));
    DragTo({g->ClientWidth() + 5, 10});
    EXPECT_EQ(g->LeftCol(), 2);
    DragTo({20, 10});  // over the fixed column
    EXPECT_EQ(g->LeftCol(), 1);
    Release({20, 10});
}

// ---- hovering ----

TEST_F(GridMouseTest, AnchorsFireEnterAndExitAndGetTheHandCursor) {
    g->SetCells(2, 3, "<a href=\"one\">link</a> text");
    g->SetCells(3, 3, "http://example.org/");
    std::vector<std::string> events;
    // The handlers receive row before column, while the recorded text puts column first, so "2,3"
    // means column 2, row 3.
    g->OnAnchorEnter = [&](TExtStringGrid*, int r, int c, const std::string& a) {
        events.push_back("enter " + a + " " + std::to_string(c) + "," + std::to_string(r));
    };
    g->OnAnchorExit = [&](TExtStringGrid*, int r, int c, const std::string& a) {
        events.push_back("exit " + a + " " + std::to_string(c) + "," + std::to_string(r));
    };
    const TRect cr = g->CellRect(2, 3);
    Hover({cr.Left + 8, cr.Top + 8});
    // The second point is still on the same link and must not fire enter again, so the list below
    // holds one event.
    Hover({cr.Left + 10, cr.Top + 8});
    EXPECT_EQ(events, std::vector<std::string>{"enter one 2,3"});
    EXPECT_EQ(g->HoveredAnchor(), "one");
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The painting of the cell is handed the hovered anchor.
    TMarkupRender m;
    g->AnchorStateFor(2, 3, m);
    // The hovered link is handed over as 1, and a cell the pointer is not on gets -1. Painting can
    // thus tell the two apart for each cell.
    EXPECT_EQ(m.HoverAnchor, 1);
    TMarkupRender other;
    g->AnchorStateFor(3, 3, other);
    EXPECT_EQ(other.HoverAnchor, -1);
    Hover(Centre(4, 6));
    EXPECT_EQ(events, (std::vector<std::string>{"enter one 2,3", "exit one 2,3"}));
    EXPECT_TRUE(g->HoveredAnchor().empty());
    EXPECT_NE(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // An address with URLShow.
    Hover(Centre(3, 3));
    EXPECT_NE(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
    g->SetURLShow(true);
    // The pointer does not move, but the cursor is chosen when a move arrives, so the hover is
    // sent again after URLShow is switched on.
    Hover(Centre(3, 3));
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

// Over a row header the RowSelect cursor replaces the user's. Back in the body the user's must
// return, and the Cursor property keeps -4 although the viewport showed another shape in between.
TEST_F(GridMouseTest, TheUserCursorComesBackWhereNoOtherApplies) {
    g->SetCursor(-4);  // crIBeam
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::IBeamCursor);
    g->MouseActions().RowSelect = true;
    Hover(Centre(0, 4));
    EXPECT_NE(g->viewport()->cursor().shape(), Qt::IBeamCursor);
    Hover(Centre(3, 4));
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(g->Cursor(), -4);
}

// The hot cell follows the pointer over fixed and body cells in the list view look, and a Leave
// event resets it to -1,-1. In the XP look the same hover sets none.
TEST_F(GridMouseTest, HotTrackingFollowsThePointerInTheListViewLook) {
    g->SetLook(TGridLook::glListView);
    Hover(Centre(2, 0));
    EXPECT_EQ(g->HotCell(), (TPoint{2, 0}));
    Hover(Centre(3, 4));
    EXPECT_EQ(g->HotCell(), (TPoint{3, 4}));
    Hover(Centre(0, 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(V(), &leave);
    EXPECT_EQ(g->HotCell(), (TPoint{-1, -1}));
    g->SetLook(TGridLook::glXP);
    Hover(Centre(2, 0));
    EXPECT_EQ(g->HotCell(), (TPoint{-1, -1}));
}

TEST_F(GridMouseTest, TheHintCellIsForgottenWhenThePointerLeavesIt) {
    std::string hint;
    TPoint place;
    // Asking for the hint is what makes the grid remember the cell. A move within cell 2,2 keeps
    // it, and a move into 3,2 resets it to -1,-1.
    ASSERT_TRUE(g->CellHintAt(Centre(2, 2).x(), Centre(2, 2).y(), hint, place));
    EXPECT_EQ(g->HintCell(), (TPoint{2, 2}));
    Hover(Centre(2, 2));
    EXPECT_EQ(g->HintCell(), (TPoint{2, 2}));
    Hover(Centre(3, 2));
    EXPECT_EQ(g->HintCell(), (TPoint{-1, -1}));
}

// F2 switches goEditing on in this mode, and a drag over several cells has to switch it off again
// so that the range can be selected: from 2,4 to 3,6.
TEST_F(GridMouseTest, ARangeDragEndsTheEditingThatRangeSelectAndEditSwitchedOn) {
    g->MouseActions().RangeSelectAndEdit = true;
    g->SetOptions(g->Options() | goRangeSelect);
    g->FocusCell(2, 2);
    int key = VK_F2;
    g->KeyDown(key, 0);
    ASSERT_TRUE(g->Options() & goEditing);
    Press(Centre(2, 4));
    DragTo(Centre(3, 6));
    EXPECT_FALSE(g->Options() & goEditing);
    Release(Centre(3, 6));
    EXPECT_EQ(g->Selection(), (TGridRect{2, 4, 3, 6}));
}

TEST_F(GridMouseTest, AGridRegisteredAsDropTargetIsDestroyedCleanly) {
    auto* grid = new TExtStringGrid(host.get());
    grid->DragDropSettings().SetOleDropTarget(true);
    EXPECT_TRUE(grid->DropTargetRegistered());
    EXPECT_TRUE(grid->viewport()->acceptDrops());
    // The grid is deleted while its host lives on, so its destructor runs inside the test and an
    // error it reports can still be checked. Qt takes the child out of its parent, so the host
    // does not delete it again.
    delete grid;
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridMouseTest, APressedFormButtonIsPaintedPushedUntilTheRelease) {
    // The row and column are enlarged so that the 60 pixel wide button fits into the cell.
    g->SetRowHeights(3, 50);
    g->SetColWidths(2, 90);
    g->SetCells(2, 3, "<P><CONTROL TYPE=\"BUTTON\" ID=\"b\" VALUE=\"Go\" WIDTH=\"60\"></P>");
    std::vector<std::string> clicked;
    g->OnControlClick = [&](TExtStringGrid*, int, int, const std::string& id, const std::string&, const std::string&) {
        clicked.push_back(id);
    };
    const TRect cr = g->CellRect(2, 3);
    // The first point down the cell where the click's layout finds the button.
    QPoint on{-1, -1};
    // The button's height in the cell depends on the font, so the point is searched for instead of
    // being fixed. The loop goes down 20 pixels from the left edge and stops at the first hit,
    // which makes on.x() no longer negative.
    for (int y = cr.Top; y < cr.Bottom && on.x() < 0; ++y) {
        TMarkupRender probe;
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas cv(&scratch);
        cv.Font = g->Font();
        probe.Markup = g->Cells(2, 3);
        // The layout has to use the grid's own offsets, or the point found could miss the button
        // in the real click. The 1 x 1 image is enough, as just the hit result is wanted and not
        // the drawing.
        probe.LayoutRect = {cr.Left + g->XYOffsetX() + 1, cr.Top + g->XYOffsetY() + 1, cr.Right, cr.Bottom};
        probe.MouseX = cr.Left + 20;
        probe.MouseY = y;
        if (RenderMarkupText(cv, probe)) on = {cr.Left + 20, y};
    }
    ASSERT_GE(on.x(), 0);
    // Paints the grid into an image and cuts out the one cell, so changes elsewhere, such as a
    // moved focus, do not enter the comparison.
    auto shot = [&] {
        QImage image(400, 300, QImage::Format_RGB32);
        g->PaintTo(&image);
        return image.copy(cr.Left, cr.Top, cr.Width(), cr.Height());
    };
    const QImage before = shot();
    Press(on);
    ASSERT_EQ(clicked, std::vector<std::string>{"b"});
    ASSERT_EQ(g->PressedFormButton(), (TPoint{2, 3}));
    TMarkupRender m;
    // The cell's painting is told that the button is down and where the mouse is. This is what
    // makes the second picture differ from the first.
    g->AnchorStateFor(2, 3, m);
    EXPECT_TRUE(m.MouseDown);
    EXPECT_EQ(m.MouseX, on.x());
    const QImage pressed = shot();
    EXPECT_NE(pressed, before);
    Release(on);
    // After the release the cell has to look exactly as before the press, pixel by pixel, so no
    // pushed state may be left behind.
    EXPECT_EQ(shot(), before);
}
