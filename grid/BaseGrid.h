#pragma once
// The grid's cell model: the per-cell properties record in a cell's object slot, merged blocks
// kept in the records of their cells and the queries that find a block's base cell and extent, the
// merge-aware cell text, the records' ownership, and the undo component that records committed
// edits. The base grid widget (ui/BaseGrid.h) holds one TCellModel over its data.

#include <climits>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "graphics_types.h"
#include "string_grid.h"
#include "string_list.h"

namespace components {

enum class TEditorType {
    edNormal, edSpinEdit, edComboEdit, edComboList, edEditBtn, edCheckBox, edDateEdit, edDateEditUpDown,
    edTimeEdit, edButton, edDataCheckBox, edNumeric, edPositiveNumeric, edFloat, edCapital, edMixedCase,
    edPassword, edUnitEditBtn, edLowerCase, edUpperCase, edFloatSpinEdit, edTimeSpinEdit, edDateSpinEdit,
    edNumericEditBtn, edFloatEditBtn, edCustom, edRichEdit, edNone, edUniEdit, edUniComboEdit, edUniComboList
};

// What the cell model asks of the grid that holds it. The widget implements it.
class TCellModelHost {
public:
    virtual void RepaintCell(int col, int row) = 0;
    virtual bool HasParentWindow() const = 0;
    virtual void FooterRowTextChanged() = 0;
    virtual void FireGetDisplText(int col, int row, std::string& text) = 0;
    virtual bool HasDisplWideTextEvent() const = 0;
    virtual void FireGetDisplWideText(int col, int row, std::u16string& text) = 0;

protected:
    ~TCellModelHost() = default;
};

// A paint stamp no paint counter ever has: a block is drawn on the first paint too.
inline constexpr int kNoPaintStamp = INT_MIN;

class TCellProperties : public TObject {
public:
    TCellProperties(TCellModelHost* owner, int col, int row) : OwnerCol(col), OwnerRow(row), owner_(owner) {}

    TCellModelHost* Owner() const { return owner_; }
    int OwnerCol;
    int OwnerRow;
    // The application's object for the cell; not owned.
    TObject* CellObject = nullptr;
    // The cell's graphic (a TCellGraphic); not owned by the record.
    TObject* GraphicObject = nullptr;
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;

    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor value);
    TColor BrushColorTo() const { return brushColorTo_; }
    void SetBrushColorTo(TColor value);

    int FontSize = 0;
    TColor FontColor = clNone;
    TFontStyles FontStyle = 0;
    int CellSpanY = -1;
    int CellSpanX = -1;
    int BorderWidth = 0;
    TColor BorderColor = clBlack;
    TAlignment Alignment = TAlignment::taLeftJustify;

    TVAlignment VAlignment() const { return vAlignment_; }
    void SetVAlignment(TVAlignment value);

    // The paint counter's value when this base cell's block was last drawn for a covered cell.
    int PaintStamp = kNoPaintStamp;

    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

    bool IsBaseCell = true;
    uint8_t FooterCalcKind = 0;
    TObject* CalcObject = nullptr;
    int NodeLevel = 0;
    TEditorType Editor = TEditorType::edNormal;
    std::string FontName;
    bool ReadOnly = false;
    // A control placed over the cell; not owned.
    TObject* Control = nullptr;

    // The base cell of the block for the cell (col, row) that holds this record, by its own spans.
    TPoint LocateBase(int col, int row) const;
    // Copies the fields of a record (not the gradient colour, the objects or the paint stamp).
    void Assign(const TCellProperties& source);

private:
    void Repaint();
    TCellModelHost* owner_;
    TColor brushColor_ = clNone;
    TColor brushColorTo_ = clNone;
    TVAlignment vAlignment_ = TVAlignment::vtaTop;
    bool wordWrap_ = false;
};

// The objects a grid creates for its cells (records, graphics): each is entered when created and
// freed once, by a free operation or when the grid goes. Slots and lists only refer to them.
class TOwnedRecords {
public:
    TOwnedRecords() = default;
    TOwnedRecords(const TOwnedRecords&) = delete;
    TOwnedRecords& operator=(const TOwnedRecords&) = delete;
    ~TOwnedRecords();
    void Own(TObject* object);
    // Frees the object when it is owned here; returns whether it was.
    bool Free(TObject* object);
    bool Owns(const TObject* object) const;
    std::size_t Count() const { return objects_.size(); }

private:
    std::unordered_set<TObject*> objects_;
};

