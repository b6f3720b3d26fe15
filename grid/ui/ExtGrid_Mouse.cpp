// TExtStringGrid: the mouse around the button handlers: fixed-cell editing on a click, disjunct
// cell selection, the mouse movement (hot tracking, row and column select drags, fixed-column
// sizing and the sizing line, the selection resizer, the drag start, enhanced row and column
// moves, anchor hovering, the "cw=" and "rh=" sizing hints), the mouse leaving, a lost mouse
// capture, the user cursor.

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "../EsgHTMLE.h"
#include "../ExtUtil.h"
#include "EsgHTMLE.h"
#include "ExtGrid.h"

namespace components {

namespace {

// The shape of a cursor number (crDefault 0, crArrow -2, crHandPoint -21, ...).
Qt::CursorShape CursorShapeOf(int cursor) {
    // Numbers outside the list, 0 and positive ones included, fall to the arrow. Some numbers
    // share a shape: -13 and -18 both give the forbidden sign, -17 and -19 both the busy cursor.
    switch (cursor) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13:
    case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -16: return Qt::DragCopyCursor;
    case -17:
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// 8009 is caught here because CursorShapeOf has no case for it and would turn it into the plain
// arrow.
Qt::CursorShape AnchorShape() {
    const int c = AnchorCursor();
    return c == 8009 ? Qt::PointingHandCursor : CursorShapeOf(c);
}

// The column goes into the low 16 bits and the row above them, so column 3 in row 2 gives 0x20003.
// MouseUp unpacks with cell & 0xFFFF and cell >> 16, so a cell comes back unchanged for columns 0
// to 65535 and rows 0 to 32767.
int32_t PackCell(int col, int row) { return (col & 0xFFFF) | (row << 16); }

// Hit-tests the markup of a cell at a point, in the cell rectangle moved by the text margins (and
// clear of a graphic beside the text); the same layout the click on an anchor uses.
bool HitMarkup(TExtStringGrid& grid, int col, int row, const std::string& text, int x, int y, TMarkupRender& m) {
    // A cell with no drawn area cannot be hit. m is still untouched at this point, so the caller
    // must test the result before reading its fields.
    if (grid.CellDrawRect(col, row).Width() <= 0 || grid.CellDrawRect(col, row).Height() <= 0) return false;
    // The one-pixel image just gives the layout a canvas to work on with the grid's font; nothing
    // drawn here reaches the screen.
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas cv(&probe);
    cv.Font = grid.Font();
    m.Markup = text;
    m.LayoutRect = grid.MarkupHitRect(col, row, grid.XYOffsetX() + 1, grid.XYOffsetY() + 1);
    m.MouseX = x;
    m.MouseY = y;
    m.WordWrap = grid.WordWrap();
    m.ImageList = grid.GridImages();
    m.Pictures = grid.PictureContainer();
    m.PictureCache = &grid.PictureCache();
    return RenderMarkupText(cv, m);
}

}  // namespace

// ---- the user cursor ----

void TExtStringGrid::SetCursor(int value) {
    // Stored first, because ApplyMouseCursor reads cursor_ when no other cursor takes precedence.
    cursor_ = value;
    ApplyMouseCursor(false, Qt::ArrowCursor);
}

// The first case that holds wins: a running enhanced move, then fixed-column sizing or a hover
// mode, then column or row sizing, then the special shape of an anchor or address, and last the
// user cursor. Callers can therefore pass special without checking whether a drag is running.
void TExtStringGrid::ApplyMouseCursor(bool special, Qt::CursorShape shape) {
    // Raised around the cursor changes made here and dropped at the end. MouseMove raises the same
    // flag around the base grid's movement.
    hoverModeByGrid_ = true;
    const bool sizing = State() == TGridState::gsColSizing || State() == TGridState::gsRowSizing;
    if (dragCursorShown_) {
        viewport()->setCursor(Qt::DragMoveCursor);
    } else if (fixedColSizing_ || (hoverMode_ != 0 && !sizing)) {
        viewport()->setCursor(CurrentCursor());
    } else if (sizing) {
        viewport()->setCursor(State() == TGridState::gsColSizing ? Qt::SplitHCursor : Qt::SplitVCursor);
    } else if (special) {
        viewport()->setCursor(shape);
    } else {
        const Qt::CursorShape now = viewport()->cursor().shape();
        // The base grid's split cursors over a sizing border stay.
        if (now != Qt::SplitHCursor && now != Qt::SplitVCursor) {
            // Cursor 0 unsets the viewport's cursor, which makes Qt show the one of the parent
            // widget instead of a fixed arrow.
            if (cursor_ == 0)
                viewport()->unsetCursor();
            else
                viewport()->setCursor(CursorShapeOf(cursor_));
        }
    }
    hoverModeByGrid_ = false;
}

// ---- the Qt mouse events ----

void TExtStringGrid::mousePressEvent(QMouseEvent* event) {
    // Left and right presses go through their own handlers, a middle press goes straight to
    // MouseDown, and other buttons just update lastMouse_. The position is stored before the
    // dispatch, so painting caused by the press finds the current point in AnchorStateFor.
    Guarded("grid mouse", [&] {
        const QPoint p = event->position().toPoint();
        const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
        lastMouse_ = {p.x(), p.y()};
        if (event->button() == Qt::LeftButton)
            WmLButtonDown(shift, p.x(), p.y());
        else if (event->button() == Qt::RightButton)
            WmRButtonDown(shift, p.x(), p.y());
        else if (event->button() == Qt::MiddleButton)
            MouseDown(TMouseButton::mbMiddle, shift, p.x(), p.y());
    });
}

void TExtStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded("grid mouse", [&] {
        if (event->button() != Qt::LeftButton) return;
        const QPoint p = event->position().toPoint();
        lastMouse_ = {p.x(), p.y()};
        // Qt delivers this event in place of the second press, so the button state has to be set
        // here too.
        leftDown_ = true;
        WmLButtonDblClk(ShiftOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
    });
}

void TExtStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    // A middle button release is not passed on, though its press is.
    Guarded("grid mouse", [&] {
        const QPoint p = event->position().toPoint();
        const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
        if (event->button() == Qt::LeftButton)
            WmLButtonUp(shift, p.x(), p.y());
        else if (event->button() == Qt::RightButton)
            WmRButtonUp(shift, p.x(), p.y());
    });
}

// While the drag button of an enhanced move is shown, a right button release is swallowed, so it
// neither ends the move nor reaches MouseUp.
void TExtStringGrid::WmRButtonUp(TShiftState shift, int x, int y) {
    const bool moving = State() == TGridState::gsColMoving || State() == TGridState::gsRowMoving;
    if (moving && EnhRowColMove() && dragCursorShown_) return;
    MouseUp(TMouseButton::mbRight, shift, x, y);
}

// ---- press and release ----

void TExtStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Kept from before the base handler, which may change the selection; comparing afterwards
    // reports a change once, with the final range.
    const TGridRect before = Selection();
    TBaseGrid::MouseDown(button, shift, x, y);
    if (!(Selection() == before)) {
        const TGridRect& s = Selection();
        SelectionChanged(s.Left, s.Top, s.Right, s.Bottom);
    }
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    // From here on the cell is a fixed one: points outside the cells and ordinary cells leave
    // here.
    if (c < 0 || r < 0 || (r >= FixedRows() && c >= FixedCols())) return;
    const bool left = button == TMouseButton::mbLeft, right = button == TMouseButton::mbRight;
    const TGridFixedCellEdit rows = mouseActions_.FixedRowsEdit, cols = mouseActions_.FixedColsEdit;
    const bool fixedRow = r < FixedRows(), fixedCol = c < FixedCols();
    // The row and column settings are tested separately, so a corner cell opens if either one
    // matches the button. With one fixed row and one fixed column, cell 0,0 answers to both
    // settings, cell 3,0 to FixedRowsEdit alone.
    if ((rows == TGridFixedCellEdit::fceLeftClick && left && fixedRow) ||
        (cols == TGridFixedCellEdit::fceLeftClick && left && fixedCol) ||
        (rows == TGridFixedCellEdit::fceRightClick && right && fixedRow) ||
        (cols == TGridFixedCellEdit::fceRightClick && right && fixedCol))
        EditFixedCell(c, r);
}

