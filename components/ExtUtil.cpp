/*
 * Decides whether a cell's text meets a filter condition, and converts texts between regional,
 * plain, date, wide and multi-line forms. MatchFilter splits a condition at its operators and
 * passes each term through MatchFilterTerm to MatchTerm, which tries comparisons first and a
 * wildcard pattern last. Comparisons rest on LocaleNumberToPlain and ParseDateByLocale, so a
 * change to either also changes which values pass a filter. The functions keep no state between
 * calls; separators and date order are read from the regional settings. A date that does not exist
 * raises in EncodeDate, but ParseDateByLocale checks first and returns false.
 */
#include "ExtUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clock.h"
#include "codepages.h"
#include "regional.h"
#include "text1252.h"

namespace components {

namespace rg = platform::regional;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table unchecked, so m must be 1 to 12; ValidDate tests the month before it
// calls this.
int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m); }

double EncodeDate(int y, int m, int d) {
    // Checked before the casts below, so a negative month or day is refused instead of turning
    // into a huge unsigned number.
    if (!ValidDate(y, m, d)) throw EDateConversionError();
    return static_cast<double>(platform::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
}

// A whole number of decimal digits with an optional sign, nothing else; false beyond 9 digits.
bool WholeNumber(const std::string& s, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // A lone sign fails here because i has reached the end. Nine digits give at most 999999999,
    // which fits a 32-bit int, so neither the sum nor the cast can overflow.
    if (i == s.size() || s.size() - i > 9) return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

// The whole text as a floating-point number with "." as decimal point, whatever the C locale.
bool PlainNumber(const std::string& s, double& value) {
    if (s.empty() || s.size() > 300) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars accepts a leading minus but no plus, so one plus is skipped by hand.
    if (*first == '+') ++first;
    if (first == last || *first == '+') return false;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars stops quietly at the first character it cannot use, so end must be compared with
    // last; it also reads "inf" and "nan", which isfinite refuses. After a false result value may
    // already have been written.
    return ec == std::errc() && end == last && std::isfinite(value);
}

// The operand of a comparison: after the operator and blanks up to the first blank, "&", "|" or
// the end; one pair of enclosing double quotes dropped.
std::string ComparisonOperand(const std::string& term, std::size_t after) {
    while (after < term.size() && term[after] == ' ') ++after;
    std::size_t end = after;
    while (end < term.size() && term[end] != ' ' && term[end] != '&' && term[end] != '|') ++end;
    std::string op = term.substr(after, end - after);
    // The size test keeps a lone quote as it is, since one character cannot be both the opening
    // and the closing quote.
    if (op.size() >= 2 && op.front() == '"' && op.back() == '"') op = op.substr(1, op.size() - 2);
    return op;
}

// -1, 0 or 1: numbers, then dates, then bytes (at most 255).
int CompareValues(const std::string& value, const std::string& operand) {
    // Both sides must be of one kind to be compared as such: "9" against "10" is less as a number,
    // but "9" against "1x" falls through to bytes and is greater.
    double a = 0;
    double b = 0;
    // The value is a cell's text in the regional format; the operand is typed as a plain number
    // or, failing that, in the regional format.
    if (PlainNumber(LocaleNumberToPlain(value), a) &&
        (PlainNumber(operand, b) || PlainNumber(LocaleNumberToPlain(operand), b)))
        return a < b ? -1 : a > b ? 1 : 0;
    if (ParseDateByLocale(value, a) && ParseDateByLocale(operand, b)) return a < b ? -1 : a > b ? 1 : 0;
    // std::string compares characters as unsigned, so accented letters above 127 sort after the
    // ASCII letters.
    const int c = value.substr(0, 255).compare(operand.substr(0, 255));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Wildcard match of the whole value: "*" any run, "?" one character, "\" makes the next one
// literal. Greedy with one resumption point, so any input ends in time proportional to the
// product of the lengths.
bool WildcardMatch(const std::string& pattern, const std::string& value) {
    // Pattern elements: kind 0 literal, 1 any one, 2 any run.
    struct Element {
        int kind;
        char c;
    };
    std::vector<Element> elems;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') {
            // Neighbouring stars collapse into one element, as a second run adds nothing to the
            // match.
            if (elems.empty() || elems.back().kind != 2) elems.push_back({2, 0});
        } else if (c == '?') {
            elems.push_back({1, 0});
        } else if (c == '\\') {
            // A backslash at the very end has nothing to escape and stands for itself.
            if (i + 1 < pattern.size()) elems.push_back({0, pattern[++i]});
            else elems.push_back({0, '\\'});
        } else {
            elems.push_back({0, c});
        }
    }
    std::size_t p = 0;
    std::size_t v = 0;
    std::size_t starP = std::string::npos;
    std::size_t starV = 0;
    while (v < value.size()) {
        if (p < elems.size() && elems[p].kind == 2) {
            // Remembers the star and first lets it match nothing; each later mismatch makes its
            // run one character longer. For "a*bc" against "abbc" the "c" fails on the second "b",
            // the star takes the first "b", and "bc" then fits. An earlier star need not be
            // retried, so one resumption point is enough.
            starP = p++;
            starV = v;
        } else if (p < elems.size() && (elems[p].kind == 1 || elems[p].c == value[v])) {
            ++p;
            ++v;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    while (p < elems.size() && elems[p].kind == 2) ++p;
    // Elements left over here would still need a character, so the match fails. An empty pattern
    // thus matches just an empty value.
    return p == elems.size();
}

bool IsFilterOperator(char c) { return c == '&' || c == ';' || c == '^' || c == '|'; }

}  // namespace

// ---- Filter conditions -----------------------------------------------------------------------

char FirstCharInSet(const std::bitset<256>& set, const std::string& text) {
    // The cast matters: a negative char would become a huge index, and bitset::test would throw.
    for (char c : text)
        if (set.test(static_cast<unsigned char>(c))) return c;
    return 0;
}

// The ">" part is tried first and the "<" part if that fails, so the two are joined by "or": ">5
// <3" accepts 2 through its second half. A term whose comparisons fail is still tried as a
// pattern, with its signs taken literally.
bool MatchTerm(const std::string& term, const std::string& value) {
    const std::size_t gt = term.find('>');
    const std::size_t lt = term.find('<');
    bool result = false;
    if (gt != std::string::npos) {
        const bool orEqual = gt + 1 < term.size() && term[gt + 1] == '=';
        const int c = CompareValues(value, ComparisonOperand(term, gt + (orEqual ? 2 : 1)));
        result = c > 0 || (orEqual && c == 0);
    }
    if (!result && lt != std::string::npos) {
        const bool orEqual = lt + 1 < term.size() && term[lt + 1] == '=';
        const int c = CompareValues(value, ComparisonOperand(term, lt + (orEqual ? 2 : 1)));
        result = c < 0 || (orEqual && c == 0);
    }
    if (result) return true;
    // A pattern: "!" anywhere negates it, double quotes are ignored.
    bool negate = false;
    std::string pattern;
    pattern.reserve(term.size());
    for (std::size_t i = 0; i < term.size(); ++i) {
        const char c = term[i];
        if (c == '!') {
            negate = true;
        } else if (c == '"') {
            continue;
        } else {
            pattern += c;
            // The escaped character is copied together with its backslash, so "\!" does not negate
            // and WildcardMatch still sees the pair.
            if (c == '\\' && i + 1 < term.size()) pattern += term[++i];
        }
    }
    // With "!a*" the pattern is "a*"; "box" does not match it, which differs from negate, so the
    // term holds.
    return WildcardMatch(pattern, value) != negate;
}

// The folding covers comparisons as well as patterns. Numbers survive it, since "1e3" and "1E3"
// read the same.
bool MatchFilterTerm(const std::string& term, const std::string& value, bool caseSensitive) {
    if (caseSensitive) return MatchTerm(term, value);
    return MatchTerm(UpperCase1252(term), UpperCase1252(value));
}

bool MatchFilter(std::string condition, const std::string& value, bool caseSensitive) {
    const auto first = condition.find_first_not_of(' ');
    // A condition of blanks becomes empty, and its single empty term then matches just an empty
    // value.
    condition = first == std::string::npos ? std::string() : condition.substr(first, condition.find_last_not_of(' ') - first + 1);
    // No blank stays next to an operator.
    std::string packed;
    packed.reserve(condition.size());
    for (std::size_t i = 0; i < condition.size(); ++i) {
        const char c = condition[i];
        if (c == ' ') {
            std::size_t j = i;
            while (j < condition.size() && condition[j] == ' ') ++j;
            const bool beforeOp = j < condition.size() && (IsFilterOperator(condition[j]) || condition[j] == '=');
            const bool afterOp = !packed.empty() && (IsFilterOperator(packed.back()) || packed.back() == '=');
            // Blanks between ordinary characters are kept whole: "a & b c" becomes "a&b c". The
            // "=" counts as an operator here so that "> = 5" is read as ">=5".
            if (!beforeOp && !afterOp) packed.append(condition, i, j - i);
            // The loop's own increment then moves on to j, the first character after the blanks.
            i = j - 1;
            continue;
        }
        packed += c;
    }
    // One leading "=" is optional: "=abc" is the same condition as "abc".
    if (!packed.empty() && packed[0] == '=') packed.erase(0, 1);

    bool result = false;
    bool firstTerm = true;
    char previousOp = '&';
    std::size_t start = 0;
    // Each pass evaluates one term and joins it to the result so far with the operator that stood
    // before it, so "a|b&c" means (a or b) and c. After a trailing operator start equals the size,
    // where substr still gives an empty term.
    for (;;) {
        std::size_t op = start;
        while (op < packed.size() && !IsFilterOperator(packed[op])) ++op;
        const bool term = MatchFilterTerm(packed.substr(start, op - start), value, caseSensitive);
        if (firstTerm) result = term;
        else if (previousOp == '&') result = result && term;
        else result = result || term;
        firstTerm = false;
        if (op >= packed.size()) break;
        previousOp = packed[op];
        start = op + 1;
    }
    return result;
}

// ---- Numbers, dates and kinds ----------------------------------------------------------------

int NumberTextKind(const std::string& text) {
    if (text.empty()) return 2;
    bool isInt = true;
    bool isFloat = true;
    int thousands = 0;
    int minus = 0;
    int decimals = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '-' && !IsDigit(c)) isInt = false;
        if (c == '-') {
            ++minus;
            // A minus is accepted as the first character alone.
            if (i > 0) isInt = isFloat = false;
        }
        if (c != '-' && !IsDigit(c) && c != rg::ThousandSeparator && c != rg::DecimalSeparator) isFloat = false;
        if (c == rg::ThousandSeparator) {
            ++thousands;
            if (i == 0) isFloat = false;
        }
        if (c == rg::DecimalSeparator) ++decimals;
    }
    if (thousands > 1 || minus > 1 || decimals > 1) return 2;
    // With "," for thousands and "." for decimals, "-12" gives 0, while "1,234" gives 1 because a
    // separator rules out the integer kind.
    return isInt ? 0 : isFloat ? 1 : 2;
}

