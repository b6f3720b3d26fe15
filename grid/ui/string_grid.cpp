/*
 * Draws and drives an editable grid of text cells inside a Qt scroll area, with fixed leading rows
 * and columns, range or row selection, draggable borders and headers, and a text editor laid over
 * the current cell. Qt events become virtual key codes, shift sets and pixel positions, then pass
 * through KeyDown, MouseDown, MouseMove and MouseUp to FocusCell, which moves the current cell,
 * selection and view together. Counts, sizes, texts, selection and drag state sit in data_, which
 * painting and hit testing read back. Geometry is worked out in left-to-right drawing coordinates
 * and mirrored at the edges for right-to-left layouts. A change to data_ has to come before the
 * scroll bars and editor are brought into line, since both are computed from it.
 */
#include "string_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <cmath>

#include "../ExtUtil.h"
#include "qt_colour.h"

namespace components {

namespace {

// Goes through double so that a * b cannot overflow int, and rounds halves away from zero: 40 *
// 127 / 80 is 63.5 and gives 64. A zero divisor yields 0 instead of a division by zero.
int MulDivRound(int a, int b, int c) {
    if (c == 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Thumb positions run from 0 to 127 whatever the number of rows, so a thumb value is a share of
// the scrollable distance and not a row index.
constexpr int kScrollRange = 127;
// Pixels on either side of a border that still count as grabbing it.
constexpr int kSizingMargin = 2;

}  // namespace

// Returns 0 for keys without a mapping, which the event handlers take to mean that KeyDown and
// KeyUp are not called. Backtab folds into VK_TAB, so the direction of a tab has to be read from
// the shift state.
int VirtualKeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_F2: return VK_F2;
    default:
        // The function keys are consecutive in both numberings: F5 gives 0x70 + 4 = 0x74.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
        // Qt's codes for digits and capital letters are their ASCII values, which are also the
        // virtual key codes, so they pass unchanged.
        if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
        return 0;
    }
}

// The middle button sets no bit, and ssDouble is never set here; mouseDoubleClickEvent adds it.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    return s;
}

// ---- TInplaceEdit ----

TInplaceEdit::TInplaceEdit(TStringGrid* grid) : QPlainTextEdit(grid->viewport()), grid_(grid) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Makes the editor pass a Tab focus request up its parents instead of keeping it, so it
    // reaches the grid's focusNextPrevChild, where goTabs decides what Tab does.
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    hide();
    // Forwards typing to the grid at each change. Text loaded through SetText is held back by
    // loading_, otherwise merely opening the editor would write the cell and fire OnSetEditText.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) grid_->EditorTextChanged();
    });
}

// The document breaks lines with a bare line feed while cell text uses CR LF, so "a\nb" in the
// editor is handed to the grid as "a\r\nb". SetText does the reverse.
std::string TInplaceEdit::Text() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return FromQString(text);
}

// loading_ must cover the whole setPlainText call, because textChanged is emitted from inside it.
void TInplaceEdit::SetText(const std::string& text) {
    loading_ = true;
    QString shown = ToQString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(shown);
    loading_ = false;
}

