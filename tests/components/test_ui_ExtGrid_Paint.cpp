// The string grid's cell painting: appearance, alignment and extent, cell graphics, text and
// background, the layer order, rich-text cells, sort indicators and the soft border. Pixels are
// probed on a QImage; text is found by its ink.

#include <gtest/gtest.h>

#include <QPixmap>

#include "ExtGrid.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

struct ExtGridPaintTest : ::testing::Test {
    ExtGridPaintTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
        g->setFrameShape(QFrame::NoFrame);
        g->SetScrollBars(TScrollStyle::ssNone);
        g->Font() = TestFont(11);
        TFont fixed = TestFont(11);
        g->SetFixedFont(fixed);
        g->SetColCount(5);
        g->SetRowCount(8);
        g->SetDefaultColWidth(80);
        g->SetDefaultRowHeight(24);
        g->SetLook(TGridLook::glStandard);
        g->resize(400, 192);
        g->SetSelection({g->ColCount(), g->RowCount(), g->ColCount(), g->RowCount()});
    }
    std::unique_ptr<TExtStringGrid> g;
    QImage image;

    void Paint() {
        image = WhiteImage(g->ClientWidth(), g->ClientHeight());
        image.fill(Qt::magenta);
        g->PaintTo(&image);
    }
    QColor Middle(int col, int row) const {
        const TRect r = g->CellRect(col, row);
        return At(image, (r.Left + r.Right) / 2, r.Bottom - 3);
    }
    // The ink of a cell (no background colour): its box, empty when there is none.
    TRect InkBox(int col, int row, QRgb background) const {
        const TRect r = g->CellRect(col, row);
        TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1; x < r.Right - 1; ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == background || !IsInk(p)) continue;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        if (box.Left == INT32_MAX) return {0, 0, 0, 0};
        return box;
    }
    QColor Q(TColor c) const { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
};

TEST_F(ExtGridPaintTest, Dump) {
    g->SetCells(1, 1, "Hallo Welt");
    g->SetCells(2, 1, "12,5");
    TCellGraphic* box = g->CreateCellGraphic(1, 2);
    box->CellType = TCellType::ctCheckBox;
    box->CellBoolean = true;
    g->SetLook(TGridLook::glXP);
    Paint();
    image.save("/tmp/grid_dump.png");
}

}  // namespace
