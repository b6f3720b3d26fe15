#pragma once
// Column calculations of the grid without a screen: sum, average, minimum and maximum of a column
// over a row range with the row rules (node and summary rows of a grouped grid and covered cells
// skipped, texts that are no number skipped, a range past the row count walking real rows with
// the hidden ones), the footer cell a calculation kind writes, the footer template, and the
// arithmetic of proportional scroll thumbs and thumb hints on the 0..127 scale.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hidden_rows.h"
#include "string_grid.h"

namespace components {

// What a column calculation reads of the grid. Display rows unless said otherwise.
class TColumnCalcSource {
public:
    virtual ~TColumnCalcSource() = default;
    virtual int RowCount() const = 0;
    // GroupColumn is not -1.
    virtual bool Grouped() const = 0;
    virtual int RealToDisplayRow(int realRow) const = 0;
    // Column 0 carries a node or summary graphic.
    virtual bool IsNodeOrSummaryRow(int row) const = 0;
    // The cell lies in a merged block without being its base.
    virtual bool IsCoveredCell(int col, int row) const = 0;
    virtual std::string DisplayText(int col, int row) = 0;
    // The text of a cell of a real row, also of a hidden one.
    virtual std::string GetCellTextInRealRow(int col, int realRow) = 0;
};

// The counted cells of a column range.
struct TColumnStats {
    double Sum = 0;
    int Count = 0;
    double Min = 0;
    double Max = 0;
};

TColumnStats CalcColumnStats(TColumnCalcSource& grid, int col, int fromRow, int toRow);
double ColumnSum(TColumnCalcSource& grid, int col, int fromRow, int toRow);
// Sum over the number of counted cells; 0 when none counts.
double ColumnAvg(TColumnCalcSource& grid, int col, int fromRow, int toRow);
// From the first counted cell on; 0 when none counts.
double ColumnMin(TColumnCalcSource& grid, int col, int fromRow, int toRow);
double ColumnMax(TColumnCalcSource& grid, int col, int fromRow, int toRow);

// Calculation kinds of a footer cell.
enum TFooterCalcKind : uint8_t {
    fcNone = 0, fcSum = 1, fcAvg = 2, fcCount = 3, fcMin = 4, fcMax = 5, fcNoCalc = 6, fcCustom = 7
};

// What the footer calculation does to one footer cell.
struct TFooterCellResult {
    enum class Action { Keep, SetFloat, SetText } What = Action::Keep;
    double Value = 0;
    std::string Text;
};

struct TFooterCalcContext {
    int RowCount = 0;    // the footer row is RowCount - 1
    int FixedRows = 0;
    int HiddenRows = 0;  // counted with CalculateHiddenRows
    bool CalculateHiddenRows = false;
    // OnCalcFooter (column, row, in/out value); unset when no handler is assigned.
    std::function<void(int col, int row, std::string& value)> CalcFooter;
};

// Kinds 0 and 6 (and unknown ones) leave the cell; 1, 2, 4, 5 calculate the body rows (hidden ones
// too with CalculateHiddenRows); 3 counts them; 7 asks the handler (empty without one).
TFooterCellResult FooterCellValue(TColumnCalcSource& grid, uint8_t kind, int col, const TFooterCalcContext& ctx);

// The footer template: every "<#n>" becomes the text of column n (nothing for a number outside
// 0 .. colCount - 1 or no number); a "<#" without ">" ends the expansion, the rest kept as it is.
std::string ExpandFooterTemplate(const std::string& text, int colCount, const std::function<std::string(int col)>& cellText);

// The text of a cell of a real row: a shown row's text (displayText of its display row), a hidden
// row's saved text (empty beyond its saved columns).
std::string CellTextInRealRow(const THiddenRowStore& hidden, int col, int realRow,
                              const std::function<std::string(int col, int displayRow)>& displayText);

// Zooms by a step: nothing when the zoom level would leave -10 .. 10; else the level moves by the
// step and every column width and row height changes by it where the result stays above 0.
bool ZoomAxes(int& zoomLevel, int step, TGridAxis& cols, TGridAxis& rows);

// ---- Scroll thumbs on the 0..127 scale ----------------------------------------------------------

// The cell a thumb position points at: MulDiv(position, count - visible - fixed, 127) + fixed.
int ThumbToCell(int position, int count, int visible, int fixed);
// MulDiv of the platform: a * b / c rounded half away from zero; -1 for c = 0.
int MulDiv(int a, int b, int c);
// Scroll hint texts: "Col : " n and "Row : " n.
std::string ScrollHintText(bool column, int cell);
// A flat bar's thumb position: page = visible * 128 / count, position * 127 / (128 - page), rounded.
int FlatThumbPosition(int position, int visible, int count);

// Scroll information as the grid's scroll bars take it: range 0..Max with a page, a position.
struct TScrollThumb {
    int Max = 127;
    int Page = 0;
    int Position = 0;
};

// A proportional thumb over the sizes of one axis: false (nothing to change) when everything fits
// (ratio >= 0.9999) or the axis has no extent. fitPosition is the position when the scrolled
// extent fits the control (the current one for columns, 127 for rows).
bool ProportionalThumb(const std::vector<int>& sizes, int fixedCount, int first, int controlExtent, int lineWidth,
                       int fitPosition, TScrollThumb& thumb);

}  // namespace components
