// The string grid's column calculations, zoom, auto-sizing all columns, hidden-row accessors and
// the row filter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScrollBar>
#include <functional>
#include <map>

#include "ExtGrid.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

using Texts = std::vector<std::string>;

// Holds what the tests share: a grid with no parent in g for cases that only need data and sizes,
// and a window for cases that need real geometry or events. gtest builds a new fixture object for
// each test, so nothing set on g carries over. Rows fills g, Column reads back what is left after
// hiding or filtering, and Shown makes a separate grid on a visible window. Tests that call Shown
// work on the returned pointer and leave g alone.
struct GridLayoutTest : ::testing::Test {
    GridLayoutTest() {
        // Qt needs its application object before a widget can be constructed, so this call has to
        // stay ahead of the grid.
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    std::unique_ptr<TExtStringGrid> g;
    std::unique_ptr<QWidget> window;

    // A grid of the given size on a shown window; the window owns it.
    TExtStringGrid* Shown(int width, int height) {
        // Assigning a new window destroys the previous one with its child grid, so a pointer from
        // an earlier Shown call would dangle after a second call.
        window = std::make_unique<QWidget>();
        // The window is the parent and deletes the grid, so callers must not delete the returned
        // pointer or put it into a smart pointer.
        auto* grid = new TExtStringGrid(window.get());
        window->resize(500, 300);
        grid->resize(width, height);
        window->show();
        return grid;
    }

    // Header row 0, then one body row per entry: column 1 holds the text, column 2 the number.
    void Rows(const Texts& names, const Texts& numbers) {
        // Column 0 is the fixed column and column 3 stays empty; the grouping test fills column 3
        // itself instead of using this helper.
        g->SetColCount(4);
        g->SetRowCount(static_cast<int>(names.size()) + 1);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            // Entry i goes to row i + 1, below the header. Both lists are read with the same
            // index, so numbers must be at least as long as names.
            g->SetCells(1, r, names[i]);
            g->SetCells(2, r, numbers[i]);
        }
    }
    // Reads from the first row below the fixed ones up to RowCount. Hiding rows lowers RowCount,
    // so hidden rows are absent from the result and the list shows exactly what a filter left.
    Texts Column(int col) const {
        Texts v;
        for (int r = g->FixedRows(); r < g->RowCount(); ++r) v.push_back(g->Cells(col, r));
        return v;
    }
};

// ---- column calculations ----

TEST_F(GridLayoutTest, CalculationsCountOnlyNumbers) {
    // Rows 1 to 5 of column 2 hold nothing, 3, x, 7 and -2. Over the whole range the sum is 0 + 3
    // + 7 - 2 = 8 over four counted cells, so the average is 2; dividing by five rows would give
    // 1.6.
    Rows({"a", "b", "c", "d", "e"}, {"", "3", "x", "7", "-2"});
    struct Case {
        const char* name;
        int from, to;
        double sum, avg, min, max;
    };
    // A range whose end lies before its start, and a range without a single number, both give 0
    // for all four results, so neither a division by zero nor a leftover start value may show
    // through.
    const std::vector<Case> cases = {
        // an empty cell reads 0 and counts; the letters are skipped
        {"whole", 1, 5, 8, 2, -2, 7},
        {"empty first cell", 1, 2, 3, 1.5, 0, 3},
        {"empty range", 5, 4, 0, 0, 0, 0},
        {"only letters", 3, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(g->ColumnSum(2, c.from, c.to), c.sum);
        EXPECT_DOUBLE_EQ(g->ColumnAvg(2, c.from, c.to), c.avg);
        EXPECT_DOUBLE_EQ(g->ColumnMin(2, c.from, c.to), c.min);
        EXPECT_DOUBLE_EQ(g->ColumnMax(2, c.from, c.to), c.max);
    }
}

TEST_F(GridLayoutTest, ALetterFirstCellNeitherRaisesNorStartsTheMinimum) {
    // Only 4 and 6 count here. If the skipped first cell still seeded the minimum with 0, the
    // result would be 0 instead of 4; the average 5 shows that the divisor is 2 and not 3.
    Rows({"a", "b", "c"}, {"abc", "4", "6"});
    EXPECT_NO_THROW(g->ColumnMin(2, 1, 3));
    EXPECT_DOUBLE_EQ(g->ColumnMin(2, 1, 3), 4);
    EXPECT_DOUBLE_EQ(g->ColumnMax(2, 1, 3), 6);
    EXPECT_DOUBLE_EQ(g->ColumnAvg(2, 1, 3), 5);
}

TEST_F(GridLayoutTest, AGroupedGridCountsNeitherHeaderNorSummaryRows) {
    // Column 3 groups; after grouping the numbers sit in column 2.
    g->SetColCount(4);
    // One header row and four body rows, so the last row index before grouping is 4; the later
    // check against 4 proves that grouping added rows.
    g->SetRowCount(5);
    const Texts group = {"A", "A", "B", "B"};
    const Texts numbers = {"4", "6", "10", "20"};
    for (int i = 0; i < 4; ++i) {
        g->SetCells(1, i + 1, "r" + std::to_string(i));
        g->SetCells(2, i + 1, numbers[static_cast<std::size_t>(i)]);
        g->SetCells(3, i + 1, group[static_cast<std::size_t>(i)]);
    }
    // The summary option is switched on before grouping so that the summary rows exist when the
    // calculations run.
    g->Grouping().Summary = true;
    g->GroupByColumn(3);
    ASSERT_NE(g->GroupColumn(), -1);
    // Taken after grouping, so the range spans the added rows as well and the calculations
    // themselves must leave them out.
    const int last = g->RowCount() - 1;
    ASSERT_GT(last, 4);  // header and summary rows were added
    // The four body numbers give 4 + 6 + 10 + 20 = 40 and an average of 10. Since an empty cell
    // counts as 0, an included header row would leave the sum alone but lower the average, which
    // is why both are checked.
    EXPECT_DOUBLE_EQ(g->ColumnSum(2, 1, last), 40);
    EXPECT_DOUBLE_EQ(g->ColumnAvg(2, 1, last), 10);
    EXPECT_DOUBLE_EQ(g->ColumnMin(2, 1, last), 4);
    EXPECT_DOUBLE_EQ(g->ColumnMax(2, 1, last), 20);
}

TEST_F(GridLayoutTest, MergedCoveredCellsAreSkipped) {
    Rows({"a", "b", "c"}, {"1", "2", "4"});
    // The block starts at column 2, row 1 and is one column wide and two rows high, so it covers
    // row 2. The 2 stored there drops out: 1 + 4 = 5 over two cells gives 2.5.
    g->MergeCellBlock(2, 1, 1, 2);
    EXPECT_DOUBLE_EQ(g->ColumnSum(2, 1, 3), 5);
    EXPECT_DOUBLE_EQ(g->ColumnAvg(2, 1, 3), 2.5);
}

TEST_F(GridLayoutTest, ARangePastTheRowCountReadsHiddenRows) {
    Rows({"a", "b", "c", "d"}, {"1", "2", "4", "8"});
    // Hides the rows with 2 and 4. RowCount falls from 5 to 3, and the visible body rows hold 1
    // and 8, which gives the sum 9.
    g->HideRowRange(2, 3);
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_DOUBLE_EQ(g->ColumnSum(2, 1, g->RowCount() - 1), 9);
    // Adding the hidden count to the last visible index makes the range end at 4, past RowCount.
    // The hidden rows are then read too: 1 + 2 + 4 + 8 = 15.
    EXPECT_DOUBLE_EQ(g->ColumnSum(2, 1, g->RowCount() - 1 + g->GetHiddenRowCount()), 15);
    // Real row numbers ignore hiding, so real row 2 is the hidden 2 and real row 4 is the 8 that
    // is now displayed in row 2.
    EXPECT_EQ(g->GetCellTextInRealRow(2, 2), "2");
    EXPECT_EQ(g->GetCellTextInRealRow(2, 4), "8");
    // The lookup takes a real row number and gives the row's texts indexed by column, so index 2
    // is the number column. A row that is not hidden, such as 4, gives a null pointer, which
    // callers must check.
    const TStringList* items = g->HiddenRowItems(3);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Strings(2), "4");
    EXPECT_EQ(g->HiddenRowItems(4), nullptr);
    EXPECT_EQ(g->TotalColCount(), g->ColCount() + g->GetHiddenColCount());
}

