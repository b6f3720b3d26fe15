// The grid's drag and drop on the base of esgdd: the drop target (text, rich text, a column, one
// file imported as CSV or workbook) with its feedback arrows and auto-scroll, and the drop source
// (the selection as text, a header cell as a column) started from the mouse movement.

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPixmap>

#include <algorithm>
#include <cctype>

#include "../clipboard_text.h"
#include "../rich_text.h"
#include "ExtGrid.h"
#include "codepages.h"
#include "esgdd.h"

namespace components {

namespace {

// Turns the drag's result into the number OnOleDragStop receives: 1 for a copy, 2 for a move, 0
// for whatever else it ended with.
int32_t EffectCode(Qt::DropAction a) { return a == Qt::CopyAction ? 1 : a == Qt::MoveAction ? 2 : 0; }

std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// ---- the drop target ----

class TExtStringGrid::TGridDropTarget : public TESGDropTarget {
public:
    explicit TGridDropTarget(TExtStringGrid& grid) : grid_(grid) {}

protected:
    void DropText(QPoint screen, const std::string& text) override { grid_.DropTextAt(screen, text); }
    // Only reports the drop: no column is moved here, that is left to OnOleDropCol. Arrows 0 and 1
    // are the pair DragFeedback places for a column drag.
    void DropCol(QPoint screen, int32_t column) override {
        int col = -1, row = -1;
        grid_.ScreenToCell({screen.x(), screen.y()}, col, row);
        grid_.ArrowWindow(0)->hide();
        grid_.ArrowWindow(1)->hide();
        grid_.PopupButton()->hide();
        if (grid_.OnOleDropCol) grid_.OnOleDropCol(&grid_, row, col, column);
    }
    // The handler is asked even when the row or column is negative; the cell is written only if
    // allow stays set and both indexes are valid. ScreenToCell gives a display column, hence the
    // conversion before SetCellText.
    void DropRTF(QPoint screen, const std::string& richText) override {
        int col = -1, row = -1;
        grid_.ScreenToCell({screen.x(), screen.y()}, col, row);
        bool allow = true;
        if (grid_.OnOleDrop) grid_.OnOleDrop(&grid_, row, col, richText, allow);
        if (allow && col >= 0 && row >= 0) grid_.SetCellText(grid_.DisplayToRealCol(col), row, richText);
        grid_.ArrowWindow(1)->hide();
        grid_.ArrowWindow(2)->hide();
        grid_.Invalidate();
    }
    void DropFiles(QPoint screen, const std::vector<std::string>& files) override {
        // The destructor hides the arrows on each way out: the early returns, the normal end and
        // an exception thrown by an import.
        struct HideArrows {
            TExtStringGrid& g;
            ~HideArrows() {
                g.ArrowWindow(1)->hide();
                g.ArrowWindow(2)->hide();
            }
        } hide{grid_};
        if (files.size() != 1) return;
        const std::string& name = files.front();
        int col = -1, row = -1;
        grid_.ScreenToCell({screen.x(), screen.y()}, col, row);
        bool allow = true;
        // Two vetoes in turn: OnOleDropFile decides on the file with the cell it fell on, then
        // OnOleDrop decides on the import, with -1 for row and column.
        if (grid_.OnOleDropFile) grid_.OnOleDropFile(&grid_, row, col, name, allow);
        if (!allow) return;
        const std::string upper = Upper(name);
        if (upper.find(".CSV") != std::string::npos) {
            bool load = true;
            if (grid_.OnOleDrop) grid_.OnOleDrop(&grid_, -1, -1, name, load);
            if (load) grid_.LoadFromCSV(name);
        }
        // Searched for as a substring of the upper-cased name, so longer extensions such as .xlsx
        // are taken too.
        if (upper.find(".XLS") != std::string::npos) {
            bool load = true;
            if (grid_.OnOleDrop) grid_.OnOleDrop(&grid_, -1, -1, name, load);
            if (load) grid_.ImportExcelFile(name);
        }
    }
    void DragPointerMoved(QPoint screen, bool& allow, TDropFormats formats) override {
        grid_.DragFeedback(screen, allow, (formats & dfCol) != 0);
    }
    void DragPointerLeft() override { grid_.HideDropArrows(); }

private:
    TExtStringGrid& grid_;
};

// ---- the drop source ----

class TExtStringGrid::TGridDropSource : public TESGDropSource {
public:
    explicit TGridDropSource(TExtStringGrid& grid) : grid_(grid) {}
    Qt::DropAction LastEffect = Qt::IgnoreAction;

protected:
    // An ignored action reported in between leaves LastEffect at the last copy or move.
    void EffectChanged(Qt::DropAction effect) override {
        if (effect == Qt::CopyAction || effect == Qt::MoveAction) LastEffect = effect;
    }
    void DragContinue() override {
        TPopupButton* button = grid_.PopupButton();
        const QPoint p = QCursor::pos();
        button->move(p.x(), p.y() - button->height());
    }

private:
    TExtStringGrid& grid_;
};

// ---- registration ----

void TExtStringGrid::SetOleDropTarget(bool on) {
    if (on) {
        // Created once and kept when registration ends, so turning drops on again reuses the
        // object with its accept settings; dropTargetRegistered_, not the pointer, tells whether
        // drops are on.
        if (!dropTarget_) dropTarget_ = std::make_shared<TGridDropTarget>(*this);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        dropTargetRegistered_ = true;
    } else if (dropTargetRegistered_) {
        setAcceptDrops(false);
        viewport()->setAcceptDrops(false);
        dropTargetRegistered_ = false;
    }
}

void TExtStringGrid::SetAllowRichTextDrops(bool on) { AllowRichTextDrops(on); }

// Does nothing before SetOleDropTarget has created the target, so settings changed earlier need
// another call afterwards.
void TExtStringGrid::ApplyDropTargetAccept() {
    if (!dropTarget_) return;
    dropTarget_->AcceptText = dragDropSettings_.OleAcceptText;
    dropTarget_->AcceptFiles = dragDropSettings_.OleAcceptFiles;
}

void TExtStringGrid::HideDropArrows() {
    for (int d = 0; d < 4; ++d) ArrowWindow(d)->hide();
}

// ---- Qt's drag events ----

void TExtStringGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropTargetRegistered_ || !dropTarget_) return event->ignore();
    Guarded("grid drag", [&] { dropTarget_->DragEnter(viewport(), event); });
}

void TExtStringGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropTargetRegistered_ || !dropTarget_) return event->ignore();
    Guarded("grid drag", [&] { dropTarget_->DragOver(viewport(), event); });
}

void TExtStringGrid::dragLeaveEvent(QDragLeaveEvent* event) {
    (void)event;
    if (!dropTargetRegistered_ || !dropTarget_) return;
    Guarded("grid drag", [&] { dropTarget_->DragLeave(); });
}

void TExtStringGrid::dropEvent(QDropEvent* event) {
    if (!dropTargetRegistered_ || !dropTarget_) return event->ignore();
    // An import error of a dropped file ends the drop and is reported here.
    Guarded("grid drop", [&] { dropTarget_->Drop(viewport(), event); });
}

// ---- feedback and drops ----

void TExtStringGrid::DragFeedback(QPoint screen, bool& allow, bool columnDrag) {
    int col = -1, row = -1;
    ScreenToCell({screen.x(), screen.y()}, col, row);
    // 1.
    allow = col >= 0 && row >= 0;
    // 2. Auto-scroll by one row at the top and bottom edges.
    if (allow && !columnDrag) {
        // With 1 fixed row, TopRow 5 and 10 visible rows, hovering over row 0 scrolls up to 4, and
        // hovering over row 15, the one just past the full rows, scrolls down to 6.
        if (row == 0 && TopRow() > FixedRows())
            SetTopRow(TopRow() - 1);
        else if (row == TopRow() + VisibleRowCount() && row < RowCount())
            SetTopRow(TopRow() + 1);
    }
    // 3.
    if (allow) {
        // Data may not land on fixed rows, except in a grid that consists only of its permanent
        // header row. A column may land only on a header cell right of the fixed columns. The
        // handler called next can overrule either answer.
        if (!columnDrag) {
            if (row < FixedRows() && !(RowCount() == 1 && FixedRowAlways())) allow = false;
        } else if (!(row < FixedRows() && col >= FixedCols())) {
            allow = false;
        }
    }
    // 4.
    if (OnOleDragOver) OnOleDragOver(this, row, col, allow);
    // 5.
    auto place = [&](int d, int x, int y) {
        TArrowWindow* a = ArrowWindow(d);
        a->move(viewport()->mapToGlobal(QPoint(x, y)));
        a->show();
    };
    if (allow && columnDrag) {
        // At the column's drawn left edge: its right edge where it is shown right to left.
        const TRect r = CellRect(col, row);
        const int edge = UseRightToLeftAlignment() ? r.Right : r.Left;
        place(1, edge, r.Top - 8);
        place(0, edge, r.Bottom);
    } else if (allow) {
        // Row 0 under a permanent header is marked as row 1, in line with DropTextAt, which turns
        // row 0 into 1 when only that header exists.
        int shownRow = row == 0 && FixedRowAlways() ? 1 : row;
        const int shownCol = dragDropSettings_.OleEntireRows ? FixedCols() : col;
        const TRect r = CellRect(shownCol, shownRow);
        // Before the row's first cell, pointing at it: right to left from its right.
        if (UseRightToLeftAlignment())
            place(3, r.Right, r.Top);
        else
            place(2, r.Left - 10, r.Top);
    } else {
        HideDropArrows();
    }
}

