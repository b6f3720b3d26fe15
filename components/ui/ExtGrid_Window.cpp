// TExtStringGrid: the mouse wheel (zoom with Ctrl, else the current row moves by the wheel's
// scroll lines).

#include <QWheelEvent>

#include "ExtGrid.h"

namespace components {

namespace {

// Runs a step with redraw suppressed; with keepLeft, LeftCol is put back afterwards.
template <class F>
bool Unpainted(TExtStringGrid& grid, bool keepLeft, F&& step) {
    const int left = grid.LeftCol();
    grid.BeginUpdateSilent();
    bool handled = false;
    try {
        handled = step();
        if (keepLeft) grid.SetLeftCol(left);
    } catch (...) {
        grid.ResetUpdateCount();
        throw;
    }
    grid.ResetUpdateCount();
    grid.Invalidate();
    return handled;
}

bool KeepsHorizontalScroll(TExtStringGrid& grid) {
    return (grid.Options() & goRowSelect) && grid.Navigation().KeepHorizScroll;
}

}  // namespace

void TExtStringGrid::WheelTurned(bool towardsUser, TShiftState shift) {
    const int lines = WheelScrollLines();
    if ((shift & ssCtrl) && IntelliZoom()) {
        ZoomBy(towardsUser ? lines : -lines);
        return;
    }
    if (!EnableWheel()) return;
    if (FixedRowAlways() && RowCount() == 1) return;
    const int lastBody = RowCount() - FixedFooters() - 1;
    const int target = std::max(FixedRows(), std::min(Row() + (towardsUser ? lines : -lines), lastBody));
    const int col = std::max(FixedCols(), std::min(Col(), ColCount() - 1));
    if (target < 0 || target >= RowCount()) return;
    Unpainted(*this, KeepsHorizontalScroll(*this), [&] {
        FocusCell(col, target, true);
        return true;
    });
}

bool TExtStringGrid::DoMouseWheelDown(TShiftState shift, int x, int y) {
    auto base = [&] { return TBaseGrid::DoMouseWheelDown(shift, x, y); };
    return KeepsHorizontalScroll(*this) ? Unpainted(*this, true, base) : base();
}

bool TExtStringGrid::DoMouseWheelUp(TShiftState shift, int x, int y) {
    auto base = [&] { return TBaseGrid::DoMouseWheelUp(shift, x, y); };
    if (KeepsHorizontalScroll(*this)) return Unpainted(*this, true, base);
    return HasCurrentCell() ? base() : true;
}

void TExtStringGrid::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    const TShiftState shift = ShiftOf(event->modifiers());
    if (dy != 0 && (((shift & ssCtrl) && IntelliZoom()) || EnableWheel())) {
        Guarded("grid wheel", [&] { WheelTurned(dy < 0, shift); });
        event->accept();
        return;
    }
    TBaseGrid::wheelEvent(event);
}

}  // namespace components