// The steps depend on their order: a sizing released outside returns first, the cell list is
// updated while the drag's selection still stands, and the base grid then ends the drag.
void TExtStringGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // 1. A sizing ending outside the cell area sizes nothing.
    if ((State() == TGridState::gsColSizing && x > ClientWidth()) ||
        (State() == TGridState::gsRowSizing && y > ClientHeight())) {
        // The return comes before TBaseGrid::MouseUp, so the base grid never sees this release;
        // the state, the flags and both lines must be cleared here instead. Passing -1 removes a
        // line.
        ResetGridState();
        ColSizing = RowSizing = false;
        DrawSizingLine(-1);
        DrawRowSizingLine(-1);
        return;
    }
    // 2. Disjunct cell selection.
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    if (mouseActions_.DisjunctCellSelect && button == TMouseButton::mbLeft && c >= 0 && r >= 0) {
        // BaseCellOf takes and gives a real column, while the list, the painting and OnSelectCell
        // use display columns, hence the conversion both ways. The list holds the base cell,
        // whichever cell was hit.
        const TPoint base = BaseCellOf(DisplayToRealCol(c), r);
        const int bc = RealToDisplayCol(base.X), br = base.Y;
        // A cell drawn as fixed is refused without asking OnSelectCell.
        bool allow = !DrawAsFixedCell(bc, br);
        if (allow && OnSelectCell) OnSelectCell(this, bc, br, allow);
        // A refusal ends the cell selection only; the release itself still ends the drag below.
        if (allow) {
            std::vector<int32_t>& list = selectedCells_;
            const int32_t packed = PackCell(bc, br);
            auto at = std::find(list.begin(), list.end(), packed);
            // With Ctrl the click toggles the cell and keeps the rest; without it the list starts
            // again with this cell alone.
            if (shift & ssCtrl) {
                if (at != list.end())
                    list.erase(at);
                else
                    list.push_back(packed);
            } else {
                // The old cells are repainted before the list is cleared, since the list is the
                // only place here that knows them.
                for (int32_t cell : list) RepaintCellAt(cell & 0xFFFF, cell >> 16);
                list.clear();
                list.push_back(packed);
            }
            // A range of more than one cell adds its cells to the list, skipping those already in
            // it. A plain drag over columns 2 to 3 and rows 1 to 2 ends with four entries. The
            // clicked cell is left out, because a Ctrl click may just have removed it and must not
            // be undone.
            const TGridRect& s = Selection();
            if (s.Right > s.Left || s.Bottom > s.Top) {
                for (int row = s.Top; row <= s.Bottom; ++row)
                    for (int col = s.Left; col <= s.Right; ++col) {
                        const int32_t p = PackCell(col, row);
                        if ((col != bc || row != br) && std::find(list.begin(), list.end(), p) == list.end())
                            list.push_back(p);
                    }
                for (int32_t cell : list) RepaintCellAt(cell & 0xFFFF, cell >> 16);
            }
            // Needed apart from the loops above: a cell just removed by Ctrl is no longer in the
            // list but has to lose its selected look.
            RepaintCellAt(bc, br);
        }
    }
    // 3.
    if (State() == TGridState::gsColMoving && button == TMouseButton::mbRight) return;
    const TGridRect before = Selection();
    // ColSizing, RowSizing, SizedCol and SizedRow keep their values while the base grid finishes
    // the release, and are cleared after it.
    TBaseGrid::MouseUp(button, shift, x, y);
    ColSizing = RowSizing = false;
    SizedCol = SizedRow = -1;
    DrawSizingLine(-1);
    DrawRowSizingLine(-1);
    if (!(Selection() == before)) {
        const TGridRect& s = Selection();
        SelectionChanged(s.Left, s.Top, s.Right, s.Bottom);
    }
}

