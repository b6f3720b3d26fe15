// The grid's spin editor: limits, typed characters, keys and steps.

#include <gtest/gtest.h>

#include <cmath>

#include "clock.h"
#include "esgspin.h"

using namespace components;

namespace {

// Drives the spin editor's model without a window: type, text, selection and keys go in, and the
// text, caret and returned flags are read back. Spin sets the type first, since changing it can
// rewrite the text, and the selection last, since it refers to the final text. The caret position,
// counted from 0, matters for typed characters and also decides which part of a date or time a
// step changes. Values are written and read through accessors for each type, with limits applied
// on the way. Expected texts use the decimal comma and day.month.year.
EsgSpinModel Spin(TEsgSpinType type, const std::string& text, int caret, int length = 0) {
    EsgSpinModel m;
    m.setSpinType(type);
    m.setText(text);
    m.setSelection(caret, length);
    return m;
}

double Date(int y, unsigned m, unsigned d) { return static_cast<double>(platform::DaysFromCivil(y, m, d)); }
// A time is a fraction of a day: 07:05:09 is 25509 seconds, divided by 86400.
double Time(int h, int n, int s) { return (h * 3600 + n * 60 + s) / 86400.0; }

}  // namespace

TEST(EsgSpin, StartValuesAndLimits) {
    EsgSpinModel m;
    EXPECT_EQ(m.text(), "0");
    EXPECT_EQ(m.MinValue, 0);
    EXPECT_EQ(m.MaxValue, 100);
    EXPECT_EQ(m.IncrementFloat, 0);
    // A text beyond the limits is brought back when the edit is left: 150 becomes 100, the default
    // maximum. Stepping up from there still returns true, although the value stays where it is.
    m.setText("150");
    m.exitEdit();
    EXPECT_EQ(m.text(), "100");
    EXPECT_TRUE(m.stepUp());
    EXPECT_EQ(m.text(), "100");
    m.MinValue = m.MaxValue = 5;  // equal limits: no limit
    m.setValue(-7);
    EXPECT_EQ(m.text(), "-7");
    // A text that is no number reads as the minimum, here 5.
    m.setText("x");
    EXPECT_EQ(m.value(), 5);
}

TEST(EsgSpin, FloatValues) {
    EsgSpinModel m = Spin(TEsgSpinType::sptFloat, "", 0);
    m.MinFloatValue = 1.5;
    m.setText("");
    EXPECT_DOUBLE_EQ(m.floatValue(), 1.5);  // an empty text reads as the minimum
    m.setFloatValue(2.25);
    EXPECT_EQ(m.text(), "2,25");
    // Changing the precision rewrites the text at once, so 2,25 becomes 2,250 without a new value
    // being set.
    m.setPrecision(3);
    EXPECT_EQ(m.text(), "2,250");
    m.setFloatValue(500);
    EXPECT_EQ(m.text(), "100,000");
    // An increment of 0 makes a step leave the value alone. With 0.1 the same step takes 100 to
    // 99,900, shown with the three decimals set above.
    m.IncrementFloat = 0;
    m.stepDown();
    EXPECT_EQ(m.text(), "100,000");
    m.IncrementFloat = 0.1;
    m.stepDown();
    EXPECT_EQ(m.text(), "99,900");
}

