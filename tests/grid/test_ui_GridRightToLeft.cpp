// The grid right to left: columns laid out from the right, rectangles and positions mirrored while
// texts and pictures read normally, points answered by the mirrored layout, editors placed over
// the mirrored cell. Each case paints the same grid in both directions and compares.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <functional>

#include "BaseGrid.h"
#include "ExtGrid.h"
#include "grid_test_support.h"
#include "ExtGrid_Footer.h"
#include "component_errors.h"
#include "esgdd.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

QColor Q(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The box of the dark pixels inside a rectangle; empty when there are none.
TRect InkBox(const QImage& image, const TRect& r) {
    TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = std::max(0, r.Top); y < std::min(r.Bottom, image.height()); ++y)
        for (int x = std::max(0, r.Left); x < std::min(r.Right, image.width()); ++x) {
            if (!IsInk(image.pixel(x, y))) continue;
            box.Left = std::min(box.Left, x);
            box.Top = std::min(box.Top, y);
            box.Right = std::max(box.Right, x + 1);
            box.Bottom = std::max(box.Bottom, y + 1);
        }
    if (box.Left == INT32_MAX) return {};
    return box;
}

QImage Crop(const QImage& image, const TRect& r) { return image.copy(r.Left, r.Top, r.Width(), r.Height()); }

// A left-button event at a viewport point (held while pressed and moving).
void SendMouse(QAbstractScrollArea& w, QEvent::Type type, QPoint p) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w.viewport()->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w.viewport(), &e);
}

// The pointer moved with no button held.
void Hover(QAbstractScrollArea& w, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w.viewport(), &e);
}

void DoubleClick(QAbstractScrollArea& w, QPoint p) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), w.viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.viewport(), &e);
}

void Click(QAbstractScrollArea& w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonPress, p);
    SendMouse(w, QEvent::MouseButtonRelease, p);
}

// A bare base grid of default cells without scroll bars, right to left and shown.
void PlaceBaseGrid(TBaseGrid& b, int cols, int rows, TGridOptions extra, int width, int height) {
    b.setFrameShape(QFrame::NoFrame);
    b.SetScrollBars(TScrollStyle::ssNone);
    b.SetColCount(cols);
    b.SetRowCount(rows);
    b.SetOptions(b.Options() | extra);
    b.resize(width, height);
    b.setLayoutDirection(Qt::RightToLeft);
    b.show();
}

// A 5 x 4 grid of 80 x 24 cells in a 450-pixel wide client: 50 pixels stay empty beside them.
struct RightToLeftTest : ::testing::Test {
    RightToLeftTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
        SetUpPaintGrid(*g, 5, 4, 450, 96);
        g->show();  // lays the viewport out at the grid's size
        SelectNoCell(*g);
    }
    std::unique_ptr<TExtStringGrid> g;

    QImage PaintIn(Qt::LayoutDirection direction) {
        g->setLayoutDirection(direction);
        QImage image = WhiteImage(g->ClientWidth(), g->ClientHeight());
        image.fill(Qt::magenta);
        g->PaintTo(&image);
        return image;
    }
    int W() const { return g->ClientWidth(); }
    TRect Mirror(const TRect& r) const { return {W() - r.Right, r.Top, W() - r.Left, r.Bottom}; }
};

}  // namespace

// ---- geometry ----

TEST_F(RightToLeftTest, DirectionFollowsTheWidgetAndItsParent) {
    EXPECT_FALSE(g->UseRightToLeftAlignment());
    QWidget parent;
    parent.setLayoutDirection(Qt::RightToLeft);
    g->setParent(&parent);
    EXPECT_TRUE(g->UseRightToLeftAlignment());
    EXPECT_TRUE(g->UseRightToLeftReading());
    g->setLayoutDirection(Qt::LeftToRight);
    EXPECT_FALSE(g->UseRightToLeftAlignment());
    g->setParent(nullptr);
}

TEST_F(RightToLeftTest, CellRectanglesAndCellAtPointMirror) {
    for (Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
        g->setLayoutDirection(d);
        const bool rtl = d == Qt::RightToLeft;
        for (int c = 0; c < g->ColCount(); ++c)
            for (int r = 0; r < g->RowCount(); ++r) {
                const TRect drawn{80 * c, 24 * r, 80 * c + 80, 24 * r + 24};
                EXPECT_EQ(g->CellDrawRect(c, r), drawn);
                const TRect shown = g->CellRect(c, r);
                EXPECT_EQ(shown, rtl ? Mirror(drawn) : drawn) << c << "," << r;
                // Every corner pixel of the shown cell answers that cell.
                for (TPoint p : {TPoint{shown.Left, shown.Top}, TPoint{shown.Right - 1, shown.Bottom - 1}}) {
                    int col = -9, row = -9;
                    g->MouseToCell(p.X, p.Y, col, row);
                    EXPECT_EQ(col, c) << rtl << " at " << p.X;
                    EXPECT_EQ(row, r);
                }
                // The merged rectangle stays a drawing rectangle; the repaint mirrors it.
                EXPECT_EQ(g->CellRectMerged(c, r), drawn);
            }
        // The empty strip beside the columns: at the left right to left.
        int col = 0, row = 0;
        g->MouseToCell(rtl ? 10 : W() - 10, 5, col, row);
        EXPECT_EQ(col, -1);
        g->MouseToCell(rtl ? W() - 1 : 0, 5, col, row);
        EXPECT_EQ(col, 0);
        EXPECT_EQ(g->MirrorX(g->MirrorX(37)), 37);
        EXPECT_EQ(g->MirrorX(0), rtl ? W() - 1 : 0);
    }
}

TEST_F(RightToLeftTest, AClickSelectsTheCellDrawnUnderIt) {
    g->show();
    g->setLayoutDirection(Qt::RightToLeft);
    const TRect r = g->CellRect(3, 2);
    ASSERT_EQ(r.Left, W() - 320);  // column 3 is drawn towards the left edge
    Click(*g, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 2);
}

