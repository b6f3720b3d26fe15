/*
 * Keeps sort entries, hidden rows and their texts in step when grid rows or columns move or go.
 * MovedIndex holds the shifting rule the sort entries follow. CollectFlaggedRows yields a list in
 * the ascending order that RemoveGridRowSet expects.
 */
#include "grid_index_moves.h"

#include <algorithm>

namespace components {

int MovedIndex(int index, int from, int to) {
    if (index == from) return to;
    // Moving 1 to 3 sends 2 to 1 and 3 to 2; moving 3 to 1 sends 1 to 2 and 2 to 3.
    if (from < to && index > from && index <= to) return index - 1;
    if (to < from && index >= to && index < from) return index + 1;
    return index;
}

void MoveSortIndexColumns(TSortIndexList& list, int from, int to) {
    std::vector<int32_t> values;
    for (int i = 0; i < list.Count(); ++i) {
        const auto entry = static_cast<uint32_t>(list.Items(i));
        const int moved = MovedIndex(static_cast<int>(entry & 0xFFFFu), from, to);
        // Entry 0x00010002 with column 2 moved to 0 becomes 0x00010000.
        values.push_back(static_cast<int32_t>((entry & 0xFFFF0000u) | (static_cast<uint32_t>(moved) & 0xFFFFu)));
    }
    list.Clear();
    for (int32_t v : values) list.InsertValue(list.Count(), v);
}

void MoveHiddenRowTexts(THiddenRowStore& store, int from, int to) {
    for (int i = 0; i < store.Count(); ++i) {
        TStringList& texts = store.Items(i).Items();
        const int n = texts.Count();
        if (from == to || from < 0 || to < 0 || from >= n || to >= n) continue;
        texts.Move(from, to);
    }
}

std::vector<int> CollectFlaggedRows(int first, int end, const std::function<bool(int)>& flagOf) {
    std::vector<int> rows;
    for (int r = std::max(first, 0); r < end; ++r)
        if (flagOf(r)) rows.push_back(r);
    return rows;
}

std::vector<int> RemoveGridRowSet(THiddenRowsContext ctx, const std::vector<int>& ascendingRows, bool adjustHidden) {
    const int rows = ctx.Data.Rows.Count();
    std::vector<int> removed, reals;
    for (int r : ascendingRows) {
        if (r < 0 || r >= rows || (!removed.empty() && removed.back() >= r)) continue;
        // With 3 rows and all 3 listed, rows 0 and 1 are taken and row 2 stays.
        if (static_cast<int>(removed.size()) + 1 >= rows) break;  // the grid keeps one row
        removed.push_back(r);
    }
    if (removed.empty()) return removed;
    // Mapped while the hidden rows still have their old Idx, which the loop below changes.
    if (adjustHidden && ctx.Store.Count() > 0)
        for (int d : removed) reals.push_back(ctx.Store.DisplayToRealRow(d));
    ctx.Data.Cells.RemoveRowSet(removed);
    ctx.Data.Rows.RemoveEntries(removed);
    if (adjustHidden)
        for (int i = 0; i < ctx.Store.Count(); ++i) {
            // lower_bound needs reals ascending and counts the removed rows below the item: reals
            // 2 and 5 turn Idx 7 into 5.
            TGridItem& item = ctx.Store.Items(i);
            item.Idx -= static_cast<int>(std::lower_bound(reals.begin(), reals.end(), item.Idx) - reals.begin());
        }
    return removed;
}

}  // namespace components
