/*
 * Hides and shows grid rows, and inserts and removes rows and columns while some are hidden. Real
 * indexes count the hidden rows or columns, display indexes skip them. Hiding moves a row's texts,
 * objects and height from the grid data into an item of the store; showing opens a gap in the data
 * and writes the item back. The store stays sorted by Idx without duplicates, which its binary
 * searches rely on. Operations that need real indexes take them from the store before they change
 * it.
 */
#include "hidden_rows.h"

#include <algorithm>

namespace components {

// A true entry in the map means visible. Columns outside 0 to 511 count as not hidden.
bool IsColumnHidden(const TColumnVisibleMap& map, int col) {
    if (col < 0 || col >= 512) return false;
    return !map[static_cast<std::size_t>(col)];
}

// Subtracts the hidden columns before col: with only column 1 hidden, real column 3 is display
// column 2. A hidden column gives the display index of the next visible one.
int RealToDisplayCol(const TColumnVisibleMap& map, int hiddenColCount, int col) {
    if (hiddenColCount <= 0) return col;
    int hidden = 0;
    for (int c = 0; c < col && c < 512; ++c)
        if (!map[static_cast<std::size_t>(c)]) ++hidden;
    return col - hidden;
}

// Finds the visible column that has d visible ones before it. With columns hidden, a d that no
// visible column matches gives 0.
int DisplayToRealCol(const TColumnVisibleMap& map, int hiddenColCount, int d) {
    if (d >= 512 || hiddenColCount <= 0) return d;
    int seen = 0;
    for (int c = 0; c < 512; ++c) {
        if (!map[static_cast<std::size_t>(c)]) continue;
        if (seen == d) return c;
        ++seen;
    }
    return 0;
}

// Returns the position of the first item with Idx at or above row, which is also where an item for
// that row belongs.
int THiddenRowStore::CountBelow(int row) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), row,
                               [](const std::unique_ptr<TGridItem>& item, int r) { return item->Idx < r; });
    return static_cast<int>(it - items_.begin());
}

bool THiddenRowStore::IsRowHidden(int row) const {
    const int k = CountBelow(row);
    return k < Count() && items_[static_cast<std::size_t>(k)]->Idx == row;
}

// Finds how many hidden rows lie before display row d and adds them. With rows 2, 3 and 7 hidden,
// Idx(i) - i is 2, 2 and 5; for d = 2 two items pass the test, so the real row is 4.
int THiddenRowStore::DisplayToRealRow(int d) const {
    // Idx(i) - i, the visible rows before item i, never falls with i.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (items_[static_cast<std::size_t>(mid)]->Idx - mid <= d)
            lo = mid + 1;
        else
            hi = mid;
    }
    return d + lo;
}

// Takes ownership in either case: an item whose Idx is already stored is destroyed and the result
// is null. The returned pointer goes to the item itself, so later moves within the vector do not
// invalidate it.
TGridItem* THiddenRowStore::Insert(std::unique_ptr<TGridItem> item) {
    const int k = CountBelow(item->Idx);
    if (k < Count() && items_[static_cast<std::size_t>(k)]->Idx == item->Idx) return nullptr;
    return items_.insert(items_.begin() + k, std::move(item))->get();
}

// Hands the item to the caller and closes the gap, so later positions drop by one. The index is
// not checked.
std::unique_ptr<TGridItem> THiddenRowStore::Take(int i) {
    auto item = std::move(items_[static_cast<std::size_t>(i)]);
    items_.erase(items_.begin() + i);
    return item;
}

void THiddenRowStore::Shift(int row, int delta) {
    if (delta == 0) return;
    // A negative delta stands for removed real rows: row 5 with delta -2 drops items 5 and 6 and
    // turns 7 into 5. Dropping them first keeps the indexes distinct.
    const int removedEnd = delta < 0 ? row - delta : row;
    std::vector<std::unique_ptr<TGridItem>> kept;
    kept.reserve(items_.size());
    for (auto& item : items_) {
        if (item->Idx >= row && item->Idx < removedEnd) continue;
        if (item->Idx >= row) item->Idx += delta;
        kept.push_back(std::move(item));
    }
    items_ = std::move(kept);
}

