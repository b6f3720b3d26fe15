// Spreadsheet workbooks into the grid: the same table as .xls, .xlsx and .ods, active and named
// sheets, errors, used-range addresses and column letters. The fixtures are made by
// fixtures/make_workbooks.py.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "ExtGrid.h"
#include "test_support.h"
#include "workbook.h"
#include "windowless_grid.h"

using namespace components;

namespace {

std::string Fixture(const std::string& name) { return std::string(KRBSW_SOURCE_DIR) + "/tests/grid/fixtures/" + name; }

struct Sink : TModelImportGrid {
    using TModelImportGrid::TModelImportGrid;
    int cursor = 0;
    int changed = 0;
    int footer = 0;
    void BeginWaitCursor() override { ++cursor; }
    void EndWaitCursor() override { --cursor; }
    void CellsChanged(const TRect&) override { ++changed; }
    void UpdateFooter() override { ++footer; }
};

struct Grid : TWindowlessGrid {
    Sink sink{Data, Model};
    Grid() { sink.SetIncludeFixedCells(false); }
    std::string At(int c, int r) const { return Data.Cells.Text(c, r); }
};

// The import of a file that no reader opens fails with the error that names the file.
void ExpectCannotOpen(Sink& sink, const std::string& file) {
    try {
        ImportExcelFile(sink, file);
        ADD_FAILURE() << "no error for " << file;
    } catch (const EExtGridError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + file);
    }
}

}  // namespace

// A workbook whose name holds umlauts is read under the name the program holds (Windows-1252), which
// is "Bestand M\xC3\xBC" "ller" on disk, in every format.
TEST(Workbook, ANameWithUmlautsIsReadInEveryFormat) {
    krbsw_test::TempDir dir;
    for (const char* file : {"table.xls", "table.xlsx", "table.ods"}) {
        SCOPED_TRACE(file);
        const std::string endung = std::string(file).substr(5);
        std::filesystem::copy_file(Fixture(file), dir.path() / ("Bestand M\xC3\xBC" "ller" + endung));
        Grid g;
        ImportExcelSheet(g.sink, dir.file("Bestand M\xFC" "ller" + endung), "Daten");
        EXPECT_EQ(g.At(1, 2), "M\xFC" "ller");
        EXPECT_EQ(g.At(2, 2), "3");
    }
}

TEST(Workbook, TheSameTableInEveryFormatGivesTheSameGrid) {
    for (const char* file : {"table.xls", "table.xlsx", "table.ods"}) {
        SCOPED_TRACE(file);
        Grid g;
        for (auto [c, r] : {std::pair{1, 4}, std::pair{4, 4}, std::pair{5, 3}}) g.Data.Cells.SetText(c, r, "was");
        ImportExcelSheet(g.sink, Fixture(file), "Daten");
        EXPECT_EQ(g.Data.Cols.Count(), 6);
        EXPECT_EQ(g.Data.Rows.Count(), 5);
        EXPECT_EQ(g.Data.Cols.Fixed(), 1);
        EXPECT_EQ(g.Data.Rows.Fixed(), 1);
        const char* expected[4][5] = {
            {"Name", "Menge", "Preis", "Datum", "Zeit"},
            {"M\xFCller", "3", "2,5", "12.05.2024", "13:45:30"},
            {"Gr\xF6\xDF" "e", "-7", "0,1", "02.01.2024 08:09:10", "was"},
            {"was", "1234567", "0,333333333333333", "was", "\xC4rger & \x80"},
        };
        // libfreexl tells an error cell of an .xls from a number by nothing: it reports the record's
        // error flag, 1, as an integer.
        if (std::string(file) == "table.xls") expected[3][3] = "1";
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c) EXPECT_EQ(g.At(c + 1, r + 1), expected[r][c]) << c + 1 << "/" << r + 1;
        EXPECT_EQ(g.sink.cursor, 0);
        EXPECT_EQ(g.sink.changed, 1);
        EXPECT_EQ(g.sink.footer, 1);
    }
}