// ---- zoom and auto-size ----

TEST_F(GridLayoutTest, ZoomStaysWithinTenSteps) {
    g->SetColCount(3);
    g->SetRowCount(3);
    // A column only one pixel wide is the case where zooming out could reach 0 or less.
    g->SetColWidths(1, 1);
    const int w0 = g->ColWidths(0), h0 = g->RowHeights(0);
    // A zoom step adds its amount in pixels to widths and heights: column 1 goes from 1 to 3, and
    // the fixed column and row grow by 2 as well.
    g->ZoomBy(2);
    EXPECT_EQ(g->ZoomLevel(), 2);
    EXPECT_EQ(g->ColWidths(0), w0 + 2);
    EXPECT_EQ(g->RowHeights(0), h0 + 2);
    EXPECT_EQ(g->ColWidths(1), 3);
    g->ZoomBy(-2);
    g->ZoomBy(-2);
    EXPECT_EQ(g->ColWidths(1), 1);  // would drop to 0 or below: kept
    // The level has gone 2, 0, -2, so adding 12 brings it to exactly 10, the upper end.
    g->ZoomBy(12);
    ASSERT_EQ(g->ZoomLevel(), 10);
    const int w10 = g->ColWidths(0);
    // At the upper end a further step must change neither the level nor the widths; widths that
    // still grew would no longer match the level.
    g->ZoomBy(1);
    EXPECT_EQ(g->ZoomLevel(), 10);
    EXPECT_EQ(g->ColWidths(0), w10);
}

TEST_F(GridLayoutTest, AutoSizeColumnsAddsTheExtraWidthWithinTheLimits) {
    g->Font().Name = "DejaVu Sans";
    g->Font().SetHeight(-13);
    // The expected width is measured with the font the grid itself uses; measuring with another
    // font would make the comparison meaningless.
    const QFont font = g->Font().ToQFont();
    g->SetColCount(4);
    g->SetRowCount(3);
    g->SetFixedCols(1);
    g->SetCells(1, 1, "a much longer text than the others");
    g->SetCells(2, 1, "mid text");
    g->SetCells(3, 1, "x");
    g->AutoSizeCol(1);
    g->AutoSizeCol(2);
    // These are the fitted widths without extra pixels and serve as the base for the checks below.
    const int natural1 = g->ColWidths(1), natural2 = g->ColWidths(2);
    // At least the text's own width is required, not equality, since the column may add room
    // around the text.
    EXPECT_GE(natural1, QFontMetrics(font).horizontalAdvance("a much longer text than the others"));
    EXPECT_GT(natural1, natural2);
    // The limit is set to the fitted width of column 1, so its 10 extra pixels are cut off again.
    // Column 2 shows the extra in full, which needs natural2 + 10 to stay within natural1; keep
    // the two texts clearly different in length.
    g->SetMaxAutoColWidth(natural1);
    // An odd width that auto-sizing would hardly produce, so an untouched fixed column can be told
    // from a resized one.
    g->SetColWidths(0, 17);
    g->AutoSizeColumns(false, 10);
    EXPECT_EQ(g->ColWidths(0), 17);  // fixed columns left
    EXPECT_EQ(g->ColWidths(1), natural1);  // the upper limit
    EXPECT_EQ(g->ColWidths(2), natural2 + 10);
    g->SetAutoSize(true);  // every column, fixed ones too, 10 pixels more
    EXPECT_NE(g->ColWidths(0), 17);
}

// Auto-sizing after a zoom fits the zoomed font (so does a row height for lines): the sizes are
// those of a grid whose font is as many points larger.
TEST_F(GridLayoutTest, AutoSizeFitsTheZoomedFont) {
    // Builds a fresh grid with the given font size, zooms it and returns the automatic sizes. 10
    // points zoomed by 4 and 18 points zoomed by -4 both have to match 14 points without zoom.
    auto sized = [](int points, int zoom) {
        TExtStringGrid grid;
        grid.Font().Name = "DejaVu Sans";
        grid.Font().SetSize(points);
        grid.SetColCount(3);
        grid.SetRowCount(3);
        grid.SetCells(1, 1, "a text to fit");
        grid.SetCells(2, 2, "<b>bold</b> markup");
        // The zoom comes before the sizing calls. In the other order the sizes would be fitted to
        // the unzoomed font and then changed by whole pixels, which is not what this test
        // compares.
        grid.ZoomBy(zoom);
        // The same number serves as column and row, matching the texts at 1,1 and 2,2.
        for (int c : {1, 2}) {
            grid.AutoSizeCol(c);
            grid.AutoSizeRow(c);
        }
        grid.SetRowHeightForLines(0, 3, 0);
        return std::vector<int>{grid.ColWidths(1), grid.ColWidths(2), grid.RowHeights(1), grid.RowHeights(2),
                                grid.RowHeights(0)};
    };
    const std::vector<int> larger = sized(14, 0);
    EXPECT_EQ(sized(10, 4), larger);
    // Guards against an empty success: if the font size had no effect on the widths, the equality
    // checks would pass without proving anything.
    EXPECT_GT(larger[0], sized(10, 0)[0]);
    EXPECT_EQ(sized(18, -4), larger);
}

