// TExtStringGrid: sorting on one column, on the sort index list and inside nodes, the home order
// and the prefix search. The comparisons and the partition sort are ../grid_sort.h.

#include <algorithm>
#include <numeric>

#include "../EsgHTMLE.h"
#include "../ExtUtil.h"
#include "ExtGrid.h"
#include "clock.h"

namespace components {

namespace {

// The current year, for dates written without one.
int YearNow() {
    // Days since 30.12.1899 to a civil year.
    const long z = static_cast<long>(platform::LocalNowDateTime()) - 25569 + 719468;
    // z counts days from 1 March of year 0, and a 400-year era has 146097 days. The shift for
    // negative z turns the truncating division into a floor. Day serial 45292 (1 January 2024)
    // gives z = 739191, era 5, doe 8706, yoe 23, doy 306 and mp 10.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    // These years begin in March, so mp 10 and 11 are January and February and belong to the next
    // civil year: 23 + 5 * 400 + 1 = 2024.
    return static_cast<int>(yoe + era * 400 + (mp >= 10 ? 1 : 0));
}

// Upper-cases one Windows-1252 byte without using the locale. 0xF7 is the division sign and has no
// upper form; the four bytes in the switch do not follow the offset of 32 and are mapped one by
// one.
char Upper1252(char ch) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    switch (u) {
        case 0x9A: return static_cast<char>(0x8A);
        case 0x9C: return static_cast<char>(0x8C);
        case 0x9E: return static_cast<char>(0x8E);
        case 0xFF: return static_cast<char>(0x9F);
        default: return ch;
    }
}

// Yields null when the cell has no object or one of another class; IsCheckBox accepts that null
// and answers false.
TCellGraphic* GraphicOf(TExtStringGrid& g, int col, int row) {
    return dynamic_cast<TCellGraphic*>(g.GetCellGraphicObject(col, row));
}

bool IsCheckBox(const TCellGraphic* graphic) {
    return graphic && (graphic->CellType == TCellType::ctCheckBox || graphic->CellType == TCellType::ctDataCheckBox ||
                       graphic->CellType == TCellType::ctVirtCheckBox);
}

// The grid's rows as the partition sort sees them.
class GridSorter : public TRowSorter {
public:
    GridSorter(TExtStringGrid& g, int col, bool indexed, std::function<int(int)> pivot)
        : g_(g), col_(col), indexed_(indexed), pivot_(std::move(pivot)) {}
    // An indexed comparison starts at entry 0 of the sort index list and ignores col_.
    int CompareRows(int r1, int r2) override { return indexed_ ? g_.CompareRowsIndexed(0, r1, r2) : g_.CompareRows(col_, r1, r2); }
    // Returns the row that holds the pivot's copy. The partition sort can compare against that row
    // while the original is being swapped about.
    int CopyPivot(int row) override { return pivot_(row); }
    void SwapRows(int a, int b) override { g_.SwapRows(a, b); }

private:
    TExtStringGrid& g_;
    int col_;
    bool indexed_;
    std::function<int(int)> pivot_;
};

}  // namespace

