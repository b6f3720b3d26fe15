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

}  // namespace components
