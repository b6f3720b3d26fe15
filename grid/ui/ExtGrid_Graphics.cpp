// TExtStringGrid: cell graphics, check boxes, radio groups and typed cell values.

#include <algorithm>
#include <cmath>

#include "../EsgHTMLE.h"
#include "../ExtSpin.h"
#include "../ExtUtil.h"
#include "../grid_values.h"
#include "ExtGrid.h"
#include "canvas.h"

namespace components {

// The common lookup for the methods here. Negative indexes give null, and so does a cell whose
// graphic object is of another class, so callers treat both as a cell without a graphic.
TCellGraphic* TExtStringGrid::GetCellGraphic(int col, int row) {
    if (col < 0 || row < 0) return nullptr;
    return dynamic_cast<TCellGraphic*>(GetCellGraphicObject(col, row));
}

TCellType TExtStringGrid::GetCellType(int col, int row) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    return g ? g->CellType : TCellType::ctEmpty;
}

// Takes a real column, which is why the repaint converts it to a display column. The old graphic
// goes first, since the new pointer would otherwise replace it while it is still owned. The
// returned object belongs to OwnedRecords, so callers fill it in but don't delete it.
TCellGraphic* TExtStringGrid::CreateCellGraphic(int col, int row) {
    RemoveCellGraphic(col, row);
    auto* graphic = new TCellGraphic;
    OwnedRecords().Own(graphic);
    SetCellGraphicObject(col, row, graphic);
    InvalidateCell(RealToDisplayCol(col), row);
    return graphic;
}

bool TExtStringGrid::RemoveCellGraphic(int col, int row) {
    TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return false;
    // The cell lets go of the pointer before the object is freed, so the properties don't refer to
    // a deleted graphic.
    if (TCellProperties* p = GetCellProperties(col, row)) p->GraphicObject = nullptr;
    // A ctVirtCheckBox graphic is only detached from the cell and not freed through OwnedRecords.
    if (g->CellType != TCellType::ctVirtCheckBox) OwnedRecords().Free(g);
    InvalidateCell(RealToDisplayCol(col), row);
    return true;
}

// The type is compared first, so a graphic of another type stays in place and the result is false.
bool TExtStringGrid::RemoveCellGraphicOfType(int col, int row, TCellType type) {
    return GetCellType(col, row) == type && RemoveCellGraphic(col, row);
}

TIntList* TExtStringGrid::GetCellImages(int col, int row) {
    TCellGraphic* g = GetCellGraphic(col, row);
    return g && g->CellType == TCellType::ctImages ? dynamic_cast<TIntList*>(g->GraphicObject) : nullptr;
}

// Bitmaps and icons come back as their pointer value, image-list cells as their index. The value
// -1 stands for no graphic or a type without payload, while a bitmap or icon cell with a null
// pointer gives 0.
int64_t TExtStringGrid::GetCellPayload(int col, int row) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return -1;
    switch (g->CellType) {
        case TCellType::ctBitmap: return static_cast<int64_t>(reinterpret_cast<intptr_t>(g->GraphicObject));
        case TCellType::ctIcon: return static_cast<int64_t>(reinterpret_cast<intptr_t>(g->Icon));
        case TCellType::ctImageList: return g->CellIndex;
        default: return -1;
    }
}

// On false, index is left as the caller set it. A true result can still carry a negative index,
// when the cell's text and not the index holds the choice; see AdvanceRadio.
bool TExtStringGrid::GetRadioIndex(int col, int row, int& index) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g || g->CellType != TCellType::ctRadio) return false;
    index = g->CellIndex;
    return true;
}

// Looks at the base cell, so asking at any cell of a merged block finds the radio group stored at
// its base. GetRadioIndex, by contrast, reads exactly the cell it is given.
TStringList* TExtStringGrid::GetRadioItems(int col, int row) {
    const TPoint b = BaseCellOf(col, row);
    TCellGraphic* g = GetCellGraphic(b.X, b.Y);
    return g && g->CellType == TCellType::ctRadio ? dynamic_cast<TStringList*>(g->GraphicObject) : nullptr;
}

bool TExtStringGrid::IsRadioCell(int col, int row) {
    const TPoint b = BaseCellOf(col, row);
    return GetCellType(b.X, b.Y) == TCellType::ctRadio;
}