std::string NumberTextToPlain(const std::string& text) {
    if (text.empty()) return {};
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    std::string s = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Accounting style: with "," and "." as separators "(1,234.50)" becomes "-1234.50". The
    // opening bracket is skipped as a prefix and the closing one ends the copying.
    bool negative = s.size() >= 2 && s.front() == '(' && s.back() == ')';
    std::size_t i = 0;
    // Skips a prefix such as a currency sign but leaves at least one character. A minus met on the
    // way is remembered, so "-$5" gives "-5".
    while (s.size() - i >= 2) {
        const char c = s[i];
        if (IsDigit(c) || c == 'E' || c == 'e' || c == rg::ThousandSeparator || c == rg::DecimalSeparator) break;
        if (c == '-') negative = true;
        ++i;
    }
    std::string out;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == rg::ThousandSeparator) continue;
        if (c == rg::DecimalSeparator) out += '.';
        else if (c == '+' || c == '-' || c == '.' || IsDigit(c) || c == 'E' || c == 'e') out += c;
        else break;
    }
    return negative ? "-" + out : out;
}

std::string LocaleNumberToPlain(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Nothing is validated here; other characters pass through for PlainNumber to judge. With
        // "." for thousands and "," for decimals, "1.234,5" becomes "1234.5".
        if (c == rg::ThousandSeparator) continue;
        out += c == rg::DecimalSeparator ? '.' : c;
    }
    return out;
}

