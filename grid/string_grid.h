#pragma once
// The data of the base string grid: the cell store (texts and object slots, kept beyond the
// counts), the two axes with their sizes, offsets and visible counts, the options, the state, the
// current cell and the selection. The widget (ui/string_grid.h) is glue over this.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics_types.h"
#include "string_list.h"

namespace components {

// The grid options.
using TGridOptions = uint16_t;
inline constexpr TGridOptions goFixedVertLine = 1u << 0;
inline constexpr TGridOptions goFixedHorzLine = 1u << 1;
inline constexpr TGridOptions goVertLine = 1u << 2;
inline constexpr TGridOptions goHorzLine = 1u << 3;
inline constexpr TGridOptions goRangeSelect = 1u << 4;
inline constexpr TGridOptions goDrawFocusSelected = 1u << 5;
inline constexpr TGridOptions goRowSizing = 1u << 6;
inline constexpr TGridOptions goColSizing = 1u << 7;
inline constexpr TGridOptions goRowMoving = 1u << 8;
inline constexpr TGridOptions goColMoving = 1u << 9;
inline constexpr TGridOptions goEditing = 1u << 10;
inline constexpr TGridOptions goTabs = 1u << 11;
inline constexpr TGridOptions goRowSelect = 1u << 12;
inline constexpr TGridOptions goAlwaysShowEditor = 1u << 13;
inline constexpr TGridOptions goThumbTracking = 1u << 14;

// What a mouse drag is doing.
enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Cell texts and object slots by column and row. Cells may lie beyond the grid's counts: reading
// an unwritten cell gives the empty text and no object; writing one creates it.
class TGridCells {
public:
    const std::string& Text(int col, int row) const;
    void SetText(int col, int row, const std::string& text);
    TObject* Object(int col, int row) const;
    void SetObject(int col, int row, TObject* object);
    // True when the cell has been written (text or slot), so it exists in the store.
    bool Exists(int col, int row) const;
    int StoredRows() const { return static_cast<int>(rows_.size()); }
    // Forgets every row from the given one on; what their slots refer to is not freed.
    void DropRowsFrom(int row);
    // The row (column) at from moves to to, those in between shift by one.
    void MoveRow(int from, int to);
    void MoveColumn(int from, int to);
    // Exchanges two whole rows.
    void SwapRows(int a, int b);
    // Exchanges the cells of one column between two rows.
    void SwapCells(int col, int a, int b);
    // Takes out the rows listed (ascending, distinct); the later rows move up.
    void RemoveRowSet(const std::vector<int>& rows);
    // Row i moves to positions[i] (ascending); the rows between become empty.
    void SpreadRows(const std::vector<int>& positions);
    void Clear() { rows_.clear(); }

private:
    struct Cell {
        std::string text;
        TObject* object = nullptr;
    };
    Cell& At(int col, int row);
    const Cell* Find(int col, int row) const;
    std::vector<std::vector<Cell>> rows_;
};

// One axis of the grid: the count of columns (rows), how many of them are fixed, their sizes, and
// the first scrolled one (LeftCol, TopRow). Offsets are plain sums of sizes.
class TGridAxis {
public:
    TGridAxis(int count, int fixed, int defaultSize, int first);

    int Count() const { return count_; }
    // Sizes of new entries are the default; fixed entries are lowered to stay below the count.
    void SetCount(int count);
    int Fixed() const { return fixed_; }
    void SetFixed(int fixed);
    int DefaultSize() const { return defaultSize_; }
    // Every size becomes the new default.
    void SetDefaultSize(int size);
    int Size(int index) const;
    void SetSize(int index, int size);
    int First() const { return first_; }
    void SetFirst(int first) { first_ = first; }

    // Sum of the sizes of the entries 0 to index - 1 (entries beyond the count at the default).
    int64_t Offset(int index) const;
    int FixedExtent() const { return static_cast<int>(Offset(fixed_)); }
    // Position of the entry's leading edge in a view of the scrolled axis.
    int64_t ViewPos(int index) const;
    // Non-fixed entries from First that fit wholly into the extent.
    int VisibleCount(int extent) const;
    // Entry at a view position (the last entry when beyond; -1 when beyond and clamp is off).
    int EntryAt(int pos, bool clamp) const;
    // The highest First for which the last entry is still wholly shown.
    int MaxFirst(int extent) const;
    // Moves the entry's size from one index to another.
    void MoveSize(int from, int to);
    // Takes out the entries listed (ascending, distinct, below the count) with their sizes.
    void RemoveEntries(const std::vector<int>& entries);
    // Entry i moves to positions[i] (ascending); the count becomes newCount, the entries between
    // get the default size.
    void SpreadEntries(const std::vector<int>& positions, int newCount);

private:
    void Dirty() { prefixValid_ = false; }
    int count_;
    int fixed_;
    int defaultSize_;
    int first_;
    std::vector<int> sizes_;
    mutable std::vector<int64_t> prefix_;
    mutable bool prefixValid_ = false;
};

// Everything the base string grid holds besides its window: five columns and rows of which one
// is fixed, columns 64 and rows 24 pixels, the current cell (1, 1) selected.
struct TStringGridData {
    TGridCells Cells;
    TGridAxis Cols{5, 1, 64, 1};
    TGridAxis Rows{5, 1, 24, 1};
    int Col = 1;
    int Row = 1;
    // The selection; its corner opposite the current cell is the anchor of a range selection.
    TGridRect Selection{1, 1, 1, 1};
    int AnchorCol = 1;
    int AnchorRow = 1;
    TGridOptions Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TGridState State = TGridState::gsNormal;
};

// The block spanned by two corners in any order.
TGridRect GridRectOf(int c1, int r1, int c2, int r2);

}  // namespace components
