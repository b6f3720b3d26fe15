// The string grid's cell painting: appearance, alignment and extent, cell graphics, text and
// background, the layer order, rich-text cells, sort indicators and the soft border. Pixels are
// probed on a QImage; text is found by its ink.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include "ExtGrid.h"
#include "ExtUtil.h"
#include "component_errors.h"
#include "grid_test_support.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Paints a whole string grid into a memory image and checks the result by sampling pixels,
// counting a colour or boxing the ink of a cell. The fixture prepares a grid with no cell
// selected; a test changes settings, calls Paint, then reads the image through Middle, InkBox or
// its own loops. The image is a snapshot, so each change needs another Paint before it can be
// seen. Some tests skip the painting and call the grid's measuring, appearance or single-cell
// drawing methods directly. Expected sizes come from a canvas or font metrics with the grid's own
// font, so they follow the fonts of the machine.
struct ExtGridPaintTest : ::testing::Test {
    ExtGridPaintTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
        SetUpPaintGrid(*g, 5, 8, 400, 192);
        SelectNoCell(*g);
    }
    std::unique_ptr<TExtStringGrid> g;
    QImage image;

    // Magenta replaces the white ground, so a pixel the grid failed to cover stands out instead of
    // passing for window colour.
    void Paint() {
        image = WhiteImage(g->ClientWidth(), g->ClientHeight());
        image.fill(Qt::magenta);
        g->PaintTo(&image);
    }
    // Centred across the cell but only 3 pixels above its bottom, not at mid-height: for a cell
    // from (0, 0) to (80, 24) it samples (40, 21). Text or a graphic reaching that point would be
    // sampled in place of the background.
    QColor Middle(int col, int row) const {
        const TRect r = g->CellRect(col, row);
        return At(image, (r.Left + r.Right) / 2, r.Bottom - 3);
    }
    // The ink of a cell (no background colour): its box, empty when there is none.
    TRect InkBox(int col, int row, QRgb background) const {
        const TRect r = g->CellRect(col, row);
        // Starts inside out, so the first ink pixel sets all four sides. Right and Bottom end up
        // one past the last ink pixel, which makes Right - Left the width.
        TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        // The outermost pixel on each side is left out, so that lines drawn on the cell's edge
        // don't count as ink.
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1; x < r.Right - 1; ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == background || !IsInk(p)) continue;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        // Left never moved, so no ink was found; a zero box keeps widths at 0 instead of a huge
        // negative number.
        if (box.Left == INT32_MAX) return {0, 0, 0, 0};
        return box;
    }
    // TColor keeps red in the lowest byte: 0xFFD9B3 has red B3, green D9, blue FF. System colours
    // such as clBtnFace aren't plain RGB values and must go through ColorToRGB first.
    QColor Q(TColor c) const { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
    // The brush and draw state the appearance query gives a cell.
    struct TLook {
        TBrush Brush;
        TGridDrawState State = 0;
    };
    // Asks for the look directly, without painting, which is also how the tests reach the print
    // variant. Text colour, font and alignment are required by the call but dropped here.
    TLook Appearance(int col, int row, bool print) {
        TLook look;
        TFont font;
        TColor to = clNone;
        TAlignment h{};
        TVAlignment v{};
        uint8_t spare = 0;
        g->QueryCellAppearance(col, row, look.State, print, true, true, look.Brush, to, font, h, v, spare);
        return look;
    }
};

// Collects what painting reports instead of raising.
struct ErrorLog {
    ErrorLog() {
        SetComponentErrorReporter([this](const std::string& where, const std::string& message) {
            entries.push_back(where + ": " + message);
        });
    }
    // The reporter holds a pointer to this object, so it must be cleared before the object goes; a
    // later report would otherwise write to a dead vector.
    ~ErrorLog() { SetComponentErrorReporter(nullptr); }
    std::vector<std::string> entries;
};

// ---- appearance ----

TEST_F(ExtGridPaintTest, FixedCellsShowTheirRecordColourOrTheFixedColour) {
    g->GetCellProperties(2, 0)->SetBrushColor(clRed);
    EXPECT_EQ(Appearance(2, 0, false).Brush.Color, clRed);
    EXPECT_TRUE(Appearance(2, 0, false).State & gdFixed);
    EXPECT_EQ(Appearance(3, 0, false).Brush.Color, g->FixedColor());
    // An OnGetCellColor handler has the last word.
    g->OnGetCellColor = [](TExtStringGrid*, int row, int col, TGridDrawState, TBrush& b, TFont&) {
        if (row == 0 && col == 2) b.Color = clLime;
    };
    Paint();
    EXPECT_EQ(Middle(2, 0), Q(clLime));
    EXPECT_EQ(Middle(3, 0), Q(ColorToRGB(clBtnFace)));
    // The handler changed only the brush for that paint; the record's red is untouched and returns
    // once the handler is gone.
    g->OnGetCellColor = nullptr;
    Paint();
    EXPECT_EQ(Middle(2, 0), Q(clRed));
}

TEST_F(ExtGridPaintTest, BandsAlternateAndCellsKeepTheirOwnColour) {
    g->Bands().SetActive(true);
    g->Bands().SetPrimaryLength(2);
    g->Bands().SetSecondaryLength(1);
    g->Bands().SetPrimaryColor(clYellow);
    g->Bands().SetSecondaryColor(clAqua);
    g->GetCellProperties(3, 2)->SetBrushColor(clRed);
    Paint();
    // Two primary rows and one secondary row repeat every three rows, counted from the first row
    // under the header: rows 3 and 6 are aqua, and row 4 starts over with yellow.
    const std::vector<TColor> expected = {clYellow, clYellow, clAqua, clYellow, clYellow, clAqua};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(Middle(1, r), Q(expected[static_cast<std::size_t>(r - 1)])) << r;
    EXPECT_EQ(Middle(3, 2), Q(clRed));
    // Printing: bands only with Bands.Print; fixed cells keep their record colours.
    g->GetCellProperties(0, 1)->SetBrushColor(clLime);
    struct Case {
        bool print;
        int col, row;
        TColor colour;
    };
    // The same cell (1, 1) is yellow on screen and window coloured in print, since Bands.Print is
    // off; the fixed cell keeps its lime in print.
    for (const Case& c : std::vector<Case>{{false, 1, 1, clYellow}, {true, 1, 1, ColorToRGB(clWindow)},
                                           {true, 0, 1, clLime}}) {
        g->Bands().Print = false;
        EXPECT_EQ(ColorToRGB(Appearance(c.col, c.row, c.print).Brush.Color), ColorToRGB(c.colour)) << c.print << " " << c.col;
    }
    // Row 3 is the secondary row of the first group, so print now yields aqua there as the screen
    // does.
    g->Bands().Print = true;
    EXPECT_EQ(Appearance(1, 3, true).Brush.Color, clAqua);
}

