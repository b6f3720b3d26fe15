// TExtStringGrid: hidden rows and columns, the saved selection, the header lists and the row and
// column operations.

#include <algorithm>

#include "../ExtUtil.h"
#include "../grid_index_moves.h"
#include "ExtGrid.h"

namespace components {

void TExtStringGrid::ScreenToCell(TPoint point, int& col, int& row) const {
    // The point arrives in screen coordinates, while MouseToCell wants them relative to the
    // viewport, so it is mapped first.
    const QPoint client = viewport()->mapFromGlobal(QPoint(point.X, point.Y));
    MouseToCell(client.x(), client.y(), col, row);
}

// Runs a row operation on the hidden-row context and then settles the row limit, the current cell
// and the layout. The operation returns false when it changed nothing, and then nothing is
// settled. Embedded controls are not handled here: HideOrShowRows and InsertRows each deal with
// them around this call.
template <class F>
void TExtStringGrid::MoveWholeRows(F&& operation) {
    // The old sizes are read before the operation because DataReshaped needs them to compare with
    // the new ones.
    const int oldCols = ColCount(), oldRows = RowCount();
    // The current cell stays on its real row while that row is shown, else it keeps its place.
    const bool single = !selectionHidden_ && Selection().Left == Selection().Right &&
                        Selection().Top == Selection().Bottom && HasCurrentCell();
    // The real row has to be taken now, since the operation changes how display rows map to real
    // rows.
    const int realRow = DisplayToRealRow(Row());
    const int col = Col(), oldRow = Row();
    if (!operation(HiddenContext())) return;
    model_.DisplTextRowLimit = RowCount();
    if (single) {
        // Hidden is asked after the operation. A row that is still shown is followed to its new
        // display row; a hidden one leaves the cursor at its old place.
        int row = IsRowHidden(realRow) ? oldRow : RealToDisplayRow(realRow);
        // The old place may lie past the new end: with the cursor on row 9 and only 7 rows left,
        // the clamp gives row 6.
        row = std::clamp(row, FixedRows(), RowCount() - 1);
        // Selection, current cell and anchor are written together straight into data_, not through
        // SetSelection. They must agree, or the next extension of the selection would start from a
        // stale anchor.
        data_.Selection = {col, row, col, row};
        data_.Col = data_.AnchorCol = col;
        data_.Row = data_.AnchorRow = row;
    }
    DataReshaped(oldCols, oldRows);
}

// Wraps MoveWholeRows for the operations that hide or show rows and carries the embedded controls
// along. Each control is remembered by its real row, which hiding does not change, and is tied
// again to a display row or a hidden item afterwards.
template <class F>
void TExtStringGrid::HideOrShowRows(F&& operation) {
    // This list runs parallel to cellControls_: reals[i] belongs to entry i. It must be filled
    // before the operation, while the HiddenWith pointers and the display rows still hold.
    std::vector<int> reals;
    reals.reserve(cellControls_.size());
    for (const TCellControlEntry& entry : cellControls_)
        reals.push_back(entry.HiddenWith ? entry.HiddenWith->Idx : DisplayToRealRow(entry.Row));
    MoveWholeRows(std::forward<F>(operation));
    if (cellControls_.empty()) return;
    for (std::size_t i = 0; i < cellControls_.size(); ++i) {
        TCellControlEntry& entry = cellControls_[i];
        const int real = reals[i];
        // CountBelow is used as the position the real row would have in the list of hidden rows.
        // With rows 2, 5 and 9 hidden, real row 5 gives 1 and item 1 matches, so it is hidden;
        // real row 6 gives 2, item 2 is row 9, so it is shown.
        const int k = hiddenRows_.CountBelow(real);
        if (k < hiddenRows_.Count() && hiddenRows_.Items(k).Idx == real) {
            // The pointer goes into hiddenRows_ itself, so it is only good until that list
            // changes. For that reason each entry is assigned anew after an operation, also those
            // whose row did not change state.
            entry.HiddenWith = &hiddenRows_.Items(k);
        } else {
            entry.HiddenWith = nullptr;
            entry.Row = RealToDisplayRow(real);
        }
    }
    PlaceCellControls();
}

void TExtStringGrid::HideRowRange(int first, int last) {
    // The components:: prefix is needed: the bare name would find this method and not the free
    // function.
    HideOrShowRows([&](THiddenRowsContext ctx) { return components::HideRowRange(ctx, first, last); });
}

void TExtStringGrid::HideRowList(const std::vector<int>& displayRows) {
    // The free function returns a count, and zero becomes false, so a call that hides nothing
    // leaves the grid untouched.
    HideOrShowRows([&](THiddenRowsContext ctx) { return components::HideRowList(ctx, displayRows) > 0; });
}

void TExtStringGrid::RestoreRowRange(int first, int last) {
    HideOrShowRows([&](THiddenRowsContext ctx) { return components::RestoreRowRange(ctx, first, last) > 0; });
}

void TExtStringGrid::RestoreAllRows() {
    HideOrShowRows([&](THiddenRowsContext ctx) { return components::RestoreAllRows(ctx) > 0; });
}

void TExtStringGrid::HideSelection() {
    // Must come before SetSelection, which overwrites the selection that RestoreSelection is to
    // bring back.
    savedSelection_ = Selection();
    // The selection is parked one past the last column and row, where it covers no cell.
    SetSelection({ColCount(), RowCount(), ColCount(), RowCount()});
    // While this flag is set, MoveWholeRows does not move the current cell or replace the parked
    // selection.
    selectionHidden_ = true;
}

void TExtStringGrid::RestoreSelection() {
    selectionHidden_ = false;
    // Rows or columns may have gone since the selection was saved. If its top left corner no
    // longer exists, the first body cell is selected instead.
    if (savedSelection_.Top < RowCount() && savedSelection_.Left < ColCount()) {
        SetSelection(savedSelection_);
        return;
    }
    // When the columns are all fixed there is no body column to go to, so column 0 is taken: with
    // 3 columns, 3 of them fixed, the index 3 would lie outside the grid.
    const int col = FixedColAlways() && FixedCols() == ColCount() ? 0 : FixedCols();
    const int row = FixedRowAlways() && FixedRows() == RowCount() ? 0 : FixedRows();
    SetSelection({col, row, col, row});
}

void TExtStringGrid::SetColumnHeaders(const TStringList& value) {
    columnHeaders_.Assign(value);
    // Row 0 is emptied first, since CopyColumnHeaders writes only as many cells as the list has
    // entries and a shorter list would leave old captions behind.
    if (FixedRows() > 0)
        for (int c = 0; c < ColCount(); ++c) SetCellText(c, 0, "");
    CopyColumnHeaders();
}

void TExtStringGrid::SetRowHeaders(const TStringList& value) {
    // Unlike SetColumnHeaders this only stores the list; the cells of column 0 change when
    // CopyRowHeaders runs.
    rowHeaders_.Assign(value);
}

void TExtStringGrid::CopyColumnHeaders() {
    if (FixedRows() <= 0) return;
    // The shorter of list and grid ends the loop, so surplus entries are ignored and cells beyond
    // the list keep their text.
    for (int i = 0; i < columnHeaders_.Count() && i < ColCount(); ++i)
        SetCellText(i, 0, BackslashNToCR(columnHeaders_.Strings(i)));
}

void TExtStringGrid::CopyHeadersToFixedCells() {
    // The order matters for cell (0, 0), which both lists write when the grid has a fixed row and
    // a fixed column: the first row header is written last and wins.
    CopyColumnHeaders();
    CopyRowHeaders();
}

void TExtStringGrid::CopyRowHeaders() {
    if (FixedCols() <= 0) return;
    for (int i = 0; i < rowHeaders_.Count() && i < RowCount(); ++i)
        SetCellText(0, i, BackslashNToCR(rowHeaders_.Strings(i)));
}

}  // namespace components