// ---- the mouse movement ----

bool TExtStringGrid::OnSelectionResizer(int x, int y) {
    // The handle exists only with both the resizer and the selection rectangle switched on.
    if (!SelectionResizer() || !SelectionRectangle()) return false;
    const TGridRect& s = Selection();
    // The handle is drawn at the bottom right of the last cell as drawn.
    const TRect e = CellDrawRect(s.Right, s.Bottom);
    if (e.Width() <= 0 || e.Height() <= 0) return false;
    // The cell rectangle is in drawing coordinates, so the pointer is mirrored to match in a
    // right-to-left grid. The handle covers 4 by 4 pixels: with Right 100 and Bottom 40 it is hit
    // for x 96 to 99 and y 36 to 39.
    x = MirrorX(x);
    return x >= e.Right - 4 && x < e.Right && y >= e.Bottom - 4 && y < e.Bottom;
}

// The base grid's state does not cover the sizing of a fixed column, which is tracked by
// fixedColSized_, so both are asked.
bool TExtStringGrid::SizingColumn() const { return State() == TGridState::gsColSizing || fixedColSized_ >= 0; }

// Repaints at most two cells per move: the one left and the one entered, and each only if it is
// fixed. The test for values below 0 matters, since -1 is also less than FixedCols() and would
// pass as a fixed cell.
void TExtStringGrid::HotTrack(int col, int row) {
    if (col == hotCell_.X && row == hotCell_.Y) return;
    const auto fixedCell = [&](TPoint p) { return p.X >= 0 && p.Y >= 0 && (p.X < FixedCols() || p.Y < FixedRows()); };
    if (fixedCell(hotCell_)) RepaintCellAt(hotCell_.X, hotCell_.Y);
    hotCell_ = {col, row};
    if (fixedCell(hotCell_)) RepaintCellAt(col, row);
}