// Values below 1 count as 1. Above 1 the text wraps to the editor's width, and EditorKey then
// leaves Enter and the vertical keys to the editor.
void TInplaceEdit::SetLines(int lines) {
    lines_ = std::max(1, lines);
    setLineWrapMode(lines_ > 1 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TInplaceEdit::SelectAll() { selectAll(); }

// The grid sees each key first; what it does not use comes back through an explicit call to the
// QPlainTextEdit handler, which avoids returning here in a loop.
void TInplaceEdit::keyPressEvent(QKeyEvent* event) { grid_->EditorKey(event); }

void TInplaceEdit::focusOutEvent(QFocusEvent* event) { QPlainTextEdit::focusOutEvent(event); }

// ---- TStringGrid ----

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Moves are needed with no button held too, so that MouseMove can switch to a split cursor
    // over a border.
    viewport()->setMouseTracking(true);
    // Qt does not erase the viewport before painting, so Paint must cover it completely, including
    // the area beyond the last row and column.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    font_.Color = clWindowText;
    SetScrollBars(TScrollStyle::ssBoth);
}

TStringGrid::~TStringGrid() = default;

// Writes the text without calling OnSetEditText, which is kept for edits that go through
// SetEditText.
void TStringGrid::SetCells(int col, int row, const std::string& text) {
    data_.Cells.SetText(col, row, text);
    InvalidateCell(col, row);
}

// Pulls the current cell, anchor and selection back into the scrollable area after counts change.
// With 1 fixed column and the count cut from 10 to 6, a selection over columns 3 to 8 becomes 3 to
// 5. std::clamp needs its low bound to be no greater than its high one, so each axis must hold
// more entries than it has fixed ones.
void TStringGrid::ClampCurrent() {
    TGridRect& s = data_.Selection;
    // A single-cell selection lying past the last column or row is left where it is, along with
    // the current cell.
    const bool outside = s.Left == s.Right && s.Top == s.Bottom && (s.Left >= ColCount() || s.Top >= RowCount());
    if (outside) return;
    auto clampC = [&](int v) { return std::clamp(v, FixedCols(), ColCount() - 1); };
    auto clampR = [&](int v) { return std::clamp(v, FixedRows(), RowCount() - 1); };
    data_.Col = clampC(data_.Col);
    data_.Row = clampR(data_.Row);
    data_.AnchorCol = clampC(data_.AnchorCol);
    data_.AnchorRow = clampR(data_.AnchorRow);
    s = {clampC(s.Left), clampR(s.Top), clampC(s.Right), clampR(s.Bottom)};
}

void TStringGrid::SetColCount(int count) {
    const int oldCols = ColCount();
    const int oldRows = RowCount();
    data_.Cols.SetCount(count);
    ClampCurrent();
    // Under row select the selection has to span the new column count, so it is rebuilt around the
    // unchanged anchor.
    if (data_.Options & goRowSelect) SelectionTo(data_.Col, data_.Row, false);
    UpdateScrollBars();
    // Compares the count as read back, not the argument, and passes the old counts because data_
    // already holds the new ones.
    if (oldCols != ColCount()) SizeChanged(oldCols, oldRows);
    InvalidateGrid();
}

void TStringGrid::SetRowCount(int count) {
    const int oldCols = ColCount();
    const int oldRows = RowCount();
    data_.Rows.SetCount(count);
    // Discards the texts of the removed rows, so that growing the grid again does not bring them
    // back.
    if (RowCount() < oldRows) data_.Cells.DropRowsFrom(RowCount());
    ClampCurrent();
    UpdateScrollBars();
    if (oldRows != RowCount()) SizeChanged(oldCols, oldRows);
    InvalidateGrid();
}

// For use after data_ has been given a new shape directly: the caller passes the counts from
// before the change, and this does the same follow-up work as SetColCount and SetRowCount.
void TStringGrid::DataReshaped(int oldColCount, int oldRowCount) {
    ClampCurrent();
    if (data_.Options & goRowSelect) SelectionTo(data_.Col, data_.Row, false);
    UpdateScrollBars();
    if (oldColCount != ColCount() || oldRowCount != RowCount()) SizeChanged(oldColCount, oldRowCount);
    InvalidateGrid();
}

void TStringGrid::SetFixedCols(int count) {
    data_.Cols.SetFixed(count);
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetFixedRows(int count) {
    data_.Rows.SetFixed(count);
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetColWidths(int col, int width) {
    // Returning early for an unchanged width keeps ColWidthsChanged from firing for nothing, which
    // matters as live sizing calls this on each mouse move.
    if (col < 0 || col >= ColCount() || data_.Cols.Size(col) == width) return;
    data_.Cols.SetSize(col, width);
    UpdateScrollBars();
    ColWidthsChanged();
    // The editor is moved as well, since the current cell may be the resized column or lie to the
    // right of it.
    PlaceEditor();
    InvalidateGrid();
}

void TStringGrid::SetRowHeights(int row, int height) {
    if (row < 0 || row >= RowCount() || data_.Rows.Size(row) == height) return;
    data_.Rows.SetSize(row, height);
    UpdateScrollBars();
    RowHeightsChanged();
    PlaceEditor();
    InvalidateGrid();
}

void TStringGrid::SetDefaultColWidth(int width) {
    data_.Cols.SetDefaultSize(width);
    UpdateScrollBars();
    ColWidthsChanged();
    InvalidateGrid();
}

void TStringGrid::SetDefaultRowHeight(int height) {
    data_.Rows.SetDefaultSize(height);
    UpdateScrollBars();
    RowHeightsChanged();
    InvalidateGrid();
}

// Clamps the row between the first scrollable one and the limit for the present client height.
// With 1 fixed row and a limit of 91, asking for 200 gives 91 and asking for 0 gives 1. Callers
// therefore pass values such as TopRow() - 1 unchecked, and OnTopLeftChanged fires only on a real
// change.
void TStringGrid::SetTopRow(int row) {
    const int maxTop = std::max(FixedRows(), data_.Rows.MaxFirst(ClientHeight()));
    // The outer max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    row = std::clamp(row, FixedRows(), std::max(FixedRows(), std::min(maxTop, RowCount() - 1)));
    if (row == TopRow()) return;
    data_.Rows.SetFirst(row);
    UpdateScrollPositions();
    PlaceEditor();
    InvalidateGrid();
    TopLeftChanged();
}

// The column counterpart of SetTopRow, with the same clamping and the same silence when nothing
// moves.
void TStringGrid::SetLeftCol(int col) {
    const int maxLeft = std::max(FixedCols(), data_.Cols.MaxFirst(ClientWidth()));
    col = std::clamp(col, FixedCols(), std::max(FixedCols(), std::min(maxLeft, ColCount() - 1)));
    if (col == LeftCol()) return;
    data_.Cols.SetFirst(col);
    UpdateScrollPositions();
    PlaceEditor();
    InvalidateGrid();
    TopLeftChanged();
}

int TStringGrid::VisibleRowCount() const { return data_.Rows.VisibleCount(ClientHeight()); }
int TStringGrid::VisibleColCount() const { return data_.Cols.VisibleCount(ClientWidth()); }
int TStringGrid::ClientWidth() const { return viewport()->width(); }
int TStringGrid::ClientHeight() const { return viewport()->height(); }

// Going through FocusCell means OnSelectCell can refuse the move, and a successful one also
// scrolls the cell into view.
void TStringGrid::SetCol(int col) { FocusCell(col, data_.Row, true); }
void TStringGrid::SetRow(int row) { FocusCell(data_.Col, row, true); }

// Stretches the selection from the anchor to the given cell. Without goRangeSelect the anchor
// always follows, so the selection is one cell, or one row under goRowSelect.
void TStringGrid::SelectionTo(int col, int row, bool moveAnchor) {
    if (moveAnchor || !(data_.Options & goRangeSelect)) {
        data_.AnchorCol = col;
        data_.AnchorRow = row;
    }
    TGridRect s = GridRectOf(data_.AnchorCol, data_.AnchorRow, col, row);
    // Row select replaces the column span whatever columns were passed: with 1 fixed column out of
    // 6, it runs from 1 to 5.
    if (data_.Options & goRowSelect) {
        s.Left = FixedCols();
        s.Right = ColCount() - 1;
    }
    if (!(s == data_.Selection)) {
        InvalidateGrid();
        data_.Selection = s;
    }
}

// Moves the current cell, then the selection, then the view. For a cell that is already current,
// OnSelectCell is not asked and the editor stays open, but the selection is still updated, so a
// plain click there collapses a range.
void TStringGrid::FocusCell(int col, int row, bool moveAnchor) {
    if (col < 0 || row < 0) return;
    if (col != data_.Col || row != data_.Row) {
        // The refusal has to come before anything changes; the old cell, selection and open editor
        // are then left as they were.
        if (!SelectCell(col, row)) return;
        // Must run while data_ still holds the old position, because HideEditor repaints the
        // current cell as the one that was being edited.
        HideEditor();
        InvalidateCell(data_.Col, data_.Row);
        data_.Col = col;
        data_.Row = row;
        InvalidateCell(col, row);
    }
    SelectionTo(col, row, moveAnchor);
    ScrollInView(col, row);
    // HideEditor above closed the editor for the old cell, so the always-show mode opens it again
    // on the new one.
    if ((data_.Options & goAlwaysShowEditor) && (data_.Options & goEditing)) ShowEditor();
}

// Makes the top left corner current and the opposite corner the anchor, without asking
// OnSelectCell and without scrolling. For columns 2 to 4 and rows 3 to 6, the current cell is
// column 2, row 3; Shift+Down then shrinks the range to rows 4 to 6, as the anchor at row 6 stays
// put.
void TStringGrid::SetSelection(const TGridRect& r) {
    data_.Selection = r;
    data_.Col = r.Left;
    data_.Row = r.Top;
    data_.AnchorCol = r.Right;
    data_.AnchorRow = r.Bottom;
    HideEditor();
    InvalidateGrid();
}

void TStringGrid::SetOptions(TGridOptions options) {
    // Stored first because SelectionTo reads the options to decide whether to widen the selection
    // to whole rows.
    data_.Options = options;
    // Moves the anchor to the current cell, so a range over several rows collapses to the current
    // row.
    if (options & goRowSelect) SelectionTo(data_.Col, data_.Row, true);
    if (!(options & goEditing)) HideEditor();
    InvalidateGrid();
}

void TStringGrid::SetGridLineWidth(int width) {
    gridLineWidth_ = width;
    InvalidateGrid();
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    const bool h = style == TScrollStyle::ssBoth || style == TScrollStyle::ssHorizontal;
    const bool v = style == TScrollStyle::ssBoth || style == TScrollStyle::ssVertical;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Bars shown as needed appear only when their range is not empty, and the ranges are set here.
    UpdateScrollBars();
}

void TStringGrid::SetColor(TColor color) {
    color_ = color;
    InvalidateGrid();
}

void TStringGrid::SetFixedColor(TColor color) {
    fixedColor_ = color;
    InvalidateGrid();
}

// Left and right trade places so the result keeps Left below Right: with a client width of 300, a
// rectangle from 10 to 60 becomes 240 to 290.
TRect TStringGrid::MirrorRect(const TRect& r) const {
    if (!UseRightToLeftAlignment()) return r;
    const int w = ClientWidth();
    return {w - r.Right, r.Top, w - r.Left, r.Bottom};
}

// A miss on either axis makes both results -1, so callers need to test just one of them.
void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    col = data_.Cols.EntryAt(MirrorX(x), false);
    row = data_.Rows.EntryAt(y, false);
    if (col < 0 || row < 0) col = row = -1;
}

// Gives widget coordinates, for repaint requests and for placing the editor, while CellDrawRect
// gives drawing coordinates. An empty rectangle is not mirrored, since it stands for a cell that
// is not on screen.
TRect TStringGrid::CellRect(int col, int row) const {
    const TRect r = CellDrawRect(col, row);
    return r.Right > r.Left ? MirrorRect(r) : r;
}

// Returns an empty rectangle for a cell that is out of range, scrolled away behind the fixed part,
// or wholly past the client edge. A cell cut by the edge keeps its full size, so the result can
// reach outside the viewport.
TRect TStringGrid::CellDrawRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
    if ((col >= FixedCols() && col < LeftCol()) || (row >= FixedRows() && row < TopRow())) return {};
    const int64_t x = data_.Cols.ViewPos(col);
    const int64_t y = data_.Rows.ViewPos(row);
    // Compared in 64 bits before the casts below: in a very long grid the position of a distant
    // row may not fit an int.
    if (x >= ClientWidth() || y >= ClientHeight()) return {};
    const int xi = static_cast<int>(x);
    const int yi = static_cast<int>(y);
    return {xi, yi, xi + data_.Cols.Size(col), yi + data_.Rows.Size(row)};
}

// Skipping empty rectangles makes InvalidateCell harmless for cells that are scrolled out of view.
void TStringGrid::InvalidateRect(const TRect& r) {
    if (r.Right > r.Left && r.Bottom > r.Top) viewport()->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TStringGrid::InvalidateCell(int col, int row) { InvalidateRect(CellRect(col, row)); }

void TStringGrid::InvalidateGrid() { viewport()->update(); }

// ---- editing ----

bool TStringGrid::EditorMode() const { return editor_ && editor_->isVisible(); }

void TStringGrid::SetEditorMode(bool on) {
    if (on)
        ShowEditor();
    else
        HideEditor();
}

// Row select rules out editing even with goEditing set, and fixed cells are never edited.
bool TStringGrid::CanEditShow() {
    return (data_.Options & goEditing) && !(data_.Options & goRowSelect) && HasCurrentCell() &&
           data_.Col >= FixedCols() && data_.Row >= FixedRows();
}

// The editor's constructor makes the grid's viewport its parent, so Qt destroys it with the grid
// and no delete is needed.
TInplaceEdit* TStringGrid::CreateEditor() { return new TInplaceEdit(this); }

// Opens the editor on the current cell, creating it on first use and reusing it afterwards. It can
// return without showing anything, so a caller that relies on the editor must check EditorMode, as
// KeyPress does.
void TStringGrid::ShowEditor() {
    if (!CanEditShow()) return;
    if (!editor_) editor_ = CreateEditor();
    // Kept so that Escape can put it back, because the cell is overwritten while the user types.
    editStartText_ = GetEditText(data_.Col, data_.Row);
    editor_->SetText(editStartText_);
    editor_->UpdateContents();
    // Has to precede PlaceEditor, which does nothing for a hidden editor.
    editor_->show();
    PlaceEditor();
    editor_->setFocus();
    editor_->SelectAll();
}

// Nothing is saved here: EditorTextChanged has already written each change to the cell.
void TStringGrid::HideEditor() {
    if (!EditorMode()) return;
    // Read before hiding, as a hidden widget loses the focus. It goes back to the grid only if the
    // editor had it, so closing the editor does not steal focus from another widget.
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus) setFocus();
    InvalidateCell(data_.Col, data_.Row);
}

void TStringGrid::PlaceEditor() {
    if (!editor_ || !editor_->isVisible()) return;
    const TRect r = CellRect(data_.Col, data_.Row);
    // When the cell is scrolled out of view the editor shrinks to nothing but stays shown.
    // EditorMode remains true, and the next scroll that reveals the cell puts the editor back over
    // it.
    if (r.Width() <= 0) {
        editor_->setGeometry(0, 0, 0, 0);
        return;
    }
    // One pixel less each way leaves uncovered the grid lines that DrawCell puts in the cell's
    // last pixel row and column.
    editor_->setGeometry(r.Left, r.Top, std::max(0, r.Width() - 1), std::max(0, r.Height() - 1));
    editor_->BoundsChanged();
}

void TStringGrid::EditorTextChanged() {
    Guarded("grid editor", [&] {
        if (HasCurrentCell()) SetEditText(data_.Col, data_.Row, editor_->Text());
    });
}

// SetText holds back the change signal, so the cell must be written separately. That also lets
// OnSetEditText hear of the restored text.
void TStringGrid::RestoreEditText() {
    editor_->SetText(editStartText_);
    SetEditText(data_.Col, data_.Row, editStartText_);
}

// Decides whether a key typed in the editor belongs to the grid or to the text. Handing a movement
// key to KeyDown normally closes the editor, because FocusCell hides it on leaving the cell. Left,
// Right, Home and End always stay with the text.
void TStringGrid::EditorKey(QKeyEvent* event) {
    Guarded("grid editor key", [&] {
        const int vk = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        const bool oneLine = editor_->Lines() <= 1;
        switch (vk) {
        case VK_ESCAPE:
            RestoreEditText();
            HideEditor();
            return;
        case VK_RETURN:
            // In a multi-line editor plain Enter starts a new line, so Ctrl+Enter is the way to
            // finish. KeyDown sees the editor open and closes it.
            if (oneLine || (shift & ssCtrl)) {
                int key = VK_RETURN;
                KeyDown(key, shift);
                return;
            }
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
            // With several lines these keys move the text cursor between lines; with one line they
            // have no use there and move through the grid.
            if (oneLine) {
                int key = vk;
                KeyDown(key, shift);
                return;
            }
            break;
        case VK_TAB:
            if (data_.Options & goTabs) {
                int key = vk;
                KeyDown(key, shift);
                return;
            }
            break;
        default:
            break;
        }
        // The qualified name bypasses the override in TInplaceEdit, which would call straight back
        // into this method.
        editor_->QPlainTextEdit::keyPressEvent(event);
    });
}

// The handler gets a copy it may change, so the text offered for editing can differ from the text
// stored in the cell.
std::string TStringGrid::GetEditText(int col, int row) {
    std::string value = Cells(col, row);
    if (OnGetEditText) OnGetEditText(this, col, row, value);
    return value;
}

void TStringGrid::SetEditText(int col, int row, const std::string& value) {
    // Stored before the event, so a handler that reads the cell finds the new text.
    data_.Cells.SetText(col, row, value);
    if (OnSetEditText) OnSetEditText(this, col, row, value);
    InvalidateCell(col, row);
}

// ---- rows and columns ----

void TStringGrid::MoveRow(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount()) return;
    // The current cell keeps its index while the contents move, so an editor left open would go on
    // writing into a different row.
    HideEditor();
    data_.Cells.MoveRow(from, to);
    // Texts and heights are kept apart and must move together, and both before RowMoved, so that
    // its handler sees the final order.
    data_.Rows.MoveSize(from, to);
    RowMoved(from, to);
    InvalidateGrid();
}

