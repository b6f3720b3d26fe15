/*
 * Reads an .xlsx archive into the sheets and cells of a TWorkbook. ReadXlsx takes the parts out of
 * the zip and runs ParseXml over them, with one handler for each kind of part. Sheet list,
 * relationships, shared strings and styles come first, because a cell may hold just an index into
 * the strings or styles and is resolved as soon as its element ends. The sheet handlers share one
 * cell count, so the limit holds for the whole workbook. Malformed XML throws out of ParseXml and
 * is not caught here.
 */
#include "workbook_readers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace components::workbook_io {

// ---- .xlsx --------------------------------------------------------------------------------------

namespace {

// With the base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../a/b.xml"
// becomes "a/b.xml". A target with a leading slash counts from the archive root and just loses
// that slash.
std::string ResolvePart(const std::string& base, const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string path = base + target;
    // Fold "x/../" steps.
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string p;
    while (std::getline(ss, p, '/')) {
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
    }
    std::string out;
    for (const std::string& q : parts) out += (out.empty() ? "" : "/") + q;
    return out;
}

struct XlsxWorkbookHandler : XmlHandler {
    struct Sheet {
        std::string name, rid;
    };
    std::vector<Sheet> sheets;
    int activeTab = -1;
    void Start(std::string_view n, const Attributes& a) override {
        if (n == "sheet") {
            Sheet s;
            if (auto* v = Find(a, "name")) s.name = *v;
            // ParseXml leaves the prefix on attribute names and a document may choose its own, so
            // the id is found by its ending: "r:id" matches, "sheetId" does not.
            for (const auto& [k, v] : a)
                if (k.size() >= 3 && k.compare(k.size() - 3, 3, ":id") == 0) s.rid = v;
            sheets.push_back(s);
        } else if (n == "workbookView" && activeTab < 0) {
            // A view without the attribute selects the first sheet, and the 0 then shuts out later
            // views.
            activeTab = 0;
            if (auto* v = Find(a, "activeTab")) activeTab = std::atoi(v->c_str());
        }
    }
    void End(std::string_view) override {}
};

struct RelsHandler : XmlHandler {
    std::map<std::string, std::string> targets;
    void Start(std::string_view n, const Attributes& a) override {
        if (n != "Relationship") return;
        auto* id = Find(a, "Id");
        auto* t = Find(a, "Target");
        if (id && t) targets[*id] = *t;
    }
    void End(std::string_view) override {}
};

// Cells refer to these strings by position, so each si adds one entry, even an empty one. The t
// runs of a rich text are joined; text inside rPh is left out.
struct SharedStringsHandler : XmlHandler {
    std::vector<std::string> strings;
    std::string current;
    bool inT = false;
    int phonetic = 0;
    void Start(std::string_view n, const Attributes&) override {
        if (n == "si") current.clear();
        else if (n == "t") inT = true;
        else if (n == "rPh") ++phonetic;
    }
    void End(std::string_view n) override {
        if (n == "si") strings.push_back(Utf8To1252(current));
        else if (n == "t") inT = false;
        else if (n == "rPh") --phonetic;
    }
    void Text(std::string_view t) override {
        if (inT && phonetic == 0) current += t;
    }
};

struct StylesHandler : XmlHandler {
    std::map<int, DateKind> customFormats;
    std::vector<DateKind> xfKinds;
    bool inCellXfs = false;
    void Start(std::string_view n, const Attributes& a) override {
        if (n == "numFmt") {
            auto* id = Find(a, "numFmtId");
            auto* code = Find(a, "formatCode");
            if (id && code) customFormats[std::atoi(id->c_str())] = FormatCodeKind(*code);
        } else if (n == "cellXfs") {
            // xf elements also stand under cellStyleXfs; taking those in would shift the positions
            // that the s attribute of a cell refers to.
            inCellXfs = true;
        } else if (n == "xf" && inCellXfs) {
            int id = 0;
            if (auto* v = Find(a, "numFmtId")) id = std::atoi(v->c_str());
            // Resolved on the spot, so the numFmt elements must come before cellXfs. A custom code
            // wins over the built-in meaning of the same id.
            auto it = customFormats.find(id);
            xfKinds.push_back(it != customFormats.end() ? it->second : BuiltinFormatKind(id));
        }
    }
    void End(std::string_view n) override {
        if (n == "cellXfs") inCellXfs = false;
    }
};

// Strings, styles, sheet and total are held by reference and must outlive the handler.
struct XlsxSheetHandler : XmlHandler {
    const std::vector<std::string>& shared;
    const std::vector<DateKind>& xfKinds;
    TWorkbookSheet& sheet;
    std::size_t& total;
    int row = -1;
    int col = -1;
    std::string type;
    int style = 0;
    std::string value;
    std::string inlineText;
    bool inV = false;
    bool inT = false;
    bool inCell = false;
    bool haveV = false;
    bool haveInline = false;
    bool tooBig = false;

    XlsxSheetHandler(const std::vector<std::string>& s, const std::vector<DateKind>& x, TWorkbookSheet& sh, std::size_t& t)
        : shared(s), xfKinds(x), sheet(sh), total(t) {}

