// The string grid's floating footer: the calculated footer row, the footer kinds, the template and
// the footer panel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "ExtGrid.h"
#include "ExtGrid_Footer.h"
#include "column_calc.h"
#include "gui_app.h"
#include "qt_colour.h"

using namespace components;
using namespace krbsw_test;

namespace {

// A bare grid comes from the constructor and is enough for the calculation tests. Those that look
// at the panel call OnWindow for a grid inside a shown window, and most calculation tests fill
// theirs with Body.
struct GridFooterTest : ::testing::Test {
    GridFooterTest() {
        // A QWidget cannot be constructed before the QApplication exists, so App() comes first.
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    // Declared before g so that g is destroyed first. The grid made by OnWindow is a child of this
    // window, and a window going first would delete it while the unique_ptr still holds it.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TExtStringGrid> g;
    // Call it once and before any other setup: it replaces the constructor's grid, so settings
    // made earlier are lost with the old one.
    void OnWindow() {
        window = std::make_unique<QWidget>();
        g = std::make_unique<TExtStringGrid>(window.get());
        window->resize(400, 300);
        window->show();
    }

    // One fixed row, the body rows with their numbers in column 2, and the footer row.
    void Body(const std::vector<std::string>& numbers) {
        g->SetColCount(4);
        // The two extra rows are the fixed row 0 and the footer. Ten numbers give 12 rows, with
        // the body in rows 1 to 10 and the footer in row 11.
        g->SetRowCount(static_cast<int>(numbers.size()) + 2);
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            g->SetCells(1, r, "r" + std::to_string(r));
            g->SetCells(2, r, numbers[i]);
        }
        g->FloatingFooter().SetVisible(true);
    }
    // Worked out anew on each call, because hiding or filtering rows lowers RowCount and moves the
    // footer up. An index saved before such a change no longer points at the footer.
    int FooterRow() const { return g->RowCount() - 1; }
    double FooterValue(int col) { return g->GetCellFloat(col, FooterRow()); }
};

TEST_F(GridFooterTest, KindsWriteTheirValues) {
    Body({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    const int f = FooterRow();
    g->SetCells(0, f, "Total");  // a cell without properties keeps its text
    g->SetCellFooterKind(1, f, fcCount);
    g->SetCellFooterKind(2, f, fcSum);
    // Column -1 recalculates all columns at once, so the count in column 1 and the sum in column 2
    // are both written by this call.
    g->UpdateFooter(-1);
    EXPECT_EQ(g->Cells(0, f), "Total");
    // Column 1 holds texts such as "r1", so the count is one of rows and does not need numbers.
    EXPECT_DOUBLE_EQ(FooterValue(1), 10);
    EXPECT_DOUBLE_EQ(FooterValue(2), 55);
    EXPECT_EQ(g->GetCellFooterKind(2, f), fcSum);
    EXPECT_EQ(g->GetCellFooterKind(0, f), 0);

    struct Case {
        uint8_t kind;
        double value;
    };
    // The numbers 1 to 10 add up to 55, and 55 / 10 is 5.5. The maximum of 10 also shows that
    // values are compared as numbers: as texts, "9" would be the greatest.
    for (const Case& c : std::vector<Case>{{fcSum, 55}, {fcAvg, 5.5}, {fcCount, 10}, {fcMin, 1}, {fcMax, 10}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        g->SetCellFooterKind(2, f, c.kind);
        // The single-column calculation is called directly here, without going through
        // UpdateFooter.
        g->CalcFooter(2);
        EXPECT_DOUBLE_EQ(FooterValue(2), c.value);
    }
}

TEST_F(GridFooterTest, HiddenRowsCountWithCalculateHiddenRows) {
    Body({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    g->SetCellFooterKind(1, FooterRow(), fcCount);
    g->SetCellFooterKind(2, FooterRow(), fcSum);
    // Row r holds the number r here, so this hides the values 2 and 3. That leaves 10 rows and 78
    // - 5 = 73, while counting hidden rows brings back 12 and 78.
    g->HideRowRange(2, 3);
    g->UpdateFooter(-1);
    EXPECT_DOUBLE_EQ(FooterValue(1), 10);
    EXPECT_DOUBLE_EQ(FooterValue(2), 73);
    g->FloatingFooter().CalculateHiddenRows = true;
    g->UpdateFooter(-1);
    EXPECT_DOUBLE_EQ(FooterValue(1), 12);
    EXPECT_DOUBLE_EQ(FooterValue(2), 78);
}

TEST_F(GridFooterTest, AColouredLabelCellKeepsItsText) {
    Body({"1", "2"});
    const int f = FooterRow();
    g->SetCells(1, f, "Sum:");
    // Setting the colour gives the cell properties without choosing a footer kind. Such a cell
    // must be left alone just like one that has no properties at all.
    g->GetCellProperties(1, f)->SetBrushColor(clYellow);
    g->SetCellFooterKind(3, f, fcNoCalc);
    g->SetCells(3, f, "kept");
    g->UpdateFooter(-1);
    EXPECT_EQ(g->Cells(1, f), "Sum:");
    EXPECT_EQ(g->Cells(3, f), "kept");
}

TEST_F(GridFooterTest, NothingIsCalculatedOutsideTheFixedLastRowStyle) {
    Body({"1", "2"});
    const int f = FooterRow();
    g->SetCellFooterKind(2, f, fcSum);
    // The text is put in after the kind, so a calculation that did run would show by replacing it
    // with the sum, 3.
    g->SetCells(2, f, "old");
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsColumnPreview);
    g->UpdateFooter(-1);
    EXPECT_EQ(g->Cells(2, f), "old");
    // The style is put back before the footer is hidden, so the second half depends on visibility
    // alone.
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsFixedLastRow);
    g->FloatingFooter().SetVisible(false);
    g->UpdateFooter(-1);
    EXPECT_EQ(g->Cells(2, f), "old");
}

TEST_F(GridFooterTest, CustomKindAsksTheHandler) {
    Body({"1", "2"});
    const int f = FooterRow();
    g->SetCellFooterKind(1, f, fcCustom);
    g->SetCells(1, f, "before");
    g->UpdateFooter(-1);
    EXPECT_EQ(g->Cells(1, f), "");  // no handler: emptied
    // The handler gets the grid, the column and the row the calculation reaches (the footer row,
    // beyond it by the hidden rows when they are counted).
    std::vector<int> cols, rows;
    g->FloatingFooter().OnCalcFooter = [&](TExtStringGrid* sender, int col, int row, std::string& value) {
        ASSERT_EQ(sender, g.get());
        cols.push_back(col);
        rows.push_back(row);
        // What the handler leaves in value becomes the cell's text: two body rows, the fixed row
        // and the footer make "n=4".
        value = "n=" + std::to_string(sender->RowCount());
    };
    g->UpdateFooter(-1);
    EXPECT_EQ(g->Cells(1, f), "n=4");
    EXPECT_EQ(cols, std::vector<int>{1});
    EXPECT_EQ(rows, std::vector<int>{f});
    g->HideRowRange(1, 1);
    g->FloatingFooter().CalculateHiddenRows = true;
    // Here f is 3. Hiding one row lowers RowCount to 3 and the footer's index to 2, but the
    // counted hidden row takes the calculation one further, to 3 again. Naming column 1 adds just
    // one more call to the list.
    g->UpdateFooter(1);
    EXPECT_EQ(rows, (std::vector<int>{f, g->RowCount()}));
}

TEST_F(GridFooterTest, AGroupedGridsFootersSkipHeaderAndSummaryRows) {
    g->SetColCount(4);
    g->SetRowCount(5);
    const std::vector<std::string> group = {"A", "A", "B", "B"};
    const std::vector<std::string> numbers = {"4", "6", "10", "20"};
    for (int i = 0; i < 4; ++i) {
        g->SetCells(2, i + 1, numbers[static_cast<std::size_t>(i)]);
        g->SetCells(3, i + 1, group[static_cast<std::size_t>(i)]);
    }
    g->Grouping().Summary = true;
    g->GroupByColumn(3);
    // Grouping inserts rows of its own, so the footer row is appended afterwards. Otherwise the
    // last row of the grouped data would serve as the footer.
    g->SetRowCount(g->RowCount() + 1);
    g->FloatingFooter().SetVisible(true);
    const int f = FooterRow();
    g->SetCells(2, f, "");
    struct Case {
        uint8_t kind;
        double value;
    };
    // Only the four numbers may count: 4 + 6 + 10 + 20 = 40, and 40 / 4 = 10. A header or summary
    // row taken as an entry would change the divisor or add a subtotal.
    for (const Case& c : std::vector<Case>{{fcSum, 40}, {fcAvg, 10}, {fcMin, 4}, {fcMax, 20}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        g->SetCellFooterKind(2, f, c.kind);
        g->UpdateFooter(2);
        EXPECT_DOUBLE_EQ(FooterValue(2), c.value);
    }
}

TEST_F(GridFooterTest, TheFilterRecalculatesTheFooter) {
    Body({"1", "2", "30"});
    g->SetCellFooterKind(2, FooterRow(), fcSum);
    TFilterData& d = g->Filter().Add();
    d.Column = 2;
    d.Condition = "<10";
    d.Operation = TFilterOperation::foNONE;
    // No UpdateFooter call follows, since switching the filter has to recalculate by itself. The
    // condition keeps 1 and 2, sum 3; without it 30 returns and the sum is 33. The footer row
    // stays last although its own cell is no match.
    g->SetFilterActive(true);
    EXPECT_DOUBLE_EQ(FooterValue(2), 3);
    g->SetFilterActive(false);
    EXPECT_DOUBLE_EQ(FooterValue(2), 33);
}

TEST_F(GridFooterTest, TemplateExpansion) {
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetCells(2, 1, "42");
    g->SetCells(0, 1, "x");
    // The template reads its cells from the current row, so row 1 has to be current before
    // anything is expanded.
    g->SetRow(1);
    struct Case {
        const char* text;
        const char* expanded;
    };
    // <#n> becomes the text of column n. A column that is no number or does not exist expands to
    // nothing, while a tag without its closing bracket stays in the text as it was written.
    for (const Case& c : std::vector<Case>{{"Total: <#2>", "Total: 42"},
                                           {"a<#b>c", "ac"},
                                           {"<#0>-<#99>!", "x-!"},
                                           {"left <#2 open", "left <#2 open"},
                                           {"<#2><#2", "42<#2"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(g->ExpandFooterTemplate(c.text), c.expanded);
    }
}

TEST_F(GridFooterTest, ThePanelFollowsVisibilityAndTheDefaultRowHeight) {
    OnWindow();
    g->resize(300, 200);
    TFooterPanel* panel = g->FooterPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->height(), 0);
    EXPECT_FALSE(panel->isVisibleTo(g.get()));
    g->SetDefaultRowHeight(24);
    g->FloatingFooter().SetVisible(true);
    EXPECT_TRUE(panel->isVisibleTo(g.get()));
    // The panel is one pixel lower than the default row height: 24 gives 23, and 30 gives 29
    // below.
    EXPECT_EQ(panel->height(), 23);
    EXPECT_EQ(g->FixedFooters(), 1);
    g->SetDefaultRowHeight(30);
    EXPECT_EQ(panel->height(), 29);
    // Both bottoms agree because the panel lies over the lower end of the viewport instead of
    // below it. It has to be placed again when its height or the grid's size changes.
    EXPECT_EQ(panel->geometry().bottom(), g->viewport()->geometry().bottom());
    g->resize(300, 150);
    EXPECT_EQ(panel->geometry().bottom(), g->viewport()->geometry().bottom());
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsColumnPreview);
    EXPECT_EQ(g->FixedFooters(), 1);  // until Visible is set again
    g->FloatingFooter().SetVisible(true);
    EXPECT_EQ(g->FixedFooters(), 0);
    g->FloatingFooter().SetVisible(false);
    EXPECT_FALSE(panel->isVisibleTo(g.get()));
    EXPECT_EQ(panel->height(), 0);
}

TEST_F(GridFooterTest, TheFixedLastRowStripScrollsWithTheColumns) {
    OnWindow();
    g->resize(200, 150);
    g->SetColCount(8);
    g->SetRowCount(4);
    g->SetFixedCols(1);
    g->SetFlat(true);  // no fixed-cell gradient over the cells' own colours
    for (int c = 0; c < 8; ++c) g->SetColWidths(c, 40);
    g->FloatingFooter().SetVisible(true);
    const int f = g->RowCount() - 1;
    g->GetCellProperties(3, f)->SetBrushColor(clRed);
    g->GetCellProperties(4, f)->SetBrushColor(clLime);
    const QRgb red = ToQColor(clRed).rgb(), lime = ToQColor(clLime).rgb();
    QImage before = g->FooterPanel()->Render();
    const int y = before.height() / 2;
    // Columns are 40 pixels wide, so c * 40 + 20 is the middle of the c-th place from the left,
    // away from the grid lines. Column 3 is sampled at x = 140.
    EXPECT_EQ(before.pixel(3 * 40 + 20, y), red);
    EXPECT_EQ(before.pixel(4 * 40 + 20, y), lime);
    // The fixed column 0 keeps the first place and column 3 moves next to it, so red is now
    // expected at x = 60 and lime at x = 100. Place 3 then shows column 5, which has no colour.
    g->SetLeftCol(3);
    QImage after = g->FooterPanel()->Render();
    EXPECT_EQ(after.pixel(1 * 40 + 20, y), red);
    EXPECT_EQ(after.pixel(2 * 40 + 20, y), lime);
    EXPECT_NE(after.pixel(3 * 40 + 20, y), red);
}

TEST_F(GridFooterTest, TheCustomTemplateIsDrawnInTheStrip) {
    OnWindow();
    g->resize(300, 150);
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetCells(2, 1, "42");
    g->SetRow(1);
    g->SetDefaultRowHeight(24);
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsCustomPreview);
    g->FloatingFooter().SetCustomTemplate("<b>Total: <#2></b>");
    g->FloatingFooter().SetColor(clYellow);
    g->FloatingFooter().SetVisible(true);
    QImage image = g->FooterPanel()->Render();
    const QRgb yellow = ToQColor(clYellow).rgb();
    int ink = 0;
    // The scan leaves out the outermost pixels so that the strip's edges are not taken for text.
    // Any pixel other than the footer colour counts as ink.
    for (int x = 2; x < 120; ++x)
        for (int yy = 3; yy < image.height() - 2; ++yy)
            if (image.pixel(x, yy) != yellow) ++ink;
    EXPECT_GT(ink, 20);
    const int w = g->FooterDataWidth();
    // Keeps the sample at w + 5 below inside the image. The footer's colour ends with the data
    // columns, and the grid's own colour fills the rest of the strip.
    ASSERT_LT(w, image.width() - 5);
    EXPECT_EQ(image.pixel(w - 5, image.height() / 2), yellow);
    EXPECT_EQ(image.pixel(w + 5, image.height() / 2), ToQColor(g->Color()).rgb());
}

TEST_F(GridFooterTest, ThePreviewPanelIsRepaintedWhenTheCurrentCellMoves) {
    OnWindow();
    g->resize(300, 200);
    g->SetColCount(3);
    g->SetRowCount(5);
    struct PaintCounter : QObject {
        int paints = 0;
        // Returning false passes the event on, so the panel still paints itself and the counter
        // just listens.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    for (TFooterStyle style : {TFooterStyle::fsColumnPreview, TFooterStyle::fsCustomPreview, TFooterStyle::fsFixedLastRow}) {
        g->FloatingFooter().SetFooterStyle(style);
        g->FloatingFooter().SetVisible(true);
        g->FocusCell(1, 1, true);
        // Paints still pending from the style change and the first focus are delivered now, before
        // the counter is installed, so that they are not counted as caused by the move.
        QApplication::processEvents();
        // The cell area's own repaints, which would repaint the panel over it, are held back.
        g->viewport()->setUpdatesEnabled(false);
        g->FooterPanel()->installEventFilter(&counter);
        counter.paints = 0;
        g->FocusCell(2, 2, true);
        QApplication::processEvents();
        g->FooterPanel()->removeEventFilter(&counter);
        g->viewport()->setUpdatesEnabled(true);
        // The preview styles follow the current row; the fixed last row does not show it.
        EXPECT_EQ(counter.paints > 0, style != TFooterStyle::fsFixedLastRow) << static_cast<int>(style);
    }
}

}  // namespace
