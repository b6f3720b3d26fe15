// TExtStringGrid: the cell-selection rules, the disjunct selection flags, repainting parts of the
// grid, scrolling a cell into view, the automatic row insertion and
// removal, column stretching and the per-cell accessors.

#include <algorithm>
#include <stdexcept>

#include "../EsgHTMLE.h"
#include "../ExtUtil.h"
#include "../text1252.h"
#include "ExtGrid.h"

namespace components {

namespace {

// Both bounds are included.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
// CellRect results are tested with this throughout; an empty rectangle is taken to mean that the
// cell is not in view.
bool IsEmpty(const TRect& r) { return r.Width() <= 0 || r.Height() <= 0; }

}  // namespace

// ---- the cell-selection rules ----

bool TExtStringGrid::SelectCell(int c, int r) {
    // 1. The floating footer.
    if (floatingFooter_.Visible()) {
        // The line lies two pixels below the upper edge of the footer. With a client height of 300
        // and a footer of 22 it is 280, so a cell ending at 285 is partly covered and the grid
        // scrolls by one row.
        const int line = ClientHeight() - floatingFooter_.FooterHeight() + 2;
        const TRect cell = CellRect(c, r);
        if (floatingFooter_.FooterStyle() == TFooterStyle::fsFixedLastRow) {
            // The last row is the footer itself and cannot become current.
            if (r == RowCount() - 1) return false;
            if (!IsEmpty(cell) && cell.Bottom > line && r < RowCount() - 1) SetTopRow(TopRow() + 1);
        } else {
            // The preview styles show the current row: the panel follows every move.
            InvalidateFooterPanel();
            if (!IsEmpty(cell) && cell.Bottom > line && r < RowCount()) SetTopRow(TopRow() + 1);
        }
    }
    // 2.
    if (c < 0 || r < 0) return false;
    // 3. The changing events.
    const int oldCol = Col(), oldRow = Row();
    // The three events share this variable, so a handler that runs later can see and change the
    // answer of an earlier one. It is tested once, after all of them.
    bool allow = true;
    if (r != oldRow && OnRowChanging) OnRowChanging(this, oldRow, r, allow);
    if (c != oldCol && OnColChanging) OnColChanging(this, oldCol, c, allow);
    if ((r != oldRow || c != oldCol) && OnCellChanging && !suppressCellChanging_)
        OnCellChanging(this, oldRow, oldCol, r, c, allow);
    // 4.
    if (!allow) return false;
    // With nodes present, column 0 is closed to the cursor unless whole rows are selected.
    if (c == 0 && nodeCount_ > 0 && !(Options() & goRowSelect)) return false;
    // 5.
    const TGridRect oldSel = Selection();
    // Raw text, control and editability are asked by real column, while the base grid and the
    // events work with the display column c.
    const int realCol = DisplayToRealCol(c);
    std::string startText = GetRawCell(realCol, r);
    // Taken before the editor may be closed below, since the focus can change with that.
    const bool editorFocus = InplaceEditor() && InplaceEditor()->hasFocus();
    // 6. The per-cell editing switch.
    if (IsControlCell(realCol, r)) {
        bool canEdit = true;
        GetCellEditable(realCol, r, canEdit);
        editingSwitchedOff_ = false;
        if (!(Options() & goEditing) && canEdit) {
            editingSwitchedByGrid_ = true;
            SetOptions(Options() | goEditing);
        }
    } else {
        // A set editingSwitchedOff_ means an earlier cell made the grid turn editing off. It
        // counts as editing being on, so one read-only cell does not lock the cells visited after
        // it.
        bool canEdit = (Options() & goEditing) || editingSwitchedOff_;
        GetCellEditable(realCol, r, canEdit);
        if (canEdit) {
            editingSwitchedOff_ = false;
            if (!(Options() & goEditing)) {
                editingSwitchedByGrid_ = true;
                if (!Editing()) GridRememberEditCell();
                SetOptions(Options() | goEditing);
            }
            if (Editing()) {
                CloseInplaceEditor();
                // The text is read again because closing the editor may have changed the cell.
                startText = GetRawCell(realCol, r);
            }
        } else {
            if (Editing()) {
                CloseInplaceEditor();
                startText = GetRawCell(realCol, r);
            }
            if (Options() & goEditing) {
                // Records that the grid has cleared goEditing for this cell, so the next editable
                // cell can set it again.
                editingSwitchedOff_ = true;
                editingSwitchedByGrid_ = true;
                SetOptions(Options() & ~goEditing);
            }
        }
    }
    // 7. An edit open in an editor without the focus is checked before the cell is left.
    bool result = false;
    if (!Editing() || editorFocus)
        result = !DrawAsFixedCell(c, r) && TBaseGrid::SelectCell(c, r);
    else
        result = GridValidateOpenEdit(oldCol, oldRow) && TBaseGrid::SelectCell(c, r);
    // 8. to 10. The decorations that follow the current cell.
    if (!RowIndicator().isNull() && FixedCols() > 0) {
        RepaintCellAt(0, oldRow);
        RepaintCellAt(0, r);
    }
    if (ActiveCellShow()) {
        RepaintActiveHeaders(oldCol, oldRow, r, c);
        // The selection can start away from the old cursor in both directions. Its headers are
        // then others than those just repainted and need a call of their own.
        if (oldSel.Left != oldCol && oldSel.Top != oldRow) RepaintActiveHeaders(oldSel.Left, oldSel.Top, r, c);
    }
    if (SelectionRectangle()) RepaintRange(Selection());
    // 11.
    if (r != lastUpdateRow_ && OnRowUpdate && updateCount_ == 0) {
        // The handler gets the previously reported row, so lastUpdateRow_ is updated only after
        // the call. During an update nothing is recorded, and the change is reported by a later
        // selection.
        OnRowUpdate(this, lastUpdateRow_, r);
        lastUpdateRow_ = r;
    }
    // 12. The text an edit of the new cell starts from. An edit that stays open (its text refused,
    // or the same cell selected again) keeps its own, which Esc puts back.
    if (!(Editing() || EditorMode()) || (result && (c != oldCol || r != oldRow))) editStartText_ = startText;
    return result;
}

// ---- the selection flags ----

void TExtStringGrid::EnsureRowFlag(int index) {
    // An index of 6 needs 7 entries; those added start unset, and the list never shrinks here.
    if (index >= static_cast<int>(rowSelectFlags_.size())) rowSelectFlags_.resize(static_cast<std::size_t>(index) + 1, 0);
}

void TExtStringGrid::EnsureColFlag(int index) {
    if (index >= static_cast<int>(colSelectFlags_.size())) colSelectFlags_.resize(static_cast<std::size_t>(index) + 1, 0);
}

bool TExtStringGrid::GetRowSelected(int realRow) {
    // The index is a real row, so hidden rows count towards the valid range.
    if (realRow < 0 || realRow >= RowCount() + GetHiddenRowCount()) throw EExtGridError("Invalid row accessed");
    // Reading a flag also extends the list, which makes the access below valid.
    EnsureRowFlag(realRow);
    return rowSelectFlags_[static_cast<std::size_t>(realRow)] != 0;
}

void TExtStringGrid::SetRowSelected(int realRow, bool value) {
    if (realRow < 0 || realRow >= RowCount() + GetHiddenRowCount()) throw EExtGridError("Invalid row accessed");
    EnsureRowFlag(realRow);
    int32_t& flag = rowSelectFlags_[static_cast<std::size_t>(realRow)];
    // An unchanged flag returns early and saves the repaint.
    if ((flag != 0) == value) return;
    flag = value ? 1 : 0;
    // The flag index is a real row only under persistent selection; otherwise it already is the
    // display row.
    RepaintRow(mouseActions_.RowSelectPersistent ? RealToDisplayRow(realRow) : realRow);
}

bool TExtStringGrid::GetColSelected(int col) {
    if (col < 0 || col >= ColCount()) throw EExtGridError("Invalid column accessed");
    EnsureColFlag(col);
    return colSelectFlags_[static_cast<std::size_t>(col)] != 0;
}

void TExtStringGrid::SetColSelected(int col, bool value) {
    if (col < 0 || col >= ColCount()) throw EExtGridError("Invalid column accessed");
    EnsureColFlag(col);
    int32_t& flag = colSelectFlags_[static_cast<std::size_t>(col)];
    if ((flag != 0) == value) return;
    flag = value ? 1 : 0;
    RepaintCol(col);
}

// Copies the selection rectangle into the row flags, fixed rows excepted. With all set, rows
// outside it are cleared; otherwise they keep their flags. For a selection of rows 3 to 5 and a
// flag on row 8, the flag is cleared in the first case and kept in the second.
void TExtStringGrid::SelectionToRowFlags(bool all) {
    const TGridRect& s = Selection();
    for (int r = FixedRows(); r < RowCount(); ++r) {
        const bool inSel = InRange(r, s.Top, s.Bottom);
        if (!all && !inSel) continue;
        const int i = RowFlagIndex(r);
        if (i < 0) continue;
        EnsureRowFlag(i);
        rowSelectFlags_[static_cast<std::size_t>(i)] = inSel ? 1 : 0;
    }
}

// Works like SelectionToRowFlags, but columns need no index mapping: the flags are kept by the
// column index as it stands.
void TExtStringGrid::SelectionToColFlags(bool all) {
    const TGridRect& s = Selection();
    for (int c = FixedCols(); c < ColCount(); ++c) {
        const bool inSel = InRange(c, s.Left, s.Right);
        if (!all && !inSel) continue;
        EnsureColFlag(c);
        colSelectFlags_[static_cast<std::size_t>(c)] = inSel ? 1 : 0;
    }
}

// ---- repainting ----

void TExtStringGrid::RepaintCellAt(int col, int row) { InvalidateCell(col, row); }

void TExtStringGrid::RepaintRow(int row) {
    const TRect first = CellRect(0, row);
    // The cell in column 0 may be out of view while the row is visible, so the first scrolled
    // column is tried as well. If both are empty the row is not shown.
    if (IsEmpty(first) && IsEmpty(CellRect(LeftCol(), row))) return;
    const TRect any = IsEmpty(first) ? CellRect(LeftCol(), row) : first;
    InvalidateRect({0, any.Top, ClientWidth(), any.Bottom});
}

void TExtStringGrid::RepaintCol(int col) {
    const TRect first = CellRect(col, 0);
    // The same fallback for a column: if the cell in row 0 is not visible, the top scrolled row
    // supplies the left and right edges.
    const TRect any = IsEmpty(first) ? CellRect(col, TopRow()) : first;
    if (IsEmpty(any)) return;
    InvalidateRect({any.Left, 0, any.Right, ClientHeight()});
}

void TExtStringGrid::RepaintRange(const TGridRect& range) {
    if (range.Left < 0 || range.Top < 0 || range.Right < 0 || range.Bottom < 0) return;
    const TRect a = CellRect(range.Left, range.Top), b = CellRect(range.Right, range.Bottom);
    // With a corner out of view the two rectangles cannot describe the range, so the whole grid is
    // repainted.
    if (IsEmpty(a) || IsEmpty(b)) {
        InvalidateGrid();
        return;
    }
    InvalidateRect({std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)});
}