bool ParseDateByLocale(const std::string& text, double& date) {
    const std::string format = UpperCase1252(rg::ShortDateFormat);
    const std::size_t pd = format.find('D');
    const std::size_t pm = format.find('M');
    const std::size_t py = format.find('Y');
    const std::size_t s1 = text.find(rg::DateSeparator);
    if (s1 == std::string::npos) return false;
    const std::size_t s2 = text.find(rg::DateSeparator, s1 + 1);
    if (s2 == std::string::npos) return false;
    // The third field takes everything after the second separator, so a text with a third
    // separator fails in WholeNumber.
    const std::string fields[3] = {text.substr(0, s1), text.substr(s1 + 1, s2 - s1 - 1), text.substr(s2 + 1)};
    // The rank of each letter in the format gives its field.
    auto rank = [&](std::size_t p) { return static_cast<int>((p > pd) + (p > pm) + (p > py)); };
    int d = 0;
    int m = 0;
    int y = 0;
    if (!WholeNumber(fields[rank(pd)], d) || !WholeNumber(fields[rank(pm)], m) || !WholeNumber(fields[rank(py)], y))
        return false;
    // The year is taken as written, without adding a century. Checking here keeps EncodeDate from
    // raising, so CompareValues can go on to compare bytes.
    if (d >= 32 || m > 12 || !ValidDate(y, m, d)) return false;
    date = EncodeDate(y, m, d);
    return true;
}

