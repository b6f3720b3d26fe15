// The string grid's sorts, the home order and the prefix search.

#include <gtest/gtest.h>

#include "ExtGrid.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Fills a string grid with small tables, runs one of its sorts or the prefix search, and compares
// the resulting row names, texts, heights or cursor with fixed expectations. The fixture holds the
// grid behind a pointer, so it is built only after App() has run, and a test can replace it to
// drop settings left by an earlier case. Rows() stores the input and Column() reads it back; both
// start at FixedRows(), so fixed rows must be set before either is called.
struct ExtGridSortTest : ::testing::Test {
    ExtGridSortTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    std::unique_ptr<TExtStringGrid> g;

    // Column 0 names the row ("r1", ...), the other columns take the given texts.
    void Rows(const std::vector<std::vector<std::string>>& rows) {
        // The counts are set before any cell is written. The column count comes from the first
        // row, so the table must not be empty and no later row may be wider than the first.
        g->SetRowCount(static_cast<int>(rows.size()) + g->FixedRows());
        g->SetColCount(static_cast<int>(rows[0].size()) + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + g->FixedRows();
            g->SetCells(0, r, "r" + std::to_string(i + 1));
            // Each row gets a height of its own (r1 20, r2 21, r3 22), so a test can tell whether
            // the height moved along with the cells.
            g->SetRowHeights(r, 20 + static_cast<int>(i));
            for (std::size_t c = 0; c < rows[i].size(); ++c) g->SetCells(static_cast<int>(c) + 1, r, rows[i][c]);
        }
    }
    // Reads the body rows only, top to bottom. On column 0 this gives the order of the original
    // rows, such as r3, r2, r1.
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> v;
        for (int r = g->FixedRows(); r < g->RowCount(); ++r) v.push_back(g->Cells(col, r));
        return v;
    }
};

using Texts = std::vector<std::string>;

// No format handler is set here, so the grid picks the compare style itself, and with Full on a
// tie goes on to the next column. In "ties of their own styles" the rows with 1 are ordered as
// numbers (9 before 10) and the rows with 2 as text (a before b), although both pairs lie in the
// same column.
TEST_F(ExtGridSortTest, SortRowsByColumn) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        int column;
        TSortDirection direction;
        bool full;
        Texts order;
    };
    // The direction holds for the tie columns too: in "ties descending" r3 with 1, b comes before
    // r1 with 1, a. The dates show that the cells are not compared as text: 3 January, 1 February,
    // 12 May gives r3, r2, r1, while text order would put "1.2.2026" first.
    const std::vector<Case> cases = {
        {"numeric", {{"10", "a"}, {"9", "b"}, {"", "c"}}, 1, TSortDirection::sdAscending, true, {"r3", "r2", "r1"}},
        {"descending", {{"10", "a"}, {"9", "b"}, {"100", "c"}}, 1, TSortDirection::sdDescending, true, {"r3", "r1", "r2"}},
        {"full cascade", {{"1", "b"}, {"1", "a"}, {"0", "z"}}, 1, TSortDirection::sdAscending, true, {"r3", "r2", "r1"}},
        {"ties of their own styles", {{"1", "10"}, {"1", "9"}, {"2", "b"}, {"2", "a"}}, 1, TSortDirection::sdAscending,
         true, {"r2", "r1", "r4", "r3"}},
        {"ties descending", {{"1", "a"}, {"2", "a"}, {"1", "b"}}, 1, TSortDirection::sdDescending, true, {"r2", "r3", "r1"}},
        {"dates from the first cell", {{"12.05.2026"}, {"1.2.2026"}, {"3.1.2026"}}, 1, TSortDirection::sdAscending,
         true, {"r3", "r2", "r1"}},
        {"alphabetic", {{"abc.1"}, {"Abc"}, {"abc"}}, 1, TSortDirection::sdAscending, true, {"r2", "r3", "r1"}},
    };
    for (const Case& c : cases) {
        g = std::make_unique<TExtStringGrid>();
        Rows(c.rows);
        g->SortSettings().Column = c.column;
        g->SortSettings().Direction = c.direction;
        g->SortSettings().Full = c.full;
        // Taken before the sort, so that a helper row left behind by the sort would show as a
        // changed count.
        const int rows = g->RowCount();
        g->SortRows();
        EXPECT_EQ(Column(0), c.order) << c.name;
        EXPECT_EQ(g->RowCount(), rows) << c.name;
        // A count of zero means that each update lock taken during the sort was released again.
        EXPECT_EQ(g->UpdateCount(), 0) << c.name;
    }
}

