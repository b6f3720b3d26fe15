// The spin edit's values, typed characters, steps and layout.

#include <gtest/gtest.h>

#include <cmath>

#include "ExtSpin.h"
#include "clock.h"

using namespace components;

namespace {

// The caret counts the characters to its left, and the length 0 means nothing is selected. It is
// set last, after the text it refers to.
ExtSpinModel Spin(TExtSpinType type, const std::string& text, int caret) {
    ExtSpinModel m;
    m.setSpinType(type);
    m.setText(text);
    m.setSelection(caret, 0);
    return m;
}

// Dates are whole day numbers in a double; the fraction is the time of day, so 0.5 is noon.
double Date(int y, unsigned m, unsigned d) { return static_cast<double>(platform::DaysFromCivil(y, m, d)); }

}  // namespace

TEST(ExtSpinValues, IntegerClamping) {
    ExtSpinModel m;
    m.setValue(25);
    EXPECT_EQ(m.text(), "25");  // both bounds 0: no range
    m.MinValue = 1;
    m.MaxValue = 10;
    m.setText("25");
    m.exitEdit();
    EXPECT_EQ(m.text(), "10");
    m.setText("abc");
    // A text that is no number still yields a value inside the range, here the lower bound 1.
    EXPECT_EQ(m.value(), 1);
    // The bounds must be applied before the value is narrowed: the low 32 bits of 2^40 are all
    // zero, so narrowing first would end at 1 instead of 10.
    m.setValue(int64_t{1} << 40);
    EXPECT_EQ(m.value(), 10);
}

TEST(ExtSpinValues, UnreadableFloatGivesTheFloatMinimum) {
    ExtSpinModel m = Spin(TExtSpinType::sptFloat, "x", 0);
    // The two minimums differ on purpose, so the result shows which one a float edit falls back
    // to.
    m.MinValue = 7;
    m.MinFloatValue = -2.5;
    EXPECT_DOUBLE_EQ(m.floatValue(), -2.5);
}

TEST(ExtSpinValues, FloatFormats) {
    ExtSpinModel m = Spin(TExtSpinType::sptFloat, "0", 0);
    m.setFloatValue(1.5);
    EXPECT_EQ(m.text(), "1,5");
    // Changing the precision rewrites the text at once, from "1,5" to "1,50"; no new value has to
    // be set.
    m.setPrecision(2);
    EXPECT_EQ(m.text(), "1,50");
    m.setPrecision(-1);
    m.setFloatValue(3.14159);
    EXPECT_EQ(m.text(), "3,142");
}

TEST(ExtSpinValues, HexValue) {
    ExtSpinModel m = Spin(TExtSpinType::sptHex, "0x1F", 4);
    EXPECT_EQ(m.hexValue(), 31);
    m.setHexValue(255);
    EXPECT_EQ(m.text(), "0xFF");
    m.setText("0x123456789A");
    // The number is wider than 32 bits and is held at the largest int32 value instead of wrapping.
    EXPECT_EQ(m.hexValue(), INT32_MAX);
    // Backspace right after "0x" does nothing.
    m.setText("0x1F");
    // The caret stands right behind the prefix; deleting the x would leave "01F", which has no
    // prefix any more.
    m.setSelection(2, 0);
    EXPECT_TRUE(m.typeChar(8).beep);
    EXPECT_EQ(m.text(), "0x1F");
}

