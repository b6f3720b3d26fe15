// The cell stream: component images byte for byte, the carriers of cells, properties and graphics,
// full-grid streams, merged blocks cut by a paste, broken and hostile streams.

#include <gtest/gtest.h>

#include "ExtObj.h"
#include "cell_stream.h"
#include "hidden_rows.h"
#include "windowless_grid.h"

using namespace components;

namespace {

// A picture of the test: its file image is its bytes.
struct TestBitmap : TObject {
    // Takes any bytes, since the stream carries an image without looking into it here.
    explicit TestBitmap(std::string b) : bytes(std::move(b)) {}
    std::string bytes;
};

// Supplies what the cell stream asks of a grid beyond the model: turning bitmaps into bytes and
// back, and taking the progress. The 77 passed on is the ID that a written header carries.
struct TestGrid : TModelCellStreamGrid {
    TestGrid(TStringGridData& d, TCellModel& m, bool includeFixed = true) : TModelCellStreamGrid(d, m, 77, includeFixed) {}
    bool BitmapData(TObject* o, std::string& bmp) override {
        auto* b = dynamic_cast<TestBitmap*>(o);
        // An object of another kind is refused, and the output text stays as it was.
        if (!b) return false;
        bmp = b->bytes;
        return true;
    }
    // The new object belongs to the caller. The reader puts it into a graphic marked as created,
    // which then frees it.
    TObject* BitmapFromData(const std::string& bmp) override { return new TestBitmap(bmp); }
    std::vector<int> progress;
    bool HasFileProgress() const override { return true; }
    void FileProgress(int p) override { progress.push_back(p); }
};

// A complete grid without a window. Each member is bound to those above it, so their order must
// stay as it is.
struct Grid {
    TStringGridData data;
    TWindowlessCellHost host;
    TCellModel model{data, host};
    TestGrid stream;
    Grid(int cols, int rows, bool includeFixed = true) : stream(data, model, includeFixed) {
        data.Cols.SetCount(cols);
        data.Rows.SetCount(rows);
    }
    // The range is left, top, right, bottom, with the last column and row included.
    std::string Write(TGridRect r) {
        std::string s;
        WriteCellStream(stream, r, s);
        return s;
    }
};

// A short string: its length byte and its characters.
std::string SS(const std::string& s) { return static_cast<char>(s.size()) + s; }

std::string Hex(const std::string& s) {
    std::string out;
    char b[4];
    // The characters are taken as unsigned because a negative one would be widened and printed
    // with eight digits instead of two.
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    // Removes the blank behind the last byte. An empty text has none, and pop_back on it would be
    // undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// Writes a header by hand, so that a test can give counts that do not fit the cells that follow or
// any real grid.
std::string Header(int cols, int rows, bool full) {
    std::string s;
    TComponentImageWriter w(s);
    w.Begin("TGridPropIO");
    w.Integer("ColCount", cols);
    w.Integer("RowCount", rows);
    w.Boolean("FullGrid", full);
    w.Integer("ID", 1);
    w.End();
    return s;
}

// Writes a cell by hand at any position, negative ones included. HasProp is false, so no
// properties follow the text.
std::string CellImage(int col, int row, const std::string& text) {
    std::string s;
    TComponentImageWriter w(s);
    w.Begin("TGridCellIO");
    w.Integer("Col", col);
    w.Integer("Row", row);
    w.String("Cell", text);
    w.Boolean("HasProp", false);
    w.End();
    return s;
}

}  // namespace

TEST(CellStream, ImageOfOneCellIsTheFortyNineBytes) {
    Grid g(6, 8);
    g.data.Cells.SetText(2, 5, "ab");
    const std::string s = g.Write({2, 5, 2, 5});
    const std::string expected =
        "54 50 46 30 0B 54 47 72 69 64 43 65 6C 6C 49 4F 00 03 43 6F 6C 02 02 03 52 6F 77 02 05 04 43 65 6C 6C 06 02 "
        "61 62 07 48 61 73 50 72 6F 70 08 00 00";
    // The cell is the last image in the stream, behind the header. Without this check a shorter
    // stream would make the unsigned difference below wrap around.
    ASSERT_GE(s.size(), 49u);
    EXPECT_EQ(Hex(s.substr(s.size() - 49)), expected);

    Grid target(6, 8);
    // The cell was copied from (2, 5) and lands at (1, 1): the target position replaces that of
    // the first cell.
    const TCellStreamResult r = ReadCellStream(target.stream, 1, 1, s);
    EXPECT_EQ(target.data.Cells.Text(1, 1), "ab");
    EXPECT_EQ(r.Header.ColCount, 1);
    EXPECT_EQ(r.Header.RowCount, 1);
    EXPECT_EQ(r.Header.ID, 77);
    EXPECT_FALSE(r.Header.FullGrid);
    EXPECT_EQ(r.CellsPlaced, 1);
}

TEST(CellStream, IntegersStringsAndValuesTakeTheirTags) {
    struct Case {
        int64_t value;
        uint8_t tag;
        std::size_t payload;
    };
    // The values sit on both sides of each limit: 127 and -128 still fit one byte, 128 and -129
    // need two, and 32768 needs four.
    for (const Case& c : {Case{-128, 2, 1}, Case{127, 2, 1}, Case{128, 3, 2}, Case{-32768, 3, 2}, Case{32767, 3, 2},
                          Case{32768, 4, 4}, Case{-129, 3, 2}}) {
        std::string s;
        TComponentImageWriter w(s);
        w.Integer("V", c.value);
        // The name V takes two bytes, its length and its letter, so the tag is at index 2 and the
        // value begins at 3.
        EXPECT_EQ(static_cast<uint8_t>(s[2]), c.tag) << c.value;
        EXPECT_EQ(s.size(), 3 + c.payload) << c.value;
    }
    std::string s255, s256;
    TComponentImageWriter(s255).String("S", std::string(255, 'x'));
    // 255 characters are the most that a one-byte length can hold. One more takes another tag and
    // a length of four bytes, lowest first: 00 01 00 00 is 256.
    TComponentImageWriter(s256).String("S", std::string(256, 'x'));
    EXPECT_EQ(static_cast<uint8_t>(s255[2]), 6);
    EXPECT_EQ(static_cast<uint8_t>(s255[3]), 255);
    EXPECT_EQ(static_cast<uint8_t>(s256[2]), 12);
    // The length is given because the text contains zero bytes, and a plain literal would end at
    // the first.
    EXPECT_EQ(s256.substr(3, 4), std::string("\x00\x01\x00\x00", 4));

    std::string e;
    TComponentImageWriter(e).Extended("R", 1.0);
    EXPECT_EQ(Hex(e.substr(3)), "00 00 00 00 00 00 00 80 FF 3F");
    // The ten-byte form has more digits than a double, so each value has to come back exactly,
    // even 0.1, which has no exact binary form, and 0.0, which has no leading one bit.
    for (double v : {1.5, -2.25, 1e-300, 123456.789, 0.1, 0.0}) {
        uint8_t b[10];
        DoubleToExtended(v, b);
        EXPECT_EQ(ExtendedToDouble(b), v);
    }

    // Enumerations, sets and colours through a cell's properties.
    Grid g(4, 4);
    TCellProperties* p = g.model.GetCellProperties(1, 1);
    p->Alignment = TAlignment::taCenter;
    p->FontStyle = fsBold | fsUnderline;
    p->SetBrushColor(clWindow);
    // This colour has no name, so it is written as a four-byte number with the lowest byte first:
    // 56 34 12 00. The window colour above goes out by its name.
    p->FontColor = 0x123456;
    const std::string s = g.Write({1, 1, 1, 1});
    EXPECT_NE(s.find(SS("CellProperties.Alignment") + '\x07' + SS("taCenter")), std::string::npos);
    // A set is the list of its member names, closed by an empty name, that is, a single zero byte.
    EXPECT_NE(s.find(SS("CellProperties.FontStyle") + '\x0B' + SS("fsBold") + SS("fsUnderline") + '\0'),
              std::string::npos);
    EXPECT_NE(s.find(SS("CellProperties.BrushColor") + '\x07' + SS("clWindow")), std::string::npos);
    EXPECT_NE(s.find(SS("CellProperties.FontColor") + std::string("\x04\x56\x34\x12\x00", 5)), std::string::npos);
    EXPECT_EQ(ColorToIdent(clInfoBk).value_or(""), "clInfoBk");
    EXPECT_FALSE(ColorToIdent(0x123456).has_value());
    int cursor = 0;
    EXPECT_TRUE(IdentToCursor("crHourGlass", cursor));
    EXPECT_EQ(cursor, -11);
    EXPECT_EQ(CursorToIdent(-21).value_or(""), "crHandPoint");
}

TEST(CellStream, PropertiesAndABitmapGraphicTravelAndComeBack) {
    Grid g(5, 5);
    g.data.Cells.SetText(1, 1, "pic");
    TCellProperties* p = g.model.GetCellProperties(1, 1);
    p->SetBrushColor(clRed);
    p->SetBrushColorTo(clYellow);
    p->FontName = "Tahoma";
    p->FontSize = 11;
    p->ReadOnly = true;
    p->Editor = TEditorType::edFloat;
    p->SetVAlignment(TVAlignment::vtaBottom);
    p->SetWordWrap(true);
    p->NodeLevel = 3;
    p->BorderWidth = 2;
    TCellGraphic* gr = g.stream.CreateCellGraphic(1, 1);
    gr->CellType = TCellType::ctBitmap;
    gr->CellCreated = true;
    gr->CellHAlign = TCellHAlign::haRight;
    gr->CellValue = 2.5;
    gr->CellText = "hint";
    gr->CellErrFrom = -3;
    // The graphic owns this bitmap because CellCreated is set. That flag also decides whether the
    // graphic is written at all, as the next test shows.
    gr->GraphicObject = new TestBitmap("BM\x01\x02\x03");
    g.data.Cells.SetText(2, 2, "list");
    TCellGraphic* radio = g.stream.CreateCellGraphic(2, 2);
    radio->CellType = TCellType::ctRadio;
    radio->CellCreated = true;
    auto* captions = new TStringList;
    captions->Add("eins");
    // Longer than 255 characters, so this caption must use the long string form while the first
    // one uses the short form.
    captions->Add(std::string(300, 'z'));
    radio->GraphicObject = captions;
    const std::string s = g.Write({0, 0, 4, 4});

    Grid t(5, 5);
    ReadCellStream(t.stream, 0, 0, s);
    EXPECT_EQ(t.data.Cells.Text(1, 1), "pic");
    const TCellProperties* q = t.model.CellProperties(1, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->BrushColor(), clRed);
    EXPECT_EQ(q->BrushColorTo(), clYellow);
    EXPECT_EQ(q->FontName, "Tahoma");
    EXPECT_EQ(q->FontSize, 11);
    EXPECT_TRUE(q->ReadOnly);
    EXPECT_EQ(q->Editor, TEditorType::edFloat);
    EXPECT_EQ(q->VAlignment(), TVAlignment::vtaBottom);
    EXPECT_TRUE(q->WordWrap());
    EXPECT_EQ(q->NodeLevel, 3);
    EXPECT_EQ(q->BorderWidth, 2);
    const auto* tg = dynamic_cast<const TCellGraphic*>(q->GraphicObject);
    ASSERT_NE(tg, nullptr);
    EXPECT_EQ(tg->CellType, TCellType::ctBitmap);
    EXPECT_EQ(tg->CellHAlign, TCellHAlign::haRight);
    EXPECT_EQ(tg->CellValue, 2.5);
    EXPECT_EQ(tg->CellText, "hint");
    EXPECT_EQ(tg->CellErrFrom, -3);
    EXPECT_TRUE(tg->CellCreated);
    auto* bmp = dynamic_cast<TestBitmap*>(tg->GraphicObject);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->bytes, "BM\x01\x02\x03");
    const auto* rg = dynamic_cast<const TCellGraphic*>(t.model.GetCellGraphicObject(2, 2));
    ASSERT_NE(rg, nullptr);
    auto* list = dynamic_cast<TStringList*>(rg->GraphicObject);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Strings(1), std::string(300, 'z'));
    // A second stream through the same grid reads every member afresh.
    EXPECT_EQ(g.Write({0, 0, 4, 4}), s);
    // The last progress reported is the full 100.
    EXPECT_EQ(g.stream.progress.back(), 100);
}