TEST_F(RightToLeftTest, ColumnBordersAreDraggedWhereTheyAreShown) {
    TBaseGrid b;
    PlaceBaseGrid(b, 4, 3, goColSizing, 400, 100);
    const int before = b.ColWidths(1);
    // Right to left the border after column 1 is the left edge of its shown rectangle.
    const int x = b.CellRect(1, 0).Left;
    SendMouse(b, QEvent::MouseButtonPress, {x, 5});
    SendMouse(b, QEvent::MouseMove, {x - 20, 5});
    SendMouse(b, QEvent::MouseButtonRelease, {x - 20, 5});
    EXPECT_EQ(b.ColWidths(1), before + 20);
}

// ---- painting ----

TEST_F(RightToLeftTest, BackgroundsLinesAndFixedLooksAreMirroredExactly) {
    for (TGridLook look : {TGridLook::glStandard, TGridLook::glClassic, TGridLook::glXP, TGridLook::glSoft}) {
        g->SetLook(look);
        g->GetCellProperties(1, 1)->SetBrushColor(clRed);
        g->GetCellProperties(3, 2)->SetBrushColor(clLime);
        g->MergeCellBlock(2, 3, 2, 1);
        // The selection's outline and its resizer handle.
        g->SetSelectionRectangle(true);
        g->SetSelectionResizer(true);
        g->SetSelection({2, 1, 3, 2});
        const QImage ltr = PaintIn(Qt::LeftToRight);
        const QImage rtl = PaintIn(Qt::RightToLeft);
        const QImage mirrored = ltr.mirrored(true, false);
        int differ = 0;
        for (int y = 0; y < rtl.height(); ++y)
            for (int x = 0; x < rtl.width(); ++x)
                if (rtl.pixel(x, y) != mirrored.pixel(x, y)) {
                    if (differ++ < 5) ADD_FAILURE() << "look " << static_cast<int>(look) << " differs at " << x << "," << y;
                }
        EXPECT_EQ(differ, 0);
        if (differ) { ltr.save("/tmp/rtl_ltr.png"); rtl.save("/tmp/rtl_rtl.png"); }
        // Column 0 at the right, the empty strip at the left.
        EXPECT_EQ(At(rtl, W() - 40, 12), At(ltr, 40, 12));
        EXPECT_EQ(At(rtl, 10, 40), Q(ColorToRGB(clWindow)));
        EXPECT_EQ(At(rtl, W() - 1 - 120, 36), Q(clRed));
    }
}

TEST_F(RightToLeftTest, TextsTakeTheMirroredPlaceAndReadNormally) {
    struct Case {
        const char* what;
        int col, row;
        std::string text;
        TAlignment align;
    };
    const Case cases[] = {
        {"plain left", 1, 1, "Abcdef", TAlignment::taLeftJustify},
        {"plain right", 2, 1, "Xyz", TAlignment::taRightJustify},
        {"plain centred", 3, 1, "mitte", TAlignment::taCenter},
        {"html", 1, 2, "<b>Fett</b>und", TAlignment::taLeftJustify},
        {"rich", 2, 2, R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}}\f0\fs16 Rich})", TAlignment::taLeftJustify},
        {"header", 3, 0, "Kopf", TAlignment::taLeftJustify},
    };
    for (const Case& c : cases) {
        g->SetCells(c.col, c.row, c.text);
        g->GetCellProperties(c.col, c.row)->Alignment = c.align;
    }
    g->SetWideCell(4, 2, u"Breit");
    g->SetCells(4, 3, "hoch");
    TCellGraphic* rotated = g->CreateCellGraphic(4, 3);
    rotated->CellType = TCellType::ctRotated;
    rotated->CellAngle = 90;
    const QImage ltr = PaintIn(Qt::LeftToRight);
    const QImage rtl = PaintIn(Qt::RightToLeft);
    // The ink inside the cell's lines, left to right and where the cell is shown right to left.
    auto check = [&](const char* what, int col, int row, bool exact) {
        const TRect d = g->CellDrawRect(col, row);
        const TRect inside{d.Left + 2, d.Top + 2, d.Right - 2, d.Bottom - 2};
        const TRect inLtr = InkBox(ltr, inside);
        const TRect inRtl = InkBox(rtl, Mirror(inside));
        EXPECT_GT(inLtr.Width(), 0) << what;
        EXPECT_EQ(inRtl.Top, inLtr.Top) << what;
        if (exact) {
            // The glyphs read as they do left to right, pixel for pixel.
            EXPECT_EQ(inRtl.Width(), inLtr.Width()) << what;
            EXPECT_EQ(Crop(rtl, inRtl), Crop(ltr, inLtr)) << what;
        } else {
            // Laid out by Qt at fractional places: the same ink, give or take its edges.
            EXPECT_NEAR(inRtl.Width(), inLtr.Width(), 2) << what;
            const int inkL = InkIn(ltr, inLtr.Left, inLtr.Top, inLtr.Right, inLtr.Bottom);
            const int inkR = InkIn(rtl, inRtl.Left, inRtl.Top, inRtl.Right, inRtl.Bottom);
            EXPECT_NEAR(inkR, inkL, inkL / 5) << what;
        }
        return std::pair{inLtr, inRtl};
    };
    for (const Case& c : cases) {
        const bool plain = std::string(c.what).rfind("plain", 0) == 0 || std::string(c.what) == "header";
        const auto [inLtr, inRtl] = check(c.what, c.col, c.row, plain);
        if (plain) {
            // Plain texts are mirrored with their place in the cell: left-aligned text ends at
            // the cell's right, right-aligned text starts at its left (the line's box mirrors,
            // the ink inside it keeps the glyphs' own bearings).
            EXPECT_NEAR(inRtl.Right, W() - inLtr.Left, 2) << c.what;
        } else {
            // Marked-up texts lie inside the shown cell.
            const TRect cell = g->CellRect(c.col, c.row);
            EXPECT_GE(inRtl.Left, cell.Left) << c.what;
            EXPECT_LE(inRtl.Right, cell.Right) << c.what;
        }
    }
    // Rotated text keeps its turn and its glyphs.
    check("rotated", 4, 3, true);
    // Wide text is right-aligned right to left.
    const auto [wideLtr, wideRtl] = check("wide", 4, 2, false);
    EXPECT_NEAR(wideRtl.Right, W() - wideLtr.Left, 2);
}