namespace {

double ParseDateOrdered(const std::string& text, bool monthFirst) {
    char sep = 0;
    // The separator is chosen in this order of preference, not by which comes first in the text.
    for (char candidate : {'/', '.', '-'})
        if (text.find(candidate) != std::string::npos) {
            sep = candidate;
            break;
        }
    if (!sep) return 0;
    const std::size_t s1 = text.find(sep);
    const std::size_t s2 = text.find(sep, s1 + 1);
    if (s2 == std::string::npos) return 0;
    int a = 0;
    int b = 0;
    int y = 0;
    if (!WholeNumber(text.substr(0, s1), a) || !WholeNumber(text.substr(s1 + 1, s2 - s1 - 1), b) ||
        !WholeNumber(text.substr(s2 + 1), y))
        return 0;
    // Two-digit years turn at 25: "25" gives 2025 and "26" gives 1926.
    if (y >= 0 && y < 100) y += y > 25 ? 1900 : 2000;
    // From here the text has the shape of a date, so a wrong day or month raises instead of giving
    // 0.
    return monthFirst ? EncodeDate(y, a, b) : EncodeDate(y, b, a);
}

}  // namespace

double ParseDateMDY(const std::string& text) { return ParseDateOrdered(text, true); }
double ParseDateDMY(const std::string& text) { return ParseDateOrdered(text, false); }

// Tests the shape alone: two separators, something before the first and something between them.
// Digits are not required, so ParseDateByLocale may still refuse the text.
bool LooksLikeDate(const std::string& text) {
    const std::size_t p = text.find(rg::DateSeparator);
    if (p == std::string::npos || p == 0) return false;
    const std::size_t q = text.find(rg::DateSeparator, p + 1);
    return q != std::string::npos && q > p + 1;
}

double StepDate(uint16_t years, uint16_t months, uint16_t days, double step, double date) {
    const int nonZero = (years != 0) + (months != 0) + (days != 0);
    // Mixed units, or none at all, fall back to the plain numeric step.
    if (nonZero != 1) return date + step;
    if (days) return date + days;
    // Day counts of the years 1 to 9999 only.
    if (!(date > -693594.0 && date < 2958466.0)) throw EDateConversionError();
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    // The floor drops the time of day, so year and month steps give whole days while a day step
    // keeps the fraction.
    platform::CivilFromDays(static_cast<long>(std::floor(date)), y, m, d);
    // The sum wraps at 65536, so a step of 65535 goes back one year: 2020 becomes 2019.
    if (years) return EncodeDate(static_cast<uint16_t>(y + years), static_cast<int>(m), static_cast<int>(d));
    // The same wrap lets 65535 step back one month; from January that gives 0, which becomes
    // December of the year before.
    int month = static_cast<uint16_t>(m + months);
    if (month == 0) {
        month = 12;
        --y;
    } else if (month > 12) {
        // One year at most is carried: November plus 3 is 14, hence February of the next year. A
        // sum above 24 stays above 12 and raises in EncodeDate.
        month -= 12;
        ++y;
    }
    // The day is not shortened to fit, so one month after 31 January raises.
    return EncodeDate(y, month, static_cast<int>(d));
}