TEST(CellStream, AGraphicTheGridDidNotCreateTravelsWithoutIt) {
    Grid g(4, 4);
    g.data.Cells.SetText(1, 1, "x");
    g.model.GetCellProperties(1, 1)->SetBrushColor(clLime);
    TCellGraphic* gr = g.stream.CreateCellGraphic(1, 1);
    gr->CellType = TCellType::ctBitmap;
    TestBitmap foreign("BMforeign");
    // Declared after the grid and so destroyed before it, which is why the pointer is cleared once
    // the stream has been written.
    gr->GraphicObject = &foreign;  // the application's, not the grid's
    const std::string s = g.Write({1, 1, 1, 1});
    gr->GraphicObject = nullptr;
    Grid t(4, 4);
    ReadCellStream(t.stream, 2, 2, s);
    EXPECT_EQ(t.data.Cells.Text(2, 2), "x");
    ASSERT_NE(t.model.CellProperties(2, 2), nullptr);
    EXPECT_EQ(t.model.CellProperties(2, 2)->BrushColor(), clLime);
    // The graphic is left out as a whole, not only its bitmap. The text and the properties of the
    // same cell still arrive.
    EXPECT_EQ(t.model.GetCellGraphicObject(2, 2), nullptr);
}

TEST(CellStream, ATruncatedStreamEndsWithTheReadErrorAndKeepsWhatCameBefore) {
    Grid g(5, 5);
    g.data.Cells.SetText(1, 1, "first");
    g.data.Cells.SetText(2, 1, "second");
    const std::string s = g.Write({1, 1, 2, 1});
    Grid t(5, 5);
    // The five missing bytes lie behind the text of the second cell, because HasProp and the end
    // marks follow it. The text could be read, but a cell is placed only once its image is
    // complete.
    EXPECT_THROW(ReadCellStream(t.stream, 1, 1, s.substr(0, s.size() - 5)), EStreamReadError);
    EXPECT_EQ(t.data.Cells.Text(1, 1), "first");
    EXPECT_EQ(t.data.Cells.Text(2, 1), "");
    // The signature must be TPF0; one differing character is enough for the read error.
    EXPECT_THROW(ReadCellStream(t.stream, 0, 0, "TPF1junk"), EStreamReadError);
    // Trailing bytes of a clipboard block: one byte more is ignored.
    Grid u(5, 5);
    ReadCellStream(u.stream, 1, 1, s + std::string(1, '\0'));
    EXPECT_EQ(u.data.Cells.Text(2, 1), "second");
}

