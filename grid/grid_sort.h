#pragma once
// The string grid's sort without a screen: the comparison of two cell texts under a sort style,
// the detection of a style from a cell, the blank rule, the partition sort over rows reached
// through an interface, and the return to the home order. The grid implements the interface with
// its own row swap; tests and benchmarks use their own rows.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace components {

// The ordinals of the sort styles.
enum : uint8_t {
    sortAutomatic, sortAlphabetic, sortNumeric, sortDate, sortAlphaNoCase, sortAlphaCase, sortDateDayFirst,
    sortDateMonthFirst, sortCustom, sortFinancial, sortAnsiCase, sortAnsiNoCase, sortRaw, sortHTML, sortImage,
    sortCheckBox, sortWideText
};

// The style of a cell text under automatic detection (a check box cell is sortCheckBox): a number,
// a date ("12.05", "1.2.3") or else alphabetic.
uint8_t DetectSortStyle(const std::string& text, bool checkBoxCell);

// A date "dd.mm.yyyy" with an optional time "hh:nn:ss" as a date-time value (days since
// 30.12.1899); false when the text is none. A missing year is the given one, a year below 100 lies
// in 2000-2099.
bool ParseSortDate(const std::string& text, int currentYear, double& value);
// Sign of a comparison of two texts under a text style (1-7, 9-11, 13, 16). Other styles give 1.
// Style 13 expects texts with their markup already removed.
int CompareTextsByStyle(uint8_t style, const std::string& a, const std::string& b, const std::string& prefix,
                        const std::string& suffix, int currentYear);

// ---- Keys ----
// What a text style compares a text by, found once per text: a number (styles 2, 3, 6, 7 and 9),
// the text itself or its capitals (1, 4, 5 and 13) or, for the collation (10, 11 and 16), the
// text's collation key with the text that breaks ties between equal keys. Two texts compare under
// the style as their keys compare.
// Numbers of styles 2 and 9: the first suffix and prefix taken out, for 9 every thousands
// separator, the decimal separator read as the point; a text that does not convert, an empty one
// included, is 0 (so two such texts are equal). Dates (3, 6, 7) that are none are 0 as well.
// The collation of Windows-1252 texts is fixed: accented letters beside their base letter, letters
// of either case together, byte order (of the case-folded texts for 11 and 16) breaking ties.
struct TSortKey {
    double Number = 0;
    std::string Text;
    std::string Tie;
};
// True for the styles that compare texts by keys.
bool HasTextSortKey(uint8_t style);
// The key of a text under a style that has keys (nothing for another style). The number of a text
// that does not convert, and of an empty one, is 0.
void MakeSortKey(uint8_t style, const std::string& text, const std::string& prefix, const std::string& suffix,
                 int currentYear, TSortKey& key);
// Sign of the comparison of two keys of the style.
int CompareSortKeys(uint8_t style, const TSortKey& a, const TSortKey& b);

// The keys of one column's texts under one style, so that a sort compares rows without reading
// their texts again.
class TColumnSortKeys {
public:
    // The keys of count texts, text(i) giving the i-th; false, and no keys kept, for a style
    // without text keys.
    bool Build(uint8_t style, std::size_t count, const std::function<const std::string&(std::size_t)>& text,
               const std::string& prefix, const std::string& suffix, int currentYear);
    // Keys that are whole numbers compared by value (picture identities, check-box states).
    void BuildIntegers(std::vector<int64_t> values);
    // Sign of the comparison of the texts (values) i and j.
    int Compare(std::size_t i, std::size_t j) const;
    // Sorts the positions (indexes of the keys) from first to last by their keys, the largest
    // first when descending; positions of equal keys keep their order.
    void SortPositions(int* first, int* last, bool descending) const;

private:
    enum class Kind { Numbers, Integers, Texts, Collated } kind_ = Kind::Numbers;
    std::vector<double> numbers_;
    std::vector<int64_t> integers_;
    std::vector<std::string> texts_;
    std::vector<std::string> ties_;
};

// The blank rule: with exactly one text empty, the empty one goes to the chosen end whatever the
// direction; otherwise the result stands.
int ApplyBlankRule(int result, bool empty1, bool empty2, bool descending, bool blankLast);

// Rows as the partition sort sees them.
class TRowSorter {
public:
    // Compares two rows (the pivot row among them): 1, 0, -1 or what an event set.
    virtual int CompareRows(int r1, int r2) = 0;
    // Copies a row into the pivot row and returns the pivot row's index.
    virtual int CopyPivot(int row) = 0;
    virtual void SwapRows(int a, int b) = 0;

protected:
    ~TRowSorter() = default;
};

// The partition sort over rows lo..hi: target +1 ascending, -1 descending. With compareBeforeSwap,
// rows that compare equal are not swapped.
void PartitionSortRows(TRowSorter& rows, int lo, int hi, int target, bool compareBeforeSwap);

// Puts every row the home list covers back at its home position through the row swap; home[p]
// is the home of the row now at p (a permutation of 0..n-1, else nothing changes). The swap keeps
// its own home list in step; this works on a copy.
void RestoreHomeOrder(std::vector<int> home, TRowSorter& rows);

}  // namespace components