    void Start(std::string_view n, const Attributes& a) override {
        if (n == "row") {
            // Row "5" is stored as 4, and a row without a number follows the one before it.
            if (auto* r = Find(a, "r")) row = std::atoi(r->c_str()) - 1;
            else ++row;
            col = -1;
        } else if (n == "c") {
            inCell = true;
            int c = col + 1, r = row;
            // ParseCellRef writes its results only on success, so a missing or bad reference
            // leaves the cell right after the previous one: after C7 comes D7.
            if (auto* ref = Find(a, "r")) ParseCellRef(*ref, c, r);
            col = c;
            row = r;
            type.clear();
            if (auto* t = Find(a, "t")) type = *t;
            style = 0;
            if (auto* s = Find(a, "s")) style = std::atoi(s->c_str());
            value.clear();
            inlineText.clear();
            // These flags tell an empty element from a missing one: with type "str" an empty v
            // gives an empty text cell, no v gives no cell.
            haveV = haveInline = false;
        } else if (n == "v" && inCell) {
            inV = true;
            haveV = true;
        } else if (n == "t" && inCell) {
            inT = true;
            haveInline = true;
        }
    }
    void Text(std::string_view t) override {
        // Appended, since ParseXml delivers text in pieces when a comment or CDATA interrupts it.
        if (inV) value += t;
        else if (inT) inlineText += t;
    }
    void End(std::string_view n) override {
        if (n == "v") inV = false;
        else if (n == "t") inT = false;
        else if (n == "c") {
            inCell = false;
            Commit();
        }
    }
    void Commit() {
        if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols) return;
        TWorkbookCell cell;
        cell.Row = row;
        cell.Col = col;
        if (type == "inlineStr") {
            if (!haveInline) return;
            cell.Type = TWorkbookCell::Kind::wcText;
            cell.Text = Utf8To1252(inlineText);
        } else if (!haveV) {
            return;
        } else if (type == "s") {
            const long i = std::strtol(value.c_str(), nullptr, 10);
            // An index outside the table drops the cell; without a shared strings part the table
            // is empty.
            if (i < 0 || static_cast<std::size_t>(i) >= shared.size()) return;
            cell.Type = TWorkbookCell::Kind::wcText;
            cell.Text = shared[static_cast<std::size_t>(i)];
        } else if (type == "str") {
            cell.Type = TWorkbookCell::Kind::wcText;
            cell.Text = Utf8To1252(value);
        } else if (type == "b") {
            cell.Type = TWorkbookCell::Kind::wcBoolean;
            cell.Number = value == "1" ? 1 : 0;
        } else if (type == "e") {
            cell.Type = TWorkbookCell::Kind::wcError;
        } else if (type == "d") {
            if (!ParseIsoDateTime(value, cell.Number)) return;
            // A whole number such as 45000 is a date, 45000.5 a date with a time.
            cell.Type = cell.Number == std::floor(cell.Number) ? TWorkbookCell::Kind::wcDate : TWorkbookCell::Kind::wcDateTime;
        } else {
            char* end = nullptr;
            cell.Number = std::strtod(value.c_str(), &end);
            // Drops values that do not start with a number, and those like "1e999" that overflow
            // to infinity.
            if (end == value.c_str() || !std::isfinite(cell.Number)) return;
            const DateKind k = style >= 0 && static_cast<std::size_t>(style) < xfKinds.size()
                                   ? xfKinds[static_cast<std::size_t>(style)]
                                   : DateKind::None;
            cell.Type = NumberKind(k, cell.Number);
        }
        // Exactly kMaxCells cells fit. The parse runs on after the limit, but the count never
        // falls, so no later cell is stored either.
        if (++total > kMaxCells) {
            tooBig = true;
            return;
        }
        sheet.Cells.push_back(std::move(cell));
    }
};

}  // namespace

bool ReadXlsx(const Archive& zip, TWorkbook& wb) {
    std::string xml;
    if (!zip.Read("xl/workbook.xml", xml)) return false;
    XlsxWorkbookHandler book;
    ParseXml(xml, book);
    RelsHandler rels;
    // Relationships, strings and styles are optional: an absent part leaves its handler empty and
    // the lookups below fall back.
    if (zip.Read("xl/_rels/workbook.xml.rels", xml)) ParseXml(xml, rels);
    SharedStringsHandler strings;
    if (zip.Read("xl/sharedStrings.xml", xml)) ParseXml(xml, strings);
    StylesHandler styles;
    if (zip.Read("xl/styles.xml", xml)) ParseXml(xml, styles);
    std::size_t total = 0;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        TWorkbookSheet sheet;
        sheet.Name = Utf8To1252(book.sheets[i].name);
        std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        auto it = rels.targets.find(book.sheets[i].rid);
        if (it != rels.targets.end()) part = ResolvePart("xl/", it->second);
        // A sheet whose part is missing is still added, empty, so that positions keep matching
        // activeTab.
        if (zip.Read(part, xml)) {
            XlsxSheetHandler handler(strings.strings, styles.xfKinds, sheet, total);
            ParseXml(xml, handler);
            // On this return wb already holds the sheets read before, so a caller must not take it
            // for untouched.
            if (handler.tooBig) return false;
        }
        wb.Sheets.push_back(std::move(sheet));
    }
    if (book.activeTab >= 0 && book.activeTab < static_cast<int>(wb.Sheets.size())) wb.ActiveSheet = book.activeTab;
    return true;
}

}  // namespace components::workbook_io