void TStringGrid::MoveColumn(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount()) return;
    HideEditor();
    data_.Cells.MoveColumn(from, to);
    // As for rows, widths travel with the texts before the handler is told.
    data_.Cols.MoveSize(from, to);
    ColumnMoved(from, to);
    InvalidateGrid();
}

// Moves the row to the end and then cuts the count. Deleting row 1 of 5 shifts rows 2 to 4 up to 1
// to 3, and the old row 1, now at index 4, is dropped. OnRowMoved fires for this move, except when
// the last row is deleted, where MoveRow returns at once.
void TStringGrid::DeleteRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    MoveRow(row, RowCount() - 1);
    SetRowCount(RowCount() - 1);
}

void TStringGrid::RowMoved(int fromIndex, int toIndex) {
    if (OnRowMoved) OnRowMoved(this, fromIndex, toIndex);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex) {
    if (OnColumnMoved) OnColumnMoved(this, fromIndex, toIndex);
}

// These three hooks do nothing here; they are called once the new counts or sizes are in data_.
void TStringGrid::SizeChanged(int, int) {}
void TStringGrid::ColWidthsChanged() {}
void TStringGrid::RowHeightsChanged() {}

// ---- painting ----

void TStringGrid::PaintTo(QPaintDevice* device) {
    TCanvas canvas(device);
    if (UseRightToLeftAlignment()) canvas.SetMirrorWidth(ClientWidth());
    // canvas_ points at a local object while painting. The earlier pointer is put back on both the
    // normal and the throwing path, so nothing is left pointing at a destroyed canvas, and a call
    // made during another paint returns to the right one.
    TCanvas* previous = canvas_;
    canvas_ = &canvas;
    try {
        Paint();
    } catch (...) {
        canvas_ = previous;
        throw;
    }
    canvas_ = previous;
}