// Every automatic row height and column width keeps to the limits by one rule: a limit of 0 is
// none, and equal lower and upper limits are no limits at all.
TEST_F(GridLayoutTest, AutomaticSizesKeepToTheLimits) {
    g->Font().Name = "DejaVu Sans";
    g->Font().SetHeight(-13);
    g->SetColCount(3);
    g->SetRowCount(4);
    // Without multi-line cells the text with line breaks could not make row 1 three lines high.
    g->SetMultilinecells(true);
    g->SetCells(1, 1, "one\r\ntwo\r\nthree");
    g->SetCells(1, 2, "a rather wide text");
    // Applies one pair of limits to rows and columns alike, sizes again and returns the row height
    // for lines, the automatic row height and the automatic column width, in that order. Both
    // limits are written on each call, so no pair depends on the one before.
    auto sizes = [&](int minimum, int maximum) {
        g->SetMinAutoRowHeight(minimum);
        g->SetMaxAutoRowHeight(maximum);
        g->SetMinAutoColWidth(minimum);
        g->SetMaxAutoColWidth(maximum);
        g->SetRowHeightForLines(3, 5, 0);
        g->AutoSizeRowEx(1, false);
        g->AutoSizeColumn(1, false);
        return std::vector<int>{g->RowHeights(3), g->RowHeights(1), g->ColWidths(1)};
    };
    const std::vector<int> natural = sizes(0, 0);
    // The cases below need natural sizes above 35, so that the upper limit bites. They also rely
    // on the sizes staying below 200, so that the lower limit raises them; larger fonts or longer
    // texts would break that.
    ASSERT_GT(natural[0], 60);
    ASSERT_GT(natural[1], 40);
    ASSERT_GT(natural[2], 90);
    // Taken literally, 30 and 30 would force all three sizes to 30; getting the natural sizes back
    // shows that the equal pair is ignored.
    EXPECT_EQ(sizes(30, 30), natural);  // equal limits: none
    // The 0 switches off only its own side: here the upper limit still applies, and in the next
    // case only the lower one does.
    EXPECT_EQ(sizes(0, 35), (std::vector<int>{35, 35, 35}));
    EXPECT_EQ(sizes(200, 0), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(sizes(200, 300), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(sizes(10, 35), (std::vector<int>{35, 35, 35}));
}

// ---- the row filter ----

struct FilterCase {
    const char* name;
    // Items are combined in list order, and an item's own Operation says how its result joins the
    // result so far; the first item normally has foNONE.
    std::vector<TFilterData> items;
    Texts shown;  // column 1 of the rows left
};

// Builds one filter item. Matching is case-sensitive unless the caller says otherwise, so a* does
// not find Abc in the cases below.
TFilterData Item(int col, const char* cond, TFilterOperation op = TFilterOperation::foNONE, bool cs = true) {
    TFilterData d;
    d.Column = static_cast<int16_t>(col);
    d.Condition = cond;
    d.Operation = op;
    d.CaseSensitive = cs;
    return d;
}

TEST_F(GridLayoutTest, FilterExpressionsThroughTheGrid) {
    using O = TFilterOperation;
    // The rows pair a1, bx, Abc, abc and c2 with 1, 6, 9, 12 and 3. For xor, abc meets both
    // conditions and is therefore dropped. In the last case bx has an x but its 6 is not above 10;
    // foSHORT rejects it there, so the following foOR cannot bring it back.
    const std::vector<FilterCase> cases = {
        {"range", {Item(2, ">5&<10")}, {"bx", "Abc"}},
        {"or of wildcards", {Item(1, "a*|b*")}, {"a1", "bx", "abc"}},
        {"negated wildcard", {Item(1, "!*x*")}, {"a1", "Abc", "abc", "c2"}},
        {"equal", {Item(1, "=abc")}, {"abc"}},
        {"case-insensitive", {Item(1, "abc", O::foNONE, false)}, {"Abc", "abc"}},
        {"and", {Item(2, ">5", O::foNONE), Item(1, "a*", O::foAND)}, {"abc"}},
        {"xor", {Item(2, ">5", O::foNONE), Item(1, "a*", O::foXOR)}, {"a1", "bx", "Abc"}},
        {"or", {Item(2, "<2", O::foNONE), Item(1, "c*", O::foOR)}, {"a1", "c2"}},
        {"short fails at once", {Item(2, ">10", O::foSHORT), Item(1, "*x*", O::foOR)}, {"abc"}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid per case, because filter items added for one case would otherwise still be in
        // the list for the next.
        g = std::make_unique<TExtStringGrid>();
        Rows({"a1", "bx", "Abc", "abc", "c2"}, {"1", "6", "9", "12", "3"});
        // Add returns a reference to the new item, and the assignment fills it in place.
        for (const TFilterData& d : c.items) g->Filter().Add() = d;
        g->SetFilterActive(true);
        EXPECT_EQ(Column(1), c.shown);
        g->SetFilterActive(false);
        // Switching off must give all rows back in their first order, not only the right number of
        // them.
        EXPECT_EQ(Column(1), (Texts{"a1", "bx", "Abc", "abc", "c2"}));
    }
}

TEST_F(GridLayoutTest, PrefixAndSuffixAreRemovedBeforeMatching) {
    Rows({"a", "b", "c", "d"}, {"EUR 7", "7", "5 kg of 10 kg", "EUR 20"});
    // The reference is kept so that the same item can be changed later; no further item is added
    // while it is in use.
    TFilterData& d = g->Filter().Add();
    d.Column = 2;
    d.Condition = "7";
    d.Prefix = "EUR ";
    // The prefix is cut from the text only where it is present, so both EUR 7 and a plain 7 are
    // compared as 7 and match.
    d.Operation = TFilterOperation::foNONE;
    g->SetFilterActive(true);
    EXPECT_EQ(Column(1), (Texts{"a", "b"}));
    // The filter goes off before its item changes, since switching on a filter that is already
    // active does nothing and the new condition would not be applied.
    g->SetFilterActive(false);
    d.Condition = "5 kg of 10";
    d.Prefix.clear();
    // Only the suffix at the end is cut: 5 kg of 10 kg becomes 5 kg of 10, and the kg in the
    // middle stays. Removing both would leave no match.
    d.Suffix = " kg";
    g->SetFilterActive(true);
    EXPECT_EQ(Column(1), (Texts{"c"}));
}

TEST_F(GridLayoutTest, FilterSwitchAppliesOnceAndShowsEveryHiddenRowAgain) {
    Rows({"a", "b", "c", "d", "e"}, {"1", "2", "3", "4", "5"});
    // The node spans rows 1 to 3 and its first row stays visible when contracted, so two rows are
    // hidden before the filter runs.
    g->AddNode(1, 3);
    g->ContractNode(1);
    ASSERT_EQ(g->GetHiddenRowCount(), 2);
    g->Filter().Add() = Item(2, "<5");
    std::vector<int> progress;
    // Progress calls tell whether the filter really ran, which the row counts alone could not show
    // for the second activation.
    g->OnFilterProgress = [&](TExtStringGrid*, int16_t p) { progress.push_back(p); };
    g->SetFilterActive(true);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    const std::size_t calls = progress.size();
    const int hidden = g->GetHiddenRowCount();
    // The filter hides the row with 5 and leaves the node's two rows hidden: 2 + 1 = 3.
    EXPECT_EQ(hidden, 3);
    // A second activation must neither report progress nor hide more rows.
    g->SetFilterActive(true);
    EXPECT_EQ(progress.size(), calls);
    EXPECT_EQ(g->GetHiddenRowCount(), hidden);
    g->SetFilterActive(false);
    // Switching off shows the rows of the contracted node too, not just the one the filter hid, so
    // the count goes to 0 and RowCount returns to 6.
    EXPECT_EQ(g->GetHiddenRowCount(), 0);
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_EQ(g->FixedRows(), 1);
}

TEST_F(GridLayoutTest, FilterProgressIsSilentWithoutBodyRows) {
    // One fixed row and the footer row: no body row.
    g->SetColCount(3);
    g->SetRowCount(2);
    // The footer takes the last of the two rows, so nothing is left between the header and the
    // footer.
    g->FloatingFooter().SetVisible(true);
    ASSERT_EQ(g->FixedFooters(), 1);
    g->Filter().Add() = Item(1, "x");
    int calls = 0;
    g->OnFilterProgress = [&](TExtStringGrid*, int16_t) { ++calls; };
    g->SetFilterActive(true);
    // With no body rows a percentage has no base, so the event must not be raised at all, not even
    // with a closing 100.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(g->RowCount(), 2);
}

TEST_F(GridLayoutTest, FilterProgressIsRoundedPercent) {
    Rows({"a", "b", "c"}, {"1", "2", "3"});
    // The wildcard matches all rows, so the progress values depend only on the row count.
    g->Filter().Add() = Item(2, "*");
    std::vector<int> progress;
    g->OnFilterProgress = [&](TExtStringGrid*, int16_t p) { progress.push_back(p); };
    g->SetFilterActive(true);
    // One of three rows is 33.3 and gives 33, two are 66.7 and give 67, which cutting off decimals
    // would turn into 66. The third row gives 100, and a closing 100 follows.
    EXPECT_EQ(progress, (std::vector<int>{33, 67, 100, 100}));
}

// ---- scroll bars, sizing and accessors ----

TEST_F(GridLayoutTest, ScrollHintNamesTheCellUnderTheThumb) {
    auto* grid = Shown(6 * 64 + 40, 200);  // one fixed and five scrolled columns of 64 pixels fit
    grid->SetColCount(20);
    grid->SetRowCount(50);
    grid->SetScrollHints(TScrollHintType::shBoth);
    std::vector<std::pair<int, std::string>> seen;
    grid->OnScrollHint = [&](TExtStringGrid*, int cell, std::string& hint) { seen.emplace_back(cell, hint); };
    ASSERT_EQ(grid->VisibleColCount(), 5);
    // 127 is the end of the scroll range. With 20 columns and 5 visible, the last possible first
    // column is 15, showing columns 15 to 19.
    grid->ThumbTrack(true, 127);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 15);
    EXPECT_EQ(seen[0].second, "Col : 15");
    EXPECT_TRUE(grid->GridHintShown());
    ASSERT_NE(grid->ScrollHintWindow(), nullptr);
    EXPECT_TRUE(grid->ScrollHintWindow()->isVisible());
    // Position 0 on the vertical bar is the first row below the fixed one, hence row 1.
    grid->ThumbTrack(false, 0);
    EXPECT_EQ(seen.back().second, "Row : 1");
    grid->EndScroll(true);
    EXPECT_FALSE(grid->GridHintShown());
    EXPECT_FALSE(grid->ScrollHintWindow()->isVisible());
    // With hints for the vertical bar only, dragging the horizontal one must not raise the event,
    // so the count stays at the two earlier calls.
    grid->SetScrollHints(TScrollHintType::shVertical);
    grid->ThumbTrack(true, 50);
    EXPECT_EQ(seen.size(), 2u);
}

// The flat scroll bar functions as a recorder.
struct RecordingFlatBars : TExtStringGrid::TFlatScrollBarApi {
    int inits = 0, dones = 0;
    std::vector<std::pair<int, int>> props;
    std::vector<std::pair<int, bool>> shown;
    // The comma expression counts the call and then returns true, which reports success to the
    // grid.
    bool Initialize(TExtStringGrid*) override { return ++inits, true; }
    void Uninitialize(TExtStringGrid*) override { ++dones; }
    // Calls are stored in order, so a test can check the sequence of the property writes and not
    // only their values.
    void SetScrollProp(TExtStringGrid*, int property, int value, bool) override { props.emplace_back(property, value); }
    void ShowScrollBar(TExtStringGrid*, int bar, bool show) override { shown.emplace_back(bar, show); }
};

TEST_F(GridLayoutTest, FlatScrollTypeInitialisesOnceAndAppliesTheStyleEachTime) {
    // Without flat scroll bar functions nothing happens and nothing fails.
    g->SetScrollType(TScrollType::ssFlat);
    EXPECT_FALSE(g->FlatScrollBarsOn());
    g->SetScrollType(TScrollType::ssNormal);

    RecordingFlatBars flat;
    // The setter is static and so applies to all grids. The recorder is a local object, so the
    // pointer has to be reset to null before the test returns.
    TExtStringGrid::SetFlatScrollBarApi(&flat);
    TExtStringGrid grid;
    grid.SetScrollType(TScrollType::ssFlat);
    // The repeated call is deliberate: it must not initialise a second time but still writes the
    // style again.
    grid.SetScrollType(TScrollType::ssFlat);
    EXPECT_EQ(flat.inits, 1);
    EXPECT_TRUE(grid.FlatScrollBarsOn());
    int styles = 0;
    for (auto [property, value] : flat.props)
        if (property == 0x100 || property == 0x200) {
            EXPECT_EQ(value, 2);
            ++styles;
        }
    // Three passes write two properties each, 3 x 2 = 6.
    EXPECT_EQ(styles, 6);  // the update's, then the setter's twice
    // Cleared so that the comparison below sees only the writes for colour and width.
    flat.props.clear();
    grid.SetScrollColor(clRed);
    grid.SetScrollWidth(12);
    // One colour write sets two properties and so does one width write. Comparing the whole list
    // fixes their order and shows that nothing else is written.
    EXPECT_EQ(flat.props, (std::vector<std::pair<int, int>>{{0x40, static_cast<int>(clRed)}, {0x80, static_cast<int>(clRed)}, {8, 12}, {4, 12}}));
    grid.SetScrollType(TScrollType::ssNormal);
    EXPECT_EQ(flat.dones, 1);
    EXPECT_FALSE(grid.FlatScrollBarsOn());
    TExtStringGrid::SetFlatScrollBarApi(nullptr);
}

TEST_F(GridLayoutTest, ProportionalThumbsChangeOnlyThePage) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    QScrollBar* h = grid->horizontalScrollBar();
    // Taken before the proportional option is switched on, as the reference for the case where all
    // columns fit.
    const int page = h->pageStep(), max = h->maximum();
    grid->SetScrollProportional(true);  // everything fits: unchanged
    EXPECT_EQ(h->pageStep(), page);
    EXPECT_EQ(h->maximum(), max);
    grid->SetColCount(20);
    ASSERT_EQ(h->maximum(), 127);
    const int value = h->value();
    // Switched off and on again with 20 columns, so the plain page and the proportional page are
    // compared for the same contents.
    grid->SetScrollProportional(false);
    const int basePage = h->pageStep();
    grid->SetScrollProportional(true);
    EXPECT_EQ(h->maximum(), 127);
    // Only the page may differ. A changed range or value would move the grid's position, as
    // positions are converted over the fixed range up to 127.
    EXPECT_EQ(h->value(), value);
    EXPECT_GT(h->pageStep(), 0);
    EXPECT_NE(h->pageStep(), basePage);
}

TEST_F(GridLayoutTest, AllColumnSizeScalesTheOtherColumns) {
    g->SetColCount(4);
    g->SetFixedCols(1);
    for (int c = 0; c < 4; ++c) g->SetColWidths(c, 50);
    // A width different from the others shows that columns are scaled by a ratio and not set to
    // the same width.
    g->SetColWidths(3, 30);
    g->MouseActions().AllColumnSize = true;
    std::vector<int> ended;
    g->OnEndColumnSize = [&](TExtStringGrid*, int col) { ended.push_back(col); };
    // The three fields imitate the end of a mouse drag: the next SetColWidths call counts as the
    // user's sizing of column 1, which began at 50.
    g->ColSizing = true;
    g->SizedCol = 1;
    g->SizedColStartWidth = 50;
    g->SetColWidths(1, 100);
    EXPECT_EQ(g->ColWidths(0), 50);
    EXPECT_EQ(g->ColWidths(1), 100);
    // 50 to 100 is a factor of 2, so column 2 goes from 50 to 100 and column 3 from 30 to 60,
    // while the fixed column 0 keeps 50.
    EXPECT_EQ(g->ColWidths(2), 100);
    EXPECT_EQ(g->ColWidths(3), 60);
    EXPECT_EQ(ended, std::vector<int>{1});
    // The sizing state is cleared by the width write itself, so later writes from code are plain
    // writes again and scale nothing.
    EXPECT_FALSE(g->ColSizing);
    EXPECT_EQ(g->SizedCol, -1);

    // The update event may give the sized column another width.
    g->OnUpdateColumnSize = [](TExtStringGrid*, int, int& width) { width = 77; };
    g->ColSizing = true;
    g->SizedCol = 2;
    // A start width of 0 gives no ratio to scale by. Column 3 therefore stays at 60 while the
    // event turns the requested 90 into 77.
    g->SizedColStartWidth = 0;  // no scaling
    g->SetColWidths(2, 90);
    EXPECT_EQ(g->ColWidths(2), 77);
    EXPECT_EQ(g->ColWidths(3), 60);
}

TEST_F(GridLayoutTest, AllRowSizeWithAStartHeightOfZeroSizesNothingElse) {
    g->SetRowCount(4);
    for (int r = 0; r < 4; ++r) g->SetRowHeights(r, 20);
    g->MouseActions().AllRowSize = true;
    g->RowSizing = true;
    g->SizedRow = 1;
    // No ratio can be formed from a start height of 0, so the other rows stay at 20, yet the
    // sizing still ends and clears its flag.
    g->SizedRowStartHeight = 0;
    g->SetRowHeights(1, 40);
    EXPECT_EQ(g->RowHeights(2), 20);
    EXPECT_FALSE(g->RowSizing);
    g->RowSizing = true;
    g->SizedRow = 1;
    // Row 1 is now 40 high, but the ratio comes from the remembered start: 30 / 20 = 1.5 takes
    // rows 2 and 3 from 20 to 30. Scaling row 1 as well would give it 45.
    g->SizedRowStartHeight = 20;
    g->SetRowHeights(1, 30);
    EXPECT_EQ(g->RowHeights(0), 20);  // fixed
    EXPECT_EQ(g->RowHeights(1), 30);  // the sized row is not scaled again
    EXPECT_EQ(g->RowHeights(2), 30);
    EXPECT_EQ(g->RowHeights(3), 30);
}

TEST_F(GridLayoutTest, SizingBorderOfFixedCells) {
    auto* grid = Shown(350, 250);
    // The option has to be on for a column border to count as one that can be dragged.
    grid->SetOptions(grid->Options() | goColSizing);
    const TRect header = grid->CellRect(1, 0);
    const int y = (header.Top + header.Bottom) / 2;
    EXPECT_TRUE(grid->IsOnSizingBorder(header.Right - 2, y));
    // The left edge of column 1 is also the right border of column 0, so a point just inside it
    // counts as well.
    EXPECT_TRUE(grid->IsOnSizingBorder(header.Left + 2, y));
    EXPECT_FALSE(grid->IsOnSizingBorder((header.Left + header.Right) / 2, y));
    const TRect body = grid->CellRect(2, 2);
    // The point lies on a column edge but in a body row; sizing starts only from fixed cells.
    EXPECT_FALSE(grid->IsOnSizingBorder(body.Right - 1, (body.Top + body.Bottom) / 2));
}

TEST_F(GridLayoutTest, Accessors) {
    g->SetRowCount(5);
    g->SetFixedRows(0);
    EXPECT_EQ(g->FixedRows(), 0);
    // Switching the option on raises an existing count of 0 to 1 at once.
    g->SetFixedRowAlways(true);
    EXPECT_EQ(g->FixedRows(), 1);
    g->SetFixedColAlways(true);
    // Here the option is on first, and the later write of 0 is held at 1.
    g->SetFixedCols(0);
    EXPECT_EQ(g->FixedCols(), 1);
    g->SetColCount(4);
    // The qualified call skips an override and reads the base grid's own count, so both levels
    // must agree.
    EXPECT_EQ(g->TBaseGrid::FixedCols(), 1);

    const std::string version = g->Version();
    // The write has no effect; the property can only be read in a useful way.
    g->SetVersion("1.0.0.0");
    EXPECT_EQ(g->Version(), version);

    g->SetColWidths(0, 33);
    // At run time this write changes nothing: the value read is the actual width of column 0,
    // which stays 33.
    g->SetFixedColWidth(80);
    EXPECT_EQ(g->FixedColWidth(), 33);
    EXPECT_EQ(g->ColWidths(0), 33);

    TStringList items;
    items.Add("x");
    g->SetLookupItems(&items);
    // A null pointer leaves the list as it is instead of emptying it.
    g->SetLookupItems(nullptr);
    ASSERT_EQ(g->LookupItems().Count(), 1);
    EXPECT_EQ(g->LookupItems().Strings(0), "x");

    TExtStringGrid other;
    other.BackGround().SetLeft(7);
    other.BackGround().SetDisplay(TBackGroundDisplay::bdFixed);
    other.BackGround().SetBitmap(QImage(4, 4, QImage::Format_RGB32));
    g->SetBackGround(other.BackGround());
    EXPECT_EQ(g->BackGround().Left(), 7);
    EXPECT_EQ(g->BackGround().Display(), TBackGroundDisplay::bdFixed);
    EXPECT_EQ(g->BackGround().Bitmap().size(), QSize(4, 4));

    int notified = 0;
    // The comparison adds 1 only when the sender is this grid, so the count checks the argument as
    // well as the call.
    g->OnRichEditSelectionChange = [&](TExtStringGrid* sender) { notified += sender == g.get(); };
    g->RichEditSelectionChanged();
    EXPECT_EQ(notified, 1);
    const int rows = g->RowCount();
    g->IncRowCount();
    EXPECT_EQ(g->RowCount(), rows + 1);
}

TEST_F(GridLayoutTest, FixedRowAlwaysBringsTheRememberedFixedRowsBack) {
    g->SetFixedRowAlways(true);
    g->SetRowCount(5);
    g->SetFixedRows(2);
    // Two rows cannot hold two fixed rows and a body row. The fixed rows must give way for the
    // moment, and growing to six rows has to bring back 2, not just the 1 that the option
    // guarantees.
    g->SetRowCount(2);
    g->SetRowCount(6);
    EXPECT_EQ(g->FixedRows(), 2);
}

// Counts the grid's repaints.
class RepaintCounter : public TExtStringGrid {
public:
    int repaints = 0;
    // Counts and then passes the call on, so the grid behaves as usual while it is being measured.
    void Invalidate() override {
        ++repaints;
        TExtStringGrid::Invalidate();
    }
};

TEST_F(GridLayoutTest, PropertyWritesRepaintByTheirRules) {
    struct Case {
        const char* name;
        std::function<void(RepaintCounter&)> write;
        int repaints;
    };
    // The expected counts depend on the starting values of a new grid. Writing an unchanged value
    // costs no repaint for the properties marked so, and a URL colour repaints only while URLs are
    // shown.
    const std::vector<Case> cases = {
        {"URLShow", [](RepaintCounter& r) { r.SetURLShow(false); }, 1},
        {"URLColor without URLShow", [](RepaintCounter& r) { r.SetURLColor(clRed); }, 0},
        {"URLColor with URLShow", [](RepaintCounter& r) { r.SetURLShow(true), r.repaints = 0, r.SetURLColor(clRed); }, 1},
        {"URLFull without URLShow", [](RepaintCounter& r) { r.SetURLFull(true); }, 0},
        {"Look unchanged", [](RepaintCounter& r) { r.SetLook(r.Look()); }, 0},
        {"Look changed", [](RepaintCounter& r) { r.SetLook(TGridLook::glSoft); }, 1},
        {"SelectionColor unchanged", [](RepaintCounter& r) { r.SetSelectionColor(r.SelectionColor()); }, 0},
        {"SelectionColor changed", [](RepaintCounter& r) { r.SetSelectionColor(clRed); }, 1},
        {"ShowSelection unchanged", [](RepaintCounter& r) { r.SetShowSelection(true); }, 0},
        {"ActiveCellShow", [](RepaintCounter& r) { r.SetActiveCellShow(false); }, 1},
        {"Flat", [](RepaintCounter& r) { r.SetFlat(false); }, 1},
        {"VAlignment", [](RepaintCounter& r) { r.SetVAlignment(TVAlignment::vtaCenter); }, 1},
        {"VAlignment in an update bracket",
         [](RepaintCounter& r) { r.BeginUpdateSilent(), r.SetVAlignment(TVAlignment::vtaCenter), r.ResetUpdateCount(); }, 0},
        {"WordWrap", [](RepaintCounter& r) { r.SetWordWrap(false); }, 1},
        {"FixedRightCols", [](RepaintCounter& r) { r.SetFixedRightCols(1); }, 1},
        {"Hovering", [](RepaintCounter& r) { r.SetHovering(true); }, 0},
        {"FixedColWidth at run time", [](RepaintCounter& r) { r.SetFixedColWidth(99); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid per case keeps one write from changing the starting values of the next.
        RepaintCounter grid;
        // Counting starts here, so only the write under test is measured.
        grid.repaints = 0;
        c.write(grid);
        EXPECT_EQ(grid.repaints, c.repaints);
    }
}

// ---- wheel and version ----

void Wheel(TExtStringGrid& grid, int delta, Qt::KeyboardModifiers mods) {
    // The angle delta carries the movement, with 120 for one notch and negative values towards the
    // user.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    // The event goes to the viewport, because that is the widget of a scroll area that receives
    // wheel input.
    QApplication::sendEvent(grid.viewport(), &event);
}

TEST_F(GridLayoutTest, WheelZoomsWithCtrlElseMovesTheRow) {
    // An application-wide setting that fixes how far one notch goes; the steps of 3 below, for
    // zoom and for rows, rest on it.
    QApplication::setWheelScrollLines(3);
    g = std::make_unique<TExtStringGrid>();
    g->SetColCount(3);
    g->SetRowCount(10);
    g->FocusCell(1, 1);
    const int width = g->ColWidths(1);
    // Towards the user enlarges: the level and the width each go up by 3, and the current row must
    // not move at the same time.
    Wheel(*g, -120, Qt::ControlModifier);  // one notch towards the user
    EXPECT_EQ(g->ZoomLevel(), 3);
    EXPECT_EQ(g->ColWidths(1), width + 3);
    EXPECT_EQ(g->Row(), 1);
    Wheel(*g, 120, Qt::ControlModifier);
    EXPECT_EQ(g->ZoomLevel(), 0);
    // With this switched off, Ctrl no longer matters and the wheel moves the row: 1 + 3 = 4.
    g->SetIntelliZoom(false);
    Wheel(*g, -120, Qt::ControlModifier);
    EXPECT_EQ(g->ZoomLevel(), 0);
    EXPECT_EQ(g->Row(), 4);
    Wheel(*g, -120, Qt::NoModifier);
    // Row 4 goes to 7, and the next step to 10 is held at 9, the last of ten rows.
    Wheel(*g, -120, Qt::NoModifier);
    EXPECT_EQ(g->Row(), 9);  // kept within the body rows
    g->FloatingFooter().SetVisible(true);
    // Row 9 is now the footer, so even a step downwards has to bring the current row back to 8.
    Wheel(*g, -120, Qt::NoModifier);
    EXPECT_EQ(g->Row(), 8);  // not onto the footer row
    Wheel(*g, 120, Qt::NoModifier);
    Wheel(*g, 120, Qt::NoModifier);
    // From 8 the steps give 5, 2 and then -1, which is held at 1, the first body row.
    Wheel(*g, 120, Qt::NoModifier);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 1);
}

// ---- embedded controls ----

// A widget that a cell can hold.
class CellLabel : public QWidget, public TObject {
public:
    explicit CellLabel(QWidget* parent) : QWidget(parent) {}
};

TEST_F(GridLayoutTest, EmbeddedControlsFollowTheirCellsAndHideOutsideTheView) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(20);
    grid->SetRowCount(40);
    for (int c = 0; c < 20; ++c) grid->SetColWidths(c, 50);
    // The viewport is the parent, so the control's geometry uses the same coordinates as CellRect,
    // and Qt deletes the control with the viewport.
    auto* near = new CellLabel(grid->viewport());
    auto* far = new CellLabel(grid->viewport());
    grid->AddCellControl(2, 3, near);
    grid->AddCellControl(15, 30, far);
    grid->PlaceCellControls();
    const TRect r = grid->CellRect(2, 3);
    EXPECT_TRUE(near->isVisible());
    // Right and Bottom of the cell rectangle lie just past the cell, so the differences are the
    // width and height that QRect expects.
    EXPECT_EQ(near->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    EXPECT_FALSE(far->isVisible());
    grid->SetTopRow(25);  // the scroll places them again
    // With column 12 first, column 15 is the fourth scrolled column at 50 pixels each and so
    // inside the view, while column 2 has been scrolled out.
    grid->SetLeftCol(12);
    EXPECT_FALSE(near->isVisible());
    EXPECT_TRUE(far->isVisible());
    const TRect f = grid->CellRect(15, 30);
    EXPECT_EQ(far->geometry().topLeft(), QPoint(f.Left, f.Top));
}

// Hiding and showing rows, also by contracting and expanding tree nodes, keep every embedded
// control on its own cell; the control of a hidden row is not shown.
TEST_F(GridLayoutTest, EmbeddedControlsStayOnTheirRowsWhenRowsHideAndShow) {
    auto* grid = Shown(300, 280);
    grid->SetColCount(4);
    grid->SetRowCount(12);
    // The keys stay the row numbers at the time of placing, even after rows are inserted; they
    // serve only as names for the controls.
    std::map<int, CellLabel*> controls;  // by the real row it was put on
    for (int row : {3, 5, 8}) {
        controls[row] = new CellLabel(grid->viewport());
        grid->AddCellControl(2, row, controls[row]);
    }
    // Graphic controls beside them: a check box and a progress bar in column 1.
    grid->CreateCellGraphic(1, 5)->CellType = TCellType::ctCheckBox;
    grid->CreateCellGraphic(1, 8)->CellType = TCellType::ctProgress;
    grid->PlaceCellControls();
    // Each control shown on the cell of its real row, or hidden with its row.
    auto expect = [&](const char* step, std::map<int, int> displayRows) {
        // All displayed rows of column 1 are checked, not only the two with graphics, so a graphic
        // left behind on a wrong row is noticed too.
        for (int r = 0; r < grid->RowCount(); ++r) {
            const TCellType type = grid->GetCellType(1, r);
            const auto five = displayRows.find(5), eight = displayRows.find(8);
            const TCellType expected = five != displayRows.end() && five->second == r     ? TCellType::ctCheckBox
                                       : eight != displayRows.end() && eight->second == r ? TCellType::ctProgress
                                                                                          : TCellType::ctEmpty;
            EXPECT_EQ(type, expected) << step << " " << r;
        }
        for (const auto& [real, control] : controls) {
            const auto it = displayRows.find(real);
            if (it == displayRows.end()) {
                EXPECT_FALSE(control->isVisible()) << step << " " << real;
                continue;
            }
            const TRect r = grid->CellRect(2, it->second);
            EXPECT_TRUE(control->isVisible()) << step << " " << real;
            EXPECT_EQ(control->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top)) << step << " " << real;
        }
    };
    // Two hidden rows above it move original row 8 up to display row 6, while row 3 lies above
    // them and stays.
    grid->HideRowRange(4, 5);
    expect("hidden", {{3, 3}, {8, 6}});
    grid->InsertRows(1, 1);  // everything moves one row down, the hidden rows too
    expect("inserted", {{3, 4}, {8, 7}});
    // The insertion moved the hidden row 5 to 6 as well. Had it touched only visible rows, the
    // control would come back one row too high.
    grid->RestoreAllRows();
    expect("restored", {{3, 4}, {5, 6}, {8, 9}});
    grid->AddNode(2, 6);  // rows 2..7
    // Contracting keeps row 2 and hides rows 3 to 7, five rows, so the control at row 9 is
    // displayed at 4. The controls at 4 and 6 are hidden.
    grid->ContractNode(2);
    expect("contracted", {{8, 4}});
    grid->ExpandNode(2);
    expect("expanded", {{3, 4}, {5, 6}, {8, 9}});
    // Acting on all nodes must give the same result as acting on this one node, since it is the
    // only one.
    grid->ContractAllNodes();
    expect("all contracted", {{8, 4}});
    grid->ExpandAllNodes();
    expect("all expanded", {{3, 4}, {5, 6}, {8, 9}});
}

// ---- panning ----

void Press(TExtStringGrid& grid, Qt::MouseButton button, QPoint at) {
    // The button is passed twice, once as the cause of the event and once as the set of buttons
    // held down. Both a local and a global position are needed.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(grid.viewport()->mapToGlobal(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &event);
}

TEST_F(GridLayoutTest, MiddleButtonPanning) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(30);
    grid->FocusCell(2, 5);
    grid->SetIntelliPan(TIntelliPan::ipNone);
    Press(*grid, Qt::MiddleButton, {100, 100});
    // With panning set to none, a middle press must not start it.
    EXPECT_FALSE(grid->Panning());

    grid->SetIntelliPan(TIntelliPan::ipVertical);
    Press(*grid, Qt::MiddleButton, {100, 100});
    ASSERT_TRUE(grid->Panning());
    ASSERT_NE(grid->PanGlyph(), nullptr);
    EXPECT_TRUE(grid->PanGlyph()->isVisible());
    EXPECT_EQ(grid->PanGlyph()->pos(), QPoint(100, 100));
    struct Step {
        int x, y;
        int cursor, col, row;
    };
    // Distances count from the press at 100,100 and not from the previous step. One step moves the
    // current cell by one at most, whether the pointer is 20 or 50 pixels away.
    for (const Step& s : std::vector<Step>{{103, 104, 8000, 2, 5},    // within 5 pixels
                                           {100, 120, 8001, 2, 6},    // below: down
                                           {150, 150, 8001, 2, 7},    // right ignored for vertical panning
                                           {100, 50, 8004, 2, 6}}) {  // above: up
        grid->PanStep(s.x, s.y);
        EXPECT_EQ(grid->PanCursorId(), s.cursor);
        EXPECT_EQ(grid->Col(), s.col);
        EXPECT_EQ(grid->Row(), s.row);
    }
    grid->SetIntelliPan(TIntelliPan::ipBoth);
    grid->PanStep(150, 150);
    EXPECT_EQ(grid->PanCursorId(), 8007);
    // Diagonal movement now changes both: column 2 to 3 and row 6 to 7.
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 7);
    grid->PanStep(50, 50);
    EXPECT_EQ(grid->PanCursorId(), 8006);
    // Any further press ends panning, and the glyph is hidden with it.
    Press(*grid, Qt::LeftButton, {10, 10});
    EXPECT_FALSE(grid->Panning());
    EXPECT_FALSE(grid->PanGlyph()->isVisible());
}