bool TExtStringGrid::GetCellComment(int col, int row, std::string& text) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g || g->CellType != TCellType::ctComment) return false;
    text = g->CellText;
    return true;
}

// A range of 0, 0 is returned for a cell without a graphic, so the outputs are set in both cases.
void TExtStringGrid::GetCellErrorRange(int col, int row, int& from, int& length) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    from = g ? g->CellErrFrom : 0;
    length = g ? g->CellErrLen : 0;
}

// Here col is a display column, unlike in SetCheckState: it is converted for the lookup and used
// as it is for the repaint. A cell without a graphic is left alone.
void TExtStringGrid::SetCellFlag(int col, int row, bool value) {
    if (TCellGraphic* g = GetCellGraphic(DisplayToRealCol(col), row)) {
        g->CellBoolean = value;
        InvalidateCell(col, row);
    }
}

bool TExtStringGrid::IsButtonCell(int col, int row) {
    const TPoint b = BaseCellOf(col, row);
    const TCellType t = GetCellType(b.X, b.Y);
    return t == TCellType::ctButton || t == TCellType::ctBitButton;
}

bool TExtStringGrid::HasCheckBox(int col, int row) {
    const TPoint b = BaseCellOf(col, row);
    const TCellType t = GetCellType(b.X, b.Y);
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox;
}

bool TExtStringGrid::IsControlCell(int col, int row) {
    const TPoint b = BaseCellOf(col, row);
    const TCellType t = GetCellType(b.X, b.Y);
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctRadio ||
           t == TCellType::ctButton || t == TCellType::ctVirtCheckBox;
}

// A plain check box keeps its state in CellBoolean. The data and virtual kinds have it in the cell
// text, which counts as ticked only when it equals the true text exactly; anything else, even an
// unknown text, reads as unticked. On false, ticked isn't touched.
bool TExtStringGrid::GetCheckState(int col, int row, bool& ticked) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return false;
    if (g->CellType == TCellType::ctCheckBox) {
        ticked = g->CellBoolean;
        return true;
    }
    if (g->CellType == TCellType::ctDataCheckBox || g->CellType == TCellType::ctVirtCheckBox) {
        std::string yes;
        GetCheckTrueText(col, row, yes);
        ticked = Cells(col, row) == yes;
        return true;
    }
    return false;
}

// The counterpart of GetCheckState: it sets the flag or writes the true or false text, depending
// on the type. It doesn't ask GetCellEditable, so it also changes cells that the user may not
// edit.
bool TExtStringGrid::SetCheckState(int col, int row, bool ticked) {
    TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return false;
    if (g->CellType == TCellType::ctCheckBox) {
        g->CellBoolean = ticked;
        InvalidateCell(RealToDisplayCol(col), row);
        return true;
    }
    if (g->CellType == TCellType::ctDataCheckBox || g->CellType == TCellType::ctVirtCheckBox) {
        std::string text;
        if (ticked)
            GetCheckTrueText(col, row, text);
        else
            GetCheckFalseText(col, row, text);
        SetCells(col, row, text);
        return true;
    }
    return false;
}

bool TExtStringGrid::ToggleCheckBox(int col, int row, bool byUser) {
    TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return false;
    const bool data = g->CellType == TCellType::ctDataCheckBox || g->CellType == TCellType::ctVirtCheckBox;
    if (g->CellType != TCellType::ctCheckBox && !data) return false;
    // Only a user's action asks whether the cell may be edited; a call from code toggles it
    // regardless. Returning before the change leaves both the flag and the text as they were.
    if (byUser) {
        bool canEdit = true;
        GetCellEditable(col, row, canEdit);
        if (!canEdit) return false;
    }
    if (data) {
        std::string yes, no;
        GetCheckTrueText(col, row, yes);
        GetCheckFalseText(col, row, no);
        // A text that is neither the true nor the false text counts as unticked, so the first
        // toggle writes the true text.
        SetCells(col, row, Cells(col, row) != yes ? yes : no);
    } else {
        g->CellBoolean = !g->CellBoolean;
    }
    InvalidateCell(RealToDisplayCol(col), row);
    return true;
}

