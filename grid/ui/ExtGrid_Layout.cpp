// TExtStringGrid: column calculations, auto-sizing all columns, zoom, the hidden-row accessors,
// the scroll bars (flat functions, proportional thumbs, scroll hints), the reaction to changed
// column widths and row heights, and the property accessors with behaviour of their own.

#include <QCursor>
#include <QScrollBar>
#include <cmath>

#include "ExtGrid.h"
#include "../ExtUtil.h"
#include "ExtGrid_Footer.h"
#include "qt_colour.h"
#include "qt_text.h"

namespace components {

// This adapter hands the grid to the free column calculations. It holds only a reference in g_, so
// it must not outlive the grid; the Column methods below build one on the stack for each call.
int TGridCalcSource::RowCount() const { return g_.RowCount(); }
bool TGridCalcSource::Grouped() const { return g_.GroupColumn() != -1; }
int TGridCalcSource::RealToDisplayRow(int realRow) const { return g_.RealToDisplayRow(realRow); }
bool TGridCalcSource::IsNodeOrSummaryRow(int row) const { return g_.IsNodeRow(row) || g_.IsSummaryRow(row); }
// In a merged block the base cell alone answers false; the others report as covered, so the
// block's value can be told from the cells it hides.
bool TGridCalcSource::IsCoveredCell(int col, int row) const { return g_.InMergedBlock(col, row) && !g_.CellIsBase(col, row); }
std::string TGridCalcSource::DisplayText(int col, int row) {
    std::string text;
    g_.GetCalcText(col, row, text);
    return text;
}
std::string TGridCalcSource::GetCellTextInRealRow(int col, int realRow) { return g_.GetCellTextInRealRow(col, realRow); }

// Inside this method the plain name ColumnSum finds the member itself, so the free function needs
// its namespace in front. The same holds for the average, minimum and maximum.
double TExtStringGrid::ColumnSum(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnSum(source, col, fromRow, toRow);
}

double TExtStringGrid::ColumnAvg(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnAvg(source, col, fromRow, toRow);
}

double TExtStringGrid::ColumnMin(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnMin(source, col, fromRow, toRow);
}

double TExtStringGrid::ColumnMax(int col, int fromRow, int toRow) {
    TGridCalcSource source(*this);
    return components::ColumnMax(source, col, fromRow, toRow);
}

// Hidden columns are not reached, as the loop runs over the displayed ones. With includeFixed
// false it starts at the first scrolling column.
void TExtStringGrid::AutoSizeColumns(bool includeFixed, int extraWidth) {
    for (int c = includeFixed ? 0 : FixedCols(); c < ColCount(); ++c) {
        AutoSizeCol(c);
        // The extra is added to the width AutoSizeCol has just left, so the order matters: 60 with
        // an extra of 10 becomes 70, which is then held within the automatic width limits.
        if (extraWidth != 0) SetColWidths(c, ClampToLimits(ColWidths(c) + extraWidth, MinAutoColWidth(), MaxAutoColWidth()));
    }
}

void TExtStringGrid::ZoomBy(int step) {
    // ZoomAxes works on the column and row data directly rather than through the width and height
    // setters, so the change reactions are called by hand below. When it returns false nothing is
    // refreshed.
    if (!ZoomAxes(zoomLevel_, step, data_.Cols, data_.Rows)) return;
    UpdateScrollBars();
    ColWidthsChanged();
    RowHeightsChanged();
    PlaceEditor();
    InvalidateGrid();
}

// Finds the stored cells of a hidden row by its real index, or returns null if that row is not
// hidden. The pointer leads into hiddenRows_, so do not keep it past a change to that list.
const TStringList* TExtStringGrid::HiddenRowItems(int realRow) const {
    // The number of entries below realRow is also the place where it would stand, which relies on
    // the list being sorted by Idx. With hidden rows 3, 7 and 9, row 7 gives k = 1 and matches;
    // row 8 gives k = 2, finds 9 and yields null.
    const int k = hiddenRows_.CountBelow(realRow);
    if (k < hiddenRows_.Count() && hiddenRows_.Items(k).Idx == realRow) return &hiddenRows_.Items(k).Items();
    return nullptr;
}

// ---- flat scroll bars ----

namespace {
TExtStringGrid::TFlatScrollBarApi& NoFlatScrollBars() {
    static TExtStringGrid::TFlatScrollBarApi none;
    return none;
}
// Returns the pointer by reference so that SetFlatScrollBarApi can replace it. There is one for
// the whole program, shared by all grids.
TExtStringGrid::TFlatScrollBarApi*& FlatApi() {
    static TExtStringGrid::TFlatScrollBarApi* api = &NoFlatScrollBars();
    return api;
}
constexpr int kFlatVStyle = 0x100, kFlatHStyle = 0x200, kFlatVBackground = 0x40, kFlatHBackground = 0x80,
              kFlatVWidth = 8, kFlatHHeight = 4;
}  // namespace

void TExtStringGrid::SetFlatScrollBarApi(TFlatScrollBarApi* api) { FlatApi() = api ? api : &NoFlatScrollBars(); }

// The result decides whether later calls reach the flat bars: if Initialize fails, the flag stays
// false and style, colour, width and thumb updates are all skipped.
void TExtStringGrid::InitFlatScrollBars() { flatScrollBarsOn_ = FlatApi()->Initialize(this); }

void TExtStringGrid::DoneFlatScrollBars() {
    // The flag goes first, so that anything called back during Uninitialize already finds the flat
    // bars off.
    flatScrollBarsOn_ = false;
    FlatApi()->Uninitialize(this);
}

// Unlike the two methods below, this one does not test flatScrollBarsOn_; the SyncFlat methods do
// so before they call it.
void TExtStringGrid::FlatSetScrollInfo(int bar, const TScrollThumb& info, bool redraw) {
    FlatApi()->SetScrollInfo(this, bar, info, redraw);
}

void TExtStringGrid::FlatSetScrollProp(int property, int value) {
    // A value set while the flat bars are off is not lost: the setters keep it in a field, and
    // UpdateFlatScrollBars sends it once the bars are initialized.
    if (flatScrollBarsOn_) FlatApi()->SetScrollProp(this, property, value, true);
}

void TExtStringGrid::FlatShowScrollBar(int bar, bool show) {
    if (!flatScrollBarsOn_) return;
    const TScrollStyle s = ScrollBars();
    // Bar 0 is the horizontal one and any other number is treated as vertical. A bar that
    // ScrollBars() does not permit is left untouched, even when asked to hide.
    const bool allowed = bar == 0 ? (s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth)
                                  : (s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth);
    if (allowed) FlatApi()->ShowScrollBar(this, bar, show);
}

void TExtStringGrid::ApplyFlatScrollStyle() {
    const int style = scrollType_ == TScrollType::ssFlat ? 2 : scrollType_ == TScrollType::ssEncarta ? 1 : 0;
    FlatSetScrollProp(kFlatVStyle, style);
    FlatSetScrollProp(kFlatHStyle, style);
}

void TExtStringGrid::ApplyFlatScrollColor() {
    // clNone means no colour of its own: nothing is sent, so a colour sent earlier stays in
    // effect.
    if (scrollColor_ == clNone) return;
    FlatSetScrollProp(kFlatVBackground, static_cast<int>(scrollColor_));
    FlatSetScrollProp(kFlatHBackground, static_cast<int>(scrollColor_));
}

void TExtStringGrid::ApplyFlatScrollWidth() {
    FlatSetScrollProp(kFlatVWidth, scrollWidth_);
    FlatSetScrollProp(kFlatHHeight, scrollWidth_);
}

namespace {
// A scroll bar's state as range 0..Max with a page.
TScrollThumb ThumbOf(const QScrollBar* bar) {
    TScrollThumb t;
    t.Page = bar->pageStep();
    // Qt's maximum is the highest value the bar can take, while the flat range also covers the
    // last page. A maximum of 90 with a page of 11 gives Max 100, and the last position is still
    // 100 - 11 + 1 = 90. A page of 0 adds nothing.
    t.Max = bar->maximum() + std::max(0, t.Page - 1);
    t.Position = bar->value();
    return t;
}
}  // namespace

void TExtStringGrid::SyncFlatHScroll() {
    const TScrollStyle s = ScrollBars();
    if (!flatScrollBarsOn_ || !(s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth)) return;
    FlatSetScrollInfo(0, ThumbOf(horizontalScrollBar()), true);
}

void TExtStringGrid::SyncFlatVScroll() {
    const TScrollStyle s = ScrollBars();
    if (!flatScrollBarsOn_ || !(s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth)) return;
    FlatSetScrollInfo(1, ThumbOf(verticalScrollBar()), true);
}

void TExtStringGrid::UpdateFlatScrollBars() {
    ApplyFlatScrollStyle();
    ApplyFlatScrollColor();
    ApplyFlatScrollWidth();
    // Comes last because it shows the bars and sends their thumbs, which by then have their style,
    // colour and width.
    ScrollBarsAfterSizeChange();
}

void TExtStringGrid::SetScrollType(TScrollType value) {
    if (value != scrollType_) {
        scrollType_ = value;
        // The new type is stored before this branch, as ApplyFlatScrollStyle reads it from the
        // field. Going to normal switches the flat bars off, and the style call at the end then
        // sends nothing.
        if (value == TScrollType::ssNormal) {
            DoneFlatScrollBars();
        } else {
            InitFlatScrollBars();
            UpdateFlatScrollBars();
        }
    }
    ApplyFlatScrollStyle();
}

void TExtStringGrid::SetScrollColor(TColor value) {
    scrollColor_ = value;
    ApplyFlatScrollColor();
}

void TExtStringGrid::SetScrollWidth(int value) {
    scrollWidth_ = value;
    ApplyFlatScrollWidth();
}

void TExtStringGrid::SetScrollProportional(bool value) {
    scrollProportional_ = value;
    if (value) {
        UpdateProportionalHScroll();
        UpdateProportionalVScroll();
        return;
    }
    // Flat bars stay on while a flat type is selected; only the normal type gives them up here.
    // UpdateScrollBars then runs without the proportional page sizes.
    if (flatScrollBarsOn_ && scrollType_ == TScrollType::ssNormal) DoneFlatScrollBars();
    UpdateScrollBars();
}

// ---- proportional thumbs ----

void TExtStringGrid::UpdateProportionalHScroll() {
    if (!scrollProportional_) return;
    std::vector<int> sizes;
    for (int c = 0; c < ColCount(); ++c) sizes.push_back(ColWidths(c));
    QScrollBar* bar = horizontalScrollBar();
    TScrollThumb thumb;
    // The sizes include the fixed columns, whose number is passed along. When no thumb can be
    // worked out the bar keeps its page step.
    if (!ProportionalThumb(sizes, FixedCols(), LeftCol(), ClientWidth(), GridLineWidth(), bar->value(), thumb)) return;
    // Only the page is taken from the result; range and value of the bar stay as they are. The Qt
    // bar must be set before the sync, which reads the page back from it.
    bar->setPageStep(std::max(1, thumb.Page));
    SyncFlatHScroll();
}

void TExtStringGrid::UpdateProportionalVScroll() {
    if (!scrollProportional_) return;
    std::vector<int> sizes;
    for (int r = 0; r < RowCount(); ++r) sizes.push_back(RowHeights(r));
    QScrollBar* bar = verticalScrollBar();
    TScrollThumb thumb;
    if (!ProportionalThumb(sizes, FixedRows(), TopRow(), ClientHeight(), GridLineWidth(), 127, thumb)) return;
    bar->setPageStep(std::max(1, thumb.Page));
    SyncFlatVScroll();
}

// ---- scroll hints ----

bool TExtStringGrid::LinkScrollBars() {
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // sliderMoved comes only from dragging the thumb, so hints do not appear for wheel, keyboard
    // or program scrolling. Passing this as the context ends the connection when the grid is
    // destroyed.
    QObject::connect(h, &QScrollBar::sliderMoved, this, [this](int p) { Guarded("grid scroll hint", [&] { ThumbTrack(true, p); }); });
    QObject::connect(v, &QScrollBar::sliderMoved, this, [this](int p) { Guarded("grid scroll hint", [&] { ThumbTrack(false, p); }); });
    QObject::connect(h, &QScrollBar::sliderReleased, this, [this, h] {
        Guarded("grid scroll end", [&] {
            // The signal carries no position, so it is read from the bar. sliderPosition() is used
            // because value() can lag behind it while tracking is off. The value must be set
            // before EndScroll, which syncs the flat bars from it.
            ThumbPosition(true, h->sliderPosition());
            EndScroll(true);
        });
    });
    QObject::connect(v, &QScrollBar::sliderReleased, this, [this, v] {
        Guarded("grid scroll end", [&] {
            ThumbPosition(false, v->sliderPosition());
            EndScroll(false);
        });
    });
    // The footer follows the columns sideways, so only the horizontal bar needs this. valueChanged
    // covers every way of scrolling, not just dragging.
    QObject::connect(h, &QScrollBar::valueChanged, this, [this] { InvalidateFooterPanel(); });
    return true;
}

void TExtStringGrid::ThumbTrack(bool horizontal, int position) {
    const TScrollHintType hints = ScrollHints();
    const bool shows = hints == TScrollHintType::shBoth ||
                       hints == (horizontal ? TScrollHintType::shHorizontal : TScrollHintType::shVertical);
    // Worked out even when no hint is shown, since synchronous scrolling below needs the cell as
    // well.
    const int cell = horizontal ? ThumbToCell(position, ColCount(), VisibleColCount(), FixedCols())
                                : ThumbToCell(position, RowCount(), VisibleRowCount(), FixedRows());
    if (shows) {
        std::string text = ScrollHintText(horizontal, cell);
        // The handler runs before the hint is measured, so a text it changes is also the one that
        // is sized and shown.
        if (OnScrollHint) OnScrollHint(this, cell, text);
        // Created with the first hint and then reused; EndScroll only hides it.
        if (!scrollHint_) scrollHint_ = new THTMLHintWindow(this);
        scrollHint_->Font = Font();
        scrollHint_->Color = HintColor();
        const TRect size = scrollHint_->CalcHintRect(100, text);
        const QPoint at = QCursor::pos() + QPoint(10, 0);
        // CalcHintRect's Right and Bottom serve as width and height. With the pointer at 400, 300
        // and a hint of 80 by 20, the window spans 410, 300 to 490, 320.
        scrollHint_->ActivateHint({at.x(), at.y(), at.x() + size.Right, at.y() + size.Bottom}, text);
        gridHintShown_ = true;
    }
    // The upper bounds below are raised to the fixed count because std::clamp needs its low bound
    // not to exceed the high one. With 2 columns, both fixed, the bounds are 2 and 2 rather than 2
    // and 1.
    if (ScrollSynch()) {
        if (horizontal)
            SetLeftCol(std::clamp(cell, FixedCols(), std::max(FixedCols(), ColCount() - 1)));
        else
            SetTopRow(std::clamp(cell, FixedRows(), std::max(FixedRows(), RowCount() - 1)));
    }
}

void TExtStringGrid::ThumbPosition(bool horizontal, int position) {
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // Only the horizontal flat bar has its position converted; the vertical one is used as
    // reported.
    if (horizontal && flatScrollBarsOn_) position = FlatThumbPosition(position, VisibleColCount(), ColCount());
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

void TExtStringGrid::EndScroll(bool horizontal) {
    if (scrollHint_) scrollHint_->hide();
    gridHintShown_ = false;
    SyncFlatHScroll();
    SyncFlatVScroll();
    HideCheckBoxEditor();
    if (horizontal) {
        UpdateProportionalHScroll();
        InvalidateFooterPanel();
    } else {
        UpdateProportionalVScroll();
    }
}

// ---- changed column widths and row heights ----

void TExtStringGrid::ScrollBarsAfterSizeChange() {
    // The Qt bars are settled first, because showing or hiding one changes the visible counts that
    // the flat bars are decided by below.
    ShowScrollBarsForCells();
    // With 100 rows, 1 of them fixed and 20 scrolling rows visible, 21 is below 100 and the bar is
    // needed. If all rows fit, the bar is hidden and its thumb is not sent.
    const bool rowsHidden = VisibleRowCount() + FixedRows() < RowCount();
    FlatShowScrollBar(1, rowsHidden);
    if (rowsHidden) SyncFlatVScroll();
    const bool colsHidden = VisibleColCount() + FixedCols() < ColCount();
    FlatShowScrollBar(0, colsHidden);
    if (colsHidden) SyncFlatHScroll();
    if (FixedFooters() > 0 || FixedRightCols() > 0) Invalidate();
}

void TExtStringGrid::ShowScrollBarsByRule(bool horizontal, bool vertical) {
    const TScrollStyle s = ScrollBars();
    const bool hAllowed = s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
    const bool vAllowed = s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
    const Qt::ScrollBarPolicy h = horizontal && hAllowed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy v = vertical && vAllowed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // A changed bar resizes the viewport; the size reaction that follows leaves the bars alone.
    const bool outer = !inSizeReaction_;
    inSizeReaction_ = true;
    if (horizontalScrollBarPolicy() != h) setHorizontalScrollBarPolicy(h);
    if (verticalScrollBarPolicy() != v) setVerticalScrollBarPolicy(v);
    // Only the call that raised the flag lowers it. A call made during a running size reaction
    // leaves it set for the outer one.
    if (outer) inSizeReaction_ = false;
}

void TExtStringGrid::ShowScrollBarsForCells() {
    // A bar shown or hidden changes the room of the other axis: settle within a few rounds.
    for (int pass = 0; pass < 3; ++pass) {
        const bool h = VisibleColCount() + FixedCols() < ColCount();
        const bool v = VisibleRowCount() + FixedRows() < RowCount();
        const Qt::ScrollBarPolicy hp = horizontalScrollBarPolicy(), vp = verticalScrollBarPolicy();
        ShowScrollBarsByRule(h, v);
        // Ends as soon as a round changes neither policy. A horizontal bar that appears may cover
        // the last row, so the next round turns on the vertical one; the limit of three stops two
        // states from alternating forever.
        if (hp == horizontalScrollBarPolicy() && vp == verticalScrollBarPolicy()) break;
    }
}

void TExtStringGrid::PlaceOpenEditor() {
    if (!editing_ || !HasCurrentCell()) return;
    // In a merged block the editor covers the whole block, so its base cell supplies the
    // rectangle.
    const TPoint b = BaseCellOf(CurrentRealCol(), Row());
    // Where the cell is shown (mirrored right to left), as when the editor opened.
    const TRect rect = MirrorRect(CellRectMerged(b.X, b.Y));
    const int w = rect.Right - rect.Left - 1, h = rect.Bottom - rect.Top - 1;
    const auto place = [](QWidget* control, int left, int top, int width, int height) {
        // Controls not yet created or currently hidden are passed over, so a width change never
        // brings up an editor.
        if (control && control->isVisible()) control->setGeometry(left, top, width, height);
    };
    switch (activeEditorType_) {
    case TEditorType::edSpinEdit:
    case TEditorType::edFloatSpinEdit:
    case TEditorType::edTimeSpinEdit:
    case TEditorType::edDateSpinEdit: place(spinEdit_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edComboEdit:
    case TEditorType::edComboList: place(combo_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edEditBtn:
    case TEditorType::edNumericEditBtn:
    case TEditorType::edFloatEditBtn: place(editBtn_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edCheckBox: place(checkBox_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edDateEdit:
    case TEditorType::edDateEditUpDown:
    case TEditorType::edTimeEdit: {
        // The date picker keeps its own height unless the cell is lower.
        const bool time = activeEditorType_ == TEditorType::edTimeEdit;
        // Needed besides the test inside place, because the arguments below already call the
        // picker before place can check it.
        if (datePicker_)
            place(datePicker_, rect.Left, rect.Top, w,
                  time || h < datePicker_->sizeHint().height() ? h : datePicker_->height());
        break;
    }
    // The button reaches one pixel beyond the others on every side: for a cell at 100 with w = 79
    // it starts at 99 and is 81 wide.
    case TEditorType::edButton: place(button_, rect.Left - 1, rect.Top - 1, w + 2, h + 2); break;
    case TEditorType::edUnitEditBtn: place(unitEditBtn_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edRichEdit: place(richEdit_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edUniEdit: {
        const int mx = cellMarginX_, my = cellMarginY_;
        place(uniEdit_, rect.Left + mx + 2, rect.Top + my + 2, w - 2 * mx - 2, h - 2 * my - 2);
        break;
    }
    case TEditorType::edUniComboEdit:
    case TEditorType::edUniComboList: place(uniCombo_, rect.Left, rect.Top, w, h); break;
    case TEditorType::edCustom:
        // An in-place link follows its cell; a popup stays where it opened.
        if (editLink_ && editLink_->EditStyle != TEditStyle::esPopup && editLink_->GetEditControl() &&
            editLink_->GetEditControl()->isVisible())
            editLink_->SetRect({rect.Left, rect.Top, rect.Left + w, rect.Top + h});
        break;
    default: break;
    }
}

// Lets the handler correct the width through the reference; without a handler it stays as it came.
void TExtStringGrid::ColumnSizeUpdate(int col, int& width) {
    if (OnUpdateColumnSize) OnUpdateColumnSize(this, col, width);
}

// Reacts to any width change and also finishes a column drag. ColSizing marks the drag;
// SetColWidths leads back into this method, so the flag is lowered around every width set here.
void TExtStringGrid::ColWidthsChanged() {
    if (stretchIdle_ && columnSize_.Stretch()) ApplyColumnStretch();
    TBaseGrid::ColWidthsChanged();
    colWidthsDirty_ = true;
    // A start width of 0 is excluded as it would be divided by. A column dragged from 80 to 120
    // gives the factor 1.5, so another of 60 becomes 90. Fixed columns keep their width.
    if (ColSizing && mouseActions_.AllColumnSize && SizedColStartWidth > 0 && SizedCol >= 0 && SizedCol < ColCount()) {
        const double factor = static_cast<double>(ColWidths(SizedCol)) / SizedColStartWidth;
        ColSizing = false;
        for (int c = FixedCols(); c < ColCount(); ++c)
            if (c != SizedCol) SetColWidths(c, static_cast<int>(std::lround(ColWidths(c) * factor)));
        // Raised again so that the block below reports the end of the drag exactly once, after all
        // columns are scaled.
        ColSizing = true;
    }
    if (ColSizing) {
        if (OnEndColumnSize) OnEndColumnSize(this, SizedCol);
        // Tested again because the handler just called may have removed columns or changed
        // SizedCol.
        if (SizedCol >= 0 && SizedCol < ColCount()) {
            int width = ColWidths(SizedCol);
            ColumnSizeUpdate(SizedCol, width);
            if (width != ColWidths(SizedCol)) {
                // Without this the corrected width would come back here as another finished drag
                // and call both handlers again.
                ColSizing = false;
                SetColWidths(SizedCol, width);
            }
        }
        SizedCol = -1;
        SizedRow = -1;
    }
    // Runs after scaling and correction, so the editor is placed by the final widths.
    PlaceOpenEditor();
    ColSizing = false;
    HideCheckBoxEditor();
    InvalidateFooterPanel();
    PlaceCellControls();
    ShowScrollBarsForCells();
    UpdateProportionalHScroll();
}

void TExtStringGrid::RowHeightsChanged() {
    TBaseGrid::RowHeightsChanged();
    // Works as for columns: a row dragged from 20 to 30 gives 1.5, so a row of 24 becomes 36.
    // Fixed rows are left alone.
    if (RowSizing && mouseActions_.AllRowSize && SizedRowStartHeight > 0 && SizedRow >= 0 && SizedRow < RowCount()) {
        const double factor = static_cast<double>(RowHeights(SizedRow)) / SizedRowStartHeight;
        RowSizing = false;
        for (int r = FixedRows(); r < RowCount(); ++r)
            if (r != SizedRow) SetRowHeights(r, static_cast<int>(std::lround(RowHeights(r) * factor)));
        RowSizing = true;
    }
    if (RowSizing && OnEndRowSize) OnEndRowSize(this, SizedRow);
    // Only the sizing's own change forgets the sized row: the scaling's changes above come back
    // here and must neither scale the sized row again nor lose it for OnEndRowSize.
    if (RowSizing) {
        SizedCol = -1;
        SizedRow = -1;
    }
    RowSizing = false;
    HideCheckBoxEditor();
    ShowScrollBarsForCells();
    UpdateProportionalVScroll();
    Invalidate();
}

bool TExtStringGrid::IsOnSizingBorder(int x, int y) {
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    // A point outside the cells gives a negative index and is no border.
    if (col < 0 || row < 0) return false;
    const TRect r = CellRect(col, row);
    bool result = false;
    // The first scrolling row counts too, since its row index equals FixedRows(). The reach is 3
    // pixels from an edge: in a cell from 100 to 160, x = 102 is on the border and x = 110 is not.
    if (row <= FixedRows() && (Options() & goColSizing)) result = std::abs(x - r.Left) <= 3 || std::abs(x - r.Right) <= 3;
    if (col <= FixedCols() && (Options() & goRowSizing)) result = std::abs(y - r.Top) <= 3 || std::abs(y - r.Bottom) <= 3;
    return result;
}

// ---- property accessors ----

int TExtStringGrid::FixedRows() const {
    const int n = TBaseGrid::FixedRows();
    // With FixedRowAlways the grid reports one fixed row even while the base class holds none.
    // Code that needs the real number must ask TBaseGrid, as here.
    return n == 0 && FixedRowAlways() ? 1 : n;
}

int TExtStringGrid::FixedCols() const {
    const int n = TBaseGrid::FixedCols();
    return n == 0 && FixedColAlways() ? 1 : n;
}

void TExtStringGrid::SetFixedRows(int count) {
    TBaseGrid::SetFixedRows(count);
    // Kept for SetRowCount, which applies the number again when rows are added. Calls that go
    // straight to TBaseGrid do not change it.
    fixedRowsRemembered_ = count;
}

void TExtStringGrid::SetRowCount(int count) {
    // Must run before the count changes: it is meant for a grid that has held nothing but its
    // fixed rows.
    if (RowCount() == FixedRows() && FixedRowAlways()) RestoreSelection();
    TBaseGrid::SetRowCount(count);
    // At least one scrolling row has to remain. With 1 remembered, a count of 5 sets one fixed
    // row; a count of 1 skips the call and leaves the base class as it is.
    if (FixedRowAlways() && fixedRowsRemembered_ < count) TBaseGrid::SetFixedRows(fixedRowsRemembered_);
    InvalidateFooterPanel();
    UpdateProportionalVScroll();
    UpdateProportionalHScroll();
}

void TExtStringGrid::SetColCount(int count) {
    TBaseGrid::SetColCount(count);
    // A single column cannot be fixed, as none would be left to scroll; FixedCols() still answers
    // at least 1 in that case.
    if (count > 1 && FixedColAlways()) TBaseGrid::SetFixedCols(1);
    InvalidateFooterPanel();
    UpdateProportionalHScroll();
    UpdateProportionalVScroll();
}

// ---- the merge columns ----

bool TExtStringGrid::LinkMergeColumns() {
    // The handler ignores what changed and rebuilds all merges.
    mergeColumns_.OnChange = [this](TIntList*, int, int) { MergeColumnsChanged(); };
    return true;
}

void TExtStringGrid::MergeColumnsChanged() {
    // Every column is split, not just the listed ones, because a column that was taken off the
    // list can no longer be told from the others.
    for (int c = 0; c < ColCount(); ++c) SplitColumnCells(c);
    MergeListedColumns();
}

void TExtStringGrid::MergeListedColumns() {
    for (int i = 0; i < mergeColumns_.Count(); ++i) {
        const int col = mergeColumns_.Items(i);
        // Numbers outside the grid are skipped, so the list may name columns that do not exist.
        // The second argument is true only for the entry at position 0 of the list.
        if (col >= 0 && col < ColCount()) MergeEqualColumnCells(col, i == 0);
    }
}

void TExtStringGrid::SetAutoSize(bool value) {
    autoSize_ = value;
    // Sizes at once, fixed columns included, with 10 pixels to spare. Turning the option off
    // leaves the widths as they are.
    if (value) AutoSizeColumns(true, 10);
}

void TExtStringGrid::SetMaxEditLength(int value) {
    maxEditLength_ = value;
    // The stored value serves editors made later, and an existing one is updated here. LengthLimit
    // takes 16 bits, so a value above 32767 would not arrive unchanged.
    if (TExtInplaceEdit* editor = TextEditor()) editor->LengthLimit = static_cast<int16_t>(value);
}

void TExtStringGrid::ApplyEditorWordWrap(bool on) {
    if (TExtInplaceEdit* editor = TextEditor()) editor->SetWordWrap(on);
}

void TExtStringGrid::HideCheckBoxEditor() {
    // Acts only when the current cell has a check box; any other open editor stays.
    if (HasCurrentCell() && HasCheckBox(CurrentRealCol(), Row())) HideInplaceEditor();
}

void TExtStringGrid::SetLookupItems(const TStringList* value) {
    // Null is ignored and keeps the present items; to clear them, pass an empty list.
    if (value) lookupItems_.Assign(*value);
}

void TExtStringGrid::SetBackGround(const TBackGround& value) {
    // Copied property by property, so the grid keeps its own background object, and repainted once
    // at the end.
    backGround_.SetTop(value.Top());
    backGround_.SetLeft(value.Left());
    backGround_.SetDisplay(value.Display());
    backGround_.SetCells(value.Cells());
    backGround_.SetBitmap(value.Bitmap());
    Invalidate();
}

}  // namespace components
