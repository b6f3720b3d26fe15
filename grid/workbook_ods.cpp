/*
 * Reads an OpenDocument spreadsheet from its unpacked archive: first the cells from content.xml,
 * then the active sheet from settings.xml. ParseXml drives a handler with start, text and end
 * events, and the handler's fields carry the state between them, so the events must come in
 * document order. A cell's start puts its typed value into a pending cell, its paragraphs collect
 * text, and its end copies the result into a row buffer once per repeated column. The row's end
 * then copies that buffer into the newest sheet once per repeated row.
 */
#include "workbook_readers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace components::workbook_io {

// ---- .ods ---------------------------------------------------------------------------------------

namespace {

struct OdsContentHandler : XmlHandler {
    TWorkbook& wb;
    // Counts stored cells across all sheets, repeats included, so the limit holds for the whole
    // workbook.
    std::size_t total = 0;
    bool tooBig = false;
    int row = 0;
    int col = 0;
    int rowRepeat = 1;
    int colRepeat = 1;
    bool inCell = false;
    int pDepth = 0;
    int paragraphs = 0;
    std::string text;
    TWorkbookCell pending;
    bool hasValue = false;
    // Cells of the current row; their Row stays 0 until the row's end, when the repeat count is
    // applied.
    std::vector<TWorkbookCell> rowCells;

    explicit OdsContentHandler(TWorkbook& w) : wb(w) {}

    static int Repeat(const Attributes& a, const char* key) {
        if (auto* v = Find(a, key)) {
            // Text that is no number converts to 0 and is raised to 1, so a cell or row moves the
            // position on by at least one.
            const long n = std::strtol(v->c_str(), nullptr, 10);
            return static_cast<int>(std::clamp<long>(n, 1, kMaxRows));
        }
        return 1;
    }