// Moves a radio cell to its next item, wraps after the last one and writes the item's text into
// the cell. The choice is kept in CellIndex when that is 0 or more, and otherwise in the cell text
// alone.
void TExtStringGrid::AdvanceRadio(int col, int row, bool byUser) {
    TCellGraphic* g = GetCellGraphic(col, row);
    if (!g || g->CellType != TCellType::ctRadio) return;
    if (byUser) {
        bool canEdit = true;
        GetCellEditable(col, row, canEdit);
        if (!canEdit) return;
    }
    const auto* items = dynamic_cast<TStringList*>(g->GraphicObject);
    // A radio cell without items has nothing to advance to.
    if (!items || items->Count() == 0) return;
    // With three items and CellIndex 2, next becomes 3 and wraps to 0. With a negative CellIndex
    // the current item is looked up by the cell's text; a result of -1 from IndexOf becomes 0, the
    // first item.
    int next = g->CellIndex >= 0 ? g->CellIndex + 1 : items->IndexOf(Cells(col, row)) + 1;
    if (next >= items->Count()) next = 0;
    // A negative index stays negative, so the cell goes on taking its choice from the text.
    if (g->CellIndex >= 0) g->CellIndex = next;
    SetCells(col, row, items->Strings(next));
    InvalidateCell(RealToDisplayCol(col), row);
}

// Covers the rows from the first non-fixed one to the last, footer rows included. Cells without a
// check box are passed over, because SetCheckState returns false for them without changing
// anything.
void TExtStringGrid::CheckColumn(int col) {
    for (int r = FixedRows(); r < RowCount(); ++r) SetCheckState(col, r, true);
}

void TExtStringGrid::UncheckColumn(int col) {
    for (int r = FixedRows(); r < RowCount(); ++r) SetCheckState(col, r, false);
}

bool TExtStringGrid::GetRotation(int col, int row, int& angle) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g || g->CellType != TCellType::ctRotated) return false;
    angle = g->CellAngle;
    return true;
}

// Text that can't be read as an integer raises EExtGridError, so a returned 0 is a real 0.
// GetCellFloat follows the same rule.
int64_t TExtStringGrid::GetCellInt(int col, int row) {
    int64_t value = 0;
    if (!CellTextToInt(Cells(col, row), value)) throw EExtGridError("Cell does not contain integer value");
    return value;
}

double TExtStringGrid::GetCellFloat(int col, int row) {
    double value = 0;
    if (!CellTextToFloat(Cells(col, row), value)) throw EExtGridError("Cell does not contain a float value");
    return value;
}

// Finds the text whether the row is hidden or shown. CountBelow gives the place where realRow
// would stand among the hidden rows: with 2, 5 and 9 hidden, row 5 gives k = 1 and matches, while
// row 6 gives k = 2, finds 9 there and is therefore visible.
std::string TExtStringGrid::GetCellTextInRealRow(int col, int realRow) {
    const int k = hiddenRows_.CountBelow(realRow);
    if (k < hiddenRows_.Count() && hiddenRows_.Items(k).Idx == realRow) {
        const TStringList& items = hiddenRows_.Items(k).Items();
        // A column outside the stored texts of the hidden row gives an empty string.
        return col >= 0 && col < items.Count() ? items.Strings(col) : std::string();
    }
    return GetDisplayText(col, RealToDisplayRow(realRow));
}

double TExtStringGrid::GetAllCellFloat(int col, int realRow) {
    double value = 0;
    // A visible row is read through Cells and not through GetCellTextInRealRow, which would return
    // the display text; the number is parsed from the cell's own text.
    const std::string text = IsRowHidden(realRow) ? GetCellTextInRealRow(col, realRow) : Cells(col, RealToDisplayRow(realRow));
    if (!CellTextToFloat(text, value)) throw EExtGridError("Cell does not contain a float value");
    return value;
}

void TExtStringGrid::SetCellFloat(int col, int row, double value) { SetCells(col, row, FormatCellFloat(FloatFormat(), value)); }

void TExtStringGrid::SetCellDate(int col, int row, double date) {
    // A date of 0 or less is written as an empty text unless WriteZeroDates is on.
    SetCells(col, row, date > 0 || WriteZeroDates() ? FormatShortDate(date) : std::string());
}

