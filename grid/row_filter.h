#pragma once
// The grid's row filter without a screen: the test of one row against the filter conditions
// (prefix and suffix removed, MatchFilter, the five ways of combining), and the walk over the
// body rows that lists the rows the filter hides, with progress in percent. The grid hides the
// listed rows through HideRowList (hidden_rows.h).

#include <functional>
#include <string>
#include <vector>

#include "ExtGrid.h"

namespace components {

// The cell text an item matches: its prefix removed where the text starts with it, its suffix
// where the text ends with it.
std::string FilterCellText(const TFilterData& item, std::string text);

// True when the row whose cell texts cellText(column) gives passes every item as combined by their
// operations (foSHORT fails at once); an empty filter passes every row.
bool RowMatchesFilter(const TFilter& filter, const std::function<std::string(int col)>& cellText);

// The rows of firstRow .. lastRow (display rows) for which matches is false, in order. progress
// gets the rounded percentage after every row and once more at the end; never without rows.
std::vector<int> RowsFailingFilter(int firstRow, int lastRow, const std::function<bool(int row)>& matches,
                                   const std::function<void(int percent)>& progress);

}  // namespace components
