// TExtStringGrid: hidden rows and columns, the saved selection and the header lists.

#include <algorithm>

#include "../ExtUtil.h"
#include "ExtGrid.h"

namespace components {

// Viewport coordinates are the ones MouseToCell works in here, so the global point is mapped to
// the viewport and not to the grid widget itself.
void TExtStringGrid::ScreenToCell(TPoint point, int& col, int& row) const {
    const QPoint client = viewport()->mapFromGlobal(QPoint(point.X, point.Y));
    MouseToCell(client.x(), client.y(), col, row);
}

// The operation gets the hidden-rows context and returns whether it changed anything; on false the
// grid is left as it was. On true the selection is corrected first, and DataReshaped runs last
// with the old sizes.
template <class F>
void TExtStringGrid::MoveWholeRows(F&& operation) {
    const int oldCols = ColCount(), oldRows = RowCount();
    // The current cell stays on its real row while that row is shown, else it keeps its place.
    const bool single = !selectionHidden_ && Selection().Left == Selection().Right &&
                        Selection().Top == Selection().Bottom && HasCurrentCell();
    // The real row has to be read before the operation, because hiding or restoring rows changes
    // which display row stands for which real row.
    const int realRow = DisplayToRealRow(Row());
    const int col = Col(), oldRow = Row();
    if (!operation(HiddenContext())) return;
    model_.DisplTextRowLimit = RowCount();
    if (single) {
        int row = IsRowHidden(realRow) ? oldRow : RealToDisplayRow(realRow);
        // With one fixed row and 7 rows left, a hidden current row that stood at 8 lands on 6, the
        // last row; a place above the body is raised to row 1.
        row = std::clamp(row, FixedRows(), RowCount() - 1);
        data_.Selection = {col, row, col, row};
        data_.Col = data_.AnchorCol = col;
        data_.Row = data_.AnchorRow = row;
    }
    DataReshaped(oldCols, oldRows);
}

void TExtStringGrid::HideRowRange(int first, int last) {
    MoveWholeRows([&](THiddenRowsContext ctx) { return components::HideRowRange(ctx, first, last); });
}

// The operation's result is compared with zero, so a list that hides nothing causes no reshaping.
void TExtStringGrid::HideRowList(const std::vector<int>& displayRows) {
    MoveWholeRows([&](THiddenRowsContext ctx) { return components::HideRowList(ctx, displayRows) > 0; });
}

void TExtStringGrid::RestoreRowRange(int first, int last) {
    MoveWholeRows([&](THiddenRowsContext ctx) { return components::RestoreRowRange(ctx, first, last) > 0; });
}

void TExtStringGrid::RestoreAllRows() {
    MoveWholeRows([&](THiddenRowsContext ctx) { return components::RestoreAllRows(ctx) > 0; });
}

// The selection is parked one past the last column and row, where no cell exists. It must be saved
// before that, as SetSelection replaces it.
void TExtStringGrid::HideSelection() {
    savedSelection_ = Selection();
    SetSelection({ColCount(), RowCount(), ColCount(), RowCount()});
    selectionHidden_ = true;
}

void TExtStringGrid::RestoreSelection() {
    selectionHidden_ = false;
    // The saved corner may lie outside the grid if rows or columns went away meanwhile; then the
    // first body cell is selected instead.
    if (savedSelection_.Top < RowCount() && savedSelection_.Left < ColCount()) {
        SetSelection(savedSelection_);
        return;
    }
    // When every column is fixed, FixedCols() would be one past the last column: with 2 fixed of
    // 2, index 2 does not exist, so 0 is used.
    const int col = FixedColAlways() && FixedCols() == ColCount() ? 0 : FixedCols();
    const int row = FixedRowAlways() && FixedRows() == RowCount() ? 0 : FixedRows();
    SetSelection({col, row, col, row});
}

void TExtStringGrid::SetColumnHeaders(const TStringList& value) {
    columnHeaders_.Assign(value);
    // Clearing comes first because the copy writes only as many cells as the list has entries:
    // with 5 columns and 3 headers, columns 3 and 4 end up blank instead of keeping old captions.
    if (FixedRows() > 0)
        for (int c = 0; c < ColCount(); ++c) SetCellText(c, 0, "");
    CopyColumnHeaders();
}

// Only the list is stored here; the cells of column 0 are written by CopyRowHeaders.
void TExtStringGrid::SetRowHeaders(const TStringList& value) {
    rowHeaders_.Assign(value);
}

// Without a fixed row, row 0 holds data, so nothing is written. The shorter of the list and the
// column count ends the loop.
void TExtStringGrid::CopyColumnHeaders() {
    if (FixedRows() <= 0) return;
    for (int i = 0; i < columnHeaders_.Count() && i < ColCount(); ++i)
        SetCellText(i, 0, BackslashNToCR(columnHeaders_.Strings(i)));
}

void TExtStringGrid::CopyRowHeaders() {
    if (FixedCols() <= 0) return;
    for (int i = 0; i < rowHeaders_.Count() && i < RowCount(); ++i)
        SetCellText(0, i, BackslashNToCR(rowHeaders_.Strings(i)));
}

}  // namespace components