// The order every text style gives on awkward keys: texts that do not convert, blanks, signs,
// separators, dates without a year or with a day that does not exist, markup, accents and case.
// Rows whose keys are equal keep the order they had.
TEST_F(ExtGridSortTest, StylesOrderAwkwardKeys) {
    struct Case {
        const char* name;
        // Handed to the grid through OnGetFormat below, so the style is fixed and not detected,
        // except where the case asks for sortAutomatic.
        uint8_t style;
        Texts in;
        Texts out;
        TSortDirection direction = TSortDirection::sdAscending;
        bool ignoreBlanks = false;
        bool blankLast = false;
        std::string prefix = "", suffix = "";
    };
    const auto down = TSortDirection::sdDescending;
    // Texts that do not convert count as zero for the numeric style: "x", "", "0,0" and "-" stay
    // in input order between -1,5 and 2. The comma is the decimal sign, and "1e1" ties with "10".
    // In "detected from the first cell of each pair" the style depends on the two cells compared,
    // so 10 can end up before 2 with "abc" between them. Such a compare is no consistent order,
    // and the expected result also depends on which pairs the sort compares.
    const std::vector<Case> cases = {
        {"numeric", sortNumeric, {"10", "x", "", " 2 ", "-1,5", "0,0", "9,99", "-", "1e1"},
         {"-1,5", "x", "", "0,0", "-", " 2 ", "9,99", "10", "1e1"}},
        {"numeric descending", sortNumeric, {"3", "abc", "-2", "0", "3,0"}, {"3", "3,0", "abc", "0", "-2"}, down},
        {"numeric with prefix and suffix", sortNumeric, {"$10 kg", "$9 kg", "$x kg", "$-1 kg", "10"},
         {"$-1 kg", "$x kg", "$9 kg", "$10 kg", "10"}, TSortDirection::sdAscending, false, false, "$", " kg"},
        {"financial", sortFinancial, {"1.000", "999", "1.000,5", "1.0.0", "-1.000"},
         {"-1.000", "1.0.0", "999", "1.000", "1.000,5"}},
        {"blanks last in both directions", sortNumeric, {"", "5", "x", "", "1"}, {"x", "1", "5", "", ""},
         TSortDirection::sdAscending, true, true},
        {"blanks last descending", sortNumeric, {"", "5", "x", "", "1"}, {"5", "1", "x", "", ""}, down, true, true},
        {"blanks first descending", sortNumeric, {"5", "", "1", ""}, {"", "", "5", "1"}, down, true, false},
        {"dates", sortDate, {"31.02.2026", "01.02.2026", "", "01.02.2026 08:00", "31.12.2025 23:59:59", "1.2.3", "x"},
         {"31.02.2026", "", "x", "1.2.3", "31.12.2025 23:59:59", "01.02.2026", "01.02.2026 08:00"}},
        {"dates descending", sortDate, {"1.1.2020", "12.05", "", "2.1.2020"}, {"12.05", "2.1.2020", "1.1.2020", ""},
         down},
        {"day first", sortDateDayFirst, {"02.01.2020", "01.02.2020", "zz", "31.12.2019"},
         {"zz", "31.12.2019", "02.01.2020", "01.02.2020"}},
        {"month first", sortDateMonthFirst, {"02.01.2020", "01.02.2020", "12.31.2019"},
         {"12.31.2019", "01.02.2020", "02.01.2020"}},
        {"alphabetic", sortAlphabetic, {"b", "B", "", "a b", "ab", "\xE4", "A"}, {"", "A", "B", "a b", "ab", "b", "\xE4"}},
        {"alphabetic descending", sortAlphabetic, {"b", "a", "B"}, {"b", "a", "B"}, down},
        {"no case", sortAlphaNoCase, {"b", "A", "a2", "\xE4", "B1"}, {"A", "a2", "b", "B1", "\xE4"}},
        {"case", sortAlphaCase, {"b", "A", "a"}, {"A", "a", "b"}},
        {"collation", sortAnsiCase, {"Zebra", "\xC4pfel", "apfel", "Apfel", "Birne", "\xE4pfel"},
         {"Apfel", "apfel", "\xC4pfel", "\xE4pfel", "Birne", "Zebra"}},
        {"collation no case", sortAnsiNoCase, {"\xE4", "b", "Ab", "A", "a"}, {"A", "a", "\xE4", "Ab", "b"}},
        {"wide texts", sortWideText, {"\xD6l", "Ol", "oz"}, {"Ol", "\xD6l", "oz"}},
        {"detected numbers", sortAutomatic, {"10", "9", "1,5", "-3"}, {"-3", "1,5", "9", "10"}},
        {"detected dates", sortAutomatic, {"3.1.2020", "12.05.2019", "1.2.2020"}, {"12.05.2019", "3.1.2020", "1.2.2020"}},
        {"detected from the first cell of each pair", sortAutomatic, {"10", "abc", "9", "2"},
         {"10", "abc", "2", "9"}},
        {"markup", sortHTML, {"<b>b</b>", "a", "<i>c</i>", "<u>A</u>"}, {"<u>A</u>", "a", "<b>b</b>", "<i>c</i>"}},
    };
    for (const Case& c : cases) {
        g = std::make_unique<TExtStringGrid>();
        std::vector<std::vector<std::string>> rows;
        for (const std::string& t : c.in) rows.push_back({t});
        Rows(rows);
        g->SortSettings().Column = 1;
        g->SortSettings().Direction = c.direction;
        // Without the cascade, cells with equal keys must come out in input order, which the
        // expected lists rely on.
        g->SortSettings().Full = false;
        g->SortSettings().IgnoreBlanks = c.ignoreBlanks;
        // BlankPos goes with IgnoreBlanks. With both set for last, the blanks stay at the end even
        // when descending: "", 5, x, "", 1 gives 5, 1, x, "", "". With IgnoreBlanks off, a blank
        // is compared like other texts and changes ends with the direction.
        g->SortSettings().BlankPos = c.blankLast ? TSortBlankPosition::blLast : TSortBlankPosition::blFirst;
        // The handler reads the case by reference, which works because the sort runs inside the
        // same loop pass. Prefix and suffix are cut off before the compare: "$10 kg" counts as 10
        // and ties with a bare "10".
        g->OnGetFormat = [&](TExtStringGrid*, int, TSortStyle& style, std::string& prefix, std::string& suffix) {
            style = c.style;
            prefix = c.prefix;
            suffix = c.suffix;
        };
        g->SortRows();
        EXPECT_EQ(Column(1), c.out) << c.name;
    }
}

