#pragma once
// Column widths kept between runs, without a screen: one value "Col" n per column (the fixed ones
// included) in an INI file (Key the file; a name without a folder lies in the program folder) or
// in the registry store (current user, Key with Section below it). Nothing is written or read
// without Key or Section; values of columns beyond the count stay in the store.

#include <optional>
#include <string>
#include <vector>

#include "ExtGrid.h"

namespace components {

// The INI file a Key names.
std::string ColumnWidthsIniPath(const std::string& key);

// Writes the widths (column i at index i); an INI file gets all values in one safe replacement.
// Returns an empty text on success, else what failed; nothing is raised.
std::string SaveColumnWidths(const TColumnSize& settings, const std::vector<int>& widths);

// The stored widths of columns 0 .. count - 1: nothing where a value is missing, no number or
// below 0. Nothing is raised; an unreadable store reads as empty.
std::vector<std::optional<int>> LoadColumnWidths(const TColumnSize& settings, int count);

// SaveColumnWidths for the grid's destruction and its window: a failure goes to the component
// error reporter.
void SaveColumnWidthsReporting(const TColumnSize& settings, const std::vector<int>& widths);

}  // namespace components
