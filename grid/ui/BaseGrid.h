/*
 * Declares the layer between a plain string grid and a richer descendant. The cell operations are
 * one-line forwards to model_, a cell model held by value that works on the grid's inherited data_
 * and is given the grid itself as its second argument. Painting, keys, wheel turns, scrolling and
 * cell selection come in from the other side, as overrides of the inherited virtual methods.
 * Display text and cell appearance pass through virtual methods by reference, so a descendant or
 * an event handler can change them. Model() and the forwarders act on the same records.
 */
#pragma once
// TBaseGrid: the base string grid with the cell model of BaseGrid.h (per-cell records, merged
// blocks, merge-aware texts), its own cell background and grid-line drawing, the display-text
// events, the footer row and the link to an undo component.

#include <functional>
#include <string>

#include "../BaseGrid.h"
#include "string_grid.h"

namespace components {

// TStringGrid has to stay the first base: Qt's moc needs the QObject-derived class in front when a
// class with Q_OBJECT has several bases.
class TBaseGrid : public TStringGrid, public TCellModelHost, public TUndoRedoLink {
    Q_OBJECT
public:
    explicit TBaseGrid(QWidget* parent = nullptr);
    ~TBaseGrid() override;

    using TGetDisplTextEvent = std::function<void(TBaseGrid* sender, int col, int row, std::string& text)>;
    using TGetDisplWideTextEvent = std::function<void(TBaseGrid* sender, int col, int row, std::u16string& text)>;

    // Hands out the member itself, not a copy, so the reference must not be kept beyond the life
    // of the grid.
    TCellModel& Model() { return model_; }
    const TCellModel& Model() const { return model_; }

    // Published: the inherited default drawing and grid-line width stay off whatever these hold.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int value);
    TColor GridLineColor() const { return gridLineColor_; }
    void SetGridLineColor(TColor value);
    // text is in/out: a handler changes what is displayed by assigning to it. An empty
    // std::function throws when called, so test it before firing.
    TGetDisplTextEvent OnGetDisplText;
    TGetDisplWideTextEvent OnGetDisplWideText;
    // May be null: the link starts empty and is a plain pointer, so check it before each use.
    TExtGridUndoRedo* UndoRedo() const { return undoRedo_; }
    void SetUndoRedo(TExtGridUndoRedo* undo);

    bool FooterRow() const { return model_.FooterRow; }
    int PaintCounter() const { return model_.PaintCounter; }

    // Added virtual operations.
    virtual bool DrawAsFixedCell(int col, int row);
    virtual int FirstColumnIndent(int row);
    // A descendant answers per grid, not per row: TExtStringGrid returns true as soon as it holds
    // at least one tree node.
    virtual bool OmitFirstColumnBottomLine();
    // rect comes by value, so an override may shrink or shift it while painting without disturbing
    // the caller's rectangle.
    virtual void DrawCellContent(TCanvas& canvas, int col, int row, TRect rect, TGridDrawState state);
    void FooterRowTextChanged() override;
    void FireGetDisplText(int col, int row, std::string& text) override;
    void FireGetDisplWideText(int col, int row, std::u16string& text) override;
    // The caller fills in starting values and an override changes them in place. state is in/out
    // as well, so the drawing state can differ afterwards from the one passed in.
    virtual void QueryCellAppearance(int col, int row, TGridDrawState& state, bool print, bool select, bool remap,
                                     TBrush& brush, TColor& gradientTo, TFont& font, TAlignment& hAlign,
                                     TVAlignment& vAlign, uint8_t& spare);
    virtual void MergeCellBlock(int col, int row, int colSpan, int rowSpan);
    virtual void SplitCellBlock(int col, int row);