void TExtStringGrid::RepaintCellRange(const TGridRect& range) {
    const TRect a = CellRect(range.Left, range.Top), b = CellRect(range.Right, range.Bottom);
    InvalidateRect({std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)});
}

void TExtStringGrid::RepaintSelectedRows() {
    for (std::size_t i = 0; i < rowSelectFlags_.size(); ++i)
        if (rowSelectFlags_[i] != 0) RepaintRow(RealToDisplayRow(static_cast<int>(i)));
}

void TExtStringGrid::RepaintSelectedCols() {
    for (std::size_t i = 0; i < colSelectFlags_.size(); ++i)
        if (colSelectFlags_[i] != 0) RepaintCol(static_cast<int>(i));
}

// Mind the order of the arguments: the old cell is given as column and row, the new one as row and
// column.
void TExtStringGrid::RepaintActiveHeaders(int oldCol, int oldRow, int newRow, int newCol) {
    RepaintCellAt(oldCol, 0);
    RepaintCellAt(0, oldRow);
    RepaintCellAt(newCol, 0);
    RepaintCellAt(0, newRow);
}

// ---- scrolling a cell into view ----

void TExtStringGrid::ScrollCellIntoView(int c, int r) {
    // An index outside the grid is ignored without an error.
    if (c >= ColCount() || r >= RowCount() || c < 0 || r < 0) return;
    const int visCols = VisibleColCount(), visRows = VisibleRowCount();
    int left = LeftCol(), top = TopRow();
    if (c < LeftCol() || c >= LeftCol() + visCols) {
        SetCol(c);
        left = std::max(FixedCols(), c - visCols / 2);
    }
    if (r < TopRow() || r >= TopRow() + visRows) {
        GridRowNotify(r);
        // The row is placed near the middle: with 10 visible rows, row 50 gives a top row of 45.
        top = std::max(FixedRows(), r - visRows / 2);
    }
    left = std::max(FixedCols(), std::min(left, ColCount() - visCols + FixedCols()));
    // Keeps the last page filled. With 52 rows, 10 visible and 1 fixed, the top may be at most 43,
    // so the 45 from above becomes 43. The outer maximum keeps it below the fixed rows.
    top = std::max(FixedRows(), std::min(top, RowCount() - visRows + FixedRows()));
    SetLeftCol(left);
    SetTopRow(top);
}

