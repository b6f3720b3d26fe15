#pragma once
// TStringGrid: the base string grid on QAbstractScrollArea. Fixed rows and columns are ordinary
// cells painted by DrawCell; scrolling is by whole cells (TopRow, LeftCol) with scroll bars over
// positions 0..127; cell rectangles are plain sums of sizes. Qt's handlers call the virtual
// operations under their names (KeyDown from the key handler, MouseDown from the mouse handler,
// Paint and DrawCell from the paint), so that a descendant overrides them by name. No exception
// leaves a handler: each one reports through ReportComponentError. TInplaceEdit is the cell
// editor: a QPlainTextEdit showing one line unless asked for more, handing every change of its
// text to SetEditText at once.

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "../string_grid.h"
#include "canvas.h"

namespace components {

// Draw state of a cell.
using TGridDrawState = uint8_t;
inline constexpr TGridDrawState gdSelected = 1;
inline constexpr TGridDrawState gdFocused = 2;
inline constexpr TGridDrawState gdFixed = 4;

// Shift state of keys and mouse buttons.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssDouble = 64;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual key codes the key operations receive.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F2 = 0x71;

// The virtual key of a Qt key (0 when it has none).
int VirtualKeyOf(int qtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);

class TStringGrid;

class TInplaceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TInplaceEdit(TStringGrid* grid);
    TStringGrid* Grid() const { return grid_; }

    // Lines are separated by CR LF, as a multi-line edit gives them.
    std::string Text() const;
    // Sets the text without handing it to the grid.
    void SetText(const std::string& text);
    // Lines shown; 1 keeps the editor to one line (Enter ends the edit instead of breaking it).
    int Lines() const { return lines_; }
    void SetLines(int lines);
    // Selects the whole text and puts the caret at its end.
    void SelectAll();
    // Called after the grid filled the editor from the cell, and after it placed it over the cell.
    virtual void UpdateContents() {}
    virtual void BoundsChanged() {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TStringGrid* grid_;
    int lines_ = 1;
    bool loading_ = false;
    friend class TStringGrid;
};

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    using TSelectCellEvent = std::function<void(TStringGrid* sender, int col, int row, bool& canSelect)>;
    using TNotifyEvent = std::function<void(TStringGrid* sender)>;
    using TGetEditEvent = std::function<void(TStringGrid* sender, int col, int row, std::string& value)>;
    using TSetEditEvent = std::function<void(TStringGrid* sender, int col, int row, const std::string& value)>;
    using TMovedEvent = std::function<void(TStringGrid* sender, int fromIndex, int toIndex)>;

    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TMovedEvent OnRowMoved;
    TMovedEvent OnColumnMoved;

    // ---- cells ----
    const std::string& Cells(int col, int row) const { return data_.Cells.Text(col, row); }
    void SetCells(int col, int row, const std::string& text);
    TObject* Objects(int col, int row) const { return data_.Cells.Object(col, row); }
    void SetObjects(int col, int row, TObject* object) { data_.Cells.SetObject(col, row, object); }
    const TStringGridData& Data() const { return data_; }

