// TExtStringGrid: the mouse wheel (zoom with Ctrl, else the current row moves by the wheel's
// scroll lines), the reaction to scrolling and the controls embedded in cells.

#include <QWheelEvent>
#include <QWidget>

#include "ExtGrid.h"

namespace components {

namespace {

// Runs a step with redraw suppressed; with keepLeft, LeftCol is put back afterwards.
template <class F>
bool Unpainted(TExtStringGrid& grid, bool keepLeft, F&& step) {
    // Taken before the step, since the step itself may scroll the grid sideways.
    const int left = grid.LeftCol();
    grid.BeginUpdateSilent();
    bool handled = false;
    try {
        handled = step();
        // The column is put back while redraw is still suppressed, so the sideways jump is not
        // painted.
        if (keepLeft) grid.SetLeftCol(left);
    } catch (...) {
        // A step that throws must not leave the grid suppressed, so the count is reset on this
        // path too before the error goes on.
        grid.ResetUpdateCount();
        throw;
    }
    grid.ResetUpdateCount();
    grid.Invalidate();
    return handled;
}

// Whole-row selection alone is not enough; the navigation option must ask for it as well.
bool KeepsHorizontalScroll(TExtStringGrid& grid) {
    return (grid.Options() & goRowSelect) && grid.Navigation().KeepHorizScroll;
}

}  // namespace

void TExtStringGrid::WheelTurned(bool towardsUser, TShiftState shift) {
    const int lines = WheelScrollLines();
    // Zooming is tested before EnableWheel, so Ctrl with the wheel still zooms when wheel movement
    // of the row is switched off.
    if ((shift & ssCtrl) && IntelliZoom()) {
        ZoomBy(towardsUser ? lines : -lines);
        return;
    }
    if (!EnableWheel()) return;
    if (FixedRowAlways() && RowCount() == 1) return;
    const int lastBody = RowCount() - FixedFooters() - 1;
    // With 20 rows, one fixed row and one footer, the body is rows 1 to 18. From row 17, three
    // lines towards the user give 20, cut to 18; from row 2, three lines away give -1, raised to
    // 1.
    const int target = std::max(FixedRows(), std::min(Row() + (towardsUser ? lines : -lines), lastBody));
    const int col = std::max(FixedCols(), std::min(Col(), ColCount() - 1));
    // If there is no body row, the lower bound wins and can equal RowCount(), which is not a row;
    // the wheel then does nothing.
    if (target < 0 || target >= RowCount()) return;
    Unpainted(*this, KeepsHorizontalScroll(*this), [&] {
        FocusCell(col, target, true);
        return true;
    });
}

// The base class does the move in both cases; the wrapper is added only when LeftCol has to
// survive it.
bool TExtStringGrid::DoMouseWheelDown(TShiftState shift, int x, int y) {
    auto base = [&] { return TBaseGrid::DoMouseWheelDown(shift, x, y); };
    return KeepsHorizontalScroll(*this) ? Unpainted(*this, true, base) : base();
}

bool TExtStringGrid::DoMouseWheelUp(TShiftState shift, int x, int y) {
    auto base = [&] { return TBaseGrid::DoMouseWheelUp(shift, x, y); };
    if (KeepsHorizontalScroll(*this)) return Unpainted(*this, true, base);
    // Without a current cell the turn is reported as handled and the base class is not called. The
    // horizontal-scroll case above is decided first and does not make this test.
    return HasCurrentCell() ? base() : true;
}

void TExtStringGrid::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    const TShiftState shift = ShiftOf(event->modifiers());
    // The condition matches the cases WheelTurned can act on; anything else, such as a purely
    // horizontal turn with dy 0, goes to the base class. A negative dy means the wheel was turned
    // towards the user.
    if (dy != 0 && (((shift & ssCtrl) && IntelliZoom()) || EnableWheel())) {
        Guarded("grid wheel", [&] { WheelTurned(dy < 0, shift); });
        event->accept();
        return;
    }
    TBaseGrid::wheelEvent(event);
}

void TExtStringGrid::TopLeftChanged() {
    const QImage& picture = backGround_.Bitmap();
    const bool fixedPicture = !picture.isNull() && backGround_.Display() == TBackGroundDisplay::bdFixed;
    const TRect pictureRect{backGround_.Left(), backGround_.Top(), backGround_.Left() + picture.width(),
                            backGround_.Top() + picture.height()};
    // A fixed picture stays in place while the cells move over it, so its whole rectangle is
    // repainted rather than just the strip that scrolled in.
    if (fixedPicture) InvalidateRect(pictureRect);
    TBaseGrid::TopLeftChanged();
    // The cell under the editor has moved, so a visible editor is hidden instead of being left
    // over another cell.
    if (Editing() && ActiveEditorControl() && ActiveEditorControl()->isVisible()) HideInplaceEditor();
    SyncFlatVScroll();
    SyncFlatHScroll();
    InvalidateFooterPanel();
    PlaceCellControls();
    scrollPos_ = {LeftCol(), TopRow()};
}

// Each control is either hidden or moved to its cell's present rectangle, so this has to run again
// after every scroll.
void TExtStringGrid::PlaceCellControls() {
    if (cellControls_.empty()) return;
    auto visibleCol = [&](int c) {
        // Fixed columns count as visible at any scroll position. The upper bound is inclusive,
        // which admits one column beyond the visible count for a partly shown edge: LeftCol 3 with
        // 4 visible columns accepts 3 to 7. Rows follow the same rule.
        return c >= 0 && c < ColCount() && (c < FixedCols() || (c >= LeftCol() && c <= LeftCol() + VisibleColCount()));
    };
    auto visibleRow = [&](int r) {
        return r >= 0 && r < RowCount() && (r < FixedRows() || (r >= TopRow() && r <= TopRow() + VisibleRowCount()));
    };
    for (const TCellControlEntry& entry : cellControls_) {
        // An entry whose control is null or is not a widget yields null here and is skipped.
        auto* control = dynamic_cast<QWidget*>(entry.Control);
        if (!control) continue;
        if (!visibleCol(entry.Col) || !visibleRow(entry.Row)) {
            control->hide();
            continue;
        }
        const TRect r = CellRect(entry.Col, entry.Row);
        QPoint topLeft(r.Left, r.Top);
        // The cell rectangle is in viewport coordinates, while setGeometry expects those of the
        // control's parent. For another parent the corner is mapped from the viewport to the grid
        // and from there to that parent; the size needs no mapping.
        if (QWidget* parent = control->parentWidget(); parent && parent != viewport())
            topLeft = parent->mapFrom(this, viewport()->mapTo(this, topLeft));
        control->setGeometry(topLeft.x(), topLeft.y(), r.Right - r.Left, r.Bottom - r.Top);
        control->show();
        control->update();
    }
}

}  // namespace components
