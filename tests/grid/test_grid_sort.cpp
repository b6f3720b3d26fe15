// The grid's sort without a screen: styles, detection, the blank rule, the partition sort and the
// home order.

#include <gtest/gtest.h>

#include <random>

#include "grid_sort.h"

using namespace components;

namespace {

// Rows of texts with one spare row for the pivot, compared under one style.
struct TextRows : TRowSorter {
    std::vector<std::string> rows;
    uint8_t style = sortNumeric;
    std::string prefix, suffix;
    bool descending = false, ignoreBlanks = false, blankLast = false;
    int swaps = 0;
    // The empty row added at the end is the slot CopyPivot writes to. It is not part of the data,
    // so the sort range and the result leave it out.
    explicit TextRows(std::vector<std::string> r) : rows(std::move(r)) { rows.emplace_back(); }
    int CompareRows(int r1, int r2) override {
        const std::string& a = rows[static_cast<std::size_t>(r1)];
        const std::string& b = rows[static_cast<std::size_t>(r2)];
        // The year 2026 completes dates written without one, which keeps the results the same in
        // whatever year the test runs.
        int r = CompareTextsByStyle(style, a, b, prefix, suffix, 2026);
        // Without the blank rule an empty text is compared as the style sees it, which under the
        // numeric style is 0.
        return ignoreBlanks ? ApplyBlankRule(r, a.empty(), b.empty(), descending, blankLast) : r;
    }
    // The pivot is compared from a copy because swaps during a partition may move the row it was
    // taken from. The index returned is that of the spare row, so CompareRows can be given it like
    // a normal row.
    int CopyPivot(int row) override {
        rows.back() = rows[static_cast<std::size_t>(row)];
        return static_cast<int>(rows.size()) - 1;
    }
    void SwapRows(int a, int b) override {
        ++swaps;
        std::swap(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]);
    }
    std::vector<std::string> Sorted() {
        // The last row to sort is size - 2, just before the spare one. The direction is handed to
        // the sort as 1 or -1 and CompareRows stays ascending. Only the blank rule has to know the
        // direction, since blanks keep their end of the list whichever way the rest is sorted.
        PartitionSortRows(*this, 0, static_cast<int>(rows.size()) - 2, descending ? -1 : 1, true);
        return {rows.begin(), rows.end() - 1};
    }
};

using Texts = std::vector<std::string>;

TEST(GridSort, StylesAndBlankRule) {
    struct Case {
        const char* name;
        Texts in;
        uint8_t style;
        bool descending, ignoreBlanks, blankLast;
        std::string prefix;
        Texts out;
    };
    // In the financial case the dot groups thousands and the comma starts the decimals, so "1.000"
    // is 1000 and sorts after 999. A date without a time comes before the same day at 08:00.
    // Sorted by bytes "B" (0x42) precedes "a" (0x61), while the collation puts A umlaut next to A
    // and not after Z.
    const std::vector<Case> cases = {
        {"empty is 0", {"10", "9", ""}, sortNumeric, false, false, false, "", {"", "9", "10"}},
        {"blanks last ascending", {"", "10", "9"}, sortNumeric, false, true, true, "", {"9", "10", ""}},
        {"blanks last descending", {"9", "", "10"}, sortNumeric, true, true, true, "", {"10", "9", ""}},
        {"blanks first descending", {"9", "10", ""}, sortNumeric, true, true, false, "", {"", "10", "9"}},
        {"prefix", {"$10", "$9", "$100"}, sortNumeric, false, false, false, "$", {"$9", "$10", "$100"}},
        {"financial", {"1.000", "999", "1.000,5"}, sortFinancial, false, false, false, "", {"999", "1.000", "1.000,5"}},
        {"decimal comma", {"1,5", "-2", "1,25"}, sortNumeric, false, false, false, "", {"-2", "1,25", "1,5"}},
        {"letters count 0", {"5", "x", "-1"}, sortNumeric, false, false, false, "", {"-1", "x", "5"}},
        {"dates", {"01.02.2026", "31.12.2025 23:59:59", "01.02.2026 08:00"}, sortDate, false, false, false, "",
         {"31.12.2025 23:59:59", "01.02.2026", "01.02.2026 08:00"}},
        {"no case", {"b", "A", "a2"}, sortAlphaNoCase, false, false, false, "", {"A", "a2", "b"}},
        {"bytes", {"b", "a", "B"}, sortAlphabetic, false, false, false, "", {"B", "a", "b"}},
        {"collation", {"Zebra", "\xC4pfel", "Apfel", "Birne"}, sortAnsiCase, false, false, false, "",
         {"Apfel", "\xC4pfel", "Birne", "Zebra"}},
        {"collation no case", {"b", "\xE4", "A"}, sortAnsiNoCase, false, false, false, "", {"A", "\xE4", "b"}},
    };
    for (const Case& c : cases) {
        TextRows rows(c.in);
        rows.style = c.style;
        rows.descending = c.descending;
        rows.ignoreBlanks = c.ignoreBlanks;
        rows.blankLast = c.blankLast;
        rows.prefix = c.prefix;
        EXPECT_EQ(rows.Sorted(), c.out) << c.name;
    }
}