TEST_F(ExtGridPaintTest, DisjunctSelections) {
    g->SetSelectionColor(clNavy);
    g->FocusCell(2, 3);
    // Cell selection: the current cell is painted unselected unless listed.
    g->MouseActions().DisjunctCellSelect = true;
    // A list entry packs the column into the low 16 bits and the row above them: column 1, row 5
    // is 1 + 5 * 65536 = 327681.
    g->SelectedCellList() = {(1 & 0xFFFF) | (5 << 16)};
    Paint();
    EXPECT_EQ(Middle(2, 3), Q(ColorToRGB(clWindow)));
    EXPECT_EQ(Middle(1, 5), Q(clNavy));
    g->SelectedCellList().push_back(2 | (3 << 16));
    Paint();
    EXPECT_EQ(Middle(2, 3), Q(clNavy));
    g->MouseActions().DisjunctCellSelect = false;
    // Row flags: a flagged row is selected, an entry beyond the list clear.
    g->MouseActions().DisjunctRowSelect = true;
    // The position in the list is the row number, so only row 2 is flagged. Row 6 lies past the
    // end of the list and must read as clear.
    g->RowSelectFlags() = {0, 0, 1};
    // ColCount and RowCount are one past the last cell, so this range covers no cell and the navy
    // seen below can come only from the flags.
    g->SetSelection({g->ColCount(), g->RowCount(), g->ColCount(), g->RowCount()});
    Paint();
    EXPECT_EQ(Middle(3, 2), Q(clNavy));
    EXPECT_EQ(Middle(3, 6), Q(ColorToRGB(clWindow)));
    EXPECT_TRUE(g->IsCellSelected(1, 2));
    // A fixed cell doesn't count as selected even when its row is flagged.
    EXPECT_FALSE(g->IsCellSelected(0, 2));
    g->MouseActions().DisjunctRowSelect = false;
    g->MouseActions().DisjunctColSelect = true;
    // Indexed by column this time: the fourth entry stands for column 3, so (3, 6) is painted navy
    // and its neighbour in column 2 isn't.
    g->ColSelectFlags() = {0, 0, 0, 1};
    Paint();
    EXPECT_EQ(Middle(3, 6), Q(clNavy));
    EXPECT_EQ(Middle(2, 6), Q(ColorToRGB(clWindow)));
}

TEST_F(ExtGridPaintTest, ThemeColoursWithoutATheme) {
    EXPECT_EQ(g->DetectThemeColorScheme(), 0);
    // With scheme 0 the adaptation still sets colours, from white to the button face for fixed
    // cells and from white to a light blue for the active cell.
    g->SetAutoThemeAdapt(true);
    EXPECT_EQ(g->FixedGradientFrom(), static_cast<TColor>(0xFFFFFF));
    EXPECT_EQ(g->FixedGradientTo(), clBtnFace);
    EXPECT_EQ(g->ActiveCellColor(), static_cast<TColor>(0xFFFFFF));
    EXPECT_EQ(g->ActiveCellColorTo(), static_cast<TColor>(0xFFD9B3));
}

// ---- alignment and extent ----

TEST_F(ExtGridPaintTest, AlignmentOfNumbersAndRecords) {
    g->SetAutoNumAlign(true);
    struct Case {
        const char* text;
        TAlignment expected;
    };
    // A sign and a decimal comma still make a number, so both go to the right, while plain text
    // stays at the left.
    for (const Case& c : std::vector<Case>{{"-12", TAlignment::taRightJustify},
                                           {"12,5", TAlignment::taRightJustify},
                                           {"abc", TAlignment::taLeftJustify}}) {
        g->SetCells(1, 1, c.text);
        TAlignment h{};
        TVAlignment v{};
        g->ResolveCellAlignment(1, 1, h, v);
        EXPECT_EQ(h, c.expected) << c.text;
    }
    g->SetCells(1, 1, "-12");
    // The text is still a number, but an alignment set in the cell's own record goes before the
    // automatic one.
    g->GetCellProperties(1, 1)->Alignment = TAlignment::taCenter;
    TAlignment h{};
    TVAlignment v{};
    g->ResolveCellAlignment(1, 1, h, v);
    EXPECT_EQ(h, TAlignment::taCenter);
    // Right-aligned numbers are painted at the right.
    g->SetCells(2, 1, "-12");
    Paint();
    const TRect ink = InkBox(2, 1, qRgb(255, 255, 255));
    const TRect cell = g->CellRect(2, 1);
    // The ink starts in the right half and ends before the horizontal offset, so the text is moved
    // over as a whole and keeps its margin.
    EXPECT_GT(ink.Left, cell.Left + (cell.Right - cell.Left) / 2);
    EXPECT_LE(ink.Right, cell.Right - g->XYOffsetX());
}

TEST_F(ExtGridPaintTest, TextExtents) {
    const QFontMetrics fm = Metrics(g->Font());
    const int mx = g->XYOffsetX(), my = g->XYOffsetY();
    g->SetMultilinecells(true);
    g->SetCells(1, 1, "eins\r\nzwei und drei");
    const TPoint two = g->GetCellTextExtent(1, 1, false);
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas cv(&scratch);
    cv.Font = g->Font();
    // Height is two lines plus the offset above and below; width is that of the longer line alone
    // plus the offset at both sides.
    EXPECT_EQ(two.Y, 2 * cv.TextHeight("gh") + 2 * my);
    EXPECT_EQ(two.X, cv.TextWidth("zwei und drei") + 2 * mx);
    // HTML on an unbounded width: wider than its narrow column.
    g->SetColWidths(2, 30);
    g->SetCells(2, 1, "<b>ein langer fetter Text</b>");
    const TPoint html = g->GetCellTextExtent(2, 1, false);
    // Far more than the 30 pixels of the column, and less than two lines high below: the text was
    // measured on one line and not wrapped to the column.
    EXPECT_GT(html.X, 30 + 40);
    EXPECT_LT(html.Y, 2 * cv.TextHeight("gh") + 2 * my + 2);
    // Rich text is laid out with its own sizes; a formula is measured through its hook's text.
    g->SetCells(4, 1, "big");
    // RTF gives font sizes in half points, so \fs60 means 30 points, and the cell must measure
    // larger than the plain "big" beside it.
    g->SetCells(4, 2, R"({\rtf1 \fs60 big})");
    g->SetCells(4, 3, "=big");
    EXPECT_GT(g->GetCellTextExtent(4, 2, false).Y, g->GetCellTextExtent(4, 1, false).Y + 10);
    EXPECT_GT(g->GetCellTextExtent(4, 2, false).X, g->GetCellTextExtent(4, 1, false).X);
    EXPECT_EQ(g->GetCellTextExtent(4, 3, false).X, cv.TextWidth("=big") + 2 * mx);
    // Rotated texts: 0 and 90 degrees.
    g->SetCells(3, 1, "gedreht");
    // Must be measured before the graphic is created, because afterwards the same call returns the
    // rotated extent.
    const TPoint upright = g->GetCellTextExtent(3, 1, false);
    TCellGraphic* rotated = g->CreateCellGraphic(3, 1);
    rotated->CellType = TCellType::ctRotated;
    rotated->CellAngle = 0;
    // Rotation adds 12 to each side and a quarter turn swaps them: an upright text of 50 x 20
    // gives 62 x 32 at 0 degrees and 32 x 62 at 90.
    EXPECT_EQ(g->GetCellTextExtent(3, 1, false), (TPoint{upright.X + 12, upright.Y + 12}));
    rotated->CellAngle = 90;
    EXPECT_EQ(g->GetCellTextExtent(3, 1, false), (TPoint{upright.Y + 12, upright.X + 12}));
    (void)fm;
}

