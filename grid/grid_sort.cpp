/*
 * Orders grid rows by a column's texts under a sort style. KindOf sorts the styles into number,
 * plain text and collated text keys, or none, and both making and comparing keys follow that
 * split. TColumnSortKeys makes the keys of a whole column once, by Build or BuildIntegers, and
 * then compares or sorts positions without parsing again. PartitionSortRows and RestoreHomeOrder
 * instead move the rows themselves through a TRowSorter. Number, date and time separators come
 * from the regional settings.
 */
#include "grid_sort.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ExtUtil.h"
#include "case_fold.h"
#include "regional.h"

namespace components {

namespace rg = platform::regional;

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The whole text as a decimal number (blanks around allowed).
bool ToDouble(const std::string& text, double& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e) return false;
    const std::string s = text.substr(b, e - b);
    // strtod alone would also accept "inf", "nan" and hexadecimal numbers; this check keeps them
    // out.
    for (char c : s)
        if (!(Digit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(s.c_str(), &end);
    // The whole text has to be used up: "1-2" stops after the 1 and fails. "1e999" is refused as
    // out of range.
    return end == s.c_str() + s.size() && errno != ERANGE && std::isfinite(value);
}

void EraseFirst(std::string& text, const std::string& part) {
    if (part.empty()) return;
    const auto p = text.find(part);
    if (p != std::string::npos) text.erase(p, part.size());
}

bool NumberOf(const std::string& text, const std::string& prefix, const std::string& suffix, bool financial,
              double& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::string s = text;
    EraseFirst(s, suffix);
    EraseFirst(s, prefix);
    // Thousand separators have to go before the decimal separator becomes a point. With "." for
    // thousands and "," for decimals, "1.234,5" becomes 1234.5; in the other order the new point
    // would be removed as well.
    if (financial) s.erase(std::remove(s.begin(), s.end(), rg::ThousandSeparator), s.end());
    if (rg::DecimalSeparator != '.') {
        const auto p = s.find(rg::DecimalSeparator);
        if (p != std::string::npos) s[p] = '.';
    }
    return ToDouble(s, value);
}

// Days from 30.12.1899 to the date.
double DaysOf(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of that year, from 0: 1 March gives 0, 1 January gives 306.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years of 146097 days. 1 January 1970 gives 0 here and 25569 after the shift to
    // the 1899 base.
    const long days1970 = static_cast<long>(era) * 146097 + doe - 719468;
    return static_cast<double>(days1970 + 25569);
}

bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    // 29 February passes for 2000 and fails for 1900.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Reads up to `max` numbers separated by sep; false on anything else.
bool Numbers(const std::string& text, char sep, int min, int max, std::vector<int>& out) {
    out.clear();
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        // At most five digits go into one number, which keeps v small; a sixth stands where a
        // separator is due and fails the text. A separator at the end fails too, as no digit
        // follows it.
        long v = 0;
        while (i < text.size() && Digit(text[i]) && i - start < 5) v = v * 10 + (text[i++] - '0');
        if (i == start) return false;
        out.push_back(static_cast<int>(v));
        if (i == text.size()) break;
        if (text[i] != sep) return false;
        ++i;
    }
    return static_cast<int>(out.size()) >= min && static_cast<int>(out.size()) <= max;
}

// Primary collation key of a Windows-1252 byte: letters as their unaccented capital.
std::array<unsigned char, 256> MakeCollationKeys() {
    std::array<unsigned char, 256> k{};
    // Bytes without a mapping below keep their own value, so digits and signs sort by code.
    for (int i = 0; i < 256; ++i) k[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) k[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 32);
    auto set = [&](const char* bytes, char base) {
        // char may be signed; without the cast, bytes from 0x80 on would index before the table.
        for (const char* p = bytes; *p; ++p) k[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(base);
    };
    set("\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xE0\xE1\xE2\xE3\xE4\xE5\xE6", 'A');
    set("\xC7\xE7", 'C');
    set("\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", 'E');
    set("\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", 'I');
    set("\xD0\xF0", 'D');
    set("\xD1\xF1", 'N');
    set("\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8\x8C\x9C", 'O');
    set("\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", 'U');
    set("\xDD\xFD\xFF\x9F", 'Y');
    set("\xDF\x8A\x9A", 'S');
    set("\x8E\x9E", 'Z');
    return k;
}

int ByteCompare(const std::string& a, const std::string& b) {
    // Only the sign of compare's result is defined, so it is brought to -1, 0 or 1. Bytes compare
    // as unsigned: 0xE9 comes after "z".
    const int c = a.compare(b);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

enum class TKeyKind { None, Number, Text, Collated };

TKeyKind KindOf(uint8_t style) {
    switch (style) {
        case sortNumeric:
        case sortFinancial:
        case sortDate:
        case sortDateDayFirst:
        case sortDateMonthFirst: return TKeyKind::Number;
        case sortAlphabetic:
        case sortAlphaCase:
        case sortAlphaNoCase:
        case sortHTML: return TKeyKind::Text;
        case sortAnsiCase:
        case sortAnsiNoCase:
        case sortWideText: return TKeyKind::Collated;
        // Styles without a key made from text, such as sortCheckBox, end here, and Build refuses
        // them.
        default: return TKeyKind::None;
    }
}

// The number a numeric or date style reads from a text; 0 for a text that does not convert (an
// empty one included).
double NumberKey(uint8_t style, const std::string& text, const std::string& prefix, const std::string& suffix,
                 int currentYear) {
    double value = 0;
    switch (style) {
        case sortNumeric:
        case sortFinancial: return NumberOf(text, prefix, suffix, style == sortFinancial, value) ? value : 0;
        case sortDate: return !text.empty() && ParseSortDate(text, currentYear, value) ? value : 0;
        case sortDateDayFirst:
        case sortDateMonthFirst:
            try {
                value = style == sortDateDayFirst ? ParseDateDMY(text) : ParseDateMDY(text);
                // NaN has to become 0, as it is neither below nor above any number and would look
                // equal to all of them, which breaks the ordering a sort relies on.
                return std::isnan(value) ? 0 : value;
            } catch (const std::exception&) {
                return 0;
            }
        default: return 0;
    }
}

}  // namespace

uint8_t DetectSortStyle(const std::string& text, bool checkBoxCell) {
    if (checkBoxCell) return sortCheckBox;
    const int kind = NumberTextKind(text);
    // Kind 1 without a decimal separator is not settled yet: it counts as numeric only after the
    // date test below has failed.
    if (kind == 0 || (kind == 1 && text.find(rg::DecimalSeparator) != std::string::npos)) return sortNumeric;
    const auto p = text.find(rg::DateSeparator);
    // With "/" as the separator, "5/12" and "05/12" pass this test; "2024/5" does not, as its
    // separator is at position 4.
    if ((p == 1 || p == 2) && p + 1 < text.size() && Digit(text[p - 1]) && Digit(text[p + 1])) return sortDate;
    if (kind == 1) return sortNumeric;
    return sortAlphabetic;
}

bool ParseSortDate(const std::string& text, int currentYear, double& value) {
    const auto blank = text.find(' ');
    // Without a blank, npos makes substr take the whole text.
    const std::string datePart = text.substr(0, blank);
    std::vector<int> d;
    if (!Numbers(datePart, rg::DateSeparator, 2, 3, d)) return false;
    int year = d.size() == 3 ? d[2] : currentYear;
    // Years written with one or two digits fall into 2000 to 2099. With "." as the separator,
    // "5.3.24" means 2024, while "5.3.0024" stays in year 24 because its year has four characters.
    if (d.size() == 3 && year < 100 && datePart.size() - datePart.rfind(rg::DateSeparator) - 1 <= 2) year += 2000;
    if (!ValidDate(year, d[1], d[0])) return false;
    // Already set before the time is checked, so after a false result value must not be used.
    value = DaysOf(year, d[1], d[0]);
    if (blank != std::string::npos) {
        std::string timePart = text.substr(blank + 1);
        while (!timePart.empty() && timePart.back() == ' ') timePart.pop_back();
        std::vector<int> t;
        if (!Numbers(timePart, rg::TimeSeparator, 2, 3, t)) return false;
        const int s = t.size() == 3 ? t[2] : 0;
        if (t[0] > 23 || t[1] > 59 || s > 59) return false;
        // The time is a fraction of a day: 18:00 adds 0.75.
        value += (t[0] * 3600 + t[1] * 60 + s) / 86400.0;
    }
    return true;
}

int CompareTextsByStyle(uint8_t style, const std::string& a, const std::string& b, const std::string& prefix,
                        const std::string& suffix, int currentYear) {
    // Both texts are parsed anew on each call; TColumnSortKeys spares a whole column that work.
    if (!HasTextSortKey(style)) return 1;
    TSortKey ka, kb;
    MakeSortKey(style, a, prefix, suffix, currentYear, ka);
    MakeSortKey(style, b, prefix, suffix, currentYear, kb);
    return CompareSortKeys(style, ka, kb);
}

bool HasTextSortKey(uint8_t style) { return KindOf(style) != TKeyKind::None; }

void MakeSortKey(uint8_t style, const std::string& text, const std::string& prefix, const std::string& suffix,
                 int currentYear, TSortKey& key) {
    // Callers may reuse one key: Build moves Text and Tie out on each turn, which leaves them
    // unspecified until they are cleared here.
    key.Number = 0;
    key.Text.clear();
    key.Tie.clear();
    switch (KindOf(style)) {
        case TKeyKind::Number: key.Number = NumberKey(style, text, prefix, suffix, currentYear); break;
        case TKeyKind::Text:
            key.Text = text;
            // Only a to z are raised; accented letters keep their bytes, unlike in the collated
            // kind.
            if (style == sortAlphaNoCase)
                for (char& c : key.Text)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            break;
        case TKeyKind::Collated: {
            // The table is made on first use and kept for later calls.
            static const auto keys = MakeCollationKeys();
            key.Text.resize(text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
                key.Text[i] = static_cast<char>(keys[static_cast<unsigned char>(text[i])]);
            // The tie decides between texts with equal primary keys. Under sortAnsiCase "E" and
            // "e" share the key "E", and the tie puts "E" first by its byte; the other collated
            // styles use the case-folded text.
            key.Tie = style == sortAnsiCase ? text : platform::FoldedCase1252(text);
            break;
        }
        case TKeyKind::None: break;
    }
}

// Both keys have to be made with this same style, since it picks the members that are compared.
int CompareSortKeys(uint8_t style, const TSortKey& a, const TSortKey& b) {
    switch (KindOf(style)) {
        case TKeyKind::Number: return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
        case TKeyKind::Text: return ByteCompare(a.Text, b.Text);
        case TKeyKind::Collated: {
            const int c = ByteCompare(a.Text, b.Text);
            return c != 0 ? c : ByteCompare(a.Tie, b.Tie);
        }
        case TKeyKind::None: break;
    }
    return 1;
}

bool TColumnSortKeys::Build(uint8_t style, std::size_t count, const std::function<const std::string&(std::size_t)>& text,
                            const std::string& prefix, const std::string& suffix, int currentYear) {
    numbers_.clear();
    integers_.clear();
    texts_.clear();
    ties_.clear();
    const TKeyKind kind = KindOf(style);
    // The old keys are gone by now, so after false neither Compare nor SortPositions may be used
    // until a build succeeds.
    if (kind == TKeyKind::None) return false;
    kind_ = kind == TKeyKind::Number ? Kind::Numbers : kind == TKeyKind::Text ? Kind::Texts : Kind::Collated;
    if (kind_ == Kind::Numbers) {
        numbers_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) numbers_.push_back(NumberKey(style, text(i), prefix, suffix, currentYear));
        return true;
    }
    TSortKey key;
    texts_.reserve(count);
    if (kind_ == Kind::Collated) ties_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MakeSortKey(style, text(i), prefix, suffix, currentYear, key);
        texts_.push_back(std::move(key.Text));
        if (kind_ == Kind::Collated) ties_.push_back(std::move(key.Tie));
    }
    return true;
}

namespace {

// Stable sort of positions by a key fetched once per position.
template <class Key>
void SortPositionsBy(int* first, int* last, bool descending, Key key) {
    using Value = decltype(key(0));
    std::vector<std::pair<Value, int>> keyed;
    keyed.reserve(static_cast<std::size_t>(last - first));
    // Key and position lie side by side, so the sort needs no lookup for each comparison.
    for (int* p = first; p != last; ++p) keyed.emplace_back(key(*p), *p);
    // Descending swaps the operands instead of reversing the result, so equal keys keep their
    // order in both directions: keys 5, 9, 5 at positions 0, 1, 2 come out as 1, 0, 2.
    if (descending)
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) first[i] = keyed[i].second;
}

}  // namespace

