// TExtStringGrid: the row filter: the test of a row, hiding the rows that fail, the switch.

#include "../row_filter.h"
#include "ExtGrid.h"

namespace components {

// Reads the display text at this row's current position, so the result holds only until rows are
// hidden or restored.
bool TExtStringGrid::RowMatchesFilter(int row) {
    return components::RowMatchesFilter(filter_, [&](int col) { return GetDisplayText(col, row); });
}

void TExtStringGrid::ApplyFilter() {
    const int first = FixedRows();
    const int last = RowCount() - FixedFooters() - 1;
    std::function<void(int)> progress;
    if (OnFilterProgress) progress = [&](int percent) { OnFilterProgress(this, static_cast<int16_t>(percent)); };
    // The failing rows are collected first and hidden in one call, so row numbers don't shift
    // while rows are still being tested.
    const std::vector<int> failing = RowsFailingFilter(first, last, [&](int row) { return RowMatchesFilter(row); }, progress);
    if (!failing.empty()) HideRowList(failing);
}

void TExtStringGrid::SetFilterActive(bool value) {
    if (value != filterActive_) {
        filterActive_ = value;
        if (value) {
            // Kept so that switching off can put this count back after the rows return.
            filterFixedRows_ = FixedRows();
            BeginUpdate();
            try {
                ApplyFilter();
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
            selectionHidden_ = false;
        } else {
            RestoreAllRows();
            SetFixedRows(filterFixedRows_);
            if (selectionHidden_) RestoreSelection();
        }
    }
    // Runs even when the switch doesn't change, so each call recalculates the footer.
    RecalcFooter();
}

}  // namespace components