TEST(CellStream, HostileStreamsAreReadSafely) {
    // A 4-byte length asking for more than the stream holds.
    std::string big = Header(1, 1, false);
    // The length claims 7FFFFFFF bytes while three follow. The literal is split before abc because
    // those letters would otherwise be read as part of the last hexadecimal escape.
    big += "TPF0" + SS("TGridCellIO") + SS("") + SS("Cell") + "\x0C\xFF\xFF\xFF\x7F" + "abc";
    Grid t(5, 5);
    EXPECT_THROW(ReadCellStream(t.stream, 0, 0, big), EStreamReadError);

    // Full-grid headers with counts no grid may have: nothing resized.
    for (auto [cols, rows] : {std::pair{-1, 5}, std::pair{5, -3}, std::pair{16385, 2}, std::pair{2, 1048577}}) {
        // Each pair has one bad count beside a harmless one, so both are checked on their own.
        // 16385 is 2^14 + 1 and 1048577 is 2^20 + 1.
        Grid h(5, 5);
        h.data.Cells.SetText(1, 1, "keep");
        // The header has to be refused before the grid is resized or emptied; the checks below
        // would fail if the counts were tested only while placing cells.
        EXPECT_THROW(ReadCellStream(h.stream, 0, 0, Header(cols, rows, true) + CellImage(0, 0, "x")), EStreamReadError);
        EXPECT_EQ(h.data.Cols.Count(), 5);
        EXPECT_EQ(h.data.Rows.Count(), 5);
        EXPECT_EQ(h.data.Cells.Text(1, 1), "keep");
    }

    // A cell before its stream's first cell lands at a negative position: read and dropped.
    Grid n(5, 5);
    // The first cell written, (3, 2), is the origin. The second is then at (1 - 3, 2 - 2) = (-2,
    // 0) and the third at (-8, -7), so only the first one is placed at target (0, 0).
    const std::string s = Header(2, 1, false) + CellImage(3, 2, "b") + CellImage(1, 2, "a") + CellImage(-5, -5, "neg");
    const TCellStreamResult r = ReadCellStream(n.stream, 0, 0, s);
    EXPECT_EQ(n.data.Cells.Text(0, 0), "b");
    EXPECT_EQ(r.CellsPlaced, 1);
    // Placed relative to the first written cell when the target leaves room.
    Grid m(5, 5);
    // With the target (3, 1) the second cell lands at (3 - 2, 1) = (1, 1). The third, at (-5, -6),
    // is still dropped.
    ReadCellStream(m.stream, 3, 1, s);
    EXPECT_EQ(m.data.Cells.Text(3, 1), "b");
    EXPECT_EQ(m.data.Cells.Text(1, 1), "a");
}