// Gives the ascending result: descending is passed on to the blank rule alone, and the caller does
// the reversing. The style starts from AutoFormat, may be set by the column's format, and if still
// automatic is detected from the cell in row1.
int TExtStringGrid::CompareCellValues(int col, int row1, int row2, bool descending) {
    TSortStyle style = sortSettings_.AutoFormat ? sortAutomatic : sortAlphabetic;
    std::string prefix, suffix;
    GetColumnFormat(col, style, prefix, suffix);
    const std::string s1 = GetDisplayText(col, row1);
    const std::string s2 = GetDisplayText(col, row2);
    if (style == sortAutomatic) style = DetectSortStyle(s1, IsCheckBox(GraphicOf(*this, col, row1)));
    int result = 1;
    switch (style) {
        case sortCustom:
            // Starts at 0 so that without a handler the rows count as equal; the raw style does
            // the same.
            result = 0;
            if (OnCustomCompare) OnCustomCompare(this, s1, s2, result);
            break;
        case sortRaw:
            result = 0;
            if (OnRawCompare) OnRawCompare(this, col, row1, row2, result);
            break;
        case sortHTML: result = CompareTextsByStyle(style, MarkupToPlainText(s1), MarkupToPlainText(s2), "", "", 0); break;
        case sortImage: {
            const int64_t a = GetCellPayload(col, row1);
            const int64_t b = GetCellPayload(col, row2);
            // Compared rather than subtracted, since the difference of two 64-bit payloads can
            // overflow.
            result = b < a ? 1 : a == b ? 0 : -1;
            break;
        }
        case sortCheckBox: {
            // A data or virtual box reads its state from its cell.
            bool b1 = false, b2 = false;
            // Both flags start false, so a cell for which no state is written counts as unchecked.
            // Unchecked sorts before checked.
            GetCheckState(col, row1, b1);
            GetCheckState(col, row2, b2);
            result = b1 && !b2 ? 1 : b1 == b2 ? 0 : -1;
            break;
        }
        default:
            // sortYear_ is above zero only while RunSort is active, so all the comparisons of one
            // sort complete short dates with the same year even if the clock passes New Year.
            // Outside a sort the year is worked out for each call.
            result = CompareTextsByStyle(style, s1, s2, prefix, suffix, sortYear_ > 0 ? sortYear_ : YearNow());
            break;
    }
    if (sortSettings_.IgnoreBlanks)
        result = ApplyBlankRule(result, s1.empty(), s2.empty(), descending,
                                sortSettings_.BlankPos == TSortBlankPosition::blLast);
    return result;
}

// Does not negate for a descending sort; the partition sort gets the direction through its target
// argument. With Full and 5 columns, a tie on column 3 moves on to column 4, where 4 > 3 ends the
// walk.
int TExtStringGrid::CompareRows(int col, int row1, int row2) {
    const bool descending = sortSettings_.Direction == TSortDirection::sdDescending;
    for (;; ++col) {
        const int r = CompareCellValues(col, row1, row2, descending);
        if (r != 0 || !sortSettings_.Full || col > ColCount() - 2) return r;
    }
}

// Each entry has its own direction, so the sign is turned here and the sort around it always runs
// with target 1. The first entry is read before the count is looked at, so the list must not be
// empty.
int TExtStringGrid::CompareRowsIndexed(int index, int row1, int row2) {
    for (;; ++index) {
        const bool descending = !sortIndexes_.SortAscending(index);
        const int r = CompareCellValues(sortIndexes_.SortColumn(index), row1, row2, descending);
        if (r == 0 && sortSettings_.Full && index < sortIndexes_.Count() - 1) continue;
        return descending ? -r : r;
    }
}

// Declares the present row order to be the home order that RestoreRowOrder goes back to.
void TExtStringGrid::ResetHomeRowIndexes() {
    homeIndexes_.resize(static_cast<std::size_t>(RowCount()));
    for (int i = 0; i < RowCount(); ++i) homeIndexes_[static_cast<std::size_t>(i)] = i;
}

// Works only while RunSort holds its three extra rows. For a grid of 10 rows RowCount() is then 13
// and the pivot lands in row 11, beyond the sorted range. Hidden columns are copied as well.
int TExtStringGrid::CopyPivotRow(int row, bool textsOnly) {
    const int spare = RowCount() - 2;
    const int full = ColCount() + hiddenColCount_;
    const bool display = static_cast<bool>(OnGetDisplText);
    for (int c = 0; c < full; ++c) {
        // With a display text event the text the event supplies for the source row is stored, so
        // the pivot is compared by what that row shows. Objects are left out only when such an
        // event exists and the caller asks for texts only.
        data_.Cells.SetText(c, spare, display ? GetDisplayText(c, row) : Cells(c, row));
        if (!(display && textsOnly)) data_.Cells.SetObject(c, spare, data_.Cells.Object(c, row));
    }
    return spare;
}

