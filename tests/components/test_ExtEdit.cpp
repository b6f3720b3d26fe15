// The edit control's label placement, value classification and formatting, and the typed-input
// rules of its text model.

#include <gtest/gtest.h>

#include "ExtEdit.h"

using namespace components;

namespace {

// Types each character of keys into the model as the keyboard would.
void Type(ExtEditModel& m, const std::string& keys) {
    // The cast keeps Windows-1252 letters positive: "\xE4" must arrive as 228 and not as a
    // negative char.
    for (char c : keys) m.typeChar(static_cast<unsigned char>(c), {});
}

ExtEditModel Model(TExtEditType type, int16_t precision = 0) {
    ExtEditModel m;
    m.setEditType(type);
    m.setPrecision(precision);
    // Comes last, so that each test starts from an empty text under the chosen type and precision.
    m.setText("");
    return m;
}

}  // namespace

TEST(ExtEditLabel, PlacementTable) {
    struct Case {
        TLabelPosition pos;
        int left, top;
    };
    // Edit at (100, 20) of 120 x 21, label 50 x 13 with a caption 40 wide, margin 4.
    const Case cases[] = {
        {TLabelPosition::lpLeftTop, 56, 20},       {TLabelPosition::lpLeftCenter, 56, 24},
        {TLabelPosition::lpLeftBottom, 56, 28},    {TLabelPosition::lpTopLeft, 100, 3},
        {TLabelPosition::lpBottomLeft, 100, 45},   {TLabelPosition::lpLeftTopLeft, 96, 20},
        {TLabelPosition::lpLeftCenterLeft, 96, 24}, {TLabelPosition::lpLeftBottomLeft, 96, 28},
        {TLabelPosition::lpTopCenter, 135, 3},     {TLabelPosition::lpBottomCenter, 135, 45},
    };
    for (const auto& c : cases) {
        // Left of the edit the caption width counts, not the label width: 100 - 40 - 4 = 56.
        // Centred beside it the top is 20 + (21 - 13) / 2 = 24, and at the bottom 20 + 21 - 13 =
        // 28. Above it is 20 - 13 - 4 = 3, below 20 + 21 + 4 = 45. Centred above or below, the
        // label width counts: 100 + (120 - 50) / 2 = 135.
        const auto g = PlaceLabel(c.pos, 100, 20, 120, 21, 50, 13, 40, 4);
        EXPECT_EQ(g.left, c.left) << static_cast<int>(c.pos);
        EXPECT_EQ(g.top, c.top) << static_cast<int>(c.pos);
    }
}

TEST(ExtEditLabel, DocumentedExamples) {
    EXPECT_EQ(PlaceLabel(TLabelPosition::lpLeftTop, 100, 20, 80, 21, 40, 13, 40, 4).left, 56);
    EXPECT_EQ(PlaceLabel(TLabelPosition::lpLeftCenter, 100, 20, 80, 21, 40, 13, 40, 4).top, 24);
    // A label taller than the edit stands above the edit's top by half the difference.
    EXPECT_EQ(PlaceLabel(TLabelPosition::lpLeftCenter, 100, 20, 80, 21, 40, 31, 40, 4).top, 15);
    // 10 + (120 - 50) / 2 = 45 and 40 - 13 - 4 = 23.
    const auto g = PlaceLabel(TLabelPosition::lpTopCenter, 10, 40, 120, 21, 50, 13, 50, 4);
    EXPECT_EQ(g.left, 45);
    EXPECT_EQ(g.top, 23);
}

TEST(ExtEditValues, VersionText) {
    EXPECT_EQ(VersionText(kExtEditVersion), "2.6.2.1");
    EXPECT_EQ(VersionText(kExtEditBtnVersion), "1.3.0.0");
}

TEST(ExtEditValues, Classify) {
    struct Case {
        const char* text;
        TextKind kind;
    };
    // The comma is the decimal separator and the point groups thousands, so "1.234,5" is a number
    // but "1.2.345" is only text. Digits alone count as an integer although they would also be
    // hexadecimal; a letter from A to F turns the text into hex, which makes "abc" a hex value.
    const Case cases[] = {
        {"", TextKind::Text},        {"123", TextKind::Integer}, {"-12", TextKind::Integer},
        {"12,5", TextKind::Float},   {"1.234,5", TextKind::Float}, {".123", TextKind::Text},
        {"1F", TextKind::Hex},       {"abc", TextKind::Hex},     {"x", TextKind::Text},
        {"1,2,3", TextKind::Text},   {"--1", TextKind::Text},    {"1.2.345", TextKind::Text},
    };
    for (const auto& c : cases) EXPECT_EQ(Classify(c.text), c.kind) << c.text;
}

