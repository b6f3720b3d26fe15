// The grid's routines that draw nothing: filter conditions, numbers and dates in the regional
// format, cell-text kinds, references, wide texts and text conversions.

#include <gtest/gtest.h>

#include <random>

#include "ExtUtil.h"
#include "clock.h"

using namespace components;

namespace {

// Pins the results of free text, number and date functions to literal values, with a table
// wherever many inputs go through one function. The expected texts use a decimal comma, a point
// between thousands and day.month.year, so they hold only under that regional format. Dates are
// compared as whole day counts, which Day builds from year, month and day. Functions that change
// their argument in place work on a string variable that is read back afterwards. The last test
// feeds seeded random texts to the parsers and looks mainly for calls that end without an
// unexpected exception.
double Day(int y, unsigned m, unsigned d) { return static_cast<double>(platform::DaysFromCivil(y, m, d)); }

}  // namespace

// The first row passes only if numbers are compared as numbers: as text "7" would sort after "10"
// and fail the second half. "12" passes >5 and fails <10, so the "&" makes the whole condition
// false. A leading "!" turns the result of the rest round, and a backslash makes the star after it
// an ordinary character.
TEST(MatchFilter, ConditionsTable) {
    struct Case {
        const char* condition;
        const char* value;
        bool caseSensitive;
        bool expected;
    } cases[] = {
        {">5&<10", "7", true, true},
        {">5&<10", "12", true, false},
        {"a*|b*", "apple", true, true},
        {"a*|b*", "banana", true, true},
        {"a*|b*", "cherry", true, false},
        {"!*x*", "value", true, true},
        {"!*x*", "box", true, false},
        {"=abc", "abc", true, true},
        {"ABC", "abc", false, true},
        {"ABC", "abc", true, false},
        {">=1.5", "1,500", true, true},     // the cell text in the regional format reads 1.5
        {">=1,5", "1,500", true, true},
        {">1.000,5", "1.000,6", true, true},
        {"<b", "a", true, true},
        {"a?c", "abc", true, true},
        {"a?c", "ac", true, false},
        {"a\\*", "a*", true, true},
        {"a\\*", "ab", true, false},
        {"\"a b\"", "a b", true, true},
        {"a ; b", "b", true, true},
        {"x | y & z", "y", true, false},           // ((x or y) and z), left to right
        {"*a*b*c", "xxaxxbxxc", true, true},
        {"**", "", true, true},
    };
    // The condition and value go into the message because the loop would otherwise not tell which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilter(c.condition, c.value, c.caseSensitive), c.expected) << c.condition << " / " << c.value;
}

// The set is indexed by character code. The answer follows the order of the text, not of the set:
// in "ab|c&d" the "|" comes before the "&". A result of 0 means that no character of the set
// occurs.
TEST(MatchFilter, FirstCharInSet) {
    std::bitset<256> set;
    set.set('&');
    set.set('|');
    EXPECT_EQ(FirstCharInSet(set, "ab|c&d"), '|');
    EXPECT_EQ(FirstCharInSet(set, "abc"), 0);
}

TEST(ExtUtilNumbers, KindsAndPlainForms) {
    EXPECT_EQ(NumberTextToPlain("1.234,5"), "1234.5");
    // Parentheses stand for a minus sign, as in bookkeeping, so (12,5) becomes -12.5.
    EXPECT_EQ(NumberTextToPlain("(12,5)"), "-12.5");
    EXPECT_EQ(NumberTextToPlain(" $ -3 "), "-3");
    EXPECT_EQ(NumberTextToPlain("EUR 3"), "E");  // an exponent letter is kept
    EXPECT_EQ(NumberTextToPlain(""), "");
    // Kind 0 is a plain whole number and kind 1 one with a decimal comma. Kind 2 takes what fits
    // neither, here also the empty text, a trailing minus, a leading comma and two thousand
    // separators.
    struct Kind {
        const char* text;
        int kind;
    } kinds[] = {{"1.234,5", 1}, {"1.234.567", 2}, {"-12", 0}, {"12-", 2}, {"", 2}, {".5", 2}, {"1,2,3", 2}, {"abc", 2}};
    for (const Kind& k : kinds) EXPECT_EQ(NumberTextKind(k.text), k.kind) << k.text;
    EXPECT_EQ(LocaleNumberToPlain("1.234,5"), "1234.5");
}

