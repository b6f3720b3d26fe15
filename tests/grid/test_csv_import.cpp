// CSV import into the grid's cells: delimiter detection, fields and quotes, line breaks, code page
// 850, growth, append below the rows there are with the footer row, progress, errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ExtGrid.h"
#include "csv_import.h"
#include "windowless_grid.h"

using namespace components;

namespace {

// An import target that still works on the real data. SetRowCount records its argument and then
// passes it on to the base, while the progress, change and footer calls are only collected for the
// tests to look at.
struct Sink : TModelImportGrid {
    using TModelImportGrid::TModelImportGrid;
    // The highest row count asked for. The count left at the end no longer shows how far the grid
    // had grown, so the peak has to be caught in SetRowCount.
    int maxRows = 0;
    std::vector<int> progress;
    bool withProgress = false;
    std::vector<TRect> changed;
    int footerUpdates = 0;
    void SetRowCount(int n) override {
        maxRows = std::max(maxRows, n);
        TModelImportGrid::SetRowCount(n);
    }
    bool HasFileProgress() const override { return withProgress; }
    void FileProgress(int p) override { progress.push_back(p); }
    void CellsChanged(const TRect& r) override { changed.push_back(r); }
    void UpdateFooter() override { ++footerUpdates; }
};

struct Grid : TWindowlessGrid {
    // Data and Model come from the base class and so exist before this member is built on them.
    Sink sink{Data, Model};
    // With the fixed cells left out, the first field of the first line lands in cell (1, 1).
    Grid() { sink.SetIncludeFixedCells(false); }
    std::string At(int c, int r) const { return Data.Cells.Text(c, r); }
    void Import(const std::string& text, bool append = false) {
        TCsvTextSource src(text);
        ImportCsv(sink, src, append);
    }
};

// Lines that fail after a number of them.
struct FailingSource : TCsvLineSource {
    int lines;
    int read = 0;
    explicit FailingSource(int n) : lines(n) {}
    bool ReadLine(std::string& line) override {
        // The check comes before the count moves, so exactly `lines` lines are delivered, "v0;w"
        // being the first, and the next read throws.
        if (read == lines) throw EInOutError("Read error");
        line = "v" + std::to_string(read++) + ";w";
        return true;
    }
    // Starting again at 0 lets lines already read once be delivered again, and the limit then
    // counts from the first line.
    void Rewind() override { read = 0; }
};

}  // namespace

TEST(CsvImport, DelimiterDetectionInThreePasses) {
    struct Case {
        const char* l1;
        const char* l2;
        char expected;
    };
    // The quoted comma in "x,y" does not count, so the semicolon wins there. A delimiter found
    // only in the first line is enough, as in "a,b" over "1", and two lines with none give '\0'.
    for (const Case& c : {Case{"a;b;c", "1;2;3", ';'}, Case{"a,b", "1", ','}, Case{"a|b|c", "1", '|'},
                          Case{"\"x,y\";z", "1;2", ';'}, Case{"a\tb", "c\td", '\t'}, Case{"abc", "def", '\0'},
                          Case{"a&b", "", '&'}}) {
        EXPECT_EQ(DetectCsvDelimiter(c.l1, c.l2), c.expected) << c.l1 << " / " << c.l2;
    }
}