// ---- automatic row insertion and removal ----

void TExtStringGrid::AutoInsertRow(int row) {
    InsertRows(row, 1);
    // The event comes after the insertion, so the handler can already fill the new row.
    if (OnAutoInsertRow) OnAutoInsertRow(this, row);
}

void TExtStringGrid::AutoDeleteRow(int row) {
    // The last body row is only emptied, so the grid keeps a row to type into, unless
    // FixedRowAlways is set. With 3 rows, 1 fixed and 1 footer, the difference is 1 and the row is
    // cleared.
    if (RowCount() - FixedRows() - FixedFooters() == 1 && !FixedRowAlways())
        ClearRows(row, 1);
    else
        RemoveRows(row, 1);
    if (OnAutoDeleteRow) OnAutoDeleteRow(this, row);
}

void TExtStringGrid::SelectionChanged(int left, int top, int right, int bottom) {
    if (OnSelectionChanged) OnSelectionChanged(this, left, top, right, bottom);
}

// ---- column stretching ----

void TExtStringGrid::StretchColumn(int s) {
    if (destroying_) return;
    if (s < -1 || s >= ColCount()) throw std::runtime_error("Stretch column index out of range");
    if (ColCount() == 0 || !columnSize_.Stretch()) return;
    // An index of -1 stands for the last column.
    if (s == -1) s = ColCount() - 1;
    // Changing a width can lead back to ApplyColumnStretch, which does nothing while this is
    // false.
    stretchIdle_ = false;
    const int client = ClientWidth();
    if (ColCount() == 1) {
        SetColWidths(0, client);
    } else {
        int others = 0;
        for (int c = 0; c < ColCount(); ++c)
            if (c != s) others += ColWidths(c);
        if (others >= client) {
            // The others already fill the width, so nothing is left to stretch into. The column
            // gets its default width, but only while the grid is not scrolled sideways.
            if (LeftCol() == FixedCols()) SetColWidths(s, DefaultColWidth());
        } else {
            // One pixel is left free: with a client width of 400 and 250 taken by the others, the
            // column becomes 149 wide.
            SetColWidths(s, client - others - 1);
        }
    }
    stretchIdle_ = true;
    if (floatingFooter_.Visible()) FooterPanelShow(true, floatingFooter_.FooterHeight() - 1);
}