// Rows that compare equal keep their order, in both directions and when ties go on to the next
// columns.
TEST_F(ExtGridSortTest, EqualKeysKeepTheirOrder) {
    for (const TSortDirection direction : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
        g = std::make_unique<TExtStringGrid>();
        std::vector<std::vector<std::string>> rows;
        // The keys run 0, 3, 2, 1 and repeat, so each of the four values occurs 15 times, spread
        // over the whole grid. The constant "x" in column 2 leaves the tie unbroken when the
        // compare goes on to that column.
        for (int i = 0; i < 60; ++i) rows.push_back({std::to_string((i * 7) % 4), "x"});
        Rows(rows);
        g->SortSettings().Column = 1;
        g->SortSettings().Direction = direction;
        g->SortRows();
        // Starts at the second body row, because each row is compared with the one above it and
        // row 0 is the header.
        for (int r = 2; r < g->RowCount(); ++r) {
            const int a = std::stoi(g->Cells(1, r - 1)), b = std::stoi(g->Cells(1, r));
            EXPECT_TRUE(direction == TSortDirection::sdAscending ? a <= b : a >= b) << r;
            if (a == b) {
                // The leading "r" is cut off and the rest compared as a number, since as text
                // "r10" would come before "r9".
                EXPECT_LT(std::stoi(g->Cells(0, r - 1).substr(1)), std::stoi(g->Cells(0, r).substr(1))) << r;
            }
        }
    }
}