TEST(Workbook, ActiveNamedAndMissingSheets) {
    // The active sheet where the format tells one; the first sheet of an .xls.
    for (auto [file, first] : {std::pair{"table.xlsx", "Name"}, std::pair{"table.ods", "Name"}, std::pair{"table.xls", "erste"}}) {
        Grid g;
        ImportExcelFile(g.sink, Fixture(file));
        EXPECT_EQ(g.At(1, 1), first) << file;
    }
    Grid g;
    ImportExcelSheet(g.sink, Fixture("table.xlsx"), "Erste");
    EXPECT_EQ(g.At(1, 1), "erste");
    EXPECT_EQ(g.Data.Cols.Count(), 2);
    EXPECT_EQ(g.Data.Rows.Count(), 2);

    g.Data.Cells.SetText(1, 1, "keep");
    try {
        ImportExcelSheet(g.sink, Fixture("table.ods"), "Fehlt");
        FAIL() << "no error";
    } catch (const EExtGridError& e) {
        EXPECT_EQ(std::string(e.what()), "Excel worksheet Fehlt not found");
    }
    EXPECT_EQ(g.At(1, 1), "keep");
    EXPECT_EQ(g.sink.cursor, 0);
    EXPECT_EQ(g.sink.changed, 2);

    ExpectCannotOpen(g.sink, Fixture("not_a_workbook.xls"));
    EXPECT_EQ(g.sink.cursor, 0);
    EXPECT_EQ(g.sink.footer, 3);
    EXPECT_THROW(ImportExcelFile(g.sink, Fixture("no_such_file.xlsx")), EExtGridError);

    // With the fixed cells included the table starts at (0, 0).
    Grid f;
    f.sink.SetIncludeFixedCells(true);
    ImportExcelSheet(f.sink, Fixture("table.xls"), "Daten");
    EXPECT_EQ(f.At(0, 0), "Name");
    EXPECT_EQ(f.Data.Cols.Count(), 5);
    EXPECT_EQ(f.Data.Rows.Count(), 4);
}

// A damaged .xls file of two kilobytes makes the library claim memory without end; the import
// fails with the error of an unreadable file as soon as the reader has had its share of memory,
// long before its time is up, and the grid keeps what it held.
TEST(Workbook, AnXlsFileThatClaimsMemoryWithoutEndIsUnreadable) {
    const int timeout = XlsReadTimeoutMs;
    const std::size_t limit = XlsReadMemoryLimitBytes;
    XlsReadTimeoutMs = 60 * 60 * 1000;
    XlsReadMemoryLimitBytes = std::size_t{64} << 20;
    Grid g;
    g.Data.Cells.SetText(1, 1, "keep");
    const std::string file = Fixture("xls_claiming_memory_without_end.xls");
    ExpectCannotOpen(g.sink, file);
    TWorkbook wb;
    EXPECT_FALSE(ReadWorkbookFile(file, wb));
    EXPECT_TRUE(wb.Sheets.empty());
    XlsReadTimeoutMs = timeout;
    XlsReadMemoryLimitBytes = limit;
    EXPECT_EQ(g.At(1, 1), "keep");
    EXPECT_EQ(g.sink.cursor, 0);
}