void TExtStringGrid::SelectDrag(int x, int y, int col, int row) {
    (void)x;
    // 3. A row-select drag from the fixed column.
    if (hoverMode_ == 2 && mouseActions_.RowSelect && selectAnchorRow_ >= 0) {
        // The range runs from the anchor row to the pointer's row in either direction: anchor 5
        // and pointer on row 3 select rows 3 to 5, pointer on row 8 selects 5 to 8. Over the
        // header or the footers the range stays as it was.
        if (row >= FixedRows() && row < RowCount() - FixedFooters()) {
            const int to = std::max(FixedRows(), row);
            SetSelection({FixedCols(), std::min(selectAnchorRow_, to), ColCount() - 1, std::max(selectAnchorRow_, to)});
        }
        // Scrolls one row per mouse move, when the pointer is within 4 pixels of the bottom or
        // below it, or over row 0. The selection was set before the scroll, so it grows with the
        // next move.
        if (ClientHeight() - y <= 4 && TopRow() + VisibleRowCount() < RowCount())
            SetTopRow(TopRow() + 1);
        else if (row == 0 && TopRow() > FixedRows())
            SetTopRow(TopRow() - 1);
    }
    // 4. A column-select drag from the fixed row.
    if (hoverMode_ == 1 && mouseActions_.ColSelect && selectAnchorCol_ >= 0 && col >= 0) {
        // A pointer over the fixed columns counts as the first scrolling column, so the range
        // never takes in a fixed column.
        const int to = std::max(FixedCols(), col);
        SetSelection({std::min(selectAnchorCol_, to), FixedRows(), std::max(selectAnchorCol_, to), RowCount() - 1});
    }
}

void TExtStringGrid::HideMoveFeedback() {
    for (int d = 0; d < 4; ++d)
        if (ArrowWindow(d)) ArrowWindow(d)->hide();
    moveTargetCell_ = {-1, -1};
}

// Runs for each move of an enhanced drag: scroll if needed, find the target, place the two arrows
// at its border, then show and move the button that stands for the dragged cell. SizingIndex() is
// here the index of the column or row being moved.
void TExtStringGrid::EnhancedMoveFeedback(int x, int y) {
    const bool columns = State() == TGridState::gsColMoving;
    const int moving = SizingIndex();
    if (moving < 0) return;
    // Scrolling towards a pointer over the fixed cells or beyond the edge.
    if (columns) {
        // One column or row is scrolled per mouse move, and only while there is something left to
        // scroll to.
        const int drawX = MirrorX(x);
        if (drawX < FixedColsWidth() && LeftCol() > FixedCols())
            SetLeftCol(LeftCol() - 1);
        else if (drawX > ClientWidth() && LeftCol() + VisibleColCount() < ColCount())
            SetLeftCol(LeftCol() + 1);
    } else {
        if (y < FixedRowsHeight() && TopRow() > FixedRows())
            SetTopRow(TopRow() - 1);
        else if (y > ClientHeight() && TopRow() + VisibleRowCount() < RowCount())
            SetTopRow(TopRow() + 1);
    }
    // Asked after the scrolling, so the target is the cell now under the pointer.
    int tc = -1, tr = -1;
    MouseToCell(x, y, tc, tr);
    moveTargetCell_ = {tc, tr};
    const auto place = [&](int d, int px, int py) {
        TArrowWindow* a = ArrowWindow(d);
        // The arrows are placed in screen coordinates, which lets them stand outside the viewport,
        // as above the header or left of the rows.
        a->move(viewport()->mapToGlobal(QPoint(px, py)));
        a->show();
        a->raise();
    };
    if (columns) {
        // Over a fixed column or outside the cells the rectangle stays empty, which hides the
        // arrows below.
        const TRect h = tc >= FixedCols() ? CellDrawRect(tc, 0) : TRect{};
        if (h.Width() > 0) {
            // The border the column goes to, where it is shown.
            const int drawn = tc < moving ? h.Left : h.Left + ColWidths(tc);
            const int edge = MirrorRect({drawn, 0, drawn, 0}).Left;
            place(1, edge - 5, h.Top - 8);
            place(0, edge - 5, h.Bottom);
        } else {
            ArrowWindow(0)->hide();
            ArrowWindow(1)->hide();
        }
    } else {
        // A footer fixed to the last row is no target for a move, so the arrows go when the
        // pointer is on it.
        const bool footerRow = floatingFooter_.Visible() &&
                               floatingFooter_.FooterStyle() == TFooterStyle::fsFixedLastRow && tr == RowCount() - 1;
        const bool shown = tr >= FixedRows() && tr >= TopRow() && tr < RowCount() &&
                           data_.Rows.ViewPos(tr) < ClientHeight() && !footerRow;
        if (shown) {
            const int top = static_cast<int>(data_.Rows.ViewPos(tr));
            // The same rule as for columns: the top border when moving up, the bottom border when
            // moving down or staying on the row itself.
            const int edge = tr < moving ? top : top + RowHeights(tr);
            place(2, -10, edge - 5);
            place(3, ClientWidth(), edge - 5);
        } else {
            ArrowWindow(2)->hide();
            ArrowWindow(3)->hide();
        }
    }
    TPopupButton* button = PopupButton();
    // Caption, size and look are set once, when the drag first shows the button; later moves only
    // reposition it. A column shows its text in row 0, a row its text in display column 0.
    if (!button->isVisible()) {
        const int realCol = DisplayToRealCol(columns ? moving : 0);
        button->SetCaption(columns ? GetDisplayText(realCol, 0) : GetDisplayText(realCol, moving));
        button->resize(std::max(1, columns ? ColWidths(moving) : ColWidths(0)),
                       std::max(1, columns ? RowHeights(0) : RowHeights(moving)));
        ApplyDragButtonLook(button);
        button->setEnabled(true);
        button->show();
        if (QWidget* parent = parentWidget()) parent->setFocus();
        // Marks the feedback as running. ApplyMouseCursor, WmRButtonUp and WmCancelMode rely on
        // it, and EndEnhancedMove takes it back.
        dragCursorShown_ = true;
    }
    // Subtracting pressOffset_ keeps the button at the same offset from the pointer throughout the
    // drag.
    button->move(viewport()->mapToGlobal(QPoint(x - pressOffset_.X, y - pressOffset_.Y)));
    button->raise();
}

