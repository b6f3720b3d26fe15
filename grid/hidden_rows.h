#pragma once
// Hidden rows and columns of the string grid, without a screen: the store of hidden rows kept in
// ascending real index, the mapping between real and display rows and columns, and hiding and
// showing rows on the grid's data. The cells of hidden columns lie beyond the column count; every
// move of whole rows here works on the full rows (visible and hidden columns), so they travel
// with their row. Cell slots move with their text; nothing a slot refers to is freed.

#include <array>
#include <memory>
#include <vector>

#include "ExtGrid.h"
#include "string_grid.h"

namespace components {

// Entry c is true while real column c is visible; columns from 512 on always count as visible.
using TColumnVisibleMap = std::array<bool, 513>;

bool IsColumnHidden(const TColumnVisibleMap& map, int col);
// The real column minus the hidden columns left of it.
int RealToDisplayCol(const TColumnVisibleMap& map, int hiddenColCount, int col);
// The real index of the (d+1)-th visible column in 0..511; d itself from 512 on or when no column
// is hidden; 0 when there is none.
int DisplayToRealCol(const TColumnVisibleMap& map, int hiddenColCount, int d);

// The hidden rows: items with distinct real indexes (Idx) in ascending order.
class THiddenRowStore {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TGridItem& Items(int i) { return *items_[static_cast<std::size_t>(i)]; }
    const TGridItem& Items(int i) const { return *items_[static_cast<std::size_t>(i)]; }
    // Number of hidden rows whose real index is below row.
    int CountBelow(int row) const;
    bool IsRowHidden(int row) const;
    int RealToDisplayRow(int row) const { return row - CountBelow(row); }
    // The real index of the (d+1)-th row that is not hidden.
    int DisplayToRealRow(int d) const;
    // Adds an item at its place in ascending Idx (an item of an Idx already held replaces nothing:
    // it is refused and returned null).
    TGridItem* Insert(std::unique_ptr<TGridItem> item);
    std::unique_ptr<TGridItem> Take(int i);
    void Clear() { items_.clear(); }
    // Every Idx at or above row moves by delta (a row insertion or removal in real indexes); items
    // whose rows are removed (Idx in [row, row - delta) for a negative delta) are dropped.
    void Shift(int row, int delta);

private:
    std::vector<std::unique_ptr<TGridItem>> items_;
};

// The grid data the row operations work on, with the hidden rows and the count of hidden columns.
struct THiddenRowsContext {
    TStringGridData& Data;
    THiddenRowStore& Store;
    int HiddenColCount = 0;
};

// Hides every not yet hidden row of the real range [first, last]; false when nothing changed.
bool HideRowRange(THiddenRowsContext ctx, int first, int last);
// Hides the listed display rows (any order, repeats ignored); each becomes an item at its place in
// ascending real index. Returns the number of rows hidden.
int HideRowList(THiddenRowsContext ctx, const std::vector<int>& displayRows);
// Shows every hidden row with Idx in [first, last], each in a row inserted at its own display
// position; nothing unless the row first itself is hidden. Returns the number of rows shown.
int RestoreRowRange(THiddenRowsContext ctx, int first, int last);
// Shows every hidden row at its real index and empties the store.
int RestoreAllRows(THiddenRowsContext ctx);

// ---- whole rows and columns ----
// The operations below move whole rows (visible and hidden columns) or whole columns; texts and
// slots travel with their cells, heights with their rows, widths and visibility entries with their
// columns. What a slot refers to is never freed here.

// Inserts count empty rows of the default height before display row `row` (at most the row
// count); hidden rows at or after the insertion's real index move down by count.
void InsertGridRows(THiddenRowsContext ctx, int row, int count);
// Removes the display rows row .. row + count - 1, the count cut to the rows that exist; nothing
// when row is outside the grid. With adjustHidden, every hidden row moves up by the number of
// removed rows whose real index lies below its own. Returns the number of rows removed.
int RemoveGridRows(THiddenRowsContext ctx, int row, int count, bool adjustHidden);
// Inserts count empty columns of the default width before display column col; the hidden columns
// beyond the column count, their visibility entries and every hidden row's texts move along.
void InsertGridCols(THiddenRowsContext ctx, TColumnVisibleMap& visible, int col, int count);
// Removes the columns col .. col + count - 1 (cut to the visible columns); the columns after
// them, hidden ones included, move left with their widths and visibility entries. Returns the
// number removed.
int RemoveGridCols(THiddenRowsContext ctx, TColumnVisibleMap& visible, int col, int count);

}  // namespace components