namespace {

int FullColCount(const THiddenRowsContext& ctx) { return ctx.Data.Cols.Count() + std::max(ctx.HiddenColCount, 0); }

// Copies a display row into a new item. It must run while the row is still in the grid, and cols
// must cover the hidden columns too or their texts are lost.
std::unique_ptr<TGridItem> ItemOfRow(const THiddenRowsContext& ctx, int displayRow, int realRow, int cols) {
    auto item = std::make_unique<TGridItem>();
    item->Idx = realRow;
    item->Height = ctx.Data.Rows.Size(displayRow);
    TStringList& items = item->Items();
    for (int c = 0; c < cols; ++c) items.AddObject(ctx.Data.Cells.Text(c, displayRow), ctx.Data.Cells.Object(c, displayRow));
    return item;
}

void RowFromItem(THiddenRowsContext& ctx, const TGridItem& item, int displayRow) {
    const TStringList& items = item.Items();
    for (int c = 0; c < items.Count(); ++c) {
        ctx.Data.Cells.SetText(c, displayRow, items.Strings(c));
        ctx.Data.Cells.SetObject(c, displayRow, items.Objects(c));
    }
    ctx.Data.Rows.SetSize(displayRow, item.Height);
}

// Hides the listed display rows (ascending, distinct, inside the grid).
int HideDisplayRows(THiddenRowsContext& ctx, const std::vector<int>& rows) {
    // The grid keeps at least one row: hiding every row is refused.
    if (rows.empty() || static_cast<int>(rows.size()) >= ctx.Data.Rows.Count()) return 0;
    // Items are built before any row is removed, since the display indexes and their real
    // counterparts hold only until then.
    const int cols = FullColCount(ctx);
    std::vector<std::unique_ptr<TGridItem>> made;
    made.reserve(rows.size());
    for (int d : rows) made.push_back(ItemOfRow(ctx, d, ctx.Store.DisplayToRealRow(d), cols));
    ctx.Data.Cells.RemoveRowSet(rows);
    ctx.Data.Rows.RemoveEntries(rows);
    // Merge the new items (ascending real index) into the store.
    THiddenRowStore merged;
    std::size_t i = 0;
    // k stays 0 because Take removes the front item each time. Stored rows 2 and 7 with a new row
    // 4 merge to 2, 4, 7; ties cannot occur, as the new rows were visible.
    for (int k = 0; k < ctx.Store.Count() || i < made.size();) {
        if (i < made.size() && (k >= ctx.Store.Count() || made[i]->Idx < ctx.Store.Items(k).Idx)) {
            merged.Insert(std::move(made[i++]));
        } else {
            merged.Insert(ctx.Store.Take(k));
        }
    }
    std::swap(ctx.Store, merged);
    return static_cast<int>(rows.size());
}

// Shows the hidden rows whose Idx the predicate accepts: every row takes its place among the rows
// then visible, in one pass over the real rows.
template <class Pred>
int ShowItems(THiddenRowsContext& ctx, Pred restore) {
    const int visible = ctx.Data.Rows.Count();
    const int stored = ctx.Data.Cells.StoredRows();
    // positions[d] becomes the new display row of old display row d. With four visible rows, real
    // rows 1 and 3 hidden and only 1 restored, it is 0, 2, 3, 4, and the restored row goes to 1.
    std::vector<int> positions;
    positions.reserve(static_cast<std::size_t>(std::max(visible, stored)));
    std::vector<std::pair<int, std::unique_ptr<TGridItem>>> shown;
    THiddenRowStore remaining;
    int k = 0, newPos = 0, d = 0;
    const int items = ctx.Store.Count();
    std::vector<std::unique_ptr<TGridItem>> all;
    all.reserve(static_cast<std::size_t>(items));
    while (ctx.Store.Count() > 0) all.push_back(ctx.Store.Take(ctx.Store.Count() - 1));
    std::reverse(all.begin(), all.end());
    for (int r = 0; d < visible || k < items; ++r) {
        if (k < items && all[static_cast<std::size_t>(k)]->Idx == r) {
            auto& item = all[static_cast<std::size_t>(k++)];
            if (restore(item->Idx))
                shown.emplace_back(newPos++, std::move(item));
            else
                remaining.Insert(std::move(item));
        } else {
            positions.push_back(newPos++);
            ++d;
        }
    }
    // The cells may hold more rows than the grid shows; these move down by the number of restored
    // rows so that they are not overwritten.
    for (int extra = visible; extra < stored; ++extra) positions.push_back(extra + static_cast<int>(shown.size()));
    // Done before the early return, because the store was emptied above and must get its items
    // back even when none is shown.
    std::swap(ctx.Store, remaining);
    if (shown.empty()) return 0;
    ctx.Data.Cells.SpreadRows(positions);
    // Row sizes exist just for the grid's own rows, so the entries for extra stored rows are cut
    // off.
    positions.resize(static_cast<std::size_t>(visible));
    ctx.Data.Rows.SpreadEntries(positions, visible + static_cast<int>(shown.size()));
    for (auto& [pos, item] : shown) RowFromItem(ctx, *item, pos);
    return static_cast<int>(shown.size());
}

}  // namespace