// A check-box column sorts by the states of its boxes, whether a box keeps its state itself or
// reads it from its cell's text.
TEST_F(ExtGridSortTest, CheckBoxColumnsSortByTheirStates) {
    // A ctCheckBox holds its state in CellBoolean, while the other two types take it from the cell
    // text. For the first type the state must therefore travel with the graphic when the rows
    // move.
    for (const TCellType type : {TCellType::ctCheckBox, TCellType::ctDataCheckBox, TCellType::ctVirtCheckBox}) {
        for (const TSortDirection direction : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
            g = std::make_unique<TExtStringGrid>();
            Rows({{"Y"}, {"N"}, {"Y"}, {"N"}, {"N"}});
            for (int r = 1; r <= 5; ++r) {
                TCellGraphic* box = g->CreateCellGraphic(1, r);
                box->CellType = type;
                // A data or virtual box reads its state from the text.
                if (type == TCellType::ctCheckBox) box->CellBoolean = g->Cells(1, r) == "Y";
            }
            g->SortSettings().Column = 1;
            g->SortSettings().Direction = direction;
            g->SortRows();
            std::string states;
            for (int r = 1; r <= 5; ++r) {
                bool ticked = false;
                // Reads the box and not the text, so a state left behind in its old row would
                // show. The assert ends the test if the cell no longer has a check box.
                ASSERT_TRUE(g->GetCheckState(1, r, ticked));
                states += ticked ? 'Y' : 'N';
            }
            // An unticked box sorts below a ticked one. Three N and two Y give NNNYY ascending and
            // YYNNN descending.
            EXPECT_EQ(states, direction == TSortDirection::sdAscending ? "NNNYY" : "YYNNN") << static_cast<int>(type);
        }
    }
}

// The first sort puts r1 into row 3, and its height of 20 has to arrive there with it. The cursor
// was on r1 in row 1 and stays in row 1, which now shows r2.
TEST_F(ExtGridSortTest, HeightsTravelAndTheCurrentRowStaysOrFollows) {
    Rows({{"3"}, {"1"}, {"2"}});
    g->SortSettings().Column = 1;
    g->FocusCell(1, 1);
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r2", "r3", "r1"}));
    EXPECT_EQ(g->RowHeights(3), 20);
    EXPECT_EQ(g->Row(), 1);
    // From here on the cursor belongs to the row's content and not to its position. It is placed
    // on r1 in row 3, and the descending sort takes both to row 1.
    g->Navigation().MoveRowOnSort = true;
    g->SortSettings().Direction = TSortDirection::sdDescending;
    g->FocusCell(1, 3);  // r1
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r1", "r3", "r2"}));
    EXPECT_EQ(g->Row(), 1);
}

TEST_F(ExtGridSortTest, IndexedSortWithMixedDirections) {
    Rows({{"a", "1"}, {"b", "2"}, {"a", "3"}, {"b", "1"}});
    // The inner try checks the message and throws again, because EXPECT_THROW alone sees only the
    // type.
    EXPECT_THROW(
        {
            try {
                g->SortRowsIndexed();
            } catch (const EExtGridError& e) {
                EXPECT_STREQ(e.what(), "No indexes specified for indexed sort");
                throw;
            }
        },
        EExtGridError);
    // The refused sort must not have moved a row.
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3", "r4"}));
    // The second argument is the direction, true for ascending. Column 1 puts the a rows before
    // the b rows, then column 2 runs downwards inside each: a3, a1, b2, b1 gives r3, r1, r2, r4.
    g->SortIndexes().AddSortColumn(1, true);
    g->SortIndexes().AddSortColumn(2, false);
    g->SortRowsIndexed();
    EXPECT_EQ(Column(0), (Texts{"r3", "r1", "r2", "r4"}));
}

TEST_F(ExtGridSortTest, SingleColumnMovesOnlyTheSortColumn) {
    Rows({{"2", "x"}, {"1", "y"}});
    g->SortSettings().Column = 1;
    // Only the cells of column 1 change places, so the rows come apart: "1" now stands beside r1,
    // which was entered with "2".
    g->SortSettings().SingleColumn = true;
    g->SortRows();
    EXPECT_EQ(Column(1), (Texts{"1", "2"}));
    EXPECT_EQ(Column(0), (Texts{"r1", "r2"}));
}

