// Clipboard text of the grid: what a copy takes from cells, the parse and placing of pasted text,
// its measure, and the smart fill after a paste.

#include <gtest/gtest.h>

#include <map>

#include "clipboard_text.h"
#include "windowless_grid.h"

using namespace components;

namespace {

struct Target : TPasteTarget {
    int cols = 5;
    int rows = 5;
    bool hidden = false;
    bool colGrow = true;
    bool rowGrow = true;
    bool footer = false;
    std::map<std::pair<int, int>, std::string> cells;
    std::vector<std::pair<int, int>> events;
    std::vector<std::pair<int, int>> stages;
    std::vector<std::pair<int, int>> readOnly;
    std::string floatFormat = "%.2f";
    int ColCount() const override { return cols; }
    int RowCount() const override { return rows; }
    void SetColCount(int n) override { cols = n; }
    void SetRowCount(int n) override { rows = n; }
    int RowLimit() const override { return footer ? rows - 1 : rows; }
    bool HasHiddenColumns() const override { return hidden; }
    bool AllowColGrow() const override { return colGrow; }
    bool AllowRowGrow() const override { return rowGrow; }
    bool CanStore(int c, int r) override {
        return std::find(readOnly.begin(), readOnly.end(), std::pair{c, r}) == readOnly.end();
    }
    bool BeforePasteCell(int c, int r, std::string&) override {
        events.emplace_back(c, r);
        return true;
    }
    void PasteCellText(int c, int r, const std::string& t) override { cells[{c, r}] = t; }
    void PasteProgress(int stage, int row) override { stages.emplace_back(stage, row); }
    std::string CellText(int c, int r) override {
        auto it = cells.find({c, r});
        return it == cells.end() ? "" : it->second;
    }
    std::string FloatFormat() const override { return floatFormat; }
    std::string At(int c, int r) { return CellText(c, r); }
};

std::string CopyText(const std::string& cell, bool vt = false) {
    TClipboardCopyOptions o;
    o.LineBreaksAsVT = vt;
    return ClipboardCellText(cell, o, nullptr, nullptr);
}

// A column selection pasted and filled: text placed at its top, then the smart fill.
std::vector<std::string> FillColumn(const std::string& text, int cells, TSmartFillKind* kind = nullptr) {
    Target t;
    t.rows = 20;
    const TPasteResult r = PasteTextAt(t, 1, 1, text);
    const TSmartFillKind k = SmartFill(t, {1, 1, 1, cells}, {r.Fields, r.Rows, r.Cols});
    if (kind) *kind = k;
    std::vector<std::string> out;
    for (int row = 1; row <= cells; ++row) out.push_back(t.At(1, row));
    return out;
}

}  // namespace

TEST(ClipboardText, RangeTextEndsRowsOnlyForTwoOrMoreRows) {
    auto cell = [](int c, int r) { return std::to_string(c) + "/" + std::to_string(r); };
    EXPECT_EQ(ClipboardRangeText({1, 2, 3, 2}, nullptr, nullptr, cell), "1/2\t2/2\t3/2");
    EXPECT_EQ(ClipboardRangeText({1, 2, 2, 3}, nullptr, nullptr, cell), "1/2\t2/2\r\n1/3\t2/3\r\n");
    EXPECT_EQ(ClipboardRangeText({1, 1, 3, 3}, [](int r) { return r != 2; }, [](int c) { return c != 2; }, cell),
              "1/1\t3/1\r\n1/3\t3/3\r\n");
    // Two rows pasted count one more field than there are cells.
    Target t;
    EXPECT_EQ(PasteTextAt(t, 1, 1, "a\tb\r\nc\td\r\n").Count, 5);
    EXPECT_EQ(PasteTextAt(t, 1, 1, "a\tb\r\nc\td\r\n").Fields, 4);
}

TEST(ClipboardText, MultiLineCellsAreQuotedAndComeBack) {
    struct Case {
        const char* cell;
        bool vt;
        const char* copied;
    };
    for (const Case& c : {Case{"a\r\nb", false, "\"a\nb\""}, Case{"say \"hi\"\r\nbye", false, "\"say \"\"hi\"\"\nbye\""},
                          Case{"a\r\nb", true, "\"a\x0B" "b\""}, Case{"say \"hi\"\r\nbye", true, "\"say \"\"hi\"\"\x0B" "bye\""},
                          Case{"plain \"q\"", false, "plain \"q\""}}) {
        const std::string copied = CopyText(c.cell, c.vt);
        EXPECT_EQ(copied, c.copied) << c.cell;
        Target t;
        PasteTextAt(t, 1, 1, copied);
        std::string back = c.cell;
        if (!c.vt) std::erase(back, '\r');
        EXPECT_EQ(t.At(1, 1), back) << c.cell;
    }
    // A field with a line break whose inner quotes are not doubled loses its leading quote, and its
    // trailing quote only when no other quote stands before it.
    EXPECT_EQ(PastedFieldText("\"a\"b\nc\""), "a\"b\nc\"");
    EXPECT_EQ(PastedFieldText("\"a\nb\""), "a\nb");
    EXPECT_EQ(PastedFieldText("x\x0By"), "x\r\ny");
    // Markup and rich text give way to their plain text.
    TClipboardCopyOptions o;
    o.CopyHTMLTags = false;
    EXPECT_EQ(ClipboardCellText("<b>x</b>", o, [] { return std::string("x"); }, nullptr), "x");
    EXPECT_EQ(ClipboardCellText("{\\rtf1 y}", {}, nullptr, [] { return std::string("y"); }), "y");
}

