/*
 * Keeps stored row and column positions right when an entry moves or rows are removed. MovedIndex
 * holds the shifting rule that the sort entries use, while hidden rows' texts are moved in their
 * own lists. Flagged rows, collected in ascending order, suit RemovalRunsBottomUp.
 */
#include "grid_index_moves.h"

#include <algorithm>

namespace components {

int MovedIndex(int index, int from, int to) {
    // Moving 1 to 3 sends 1 to 3, 2 to 1 and 3 to 2.
    if (index == from) return to;
    if (from < to && index > from && index <= to) return index - 1;
    if (to < from && index >= to && index < from) return index + 1;
    return index;
}

void MoveSortIndexColumns(TSortIndexList& list, int from, int to) {
    std::vector<int32_t> values;
    for (int i = 0; i < list.Count(); ++i) {
        const auto entry = static_cast<uint32_t>(list.Items(i));
        const int moved = MovedIndex(static_cast<int>(entry & 0xFFFFu), from, to);
        // Moving column 3 to 1 turns 0x00010003 into 0x00010001.
        values.push_back(static_cast<int32_t>((entry & 0xFFFF0000u) | (static_cast<uint32_t>(moved) & 0xFFFFu)));
    }
    list.Clear();
    for (int32_t v : values) list.InsertValue(list.Count(), v);
}

void MoveHiddenRowTexts(THiddenRowStore& store, int from, int to) {
    for (int i = 0; i < store.Count(); ++i) {
        TStringList& texts = store.Items(i).Items();
        const int n = texts.Count();
        // Checked per row, so a row with too few texts is skipped.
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

std::vector<std::pair<int, int>> RemovalRunsBottomUp(const std::vector<int>& ascendingRows) {
    std::vector<std::pair<int, int>> runs;
    for (auto it = ascendingRows.rbegin(); it != ascendingRows.rend(); ++it) {
        // Rows 2, 3, 4, 7 give (7, 1), then (2, 3); a repeated row would start another run.
        if (!runs.empty() && runs.back().first == *it + 1) {
            --runs.back().first;
            ++runs.back().second;
        } else {
            runs.emplace_back(*it, 1);
        }
    }
    return runs;
}

}  // namespace components