TEST_F(ExtGridPaintTest, RotatedTextOrigin) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas cv(&scratch);
    cv.Font = g->Font();
    const std::string text = "Text";
    const int W = cv.TextWidth(text), H = cv.TextHeight(text);
    // A rectangle of 100 x 40 after the 2 pixels taken off each side.
    TRect r{10, 20, 114, 64};
    // The rectangle is also the result: Left and Top come back as the point where the text starts.
    // With the 2 pixels gone it spans 12 to 112 and 22 to 62, so a text 30 wide and 16 high starts
    // at 12 + 35 = 47 and 22 + 12 = 34.
    g->PlaceRotatedText(cv, r, 0, TAlignment::taCenter, TVAlignment::vtaCenter, text);
    EXPECT_EQ(r.Left, 12 + (100 - W) / 2);
    EXPECT_EQ(r.Top, 22 - (-40 + H) / 2);
    TRect q{10, 20, 114, 64};
    // Turned by 90 degrees and set to the bottom, the text starts at the lower edge, 64 - 2 = 62,
    // because it then runs upwards.
    g->PlaceRotatedText(cv, q, 90, TAlignment::taLeftJustify, TVAlignment::vtaBottom, text);
    EXPECT_EQ(q.Left, 12);
    EXPECT_EQ(q.Top, 62);
}

// ---- cell graphics ----