TEST(ClipboardText, LinesFieldsAndGrowth) {
    {
        Target t;  // a bare LF ends no line
        const TPasteResult r = PasteTextAt(t, 1, 1, "a\nb\tc");
        EXPECT_EQ(t.At(1, 1), "a\nb");
        EXPECT_EQ(t.At(2, 1), "c");
        EXPECT_EQ(r.Rows, 1);
    }
    {
        Target t;  // three lines into the last row, growing
        PasteTextAt(t, 1, 4, "x\r\ny\r\nz");
        EXPECT_EQ(t.rows, 7);
        EXPECT_EQ(t.At(1, 6), "z");
    }
    {
        Target t;  // without growth the second line lands just past the last row, the third is dropped
        t.rowGrow = false;
        PasteTextAt(t, 1, 4, "x\r\ny\r\nz");
        EXPECT_EQ(t.rows, 5);
        EXPECT_EQ(t.At(1, 5), "y");
        EXPECT_EQ(t.At(1, 6), "");
    }
    {
        Target t;  // the footer row is no row to paste over
        t.footer = true;
        PasteTextAt(t, 1, 3, "x\r\ny");
        EXPECT_EQ(t.rows, 6);
    }
    {
        Target t;  // columns: one beyond is written and shown by growth
        const TPasteResult r = PasteTextAt(t, 3, 1, "a\tb\tc\td");
        EXPECT_EQ(t.At(5, 1), "c");
        EXPECT_EQ(t.cols, 7);
        EXPECT_EQ(r.Range, (TGridRect{3, 1, 6, 1}));
    }
    {
        Target t;  // with hidden columns a field past the last visible column is counted, not stored
        t.hidden = true;
        const TPasteResult r = PasteTextAt(t, 3, 1, "a\tb\tc");
        EXPECT_EQ(r.Count, 3);
        EXPECT_EQ(t.At(5, 1), "");
        EXPECT_EQ(t.At(0, 1), "");
        EXPECT_EQ(t.cols, 5);
    }
    {
        Target t;  // negative target: nothing
        EXPECT_EQ(PasteTextAt(t, -1, 1, "a").Count, 0);
        EXPECT_EQ(PasteTextAt(t, 1, -1, "a").Count, 0);
        EXPECT_TRUE(t.cells.empty());
    }
    {
        Target t;  // not editable: counted, not stored; progress at every line
        t.readOnly = {{1, 1}};
        EXPECT_EQ(PasteTextAt(t, 1, 1, "a\tb\r\nc").Count, 3);
        EXPECT_EQ(t.At(1, 1), "");
        EXPECT_EQ(t.At(2, 1), "b");
        EXPECT_EQ(t.stages, (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}}));
    }
    int cols = 0, rows = 0;
    MeasureClipboardText("a\tb\tc\r\nd\r\ne\tf\tg\th", cols, rows);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(rows, 2);
}

TEST(ClipboardText, SmartFillSeries) {
    TSmartFillKind kind{};
    EXPECT_EQ(FillColumn("1\r\n3\r\n", 6, &kind), (std::vector<std::string>{"1", "3", "5", "7", "9", "11"}));
    EXPECT_EQ(kind, TSmartFillKind::sfIntSeries);
    EXPECT_EQ(FillColumn("a\r\nb\r\n", 5, &kind), (std::vector<std::string>{"a", "b", "a", "b", "a"}));
    EXPECT_EQ(kind, TSmartFillKind::sfCopySeries);
    EXPECT_EQ(FillColumn("x", 3, &kind), (std::vector<std::string>{"x", "x", "x"}));
    EXPECT_EQ(kind, TSmartFillKind::sfOneValue);
    EXPECT_EQ(FillColumn("1,5\r\n2\r\n", 4, &kind), (std::vector<std::string>{"1,50", "2,00", "2,50", "3,00"}));
    EXPECT_EQ(kind, TSmartFillKind::sfFloatSeries);
    EXPECT_EQ(FillColumn("30.12.2023\r\n31.12.2023\r\n", 3),
              (std::vector<std::string>{"30.12.2023", "31.12.2023", "01.01.2024"}));
    // Monthly: ends without a message at the first day that does not exist.
    EXPECT_EQ(FillColumn("31.01.2024\r\n31.03.2024\r\n", 6),
              (std::vector<std::string>{"31.01.2024", "31.03.2024", "31.05.2024", "31.07.2024", "", ""}));
    EXPECT_EQ(FillColumn("15.11.2024\r\n15.12.2024\r\n", 4),
              (std::vector<std::string>{"15.11.2024", "15.12.2024", "15.01.2025", "15.02.2025"}));
    EXPECT_EQ(FillColumn("08:00\r\n08:30\r\n", 3), (std::vector<std::string>{"08:00", "08:30", "09:00"}));
}