TEST(CellStream, FullGridStreamsPlaceEveryCellAtItsOwnPosition) {
    for (bool includeFixed : {true, false}) {
        Grid g(4, 3, includeFixed);
        g.data.Cols.SetSize(2, 90);
        g.data.Cells.SetText(0, 0, "h");
        g.data.Cells.SetText(1, 1, "a");
        g.data.Cells.SetText(3, 2, "z");
        const TGridRect all = includeFixed ? TGridRect{0, 0, 3, 2} : TGridRect{1, 1, 3, 2};
        const std::string s = g.Write(all);
        // A range counts as the full grid when it covers the cells that the grid includes, so
        // without the fixed cells the body alone is enough.
        EXPECT_TRUE(ReadCellStreamHeader(s).FullGrid) << includeFixed;

        Grid t(9, 9, includeFixed);
        t.data.Cells.SetText(5, 5, "old");
        ReadCellStream(t.stream, 2, 2, s);  // the selection's top-left: ignored for a full grid
        // Reading a full grid replaces the old contents, so texts outside the new size disappear
        // as well.
        EXPECT_EQ(t.data.Cells.Text(5, 5), "") << includeFixed;
        EXPECT_EQ(t.data.Cells.Text(1, 1), "a") << includeFixed;
        EXPECT_EQ(t.data.Cells.Text(3, 2), "z") << includeFixed;
        EXPECT_EQ(t.data.Cells.Text(0, 0), includeFixed ? "h" : "") << includeFixed;
        // The header counts the body only without the fixed cells; the grid grows to the cells.
        EXPECT_EQ(t.data.Cols.Count(), 4) << includeFixed;
        EXPECT_EQ(t.data.Rows.Count(), 3) << includeFixed;
        // Cells keep their positions but the column widths do not: without the fixed column the
        // width of column 2 arrives at column 1, counted from the first body column.
        EXPECT_EQ(t.data.Cols.Size(includeFixed ? 2 : 1), 90) << includeFixed;
    }
}