// The range is in real rows and is clipped to the grid; rows already hidden are skipped. If it
// covers every visible row, nothing is hidden and the result is false.
bool HideRowRange(THiddenRowsContext ctx, int first, int last) {
    const int realCount = ctx.Data.Rows.Count() + ctx.Store.Count();
    first = std::max(first, 0);
    last = std::min(last, realCount - 1);
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        if (!ctx.Store.IsRowHidden(r)) rows.push_back(ctx.Store.RealToDisplayRow(r));
    return HideDisplayRows(ctx, rows) > 0;
}

// Brings the list into the form HideDisplayRows needs: 5, 2, 5, -1 becomes 2, 5.
int HideRowList(THiddenRowsContext ctx, const std::vector<int>& displayRows) {
    std::vector<int> rows;
    rows.reserve(displayRows.size());
    for (int d : displayRows)
        if (d >= 0 && d < ctx.Data.Rows.Count()) rows.push_back(d);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return HideDisplayRows(ctx, rows);
}

int RestoreRowRange(THiddenRowsContext ctx, int first, int last) {
    // The first row of the range must itself be hidden, otherwise nothing is shown even if later
    // rows in the range are hidden.
    if (!ctx.Store.IsRowHidden(first)) return 0;
    return ShowItems(ctx, [&](int idx) { return idx >= first && idx <= last; });
}

int RestoreAllRows(THiddenRowsContext ctx) {
    return ShowItems(ctx, [](int) { return true; });
}

void InsertGridRows(THiddenRowsContext ctx, int row, int count) {
    const int rows = ctx.Data.Rows.Count();
    if (count <= 0 || row < 0) return;
    row = std::min(row, rows);
    // Hidden rows directly before display row `row` stay above the new ones: with real row 2
    // hidden, inserting at display row 2 starts at real row 3. At the end of the grid this lies
    // past every hidden row, so none shifts.
    const int real = ctx.Store.DisplayToRealRow(row);
    std::vector<int> positions;
    const int stored = std::max(rows, ctx.Data.Cells.StoredRows());
    positions.reserve(static_cast<std::size_t>(stored));
    // Inserting two rows at 1 into four gives 0, 3, 4, 5, leaving 1 and 2 empty.
    for (int d = 0; d < stored; ++d) positions.push_back(d < row ? d : d + count);
    ctx.Data.Cells.SpreadRows(positions);
    positions.resize(static_cast<std::size_t>(rows));
    ctx.Data.Rows.SpreadEntries(positions, rows + count);
    ctx.Store.Shift(real, count);
}

