// The flat combo's rules: button width, drop width and the lookup completion.

#include <gtest/gtest.h>

#include "ExtEdit.h"
#include "esgcombo.h"

using namespace components;

TEST(EsgCombo, ButtonWidthRuleAndVersion) {
    struct Case {
        int width;
        bool allowed;
    };
    for (const Case c : {Case{13, false}, Case{14, true}, Case{32, true}, Case{33, false}})
        EXPECT_EQ(ComboButtonWidthAllowed(c.width), c.allowed) << c.width;
    EXPECT_EQ(DefaultComboButtonWidth(16), 20);
    EXPECT_EQ(VersionText(kESGComboVersion), "1.2.0.0");
}

TEST(EsgCombo, DropWidth) {
    struct Case {
        int control;
        std::vector<int> widths;
        int dropDownCount;
        int expected;
    };
    const Case cases[] = {
        {100, {}, 8, 100},
        {100, {50, 90}, 8, 100},          // 90 fits: 100 - 5 is not below it
        {100, {96}, 8, 104},              // no scroll bar: w + 8
        {100, {80}, 0, 105},              // a scroll bar: w + 25 once the width less 25 is below w
        {100, {60, 120, 110}, 2, 145},
    };
    for (const Case& c : cases) EXPECT_EQ(ComboDropWidth(c.control, c.widths, c.dropDownCount), c.expected);
}

TEST(EsgCombo, LookupCompletion) {
    const std::vector<std::string> items = {"Berlin", "Bern", "bremen", "\xC4gypten"};
    struct Case {
        std::string text;
        int caret;
        bool caseSensitive;
        bool found;
        std::string completed;
        int index;
    };
    const Case cases[] = {
        {"Ber", 3, false, true, "Berlin", 0},
        {"bern", 4, false, true, "bern", 1},  // the typed part keeps its case
        {"BRE", 3, false, true, "BREmen", 2},
        {"BRE", 3, true, false, "", -1},
        {"bre", 3, true, true, "bremen", 2},
        {"\xE4g", 2, false, true, "\xE4gypten", 3},
        {"Bexyz", 2, false, true, "Berlin", 0},  // only the text up to the caret counts
        {"", 0, false, false, "", -1},
        {"X", 1, false, false, "", -1},
    };
    for (const Case& c : cases) {
        const auto out = CompleteLookup(c.text, c.caret, items, c.caseSensitive);
        ASSERT_EQ(out.has_value(), c.found) << c.text;
        if (!out) continue;
        EXPECT_EQ(out->text, c.completed);
        EXPECT_EQ(out->selStart, c.caret);
        EXPECT_EQ(out->index, c.index);
    }
    TStringList list;
    list.Add(std::string(300, 'a') + "b");
    const auto longItem = CompleteLookup("a", 1, list, false);
    ASSERT_TRUE(longItem);
    EXPECT_EQ(longItem->text.size(), 1u + 255u);  // at most 255 characters of the rest
}
