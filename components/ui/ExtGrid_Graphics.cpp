// TExtStringGrid: cell graphics, check boxes, radio groups and typed cell values.

#include "../EsgHTMLE.h"
#include "../ExtSpin.h"
#include "../ExtUtil.h"
#include "../grid_values.h"
#include "ExtGrid.h"

namespace components {

// Takes a real column, not a displayed one. Null can mean a negative index, a cell without an
// object, or an object of another class, because the dynamic_cast rejects foreign types.
TCellGraphic* TExtStringGrid::GetCellGraphic(int col, int row) {
    if (col < 0 || row < 0) return nullptr;
    return dynamic_cast<TCellGraphic*>(GetCellGraphicObject(col, row));
}

// A cell without a graphic reports ctEmpty, so callers can compare types without a null check of
// their own.
TCellType TExtStringGrid::GetCellType(int col, int row) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    return g ? g->CellType : TCellType::ctEmpty;
}

// Any earlier graphic is removed first, so a cell never holds two. The new record is handed to
// OwnedRecords before it is attached; callers must not delete the returned pointer themselves.
TCellGraphic* TExtStringGrid::CreateCellGraphic(int col, int row) {
    RemoveCellGraphic(col, row);
    auto* graphic = new TCellGraphic;
    OwnedRecords().Own(graphic);
    SetCellGraphicObject(col, row, graphic);
    InvalidateCell(RealToDisplayCol(col), row);
    return graphic;
}

// The link in the cell's properties is cleared before the record is freed, so the cell is not left
// pointing at released memory. A ctVirtCheckBox graphic is only detached and not freed here.
// Pointers obtained earlier from GetCellGraphic must not be used after this call.
bool TExtStringGrid::RemoveCellGraphic(int col, int row) {
    TCellGraphic* g = GetCellGraphic(col, row);
    if (!g) return false;
    if (TCellProperties* p = GetCellProperties(col, row)) p->GraphicObject = nullptr;
    if (g->CellType != TCellType::ctVirtCheckBox) OwnedRecords().Free(g);
    InvalidateCell(RealToDisplayCol(col), row);
    return true;
}

// The type is tested first, so a graphic of another type stays in place. Asking for ctEmpty on a
// cell without a graphic passes that test but still returns false, as there is nothing to remove.
bool TExtStringGrid::RemoveCellGraphicOfType(int col, int row, TCellType type) {
    return GetCellType(col, row) == type && RemoveCellGraphic(col, row);
}

TIntList* TExtStringGrid::GetCellImages(int col, int row) {
    TCellGraphic* g = GetCellGraphic(col, row);
    return g && g->CellType == TCellType::ctImages ? dynamic_cast<TIntList*>(g->GraphicObject) : nullptr;
}

// The meaning of the number depends on the cell type: a pointer cast to an integer for bitmaps and
// icons, an index for image lists. Check GetCellType before casting it back. A null bitmap or icon
// pointer gives 0, while -1 stands for no graphic or another type.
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

// On false, index keeps the caller's value. A negative index can also come back with true:
// AdvanceRadio then takes the selection from the cell text.
bool TExtStringGrid::GetRadioIndex(int col, int row, int& index) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    if (!g || g->CellType != TCellType::ctRadio) return false;
    index = g->CellIndex;
    return true;
}

// Resolves to the base cell first, so each cell of a merged block finds the same items.
// GetRadioIndex does not do this and needs the base cell itself.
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

void TExtStringGrid::GetCellErrorRange(int col, int row, int& from, int& length) {
    const TCellGraphic* g = GetCellGraphic(col, row);
    from = g ? g->CellErrFrom : 0;
    length = g ? g->CellErrLen : 0;
}

// Expects a displayed column, unlike SetCheckState: it is converted to a real column for the
// lookup and used unchanged for the repaint. The flag is set on a graphic of any type.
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

// A ctCheckBox keeps its state in the graphic's flag, while the data and virtual kinds derive it
// from the cell text. On false, ticked is left untouched.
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
        // Only an exact match counts as ticked: if the true text is "Y", then "N", "y" and an
        // empty cell all read as unticked.
        ticked = Cells(col, row) == yes;
        return true;
    }
    return false;
}