int RemoveGridRows(THiddenRowsContext ctx, int row, int count, bool adjustHidden) {
    const int rows = ctx.Data.Rows.Count();
    if (row < 0 || row >= rows || count <= 0) return 0;
    count = std::min(count, rows - row);
    if (count >= rows) count = rows - 1;  // the grid keeps one row
    if (count <= 0) return 0;
    // The real indexes are gathered before the removal and come out ascending, as the search below
    // requires.
    std::vector<int> removed, reals;
    for (int d = row; d < row + count; ++d) {
        removed.push_back(d);
        reals.push_back(ctx.Store.DisplayToRealRow(d));
    }
    ctx.Data.Cells.RemoveRowSet(removed);
    ctx.Data.Rows.RemoveEntries(removed);
    if (adjustHidden) {
        for (int i = 0; i < ctx.Store.Count(); ++i) {
            TGridItem& item = ctx.Store.Items(i);
            // Each hidden row drops by the number of removed rows before it. With real row 2
            // hidden, removing display rows 1 and 2 takes real rows 1 and 3, and the hidden row
            // becomes 1.
            item.Idx -= static_cast<int>(std::lower_bound(reals.begin(), reals.end(), item.Idx) - reals.begin());
        }
    }
    return count;
}

namespace {

// Moves column `from` of every stored row and of every hidden row's texts to `to`.
void MoveColumnEverywhere(THiddenRowsContext& ctx, int from, int to) {
    ctx.Data.Cells.MoveColumn(from, to);
    for (int i = 0; i < ctx.Store.Count(); ++i) {
        // A hidden row's list can be shorter than the grid is wide, so it is padded until both
        // positions exist.
        TStringList& items = ctx.Store.Items(i).Items();
        while (items.Count() <= std::max(from, to)) items.Add("");
        items.Move(from, to);
    }
}

}  // namespace

void InsertGridCols(THiddenRowsContext ctx, TColumnVisibleMap& visible, int col, int count) {
    const int cols = ctx.Data.Cols.Count();
    const int full = cols + std::max(ctx.HiddenColCount, 0);
    if (count <= 0 || col < 0) return;
    col = std::min(col, cols);
    // Widths of the visible columns and the visibility entries move right by count.
    std::vector<int> positions;
    for (int c = 0; c < cols; ++c) positions.push_back(c < col ? c : c + count);
    ctx.Data.Cols.SpreadEntries(positions, cols + count);
    // Runs from the right so that each entry is read before it is overwritten; entries pushed past
    // index 512 are dropped.
    for (int c = std::min(full + count, 513) - 1; c >= col + count; --c)
        visible[static_cast<std::size_t>(c)] = c - count < 513 ? visible[static_cast<std::size_t>(c - count)] : true;
    for (int c = col; c < col + count && c < 513; ++c) visible[static_cast<std::size_t>(c)] = true;
    // Cells: each new empty column is moved in from beyond the full rows.
    for (int k = 0; k < count; ++k) MoveColumnEverywhere(ctx, full + k, col + k);
}

// Returns how many columns were removed, which can be fewer than asked for. The full width is
// taken before the removal, and the steps below count from it.
int RemoveGridCols(THiddenRowsContext ctx, TColumnVisibleMap& visible, int col, int count) {
    const int cols = ctx.Data.Cols.Count();
    const int full = cols + std::max(ctx.HiddenColCount, 0);
    if (col < 0 || col >= cols || count <= 0) return 0;
    count = std::min(count, cols - col);
    if (count >= cols) count = cols - 1;  // the grid keeps one column
    if (count <= 0) return 0;
    std::vector<int> removed;
    for (int c = col; c < col + count; ++c) removed.push_back(c);
    ctx.Data.Cols.RemoveEntries(removed);
    // Runs from the left, as entries move that way; those with no source become visible.
    for (int c = col; c < 513; ++c)
        visible[static_cast<std::size_t>(c)] = c + count < 513 ? visible[static_cast<std::size_t>(c + count)] : true;
    // The removed columns go to the end of the full rows, where they are dropped.
    for (int k = 0; k < count; ++k) MoveColumnEverywhere(ctx, col, full - 1);
    for (int r = 0; r < ctx.Data.Cells.StoredRows(); ++r)
        for (int c = full - count; c < full; ++c) {
            ctx.Data.Cells.SetText(c, r, "");
            ctx.Data.Cells.SetObject(c, r, nullptr);
        }
    // Hidden rows are cut to the new width as well, so that showing one later does not write the
    // removed columns back.
    for (int i = 0; i < ctx.Store.Count(); ++i) {
        TStringList& items = ctx.Store.Items(i).Items();
        while (items.Count() > full - count) items.Delete(items.Count() - 1);
    }
    return count;
}

}  // namespace components