void TExtStringGrid::ApplyDragButtonLook(TPopupButton* button) {
    // Only these two looks pass on the gradient of the fixed cells; the others get clNone for both
    // ends.
    const bool gradient = Look() == TGridLook::glStudio || Look() == TGridLook::glXP;
    button->GradFrom = gradient ? fixedGradFrom_ : clNone;
    button->GradTo = gradient ? fixedGradTo_ : clNone;
    button->ImageList = GridImages();
}

void TExtStringGrid::EndEnhancedMove(int x, int y) {
    (void)x, (void)y;
    // Both this flag and the grid state must be cleared before ApplyMouseCursor at the end, which
    // would otherwise choose the drag or sizing cursor again.
    dragCursorShown_ = false;
    PopupButton()->setEnabled(false);
    PopupButton()->hide();
    HideMoveFeedback();
    ResetGridState();
    ApplyMouseCursor(false, Qt::ArrowCursor);
}

void TExtStringGrid::WmCancelMode() {
    const bool moving = State() == TGridState::gsColMoving || State() == TGridState::gsRowMoving;
    // Without visible feedback there is nothing of the enhanced move to take down, so the cancel
    // does nothing here.
    if (dragCursorShown_ && moving && EnhRowColMove()) EndEnhancedMove(-1, -1);
}

// Finds what lies under the pointer, then compares it with the remembered anchor to raise the
// enter and exit events and repaint. special and shape are written only on a hit, so the caller
// must preset them. A col or row of -1 counts as no anchor and so ends the hover.
void TExtStringGrid::HoverAnchor(int col, int row, int x, int y, bool& special, Qt::CursorShape& shape) {
    std::string anchor;
    int index = -1;
    if (col >= 0 && row >= 0) {
        const std::string text = GetDisplayText(DisplayToRealCol(col), row);
        // Text that is not markup can still be an address as a whole. It changes the cursor but
        // records no anchor, so no anchor events follow from it.
        if (CellTextKind(text, EnableHTML()) != 1) {
            if (URLShow() && IsURLText(text)) {
                special = true;
                shape = AnchorShape();
            }
        } else {
            TMarkupRender m;
            // A hit that carries a ControlID belongs to a control in the markup and is not treated
            // as an anchor.
            if (HitMarkup(*this, col, row, text, x, y, m) && !m.HitAnchor.empty() && m.ControlID.empty()) {
                anchor = m.HitAnchor;
                index = m.AnchorUnderMouse;
                special = true;
                shape = AnchorShape();
            }
        }
    }
    const TPoint old = hoveredAnchorCell_;
    if (!anchor.empty()) {
        // Worked out before the fields are overwritten. It also compares the index, so going
        // between two anchors with the same target in one cell repaints the cell although
        // OnAnchorEnter is not raised again.
        const bool moved = old.X != col || old.Y != row || index != hoveredAnchorIndex_;
        hoveredAnchorIndex_ = index;
        hoveredAnchorCell_ = {col, row};
        if (anchor != hoveredAnchor_) {
            if (OnAnchorEnter) OnAnchorEnter(this, row, col, anchor);
            hoveredAnchor_ = anchor;
        }
        if (moved) {
            if (old.X >= 0 && (old.X != col || old.Y != row)) RepaintCellAt(old.X, old.Y);
            RepaintCellAt(col, row);
        }
    } else if (!hoveredAnchor_.empty()) {
        // The text is copied and the hover state cleared before OnAnchorExit runs, so a handler
        // that causes painting finds no hovered anchor. old still holds the cell for the event and
        // the repaint.
        const std::string left = hoveredAnchor_;
        hoveredAnchor_.clear();
        hoveredAnchorIndex_ = -1;
        hoveredAnchorCell_ = {-1, -1};
        if (OnAnchorExit) OnAnchorExit(this, old.Y, old.X, left);
        if (old.X >= 0) RepaintCellAt(old.X, old.Y);
    }
}

