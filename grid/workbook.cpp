/*
 * Turns workbook bytes into grid contents. The leading bytes choose a reader for zip or OLE data,
 * the reader fills a TWorkbook, and an import lays the cells of one sheet into a grid as text. The
 * text, date and number-format helpers in workbook_io turn raw file values into day counts and
 * cell kinds, and the cell kind later decides how a number is printed. Sheet positions count from
 * 0 while addresses count from 1, so the import converts between them.
 */
#include "workbook.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExtEdit.h"
#include "ExtGrid.h"
#include "clock.h"
#include "codepages.h"
#include "file_names.h"
#include "text_file.h"
#include "workbook_readers.h"

namespace components {

namespace workbook_io {

// ---- Texts --------------------------------------------------------------------------------------

std::string Utf8To1252(std::string_view s) {
    // Decodes UTF-8 by hand into UTF-16 first. A byte that cannot start a character becomes U+FFFD
    // and uses up one byte, so i advances on malformed input too.
    std::u16string u;
    u.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) cp = b;
        else if ((b >> 5) == 0x6) n = 2, cp = b & 0x1F;
        else if ((b >> 4) == 0xE) n = 3, cp = b & 0x0F;
        else if ((b >> 3) == 0x1E) n = 4, cp = b & 0x07;
        else n = 1;
        if (n > 1) {
            // A sequence cut off by the end of the text gives a single U+FFFD for all the bytes
            // that remain.
            if (i + n > s.size()) {
                cp = 0xFFFD;
                n = s.size() - i;
            } else {
                for (std::size_t k = 1; k < n; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    // The offending byte is not consumed: n = k stops just before it, so it is
                    // decoded afresh. C3 41 gives U+FFFD and then "A".
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        n = k;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += n;
        // Beyond the 16-bit range a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            u += static_cast<char16_t>(0xD800 + (cp >> 10));
            u += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            u += static_cast<char16_t>(cp);
        }
    }
    return platform::Utf16ToWindows1252(u);
}

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm:ss[.fff]" as a day count.
bool ParseIsoDateTime(std::string_view s, double& value) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    double ss = 0;
    const std::string t(s);
    // The separator is matched but not counted. A plain date therefore yields 3, hours and minutes
    // yield 5 and seconds 6; a result of 4, an hour without minutes, is refused below. The value
    // is written only on success, and 12:00 adds 0.5 to the day count.
    const int n = std::sscanf(t.c_str(), "%d-%d-%d%*1[T ]%d:%d:%lf", &y, &m, &d, &hh, &mm, &ss);
    if (n != 3 && n < 5) return false;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    value = static_cast<double>(platform::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) +
            (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    return true;
}

// "hh:mm:ss" or the duration form "PT13H45M30S" (days "P1DT..." included) as a fraction of a day.
bool ParseTimeText(std::string_view s, double& value) {
    const std::string t(s);
    int hh = 0, mm = 0;
    double ss = 0;
    // The duration form adds up its parts: PT13H45M30S is 49530 seconds, or about 0.573 of a day,
    // and P1DT12H is 1.5. The result may exceed one day.
    if (!t.empty() && t[0] == 'P') {
        double days = 0, h = 0, mi = 0, sec = 0;
        bool time = false;
        double num = 0;
        bool haveNum = false;
        for (std::size_t i = 1; i < t.size(); ++i) {
            const char c = t[i];
            if (c == 'T') {
                time = true;
                continue;
            }
            if ((c >= '0' && c <= '9') || c == '.') {
                char* end = nullptr;
                num = std::strtod(t.c_str() + i, &end);
                i = static_cast<std::size_t>(end - t.c_str()) - 1;
                haveNum = true;
                continue;
            }
            // Each unit letter needs a number of its own before it. D counts only before the T and
            // H, M and S only after it, so a duration in months such as P1M is refused rather than
            // read as minutes.
            if (!haveNum) return false;
            if (c == 'D' && !time) days = num;
            else if (c == 'H' && time) h = num;
            else if (c == 'M' && time) mi = num;
            else if (c == 'S' && time) sec = num;
            else return false;
            haveNum = false;
        }
        value = days + (h * 3600 + mi * 60 + sec) / 86400.0;
        return true;
    }
    // Two fields are enough; without seconds ss keeps its 0.
    if (std::sscanf(t.c_str(), "%d:%d:%lf", &hh, &mm, &ss) < 2) return false;
    value = (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    return true;
}

// ---- Number formats -----------------------------------------------------------------------------

DateKind BuiltinFormatKind(int id) {
    // The ranges do not overlap and 22 lies in none of them, so the order of the tests does not
    // matter.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 50 && id <= 58)) return DateKind::Date;
    if (id == 22) return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return DateKind::Time;
    return DateKind::None;
}

// Tells from the letters of a format code whether its numbers are dates, times or both. Quoted
// text and the character after a backslash, "_" or "*" are literal or layout and must not count,
// or a "d" in a quoted word would make a date.
DateKind FormatCodeKind(std::string_view code) {
    bool date = false;
    bool time = false;
    bool inQuote = false;
    // Only the first section (positive numbers) tells.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        if (c == '"') {
            inQuote = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            // A bracket is skipped as a whole, so the "d" of [Red] does not make a date, while [h]
            // counts as elapsed time. An unclosed bracket ends the scan with what was found so
            // far.
            const std::size_t e = code.find(']', i);
            if (e == std::string_view::npos) break;
            const std::string_view inner = code.substr(i + 1, e - i - 1);
            if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 'M' ||
                                   inner[0] == 's' || inner[0] == 'S'))
                time = true;
            i = e;
        } else if (c == ';') {
            break;
        } else {
            // Setting bit 0x20 folds capitals to lower case. The letter m is ambiguous: after an
            // hour or second it is taken for minutes and changes nothing, otherwise for a month.
            // So "hh:mm" stays a time and "yyyy-mm" a date.
            const char l = static_cast<char>(c | 0x20);
            if (l == 'y' || l == 'd') date = true;
            else if (l == 'h' || l == 's') time = true;
            else if (l == 'm') date = date || !time;
        }
    }
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    if (time) return DateKind::Time;
    return DateKind::None;
}