TEST_F(RightToLeftTest, CheckBoxesKeepTheirLookAtTheMirroredPlaceAndAreHitThere) {
    for (TControlStyle style : {TControlStyle::csBorland, TControlStyle::csWinXP, TControlStyle::csClassic}) {
        g->ControlLook().SetControlStyle(style);
        g->MouseActions().PreciseCheckBoxCheck = true;
        g->SetOptions(g->Options() | goEditing);
        TCellGraphic* box = g->CreateCellGraphic(1, 1);
        box->CellType = TCellType::ctCheckBox;
        box->CellBoolean = true;
        g->SetCells(1, 1, "");
        const QImage ltr = PaintIn(Qt::LeftToRight);
        const QImage rtl = PaintIn(Qt::RightToLeft);
        const TRect inLtr = InkBox(ltr, g->CellDrawRect(1, 1));
        const TRect inRtl = InkBox(rtl, g->CellRect(1, 1));
        ASSERT_GT(inLtr.Width(), 0);
        EXPECT_LT(inLtr.Left, g->CellDrawRect(1, 1).Left + 20);       // at the left of the cell ...
        EXPECT_GT(inRtl.Right, g->CellRect(1, 1).Right - 20);          // ... and at the right mirrored
        // The box moves to the mirrored place (its ink inside keeps its own place in the box) ...
        EXPECT_NEAR(inRtl.Left, Mirror(inLtr).Left, 1);
        EXPECT_EQ(inRtl.Width(), inLtr.Width());
        // ... and keeps its look: the tick is not mirrored.
        EXPECT_EQ(Crop(rtl, inRtl), Crop(ltr, inLtr)) << static_cast<int>(style);
        const int cx = (inRtl.Left + inRtl.Right) / 2, cy = (inRtl.Top + inRtl.Bottom) / 2;
        EXPECT_TRUE(g->IsOnCheckBox(1, 1, cx, cy));
        EXPECT_FALSE(g->IsOnCheckBox(1, 1, (inLtr.Left + inLtr.Right) / 2, cy));  // where it stands left to right
        g->setLayoutDirection(Qt::LeftToRight);
        EXPECT_TRUE(g->IsOnCheckBox(1, 1, (inLtr.Left + inLtr.Right) / 2, cy));
    }
}

TEST_F(RightToLeftTest, SortGlyphsAndPicturesAreNotMirrored) {
    // A glyph of two colours: red at its left, blue at its right.
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) glyph.setPixel(x, y, x < 8 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    g->SortSettings().SetShow(true);
    g->SortSettings().Column = 2;
    g->SortSettings().SetUpGlyph(glyph);
    g->SortSettings().SetDownGlyph(glyph);
    TGraphicBitmap bitmap(glyph);
    TCellGraphic* picture = g->CreateCellGraphic(3, 2);
    picture->CellType = TCellType::ctBitmap;
    picture->GraphicObject = &bitmap;
    auto colours = [](const QImage& image, const TRect& r) {
        int firstRed = -1, firstBlue = -1;
        for (int x = r.Left; x < r.Right; ++x)
            for (int y = r.Top; y < r.Bottom; ++y) {
                const QRgb p = image.pixel(x, y);
                if (firstRed < 0 && p == qRgb(255, 0, 0)) firstRed = x;
                if (firstBlue < 0 && p == qRgb(0, 0, 255)) firstBlue = x;
            }
        return std::pair{firstRed, firstBlue};
    };
    const QImage ltr = PaintIn(Qt::LeftToRight);
    const QImage rtl = PaintIn(Qt::RightToLeft);
    for (TPoint cell : {TPoint{2, 0}, TPoint{3, 2}}) {
        const auto [redL, blueL] = colours(ltr, g->CellDrawRect(cell.X, cell.Y));
        const auto [redR, blueR] = colours(rtl, Mirror(g->CellDrawRect(cell.X, cell.Y)));
        ASSERT_GE(redL, 0);
        ASSERT_GE(redR, 0);
        EXPECT_EQ(blueL - redL, 6);
        EXPECT_EQ(blueR - redR, 6) << "red stays left of blue";
        // The glyph's box is mirrored: it starts where the left-to-right one ends, mirrored.
        EXPECT_EQ(redR, W() - (redL - 2 + 16) + 2) << cell.X;
    }
}

// ---- editors ----

TEST_F(RightToLeftTest, EditorsCoverTheMirroredCell) {
    QWidget window;
    window.resize(450, 200);
    g->setParent(&window);
    g->setGeometry(0, 0, 450, 96);
    g->SetOptions(g->Options() | goEditing);
    g->Loaded();
    window.show();
    QApplication::setActiveWindow(&window);
    g->setLayoutDirection(Qt::RightToLeft);
    auto open = [&](int col, int row) {
        g->FocusCell(col, row, true);
        g->ShowEditor();
        QApplication::processEvents();
    };
    // The text editor.
    open(2, 1);
    ASSERT_TRUE(g->EditorMode());
    const TRect cell = g->CellRect(2, 1);
    EXPECT_EQ(g->InplaceEditor()->geometry(), QRect(cell.Left, cell.Top, cell.Width() - 1, cell.Height() - 1));
    // A direction change moves the open editor along.
    g->setLayoutDirection(Qt::LeftToRight);
    const TRect shown = g->CellRect(2, 1);
    EXPECT_EQ(g->InplaceEditor()->geometry().left(), shown.Left);
    g->HideInplaceEditor();
    // A merged block right to left, through an own editor control.
    g->setLayoutDirection(Qt::RightToLeft);
    g->MergeCellBlock(1, 2, 2, 1);
    g->OnGetEditorType = [](TExtStringGrid*, int, int, TEditorType& e) { e = TEditorType::edEditBtn; };
    open(1, 2);
    QWidget* control = g->ActiveEditorControl();
    ASSERT_NE(control, nullptr);
    const TRect block = Mirror(g->CellRectMerged(1, 2));
    EXPECT_EQ(block.Right, W() - 80);
    EXPECT_EQ(control->geometry().left(), block.Left);
    EXPECT_EQ(control->geometry().width(), block.Width() - 1);
    g->HideInplaceEditor();
    g->setParent(nullptr);
}

