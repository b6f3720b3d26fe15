// Column calculations without a screen: the row rules, the footer kinds, the footer template and
// the scroll-thumb arithmetic.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "column_calc.h"

using namespace components;

namespace {

// Column 1 of a grid: rows by display index; hidden rows follow the visible ones in real order.
struct Source : TColumnCalcSource {
    std::vector<std::string> rows;       // display rows
    std::map<int, std::string> hidden;   // real row -> text
    std::set<int> nodes;
    std::set<int> covered;
    bool grouped = false;
    int RowCount() const override { return static_cast<int>(rows.size()); }
    bool Grouped() const override { return grouped; }
    int RealToDisplayRow(int real) const override {
        int below = 0;
        for (auto& [r, t] : hidden) below += r < real;
        return real - below;
    }
    bool IsNodeOrSummaryRow(int row) const override { return nodes.count(row) > 0; }
    bool IsCoveredCell(int, int row) const override { return covered.count(row) > 0; }
    std::string DisplayText(int, int row) override { return row < RowCount() ? rows[static_cast<std::size_t>(row)] : ""; }
    std::string GetCellTextInRealRow(int col, int real) override {
        auto it = hidden.find(real);
        if (it != hidden.end()) return it->second;
        return DisplayText(col, RealToDisplayRow(real));
    }
};

}  // namespace

TEST(ColumnCalc, RowRulesOfTheCalculations) {
    Source s;
    s.rows = {"head", "", "4", "x", "1.000", "-", "6"};
    EXPECT_EQ(ColumnSum(s, 1, 1, 6), 1010);  // "" and "-" read 0, "x" skipped, "1.000" is a thousand
    EXPECT_EQ(ColumnAvg(s, 1, 5, 4), 0);
    EXPECT_EQ(ColumnMin(s, 1, 1, 6), 0);       // an empty first cell reads 0
    EXPECT_EQ(ColumnMin(s, 1, 2, 6), 0);       // "-" is 0
    EXPECT_EQ(ColumnMax(s, 1, 0, 6), 1000);    // a text first cell is skipped, nothing raised
    EXPECT_EQ(ColumnMin(s, 1, 3, 3), 0);       // nothing counts
    EXPECT_DOUBLE_EQ(ColumnAvg(s, 1, 2, 6), 1010.0 / 4);
}

TEST(ColumnCalc, AGroupedGridSkipsNodeSummaryAndCoveredRows) {
    Source s;
    // Row 1 a group header (empty), rows 2-3 values, row 4 its summary, row 5 a covered cell.
    s.rows = {"h", "", "5", "7", "99", "50", "3"};
    s.grouped = true;
    s.nodes = {1, 4};
    s.covered = {5};
    EXPECT_EQ(ColumnSum(s, 1, 1, 6), 15);
    EXPECT_EQ(ColumnAvg(s, 1, 1, 6), 5);
    EXPECT_EQ(ColumnMin(s, 1, 1, 6), 3);
    EXPECT_EQ(ColumnMax(s, 1, 1, 6), 7);
    // Where every row counts nothing changes.
    s.grouped = false;
    s.covered.clear();
    EXPECT_EQ(ColumnAvg(s, 1, 2, 6), (5 + 7 + 99 + 50 + 3) / 5.0);
}

TEST(ColumnCalc, FooterKinds) {
    // One fixed row, ten body rows valued 1..10, the footer row; two hidden rows valued 20 and 30.
    Source s;
    s.rows.push_back("h");
    for (int i = 1; i <= 10; ++i) s.rows.push_back(std::to_string(i));
    s.rows.push_back("footer");
    TFooterCalcContext ctx;
    ctx.RowCount = 12;
    ctx.FixedRows = 1;
    using A = TFooterCellResult::Action;
    EXPECT_EQ(FooterCellValue(s, fcNone, 1, ctx).What, A::Keep);
    EXPECT_EQ(FooterCellValue(s, fcNoCalc, 1, ctx).What, A::Keep);
    EXPECT_EQ(FooterCellValue(s, fcCount, 1, ctx).Value, 10);
    EXPECT_EQ(FooterCellValue(s, fcSum, 1, ctx).Value, 55);
    EXPECT_EQ(FooterCellValue(s, fcAvg, 1, ctx).Value, 5.5);
    EXPECT_EQ(FooterCellValue(s, fcMin, 1, ctx).Value, 1);
    EXPECT_EQ(FooterCellValue(s, fcMax, 1, ctx).Value, 10);
    const TFooterCellResult custom = FooterCellValue(s, fcCustom, 1, ctx);
    EXPECT_EQ(custom.What, A::SetText);
    EXPECT_EQ(custom.Text, "");
    ctx.CalcFooter = [](int col, int row, std::string& v) { v = "c" + std::to_string(col) + "r" + std::to_string(row); };
    EXPECT_EQ(FooterCellValue(s, fcCustom, 1, ctx).Text, "c1r11");

    s.hidden = {{3, "20"}, {6, "30"}};
    ctx.HiddenRows = 2;
    ctx.CalculateHiddenRows = true;
    EXPECT_EQ(FooterCellValue(s, fcCount, 1, ctx).Value, 12);
    EXPECT_EQ(FooterCellValue(s, fcSum, 1, ctx).Value, 105);
    EXPECT_EQ(FooterCellValue(s, fcMax, 1, ctx).Value, 30);
}