void TColumnSortKeys::SortPositions(int* first, int* last, bool descending) const {
    switch (kind_) {
        case Kind::Numbers: SortPositionsBy(first, last, descending, [&](int p) { return numbers_[static_cast<std::size_t>(p)]; }); break;
        case Kind::Integers: SortPositionsBy(first, last, descending, [&](int p) { return integers_[static_cast<std::size_t>(p)]; }); break;
        case Kind::Texts:
        case Kind::Collated: {
            // Texts are compared where they lie, so no string is copied for a position.
            auto before = [&](int a, int b) { return Compare(static_cast<std::size_t>(a), static_cast<std::size_t>(b)) < 0; };
            if (descending)
                std::stable_sort(first, last, [&](int a, int b) { return before(b, a); });
            else
                std::stable_sort(first, last, before);
            break;
        }
    }
}

// Takes ready-made keys, value i belonging to position i. They stay 64-bit integers because a
// double holds whole numbers exactly only up to 2^53.
void TColumnSortKeys::BuildIntegers(std::vector<int64_t> values) {
    numbers_.clear();
    texts_.clear();
    ties_.clear();
    kind_ = Kind::Integers;
    integers_ = std::move(values);
}

// The result is for ascending order; SortPositions applies the direction by swapping the
// arguments.
int TColumnSortKeys::Compare(std::size_t i, std::size_t j) const {
    switch (kind_) {
        case Kind::Numbers: return numbers_[i] < numbers_[j] ? -1 : numbers_[i] > numbers_[j] ? 1 : 0;
        case Kind::Integers: return integers_[i] < integers_[j] ? -1 : integers_[i] > integers_[j] ? 1 : 0;
        case Kind::Texts: return ByteCompare(texts_[i], texts_[j]);
        case Kind::Collated: {
            const int c = ByteCompare(texts_[i], texts_[j]);
            return c != 0 ? c : ByteCompare(ties_[i], ties_[j]);
        }
    }
    return 0;
}