// Starts from the cell as drawn, takes off the offsets and the graphic's space, and mirrors last,
// so the result fits unmirrored pointer coordinates. With Left 10, dx 3 and a graphic 16 wide
// before the text, the text starts at 29.
TRect TExtStringGrid::MarkupHitRect(int col, int row, int dx, int dy) {
    const TRect d = CellDrawRect(col, row);
    const int margin = UseRightToLeftAlignment() ? XYOffsetX() : 0;
    TRect r{d.Left + dx, d.Top + dy, d.Right - margin, d.Bottom};
    const TGraphicLayout g = GetCellGraphicLayout(DisplayToRealCol(col), row);
    if (g.Graphic) {
        if (g.HAlign == TCellHAlign::haBeforeText) r.Left += g.Width;
        if (g.HAlign == TCellHAlign::haAfterText) r.Right -= g.Width;
        if (g.VAlign == TCellVAlign::vaAboveText) r.Top += g.Height;
        if (g.VAlign == TCellVAlign::vaUnderText) r.Bottom -= g.Height;
    }
    return MirrorRect(r);
}

// Passes the pointer on to the painting of a cell only if that cell is pressed or hovered; for
// other cells m stays as it was, so they show no hover or pressed state.
void TExtStringGrid::AnchorStateFor(int col, int row, TMarkupRender& m) const {
    const bool pressed = (anchorPressed_ && anchorCell_.X == col && anchorCell_.Y == row) ||
                         (pressedFormButton_.X == col && pressedFormButton_.Y == row);
    const bool hovered = hoveredAnchorCell_.X == col && hoveredAnchorCell_.Y == row;
    if (!pressed && !hovered) return;
    m.MouseX = lastMouse_.X;
    m.MouseY = lastMouse_.Y;
    if (hovered) m.HoverAnchor = hoveredAnchorIndex_;
    // The cell may still be recorded as pressed after the button is up, so leftDown_ is asked as
    // well.
    m.MouseDown = pressed && leftDown_;
}

void TExtStringGrid::ShowSizingHint(int x, int y) {
    std::string text;
    TRect cell;
    // The sized cell lies in the row (column) of the press.
    const int row = std::max(0, pressCell_.Y), col = std::max(0, pressCell_.X);
    if (fixedColSized_ >= 0) {
        // Fixed columns do not scroll, so the left edge is the sum of the widths before it. With
        // column 0 at 20 pixels and the line at 95, column 1 shows cw=75.
        int left = 0;
        for (int c = 0; c < fixedColSized_; ++c) left += ColWidths(c);
        text = "cw=<b>" + std::to_string(std::max(0, MirrorX(sizingLineX_) - left)) + "</b>";
        cell = CellRect(fixedColSized_, row);
    } else if (State() == TGridState::gsColSizing) {
        // Without a valid index the last column is taken as the sized one.
        const int sized = SizingIndex() >= 0 ? SizingIndex() : ColCount() - 1;
        const int left = static_cast<int>(data_.Cols.ViewPos(sized));
        // SizingOffset() makes up for the distance between pointer and border: left edge 100,
        // pointer at 157 and offset 3 give cw=60. Dragging past the left edge shows 0, not a
        // negative width. Row heights below work the same way.
        text = "cw=<b>" + std::to_string(std::max(0, MirrorX(x) + SizingOffset() - left)) + "</b>";
        cell = CellRect(sized, row);
    } else if (State() == TGridState::gsRowSizing) {
        const int sized = SizingIndex() >= 0 ? SizingIndex() : RowCount() - 1;
        const int top = static_cast<int>(data_.Rows.ViewPos(sized));
        text = "rh=<b>" + std::to_string(std::max(0, y + SizingOffset() - top)) + "</b>";
        cell = CellRect(col, sized);
    } else {
        return;
    }
    // Created at the first sizing and reused after that; ReleaseSizingHint just hides it.
    if (!sizingHint_) sizingHint_ = new THTMLHintWindow(this);
    sizingHint_->Font = Font();
    sizingHint_->Color = HintColor();
    TRect rect = sizingHint_->CalcHintRect(200, text);
    const QPoint at = viewport()->mapToGlobal(QPoint(cell.Left, cell.Top));
    // Right and Bottom of the calculated rectangle serve as width and height, and the hint goes to
    // the top left corner of the sized cell on the screen.
    rect = {at.x(), at.y(), at.x() + rect.Right, at.y() + rect.Bottom};
    sizingHint_->ActivateHint(rect, text);
    sizingHintShown_ = true;
}

void TExtStringGrid::ReleaseSizingHint() {
    if (sizingHint_) sizingHint_->hide();
    sizingHintShown_ = false;
}

// Only moves the remembered position and invalidates a strip 3 pixels wide at the old and the new
// place; paintEvent does the drawing. A value of -1 removes the line, and an unchanged position
// costs no repaint.
void TExtStringGrid::DrawSizingLine(int x) {
    if (x == sizingLineX_) return;
    const int h = ClientHeight();
    if (sizingLineX_ >= 0) InvalidateRect({sizingLineX_ - 1, 0, sizingLineX_ + 2, h});
    sizingLineX_ = x;
    if (x >= 0) InvalidateRect({x - 1, 0, x + 2, h});
}