// The event's region is not consulted, so even a request to repaint a single cell goes through all
// visible cells.
void TStringGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    TCanvas canvas(&painter);
    if (UseRightToLeftAlignment()) canvas.SetMirrorWidth(ClientWidth());
    canvas_ = &canvas;
    Guarded("grid paint", [&] { Paint(); });
    canvas_ = nullptr;
}

// Collects the visible indices first, fixed ones and then scrolled ones, and draws each pair. With
// 1 fixed row and TopRow at 10, the row list is 0, 10, 11 and so on until a row would start below
// the client area.
void TStringGrid::Paint() {
    TCanvas& cv = Canvas();
    const int w = ClientWidth();
    const int h = ClientHeight();
    const bool focused = hasFocus() || (editor_ && editor_->hasFocus());
    std::vector<int> rows, cols;
    for (int r = 0; r < FixedRows(); ++r) rows.push_back(r);
    for (int r = TopRow(); r < RowCount() && data_.Rows.ViewPos(r) < h; ++r) rows.push_back(r);
    for (int c = 0; c < FixedCols(); ++c) cols.push_back(c);
    for (int c = LeftCol(); c < ColCount() && data_.Cols.ViewPos(c) < w; ++c) cols.push_back(c);
    // Far edges of the cells drawn so far; what lies beyond them is filled after the loops.
    int right = 0, bottom = 0;
    for (int r : rows) {
        const int y = static_cast<int>(data_.Rows.ViewPos(r));
        for (int c : cols) {
            const int x = static_cast<int>(data_.Cols.ViewPos(c));
            const TRect rect{x, y, x + data_.Cols.Size(c), y + data_.Rows.Size(r)};
            right = std::max(right, rect.Right);
            bottom = std::max(bottom, rect.Bottom);
            TGridDrawState state = 0;
            const bool current = c == data_.Col && r == data_.Row;
            if (c < FixedCols() || r < FixedRows()) {
                state = gdFixed;
            } else {
                if (current && focused) state |= gdFocused;
                // The current cell is left out of the highlight unless one of these two options is
                // set, so it stands out within a selected range.
                if (InGridRect(data_.Selection, c, r) &&
                    (!current || (data_.Options & (goDrawFocusSelected | goRowSelect))))
                    state |= gdSelected;
            }
            // Set afresh for each cell, because DrawCell changes the brush and font and a
            // highlighted cell would otherwise pass its colours on to the next.
            cv.Brush.Color = (state & gdFixed) ? fixedColor_ : color_;
            cv.Brush.Style = TBrushStyle::bsSolid;
            cv.Font = font_;
            DrawCell(c, r, rect, state);
        }
    }
    // A clip left over from cell drawing would cut off the fills below.
    cv.RemoveClip();
    cv.Brush.Color = color_;
    cv.Brush.Style = TBrushStyle::bsSolid;
    // The right strip takes the full height and the bottom strip stops at its edge. For a 300 by
    // 200 client with cells ending at 250 and 160, they cover x 250 to 300 and then x 0 to 250
    // from y 160 down.
    if (right < w) cv.FillRect({right, 0, w, h});
    if (bottom < h) cv.FillRect({0, bottom, std::min(right, w), h});
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    // With default drawing off the cell is left unpainted, background included.
    if (!defaultDrawing_) return;
    TCanvas& cv = Canvas();
    const bool fixed = state & gdFixed;
    cv.Brush.Style = TBrushStyle::bsSolid;
    cv.Brush.Color = fixed ? fixedColor_ : (state & gdSelected) ? clHighlight : color_;
    cv.FillRect(rect);
    cv.Font = font_;
    if (state & gdSelected) cv.Font.Color = clHighlightText;
    TRect text{rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom};
    // DT_NOPREFIX shows an ampersand as typed instead of underlining the next character.
    cv.DrawText(Cells(col, row), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (gridLineWidth_ > 0) {
        cv.Pen.Color = fixed ? clGray : clSilver;
        // Lines are one pixel thick whatever gridLineWidth_ holds; that value only turns them on
        // or off here.
        cv.Pen.Width = 1;
        const TGridOptions o = data_.Options;
        if ((o & (fixed ? goFixedHorzLine : goHorzLine))) {
            cv.MoveTo(rect.Left, rect.Bottom - 1);
            cv.LineTo(rect.Right, rect.Bottom - 1);
        }
        if ((o & (fixed ? goFixedVertLine : goVertLine))) {
            cv.MoveTo(rect.Right - 1, rect.Top);
            cv.LineTo(rect.Right - 1, rect.Bottom);
        }
    }
    // Drawn last so that neither the background nor the grid lines cover it.
    if (state & gdFocused) cv.DrawFocusRect(rect);
}

// ---- selection and keys ----

bool TStringGrid::SelectCell(int col, int row) {
    // Without a handler every move is allowed.
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    return can;
}

// Scrolls no further than needed to show the cell. An index within the fixed part leaves its axis
// alone, as fixed cells are always in place.
void TStringGrid::ScrollInView(int col, int row) {
    if (row >= FixedRows() && row < RowCount()) {
        if (row < TopRow()) {
            SetTopRow(row);
        } else {
            // Advances the first row until everything from it through the target fits below the
            // fixed rows. With rows 20 high, 1 fixed, a height of 100 and TopRow 1, target row 6
            // needs 140, then 120, then 100 pixels, so the loop stops at 3. A row taller than the
            // client ends up first, since top never passes it.
            int top = TopRow();
            const int h = ClientHeight();
            while (top < row && data_.Rows.Offset(row + 1) - data_.Rows.Offset(top) + data_.Rows.FixedExtent() > h) ++top;
            SetTopRow(top);
        }
    }
    if (col >= FixedCols() && col < ColCount()) {
        if (col < LeftCol()) {
            SetLeftCol(col);
        } else {
            // The same search across the columns.
            int left = LeftCol();
            const int w = ClientWidth();
            while (left < col && data_.Cols.Offset(col + 1) - data_.Cols.Offset(left) + data_.Cols.FixedExtent() > w)
                ++left;
            SetLeftCol(left);
        }
    }
}

void TStringGrid::MoveByKey(int key, TShiftState shift) {
    const int fc = FixedCols(), fr = FixedRows();
    const int lastC = ColCount() - 1, lastR = RowCount() - 1;
    // The current cell may lie outside the scrollable area, so the move starts from the nearest
    // cell inside it.
    int c = std::clamp(data_.Col, fc, lastC);
    int r = std::clamp(data_.Row, fr, lastR);
    const bool rowSelect = data_.Options & goRowSelect;
    // Shift with Tab means backwards, so it must not extend the selection.
    const bool extend = (shift & ssShift) && (data_.Options & goRangeSelect) && key != VK_TAB;
    const bool ctrl = shift & ssCtrl;
    const int page = std::max(1, VisibleRowCount());
    switch (key) {
    case VK_UP: r = std::max(fr, r - 1); break;
    case VK_DOWN: r = std::min(lastR, r + 1); break;
    case VK_LEFT:
        // A whole row is selected, so there is no column to move to and the view scrolls sideways
        // instead.
        if (rowSelect) {
            SetLeftCol(LeftCol() - 1);
            return;
        }
        c = std::max(fc, c - 1);
        break;
    case VK_RIGHT:
        if (rowSelect) {
            SetLeftCol(LeftCol() + 1);
            return;
        }
        c = std::min(lastC, c + 1);
        break;
    case VK_NEXT:
        // The view moves by the same page as the cell, which keeps the cell at the same height on
        // screen: with a page of 10, TopRow 1 and row 5 become 11 and 15. Near the end both stop
        // at their limits.
        SetTopRow(TopRow() + page);
        r = std::min(lastR, r + page);
        break;
    case VK_PRIOR:
        SetTopRow(TopRow() - page);
        r = std::max(fr, r - page);
        break;
    case VK_HOME:
        // Ctrl goes to the first row as well as the first column. Under row select Home alone
        // changes the row, as the column has no meaning there.
        if (ctrl || rowSelect) r = fr;
        if (!rowSelect) c = fc;
        break;
    case VK_END:
        if (ctrl || rowSelect) r = lastR;
        if (!rowSelect) c = lastC;
        break;
    case VK_TAB:
        // Tab runs through the cells in reading order: with columns 1 to 4 scrollable, column 4 of
        // row 2 leads to column 1 of row 3, and Shift+Tab goes back. At the first or last cell it
        // stays put.
        if (shift & ssShift) {
            if (c > fc) {
                --c;
            } else if (r > fr) {
                c = lastC;
                --r;
            }
        } else if (c < lastC) {
            ++c;
        } else if (r < lastR) {
            c = fc;
            ++r;
        }
        break;
    default:
        return;
    }
    FocusCell(c, r, !extend);
}

void TStringGrid::KeyDown(int& key, TShiftState shift) {
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_HOME:
    case VK_END:
        MoveByKey(key, shift);
        break;
    case VK_TAB:
        // focusNextPrevChild keeps Tab inside the grid under the same option.
        if ((data_.Options & goTabs) && !(shift & ssAlt)) MoveByKey(key, shift);
        break;
    case VK_F2:
        ShowEditor();
        break;
    case VK_RETURN:
        // Enter acts as a switch. EditorKey relies on the closing half when it passes Enter on
        // from the editor.
        if (EditorMode())
            HideEditor();
        else
            ShowEditor();
        break;
    default:
        break;
    }
}