void TExtStringGrid::DropTextAt(QPoint screen, const std::string& text) {
    int col = -1, row = -1;
    ScreenToCell({screen.x(), screen.y()}, col, row);
    bool allow = true;
    int cols = 0, rows = 0;
    // The row figure is used as an offset to the last row, the column figure as a count: a result
    // of 2 rows means three are inserted and the area ends at row + 2.
    MeasureClipboardText(text, cols, rows);
    // In row select the pointer's column is dropped. Starting at column 0 for entire rows matches
    // BuildDragText, which then copies from column 0.
    if (Options() & goRowSelect) col = dragDropSettings_.OleEntireRows ? 0 : FixedCols();
    if (OnOleDrop) OnOleDrop(this, row, col, text, allow);
    if (allow) {
        if (row == 0 && FixedRowAlways() && RowCount() == 1) row = 1;
        int inserted = 0;
        if (dragDropSettings_.OleInsertRows) {
            // The top row is read before the insertion and set again after it, capped at the last
            // row, so the view stays near where it was.
            int top = TopRow();
            if (top > FixedRows()) ++top;
            InsertRows(row, rows + 1);
            inserted = rows + 1;
            if (top > 0) SetTopRow(std::min(top, RowCount() - 1));
        }
        // The drag's own rows follow the rows the drop inserted before or inside them.
        if (ownDragRunning_) dragSourceRect_ = SourceAfterInsert(dragSourceRect_, row, inserted);
        PasteTextAt(col, row, text);
        TGridRect area;
        area.Left = std::max(col, FixedCols());
        area.Top = row;
        area.Bottom = row + rows;
        area.Right = (Options() & goRowSelect) ? area.Left + cols - FixedCols() : area.Left + cols - 1;
        SetSelection(area);
        // OleDragStart is still waiting inside RunTextDrag when the grid drops on itself; these
        // two fields tell it afterwards where the text went.
        if (ownDragRunning_) {
            ownDropped_ = true;
            ownDropArea_ = area;
        }
        HideDropArrows();
        PopupButton()->hide();
        if (OnOleDropped) OnOleDropped(this, area);
        return;
    }
    HideDropArrows();
    PopupButton()->hide();
}

// ---- the drag ----

std::string TExtStringGrid::BuildDragText() {
    const TGridRect sel = Selection();
    int left = sel.Left, right = sel.Right;
    if ((Options() & goRowSelect) && dragDropSettings_.OleEntireRows) {
        left = 0;
        right = ColCount() - 1;
    }
    std::vector<int> rows;
    // With disjunct selection the flagged rows count, from top to bottom, and the selection
    // rectangle supplies only the columns.
    if (mouseActions_.DisjunctRowSelect) {
        for (int r = FixedRows(); r < RowCount(); ++r)
            if (RowFlagSet(r)) rows.push_back(r);
    } else {
        for (int r = sel.Top; r <= sel.Bottom; ++r) rows.push_back(r);
    }
    const TClipboardCopyOptions vt{true, true};
    std::string out;
    for (int r : rows) {
        for (int c = left; c <= right; ++c) {
            std::string text = GetDisplayText(DisplayToRealCol(c), r);
            // Rich text is reduced to plain Windows-1252 text, so the drag text carries no
            // formatting codes.
            if (text.find("{\\") != std::string::npos) text = platform::Utf16ToWindows1252(RichTextToPlain(text));
            if (ClipboardLineBreaksAsVT() && Multilinecells() && text.find('\r') != std::string::npos)
                text = ClipboardCellText(text, vt, nullptr, nullptr);
            if (c > left) out += '\t';
            out += text;
        }
        if (r != sel.Bottom) out += "\r\n";
    }
    return out;
}

void TExtStringGrid::ArmOleDrag(int x, int y) {
    oleDragArmed_ = true;
    olePressPos_ = {x, y};
}

// Runs from the bottom up: removing a row shifts only the rows below it, so the indexes still to
// be visited stay valid. With rows 3 and 5 flagged, 5 goes first and 3 is still row 3.
void TExtStringGrid::RemoveSelectedRowsForDrag() {
    for (int r = RowCount() - 1; r >= FixedRows(); --r)
        if (RowFlagSet(r)) RemoveRows(r, 1);
}