// A column's keys compare every pair of texts as the style does, and sorting positions by them
// keeps the positions of equal keys in order, in both directions.
TEST(GridSort, ColumnKeysCompareAsTheStyles) {
    // The list mixes numbers, dates, impossible dates, blanks and letters so that each style also
    // meets texts it cannot read. "10" occurs twice, at positions 0 and 5, which gives equal keys
    // under every style.
    const std::vector<std::string> texts = {"10", "x", "", "-1,5", "9", "10", " 2 ", "1.000", "12.05.2026", "1.2.3",
                                            "31.02.2026", "01.01.2026 10:00", "b", "B", "\xE4", "A", "a", "\xC4" "b", "ab"};
    const auto at = [&](std::size_t i) -> const std::string& { return texts[i]; };
    for (uint8_t style : {sortAlphabetic, sortNumeric, sortDate, sortAlphaNoCase, sortAlphaCase, sortDateDayFirst,
                          sortDateMonthFirst, sortFinancial, sortAnsiCase, sortAnsiNoCase, sortHTML, sortWideText}) {
        TColumnSortKeys keys;
        ASSERT_TRUE(keys.Build(style, texts.size(), at, "", "", 2026)) << int(style);
        // Each pair is compared in both orders and each text with itself, so the sign must match
        // both ways round and equality must give 0.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = 0; j < texts.size(); ++j)
                EXPECT_EQ(keys.Compare(i, j), CompareTextsByStyle(style, texts[i], texts[j], "", "", 2026))
                    << int(style) << " " << texts[i] << " " << texts[j];
        for (bool descending : {false, true}) {
            std::vector<int> positions(texts.size());
            // The positions start out ascending, so for equal keys the smaller position has to
            // come first afterwards.
            for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
            keys.SortPositions(positions.data(), positions.data() + positions.size(), descending);
            for (std::size_t k = 1; k < positions.size(); ++k) {
                const auto a = static_cast<std::size_t>(positions[k - 1]), b = static_cast<std::size_t>(positions[k]);
                const int c = keys.Compare(a, b);
                EXPECT_TRUE(descending ? c >= 0 : c <= 0) << int(style);
                if (c == 0) {
                    // This holds for the descending sort too, so it cannot be the ascending result
                    // reversed: the two texts "10" must stay as 0 before 5, where a reversal would
                    // give 5 before 0.
                    EXPECT_LT(a, b) << int(style);
                }
            }
        }
    }
    TColumnSortKeys none;
    // No keys can be built for these two styles, and Build says so by returning false.
    EXPECT_FALSE(none.Build(sortCustom, texts.size(), at, "", "", 2026));
    EXPECT_FALSE(none.Build(sortRaw, texts.size(), at, "", "", 2026));
}