// Whatever ends panning (a click of any button, a key), the cursor the grid had before comes back.
TEST_F(GridLayoutTest, EndingPanningRestoresTheCursor) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(30);
    grid->FocusCell(2, 5);
    grid->SetIntelliPan(TIntelliPan::ipBoth);
    struct Case {
        const char* name;
        int cursor;
        std::function<void()> end;
    };
    // The ending actions differ on purpose. A second middle press must end panning rather than
    // start it anew, and a key must end it without any mouse event.
    const std::vector<Case> cases = {
        {"left click", 0, [&] { Press(*grid, Qt::LeftButton, {10, 10}); }},
        {"right click", -3, [&] { Press(*grid, Qt::RightButton, {150, 100}); }},
        {"middle click", -21, [&] { Press(*grid, Qt::MiddleButton, {150, 100}); }},
        {"key", -3, [&] { Key(grid, Qt::Key_Down); }},
    };
    for (const Case& c : cases) {
        grid->SetCursor(c.cursor);
        // Read from the viewport before panning begins, because that is the widget whose cursor
        // the panning replaces.
        const Qt::CursorShape before = grid->viewport()->cursor().shape();
        Press(*grid, Qt::MiddleButton, {100, 100});
        ASSERT_TRUE(grid->Panning()) << c.name;
        grid->PanStep(150, 150);
        // Proves that the cursor really changed, otherwise the restore check below could pass
        // without anything being restored.
        EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::BitmapCursor) << c.name;
        c.end();
        EXPECT_FALSE(grid->Panning()) << c.name;
        EXPECT_EQ(grid->viewport()->cursor().shape(), before) << c.name;
        // A mouse grab left behind would send all later mouse events to the grid.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
    }
}