TEST(ExtUtilDates, ParsingAndStepping) {
    double d = 0;
    EXPECT_TRUE(ParseDateByLocale("12.05.2006", d));
    EXPECT_EQ(d, Day(2006, 5, 12));
    EXPECT_FALSE(ParseDateByLocale("30.02.2006", d));
    EXPECT_FALSE(ParseDateByLocale("abc.1", d));
    // Two-digit years are placed in a century: 99 becomes 1999 and 05 becomes 2005.
    EXPECT_EQ(ParseDateDMY("31.12.99"), Day(1999, 12, 31));
    EXPECT_EQ(ParseDateDMY("1/2/05"), Day(2005, 2, 1));
    EXPECT_EQ(ParseDateDMY("1/2/2005"), Day(2005, 2, 1));
    EXPECT_EQ(ParseDateMDY("2/1/2005"), Day(2005, 2, 1));
    // Callers of ParseDateDMY must expect two kinds of failure: a text without the form of a date
    // gives 0, while a well-formed date that the calendar lacks, such as 31 February, throws.
    // ParseDateByLocale reports both through its false result.
    EXPECT_EQ(ParseDateDMY("no date"), 0);
    EXPECT_EQ(ParseDateDMY("1.x.2005"), 0);
    EXPECT_THROW(ParseDateDMY("31.02.2005"), EDateConversionError);
    EXPECT_TRUE(LooksLikeDate("1.2.3"));
    EXPECT_FALSE(LooksLikeDate("abc.1"));

    // The month sum carries into the year: December plus one is January 2006. The day is not
    // adjusted, so 31 January plus one month throws instead of falling back to the end of
    // February.
    EXPECT_EQ(StepDate(0, 1, 0, 0, Day(2005, 12, 15)), Day(2006, 1, 15));
    EXPECT_THROW(StepDate(0, 1, 0, 0, Day(2005, 1, 31)), EDateConversionError);
    EXPECT_THROW(StepDate(1, 0, 0, 0, Day(2004, 2, 29)), EDateConversionError);
    // With a year count of 1 and a fourth argument of 3.0 the date moves three days and the year
    // count has no effect. In the next line years and months are 0, and there the day count of 2
    // decides while 9.0 is ignored.
    EXPECT_EQ(StepDate(1, 0, 1, 3.0, Day(2005, 1, 1)), Day(2005, 1, 4));
    EXPECT_EQ(StepDate(0, 0, 2, 9.0, Day(2005, 1, 1)), Day(2005, 1, 3));
    // 0xFFFF is minus one in sixteen bits, so January 2005 borrows from the year and becomes
    // December 2004.
    EXPECT_EQ(StepDate(0, 0xFFFF, 0, 0, Day(2005, 1, 10)), Day(2004, 12, 10));  // one month back
    EXPECT_THROW(StepDate(0, 14, 0, 0, Day(2005, 11, 1)), EDateConversionError);  // month sum beyond 24
    EXPECT_THROW(StepDate(0, 1, 0, 0, 1e300), EDateConversionError);
}

// The second argument switches the recognition of tags: "x<B>y" is kind 1 with it and plain text,
// kind 0, without it. Tags count in capitals only. A leading "=" gives kind 3 even with the switch
// off.
TEST(ExtUtilTexts, KindsReferencesAndAddresses) {
    EXPECT_EQ(CellTextKind("=A1+1", false), 3);
    EXPECT_EQ(CellTextKind("x<B>y", true), 1);
    EXPECT_EQ(CellTextKind("x<B>y", false), 0);
    EXPECT_EQ(CellTextKind("x<b>y", true), 0);
    EXPECT_EQ(CellTextKind("{\\rtf1}", true), 2);
    EXPECT_EQ(CellTextKind("|\\\x20\xAC", true), 5);
    TPoint p;
    EXPECT_TRUE(ParseCellReference("R12C3", p));
    // The point holds the column in x and the row in y, the reverse of the order in the text.
    EXPECT_EQ(p, (TPoint{3, 12}));
    EXPECT_FALSE(ParseCellReference("RC3", p));
    EXPECT_FALSE(ParseCellReference("R1C", p));
    EXPECT_FALSE(ParseCellReference("R1C2x", p));
    EXPECT_TRUE(IsURLText("see http://x"));
    EXPECT_TRUE(IsURLText("mailto:a@b"));
    std::string u = "http://example.org";
    StripURLScheme(u);
    EXPECT_EQ(u, "example.org");
    u = "mailto:a@b";
    StripURLScheme(u);
    EXPECT_EQ(u, "a@b");
}

TEST(ExtUtilTexts, WideTextBothWays) {
    // The marker "|\" is followed by two bytes for each UTF-16 unit, high byte first: U+20AC is
    // stored as 20 AC.
    const std::string cell = CellTextFromWide(u"\u20AC");
    EXPECT_EQ(cell, std::string("|\\\x20\xAC"));
    EXPECT_EQ(WideFromCellText(cell), u"\u20AC");
    EXPECT_EQ(WideFromCellText(cell + "x"), u"\u20AC");  // an odd last byte is ignored
    EXPECT_EQ(WideFromCellText("\x80"), u"\u20AC");       // Windows-1252
}