// Frame around a sort: it adds the spare rows, runs the callback with the old row count, removes
// the rows and puts back the current row and selection. An exception from the callback leaves the
// grid at its old row count, with the update bracket closed.
template <class F>
void TExtStringGrid::RunSort(bool rowUpdate, F&& sort) {
    // A list of another length is rebuilt, making the present order the home order. A list of the
    // right length is kept, so several sorts in a row can still be undone to the order before the
    // first.
    if (static_cast<int>(homeIndexes_.size()) != RowCount()) ResetHomeRowIndexes();
    const bool keepCol0 = sortSettings_.NormalCellsOnly && FixedCols() > 0;
    std::vector<std::pair<std::string, TObject*>> col0;
    if (keepCol0)
        for (int r = 0; r < RowCount(); ++r) col0.emplace_back(Cells(0, r), Objects(0, r));
    const int oldRows = RowCount(), oldCols = ColCount();
    const int before = Row();
    sortYear_ = YearNow();
    // The destructor runs on the normal and on the exception path, so no later comparison sees a
    // stale year.
    struct YearReset {
        int& year;
        ~YearReset() { year = 0; }
    } yearReset{sortYear_};
    BeginUpdate();
    data_.Rows.SetCount(oldRows + 3);
    model_.DisplTextRowLimit = oldRows;
    trackedRow_ = before;
    // Takes back the spare rows; the sorting flag makes clearing detach the pivot's references.
    auto takeBack = [&] {
        sorting_ = true;
        // Must run while RowCount() still includes the spare rows: the last two rows are then
        // pivot space. After the count is reduced, the same call would clear real data.
        ClearRect(0, RowCount() - 2, ColCount() + hiddenColCount_ - 1, RowCount() - 1);
        sorting_ = false;
        data_.Rows.SetCount(oldRows);
        data_.Cells.DropRowsFrom(oldRows);
        model_.DisplTextRowLimit = RowCount();
        homeIndexes_.resize(std::min(homeIndexes_.size(), static_cast<std::size_t>(oldRows)));
    };
    auto restoreCol0 = [&] {
        for (std::size_t r = 0; r < col0.size(); ++r) {
            data_.Cells.SetText(0, static_cast<int>(r), col0[r].first);
            data_.Cells.SetObject(0, static_cast<int>(r), col0[r].second);
        }
    };
    try {
        sort(oldRows);
        // With MoveRowOnSort the current row becomes the tracked one, otherwise the row number
        // from before the sort is kept.
        const int row = navigation_.MoveRowOnSort ? trackedRow_ : before;
        takeBack();
        data_.Row = data_.AnchorRow = row;
        // A selection one row high follows the current row; a taller one keeps its rows.
        if (Selection().Top == Selection().Bottom) data_.Selection.Top = data_.Selection.Bottom = row;
        DataReshaped(oldCols, oldRows + 3);
        if (rowUpdate && OnRowUpdate && !navigation_.MoveRowOnSort) OnRowUpdate(this, Row(), Row());
    } catch (...) {
        // The exception may come after takeBack has already run, for example from OnRowUpdate. A
        // second run would clear the last two real rows, so the row count decides.
        if (RowCount() != oldRows) takeBack();
        DataReshaped(oldCols, oldRows);
        restoreCol0();
        EndUpdate();
        throw;
    }
    restoreCol0();
    EndUpdate();
}

// Lists the columns in the order in which the comparison methods would walk them. With Column 2, 5
// columns and Full the entries are 2, 3 and 4. Negate is set only for indexed entries, because a
// plain sort carries its direction in the target.
std::vector<TExtStringGrid::TSortEntry> TExtStringGrid::SortEntries(bool indexed) {
    std::vector<TSortEntry> entries;
    if (indexed) {
        for (int k = 0; k < sortIndexes_.Count(); ++k) {
            const bool descending = !sortIndexes_.SortAscending(k);
            entries.push_back({sortIndexes_.SortColumn(k), descending, descending});
            if (!sortSettings_.Full) break;
        }
        return entries;
    }
    const bool descending = sortSettings_.Direction == TSortDirection::sdDescending;
    for (int col = sortSettings_.Column;; ++col) {
        entries.push_back({col, descending, false});
        if (!sortSettings_.Full || col > ColCount() - 2) return entries;
    }
}