TEST_F(GridLayoutTest, ProportionalThumbsFollowAResize) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(20);
    grid->SetRowCount(3);
    grid->SetScrollProportional(true);
    QScrollBar* h = grid->horizontalScrollBar();
    const int before = h->pageStep();
    grid->resize(400, 200);
    // Lets pending resize and layout events be handled before the new page is read.
    QApplication::processEvents();
    const int after = h->pageStep();
    EXPECT_GT(after, before);  // more of the columns visible: a longer thumb
    grid->UpdateProportionalHScroll();
    // Calculating again without a change must give the same page, so the update works from the
    // grid's sizes and not from its own last result.
    EXPECT_EQ(h->pageStep(), after);
}

TEST_F(GridLayoutTest, KeyUpShowsTheEditorWithAlwaysEdit) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(4);
    grid->SetRowCount(5);
    grid->SetOptions(grid->Options() | goEditing);
    grid->FocusCell(1, 1);
    // KeyUp takes the key by reference, so a variable is needed and is set again before the next
    // call.
    int key = VK_DOWN;
    grid->KeyUp(key, 0);
    EXPECT_FALSE(grid->EditorMode());
    grid->Navigation().AlwaysEdit = true;
    key = VK_HOME;
    grid->KeyUp(key, 0);
    // Even with AlwaysEdit, Home does not open the editor, while Down does.
    EXPECT_FALSE(grid->EditorMode());
    key = VK_DOWN;
    grid->KeyUp(key, 0);
    EXPECT_TRUE(grid->EditorMode() || grid->EditorShown());
}