TEST_F(ExtGridPaintTest, CheckBoxesByStateStyleAndPermission) {
    g->ControlLook().SetControlStyle(TControlStyle::csClassic);
    TCellGraphic* data = g->CreateCellGraphic(1, 1);
    data->CellType = TCellType::ctDataCheckBox;
    TCellGraphic* data2 = g->CreateCellGraphic(1, 2);
    data2->CellType = TCellType::ctDataCheckBox;
    g->SetCells(1, 1, "Y");
    // "ja" is neither check text, so this box is drawn unchecked and has less ink than the one
    // holding "Y".
    g->SetCells(1, 2, "ja");
    auto ink = [&](int col, int row) {
        const TRect r = g->CellRect(col, row);
        return InkIn(image, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    };
    g->SetOptions(g->Options() | goEditing);
    Paint();
    const int checkedInk = ink(1, 1), uncheckedInk = ink(1, 2);
    EXPECT_GT(checkedInk, uncheckedInk);
    // A copy is needed because the next Paint replaces the image; the two full pictures are
    // compared further down.
    const QImage enabled = image.copy();
    // Without goEditing every box is drawn disabled, unless NoDisabledCheckRadioLook.
    g->SetOptions(g->Options() & ~goEditing);
    Paint();
    EXPECT_NE(image, enabled);
    // The whole image must equal the enabled one, so this switch removes the disabled look and
    // changes nothing else.
    g->ControlLook().SetNoDisabledCheckRadioLook(true);
    Paint();
    EXPECT_EQ(image, enabled);
    // csTheme draws nothing.
    g->ControlLook().SetControlStyle(TControlStyle::csTheme);
    Paint();
    EXPECT_EQ(ink(1, 1), 0);
    // The box lies where IsOnCheckBox finds it.
    g->ControlLook().SetControlStyle(TControlStyle::csBorland);
    g->MouseActions().PreciseCheckBoxCheck = true;
    Paint();
    const TRect r = g->CellRect(1, 1);
    // Compares drawing with hit testing: each pixel that isn't window colour is looked up with
    // IsOnCheckBox. Nearly all must fall inside, with fewer than 10 allowed outside.
    int inside = 0, outside = 0;
    // Inside the grid lines at the right and bottom.
    for (int y = r.Top; y < r.Bottom - 1; ++y)
        for (int x = r.Left; x < r.Right - 1; ++x) {
            if (At(image, x, y) == Q(ColorToRGB(clWindow))) continue;
            (g->IsOnCheckBox(1, 1, x, y) ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 50);
    EXPECT_LT(outside, 10);
}

TEST_F(ExtGridPaintTest, ProgressBarsNodesAndRadios) {
    ErrorLog log;
    // Progress 0 and 100.
    for (int value : {0, 100}) {
        TCellGraphic* bar = g->CreateCellGraphic(1, 1);
        bar->CellType = TCellType::ctProgress;
        bar->ProgressColor = clRed;
        bar->ProgressBackColor = clWhite;
        g->SetCells(1, 1, std::to_string(value));
        Paint();
        const TRect r = g->CellRect(1, 1);
        int red = 0;
        // Samples a single pixel row, leaving out 6 pixels at each end. In a cell 80 wide that is
        // 68 pixels, and more than 60 must be red at value 100.
        for (int x = r.Left + 6; x < r.Right - 6; ++x)
            if (At(image, x, r.Top + 5) == Q(clRed)) ++red;
        if (value == 0)
            EXPECT_EQ(red, 0);
        else
            EXPECT_GT(red, r.Right - r.Left - 20);
    }
    // A bar over a text that is no number paints empty and raises nothing.
    g->SetCells(1, 1, "abc");
    Paint();
    EXPECT_TRUE(log.entries.empty());
    // A glyph node with only one glyph is drawn as a box.
    g->SetCells(1, 3, "node");
    g->AddNode(3, 2);
    g->CellNode().SetNodeType(TNodeType::cnGlyph);
    g->CellNode().Color = clLime;
    QImage glyph(8, 8, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    // With the expand glyph alone, the node falls back to the box in its own colour, lime. Once
    // the contract glyph is set too, no lime may be left.
    g->CellNode().SetExpandGlyph(glyph);
    Paint();
    auto colourIn = [&](int row, QColor colour) {
        const TRect r = g->CellRect(0, row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (At(image, x, y) == colour) ++n;
        return n;
    };
    EXPECT_GT(colourIn(3, Q(clLime)), 20);
    g->CellNode().SetContractGlyph(glyph);
    Paint();
    EXPECT_EQ(colourIn(3, Q(clLime)), 0);
    // A radio group with ItemIndex -1 shows the item equal to the cell text as on.
    auto* items = new TStringList;
    for (const char* t : {"eins", "zwei", "drei"}) items->Add(t);
    // Paints the group with red as the control colour and counts red pixels, so a result above
    // zero means that some item is drawn as on.
    auto radioInk = [&](const std::string& text) {
        TCellGraphic* radio = g->CreateCellGraphic(2, 1);
        radio->CellType = TCellType::ctRadio;
        radio->GraphicObject = items;
        radio->CellIndex = -1;
        radio->CellBoolean = true;
        g->SetCells(2, 1, text);
        g->ControlLook().SetControlStyle(TControlStyle::csBorland);
        g->ControlLook().SetColor(clRed);
        Paint();
        const TRect r = g->CellRect(2, 1);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (At(image, x, y) == Q(clRed)) ++n;
        // The list is used again by the next call and deleted by the test, so the graphic must let
        // go of it each time.
        radio->GraphicObject = nullptr;
        return n;
    };
    // The three items stand side by side and need more room than the usual column gives.
    g->SetColWidths(2, 300);
    // No item equals "keins", so none is marked, and no item serves as a default.
    EXPECT_EQ(radioInk("keins"), 0);
    EXPECT_GT(radioInk("zwei"), 4);
    delete items;
}

TEST_F(ExtGridPaintTest, ImageIndexesOutsideTheListDrawNothing) {
    ErrorLog log;
    TImageList images(10, 10);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    images.Add(red);
    images.Add(red);
    g->SetGridImages(&images);
    auto redIn = [&](int col, int row) {
        const TRect r = g->CellRect(col, row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (At(image, x, y) == QColor(Qt::red)) ++n;
        return n;
    };
    struct Case {
        TCellType type;
        int index;
        std::string text;
        bool drawn;
    };
    // The list has two images, so only 0 and 1 are valid. A data image adds the number in the cell
    // to CellIndex: 0 + 1 is drawn, 0 + 2 and -1 + 0 fall outside, and "abc" counts as 0, which
    // leaves 1.
    for (const Case& c : std::vector<Case>{{TCellType::ctImageList, 1, "", true},
                                           {TCellType::ctImageList, -1, "", false},
                                           {TCellType::ctImageList, 2, "", false},
                                           {TCellType::ctDataImage, 0, "1", true},
                                           {TCellType::ctDataImage, 0, "2", false},
                                           {TCellType::ctDataImage, -1, "0", false},
                                           {TCellType::ctDataImage, 1, "abc", true}}) {
        TCellGraphic* graphic = g->CreateCellGraphic(1, 1);
        graphic->CellType = c.type;
        graphic->CellIndex = c.index;
        g->SetCells(1, 1, c.text);
        Paint();
        EXPECT_EQ(redIn(1, 1) > 0, c.drawn) << static_cast<int>(c.type) << " " << c.index << " " << c.text;
    }
    TCellGraphic* list = g->CreateCellGraphic(2, 1);
    list->CellType = TCellType::ctImages;
    list->CellBoolean = true;
    auto* indexes = new TIntList(2, 1);
    // Of the three entries only the last is valid. The bad ones are skipped without ending the
    // row, and exactly one 10 x 10 image, 100 red pixels, appears.
    for (int i : {-1, 5, 1}) indexes->AddValue(i);
    list->GraphicObject = indexes;
    Paint();
    EXPECT_EQ(redIn(2, 1), 100);
    list->GraphicObject = nullptr;
    delete indexes;
    // Indexes outside the list are an ordinary case: they draw nothing and report nothing either.
    EXPECT_TRUE(log.entries.empty());
    // The image list is local and is destroyed before the grid, so it has to be detached first.
    g->SetGridImages(nullptr);
}

// ---- text and background ----

TEST_F(ExtGridPaintTest, TextCases) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas cv(&scratch);
    cv.Font = g->Font();
    const QRgb white = qRgb(255, 255, 255);
    auto inkWidth = [&](int col, int row) {
        const TRect b = InkBox(col, row, white);
        return b.Right - b.Left;
    };
    // URL display without URLFull: the text after "://", underlined in the link colour.
    g->SetURLShow(true);
    g->SetURLColor(clRed);
    g->SetCells(1, 1, "http://ab.de");
    // The formula hook returns the display text.
    g->SetCells(2, 1, "=1+2");
    // A password cell shows its characters as password characters.
    g->SetCells(3, 1, "geheim");
    // Row comes before column here. Only one cell is named, so the other texts stay readable and
    // can still be measured.
    g->OnIsPasswordCell = [](TExtStringGrid*, int row, int col, bool& is) { is = row == 1 && col == 3; };
    // Without Multilinecells only the first line.
    g->SetWordWrap(false);
    g->SetCells(4, 1, "oben\r\nunten");
    Paint();
    // Ink is usually a little narrower than the advance width TextWidth returns, hence the
    // tolerance of 3 pixels in these comparisons.
    EXPECT_NEAR(inkWidth(1, 1), cv.TextWidth("ab.de"), 3);
    int red = 0;
    // Smoothed text blends into the ground, so the loop accepts any strong red instead of
    // comparing with the exact link colour.
    const TRect r1 = g->CellRect(1, 1);
    for (int y = r1.Top; y < r1.Bottom; ++y)
        for (int x = r1.Left; x < r1.Right; ++x)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80) ++red;
    EXPECT_GT(red, 20);
    EXPECT_NEAR(inkWidth(2, 1), cv.TextWidth("=1+2"), 3);
    // "geheim" has six letters, so the drawn width must match six password characters.
    EXPECT_NEAR(inkWidth(3, 1), cv.TextWidth("******"), 3);
    const TRect lines = InkBox(4, 1, white);
    // No more than one line high and as wide as "oben": the second line is dropped, not squeezed
    // in or joined to the first.
    EXPECT_LE(lines.Bottom - lines.Top, cv.TextHeight("gh"));
    EXPECT_NEAR(lines.Right - lines.Left, cv.TextWidth("oben"), 3);
}

TEST_F(ExtGridPaintTest, SortHeaderKeepsClearOfTheGlyph) {
    g->SortSettings().SetShow(true);
    g->SortSettings().Column = 2;
    // Longer than the column, so the text would run under the sort glyph if the header didn't stop
    // it earlier.
    g->SetCells(2, 0, "Eine sehr lange Spaltenüberschrift");
    Paint();
    const TRect r = g->CellRect(2, 0);
    // Looks for dark text pixels in the last 14 pixel columns of the header, the strip that
    // belongs to the glyph.
    int black = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Right - 14; x < r.Right; ++x)
            if (qGray(image.pixel(x, y)) < 60) ++black;
    EXPECT_EQ(black, 0);
    // The glyph itself (white and grey lines) stands there.
    int grey = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Right - 14; x < r.Right; ++x)
            if (image.pixel(x, y) == qRgb(128, 128, 128)) ++grey;
    EXPECT_GT(grey, 3);
}

TEST_F(ExtGridPaintTest, BackgroundPictureOnlyWithoutAnOwnColour) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    g->BackGround().SetBitmap(picture);
    // A colour of its own hides the picture in this cell, while its neighbour without one shows
    // the red.
    g->GetCellProperties(1, 1)->SetBrushColor(clLime);
    Paint();
    EXPECT_EQ(Middle(1, 1), Q(clLime));
    EXPECT_EQ(Middle(2, 1), QColor(Qt::red));
    EXPECT_NE(Middle(0, 1), QColor(Qt::red));  // bcNormal: not in fixed cells
}