// The child that reads an .xls file holds nothing of the program but its standard streams, the pipe
// its workbook goes through and the file in memory that holds the workbook's bytes: not a file of the
// program's, nor a controller's connection, and it opens nothing by name. The child stops itself
// before it reads, so that the test can look.
TEST(Workbook, TheXlsReadersChildHoldsOnlyItsPipeAndTheBytes) {
    krbsw_test::TempDir dir;
    const std::string book = dir.file("book.xls");
    std::filesystem::copy_file(Fixture("table.xls"), book);
    // A connection of the program, not close-on-exec (as a library may leave it).
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(connection, 0);
    XlsChildStopsBeforeReading = true;
    std::atomic<pid_t> readerThread{0};
    std::atomic<bool> readerDone{false};
    bool read = false;
    std::thread reader([&] {
        readerThread = static_cast<pid_t>(::gettid());
        TWorkbook wb;
        read = ReadWorkbookFile(book, wb);
        readerDone = true;
    });
    const auto state = [](pid_t child) {
        std::string text;
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::getline(stat, text);
        const auto paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : '?';
    };
    // The child, once it has stopped itself, and what it holds then.
    pid_t child = 0;
    std::vector<std::string> held;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && !readerDone) {
        if (child == 0 && readerThread != 0) {
            std::ifstream children("/proc/self/task/" + std::to_string(readerThread.load()) + "/children");
            children >> child;
        }
        if (child != 0 && state(child) == 'T') {
            std::error_code error;
            const std::string folder = "/proc/" + std::to_string(child) + "/fd";
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (std::stoi(entry.path().filename().string()) <= 2) continue;
                held.push_back(std::filesystem::read_symlink(entry.path(), error).string());
            }
            ::kill(child, SIGCONT);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    XlsChildStopsBeforeReading = false;
    ::close(connection);
    EXPECT_TRUE(read);
    ASSERT_NE(child, 0);
    std::sort(held.begin(), held.end());
    ASSERT_EQ(held.size(), 2u) << ::testing::PrintToString(held);
    EXPECT_EQ(held[0].rfind("/memfd:krbsw-workbook", 0), 0u) << held[0];
    EXPECT_EQ(held[1].rfind("pipe:", 0), 0u) << held[1];
}

// A workbook name that leads to a FIFO (a named pipe nobody writes) is no file to read: the import
// refuses it at once, without waiting for a writer.
TEST(Workbook, AFifoIsNoWorkbookAndIsNotWaitedFor) {
    krbsw_test::TempDir dir;
    const std::string book = dir.file("book.xls");
    ASSERT_EQ(::mkfifo(book.c_str(), 0600), 0);
    TWorkbook wb;
    EXPECT_FALSE(ReadWorkbookFile(book, wb));
    EXPECT_TRUE(wb.Sheets.empty());
}

// A workbook whose name holds a character beyond ASCII ("Süd"): the child opens the file the system
// holds under that name.
TEST(Workbook, AnXlsFileWithAnUmlautInItsNameIsRead) {
    krbsw_test::TempDir dir;
    std::filesystem::copy_file(Fixture("table.xls"), dir.path() / "Tabelle S\xC3\xBC" "d.xls");
    TWorkbook wb;
    ASSERT_TRUE(ReadWorkbookFile(dir.file("Tabelle S\xFC" "d.xls"), wb));
    EXPECT_FALSE(wb.Sheets.empty());
}

