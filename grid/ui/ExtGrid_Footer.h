#pragma once
// The strip at the grid's bottom edge that shows the floating footer: the fixed last row in step
// with the horizontal scroll, one column's cell of the current row, or the custom template.

#include <QImage>
#include <QWidget>
#include <string>

#include "../column_calc.h"

namespace components {

class TExtStringGrid;

// The grid as the column calculations read it: calculation texts, grouping rows, merged cells and
// the texts of hidden rows.
class TGridCalcSource final : public TColumnCalcSource {
public:
    explicit TGridCalcSource(TExtStringGrid& grid) : g_(grid) {}
    int RowCount() const override;
    bool Grouped() const override;
    int RealToDisplayRow(int realRow) const override;
    bool IsNodeOrSummaryRow(int row) const override;
    bool IsCoveredCell(int col, int row) const override;
    std::string DisplayText(int col, int row) override;
    std::string GetCellTextInRealRow(int col, int realRow) override;

private:
    TExtStringGrid& g_;
};

class TFooterPanel : public QWidget {
public:
    // A child of the grid laid over the bottom of its cell area; height 0 and hidden until the
    // footer shows.
    explicit TFooterPanel(TExtStringGrid* grid);
    TExtStringGrid* Grid() const { return grid_; }
    // The panel's height (0 hides it), kept at the bottom of the cell area as that changes.
    void ShowStrip(bool visible, int height);
    int StripHeight() const { return stripHeight_; }
    // The panel's picture as it is painted.
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    TExtStringGrid* grid_;
    // The grid's cell area, watched for its size: the panel lies over its bottom.
    QWidget* area_;
    int stripHeight_ = 0;
};

}  // namespace components