// ---- layer order ----

TEST_F(ExtGridPaintTest, BordersAndTheDrawCellRectangle) {
    g->SetOptions(g->Options() | goVertLine | goHorzLine);
    g->OnGetCellBorder = [](TExtStringGrid*, int row, int col, TPen& pen, TCellBorders& borders) {
        if (row == 2 && col == 2) {
            pen.Width = 3;
            pen.Color = clRed;
            // All four sides are asked for, each drawn 3 pixels wide.
            borders = cbTop | cbLeft | cbRight | cbBottom;
        }
    };
    TRect handed{};
    // This event passes column before row, unlike OnGetCellBorder above. The rectangle is kept for
    // one cell only, because the handler runs for the others as well.
    g->OnDrawCell = [&](TExtStringGrid*, int col, int row, TRect rect, TGridDrawState) {
        if (col == 1 && row == 1) handed = rect;
    };
    Paint();
    const TRect r = g->CellRect(2, 2);
    const int midY = (r.Top + r.Bottom) / 2, midX = (r.Left + r.Right) / 2;
    // The border lies inside the cell: two pixels in is red, while the very edge is not.
    EXPECT_EQ(At(image, r.Left + 2, midY), QColor(Qt::red));
    EXPECT_NE(At(image, r.Left, midY), QColor(Qt::red));
    EXPECT_EQ(At(image, r.Right - 3, midY), QColor(Qt::red));
    EXPECT_EQ(At(image, midX, r.Top + 2), QColor(Qt::red));
    EXPECT_EQ(At(image, midX, r.Bottom - 3), QColor(Qt::red));
    const TRect c = g->CellRect(1, 1);
    const int w = g->GridLineWidth();
    // The handler's rectangle starts one pixel in at the left and top and stops short of the grid
    // lines at the right and bottom.
    EXPECT_EQ(handed, (TRect{c.Left + 1, c.Top + 1, c.Right - w, c.Bottom - w}));
}

TEST_F(ExtGridPaintTest, LooksOfFixedCells) {
    struct Case {
        TGridLook look;
        bool flat;
        int x, y;  // offset from the cell's top-left (negative: from the bottom-right)
        QColor colour;
    };
    const QColor face = Q(ColorToRGB(clBtnFace));
    for (const Case& c : std::vector<Case>{{TGridLook::glListView, false, 5, 5, face},
                                           {TGridLook::glClassic, false, -1, 5, QColor(Qt::black)},
                                           {TGridLook::glXP, false, 5, 2, QColor(Qt::white)},
                                           {TGridLook::glXP, true, 5, 5, face}}) {
        g->SetLook(c.look);
        g->SetFlat(c.flat);
        Paint();
        const TRect r = g->CellRect(2, 0);
        // A negative offset counts back from the far edge, so -1 means r.Right - 1, the last pixel
        // column of the cell.
        const int x = c.x >= 0 ? r.Left + c.x : r.Right + c.x;
        const int y = c.y >= 0 ? r.Top + c.y : r.Bottom + c.y;
        EXPECT_EQ(At(image, x, y), c.colour) << static_cast<int>(c.look) << " " << c.flat;
    }
}

TEST_F(ExtGridPaintTest, APaintThatRaisesReportsAndPaintsTheOtherCells) {
    ErrorLog log;
    g->OnGetCellColor = [](TExtStringGrid*, int row, int col, TGridDrawState, TBrush& b, TFont&) {
        // The exception must not leave PaintTo. It ends up in the log, and the lime expected in
        // row 3 shows that cells after the failing one are still painted.
        if (row == 2 && col == 2) throw EExtGridError("colour failed");
        if (row == 3) b.Color = clLime;
    };
    Paint();
    EXPECT_FALSE(log.entries.empty());
    EXPECT_EQ(Middle(3, 3), Q(clLime));
    // The failing cell must not leave the update count raised, or the grid would stay locked after
    // the paint.
    EXPECT_EQ(g->UpdateCount(), 0);
}

// ---- grid painting ----

TEST_F(ExtGridPaintTest, SoftBorderOnlyForTheSoftLooks) {
    g->SetBorderStyle(TBorderStyle::bsSingle);
    struct Case {
        TGridLook look;
        bool flat;
        bool border;
    };
    // The border needs both a soft look and Flat off: glXP has it only when it isn't flat.
    for (const Case& c : std::vector<Case>{{TGridLook::glStandard, false, false},
                                           {TGridLook::glXP, true, false},
                                           {TGridLook::glXP, false, true},
                                           {TGridLook::glSoft, false, true}}) {
        g->SetLook(c.look);
        g->SetFlat(c.flat);
        EXPECT_EQ(g->HasSoftBorder(), c.border);
        // Sized by the whole widget and not by the client area, because the border belongs to the
        // frame around the cells.
        QImage frame = WhiteImage(g->width(), g->height());
        frame.fill(Qt::white);
        {
            // The inner block ends the canvas before the image is read, so the drawing is finished
            // by then.
            TCanvas cv(&frame);
            g->DrawSoftBorder(cv);
        }
        EXPECT_EQ(At(frame, 1, 10) == QColor(128, 128, 128), c.border) << static_cast<int>(c.look);
        // On the widget, the border lies on its frame.
        const QImage shot = g->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(1, 10)) == QColor(128, 128, 128), c.border) << static_cast<int>(c.look);
    }
}

