// TExtStringGrid: painting of the cell graphics (pictures, progress bars and the other graphic
// kinds), tree nodes, cell buttons, check boxes and radio groups; the cell painter of
// ExtGrid_Paint.cpp calls these for its graphic layer.

#include <algorithm>
#include <string>

#include "../grid_values.h"
#include "ExtGrid.h"
#include "ExtGrid_CellPaint.h"
#include "ExtUtil.h"
#include "EsgHTMLE.h"
#include "qt_colour.h"

namespace components {

namespace {

// The picture a bitmap, icon or picture slot holds; null for anything else.
const QImage* ImageOf(TObject* o) {
    // The bitmap slot is tried first, then a picture, which counts only once it holds an image. A
    // null slot fails both casts and gives null as well, so callers need just one test. The
    // pointer refers to the image inside o, so it is borrowed and must not outlive o.
    if (auto* b = dynamic_cast<TGraphicBitmap*>(o)) return &b->Image;
    if (auto* p = dynamic_cast<THTMLPicture*>(o); p && p->HasImage()) return &p->Image();
    return nullptr;
}

// Fills r and frames it: the light colour on the left and top, the dark one on the right and
// bottom.
void FramedBox(TCanvas& cv, const TRect& r, TColor fill, TColor light, TColor dark) {
    // The brush and pen stay changed after the call; a caller that still needs its own colours has
    // to save them first.
    cv.Brush.Color = fill;
    cv.Brush.Style = TBrushStyle::bsSolid;
    cv.FillRect(r);
    cv.Pen.Width = 1;
    cv.Pen.Color = light;
    // One continuous path: up the left side and along the top in light, then, from where the pen
    // stands, down the right and back along the bottom in dark. Right and Bottom lie outside the
    // box, hence the - 1.
    cv.MoveTo(r.Left, r.Bottom - 1);
    cv.LineTo(r.Left, r.Top);
    cv.LineTo(r.Right - 1, r.Top);
    cv.Pen.Color = dark;
    cv.LineTo(r.Right - 1, r.Bottom - 1);
    cv.LineTo(r.Left, r.Bottom - 1);
}

}  // namespace

// Works in two steps: the alignment settings and c.GraphicWidth by c.GraphicHeight give the
// rectangle gr, then the kind of graphic decides what is drawn there. The generic fields
// CellBoolean, CellAngle and CellIndex change meaning with the kind, so read them only together
// with CellType.
void TExtStringGrid::PaintCellGraphic(TCanvas& cv, TCellPaint& c) {
    TCellGraphic* g = c.Graphic;
    const TRect cell = c.Rect;
    const int L = cell.Left, T = cell.Top, R = cell.Right, B = cell.Bottom;
    const int w = c.GraphicWidth, h = c.GraphicHeight;
    // The text width with a gap of 2, or 0 without text, so that a graphic placed after an empty
    // text starts at the cell's left edge.
    const int tw = c.TextWidth > 0 ? c.TextWidth + 2 : 0;
    // 1. The graphic's rectangle.
    TRect gr{L + 1, T + 1, L + 1 + w, T + 1 + h};
    switch (g->CellHAlign) {
    case TCellHAlign::haLeft: gr.Left = L + 1; break;
    case TCellHAlign::haRight: gr.Left = R - 1 - w; break;
    case TCellHAlign::haCenter: gr.Left = w < R - L ? L + (R - L - w) / 2 : L + 1; break;
    // The graphic goes directly left of a text that ends at the right edge. With L = 0, R = 100,
    // tw = 32 and w = 16 it starts at 52 and ends at 68, where the text's share begins. A wide
    // text cannot push it left of L + 1.
    case TCellHAlign::haBeforeText:
        gr.Left = c.HAlign != TAlignment::taLeftJustify ? std::max(L + 1, R - tw - w) : L + 1;
        break;
    case TCellHAlign::haAfterText: gr.Left = c.HAlign == TAlignment::taRightJustify ? R - 1 - w : L + tw; break;
    case TCellHAlign::haFull: gr.Left = L; break;
    }
    // Right is derived from Left only now, after the alignment has moved it; a full alignment
    // ignores w and takes the whole cell width.
    gr.Right = g->CellHAlign == TCellHAlign::haFull ? R : gr.Left + w;
    switch (g->CellVAlign) {
    case TCellVAlign::vaBottom: gr.Top = B - 1 - h; break;
    case TCellVAlign::vaCenter: gr.Top = h < B - T ? T + (B - T - h) / 2 : T + 1; break;
    case TCellVAlign::vaUnderText: gr.Top = B - h; break;
    case TCellVAlign::vaFull: gr.Top = T; break;
    default: gr.Top = T + 1; break;
    }
    gr.Bottom = g->CellVAlign == TCellVAlign::vaFull ? B : gr.Top + h;
    // The focused cell does not count as selected here, so a transparent bitmap in it is drawn
    // against the current brush colour.
    const bool selected = (c.State & gdSelected) && !(c.State & gdFocused);
    // Stays true unless GetCellEditable changes it; in this method only the check boxes and the
    // radio group use it.
    bool editable = true;
    GetCellEditable(c.RealCol, c.Row, editable);
    // A text that is no integer counts as 0 here: painting raises nothing.
    auto intValue = [&] {
        int64_t v = 0;
        // The reset keeps whatever a failed conversion may have left in v from being used.
        if (!CellTextToInt(Cells(c.RealCol, c.Row), v)) v = 0;
        return v;
    };
    auto drawImage = [&](int index, int x, int y) {
        const TImageList* images = GridImages();
        // Indexes can come from cell text or from a list, so one outside the image list, or a grid
        // without images, draws nothing.
        if (images && index >= 0 && index < images->Count()) images->Draw(cv, x, y, index);
    };
    switch (g->CellType) {
    case TCellType::ctBitmap:
        if (const QImage* image = ImageOf(g->GraphicObject)) {
            if (g->CellTransparent) {
                // With disjunct row selection the row's own flag decides as well, as c.State alone
                // need not show it; fixed columns are left out.
                const bool rowSelected = mouseActions_.DisjunctRowSelect && (Options() & goRowSelect) &&
                                         c.Col >= FixedCols() && RowFlagSet(c.Row);
                const TColor back = selected || rowSelected ? SelectionColor() : cv.Brush.Color;
                DrawTransparentBitmap(cv, *image, back, gr);
            } else {
                cv.Draw(gr.Left, gr.Top, *image);
            }
        }
        break;
    case TCellType::ctIcon:
        if (const QImage* image = ImageOf(g->Icon)) cv.Draw(gr.Left, gr.Top, *image);
        break;
    case TCellType::ctImageList: drawImage(g->CellIndex, gr.Left, gr.Top); break;
    case TCellType::ctDataImage: {
        // The cell's number is an offset from CellIndex: text "3" with CellIndex 10 draws image
        // 13. The range is tested before narrowing, as 4294967297 would otherwise turn into image
        // 1.
        const int64_t index = intValue() + g->CellIndex;
        if (index >= 0 && index <= INT32_MAX) drawImage(static_cast<int>(index), gr.Left, gr.Top);
        break;
    }
    case TCellType::ctImages:
        // drawImage checks the image list itself, but the step to the next position reads its
        // size, so the list has to exist here too.
        if (const auto* list = dynamic_cast<const TIntList*>(g->GraphicObject); list && GridImages()) {
            int x = gr.Left, y = gr.Top;
            for (int i = 0; i < list->Count(); ++i) {
                drawImage(list->Items(i), x, y);
                // CellBoolean lays the images out in a row, otherwise in a column. The position
                // advances even when an index draws nothing, which leaves a gap.
                if (g->CellBoolean)
                    x += GridImages()->Width();
                else
                    y += GridImages()->Height();
            }
        }
        break;
    case TCellType::ctPicture:
        if (auto* picture = dynamic_cast<THTMLPicture*>(g->GraphicObject)) {
            // For a picture CellAngle is only a switch: any value but 0 stretches the image over
            // gr.
            if (g->CellAngle != 0)
                cv.StretchDraw(gr, picture->Image());
            else
                cv.Draw(gr.Left, gr.Top, picture->Image());
        } else if (const QImage* image = ImageOf(g->GraphicObject)) {
            cv.Draw(gr.Left, gr.Top, *image);
        }
        break;
    case TCellType::ctFilePicture:
        if (auto* picture = dynamic_cast<TFilePicture*>(g->GraphicObject)) picture->PaintInto(cv, gr);
        break;
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox:
    case TCellType::ctVirtCheckBox: {
        const bool plain = g->CellType == TCellType::ctCheckBox;
        int x = L + 1;
        // Only the horizontal place is worked out anew, so CellHAlign has no effect on check boxes
        // while gr.Top still follows CellVAlign. A plain box stands left of its text; the other
        // two kinds leave the text width out.
        if (c.HAlign == TAlignment::taRightJustify) x = plain ? R - tw - 1 - w : R - 1 - w;
        if (c.HAlign == TAlignment::taCenter) {
            if (!plain || tw < 1)
                x = L + std::max(0, R - w - L) / 2;
            else
                x = L + std::max(0, R - tw - L) / 2 - w;
        }
        // A wide text can push the box out of the cell: L = 0, R = 40, tw = 36 and w = 15 give
        // -13, which becomes 1.
        x = std::max(x, L + 1);
        bool checked = g->CellBoolean;
        if (!plain) {
            std::string yes;
            GetCheckTrueText(c.RealCol, c.Row, yes);
            // The data kinds take their state from the displayed text, which must equal the true
            // text exactly; CellBoolean is ignored for them.
            checked = GetDisplayText(c.RealCol, c.Row) == yes;
        }
        DrawCheckBox(cv, {x, gr.Top, x + w, gr.Top + h}, checked, editable, controlLook_.ControlStyle());
        break;
    }
    case TCellType::ctRadio: {
        // Anything but a string list gives null and a count of 0, and then no buttons are drawn.
        const auto* items = dynamic_cast<const TStringList*>(g->GraphicObject);
        DrawRadioGroup(cv, gr, items ? items->Count() : 0, g->CellIndex, items, !editable, g->CellBoolean,
                       GetDisplayText(c.RealCol, c.Row), (c.State & gdSelected) != 0);
        break;
    }
    case TCellType::ctRotated: {
        const std::string text = GetDisplayText(c.RealCol, c.Row);
        // A copy, because the placing works on the rectangle it is given and cell must stay as it
        // is.
        TRect origin = cell;
        const TFont saved = cv.Font;
        PlaceRotatedText(cv, origin, g->CellAngle, c.HAlign, c.VAlign, text);
        // Escapement counts tenths of a degree, so a CellAngle of 90 becomes 900. The whole font
        // is put back below, or later texts would be drawn rotated too.
        cv.Font.Escapement = g->CellAngle * 10;
        // Rotated text can reach beyond the cell, so it is clipped 2 pixels inside it; the clip
        // has to be removed before anything else is painted.
        cv.SetClipRect({L + 2, T + 2, R - 2, B - 2});
        cv.SetBkMode(true);
        cv.TextOut(origin.Left, origin.Top, text);
        cv.RemoveClip();
        cv.Font = saved;
        break;
    }
    case TCellType::ctNode: PaintNode(cv, c, gr); break;
    case TCellType::ctProgress: {
        // Clamping before the cast makes a huge number stop at the int limits instead of wrapping
        // to an unrelated value.
        const int value = static_cast<int>(std::clamp<int64_t>(intValue(), INT32_MIN, INT32_MAX));
        const TColor fill = g->ProgressColor, back = g->ProgressBackColor;
        // With CellBoolean set, CellAngle and CellIndex carry the two text colours. Otherwise each
        // text colour is the inverse of the opposite area's colour: a white background gives black
        // text on the filled part. ColorToRGB resolves system colours first, as their codes cannot
        // be inverted.
        const TColor fillText = g->CellBoolean ? static_cast<TColor>(g->CellAngle) : (ColorToRGB(back) ^ 0xFFFFFF);
        const TColor backText = g->CellBoolean ? static_cast<TColor>(g->CellIndex) : (ColorToRGB(fill) ^ 0xFFFFFF);
        DrawProgressBar(cv, {L + 2, T + 2, R - 2, B - 2}, fill, fillText, back, backText, value,
                        controlLook_.ProgressMarginX(), controlLook_.ProgressMarginY());
        break;
    }
    case TCellType::ctProgressPie: {
        // The pie has a fixed size of 20 by 20, whatever w and h are; only its corner comes from
        // the alignment.
        const TRect square{gr.Left, gr.Top, gr.Left + 20, gr.Top + 20};
        const TCanvas::TUnmirrored keep(cv, square);
        DrawPieChart(cv, square, g->ProgressColor, g->CellAngle);
        break;
    }
    case TCellType::ctComment:
        // The look's comment colour also acts as the switch: at clNone no mark is drawn, even if
        // the cell has a colour of its own in CellAngle.
        if (controlLook_.CommentColor() != clNone) {
            const TColor own = static_cast<TColor>(g->CellAngle);
            cv.Brush.Color = own != clNone ? own : controlLook_.CommentColor();
            cv.Pen.Color = cv.Brush.Color;
            // A small triangle in the top right corner: with R = 100 and T = 0 its points are (93,
            // 1), (98, 1) and (98, 6).
            cv.Polygon({{R - 7, T + 1}, {R - 2, T + 1}, {R - 2, T + 6}});
            cv.Brush.Color = Color();
        }
        break;
    case TCellType::ctButton:
    case TCellType::ctBitButton: PaintButton(cv, c, gr); break;
    default: break;
    }
}

void TExtStringGrid::PaintNode(TCanvas& cv, const TCellPaint& c, const TRect& gr) {
    (void)gr;
    const TCellGraphic* g = c.Graphic;
    const int T = c.Rect.Top, B = c.Rect.Bottom, R = c.Rect.Right;
    // The node area, from the left of the cell.
    const TRect cellRect = CellDrawRect(c.Col, c.Row);
    const int cellLeft = cellRect.Right > cellRect.Left ? cellRect.Left : 0;
    // The node takes the last indent step of its row: with an indent of 36 and a NodeIndent of 12
    // it starts 24 pixels from the cell's left edge.
    int x0 = cellLeft + FirstColumnIndent(c.Row) - cellNode_.NodeIndent();
    const bool contracted = g->CellBoolean;
    // Tree lines of the node.
    if (cellNode_.ShowTree() && c.Row >= FixedRows()) {
        const TPen saved = cv.Pen;
        cv.Pen.Color = cellNode_.TreeColor();
        cv.Pen.Width = 1;
        int lx = x0;
        const TGridLook look = Look();
        if (c.Col < FixedCols() && !Flat() &&
            (look == TGridLook::glSoft || look == TGridLook::glStudio || look == TGridLook::glXP || look == TGridLook::glListView))
            --lx;
        const int xm = lx + cellNode_.NodeIndent() / 2;
        // The line runs down to the next row if that row is indented, and up to the previous one
        // only if both have the same indent. Both parts meet at T + 6; the test for row 0 avoids
        // asking for row -1.
        if (FirstColumnIndent(c.Row + 1) > 0) {
            cv.MoveTo(xm, T + 6);
            cv.LineTo(xm, B);
        }
        if (c.Row > 0 && FirstColumnIndent(c.Row - 1) == FirstColumnIndent(c.Row)) {
            cv.MoveTo(xm, T);
            cv.LineTo(xm, T + 6);
        }
        cv.Pen = saved;
    }
    // Taken before any drawing, because FramedBox changes the brush; it serves as the bitmaps'
    // background and is restored at the end.
    const TColor back = cv.Brush.Color;
    switch (cellNode_.NodeType()) {
    case TNodeType::cnLeaf:
        DrawTransparentResourceBitmap(cv, back, {x0, T + 2, x0 + 16, T + 18}, contracted ? "ESGLEAFCLOSE" : "ESGLEAFOPEN");
        return;
    case TNodeType::cnXP:
        DrawTransparentResourceBitmap(cv, back, {x0 + 4, T + 6, x0 + 13, T + 15}, contracted ? "XPNODEC" : "XPNODEO");
        return;
    case TNodeType::cnGlyph:
        // Both glyphs must be set; if one is missing, the node falls back to the box below.
        if (!cellNode_.ExpandGlyph().isNull() && !cellNode_.ContractGlyph().isNull()) {
            DrawTransparentBitmap(cv, contracted ? cellNode_.ContractGlyph() : cellNode_.ExpandGlyph(), back,
                                  {x0, T, R, B});
            return;
        }
        break;
    case TNodeType::cn3D: {
        const TCanvas::TUnmirrored keep(cv, {x0, T, R, B});
        // Only the panel behind the node; the break leads on to the small box, which is drawn on
        // top of it.
        FramedBox(cv, {x0, T, R, B}, cellNode_.Color, clWhite, clGray);
        break;
    }
    default: break;
    }
    // The 8 x 8 box, keeping its look right to left.
    const int x = x0 + 4, y = T + std::max(0, B - T - 8) / 2;
    // One pixel larger than the box on each side, because the flat kind draws its frame from x - 1
    // to x + 9.
    const TCanvas::TUnmirrored keep(cv, {x - 1, y - 1, x + 9, y + 9});
    cv.Brush.Color = cellNode_.Color;
    cv.Brush.Style = TBrushStyle::bsSolid;
    if (cellNode_.NodeType() == TNodeType::cnFlat) {
        cv.Pen.Color = cellNode_.NodeColor;
        cv.Pen.Width = 1;
        cv.Rectangle(x - 1, y - 1, x + 9, y + 9);
        cv.MoveTo(x + 1, y + 3);
        cv.LineTo(x + 6, y + 3);
        // The horizontal stroke alone is the minus of an open node; the vertical one turns it into
        // a plus.
        if (contracted) {
            cv.MoveTo(x + 3, y + 1);
            cv.LineTo(x + 3, y + 6);
        }
    } else {
        // Raised when contracted, sunken when expanded.
        FramedBox(cv, {x, y, x + 8, y + 8}, cellNode_.Color, contracted ? clWhite : clGray, contracted ? clGray : clWhite);
    }
    cv.Brush.Color = back;
}

void TExtStringGrid::PaintButton(TCanvas& cv, TCellPaint& c, const TRect& gr) {
    TCellGraphic* g = c.Graphic;
    // The offset from the cell's rectangle as the mouse handling sees it (grid lines included).
    TRect cell = CellDrawRect(c.Col, c.Row);
    if (cell.Right <= cell.Left) cell = c.Rect;
    // Packs the button's offset into one number, top in the upper bits and left in the lower 16:
    // top 3 and left 10 give 196618. The mask keeps a negative left offset from overwriting the
    // top part. It is renewed with each painting, so it matches the place last drawn.
    g->CellValue = static_cast<double>(((gr.Top - cell.Top) << 16) | ((gr.Left - cell.Left) & 0xFFFF));
    bool enabled = true;
    // With NoDisabledButtonLook the cell is not asked at all and the button keeps its enabled
    // look.
    if (!controlLook_.NoDisabledButtonLook()) GetCellEditable(c.RealCol, c.Row, enabled);
    const bool pressed = g->CellBoolean;
    unsigned state = DFCS_BUTTONPUSH;
    if (controlLook_.FlatButton()) state |= DFCS_FLAT;
    if (pressed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    cv.DrawFrameControl(gr, DFC_BUTTON, state);
    // Pressed, the inner area loses one more pixel on every side; a glyph moves right and down by
    // one while the centre of the area stays put.
    const int shrink = pressed ? 3 : 2;
    TRect caption{gr.Left + shrink, gr.Top + shrink, gr.Right - shrink, gr.Bottom - shrink};
    if (g->CellType == TCellType::ctBitButton)
        if (const QImage* glyph = ImageOf(g->GraphicObject); glyph && !glyph->isNull()) {
            DrawTransparentBitmap(cv, *glyph, clBtnFace, caption);
            // The caption is centred in what remains to the right of the glyph, not in the whole
            // button.
            caption.Left += glyph->width() + 2;
        }
    cv.SetBkMode(true);
    const TColor font = cv.Font.Color;
    if (!enabled) cv.Font.Color = clGrayText;
    cv.DrawText(g->CellText, caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    cv.Font.Color = font;
}

void TExtStringGrid::DrawCheckBox(TCanvas& cv, TRect r, bool checked, bool enabled, TControlStyle style) {
    if (controlLook_.NoDisabledCheckRadioLook()) enabled = true;
    // Right to left the box takes the mirrored place and keeps its look.
    const TCanvas::TUnmirrored keep(cv, r);
    const int size = controlLook_.CheckSize();
    switch (style) {
    case TControlStyle::csClassic:
    case TControlStyle::csFlat: {
        // Centred in r, whereas the csBorland box below starts at the top left corner of r.
        const int x = r.Left + (r.Width() - size) / 2, y = r.Top + (r.Height() - size) / 2;
        unsigned state = DFCS_BUTTONCHECK;
        if (checked) state |= DFCS_CHECKED;
        if (style == TControlStyle::csFlat) state |= DFCS_FLAT;
        if (!enabled) state |= DFCS_INACTIVE;
        cv.DrawFrameControl({x, y, x + size, y + size}, DFC_BUTTON, state);
        break;
    }
    case TControlStyle::csWinXP:
    case TControlStyle::csStudio: {
        const int first = style == TControlStyle::csStudio ? 1 : 5;
        // Each style has four consecutive bitmaps: checked, unchecked, then the same two disabled.
        // An unchecked, disabled csWinXP box is 5 + 1 + 2 = 8.
        const int n = first + (checked ? 0 : 1) + (enabled ? 0 : 2);
        DrawTransparentResourceBitmap(cv, cv.Brush.Color, r, "ESGCHK0" + std::to_string(n));
        break;
    }
    case TControlStyle::csBorland: {
        const int L = r.Left, T = r.Top, R = r.Left + size, B = r.Top + size;
        FramedBox(cv, {L, T, R, B}, enabled ? clBtnFace : clBtnShadow, clBtnHighlight, clBtnShadow);
        if (checked) {
            const int s = size / 2;
            cv.Pen.Color = enabled ? controlLook_.Color() : static_cast<TColor>(0x808080);
            // The tick is a short stroke down the left and a long one up to the right, each drawn
            // twice, one pixel apart, for thickness. With size 15 the first pair runs from (2, 7)
            // to (2, 13) and on to (13, 2), counted from the corner.
            cv.MoveTo(L + 2, T + s);
            cv.LineTo(L + 2, B - 2);
            cv.MoveTo(L + 3, T + s - 1);
            cv.LineTo(L + 3, B - 3);
            cv.MoveTo(L + 2, B - 2);
            cv.LineTo(R - 2, T + 2);
            cv.MoveTo(L + 3, B - 2);
            cv.LineTo(R - 1, T + 2);
        }
        break;
    }
    case TControlStyle::csGlyph: {
        const QImage& glyph = checked ? controlLook_.CheckedGlyph() : controlLook_.UnCheckedGlyph();
        if (!glyph.isNull()) DrawTransparentBitmap(cv, glyph, cv.Brush.Color, r);
        break;
    }
    case TControlStyle::csTheme:
        // Only drawn with a theme, which is never active here.
        break;
    }
}

void TExtStringGrid::DrawRadioGroup(TCanvas& cv, TRect r, int count, int itemIndex, const TStringList* items,
                                    bool disabled, bool horizontal, const std::string& cellText, bool selected) {
    if (controlLook_.NoDisabledCheckRadioLook()) disabled = false;
    const TControlStyle style = controlLook_.ControlStyle();
    // Leaves before the font colour is touched, so there is nothing to restore.
    if (style == TControlStyle::csTheme) return;
    cv.SetBkMode(true);
    const TColor fontColour = cv.Font.Color;
    if (selected && ShowSelection() && SelectionTextColor() != clNone) cv.Font.Color = SelectionTextColor();
    const bool classic = style == TControlStyle::csClassic || style == TControlStyle::csFlat;
    const bool bitmaps = style == TControlStyle::csWinXP || style == TControlStyle::csStudio || style == TControlStyle::csGlyph;
    const int RS = controlLook_.RadioSize();
    // S is the room one button takes: the configured size for the frame controls, 16 for the drawn
    // and bitmap styles. H grows to at least 16 for the latter, or the buttons of neighbouring
    // rows would overlap.
    const int S = classic ? RS : 16;
    int H = cv.TextHeight("gh");
    if (!classic) H = std::max(H, 16);
    int W = 0;
    const bool texts = items && items->Count() > 0;
    for (int i = 1; i <= count; ++i) {
        // A count beyond the list gives empty texts instead of reading past its end.
        const std::string text = items && i - 1 < items->Count() ? items->Strings(i - 1) : std::string();
        // i counts from 1 and itemIndex from 0, so itemIndex 2 marks the third button. With -1 the
        // cell's text chooses, and if an item text occurs twice, both are marked.
        const bool on = i == itemIndex + 1 || (itemIndex == -1 && text == cellText);
        int bx = 0, by = 0;
        if (horizontal) {
            // W is the width of the texts so far. With S = 16 and texts 30 and 25 wide, the
            // buttons start 2, 48 and 89 pixels from r.Left.
            bx = r.Left + W + (i - 1) * S + 2;
            by = r.Top + (r.Height() - S) / 2;
            if (bitmaps)
                cv.TextOut(bx + 16, by + 1, text);
            else
                cv.TextOut(bx + S, by - 2, text);
            W += cv.TextWidth(text);
        } else if (texts) {
            bx = r.Left + 2;
            by = r.Top + (i - 1) * H + 2;
            if (classic)
                cv.TextOut(r.Left + 2 + RS + 4, r.Top + (i - 1) * H, text);
            else if (style == TControlStyle::csBorland)
                cv.TextOut(r.Left + 20, r.Top + (i - 1) * H, text);
            else
                cv.TextOut(r.Left + 18, by + 1, text);
        } else {
            bx = r.Left + (r.Width() - S) / 2;
            by = r.Top + (i - 1) * H + 2;
        }
        switch (style) {
        case TControlStyle::csClassic:
        case TControlStyle::csFlat: {
            const int side = style == TControlStyle::csFlat ? RS + 2 : RS;
            unsigned state = DFCS_BUTTONRADIO;
            if (on) state |= DFCS_CHECKED;
            if (style == TControlStyle::csFlat) state |= DFCS_FLAT;
            if (disabled) state |= DFCS_INACTIVE;
            cv.DrawFrameControl({bx, by, bx + side, by + side}, DFC_BUTTON, state);
            break;
        }
        case TControlStyle::csBorland: {
            const TColor brush = cv.Brush.Color;
            cv.Brush.Color = clBtnFace;
            cv.Pen.Color = clBtnFace;
            // The filled diamond comes first, as the edges are drawn over its outline: the two
            // left ones in one colour, the two right ones in the other. Swapping the colours makes
            // a chosen button look raised and the others sunken.
            cv.Polygon({{bx + 2, by + 8}, {bx + 8, by + 2}, {bx + 14, by + 8}, {bx + 8, by + 14}});
            cv.Pen.Color = on ? clWhite : clGray;
            cv.MoveTo(bx + 8, by + 14);
            cv.LineTo(bx + 2, by + 8);
            cv.LineTo(bx + 8, by + 2);
            cv.Pen.Color = on ? clGray : clWhite;
            cv.LineTo(bx + 14, by + 8);
            cv.LineTo(bx + 8, by + 14);
            if (on) {
                cv.Brush.Color = controlLook_.Color();
                cv.Pen.Color = controlLook_.Color();
                cv.Polygon({{bx + 6, by + 8}, {bx + 8, by + 6}, {bx + 10, by + 8}, {bx + 8, by + 10}});
            }
            cv.Brush.Color = brush;
            break;
        }
        case TControlStyle::csWinXP:
        case TControlStyle::csStudio: {
            const int first = style == TControlStyle::csStudio ? 1 : 5;
            // Numbered like the check boxes: a chosen, disabled csStudio button is 1 + 0 + 2 = 3.
            const int n = first + (on ? 0 : 1) + (disabled ? 2 : 0);
            DrawTransparentResourceBitmap(cv, cv.Brush.Color, {bx, by, bx + 16, by + 16}, "ESGRAD0" + std::to_string(n));
            break;
        }
        case TControlStyle::csGlyph: {
            const QImage& glyph = on ? controlLook_.RadioOnGlyph() : controlLook_.RadioOffGlyph();
            if (!glyph.isNull()) DrawTransparentBitmap(cv, glyph, cv.Brush.Color, {bx, by, bx + 16, by + 16});
            break;
        }
        case TControlStyle::csTheme: break;
        }
    }
    // Undoes the selection colour set above, so that the caller's next text keeps its own.
    cv.Font.Color = fontColour;
}

}  // namespace components