// The first test that fits decides, so with HTML enabled a text beginning "=" that contains "</"
// is markup, not a formula. The tags are matched in upper case.
int CellTextKind(const std::string& text, bool htmlEnabled) {
    if (htmlEnabled && (text.find("</") != std::string::npos || text.find("<B") != std::string::npos ||
                        text.find("<I") != std::string::npos))
        return 1;
    if (text.starts_with("{\\")) return 2;
    if (text.starts_with("=")) return 3;
    if (text.starts_with("|\\")) return 5;
    return 0;
}

bool ParseCellReference(const std::string& text, TPoint& point) {
    const std::string s = UpperCase1252(text);
    // The shortest reference has four characters, as in "R1C1".
    if (s.size() < 4 || s[0] != 'R') return false;
    const std::size_t c = s.find('C', 1);
    if (c == std::string::npos) return false;
    int row = 0;
    int col = 0;
    const std::string rowText = s.substr(1, c - 1);
    const std::string colText = s.substr(c + 1);
    // WholeNumber would accept a sign, so the digits are checked separately. "r12c3" gives x = 3
    // and y = 12, and point stays unchanged on failure.
    auto digits = [](const std::string& t) { return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit); };
    if (!digits(rowText) || !digits(colText) || !WholeNumber(rowText, row) || !WholeNumber(colText, col))
        return false;
    point = {col, row};
    return true;
}

bool IsURLText(const std::string& text) {
    return text.find("://") != std::string::npos || text.find("mailto:") != std::string::npos;
}

// Removes whatever precedes the scheme as well. "mailto:" is looked for when there is no "://"; 7
// is its length.
void StripURLScheme(std::string& text) {
    if (const auto p = text.find("://"); p != std::string::npos) text.erase(0, p + 3);
    else if (const auto q = text.find("mailto:"); q != std::string::npos) text.erase(0, q + 7);
}

// ---- Text conversions ------------------------------------------------------------------------

std::u16string WideFromCellText(const std::string& text) {
    if (!text.starts_with("|\\")) return platform::Windows1252ToUtf16(text);
    std::u16string out;
    // Starts after the two-character mark; an odd byte at the end is dropped. The unsigned casts
    // keep a byte above 127 from spreading its sign into the other half.
    for (std::size_t i = 2; i + 1 < text.size(); i += 2)
        out += static_cast<char16_t>((static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]));
    return out;
}

// The mark is written even for an empty text. "A" becomes the bytes 0x00 0x41, so the result can
// contain zero bytes and must be handled by its length.
std::string CellTextFromWide(const std::u16string& text) {
    std::string out = "|\\";
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

std::string BackslashNToCR(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void FillWithChar(std::string& text, char c) { std::fill(text.begin(), text.end(), c); }

void OemToAnsiText(std::string& text) { text = platform::Cp850ToWindows1252(text); }

// A pair becomes one character and a single one disappears: with the double quote as c, "a""b" in
// its quotes becomes a"b.
std::string UndoubleChar(char c, const std::string& text) {
    if (text.find(c) == std::string::npos) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != c) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
        }
    }
    return out;
}

// The vertical tab keeps a field of several lines on one line; VTabToLineBreaks turns it back. A
// CR or LF on its own is left alone.
void QuoteMultilineField(std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\x0B';
            ++i;
        } else {
            out += text[i];
        }
    }
    text = out + '"';
}

void VTabToLineBreaks(std::string& text) {
    if (text.find('\x0B') == std::string::npos) return;
    std::string out;
    for (char c : text) {
        if (c == '\x0B') out += "\r\n";
        else out += c;
    }
    text = out;
}