// ---- the canvas ----

TEST(RightToLeftCanvas, ShapesMirrorWhileTextsPicturesAndControlsKeepTheirLook) {
    App();
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(255, 0, 0));  // a red corner at the top left
    struct Case {
        const char* what;
        std::function<void(TCanvas&)> draw;
        bool keepsLook;  // drawn unmirrored at its mirrored place
    };
    const Case cases[] = {
        {"fill", [](TCanvas& c) { c.Brush.Color = clRed; c.FillRect({3, 2, 17, 9}); }, false},
        {"rectangle", [](TCanvas& c) { c.Pen.Color = clBlue; c.Rectangle(5, 1, 30, 12); }, false},
        {"thin lines", [](TCanvas& c) { c.MoveTo(2, 1); c.LineTo(25, 11); c.LineTo(40, 3); }, false},
        {"polygon", [](TCanvas& c) { c.Brush.Color = clLime; c.Polygon({{4, 2}, {20, 2}, {9, 12}}); }, false},
        {"clip", [](TCanvas& c) { c.SetClipRect({0, 0, 10, 20}); c.Brush.Color = clRed; c.FillRect({0, 0, 60, 20}); }, false},
        {"text", [](TCanvas& c) { c.Font = TestFont(11); c.TextOut(7, 2, "Abc"); }, true},
        {"picture", [&](TCanvas& c) { c.Draw(9, 5, picture); }, true},
        {"check box", [](TCanvas& c) { c.DrawFrameControl({12, 3, 25, 16}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED); }, true},
        {"unmirrored tick", [](TCanvas& c) {
             const TCanvas::TUnmirrored keep(c, {10, 2, 24, 16});
             c.MoveTo(11, 8);
             c.LineTo(15, 13);
             c.LineTo(23, 3);
         }, true},
    };
    for (const Case& k : cases) {
        QImage plain = WhiteImage(60, 20), mirrored = WhiteImage(60, 20);
        {
            TCanvas c(&plain);
            k.draw(c);
        }
        {
            TCanvas c(&mirrored);
            c.SetMirrorWidth(60);
            k.draw(c);
        }
        if (!k.keepsLook) {
            const QImage expected = plain.mirrored(true, false);
            int differ = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 60; ++x)
                    if (mirrored.pixel(x, y) != expected.pixel(x, y)) ++differ;
            EXPECT_EQ(differ, 0) << k.what;
            continue;
        }
        // The same pixels, moved as a whole to the mirrored box.
        const TRect a = InkBox(plain, {0, 0, 60, 20});
        const TRect b = InkBox(mirrored, {0, 0, 60, 20});
        const TRect boxA{a.Left, 0, a.Right, 20}, boxB{b.Left, 0, b.Right, 20};
        EXPECT_NE(b.Left, a.Left) << k.what;
        EXPECT_EQ(Crop(mirrored, boxB), Crop(plain, boxA)) << k.what;
    }
    // The picture's red corner stays at its top left, at the mirrored place of its box.
    QImage image = WhiteImage(60, 20);
    TCanvas c(&image);
    c.SetMirrorWidth(60);
    c.Draw(9, 5, picture);
    EXPECT_EQ(image.pixel(60 - 9 - 6, 5), qRgb(255, 0, 0));
    EXPECT_EQ(c.MapRect({9, 5, 15, 9}), (TRect{45, 5, 51, 9}));
    EXPECT_EQ(c.MapX(0), 59);
    EXPECT_EQ(c.UnmapRect(c.MapRect({1, 2, 3, 4})), (TRect{1, 2, 3, 4}));
}

TEST(RightToLeftCanvas, RightToLeftReadingMovesNeutralCharactersToTheLineStart) {
    App();
    auto draw = [](const std::string& text, unsigned extra) {
        QImage image = WhiteImage(80, 20);
        TCanvas c(&image);
        c.Font = TestFont(13);
        TRect r{2, 2, 78, 18};
        c.DrawText(text, r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | extra);
        return image;
    };
    // Read right to left, "ab!" shows as "!ab" does left to right: the same width, the mark first.
    const QImage rtl = draw("ab!", DT_RTLREADING);
    EXPECT_NE(rtl, draw("ab!", 0));
    EXPECT_EQ(InkBox(rtl, {0, 0, 80, 20}), InkBox(draw("!ab", 0), {0, 0, 80, 20}));
    EXPECT_EQ(draw("abc", DT_RTLREADING), draw("abc", 0));
}

// ---- cell graphics that mirror element by element ----