// Starts from the display text and replaces it only if the handler leaves isFloat true and the
// cell's own text parses as a number. The handler may change the format, which begins as the
// grid's FloatFormat.
void TExtStringGrid::GetFormattedText(int col, int row, std::string& text) {
    text = GetDisplayText(col, row);
    if (!OnGetFloatFormat || NumberTextKind(text) == 2) return;
    bool isFloat = true;
    std::string format = FloatFormat();
    OnGetFloatFormat(this, col, row, isFloat, format);
    double value = 0;
    if (isFloat && CellTextToFloat(Cells(col, row), value)) text = FormatCellFloat(format, value);
}

void TExtStringGrid::GetStoreText(int col, int row, std::string& text) {
    if (SaveFormattedText())
        GetFormattedText(col, row, text);
    else
        text = Cells(col, row);
    // The state of a plain check box is in CellBoolean, so an empty cell text would lose it when
    // stored. The true or false text is written in its place. Data and virtual boxes already have
    // their state in the text.
    if (text.empty() && GetCellType(col, row) == TCellType::ctCheckBox) {
        bool ticked = false;
        GetCheckState(col, row, ticked);
        if (ticked)
            GetCheckTrueText(col, row, text);
        else
            GetCheckFalseText(col, row, text);
    }
    // Comes last, so markup is also removed from formatted text and from the check box texts.
    if (!KeepMarkupOnSave()) text = MarkupToPlainText(text);
}

}  // namespace components

namespace components {

namespace {

bool TextBeside(const TCellGraphic& g) { return g.CellHAlign == TCellHAlign::haBeforeText || g.CellHAlign == TCellHAlign::haAfterText; }
bool TextAboveOrUnder(const TCellGraphic& g) {
    return g.CellVAlign == TCellVAlign::vaUnderText || g.CellVAlign == TCellVAlign::vaAboveText;
}

}  // namespace

// Gives the room a graphic takes up. For bitmaps, a dimension counts only if the cell has no text
// or the graphic is placed along that direction: a 16 by 16 bitmap before the text gives 16 by 0,
// and in a cell without text 16 by 16.
TPoint TExtStringGrid::GetCellGraphicSize(int col, int row) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return {0, 0};
    const bool noText = GetDisplayText(col, row).empty();
    const bool w = noText || TextBeside(*g);
    const bool h = noText || TextAboveOrUnder(*g);
    TPoint size{0, 0};
    auto pictureOf = [](TObject* o) { return dynamic_cast<TPictureSize*>(o); };
    switch (g->CellType) {
        case TCellType::ctBitmap:
            if (const TPictureSize* p = pictureOf(g->GraphicObject)) size = {w ? p->PictureWidth() : 0, h ? p->PictureHeight() : 0};
            break;
        case TCellType::ctIcon:
            // Icons, like the image-list types below, keep their height even with text beside
            // them; only the width can drop to 0.
            if (const TPictureSize* p = pictureOf(g->Icon)) size = {w ? p->PictureWidth() : 0, p->PictureHeight()};
            break;
        case TCellType::ctImageList:
        case TCellType::ctDataImage:
            if (const TImageList* images = GridImages()) size = {w ? images->Width() : 0, images->Height()};
            break;
        case TCellType::ctCheckBox:
        case TCellType::ctDataCheckBox:
        case TCellType::ctVirtCheckBox: size = {controlLook_.CheckSize(), controlLook_.CheckSize()}; break;
        case TCellType::ctRadio:
            if (const auto* items = dynamic_cast<const TStringList*>(g->GraphicObject)) {
                // Measuring text needs a canvas and there may be no painting in progress, so a
                // one-pixel image serves as the surface.
                QImage scratch(1, 1, QImage::Format_RGB32);
                TCanvas canvas(&scratch);
                canvas.Font = Font();
                const int lineHeight = canvas.TextHeight("gh");
                int widest = 0, sum = 0;
                for (int i = 0; i < items->Count(); ++i) {
                    const int tw = canvas.TextWidth(items->Strings(i));
                    widest = std::max(widest, tw);
                    sum += tw + 12;
                }
                // CellBoolean puts the items side by side. Texts 30 and 40 wide with a line height
                // of 15 give 94 by 15 in a row, and 52 by 30 when stacked; the 12 is added for
                // every item in a row but once for a stack.
                size = g->CellBoolean ? TPoint{sum, lineHeight} : TPoint{12 + widest, items->Count() * lineHeight};
            }
            break;
        case TCellType::ctImages:
            if (const TImageList* images = GridImages()) {
                const auto* list = dynamic_cast<const TIntList*>(g->GraphicObject);
                // A missing list counts as no images, so one dimension of the size becomes 0.
                const int n = list ? list->Count() : 0;
                size = g->CellBoolean ? TPoint{images->Width() * n, images->Height()}
                                      : TPoint{images->Width(), images->Height() * n};
            }
            break;
        case TCellType::ctPicture:
        case TCellType::ctFilePicture: {
            const TRect r = CellRect(RealToDisplayCol(col), row);
            size = g->GetPictureSize(r.Right - r.Left, r.Bottom - r.Top);
            break;
        }
        case TCellType::ctButton:
        case TCellType::ctBitButton: {
            // CellIndex holds the button's width in the low 16 bits and its height in the next 16.
            // The value 0x00140050 means 80 wide and 20 high.
            const int bw = g->CellIndex & 0xFFFF, bh = (g->CellIndex >> 16) & 0xFFFF;
            size = {noText || TextBeside(*g) ? bw : 0, noText || TextAboveOrUnder(*g) ? bh : 0};
            break;
        }
        case TCellType::ctProgressPie: size = {20, 20}; break;
        default: break;
    }
    // Done after the switch because full alignment replaces whatever size the type gave, including
    // 0, with the cell's own height or width.
    if (g->CellVAlign == TCellVAlign::vaFull || g->CellHAlign == TCellHAlign::haFull) {
        const TRect r = CellRect(RealToDisplayCol(col), row);
        if (g->CellVAlign == TCellVAlign::vaFull) size.Y = r.Bottom - r.Top;
        if (g->CellHAlign == TCellHAlign::haFull) size.X = r.Right - r.Left;
    }
    return size;
}