namespace components {

// Splits the merged blocks that straddle the upper or the lower edge of the given rows, so that an
// insertion or removal there cannot tear a block apart. Blocks wholly inside the rows are left
// alone. With a count of 0, as for an insertion, both edges are the same and the second pass finds
// them already split.
void TExtStringGrid::SplitBlocksAcrossRows(int row, int count) {
    // Hidden columns are included, because their cells can belong to blocks too.
    const int full = ColCount() + hiddenColCount_;
    for (int border : {row, row + count}) {
        // No block can cross the top edge of the grid or the edge below its last row.
        if (border <= 0 || border >= RowCount()) continue;
        for (int c = 0; c < full; ++c) {
            int bc = 0, br = 0;
            if (!InMergedBlock(c, border) || !ResolveBaseCell(c, border, bc, br)) continue;
            // A base cell above the border means the block crosses it. For a block on rows 3 to 5
            // and the border 4, the base row 3 is less than 4, so it is split; a block that starts
            // on row 4 stays whole.
            if (br < border) SplitCellBlock(bc, br);
        }
    }
}

// The same test turned sideways: a block whose base column lies left of the border crosses it and
// is split.
void TExtStringGrid::SplitBlocksAcrossCols(int col, int count) {
    for (int border : {col, col + count}) {
        if (border <= 0) continue;
        for (int r = 0; r < RowCount(); ++r) {
            int bc = 0, br = 0;
            if (!InMergedBlock(border, r) || !ResolveBaseCell(border, r, bc, br)) continue;
            if (bc < border) SplitCellBlock(bc, br);
        }
    }
}

int TExtStringGrid::RowFlagIndex(int displayRow) const {
    // With persistent selection the flags belong to real rows and survive hiding; otherwise they
    // belong to display rows. Code that goes from a display row to rowSelectFlags_ should come
    // through here.
    return mouseActions_.RowSelectPersistent ? DisplayToRealRow(displayRow) : displayRow;
}

bool TExtStringGrid::RowFlagSet(int displayRow) const {
    const int i = RowFlagIndex(displayRow);
    // The flag list may be shorter than the grid. An index beyond its end reads as not selected,
    // so the list has to grow only when a flag is set.
    return i >= 0 && i < static_cast<int>(rowSelectFlags_.size()) && rowSelectFlags_[static_cast<std::size_t>(i)] != 0;
}

bool TExtStringGrid::ColFlagSet(int col) const {
    return col >= 0 && col < static_cast<int>(colSelectFlags_.size()) && colSelectFlags_[static_cast<std::size_t>(col)] != 0;
}

void TExtStringGrid::AddCellControl(int col, int row, TObject* control) {
    if (!control) return;
    // The control is entered in two lists: controlList_, through which it is freed, and
    // cellControls_, which knows its cell. RowSetRemoved relies on finding it in both.
    controlList_.Add(control);
    cellControls_.push_back({col, row, control});
}

void TExtStringGrid::RowsInserted(int flagIndex, int row, int count) {
    // An index at or past the end needs no new entries, since missing flags already read as unset.
    if (flagIndex >= 0 && flagIndex < static_cast<int>(rowSelectFlags_.size()))
        rowSelectFlags_.insert(rowSelectFlags_.begin() + flagIndex, static_cast<std::size_t>(count), 0);
    // A control of a hidden row moves with its row's item.
    for (TCellControlEntry& entry : cellControls_)
        if (!entry.HiddenWith && entry.Row >= row) entry.Row += count;
    if (!cellControls_.empty()) PlaceCellControls();
}

void TExtStringGrid::RowsRemoved(const std::vector<int>& flagIndexes, int row, int count) {
    std::vector<int> rows;
    for (int d = row; d < row + count; ++d) rows.push_back(d);
    // More indexes may have been collected than rows were removed, so the list is cut to the real
    // count. The count must not exceed the number of indexes.
    RowSetRemoved(std::vector<int>(flagIndexes.begin(), flagIndexes.begin() + count), rows);
}

// Drops the flags of removed rows, frees the controls on them and moves later controls up. The
// rows must be sorted in ascending order, because they are searched by bisection; the flag indexes
// are sorted here.
void TExtStringGrid::RowSetRemoved(std::vector<int> flagIndexes, const std::vector<int>& rows) {
    std::sort(flagIndexes.begin(), flagIndexes.end());
    EraseIndexes(rowSelectFlags_, flagIndexes);
    if (cellControls_.empty()) return;
    for (auto it = cellControls_.begin(); it != cellControls_.end();) {
        // The Row of a control on a hidden row is not current, so it must not be compared with the
        // removed rows.
        if (it->HiddenWith) {
            ++it;
            continue;
        }
        if (std::binary_search(rows.begin(), rows.end(), it->Row)) {
            for (int k = 0; k < controlList_.Count(); ++k)
                if (controlList_.ControlAt(k) == it->Control) {
                    controlList_.FreeControl(k);
                    break;
                }
            it = cellControls_.erase(it);
            continue;
        }
        // The control moves up by the number of removed rows above it: with rows 2 and 5 removed,
        // a control on row 7 has two of them above and lands on row 5.
        it->Row -= static_cast<int>(std::lower_bound(rows.begin(), rows.end(), it->Row) - rows.begin());
        ++it;
    }
    PlaceCellControls();
}

void TExtStringGrid::InsertRows(int row, int count) {
    if (count <= 0 || row < 0) return;
    // A position past the end appends.
    row = std::min(row, RowCount());
    // Read before the insertion, which changes the mapping from display to real rows.
    const int flagIndex = RowFlagIndex(row);
    SplitBlocksAcrossRows(row, 0);
    MoveWholeRows([&](THiddenRowsContext ctx) {
        InsertGridRows(ctx, row, count);
        return true;
    });
    RowsInserted(flagIndex, row, count);
    CellsChanged({0, row, ColCount() - 1, RowCount() - 1});
}

void TExtStringGrid::RemoveRows(int row, int count) {
    if (row < 0 || row >= RowCount() || count <= 0) return;
    count = std::min(count, RowCount() - row);
    // Frees the cell records, hidden columns included, while the row indexes still point at them;
    // DeleteRowRange does not do this itself.
    FreeCellPropertiesRange(0, row, ColCount() + hiddenColCount_ - 1, row + count - 1);
    DeleteRowRange(row, count, true);
}

// Common end of DeleteRowRange and DeleteRowSet. It must run once for their BeginUpdate, because
// it makes the matching EndUpdate call.
void TExtStringGrid::SettleAfterRowRemoval(int oldCols, int oldRows, int top, int current, int col) {
    model_.DisplTextRowLimit = RowCount();
    const int bodyEnd = RowCount() - FixedFooters();
    // The cursor keeps its row number if that is still a body row, otherwise it goes to the last
    // one. With 8 rows left and 1 footer the body ends before row 7, so a cursor on 5 stays and
    // one on 8 goes to 6.
    if (current < bodyEnd) {
        data_.Selection = {col, current, col, current};
        data_.Row = data_.AnchorRow = current;
        data_.Rows.SetFirst(std::min(top, RowCount() - 1));
    } else if (bodyEnd - 1 >= FixedRows()) {
        data_.Selection = {col, bodyEnd - 1, col, bodyEnd - 1};
        data_.Row = data_.AnchorRow = bodyEnd - 1;
    }
    DataReshaped(oldCols, oldRows);
    if (!(bodyEnd - 1 >= FixedRows()) && current >= bodyEnd) {
        // No body row is left to hold the cursor, so the selection is moved outside the cells. The
        // flag is cleared again at once, so the state does not count as a hidden selection.
        HideSelection();
        selectionHidden_ = false;
    }
    if (TopRow() >= RowCount() - 1) data_.Rows.SetFirst(std::max(RowCount() - 1, FixedRows()));
    EndUpdate();
}

void TExtStringGrid::DeleteRowRange(int row, int count, bool adjustHidden) {
    if (row < 0 || row >= RowCount() || count <= 0) return;
    BeginUpdate();
    const int oldCols = ColCount(), oldRows = RowCount();
    const int top = TopRow(), current = Row(), col = Col();
    SplitBlocksAcrossRows(row, std::min(count, RowCount() - row));
    std::vector<int> flagIndexes;
    // The flag indexes must be collected before the rows go, as real rows can no longer be looked
    // up from the old display rows afterwards.
    for (int d = row; d < std::min(row + count, RowCount()); ++d) flagIndexes.push_back(RowFlagIndex(d));
    const int removed = RemoveGridRows(HiddenContext(), row, count, adjustHidden);
    RowsRemoved(flagIndexes, row, removed);
    SettleAfterRowRemoval(oldCols, oldRows, top, current, col);
    if (removed > 0) CellsChanged({0, row, ColCount() - 1, row + removed});
}

void TExtStringGrid::InsertCols(int col, int count) {
    if (count <= 0 || col < 0) return;
    col = std::min(col, ColCount());
    SplitBlocksAcrossCols(col, 0);
    const int oldCols = ColCount(), oldRows = RowCount();
    InsertGridCols(HiddenContext(), columnVisible_, col, count);
    DataReshaped(oldCols, oldRows);
    CellsChanged({col, 0, ColCount() - 1, RowCount() - 1});
}

void TExtStringGrid::RemoveCols(int col, int count) {
    if (col < 0 || col >= ColCount() || count <= 0) return;
    count = std::min(count, ColCount() - col);
    // Contents and records are cleared while the indexes still name these columns; after the
    // removal they would name their right neighbours.
    ClearCols(col, count);
    SplitBlocksAcrossCols(col, count);
    const int oldCols = ColCount(), oldRows = RowCount();
    const int removed = RemoveGridCols(HiddenContext(), columnVisible_, col, count);
    DataReshaped(oldCols, oldRows);
    if (removed > 0) CellsChanged({col, 0, col + removed, RowCount() - 1});
}

// Empties the cells from the first to the last column and row, both ends included. Repainting and
// the change report happen once for the whole area, not per cell.
void TExtStringGrid::ClearRect(int col1, int row1, int col2, int row2) {
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) {
            if (GetCellObjectSlot(c, r)) {
                // During a sort the object is only detached from the cell and not freed here.
                if (sorting_) {
                    DetachCell(c, r);
                } else {
                    auto* graphic = dynamic_cast<TCellGraphic*>(GetCellGraphicObject(c, r));
                    // A graphic of the type ctVirtCheckBox is left out of this release; other
                    // graphics are freed before the cell's properties are.
                    if (graphic && graphic->CellType != TCellType::ctVirtCheckBox) OwnedRecords().Free(graphic);
                    FreeCellProperties(c, r);
                }
            }
            if (!Cells(c, r).empty()) data_.Cells.SetText(c, r, "");
        }
    InvalidateGrid();
    CellsChanged({DisplayToRealCol(col1), row1, DisplayToRealCol(col2), row2});
}