TEST_F(ExtGridPaintTest, RichTextCellAt600DpiKeepsItsMargins) {
    g->SetCells(1, 1, R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}}\f0\fs20 Rich {\b fett}})");
    QImage page(600, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    // Qt stores the resolution in dots per metre: 600 / 0.0254 is about 23622, and adding 0.5
    // rounds instead of cutting off.
    page.setDotsPerMeterX(static_cast<int>(600 / 0.0254 + 0.5));
    page.setDotsPerMeterY(static_cast<int>(600 / 0.0254 + 0.5));
    const TRect cell{100, 50, 500, 250};
    {
        TCanvas cv(&page);
        // The margins below only make sense at 600 dots per inch, so the test stops here if the
        // canvas reports something else.
        ASSERT_EQ(cv.PixelsPerInchX(), 600);
        cv.Font = g->Font();
        g->DrawRichTextCell(1, 1, cell, cv);
    }
    int left = INT32_MAX, top = INT32_MAX;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsInk(page.pixel(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    ASSERT_NE(left, INT32_MAX);
    // Margins are screen pixels scaled to the device: 2 pixels at 96 per inch are 12.5 dots at
    // 600. The upper limit below makes sure the text isn't pushed much further in.
    EXPECT_GE(left, cell.Left + 12);
    EXPECT_GE(top, cell.Top + 12);
    EXPECT_LT(left, cell.Left + 12 + 10);
    // Margins follow XYOffset.
    g->SetXYOffset({8, 8});
    // The page still shows the first drawing, whose ink lies further left and would spoil the
    // search for the new left edge.
    page.fill(Qt::white);
    {
        TCanvas cv(&page);
        cv.Font = g->Font();
        g->DrawRichTextCell(1, 1, cell, cv);
    }
    int left8 = INT32_MAX;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsInk(page.pixel(x, y))) left8 = std::min(left8, x);
    // The same scaling with an offset of 8: 8 * 600 / 96 = 50 dots.
    EXPECT_GE(left8, cell.Left + 50);
    g->SetXYOffset({2, 2});
    // A text the reader cannot read is drawn as its characters.
    g->SetCells(1, 2, "{\\rtf1 kaputt");
    QImage screen = WhiteImage(200, 40);
    {
        TCanvas cv(&screen);
        cv.Font = g->Font();
        g->DrawRichTextCell(1, 2, {0, 0, 200, 40}, cv);
    }
    EXPECT_GT(InkIn(screen, 0, 0, 200, 40), 20);
}

TEST_F(ExtGridPaintTest, SortIndicators) {
    // Draws one indicator on a fresh white image, so pixel counts from one call can't leak into
    // the next.
    auto draw = [&](int col) {
        QImage canvasImage = WhiteImage(40, 40);
        {
            TCanvas cv(&canvasImage);
            cv.Font = g->Font();
            g->DrawSortIndicator(cv, col, 20, 20);
        }
        return canvasImage;
    };
    auto count = [](const QImage& im, QColor c) {
        int n = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                if (QColor(im.pixel(x, y)) == c) ++n;
        return n;
    };
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // One corner pixel differs: it names the transparent colour. Drawn transparent, the 64 pixels
    // give 63 red ones and no blue.
    red.setPixel(0, 0, qRgb(0, 0, 255));
    // Only UpGlyph set: the line triangle.
    g->SortSettings().SetUpGlyph(red);
    QImage im = draw(1);
    EXPECT_EQ(count(im, Qt::red), 0);
    EXPECT_GT(count(im, QColor(128, 128, 128)), 3);
    // Both glyphs: the glyph, drawn transparent.
    g->SortSettings().SetDownGlyph(red);
    im = draw(1);
    EXPECT_EQ(count(im, Qt::red), 63);
    EXPECT_EQ(count(im, Qt::blue), 0);
    // Index numbers; no indicator for a column outside the index.
    g->SortSettings().IndexShow = true;
    // Once the index is in use, only its columns, 2 and 3, get an indicator. For column 1 all 1600
    // pixels must stay white.
    g->SortIndexes().AddSortColumn(2, true);
    g->SortIndexes().AddSortColumn(3, false);
    EXPECT_EQ(count(draw(1), Qt::white), 40 * 40);
    im = draw(3);
    EXPECT_GT(count(im, Q(clYellow)), 20);
    EXPECT_GT(InkIn(im, 17, 15, 24, 23), 3);
}

TEST_F(ExtGridPaintTest, FrameAroundTheEditedCell) {
    // Grid lines lie at the right and bottom of a cell, so red on the left and top edge of the
    // edited cell comes from the frame around it.
    g->SetGridLineColor(clRed);
    g->SetOptions(g->Options() | goHorzLine | goVertLine);
    g->FocusCell(2, 3);
    g->SetEditing(true);
    int after = 0;
    // Counts the calls, as the event has to fire once for the whole paint and not once per cell.
    g->AfterPaintEvent = [&](TExtStringGrid*) { ++after; };
    Paint();
    const TRect r = g->CellRect(2, 3);
    EXPECT_EQ(At(image, r.Left, (r.Top + r.Bottom) / 2), QColor(Qt::red));
    EXPECT_EQ(At(image, (r.Left + r.Right) / 2, r.Top), QColor(Qt::red));
    EXPECT_EQ(after, 1);
}

TEST_F(ExtGridPaintTest, FocusRectangleUnlessHiddenOrRowSelect) {
    g->show();
    g->activateWindow();
    g->setFocus();
    // Focus arrives through events, so they have to be handled before hasFocus can answer.
    QApplication::processEvents();
    // Some platforms never give a window the focus. The rectangle can't be expected there, so the
    // test is skipped and not failed.
    if (!g->hasFocus()) GTEST_SKIP() << "the platform gives no focus";
    g->FocusCell(2, 3);
    // Looks along the top pixel row of the current cell, where the upper side of the rectangle
    // would lie.
    auto dots = [&] {
        Paint();
        const TRect r = g->CellRect(2, 3);
        int n = 0;
        for (int x = r.Left; x < r.Right - 1; ++x)
            if (IsInk(image.pixel(x, r.Top))) ++n;
        return n;
    };
    struct Case {
        bool hide, rowSelect, focusRect;
    };
    for (const Case& c : std::vector<Case>{{false, false, true}, {true, false, false}, {false, true, false}}) {
        g->SetHideFocusRect(c.hide);
        // The option is set or cleared for each case, so that row selection from one case doesn't
        // carry over to the next.
        g->SetOptions(c.rowSelect ? g->Options() | goRowSelect : g->Options() & ~goRowSelect);
        // A white selection keeps its own fill from being counted as ink, which leaves only the
        // rectangle to find.
        g->SetSelectionColor(clWhite);
        EXPECT_EQ(dots() > 10, c.focusRect) << c.hide << " " << c.rowSelect;
    }
}

TEST_F(ExtGridPaintTest, DropDownButtonRowIndicatorAndZoom) {
    g->ControlLook().SetDropDownAlwaysVisible(true);
    // Column comes before row in this event. Only one cell answers yes, so the cell below it
    // serves as the comparison.
    g->OnHasComboBox = [](TExtStringGrid*, int col, int row, bool& has) { has = col == 2 && row == 2; };
    g->SetCells(1, 4, "Zoom");
    QImage indicator(8, 8, QImage::Format_RGB32);
    indicator.fill(Qt::red);
    indicator.setPixel(0, 0, qRgb(0, 0, 255));  // the transparent colour
    g->SetRowIndicator(indicator);
    g->FocusCell(1, 4);
    Paint();
    // The combo button at the right of its cell only.
    const TRect combo = g->CellRect(2, 2), other = g->CellRect(2, 3);
    EXPECT_NE(At(image, combo.Right - 10, combo.Top + 10), Q(ColorToRGB(clWindow)));
    EXPECT_EQ(At(image, other.Right - 10, other.Top + 10), Q(ColorToRGB(clWindow)));
    // The row indicator in column 0 of the current row.
    const TRect head = g->CellRect(0, 4);
    EXPECT_EQ(At(image, head.Left + 3, head.Top + 3), QColor(Qt::red));
    // The row above isn't current and must not show the indicator at the same spot.
    EXPECT_NE(At(image, g->CellRect(0, 3).Left + 3, g->CellRect(0, 3).Top + 3), QColor(Qt::red));
    // The zoom step makes the text larger.
    const QRgb window = image.pixel(g->CellRect(1, 4).Right - 3, g->CellRect(1, 4).Top + 3);
    // The background is sampled from the cell itself, since the current cell may not have the
    // plain window colour; without this its fill could count as ink.
    const TRect small = InkBox(1, 4, window);
    g->SetZoomLevel(4);
    Paint();
    // The cell rectangle is looked up again inside InkBox, so the box stays right even if the zoom
    // has changed the cell's size.
    const TRect large = InkBox(1, 4, window);
    EXPECT_GT(large.Right - large.Left, small.Right - small.Left);
}

TEST_F(ExtGridPaintTest, WideTextIsMeasuredAndDrawnThroughQt) {
    // The cell text is built from UTF-16 with two Cyrillic letters, which sends it down the wide
    // text path.
    g->SetCells(1, 1, CellTextFromWide(u"\u0416\u0416 wide"));
    const QFontMetrics fm(g->Font().ToQFont());
    g->SetWordWrap(false);
    const TPoint one = g->GetCellTextExtent(1, 1, false);
    // The height is the bare font height without the vertical offset, unlike ordinary text, while
    // the width includes the offset at both sides.
    EXPECT_EQ(one.Y, fm.height());
    EXPECT_EQ(one.X, fm.horizontalAdvance(QString::fromStdU16String(u"\u0416\u0416 wide")) + 2 * g->XYOffsetX());
    // Too narrow for the text, so with word wrap on it has to take at least two lines.
    g->SetColWidths(1, 30);
    g->SetWordWrap(true);
    EXPECT_GE(g->GetCellTextExtent(1, 1, true).Y, 2 * fm.height());
    g->SetColWidths(1, 120);
    Paint();
    // InkBox returns a Right of 0 when it finds nothing, so any larger value means the text was
    // drawn.
    EXPECT_GT(InkBox(1, 1, qRgb(255, 255, 255)).Right, 0);
}

TEST_F(ExtGridPaintTest, BitmapStylesComeFromTheResources) {
    // A resource path that isn't built in gives a null image and no error, so a missing bitmap
    // would otherwise only show up as an empty control.
    for (const char* name : {"ESGCHK01", "ESGCHK08", "ESGRAD05", "ESGLEAFOPEN", "XPNODEC", "ESGFILT"})
        EXPECT_FALSE(QImage(QString(":/") + name).isNull()) << name;
    EXPECT_EQ(QImage(":/ESGCHK01").size(), QSize(20, 20));
    EXPECT_EQ(QImage(":/ESGCHK05").size(), QSize(16, 16));
    EXPECT_EQ(QImage(":/XPNODEO").size(), QSize(9, 9));
    struct Case {
        TControlStyle style;
        TCellType type;
    };
    for (const Case& c : std::vector<Case>{{TControlStyle::csWinXP, TCellType::ctCheckBox},
                                           {TControlStyle::csStudio, TCellType::ctCheckBox},
                                           {TControlStyle::csWinXP, TCellType::ctRadio}}) {
        g->ControlLook().SetControlStyle(c.style);
        TCellGraphic* graphic = g->CreateCellGraphic(1, 1);
        graphic->CellType = c.type;
        auto* items = new TStringList;
        items->Add("eins");
        if (c.type == TCellType::ctRadio) graphic->GraphicObject = items;
        Paint();
        const TRect r = g->CellRect(1, 1);
        // Counts drawn pixels and magenta ones. Magenta must be absent: it would mean ground left
        // unpainted, or a magenta pixel of a bitmap drawn as it is.
        int ink = 0, key = 0;
        for (int y = r.Top; y < r.Bottom - 1; ++y)
            for (int x = r.Left; x < r.Right - 1; ++x) {
                const QColor p = At(image, x, y);
                if (p == QColor(Qt::magenta)) ++key;
                if (p != Q(ColorToRGB(clWindow))) ++ink;
            }
        EXPECT_GT(ink, 20) << static_cast<int>(c.style);
        EXPECT_EQ(key, 0) << static_cast<int>(c.style);
        // The list is taken off before it is deleted, because the graphic stays in the grid for
        // the next Paint.
        graphic->GraphicObject = nullptr;
        delete items;
    }
    // Tree nodes of the XP kind draw their bitmap.
    g->SetCells(1, 3, "Knoten");
    g->AddNode(3, 2);
    Paint();
    const TRect node = g->CellRect(0, 3);
    EXPECT_GT(InkIn(image, node.Left, node.Top, node.Right - 1, node.Bottom - 1), 5);
}

TEST_F(ExtGridPaintTest, SelectionOutlineAndRichTextRecoloured) {
    g->SetSelectionRectangle(true);
    g->SetSelectionResizer(true);
    // White hides the selection fill, so the red found below belongs to the outline or the handle.
    g->SetSelectionColor(clWhite);
    g->SetSelectionRectangleColor(clRed);
    // The range runs over columns 1 to 2 and rows 2 to 3, which makes (1, 2) its top left cell and
    // (2, 3) its bottom right one.
    g->SetSelection({1, 2, 2, 3});
    g->SetCells(3, 5, R"({\rtf1 {\cf1 rot}{\colortbl;\red0\green0\blue255;}})");
    Paint();
    const TRect a = g->CellRect(1, 2), b = g->CellRect(2, 3);
    EXPECT_EQ(At(image, a.Left + 1, a.Top + 8), QColor(Qt::red));
    EXPECT_EQ(At(image, a.Left + 8, a.Top), QColor(Qt::red));
    EXPECT_NE(At(image, a.Right - 3, a.Top + 8), QColor(Qt::red));  // inside the selection
    EXPECT_EQ(At(image, b.Right - 3, b.Bottom - 3), QColor(Qt::red));  // the resizer handle
    // A selected rich-text cell is drawn in the selection text colour unless SelectionRTFKeep.
    g->SetSelectionTextColor(clLime);
    // DrawRichTextCell is called directly below but still looks at the grid's selection, so the
    // cell has to be selected for the recolouring to happen.
    g->SetSelection({3, 5, 3, 5});
    QImage cell = WhiteImage(80, 24);
    // Smoothed letters rarely reach pure lime, so pixels count as green when green is strong and
    // both other channels are weak.
    auto greenInk = [&] {
        cell.fill(Qt::white);
        TCanvas cv(&cell);
        cv.Font = g->Font();
        g->DrawRichTextCell(3, 5, {0, 0, 80, 24}, cv);
        int n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x)
                if (qGreen(cell.pixel(x, y)) > 150 && qRed(cell.pixel(x, y)) < 100 && qBlue(cell.pixel(x, y)) < 100) ++n;
        return n;
    };
    EXPECT_GT(greenInk(), 5);
    g->SetSelectionRTFKeep(true);
    // With the keep flag set, the selected cell stays in the text's own colours, and not one green
    // pixel remains.
    EXPECT_EQ(greenInk(), 0);
}