TEST_F(GridLayoutTest, ColumnAndRowSizingCanBeRefused) {
    auto* grid = Shown(400, 250);
    grid->SetColCount(5);
    grid->SetRowCount(5);
    grid->SetOptions(grid->Options() | goColSizing | goRowSizing);
    const TRect header = grid->CellRect(2, 0);
    const TRect fixedCell = grid->CellRect(0, 2);
    // Columns are recorded as they are and rows with 100 added, so one list tells the two events
    // apart: 2 is column 2 and 102 is row 2.
    std::vector<int> asked;
    bool allow = true;
    // Both handlers read allow when they are called, so the loop can change the answer for a case
    // without setting new handlers.
    grid->OnColumnSize = [&](TExtStringGrid*, int col, bool& a) { asked.push_back(col), a = allow; };
    grid->OnRowSize = [&](TExtStringGrid*, int row, bool& a) { asked.push_back(100 + row), a = allow; };
    struct Case {
        int x, y;
        bool allow;
        TGridState state;
        int asked;
    };
    // The first two points lie on the right border of column 2 in the fixed row, the others on the
    // lower border of row 2 in the fixed column. The event is asked in all four; a refusal leaves
    // the state at gsNormal.
    const std::vector<Case> cases = {
        {header.Right, (header.Top + header.Bottom) / 2, true, TGridState::gsColSizing, 2},
        {header.Right, (header.Top + header.Bottom) / 2, false, TGridState::gsNormal, 2},
        {(fixedCell.Left + fixedCell.Right) / 2, fixedCell.Bottom, false, TGridState::gsNormal, 102},
        {(fixedCell.Left + fixedCell.Right) / 2, fixedCell.Bottom, true, TGridState::gsRowSizing, 102},
    };
    for (const Case& c : cases) {
        asked.clear();
        allow = c.allow;
        TGridState state = TGridState::gsNormal;
        int index = -1, pos = 0, ofs = 0;
        // State, index, position and offset are results passed by reference; only the state is
        // compared here.
        grid->CalcSizingState(c.x, c.y, state, index, pos, ofs);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(asked, std::vector<int>{c.asked});
    }
}