TEST_F(RightToLeftTest, RadioItemsButtonsAndPiesTakeTheMirroredPlaces) {
    g->SetColWidths(2, 200);
    g->ControlLook().SetControlStyle(TControlStyle::csBorland);
    g->ControlLook().SetColor(clRed);
    g->SetOptions(g->Options() | goEditing);
    auto* items = new TStringList;
    for (const char* t : {"eins", "zwei"}) items->Add(t);
    TCellGraphic* radio = g->CreateCellGraphic(2, 1);
    radio->CellType = TCellType::ctRadio;
    radio->GraphicObject = items;
    radio->CellIndex = 0;  // the first item is on
    radio->CellBoolean = true;
    TCellGraphic* button = g->CreateCellGraphic(1, 2);
    button->CellType = TCellType::ctButton;
    button->CellIndex = (14 << 16) | 40;
    button->CellText = "OK";
    button->CellHAlign = TCellHAlign::haLeft;
    TCellGraphic* pie = g->CreateCellGraphic(3, 3);
    pie->CellType = TCellType::ctProgressPie;
    pie->ProgressColor = clBlue;
    pie->CellAngle = 25;
    auto redCentre = [](const QImage& image, const TRect& r) {
        int sum = 0, n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                    sum += x;
                    ++n;
                }
        return n ? sum / n : -1;
    };
    const QImage ltr = PaintIn(Qt::LeftToRight);
    TRect buttonLtr{};
    ASSERT_TRUE(g->GetButtonRect(1, 2, buttonLtr));
    const QImage rtl = PaintIn(Qt::RightToLeft);
    // The radio group: the first item's button at the cell's left, right to left at its right.
    const TRect cellL = g->CellDrawRect(2, 1), cellR = g->CellRect(2, 1);
    const int onL = redCentre(ltr, cellL), onR = redCentre(rtl, cellR);
    ASSERT_GE(onL, 0);
    ASSERT_GE(onR, 0);
    EXPECT_LT(onL - cellL.Left, 30);
    EXPECT_LT(cellR.Right - onR, 30);
    // The button: found by the mouse where it is drawn.
    TRect buttonRtl{};
    ASSERT_TRUE(g->GetButtonRect(1, 2, buttonRtl));
    EXPECT_EQ(buttonRtl, Mirror(buttonLtr));
    EXPECT_GT(InkIn(rtl, buttonRtl.Left, buttonRtl.Top, buttonRtl.Right, buttonRtl.Bottom), 10);
    const TRect inButton = InkBox(rtl, buttonRtl);
    const TRect inButtonLtr = InkBox(ltr, buttonLtr);
    EXPECT_EQ(Crop(rtl, inButton), Crop(ltr, inButtonLtr));  // its frame and caption read normally
    // The pie keeps its look at the mirrored place.
    const TRect pieL = InkBox(ltr, g->CellDrawRect(3, 3)), pieR = InkBox(rtl, g->CellRect(3, 3));
    ASSERT_GT(pieL.Width(), 0);
    EXPECT_EQ(Crop(rtl, pieR), Crop(ltr, pieL));
    EXPECT_NEAR(pieR.Right, W() - pieL.Left, 1);
    radio->GraphicObject = nullptr;
    delete items;
}

TEST_F(RightToLeftTest, NodeBoxesStandInTheMirroredFirstColumnAndAreHitThere) {
    g->AddNode(1, 2);
    g->CellNode().SetNodeType(TNodeType::cnFlat);
    g->CellNode().Color = clLime;
    auto limeBox = [](const QImage& image, const TRect& r) {
        TRect box{INT32_MAX, 0, INT32_MIN, 0};
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (image.pixel(x, y) == qRgb(0, 255, 0)) {
                    box.Left = std::min(box.Left, x);
                    box.Right = std::max(box.Right, x + 1);
                }
        return box;
    };
    const QImage ltr = PaintIn(Qt::LeftToRight);
    const QImage rtl = PaintIn(Qt::RightToLeft);
    const TRect inL = limeBox(ltr, g->CellDrawRect(0, 1)), inR = limeBox(rtl, g->CellRect(0, 1));
    ASSERT_GT(inL.Right, inL.Left);
    EXPECT_EQ(inR.Width(), inL.Width());
    EXPECT_NEAR(inR.Right, W() - inL.Left, 1);
    // The box at the right edge of the grid is the node glyph the mouse finds.
    const int x = (inR.Left + inR.Right) / 2;
    EXPECT_TRUE(g->IsOnNodeGlyph(1, x));
    EXPECT_FALSE(g->IsOnNodeGlyph(1, W() - 1 - x + 40));
    g->setLayoutDirection(Qt::LeftToRight);
    EXPECT_TRUE(g->IsOnNodeGlyph(1, (inL.Left + inL.Right) / 2));
}

TEST_F(RightToLeftTest, AClickOnTheDrawnCheckBoxTogglesIt) {
    g->ControlLook().SetControlStyle(TControlStyle::csBorland);
    g->MouseActions().PreciseCheckBoxCheck = true;
    g->SetOptions(g->Options() | goEditing);
    TCellGraphic* box = g->CreateCellGraphic(2, 2);
    box->CellType = TCellType::ctCheckBox;
    box->CellBoolean = true;  // the tick gives ink
    const QImage rtl = PaintIn(Qt::RightToLeft);
    const TRect ink = InkBox(rtl, g->CellRect(2, 2));
    ASSERT_GT(ink.Width(), 0);
    // Where the box stands left to right nothing toggles; on the drawn box it does.
    const TRect ltrPlace = Mirror(ink);
    Click(*g, {(ltrPlace.Left + ltrPlace.Right) / 2, (ink.Top + ink.Bottom) / 2});
    EXPECT_TRUE(box->CellBoolean);
    Click(*g, {(ink.Left + ink.Right) / 2, (ink.Top + ink.Bottom) / 2});
    EXPECT_FALSE(box->CellBoolean);
}

TEST_F(RightToLeftTest, ASelectionDraggedPastTheLeftEdgeScrollsTowardsTheLastColumns) {
    TBaseGrid b;
    PlaceBaseGrid(b, 20, 5, goRangeSelect, 400, 150);
    const TRect start = b.CellRect(2, 1);
    SendMouse(b, QEvent::MouseButtonPress, {(start.Left + start.Right) / 2, 30});
    // Right to left the columns beyond the view lie past the left edge.
    SendMouse(b, QEvent::MouseMove, {-20, 30});
    const int left = b.LeftCol();
    const int right = b.Selection().Right;
    b.TimedScroll();
    EXPECT_GT(b.LeftCol(), left);
    EXPECT_GT(b.Selection().Right, right);
    EXPECT_EQ(b.Selection().Left, 2);
    SendMouse(b, QEvent::MouseButtonRelease, {-20, 30});
}