TEST_F(ExtGridPaintTest, BitmapsIconsCommentsAndButtons) {
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.setPixel(0, 0, qRgb(0, 0, 255));  // the transparent colour of a transparent bitmap
    TGraphicBitmap bitmap(picture), icon(picture);
    auto count = [&](int col, int row, QColor colour) {
        const TRect r = g->CellRect(col, row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom - 1; ++y)
            for (int x = r.Left; x < r.Right - 1; ++x)
                if (At(image, x, y) == colour) ++n;
        return n;
    };
    TCellGraphic* plain = g->CreateCellGraphic(1, 1);
    plain->CellType = TCellType::ctBitmap;
    plain->GraphicObject = &bitmap;
    TCellGraphic* transparent = g->CreateCellGraphic(2, 1);
    transparent->CellType = TCellType::ctBitmap;
    transparent->GraphicObject = &bitmap;
    transparent->CellTransparent = true;
    TCellGraphic* iconCell = g->CreateCellGraphic(3, 1);
    iconCell->CellType = TCellType::ctIcon;
    iconCell->Icon = &icon;
    TCellGraphic* comment = g->CreateCellGraphic(1, 2);
    comment->CellType = TCellType::ctComment;
    // clNone means that the comment has no colour of its own, so the corner mark takes the comment
    // colour from ControlLook, lime here.
    comment->CellAngle = static_cast<int>(clNone);
    TCellGraphic* button = g->CreateCellGraphic(2, 2);
    button->CellType = TCellType::ctButton;
    // Height sits above width in CellIndex: (16 << 16) | 40 is a button 40 wide and 16 high.
    button->CellIndex = (16 << 16) | 40;
    button->CellText = "OK";
    button->CellHAlign = TCellHAlign::haRight;
    g->ControlLook().SetCommentColor(clLime);
    Paint();
    // The picture has 100 pixels, 99 red and one blue. Drawn plainly all of them appear; drawn
    // transparent, the blue corner lets the cell show through.
    EXPECT_EQ(count(1, 1, Qt::red), 99);
    EXPECT_EQ(count(1, 1, Qt::blue), 1);
    EXPECT_EQ(count(2, 1, Qt::red), 99);
    EXPECT_EQ(count(2, 1, Qt::blue), 0);
    EXPECT_EQ(count(3, 1, Qt::red), 99);
    const TRect c = g->CellRect(1, 2);
    // The mark is a small shape in the top right corner: 4 pixels from the edge is inside it, 8
    // across and 6 down is already outside.
    EXPECT_EQ(At(image, c.Right - 4, c.Top + 3), Q(clLime));
    EXPECT_NE(At(image, c.Right - 8, c.Top + 6), Q(clLime));
    // The button stands at the right; its offset is kept for the mouse handling.
    TRect rect{};
    // Has to follow a Paint, since that is when the button's place is worked out. Without a
    // rectangle the checks below would mean nothing, hence the ASSERT.
    ASSERT_TRUE(g->GetButtonRect(2, 2, rect));
    const TRect b = g->CellRect(2, 2);
    EXPECT_EQ(rect.Right, b.Right - 2);
    EXPECT_EQ(rect.Right - rect.Left, 40);
    EXPECT_GT(InkIn(image, rect.Left, rect.Top, rect.Right, rect.Bottom), 10);
    // Both pictures are local objects, so each graphic that points at one has to drop it before
    // the test ends.
    for (TCellGraphic* graphic : {plain, transparent, iconCell}) {
        graphic->GraphicObject = nullptr;
        graphic->Icon = nullptr;
    }
}