// The child that reads an .xls file ends with the program: a program ended in the middle of the
// reading leaves nothing behind that goes on claiming memory.
TEST(Workbook, TheXlsReadersChildEndsWithTheProgram) {
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        XlsReadTimeoutMs = 60 * 60 * 1000;
        XlsReadMemoryLimitBytes = std::size_t{1} << 40;
        TWorkbook wb;
        ReadWorkbookFile(Fixture("xls_claiming_memory_without_end.xls"), wb);
        ::_exit(0);
    }
    // The reader's child, once it runs.
    pid_t reader = 0;
    const std::string children = "/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/children";
    for (int i = 0; i < 500 && reader == 0; ++i) {
        std::ifstream in(children);
        in >> reader;
        if (reader == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto ended = [&] {
        std::ifstream stat("/proc/" + std::to_string(reader) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z" || state == "X";
    };
    const bool reading = reader != 0 && !ended();
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_TRUE(reading) << "the reader's child did not run";
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ended();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) ::kill(reader, SIGKILL);
    EXPECT_TRUE(gone);
}

TEST(Workbook, AddressesAndColumnLetters) {
    struct Letters {
        int col;
        const char* letters;
    };
    for (const Letters& l : {Letters{1, "A"}, Letters{26, "Z"}, Letters{27, "AA"}, Letters{52, "AZ"}, Letters{702, "ZZ"},
                             Letters{703, "AAA"}, Letters{16384, "XFD"}}) {
        EXPECT_EQ(ColumnLetters(l.col), l.letters);
        EXPECT_EQ(ColumnFromLetters(l.letters), l.col);
    }
    EXPECT_EQ(ColumnFromLetters("xfd"), 16384);
    EXPECT_EQ(ColumnFromLetters("A1"), 0);
    EXPECT_EQ(ColumnLetters(0), "");

    struct Address {
        const char* text;
        int c1, r1, c2, r2;
    };
    for (const Address& a : {Address{"$A$1:$D$20", 1, 1, 4, 20}, Address{"$C$5", 3, 5, 3, 5}, Address{"$1:$10", 1, 1, 256, 10},
                             Address{"$A$1", 1, 1, 1, 1}, Address{"$AA$3:$XFD$1048576", 27, 3, 16384, 1048576},
                             Address{"$A$x:$B$2", 1, -1, 2, 2}}) {
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        ParseRangeAddress(a.text, c1, r1, c2, r2);
        EXPECT_EQ((std::vector<int>{c1, r1, c2, r2}), (std::vector<int>{a.c1, a.r1, a.c2, a.r2})) << a.text;
    }
    EXPECT_EQ(RangeAddress(2, 2, 6, 5), "$B$2:$F$5");
    EXPECT_EQ(RangeAddress(3, 5, 3, 5), "$C$5");
    TWorkbookSheet sheet;
    EXPECT_EQ(UsedRangeAddress(sheet), "$A$1");
    sheet.Cells.push_back({4, 2, TWorkbookCell::Kind::wcNumber, 1, ""});
    sheet.Cells.push_back({1, 27, TWorkbookCell::Kind::wcError, 0, ""});
    EXPECT_EQ(UsedRangeAddress(sheet), "$C$2:$AB$5");
}

TEST(Workbook, ValuesFollowTheGermanConventions) {
    using K = TWorkbookCell::Kind;
    struct Case {
        K kind;
        double number;
        const char* text;
        const char* expected;
    };
    for (const Case& c : {Case{K::wcNumber, 42, "", "42"}, Case{K::wcNumber, -0.5, "", "-0,5"},
                          Case{K::wcNumber, 1e20, "", "1E20"}, Case{K::wcBoolean, 1, "", "True"},
                          Case{K::wcBoolean, 0, "", "False"}, Case{K::wcDate, 45424, "", "12.05.2024"},
                          Case{K::wcTime, 0.5, "", "12:00:00"}, Case{K::wcDateTime, 45424.75, "", "12.05.2024 18:00:00"},
                          Case{K::wcText, 0, "\xE4", "\xE4"}}) {
        TWorkbookCell cell;
        cell.Type = c.kind;
        cell.Number = c.number;
        cell.Text = c.text;
        std::string text;
        EXPECT_TRUE(WorkbookCellText(cell, text));
        EXPECT_EQ(text, c.expected);
    }
    std::string text = "x";
    TWorkbookCell err;
    err.Type = K::wcError;
    EXPECT_FALSE(WorkbookCellText(err, text));
    TWorkbook wb;
    EXPECT_FALSE(ReadWorkbookBytes("PK\x03\x04 not really a zip", wb));
    EXPECT_FALSE(ReadWorkbookBytes(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "broken", wb));
    EXPECT_TRUE(wb.Sheets.empty());
}

TEST(Workbook, AHandMadeXlsxWithTheFormsOtherWritersUse) {
    Grid g;
    g.sink.SetIncludeFixedCells(true);
    g.Data.Cells.SetText(2, 2, "was");
    g.Data.Cells.SetText(3, 2, "was");
    ImportExcelFile(g.sink, Fixture("handmade.xlsx"));
    EXPECT_EQ(g.Data.Cols.Count(), 4);
    EXPECT_EQ(g.Data.Rows.Count(), 3);
    const char* expected[3][4] = {
        {"plain", "rich ", "\xC4\x80<>", ""},
        {"True", "formula text", "12.05.2024", "a<b>"},
        {"12.05.2024 06:00:00", "12:00:00", "was", "was"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(g.At(c, r), expected[r][c]) << c << "/" << r;
    TWorkbook wb;
    ASSERT_TRUE(ReadWorkbookFile(Fixture("handmade.xlsx"), wb));
    ASSERT_EQ(wb.Sheets.size(), 1u);
    EXPECT_EQ(wb.Sheets[0].Name, "Hand & made");
    EXPECT_EQ(wb.ActiveSheet, 0);
}