// The same scheme as DrawSizingLine, with a strip across the client width.
void TExtStringGrid::DrawRowSizingLine(int y) {
    if (y == sizingLineY_) return;
    const int w = ClientWidth();
    if (sizingLineY_ >= 0) InvalidateRect({0, sizingLineY_ - 1, w, sizingLineY_ + 2});
    sizingLineY_ = y;
    if (y >= 0) InvalidateRect({0, y - 1, w, y + 2});
}

void TExtStringGrid::paintEvent(QPaintEvent* event) {
    // The base grid paints first, so the dotted lines lie over the cells.
    TBaseGrid::paintEvent(event);
    if ((sizingLineX_ < 0 && sizingLineY_ < 0) || updateCount_ > 0) return;
    QPainter painter(viewport());
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    if (sizingLineX_ >= 0) {
        // Down to the larger of the window's height and the bottom of the last row.
        const int last = RowCount() > 0 ? static_cast<int>(data_.Rows.ViewPos(RowCount() - 1)) + RowHeights(RowCount() - 1) : 0;
        painter.drawLine(sizingLineX_, 0, sizingLineX_, std::max(ClientHeight(), last));
    }
    if (sizingLineY_ >= 0) painter.drawLine(0, sizingLineY_, ClientWidth(), sizingLineY_);
}

