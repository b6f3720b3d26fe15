/*
 * Turns cell texts into tab-separated clipboard text and back, then continues a short pasted block
 * over a larger selection. On a copy, the range builder asks a callback for each cell's text, and
 * the cell builder quotes texts with line breaks so that they survive as one field. On a paste,
 * the text is cut into lines and fields, each field to be stored is unquoted and offered to the
 * target, and the counts returned describe the text's shape. The smart fill needs those counts and
 * reads the first cells back from the target, so it has to run after the paste. Nothing is kept
 * between calls; the grid is reached through the target alone.
 */
#include "clipboard_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ExtSpin.h"
#include "ExtUtil.h"
#include "grid_values.h"
#include "clock.h"
#include "regional.h"

namespace components {

namespace rg = platform::regional;

namespace {

// Encloses the text in quotes and doubles each quote inside, so a"b becomes "a""b".
// PastedFieldText undoes this form.
std::string QuoteDoubled(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::string ClipboardCellText(const std::string& storeText, const TClipboardCopyOptions& options,
                              const std::function<std::string()>& plainText,
                              const std::function<std::string()>& richPlainText) {
    std::string text = storeText;
    // Markup and rich text give way to their plain text first, so that a line break the plain text
    // holds is quoted like any other.
    if (!options.CopyHTMLTags && text.find("</") != std::string::npos) {
        // Without a callback the store text goes on unchanged.
        if (plainText) text = plainText();
    } else if (text.find("{\\") != std::string::npos) {
        if (richPlainText) text = richPlainText();
    }
    // A CR is what triggers quoting in both modes; a text that holds just an LF is returned
    // unquoted.
    if (options.LineBreaksAsVT && text.find('\r') != std::string::npos) {
        std::string vt;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                vt += '\x0B';
                // Steps over the LF of the pair, so CR LF gives one VT. A CR without an LF is
                // dropped, and an LF on its own is kept.
                ++i;
            } else if (text[i] != '\r') {
                vt += text[i];
            }
        }
        return QuoteDoubled(vt);
    }
    // The LFs stay as the line breaks inside the quotes. A CR left here would end the row when
    // PasteTextAt splits the text.
    if (text.find('\r') != std::string::npos) return QuoteDoubled(RemoveCRs(text));
    return text;
}

std::string ClipboardRangeText(const TGridRect& range, const std::function<bool(int row)>& rowCopied,
                               const std::function<bool(int col)>& colCopied,
                               const std::function<std::string(int col, int row)>& cellText) {
    std::string out;
    for (int r = range.Top; r <= range.Bottom; ++r) {
        // An unset predicate copies every row; the column predicate below works the same way.
        if (rowCopied && !rowCopied(r)) continue;
        // The separator depends on a flag and not on the column index, because the leading columns
        // of the range may be skipped.
        bool first = true;
        for (int c = range.Left; c <= range.Right; ++c) {
            if (colCopied && !colCopied(c)) continue;
            if (!first) out += '\t';
            first = false;
            out += cellText(c, r);
        }
        // The height of the range decides, not the number of rows copied: a range of three rows
        // with one copied still ends in CR LF, while a range of one row gets no line break.
        if (range.Top < range.Bottom) out += "\r\n";
    }
    return out;
}

std::string PastedFieldText(std::string field) {
    const bool hasLF = field.find('\n') != std::string::npos;
    const bool hasVT = field.find('\x0B') != std::string::npos;
    bool unwrapped = false;
    // The length test keeps a single quote character from counting as both the opening and the
    // closing quote.
    if ((hasLF || hasVT) && field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        const std::string inner = field.substr(1, field.size() - 2);
        bool doubled = true;
        // Walks the inner text pair by pair: a quote followed by another is skipped as a unit, and
        // one standing alone means that the outer quotes are not a wrapper.
        for (std::size_t i = 0; i < inner.size() && doubled; ++i) {
            if (inner[i] != '"') continue;
            if (i + 1 < inner.size() && inner[i + 1] == '"') ++i;
            else doubled = false;
        }
        if (doubled) {
            field = UndoubleChar('"', inner);
            unwrapped = true;
        }
    }
    // Reached with an LF when the quotes do not form a proper wrapper. A field that starts with a
    // quote and has no other loses that one; in "a"b LF c" the first goes, but the last stays
    // because another quote comes before it.
    if (!unwrapped && hasLF) {
        if (!field.empty() && field.front() == '"') field.erase(0, 1);
        const std::size_t q = field.find('"');
        if (q != std::string::npos && q + 1 == field.size()) field.erase(q);
    }
    // Comes last because the tests above look for the VT itself.
    VTabToLineBreaks(field);
    return field;
}

// Walks the text line by line and field by field. Fields that are refused or fall outside the grid
// are still counted, so the result tells how large the text was and not how many cells were
// written.
TPasteResult PasteTextAt(TPasteTarget& target, int col, int row, const std::string& rawText) {
    TPasteResult result;
    if (col < 0 || row < 0) return result;
    // The text ends at its first NUL; without one, find returns npos and the whole text is taken.
    const std::string text = rawText.substr(0, rawText.find('\0'));
    const bool hidden = target.HasHiddenColumns();
    int i = row;
    std::size_t pos = 0;
    bool anyBreak = false;
    for (;;) {
        const std::size_t cr = text.find('\r', pos);
        const bool last = cr == std::string::npos;
        const std::string line = text.substr(pos, last ? std::string::npos : cr - pos);
        std::size_t next = last ? text.size() : cr + 1;
        // CR LF is one line break, and so is a CR alone. An LF without a CR stays inside its
        // field.
        if (!last && next < text.size() && text[next] == '\n') ++next;
        // Marks the empty piece after a final line break. For "a TAB b CR LF" it makes Count 3,
        // while Fields is 2 and Rows is 1. An entirely empty text had no break, so it counts as
        // one field in one row.
        const bool remainderLine = last && line.empty() && anyBreak;
        target.PasteProgress(3, i);

        int j = col;
        int fields = 0;
        std::size_t fs = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', fs);
            const bool lastField = tab == std::string::npos;
            const std::string field = line.substr(fs, lastField ? std::string::npos : tab - fs);
            // An empty field at the very end of the text is never stored, so "a TAB" leaves the
            // cell to the right as it was although Fields is 2.
            const bool emptyRemainder = last && lastField && field.empty();
            const bool beyond = hidden ? j >= target.ColCount() : j > target.ColCount();
            if (!emptyRemainder && !beyond && i <= target.RowCount() && target.CanStore(j, i)) {
                std::string value = PastedFieldText(field);
                // The handler gets the value by reference, so what is stored is the text as the
                // handler left it.
                if (target.BeforePasteCell(j, i, value)) target.PasteCellText(j, i, value);
            }
            ++result.Count;
            ++fields;
            if (!remainderLine) {
                ++result.Fields;
                // Left above Right is the mark of a range not yet set. The first field fixes the
                // top-left corner; later lines start at the same column, so just the right and
                // bottom edges can move.
                if (result.Range.Left > result.Range.Right) result.Range = {col, row, j, i};
                result.Range.Right = std::max(result.Range.Right, j);
                result.Range.Bottom = std::max(result.Range.Bottom, i);
            }
            ++j;
            // j has already moved past the field, so it equals the number of columns needed so
            // far. Hidden columns rule out growth.
            if (target.ColCount() < j && target.AllowColGrow() && !hidden) target.SetColCount(j);
            if (lastField) break;
            fs = tab + 1;
        }
        if (!remainderLine) {
            ++result.Rows;
            result.Cols = std::max(result.Cols, fields);
        }
        if (last) break;
        anyBreak = true;
        ++i;
        // Adds one row at a time, and only while text remains. With 3 rows, pasting "a CR LF b CR
        // LF" at row 2 grows the grid to 4 rows; the final break adds none.
        if (i == target.RowLimit() && next < text.size() && target.AllowRowGrow()) target.SetRowCount(target.RowCount() + 1);
        pos = next;
    }
    return result;
}