bool TExtStringGrid::IsOnCheckBox(int col, int row, int x, int y) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g || !(g->CellType == TCellType::ctCheckBox || g->CellType == TCellType::ctDataCheckBox ||
                g->CellType == TCellType::ctVirtCheckBox))
        return false;
    // Without this option a click anywhere in the cell counts as a click on its box.
    if (!mouseActions_.PreciseCheckBoxCheck) return true;
    const int size = controlLook_.CheckSize();
    // Compared where the box is drawn: in drawing coordinates.
    x = MirrorX(x);
    const TRect r = CellDrawRect(RealToDisplayCol(col), row);
    int top = r.Top + 2;
    if (g->CellVAlign == TCellVAlign::vaBottom) top = r.Bottom - size - 2;
    // Centering uses the cell's real extent. A box of 14 in a cell 60 high starts 23 below the top
    // and covers 14 rows, since the test at the end includes the first pixel and excludes the one
    // after the last.
    if (g->CellVAlign == TCellVAlign::vaCenter) top = r.Top + (r.Bottom - r.Top - size) / 2;
    TAlignment hAlign = TAlignment::taLeftJustify;
    TVAlignment vAlign = TVAlignment::vtaTop;
    // The horizontal place follows the alignment of the cell, while the vertical place comes from
    // the graphic's own CellVAlign; vAlign is only filled in because the call asks for it.
    GetCellAlignment(col, row, hAlign, vAlign);
    int left = r.Left + 2;
    if (hAlign == TAlignment::taRightJustify) left = r.Right - size - 2;
    if (hAlign == TAlignment::taCenter) left = r.Left + (r.Right - r.Left - size) / 2;
    return x >= left && x < left + size && y >= top && y < top + size;
}