TEST(ColumnCalc, FooterTemplate) {
    auto cell = [](int col) { return "v" + std::to_string(col); };
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {Case{"Total: <#2>", "Total: v2"}, Case{"<#a>x", "x"}, Case{"a<#1>b<#3>c", "av1bv3c"},
                          Case{"open <#2", "open <#2"}, Case{"<#1> and <#", "v1 and <#"}, Case{"<#99>!", "!"},
                          Case{"<#-1>!", "!"}, Case{"plain", "plain"}}) {
        EXPECT_EQ(ExpandFooterTemplate(c.text, 5, cell), c.expected) << c.text;
    }
}

TEST(ColumnCalc, ScrollThumbs) {
    EXPECT_EQ(ThumbToCell(127, 20, 5, 1), 15);
    EXPECT_EQ(ScrollHintText(true, ThumbToCell(127, 20, 5, 1)), "Col : 15");
    EXPECT_EQ(ScrollHintText(false, 3), "Row : 3");
    EXPECT_EQ(ThumbToCell(0, 20, 5, 1), 1);
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(FlatThumbPosition(64, 4, 16), 85);
    // Every column visible (a full page) or none at all: the position stays, nothing divides by 0.
    EXPECT_EQ(FlatThumbPosition(64, 16, 16), 64);
    EXPECT_EQ(FlatThumbPosition(64, 0, 0), 64);

    TScrollThumb t;
    // All columns visible: nothing changes.
    EXPECT_FALSE(ProportionalThumb({20, 64, 64}, 1, 1, 400, 1, 5, t));
    // No extent at all: nothing changes.
    EXPECT_FALSE(ProportionalThumb({}, 0, 0, 400, 0, 5, t));
    // Ten columns of 100 in a 300-pixel view scrolled by two columns.
    ASSERT_TRUE(ProportionalThumb(std::vector<int>(10, 100), 0, 2, 300, 0, 5, t));
    EXPECT_EQ(t.Max, static_cast<int>((127 + 0.3f) / (1 - 0.3f)));
    EXPECT_EQ(t.Page, t.Max - 126);
    EXPECT_EQ(t.Position, static_cast<int>(200.0 / 700 * 128));
}

TEST(ColumnCalc, ZoomStaysWithinTenSteps) {
    TGridAxis cols(3, 1, 64, 1);
    TGridAxis rows(2, 1, 24, 1);
    cols.SetSize(2, 1);
    int level = 9;
    EXPECT_TRUE(ZoomAxes(level, 1, cols, rows));
    EXPECT_EQ(level, 10);
    EXPECT_EQ(cols.Size(0), 65);
    EXPECT_EQ(rows.Size(1), 25);
    EXPECT_FALSE(ZoomAxes(level, 1, cols, rows));  // at 10 nothing changes
    EXPECT_EQ(cols.Size(0), 65);
    EXPECT_TRUE(ZoomAxes(level, -2, cols, rows));
    EXPECT_EQ(cols.Size(2), 2);  // 1 + 1 - 2 would be 0: kept
    EXPECT_EQ(cols.Size(0), 63);
}

TEST(ColumnCalc, TextsOfRealRows) {
    THiddenRowStore store;
    auto item = std::make_unique<TGridItem>();
    item->Idx = 2;
    item->Items().Add("h0");
    item->Items().Add("h1");
    store.Insert(std::move(item));
    auto display = [](int col, int row) { return "d" + std::to_string(col) + "/" + std::to_string(row); };
    EXPECT_EQ(CellTextInRealRow(store, 1, 1, display), "d1/1");
    EXPECT_EQ(CellTextInRealRow(store, 1, 2, display), "h1");
    EXPECT_EQ(CellTextInRealRow(store, 5, 2, display), "");
    EXPECT_EQ(CellTextInRealRow(store, 1, 3, display), "d1/2");
}
