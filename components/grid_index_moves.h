#pragma once
// Index bookkeeping of the string grid when rows are removed or a row or column moves, without a
// screen: where an index goes when one entry of a list moves from one position to another, the
// sort column and the sort index following a column move, hidden rows' texts following it, and
// the rows a removal of the selected rows takes.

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

// The runs of consecutive rows of an ascending list, from the last run to the first, as (first
// row, count): removing them in this order leaves the rows still to remove where they were.
std::vector<std::pair<int, int>> RemovalRunsBottomUp(const std::vector<int>& ascendingRows);

}  // namespace components