// Sorts the inclusive range lo to hi, first by keys built once for each column, then by the
// partition sort if keys cannot serve. The key attempt only fills order and moves no row until it
// has succeeded, so the fallback starts from untouched rows.
void TExtStringGrid::SortRowRange(bool indexed, int lo, int hi, int target) {
    if (hi <= lo) return;
    const std::vector<TSortEntry> entries = SortEntries(indexed);
    // A swap of the sort column alone moves the rows' other cells nowhere: ties on them are left
    // to the comparisons of the partition sort.
    if (!sortSettings_.SingleColumn || (entries.size() == 1 && entries[0].Col == sortSettings_.Column)) {
        std::vector<int> order(static_cast<std::size_t>(hi - lo + 1));
        // order[k] is the offset from lo of the row that is to end up at lo + k; it starts as the
        // present order.
        std::iota(order.begin(), order.end(), 0);
        if (OrderRunsByKeys(entries, 0, lo, order.data(), {{0, hi - lo + 1}}, target)) {
            MoveRowsIntoOrder(order, lo);
            return;
        }
    }
    GridSorter sorter(*this, sortSettings_.Column, indexed, [this, indexed](int row) { return CopyPivotRow(row, indexed); });
    PartitionSortRows(sorter, lo, hi, target, !indexed);
}

// Builds keys for the rows lo + offsets[i]; key i and empty[i] belong to offsets[i]. None means
// the style has no keys and the caller must compare row pairs, MixedStyles means the automatic
// style differs between these rows.
TExtStringGrid::TColumnKeys TExtStringGrid::ColumnSortKeys(int col, int lo, const std::vector<int>& offsets,
                                                           TColumnSortKeys& keys, std::vector<char>& empty) {
    TSortStyle style = sortSettings_.AutoFormat ? sortAutomatic : sortAlphabetic;
    std::string prefix, suffix;
    GetColumnFormat(col, style, prefix, suffix);
    if (style != sortAutomatic && style != sortImage && style != sortCheckBox && !HasTextSortKey(style))
        return TColumnKeys::None;
    // The display texts, read in place when no event supplies them.
    const std::size_t n = offsets.size();
    std::vector<std::string> supplied;
    std::vector<const std::string*> texts(n);
    if (static_cast<bool>(OnGetDisplText) || HasDisplWideTextEvent()) {
        // Sized once before the loop stores pointers into it, so no reallocation can leave them
        // dangling.
        supplied.resize(n);
        for (std::size_t i = 0; i < n; ++i) texts[i] = &(supplied[i] = GetDisplayText(col, lo + offsets[i]));
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const TPoint b = BaseCellOf(col, lo + offsets[i]);
            texts[i] = &data_.Cells.Text(b.X, b.Y);
        }
    }
    auto text = [&](std::size_t i) -> const std::string& { return *texts[i]; };
    empty.resize(n);
    for (std::size_t i = 0; i < n; ++i) empty[i] = texts[i]->empty();
    if (style == sortAutomatic) {
        // A comparison takes the style of its first cell: keys serve rows of one style only.
        for (std::size_t i = 0; i < n; ++i) {
            const uint8_t detected = DetectSortStyle(*texts[i], IsCheckBox(GraphicOf(*this, col, lo + offsets[i])));
            if (i == 0)
                style = detected;
            else if (detected != style)
                return TColumnKeys::MixedStyles;
        }
    }
    if (style == sortImage || style == sortCheckBox) {
        std::vector<int64_t> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            const int row = lo + offsets[i];
            bool ticked = false;
            // The comma expression first lets GetCheckState write ticked, then yields 1 or 0.
            values[i] = style == sortImage ? GetCellPayload(col, row) : (GetCheckState(col, row, ticked), ticked ? 1 : 0);
        }
        keys.BuildIntegers(std::move(values));
        return TColumnKeys::Built;
    }
    std::string plain;
    // All calls share the one buffer plain, so a returned reference is good only until the next
    // call.
    auto markupFree = [&](std::size_t i) -> const std::string& { return plain = MarkupToPlainText(text(i)); };
    const int year = sortYear_ > 0 ? sortYear_ : YearNow();
    if (style == sortHTML)
        keys.Build(style, n, markupFree, prefix, suffix, year);
    else
        keys.Build(style, n, text, prefix, suffix, year);
    return TColumnKeys::Built;
}