// Typing a character over a cell opens the editor with that character in place of the old text.
// Typing 5 over abc leaves 5 in the cell, and Escape still brings abc back, because ShowEditor
// recorded it first.
void TStringGrid::KeyPress(char& key) {
    if (static_cast<unsigned char>(key) < 32 || EditorMode() || !CanEditShow()) return;
    ShowEditor();
    // The editor may not have become visible, for instance while the grid itself is hidden.
    if (!EditorMode()) return;
    // Calls setPlainText directly, since SetText would hold the change signal back and the cell
    // would keep its old text.
    editor_->setPlainText(ToQString(std::string(1, key)));  // hands the text to the cell
    // setPlainText leaves the cursor at the start, where the next character typed would go before
    // the first.
    editor_->moveCursor(QTextCursor::End);
}

void TStringGrid::KeyUp(int&, TShiftState) {}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    Guarded("grid key", [&] {
        int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        if (key) KeyDown(key, shift);
        const QString text = event->text();
        // Ctrl and Alt combinations are commands and not text, so they stop at KeyDown.
        if (text.size() == 1 && !(shift & (ssCtrl | ssAlt))) {
            const std::string s = FromQString(text);
            // Enter, Tab and Escape carry control characters as text, which the lower bound drops;
            // KeyDown has already dealt with those keys. Characters that convert to more than one
            // byte are dropped too, as KeyPress takes a single char.
            if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 32) {
                char ch = s[0];
                KeyPress(ch);
            }
        }
    });
}