TEST(ExtUtilTexts, Conversions) {
    EXPECT_EQ(ProperCaseName("john mcdonald iii"), "John McDonald III");
    EXPECT_EQ(ProperCaseName("mcintosh o'neil-smith"), "McIntosh O'Neil-Smith");
    EXPECT_EQ(BackslashNToCR("a\\nb"), "a\rb");
    // A doubled quote becomes one and a single quote is dropped.
    EXPECT_EQ(UndoubleChar('"', "a\"\"b\"c"), "a\"bc");
    std::string s = "a\r\nb";
    QuoteMultilineField(s);
    // The line break becomes a vertical tab and the field is put in quotes. The literal is split
    // after \x0B because the "b" would otherwise be read as another hex digit.
    EXPECT_EQ(s, "\"a\x0B" "b\"");
    s = "a\x0B" "b";
    VTabToLineBreaks(s);
    EXPECT_EQ(s, "a\r\nb");
    s = "^";
    TildeToLineBreaks(s);
    EXPECT_EQ(s, "");
    s = "a~b";
    TildeToLineBreaks(s);
    EXPECT_EQ(s, "a\r\nb");
    std::string line;
    s = "one\r\ntwo";
    TakeFirstLine(s, true, line);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(s, "two");
    // The last line has no break after it, and taking it leaves the rest empty.
    TakeFirstLine(s, true, line);
    EXPECT_EQ(line, "two");
    EXPECT_EQ(s, "");
    s = "\x81";  // code page 850 u with diaeresis
    OemToAnsiText(s);
    EXPECT_EQ(s, "\xFC");
    EXPECT_EQ(LineCountOf("a\rb\rc", true), 3);
    EXPECT_EQ(LineCountOf("a\rb\rc", false), 1);
    int pos = -1;
    // Positions count from 1: the quotes of ab""c"d stand at 3, 4 and 6, and the pair at 3 and 4
    // does not end the text.
    EXPECT_EQ(NextQuoteEnd('"', "ab\"\"c\"d", pos), 6);  // the doubled quote is skipped
    EXPECT_EQ(CountQuoteEnds('"', "a\"b\"c"), 2);
    EXPECT_EQ(CharPosInto('x', "abx", pos), 3);
    EXPECT_EQ(PosInUpperText("BC", "abc"), 2);
}

TEST(ExtUtilNumbers, LimitsAndColours) {
    // With crossed limits the lower one decides, so 5 is raised to 10 although the upper limit is
    // 0. Equal limits switch the check off, which leaves 5 unchanged for 7 and 7.
    EXPECT_EQ(ClampToLimits(5, 10, 0), 10);
    EXPECT_EQ(ClampToLimits(5, 0, 3), 3);
    EXPECT_EQ(ClampToLimits(5, 7, 7), 5);
    EXPECT_TRUE(InGridRect({1, 1, 3, 3}, 3, 1));
    EXPECT_FALSE(InGridRect({1, 1, 3, 3}, 4, 1));
    // Each channel is halved by itself and rounded down: FF gives 7F, 80 gives 40 and 40 gives 20.
    EXPECT_EQ(HalfIntensityColor(0x00FF8040), 0x007F4020u);
    EXPECT_EQ(HalfIntensityColor(clBtnFace), RGB(120, 120, 120));
}

TEST(ExtUtilRobustness, RandomFilterConditionsEnd) {
    std::mt19937 rng(33);
    // The alphabet is mostly operators, wildcards and separators, so that short random texts often
    // form broken conditions. The fixed seed makes a failure repeatable, and the minus one below
    // keeps the closing null character out.
    const char alphabet[] = "ab*?!\\\"&|;^<>= .,0123";
    for (int i = 0; i < 4000; ++i) {
        std::string condition;
        std::string value;
        for (int k = rng() % 24; k > 0; --k) condition += alphabet[rng() % (sizeof alphabet - 1)];
        for (int k = rng() % 24; k > 0; --k) value += alphabet[rng() % (sizeof alphabet - 1)];
        (void)MatchFilter(condition, value, rng() % 2);
        (void)NumberTextToPlain(value);
        (void)NumberTextKind(value);
        double d = 0;
        (void)ParseDateByLocale(value, d);
        // Random text can look like a date that does not exist, so this one exception is expected.
        // Another type would leave the loop and fail the test.
        try {
            (void)ParseDateDMY(value);
        } catch (const EDateConversionError&) {
        }
        int p = 0;
        (void)NextQuoteEnd('"', value, p);
        (void)CountQuoteEnds('"', value);
    }
    // A long value against many stars ends at once.
    EXPECT_FALSE(MatchFilter("*a*a*a*a*a*a*a*b", std::string(5000, 'a'), true));
}
