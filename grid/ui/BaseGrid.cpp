/*
 * Draws a string grid with merged cells, its own grid lines and an optional footer row, and keeps
 * the current cell on the base cell of a merged block. The drawing and lines of TStringGrid are
 * switched off; DrawCell paints background, lines and content itself, asking QueryCellAppearance,
 * DrawAsFixedCell and similar hooks that have neutral bodies here. Merge data and the paint
 * counter live in model_. Keyboard and wheel input goes through TStringGrid, after which
 * SnapToBaseCell corrects the position.
 */
#include "BaseGrid.h"

#include "ExtUtil.h"

namespace components {

TBaseGrid::TBaseGrid(QWidget* parent) : TStringGrid(parent) {
    // The qualified calls reach the base settings only; this class's own SetGridLineWidth would
    // store the 0 in gridLineWidth_, which DrawCell uses.
    TStringGrid::SetGridLineWidth(0);
    TStringGrid::SetDefaultDrawing(false);
    data_.Options |= goDrawFocusSelected;
}

TBaseGrid::~TBaseGrid() {
    // The undo component is detached first so that it does not keep a pointer to a destroyed grid.
    if (undoRedo_) undoRedo_->SetGrid(nullptr);
    model_.FreeAllCellProperties();
}

void TBaseGrid::SetDefaultDrawing(bool value) {
    // The wanted value is only remembered; the base stays off, or it would draw alongside
    // DrawCell.
    defaultDrawing_ = value;
    TStringGrid::SetDefaultDrawing(false);
}

void TBaseGrid::SetGridLineWidth(int value) {
    gridLineWidth_ = value;
    TStringGrid::SetGridLineWidth(0);
    InvalidateGrid();
}

void TBaseGrid::SetGridLineColor(TColor value) {
    gridLineColor_ = value;
    InvalidateGrid();
}

void TBaseGrid::SetUndoRedo(TExtGridUndoRedo* undo) {
    // The previous component lets go of the grid before the new one is attached. Null just
    // detaches, and setting the same component again skips the release.
    if (undoRedo_ && undoRedo_ != undo) undoRedo_->SetGrid(nullptr);
    undoRedo_ = undo;
    if (undo) undo->SetGrid(this);
}

void TBaseGrid::UndoRedoRemoved(TExtGridUndoRedo* undo) {
    // The comparison keeps a notice from an earlier component from cutting off the current one.
    if (undoRedo_ == undo) undoRedo_ = nullptr;
}

bool TBaseGrid::DrawAsFixedCell(int, int) { return false; }
int TBaseGrid::FirstColumnIndent(int) { return 0; }
bool TBaseGrid::OmitFirstColumnBottomLine() { return false; }

void TBaseGrid::DrawCellContent(TCanvas& canvas, int col, int row, TRect rect, TGridDrawState) {
    canvas.DrawText(GetDisplayText(col, row), rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void TBaseGrid::FooterRowTextChanged() {}

void TBaseGrid::FireGetDisplText(int col, int row, std::string& text) {
    if (OnGetDisplText) OnGetDisplText(this, col, row, text);
}

void TBaseGrid::FireGetDisplWideText(int col, int row, std::u16string& text) {
    if (OnGetDisplWideText) OnGetDisplWideText(this, col, row, text);
}

// Leaves every argument as passed, so the values DrawCell sets beforehand apply: no gradient, left
// and top alignment.
void TBaseGrid::QueryCellAppearance(int, int, TGridDrawState&, bool, bool, bool, TBrush&, TColor&, TFont&,
                                    TAlignment&, TVAlignment&, uint8_t&) {}

void TBaseGrid::MergeCellBlock(int col, int row, int colSpan, int rowSpan) {
    model_.MergeCellBlock(col, row, colSpan, rowSpan);
}

void TBaseGrid::SplitCellBlock(int col, int row) { model_.SplitCellBlock(col, row); }

// DrawCell uses the same unmirrored rectangle and leaves mirroring to the canvas, so the area to
// invalidate has to be mirrored here.
void TBaseGrid::RepaintCell(int col, int row) { InvalidateRect(MirrorRect(CellRectMerged(col, row))); }

void TBaseGrid::SnapToBaseCell() {
    if (!HasCellProperties(Col(), Row())) return;
    // The base is read before moving, because SetCol changes the cell that BaseCellOf would be
    // asked about. From (3, 4) in a block based at (2, 3) the path is (2, 4), then (2, 3).
    const TPoint b = BaseCellOf(Col(), Row());
    SetCol(b.X);
    SetRow(b.Y);
}

void TBaseGrid::ApplyMirroring() {
    // Outside a paint nothing is applied; SetCanvasMirroring then only stores the flag, and the
    // next Paint picks it up. Width 0 turns mirroring off.
    if (!Painting()) return;
    Canvas().SetMirrorWidth(mirrored_ || UseRightToLeftAlignment() ? ClientWidth() : 0);
}

void TBaseGrid::SetCanvasMirroring(bool mirrored) {
    mirrored_ = mirrored;
    ApplyMirroring();
}

void TBaseGrid::Paint() {
    ApplyMirroring();
    TStringGrid::Paint();
    // Raised after drawing, so all cells of one paint compare against the same value and their
    // stamps are out of date in the next.
    ++model_.PaintCounter;
}

void TBaseGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    TCanvas& cv = Canvas();
    // 1. The footer row is left to the floating footer.
    if (model_.FooterRow && row == RowCount() - 1) {
        cv.Brush.Color = Color();
        cv.Brush.Style = TBrushStyle::bsSolid;
        cv.Pen.Color = Color();
        cv.Rectangle(rect);
        return;
    }
    // 2. A covered cell draws its block through the base, once per paint.
    int bc = col, br = row;
    if (!ResolveBaseCell(col, row, bc, br)) {
        TCellProperties* base = model_.CellProperties(bc, br);
        if (!base || base->PaintStamp == model_.PaintCounter) return;
        // Stamped before the recursion, so the block's other covered cells return above during
        // this paint. The rect handed on is the covered cell's, but step 4 replaces it with that
        // of the whole block.
        base->PaintStamp = model_.PaintCounter;
        DrawCell(bc, br, rect, state);
        return;
    }
    // 3.
    if (DrawAsFixedCell(col, row)) {
        // From here on the cell takes the fixed line options and the gray pen, and
        // QueryCellAppearance does not see it as selected.
        state |= gdFixed;
        state &= static_cast<TGridDrawState>(~gdSelected);
    }
    // 4.
    TRect r = CellRectMerged(col, row);
    // 5. A block reaching under the fixed area stays off the fixed cells.
    const int fw = col >= FixedCols() ? FixedColsWidth() : 0;
    // Each limit is 0 when the cell itself is fixed on that axis, so it is not clipped there. With
    // 64 pixels of fixed columns, a block in scrolled columns whose left edge is at 0 is clipped
    // to start at 64.
    const int fh = row >= FixedRows() ? FixedRowsHeight() : 0;
    const bool clip = (col >= FixedCols() && FixedCols() > 0 && r.Left < fw) ||
                      (row >= FixedRows() && FixedRows() > 0 && r.Top < fh);
    if (clip) cv.SetClipRect({fw, fh, width(), height()});
    // 6.
    cv.Pen.Width = 1;
    // Set anew for every cell, because QueryCellAppearance gets the canvas font itself and may
    // change it.
    cv.Font = Font();
    // 7.
    TColor gradientTo = clNone;
    TAlignment hAlign = TAlignment::taLeftJustify;
    TVAlignment vAlign = TVAlignment::vtaTop;
    uint8_t spare = 0;
    QueryCellAppearance(col, row, state, false, true, true, cv.Brush, gradientTo, cv.Font, hAlign, vAlign, spare);
    // 8. Background.
    cv.Pen.Color = cv.Brush.Color;
    // The pen has the brush colour at this point, so the outline of the rectangle does not show.
    if (gradientTo == clNone)
        cv.Rectangle(r);
    else
        DrawGradient(cv, cv.Brush.Color, gradientTo, true, r, 64);
    // 9. Lines.
    int h;
    if (state & gdFixed) {
        cv.Pen.Color = clGray;
        cv.Pen.Width = 1;
        h = 1;
    } else {
        // With width 0 the pen keeps the background colour, so the lines traced in steps 11 and 12
        // do not take the grid line colour.
        if (gridLineWidth_ > 0) cv.Pen.Color = gridLineColor_;
        cv.Pen.Width = gridLineWidth_;
        // Half the width, rounded up, moves the line inside the cell: width 3 gives 2, so a right
        // edge at 100 has its line at 98.
        h = (gridLineWidth_ + 1) / 2;
    }
    // 10.
    if (col == 0 && row >= FixedRows()) r.Left += FirstColumnIndent(row);
    // The indent came off after the background was painted, so that strip is filled but gets
    // neither bottom line nor content.
    const TGridOptions o = Options();
    const bool fixed = state & gdFixed;
    // 11. Bottom line.
    if (!(col == 0 && OmitFirstColumnBottomLine()) &&
        (((o & goHorzLine) && !fixed) || ((o & goFixedHorzLine) && fixed))) {
        cv.MoveTo(r.Left - h + 1, r.Bottom - h);
        cv.LineTo(r.Right - h + 1, r.Bottom - h);
    }
    // 12. Right line.
    if (((o & goVertLine) && !fixed) || ((o & goFixedVertLine) && fixed)) {
        cv.MoveTo(r.Right - h, r.Bottom - h);
        cv.LineTo(r.Right - h, r.Top - h);
    }
    // 13. Inset.
    const int inset = fixed ? 1 : gridLineWidth_;
    // Keeps the content off the lines: with width 1, the corners (64, 24) and (128, 48) become
    // (65, 25) and (127, 47).
    r = {r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset};
    // 14.
    DrawCellContent(cv, col, row, r, state);
    // 15.
    if (clip) cv.RemoveClip();
}

bool TBaseGrid::SelectCell(int col, int row) {
    // Must come before the base call, while Col and Row still name the old cell. The new cell is
    // repainted even if the base refuses it.
    RepaintCell(Col(), Row());
    const bool result = TStringGrid::SelectCell(col, row);
    RepaintCell(col, row);
    return result;
}

// Puts the current cell on the edge of its block before TStringGrid handles the key, so that the
// step starts from there. Setting key to 0 withholds the key from the base.
void TBaseGrid::KeyDown(int& key, TShiftState shift) {
    TCellProperties* cur = model_.CellProperties(Col(), Row());
    TPoint b{Col(), Row()};
    const TCellProperties* base = nullptr;
    if (cur) {
        b = BaseCellOf(Col(), Row());
        base = model_.CellProperties(b.X, b.Y);
    }
    // A cell without properties counts as its own base, so it is not covered.
    const bool covered = cur && !(b == TPoint{Col(), Row()});
    switch (key) {
    case VK_NEXT:
        // True when the view already reaches the last row, which is the footer. With 20 rows, one
        // fixed, TopRow 11 and 9 visible, 9 + 11 - 1 = 19, and the cell goes to row 18, just above
        // the footer.
        if (VisibleRowCount() + TopRow() - FixedRows() == RowCount() - 1 && model_.FooterRow && RowCount() > 1) {
            SetRow(RowCount() - 2);
            key = 0;
        }
        break;
    case VK_RIGHT:
        // CellSpanX counts the columns beyond the base: base 2 with span 2 covers 2 to 4, so the
        // cell is put on 4 before the base handles the key. VK_DOWN does the same with rows.
        if (base && base->CellSpanX >= 0 && b.X + base->CellSpanX >= Col() && Col() < ColCount() - 1 &&
            b.X < ColCount() - 1)
            SetCol(b.X + base->CellSpanX);
        break;
    case VK_DOWN:
        if (base && base->CellSpanY >= 0 && b.Y + base->CellSpanY >= Row() && Row() < RowCount() - 1 &&
            b.Y < RowCount() - 1)
            SetRow(b.Y + base->CellSpanY);
        break;
    case VK_LEFT:
    case VK_UP:
        // Inside a block beyond its base the step ends on the base; from a base it leaves the block.
        if (covered) {
            SetCol(b.X);
            SetRow(b.Y);
            key = 0;
        }
        break;
    default:
        break;
    }
    TStringGrid::KeyDown(key, shift);
    // The step may have ended on a covered cell of another block.
    SnapToBaseCell();
}

bool TBaseGrid::DoMouseWheelDown(TShiftState shift, int x, int y) {
    const bool result = TStringGrid::DoMouseWheelDown(shift, x, y);
    // With TopRow 1 and 9 visible rows, a current row 11 gives 9 < 10 and scrolls one row further;
    // the footer row itself does not trigger this.
    if (VisibleRowCount() < Row() - TopRow() && Row() < RowCount() - 1 && model_.FooterRow) SetTopRow(TopRow() + 1);
    SnapToBaseCell();
    return result;
}

bool TBaseGrid::DoMouseWheelUp(TShiftState shift, int x, int y) {
    const bool result = TStringGrid::DoMouseWheelUp(shift, x, y);
    SnapToBaseCell();
    return result;
}

// Repaints merged blocks in the fixed columns and rows after scrolling. The inclusive upper bound
// takes in one entry past the visible count: TopRow 3 with 5 visible covers rows 3 to 8.
void TBaseGrid::TopLeftChanged() {
    TStringGrid::TopLeftChanged();
    if (FixedCols() > 0)
        for (int c = 0; c < FixedCols(); ++c)
            for (int r = TopRow(); r <= TopRow() + VisibleRowCount(); ++r)
                if (InMergedBlock(c, r)) RepaintCell(c, r);
    if (FixedRows() > 0)
        for (int r = 0; r < FixedRows(); ++r)
            for (int c = LeftCol(); c <= LeftCol() + VisibleColCount(); ++c)
                if (InMergedBlock(c, r)) RepaintCell(c, r);
}

}  // namespace components

#include "moc_BaseGrid.cpp"