// Here col is a display column, converted only to find the graphic. On false, rect stays as it
// was.
bool TExtStringGrid::GetButtonRect(int col, int row, TRect& rect) {
    const TCellGraphic* g = GetCellGraphic(DisplayToRealCol(col), row);
    if (!g || !(g->CellType == TCellType::ctButton || g->CellType == TCellType::ctBitButton)) return false;
    const TRect r = CellDrawRect(col, row);
    // CellValue is a floating-point number that carries two offsets, x in the low 16 bits and y in
    // the next 16, so it is rounded to an integer before the bits are taken apart. The value
    // 196613, or 0x00030005, means x 5 and y 3.
    const auto offsets = static_cast<int64_t>(std::llround(g->CellValue));
    const int x = static_cast<int>(offsets & 0xFFFF), y = static_cast<int>((offsets >> 16) & 0xFFFF);
    const int w = g->CellIndex & 0xFFFF, h = (g->CellIndex >> 16) & 0xFFFF;
    rect = {r.Left + x, r.Top + y, r.Left + x + w, r.Top + y + h};
    // Full alignment overrides the packed offset and size in that direction. It has to happen
    // before the mirroring, as r is still in drawing coordinates.
    if (g->CellVAlign == TCellVAlign::vaFull) {
        rect.Top = r.Top;
        rect.Bottom = r.Bottom;
    }
    if (g->CellHAlign == TCellHAlign::haFull) {
        rect.Left = r.Left;
        rect.Right = r.Right;
    }
    // Where the button is shown.
    rect = MirrorRect(rect);
    return true;
}

}  // namespace components

namespace components {

// Unlike GetCellGraphicSize, the bitmap, icon and button sizes here don't depend on whether the
// cell has text. The cell width and height given by the caller take the place of the screen cell
// for pictures.
TPoint TExtStringGrid::GetCellGraphicPrintSize(int col, int row, double scale, int cellWidth, int cellHeight) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return {0, 0};
    auto pictureSize = [](TObject* o) {
        const auto* p = dynamic_cast<TPictureSize*>(o);
        return p ? TPoint{p->PictureWidth(), p->PictureHeight()} : TPoint{0, 0};
    };
    switch (g->CellType) {
        case TCellType::ctBitmap: return pictureSize(g->GraphicObject);
        case TCellType::ctIcon: return pictureSize(g->Icon);
        case TCellType::ctDataImage:
            if (const TImageList* images = GridImages()) return {images->Width(), images->Height()};
            return {0, 0};
        case TCellType::ctPicture:
        case TCellType::ctFilePicture: {
            const TPoint size = g->GetPictureSize(cellWidth, cellHeight);
            // Keeps a scale of 0 from being divided by. Otherwise a picture 100 wide at scale 0.5
            // becomes 200 wide.
            if (scale <= 0) return size;
            return {static_cast<int>(std::lround(size.X / scale)), static_cast<int>(std::lround(size.Y / scale))};
        }
        case TCellType::ctButton:
        case TCellType::ctBitButton: return {g->CellIndex & 0xFFFF, (g->CellIndex >> 16) & 0xFFFF};
        case TCellType::ctProgressPie: return {20, 20};
        // Check boxes, radio groups and image-list images print at their screen size.
        case TCellType::ctImageList:
        case TCellType::ctCheckBox:
        case TCellType::ctDataCheckBox:
        case TCellType::ctVirtCheckBox:
        case TCellType::ctRadio:
        case TCellType::ctImages: return GetCellGraphicSize(col, row);
        default: return {0, 0};
    }
}

// Gathers what a drawing routine needs to place the graphic. Without a graphic the layout keeps
// its defaults and a null Graphic, which callers have to check first. For the types listed in the
// switch, TextBeside is turned off; the others keep the default.
TExtStringGrid::TGraphicLayout TExtStringGrid::GetCellGraphicLayout(int col, int row) {
    TGraphicLayout layout;
    layout.Graphic = GetCellGraphic(col, row);
    if (!layout.Graphic) return layout;
    layout.VAlign = layout.Graphic->CellVAlign;
    layout.HAlign = layout.Graphic->CellHAlign;
    switch (layout.Graphic->CellType) {
        case TCellType::ctDataImage:
        case TCellType::ctDataCheckBox:
        case TCellType::ctVirtCheckBox:
        case TCellType::ctRadio:
        case TCellType::ctRotated:
        case TCellType::ctProgress: layout.TextBeside = false; break;
        default: break;
    }
    const TPoint size = GetCellGraphicSize(col, row);
    layout.Width = size.X;
    layout.Height = size.Y;
    return layout;
}

}  // namespace components