// ---- the mouse inside cells and on their borders ----

TEST_F(RightToLeftTest, TheHeaderNodeGlyphAndRadioItemsAreHitWhereTheyAreDrawn) {
    g->SetOptions(g->Options() | goEditing);
    g->setLayoutDirection(Qt::RightToLeft);
    // The header's node glyph stands at the cell's drawn left: at its right where it is shown.
    g->AddNode(1, 2);
    g->MouseActions().NodeAllExpandContract = true;
    const TRect head = g->CellRect(0, 0);
    const int half = g->CellNode().NodeIndent() / 2;
    Click(*g, {head.Left + half, head.Top + 5});
    EXPECT_FALSE(g->HeaderNodeContracted());
    Click(*g, {head.Right - 1 - half, head.Top + 5});
    EXPECT_TRUE(g->HeaderNodeContracted());
    Click(*g, {head.Right - 1 - half, head.Top + 5});
    EXPECT_FALSE(g->HeaderNodeContracted());
    // Radio items side by side: the first one is drawn rightmost.
    g->SetColWidths(2, 200);
    auto* items = new TStringList;
    for (const char* t : {"eins", "zwei"}) items->Add(t);
    TCellGraphic* radio = g->CreateCellGraphic(2, 1);
    radio->CellType = TCellType::ctRadio;
    radio->GraphicObject = items;
    radio->CellIndex = 1;
    radio->CellBoolean = true;
    std::vector<int> picked;
    g->OnRadioClick = [&](TExtStringGrid*, int, int, int index) { picked.push_back(index); };
    const TRect cell = g->CellRect(2, 1);
    const int firstEnd = QFontMetrics(g->Font().ToQFont()).horizontalAdvance("eins") + 16;
    Click(*g, {cell.Right - 1 - 4, cell.Top + 5});
    Click(*g, {cell.Right - 1 - (firstEnd + 5), cell.Top + 5});
    EXPECT_EQ(picked, (std::vector<int>{0, 1}));
    radio->GraphicObject = nullptr;
    delete items;
}

TEST_F(RightToLeftTest, HeaderBordersSizeAndAutoSizeTheColumnDrawnBeforeThem) {
    g->SetOptions(g->Options() | goColSizing);
    g->SetHintShowSizing(true);
    g->setLayoutDirection(Qt::RightToLeft);
    std::vector<int> asked;
    g->OnColumnSize = [&](TExtStringGrid*, int col, bool&) { asked.push_back(col); };
    // The border after column 2 is shown at the left edge of its cell.
    const TRect h = g->CellRect(2, 0);
    SendMouse(*g, QEvent::MouseButtonPress, {h.Left, 10});
    EXPECT_EQ(g->State(), TGridState::gsColSizing);
    EXPECT_EQ(asked, std::vector<int>{2});
    SendMouse(*g, QEvent::MouseMove, {h.Left, 10});
    ASSERT_NE(g->SizingHint(), nullptr);
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>80</b>");
    SendMouse(*g, QEvent::MouseMove, {h.Left - 20, 10});
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>100</b>");
    SendMouse(*g, QEvent::MouseButtonRelease, {h.Left - 20, 10});
    EXPECT_EQ(g->ColWidths(2), 100);
    // A double click on a border auto-sizes the column drawn before it: the right edge of a
    // shown cell borders the previous column, its left edge the cell's own.
    struct Case {
        int x;  // from the shown cell's right edge when negative, else from its left
        int sized;
    };
    for (const Case& c : {Case{-2, 2}, Case{1, 3}}) {
        // Where the cell is now: each double click sizes a column.
        const TRect c3 = g->CellRect(3, 0);
        const int x = c.x < 0 ? c3.Right + c.x : c3.Left + c.x;
        asked.clear();
        DoubleClick(*g, {x, 10});
        EXPECT_EQ(asked, std::vector<int>{c.sized}) << x;
        SendMouse(*g, QEvent::MouseButtonRelease, {x, 10});
    }
}

TEST_F(RightToLeftTest, AFixedColumnIsSizedAtItsShownBorder) {
    g->MouseActions().SizeFixedCol = true;
    g->SetHintShowSizing(true);
    g->setLayoutDirection(Qt::RightToLeft);
    // Column 0 is shown at the right; its border with column 1 is the pixel left of it.
    const int border = g->CellRect(0, 1).Left - 1;
    Hover(*g, {g->CellRect(0, 1).Right - 2, 36});
    EXPECT_FALSE(g->FixedColSizing());
    Hover(*g, {border, 36});
    EXPECT_TRUE(g->FixedColSizing());
    EXPECT_EQ(g->FixedColToSize(), 0);
    SendMouse(*g, QEvent::MouseButtonPress, {border, 36});
    SendMouse(*g, QEvent::MouseMove, {border - 20, 36});
    EXPECT_EQ(g->SizingLineX(), border - 20);
    ASSERT_NE(g->SizingHint(), nullptr);
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>100</b>");
    SendMouse(*g, QEvent::MouseButtonRelease, {border - 20, 36});
    EXPECT_EQ(g->ColWidths(0), 100);
    EXPECT_EQ(g->CellRect(0, 1).Left, border - 20 + 1);
}

TEST_F(RightToLeftTest, TheSelectionResizerHandleIsFoundAtItsDrawnCorner) {
    g->SetSelectionRectangle(true);
    g->SetSelectionResizer(true);
    g->SetSelection({2, 1, 3, 2});
    g->setLayoutDirection(Qt::RightToLeft);
    // Drawn at the bottom right of cell (3, 2): shown at its bottom left.
    const TRect last = g->CellRect(3, 2);
    Hover(*g, {last.Right - 2, last.Bottom - 2});
    EXPECT_NE(g->HoverMode(), 5);
    Hover(*g, {last.Left + 1, last.Bottom - 2});
    EXPECT_EQ(g->HoverMode(), 5);
}