// Sorts each run of order by entry e and hands the ties to entry e + 1. Runs are half-open ranges
// of places in order. On false, order may be partly rewritten and has to be discarded, as
// SortRowRange does.
bool TExtStringGrid::OrderRunsByKeys(const std::vector<TSortEntry>& entries, std::size_t e, int lo, int* order,
                                     const std::vector<TSortRun>& runs, int target) {
    std::vector<int> rows;
    // Puts the runs end to end: runs 2 to 4 and 7 to 9 become positions 0, 1 and 2, 3. Keys and
    // empty flags use these positions, not places in order.
    for (const TSortRun& run : runs) rows.insert(rows.end(), order + run.Begin, order + run.End);
    TColumnSortKeys keys;
    std::vector<char> empty;
    switch (ColumnSortKeys(entries[e].Col, lo, rows, keys, empty)) {
        case TColumnKeys::None: return false;
        case TColumnKeys::MixedStyles:
            // Rows of different runs are never compared: each run may have a style of its own.
            if (runs.size() == 1) return false;
            // Each call passes a single run, so a run that is itself mixed returns false above
            // instead of recursing again.
            for (const TSortRun& run : runs)
                if (!OrderRunsByKeys(entries, e, lo, order, {run}, target)) return false;
            return true;
        case TColumnKeys::Built: break;
    }
    // The order CompareRows (CompareRowsIndexed) gives: with IgnoreBlanks the empty texts at their
    // end whatever the direction, each part by its keys; rows equal here go on to the next entry.
    const bool descending = (target == -1) != entries[e].Negate;
    const bool blanks = sortSettings_.IgnoreBlanks;
    const bool blankLast = sortSettings_.BlankPos == TSortBlankPosition::blLast;
    // With IgnoreBlanks an empty text never ties with a filled one, even if their keys compare
    // equal, since the two lie in different parts.
    auto equal = [&](int a, int b) {
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        return (!blanks || empty[ia] == empty[ib]) && keys.Compare(ia, ib) == 0;
    };
    std::vector<int> at(rows.size());
    std::iota(at.begin(), at.end(), 0);
    std::vector<TSortRun> ties;
    int* first = at.data();
    for (const TSortRun& run : runs) {
        const int length = run.End - run.Begin;
        int* last = first + length;
        int* split = first;
        if (blanks) {
            // The predicate picks the part that goes first: the empty texts when blankLast is
            // false, the filled ones when it is true. Each part is then sorted by itself, so a
            // descending sort cannot carry the blanks to the other end.
            split = std::stable_partition(first, last, [&](int p) { return (empty[static_cast<std::size_t>(p)] != 0) != blankLast; });
            keys.SortPositions(first, split, descending);
        }
        keys.SortPositions(split, last, descending);
        // Translates sorted positions back to row offsets. rows is a copy, so overwriting order
        // here loses nothing.
        for (int k = 0; k < length; ++k) order[run.Begin + k] = rows[static_cast<std::size_t>(first[k])];
        if (e + 1 < entries.size()) {
            for (int a = 0; a < length;) {
                int b = a + 1;
                while (b < length && equal(first[a], first[b])) ++b;
                // Only groups of two or more need another entry. Sorted keys 5, 5, 7, 9, 9 in a
                // run that begins at 10 give the ties 10 to 12 and 13 to 15.
                if (b - a > 1) ties.push_back({run.Begin + a, run.Begin + b});
                a = b;
            }
        }
        first = last;
    }
    // Ties are gathered only while a further entry exists, so the recursion ends at the last entry
    // at the latest.
    return ties.empty() || OrderRunsByKeys(entries, e + 1, lo, order, ties, target);
}