// Two rows in all leave one body row under the header, and one row leaves none. Both cases must
// return without a single swap.
TEST_F(ExtGridSortTest, OneBodyRowOrNoneSortsNothing) {
    Rows({{"1"}});
    g->SortSettings().Column = 1;
    g->SortRows();
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->SwapCount(), 0);
    g->SetRowCount(1);
    g->SortRows();
    EXPECT_EQ(g->RowCount(), 1);
    EXPECT_EQ(g->SwapCount(), 0);
}

TEST_F(ExtGridSortTest, RestoreRowOrderGivesTheHomeOrder) {
    Rows({{"3", "b"}, {"4", "a"}, {"2", "d"}, {"1", "c"}});
    g->SortSettings().Column = 1;
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r4", "r3", "r1", "r2"}));
    g->SortSettings().Column = 2;
    g->SortRows();
    // Goes back to the order the rows were entered in and not to that of the sort before: after
    // sorts on columns 1 and 2 the result is r1 to r4, with the heights back in place as well.
    g->RestoreRowOrder();
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(g->RowHeights(1), 20);
    // Without fixed rows row 0 comes back too.
    g = std::make_unique<TExtStringGrid>();
    // Has to come before Rows(), which takes its first row from FixedRows(). The data now fills
    // rows 0 to 3.
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    Rows({{"3"}, {"4"}, {"2"}, {"1"}});
    g->SortSettings().Column = 1;
    g->SortRows();
    EXPECT_EQ(Column(0), (Texts{"r4", "r3", "r1", "r2"}));
    g->RestoreRowOrder();
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3", "r4"}));
    // Rows added since the last reset: nothing changes.
    g->SortRows();
    // The fifth row has no place in the remembered order of four, so the restore leaves the grid
    // sorted and r4 stays in row 0.
    g->SetRowCount(5);
    g->RestoreRowOrder();
    EXPECT_EQ(g->Cells(0, 0), "r4");
}

TEST_F(ExtGridSortTest, AThrowingCompareLeavesTheGridWhole) {
    Rows({{"b"}, {"a"}, {"c"}});
    g->SortSettings().NormalCellsOnly = true;
    g->OnGetFormat = [](TExtStringGrid*, int, TSortStyle& style, std::string&, std::string&) { style = sortCustom; };
    int calls = 0;
    g->OnCustomCompare = [&](TExtStringGrid*, const std::string& a, const std::string& b, int& r) {
        // The third compare throws, in the middle of the sort. The grid must then show its old
        // size, no open update lock and the rows in their old order.
        if (++calls == 3) throw std::runtime_error("compare");
        // The handler answers with exactly 1, 0 or -1, as std::string::compare promises only the
        // sign of its result.
        r = a.compare(b) > 0 ? 1 : a == b ? 0 : -1;
    };
    EXPECT_THROW(g->SortRows(), std::runtime_error);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->ColCount(), 2);
    EXPECT_EQ(g->UpdateCount(), 0);
    EXPECT_EQ(Column(0), (Texts{"r1", "r2", "r3"}));
}

TEST_F(ExtGridSortTest, PrefixSearchInTheSortColumn) {
    Rows({{"Apfel"}, {"<b>birne</b>"}, {"\xE4rger"}});
    // The search ignores case and markup and returns the grid row, header included, so "BIR" finds
    // the tagged cell in row 2. No sort column is set here, so the test relies on the default
    // being the text column 1.
    EXPECT_EQ(g->FindPrefixInSortColumn("BIR"), 2);
    // The accented capital matches its small letter too: byte C4 finds the cell that begins with
    // E4.
    EXPECT_EQ(g->FindPrefixInSortColumn("\xC4R"), 3);
    EXPECT_EQ(g->FindPrefixInSortColumn("X"), -1);
    g->SetRowCount(1);
    // With only the header left there is no row to search, and the answer is -1 as for a text that
    // is not found.
    EXPECT_EQ(g->FindPrefixInSortColumn("A"), -1);
}

}  // namespace