TEST(EsgSpin, TypedCharacters) {
    struct Case {
        TEsgSpinType type;
        std::string text;
        int caret, length;
        unsigned char ch;
        bool accepted;
    };
    // Codes 8 and 13 are backspace and Enter; the first passes and the second is refused as a
    // character. With two decimals allowed, "1,25" takes another digit before the comma but none
    // after it, while "1,2" still has room for one. A time takes at most two colons and a number
    // one decimal comma, unless the existing comma is selected and so replaced.
    const Case cases[] = {
        {TEsgSpinType::sptNormal, "12", 2, 0, '3', true},
        {TEsgSpinType::sptNormal, "12", 2, 0, 'a', false},
        {TEsgSpinType::sptNormal, "12", 2, 0, ',', false},
        {TEsgSpinType::sptNormal, "12", 0, 0, '-', true},
        {TEsgSpinType::sptNormal, "12", 1, 0, '-', false},
        {TEsgSpinType::sptNormal, "-12", 0, 0, '-', false},  // a second "-"
        {TEsgSpinType::sptNormal, "-12", 0, 1, '-', true},   // replacing the selected one
        {TEsgSpinType::sptNormal, "12", 0, 0, 8, true},
        {TEsgSpinType::sptNormal, "12", 0, 0, 13, false},
        {TEsgSpinType::sptFloat, "1,25", 4, 0, '3', false},  // Precision 2, caret after the separator
        {TEsgSpinType::sptFloat, "1,25", 1, 0, '3', true},
        {TEsgSpinType::sptFloat, "1,2", 3, 0, '5', true},
        {TEsgSpinType::sptFloat, "1,2", 1, 0, ',', false},
        {TEsgSpinType::sptFloat, "1,2", 1, 1, ',', true},
        {TEsgSpinType::sptFloat, "12", 2, 0, '.', false},  // thousand separator
        {TEsgSpinType::sptDate, "01.02", 5, 0, '.', true},
        {TEsgSpinType::sptDate, "01.02", 5, 0, ':', false},
        {TEsgSpinType::sptTime, "10:20", 5, 0, ':', true},
        {TEsgSpinType::sptTime, "10:20:30", 8, 0, ':', false},
        {TEsgSpinType::sptTime, "10:20", 5, 0, '.', false},
    };
    for (const Case& c : cases) {
        EsgSpinModel m = Spin(c.type, c.text, c.caret, c.length);
        // Setting the precision rewrites the text with that many decimals, so the text and the
        // selection have to be set again. Otherwise "1,2" would be tested as "1,20" and its row
        // for a further digit would fail.
        if (c.type == TEsgSpinType::sptFloat) {
            m.setPrecision(2);
            m.setText(c.text);
            m.setSelection(c.caret, c.length);
        }
        EXPECT_EQ(m.acceptsChar(c.ch), c.accepted) << c.text << " " << c.ch;
    }
}

TEST(EsgSpin, EditorDisabledTypesNothingButSteps) {
    EsgSpinModel m = Spin(TEsgSpinType::sptNormal, "5", 1);
    m.EditorEnabled = false;
    EXPECT_TRUE(m.typeChar('7'));  // refused with a beep
    EXPECT_EQ(m.text(), "5");
    EXPECT_FALSE(m.keyDown(EditKey::Delete).beep);
    // The caret goes before the 5 so that Delete has a character to remove; at the end of the text
    // the check would prove nothing.
    m.setSelection(0, 0);
    m.keyDown(EditKey::Delete);
    EXPECT_EQ(m.text(), "5");
    // Only typing and deleting are blocked by EditorEnabled; the arrow keys still step the value.
    // ReadOnly, tested at the end, refuses the step keys as well and answers with a beep.
    m.keyDown(EditKey::Up);
    EXPECT_EQ(m.text(), "6");
    EXPECT_EQ(m.selLength(), 1);  // a written value is selected whole
    m.EditorEnabled = true;
    m.setSelection(0, 0);
    m.keyDown(EditKey::Delete);
    EXPECT_EQ(m.text(), "");
    m.ReadOnly = true;
    EXPECT_TRUE(m.keyDown(EditKey::PageUp).beep);
}

TEST(EsgSpin, KeysAndExcelSeparator) {
    EsgSpinModel m = Spin(TEsgSpinType::sptFloat, "1", 1);
    m.ExcelStyleDecimalSeparator = true;
    // With the Excel-style setting and a second argument of true, the typed point is entered as
    // the decimal comma. The same character with false stays a point and is refused. The return
    // value is true for a refusal, not for success.
    EXPECT_FALSE(m.typeChar('.', true));
    EXPECT_EQ(m.text(), "1,");
    EXPECT_TRUE(m.typeChar('.', false));  // the thousand separator is refused
    // Enter asks for a Tab to be posted only while ReturnIsTab is set, so both states are checked.
    EXPECT_EQ(m.keyDown(EditKey::Enter).postTab, false);
    m.ReturnIsTab = true;
    EXPECT_EQ(m.keyDown(EditKey::Enter).postTab, true);
    EXPECT_TRUE(m.keyDown(EditKey::Left).passToBase);
}

