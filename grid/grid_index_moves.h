#pragma once
// Index bookkeeping of the string grid when rows are removed or a row or column moves, without a
// screen: where an index goes when one entry of a list moves from one position to another, the
// sort column and the sort index following a column move, hidden rows' texts following it, and
// the rows a removal of the selected rows takes, and removing a set of rows in one pass.

#include <cstdint>
#include <functional>
#include <vector>

#include "ExtObj.h"
#include "hidden_rows.h"

namespace components {

// The position of an entry after the entry at `from` moved to `to`, the entries between shifting
// by one: from itself goes to to; from < to moves (from, to] down by one; to < from moves
// [to, from) up by one; every other index stays.
int MovedIndex(int index, int from, int to);

// Moves the entry at from to to in any list, the entries between shifting by one; nothing when
// either lies outside the list.
template <class T>
void MoveListEntry(std::vector<T>& list, int from, int to) {
    const int n = static_cast<int>(list.size());
    if (from == to || from < 0 || to < 0 || from >= n || to >= n) return;
    T value = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(value));
}

// Every sort index entry's column (its low 16 bits) follows a column move; the rest of the entry
// (direction) is kept. No notification.
void MoveSortIndexColumns(TSortIndexList& list, int from, int to);

// Every hidden row's stored text moves from one column to another, the texts between shifting.
void MoveHiddenRowTexts(THiddenRowStore& store, int from, int to);

// The display rows first <= r < end whose flag is set (flagOf answers for a display row), in
// ascending order: the rows a removal of the selected rows takes, collected before any removal.
std::vector<int> CollectFlaggedRows(int first, int end, const std::function<bool(int)>& flagOf);

// Removes the display rows of an ascending list of distinct rows in one pass (texts, slots and
// heights of full rows; rows outside the grid ignored; the grid keeps one row). With adjustHidden
// every hidden row moves up by the number of removed rows whose real index lies below its own.
// Returns the rows removed, ascending.
std::vector<int> RemoveGridRowSet(THiddenRowsContext ctx, const std::vector<int>& ascendingRows, bool adjustHidden);

// Takes the entries at the ascending indexes out of a list in one pass (indexes beyond it ignored).
template <class T>
void EraseIndexes(std::vector<T>& list, const std::vector<int>& ascendingIndexes) {
    std::size_t out = 0, next = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        while (next < ascendingIndexes.size() && ascendingIndexes[next] < static_cast<int>(i)) ++next;
        if (next < ascendingIndexes.size() && ascendingIndexes[next] == static_cast<int>(i)) continue;
        if (out != i) list[out] = std::move(list[i]);
        ++out;
    }
    list.resize(out);
}

}  // namespace components