TEST(GridSort, DetectionFromTheText) {
    struct Case {
        std::string text;
        uint8_t style;
    };
    // Digits on both sides of a dot make a date, as in "12.05". A comma makes "1.234,5" a number,
    // and so does a dot with nothing after it in "12.". Letters or an empty text fall back to the
    // alphabetic style.
    for (const Case& c : std::vector<Case>{{"12.05", sortDate},
                                           {"1.2.3", sortDate},
                                           {"abc.1", sortAlphabetic},
                                           {"12", sortNumeric},
                                           {"-3,5", sortNumeric},
                                           {"1.234,5", sortNumeric},
                                           {"12.", sortNumeric},
                                           {"", sortAlphabetic},
                                           {"x", sortAlphabetic}})
        EXPECT_EQ(DetectSortStyle(c.text, false), c.style) << c.text;
    // The check box flag outranks the text, which on its own would be numeric.
    EXPECT_EQ(DetectSortStyle("12", true), sortCheckBox);
}

TEST(GridSort, SortDates) {
    double v = 0;
    // Dates are counted in days from 30.12.1899, so that day itself is 0 and a valid result.
    // Success has to be read from the return value and not from the number.
    ASSERT_TRUE(ParseSortDate("30.12.1899", 2026, v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(ParseSortDate("01.01.2000 12:00", 2026, v));
    // 1 January 2000 is day 36526, and noon adds half a day.
    EXPECT_DOUBLE_EQ(v, 36526.5);
    ASSERT_TRUE(ParseSortDate("12.05", 2026, v));
    double full = 0;
    ParseSortDate("12.05.2026", 2026, full);
    EXPECT_EQ(v, full);
    // A short year is taken into the 2000s, so 3 means 2003.
    ASSERT_TRUE(ParseSortDate("1.2.3", 2026, v));
    ParseSortDate("01.02.2003", 2026, full);
    EXPECT_EQ(v, full);
    // In turn: a day the month does not have, no date at all, a fourth part, an hour past 23 and a
    // trailing word. One bad part rejects the whole text.
    for (const char* bad : {"31.02.2026", "abc", "1.2.3.4", "12.05.2026 25:00", "12.05.2026 x"})
        EXPECT_FALSE(ParseSortDate(bad, 2026, v)) << bad;
}

TEST(GridSort, PartitionSortOrdersManyRows) {
    // The fixed seed gives the same rows on each run. With 2000 rows and only 500 possible values,
    // many rows are equal, which a partition has to cope with.
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) texts.push_back(std::to_string(random() % 500));
    for (bool descending : {false, true}) {
        TextRows rows(texts);
        rows.descending = descending;
        const auto sorted = rows.Sorted();
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            // Neighbours are compared as numbers because as texts "10" would come before "9".
            const int a = std::stoi(sorted[i - 1]), b = std::stoi(sorted[i]);
            EXPECT_TRUE(descending ? a >= b : a <= b) << i;
        }
    }
    // Sorted rows stay where they are.
    TextRows same({"1", "2", "3", "4"});
    same.Sorted();
    EXPECT_EQ(same.swaps, 0);
}

TEST(GridSort, HomeOrderRestored) {
    // home[p] is the place where the row now at p belongs, and its text is that number. In {3, 4,
    // 2, 1, 0} the rows form the cycle 0, 3, 1, 4 and back to 0, while row 2 is already home.
    for (const std::vector<int>& home : std::vector<std::vector<int>>{{3, 4, 2, 1, 0}, {0, 3, 4, 2, 1}, {1, 0}, {0}}) {
        std::vector<std::string> texts;
        for (int h : home) texts.push_back(std::to_string(h));
        TextRows rows(texts);
        RestoreHomeOrder(home, rows);
        for (std::size_t p = 0; p < home.size(); ++p) EXPECT_EQ(rows.rows[p], std::to_string(p));
    }
    // A list that is no permutation changes nothing.
    TextRows rows({"a", "b", "c"});
    // The first list names place 0 twice and the second a place beyond the three rows. Both must
    // be turned down before the first swap, as a half-done restore would leave the rows mixed up.
    RestoreHomeOrder({0, 0, 1}, rows);
    RestoreHomeOrder({0, 1, 5}, rows);
    EXPECT_EQ(rows.swaps, 0);
}

}  // namespace
