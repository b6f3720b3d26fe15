// TExtStringGrid: cell appearance, alignment and text extent, and the cell painter with its
// layers (fixed looks, text and background, borders, tree lines, the cell graphic, the drawing
// events and the focus rectangle), rich-text cells, sort indicators and the soft border. The cell
// graphics themselves are painted in ExtGrid_PaintGraphics.cpp.

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QEvent>
#include <climits>
#include <cmath>
#include <cstdint>

#include "../grid_values.h"
#include "../rich_text.h"
#include "ExtGrid.h"
#include "ExtGrid_CellPaint.h"
#include "ExtUtil.h"
#include "EsgHTMLE.h"
#include "codepages.h"
#include "qt_colour.h"
#include "rich_text_qt.h"

namespace components {

namespace {

// Left is the fallback, so a value outside the three handled cases still gives a usable DrawText
// flag.
unsigned HorizontalFormat(TAlignment a) {
    switch (a) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

// Top alignment has no flag of its own: it returns 0, which leaves the format unchanged when
// PaintCellText ORs it in.
unsigned VerticalFormat(TVAlignment a) {
    switch (a) {
    case TVAlignment::vtaCenter: return DT_VCENTER;
    case TVAlignment::vtaBottom: return DT_BOTTOM;
    default: return 0;
    }
}

// A font of the canvas for Qt's text layout.
QFont QtFontOf(const TFont& font) { return font.ToQFont(); }

}  // namespace

// ---- appearance ----

void TExtStringGrid::SetAutoThemeAdapt(bool value) {
    // Only switching on recolours the grid. Switching off just clears the flag, so the colours
    // taken from the last detected scheme stay until something else sets them.
    autoThemeAdapt_ = value;
    if (value) {
        AdaptThemeColors();
        Invalidate();
    }
}

// Colours are packed with red in the low byte, as DrawSoftBorder also packs them: 0xFCE1CB is red
// CB, green E1, blue FC, a pale blue. The default branch returns early because it sets its own
// active-cell pair, while the three numbered schemes fall through to the shared orange pair at the
// end.
void TExtStringGrid::AdaptThemeColors() {
    switch (DetectThemeColorScheme()) {
    case 1:
        fixedGradFrom_ = 0xFCE1CB;
        fixedGradTo_ = 0xE0A57D;
        break;
    case 2:
        fixedGradFrom_ = 0xCFF0EA;
        fixedGradTo_ = 0x8CC0B1;
        break;
    case 3:
        fixedGradFrom_ = 0xECE2E1;
        fixedGradTo_ = 0xB39698;
        break;
    default:
        fixedGradFrom_ = 0xFFFFFF;
        fixedGradTo_ = clBtnFace;
        SetActiveCellColor(0xFFFFFF);
        SetActiveCellColorTo(0xFFD9B3);
        return;
    }
    SetActiveCellColor(0x94E6FB);
    SetActiveCellColorTo(0x1595EE);
}

bool TExtStringGrid::DrawAsFixedCell(int col, int row) {
    const TPoint b = BaseCellOf(col, row);
    // All tests use the base cell, so every part of a merged cell gets the same answer. With 10
    // rows and 1 footer, base rows from 9 on count as fixed.
    if (b.Y >= RowCount() - FixedFooters()) return true;
    // The right-hand limit is compared in real columns, so the hidden ones are added back: with
    // ColCount 8, 1 right fixed column and 2 hidden, the limit is 8 - 1 + 2 = 9.
    if (DisplayToRealCol(b.X) >= ColCount() - FixedRightCols() + hiddenColCount_) return true;
    bool fixed = false;
    IsCellFixed(b.X, b.Y, fixed);
    return fixed;
}

// Works in display columns. Row flags take precedence over column flags, and either mode replaces
// the ordinary selection rectangle altogether. Cells in the top or left fixed area are never
// reported as selected.
bool TExtStringGrid::IsCellSelected(int col, int row) {
    if (row < FixedRows() || col < FixedCols()) return false;
    if (mouseActions_.DisjunctRowSelect) return RowFlagSet(row);
    if (mouseActions_.DisjunctColSelect) return ColFlagSet(col);
    return InGridRect(Selection(), col, row);
}

void TExtStringGrid::CellSelectionColours(TGridDrawState& state, TBrush& brush, TFont& font) {
    state |= gdSelected;
    // The brush takes the selection colour even when that is clNone, whereas the font colour is
    // kept in that case. DrawCellContent relies on this: it later swaps in clHighlight for a
    // selected, unfocused cell when no selection colour is set.
    brush.Color = SelectionColor();
    if (SelectionTextColor() != clNone) font.Color = SelectionTextColor();
}

// Builds the look in layers, each overwriting the one before: grid or print font, cell properties,
// bands, fixed colours, colour events, selection. The order decides which wins. With remap set,
// col is a display column that is converted for cell properties, events and alignment; the
// fixed-area, band and selection tests go on using col itself. state is updated in place, so the
// caller sees the added gdFixed and gdSelected bits.
void TExtStringGrid::QueryCellAppearance(int col, int row, TGridDrawState& state, bool print, bool select, bool remap,
                                         TBrush& brush, TColor& gradientTo, TFont& font, TAlignment& hAlign,
                                         TVAlignment& vAlign, uint8_t&) {
    // 1.
    const bool fixedArea = col < FixedCols() || row < FixedRows();
    font = fixedArea ? fixedFont_ : Font();
    if (print && !printSettings_.UseDisplayFont) font = fixedArea ? printSettings_.FixedFont() : printSettings_.Font();
    // 2.
    const int dc = remap ? DisplayToRealCol(col) : col;
    // 3. and 4.
    brush.Color = clNone;
    brush.Style = TBrushStyle::bsSolid;
    // clNone means that no colour has been chosen yet. The band step further down runs only if the
    // brush still holds it, so a cell's own brush colour keeps its row out of the banding for that
    // cell.
    gradientTo = clNone;
    if (const TCellProperties* p = model_.CellProperties(dc, row)) {
        if (p->BrushColor() != clNone) brush.Color = p->BrushColor();
        if (p->FontColor != clNone) font.Color = p->FontColor;
        // Zero, empty and clNone stand for "not set" in the cell properties. A style of 0
        // therefore leaves the grid font's style alone and cannot be used to switch off its bold.
        if (p->FontStyle != 0) font.Style = p->FontStyle;
        if (p->FontSize != 0) font.SetSize(p->FontSize);
        if (!p->FontName.empty()) font.Name = p->FontName;
        gradientTo = p->BrushColorTo();
    }
    // 5.
    if (brush.Color == clNone) {
        brush.Color = Color();
        const bool body = col >= FixedCols() && col < ColCount() - FixedRightCols() + hiddenColCount_ &&
                          row >= FixedRows() && row < RowCount() - FixedFooters();
        if (bands_.Active() && (!print || bands_.Print) && body) {
            // Bands count from the first non-fixed row and repeat. With a total length of 3, a
            // primary length of 2 and 1 fixed row, rows 1 and 2 are primary, row 3 is secondary
            // and row 4 is primary again. A total below 1 must be caught first because it is the
            // divisor of the remainder.
            const int total = bands_.TotalLength();
            if (total < 1)
                brush.Color = Color();
            else if ((row - FixedRows()) % total < bands_.PrimaryLength())
                brush.Color = bands_.PrimaryColor();
            else
                brush.Color = bands_.SecondaryColor();
        }
    }
    // 6.
    const bool fixedLook = DrawAsFixedCell(col, row) || fixedArea;
    // On screen the fixed colours replace whatever the cell properties or bands chose, but the
    // colour event that follows can still change them. When printing this step is skipped, so
    // those colours survive.
    if (fixedLook && !print) {
        brush.Color = FixedColor();
        font.Color = fixedFont_.Color;
        state |= gdFixed;
    }
    // 7.
    if (print)
        GetCellPrintColor(dc, row, state, brush, font);
    else
        GetCellColor(dc, row, state, brush, font);
    // The selection steps come after the colour events, so selection colours win over colours set
    // in an event handler. Fixed cells, printing, select = false and a hidden selection switch off
    // the flag-based and rectangle-based steps.
    const bool body = !fixedLook && !print && select && ShowSelection();
    // 8.
    if (body && mouseActions_.DisjunctRowSelect) {
        const bool flag = RowFlagSet(row);
        // Outside a range selection the flag alone decides. During one, a flagged row is coloured
        // unless it is the current row, and an unflagged row is coloured if the state already
        // carries gdSelected. The column step below applies the same rule with Col().
        if (((!rangeSelectedState_ || row != Row()) && flag) || (rangeSelectedState_ && !flag && (state & gdSelected)))
            CellSelectionColours(state, brush, font);
    }
    // 9.
    if (body && mouseActions_.DisjunctColSelect) {
        const bool flag = ColFlagSet(col);
        if (((!rangeSelectedState_ || col != Col()) && flag) || (rangeSelectedState_ && !flag && (state & gdSelected)))
            CellSelectionColours(state, brush, font);
    }
    // 10.
    if ((body && IsCellSelected(col, row) && !mouseActions_.DisjunctRowSelect && !mouseActions_.DisjunctColSelect) ||
        ((state & gdSelected) && rangeSelectedState_))
        CellSelectionColours(state, brush, font);
    // 11.
    if (mouseActions_.DisjunctCellSelect) {
        // A cell is stored as one integer with the column in the low 16 bits and the row above
        // them: column 3, row 2 gives 3 + 2 * 65536 = 131075. The entries in selectedCells_ have
        // to be packed the same way for the search to match.
        const int32_t packed = (col & 0xFFFF) | (row << 16);
        if (std::find(selectedCells_.begin(), selectedCells_.end(), packed) != selectedCells_.end()) {
            CellSelectionColours(state, brush, font);
        } else if (col == Col() && row == Row()) {
            // The current cell carries the selected look by default. When it is not in the list of
            // separately selected cells, that look is taken away again so that it does not appear
            // chosen.
            state &= static_cast<TGridDrawState>(~gdSelected);
            brush.Color = Color();
            font.Color = Font().Color;
        }
    }
    // 12.
    ResolveCellAlignment(dc, row, hAlign, vAlign);
}

// ---- alignment and extent ----

void TExtStringGrid::ResolveCellAlignment(int col, int row, TAlignment& hAlign, TVAlignment& vAlign) {
    // Alignment is settled from weakest to strongest: left, then right for numbers, then the
    // cell's properties, and last GetCellAlignment, which can override them all.
    hAlign = TAlignment::taLeftJustify;
    vAlign = VAlignment();
    if (AutoNumAlign()) {
        // A formula is judged by its result, not by its text, so a cell that starts with '=' and
        // calculates to a number is right-aligned like a typed number.
        std::string text = GetDisplayText(col, row);
        if (!text.empty() && text[0] == '=') GetCalcText(col, row, text);
        if (NumberTextKind(text) < 2) hAlign = TAlignment::taRightJustify;
    }
    // Having properties at all is enough for their alignment to apply, even if they were created
    // for another reason such as a colour. Automatic number alignment therefore has no effect on
    // such a cell.
    if (const TCellProperties* p = model_.CellProperties(col, row)) hAlign = p->Alignment;
    GetCellAlignment(col, row, hAlign, vAlign);
}

std::u16string TExtStringGrid::GetWideCell(int col, int row) { return WideFromCellText(GetDisplayText(col, row)); }

// Measures without painting, repeating the painter's choices of font, zoom, text kind and URL
// shortening so that the size matches what is drawn. Text comes from the real column, while column
// width and the editor test use the display column. The result is a size with margins, not a
// position.
TPoint TExtStringGrid::GetCellTextExtent(int realCol, int row, bool wordWrap) {
    const int mx = cellMarginX_, my = cellMarginY_;
    std::string text = GetDisplayText(realCol, row);
    const int kind = CellTextKind(text, EnableHTML());
    // A one-pixel image is enough, as it only gives the canvas a device to take font metrics from.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas cv(&scratch);
    const int dcol = RealToDisplayCol(realCol);
    // The appearance is queried as for a selected cell, so a font change made by a handler for
    // selected cells is included in the measurement.
    TGridDrawState state = gdSelected;
    TColor to = clNone;
    TAlignment ha{};
    TVAlignment va{};
    uint8_t spare = 0;
    QueryCellAppearance(dcol, row, state, false, true, false, cv.Brush, to, cv.Font, ha, va, spare);
    // Measured in the font the cell is painted in.
    if (zoomLevel_ != 0) cv.Font.SetSize(cv.Font.Size() + zoomLevel_);
    const TRect cell{0, 0, ColWidths(dcol), RowHeights(row)};
    if (kind == 3) GetCalcText(realCol, row, text);
    if (kind == 1) {
        TMarkupRender m;
        m.Markup = text;
        // Without wrapping, the right limit of 65535 acts as unbounded, so the markup is broken
        // only where it says so itself. MeasureOnly makes the renderer report its extent. An
        // extent of 50 with a margin of 2 gives a width of 50 + 4 + 2 = 56.
        m.LayoutRect = {cell.Left + mx, cell.Top + my, wordWrap ? cell.Right - mx : 65535, 65535};
        m.MeasureOnly = true;
        m.WordWrap = wordWrap;
        m.AnchorColor = URLColor();
        m.ImageList = GridImages();
        m.Pictures = PictureContainer();
        m.PictureCache = &pictureCache_;
        RenderMarkupText(cv, m);
        return {m.ExtentX + 2 * mx + 2, m.ExtentY + 2 * my + 2};
    }
    if (kind == 5) {
        // Measured through Qt on every system, so the height is known too.
        const QString wide = QString::fromStdU16String(GetWideCell(realCol, row));
        const QFontMetrics fm(QtFontOf(cv.Font));
        const int flags = Qt::TextExpandTabs | ((WordWrap() || Multilinecells()) ? Qt::TextWordWrap : Qt::TextSingleLine);
        const QRect r = fm.boundingRect(QRect(0, 0, cell.Width(), 65535), flags, wide);
        return {r.width() + 2 * mx, r.height()};
    }
    TRichText rich;
    const bool isRich = kind == 2;
    if (isRich) {
        ReadRichText(text, rich);
        if (!rich.Runs.empty()) {
            const TRichRun& first = rich.Runs.front();
            if (!first.FontName.empty()) cv.Font.Name = first.FontName;
            // Run sizes are in half points, so 24 becomes 12. A run without a usable size keeps
            // the cell's font size. Only the first run sets the font here; the other runs count
            // later, when the document is laid out.
            cv.Font.SetSize(first.HalfPoints / 2 > 0 ? first.HalfPoints / 2 : cv.Font.Size());
            cv.Font.Style = (first.Bold ? fsBold : 0) | (first.Italic ? fsItalic : 0);
        }
        // The runs have to be read before this line, because it replaces the markup with plain
        // text. The ordinary measuring below then yields a first width, which the rich-text layout
        // at the end uses as its wrapping width.
        text = platform::Utf16ToWindows1252(RichTextToPlain(text));
    }
    TPoint size;
    if (wordWrap) {
        TRect r{cell.Left + mx + 2, cell.Top + my + 2, cell.Right - mx - 2, cell.Bottom - my - 2};
        // While the cell is being edited, a trailing line break has opened a new, still empty
        // line. The extra letter makes that line count in the measured height, giving the caret
        // room.
        if (EditorMode() && Col() == dcol && Row() == row && !text.empty() && text.back() == '\n') text += "w";
        // DT_CALCRECT draws nothing and writes the needed size back into r. Together with word
        // breaking the given width is the wrapping limit and the height grows to fit the lines.
        cv.DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        size = {r.Width() + 2 * mx, r.Height() + 2 * my};
    } else {
        int lines = 0, widest = 0;
        std::string rest = text;
        // The loop body runs before its test, so an empty text still counts as one line and the
        // cell gets a normal line height. Without multiline cells the whole text is taken as a
        // single line in one pass.
        do {
            std::string line;
            if (Multilinecells())
                TakeFirstLine(rest, true, line);
            else {
                line = rest;
                rest.clear();
            }
            // PaintCellText drops the scheme of a link unless full URLs are wanted, so it is
            // dropped here too; otherwise the width would include text that is not shown.
            if (kind == 0 && URLShow() && !URLFull()) StripURLScheme(line);
            widest = std::max(widest, cv.TextWidth(line) + 2 * mx);
            ++lines;
        } while (!rest.empty());
        // Line height comes from a fixed sample with an ascender and a descender, so it does not
        // depend on the letters in the cell. Three lines of 15 pixels with a margin of 2 give 3 *
        // 15 + 4 = 49.
        size = {widest, lines * cv.TextHeight("gh") + 2 * my};
    }
    int angle = 0;
    if (GetRotation(realCol, row, angle)) {
        const double a = angle * M_PI / 180.0;
        const int A = std::abs(static_cast<int>(std::cos(a) * size.X));
        const int B = std::abs(static_cast<int>(std::sin(a) * size.Y));
        const int C = std::abs(static_cast<int>(std::sin(a) * size.X));
        const int D = std::abs(static_cast<int>(std::cos(a) * size.Y));
        size = {std::abs(B - A) + 12, std::abs(D - C) + 12};
    }
    if (isRich) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        for (const TRichRun& run : rich.Runs) {
            QTextCharFormat f;
            f.setFont(QtFontOf(cv.Font));
            if (!run.FontName.empty()) f.setFontFamilies({QString::fromLatin1(run.FontName.c_str())});
            // Qt needs a point size above zero, so a missing size is raised to one half point
            // before halving.
            f.setFontPointSize(std::max(1, run.HalfPoints) / 2.0);
            f.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(run.Italic);
            cursor.insertText(RichRunText(run), f);
        }
        doc.setDocumentMargin(0);
        // The plain-text width found above is the wrapping limit for the document. Its ideal width
        // and height then replace that first estimate, rounded up so that a fraction of a pixel is
        // not cut off.
        doc.setTextWidth(std::max(1, size.X));
        size = {static_cast<int>(std::ceil(doc.idealWidth())) + 2 * mx, static_cast<int>(std::ceil(doc.size().height())) + 2 * my};
    }
    return size;
}

// Turns an alignment inside rect into the starting point for rotated text. Only Left and Top are
// rewritten, as the point where the text's own top-left corner goes; Right and Bottom keep their
// old values and no longer describe the text.
void TExtStringGrid::PlaceRotatedText(TCanvas& canvas, TRect& rect, int angle, TAlignment hAlign, TVAlignment vAlign,
                                      const std::string& text) {
    TFont upright = canvas.Font;
    const TFont saved = canvas.Font;
    // Width and height are measured with the escapement at zero, since the trigonometry below
    // needs the size of the unrotated text. The caller's font is put back straight afterwards.
    upright.Escapement = 0;
    canvas.Font = upright;
    const int W = canvas.TextWidth(text), H = canvas.TextHeight(text);
    canvas.Font = saved;
    const int L = rect.Left + 2, T = rect.Top + 2, R = rect.Right - 2, B = rect.Bottom - 2;
    const double a = angle * M_PI / 180.0;
    const int WC = static_cast<int>(std::lround(std::abs(W * std::cos(a))));
    const int WS = static_cast<int>(std::lround(std::abs(W * std::sin(a))));
    const int HC = static_cast<int>(std::lround(std::abs(H * std::cos(a))));
    const int HS = static_cast<int>(std::lround(std::abs(H * std::sin(a))));
    // Each quadrant has its own row in the tables, because turning the text moves its starting
    // corner to another side of the box it covers. That box is WC + HS wide and WS + HC high.
    const int q = angle <= 90 ? 1 : angle <= 180 ? 2 : angle <= 270 ? 3 : 4;
    const int h = hAlign == TAlignment::taRightJustify ? 1 : hAlign == TAlignment::taCenter ? 2 : 0;
    const int left[4][3] = {{L, R - WC - HS, L + (R - L - HS - WC) / 2},
                            {L + WC, R - HS, R - (R - L + HS - WC) / 2},
                            {L + HS + WC, R, R - (R - L - HS - WC) / 2},
                            {L + HS, R - WC, L + (R - L + HS - WC) / 2}};
    // M is minus half of the free height, so T - M is the top of a centred box. For a rectangle 60
    // high, T = 2 and B = 58. Text 40 by 10 at 90 degrees gives WS = 40, HC = 0 and M = (2 - 58 +
    // 40) / 2 = -8. The top becomes 2 + 8 + 40 = 50, and the text runs up to 10, leaving 8 pixels
    // on both sides.
    const int M = (T - B + HC + WS) / 2;
    const int v = vAlign == TVAlignment::vtaCenter ? 1 : vAlign == TVAlignment::vtaBottom ? 2 : 0;
    const int top[4][3] = {{T + WS, T - M + WS, B - HC},
                           {T + WS + HC, T - M + WS + HC, B},
                           {T + HC, T - M + HC, B - WS},
                           {T, T - M, B - HC - WS}};
    rect.Left = left[q - 1][h];
    rect.Top = top[q - 1][v];
}

// ---- the cell painter ----

void TExtStringGrid::DrawCellContent(TCanvas& cv, int col, int row, TRect rect, TGridDrawState state) {
    try {
        // The row indicator and the node indent move rect.Left later on. The tree lines still have
        // to be placed from the original edge, so it is kept here.
        const int handedLeft = rect.Left;
        TCellPaint c;
        c.Col = col;
        c.Row = row;
        // While a cell is edited the keyboard focus is in the in-place editor, not in the grid.
        // Counting both keeps the cell's focused look during editing.
        c.Focused = hasFocus() || (InplaceEditor() && InplaceEditor()->hasFocus());
        // 2. and 3.
        c.RealCol = DisplayToRealCol(col);
        TColor gradientTo = clNone;
        uint8_t spare = 0;
        // state is a local copy that this call extends, so its gdFixed and gdSelected bits steer
        // the steps below. c.State is filled only after the call for that reason.
        QueryCellAppearance(col, row, state, false, true, true, cv.Brush, gradientTo, cv.Font, c.HAlign, c.VAlign, spare);
        const TGraphicLayout layout = GetCellGraphicLayout(c.RealCol, row);
        c.Graphic = layout.Graphic;
        c.GraphicWidth = layout.Width;
        c.GraphicHeight = layout.Height;
        c.State = state;
        // 4.
        if ((state & gdSelected) && !(state & gdFocused) && SelectionColor() == clNone) cv.Brush.Color = clHighlight;
        // Zoom is added to the size that properties and print or grid fonts have already settled.
        // GetCellTextExtent does the same, which keeps measured and painted text in step.
        if (zoomLevel_ != 0) cv.Font.SetSize(cv.Font.Size() + zoomLevel_);
        // 5. The row indicator.
        int indicator = 0;
        if (c.RealCol == 0 && row == Row() && FixedCols() > 0 && !rowIndicator_.isNull()) {
            DrawTransparentBitmap(cv, rowIndicator_, FixedColor(), rect);
            indicator = rowIndicator_.width();
            // The indicator takes its width from the text area. The same amount is given back to
            // outer.Left after the borders are drawn, so the fixed frames enclose the indicator
            // while the cell borders start to its right.
            rect.Left += indicator;
        }
        // 6.
        const bool indented = c.RealCol == 0 && FirstColumnIndent(row) > 0;
        if (indented) rect.Left += 4;
        // 7.
        c.NormalBrush = cv.Brush.Color;
        // Both colours are kept before the fixed look and the text painter change them. They are
        // restored after the text, and PaintCellText falls back on them when the selection is not
        // to be shown.
        c.NormalFont = cv.Font.Color;
        // 8.
        c.Fixed = (state & gdFixed) || col < FixedCols() || row < FixedRows() || DrawAsFixedCell(col, row);
        PaintFixedLook(cv, col, row, rect, c.Fixed);
        // 9. The drop-down button.
        const int right = rect.Right;
        if (!c.Fixed && controlLook_.DropDownAlwaysVisible() && CellHasComboBox(c.RealCol, row)) {
            DrawComboDropButton(cv, this, rect, false);
            // Keeps the text clear of the 16-pixel drop-down button. The old right edge is put
            // back after the text so that borders, frames and the cell graphic still span the full
            // cell.
            rect.Right -= 16;
        }
        // 10.
        c.Rect = rect;
        c.TextWidth = PaintCellText(cv, c);
        // The width goes to the cell graphic through c, and is also kept in the grid after this
        // cell is finished.
        lastTextWidth_ = c.TextWidth;
        // 11.
        rect.Right = right;
        cv.Brush.Color = c.NormalBrush;
        cv.Font.Color = c.NormalFont;
        // One pixel is added on each side so that the frames reach onto the grid lines around the
        // cell. The frame drawing, both events and the focus rectangle take their coordinates from
        // this larger box.
        TRect outer{rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1};
        // 12.
        DrawCellBorders(cv, c.RealCol, row, outer);
        // 13.
        outer.Left -= indicator;
        // 14. Fixed-cell frames.
        const TGridOptions o = Options();
        if (c.Fixed && !Flat()) {
            TRect r = outer;
            const TColor shade = HalfIntensityColor(ColorToRGB(FixedColor()));
            auto line = [&](TColor colour, int x1, int y1, int x2, int y2) {
                cv.Pen.Color = colour;
                cv.Pen.Width = 1;
                cv.MoveTo(x1, y1);
                cv.LineTo(x2, y2);
            };
            switch (Look()) {
            case TGridLook::glClassic:
                // White on the left and top, with grey inside black on the right and bottom, gives
                // the raised button look. The black lines come last and so own the shared corners.
                line(clWhite, r.Left, r.Bottom - 1, r.Left, r.Top);
                line(clWhite, r.Left, r.Top, r.Right - 1, r.Top);
                line(clGray, r.Right - 2, r.Top + 1, r.Right - 2, r.Bottom - 2);
                line(clGray, r.Right - 2, r.Bottom - 2, r.Left, r.Bottom - 2);
                line(clBlack, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
                line(clBlack, r.Right - 1, r.Bottom - 1, r.Left - 1, r.Bottom - 1);
                break;
            case TGridLook::glStudio:
            case TGridLook::glXP:
                // The frame grows by a further pixel on the left, top and right but not at the
                // bottom. The white lines are drawn one pixel inside the top and left, next to the
                // shaded line of the neighbouring cell.
                r = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom};
                line(shade, r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
                line(clWhite, r.Right, r.Top + 1, r.Left + 1, r.Top + 1);
                line(clWhite, r.Left + 1, r.Top + 1, r.Left + 1, r.Bottom - 1);
                break;
            case TGridLook::glSoft:
                r = {r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom};
                if (o & goFixedHorzLine) {
                    line(shade, r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
                    line(clWhite, r.Right, r.Top + 1, r.Left + 1, r.Top + 1);
                    line(clWhite, r.Left + 1, r.Top + 1, r.Left + 1, r.Bottom - 1);
                }
                if (o & goFixedVertLine) {
                    line(shade, r.Right - 2, r.Top, r.Right - 2, r.Bottom - 1);
                    line(clWhite, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
                }
                break;
            default: break;
            }
        }
        // 15. Right fixed columns of a flat grid.
        if (Flat() && FixedRightCols() > 0 && c.RealCol >= ColCount() + hiddenColCount_ - FixedRightCols()) {
            cv.Pen.Color = clGray;
            cv.Pen.Width = 1;
            // A flat grid skips the raised frames above, so its right fixed columns get plain grey
            // lines instead, in the directions that the fixed-line options allow.
            if (o & goFixedHorzLine) {
                cv.MoveTo(outer.Left - 1, outer.Top - 1);
                cv.LineTo(outer.Right + 1, outer.Top - 1);
                cv.MoveTo(outer.Left - 1, outer.Bottom);
                cv.LineTo(outer.Right + 1, outer.Bottom);
            }
            if (o & goFixedVertLine) {
                cv.MoveTo(outer.Left - 1, outer.Top - 1);
                cv.LineTo(outer.Left - 1, outer.Bottom + 1);
                cv.MoveTo(outer.Right, outer.Top - 1);
                cv.LineTo(outer.Right, outer.Bottom + 1);
            }
        }
        // 16. Tree lines.
        if (c.RealCol == 0 && nodeCount_ > 0 && cellNode_.ShowTree() && row >= FixedRows() && row < RowCount() - FixedFooters()) {
            PaintTreeLines(cv, row, {handedLeft, outer.Top, outer.Right, outer.Bottom});
        }
        // 17. The cell graphic.
        if (c.Graphic) {
            // The text area lost the drop-down button on its right. The graphic is placed in the
            // rectangle with the full right edge, though still to the right of the indicator and
            // the indent.
            c.Rect = rect;
            PaintCellGraphic(cv, c);
        }
        // 18.
        if (OnDrawCell) {
            // Handlers get the area inside the grid lines. With a line width of 1 this undoes the
            // enlargement of outer: Left + 1 and Right - 1 are the cell's own edges again.
            const int w = GridLineWidth();
            OnDrawCell(this, c.RealCol, row, {outer.Left + 1, outer.Top + 1, outer.Right - w, outer.Bottom - w}, state);
        }
        // 19.
        if (OnCustomCellDraw) OnCustomCellDraw(this, cv, c.RealCol, row, state, outer, false);
        // 20. The focus rectangle.
        if (!HideFocusRect() && !(o & goRowSelect) && c.Focused) {
            const TPoint b = BaseCellOf(col, row);
            // In a merged cell only the base cell may draw the focus rectangle, otherwise it would
            // be repeated for the covered cells. It is drawn after the event handlers so that
            // their output does not cover it.
            if (b.X == Col() && b.Y == Row() && b.X == col && b.Y == row) {
                // The rectangle grows with thick grid lines. A line width of 1 gives 0 and leaves
                // outer as it is, while a width of 3 moves each side out by 2.
                const int g = GridLineWidth() - 1;
                const TRect f{outer.Left - g, outer.Top - g, outer.Right + g - 1, outer.Bottom + g - 1};
                cv.DrawFocusRect(f);
            }
        }
    } catch (const std::exception& e) {
        // An exception from a handler or a drawing step ends this cell only. It is reported
        // instead of travelling on through the paint event.
        ReportComponentError("grid cell painting", e.what());
    } catch (...) {
        ReportComponentError("grid cell painting", "unknown error");
    }
}

void TExtStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    try {
        TBaseGrid::DrawCell(col, row, rect, state);
    } catch (const std::exception& e) {
        ReportComponentError("grid cell painting", e.what());
        // The exception may have left a clip rectangle set on the shared canvas. Removing it keeps
        // the cells painted afterwards from being cut to this cell's area.
        Canvas().RemoveClip();
    } catch (...) {
        ReportComponentError("grid cell painting", "unknown error");
        Canvas().RemoveClip();
    }
}

// Fills the background of fixed cells before the text goes on top. The classic and soft looks get
// no fill here, and a flat grid gets none at all.
void TExtStringGrid::PaintFixedLook(TCanvas& cv, int col, int row, TRect rect, bool fixed) {
    if (!fixed || Flat()) return;
    const TGridLook look = Look();
    if (look == TGridLook::glStudio || look == TGridLook::glXP) {
        // The active look marks the headers of the current cell: the row header in display column
        // 0 and the column header in row 0. Each needs a fixed column or row to exist, since
        // otherwise those cells are ordinary ones.
        const bool active = ActiveCellShow() && ((col == 0 && row == Row() && FixedCols() > 0) ||
                                                 (row == 0 && col == Col() && FixedRows() > 0));
        if (active)
            DrawGradient(cv, ActiveCellColor(), ActiveCellColorTo(), false, rect, 10);
        else
            DrawGradient(cv, fixedGradFrom_, fixedGradTo_, false, rect, 10);
    } else if (look == TGridLook::glListView) {
        // Without a theme: a button-face rectangle with a white pen.
        cv.Brush.Color = clBtnFace;
        cv.Pen.Color = clWhite;
        cv.Pen.Width = 1;
        cv.Rectangle(rect);
    }
}

void TExtStringGrid::DrawCellBorders(TCanvas& cv, int realCol, int row, TRect r) {
    const TPen saved = cv.Pen;
    TCellBorders borders = 0;
    GetCellBorder(realCol, row, cv.Pen, borders);
    TPen left = cv.Pen, top = cv.Pen, right = cv.Pen, bottom = cv.Pen;
    // Four copies of the pen let a handler style each side on its own. The handler is called even
    // if no border is requested, but which sides are drawn depends solely on the borders set from
    // GetCellBorder.
    if (OnGetCellBorderProp) OnGetCellBorderProp(this, row, realCol, left, top, right, bottom);
    if (borders != 0) {
        // The inset is half the pen width rounded up: 1 and 2 give 1, 3 gives 2. It is taken only
        // in directions that have grid lines. The pen returned by GetCellBorder decides it, not
        // the four pens a handler may have changed.
        const int w = (cv.Pen.Width + 1) / 2;
        if (Options() & goVertLine) {
            r.Left += w;
            r.Right -= w;
        }
        if (Options() & goHorzLine) {
            r.Top += w;
            r.Bottom -= w;
        }
        auto side = [&](const TPen& pen, int x1, int y1, int x2, int y2) {
            cv.Pen = pen;
            cv.MoveTo(x1, y1);
            cv.LineTo(x2, y2);
        };
        if (borders & cbLeft) side(left, r.Left, r.Top, r.Left, r.Bottom);
        if (borders & cbRight) side(right, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
        if (borders & cbTop) side(top, r.Left, r.Top, r.Right, r.Top);
        if (borders & cbBottom) side(bottom, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
    }
    cv.Pen = saved;
}

// Draws one row's share of the tree, so that the pieces of neighbouring rows join into continuous
// lines.
void TExtStringGrid::PaintTreeLines(TCanvas& cv, int row, const TRect& r) {
    const TPen saved = cv.Pen;
    cv.Pen.Color = cellNode_.TreeColor();
    cv.Pen.Width = 1;
    const int indent = cellNode_.NodeIndent();
    // The lines lie to the left of the cell's edge, half an indent away. With Left = 40 and an
    // indent of 16, xm is 32, and the outer levels of a level-2 row are at 16 and 0.
    const int xm = r.Left - indent / 2, ym = r.Top + (r.Bottom - r.Top) / 2;
    const int level = HasCellProperties(0, row) ? GetCellProperties(0, row)->NodeLevel : 0;
    if (level > 0) {
        cv.MoveTo(xm, ym);
        cv.LineTo(cellNode_.ShowTreeFull() ? r.Right : r.Left + 4, ym);
    }
    if (!IsNodeRow(row)) {
        // The branch ends here if no body row follows, or if the next row has no properties or a
        // lower level. The vertical line then stops at the middle of the row, making a corner;
        // otherwise it goes on to the next row.
        const bool last = row >= RowCount() - FixedFooters() - 1 || !HasCellProperties(0, row + 1) ||
                          GetCellProperties(0, row + 1)->NodeLevel < level;
        cv.MoveTo(xm, r.Top);
        // Running 4 pixels past the bottom bridges the grid line, so the lines of two rows meet
        // without a gap.
        cv.LineTo(xm, last ? ym : r.Bottom + 4);
    }
    for (int k = 1; k <= level; ++k) {
        cv.MoveTo(xm - indent * k, r.Top);
        cv.LineTo(xm - indent * k, r.Bottom + 4);
    }
    cv.Pen = saved;
    // The saved pen returns with whatever style it had, so the style is set to solid explicitly
    // for the drawing that follows.
    cv.Pen.Style = TPenStyle::psSolid;
}

// ---- text and background ----

bool TExtStringGrid::SortGlyphShown(int col, int row) {
    // Needs more than two rows in the grid, so one with a header and a single data row shows no
    // indicator.
    if (row != sortSettings_.Row() || RowCount() <= 2 || !sortSettings_.Show() || FixedRows() <= 0) return false;
    const int pos = sortIndexes_.SortColumnPos(col);
    if (col != sortSettings_.Column && pos < 0) return false;
    if (col < FixedCols() && !sortSettings_.FixedCols) return false;
    // A position of -1 passes only for the main sort column, which need not be in the index list.
    // Position 0 is the first index. Later positions, 1 and up, are shown only when index numbers
    // are on.
    return pos <= 0 || sortSettings_.IndexShow;
}

void TExtStringGrid::PaintSortGlyph(TCanvas& cv, int col, int row, const TRect& r, int x, int y) {
    (void)row;
    (void)r;
    // DrawSortIndicator takes y before x, the reverse of this method's order, so the swapped
    // arguments are intended.
    DrawSortIndicator(cv, col, y, x);
}

void TExtStringGrid::PaintBackgroundPicture(TCanvas& cv, const TRect& rect, bool fixed) {
    const QImage& picture = backGround_.Bitmap();
    if (picture.isNull()) return;
    const TBackGroundCells cells = backGround_.Cells();
    // A picture set for normal cells skips the fixed ones and the other way round. Any other
    // setting paints both.
    if (fixed ? cells == TBackGroundCells::bcNormal : cells == TBackGroundCells::bcFixed) return;
    // The picture is drawn at its own position and cut to the cell. In the fixed mode each cell
    // therefore shows its part of one large picture.
    cv.SetClipRect(rect);
    if (backGround_.Display() == TBackGroundDisplay::bdFixed) {
        cv.Draw(backGround_.Left(), backGround_.Top(), picture);
    } else {
        const bool normal = cells == TBackGroundCells::bcNormal;
        const int c0 = normal ? FixedCols() : 0, r0 = normal ? FixedRows() : 0;
        int ox = 0, oy = 0;
        // The offset of the cell from the tiling's start, in cell sizes.
        int col = -1, row = -1;
        // Only a rectangle is handed in, so the cell is looked up from a point just inside it. If
        // nothing is found, col and row stay at -1 or whatever the lookup sets, and the sums below
        // start from 0.
        MouseToCell(MirrorX(rect.Left + 1), rect.Top + 1, col, row);
        for (int c = c0; c < col; ++c) ox += ColWidths(c);
        for (int r = r0; r < row; ++r) oy += RowHeights(r);
        // Only the remainder matters for the tiling. If the columns before this one take 250
        // pixels and the picture is 100 wide, the first tile starts 50 pixels further left, so the
        // pattern runs on across cell borders.
        ox %= picture.width();
        oy %= picture.height();
        for (int y = rect.Top - 1 - oy; y < rect.Bottom; y += picture.height())
            for (int x = rect.Left - 1 - ox; x < rect.Right; x += picture.width()) cv.Draw(x, y, picture);
    }
    cv.RemoveClip();
}

// Paints background, selection outline, text and sort indicator, and returns the text width that
// the cell graphic is placed by. Plain text reports a width only if the cell has a graphic, HTML
// always does, and the other kinds return 0.
int TExtStringGrid::PaintCellText(TCanvas& cv, TCellPaint& c) {
    const TGridOptions o = Options();
    TColor url = URLColor();
    // Remembers the brush colour on entry. The cell is filled below only if the selection or a
    // colour event has changed the brush since then.
    const TColor filled = cv.Brush.Color;
    // 1.
    const bool rowFlag = mouseActions_.DisjunctRowSelect && (o & goRowSelect) && c.Col >= FixedCols() && RowFlagSet(c.Row);
    const bool selected = (c.State & gdSelected) || rowFlag;
    const bool hasCheck = c.Graphic && (c.Graphic->CellType == TCellType::ctCheckBox ||
                                        c.Graphic->CellType == TCellType::ctDataCheckBox ||
                                        c.Graphic->CellType == TCellType::ctVirtCheckBox);
    // The focused cell keeps its normal colours unless goDrawFocusSelected is set. Links take the
    // selection text colour as well, since their own colour might not stand out against the
    // selection.
    if (selected && (!(c.State & gdFocused) || (o & goDrawFocusSelected))) {
        if (ShowSelection()) {
            if (SelectionColor() != clNone) cv.Brush.Color = SelectionColor();
            if (SelectionTextColor() != clNone) {
                cv.Font.Color = SelectionTextColor();
                url = SelectionTextColor();
            }
        } else if (!c.Focused || hasCheck) {
            cv.Brush.Color = c.NormalBrush;
            cv.Font.Color = c.NormalFont;
            url = URLColor();
        }
    }
    // 2.
    std::string text;
    GetFormattedText(c.RealCol, c.Row, text);
    const int kind = CellTextKind(text, EnableHTML());
    // The kind is decided before the formula is replaced by its result, so a result that looks
    // like markup is still painted as plain text.
    if (kind == 3) GetCalcText(c.RealCol, c.Row, text);
    int errFrom = 0, errLen = 0;
    if (c.Graphic) {
        errFrom = c.Graphic->CellErrFrom;
        errLen = c.Graphic->CellErrLen;
    }
    bool password = false;
    IsCellPassword(c.RealCol, c.Row, password);
    if (password) FillWithChar(text, passwordChar_);
    TRect r = c.Rect;
    // 3. The filter button.
    const bool filterButton = c.Row == 0 && ColumnHasFilterButton(c.RealCol);
    if (filterButton)
        DrawTransparentResourceBitmap(cv, FixedColor(), {r.Right - 16, r.Top, r.Right, r.Bottom}, "ESGFILT");
    // 4.
    const bool bodyCell = c.Col >= FixedCols() && c.Row >= FixedRows();
    // In the disjunct modes a body cell without its flag goes back to the grid colours, even if it
    // lies in the ordinary selection rectangle. This waits until the user has finished dragging a
    // selection.
    if (bodyCell && State() != TGridState::gsSelecting &&
        ((mouseActions_.DisjunctRowSelect && !RowFlagSet(c.Row)) ||
         (!mouseActions_.DisjunctRowSelect && mouseActions_.DisjunctColSelect && !ColFlagSet(c.Col)))) {
        cv.Brush.Color = Color();
        cv.Font.Color = Font().Color;
        url = URLColor();
        // The reset has just wiped out colours set by a handler, so the event is asked again for
        // this cell.
        GetCellColor(c.RealCol, c.Row, c.State, cv.Brush, cv.Font);
    }
    if (cv.Brush.Color != filled && cv.Brush.Color != clNone) {
        cv.Brush.Style = TBrushStyle::bsSolid;
        cv.FillRect(r);
    }
    // 5. The background picture, in cells without a colour of their own.
    const TCellProperties* props = model_.CellProperties(c.RealCol, c.Row);
    const bool ownColour = props && props->BrushColor() != clNone;
    const bool shownSelected = (c.State & gdSelected) && (!(c.State & gdFocused) || (o & goDrawFocusSelected));
    // The picture is drawn over the fill, so it is left out where it would hide a cell's own
    // colour or a visible selection.
    if (!backGround_.Bitmap().isNull() && !ownColour && (!ShowSelection() || !shownSelected))
        PaintBackgroundPicture(cv, c.Rect, c.Fixed);
    // 6. The selection outline.
    if (SelectionRectangle() && InGridRect(Selection(), c.Col, c.Row)) {
        const TPen saved = cv.Pen;
        cv.Pen.Color = selectionRectangleColor_;
        cv.Pen.Width = 2;
        // Each cell draws only the sides that lie on the edge of the selection, and together they
        // form one outline. A selection of a single cell draws all four; a cell in the middle
        // draws none.
        const TGridRect& s = Selection();
        const int g = GridLineWidth();
        const TRect e{r.Left - g, r.Top - g, r.Right, r.Bottom};
        if (c.Col == s.Left) {
            cv.MoveTo(e.Left + 1, e.Top);
            cv.LineTo(e.Left + 1, e.Bottom + 1);
        }
        if (c.Col == s.Right) {
            cv.MoveTo(e.Right - 1, e.Top);
            cv.LineTo(e.Right - 1, e.Bottom + 1);
        }
        if (c.Row == s.Top) {
            cv.MoveTo(e.Left, e.Top + 1);
            cv.LineTo(e.Right + 1, e.Top + 1);
        }
        if (c.Row == s.Bottom) {
            cv.MoveTo(e.Left, e.Bottom - 1);
            cv.LineTo(e.Right + 1, e.Bottom - 1);
        }
        if (SelectionResizer() && c.Col == s.Right && c.Row == s.Bottom) {
            cv.Brush.Color = selectionRectangleColor_;
            cv.FillRect({e.Right - 4, e.Bottom - 4, e.Right, e.Bottom});
        }
        cv.Pen = saved;
        cv.Pen.Width = 1;
    }
    // 7.
    if (c.Graphic) {
        // These kinds of cell have no text drawn here. The return comes after the fill, picture
        // and outline, so their background is still complete.
        switch (c.Graphic->CellType) {
        case TCellType::ctRotated:
        case TCellType::ctRadio:
        case TCellType::ctProgress:
        case TCellType::ctDataCheckBox:
        case TCellType::ctVirtCheckBox:
        case TCellType::ctDataImage: return 0;
        default: break;
        }
    }
    const int mx = cellMarginX_, my = cellMarginY_;
    r = {r.Left + mx, r.Top + my, r.Right - mx, r.Bottom};
    int glyphOffset = 0;
    if (c.Graphic) {
        switch (c.Graphic->CellHAlign) {
        case TCellHAlign::haBeforeText:
            // A graphic before the text pushes the text to the right. glyphOffset passes the same
            // width on to the sort indicator, which is placed from the cell's edge and not from
            // the shifted text.
            r.Left += c.GraphicWidth;
            if (c.HAlign == TAlignment::taLeftJustify) glyphOffset = c.GraphicWidth;
            break;
        case TCellHAlign::haLeft: glyphOffset = c.GraphicWidth; break;
        case TCellHAlign::haAfterText: r.Right -= c.GraphicWidth; break;
        default: break;
        }
        if (c.Graphic->CellVAlign == TCellVAlign::vaAboveText) r.Top += c.GraphicHeight;
        if (c.Graphic->CellVAlign == TCellVAlign::vaUnderText) r.Bottom -= c.GraphicHeight;
    }
    const bool glyph = SortGlyphShown(c.Col, c.Row);
    // Gives the middle of the indicator. The distance of 8 from the top or bottom keeps a glyph
    // about 16 pixels high inside the cell.
    auto glyphY = [&](const TRect& box) {
        switch (c.VAlign) {
        case TVAlignment::vtaCenter: return box.Top + (box.Bottom - box.Top) / 2;
        case TVAlignment::vtaBottom: return box.Bottom - 8;
        default: return box.Top + 8;
        }
    };
    int handed = 0;
    cv.SetBkMode(true);
    if (kind == 0 || kind == 3) {
        // 8. Plain text.
        if (c.Row == sortSettings_.Row() && sortSettings_.Show() && c.Col == sortSettings_.Column &&
            c.HAlign == TAlignment::taCenter)
            r.Left += 10;
        // Makes room for the indicator on the side where it will stand. A centred header in row 0
        // that is also the sort row has already lost 10 on the left, so it gives up 24 in all.
        if (c.Row == 0 && sortSettings_.Show() && c.Col == sortSettings_.Column) {
            if (c.HAlign == TAlignment::taLeftJustify)
                r.Right -= 14;
            else
                r.Left += 14;
        }
        // The test needs the complete address, so it comes before the scheme is stripped from the
        // text.
        const bool link = URLShow() && IsURLText(text);
        if (link) {
            cv.Font.Style |= fsUnderline;
            cv.Font.Color = url;
            if (!URLFull()) StripURLScheme(text);
        }
        unsigned format = DT_NOPREFIX | DT_EXPANDTABS | HorizontalFormat(c.HAlign) | VerticalFormat(c.VAlign);
        // Right to left the canvas mirrors the rectangle and the line's place; the text reads
        // right to left.
        if (UseRightToLeftReading()) format |= DT_RTLREADING;
        std::string shown = text;
        // Without wrapping, text that counts as one line is cut to its first line and drawn as a
        // single line. Otherwise the full text is drawn with its line breaks.
        if (LineCountOf(text, Multilinecells()) == 1 && !WordWrap()) {
            std::string rest = text;
            TakeFirstLine(rest, false, shown);
            format |= DT_SINGLELINE;
            if (EnhTextSize()) format |= DT_END_ELLIPSIS;
        } else {
            format |= DT_EDITCONTROL;
            if (WordWrap()) format |= DT_WORDBREAK;
            if (WordWrap() && !Multilinecells() && EnhTextSize()) format |= DT_END_ELLIPSIS;
        }
        if (filterButton) r.Right -= 16;
        int textWidth = 0;
        if (c.Graphic || glyph) {
            // Measuring works on a copy, as DT_CALCRECT overwrites the rectangle and r is still
            // needed for drawing. It is skipped when neither a graphic nor an indicator depends on
            // the width.
            TRect m = r;
            cv.DrawText(shown, m, format | DT_CALCRECT);
            textWidth = m.Width();
        }
        if (c.Graphic) handed = textWidth + 2;
        TRect drawn = r;
        cv.DrawText(shown, drawn, format);
        if (errLen > 0) {
            // The underline follows the characters, which keep their order when mirrored.
            const TCanvas::TUnmirrored keep(cv, {r.Left, r.Top, r.Left + cv.TextWidth(shown), r.Bottom});
            DrawEditRangeUnderline(cv, shown, errLen, errFrom, 0, r);
        }
        if (glyph) {
            const TRect& box = c.Rect;
            // The limit keeps the indicator inside the cell when the text is longer. In a cell 100
            // wide, text of 120 gives p = 84 and a left-aligned x of 84 + 10 = 94, while text of
            // 40 gives x = 50.
            const int p = std::max(0, std::min(textWidth, box.Width() - 16));
            int x = box.Left + 8;
            if (c.HAlign == TAlignment::taLeftJustify) x = box.Left + p + glyphOffset + 10;
            if (c.HAlign == TAlignment::taRightJustify) x = box.Right - p - 10;
            if (filterButton) x -= 16;
            PaintSortGlyph(cv, c.Col, c.Row, box, x, glyphY(box));
        }
        // DrawCellContent restores the font colour but not the style, so the underline has to be
        // removed here or later drawing on this canvas would inherit it.
        if (link) cv.Font.Style &= static_cast<TFontStyles>(~fsUnderline);
    } else if (kind == 1) {
        // 9. HTML.
        if (filterButton) r.Right -= 18;
        r.Left -= 1;
        if (glyph) r.Right -= 10;
        TMarkupRender m;
        m.Markup = text;
        // Right to left the text block takes the mirrored rectangle and is laid out in it as
        // it reads, on an unmirrored canvas (flat, below).
        m.LayoutRect = cv.MapRect(r);
        m.ImageList = GridImages();
        m.Pictures = PictureContainer();
        m.PictureCache = &pictureCache_;
        m.AnchorColor = url;
        m.ShadowColor = clGray;
        m.WordWrap = WordWrap();
        TCanvas::TMirrorSuspended flat(cv);
        m.Selected = (c.State & gdSelected) != 0;
        m.OwnerWindow = this;
        m.BlinkOn = blinkOn_;
        AnchorStateFor(c.Col, c.Row, m);
        RenderMarkupText(cv, m);
        handed = m.ExtentX + 2;
        // The indicator uses unmirrored cell coordinates, so the canvas must be mirroring again
        // before it is drawn.
        flat.Restore();
        if (glyph) PaintSortGlyph(cv, c.Col, c.Row, c.Rect, r.Right + 2, glyphY(r));
    } else if (kind == 2) {
        // 10. Rich text.
        cv.Pen.Color = cv.Brush.Color;
        if (!(shownSelected && SelectionColor() == clNone)) {
            cv.Brush.Style = TBrushStyle::bsSolid;
            cv.FillRect(c.Rect);
        }
        DrawRichTextCell(c.RealCol, c.Row, c.Rect, cv);
        cv.Font.Color = clBlack;
    } else if (kind == 5) {
        // 11. Wide text, through Qt on every system.
        const QString wide = QString::fromStdU16String(GetWideCell(c.RealCol, c.Row));
        if (glyph) {
            r.Right -= 10;
            PaintSortGlyph(cv, c.Col, c.Row, c.Rect, r.Right + 3, glyphY(r));
        }
        if (!(shownSelected && SelectionColor() == clNone) && !c.Fixed) {
            cv.Brush.Style = TBrushStyle::bsSolid;
            cv.FillRect(c.Rect);
        }
        // Right to left the rectangles and the alignment mirror, the text reads right to left.
        const bool mirrored = cv.Mirrored();
        TAlignment hAlign = c.HAlign;
        if (mirrored && hAlign != TAlignment::taCenter)
            hAlign = hAlign == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
        // AlignAbsolute stops Qt from swapping left and right for a right-to-left layout. The
        // alignment has already been swapped above, and a second swap would undo it.
        int flags = Qt::AlignAbsolute;
        flags |= hAlign == TAlignment::taRightJustify ? Qt::AlignRight
                 : hAlign == TAlignment::taCenter     ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
        flags |= c.VAlign == TVAlignment::vtaCenter ? Qt::AlignVCenter
                 : c.VAlign == TVAlignment::vtaBottom ? Qt::AlignBottom
                                                      : Qt::AlignTop;
        QPainter& p = cv.Painter();
        // The painter belongs to the canvas, so its font, pen, direction and clip are put back
        // afterwards. The new clip is intersected with the present one, never widening it.
        p.save();
        p.setFont(QtFontOf(cv.Font));
        p.setPen(ToQColor(cv.Font.Color));
        if (mirrored) p.setLayoutDirection(Qt::RightToLeft);
        const TRect clip = cv.MapRect(c.Rect), shownBox = cv.MapRect(r);
        p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()), Qt::IntersectClip);
        const QRect box(shownBox.Left, shownBox.Top, shownBox.Width(), shownBox.Height());
        if (WordWrap() || Multilinecells()) {
            p.drawText(box, flags | Qt::TextWordWrap, wide);
        } else {
            const QFontMetrics fm(p.font());
            // The ellipsis is worked out by hand for one line only; wrapped text is clipped to the
            // cell instead.
            p.drawText(box, flags | Qt::TextSingleLine, fm.elidedText(wide, Qt::ElideRight, box.width()));
        }
        p.restore();
    }
    return handed;
}

// ---- rich text, sort indicators, the soft border, the paint ----

void TExtStringGrid::DrawRichTextCell(int col, int row, TRect rect, TCanvas& canvas) {
    const std::string text = GetDisplayText(col, row);
    TRichText rich;
    // Text that cannot be read as rich text is shown as it stands, in one run. Runs from a partly
    // successful read are dropped first so that nothing appears twice.
    if (!ReadRichText(text, rich)) {
        rich.Runs.clear();
        TRichRun plain;
        plain.HalfPoints = 0;
        rich.Append(plain, platform::Windows1252ToUtf16(text));
    }
    // 2. Selected cells are recoloured.
    const bool focusedCurrent = col == Col() && row == Row() && hasFocus() && !(Options() & goDrawFocusSelected);
    bool selected = false;
    if (!mouseActions_.DisjunctRowSelect && InGridRect(Selection(), col, row) && !focusedCurrent) selected = true;
    if (mouseActions_.DisjunctRowSelect && RowFlagSet(row)) selected = true;
    if (mouseActions_.DisjunctColSelect && ColFlagSet(col)) selected = true;
    const bool recolour = selected && !SelectionRTFKeep();
    // 3. and 4. Margins in device pixels.
    const int dpiX = canvas.PixelsPerInchX(), dpiY = canvas.PixelsPerInchY();
    // The margins are given for 96 dots per inch and scaled to the device: 2 becomes 4 at 192. The
    // division rounds down, so 1 stays 1 at 144.
    const int marginX = cellMarginX_ * dpiX / 96, marginY = cellMarginY_ * dpiY / 96;
    // Right to left the text takes the mirrored rectangle and reads right to left.
    rect = canvas.MapRect(rect);
    const QRectF box(rect.Left + marginX, rect.Top + marginY, rect.Width() - 2 * marginX, rect.Height() - 2 * marginY);
    if (box.width() <= 0 || box.height() <= 0) return;
    QTextDocument doc;
    // Ties the layout to the device that is painted on, so that point sizes turn into the right
    // number of pixels there.
    doc.documentLayout()->setPaintDevice(canvas.Painter().device());
    doc.setDocumentMargin(0);
    QFont base = QtFontOf(canvas.Font);
    doc.setDefaultFont(base);
    if (canvas.Mirrored()) {
        QTextOption option = doc.defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        doc.setDefaultTextOption(option);
    }
    QTextCursor cursor(&doc);
    for (const TRichRun& run : rich.Runs) {
        QTextCharFormat f;
        f.setFont(base);
        ApplyRichRunFont(f, run);
        TColor colour = run.Color == clNone ? clBlack : run.Color;
        if (recolour) colour = SelectionTextColor();
        f.setForeground(ToQColor(colour));
        cursor.insertText(RichRunText(run), f);
    }
    doc.setTextWidth(box.width());
    QPainter& p = canvas.Painter();
    p.save();
    // Text taller than the cell is cut at the margins. The shift that follows lets the document
    // draw from its own origin.
    p.setClipRect(box, Qt::IntersectClip);
    p.translate(box.topLeft());
    doc.drawContents(&p, QRectF(0, 0, box.width(), box.height()));
    p.restore();
}

void TExtStringGrid::DrawSortIndicator(TCanvas& cv, int col, int y, int x) {
    if (sortSettings_.IndexShow) {
        const int i = sortIndexes_.SortColumnPos(col);
        if (i < 0) return;
        // The numbered form needs its own fill and a small font. Both are restored at the end, but
        // the pen is left black.
        const TBrush brush = cv.Brush;
        const TFont font = cv.Font;
        cv.Brush.Color = sortSettings_.IndexColor;
        cv.Pen.Color = clBlack;
        cv.Font.Color = clBlack;
        cv.Font.SetSize(6);
        const bool descending = !sortIndexes_.SortAscending(i);
        if (descending) {
            if (sortSettings_.IndexUpGlyph().isNull())
                cv.Polygon({{x - 7, y - 5}, {x + 7, y - 5}, {x, y + 8}});
            else
                DrawTransparentBitmap(cv, sortSettings_.IndexUpGlyph(), FixedColor(), {x - 7, y - 7, x + 9, y + 9});
            cv.SetBkMode(true);
            // Positions count from 0 and are shown from 1, so the first sort column is marked 1.
            cv.TextOut(x - 2, y - 4, std::to_string(i + 1));
        } else {
            if (sortSettings_.IndexDownGlyph().isNull())
                cv.Polygon({{x - 6, y + 8}, {x + 6, y + 8}, {x, y - 4}});
            else
                DrawTransparentBitmap(cv, sortSettings_.IndexDownGlyph(), FixedColor(), {x - 7, y - 7, x + 9, y + 9});
            cv.SetBkMode(true);
            cv.TextOut(x - 2, y - 2, std::to_string(i + 1));
        }
        cv.Brush = brush;
        cv.Font = font;
        return;
    }
    // The pictures are used only as a pair. If either is missing, both directions fall back on the
    // drawn arrows, which keeps the two looking alike.
    const bool glyphs = !sortSettings_.UpGlyph().isNull() && !sortSettings_.DownGlyph().isNull();
    const TPen pen = cv.Pen;
    cv.Pen.Width = 1;
    if (sortSettings_.Direction == TSortDirection::sdDescending) {
        if (!glyphs) {
            // The downward arrow has a white right edge and grey for the left and top, which gives
            // it an engraved look. The ascending one below is its counterpart, with white on the
            // base and right edge.
            cv.Pen.Color = clWhite;
            cv.MoveTo(x + 4, y - 4);
            cv.LineTo(x, y + 4);
            cv.Pen.Color = 0x808080;
            cv.LineTo(x - 4, y - 4);
            cv.LineTo(x + 4, y - 4);
        } else {
            DrawTransparentBitmap(cv, sortSettings_.DownGlyph(), FixedColor(), {x - 4, y - 4, x + 12, y + 12});
        }
    } else {
        if (!glyphs) {
            cv.Pen.Color = clWhite;
            cv.MoveTo(x - 4, y + 4);
            cv.LineTo(x + 4, y + 4);
            cv.LineTo(x, y - 4);
            cv.Pen.Color = 0x808080;
            cv.LineTo(x - 4, y + 4);
        } else {
            DrawTransparentBitmap(cv, sortSettings_.UpGlyph(), FixedColor(), {x - 4, y - 4, x + 12, y + 12});
        }
    }
    cv.Pen = pen;
    cv.Pen.Color = clBlack;
}

// Shared by event and DrawSoftBorder, so both agree on when the border exists.
bool TExtStringGrid::HasSoftBorder() const {
    const TGridLook look = Look();
    return (look == TGridLook::glSoft || look == TGridLook::glStudio || look == TGridLook::glXP ||
            look == TGridLook::glListView) &&
           BorderStyle() == TBorderStyle::bsSingle && !Flat();
}

void TExtStringGrid::DrawSoftBorder(TCanvas& cv) {
    if (!HasSoftBorder()) return;
    const int w = width(), h = height();
    cv.Pen.Width = 1;
    cv.Pen.Color = themed_ ? static_cast<TColor>(0xB99D7F) : static_cast<TColor>(0x808080);
    cv.MoveTo(1, h);
    cv.LineTo(1, 1);
    cv.LineTo(w - 2, 1);
    cv.LineTo(w - 2, h - 2);
    cv.LineTo(1, h - 2);
    // The outermost ring is painted in the parent's background colour, which makes the border look
    // one pixel thinner. A grid without a parent keeps that ring as it is.
    if (parentWidget()) {
        const QColor parent = parentWidget()->palette().color(parentWidget()->backgroundRole());
        // Qt's colour is packed with red lowest and blue highest: red F0, green E6, blue DC give
        // 0xDCE6F0.
        cv.Pen.Color = static_cast<TColor>(parent.red() | (parent.green() << 8) | (parent.blue() << 16));
        cv.MoveTo(0, h);
        cv.LineTo(0, 0);
        cv.LineTo(w - 1, 0);
        cv.LineTo(w - 1, h - 1);
        cv.LineTo(0, h - 1);
    }
}

void TExtStringGrid::Paint() {
    // Nothing is drawn while an update is in progress, and AfterPaintEvent does not fire either.
    if (updateCount_ > 0) return;
    TCanvas& cv = Canvas();
    cv.Pen.Style = TPenStyle::psSolid;
    TBaseGrid::Paint();
    PaintPressedFixedCell(cv);
    if (editing_ && HasCurrentCell()) {
        const TGridOptions o = Options();
        // Outlines the cell being edited in the grid line colour, or in the background colour when
        // no lines are shown, so that no frame appears in a grid without lines. The clear brush
        // keeps the inside untouched.
        cv.Pen.Color = GridLineWidth() < 1 || !(o & (goHorzLine | goVertLine)) ? Color() : GridLineColor();
        cv.Pen.Width = 1;
        cv.Brush.Style = TBrushStyle::bsClear;
        cv.Rectangle(CellDrawRect(Col(), Row()));
        cv.Brush.Style = TBrushStyle::bsSolid;
    }
    cv.Pen.Color = clBlack;
    // Runs after all other drawing in this method, so a handler can paint over the finished cells.
    // It starts with a black pen and a solid brush.
    if (AfterPaintEvent) AfterPaintEvent(this);
}

bool TExtStringGrid::event(QEvent* event) {
    // The base class handles the event first, so the soft border is painted over whatever frame it
    // has drawn. Qt allows a painter on a widget only during its paint event, which is why the
    // border is drawn here at once.
    const bool result = TBaseGrid::event(event);
    if (event->type() == QEvent::Paint && updateCount_ == 0 && HasSoftBorder()) {
        // The soft border lies on the grid's frame, outside the viewport.
        Guarded("grid border", [&] {
            QPainter painter(this);
            TCanvas cv(&painter);
            DrawSoftBorder(cv);
        });
    }
    return result;
}

}  // namespace components