TEST_F(RightToLeftTest, MoveAndDropArrowsMarkTheShownBorders) {
    g->SetOptions(g->Options() | goColMoving);
    g->SetEnhRowColMove(true);
    g->setLayoutDirection(Qt::RightToLeft);
    auto centre = [&](int c, int r) {
        const TRect cr = g->CellRect(c, r);
        return QPoint((cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2);
    };
    QWidget* vp = g->viewport();
    // An enhanced column move: behind the moving column the target's drawn right edge (its
    // shown left), before it the target's drawn left edge (its shown right).
    SendMouse(*g, QEvent::MouseButtonPress, centre(2, 0));
    SendMouse(*g, QEvent::MouseMove, centre(4, 0));
    const TRect t = g->CellRect(4, 0);
    EXPECT_EQ(g->ArrowWindow(1)->pos(), vp->mapToGlobal(QPoint(t.Left - 5, t.Top - 8)));
    EXPECT_EQ(g->ArrowWindow(0)->pos(), vp->mapToGlobal(QPoint(t.Left - 5, t.Bottom)));
    SendMouse(*g, QEvent::MouseMove, centre(1, 0));
    const TRect t1 = g->CellRect(1, 0);
    EXPECT_EQ(g->ArrowWindow(1)->pos(), vp->mapToGlobal(QPoint(t1.Right - 5, t1.Top - 8)));
    SendMouse(*g, QEvent::MouseButtonRelease, centre(2, 0));
    // A text dragged over a row: the arrow beside the row's first cell points at it from its right.
    g->DragDropSettings().SetOleDropTarget(true);
    std::unique_ptr<QMimeData> mime(new QMimeData);
    mime->setText("x");
    const auto over = [&](QPoint p, const QMimeData* data) {
        QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    };
    over(centre(2, 2), mime.get());
    const TRect first = g->CellRect(2, 2);
    EXPECT_FALSE(g->ArrowWindow(2)->isVisible());
    EXPECT_TRUE(g->ArrowWindow(3)->isVisible());
    EXPECT_EQ(g->ArrowWindow(3)->pos(), vp->mapToGlobal(QPoint(first.Right, first.Top)));
    QDragLeaveEvent leave;
    QApplication::sendEvent(vp, &leave);
    EXPECT_FALSE(g->ArrowWindow(3)->isVisible());
    // A column over a header cell: above and below its drawn left edge.
    TSourceDataObject column("", 1, "");
    over(centre(3, 0), &column);
    const TRect head = g->CellRect(3, 0);
    EXPECT_EQ(g->ArrowWindow(1)->pos(), vp->mapToGlobal(QPoint(head.Right, head.Top - 8)));
    EXPECT_EQ(g->ArrowWindow(0)->pos(), vp->mapToGlobal(QPoint(head.Right, head.Bottom)));
    QApplication::sendEvent(vp, &leave);
}

TEST_F(RightToLeftTest, AnAnchorBesideACheckBoxIsHoveredAndClickedWhereItIsDrawn) {
    g->SetEnableHTML(true);
    g->SetColWidths(2, 140);
    g->SetOptions(g->Options() | goEditing);
    g->MouseActions().PreciseCheckBoxCheck = true;
    // Boxes without glyphs give no ink, so the ink in the cell is the link text alone.
    g->ControlLook().SetControlStyle(TControlStyle::csGlyph);
    g->SetCells(2, 1, "<a href=\"http://example.org\">Verweis</a>");
    TCellGraphic* box = g->CreateCellGraphic(2, 1);
    box->CellType = TCellType::ctCheckBox;
    std::string hovered;
    g->OnAnchorEnter = [&](TExtStringGrid*, int, int, const std::string& a) { hovered = a; };
    g->OnAnchorExit = [&](TExtStringGrid*, int, int, const std::string&) { hovered.clear(); };
    std::vector<std::string> clicked;
    g->OnAnchorClick = [&](TExtStringGrid*, int, int, const std::string& a, bool& open) {
        clicked.push_back(a);
        open = false;
    };
    const int size = g->ControlLook().CheckSize();
    // A box at the cell's edge leaves the text where it is; one before the text moves it along.
    for (TCellHAlign align : {TCellHAlign::haLeft, TCellHAlign::haBeforeText}) {
        box->CellHAlign = align;
        for (Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "align " << static_cast<int>(align) << " direction " << d);
            const QImage image = PaintIn(d);
            const TRect cell = g->CellRect(2, 1);
            const TRect text = InkBox(image, {cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1});
            ASSERT_GT(text.Width(), 20);
            // Right to left the text starts at the drawn left, clear of the box at the drawn right.
            if (align == TCellHAlign::haBeforeText && d == Qt::LeftToRight)
                EXPECT_GE(text.Left - cell.Left, size);
            else
                EXPECT_LT(text.Left - cell.Left, size);
            if (d == Qt::RightToLeft) {
                EXPECT_LE(text.Right, cell.Right - size);
            }
            int first = INT32_MAX, last = INT32_MIN;
            const int y = (text.Top + text.Bottom) / 2;
            for (int x = cell.Left; x < cell.Right; ++x) {
                Hover(*g, {x, y});
                if (hovered == "http://example.org") first = std::min(first, x), last = std::max(last, x);
                Hover(*g, {x, 90});
                EXPECT_TRUE(hovered.empty());
            }
            // Left to right the hit layout starts two pixels further in than the painted text.
            const int slack = d == Qt::LeftToRight ? 2 : 1;
            EXPECT_NEAR(first, text.Left, slack);
            EXPECT_NEAR(last, text.Right - 1, slack);
            clicked.clear();
            Click(*g, {(text.Left + text.Right) / 2, y});
            EXPECT_EQ(clicked, std::vector<std::string>{"http://example.org"});
        }
    }
}

