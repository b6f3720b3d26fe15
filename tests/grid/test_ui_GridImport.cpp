// The grid's imports (delimited text, workbooks) and its column widths kept between runs.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ExtGrid.h"
#include "component_errors.h"
#include "gui_app.h"
#include "inifile.h"
#include "program_folder.h"
#include "registry.h"
#include "test_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

std::string Fixture(const std::string& name) { return std::string(KRBSW_SOURCE_DIR) + "/tests/grid/fixtures/" + name; }

// Records what the grid hands to its change report and footer hooks, and the cursor it shows.
class ImportGrid : public TExtStringGrid {
public:
    int changed = 0;
    int footer = 0;
    TRect lastChange{};
    // Counts the change reports that arrive while an override cursor is still set. Zero after an
    // import means the cursor was restored before CellsChanged ran.
    int waitingAtChange = 0;

protected:
    void CellsChanged(TRect r) override {
        ++changed;
        lastChange = r;
        if (QGuiApplication::overrideCursor()) ++waitingAtChange;
    }
    void RecalcFooter() override { ++footer; }
};

// Binary mode keeps the line ends and high bytes exactly as given. The unnamed stream is destroyed
// at the end of its statement, so the content is on disk before the path is returned. An existing
// file of the same name is overwritten.
std::string TempFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Reads without translating line ends, so a comparison also checks each \r\n. A file that cannot
// be opened gives an empty string.
std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Base classes are constructed before members, so as a base of the fixture this runs App() before
// the grid g is built. A call in the fixture's constructor body would come after g.
struct AppFirst {
    AppFirst() { App(); }
};

struct GridImportTest : ::testing::Test, AppFirst {
    ImportGrid g;
};

}  // namespace

TEST_F(GridImportTest, CsvFileFillsTheGridAndReportsTheChange) {
    g.SetIncludeFixedCells(false);
    g.SetColCount(2);
    g.SetRowCount(2);
    // Three records with mixed line ends: a plain one, one with the delimiter inside quotes, and
    // one with a doubled quote followed by two empty fields.
    const std::string path = TempFile("grid_import.csv", "a;b;c\r\n1;\"x;y\";3\n\"q\"\"r\";;\r\n");
    std::vector<int> progress;
    g.OnFileProgress = [&](TExtStringGrid*, int16_t p) { progress.push_back(p); };
    g.ImportCsvFile(path, false);
    EXPECT_EQ(g.ColCount(), 4);  // the body starts after the fixed column
    // One fixed row plus three records gives 4, so the import has enlarged the 2 by 2 grid.
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(1, 1), "a");
    EXPECT_EQ(g.Cells(3, 1), "c");
    EXPECT_EQ(g.Cells(2, 2), "x;y");
    EXPECT_EQ(g.Cells(1, 3), "q\"r");
    EXPECT_EQ(g.CsvDelimiter(), '\0');  // detected for this import only
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(g.changed, 1);
    EXPECT_EQ(g.footer, 1);
    // Right and Bottom lie one past the last index: with 4 columns the last is 3, and Right is 4.
    EXPECT_EQ(g.lastChange.Right, g.ColCount());
    EXPECT_EQ(g.lastChange.Bottom, g.RowCount());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Append below, with the grid's own delimiter kept.
    g.SetCsvDelimiter(',');
    // The grid had 4 rows, so the appended record lands in row 4 and the count becomes 5.
    g.ImportCsvFile(TempFile("grid_append.csv", "u,v\n"), true);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Cells(2, 4), "v");
    EXPECT_EQ(g.CsvDelimiter(), ',');
    EXPECT_EQ(g.changed, 2);
}

TEST_F(GridImportTest, OemTextIsConverted) {
    g.SetOemConvert(true);
    // The input bytes are u, a and o umlaut in the OEM code page; the cells must hold their
    // Windows code page bytes, for example 0x81 becomes 0xFC.
    g.ImportCsvFile(TempFile("grid_oem.csv", "\x81\x84;\x94\n"), false);
    EXPECT_EQ(g.Cells(0, 0), "\xFC\xE4");
    EXPECT_EQ(g.Cells(1, 0), "\xF6");
}

