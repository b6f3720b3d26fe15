/*
 * Computes column statistics and footer cells, reads cells by real row, and does the arithmetic
 * for zooming and scroll thumbs. Sum, average, minimum and maximum all come from one pass over the
 * range, which the footer uses too. The grid is read through an interface and callbacks; of the
 * functions here, only zooming changes grid data, by resizing the axes it is given.
 */
#include "column_calc.h"

#include <cmath>
#include <cstdlib>

#include "grid_values.h"

namespace components {

// Each call walks the range again, so a caller that needs several figures should take them from
// one result.
TColumnStats CalcColumnStats(TColumnCalcSource& grid, int col, int fromRow, int toRow) {
    TColumnStats s;
    // The end of the range decides how all its indexes are read. With 10 rows shown and 3 hidden,
    // a footer range ends at 10 - 2 + 3 = 11, which is past the row count, so the indexes are real
    // rows.
    const bool real = toRow >= grid.RowCount();
    const bool grouped = grid.Grouped();
    for (int i = fromRow; i <= toRow; ++i) {
        // The node and merge tests work on display rows, so a real row is mapped first even though
        // its text is read by real index.
        const int row = real ? grid.RealToDisplayRow(i) : i;
        if (grouped && grid.IsNodeOrSummaryRow(row)) continue;
        if (grid.IsCoveredCell(col, row)) continue;
        double v = 0;
        // A text that is no number does not raise Count either, so the average divides by the
        // numbers alone.
        if (!CellTextToFloat(real ? grid.GetCellTextInRealRow(col, i) : grid.DisplayText(col, row), v)) continue;
        // The first number seeds both limits; starting from the default 0 would give an
        // all-positive column a minimum of 0.
        if (s.Count == 0) {
            s.Min = s.Max = v;
        } else {
            if (v < s.Min) s.Min = v;
            if (v > s.Max) s.Max = v;
        }
        s.Sum += v;
        ++s.Count;
    }
    return s;
}

double ColumnSum(TColumnCalcSource& grid, int col, int fromRow, int toRow) {
    return CalcColumnStats(grid, col, fromRow, toRow).Sum;
}

double ColumnAvg(TColumnCalcSource& grid, int col, int fromRow, int toRow) {
    const TColumnStats s = CalcColumnStats(grid, col, fromRow, toRow);
    return s.Count > 0 ? s.Sum / s.Count : 0;
}

double ColumnMin(TColumnCalcSource& grid, int col, int fromRow, int toRow) {
    return CalcColumnStats(grid, col, fromRow, toRow).Min;
}

double ColumnMax(TColumnCalcSource& grid, int col, int fromRow, int toRow) {
    return CalcColumnStats(grid, col, fromRow, toRow).Max;
}

TFooterCellResult FooterCellValue(TColumnCalcSource& grid, uint8_t kind, int col, const TFooterCalcContext& ctx) {
    using A = TFooterCellResult::Action;
    TFooterCellResult r;
    const int extra = ctx.CalculateHiddenRows ? ctx.HiddenRows : 0;
    const int from = ctx.FixedRows;
    // The footer is the last row, so the body ends one row above it.
    const int to = ctx.RowCount - 2 + extra;
    switch (kind) {
        case fcSum:
        case fcAvg:
        case fcMin:
        case fcMax: {
            const TColumnStats s = CalcColumnStats(grid, col, from, to);
            r.What = A::SetFloat;
            r.Value = kind == fcSum ? s.Sum : kind == fcAvg ? (s.Count ? s.Sum / s.Count : 0) : kind == fcMin ? s.Min : s.Max;
            break;
        }
        case fcCount:
            r.What = A::SetFloat;
            // Counts rows by arithmetic without looking at the cells: 10 rows with 1 fixed row and
            // the footer give 8.
            r.Value = ctx.RowCount + extra - ctx.FixedRows - 1;
            break;
        case fcCustom:
            r.What = A::SetText;
            // The text starts empty, and SetText is already chosen, so without a handler the cell
            // is blanked.
            if (ctx.CalcFooter) ctx.CalcFooter(col, ctx.RowCount - 1 + extra, r.Text);
            break;
        default: break;
    }
    return r;
}

std::string ExpandFooterTemplate(const std::string& text, int colCount, const std::function<std::string(int col)>& cellText) {
    std::string out;
    std::string rest = text;
    for (;;) {
        const std::size_t open = rest.find("<#");
        if (open == std::string::npos) break;
        const std::size_t close = rest.find('>', open + 2);
        if (close == std::string::npos) break;
        // Finished text moves to the output and is not scanned again, so a cell text that itself
        // contains "<#1>" is inserted literally.
        out += rest.substr(0, open);
        const std::string n = rest.substr(open + 2, close - open - 2);
        rest.erase(0, close + 1);
        char* end = nullptr;
        const long col = std::strtol(n.c_str(), &end, 10);
        // The empty test is needed because strtol accepts "" as 0, which would turn "<#>" into
        // column 0. A rejected placeholder disappears.
        if (!n.empty() && *end == '\0' && col >= 0 && col < colCount && cellText) out += cellText(static_cast<int>(col));
    }
    return out + rest;
}

std::string CellTextInRealRow(const THiddenRowStore& hidden, int col, int realRow,
                              const std::function<std::string(int col, int displayRow)>& displayText) {
    if (!hidden.IsRowHidden(realRow)) return displayText(col, hidden.RealToDisplayRow(realRow));
    for (int i = 0; i < hidden.Count(); ++i) {
        const TGridItem& item = hidden.Items(i);
        if (item.Idx != realRow) continue;
        // The saved texts may be fewer than the grid's columns, so the index is checked first.
        return col >= 0 && col < item.Items().Count() ? item.Items().Strings(col) : std::string();
    }
    return {};
}

bool ZoomAxes(int& zoomLevel, int step, TGridAxis& cols, TGridAxis& rows) {
    // Checked before anything changes, so a refused step leaves level and sizes alone: level 9
    // with step 2 is refused.
    if (zoomLevel + step < -10 || zoomLevel + step > 10) return false;
    zoomLevel += step;
    for (TGridAxis* axis : {&cols, &rows})
        for (int i = 0; i < axis->Count(); ++i)
            if (axis->Size(i) + step > 0) axis->SetSize(i, axis->Size(i) + step);
    return true;
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits, since two ints can overflow 32.
    const long long p = static_cast<long long>(a) * b;
    const long long q = p / c;
    const long long rem = p % c;
    long long r = q;
    // Division cuts toward zero, so a remainder of at least half the divisor moves the result one
    // further from zero: 7 / 2 gives 4 and -7 / 2 gives -4.
    if (2 * std::llabs(rem) >= std::llabs(static_cast<long long>(c))) r += (p < 0) != (c < 0) ? -1 : 1;
    return static_cast<int>(r);
}

// With 100 cells, 10 visible and 1 fixed, position 0 gives cell 1 and position 127 gives cell 90.
int ThumbToCell(int position, int count, int visible, int fixed) { return MulDiv(position, count - visible - fixed, 127) + fixed; }

std::string ScrollHintText(bool column, int cell) { return (column ? "Col : " : "Row : ") + std::to_string(cell); }

int FlatThumbPosition(int position, int visible, int count) {
    if (count <= 0) return position;
    const int page = static_cast<int>(std::lround(visible * 128.0 / count));
    // Keeps the divisor below positive. With 25 of 100 visible the page is 32, and position 96
    // becomes 127.
    if (page >= 128) return position;
    return static_cast<int>(std::lround(position * 127.0 / (128 - page)));
}

bool ProportionalThumb(const std::vector<int>& sizes, int fixedCount, int first, int controlExtent, int lineWidth,
                       int fitPosition, TScrollThumb& thumb) {
    long long fixedW = lineWidth;
    long long scrolledW = lineWidth;
    long long totalW = lineWidth;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        // Each cell brings one grid line with it; the starting values above add the outer line.
        const long long w = sizes[static_cast<std::size_t>(i)] + lineWidth;
        if (i < fixedCount) {
            fixedW += w;
            continue;
        }
        totalW += w;
        if (i < first) scrolledW += w;
    }
    if (totalW <= 0) return false;
    const float ratio = static_cast<float>(controlExtent - fixedW) / static_cast<float>(totalW);
    // Keeps 1 - ratio away from zero. The thumb is written only after this point, so false leaves
    // it untouched.
    if (ratio >= 0.9999f) return false;
    // An extent of 300 over a total of 600 has ratio 0.5, so Max is 255 and Page 129. The last
    // position a Windows scroll bar reaches, Max - Page + 1, is then 127.
    thumb.Max = static_cast<int>(std::trunc((127 + ratio) / (1 - ratio)));
    thumb.Page = thumb.Max - 126;
    // Fixed cells can lower the ratio although the scrolled cells alone would fit: a total of 280
    // in 300 with 100 fixed gets here, and the division would have a negative divisor.
    thumb.Position = totalW > controlExtent
                         ? static_cast<int>(std::trunc(static_cast<double>(scrolledW) / static_cast<double>(totalW - controlExtent) * 128))
                         : fitPosition;
    return true;
}

}  // namespace components
