// TExtStringGrid: column calculations, auto-sizing all columns, zoom, the hidden-row accessors.

#include "ExtGrid.h"
#include "ExtGrid_Footer.h"

namespace components {

int TGridCalcSource::RowCount() const { return g_.RowCount(); }
bool TGridCalcSource::Grouped() const { return g_.GroupColumn() != -1; }
int TGridCalcSource::RealToDisplayRow(int realRow) const { return g_.RealToDisplayRow(realRow); }
bool TGridCalcSource::IsNodeOrSummaryRow(int row) const { return g_.IsNodeRow(row) || g_.IsSummaryRow(row); }
// True for the cells of a merged block other than its base: in a block of three cells, two are
// covered.
bool TGridCalcSource::IsCoveredCell(int col, int row) const { return g_.InMergedBlock(col, row) && !g_.CellIsBase(col, row); }
std::string TGridCalcSource::DisplayText(int col, int row) {
    std::string text;
    g_.GetCalcText(col, row, text);
    return text;
}
std::string TGridCalcSource::GetCellTextInRealRow(int col, int realRow) { return g_.GetCellTextInRealRow(col, realRow); }

// The adapter lives only for this call and reads from this grid. The components:: prefix is
// needed, because inside the class the plain name would find this member and not the free
// function.
double TExtStringGrid::ColumnSum(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnSum(source, col, fromRow, toRow);
}

double TExtStringGrid::ColumnAvg(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnAvg(source, col, fromRow, toRow);
}

double TExtStringGrid::ColumnMin(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnMin(source, col, fromRow, toRow);
}

double TExtStringGrid::ColumnMax(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnMax(source, col, fromRow, toRow);
}

// Each column is sized first, then widened by extraWidth and clamped: 80 with an extra 10 asks for
// 90. A negative extra narrows the column.
void TExtStringGrid::AutoSizeColumns(bool includeFixed, int extraWidth) {
    for (int c = includeFixed ? 0 : FixedCols(); c < ColCount(); ++c) {
        AutoSizeColumnStep(c);
        if (extraWidth != 0) SetColWidths(c, ClampAutoColWidth(ColWidths(c) + extraWidth));
    }
}

void TExtStringGrid::ZoomBy(int step) {
    // A false result ends the call before any updating. Otherwise the editor is placed only after
    // the column and row changes have been announced.
    if (!ZoomAxes(zoomLevel_, step, data_.Cols, data_.Rows)) return;
    UpdateScrollBars();
    ColWidthsChanged();
    RowHeightsChanged();
    PlaceEditor();
    InvalidateGrid();
}

// Returns null for a visible row. The pointer leads into the hidden-row list, so do not keep it
// once that list changes.
const TStringList* TExtStringGrid::HiddenRowItems(int realRow) const {
    const int k = hiddenRows_.CountBelow(realRow);
    if (k < hiddenRows_.Count() && hiddenRows_.Items(k).Idx == realRow) return &hiddenRows_.Items(k).Items();
    return nullptr;
}

}  // namespace components