// Does not ask GetCellEditable, so code can set boxes that a user may not toggle. For the data and
// virtual kinds the state is written as cell text, which replaces what was there.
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
    if (byUser) {
        // Starts as true, so the cell counts as editable unless GetCellEditable clears it. Calls
        // with byUser false skip the question.
        bool canEdit = true;
        GetCellEditable(col, row, canEdit);
        if (!canEdit) return false;
    }
    if (data) {
        std::string yes, no;
        GetCheckTrueText(col, row, yes);
        GetCheckFalseText(col, row, no);
        // Text that is neither value counts as unticked: with "Y" and "N", a cell holding "maybe"
        // becomes "Y", and the next toggle makes it "N".
        SetCells(col, row, Cells(col, row) != yes ? yes : no);
    } else {
        g->CellBoolean = !g->CellBoolean;
    }
    InvalidateCell(RealToDisplayCol(col), row);
    return true;
}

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
    // With items A, B, C and CellIndex 2, next becomes 3 and wraps to 0. With CellIndex -1 the
    // text decides: "B" is at 1, so next is 2. Text that IndexOf reports as -1 leads to the first
    // item.
    int next = g->CellIndex >= 0 ? g->CellIndex + 1 : items->IndexOf(Cells(col, row)) + 1;
    if (next >= items->Count()) next = 0;
    // A negative CellIndex stays negative, so such a cell goes on taking its selection from its
    // text.
    if (g->CellIndex >= 0) g->CellIndex = next;
    SetCells(col, row, items->Strings(next));
    InvalidateCell(RealToDisplayCol(col), row);
}

// Begins below the fixed rows, so header cells stay as they are. Cells without a check box make
// SetCheckState return false, which is ignored.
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

// CountBelow gives the position the row would have among the hidden ones. With rows 3 and 7
// hidden, row 7 gives k = 1 and matches, while row 5 also gives 1 but finds 7 there and so is
// visible. This relies on the hidden rows being ordered by Idx. A column outside the stored items
// yields an empty string.
std::string TExtStringGrid::GetCellTextInRealRow(int col, int realRow) {
    const int k = hiddenRows_.CountBelow(realRow);
    if (k < hiddenRows_.Count() && hiddenRows_.Items(k).Idx == realRow) {
        const TStringList& items = hiddenRows_.Items(k).Items();
        return col >= 0 && col < items.Count() ? items.Strings(col) : std::string();
    }
    return GetDisplayText(col, RealToDisplayRow(realRow));
}

double TExtStringGrid::GetAllCellFloat(int col, int realRow) {
    double value = 0;
    // For a visible row GetCellTextInRealRow would return display text, so the raw cell text is
    // read instead and the number is parsed without display formatting.
    const std::string text = IsRowHidden(realRow) ? GetCellTextInRealRow(col, realRow) : Cells(col, RealToDisplayRow(realRow));
    if (!CellTextToFloat(text, value)) throw EExtGridError("Cell does not contain a float value");
    return value;
}

// Only the formatted text is stored, so digits dropped by FloatFormat are lost: under a
// two-decimal format 2.456 is kept as 2.46.
void TExtStringGrid::SetCellFloat(int col, int row, double value) { SetCells(col, row, FormatCellFloat(FloatFormat(), value)); }

// A date of zero or less clears the cell, unless WriteZeroDates is on.
void TExtStringGrid::SetCellDate(int col, int row, double date) {
    SetCells(col, row, date > 0 || WriteZeroDates() ? FormatShortDate(date) : std::string());
}

// The display text is the fallback: it stays when no handler is set, when the handler clears
// isFloat, or when the cell does not parse. The number comes from the raw cell text, and the
// handler may replace the format it is given.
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
    // A ctCheckBox holds its state in the graphic and not in the text, so an empty cell would lose
    // the tick when stored. The matching true or false text is written instead; a cell with text
    // keeps that text.
    if (text.empty() && GetCellType(col, row) == TCellType::ctCheckBox) {
        bool ticked = false;
        GetCheckState(col, row, ticked);
        if (ticked)
            GetCheckTrueText(col, row, text);
        else
            GetCheckFalseText(col, row, text);
    }
    // Runs last, so that markup in the check box texts is removed as well.
    if (!KeepMarkupOnSave()) text = MarkupToPlainText(text);
}

}  // namespace components