TEST(ExtSpinValues, DatesAndTimes) {
    double d = 0;
    ASSERT_TRUE(ParseShortDate("31.01.2024", d));
    EXPECT_DOUBLE_EQ(d, Date(2024, 1, 31));
    // A day the month does not have is refused, not carried over into March.
    EXPECT_FALSE(ParseShortDate("31.02.2024", d));
    EXPECT_FALSE(ParseShortDate("x", d));
    EXPECT_EQ(FormatShortDate(Date(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(FormatSpinTime(0.5 + 1.0 / 86400, true), "12:00:01");
    EXPECT_EQ(FormatSpinTime(0.5, false), "12:00");
    // The day is cut to the length of the target month: 31 January becomes 29 February in the leap
    // year 2024, and 29 February plus twelve months becomes 28 February 2025.
    EXPECT_DOUBLE_EQ(AddMonths(Date(2024, 1, 31), 1), Date(2024, 2, 29));
    EXPECT_DOUBLE_EQ(AddMonths(Date(2024, 2, 29), 12), Date(2025, 2, 28));
    EXPECT_FALSE(MonthBeforeDay());
    ExtSpinModel m = Spin(TExtSpinType::sptDate, "0", 0);
    // "0" is not a readable date, so the value falls back to today; floor removes the time of day
    // from the clock's value.
    EXPECT_DOUBLE_EQ(m.dateValue(), std::floor(platform::LocalNowDateTime()));
}

TEST(ExtSpinValues, ShowSecondsOnlyForTimes) {
    ExtSpinModel m;
    // For a type other than time the call is ignored and the setting stays true.
    m.setShowSeconds(false);
    EXPECT_TRUE(m.showSeconds());
    m.setSpinType(TExtSpinType::sptTime);
    m.setTimeValue(0.5);
    m.setShowSeconds(false);
    EXPECT_FALSE(m.showSeconds());
    EXPECT_EQ(m.text(), "12:00");
    // The value survives the shorter text because noon has no seconds to lose.
    EXPECT_DOUBLE_EQ(m.timeValue(), 0.5);
}

TEST(ExtSpinSteps, SmartSteps) {
    struct Case {
        TExtSpinType type;
        const char* text;
        int caret;
        int precision;
        const char* up;
        const char* down;
    };
    // The digit left of the caret sets the step. In "123" caret 2 follows the tens, so the step is
    // 10; in "1,25" caret 3 follows the tenths, giving 0,1. With nothing to the left, as at caret
    // 0, the units are stepped.
    const Case cases[] = {
        {TExtSpinType::sptNormal, "123", 2, 0, "133", "113"},
        {TExtSpinType::sptNormal, "123", 0, 0, "124", "122"},
        {TExtSpinType::sptFloat, "1,25", 3, 2, "1,35", "1,15"},
        {TExtSpinType::sptFloat, "1,25", 4, 2, "1,26", "1,24"},
        {TExtSpinType::sptFloat, "1,25", 1, 2, "2,25", "0,25"},
    };
    for (const auto& c : cases) {
        for (bool up : {true, false}) {
            // Each direction gets a new model, so the step down starts from the original text and
            // not from the result of the step up.
            ExtSpinModel m;
            m.IncrementSmart = true;
            m.setSpinType(c.type);
            // The precision goes before the text because setting it can rewrite the text, and the
            // caret comes last.
            m.setPrecision(c.precision);
            m.setText(c.text);
            m.setSelection(c.caret, 0);
            m.keyDown(up ? EditKey::Up : EditKey::Down, {});
            EXPECT_EQ(m.text(), up ? c.up : c.down) << c.text << " caret " << c.caret;
            // The caret stays where it was, so pressing the key again changes the same digit.
            EXPECT_EQ(m.selStart(), c.caret);
        }
    }
}

TEST(ExtSpinSteps, PlainAndPageSteps) {
    ExtSpinModel m;
    m.setText("5");
    m.keyDown(EditKey::Up, {});
    EXPECT_EQ(m.text(), "6");
    // A page key moves by ten single steps: 6 goes to 16, PageDown returns to 6 and Down to 5.
    m.keyDown(EditKey::PageUp, {});
    EXPECT_EQ(m.text(), "16");
    m.keyDown(EditKey::PageDown, {});
    m.keyDown(EditKey::Down, {});
    EXPECT_EQ(m.text(), "5");
    EXPECT_TRUE(m.modified());
    ExtSpinModel f = Spin(TExtSpinType::sptFloat, "0", 0);
    f.setPrecision(1);
    // Adding 0.1 three times in binary gives slightly more than 0.3; the text must show one clean
    // decimal all the same.
    for (int i = 0; i < 3; ++i) f.stepUp();
    EXPECT_EQ(f.text(), "0,3");
    ExtSpinModel ro;
    ro.ReadOnly = true;
    EXPECT_FALSE(ro.stepUp());
    EXPECT_EQ(ro.text(), "0");
}

TEST(ExtSpinSteps, DateSteps) {
    struct Case {
        int caret;
        const char* up;
    };
    // The caret picks the part of dd.mm.yyyy: 1 is in the day, 4 in the month, 8 in the year. A
    // day step runs on into February, while a month step cuts 31 to the 29 days available.
    const Case cases[] = {{1, "01.02.2024"}, {4, "29.02.2024"}, {8, "31.01.2025"}};
    for (const auto& c : cases) {
        ExtSpinModel m = Spin(TExtSpinType::sptDate, "0", 0);
        m.setDateValue(Date(2024, 1, 31));
        m.setSelection(c.caret, 0);
        m.stepUp();
        EXPECT_EQ(m.text(), c.up) << c.caret;
    }
    ExtSpinModel m = Spin(TExtSpinType::sptDate, "0", 0);
    m.setDateValue(Date(2024, 3, 31));
    m.setSelection(4, 0);
    // Stepping back cuts the day in the same way: 31 March less one month is 29 February.
    m.stepDown();
    EXPECT_EQ(m.text(), "29.02.2024");
}

TEST(ExtSpinSteps, TimeSteps) {
    ExtSpinModel m = Spin(TExtSpinType::sptTime, "0", 0);
    m.setTimeValue(30.0 / 86400);
    EXPECT_EQ(m.text(), "0:00:30");
    // In "0:00:30" caret 6 lies in the seconds; further down, caret 0 selects the hours and caret
    // 3 the minutes.
    m.setSelection(6, 0);
    m.stepDown();
    EXPECT_EQ(m.text(), "0:00:29");
    m.setTimeValue(0);
    // Midnight is the lower end: the step does not wrap round to 23:59:59.
    m.stepDown();
    EXPECT_EQ(m.text(), "0:00:00");
    m.setSelection(0, 0);
    m.stepUp();
    EXPECT_EQ(m.text(), "1:00:00");
    m.setSelection(3, 0);
    m.stepUp();
    EXPECT_EQ(m.text(), "1:01:00");
    // With an hour increment of 0 the minute increment still applies while the caret is in the
    // hours, so 1:01:00 moves to 1:16:00.
    m.IncrementHours = 0;
    m.IncrementMinutes = 15;
    m.setSelection(0, 0);
    m.stepUp();
    EXPECT_EQ(m.text(), "1:16:00");
}

TEST(ExtSpinTyping, AcceptedCharacters) {
    struct Case {
        TExtSpinType type;
        const char* start;
        int caret;
        unsigned char key;
        bool accepted;
    };
    // The same key can pass or fail by type and position: a colon is taken after "12" but not
    // after "1:2", and a hex digit is refused at caret 1, inside the "0x" prefix.
    const Case cases[] = {
        {TExtSpinType::sptNormal, "1", 1, '5', true},   {TExtSpinType::sptNormal, "1", 1, ',', false},
        {TExtSpinType::sptNormal, "1", 1, 'a', false},  {TExtSpinType::sptFloat, "1", 1, ',', false},
        {TExtSpinType::sptTime, "12", 2, ':', true},    {TExtSpinType::sptTime, "1:2", 3, ':', false},
        {TExtSpinType::sptDate, "1", 1, '.', true},     {TExtSpinType::sptHex, "0x", 2, 'f', true},
        {TExtSpinType::sptHex, "0x", 1, '1', false},    {TExtSpinType::sptHex, "0x1", 3, 'g', false},
    };
    for (const auto& c : cases) {
        ExtSpinModel m = Spin(c.type, c.start, c.caret);
        unsigned char key = c.key;
        EXPECT_EQ(m.acceptsChar(key), c.accepted) << c.start << " + " << c.key;
    }
    // A thousands separator becomes the decimal separator of a number with decimals.
    ExtSpinModel f = Spin(TExtSpinType::sptFloat, "1", 1);
    f.setPrecision(2);
    // The text and caret are set again because setPrecision may have rewritten the "1" with
    // decimals.
    f.setText("1");
    f.setSelection(1, 0);
    f.typeChar('.');
    EXPECT_EQ(f.text(), "1,");
    f.typeChar('2');
    f.typeChar('5');
    // Both decimals allowed by precision 2 are in use, so a third digit beeps and leaves the text
    // alone.
    EXPECT_TRUE(f.typeChar('7').beep);
    EXPECT_EQ(f.text(), "1,25");
}

TEST(ExtSpinTyping, SignAndPlus) {
    ExtSpinModel m;
    m.setText("12");
    m.setSelection(1, 0);
    m.typeChar('-');
    EXPECT_EQ(m.text(), "12");
    m.Signed = true;
    // The sign goes to the front although the caret is inside the number. The caret moves from 1
    // to 2 with it and so stays between the same two digits.
    m.typeChar('-');
    EXPECT_EQ(m.text(), "-12");
    EXPECT_EQ(m.selStart(), 2);
    // A plus does not remove the minus sign; the text stays as it is.
    m.typeChar('+');
    EXPECT_EQ(m.text(), "-12");
    m.EditorEnabled = false;
    EXPECT_TRUE(m.typeChar('5').beep);
}

TEST(ExtSpinLayout, Geometry) {
    // The width of 10 is raised to 15. Half of 25, rounded down, gives the upper button 12; the
    // lower one starts one pixel earlier, at 11, and its 14 pixels reach the bottom edge at 25.
    const auto v = LayoutSpinPair(TSpinDirection::spVertical, 10, 25);
    EXPECT_EQ(v.width, 15);
    EXPECT_EQ(v.up.height, 12);
    EXPECT_EQ(v.down.top, 11);
    EXPECT_EQ(v.down.height, 14);
    // Side by side, the width of 15 is raised to 20 and the down button takes the left half.
    const auto h = LayoutSpinPair(TSpinDirection::spHorizontal, 15, 17);
    EXPECT_EQ(h.width, 20);
    EXPECT_EQ(h.down.width, 10);
    EXPECT_EQ(h.up.left, 11);
    // With both flags set, 5 pixels are lost in each direction: 100 - 15 - 5 = 80 and 21 - 5 = 16.
    const auto b = SpinButtonBounds(100, 21, 15, true, true);
    EXPECT_EQ(b.left, 80);
    EXPECT_EQ(b.height, 16);
    EXPECT_EQ(SpinMinimumHeight(13, 13, true, 1), 13 + 3 + 2 + 4);
}