TEST(ClipboardText, PastedBlocksAreCountedWithoutTheEmptyRemainder) {
    // "a" CR LF "b" into a column of two cells fills it exactly.
    TSmartFillKind kind{};
    EXPECT_EQ(FillColumn("a\r\nb\r\n", 2, &kind), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(kind, TSmartFillKind::sfExact);
    // Without a final line break the same.
    EXPECT_EQ(FillColumn("a\r\nb", 2, &kind), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(kind, TSmartFillKind::sfExact);
    // A stream of two cells of a column onto two cells.
    Target t;
    t.cells[{1, 1}] = "first";
    t.cells[{1, 2}] = "second";
    EXPECT_EQ(SmartFill(t, {1, 1, 1, 2}, {2, 2, 1}), TSmartFillKind::sfExact);
    EXPECT_EQ(t.At(1, 2), "second");
    // 1, 2, 7 of a row onto three cells of a row stay.
    Target r;
    const TPasteResult p = PasteTextAt(r, 1, 1, "1\t2\t7");
    EXPECT_EQ(SmartFill(r, {1, 1, 3, 1}, {p.Fields, p.Rows, p.Cols}), TSmartFillKind::sfExact);
    EXPECT_EQ(r.At(3, 1), "7");
    // A copy series of a row repeats the pasted columns.
    Target c;
    c.cols = 9;
    const TPasteResult q = PasteTextAt(c, 1, 1, "x\ty\tz");
    SmartFill(c, {1, 1, 7, 1}, {q.Fields, q.Rows, q.Cols});
    EXPECT_EQ(c.At(4, 1), "x");
    EXPECT_EQ(c.At(7, 1), "x");
    EXPECT_EQ(c.At(6, 1), "z");
    // The copy series stores editable cells only, each with the event.
    EXPECT_FALSE(c.events.empty());
}

TEST(ClipboardText, SelectionsWidenToWholeMergedBlocks) {
    TStringGridData data;
    data.Cols.SetCount(10);
    data.Rows.SetCount(10);
    TWindowlessCellHost host;
    TCellModel model(data, host);
    model.MergeCellBlock(2, 2, 2, 3);  // columns 2-3, rows 2-4
    model.MergeCellBlock(6, 6, 3, 2);  // columns 6-8, rows 6-7
    EXPECT_EQ(ExtendOverMergedCells(model, {3, 3, 6, 6}), (TGridRect{2, 2, 8, 7}));
    EXPECT_EQ(ExtendOverMergedCells(model, {1, 1, 5, 5}), (TGridRect{1, 1, 5, 5}));
    EXPECT_EQ(ExtendOverMergedCells(model, {3, 4, 3, 4}), (TGridRect{2, 2, 3, 4}));
}

TEST(ClipboardText, AMoveInsideOneGridClearsOnlyWhatItLeft) {
    // Rows 5-6 dragged onto row 2 with two rows inserted there: the source moves down by two.
    EXPECT_EQ(SourceAfterInsert({1, 5, 3, 6}, 2, 2), (TGridRect{1, 7, 3, 8}));
    // Dropped below the source: the source stays.
    EXPECT_EQ(SourceAfterInsert({1, 5, 3, 6}, 9, 2), (TGridRect{1, 5, 3, 6}));
    // Nothing inserted: the source stays wherever the drop was.
    EXPECT_EQ(SourceAfterInsert({1, 5, 3, 6}, 2, 0), (TGridRect{1, 5, 3, 6}));
    // A block of rows 2-3 dragged one row down, no insertion: the clear keeps the dropped cells.
    const std::vector<TPoint> cells = CellsToClearAfterMove({1, 2, 2, 3}, {1, 3, 2, 4});
    EXPECT_EQ(cells, (std::vector<TPoint>{{1, 2}, {2, 2}}));
}
