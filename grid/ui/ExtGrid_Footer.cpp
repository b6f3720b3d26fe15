// TExtStringGrid: the floating footer: the calculated cells of the footer row, the footer kinds
// per cell, the template, and the footer panel at the grid's bottom edge.

#include "ExtGrid_Footer.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include "../component_errors.h"
#include "EsgHTMLE.h"
#include "ExtGrid.h"

namespace components {

// ---- the panel ----

TFooterPanel::TFooterPanel(TExtStringGrid* grid) : QWidget(grid), grid_(grid), area_(grid->viewport()) {
    // The panel starts hidden with height 0. The event filter goes on the grid's cell area, not on
    // the grid, because the panel's position is worked out from that area's geometry.
    setAutoFillBackground(false);
    hide();
    Place();
    area_->installEventFilter(this);
}

// A hidden strip is given height 0 and a negative height counts as 0, so Place can use
// stripHeight_ without further checks.
void TFooterPanel::ShowStrip(bool visible, int height) {
    stripHeight_ = visible ? std::max(0, height) : 0;
    Place();
    setVisible(visible);
    update();
}

void TFooterPanel::Place() {
    const QRect area = area_->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With an area from y 0
    // of height 300 and a strip of 20, bottom() is 299 and the strip starts at 280, covering 280
    // to 299.
    setGeometry(area.left(), area.bottom() + 1 - stripHeight_, area.width(), stripHeight_);
}

// The event is only observed. The base class result is returned, so the cell area still handles
// its own resize or move.
bool TFooterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Place();
    return QWidget::eventFilter(watched, event);
}

void TFooterPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(&painter);
    // Right to left the strip mirrors as the grid's own paint does.
    if (grid_->UseRightToLeftAlignment()) canvas.SetMirrorWidth(width());
    // Qt doesn't support exceptions leaving an event handler, so a failure in cell drawing or in
    // an event handler of the grid is reported here and goes no further.
    try {
        grid_->PaintFooterPanel(canvas, TRect{0, 0, width(), height()});
    } catch (const std::exception& e) {
        ReportComponentError("grid footer paint", e.what());
    } catch (...) {
        ReportComponentError("grid footer paint", "unknown error");
    }
}

// Draws through the same PaintFooterPanel as paintEvent, but lets exceptions reach the caller. The
// size is at least 1 by 1 because a QImage without area is null and can't be painted on. The
// canvas lives in an inner block so that it is gone before the image is returned.
QImage TFooterPanel::Render() {
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        if (grid_->UseRightToLeftAlignment()) canvas.SetMirrorWidth(width());
        grid_->PaintFooterPanel(canvas, TRect{0, 0, width(), height()});
    }
    return image;
}

// ---- the grid's side ----

TFooterPanel* TExtStringGrid::CreateFooterPanel() { return new TFooterPanel(this); }

void TExtStringGrid::FooterPanelShow(bool visible, int height) { footerPanel_->ShowStrip(visible, height); }

void TExtStringGrid::InvalidateFooterPanel() { footerPanel_->update(); }

void TExtStringGrid::FooterRowTextChanged() {
    TBaseGrid::FooterRowTextChanged();
    InvalidateFooterPanel();
}

void TExtStringGrid::RecalcFooter() { UpdateFooter(-1); }

// Kind 0 is the answer for a cell without properties. Checking first keeps a mere query from
// asking for the properties of such a cell.
uint8_t TExtStringGrid::GetCellFooterKind(int col, int row) {
    return HasCellProperties(col, row) ? GetCellProperties(col, row)->FooterCalcKind : 0;
}

void TExtStringGrid::SetCellFooterKind(int col, int row, uint8_t kind) { GetCellProperties(col, row)->FooterCalcKind = kind; }