TEST(ExtEditValues, ParseAndFormat) {
    EXPECT_DOUBLE_EQ(Parse("1.234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(Parse("-0,25"), -0.25);
    // A text that is no number gives 0 and no error, just like an empty one.
    EXPECT_DOUBLE_EQ(Parse("abc"), 0);
    EXPECT_DOUBLE_EQ(Parse(""), 0);
    EXPECT_EQ(FormatFixed(12.5, 2), "12,50");
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0,00");
    EXPECT_EQ(FormatGrouped(1234567.891, 2), "1.234.567,89");
    EXPECT_EQ(FormatGrouped(-1234, 0), "-1.234");
    EXPECT_EQ(FormatGrouped(999, 1), "999,0");
    EXPECT_EQ(FormatGeneral(12.5), "12,5");
    EXPECT_EQ(FormatGeneral(1e20), "1E20");
    // The 4 counts significant digits, not decimals: 3.14159 becomes 3,142.
    EXPECT_EQ(FormatGeneral(3.14159, 4), "3,142");
}

TEST(ExtEditValues, HexValueClampsInsteadOfOverflowing) {
    EXPECT_EQ(HexValue("1F"), 31);
    EXPECT_EQ(HexValue("ff"), 255);
    EXPECT_EQ(HexValue("7FFFFFFF"), INT32_MAX);
    // 80000000 is 2147483648, one more than an int32_t can hold. The limit applies to the value
    // and not to the number of digits, so the thirteen digits of the last case still give 1.
    EXPECT_EQ(HexValue("80000000"), INT32_MAX);
    EXPECT_EQ(HexValue("FFFFFFFFFFFF"), INT32_MAX);
    EXPECT_EQ(HexValue("0000000000001"), 1);
}

TEST(ExtEditValues, MixedCase) {
    // The letter after "Mc" or "Mac" becomes a capital, a hyphen starts a new word, and the
    // numeral "iii" is raised as a whole.
    EXPECT_EQ(MixedCase("mcdonald"), "McDonald");
    EXPECT_EQ(MixedCase("john smith iii"), "John Smith III");
    EXPECT_EQ(MixedCase("macdonald"), "MacDonald");
    EXPECT_EQ(MixedCase("ronald mcdonald"), "Ronald McDonald");
    EXPECT_EQ(MixedCase("HELLO-WORLD"), "Hello-World");
}

TEST(ExtEditValues, UrlTest) {
    EXPECT_TRUE(IsUrl("http://x.de"));
    EXPECT_TRUE(IsUrl("WWW.example.com"));
    EXPECT_TRUE(IsUrl("a@b.de"));
    // An address needs something before the "@".
    EXPECT_FALSE(IsUrl("@b.de"));
    EXPECT_FALSE(IsUrl("plain"));
}

TEST(ExtEditText, PrefixAndSuffix) {
    ExtEditModel m;
    m.setPrefix("$");
    m.setSuffix(" EUR");
    m.setText("12");
    EXPECT_EQ(m.windowText(), "$12 EUR");
    EXPECT_EQ(m.text(), "12");
    // Caret positions count in the window text "$12 EUR", so the value lies between 1 and 3, and
    // Home and End must stop there.
    m.setSelection(3, 0);
    m.keyDown(EditKey::Home, {});
    EXPECT_EQ(m.selStart(), 1);
    m.keyDown(EditKey::End, {});
    EXPECT_EQ(m.selStart(), 3);
    // Left at the prefix end and Right at the value end stay.
    m.setSelection(1, 0);
    // The key is kept from the base control, which would move the caret into the prefix or the
    // suffix.
    EXPECT_FALSE(m.keyDown(EditKey::Left, {}).passToBase);
    m.setSelection(3, 0);
    EXPECT_FALSE(m.keyDown(EditKey::Right, {}).passToBase);
}

TEST(ExtEditText, OnlyASuffixThatIsThereIsStripped) {
    ExtEditModel m;
    m.setSuffix(" EUR");
    m.setWindowText("1234");  // the suffix was removed by hand
    // Cutting four characters without comparing them would leave an empty text here.
    EXPECT_EQ(m.text(), "1234");
}

TEST(ExtEditText, TextWriteChecksTheKind) {
    ExtEditModel numeric = Model(TExtEditType::etNumeric);
    numeric.setText("x");
    // A text that does not fit the type is replaced by zero in the format of that type: "0" here,
    // and "0,0" for a float with precision 1.
    EXPECT_EQ(numeric.text(), "0");
    ExtEditModel flt = Model(TExtEditType::etFloat, 1);
    flt.setText("12,5");
    EXPECT_EQ(flt.text(), "12,5");
    flt.setText("1F");
    EXPECT_EQ(flt.text(), "0,0");
    ExtEditModel hex = Model(TExtEditType::etHex);
    hex.setText("1f");
    EXPECT_EQ(hex.text(), "1F");
    // The text is read as hexadecimal, so "1F" is 31; setIntValue goes the other way and writes
    // 255 as "FF".
    EXPECT_DOUBLE_EQ(hex.floatValue(), 31);
    hex.setIntValue(255);
    EXPECT_EQ(hex.text(), "FF");
    ExtEditModel money = Model(TExtEditType::etMoney, 2);
    money.setText("1234567,5");
    // The value is grouped and filled up to two decimals, and floatValue must read it back past
    // the separators.
    EXPECT_EQ(money.text(), "1.234.567,50");
    EXPECT_DOUBLE_EQ(money.floatValue(), 1234567.5);
}

TEST(ExtEditText, FloatValueOnNumericShowsTheRoundedWholeNumber) {
    ExtEditModel m = Model(TExtEditType::etNumeric);
    m.setFloatValue(1234.6);
    EXPECT_EQ(m.text(), "1235");
}

TEST(ExtEditTyping, NumericSign) {
    ExtEditModel m = Model(TExtEditType::etNumeric);
    m.setText("12");
    m.setSelection(2, 0);
    Type(m, "-");
    EXPECT_EQ(m.text(), "12");
    // Without Signed the minus key has no effect. With it the key switches the sign at the front,
    // wherever the caret stands, and the caret stays at the end so that the "3" below is appended.
    m.Signed = true;
    Type(m, "-");
    EXPECT_EQ(m.text(), "-12");
    Type(m, "-");
    EXPECT_EQ(m.text(), "12");
    Type(m, "a3");
    EXPECT_EQ(m.text(), "123");
}

TEST(ExtEditTyping, FloatDecimalSeparatorAndPrecision) {
    ExtEditModel m = Model(TExtEditType::etFloat, 2);
    Type(m, ",");
    // A leading comma gets a zero in front, and the caret goes behind both characters.
    EXPECT_EQ(m.text(), "0,");
    EXPECT_EQ(m.selStart(), 2);
    m.setText("1,25");
    m.setSelection(4, 0);
    Type(m, "9");
    EXPECT_EQ(m.text(), "1,25");  // a third fraction digit
    // Caret 2 is directly behind the comma. With both decimals in use a digit typed there
    // overwrites the 2, while at the end of the text there is nothing to overwrite and the 9 is
    // refused.
    m.setSelection(2, 0);
    Type(m, "7");
    EXPECT_EQ(m.text(), "1,75");  // replaces the digit after the caret
    // A second decimal separator moves the caret behind the first one.
    m.setSelection(0, 0);
    Type(m, ",");
    EXPECT_EQ(m.text(), "1,75");
    EXPECT_EQ(m.selStart(), 2);
}

TEST(ExtEditTyping, FloatThousandsSeparatorNeedsDistanceThree) {
    ExtEditModel m = Model(TExtEditType::etFloat);
    m.setText("1.234");
    // At caret 4 only two digits follow the last point, so a new one is refused; at caret 5 there
    // are three.
    m.setSelection(4, 0);
    Type(m, ".");
    EXPECT_EQ(m.text(), "1.234");
    m.setSelection(5, 0);
    Type(m, ".");
    EXPECT_EQ(m.text(), "1.234.");
}

TEST(ExtEditTyping, MoneyGroupsWhileTyping) {
    ExtEditModel m = Model(TExtEditType::etMoney, 2);
    Type(m, "1234567");
    EXPECT_EQ(m.text(), "1.234.567");
    // Seven digits and two inserted points put the caret at 9, still behind the last digit.
    EXPECT_EQ(m.selStart(), 9);
    m.setAutoThousandSeparator(false);
    EXPECT_EQ(m.text(), "1234567");
}

TEST(ExtEditTyping, MoneyGroupingClampsHugeValues) {
    ExtEditModel m = Model(TExtEditType::etMoney);
    Type(m, "99999999999");
    // Grouping works on a 32-bit value: the tenth 9 makes 9999999999, which is held at 2147483647,
    // and the eleventh is held there again.
    EXPECT_EQ(m.text(), "2.147.483.647");
}

TEST(ExtEditTyping, Range) {
    ExtEditModel m = Model(TExtEditType::etRange);
    Type(m, "-1-5;;7,a");
    // A separator needs a digit before it, so the leading "-" and the second ";" are dropped, and
    // so is the letter.
    EXPECT_EQ(m.text(), "1-5;7,");
    m.setSelection(2, 0);  // right after "-"
    Type(m, ";");
    EXPECT_EQ(m.text(), "1-5;7,");
}

TEST(ExtEditTyping, CaseTypes) {
    ExtEditModel mixed = Model(TExtEditType::etMixedCase);
    Type(mixed, "mcdonald");
    // Typing letter by letter must end in the same text that MixedCase gives for the whole.
    EXPECT_EQ(mixed.text(), "McDonald");
    ExtEditModel mixed2 = Model(TExtEditType::etMixedCase);
    Type(mixed2, "john smith iii");
    EXPECT_EQ(mixed2.text(), "John Smith III");
    ExtEditModel upper = Model(TExtEditType::etUppercase);
    Type(upper, "ab\xE4");
    // The case change also covers Windows-1252 letters: 0xE4 becomes 0xC4.
    EXPECT_EQ(upper.text(), "AB\xC4");
    ExtEditModel lower = Model(TExtEditType::etLowerCase);
    Type(lower, "AB");
    EXPECT_EQ(lower.text(), "ab");
}

TEST(ExtEditTyping, FilterTypes) {
    struct Case {
        TExtEditType type;
        const char* keys;
        const char* result;
    };
    // Refused keys are dropped one by one and the rest is kept. Typed hex digits keep their case,
    // whereas setText raises them.
    const Case cases[] = {
        {TExtEditType::etHex, "1fG-z", "1f-"},
        {TExtEditType::etAlphaNumeric, "a1-_B", "a1B"},
        {TExtEditType::etString, "a-_ ", "a-_ "},
    };
    for (const auto& c : cases) {
        ExtEditModel m = Model(c.type);
        Type(m, c.keys);
        EXPECT_EQ(m.text(), c.result) << c.keys;
    }
    ExtEditModel valid = Model(TExtEditType::etValidChars);
    valid.ValidChars = "xy";
    // Backspace works although it is not in ValidChars: "a" and "b" are refused, "xyx" is left,
    // and the last "x" is deleted.
    Type(valid, "xaybx\b");
    EXPECT_EQ(valid.text(), "xy");
}

TEST(ExtEditTyping, LengthLimitAndTabOnFullLength) {
    ExtEditModel m = Model(TExtEditType::etNumeric);
    m.LengthLimit = 3;
    m.TabOnFullLength = true;
    m.setText("");
    EXPECT_FALSE(m.typeChar('1', {}).postTab);
    EXPECT_FALSE(m.typeChar('2', {}).postTab);
    // The tab is asked for by the key that fills the limit, not by the next one, which is refused.
    EXPECT_TRUE(m.typeChar('3', {}).postTab);
    m.typeChar('4', {});
    EXPECT_EQ(m.text(), "123");
}

TEST(ExtEditTyping, BackspaceStopsAtThePrefix) {
    ExtEditModel m;
    m.setPrefix("$");
    m.setText("12");
    // Caret 1 is right behind the "$", where Backspace would delete the prefix; from 2 it deletes
    // the "1".
    m.setSelection(1, 0);
    m.typeChar(8, {});
    EXPECT_EQ(m.windowText(), "$12");
    m.setSelection(2, 0);
    m.typeChar(8, {});
    EXPECT_EQ(m.windowText(), "$2");
}

TEST(ExtEditTyping, EnterAndEscape) {
    ExtEditModel m;
    m.setText("old");
    // This is the text that Escape brings back below; it then clears the modified state and
    // selects all three characters.
    m.setFocusText("old");
    m.setSelection(3, 0);
    Type(m, "er");
    EXPECT_TRUE(m.nativeModified());
    EXPECT_TRUE(m.typeChar(13, {}).callKeyPress13);
    // With the second flag of the modifiers set, Enter does not ask for the call.
    EXPECT_FALSE(m.typeChar(13, {false, true}).callKeyPress13);
    m.keyDown(EditKey::Escape, {});
    EXPECT_EQ(m.text(), "old");
    EXPECT_FALSE(m.modifiedMirror());
    EXPECT_EQ(m.selLength(), 3);
}

TEST(ExtEditTyping, ExcelStyleKeypadDecimal) {
    ExtEditModel m = Model(TExtEditType::etFloat, 2);
    m.ExcelStyleDecimalSeparator = true;
    Type(m, "1");
    KeyMods keypad;
    // The flag marks the point as coming from the keypad, where it stands for the decimal comma;
    // otherwise a point is the thousands separator.
    keypad.keypad = true;
    m.typeChar('.', keypad);
    EXPECT_EQ(m.text(), "1,");
}

TEST(ExtEditPaste, PerType) {
    struct Case {
        TExtEditType type;
        const char* clip;
        bool accepted;
    };
    // A paste is taken whole or refused whole, never filtered: "4x" leaves the text empty. Range
    // and hex refuse even texts that could be typed there.
    const Case cases[] = {
        {TExtEditType::etAlphaNumeric, "abc", true}, {TExtEditType::etAlphaNumeric, "a-b", false},
        {TExtEditType::etRange, "1-5", false},       {TExtEditType::etHex, "1F", false},
        {TExtEditType::etNumeric, "42", true},       {TExtEditType::etNumeric, "-4", false},
        {TExtEditType::etNumeric, "4x", false},      {TExtEditType::etString, "any", true},
    };
    for (const auto& c : cases) {
        ExtEditModel m = Model(c.type);
        EXPECT_EQ(m.paste(c.clip), c.accepted) << c.clip;
        if (c.accepted) EXPECT_EQ(m.text(), c.clip);
        else EXPECT_EQ(m.text(), "");
    }
    ExtEditModel upper = Model(TExtEditType::etUppercase);
    upper.paste("abc\r\nsecond");
    // Only the first line is taken, and it goes through the case change of the type.
    EXPECT_EQ(upper.text(), "ABC");
}

TEST(ExtEditPaste, FloatIsReformatted) {
    ExtEditModel m = Model(TExtEditType::etFloat, 2);
    EXPECT_TRUE(m.paste("3,5"));
    EXPECT_EQ(m.text(), "3,50");
    ExtEditModel none = Model(TExtEditType::etFloat, 0);
    // With precision 0 a text with decimals is refused rather than rounded.
    EXPECT_FALSE(none.paste("3,5"));
}

TEST(ExtEditExit, Formatting) {
    ExtEditModel numeric = Model(TExtEditType::etNumeric);
    numeric.setText("");
    numeric.exitFormatting();
    // Leaving the field turns an empty numeric text into "0".
    EXPECT_EQ(numeric.text(), "0");
    ExtEditModel flt = Model(TExtEditType::etFloat, 2);
    flt.setText("");
    flt.setSelection(0, 0);
    Type(flt, "5");
    flt.exitFormatting();
    EXPECT_EQ(flt.text(), "5,00");
    // Formatting "5" to "5,00" on exit must not hide that the user has typed something.
    EXPECT_TRUE(flt.modifiedMirror());
}

TEST(ExtEditDrop, OwnDragAndDropTargets) {
    ExtEditModel m;
    m.setText("hello world");
    m.setSelection(0, 5);  // "hello"
    // Onto the dragged selection itself: nothing happens.
    EXPECT_FALSE(m.dropText(3, "hello", true, false));
    // The end of the selection, position 5, still counts as the selection itself.
    EXPECT_FALSE(m.dropText(5, "hello", true, false));
    EXPECT_EQ(m.text(), "hello world");
    // Elsewhere in the same edit: the text moves.
    EXPECT_TRUE(m.dropText(11, "hello", true, false));
    // The drop position 11 refers to the text before the move. Taking out the five letters shifts
    // the target to 6, the end of " world".
    EXPECT_EQ(m.text(), " worldhello");
    // With Ctrl held it is copied.
    m.setSelection(0, 6);
    EXPECT_TRUE(m.dropText(11, " world", true, true));
    EXPECT_EQ(m.text(), " worldhello world");
    // Foreign text: only the first line.
    ExtEditModel other;
    other.setText("ab");
    EXPECT_TRUE(other.dropText(1, "x\r\ny", false, false));
    EXPECT_EQ(other.text(), "axb");
}