void TExtStringGrid::ClearRows(int row, int count) {
    if (count <= 0 || RowCount() <= 0 || ColCount() <= 0) return;
    ClearRect(0, row, ColCount() + hiddenColCount_ - 1, row + count - 1);
}

void TExtStringGrid::ClearCols(int col, int count) {
    if (count <= 0 || RowCount() <= 0 || ColCount() <= 0) return;
    ClearRect(col, 0, col + count - 1, RowCount() - 1);
}

}  // namespace components

namespace components {

// Exchanges two rows with what belongs to them: home index, tracked row, cells, flags, heights and
// cursor. The call is counted even when both rows are the same.
void TExtStringGrid::SwapRows(int a, int b) {
    ++swapCount_;
    if (a == b) return;
    const auto n = static_cast<int>(homeIndexes_.size());
    if (a >= 0 && b >= 0 && a < n && b < n) std::swap(homeIndexes_[static_cast<std::size_t>(a)], homeIndexes_[static_cast<std::size_t>(b)]);
    if (trackedRow_ == a)
        trackedRow_ = b;
    else if (trackedRow_ == b)
        trackedRow_ = a;
    if (sortSettings_.SingleColumn) {
        // A single-column sort moves only the cells of that column, so flags, heights and the
        // cursor stay with their rows.
        data_.Cells.SwapCells(sortSettings_.Column, a, b);
    } else {
        data_.Cells.SwapRows(a, b);
        if (mouseActions_.DisjunctRowSelect && navigation_.MoveRowOnSort) {
            const auto fa = static_cast<std::size_t>(RowFlagIndex(a)), fb = static_cast<std::size_t>(RowFlagIndex(b));
            // The list grows only if one of the flags is set. With 3 flags and rows 1 and 6
            // swapped, a set flag 1 extends the list to 7 entries and moves to 6; if neither is
            // set there is nothing to exchange.
            if (rowSelectFlags_.size() <= std::max(fa, fb) && (RowFlagSet(a) || RowFlagSet(b)))
                rowSelectFlags_.resize(std::max(fa, fb) + 1, 0);
            if (std::max(fa, fb) < rowSelectFlags_.size()) std::swap(rowSelectFlags_[fa], rowSelectFlags_[fb]);
        }
        const int ha = RowHeights(a), hb = RowHeights(b);
        if (ha != hb) {
            data_.Rows.SetSize(a, hb);
            data_.Rows.SetSize(b, ha);
        }
        // Must be decided before the current row changes, because it compares the selection with
        // Row(). A selection of several rows keeps its bounds and only the cursor moves.
        const bool single = Selection().Top == Selection().Bottom && Selection().Top == Row();
        if (Row() == a || Row() == b) {
            data_.Row = Row() == a ? b : a;
            if (single) {
                data_.AnchorRow = data_.Row;
                data_.Selection.Top = data_.Selection.Bottom = data_.Row;
            }
        }
    }
    // Inside an update (a sort) the end of the update repaints the grid once.
    if (updateCount_ == 0) InvalidateGrid();
}

void TExtStringGrid::SetRowColor(int row, TColor color) {
    // Setting clNone is a reset, so it touches only cells that already have a record.
    for (int c = FixedCols(); c < ColCount() + hiddenColCount_; ++c)
        if (color != clNone || HasCellProperties(c, row)) GetCellProperties(c, row)->SetBrushColor(color);
    InvalidateGrid();
}

void TExtStringGrid::SetRowFontColor(int row, TColor color) {
    for (int c = FixedCols(); c < ColCount() + hiddenColCount_; ++c)
        if (color != clNone || HasCellProperties(c, row)) GetCellProperties(c, row)->FontColor = color;
    InvalidateGrid();
}

}  // namespace components