void TStringGrid::keyReleaseEvent(QKeyEvent* event) {
    Guarded("grid key", [&] {
        int key = VirtualKeyOf(event->key());
        if (key) KeyUp(key, ShiftOf(event->modifiers()));
    });
}

bool TStringGrid::focusNextPrevChild(bool next) {
    // Returning false tells Qt that the focus did not move, so the Tab arrives as an ordinary key
    // press and can walk through the cells.
    if (data_.Options & goTabs) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Gaining focus adds the focus rectangle to the current cell; focusOutEvent repaints it again
    // for the opposite reason.
    InvalidateCell(data_.Col, data_.Row);
}

void TStringGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::LayoutDirectionChange) return;
    Guarded("grid direction", [&] {
        // Mirroring changes where each cell appears, so an open editor must be moved to the other
        // side along with the repaint.
        UpdateScrollBars();
        PlaceEditor();
        InvalidateGrid();
    });
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateCell(data_.Col, data_.Row);
}

// ---- mouse ----

void TStringGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs) {
    // The borders are found in drawing coordinates; sizingPos is one too.
    x = MirrorX(x);
    // Defaults for a miss. sizingPos and sizingOfs are written only on a hit, so callers must look
    // at state first.
    state = TGridState::gsNormal;
    index = -1;
    if (y < data_.Rows.FixedExtent() && (data_.Options & goColSizing)) {
        for (int c = 0; c < ColCount(); ++c) {
            // Columns scrolled behind the fixed part have no border on screen to grab.
            if (c >= FixedCols() && c < LeftCol()) continue;
            const int right = static_cast<int>(data_.Cols.ViewPos(c)) + data_.Cols.Size(c);
            if (right - kSizingMargin > ClientWidth()) break;
            if (std::abs(x - right) <= kSizingMargin) {
                state = TGridState::gsColSizing;
                index = c;
                sizingPos = x;
                // Remembers how far from the border the press landed, so the border does not jump
                // to the pointer. For a column from 100 to 180 pressed at 178 the offset is 2;
                // dragging to 198 gives 198 + 2 - 100 = 100, which is 20 wider for 20 pixels
                // moved.
                sizingOfs = right - x;
                return;
            }
        }
    }
    // Reached only when no column border was hit, so a column wins where both kinds meet in the
    // fixed corner.
    if (x < data_.Cols.FixedExtent() && (data_.Options & goRowSizing)) {
        for (int r = 0; r < RowCount(); ++r) {
            if (r >= FixedRows() && r < TopRow()) continue;
            const int bottom = static_cast<int>(data_.Rows.ViewPos(r)) + data_.Rows.Size(r);
            if (bottom - kSizingMargin > ClientHeight()) break;
            if (std::abs(y - bottom) <= kSizingMargin) {
                state = TGridState::gsRowSizing;
                index = r;
                sizingPos = y;
                sizingOfs = bottom - y;
                return;
            }
        }
    }
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Taking the focus from an open editor would interrupt the typing, so the grid leaves it
    // there.
    if (!hasFocus() && !(editor_ && editor_->hasFocus())) setFocus();
    if (button != TMouseButton::mbLeft) return;
    if (shift & ssDouble) {
        DblClick();
        return;
    }
    TGridState state;
    int index = -1;
    // Tested before the cells, because the grabbing zone around a border lies inside the
    // neighbouring cells.
    CalcSizingState(x, y, state, index, sizingPos_, sizingOfs_);
    if (state != TGridState::gsNormal) {
        HideEditor();
        data_.State = state;
        dragIndex_ = index;
        return;
    }
    int c, r;
    MouseToCell(x, y, c, r);
    if (c < 0) return;
    if (r < FixedRows() && c >= FixedCols() && (data_.Options & goColMoving)) {
        HideEditor();
        data_.State = TGridState::gsColMoving;
        // Source and target start out equal, so releasing without a drag moves nothing.
        dragIndex_ = dragTarget_ = c;
        StartScrollTimer();
        return;
    }
    if (c < FixedCols() && r >= FixedRows() && (data_.Options & goRowMoving)) {
        HideEditor();
        data_.State = TGridState::gsRowMoving;
        dragIndex_ = dragTarget_ = r;
        StartScrollTimer();
        return;
    }
    if (c < FixedCols() || r < FixedRows()) return;
    // With Shift the anchor stays and the range stretches to the clicked cell; otherwise a new
    // selection starts there.
    const bool extend = (shift & ssShift) && (data_.Options & goRangeSelect);
    FocusCell(c, r, !extend);
    if (data_.Options & goRangeSelect) {
        data_.State = TGridState::gsSelecting;
        StartScrollTimer();
    }
    // Set for presses on ordinary cells only, so MouseUp does not report a click after sizing,
    // header dragging or a press on a fixed cell.
    pressed_ = true;
}