// A value with a fraction under a date format, such as 45000.5, becomes wcDateTime, because wcDate
// prints the day alone and would lose the time.
TWorkbookCell::Kind NumberKind(DateKind k, double v) {
    switch (k) {
        case DateKind::Date: return v != std::floor(v) ? TWorkbookCell::Kind::wcDateTime : TWorkbookCell::Kind::wcDate;
        case DateKind::DateTime: return TWorkbookCell::Kind::wcDateTime;
        case DateKind::Time: return TWorkbookCell::Kind::wcTime;
        default: return TWorkbookCell::Kind::wcNumber;
    }
}

}  // namespace workbook_io

namespace {

using workbook_io::Archive;

// The test for xl/workbook.xml comes first, then the declared mimetype, then the mere presence of
// content.xml. The mimetype is compared as a prefix, so longer types that begin with it pass too.
// A standard exception from the archive or a reader becomes false, possibly with wb partly filled;
// the caller clears it.
bool ReadZipWorkbook(const std::string& bytes, TWorkbook& wb) {
    try {
        Archive zip(bytes);
        if (zip.Has("xl/workbook.xml")) return workbook_io::ReadXlsx(zip, wb);
        std::string mime;
        if (zip.Read("mimetype", mime) && mime.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0)
            return workbook_io::ReadOds(zip, wb);
        if (zip.Has("content.xml")) return workbook_io::ReadOds(zip, wb);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// The length is tested first because memcmp reads eight bytes regardless.
bool IsOle(const std::string& bytes) {
    static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

bool IsZip(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0; }

// The most that a workbook file may hold for an import.
constexpr std::size_t kWorkbookFileLimit = std::size_t{256} << 20;

}  // namespace

// Any failure leaves the workbook empty, since it is cleared before the file is read. The reader
// gets a limit of 256 MiB.
bool ReadWorkbookFile(const std::string& fileName, TWorkbook& workbook) {
    // Read as every file of the program is: no link of another user followed, a regular file only.
    workbook = TWorkbook();
    std::string bytes;
    if (platform::ReadFileBytes(fileName, bytes, kWorkbookFileLimit) != 0) return false;
    return ReadWorkbookBytes(bytes, workbook);
}

// The content alone selects the reader; a file name or extension plays no part. The workbook is
// cleared again after a failed read, so a caller does not see half a workbook.
bool ReadWorkbookBytes(const std::string& bytes, TWorkbook& workbook) {
    workbook = TWorkbook();
    if (IsZip(bytes)) {
        if (ReadZipWorkbook(bytes, workbook)) return true;
        workbook = TWorkbook();
        return false;
    }
    if (!IsOle(bytes)) return false;
    const bool ok = workbook_io::ReadXlsIsolated(bytes, workbook);
    if (!ok) workbook = TWorkbook();
    return ok;
}

// Returns false for a kind that has no text and leaves the text argument untouched. The two
// lambdas share buf, but each returns its own string, so a date and a time can be joined in one
// expression.
bool WorkbookCellText(const TWorkbookCell& cell, std::string& text) {
    using K = TWorkbookCell::Kind;
    char buf[64];
    auto date = [&](double v) {
        long days = 0, secs = 0;
        platform::DateTimeParts(v, days, secs);
        int y = 0;
        unsigned m = 0, d = 0;
        platform::CivilFromDays(days, y, m, d);
        std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", d, m, y);
        return std::string(buf);
    };
    auto time = [&](double v) {
        long days = 0, secs = 0;
        platform::DateTimeParts(v, days, secs);
        // The days are left out: 49530 seconds print as 13:45:30 whatever the day.
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
        return std::string(buf);
    };
    switch (cell.Type) {
        case K::wcNumber:
            // Whole numbers below 1e15 are exact in a double and print without exponent or
            // decimals. Negative zero is replaced by 0.0, which would otherwise print as "-0".
            if (std::fabs(cell.Number) < 1e15 && cell.Number == std::floor(cell.Number)) {
                std::snprintf(buf, sizeof buf, "%.0f", cell.Number == 0 ? 0.0 : cell.Number);
                text = buf;
            } else {
                text = FormatGeneral(cell.Number, 15);
            }
            return true;
        case K::wcText: text = cell.Text; return true;
        case K::wcBoolean: text = cell.Number != 0 ? "True" : "False"; return true;
        case K::wcDate: text = date(cell.Number); return true;
        case K::wcDateTime: text = date(cell.Number) + " " + time(cell.Number); return true;
        case K::wcTime: text = time(cell.Number); return true;
        default: return false;
    }
}

// ---- Addresses ----------------------------------------------------------------------------------

std::string ColumnLetters(int col) {
    std::string s;
    while (col > 0) {
        // There is no digit for zero, hence the col - 1: 28 gives B, then 1 gives A, making "AB",
        // and 702 makes "ZZ". Zero or less gives an empty string.
        const int r = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

// Reverses ColumnLetters in either letter case: "AB" is 1 * 26 + 2 = 28. Returns 0 for anything
// that is not a column. Six letters reach at most 321272406, while a seventh could overflow int.
int ColumnFromLetters(const std::string& letters) {
    if (letters.empty() || letters.size() > 6) return 0;
    int v = 0;
    for (char ch : letters) {
        const char c = static_cast<char>(ch & ~0x20);
        if (c < 'A' || c > 'Z') return 0;
        v = v * 26 + (c - 'A' + 1);
    }
    return v;
}

// Takes positions counted from 1 and shortens a single cell to the form "$B$3".
std::string RangeAddress(int col1, int row1, int col2, int row2) {
    std::string a = "$" + ColumnLetters(col1) + "$" + std::to_string(row1);
    if (col1 == col2 && row1 == row2) return a;
    return a + ":$" + ColumnLetters(col2) + "$" + std::to_string(row2);
}

namespace {

// Expects a part already without its leading "$", so the "$" still found separates column from
// row: "B$3" gives 3. Returns -1 for anything but one to nine digits, a length that fits an int.
int RowOf(const std::string& part) {
    const std::size_t d = part.find('$');
    const std::string digits = d == std::string::npos ? part : part.substr(d + 1);
    if (digits.empty() || digits.size() > 9) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::atoi(digits.c_str());
}

// An invalid column is 0 here, whereas RowOf reports an invalid row as -1.
int ColOf(const std::string& part) {
    const std::size_t d = part.find('$');
    return ColumnFromLetters(d == std::string::npos ? part : part.substr(0, d));
}

std::string StripDollar(std::string s) {
    if (!s.empty() && s[0] == '$') s.erase(0, 1);
    return s;
}

}  // namespace

// Results count from 1. "$B$2:$D$9" gives columns 2 to 4 and rows 2 to 9.
void ParseRangeAddress(const std::string& address, int& col1, int& row1, int& col2, int& row2) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos) {
        const std::string part = StripDollar(address);
        row1 = row2 = RowOf(part);
        if (part.find('$') == std::string::npos) {
            // A whole row or a cell written without "$".
            int c = 0, r = 0;
            // For "B3" RowOf has already given -1, which the cell reference now replaces with
            // column 2, row 3. For "7" the reference does not parse, so row 7 stands with columns
            // 1 to 256.
            if (workbook_io::ParseCellRef(part, c, r)) {
                col1 = col2 = c + 1;
                row1 = row2 = r + 1;
            } else {
                col1 = 1;
                col2 = 256;
            }
            return;
        }
        col1 = col2 = ColOf(part);
        return;
    }
    const std::string a = StripDollar(address.substr(0, colon));
    const std::string b = StripDollar(address.substr(colon + 1));
    row1 = RowOf(a);
    row2 = RowOf(b);
    // The first part alone decides whether the range means whole rows: "$2:$5" gives rows 2 to 5
    // over columns 1 to 256.
    if (a.find('$') == std::string::npos) {
        col1 = 1;
        col2 = 256;
        return;
    }
    col1 = ColOf(a);
    col2 = ColOf(b);
}

// The smallest rectangle around the stored cells; cells at (1, 2) and (3, 0), column first, give
// "$B$1:$D$3". A sheet without cells is answered early, as the starting extremes would otherwise
// go into the address.
std::string UsedRangeAddress(const TWorkbookSheet& sheet) {
    if (sheet.Cells.empty()) return "$A$1";
    int c1 = INT_MAX, r1 = INT_MAX, c2 = -1, r2 = -1;
    for (const TWorkbookCell& c : sheet.Cells) {
        c1 = std::min(c1, c.Col);
        r1 = std::min(r1, c.Row);
        c2 = std::max(c2, c.Col);
        r2 = std::max(r2, c.Row);
    }
    return RangeAddress(c1 + 1, r1 + 1, c2 + 1, r2 + 1);
}

// ---- Import -------------------------------------------------------------------------------------

void ImportExcelSheet(TImportGrid& grid, const std::string& fileName, const std::string& sheetName) {
    // Every way out must balance this call, so the catch block repeats the closing steps before it
    // rethrows.
    grid.BeginWaitCursor();
    try {
        TWorkbook wb;
        if (!ReadWorkbookFile(fileName, wb)) throw EExtGridError("Cannot open file " + fileName);
        int index = -1;
        if (!sheetName.empty()) {
            // The search does not stop at a match: of several sheets with the same name the last
            // one is taken.
            for (std::size_t i = 0; i < wb.Sheets.size(); ++i)
                if (wb.Sheets[i].Name == sheetName) index = static_cast<int>(i);
            if (index < 0) throw EExtGridError("Excel worksheet " + sheetName + " not found");
        } else {
            index = wb.ActiveSheet >= 0 ? wb.ActiveSheet : 0;
            if (wb.Sheets.empty()) throw EExtGridError("Cannot open file " + fileName);
        }
        const TWorkbookSheet& sheet = wb.Sheets[static_cast<std::size_t>(index)];
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        ParseRangeAddress(UsedRangeAddress(sheet), c1, r1, c2, r2);
        // Remembered before the resizing below, so that the same fixed counts can be set again
        // afterwards.
        const int fixedCols = grid.FixedCols();
        const int fixedRows = grid.FixedRows();
        if (c1 != -1 && r1 != -1 && c2 != -1 && r2 != -1) {
            grid.SetColCount(c2 - c1 + 1);
            grid.SetRowCount(r2 - r1 + 1);
        }
        int offC = 0, offR = 0;
        // Without the fixed cells the sheet goes right of and below them, so the grid grows by
        // their number. Five sheet columns and one fixed column make six, and the first sheet
        // column lands in grid column 1.
        if (!grid.IncludeFixedCells()) {
            offC = fixedCols;
            offR = fixedRows;
            grid.SetColCount(grid.ColCount() + offC);
            grid.SetRowCount(grid.RowCount() + offR);
            if (fixedCols < grid.ColCount()) grid.SetFixedCols(fixedCols);
            if (fixedRows < grid.RowCount()) grid.SetFixedRows(fixedRows);
        }
        // Read back from the grid, so the bounds test in the loop follows the size it really has.
        const int rows = grid.RowCount() - offR;
        const int cols = grid.ColCount() - offC;
        std::string text;
        for (const TWorkbookCell& cell : sheet.Cells) {
            // The cell position counts from 0 and r1, c1 from 1. With c1 = 2, a cell in column D
            // (Col 3) gets j = 3 and goes to grid column 2 + offC.
            const int i = cell.Row + 1 - r1 + 1;  // from 1
            const int j = cell.Col + 1 - c1 + 1;
            if (i < 1 || j < 1 || i > rows || j > cols) continue;
            // A cell without text leaves the grid cell as it was.
            if (!WorkbookCellText(cell, text)) continue;
            grid.SetRawCell(j - 1 + offC, i - 1 + offR, text);
        }
    } catch (...) {
        // The grid may already be resized or partly filled at this point and is not rolled back,
        // so it gets the same change notice and footer update as after a success.
        grid.EndWaitCursor();
        grid.CellsChanged({0, 0, grid.ColCount(), grid.RowCount()});
        grid.UpdateFooter();
        throw;
    }
    grid.EndWaitCursor();
    grid.CellsChanged({0, 0, grid.ColCount(), grid.RowCount()});
    grid.UpdateFooter();
}

}  // namespace components
