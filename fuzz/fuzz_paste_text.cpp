// The parse of pasted text and the smart fill that follows it.
//
// Input: a selection byte, then the pasted text. Invariants: every field stored lies from the
// target cell on and at most one column and one row beyond the grid's counts; the counts only
// grow; the count of fields covers the fields placed; the measure counts one row per CR; the smart
// fill over the selection writes inside the selection only.

#include <map>
#include <string>

#include "clipboard_text.h"
#include "fuzz_support.h"

using namespace components;

namespace {

struct Target : TPasteTarget {
    int cols = 6;
    int rows = 6;
    bool hidden = false;
    std::map<std::pair<int, int>, std::string> cells;
    TGridRect allowed{0, 0, 0, 0};
    bool checkFill = false;
    int ColCount() const override { return cols; }
    int RowCount() const override { return rows; }
    void SetColCount(int n) override {
        FUZZ_CHECK(n >= cols);
        cols = n;
    }
    void SetRowCount(int n) override {
        FUZZ_CHECK(n >= rows);
        rows = n;
    }
    bool HasHiddenColumns() const override { return hidden; }
    bool CanStore(int, int) override { return true; }
    void PasteCellText(int c, int r, const std::string& t) override {
        if (checkFill) {
            FUZZ_CHECK(c >= allowed.Left && c <= allowed.Right && r >= allowed.Top && r <= allowed.Bottom);
        } else {
            FUZZ_CHECK(c >= 1 && r >= 1 && c <= cols && r <= rows);
            if (hidden) FUZZ_CHECK(c < cols);
        }
        cells[{c, r}] = t;
    }
    std::string CellText(int c, int r) override {
        auto it = cells.find({c, r});
        return it == cells.end() ? "" : it->second;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const uint8_t sel = in.byte();
    const std::string text(in.rest());
    Target t;
    t.hidden = (sel & 0x80) != 0;
    const TPasteResult r = PasteTextAt(t, 1, 1, text);
    FUZZ_CHECK(r.Count >= r.Fields && r.Fields >= 0);
    FUZZ_CHECK(static_cast<int>(t.cells.size()) <= r.Count);
    int cols = 0, rows = 0;
    MeasureClipboardText(text, cols, rows);
    const std::string cut = text.substr(0, text.find('\0'));
    int crs = 0;
    for (char c : cut) crs += c == '\r';
    FUZZ_CHECK(rows == crs);
    const TGridRect selection{1, 1, 1 + (sel & 3), 1 + ((sel >> 2) & 7)};
    t.allowed = selection;
    t.checkFill = true;
    SmartFill(t, selection, {r.Fields, r.Rows, r.Cols});
    return 0;
}
