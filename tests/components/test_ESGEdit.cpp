// The edit-with-button editors' core: the number and unit of a cell text, the character filters of
// the numeric editors and the geometry.

#include <gtest/gtest.h>

#include "ESGEdit.h"

using namespace components;

TEST(EsgUnitText, NumberIsTheLeadingRunAndNumberPlusUnitIsTheText) {
    struct Case {
        std::string text, number, unit;
    };
    // The number takes signs, digits, commas and points from the start and ends at the first other
    // character. A blank already belongs to the unit, as in "10 m2", and a text without leading
    // digits, such as "m", is all unit.
    const Case cases[] = {
        {"10 m2", "10", " m2"},
        {"5 sq.m", "5", " sq.m"},
        {"-1,5km", "-1,5", "km"},
        {"12", "12", ""},
        {"m", "", "m"},
        {"", "", ""},
        {"3.000,5 \xB0" "C", "3.000,5", " \xB0" "C"},
    };
    for (const Case& c : cases) {
        const UnitText split = SplitUnitText(c.text);
        EXPECT_EQ(split.number, c.number) << c.text;
        EXPECT_EQ(split.unit, c.unit) << c.text;
        EXPECT_EQ(split.number + split.unit, c.text);
    }
}

TEST(EsgCharFilters, NumericAndFloat) {
    struct Case {
        bool isFloat;
        std::string text;
        int selStart, selLength;
        unsigned char ch;
        CharVerdict verdict;
    };
    // The filters judge a key by the text, caret and selection before it is inserted. A minus is
    // accepted only at position 0, and only if no other minus would remain: in "-1" it needs the
    // old sign selected (0, 1). The same holds for the decimal comma, where selecting the one in
    // "1,5" (1, 1) makes room for a new one.
    const Case cases[] = {
        {false, "1", 1, 0, '2', CharVerdict::Accept},
        {false, "1", 1, 0, 'a', CharVerdict::Beep},
        {false, "1", 1, 0, '-', CharVerdict::Beep},  // after a digit
        {false, "1", 0, 0, '-', CharVerdict::Accept},
        {false, "-1", 0, 0, '-', CharVerdict::Beep},
        {false, "1", 1, 0, 8, CharVerdict::Accept},
        {false, "1", 1, 0, 27, CharVerdict::Accept},
        {false, "1", 1, 0, ',', CharVerdict::Beep},
        {true, "1", 1, 0, 'a', CharVerdict::Drop},  // dropped without a beep
        {true, "1", 1, 0, ',', CharVerdict::Accept},
        {true, "1,5", 3, 0, ',', CharVerdict::Drop},
        {true, "1,5", 1, 1, ',', CharVerdict::Accept},
        {true, "1", 1, 0, '.', CharVerdict::Drop},
        {true, "1", 0, 0, '-', CharVerdict::Accept},
        {true, "1", 1, 0, '-', CharVerdict::Beep},
        {true, "-1", 0, 1, '-', CharVerdict::Accept},
        {true, "-1", 0, 0, '-', CharVerdict::Beep},
        {true, "1", 1, 0, 9, CharVerdict::Accept},
    };
    for (const Case& c : cases) {
        const CharVerdict v = c.isFloat ? FloatCharFilter(c.ch, c.text, c.selStart, c.selLength)
                                        : NumericCharFilter(c.ch, c.text, c.selStart, c.selLength);
        EXPECT_EQ(v, c.verdict) << c.isFloat << " " << c.text << " " << c.ch;
    }
}

TEST(EsgEditGeometry, TextAndUnitRectangles) {
    // The right edge lies at 120 - 18 - 3 - 20 = 79, which is where the unit rectangle below
    // begins, so text and unit meet without overlapping.
    const Rect framed = EsgEditTextRect(120, 21, 18, 20, true);
    EXPECT_EQ(framed.left, 1);
    EXPECT_EQ(framed.top, 1);
    EXPECT_EQ(framed.left + framed.width, 120 - 18 - 3 - 20);
    EXPECT_EQ(framed.top + framed.height, 22);
    // With a unit width of 0 the text extends to 120 - 18 - 3 = 99.
    const Rect bare = EsgEditTextRect(120, 21, 18, 0, false);
    EXPECT_EQ(bare.left, 2);
    EXPECT_EQ(bare.left + bare.width, 120 - 18 - 3);
    const Rect unit = EsgUnitRect(120, 21, 18, 20);
    EXPECT_EQ(unit.left, 120 - 18 - 3 - 20);
    EXPECT_EQ(unit.width, 20);
    EXPECT_EQ(unit.top, 2);
    EXPECT_EQ(unit.top + unit.height, 21);
    EXPECT_EQ(EsgUnitRect(120, 21, 18, 0).width, 0);
}
