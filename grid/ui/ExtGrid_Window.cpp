// TExtStringGrid: the mouse wheel (zoom with Ctrl, else the current row moves by the wheel's
// scroll lines), middle-button panning, the reaction to scrolling and the controls embedded in
// cells.

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>
#include <QLabel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "../EsgHTMLE.h"
#include "../ExtUtil.h"
#include "../component_errors.h"
#include "EsgHTMLE.h"
#include "ExtGrid.h"
#include "qt_colour.h"
#include "qt_text.h"

namespace components {

namespace {

// Runs a step with redraw suppressed; with keepLeft, LeftCol is put back afterwards.
template <class F>
bool Unpainted(TExtStringGrid& grid, bool keepLeft, F&& step) {
    const int left = grid.LeftCol();
    // Drawing stays off until LeftCol is back, so the sideways jump is not seen. An exception also
    // resets the update count before it goes on, or the grid would stay unpainted.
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

// Ctrl zoom is tested before EnableWheel, so zooming works with wheel movement turned off.
void TExtStringGrid::WheelTurned(bool towardsUser, TShiftState shift) {
    const int lines = WheelScrollLines();
    if ((shift & ssCtrl) && IntelliZoom()) {
        ZoomBy(towardsUser ? lines : -lines);
        return;
    }
    if (!EnableWheel()) return;
    if (FixedRowAlways() && RowCount() == 1) return;
    const int lastBody = RowCount() - FixedFooters() - 1;
    // At row 10 with three lines and a last body row of 11, the target 13 becomes 11. The outer
    // max lets FixedRows() win when there are no body rows; the target can then equal RowCount(),
    // which the check below turns away.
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

// Without a current cell the turn counts as handled and the base is not called, unless the
// horizontal position is being kept.
bool TExtStringGrid::DoMouseWheelUp(TShiftState shift, int x, int y) {
    auto base = [&] { return TBaseGrid::DoMouseWheelUp(shift, x, y); };
    if (KeepsHorizontalScroll(*this)) return Unpainted(*this, true, base);
    return HasCurrentCell() ? base() : true;
}

// Only the sign of the vertical delta counts, so each event moves by one set of scroll lines
// however large its delta. Qt gives a negative delta when the wheel turns towards the user.
// Horizontal turns go to the base.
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

void TExtStringGrid::TopLeftChanged() {
    const QImage& picture = backGround_.Bitmap();
    const bool fixedPicture = !picture.isNull() && backGround_.Display() == TBackGroundDisplay::bdFixed;
    const TRect pictureRect{backGround_.Left(), backGround_.Top(), backGround_.Left() + picture.width(),
                            backGround_.Top() + picture.height()};
    // A fixed picture stays in place while the cells scroll, so its area has to be redrawn and not
    // just shifted.
    if (fixedPicture) InvalidateRect(MirrorRect(pictureRect));
    TBaseGrid::TopLeftChanged();
    if (Editing() && ActiveEditorControl() && ActiveEditorControl()->isVisible()) HideInplaceEditor();
    SyncFlatVScroll();
    SyncFlatHScroll();
    InvalidateFooterPanel();
    // Embedded controls are placed by CellRect, which depends on the scroll position, so they
    // follow each change of it.
    PlaceCellControls();
    scrollPos_ = {LeftCol(), TopRow()};
}

// Controls in scrolled-out cells are hidden here, since their stored column and row say nothing
// about visibility.
void TExtStringGrid::PlaceCellControls() {
    if (cellControls_.empty()) return;
    auto visibleCol = [&](int c) {
        // The upper bound is inclusive to take in one column past the visible count, which may
        // show in part: LeftCol() 3 with four visible columns accepts 3 to 7. Rows work the same
        // way.
        return c >= 0 && c < ColCount() && (c < FixedCols() || (c >= LeftCol() && c <= LeftCol() + VisibleColCount()));
    };
    auto visibleRow = [&](int r) {
        return r >= 0 && r < RowCount() && (r < FixedRows() || (r >= TopRow() && r <= TopRow() + VisibleRowCount()));
    };
    for (const TCellControlEntry& entry : cellControls_) {
        auto* control = dynamic_cast<QWidget*>(entry.Control);
        if (!control) continue;
        if (entry.HiddenWith || !visibleCol(entry.Col) || !visibleRow(entry.Row)) {
            control->hide();
            continue;
        }
        const TRect r = CellRect(entry.Col, entry.Row);
        QPoint topLeft(r.Left, r.Top);
        // Geometry is relative to the parent, while CellRect is in viewport coordinates. For
        // another parent the point goes through the grid; mapFrom needs the grid to be that parent
        // itself or one of its ancestors.
        if (QWidget* parent = control->parentWidget(); parent && parent != viewport())
            topLeft = parent->mapFrom(this, viewport()->mapTo(this, topLeft));
        control->setGeometry(topLeft.x(), topLeft.y(), r.Right - r.Left, r.Bottom - r.Top);
        control->show();
        control->update();
    }
}

// ---- panning ----

namespace {

// Pixels the pointer may stray from the origin on each axis before panning moves.
constexpr int kPanMargin = 5;
// One tick moves the current cell by at most one column and one row, so this interval sets the top
// speed.
constexpr int kPanIntervalMs = 10;

// A 32 x 32 picture of the panning mark: a ring with a dot and the arrows of the directions.
QPixmap PanPicture(bool up, bool down, bool left, bool right) {
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(4, 4, 23, 23));
    p.setBrush(Qt::black);
    p.drawEllipse(QRect(14, 14, 3, 3));
    auto arrow = [&](QPoint a, QPoint b, QPoint c) { p.drawPolygon(QPolygon({a, b, c})); };
    if (up) arrow({16, 6}, {12, 11}, {20, 11});
    if (down) arrow({16, 26}, {12, 21}, {20, 21});
    if (left) arrow({6, 16}, {11, 12}, {11, 20});
    if (right) arrow({26, 16}, {21, 12}, {21, 20});
    return pixmap;
}

// The ids are shared with the table in PanStep: 8004 is up, 8001 down, 8002 left, 8003 right, and
// 8005 to 8008 combine two of them. 8000 is the resting state with all four arrows. The hot spot
// is the middle of the picture.
QCursor PanCursor(int id) {
    const bool up = id == 8004 || id == 8005 || id == 8006;
    const bool down = id == 8001 || id == 8007 || id == 8008;
    const bool left = id == 8002 || id == 8006 || id == 8008;
    const bool right = id == 8003 || id == 8005 || id == 8007;
    if (id == 8000) return QCursor(PanPicture(true, true, true, true), 16, 16);
    return QCursor(PanPicture(up, down, left, right), 16, 16);
}

// The glyph at the origin: "INTLI3" vertical, "INTLI2" horizontal, "INTLI1" both.
QPixmap PanGlyphPicture(TIntelliPan pan) {
    const bool v = pan != TIntelliPan::ipHorizontal;
    const bool h = pan != TIntelliPan::ipVertical;
    return PanPicture(v, v, h, h);
}

// Watches the grid and its cell area: the clicks and keys of panning; size, showing and button
// release update the proportional thumbs.
class TWindowWatcher final : public QObject {
public:
    // The grid is the parent and so deletes the watcher.
    explicit TWindowWatcher(TExtStringGrid* grid) : QObject(grid), grid_(grid) {}
    // Consumes just the middle press that starts panning and the tooltip request. The press or key
    // that ends panning is passed on, so the grid also acts on it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched == grid_->viewport()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            Guard([&] { grid_->HideCellHint(); });
            // With nothing but fixed rows there is nowhere to pan, and the press goes to the grid.
            if (!grid_->Panning() && mouse->button() == Qt::MiddleButton && grid_->IntelliPan() != TIntelliPan::ipNone &&
                grid_->RowCount() > grid_->FixedRows()) {
                Guard([&] { grid_->StartPanning(p.x(), p.y()); });
                return true;
            }
            // Reached only by a later press, because the one that starts panning has already
            // returned.
            if (grid_->Panning() && (mouse->button() & (Qt::LeftButton | Qt::MiddleButton | Qt::RightButton)))
                Guard([&] { grid_->EndPanning(); });
        } else if (event->type() == QEvent::ToolTip && watched == grid_->viewport()) {
            auto* help = static_cast<QHelpEvent*>(event);
            Guard([&] { grid_->ShowCellHint(help->pos().x(), help->pos().y()); });
            // Reported as handled even when no hint is shown, which keeps Qt's own tooltip
            // handling out.
            return true;
        } else if (event->type() == QEvent::KeyPress && grid_->Panning()) {
            Guard([&] { grid_->EndPanning(); });
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                   event->type() == QEvent::MouseButtonRelease) {
            // After the grid's own handling, which sets the base thumbs.
            QMetaObject::invokeMethod(
                grid_,
                [grid = grid_] {
                    // Runs later from the event loop, outside the filter's call, so it needs its
                    // own guard. The grid is the context object, and Qt drops the queued call if
                    // the grid is destroyed first.
                    Guard([&] {
                        grid->UpdateProportionalVScroll();
                        grid->UpdateProportionalHScroll();
                    });
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Qt does not support exceptions leaving an event handler, so they are reported here and stop.
    template <class F>
    static void Guard(F&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            ReportComponentError("grid panning", e.what());
        } catch (...) {
            ReportComponentError("grid panning", "unknown error");
        }
    }
    TExtStringGrid* grid_;
};

}  // namespace

// Installed on both objects because mouse and tooltip events arrive at the viewport, while keys go
// to the widget with the focus. The grid owns the returned object.
QObject* TExtStringGrid::CreateWindowWatcher() {
    auto* watcher = new TWindowWatcher(this);
    installEventFilter(watcher);
    viewport()->installEventFilter(watcher);
    return watcher;
}

// Starts the mode that the timer drives through PanStep until EndPanning. A second call while
// panning is ignored, which protects the saved cursor and origin.
void TExtStringGrid::StartPanning(int x, int y) {
    if (panning_ || IntelliPan() == TIntelliPan::ipNone) return;
    panning_ = true;
    panOriginX_ = x;
    panOriginY_ = y;
    panCursorId_ = 8000;
    // The cursor before panning, set by the grid or the viewport's own, comes back at the end.
    cursorBeforePanning_ = viewport()->testAttribute(Qt::WA_SetCursor) ? std::optional<QCursor>(viewport()->cursor())
                                                                        : std::nullopt;
    viewport()->setCursor(PanCursor(8000));
    // Timer and glyph are created at the first panning and reused; the grid and its viewport own
    // them.
    if (!panTimer_) {
        panTimer_ = new QTimer(this);
        panTimer_->setInterval(kPanIntervalMs);
        connect(panTimer_, &QTimer::timeout, this, [this] {
            Guarded("grid panning", [&] {
                // Polls the global pointer position, so panning goes on while the mouse is held
                // still or is outside the viewport.
                const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
                PanStep(p.x(), p.y());
            });
        });
    }
    panTimer_->start();
    // With the grab a click anywhere reaches the viewport, where the watcher ends panning.
    viewport()->grabMouse();
    if (!panGlyph_) {
        auto* label = new QLabel(viewport());
        // The label lies under the pointer and must let mouse events through to the viewport.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        panGlyph_ = label;
    }
    // Set at each start, since IntelliPan() may have changed since the label was made.
    static_cast<QLabel*>(panGlyph_)->setPixmap(PanGlyphPicture(IntelliPan()));
    panGlyph_->setGeometry(x, y, 32, 32);
    panGlyph_->show();
}

void TExtStringGrid::EndPanning() {
    // Makes repeated calls harmless: the mouse is released and the cursor restored once per
    // panning.
    if (!panning_) return;
    viewport()->releaseMouse();
    if (panTimer_) panTimer_->stop();
    if (cursorBeforePanning_)
        viewport()->setCursor(*cursorBeforePanning_);
    else
        viewport()->unsetCursor();
    cursorBeforePanning_.reset();
    panning_ = false;
    panCursorId_ = 8000;
    if (panGlyph_) panGlyph_->hide();
    // Covers the 32 by 32 square where StartPanning put the glyph.
    InvalidateRect(TRect{panOriginX_, panOriginY_, panOriginX_ + 32, panOriginY_ + 32});
}

// Works out a direction of -1, 0 or 1 per axis from the pointer's offset to the origin, then moves
// the current cell by that much; the scrolling comes from FocusCell.
void TExtStringGrid::PanStep(int x, int y) {
    if (!panning_) return;
    // With the origin at 100, x from 95 to 105 gives 0, 94 gives -1 and 106 gives 1.
    int dx = x < panOriginX_ - kPanMargin ? -1 : x > panOriginX_ + kPanMargin ? 1 : 0;
    int dy = y < panOriginY_ - kPanMargin ? -1 : y > panOriginY_ + kPanMargin ? 1 : 0;
    if (IntelliPan() == TIntelliPan::ipHorizontal) dy = 0;
    if (IntelliPan() == TIntelliPan::ipVertical) dx = 0;
    // Rows are dy from -1 to 1 and columns dx from -1 to 1: up and right, dy = -1 and dx = 1,
    // picks 8005. The axis that the mode locks is zeroed before this, so the cursor never shows
    // it.
    static constexpr int kCursor[3][3] = {{8006, 8004, 8005}, {8002, 8000, 8003}, {8008, 8001, 8007}};
    panCursorId_ = kCursor[dy + 1][dx + 1];
    const int firstRow = FixedRows(), lastRow = RowCount() - FixedFooters() - 1;
    const int firstCol = FixedCols(), lastCol = ColCount() - FixedRightCols() - 1;
    if (lastRow >= firstRow && lastCol >= firstCol) {
        // The current cell may lie in a fixed row or footer, so it is first brought into the body.
        int row = std::max(firstRow, std::min(Row(), lastRow));
        int col = std::max(firstCol, std::min(Col(), lastCol));
        // Towards the pointer: right to left the columns before lie to the right.
        const int step = UseRightToLeftAlignment() ? -dx : dx;
        // Each axis is checked by itself, so at the last row a diagonal pull still moves sideways.
        if (col + step >= firstCol && col + step <= lastCol) col += step;
        if (row + dy >= firstRow && row + dy <= lastRow) row += dy;
        // Skipped when nothing changes, otherwise the timer would refocus the same cell at each
        // tick.
        if (row != Row() || col != Col()) FocusCell(col, row, true);
    }
    viewport()->setCursor(PanCursor(panCursorId_));
    if (panGlyph_) panGlyph_->raise();
}

// ---- keys ----

void TExtStringGrid::KeyUp(int& key, TShiftState shift) {
    const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
    // These keys leave the cell or change its contents, so text collected for a lookup must not
    // carry over.
    if (arrow || key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_INSERT || key == VK_DELETE)
        lookupText_.clear();
    TBaseGrid::KeyUp(key, shift);
    // Runs after the base has dealt with the key, so the editor opens on the cell that is current
    // by then.
    if (Navigation().AlwaysEdit && (arrow || (key == VK_TAB && (Options() & goTabs)))) ShowEditorIfAllowed();
}

// The base finds the sizing state; the handlers can then refuse it through allow, which sets the
// state back to normal before a drag starts.
void TExtStringGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs) {
    TBaseGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs);
    constexpr int kBorderReach = 6;
    int col = -1, row = -1;
    // The pointer may be on either side of the border, so the cell is looked up six pixels back
    // from it. Only borders in the fixed rows are asked about here, and for row sizing only those
    // in the fixed columns.
    if (state == TGridState::gsColSizing && OnColumnSize) {
        // The column before the border: to its left, right to left to its right.
        MouseToCell(UseRightToLeftAlignment() ? x + kBorderReach : x - kBorderReach, y, col, row);
        if (row >= 0 && row < FixedRows() && col >= 0) {
            bool allow = true;
            OnColumnSize(this, col, allow);
            if (!allow) state = TGridState::gsNormal;
        }
    } else if (state == TGridState::gsRowSizing && OnRowSize) {
        MouseToCell(x, y - kBorderReach, col, row);
        if (col >= 0 && col < FixedCols() && row >= 0) {
            bool allow = true;
            OnRowSize(this, row, allow);
            if (!allow) state = TGridState::gsNormal;
        }
    }
}

// ---- the owner form ----

void TExtStringGrid::FormResized() {
    // The grid changes by the form's difference from the remembered size, which is updated only
    // when the change is applied. With a grid 100 wide and a form going from 500 to 380, nothing
    // happens; at 430 the difference is -70 and the grid becomes 30 wide.
    if (SizeWithForm() && form_) {
        const int dw = form_->width() - formWidth_;
        const int dh = form_->height() - formHeight_;
        if (width() + dw > 0 && height() + dh > 0) {
            resize(width() + dw, height() + dh);
            formWidth_ = form_->width();
            formHeight_ = form_->height();
        }
    }
    if (columnSize_.Stretch()) ApplyColumnStretch();
}

// ---- cell hints ----

bool TExtStringGrid::CellHintAt(int x, int y, std::string& hint, TPoint& place) {
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    if (col < 0 || row < 0) return false;
    hintCell_ = {col, row};
    hint = hintText();
    const TRect r = CellRect(col, row);
    // Text, comment and extent are looked up by real column, while CellRect and the anchor test
    // use the display column.
    const int realCol = DisplayToRealCol(col);
    const std::string text = GetDisplayText(realCol, row);
    const bool html = CellTextKind(text, EnableHTML()) == 1;
    if (AnchorHint() && html) {
        TCanvas canvas(viewport());
        canvas.Font = Font();
        TMarkupRender m;
        m.Markup = text;
        m.LayoutRect = MarkupHitRect(col, row, XYOffsetX(), XYOffsetY());
        m.MouseX = x;
        m.MouseY = y;
        // The markup is laid out only to find the anchor under the pointer; nothing is drawn.
        m.HitTestOnly = true;
        m.PictureCache = &PictureCache();
        m.Pictures = PictureContainer();
        m.ImageList = GridImages();
        if (RenderMarkupText(canvas, m) && !m.HitAnchor.empty()) {
            // The handler works on a copy, and what that holds afterwards becomes the hint.
            std::string anchor = m.HitAnchor;
            if (OnAnchorHint) OnAnchorHint(this, row, col, anchor);
            hint = anchor;
        }
    }
    std::string comment;
    if (GetCellComment(realCol, row, comment)) {
        // Beside the comment corner: at the drawn right, mirrored at the left right to left.
        hint = comment;
        place = {UseRightToLeftAlignment() ? r.Left : r.Right, r.Top};
    } else {
        place = {r.Left, r.Bottom + 6};
    }
    const bool body = row >= FixedRows() && row < RowCount() - FixedFooters() && col >= FixedCols() &&
                      col < ColCount() - FixedRightCols();
    // Markup is kept when the hint window will render it and stripped when the plain tooltip would
    // show the tags.
    const std::string cellText = HTMLHint() || !html ? text : MarkupToPlainText(text);
    if (HintShowCells() && body) {
        hint = cellText;
        place = {r.Left, r.Top};
    }
    if (HintShowLargeText()) {
        const TPoint extent = GetCellTextExtent(realCol, row, false);
        // Too wide or too high is enough. Fixed cells count too, unlike with HintShowCells().
        if (extent.X > r.Right - r.Left || extent.Y > r.Bottom - r.Top) {
            hint = cellText;
            place = {r.Left, r.Top};
        }
    }
    // Called last, with the text chosen so far; the place is already settled.
    GetCellHint(col, row, hint);
    return true;
}

bool TExtStringGrid::ShowCellHint(int x, int y) {
    std::string hint;
    TPoint place;
    if (!CellHintAt(x, y, hint, place) || hint.empty()) {
        HideCellHint();
        return false;
    }
    // CellHintAt gives the place in viewport coordinates, and both kinds of hint window need
    // screen coordinates.
    const QPoint at = viewport()->mapToGlobal(QPoint(place.X, place.Y));
    if (HTMLHint()) {
        // The markup drawn by the grid's own renderer in its hint window.
        QToolTip::hideText();
        if (!cellHint_) cellHint_ = new THTMLHintWindow(this);
        cellHint_->Font = Font();
        cellHint_->Color = HintColor();
        // No screen is found when the point lies off all of them, for example below a cell at the
        // desktop's edge, so the primary one supplies the width limit.
        const QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen) screen = QGuiApplication::primaryScreen();
        const int maxWidth = screen ? screen->availableGeometry().width() : 1008;
        const TRect size = cellHint_->CalcHintRect(maxWidth, hint);
        // Right and Bottom of the calculated rectangle serve as width and height from the hint's
        // position.
        cellHint_->ActivateHint({at.x(), at.y(), at.x() + size.Right, at.y() + size.Bottom}, hint);
        return true;
    }
    // Plain text, shown as it stands: no markup is read from it.
    if (cellHint_) cellHint_->hide();
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, ToQColor(HintColor()));
    // The palette is static in QToolTip and applies to the tooltips of the whole application, so
    // it is set again before each text.
    QToolTip::setPalette(palette);
    // QToolTip would read text that looks like HTML as rich text; the conversion escapes it and
    // allows long lines to wrap.
    QToolTip::showText(at, Qt::convertFromPlainText(ToQString(hint), Qt::WhiteSpaceNormal), viewport());
    return true;
}

// Hides both kinds, since HTMLHint() may have changed while a hint was up.
void TExtStringGrid::HideCellHint() {
    if (cellHint_) cellHint_->hide();
    QToolTip::hideText();
}

}  // namespace components
