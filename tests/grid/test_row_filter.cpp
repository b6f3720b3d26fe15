// The row filter without a screen: the row test with prefixes, suffixes, expressions and the five
// ways of combining items, and the walk over the body rows with its progress.

#include <gtest/gtest.h>

#include "row_filter.h"

using namespace components;

namespace {

// Hands back the new item so a test can set one more field on it, such as Suffix. With the default
// foSHORT a single failing item rejects the row.
TFilterData& Add(TFilter& f, int col, const std::string& cond, TFilterOperation op = TFilterOperation::foSHORT) {
    TFilterData& d = f.Add();
    d.Column = static_cast<int16_t>(col);
    d.Condition = cond;
    d.Operation = op;
    return d;
}

// Runs the row test over a plain list: the index is the column, and a column past the end of the
// list reads as empty text.
bool Row(const TFilter& f, std::vector<std::string> cells) {
    return RowMatchesFilter(f, [&](int c) { return c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)] : ""; });
}

}  // namespace

TEST(RowFilter, ExpressionsThroughTheRowTest) {
    struct Case {
        const char* condition;
        const char* cell;
        bool match;
    };
    // "7" passes ">5&<10" only when both sides are compared as numbers; as text "7" sorts after
    // "10".
    for (const Case& c : {Case{">5&<10", "7", true}, Case{">5&<10", "12", false}, Case{"a*|b*", "bob", true},
                          Case{"a*|b*", "carl", false}, Case{"!*x*", "abc", true}, Case{"!*x*", "axe", false},
                          Case{"=abc", "abc", true}, Case{"=abc", "abcd", false}}) {
        TFilter f(nullptr);
        Add(f, 0, c.condition);
        EXPECT_EQ(Row(f, {c.cell}), c.match) << c.condition << " " << c.cell;
    }
    TFilter ci(nullptr);
    Add(ci, 0, "ABC*").CaseSensitive = false;
    EXPECT_TRUE(Row(ci, {"abcdef"}));
    TFilter cs(nullptr);
    Add(cs, 0, "ABC*");
    EXPECT_FALSE(Row(cs, {"abcdef"}));
    // A filter without items lets the row through.
    EXPECT_TRUE(Row(TFilter(nullptr), {"anything"}));
}

TEST(RowFilter, OperationsCombineItems) {
    using O = TFilterOperation;
    struct Case {
        O second;
        bool first, secondMatch, expected;
    };
    // The first item is foNONE (its match is the start value), the second combines.
    for (const Case& c : {Case{O::foAND, true, false, false}, Case{O::foAND, true, true, true}, Case{O::foOR, false, true, true},
                          Case{O::foOR, false, false, false}, Case{O::foXOR, true, true, false}, Case{O::foXOR, true, false, true},
                          Case{O::foNONE, true, false, false}}) {
        TFilter f(nullptr);
        Add(f, 0, "a", O::foNONE);
        Add(f, 1, "b", c.second);
        // A cell holds its condition's own text to match, or "x" to fail, so each pair of flags
        // becomes a real row.
        EXPECT_EQ(Row(f, {c.first ? "a" : "x", c.secondMatch ? "b" : "x"}), c.expected) << static_cast<int>(c.second);
    }
    // foSHORT fails at once, whatever later items say.
    TFilter f(nullptr);
    Add(f, 0, "a", O::foSHORT);
    Add(f, 1, "b", O::foOR);
    // With foOR in place of foSHORT on the first item, the matching "b" would rescue this row.
    EXPECT_FALSE(Row(f, {"x", "b"}));
    EXPECT_TRUE(Row(f, {"a", "b"}));
}

TEST(RowFilter, PrefixAndSuffix) {
    TFilterData d;
    d.Prefix = "EUR ";
    d.Suffix = " kg";
    EXPECT_EQ(FilterCellText(d, "EUR 12 kg"), "12");
    EXPECT_EQ(FilterCellText(d, "12"), "12");
    // Just the suffix at the very end is cut; the " kg" in the middle stays.
    EXPECT_EQ(FilterCellText(d, "5 kg of 10 kg"), "5 kg of 10");
    // The suffix starts with a blank, so "kg" alone does not end with it and is left whole.
    EXPECT_EQ(FilterCellText(d, "kg"), "kg");
    TFilter f(nullptr);
    Add(f, 0, ">5&<10").Suffix = " kg";
    EXPECT_TRUE(Row(f, {"7 kg"}));
    Add(f, 1, "x*", TFilterOperation::foAND).Prefix = "#";
    EXPECT_TRUE(Row(f, {"7 kg", "#xy"}));
    // "y#x" does not start with "#", so nothing is cut and the text fails "x*".
    EXPECT_FALSE(Row(f, {"7 kg", "y#x"}));
}

TEST(RowFilter, WalkOverTheBodyRows) {
    std::vector<int> progress;
    // Rows 1 to 4 are tested, the last one included. Even rows pass, so 1 and 3 fail. Progress
    // comes once per row in steps of 25, then a closing 100.
    const std::vector<int> failing =
        RowsFailingFilter(1, 4, [](int r) { return r % 2 == 0; }, [&](int p) { progress.push_back(p); });
    EXPECT_EQ(failing, (std::vector<int>{1, 3}));
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100, 100}));
    progress.clear();
    EXPECT_TRUE(RowsFailingFilter(1, 0, [](int) { return false; }, [&](int p) { progress.push_back(p); }).empty());
    EXPECT_TRUE(progress.empty());
    // The second argument is the last row, not a count: 3 to 1 is an empty range, so row 3 is not
    // tested although the test would fail it.
    EXPECT_TRUE(RowsFailingFilter(3, 1, [](int) { return false; }, nullptr).empty());
}
