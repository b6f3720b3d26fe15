#pragma once
// Free routines of the string grid that draw nothing: the filter-condition matcher, numbers and
// dates written in the regional format, cell-text kinds, cell references and addresses, the wide
// form of cell texts, text conversions for clipboard and import, name capitalisation, date series
// steps and small numeric helpers. Texts are Windows-1252; positions are 1-based, 0 for none;
// dates are day counts (30 December 1899 = 0). The drawing routines are in ui/ExtUtil.h.

#include <bitset>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "graphics_types.h"

namespace components {

// Raised for a text that is not the number or date it should be.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised for a date that does not exist (31 February, a month sum beyond a year).
class EDateConversionError : public EConvertError {
public:
    EDateConversionError() : EConvertError("Invalid argument to date encode") {}
};

// ---- Filter conditions -----------------------------------------------------------------------

// Terms joined by "&" (and) or ";", "^", "|" (or), evaluated from left to right without precedence.
bool MatchFilter(std::string condition, const std::string& value, bool caseSensitive);
// One term; without case sensitivity both sides are upper-cased first.
bool MatchFilterTerm(const std::string& term, const std::string& value, bool caseSensitive);
// One term, case unchanged: a comparison (">", ">=", "<", "<=") or a wildcard pattern.
bool MatchTerm(const std::string& term, const std::string& value);
// The first character of text that is in the set; 0 when none.
char FirstCharInSet(const std::bitset<256>& set, const std::string& text);

// ---- Numbers, dates and kinds ----------------------------------------------------------------

// 0 integer, 1 floating-point number, 2 not a number (regional separators).
int NumberTextKind(const std::string& text);
// The number with the regional format removed: digits, sign, "." as decimal point, exponent.
std::string NumberTextToPlain(const std::string& text);
// Thousand separators removed, the decimal separator replaced by ".".
std::string LocaleNumberToPlain(const std::string& text);
// A date in the order of the short date format; false when the text is none.
bool ParseDateByLocale(const std::string& text, double& date);
// Month-day-year and day-month-year with "/", "." or "-"; 0 when the text is no date; raises
// EDateConversionError for a date that does not exist.
double ParseDateMDY(const std::string& text);
double ParseDateDMY(const std::string& text);
bool LooksLikeDate(const std::string& text);
// The next date of a series: only days, only years or only months stepped, else date + step.
// Raises EDateConversionError when the stepped day does not exist.
double StepDate(uint16_t years, uint16_t months, uint16_t days, double step, double date);

// 0 plain, 1 HTML markup, 2 rich text, 3 formula, 5 wide text.
int CellTextKind(const std::string& text, bool htmlEnabled);
// "R" row "C" column: x = column, y = row.
bool ParseCellReference(const std::string& text, TPoint& point);
bool IsURLText(const std::string& text);
void StripURLScheme(std::string& text);

// ---- Text conversions ------------------------------------------------------------------------

// "|\" followed by two bytes per UTF-16 unit, high byte first; other texts are Windows-1252.
std::u16string WideFromCellText(const std::string& text);
std::string CellTextFromWide(const std::u16string& text);
std::string BackslashNToCR(const std::string& text);
void FillWithChar(std::string& text, char c);
// Code page 850 to Windows-1252.
void OemToAnsiText(std::string& text);
std::string UndoubleChar(char c, const std::string& text);
void QuoteMultilineField(std::string& text);
void VTabToLineBreaks(std::string& text);
void TildeToLineBreaks(std::string& text);
void TakeFirstLine(std::string& text, bool keepRest, std::string& line);
int LineCountOf(const std::string& text, bool multiLine);
std::string RemoveCRs(const std::string& text);
int NextQuoteEnd(char c, const std::string& text, int& position);
int CountQuoteEnds(char c, std::string text);
int CharCount(char c, const std::string& text);
int CharPos(char c, const std::string& text);
int CharPosInto(char c, const std::string& text, int& position);
int FindPos(const std::string& pattern, const std::string& text, int& position);
int PosInUpperText(const std::string& pattern, const std::string& text);
char LowerAsciiChar(char c);
std::string ProperCaseName(const std::string& text);

// ---- Numbers and geometry --------------------------------------------------------------------

// The value raised to a positive minimum and lowered to a positive maximum; unchanged when the
// two limits are equal.
template <typename T>
T ClampToLimits(T value, T minimum, T maximum) {
    if (minimum == maximum) return value;
    if (value < minimum && minimum > 0) return minimum;
    if (value > maximum && maximum > 0) return maximum;
    return value;
}
inline int MinInt(int a, int b) { return a < b ? a : b; }
inline int MaxInt(int a, int b) { return a > b ? a : b; }
inline bool InGridRect(const TGridRect& r, int col, int row) {
    return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}
TColor HalfIntensityColor(TColor color);

}  // namespace components