TEST_F(RightToLeftTest, TheCommentHintStandsBesideTheCommentCorner) {
    TCellGraphic* note = g->CreateCellGraphic(2, 2);
    note->CellType = TCellType::ctComment;
    note->CellText = "Anmerkung";
    for (Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(d);
        const QImage image = PaintIn(d);
        const TRect cell = g->CellRect(2, 2);
        // The corner is drawn at the cell's top right, mirrored at its top left.
        const TRect corner = InkBox(image, {cell.Left, cell.Top, cell.Right, cell.Top + 8});
        ASSERT_GT(corner.Width(), 0);
        std::string hint;
        TPoint place;
        ASSERT_TRUE(g->CellHintAt((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2, hint, place));
        EXPECT_EQ(hint, "Anmerkung");
        const int side = d == Qt::LeftToRight ? cell.Right : cell.Left;
        EXPECT_EQ(place, (TPoint{side, cell.Top}));
        EXPECT_LE(std::abs(side - (d == Qt::LeftToRight ? corner.Right : corner.Left)), 8);
    }
}

TEST_F(RightToLeftTest, TheFixedLastRowStripIsMirrored) {
    g->SetFlat(true);
    g->FloatingFooter().SetVisible(true);
    const int f = g->RowCount() - 1;
    g->GetCellProperties(1, f)->SetBrushColor(clRed);
    g->setLayoutDirection(Qt::LeftToRight);
    const QImage ltr = g->FooterPanel()->Render();
    g->setLayoutDirection(Qt::RightToLeft);
    const QImage rtl = g->FooterPanel()->Render();
    ASSERT_EQ(rtl.width(), W());
    const int y = rtl.height() / 2;
    EXPECT_EQ(QColor(ltr.pixel(120, y)), Q(clRed));
    EXPECT_EQ(QColor(rtl.pixel(W() - 1 - 120, y)), Q(clRed));
    // The strip beside the columns is at the left, as in the grid.
    EXPECT_EQ(QColor(ltr.pixel(W() - 10, y)), Q(ColorToRGB(g->Color())));
    EXPECT_EQ(QColor(rtl.pixel(10, y)), Q(ColorToRGB(g->Color())));
}

TEST_F(RightToLeftTest, ThePartlyShownLastColumnAndTheFixedColumnAreFoundAtTheLeftAndRight) {
    // A press on the partly shown last column starts no scrolling selection (also left to right:
    // the cell is taken as it was shown before the press scrolled it into view).
    g->SetOptions(g->Options() | goRangeSelect);
    g->MouseActions().NoAutoRangeScroll = true;
    g->SetColWidths(4, 150);
    for (Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
        g->setLayoutDirection(d);
        g->SetLeftCol(1);
        const int cut = g->MirrorX(400);  // inside the shown part of column 4
        ASSERT_GT(g->CellDrawRect(4, 2).Right, W());
        SendMouse(*g, QEvent::MouseButtonPress, {cut, 60});
        EXPECT_EQ(g->Col(), 4);
        EXPECT_EQ(g->State(), TGridState::gsNormal) << d;
        SendMouse(*g, QEvent::MouseButtonRelease, {cut, 60});
        const int inside = g->MirrorX(200);
        SendMouse(*g, QEvent::MouseButtonPress, {inside, 60});
        EXPECT_EQ(g->State(), TGridState::gsSelecting) << d;
        SendMouse(*g, QEvent::MouseButtonRelease, {inside, 60});
    }
    g->setLayoutDirection(Qt::RightToLeft);
    // An enhanced column move scrolls back while the pointer is over the fixed column, at the right.
    g->SetColWidths(4, 80);
    g->SetColCount(12);
    g->SetOptions(g->Options() | goColMoving);
    g->SetEnhRowColMove(true);
    g->SetLeftCol(4);
    ASSERT_EQ(g->LeftCol(), 4);
    const TRect moving = g->CellRect(5, 0);
    SendMouse(*g, QEvent::MouseButtonPress, {(moving.Left + moving.Right) / 2, 10});
    SendMouse(*g, QEvent::MouseMove, {30, 10});  // over a scrolled column at the left: no scrolling
    EXPECT_EQ(g->LeftCol(), 4);
    SendMouse(*g, QEvent::MouseMove, {W() - 30, 10});
    EXPECT_EQ(g->LeftCol(), 3);
    SendMouse(*g, QEvent::MouseButtonRelease, {W() - 30, 10});
}

TEST_F(RightToLeftTest, PanningMovesTheCurrentCellTowardsThePointer) {
    g->SetIntelliPan(TIntelliPan::ipBoth);
    g->SetColCount(8);
    g->SetRowCount(8);
    struct Case {
        Qt::LayoutDirection direction;
        int dx;  // the pointer's move from where panning started
        int cursor, col;
    };
    for (const Case& c : {Case{Qt::LeftToRight, 50, 8003, 3}, Case{Qt::LeftToRight, -50, 8002, 1},
                          Case{Qt::RightToLeft, 50, 8003, 1}, Case{Qt::RightToLeft, -50, 8002, 3}}) {
        g->setLayoutDirection(c.direction);
        g->FocusCell(2, 2, true);
        const QPoint origin(200, 50);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(origin), g->viewport()->mapToGlobal(QPointF(origin)),
                          Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &press);
        ASSERT_TRUE(g->Panning());
        g->PanStep(origin.x() + c.dx, origin.y());
        EXPECT_EQ(g->PanCursorId(), c.cursor);  // the pointer's direction as shown
        EXPECT_EQ(g->Col(), c.col) << c.direction << " " << c.dx;
        Click(*g, {10, 10});  // ends the panning
        ASSERT_FALSE(g->Panning());
    }
}