TEST(CellStream, TheCopyOfAGridWithHiddenColumnsReadsTheShownColumns) {
    // Real column 1 is hidden: the shown columns 0, 1, 2 are the real columns 0, 2, 3.
    struct HidingGrid : TestGrid {
        using TestGrid::TestGrid;
        TColumnVisibleMap visible = [] {
            TColumnVisibleMap m;
            m.fill(true);
            m[1] = false;
            return m;
        }();
        // The one place where shown columns are turned into real ones; the stream has to ask it
        // for texts as well as for properties.
        int RealCol(int col) const override { return DisplayToRealCol(visible, 1, col); }
    };
    TStringGridData data;
    TWindowlessCellHost host;
    TCellModel model{data, host};
    HidingGrid source(data, model);
    // The count covers the three shown columns only, while the store below holds texts for four
    // real ones.
    data.Cols.SetCount(3);
    data.Rows.SetCount(2);
    for (int c = 0; c < 4; ++c) data.Cells.SetText(c, 1, "real" + std::to_string(c));
    model.GetCellProperties(2, 1)->SetBrushColor(clRed);
    std::string s;
    // The range is given in shown columns, so 1 and 2 stand for the real columns 2 and 3.
    WriteCellStream(source, {1, 1, 2, 1}, s);

    Grid t(4, 2);
    ReadCellStream(t.stream, 0, 0, s);
    EXPECT_EQ(t.data.Cells.Text(0, 0), "real2");
    EXPECT_EQ(t.data.Cells.Text(1, 0), "real3");
    ASSERT_NE(t.model.CellProperties(0, 0), nullptr);
    EXPECT_EQ(t.model.CellProperties(0, 0)->BrushColor(), clRed);
    // The second cell has no record in the source, and none is made for it in the target.
    EXPECT_EQ(t.model.CellProperties(1, 0), nullptr);
}