// ---- removals of selected rows, merging and splitting down a column, moves ----

namespace components {

void TExtStringGrid::RemoveRowsAndControls(int row, int count) {
    if (row < 0 || row >= RowCount() || count <= 0) return;
    count = std::min(count, RowCount() - row);
    // The footer count is noted before the removal and set again afterwards, so that removing rows
    // near the end does not alter it.
    const int footers = FixedFooters();
    BeginUpdate();
    // The removal moves the embedded controls of later rows up and frees those of the rows.
    RemoveRows(row, count);
    SetFixedFooters(footers);
    EndUpdate();
    if (!cellControls_.empty()) PlaceCellControls();
}

void TExtStringGrid::ShiftRemoveRows(int row, int count) {
    // Exactly count rows go in every state; the records of the rows stay the grid's.
    if (row < 0 || row >= RowCount() || count <= 0) return;
    DeleteRowRange(row, std::min(count, RowCount() - row), true);
}

void TExtStringGrid::DeleteRowSet(const std::vector<int>& rows) {
    if (rows.empty()) return;
    BeginUpdate();
    const int oldCols = ColCount(), oldRows = RowCount();
    const int top = TopRow(), current = Row(), col = Col();
    // Each row is handled as its own range of one, because the rows need not be adjacent and a
    // block may cross the edge of any of them.
    for (int r : rows) SplitBlocksAcrossRows(r, 1);
    // The flags' indexes are taken before the removal (real rows under persistence).
    std::vector<int> flagIndexes;
    for (int r : rows) flagIndexes.push_back(RowFlagIndex(r));
    const std::vector<int> removed = RemoveGridRowSet(HiddenContext(), rows, true);
    // The flags erased must not outnumber the rows actually removed.
    flagIndexes.resize(std::min(flagIndexes.size(), removed.size()));
    RowSetRemoved(flagIndexes, removed);
    SettleAfterRowRemoval(oldCols, oldRows, top, current, col);
    // Everything from the first removed row down has moved, so the report runs to the last row. If
    // the last two of 10 rows went, the last row is 7 and the first removed one 8; the maximum
    // keeps the range from turning round.
    if (!removed.empty()) CellsChanged({0, removed.front(), ColCount() - 1, std::max(removed.front(), RowCount() - 1)});
}

void TExtStringGrid::RemoveSelectedRows() {
    BeginUpdate();
    // Without disjunct selection the flags are first rewritten from the selection rectangle, so
    // both modes can go on from the flags alone.
    if (!mouseActions_.DisjunctRowSelect) SelectionToRowFlags(true);
    // The rows are collected before any removal, so that each flagged row goes once; their
    // records are freed and all of them removed in one pass.
    const std::vector<int> rows =
        CollectFlaggedRows(FixedRows(), RowCount() - FixedFooters(), [this](int r) { return RowFlagSet(r); });
    const int full = ColCount() + hiddenColCount_;
    for (int r : rows) FreeCellPropertiesRange(0, r, full - 1, r);
    DeleteRowSet(rows);
    EndUpdate();
}

void TExtStringGrid::ClearAll() {
    // The nodes go first, while the rows still have their contents. The grid keeps its size.
    if (nodeCount_ > 0) RemoveAllNodes();
    if (ColCount() + hiddenColCount_ > 0 && RowCount() > 0) ClearRect(0, 0, ColCount() + hiddenColCount_ - 1, RowCount() - 1);
}

void TExtStringGrid::SplitColumnCells(int col) {
    for (int r = 0; r <= RowCount() - FixedFooters() - 2;) {
        int bc = 0, br = 0;
        if (InMergedBlock(col, r) && ResolveBaseCell(col, r, bc, br)) {
            // The span must be read before the split removes it. It counts the rows beyond the
            // base: a base on row 3 with a span of 2 covers rows 3 to 5, so the loop goes on at
            // row 6.
            const int extraRows = std::max(0, BlockSpan(bc, br).Y);
            SplitCellBlock(bc, br);
            r = br + extraRows + 1;
        } else {
            ++r;
        }
    }
}

// Collects runs of equal display text in the body rows and merges each run longer than one. With
// A, A, B, B, B on rows 1 to 5 the change at row 3 merges rows 1 and 2, and the end of the loop
// merges rows 3 to 5.
void TExtStringGrid::MergeEqualColumnCells(int col, bool ignoreOtherMerges) {
    int start = FixedRows(), n = 1;
    const auto mergeRun = [&] {
        if (n > 1) MergeCellBlock(col, start, 1, n);
    };
    for (int j = FixedRows() + 1; j <= RowCount() - FixedFooters() - 1; ++j) {
        if (GetDisplayText(col, j) != GetDisplayText(col, j - 1)) {
            mergeRun();
            start = j;
            n = 1;
        } else if (ignoreOtherMerges || RowsShareMergedBlocks(j, j - 1)) {
            // Reached only for equal texts. Unless other merges are ignored, the two rows must
            // also share their merged blocks, otherwise the run ends here.
            ++n;
        } else {
            mergeRun();
            start = j;
            n = 1;
        }
    }
    // The last run meets no differing row, so it has to be closed after the loop.
    mergeRun();
}

void TExtStringGrid::RowMoved(int fromIndex, int toIndex) {
    if (floatingFooter_.Visible() && floatingFooter_.FooterStyle() == TFooterStyle::fsFixedLastRow &&
        toIndex == RowCount() - 1) {
        // The footer row keeps its place: the base grid's move is taken back.
        data_.Cells.MoveRow(toIndex, fromIndex);
        data_.Rows.MoveSize(toIndex, fromIndex);
        // Returning here also skips the base notification and the change report, since nothing has
        // moved in the end.
        return;
    }
    // The base grid has moved the cells and the heights.
    if (EnhRowColMove()) moveHappened_ = true;
    TBaseGrid::RowMoved(fromIndex, toIndex);
    CellsChanged({0, std::min(fromIndex, toIndex), ColCount() - 1, std::max(fromIndex, toIndex)});
}

void TExtStringGrid::ColumnMoved(int fromIndex, int toIndex) {
    // Both real indexes are taken before the visibility entries rotate, as that changes the
    // mapping.
    const int rFrom = DisplayToRealCol(fromIndex), rTo = DisplayToRealCol(toIndex);
    // The base grid has moved the cells and the widths; the visibility entries follow.
    if (EnhRowColMove()) moveHappened_ = true;
    // Without hidden columns the entries need no reordering. Moving column 1 to 3 turns the
    // entries a, b, c, d into a, c, d, b.
    if (hiddenColCount_ > 0 && rFrom != rTo && rFrom >= 0 && rTo >= 0 && rFrom < 512 && rTo < 512) {
        auto first = columnVisible_.begin();
        if (rFrom < rTo)
            std::rotate(first + rFrom, first + rFrom + 1, first + rTo + 1);
        else
            std::rotate(first + rTo, first + rFrom, first + rFrom + 1);
    }
    MoveHiddenRowTexts(hiddenRows_, fromIndex, toIndex);
    // The sort settings hold real columns, so they follow the move with the real indexes; the
    // cursor below uses display indexes.
    sortSettings_.Column = MovedIndex(sortSettings_.Column, rFrom, rTo);
    if (sortSettings_.IndexShow) MoveSortIndexColumns(sortIndexes_, rFrom, rTo);
    const int col = MovedIndex(Col(), fromIndex, toIndex);
    if (col != Col()) {
        data_.Col = data_.AnchorCol = col;
        data_.Selection.Left = std::min(data_.Selection.Left, col);
        data_.Selection.Right = std::max(data_.Selection.Right, col);
        // With row selection the range is only widened to take in the new column; otherwise it
        // shrinks to the current cell.
        if (!(Options() & goRowSelect)) data_.Selection = {col, Row(), col, Row()};
    }
    TBaseGrid::ColumnMoved(fromIndex, toIndex);
    CellsChanged({std::min(fromIndex, toIndex), 0, std::max(fromIndex, toIndex), RowCount() - 1});
}

}  // namespace components