void TStringGrid::MouseMove(TShiftState, int x, int y) {
    x = MirrorX(x);  // drawing coordinates from here on
    switch (data_.State) {
    case TGridState::gsColSizing: {
        sizingPos_ = x;
        // Without live sizing the drag only notes the position, and MouseUp applies the size once.
        if (!LiveSizing()) break;
        const int left = static_cast<int>(data_.Cols.ViewPos(dragIndex_));
        // Dragging past the column's own left edge gives width 0 rather than a negative one.
        SetColWidths(dragIndex_, std::max(0, x + sizingOfs_ - left));
        break;
    }
    case TGridState::gsRowSizing: {
        sizingPos_ = y;
        if (!LiveSizing()) break;
        const int top = static_cast<int>(data_.Rows.ViewPos(dragIndex_));
        SetRowHeights(dragIndex_, std::max(0, y + sizingOfs_ - top));
        break;
    }
    case TGridState::gsColMoving: {
        const int c = data_.Cols.EntryAt(x, true);
        // Over the fixed columns the last valid target is kept, so a header cannot be dropped
        // among them.
        if (c >= FixedCols()) dragTarget_ = c;
        break;
    }
    case TGridState::gsRowMoving: {
        const int r = data_.Rows.EntryAt(y, true);
        if (r >= FixedRows()) dragTarget_ = r;
        break;
    }
    case TGridState::gsSelecting: {
        // Positions over the fixed part count as the first scrollable column or row, which keeps
        // the range out of the fixed cells.
        const int c = std::max(FixedCols(), data_.Cols.EntryAt(x, true));
        const int r = std::max(FixedRows(), data_.Rows.EntryAt(y, true));
        // The anchor is not moved, so the selection grows or shrinks from the cell first pressed.
        if (c != data_.Col || r != data_.Row) FocusCell(c, r, false);
        break;
    }
    default: {
        TGridState state;
        int index, pos, ofs;
        // x was mirrored at the top and CalcSizingState mirrors its argument itself, so it is
        // turned back first.
        CalcSizingState(MirrorX(x), y, state, index, pos, ofs);
        viewport()->setCursor(state == TGridState::gsColSizing   ? Qt::SplitHCursor
                              : state == TGridState::gsRowSizing ? Qt::SplitVCursor
                                                                 : Qt::ArrowCursor);
        break;
    }
    }
}

void TStringGrid::MouseUp(TMouseButton, TShiftState, int, int) {
    // Reset before the work below, so handlers called from it find the grid idle.
    const TGridState state = data_.State;
    data_.State = TGridState::gsNormal;
    KillScrollTimer();
    if (!LiveSizing() && dragIndex_ >= 0) {
        // The count may have dropped during the drag, hence the check that the index still exists.
        if (state == TGridState::gsColSizing && dragIndex_ < ColCount()) {
            const int left = static_cast<int>(data_.Cols.ViewPos(dragIndex_));
            SetColWidths(dragIndex_, std::max(0, sizingPos_ + sizingOfs_ - left));
        } else if (state == TGridState::gsRowSizing && dragIndex_ < RowCount()) {
            const int top = static_cast<int>(data_.Rows.ViewPos(dragIndex_));
            SetRowHeights(dragIndex_, std::max(0, sizingPos_ + sizingOfs_ - top));
        }
    }
    if (state == TGridState::gsRowMoving && dragTarget_ != dragIndex_) MoveRow(dragIndex_, dragTarget_);
    if (state == TGridState::gsColMoving && dragTarget_ != dragIndex_) MoveColumn(dragIndex_, dragTarget_);
    if (pressed_ && (state == TGridState::gsNormal || state == TGridState::gsSelecting)) Click();
    pressed_ = false;
    dragIndex_ = dragTarget_ = -1;
}

// Drops a drag in progress without applying its sizing or move, unlike MouseUp.
void TStringGrid::ResetGridState() {
    data_.State = TGridState::gsNormal;
    dragIndex_ = dragTarget_ = -1;
    pressed_ = false;
    KillScrollTimer();
}

// The timer is made on the first drag and kept, with the grid as its parent; starting it again
// restarts the interval.
void TStringGrid::StartScrollTimer() {
    if (!scrollTimer_) {
        scrollTimer_ = new QTimer(this);
        connect(scrollTimer_, &QTimer::timeout, this, [this] { Guarded("grid scroll timer", [&] { TimedScroll(); }); });
    }
    scrollTimer_->start(ScrollTimerInterval);
}

bool TStringGrid::ScrollTimerActive() const { return scrollTimer_ && scrollTimer_->isActive(); }

void TStringGrid::KillScrollTimer() {
    if (scrollTimer_) scrollTimer_->stop();
}

// Keeps a drag scrolling while the pointer rests outside the cells, where no mouse moves arrive;
// lastMouse_ supplies the position. It stops itself once the grid is no longer selecting or moving
// a row or column.
void TStringGrid::TimedScroll() {
    const TGridState state = data_.State;
    if (state != TGridState::gsSelecting && state != TGridState::gsColMoving && state != TGridState::gsRowMoving) {
        KillScrollTimer();
        return;
    }
    const int x = MirrorX(lastMouse_.x()), y = lastMouse_.y();  // x in drawing coordinates
    // Moving a column scrolls sideways only and moving a row scrolls vertically only, while
    // selecting does both.
    const bool rows = state != TGridState::gsColMoving;
    const bool cols = state != TGridState::gsRowMoving;
    if (rows) {
        // Over the fixed rows or above the client the view goes back one row per tick; below the
        // client it goes forward until the last row is in view.
        if (y < data_.Rows.FixedExtent() && TopRow() > FixedRows())
            SetTopRow(TopRow() - 1);
        else if (y >= ClientHeight() && TopRow() + VisibleRowCount() < RowCount())
            SetTopRow(TopRow() + 1);
    }
    if (cols) {
        if (x < data_.Cols.FixedExtent() && LeftCol() > FixedCols())
            SetLeftCol(LeftCol() - 1);
        else if (x >= ClientWidth() && LeftCol() + VisibleColCount() < ColCount())
            SetLeftCol(LeftCol() + 1);
    }
    // The drag follows to the edge cell now under the pointer.
    const int cx = std::clamp(x, data_.Cols.FixedExtent(), std::max(data_.Cols.FixedExtent(), ClientWidth() - 1));
    // With 20 pixels of fixed rows and a height of 200, a pointer at 250 counts as 199 and one at
    // 5 as 20. The max keeps the bounds in order when the client is smaller than the fixed part.
    const int cy = std::clamp(y, data_.Rows.FixedExtent(), std::max(data_.Rows.FixedExtent(), ClientHeight() - 1));
    const int c = data_.Cols.EntryAt(cx, true);
    const int r = data_.Rows.EntryAt(cy, true);
    if (state == TGridState::gsSelecting) {
        if (c >= FixedCols() && r >= FixedRows() && (c != data_.Col || r != data_.Row)) FocusCell(c, r, false);
    } else if (state == TGridState::gsColMoving) {
        if (c >= FixedCols()) dragTarget_ = c;
    } else if (r >= FixedRows()) {
        dragTarget_ = r;
    }
}

void TStringGrid::Click() {}