int ApplyBlankRule(int result, bool empty1, bool empty2, bool descending, bool blankLast) {
    // Two blanks or two filled cells leave the result of the comparison as it is.
    if (empty1 == empty2) return result;
    int r = empty1 ? -1 : 1;
    if (blankLast) r = -r;
    // With blankLast and only the first cell empty, the result is 1 ascending and -1 descending. A
    // descending sort reads results in reverse, so the blank ends up last both ways.
    return descending ? -r : r;
}

void PartitionSortRows(TRowSorter& rows, int lo, int hi, int target, bool compareBeforeSwap) {
    // The smaller side recurses, the larger one loops: the depth stays logarithmic.
    while (lo < hi) {
        // The pivot is a copy because the swaps may move the row it came from. The unsigned sum
        // keeps lo + hi from overflowing int.
        const int pivot = rows.CopyPivot(static_cast<int>((static_cast<unsigned>(lo) + static_cast<unsigned>(hi)) >> 1));
        int i = lo, j = hi;
        // Each scan passes rows already on their side and stops at rows equal to the pivot. If
        // CompareRows gives 1 for a greater first row, target 1 sorts ascending and -1 descending.
        // The bounds keep i and j inside the range whatever the comparison answers.
        do {
            while (rows.CompareRows(pivot, i) == target && i < hi) ++i;
            while (rows.CompareRows(j, pivot) == target && j > lo) --j;
            if (i <= j) {
                // The extra comparison, if asked for, leaves equal rows that meet here in place.
                if (i != j && (!compareBeforeSwap || rows.CompareRows(i, j) != 0)) rows.SwapRows(i, j);
                // Both indexes move on even without a swap; otherwise equal rows would hold the
                // loop for ever.
                ++i;
                --j;
            }
        } while (i <= j);
        // For the range 0 to 9 split at j = 2 and i = 3, the call sorts 0 to 2 and the loop goes
        // on with 3 to 9.
        if (j - lo < hi - i) {
            if (lo < j) PartitionSortRows(rows, lo, j, target, compareBeforeSwap);
            lo = i;
        } else {
            if (i < hi) PartitionSortRows(rows, i, hi, target, compareBeforeSwap);
            hi = j;
        }
    }
}

// home[p] is the place where the row now at p belongs; the list is a copy because the swaps use it
// up.
void RestoreHomeOrder(std::vector<int> home, TRowSorter& rows) {
    const int n = static_cast<int>(home.size());
    std::vector<bool> seen(home.size(), false);
    for (int h : home) {
        // Anything but a permutation of 0 to n - 1 leaves the rows untouched. A repeated index
        // would keep the loop below swapping without end, and one out of range would reach outside
        // the list.
        if (h < 0 || h >= n || seen[static_cast<std::size_t>(h)]) return;
        seen[static_cast<std::size_t>(h)] = true;
    }
    // Each swap brings one row to its final place, so n - 1 swaps are enough. home 2, 0, 1 becomes
    // 1, 0, 2 after swapping rows 0 and 2, then 0, 1, 2 after swapping rows 0 and 1.
    for (int p = 0; p < n; ++p)
        while (home[static_cast<std::size_t>(p)] != p) {
            const int q = home[static_cast<std::size_t>(p)];
            rows.SwapRows(p, q);
            std::swap(home[static_cast<std::size_t>(p)], home[static_cast<std::size_t>(q)]);
        }
}

}  // namespace components