TEST(CsvImport, FieldsAndQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // A doubled quote inside quotes stands for one quote, and a quote in the middle of a field is
    // dropped. An unclosed quote loses the text up to the next delimiter, a delimiter at the very
    // end opens no further field, and the byte 0x0B turns into a line break within the field.
    for (const Case& c : {Case{"x,\"a,b\",y", {"x", "a,b", "y"}}, Case{"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
                          Case{"ab\"c,d", {"abc", "d"}}, Case{"\"open,rest", {"", "rest"}}, Case{"a,b,", {"a", "b"}},
                          Case{"\"q\"", {"q"}}, Case{"l1\x0Bl2,z", {"l1\r\nl2", "z"}}}) {
        EXPECT_EQ(SplitCsvLine(c.line, ',', false), c.fields) << c.line;
    }
    // With the last argument true, "~" becomes a line break and a lone "^" an empty field. That
    // empty field is kept although it is the last one.
    EXPECT_EQ(SplitCsvLine("a~b,^", ',', true), (std::vector<std::string>{"a\r\nb", ""}));
    // The delimiter '\0' means that there is none, so the whole line is one field, comma included.
    EXPECT_EQ(SplitCsvLine("a,b", '\0', false), (std::vector<std::string>{"a,b"}));
}

TEST(CsvImport, ImportIntoTheBodyWithGrowthAndTrim) {
    Grid g;
    g.Data.Rows.SetCount(2);
    g.Import("a;b;c\r\n1;2;3\n4;5;\r\n");
    EXPECT_EQ(g.At(1, 1), "a");
    EXPECT_EQ(g.At(3, 2), "3");
    EXPECT_EQ(g.At(2, 3), "5");
    // The fixed row and three lines make 4 rows, although the grid started with 2.
    EXPECT_EQ(g.Data.Rows.Count(), 4);
    EXPECT_EQ(g.Data.Cols.Count(), 5);  // 1 + 3 fields fit the five columns there are
    EXPECT_GE(g.sink.maxRows, 1001);    // grown ahead by 1000 rows, trimmed at the end
    EXPECT_EQ(g.sink.CsvDelimiter, '\0');
    ASSERT_EQ(g.sink.changed.size(), 1u);
    // One change is reported for the whole import, and it spans the full grid of five columns and
    // four rows, not just the cells written.
    EXPECT_EQ(g.sink.changed[0], (TRect{0, 0, 5, 4}));
    EXPECT_EQ(g.sink.footerUpdates, 1);

    Grid wide;  // a line ending with the delimiter adds no column for its empty last field
    wide.Data.Cols.SetCount(2);
    wide.Import("a,b,\r\nc,d,\r\n");
    // The fixed column and two fields per line make 3. Counting the empty field after the last
    // comma would give 4.
    EXPECT_EQ(wide.Data.Cols.Count(), 3);

    Grid empty;  // an empty file leaves the start row plus the footers
    empty.sink.SetFixedFooters(1);
    empty.Import("");
    EXPECT_EQ(empty.Data.Rows.Count(), 2);

    Grid fixed;  // with the fixed cells included the import starts at (0, 0)
    fixed.sink.SetIncludeFixedCells(true);
    fixed.Import("h1;h2\r\nv1;v2");
    EXPECT_EQ(fixed.At(0, 0), "h1");
    EXPECT_EQ(fixed.Data.Rows.Count(), 2);
}

TEST(CsvImport, OemTextProgressAndConfiguredDelimiter) {
    Grid g;
    g.sink.OemConvert = true;
    g.sink.CsvDelimiter = ';';
    g.sink.withProgress = true;
    // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
    // and the "e" would become part of it.
    g.Import("M\x81ller;Stra\xE1" "e\r\n\x84;\x94\r\nx;y\r\nz,w;v\r\n");
    // Byte 0x81 is u umlaut in code page 850 and 0xFC in the grid's ANSI text.
    EXPECT_EQ(g.At(1, 1), "M\xFCller");
    EXPECT_EQ(g.At(2, 1), "Stra\xDF" "e");
    EXPECT_EQ(g.At(1, 2), "\xE4");
    // The configured semicolon is used as it is, so the comma stays in the text.
    EXPECT_EQ(g.At(1, 4), "z,w");
    // Progress follows lines and not bytes: four lines give steps of 25, though the first line
    // alone holds 15 of the 32 bytes.
    EXPECT_EQ(g.sink.progress, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(g.sink.CsvDelimiter, ';');
}

TEST(CsvImport, AppendMovesTheFooterRowWhole) {
    Grid g;
    g.sink.SetFixedFooters(1);
    g.sink.SetFooterVisible(true);
    g.Data.Rows.SetCount(3);  // fixed row, one body row, the footer
    g.Data.Cells.SetText(1, 1, "body");
    g.Data.Cells.SetText(1, 2, "Summe");
    // The pointer is kept to show later that this very record was moved and not a copy of it.
    TCellProperties* p = g.Model.GetCellProperties(1, 2);
    p->SetBrushColor(clYellow);
    p->FooterCalcKind = 1;
    g.Import("n1\r\nn2\r\n", true);
    // Two lines are added to three rows, so the footer goes from row 2 to row 4 and the new rows
    // take 2 and 3.
    EXPECT_EQ(g.Data.Rows.Count(), 5);
    EXPECT_EQ(g.At(1, 1), "body");
    EXPECT_EQ(g.At(1, 2), "n1");
    EXPECT_EQ(g.At(1, 3), "n2");
    EXPECT_EQ(g.At(1, 4), "Summe");
    EXPECT_EQ(g.Model.CellProperties(1, 2), nullptr);
    const TCellProperties* moved = g.Model.CellProperties(1, 4);
    ASSERT_EQ(moved, p);
    EXPECT_EQ(moved->FooterCalcKind, 1);
    // The record carries its own row number, which has to follow the move as well.
    EXPECT_EQ(moved->OwnerRow, 4);
}

TEST(CsvImport, AReadFailingPartWayEndsTheImportCleanly) {
    Grid g;
    g.sink.SetFixedFooters(1);
    g.sink.SetFooterVisible(true);
    g.Data.Rows.SetCount(3);
    g.Data.Cells.SetText(1, 2, "Summe");
    g.Model.GetCellProperties(1, 2)->FooterCalcKind = 1;
    // Three lines arrive before the error, which takes the grid from 3 to 6 rows and the footer
    // from row 2 to row 5.
    FailingSource src(3);
    EXPECT_THROW(ImportCsv(g.sink, src, true), EInOutError);
    // The three rows read stay, the grid is trimmed, the footer row lies below them with its record.
    EXPECT_EQ(g.Data.Rows.Count(), 6);
    EXPECT_EQ(g.At(1, 2), "v0");
    EXPECT_EQ(g.At(1, 4), "v2");
    EXPECT_EQ(g.At(1, 5), "Summe");
    ASSERT_NE(g.Model.CellProperties(1, 5), nullptr);
    EXPECT_EQ(g.Model.CellProperties(1, 5)->FooterCalcKind, 1);
    EXPECT_EQ(g.sink.CsvDelimiter, '\0');  // detected for that import only
    EXPECT_EQ(g.sink.changed.size(), 1u);
    EXPECT_EQ(g.sink.footerUpdates, 1);
}

TEST(CsvImport, FilesAndTheirErrors) {
    const std::string dir = testing::TempDir();
    const std::string missing = dir + "/no-such-file.csv";
    Grid g;
    g.Data.Cells.SetText(1, 1, "keep");
    try {
        // The open fails before the grid is touched: the text, the row count and the list of
        // changes are checked below for that.
        ImportCsvFile(g.sink, missing, false);
        FAIL() << "no error";
    } catch (const EExtGridError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    EXPECT_EQ(g.At(1, 1), "keep");
    EXPECT_EQ(g.Data.Rows.Count(), 5);
    EXPECT_TRUE(g.sink.changed.empty());
    EXPECT_THROW(ImportCsvFile(g.sink, dir, false), EExtGridError);  // a folder
    EXPECT_TRUE(g.sink.changed.empty());

    const std::string file = dir + "/import.csv";
    {
        // Binary mode keeps "\r\n" as written, where text mode on Windows would add another "\r".
        // The enclosing block closes the stream, so that all bytes are in the file before it is
        // read.
        std::ofstream out(file, std::ios::binary);
        out << "a,b\r\n\"c\"\"d\",e";  // last line without its end
    }
    LoadCsvFile(g.sink, file);
    EXPECT_EQ(g.At(1, 1), "a");
    EXPECT_EQ(g.At(1, 2), "c\"d");
    EXPECT_EQ(g.At(2, 2), "e");
    // Loading replaces the rows there were: five shrink to the fixed row and two lines.
    EXPECT_EQ(g.Data.Rows.Count(), 3);
    std::remove(file.c_str());
}