void TStringGrid::DblClick() {
    if (data_.Options & goEditing) ShowEditor();
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    Guarded("grid mouse", [&] {
        // Buttons other than right and middle are treated as the left one.
        const TMouseButton b = event->button() == Qt::RightButton  ? TMouseButton::mbRight
                               : event->button() == Qt::MiddleButton ? TMouseButton::mbMiddle
                                                                  : TMouseButton::mbLeft;
        const QPoint p = event->position().toPoint();
        MouseDown(b, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    });
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded("grid mouse", [&] {
        // Qt delivers this event in place of the second press, so it is passed to MouseDown with
        // ssDouble added. The first press has already made the cell current, which is the one
        // DblClick edits.
        if (event->button() != Qt::LeftButton) return;
        const QPoint p = event->position().toPoint();
        MouseDown(TMouseButton::mbLeft, ShiftOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
    });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    Guarded("grid mouse", [&] {
        const QPoint p = event->position().toPoint();
        // Saved for TimedScroll, which runs without a mouse event of its own.
        lastMouse_ = p;
        MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    Guarded("grid mouse", [&] {
        const TMouseButton b = event->button() == Qt::RightButton ? TMouseButton::mbRight : TMouseButton::mbLeft;
        const QPoint p = event->position().toPoint();
        MouseUp(b, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    });
}

// The wheel moves the current cell and lets FocusCell scroll the view if needed, so OnSelectCell
// can refuse a step. At the last row it still reports the wheel as handled.
bool TStringGrid::DoMouseWheelDown(TShiftState, int, int) {
    if (data_.Row < RowCount() - 1) FocusCell(data_.Col, data_.Row + 1, true);
    return true;
}

bool TStringGrid::DoMouseWheelUp(TShiftState, int, int) {
    if (data_.Row > FixedRows()) FocusCell(data_.Col, data_.Row - 1, true);
    return true;
}

void TStringGrid::wheelEvent(QWheelEvent* event) {
    Guarded("grid wheel", [&] {
        const int dy = event->angleDelta().y();
        const QPoint p = event->position().toPoint();
        const TShiftState shift = ShiftOf(event->modifiers());
        // One event moves one row whatever its angle; only the sign counts.
        if (dy < 0)
            DoMouseWheelDown(shift, p.x(), p.y());
        else if (dy > 0)
            DoMouseWheelUp(shift, p.x(), p.y());
    });
    // Keeps the event from going on to a parent that would scroll as well.
    event->accept();
}

void TStringGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ---- scrolling ----

void TStringGrid::UpdateScrollBars() {
    // Setting ranges and values makes Qt call scrollContentsBy, which would turn the rounded thumb
    // value back into a row and shift the view. The flag mutes it for the duration.
    syncingBars_ = true;
    const int maxTop = data_.Rows.MaxFirst(ClientHeight());
    QScrollBar* v = verticalScrollBar();
    if (maxTop > FixedRows()) {
        v->setRange(0, kScrollRange);
        // The page is the visible share of the 128 thumb positions: 20 visible rows out of 101
        // give 25.
        v->setPageStep(std::max(1, MulDivRound(VisibleRowCount(), kScrollRange + 1, RowCount())));
        // Maps the first row onto the thumb range: with 1 fixed row, a limit of 81 and TopRow 41,
        // 40 of 80 steps give 64.
        v->setValue(MulDivRound(TopRow() - FixedRows(), kScrollRange, maxTop - FixedRows()));
    } else {
        // An empty range also hides a bar that is shown as needed.
        v->setRange(0, 0);
    }
    const int maxLeft = data_.Cols.MaxFirst(ClientWidth());
    QScrollBar* h = horizontalScrollBar();
    if (maxLeft > FixedCols()) {
        h->setRange(0, kScrollRange);
        h->setPageStep(std::max(1, MulDivRound(VisibleColCount(), kScrollRange + 1, ColCount())));
        h->setValue(MulDivRound(LeftCol() - FixedCols(), kScrollRange, maxLeft - FixedCols()));
    } else {
        h->setRange(0, 0);
    }
    syncingBars_ = false;
}

void TStringGrid::UpdateScrollPositions() {
    // A scroll moves the thumbs only: their ranges and pages stay as the last layout set them.
    const int maxTop = data_.Rows.MaxFirst(ClientHeight());
    const int maxLeft = data_.Cols.MaxFirst(ClientWidth());
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // When a bar must gain or lose its range, moving the thumb is not enough and the full layout
    // is redone.
    if ((maxTop > FixedRows()) != (v->maximum() > 0) || (maxLeft > FixedCols()) != (h->maximum() > 0)) {
        UpdateScrollBars();
        return;
    }
    syncingBars_ = true;
    if (maxTop > FixedRows()) v->setValue(MulDivRound(TopRow() - FixedRows(), kScrollRange, maxTop - FixedRows()));
    if (maxLeft > FixedCols()) h->setValue(MulDivRound(LeftCol() - FixedCols(), kScrollRange, maxLeft - FixedCols()));
    syncingBars_ = false;
}

// Turns a thumb moved by the user back into a first row and column; no pixels are shifted, as the
// setters repaint the grid. With 1 fixed row and a limit of 81, thumb 64 gives 1 + 40 = 41, the
// row that placed it there. In a grid with more than 127 steps a thumb position covers several
// rows, so dragging skips some.
void TStringGrid::scrollContentsBy(int, int) {
    if (syncingBars_) return;
    Guarded("grid scroll", [&] {
        const int maxTop = data_.Rows.MaxFirst(ClientHeight());
        if (maxTop > FixedRows())
            SetTopRow(FixedRows() + MulDivRound(verticalScrollBar()->value(), maxTop - FixedRows(), kScrollRange));
        const int maxLeft = data_.Cols.MaxFirst(ClientWidth());
        if (maxLeft > FixedCols())
            SetLeftCol(FixedCols() + MulDivRound(horizontalScrollBar()->value(), maxLeft - FixedCols(), kScrollRange));
    });
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Guarded("grid resize", [&] {
        // A taller client lowers the limit for the first row, so a view near the end is pulled
        // back instead of leaving blank space below the last row.
        const int maxTop = std::max(FixedRows(), data_.Rows.MaxFirst(ClientHeight()));
        if (TopRow() > maxTop) SetTopRow(maxTop);
        const int maxLeft = std::max(FixedCols(), data_.Cols.MaxFirst(ClientWidth()));
        if (LeftCol() > maxLeft) SetLeftCol(maxLeft);
        // Needed even when the first row and column stay put, as the page steps and limits depend
        // on the client size.
        UpdateScrollBars();
        PlaceEditor();
    });
}

}  // namespace components

#include "moc_string_grid.cpp"