void TildeToLineBreaks(std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '~') out += "\r\n";
        else out += c;
    }
    // A text that is just "^" stands for an empty one.
    text = out == "^" ? std::string() : out;
}

// With keepRest, repeated calls walk through the lines: "a", CR, LF, "b" gives "a", then "b", and
// leaves text empty. A line ends at a CR, with a following LF taken along; an LF alone ends
// nothing.
void TakeFirstLine(std::string& text, bool keepRest, std::string& line) {
    const std::size_t cr = text.find('\r');
    if (cr == std::string::npos) {
        line = text;
        text.clear();
        return;
    }
    line = text.substr(0, cr);
    std::size_t rest = cr + 1;
    if (rest < text.size() && text[rest] == '\n') ++rest;
    text = keepRest ? text.substr(rest) : std::string();
}

// Counts CRs, the same line ends that TakeFirstLine uses; an empty text has one line.
int LineCountOf(const std::string& text, bool multiLine) { return multiLine ? 1 + CharCount('\r', text) : 1; }

std::string RemoveCRs(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// Finds the last character of the first run of c with odd length, since even runs are doubled
// characters. A c at the very end of the text counts whatever its run.
int NextQuoteEnd(char c, const std::string& text, int& position) {
    int run = 0;
    const int n = static_cast<int>(text.size());
    for (int p = 1; p <= n; ++p) {
        if (text[p - 1] == c) {
            if (p == n) return position = p;
            ++run;
        } else {
            if (run % 2 == 1) return position = p - 1;
            run = 0;
        }
    }
    return position = 0;
}

// The text is a copy because each end found is cut off with all before it. With the double quote
// as c, "a","b" gives 4.
int CountQuoteEnds(char c, std::string text) {
    int count = 0;
    int p = 0;
    while (NextQuoteEnd(c, text, p) > 0) {
        ++count;
        text.erase(0, static_cast<std::size_t>(p));
    }
    return count;
}

int CharCount(char c, const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

int CharPos(char c, const std::string& text) {
    const std::size_t p = text.find(c);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// Leaves position unchanged when nothing is found, whereas FindPos sets it to 0.
int CharPosInto(char c, const std::string& text, int& position) {
    const int p = CharPos(c, text);
    if (p > 0) position = p;
    return p;
}

int FindPos(const std::string& pattern, const std::string& text, int& position) {
    // std::string::find would report an empty pattern at the start; here it counts as not found.
    const std::size_t p = pattern.empty() ? std::string::npos : text.find(pattern);
    return position = p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// Only the text is folded, so the pattern must already be in upper case.
int PosInUpperText(const std::string& pattern, const std::string& text) {
    int p = 0;
    return FindPos(pattern, UpperCase1252(text), p);
}

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string ProperCaseName(const std::string& text) {
    std::string s = text;
    auto upper = [](char& c) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = LowerAsciiChar(s[i]);
        const char before = i == 0 ? ' ' : s[i - 1];
        if (i == 0 || before == ' ' || before == '\'' || before == ',' || before == '-' || before == '.') upper(s[i]);
    }
    // Relies on the loop above having normalised the case: "o'neil mcdonald" is "O'Neil Mcdonald"
    // by now and becomes "O'Neil McDonald".
    if (s.size() > 2 && s.starts_with("Mc")) upper(s[2]);
    if (const std::size_t p = s.find(" Mc"); p != std::string::npos && p + 3 < s.size()) upper(s[p + 3]);
    // Restores Roman numerals in the last three characters. "John Iii" becomes "John IIi" and then
    // "John III", since each raised letter is part of the next head.
    for (std::size_t i = s.size() >= 3 ? s.size() - 3 : 0; i < s.size(); ++i) {
        const std::string head = s.substr(0, i);
        if (head.ends_with(" I") || head.ends_with(" II")) upper(s[i]);
    }
    return s;
}

TColor HalfIntensityColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    // Halved channel by channel, so that no bit slips from one colour into its neighbour; 255
    // gives 127.
    return RGB(GetRValue(rgb) / 2, GetGValue(rgb) / 2, GetBValue(rgb) / 2);
}

}  // namespace components