TEST_F(ExtGridPaintTest, NodesOfEveryTypeWithTreeLines) {
    g->SetLook(TGridLook::glStandard);
    for (int r = 1; r < 8; ++r) g->SetCells(1, r, "Zeile " + std::to_string(r));
    // The node sits in row 1 and spans four rows, so rows 2 to 4 are its children and carry tree
    // lines.
    g->AddNode(1, 4);
    g->CellNode().SetTreeColor(clRed);
    g->CellNode().Color = clLime;
    g->CellNode().NodeColor = clBlue;
    QImage glyph(9, 9, QImage::Format_RGB32);
    glyph.fill(Qt::yellow);
    // The corner pixel names the colour left out in drawing, and it differs from the yellow that
    // is counted.
    glyph.setPixel(0, 0, qRgb(1, 2, 3));
    auto count = [&](int col, int row, QColor colour) {
        const TRect r = g->CellRect(col, row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (At(image, x, y) == colour) ++n;
        return n;
    };
    struct Case {
        TNodeType type;
        bool glyphs;
        QColor mark;  // a colour only the node's drawing uses
    };
    for (const Case& c : std::vector<Case>{{TNodeType::cnFlat, false, Qt::blue},
                                           {TNodeType::cn3D, false, Q(clLime)},
                                           {TNodeType::cnGlyph, true, Qt::yellow},
                                           {TNodeType::cnGlyph, false, Q(clLime)},
                                           {TNodeType::cnXP, false, Qt::black},
                                           {TNodeType::cnLeaf, false, QColor(120, 90, 10)}}) {
        g->CellNode().SetNodeType(c.type);
        // An empty image removes the glyphs of the previous case. The second cnGlyph case depends
        // on that: without glyphs it must show the lime box.
        g->CellNode().SetExpandGlyph(c.glyphs ? glyph : QImage());
        g->CellNode().SetContractGlyph(c.glyphs ? glyph : QImage());
        Paint();
        EXPECT_GT(count(0, 1, c.mark), 0) << static_cast<int>(c.type) << " " << c.glyphs;
    }
    // The children's tree lines in the tree colour; a row after the node's span has none.
    EXPECT_GT(count(0, 2, Qt::red), 5);
    EXPECT_GT(count(0, 4, Qt::red), 5);
    // Row 2 had red lines a moment ago; with the tree switched off not one red pixel may be left
    // there.
    g->CellNode().SetShowTree(false);
    Paint();
    EXPECT_EQ(count(0, 2, Qt::red), 0);
}

}  // namespace