// Returns false while the movement is not a drag, and true once a drag was refused by OnOleDrag,
// cancelled or completed. After a press at (100, 50), moving to (103, 53) starts nothing and (104,
// 50) does.
bool TExtStringGrid::OleDragStart(int x, int y) {
    if (!oleDragArmed_) return false;
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    if (col < 0 || row < 0) return false;
    // 1. Small movements start nothing.
    if (std::abs(x - olePressPos_.X) <= 3 && std::abs(y - olePressPos_.Y) < 4) return false;
    // 2.
    if (!dragDropSettings_.OleDropSource || SizingColumn() || OnSelectionResizer(x, y)) {
        // When the grid may not act as a source, the same movement becomes a range selection
        // instead.
        if (data_.State == TGridState::gsNormal) data_.State = TGridState::gsSelecting;
        return false;
    }
    // 3.
    oleDragArmed_ = false;
    bool allow = true;
    const int realCol = DisplayToRealCol(col);
    if (OnOleDrag) OnOleDrag(this, row, realCol, GetDisplayText(realCol, row), allow);
    if (!allow) return true;
    // 4.
    TGridDropSource source(*this);
    if (OnOleDragStart) OnOleDragStart(this, row, col);
    bool cancelled = false;
    // 5. A header cell drags its column.
    if (row < FixedRows() && col < ColCount() && dragDropSettings_.OleColumnDragDrop) {
        // The popup button is dressed up as the header cell and grabbed as the drag picture. The
        // minimum of 1 keeps something to grab for a column of width 0.
        TPopupButton* button = PopupButton();
        button->resize(std::max(1, ColWidths(col)), std::max(1, RowHeights(0)));
        button->SetCaption(GetDisplayText(realCol, row));
        if (Look() == TGridLook::glStudio) {
            fixedGradFrom_ = clSilver;
            fixedGradTo_ = clWhite;
        }
        ApplyDragButtonLook(button);
        const QPixmap pixmap = button->grab();
        const Qt::DropAction effect =
            source.RunColumnDrag(this, realCol, Qt::CopyAction | Qt::MoveAction, cancelled, &pixmap);
        if (!cancelled && OnOleDragStop) OnOleDragStop(this, EffectCode(effect));
        button->hide();
        ArrowWindow(0)->hide();
        ArrowWindow(1)->hide();
        return true;
    }
    // 6. The selection travels as text.
    dragSourceRect_ = Selection();
    // The rich text comes from the cell that was pressed, since the pointer has moved by now and
    // may be over another cell.
    int pressCol = -1, pressRow = -1;
    MouseToCell(olePressPos_.X, olePressPos_.Y, pressCol, pressRow);
    const std::string rich = pressCol >= 0 && pressRow >= 0 ? GetDisplayText(DisplayToRealCol(pressCol), pressRow) : "";
    // Set before the drag starts because DropTextAt reads the flag while RunTextDrag is still
    // running.
    ownDragRunning_ = true;
    ownDropped_ = false;
    Qt::DropAction effect = Qt::IgnoreAction;
    try {
        effect = source.RunTextDrag(this, BuildDragText(), rich, Qt::CopyAction | Qt::MoveAction, cancelled);
    } catch (...) {
        // A flag left standing would make DropTextAt treat later drops from elsewhere as the
        // grid's own.
        ownDragRunning_ = false;
        throw;
    }
    ownDragRunning_ = false;
    if (cancelled) return true;
    if (effect == Qt::MoveAction) {
        // Read after the drag, not before: DropTextAt may have moved the rectangle to follow rows
        // it inserted.
        const TGridRect src = dragSourceRect_;
        if (dragDropSettings_.OleRemoveRows && (Options() & goRowSelect)) {
            if (mouseActions_.DisjunctRowSelect)
                RemoveSelectedRowsForDrag();
            else
                RemoveRows(src.Top, src.Bottom - src.Top + 1);
        } else if (!dragDropSettings_.OleCopyAlways) {
            // A drop into this grid can overlap its source, so the cells to clear are worked out
            // from both areas; after a drop elsewhere the whole source is cleared.
            if (ownDropped_) {
                for (const TPoint& p : CellsToClearAfterMove(src, ownDropArea_)) ClearRect(p.X, p.Y, p.X, p.Y);
            } else {
                ClearRect(src.Left, src.Top, src.Right, src.Bottom);
            }
        }
    }
    if (OnOleDragStop) OnOleDragStop(this, EffectCode(effect));
    return true;
}

}  // namespace components