TEST_F(GridImportTest, AFileThatCannotBeOpenedLeavesTheGrid) {
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetCells(1, 1, "keep");
    try {
        g.ImportCsvFile("/nonexistent/none.csv", false);
        FAIL() << "no error";
    } catch (const EExtGridError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file /nonexistent/none.csv");
    }
    // The size and the cell must both survive, so the failure has to come before the import
    // resizes or clears anything.
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(1, 1), "keep");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GridImportTest, WorkbooksThroughTheGrid) {
    for (const char* file : {"table.xls", "table.xlsx", "table.ods"}) {
        SCOPED_TRACE(file);
        // A new grid for each format starts the counters at zero and carries no cells over from
        // the previous file.
        ImportGrid w;
        w.SetIncludeFixedCells(false);
        w.SetFixedCols(1);
        w.SetFixedRows(1);
        w.ImportExcelSheet(Fixture(file), "Daten");
        EXPECT_EQ(w.ColCount(), 6);
        EXPECT_EQ(w.RowCount(), 5);
        EXPECT_EQ(w.Cells(1, 1), "Name");
        EXPECT_EQ(w.Cells(2, 2), "3");
        // Numbers and dates arrive as display text, here with a decimal comma and in
        // day.month.year order, alike for the three formats.
        EXPECT_EQ(w.Cells(3, 2), "2,5");
        EXPECT_EQ(w.Cells(4, 2), "12.05.2024");
        // The umlaut is expected as the single byte 0xFC, not as a UTF-8 pair.
        EXPECT_EQ(w.Cells(1, 2), "M\xFCller");
        EXPECT_EQ(w.changed, 1);
        EXPECT_EQ(w.footer, 1);
        // The wait cursor shows while the import runs and is gone afterwards.
        EXPECT_EQ(w.waitingAtChange, 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(GridImportTest, WorkbookErrorsReportAndRestoreTheCursor) {
    g.SetCells(0, 0, "keep");
    try {
        g.ImportExcelSheet(Fixture("table.ods"), "Fehlt");
        FAIL() << "no error";
    } catch (const EExtGridError& e) {
        EXPECT_STREQ(e.what(), "Excel worksheet Fehlt not found");
    }
    // A missing sheet still triggers one change report and one footer update, although the import
    // ends in an exception.
    EXPECT_EQ(g.changed, 1);
    EXPECT_EQ(g.footer, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // This is a path, not file content. A file that is no workbook gives the same message as one
    // that cannot be opened.
    const std::string text = Fixture("not_a_workbook.xls");
    try {
        g.ImportExcelFile(text);
        FAIL() << "no error";
    } catch (const EExtGridError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + text);
    }
    EXPECT_EQ(g.Cells(0, 0), "keep");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- column widths ----

TEST(GridColumnWidths, SavedAtDestructionLoadedAfterLoaded) {
    App();
    const std::string path = platform::ProgramFolder() + "/grid_widths.ini";
    // A file left from an earlier run could add entries and upset the exact comparison below.
    std::remove(path.c_str());
    {
        // The inner scope matters: the widths are written when g is destroyed, so the file can be
        // checked only after the closing brace.
        TExtStringGrid g;
        g.ColumnSize().Save = true;
        g.ColumnSize().Location = TColumnSizeLocation::clIniFile;
        g.ColumnSize().Key = "grid_widths.ini";
        g.ColumnSize().Section = "Grid";
        g.SetColCount(3);
        g.SetColWidths(0, 64);
        g.SetColWidths(1, 80);
        g.SetColWidths(2, 120);
    }
    EXPECT_EQ(Content(path), "[Grid]\r\nCol0=64\r\nCol1=80\r\nCol2=120\r\n");
    // A smaller grid reads only its columns; a missing value leaves the column.
    platform::IniFile(path).WriteString("Grid", "Col1", "x");
    TExtStringGrid h;
    h.ColumnSize().Location = TColumnSizeLocation::clIniFile;
    h.ColumnSize().Key = "grid_widths.ini";
    h.ColumnSize().Section = "Grid";
    h.SetColCount(2);
    h.Loaded();
    EXPECT_EQ(h.ColWidths(0), h.DefaultColWidth());  // Save off: nothing loaded
    h.ColumnSize().Save = true;
    h.Loaded();
    EXPECT_EQ(h.ColWidths(0), 64);
    EXPECT_EQ(h.ColWidths(1), h.DefaultColWidth());
    h.ColumnSize().Section = "";  // an empty section: neither saved nor loaded
}

TEST(GridColumnWidths, RegistryStoreAndAWriteProtectedFile) {
    App();
    {
        // Location is left at its default here, which selects the registry instead of an ini file.
        TExtStringGrid g;
        g.ColumnSize().Save = true;
        g.ColumnSize().Key = "Software\\GridTest";
        g.ColumnSize().Section = "Widths";
        g.SetColCount(2);
        g.SetColWidths(1, 33);
    }
    platform::Registry reg;
    // The section becomes a subkey below Key, and the widths are integer values named as in the
    // ini file.
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\GridTest\\Widths"));
    EXPECT_EQ(reg.ReadInteger("Col1"), 33);
    TExtStringGrid back;
    back.ColumnSize().Save = true;
    back.ColumnSize().Key = "Software\\GridTest";
    back.ColumnSize().Section = "Widths";
    back.SetColCount(2);
    back.Loaded();
    EXPECT_EQ(back.ColWidths(1), 33);

    const std::string path = platform::ProgramFolder() + "/grid_locked.ini";
    std::ofstream(path) << "[Grid]\r\nCol0=10\r\n";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::vector<std::string> reports;
    // The save runs in the grid's destructor, so its failure is collected through this reporter
    // and not caught as an exception.
    SetComponentErrorReporter([&](const std::string& where, const std::string& message) { reports.push_back(where + ": " + message); });
    {
        // The file's mode binds root too, for the save at the grid's end.
        const ModesApply modi;
        ASSERT_TRUE(modi.Held());
        // Declared after modi, so g is destroyed first and its save runs while modi is still in
        // force.
        TExtStringGrid g;
        g.ColumnSize().Save = true;
        g.ColumnSize().Location = TColumnSizeLocation::clIniFile;
        g.ColumnSize().Key = "grid_locked.ini";
        g.ColumnSize().Section = "Grid";
    }
    // The reporter holds a reference to the local reports, so it is removed before that vector
    // goes away.
    SetComponentErrorReporter(nullptr);
    // Write permission returns before the checks, so a failing one cannot leave a read-only file
    // that the next run is unable to rewrite.
    chmod(path.c_str(), 0644);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("grid_locked.ini"), std::string::npos);
    EXPECT_EQ(Content(path), "[Grid]\r\nCol0=10\r\n");
}
