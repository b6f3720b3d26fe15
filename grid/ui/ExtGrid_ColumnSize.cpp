// Column widths kept between runs (ColumnSize: Save, Location, Key, Section) through the
// screen-free store of column_widths: saved when the grid is destroyed, loaded when its window is
// created and after Loaded.

#include <vector>

#include "../column_widths.h"
#include "ExtGrid.h"

namespace components {

void TExtStringGrid::SaveColumnWidths() {
    std::vector<int> widths;
    widths.reserve(static_cast<std::size_t>(std::max(0, ColCount())));
    for (int c = 0; c < ColCount(); ++c) widths.push_back(ColWidths(c));
    // Called from the destructor: whatever the store reports goes to the error reporter.
    SaveColumnWidthsReporting(columnSize_, widths);
}

void TExtStringGrid::LoadColumnWidths() {
    const std::vector<std::optional<int>> stored = components::LoadColumnWidths(columnSize_, ColCount());
    for (std::size_t c = 0; c < stored.size(); ++c) {
        const int col = static_cast<int>(c);
        if (stored[c] && *stored[c] != ColWidths(col)) SetColWidths(col, *stored[c]);
    }
}

}  // namespace components