// Rows are counted by line breaks, so a last line without one is not included: "a TAB b" gives 2
// columns and 0 rows. The column count is at least 1, even for an empty text.
void MeasureClipboardText(const std::string& rawText, int& cols, int& rows) {
    const std::string text = rawText.substr(0, rawText.find('\0'));
    cols = 0;
    rows = CharCount('\r', text);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t cr = text.find('\r', pos);
        const std::string line = text.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos);
        cols = std::max(cols, 1 + CharCount('\t', line));
        if (cr == std::string::npos) break;
        pos = cr + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

// ---- Smart fill ---------------------------------------------------------------------------------

namespace {

// Tests for the separator alone; whether the text really is a time is settled when it is parsed.
bool LooksLikeTime(const std::string& text) { return text.find(rg::TimeSeparator) != std::string::npos; }

// Strips blanks only; tabs and line breaks stay. A text of nothing but blanks becomes empty.
std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Without a date separator the whole text is read as a time. Otherwise the first blank divides
// date from time, and the two are added as days and a fraction of a day; a date alone keeps time
// 0.
bool ParseDateTimeText(const std::string& text, double& value) {
    const std::string t = Trim(text);
    if (t.find(rg::DateSeparator) == std::string::npos) return ParseTime(t, value);
    const std::size_t blank = t.find(' ');
    double date = 0;
    if (!ParseShortDate(t.substr(0, blank), date)) return false;
    double time = 0;
    if (blank != std::string::npos && !ParseTime(Trim(t.substr(blank + 1)), time)) return false;
    value = date + time;
    return true;
}

std::string FormatShortTime(double value) {
    long days = 0;
    long seconds = 0;
    platform::DateTimeParts(value, days, seconds);
    char buf[48];
    // Seconds are cut off, not rounded: 3599 seconds give 00 and 59. The day part is ignored.
    std::snprintf(buf, sizeof buf, "%02ld%c%02ld", seconds / 3600, rg::TimeSeparator, seconds / 60 % 60);
    return buf;
}

bool WholeInt32(const std::string& text, int64_t& value) {
    const std::string t = Trim(text);
    // strtoll reads an empty text as 0 with nothing left over, so it has to be refused here.
    if (t.empty()) return false;
    // strtoll reports overflow through errno but does not clear it on success, so an old value
    // would look like a failure.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // Anything left after the digits refuses the text, as in "12a". The caller's value is written
    // only on success.
    if (errno || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    value = v;
    return true;
}

bool ParseReal(const std::string& text, double& value) {
    std::string t = Trim(text);
    // strtod expects a point in the C locale, so the regional separator is replaced first.
    for (char& c : t)
        if (c == rg::DecimalSeparator) c = '.';
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // strtod also accepts words such as "inf" and "nan"; the finite test keeps them out of a
    // series.
    if (errno || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void Civil(double v, int& y, int& m, int& d) {
    unsigned um = 0;
    unsigned ud = 0;
    // Rounding down, not toward zero, keeps a negative value on its own day: -0.25 belongs to day
    // -1.
    platform::CivilFromDays(static_cast<long>(std::floor(v)), y, um, ud);
    m = static_cast<int>(um);
    d = static_cast<int>(ud);
}

int DaysIn(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table. February has 29 days in 2000 but 28
    // in 1900.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return kDays[m - 1];
}

// The next value of a date series; false when the stepped date does not exist.
bool StepSeries(double& v, int dy, int dm, int dd, double delta) {
    // When exactly one of year, month and day differs, the series steps by that part; otherwise it
    // steps by the plain distance. 15 January and 15 February step by months, 31 January and 28
    // February by 28 days, and two times on one day by their difference.
    const int nonZero = (dy != 0) + (dm != 0) + (dd != 0);
    if (nonZero != 1) {
        v += delta;
        return true;
    }
    if (dd != 0) {
        v += dd;
        return true;
    }
    // Written as a negated range test so that a NaN is refused too, before the value is cast to a
    // whole day.
    if (!(v > -693594.0 && v < 2958466.0)) return false;
    int y = 0, m = 0, d = 0;
    Civil(v, y, m, d);
    if (dy != 0) {
        y += dy;
    } else {
        // Two months differ by at most 11, so a single wrap is enough: November plus 3 is 14,
        // which becomes February of the next year.
        m += dm;
        if (m <= 0) {
            m += 12;
            --y;
        } else if (m > 12) {
            m -= 12;
            ++y;
        }
        if (m < 1 || m > 12) return false;
    }
    // A day that the new month lacks ends the series: 31 January stepped by one month finds no 31
    // February.
    if (y < 1 || y > 9999 || d > DaysIn(y, m)) return false;
    v = static_cast<double>(platform::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
    return true;
}

// Stores text at a selection cell: editable cells only, the event for all but the top-left one.
void FillCell(TPasteTarget& t, const TGridRect& sel, int c, int r, std::string text) {
    // Asked before the event, so no handler is called for a cell that cannot take the text.
    if (!t.CanStore(c, r)) return;
    if ((c != sel.Left || r != sel.Top) && !t.BeforePasteCell(c, r, text)) return;
    t.PasteCellText(c, r, text);
}

}  // namespace

// The kind returned names the branch taken. A series kind comes back even when a text failed to
// parse and the cells stayed as pasted.
TSmartFillKind SmartFill(TPasteTarget& t, const TGridRect& sel, const TPastedBlock& pasted) {
    // Widened before the multiplication so that a large selection does not overflow an int.
    const long long s = static_cast<long long>(sel.Bottom - sel.Top + 1) * (sel.Right - sel.Left + 1);
    const int m = pasted.Fields;
    if (m == s) return TSmartFillKind::sfExact;
    if (m == 1 && s > 1) {
        // Read back from the grid, so the fill repeats the value as stored, with any change a
        // paste handler made.
        const std::string v = t.CellText(sel.Left, sel.Top);
        for (int c = sel.Left; c <= sel.Right; ++c)
            for (int r = sel.Top; r <= sel.Bottom; ++r) {
                if (!t.CanStore(c, r)) continue;
                // A fresh copy for each cell keeps a handler's change to one cell from reaching
                // the next.
                std::string text = v;
                if ((c != sel.Left || r != sel.Top) && !t.BeforePasteCell(c, r, text)) continue;
                t.PasteCellText(c, r, text);
                t.AfterPasteCell(c, r);
            }
        t.PasteProgress(2, -1);
        return TSmartFillKind::sfOneValue;
    }
    const bool oneCol = sel.Left == sel.Right;
    const bool oneRow = sel.Top == sel.Bottom;
    // A series needs at least two values and a selection one cell wide or one cell high. That also
    // means one of the two loops in each fill below runs once, so v advances along a line.
    if (m < 2 || !(oneCol || oneRow)) {
        t.PasteProgress(2, -1);
        return TSmartFillKind::sfNoSeries;
    }
    const std::string a = t.CellText(sel.Left, sel.Top);
    const std::string b = oneCol && !oneRow ? t.CellText(sel.Left, sel.Top + 1) : t.CellText(sel.Left + 1, sel.Top);
    // Dates are tried before numbers, so two dates whose separator is also the decimal separator
    // do not become a float series.
    const bool dateA = LooksLikeDate(a) || LooksLikeTime(a);
    const bool dateB = LooksLikeDate(b) || LooksLikeTime(b);
    const bool decimal = a.find(rg::DecimalSeparator) != std::string::npos || b.find(rg::DecimalSeparator) != std::string::npos;

    if (dateA && dateB) {
        double d1 = 0, d2 = 0;
        if (!ParseDateTimeText(a, d1) || !ParseDateTimeText(b, d2)) return TSmartFillKind::sfDateSeries;
        int y1 = 0, m1 = 0, dd1 = 0, y2 = 0, m2 = 0, dd2 = 0;
        Civil(d1, y1, m1, dd1);
        Civil(d2, y2, m2, dd2);
        // The first text alone picks the format for the whole series.
        const bool asDate = a.find(rg::DateSeparator) != std::string::npos;
        double v = d1;
        for (int c = sel.Left; c <= sel.Right; ++c)
            for (int r = sel.Top; r <= sel.Bottom; ++r) {
                // The fill starts at the first cell, so the pasted cells are rewritten in the
                // series' format as well.
                FillCell(t, sel, c, r, asDate ? FormatShortDate(v) : FormatShortTime(v));
                if (!StepSeries(v, y2 - y1, m2 - m1, dd2 - dd1, d2 - d1)) return TSmartFillKind::sfDateSeries;
            }
        return TSmartFillKind::sfDateSeries;
    }
    int64_t ia = 0, ib = 0;
    if (!decimal && WholeInt32(a, ia) && WholeInt32(b, ib)) {
        // Both ends fit in 32 bits, so the difference is exact in 64, and the series may run on
        // past the 32-bit range. 10 and 20 over four cells give 10, 20, 30, 40.
        const int64_t delta = ib - ia;
        int64_t v = ia;
        for (int c = sel.Left; c <= sel.Right; ++c)
            for (int r = sel.Top; r <= sel.Bottom; ++r) {
                FillCell(t, sel, c, r, std::to_string(v));
                v += delta;
            }
        return TSmartFillKind::sfIntSeries;
    }
    if (!decimal) {
        if (oneCol) {
            // Each cell copies the one k rows back, which may have been filled a moment ago, so
            // the loop must run downward: A and B over five rows give A, B, A, B, A. The minimum
            // of 1 keeps a cell from copying itself.
            const int k = std::max(pasted.Rows, 1);
            for (int r = sel.Top + k; r <= sel.Bottom; ++r) FillCell(t, sel, sel.Left, r, t.CellText(sel.Left, r - k));
        } else {
            const int k = std::max(pasted.Cols, 1);
            for (int c = sel.Left + k; c <= sel.Right; ++c) FillCell(t, sel, c, sel.Top, t.CellText(c - k, sel.Top));
        }
        t.PasteProgress(2, -1);
        return TSmartFillKind::sfCopySeries;
    }
    double fa = 0, fb = 0;
    if (!ParseReal(a, fa) || !ParseReal(b, fb)) return TSmartFillKind::sfFloatSeries;
    const double delta = fb - fa;
    // The running value keeps its full precision; the float format affects just the text written.
    // 1.5 and 2 continue with 2.5.
    double v = fa;
    for (int c = sel.Left; c <= sel.Right; ++c)
        for (int r = sel.Top; r <= sel.Bottom; ++r) {
            FillCell(t, sel, c, r, FormatCellFloat(t.FloatFormat(), v));
            v += delta;
        }
    return TSmartFillKind::sfFloatSeries;
}

// ---- Merged selections and moves ---------------------------------------------------------------

TGridRect ExtendOverMergedCells(const TCellModel& model, const TGridRect& selection) {
    // The corners are tested on the selection as given, and min and max let the result only grow.
    TGridRect r = selection;
    if (model.InMergedBlock(selection.Left, selection.Top)) {
        const TPoint b = model.BaseCellOf(selection.Left, selection.Top);
        r.Left = std::min(r.Left, b.X);
        r.Top = std::min(r.Top, b.Y);
    }
    if (model.InMergedBlock(selection.Right, selection.Bottom)) {
        const TPoint b = model.BaseCellOf(selection.Right, selection.Bottom);
        const TPoint span = model.BlockSpan(selection.Right, selection.Bottom);
        // The span counts the cells beyond the base, so base column 2 with span 1 ends at column
        // 3.
        r.Right = std::max(r.Right, b.X + span.X);
        r.Bottom = std::max(r.Bottom, b.Y + span.Y);
    }
    return r;
}

TGridRect SourceAfterInsert(const TGridRect& source, int at, int inserted) {
    TGridRect r = source;
    if (inserted <= 0) return r;
    // For source rows 5 to 7 and two inserted rows: at 5 the source becomes 7 to 9, at 6 it
    // stretches to 5 to 9, and at 8 it stays.
    if (at <= source.Top) {
        r.Top += inserted;
        r.Bottom += inserted;
    } else if (at <= source.Bottom) {
        r.Bottom += inserted;
    }
    return r;
}

// An overlapping move must not erase what it has just written: source rows 1 to 3 dropped on rows
// 2 to 4 of the same columns clear row 1 alone.
std::vector<TPoint> CellsToClearAfterMove(const TGridRect& source, const TGridRect& dropped) {
    std::vector<TPoint> cells;
    for (int c = source.Left; c <= source.Right; ++c)
        for (int r = source.Top; r <= source.Bottom; ++r)
            if (!InGridRect(dropped, c, r)) cells.push_back({c, r});
    return cells;
}

}  // namespace components