// Recalculates one column of the last row, or all columns when col is negative. It applies only to
// a visible footer of the fixed-last-row style; the preview styles show other content and have no
// calculated cells.
void TExtStringGrid::CalcFooter(int col) {
    if (!floatingFooter_.Visible() || floatingFooter_.FooterStyle() != TFooterStyle::fsFixedLastRow) return;
    const int row = RowCount() - 1;
    if (row < 0) return;
    TFooterCalcContext ctx;
    ctx.RowCount = RowCount();
    ctx.FixedRows = FixedRows();
    ctx.HiddenRows = GetHiddenRowCount();
    ctx.CalculateHiddenRows = floatingFooter_.CalculateHiddenRows;
    // Set only when a handler is assigned, so an empty ctx.CalcFooter means there is none to ask.
    // The lambda refers to this object and is used only during this call.
    if (floatingFooter_.OnCalcFooter)
        ctx.CalcFooter = [&](int c, int r, std::string& value) { floatingFooter_.OnCalcFooter(this, c, r, value); };
    TGridCalcSource source(*this);
    const int first = col < 0 ? 0 : col;
    const int last = col < 0 ? TotalColCount() - 1 : col;
    for (int c = first; c <= last; ++c) {
        // A cell without properties has no footer kind, so its text in the footer row stays as it
        // was entered. The same holds for a result of Keep.
        if (!HasCellProperties(c, row)) continue;
        const TFooterCellResult r = FooterCellValue(source, GetCellProperties(c, row)->FooterCalcKind, c, ctx);
        switch (r.What) {
            case TFooterCellResult::Action::SetFloat: SetCellFloat(c, row, r.Value); break;
            case TFooterCellResult::Action::SetText: SetCells(c, row, r.Text); break;
            case TFooterCellResult::Action::Keep: break;
        }
    }
}

// Column texts come from the current row, so the expanded text depends on Row() at the time of
// painting.
std::string TExtStringGrid::ExpandFooterTemplate(const std::string& text) {
    return components::ExpandFooterTemplate(text, ColCount(), [&](int c) { return GetDisplayText(c, Row()); });
}

// Adds up the columns the strip shows, leaving out those scrolled off to the left. With 1 fixed
// column, LeftCol 3, 5 columns and 50 pixels each, it counts columns 0, 3 and 4 and gives 150. The
// max keeps a fixed column from being counted twice. The sum may exceed the panel's width.
int TExtStringGrid::FooterDataWidth() const {
    int w = 0;
    for (int c = 0; c < FixedCols(); ++c) w += ColWidths(c);
    for (int c = std::max(LeftCol(), FixedCols()); c < ColCount(); ++c) w += ColWidths(c);
    return w;
}