void TExtStringGrid::ApplyColumnStretch() {
    // From the settings and the size reaction a stale index stretches nothing.
    const int s = columnSize_.StretchColumn;
    if (s < -1 || s >= ColCount() || !stretchIdle_) return;
    StretchColumn(s);
}

// ---- per-cell accessors ----

std::string TExtStringGrid::GetPlainCellText(int col, int row) { return MarkupToPlainText(GetDisplayText(col, row)); }

TColor TExtStringGrid::GetCellBrushColor(int col, int row) {
    // This lookup gives null for a cell without a record, so asking for a colour does not create
    // one.
    const TCellProperties* p = model_.CellProperties(col, row);
    return p ? p->BrushColor() : clNone;
}

void TExtStringGrid::SetCellBrushColor(int col, int row, TColor color) {
    GetCellProperties(col, row)->SetBrushColor(color);
    // The record is found by real column, but the repaint needs the display column.
    RepaintCellAt(RealToDisplayCol(col), row);
}

void TExtStringGrid::SetCellBrushColorTo(int col, int row, TColor color) {
    GetCellProperties(col, row)->SetBrushColorTo(color);
    RepaintCellAt(RealToDisplayCol(col), row);
}

void TExtStringGrid::SetCellFontColor(int col, int row, TColor color) {
    GetCellProperties(col, row)->FontColor = color;
    RepaintCellAt(RealToDisplayCol(col), row);
}

// Goes through GetCellProperties like the setters, not through the lookup that can return null.
bool TExtStringGrid::GetCellReadOnly(int col, int row) { return GetCellProperties(col, row)->ReadOnly; }

TObject* TExtStringGrid::GetCellControl(int col, int row) {
    const TCellProperties* p = model_.CellProperties(col, row);
    // Null means either that the cell has no record or that its record holds no control.
    return p ? p->Control : nullptr;
}

void TExtStringGrid::SetIntegralHeight(bool value) {
    integralHeight_ = value;
    const QRect g = geometry();
    // Setting the present bounds again passes them through SetBounds under the new setting.
    SetBounds(g.x(), g.y(), g.width(), g.height());
}

}  // namespace components