    // ---- geometry ----
    int ColCount() const { return data_.Cols.Count(); }
    virtual void SetColCount(int count);
    // Lowering the count drops the rows beyond it without freeing what their slots refer to.
    int RowCount() const { return data_.Rows.Count(); }
    virtual void SetRowCount(int count);
    int FixedCols() const { return data_.Cols.Fixed(); }
    virtual void SetFixedCols(int count);
    int FixedRows() const { return data_.Rows.Fixed(); }
    virtual void SetFixedRows(int count);
    int ColWidths(int col) const { return data_.Cols.Size(col); }
    void SetColWidths(int col, int width);
    int RowHeights(int row) const { return data_.Rows.Size(row); }
    void SetRowHeights(int row, int height);
    int DefaultColWidth() const { return data_.Cols.DefaultSize(); }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return data_.Rows.DefaultSize(); }
    virtual void SetDefaultRowHeight(int height);
    int TopRow() const { return data_.Rows.First(); }
    void SetTopRow(int row);
    int LeftCol() const { return data_.Cols.First(); }
    void SetLeftCol(int col);
    int VisibleRowCount() const;
    int VisibleColCount() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // ---- current cell and selection ----
    int Col() const { return data_.Col; }
    void SetCol(int col);
    int Row() const { return data_.Row; }
    void SetRow(int row);
    // Moves the current cell (through SelectCell) and the selection to it.
    void FocusCell(int col, int row, bool moveAnchor = true);
    const TGridRect& Selection() const { return data_.Selection; }
    // Any block, also the single cell just outside the grid; the current cell becomes its top-left
    // corner (then no cell is current).
    void SetSelection(const TGridRect& r);
    bool HasCurrentCell() const { return data_.Col < ColCount() && data_.Row < RowCount() && data_.Col >= 0 && data_.Row >= 0; }

    TGridOptions Options() const { return data_.Options; }
    virtual void SetOptions(TGridOptions options);
    // Width of the lines the base grid draws inside its cells (cells always touch).
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool on) { defaultDrawing_ = on; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    virtual void SetScrollBars(TScrollStyle style);
    TGridState State() const { return data_.State; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }

    // Right-to-left: the layout direction of the widget (its own, else its parent's or the
    // application's). The grid then lays its columns out from the right: the drawing keeps the
    // left-to-right layout and the canvas mirrors it within the client width, so that every
    // rectangle and position is mirrored while texts and pictures read normally.
    bool UseRightToLeftAlignment() const { return layoutDirection() == Qt::RightToLeft; }
    bool UseRightToLeftReading() const { return UseRightToLeftAlignment(); }
    // Between client (viewport) coordinates and drawing coordinates: the identity left to right,
    // the mirror within the client width right to left (a pixel column x becomes W - 1 - x, the
    // rectangle [L, R) becomes [W - R, W - L)). Each is its own inverse.
    int MirrorX(int x) const { return UseRightToLeftAlignment() ? ClientWidth() - 1 - x : x; }
    TRect MirrorRect(const TRect& r) const;

    // The cell under a viewport point; (-1, -1) outside the cells.
    void MouseToCell(int x, int y, int& col, int& row) const;
    // The cell's rectangle in the viewport as it is shown (mirrored right to left); empty when
    // the cell is not shown.
    TRect CellRect(int col, int row) const;
    // The same in drawing coordinates, which the painting works in.
    TRect CellDrawRect(int col, int row) const;
    void InvalidateCell(int col, int row);
    void InvalidateRect(const TRect& r);
    void InvalidateGrid();

    // ---- editing ----
    bool EditorMode() const;
    void SetEditorMode(bool on);
    TInplaceEdit* InplaceEditor() const { return editor_; }
    void ShowEditor();
    void HideEditor();

    // ---- rows and columns ----
    void MoveRow(int from, int to);
    void MoveColumn(int from, int to);
    // Moves the row to the end and drops it.
    void DeleteRow(int row);

    // The canvas of the paint in progress.
    TCanvas& Canvas() { return *canvas_; }
    bool Painting() const { return canvas_ != nullptr; }
    // Paints the grid's viewport onto any device through Paint (tests, printing, benchmarks).
    void PaintTo(QPaintDevice* device);

    // Key, mouse and paint operations; the Qt handlers call them.
    virtual void Paint();
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    virtual bool SelectCell(int col, int row);
    virtual void KeyDown(int& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void KeyUp(int& key, TShiftState shift);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void Click();
    virtual void DblClick();
    virtual void TopLeftChanged();
    virtual bool DoMouseWheelDown(TShiftState shift, int x, int y);
    virtual bool DoMouseWheelUp(TShiftState shift, int x, int y);
    // The drag state a press at (x, y) starts, with the row or column index it concerns.
    virtual void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs);
    virtual bool CanEditShow();
    virtual TInplaceEdit* CreateEditor();
    virtual std::string GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const std::string& value);
    virtual void RowMoved(int fromIndex, int toIndex);
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();

    // The drag in progress: the column or row being sized or moved (-1 for none), the pointer
    // position of a sizing, the distance from the pointer to the sized border, the move target.
    int SizingIndex() const { return dragIndex_; }
    int SizingPos() const { return sizingPos_; }
    int SizingOffset() const { return sizingOfs_; }
    int MoveTarget() const { return dragTarget_; }
    // While a selection or a move is dragged, the scroll timer scrolls one row or column towards
    // a pointer outside the cells at every tick.
    static inline int ScrollTimerInterval = 60;
    bool ScrollTimerActive() const;
    void KillScrollTimer();
    // One tick: scrolls towards the last pointer position and extends the drag there.
    void TimedScroll();

protected:
    // Sizing by dragging changes the width (height) at every movement; without live sizing the
    // sizing position follows the pointer and the size changes once, at the release.
    virtual bool LiveSizing() const { return true; }
    // Ends any drag: the grid state back to normal, the scroll timer stopped.
    void ResetGridState();
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Runs a handler's body; an exception is reported and the grid left as it is.
    template <class F>
    void Guarded(const char* where, F&& body);
    // Moves the current cell by the key's rule; the selection follows (extends with Shift).
    void MoveByKey(int key, TShiftState shift);
    void ScrollInView(int col, int row);
    void UpdateScrollBars();
    // The thumbs' positions after a scroll, ranges and pages kept.
    void UpdateScrollPositions();
    void EditorTextChanged();
    void EditorKey(QKeyEvent* event);
    void RestoreEditText();
    void PlaceEditor();

    TStringGridData data_;
    // After data_ changed its shape directly: the current cell kept inside, scroll bars, the
    // size notification and a repaint.
    void DataReshaped(int oldColCount, int oldRowCount);

private:
    void SelectionTo(int col, int row, bool moveAnchor);
    void ClampCurrent();

    TCanvas* canvas_ = nullptr;
    TInplaceEdit* editor_ = nullptr;
    std::string editStartText_;
    int gridLineWidth_ = 1;
    bool defaultDrawing_ = true;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    TFont font_;
    bool syncingBars_ = false;
    // Mouse drag.
    int dragIndex_ = -1;
    int dragTarget_ = -1;
    int sizingPos_ = 0;
    int sizingOfs_ = 0;
    bool pressed_ = false;
    QTimer* scrollTimer_ = nullptr;
    QPoint lastMouse_;
    void StartScrollTimer();
    friend class TInplaceEdit;
};

}  // namespace components

#include <utility>

#include "../component_errors.h"

namespace components {

template <class F>
void TStringGrid::Guarded(const char* where, F&& body) {
    GuardEvent(where, std::forward<F>(body));
}

}  // namespace components