TEST(CellStream, MergedBlocksCutByThePastedRangeAreMended) {
    Grid g(8, 8);
    g.data.Cells.SetText(1, 1, "block");
    g.model.MergeCellBlock(1, 1, 3, 2);  // columns 1-3, rows 1-2
    // Copy the right part only: covered cells without their base.
    Grid t(8, 8);
    // These cells point back to column 1, which is not part of the copy. Placed at column 0 they
    // would name column -1, so each becomes an unmerged cell with its new position as owner.
    ReadCellStream(t.stream, 0, 0, g.Write({2, 1, 3, 2}));
    for (int c = 0; c <= 1; ++c)
        for (int r = 0; r <= 1; ++r) {
            const TCellProperties* p = t.model.CellProperties(c, r);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->IsBaseCell);
            EXPECT_EQ(p->CellSpanX, -1);
            EXPECT_EQ(p->OwnerCol, c);
            EXPECT_EQ(p->OwnerRow, r);
            EXPECT_EQ(t.model.BaseCellOf(c, r), (TPoint{c, r}));
        }
    // The base and its first column only: the block is cut to the pasted block.
    Grid u(8, 8);
    // The base spans 2 further columns and 1 further row, but only one neighbour came along. The
    // spans are therefore cut to 1 and 0.
    ReadCellStream(u.stream, 4, 4, g.Write({1, 1, 2, 1}));
    const TCellProperties* base = u.model.CellProperties(4, 4);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->IsBaseCell);
    EXPECT_EQ(base->CellSpanX, 1);
    EXPECT_EQ(base->CellSpanY, 0);
    EXPECT_EQ(u.model.BaseCellOf(5, 4), (TPoint{4, 4}));
    EXPECT_EQ(u.model.GetDisplayText(5, 4), "block");
    // This cell was not pasted. With the old span of 2 the block would reach from column 4 to 6
    // and swallow it.
    EXPECT_EQ(u.model.BaseCellOf(6, 4), (TPoint{6, 4}));
    // The whole block keeps its shape.
    Grid w(8, 8);
    ReadCellStream(w.stream, 2, 3, g.Write({1, 1, 3, 2}));
    // The last cell of the block moves from (3, 2) to (4, 4) and its base from (1, 1) to (2, 3),
    // so the way back of 2 columns and 1 row still holds.
    EXPECT_EQ(w.model.BaseCellOf(4, 4), (TPoint{2, 3}));
    EXPECT_EQ(w.model.GetDisplayText(4, 4), "block");
}