TEST(EsgSpin, DateStepsByCaretField) {
    struct Case {
        double date;
        int caret;
        int direction;
        double expected;
    };
    // In 31.05.2024 the tested carets 0, 4 and 8 lie in the day, month and year. A day step runs
    // on into the next month or year. A month or year step keeps the day if it exists and
    // otherwise takes the last day of the month: 31 May gives 30 June.
    const Case cases[] = {
        {Date(2024, 5, 31), 0, 1, Date(2024, 6, 1)},    // day
        {Date(2024, 5, 31), 4, 1, Date(2024, 6, 30)},   // month, kept within the month
        {Date(2024, 5, 31), 8, 1, Date(2025, 5, 31)},   // year
        {Date(2024, 2, 29), 8, 1, Date(2025, 2, 28)},   // 29 February a year on
        {Date(2024, 2, 29), 8, -1, Date(2023, 2, 28)},
        {Date(2024, 1, 1), 0, -1, Date(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        EsgSpinModel m = Spin(TEsgSpinType::sptDate, "0", 0);
        m.setDateValue(c.date);
        m.setSelection(c.caret, 0);
        EXPECT_TRUE(c.direction > 0 ? m.stepUp() : m.stepDown());
        EXPECT_DOUBLE_EQ(m.dateValue(), c.expected) << FormatShortDate(c.date) << " caret " << c.caret;
        // Writing the new date must put the caret back, or the next step would change a different
        // field.
        EXPECT_EQ(m.selStart(), c.caret);
        EXPECT_FALSE(m.monthFirst());
    }
}

TEST(EsgSpin, DateReads) {
    EsgSpinModel m = Spin(TEsgSpinType::sptDate, "0", 0);
    // "0" is no date, and without a minimum such a text reads as today; floor removes the time of
    // day from the clock's value. Once MinDateValue is set, an impossible date reads as that
    // minimum instead.
    EXPECT_DOUBLE_EQ(m.dateValue(), std::floor(platform::LocalNowDateTime()));
    m.MinDateValue = Date(2000, 1, 1);
    m.setText("31.02.2020");
    EXPECT_DOUBLE_EQ(m.dateValue(), Date(2000, 1, 1));
    m.MaxDateValue = Date(2000, 12, 31);
    m.setText("05.06.2022");
    m.exitEdit();
    EXPECT_EQ(m.text(), "31.12.2000");
}

TEST(EsgSpin, TimeStepsStayWithinTheDay) {
    struct Case {
        std::string text;
        int caret;
        int direction;
        std::string expected;
    };
    // The three fields are hours, minutes and seconds, and a step past midnight wraps within the
    // day. One minute down from 00:00:00 is minus 60 seconds, which plus 86400 gives 86340, or
    // 23:59:00; the hour changes with it.
    const Case cases[] = {
        {"23:59:59", 8, -1, "23:59:58"},
        {"00:00:00", 0, -1, "23:00:00"},
        {"00:00:00", 4, -1, "23:59:00"},
        {"00:00:00", 7, -1, "23:59:59"},
        {"10:20:30", 1, 1, "11:20:30"},
        {"23:30:00", 0, 1, "00:30:00"},
    };
    for (const Case& c : cases) {
        EsgSpinModel m = Spin(TEsgSpinType::sptTime, c.text, c.caret);
        c.direction > 0 ? m.stepUp() : m.stepDown();
        EXPECT_EQ(m.text(), c.expected) << c.text;
        EXPECT_EQ(m.selStart(), c.caret);
    }
    EsgSpinModel m;
    m.setSpinType(TEsgSpinType::sptTime);
    EXPECT_EQ(m.text(), "00:00:00");
    m.setTimeValue(Time(7, 5, 9));
    EXPECT_EQ(m.text(), "07:05:09");
    // An hour of 25 is no valid time, so the text reads as 0, which is midnight.
    m.setText("25:00");
    EXPECT_DOUBLE_EQ(m.timeValue(), 0);
}

TEST(EsgSpin, LoadingWritesTheStoredValue) {
    EsgSpinModel m;
    // The type and value arrive while loading is set, as they do when stored properties are read.
    // The text is checked only after loaded(), which has to show the date stored before it.
    m.loading = true;
    m.setSpinType(TEsgSpinType::sptDate);
    m.setDateValue(Date(2021, 3, 4));
    m.loaded();
    EXPECT_EQ(m.text(), "04.03.2021");
}

TEST(EsgSpin, TextRect) {
    // The right edge is the width less the button and two pixels: 100 - 15 - 2 = 83. Without a
    // frame the text starts one pixel further in on the left and at the top, and ends one pixel
    // earlier, at 82.
    const Rect framed = EsgSpinTextRect(100, 20, 15, true);
    EXPECT_EQ(framed.left, 0);
    EXPECT_EQ(framed.left + framed.width, 100 - 15 - 2);
    const Rect bare = EsgSpinTextRect(100, 20, 15, false);
    EXPECT_EQ(bare.left, 1);
    EXPECT_EQ(bare.top, 1);
    EXPECT_EQ(bare.left + bare.width, 100 - 15 - 2 - 1);
    EXPECT_EQ(bare.top + bare.height, 21);
}