TEST_F(GridLayoutTest, TheGridFollowsItsFormWithSizeWithForm) {
    QWidget form;
    form.resize(400, 300);
    auto* grid = new TExtStringGrid(&form);
    grid->resize(200, 100);
    form.show();
    form.resize(450, 320);
    QApplication::processEvents();
    EXPECT_EQ(grid->size(), QSize(200, 100));  // SizeWithForm off
    grid->SetSizeWithForm(true);
    // The form's size is remembered when the grid follows it: the change counts from 400 x 300.
    form.resize(480, 300);
    QApplication::processEvents();
    EXPECT_EQ(grid->size(), QSize(280, 100));
    // From here the last size is the base: 10 less each way gives 270 x 90.
    form.resize(470, 290);
    QApplication::processEvents();
    EXPECT_EQ(grid->size(), QSize(270, 90));
    // A width change of -370 would take 270 below zero, so the whole step is refused.
    form.resize(100, 100);  // the grid would vanish: unchanged
    QApplication::processEvents();
    EXPECT_EQ(grid->size(), QSize(270, 90));
}

TEST_F(GridLayoutTest, CellHints) {
    auto* grid = Shown(400, 250);
    grid->SetColCount(4);
    grid->SetRowCount(5);
    // Made narrow so that the text in column 2 cannot fit, in contrast to the short one in column
    // 1.
    grid->SetColWidths(2, 30);
    grid->SetCells(1, 1, "short");
    grid->SetCells(2, 1, "a text far wider than its column");
    grid->SetCells(3, 1, "<b>bold</b>");
    grid->setHintText("grid hint");
    // Points at the middle of a cell, so the result does not depend on how borders are assigned to
    // cells.
    auto centre = [&](int c, int r) {
        const TRect rect = grid->CellRect(c, r);
        return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    };
    struct Case {
        const char* name;
        bool cells, large;
        int col;
        std::string hint;
    };
    const std::vector<Case> cases = {
        {"the grid's hint", false, false, 1, "grid hint"},
        {"cells", true, false, 1, "short"},
        {"markup as plain text", true, false, 3, "bold"},
        {"large text only where it does not fit", false, true, 1, "grid hint"},
        {"large text", false, true, 2, "a text far wider than its column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches are written for each case, since all cases share one grid.
        grid->SetHintShowCells(c.cells);
        grid->SetHintShowLargeText(c.large);
        std::string hint;
        TPoint place;
        const QPoint p = centre(c.col, 1);
        ASSERT_TRUE(grid->CellHintAt(p.x(), p.y(), hint, place));
        EXPECT_EQ(hint, c.hint);
    }
    // The event passes the row before the column, while the appended text puts the column first.
    // It receives the hint found so far and can extend it.
    grid->OnGridHint = [](TExtStringGrid*, int row, int col, std::string& hint) { hint += " @" + std::to_string(col) + "," + std::to_string(row); };
    std::string hint;
    TPoint place;
    const QPoint p = centre(1, 2);
    ASSERT_TRUE(grid->CellHintAt(p.x(), p.y(), hint, place));
    EXPECT_EQ(hint, "grid hint @1,2");
    const TRect r = grid->CellRect(1, 2);
    EXPECT_EQ(place.X, r.Left);
    // The hint is placed at the cell's left edge, 6 pixels below its lower edge.
    EXPECT_EQ(place.Y, r.Bottom + 6);
    // The corner lies beyond the last column and row, so there is no cell to give a hint for.
    EXPECT_FALSE(grid->CellHintAt(399, 249, hint, place));
}

// ---- merge columns, flat thumb positions, scroll bars by rule ----

TEST_F(GridLayoutTest, MergeColumnsMergeTheFirstAloneAndTheOthersWithinItsMerges) {
    g->SetColCount(3);
    g->SetRowCount(6);
    const char* first[] = {"A", "A", "A", "B", "B"};
    const char* second[] = {"x", "x", "y", "y", "y"};
    for (int r = 1; r < 6; ++r) {
        g->SetCells(1, r, first[r - 1]);
        g->SetCells(2, r, second[r - 1]);
    }
    g->MergeColumns().AddValue(1);
    // The span counts the cells beyond the first, so 0 and 2 mean one column wide and three rows
    // high.
    EXPECT_EQ(g->BlockSpan(1, 1), (TPoint{0, 2}));
    EXPECT_EQ(g->BlockSpan(1, 4), (TPoint{0, 1}));
    g->MergeColumns().AddValue(2);
    // Column 2 merges only inside column 1's blocks: row 3 ends the first block.
    EXPECT_EQ(g->BlockSpan(2, 1), (TPoint{0, 1}));
    // Rows 3 to 5 all hold y, but row 3 belongs to A and row 4 to B, so row 3 stays alone.
    EXPECT_FALSE(g->InMergedBlock(2, 3));
    EXPECT_EQ(g->BlockSpan(2, 4), (TPoint{0, 1}));
    // Column 2 first: it merges alone, column 1 is split.
    g->MergeColumns().DeleteValue(0);
    for (int r = 1; r < 6; ++r) EXPECT_FALSE(g->InMergedBlock(1, r)) << r;
    EXPECT_EQ(g->BlockSpan(2, 1), (TPoint{0, 1}));
    // Without column 1 as a boundary, the three y cells in rows 3 to 5 merge into one block.
    EXPECT_EQ(g->BlockSpan(2, 3), (TPoint{0, 2}));
}

TEST_F(GridLayoutTest, AFlatBarsThumbPositionIsConvertedBeforeTheGridScrolls) {
    auto* grid = Shown(6 * 64 + 40, 200);  // one fixed and five scrolled columns of 64 pixels fit
    grid->SetColCount(20);
    grid->SetRowCount(50);
    ASSERT_EQ(grid->VisibleColCount(), 5);
    const int maxLeft = grid->Data().Cols.MaxFirst(grid->ClientWidth());
    const int maxTop = grid->Data().Rows.MaxFirst(grid->ClientHeight());
    // Without flat bars the position stands; with them page 32 of 128 turns 50 into 66.
    grid->ThumbPosition(true, 50);
    // Positions 0 to 127 are spread evenly over the first columns 1 to maxLeft, with MulDiv
    // rounding to the nearest. If maxLeft is 15, position 50 gives 50 x 14 / 127 = 5.5, rounded to
    // 6, so column 7.
    EXPECT_EQ(grid->LeftCol(), 1 + MulDiv(50, maxLeft - 1, 127));
    RecordingFlatBars flat;
    TExtStringGrid::SetFlatScrollBarApi(&flat);
    grid->SetScrollType(TScrollType::ssFlat);
    ASSERT_TRUE(grid->FlatScrollBarsOn());
    // Back to the start, so the next check cannot pass on the position left by the unconverted
    // scroll.
    grid->SetLeftCol(1);
    // 5 visible of 20 columns make a page of 32 out of 128; the thumb travels only the rest, so
    // its position has to be stretched.
    ASSERT_EQ(FlatThumbPosition(50, 5, 20), 66);
    grid->ThumbPosition(true, 50);
    EXPECT_EQ(grid->LeftCol(), 1 + MulDiv(66, maxLeft - 1, 127));
    grid->ThumbPosition(true, 127);  // beyond the range: the end
    EXPECT_EQ(grid->LeftCol(), maxLeft);
    // The vertical bar is never converted.
    grid->ThumbPosition(false, 50);
    // Flat bars are still on, yet the vertical position 50 is used as it is.
    EXPECT_EQ(grid->TopRow(), 1 + MulDiv(50, maxTop - 1, 127));
    // The type goes back to normal while the recorder is still installed, so the flat bars are
    // shut down through it before the pointer is reset.
    grid->SetScrollType(TScrollType::ssNormal);
    TExtStringGrid::SetFlatScrollBarApi(nullptr);
}

TEST_F(GridLayoutTest, ScrollBarsAreShownByTheCellsOutsideTheView) {
    auto* grid = Shown(300, 200);
    // Handles pending events first and then reads the policies, as the bars are switched through
    // their policy.
    const auto bars = [&] {
        QApplication::processEvents();
        return std::pair{grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn,
                         grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn};
    };
    struct Case {
        int cols, rows;
        TScrollStyle style;
        bool h, v;
    } cases[] = {
        {2, 2, TScrollStyle::ssBoth, false, false},   {20, 2, TScrollStyle::ssBoth, true, false},
        {2, 50, TScrollStyle::ssBoth, false, true},   {20, 50, TScrollStyle::ssBoth, true, true},
        {20, 50, TScrollStyle::ssVertical, false, true}, {20, 50, TScrollStyle::ssHorizontal, true, false},
        {20, 50, TScrollStyle::ssNone, false, false},
    };
    for (const Case& c : cases) {
        grid->SetScrollBars(c.style);
        grid->SetColCount(c.cols);
        grid->SetRowCount(c.rows);
        // Resizing to the same size sends no event, so the width goes to 301 and back to make sure
        // the rule is applied again.
        grid->resize(301, 200);
        grid->resize(300, 200);
        EXPECT_EQ(bars(), std::pair(c.h, c.v)) << c.cols << " " << c.rows << " " << static_cast<int>(c.style);
    }
    // The style, the counts and the widths keep the bars by the same rule.
    grid->SetScrollBars(TScrollStyle::ssBoth);
    EXPECT_EQ(bars(), std::pair(true, true));
    TStringGrid& base = *grid;
    // Written through the base type on purpose: the grid must see the new style and update its
    // bars in the same way.
    base.SetScrollBars(TScrollStyle::ssVertical);
    EXPECT_EQ(grid->ScrollBars(), TScrollStyle::ssVertical);
    EXPECT_EQ(bars(), std::pair(false, true));
    grid->SetScrollBars(TScrollStyle::ssBoth);
    grid->SetColCount(2);
    grid->SetRowCount(2);
    EXPECT_EQ(bars(), std::pair(false, false));
    // One column of 600 pixels in a grid 300 wide needs a horizontal bar although there are only
    // two columns; the number of columns alone does not decide.
    grid->SetColWidths(1, 600);
    EXPECT_EQ(bars(), std::pair(true, false));
}

TEST_F(GridLayoutTest, AGridOfItsOwnWindowKeepsItsBarsByTheRule) {
    g->resize(300, 200);
    // Here the grid has no parent and is its own window, unlike the grids made by Shown.
    g->show();
    g->SetColCount(2);
    g->SetRowCount(2);
    QApplication::processEvents();
    EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    g->SetColCount(20);
    g->SetRowCount(50);
    // No events are processed after the counts change, so the bars must follow within the calls
    // themselves.
    EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(g->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(GridLayoutTest, AStretchedColumnShowsNoHorizontalBar) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(3);
    grid->SetRowCount(50);
    grid->ColumnSize().SetStretch(true);
    // The new width gives the stretched column room to fill; the bars are checked only after the
    // resize has been handled.
    grid->resize(420, 200);
    QApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    int sum = 0;
    for (int c = 0; c < grid->ColCount(); ++c) sum += grid->ColWidths(c);
    // The widths add up to one pixel less than the client width, so the columns fill the view
    // without going past it and no horizontal bar is needed.
    EXPECT_EQ(sum, grid->ClientWidth() - 1);
}

TEST_F(GridLayoutTest, AScrollKeepsTheProportionalThumb) {
    auto* grid = Shown(300, 200);
    grid->SetColCount(20);
    grid->SetRowCount(3);
    grid->SetScrollProportional(true);
    QScrollBar* h = grid->horizontalScrollBar();
    const int page = h->pageStep();
    grid->SetLeftCol(5);
    EXPECT_GT(h->value(), 0);
    // Scrolling writes the bar's value, and this must not put the plain page back in place of the
    // proportional one.
    EXPECT_EQ(h->pageStep(), page);
    grid->SetLeftCol(1);
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(h->pageStep(), page);
}

TEST_F(GridLayoutTest, CountWritesThroughTheBaseGridKeepTheGridsRules) {
    g->SetFixedRowAlways(true);
    g->SetColCount(3);
    g->SetRowCount(5);
    g->SetFixedRows(2);
    // Calls through this reference have the base type, so the grid's rules hold only if they are
    // reached from there too.
    TStringGrid& base = *g;
    base.SetRowCount(2);
    // Shrinking to two rows and growing again restores both fixed rows, just as when the grid's
    // own type is used.
    base.SetRowCount(6);
    EXPECT_EQ(g->FixedRows(), 2);
    g->SetFixedColAlways(true);
    base.SetColCount(4);
    EXPECT_EQ(g->FixedCols(), 1);
    // The base grid's own row deletion runs through the grid's count too.
    base.SetFixedRows(1);
    EXPECT_EQ(g->FixedRows(), 1);
    // Deleting one of six rows leaves five, and RowCount of the derived grid must report that.
    base.DeleteRow(3);
    EXPECT_EQ(g->RowCount(), 5);
}

}  // namespace
