/*
 * Tests rows against filter conditions: RowMatchesFilter folds the matches of trimmed cell texts
 * into one answer, and RowsFailingFilter, which gets its row test as a callback, collects the rows
 * that answer false.
 */
#include "row_filter.h"

#include <cmath>

#include "ExtUtil.h"

namespace components {

std::string FilterCellText(const TFilterData& item, std::string text) {
    if (!item.Prefix.empty() && text.compare(0, item.Prefix.size(), item.Prefix) == 0) text.erase(0, item.Prefix.size());
    // The suffix is looked for in what the prefix left, and the size test keeps the unsigned
    // subtraction from wrapping when that is shorter.
    if (!item.Suffix.empty() && text.size() >= item.Suffix.size() &&
        text.compare(text.size() - item.Suffix.size(), item.Suffix.size(), item.Suffix) == 0)
        text.erase(text.size() - item.Suffix.size());
    return text;
}

bool RowMatchesFilter(const TFilter& filter, const std::function<std::string(int col)>& cellText) {
    // The fold runs strictly left to right without precedence: true, then foAND false, then foOR
    // true gives true. Because it starts from true, a first item with foOR leaves true whatever
    // its match, and one with foXOR inverts it.
    bool result = true;
    for (int i = 0; i < filter.Count(); ++i) {
        const TFilterData& item = filter.Items(i);
        const bool match = MatchFilter(item.Condition, FilterCellText(item, cellText(item.Column)), item.CaseSensitive);
        switch (item.Operation) {
            case TFilterOperation::foSHORT:
                result = match;
                if (!match) return false;
                break;
            case TFilterOperation::foNONE: result = match; break;
            case TFilterOperation::foAND: result = result && match; break;
            case TFilterOperation::foXOR: result = result != match; break;
            case TFilterOperation::foOR: result = result || match; break;
        }
    }
    return result;
}

std::vector<int> RowsFailingFilter(int firstRow, int lastRow, const std::function<bool(int row)>& matches,
                                   const std::function<void(int percent)>& progress) {
    std::vector<int> failing;
    const int total = lastRow - firstRow + 1;
    if (total < 0) return failing;
    auto percent = [&](int done) { return static_cast<int>(std::lround(100.0 * done / total)); };
    for (int r = firstRow; r <= lastRow; ++r) {
        if (!matches(r)) failing.push_back(r);
        // Rows 1 to 3 report 33, 67 and 100, then 100 again after the loop.
        if (progress && total > 0) progress(percent(r - firstRow + 1));
    }
    if (progress && total > 0) progress(100);
    return failing;
}

}  // namespace components