    // The cell model's operations.
    bool HasCellProperties(int col, int row) const { return model_.HasCellProperties(col, row); }
    TCellProperties* GetCellProperties(int col, int row) { return model_.GetCellProperties(col, row); }
    void ReplaceCellObject(int col, int row, TObject* object) { model_.ReplaceCellObject(col, row, object); }
    TObject* GetCellObjectSlot(int col, int row) const { return model_.GetCellObjectSlot(col, row); }
    void SetCellObjectSlot(int col, int row, TObject* o) { model_.SetCellObjectSlot(col, row, o); }
    // Returns a reference. Copy the text before changing cells if the old value is still needed.
    const std::string& GetRawCell(int col, int row) const { return model_.GetRawCell(col, row); }
    void SetRawCell(int col, int row, const std::string& text) { model_.SetRawCell(col, row, text); }
    // Per-cell settings of a merged block are looked up at the cell this returns;
    // TExtStringGrid::GetCellEditable does so before it reads a record.
    TPoint BaseCellOf(int col, int row) const { return model_.BaseCellOf(col, row); }
    bool ResolveBaseCell(int col, int row, int& bc, int& br) const { return model_.ResolveBaseCell(col, row, bc, br); }
    bool CellIsBase(int col, int row) const { return model_.CellIsBase(col, row); }
    bool InMergedBlock(int col, int row) const { return model_.InMergedBlock(col, row); }
    bool BlockSpansColumns(int col, int row) const { return model_.BlockSpansColumns(col, row); }
    bool BlockSpansRows(int col, int row) const { return model_.BlockSpansRows(col, row); }
    TPoint BlockSpan(int col, int row) const { return model_.BlockSpan(col, row); }
    TRect CellRectAbsolute(int col, int row) const { return model_.CellRectAbsolute(col, row); }
    TRect CellRectMerged(int col, int row) const { return model_.CellRectMerged(col, row); }
    TPoint MergedCellSize(int col, int row) const { return model_.MergedCellSize(col, row); }
    bool RowsShareMergedBlocks(int r1, int r2) const { return model_.RowsShareMergedBlocks(r1, r2); }
    std::string GetDisplayText(int col, int row) const { return model_.GetDisplayText(col, row); }
    void SetCellText(int col, int row, const std::string& text) { model_.SetCellText(col, row, text); }
    void RepaintCell(int col, int row) override;
    TObject* GetCellGraphicObject(int col, int row) const { return model_.GetCellGraphicObject(col, row); }
    void SetCellGraphicObject(int col, int row, TObject* g) { model_.SetCellGraphicObject(col, row, g); }
    void SnapToBaseCell();
    int FixedColsWidth() const { return model_.FixedColsWidth(); }
    int FixedRowsHeight() const { return model_.FixedRowsHeight(); }
    void DetachColumn(int col) { model_.DetachColumn(col); }
    void DetachRow(int row) { model_.DetachRow(row); }
    void DetachCell(int col, int row) { model_.DetachCell(col, row); }
    void FreeCellProperties(int col, int row) { model_.FreeCellProperties(col, row); }
    void FreeCellPropertiesRange(int c1, int r1, int c2, int r2) { model_.FreeCellPropertiesRange(c1, r1, c2, r2); }
    void FreeAllCellProperties() { model_.FreeAllCellProperties(); }
    // Maps the canvas for right-to-left drawing (now and for the paints that follow); the paint
    // of a right-to-left grid is mirrored whatever was set. CellRectAbsolute and CellRectMerged
    // are drawing rectangles (MirrorRect gives their place in the viewport).
    void SetCanvasMirroring(bool mirrored);

    // Tells only that a parent widget exists, not that the grid is visible.
    // TExtStringGrid::SizeChanged chooses its scroll-bar handling by it.
    bool HasParentWindow() const override { return parentWidget() != nullptr; }
    // The cast is needed because the bool conversion of std::function is explicit and does not
    // apply in a return statement.
    bool HasDisplWideTextEvent() const override { return static_cast<bool>(OnGetDisplWideText); }
    void UndoRedoRemoved(TExtGridUndoRedo* undo) override;

    // Replaced operations of the base string grid.
    void Paint() override;
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int col, int row) override;
    void KeyDown(int& key, TShiftState shift) override;
    bool DoMouseWheelDown(TShiftState shift, int x, int y) override;
    bool DoMouseWheelUp(TShiftState shift, int x, int y) override;
    void TopLeftChanged() override;
    // The TStringGrid qualifier is essential: without it the call would come back to this override
    // and recurse without end.
    std::string GetEditText(int col, int row) override { return TStringGrid::GetEditText(col, row); }
    void SetEditText(int col, int row, const std::string& value) override { TStringGrid::SetEditText(col, row, value); }

protected:
    // data_ belongs to a base class and so exists before this member is built. The grid passed as
    // *this is still under construction then: the private fields below are not yet initialised, so
    // the model's constructor must not depend on them.
    TCellModel model_{data_, *this};

private:
    void ApplyMirroring();
    bool defaultDrawing_ = false;
    int gridLineWidth_ = 1;
    TColor gridLineColor_ = clSilver;
    TExtGridUndoRedo* undoRedo_ = nullptr;
    bool mirrored_ = false;
};

}  // namespace components