// Brings the rows into order with at most n - 1 swaps, one place at a time. For order 2, 0, 1 it
// swaps offsets 0 and 2, then 1 and 2, and finds the last row in place. at and where must be
// updated after each swap, because a displaced row is looked up again later.
void TExtStringGrid::MoveRowsIntoOrder(const std::vector<int>& order, int lo) {
    const auto n = order.size();
    std::vector<int> at(n), where(n);  // the row (by its offset before) at each place, and back
    std::iota(at.begin(), at.end(), 0);
    std::iota(where.begin(), where.end(), 0);
    for (std::size_t k = 0; k < n; ++k) {
        const int wanted = order[k];
        const auto from = static_cast<std::size_t>(where[static_cast<std::size_t>(wanted)]);
        if (from == k) continue;
        SwapRows(lo + static_cast<int>(k), lo + static_cast<int>(from));
        const int displaced = at[k];
        at[from] = displaced;
        where[static_cast<std::size_t>(displaced)] = static_cast<int>(from);
        at[k] = wanted;
        where[static_cast<std::size_t>(wanted)] = static_cast<int>(k);
    }
}

void TExtStringGrid::SortRows() {
    // A plain sort drops the index list, so SortRowsIndexed throws afterwards until indexes are
    // added again.
    sortIndexes_.Clear();
    const int target = sortSettings_.Direction == TSortDirection::sdDescending ? -1 : 1;
    // Fixed rows and footers stay out of the range: 10 rows with 1 fixed row and 1 footer sort
    // rows 1 to 8.
    RunSort(true, [&](int rows) { SortRowRange(false, FixedRows(), rows - FixedFooters() - 1, target); });
}

void TExtStringGrid::SortRowsIndexed() {
    // Checked before RunSort, so the grid is still untouched when this throws.
    if (sortIndexes_.Count() == 0) throw EExtGridError("No indexes specified for indexed sort");
    RunSort(true, [&](int rows) { SortRowRange(true, FixedRows(), rows - FixedFooters() - 1, 1); });
}

// Sorts the rows under each expanded node and leaves the node rows of the top level where they
// are. It passes false to RunSort, so OnRowUpdate is not raised.
void TExtStringGrid::SortNodeRows() {
    const int target = sortSettings_.Direction == TSortDirection::sdDescending ? -1 : 1;
    RunSort(false, [&](int rows) {
        for (int r = FixedRows(); r < rows - FixedFooters(); ++r) {
            int span = 0;
            // span counts the node row too, and at least two rows below it are needed. A node in
            // row 4 with span 4 sorts rows 5 to 7. The loop then steps on by one row, so nodes
            // among the rows just sorted get their turn at their new places.
            if (NodeRowExpanded(r, span) && span - 1 > 1) SortRowRange(false, r + 1, r + span - 1, target);
        }
    });
}

void TExtStringGrid::RestoreRowOrder() {
    // A list of another length does not describe the present rows, so the order is left as it is.
    if (static_cast<int>(homeIndexes_.size()) != RowCount()) return;
    const bool keepCol0 = sortSettings_.NormalCellsOnly && FixedCols() > 0;
    std::vector<std::pair<std::string, TObject*>> col0;
    if (keepCol0)
        for (int r = 0; r < RowCount(); ++r) col0.emplace_back(Cells(0, r), Objects(0, r));
    BeginUpdate();
    // The pivot function copies nothing and returns 0, as no spare rows are added here to hold a
    // pivot.
    GridSorter sorter(*this, 0, false, [](int) { return 0; });
    RestoreHomeOrder(homeIndexes_, sorter);
    for (std::size_t r = 0; r < col0.size(); ++r) {
        data_.Cells.SetText(0, static_cast<int>(r), col0[r].first);
        data_.Cells.SetObject(0, static_cast<int>(r), col0[r].second);
    }
    EndUpdate();
}

// Returns the first row from the fixed rows down whose plain text begins with prefix, or -1. Only
// the cell text is upper-cased, so prefix must already be in upper case. A text shorter than
// prefix cannot match.
int TExtStringGrid::FindPrefixInSortColumn(const std::string& prefix) {
    if (RowCount() <= 1) return -1;
    // Searches column 1 while the sort display is off, whatever Column says.
    const int col = sortSettings_.Show() ? sortSettings_.Column : 1;
    for (int r = FixedRows(); r < RowCount(); ++r) {
        std::string text = MarkupToPlainText(GetDisplayText(col, r)).substr(0, prefix.size());
        for (char& ch : text) ch = Upper1252(ch);
        if (text == prefix) return r;
    }
    return -1;
}

}  // namespace components