// The steps share the cell hit at the start. Sizing, hover mode and anchor are settled before
// ApplyMouseCursor runs near the end, so the cursor is chosen once from the final state. A drag
// start in step 7 ends the method early.
void TExtStringGrid::MouseMove(TShiftState shift, int x, int y) {
    lastMouse_ = {x, y};
    // SelectDrag and the base grid can both change the selection, so it is compared with this copy
    // at the end and reported once.
    const TGridRect selectionBefore = Selection();
    const bool left = (shift & ssLeft) != 0;
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    bool special = false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    // 1. A range dragged ends the editing that RangeSelectAndEdit switched on.
    if (rangeEditing_ && mouseActions_.RangeSelectAndEdit && left && State() == TGridState::gsSelecting &&
        (Options() & goEditing) && (c != Col() || r != Row())) {
        rangeEditing_ = false;
        SetOptions(Options() & ~goEditing);
    }
    // 2. Hot tracking.
    if (Look() == TGridLook::glListView) HotTrack(c, r);
    // 3. and 4. Row and column select drags.
    if (left) SelectDrag(x, y, c, r);
    // 5. Fixed-column sizing.
    if (fixedColSized_ >= 0) {
        DrawSizingLine(x);
    } else if (!left) {
        // Looked up afresh on each move without the left button, so it is already known when a
        // press comes.
        fixedColToSize_ = -1;
        if (c >= 0 && r >= 0 && mouseActions_.SizeFixedCol) {
            for (int i = 0; i < FixedCols(); ++i) {
                // The right edge as the cell is painted in the pointer's row.
                const TRect fixedCell = CellDrawRect(i, r);
                // Within 2 pixels on either side counts as on the edge: for Right 60 that is 58 to
                // 62. The first matching column wins.
                if (fixedCell.Width() > 0 && std::abs(MirrorX(x) - fixedCell.Right) < 3) {
                    fixedColToSize_ = i;
                    break;
                }
            }
        }
        fixedColSizing_ = fixedColToSize_ >= 0;
    }
    // 6. The selection resizer.
    const bool onResizer = OnSelectionResizer(x, y);
    // 7. The drag start.
    if (oleDragArmed_ && left && c >= 0 && r >= 0 && OleDragStart(x, y)) {
        if (!oleDragArmed_) {
            // The drag ran (or was refused): the press it came from is over.
            pendingClick_ = false;
            leftDown_ = false;
        }
        // The rest of the move is skipped whether or not the drag is still armed, so the base grid
        // does not treat it as a selection drag.
        return;
    }
    // 8. Sizing and moving.
    if (State() == TGridState::gsColSizing && SizingIndex() >= 0) {
        // The first move of a sizing records the column and its starting width; later moves must
        // not overwrite them. Rows do the same below.
        if (!ColSizing) {
            ColSizing = true;
            SizedCol = SizingIndex();
            SizedColStartWidth = ColWidths(SizedCol);
        }
        DrawSizingLine(x);
    } else if (State() == TGridState::gsRowSizing && SizingIndex() >= 0) {
        if (!RowSizing) {
            RowSizing = true;
            SizedRow = SizingIndex();
            SizedRowStartHeight = RowHeights(SizedRow);
        }
        DrawRowSizingLine(y);
    }
    const bool moving = State() == TGridState::gsColMoving || State() == TGridState::gsRowMoving;
    if (moving) {
        // The handlers are asked on every move of the drag, not just at its start, so a refusal
        // can also end a move already under way. If its feedback is shown, EndEnhancedMove has to
        // hide the button and arrows; otherwise resetting the state is enough.
        bool allow = true;
        if (State() == TGridState::gsColMoving && OnColumnMove) OnColumnMove(this, SizingIndex(), allow);
        if (State() == TGridState::gsRowMoving && OnRowMove) OnRowMove(this, SizingIndex(), allow);
        if (!allow) {
            if (dragCursorShown_)
                EndEnhancedMove(x, y);
            else
                ResetGridState();
        } else if (EnhRowColMove() &&
                   (std::abs(x - pressPoint_.X) > EnhancedMoveSlack || std::abs(y - pressPoint_.Y) > EnhancedMoveSlack)) {
            EnhancedMoveFeedback(x, y);
        }
    }
    // 9. The hover modes.
    if (!left && fixedColSized_ < 0) {
        // 5 is the selection resizer, 3 the corner, 1 a column header, 2 a row header and 0 none.
        // The mode is not changed while the left button is down, because SelectDrag goes by the
        // mode the drag began with.
        int mode = 0;
        if (onResizer) {
            mode = 5;
        } else if (c >= 0 && r >= 0) {
            const TRect cr = CellRect(c, r);
            // Within 4 pixels of a border the pointer belongs to column or row sizing, so the
            // column and row select modes hold back there. A node glyph in column 0 also keeps its
            // own click.
            const bool onBorder =
                (r < FixedRows() && (Options() & goColSizing) && (x - cr.Left < 4 || cr.Right - x < 4)) ||
                (c < FixedCols() && (Options() & goRowSizing) && (y - cr.Top < 4 || cr.Bottom - y < 4));
            if (c < FixedCols() && r < FixedRows() && mouseActions_.AllSelect)
                mode = 3;
            else if (r < FixedRows() && c >= FixedCols() && mouseActions_.ColSelect && !onBorder)
                mode = 1;
            else if (c < FixedCols() && r >= FixedRows() && mouseActions_.RowSelect && !onBorder &&
                     !(c == 0 && nodeCount_ > 0 && IsNodeRow(r) && IsOnNodeGlyph(r, x)))
                mode = 2;
        }
        if (mode != hoverMode_) SetHoverMode(mode);
    }
    // 10. Anchors and addresses.
    HoverAnchor(c, r, x, y, special, shape);
    // 12. The tool-tip hint of another cell goes.
    if (hintCell_.X >= 0 && (c != hintCell_.X || r != hintCell_.Y)) {
        HideCellHint();
        hintCell_ = {-1, -1};
    }
    // 13. The selection rectangle follows a range selection.
    if (State() == TGridState::gsSelecting && SelectionRectangle() && !(Selection() == lastDrawnSelection_)) {
        // The old range is repainted as well as the new one, since a shrinking selection leaves
        // cells that the new range does not cover. A negative Left means none was drawn yet.
        if (lastDrawnSelection_.Left >= 0) RepaintCellRange(lastDrawnSelection_);
        RepaintCellRange(Selection());
        lastDrawnSelection_ = Selection();
    }
    // 14. The base grid's movement; its cursor is replaced below.
    hoverModeByGrid_ = true;
    // Without the catch, an exception from the base grid or a handler it calls would leave
    // hoverModeByGrid_ raised for good.
    try {
        TBaseGrid::MouseMove(shift, x, y);
    } catch (...) {
        hoverModeByGrid_ = false;
        throw;
    }
    hoverModeByGrid_ = false;
    // The base grid may have scrolled sideways during the drag; the kept left column is put back
    // inside an update pair. Column and row moves are left out, as they need the scrolling.
    if (navigation_.KeepHorizScroll && keepScroll_ && left && !moving && keepLeftCol_ >= 0 && LeftCol() != keepLeftCol_) {
        BeginUpdateSilent();
        SetLeftCol(keepLeftCol_);
        EndUpdate();
    }
    // 15. Sizing hints.
    if (HintShowSizing() &&
        (State() == TGridState::gsColSizing || State() == TGridState::gsRowSizing || fixedColSized_ >= 0))
        ShowSizingHint(x, y);
    // 11. The user cursor where no cursor of the grid's own applies.
    ApplyMouseCursor(special, shape);
    // 16. The move's feedback shows at once.
    if (EnhRowColMove() && updateCount_ == 0) viewport()->repaint();
    if (!(Selection() == selectionBefore)) {
        const TGridRect& s = Selection();
        SelectionChanged(s.Left, s.Top, s.Right, s.Bottom);
    }
}

// The hint is hidden in every look; the rest concerns the hot cell, which only glListView has.
void TExtStringGrid::CMMouseLeave() {
    HideCellHint();
    if (Look() != TGridLook::glListView || hotCell_.X < 0) return;
    const TPoint hot = hotCell_;
    // Cleared before the repaint, so the cell is painted without its hot look; the copy above
    // still tells which cell that was.
    hotCell_ = {-1, -1};
    if (hot.Y >= 0 && (hot.X < FixedCols() || hot.Y < FixedRows())) RepaintCellAt(hot.X, hot.Y);
}

}  // namespace components