    void Start(std::string_view n, const Attributes& a) override {
        if (n == "table") {
            TWorkbookSheet s;
            if (auto* v = Find(a, "table:name")) s.Name = Utf8To1252(*v);
            wb.Sheets.push_back(std::move(s));
            row = 0;
        } else if (n == "table-row") {
            rowRepeat = Repeat(a, "table:number-rows-repeated");
            col = 0;
            rowCells.clear();
        } else if (n == "table-cell" || n == "covered-table-cell") {
            inCell = true;
            colRepeat = std::min(Repeat(a, "table:number-columns-repeated"), kMaxCols);
            text.clear();
            paragraphs = 0;
            hasValue = false;
            pending = TWorkbookCell();
            const std::string* type = Find(a, "office:value-type");
            // A cell without a value type stores nothing, yet its end still advances col, so the
            // cells after it keep their columns.
            if (!type) return;
            hasValue = true;
            if (*type == "float" || *type == "percentage" || *type == "currency") {
                const std::string* v = Find(a, "office:value");
                if (!v) {
                    hasValue = false;
                    return;
                }
                pending.Type = TWorkbookCell::Kind::wcNumber;
                pending.Number = std::strtod(v->c_str(), nullptr);
            } else if (*type == "date") {
                const std::string* v = Find(a, "office:date-value");
                if (!v || !ParseIsoDateTime(*v, pending.Number)) {
                    hasValue = false;
                    return;
                }
                // A whole day count alone does not make a date: "2024-03-01T00:00:00" is whole
                // too, but its 'T' makes it a date-time.
                pending.Type = pending.Number == std::floor(pending.Number) && v->find('T') == std::string::npos
                                   ? TWorkbookCell::Kind::wcDate
                                   : TWorkbookCell::Kind::wcDateTime;
            } else if (*type == "time") {
                const std::string* v = Find(a, "office:time-value");
                if (!v || !ParseTimeText(*v, pending.Number)) {
                    hasValue = false;
                    return;
                }
                pending.Type = TWorkbookCell::Kind::wcTime;
            } else if (*type == "boolean") {
                const std::string* v = Find(a, "office:boolean-value");
                pending.Type = TWorkbookCell::Kind::wcBoolean;
                // Anything but "true", a missing attribute included, reads as 0 and is still
                // stored.
                pending.Number = v && *v == "true" ? 1 : 0;
            } else {
                pending.Type = TWorkbookCell::Kind::wcText;
                if (const std::string* v = Find(a, "office:string-value")) {
                    pending.Text = *v;
                    pending.Number = 1;  // the attribute holds the text
                }
            }
        } else if (inCell && n == "p") {
            // The break goes between paragraphs, not before the first: "a" and "b" give "a\r\nb".
            // A paragraph nested in another adds none.
            if (paragraphs++ > 0 && pDepth == 0) text += "\r\n";
            ++pDepth;
        } else if (inCell && pDepth > 0 && n == "s") {
            int c = 1;
            if (auto* v = Find(a, "text:c")) c = std::clamp(std::atoi(v->c_str()), 1, 1000);
            text.append(static_cast<std::size_t>(c), ' ');
        } else if (inCell && pDepth > 0 && n == "tab") {
            text += '\t';
        } else if (inCell && pDepth > 0 && n == "line-break") {
            text += "\r\n";
        }
    }
    void Text(std::string_view t) override {
        // Text outside a paragraph, such as indentation between elements, is dropped.
        if (inCell && pDepth > 0) text += t;
    }
    void End(std::string_view n) override {
        if (n == "p" && pDepth > 0) {
            --pDepth;
        } else if (n == "table-cell" || n == "covered-table-cell") {
            inCell = false;
            if (hasValue && pending.Type == TWorkbookCell::Kind::wcText) {
                // The attribute's text wins over the paragraphs. Number served only as that mark
                // and is cleared before the cell is copied.
                pending.Text = Utf8To1252(pending.Number == 1 ? pending.Text : text);
                pending.Number = 0;
            }
            if (hasValue)
                for (int k = 0; k < colRepeat && col + k < kMaxCols; ++k) {
                    TWorkbookCell c = pending;
                    c.Col = col + k;
                    rowCells.push_back(std::move(c));
                }
            col += colRepeat;
        } else if (n == "table-row") {
            // Rows without values only move the row position, so a long repeated run of empty rows
            // costs no memory.
            if (!rowCells.empty() && !wb.Sheets.empty()) {
                for (int k = 0; k < rowRepeat && row + k < kMaxRows; ++k)
                    for (const TWorkbookCell& c : rowCells) {
                        if (++total > kMaxCells) {
                            tooBig = true;
                            // Leaves only this event; parsing runs on, and ReadOds rejects the
                            // workbook afterwards through tooBig.
                            return;
                        }
                        TWorkbookCell x = c;
                        x.Row = row + k;
                        wb.Sheets.back().Cells.push_back(std::move(x));
                    }
            }
            row += rowRepeat;
        }
    }
};

// Collects the text of the first ActiveTable item, piece by piece; once that item ends, done keeps
// later ones from adding to it.
struct OdsSettingsHandler : XmlHandler {
    std::string active;
    bool inActive = false;
    bool done = false;
    void Start(std::string_view n, const Attributes& a) override {
        if (n == "config-item" && !done) {
            auto* v = Find(a, "config:name");
            inActive = v && *v == "ActiveTable";
        }
    }
    void Text(std::string_view t) override {
        if (inActive) active += t;
    }
    void End(std::string_view n) override {
        if (n == "config-item" && inActive) {
            inActive = false;
            done = true;
        }
    }
};

}  // namespace

bool ReadOds(const Archive& zip, TWorkbook& wb) {
    std::string xml;
    if (!zip.Read("content.xml", xml)) return false;
    OdsContentHandler content(wb);
    ParseXml(xml, content);
    // The workbook already holds the sheets read so far when this returns false.
    if (content.tooBig) return false;
    if (zip.Read("settings.xml", xml)) {
        OdsSettingsHandler settings;
        ParseXml(xml, settings);
        const std::string name = Utf8To1252(settings.active);
        // Both names went through the same conversion, so they compare directly. Without a match
        // ActiveSheet stays as it was; among sheets of equal name the last wins.
        for (std::size_t i = 0; i < wb.Sheets.size(); ++i)
            if (!name.empty() && wb.Sheets[i].Name == name) wb.ActiveSheet = static_cast<int>(i);
    }
    return true;
}

}  // namespace components::workbook_io