namespace {

// Leaves the pen position at the end point; the frame drawing below continues from there with
// plain LineTo calls.
void Line(TCanvas& canvas, TColor color, int x1, int y1, int x2, int y2) {
    canvas.Pen.Color = color;
    canvas.Pen.Width = 1;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

}  // namespace

// Paints the strip for the current style. The drawn part ends at w, and fillRest covers what is
// left up to the right edge in the grid's own color. Mirroring is set on the canvas by the caller,
// so the coordinates here run left to right.
void TExtStringGrid::PaintFooterPanel(TCanvas& canvas, const TRect& client) {
    const int w = FooterDataWidth();
    const TColor footerColor = floatingFooter_.Color();
    auto fillRest = [&] {
        if (w >= client.Right) return;
        canvas.Brush.Color = Color();
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.FillRect(TRect{w, client.Top, client.Right, client.Bottom});
    };
    // The frame of the preview styles: a filled area, shadow lines at right and bottom, light
    // lines at left and top.
    auto frame = [&] {
        canvas.Brush.Color = footerColor;
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Pen.Color = footerColor;
        canvas.Pen.Width = 1;
        canvas.Rectangle(client.Left, client.Top, w, client.Bottom);
        Line(canvas, 0x808080, client.Left, client.Bottom, w - 1, client.Bottom);
        // Goes on from the end of the bottom line, up the right side. The next two lines run along
        // the top and down the left, so the order of these calls matters.
        canvas.LineTo(w - 1, client.Top);
        canvas.Pen.Color = clWhite;
        canvas.LineTo(client.Left, client.Top);
        canvas.LineTo(client.Left, client.Bottom);
        fillRest();
    };
    // The columns as the strip shows them: fixed ones, then from the left column on.
    std::vector<int> columns;
    // Must pick the same columns as FooterDataWidth, or the cells and the filled width w no longer
    // agree.
    for (int c = 0; c < FixedCols(); ++c) columns.push_back(c);
    for (int c = std::max(LeftCol(), FixedCols()); c < ColCount(); ++c) columns.push_back(c);

    switch (floatingFooter_.FooterStyle()) {
        case TFooterStyle::fsFixedLastRow: {
            canvas.Brush.Color = footerColor;
            canvas.Brush.Style = TBrushStyle::bsSolid;
            canvas.FillRect(TRect{client.Left, client.Top, w, client.Bottom});
            fillRest();
            // The white highlight lines belong to the raised look only; the gray separator depends
            // on the vertical line option alone.
            const bool raised = Look() == TGridLook::glSoft && !Flat();
            const bool vert = (Options() & goFixedVertLine) != 0;
            const bool horz = (Options() & goFixedHorzLine) != 0;
            int x = 0;
            for (int c : columns) {
                const int cw = ColWidths(c);
                if (vert && raised) Line(canvas, clWhite, x, client.Bottom, x, client.Top);
                if (horz && raised) Line(canvas, clWhite, x, client.Top, x + cw - 1, client.Top);
                if (vert) Line(canvas, 0x808080, x + cw - 1, client.Top, x + cw - 1, client.Bottom);
                x += cw;
            }
            // A grid without rows still gets its background and lines, but has no cell to draw.
            const int row = RowCount() - 1;
            if (row < 0) break;
            x = client.Left;
            for (int c : columns) {
                const int cw = ColWidths(c);
                const bool scrolled = c >= FixedCols();
                // A cell inside a merged block that isn't its base draws nothing, because the base
                // cell is drawn across the block's width. It still moves x on by its own column
                // width below.
                const bool covered = InMergedBlock(c, row) && !CellIsBase(c, row);
                int right = x + cw - 1;
                if (InMergedBlock(c, row) && !covered) {
                    int mw = 0;
                    const TPoint span = BlockSpan(c, row);
                    // The span is at least 1 and stops at the last column. A base at column 4 with
                    // a span of 3 in a grid of 6 columns adds up columns 4 and 5 only.
                    for (int k = c; k < std::min(ColCount(), c + std::max(1, span.X)); ++k) mw += ColWidths(k);
                    right = x + mw - 1;
                }
                const int left = scrolled ? x + 1 : x;
                if (!covered) {
                    const TRect r{left, client.Top, right, client.Bottom};
                    // A cell's own brush color counts only for scrolled columns; fixed columns
                    // keep the footer color filled at the start.
                    if (scrolled && HasCellProperties(c, row)) {
                        const TColor own = GetCellProperties(c, row)->BrushColor();
                        if (own != clNone) {
                            canvas.Brush.Color = own;
                            canvas.Brush.Style = TBrushStyle::bsSolid;
                            canvas.FillRect(r);
                        }
                    }
                    DrawCellContent(canvas, c, row, r, gdFixed);
                }
                x += cw;
            }
            break;
        }
        case TFooterStyle::fsColumnPreview: {
            frame();
            const TColor saved = SelectionTextColor();
            // The cell drawing reads this grid-wide color, so it is changed for one call only and
            // put back on both the normal and the exception path. Otherwise the grid's selected
            // cells would keep the changed text color.
            SelectionTextColor_ = 0;
            try {
                DrawCellContent(canvas, floatingFooter_.Column(), Row(), TRect{client.Left, client.Top, w, client.Bottom}, 0);
            } catch (...) {
                SelectionTextColor_ = saved;
                throw;
            }
            SelectionTextColor_ = saved;
            break;
        }
        case TFooterStyle::fsCustomPreview: {
            frame();
            const TColor saved = SelectionTextColor();
            SelectionTextColor_ = 0;
            TMarkupRender m;
            m.Markup = ExpandFooterTemplate(floatingFooter_.CustomTemplate());
            // Laid out as it reads in the mirrored rectangle, as the cells' markup is.
            m.LayoutRect = canvas.MapRect(TRect{client.Left, client.Top + 2, w, client.Bottom + 2});
            // Comes after MapRect, which needs the mirroring still in force to turn the rectangle.
            // The object lasts to the end of this case, so the markup itself is drawn unmirrored
            // and stays readable.
            const TCanvas::TMirrorSuspended flat(canvas);
            m.ImageList = GridImages();
            m.Pictures = PictureContainer();
            m.PictureCache = &PictureCache();
            m.AnchorColor = URLColor();
            m.OwnerWindow = this;
            canvas.Font = Font();
            try {
                RenderMarkupText(canvas, m);
            } catch (...) {
                SelectionTextColor_ = saved;
                throw;
            }
            SelectionTextColor_ = saved;
            break;
        }
    }
}

}  // namespace components