class TCellModel {
public:
    TCellModel(TStringGridData& data, TCellModelHost& host) : data_(data), host_(host) {}
    TCellModel(const TCellModel&) = delete;
    TCellModel& operator=(const TCellModel&) = delete;

    // The last row is a footer covered by the floating footer panel.
    bool FooterRow = false;
    // The display-text events fire only for base rows below this one.
    int DisplTextRowLimit = 0;
    // Incremented after every complete paint.
    int PaintCounter = 0;

    TOwnedRecords& Records() { return records_; }

    bool HasCellProperties(int col, int row) const { return data_.Cells.Object(col, row) != nullptr; }
    // The cell's record, or nothing (never created here). Only records the grid holds count; put a
    // record made elsewhere into a slot with ReplaceCellObject, which makes it the grid's.
    TCellProperties* CellProperties(int col, int row) const;
    // The cell's record, created when the slot is empty.
    TCellProperties* GetCellProperties(int col, int row);
    void ReplaceCellObject(int col, int row, TObject* object);
    TObject* GetCellObjectSlot(int col, int row) const { return data_.Cells.Object(col, row); }
    void SetCellObjectSlot(int col, int row, TObject* object) { data_.Cells.SetObject(col, row, object); }
    const std::string& GetRawCell(int col, int row) const { return data_.Cells.Text(col, row); }
    void SetRawCell(int col, int row, const std::string& text) { data_.Cells.SetText(col, row, text); }

    // Merge queries. A covered cell whose recorded base is no stored cell carrying a base record
    // whose block reaches back to it counts as its own, unmerged base.
    TPoint BaseCellOf(int col, int row) const;
    bool ResolveBaseCell(int col, int row, int& baseCol, int& baseRow) const;
    bool CellIsBase(int col, int row) const;
    bool InMergedBlock(int col, int row) const;
    bool BlockSpansColumns(int col, int row) const;
    bool BlockSpansRows(int col, int row) const;
    TPoint BlockSpan(int col, int row) const;
    bool RowsShareMergedBlocks(int row1, int row2) const;

    int FixedColsWidth() const { return data_.Cols.FixedExtent(); }
    int FixedRowsHeight() const { return data_.Rows.FixedExtent(); }
    TRect CellRectAbsolute(int col, int row) const;
    TRect CellRectMerged(int col, int row) const;
    TPoint MergedCellSize(int col, int row) const;

    std::string GetDisplayText(int col, int row) const;
    void SetCellText(int col, int row, const std::string& text);
    TObject* GetCellGraphicObject(int col, int row) const;
    void SetCellGraphicObject(int col, int row, TObject* graphic);

    void DetachColumn(int col);
    void DetachRow(int row);
    void DetachCell(int col, int row);
    void FreeCellProperties(int col, int row);
    void FreeCellPropertiesRange(int col1, int row1, int col2, int row2);
    void FreeAllCellProperties();

    void MergeCellBlock(int col, int row, int colSpan, int rowSpan);
    void SplitCellBlock(int col, int row);

private:
    // The base of a covered cell and its record when the block is sound; nothing otherwise.
    const TCellProperties* SoundBase(int col, int row, const TCellProperties* rec, TPoint& base) const;
    TStringGridData& data_;
    TCellModelHost& host_;
    TOwnedRecords records_;
};

// One recorded edit.
struct TUndoRedoItem {
    std::string Value;
    std::string OrigValue;
    int Col = 0;
    int Row = 0;
};

class TExtGridUndoRedo;

// The grid side of the link between a grid and its undo component.
class TUndoRedoLink {
public:
    virtual void UndoRedoRemoved(TExtGridUndoRedo* undo) = 0;

protected:
    ~TUndoRedoLink() = default;
};

// Records committed cell edits, oldest first, at most MaxLevel of them when that is above 0.
// Nothing replays them.
class TExtGridUndoRedo : public TObject {
public:
    TExtGridUndoRedo() = default;
    TExtGridUndoRedo(const TExtGridUndoRedo&) = delete;
    TExtGridUndoRedo& operator=(const TExtGridUndoRedo&) = delete;
    ~TExtGridUndoRedo() override;

    virtual void AddChange(int col, int row, const std::string& previous, const std::string& value);

    const std::vector<TUndoRedoItem>& Steps() const { return steps_; }
    int Level() const { return level_; }
    int MaxLevel = 0;
    TUndoRedoLink* Grid() const { return grid_; }
    void SetGrid(TUndoRedoLink* grid) { grid_ = grid; }

private:
    std::vector<TUndoRedoItem> steps_;
    TUndoRedoLink* grid_ = nullptr;
    int level_ = 0;
};

}  // namespace components
