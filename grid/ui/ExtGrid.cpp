// TExtStringGrid: construction, defaults, life cycle, the update count and the per-cell queries.

#include "ExtGrid.h"

#include <QApplication>
#include <QEvent>
#include <QResource>
#include <QStyle>

#include "../theme_binding.h"
#include "qt_text.h"

namespace components {

// The grid's bitmaps ("ESGCHK01", "XPNODEC", ...) as a binary Qt resource (grid_bitmaps_data.cpp).
extern const unsigned char kGridBitmapsResource[];

// One value for the whole program, returned by reference so that it can be assigned. It starts at
// 8009, and the Loaded call of any grid sets it to -21 for all grids.
int& AnchorCursor() {
    static int cursor = 8009;
    return cursor;
}

// Base class and members are complete before this body runs, and some member initialisers have
// already called methods of the grid. Virtual calls made here reach this class's versions, not
// those of a descendant.
TExtStringGrid::TExtStringGrid(QWidget* parent) : TBaseGrid(parent) {
    // A function-local static runs its initialiser once, so the first grid registers the bitmaps
    // and later grids reuse them.
    static const bool bitmaps = QResource::registerResource(kGridBitmapsResource);
    (void)bitmaps;
    // 2. The owned objects exist as members, in their order; their notifications are connected.
    columnHeaders_.OnChange = [this](TStringList*) {
        // The change hook runs before the copy into the fixed cells, so an override of it acts
        // while those cells still hold the old headers.
        ColumnHeadersChanged();
        CopyColumnHeaders();
    };
    rowHeaders_.OnChange = [this](TStringList*) {
        RowHeadersChanged();
        CopyRowHeaders();
    };
    fixedFont_.Name = "Tahoma";
    fixedFont_.Style = fsBold;
    activeCellFont_.Style = fsBold;
    for (int i = 0; i < 4; ++i) intLists_[static_cast<std::size_t>(i)] = std::make_unique<TIntList>(-1, -1);
    // Of the four lists only the one at index 2 reports its changes; its two numbers are handed on
    // as column and row.
    intLists_[2]->OnChange = [this](TIntList*, int col, int row) { CellListChanged(col, row); };
    // 3. and 4. are the members' initial values; AutoSize goes through its setter.
    SetAutoSize(false);
    // 5. The form-resize link: an event filter on the top-level window the grid sits in.
    if (parent) {
        // The top-level window is looked up once, here; moving the grid to another window later
        // does not update the link. form_ is a QPointer and turns null if the form is destroyed
        // first. The stored size is the starting point for following the form's changes.
        QWidget* form = parent->window();
        form_ = form;
        formWidth_ = form->width();
        formHeight_ = form->height();
        form->installEventFilter(this);
    }
    // 6.
    model_.DisplTextRowLimit = RowCount();
    columnVisible_.fill(true);
    // Goes through this class's setter, so the floating footer receives the height of 21 as well.
    SetDefaultRowHeight(21);
    constructionRowHeight_ = DefaultRowHeight();
    // 7.
    fixedGradFrom_ = clWhite;
    fixedGradTo_ = ColorToRGB(clBtnFace);
    SetScrollWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    // 8. No visual styles on this platform; the common controls are always new enough.
    themed_ = ExtXPVS().isThemeActive();
    comCtl6_ = true;
    // 9. The wheel arrives as QWheelEvent.
    wheelMessage_ = 522;
    wheelScrollLines_ = QApplication::wheelScrollLines();
    // 10.
    scrollPos_ = {LeftCol(), TopRow()};
    for (int d = 0; d < 4; ++d) {
        // The grid is the parent, so Qt deletes the arrows with it. They stay hidden and disabled
        // for now.
        auto* arrow = new TArrowWindow(this, d);
        arrow->setEnabled(false);
        arrow->hide();
        arrows_[static_cast<std::size_t>(d)] = arrow;
    }
    popupButton_ = new TPopupButton(this);
    popupButton_->setEnabled(false);
    popupButton_->hide();

    // Only the interval is set here; CreateWnd starts the timer once the grid is shown inside a
    // parent.
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] { Guarded("grid timer", [&] { TimerTick(); }); });
    // 11. The editor controls, hidden and disabled.
    CreateEditorControls();
}

TExtStringGrid::~TExtStringGrid() {
    // Set before any other step so that code called during the teardown can see, through
    // Destroying(), that the grid is going away.
    destroying_ = true;
    // The window goes: no drop target any more, no timer, no move or sizing feedback.
    timer_.stop();
    if (dropTargetRegistered_) SetOleDropTarget(false);
    KillScrollTimer();
    if (sizingHint_) sizingHint_->hide();
    // 1. The form gets its own resize handling back.
    if (form_) form_->removeEventFilter(this);
    // 2.
    if (columnSize_.Save) Guarded("grid column widths", [&] { SaveColumnWidths(); });
    // 3. All cells cleared: the records go; what is left in the list of owned records goes with the
    // cell model.
    columnHeaders_.OnChange = nullptr;
    // The handlers capture this. They are cleared before the records are freed, so that nothing
    // changed from here on calls back into a grid being dismantled.
    rowHeaders_.OnChange = nullptr;
    intLists_[2]->OnChange = nullptr;
    // The model is a base-class member and outlives the members of this class. Freeing the records
    // here makes it happen while those members still exist.
    model_.FreeAllCellProperties();
    // 4. The arrows and the popup button are children and go with the widget.
    cursor_ = loadedCursor_;
}

void TExtStringGrid::SetDefaultRowHeight(int height) {
    TBaseGrid::SetDefaultRowHeight(height);
    floatingFooter_.SetFooterHeight(height);
    // A visible panel is shown again one pixel lower than a row: a row height of 21 gives a panel
    // of 20.
    if (floatingFooter_.Visible()) FooterPanelShow(true, height - 1);
}

void TExtStringGrid::SetScrollBars(TScrollStyle value) {
    scrollBarsValue_ = value;
    TBaseGrid::SetScrollBars(value);
    // Runs last, so the rule about cells outside the view decides over what the base call has just
    // shown.
    ShowScrollBarsForCells();
}

void TExtStringGrid::SetActiveCellFont(const TFont& value) {
    activeCellFont_ = value;
    Invalidate();
}

void TExtStringGrid::SetFixedFont(const TFont& value) {
    fixedFont_ = value;
    Invalidate();
}

std::string TExtStringGrid::Version() const {
    const uint32_t v = kExtStringGridVersion;
    // Each byte of the number is one part: 0x02080704 gives 2, 8, 7 and 4. The top byte needs no
    // mask because the shift of an unsigned 32-bit value leaves nothing above it.
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF) + " Jan, 2005";
}

TBorderStyle TExtStringGrid::BorderStyle() const {
    // The style is not stored separately. It is read from the Qt frame, so every shape other than
    // NoFrame counts as bsSingle.
    return frameShape() == QFrame::NoFrame ? TBorderStyle::bsNone : TBorderStyle::bsSingle;
}

void TExtStringGrid::SetBorderStyle(TBorderStyle value) {
    if (value == TBorderStyle::bsNone) {
        setFrameShape(QFrame::NoFrame);
    } else {
        // A sunken Box with line width 1 and no mid line is two pixels thick on each side;
        // SetBounds relies on that 2, so change both together.
        setFrameShape(QFrame::Box);
        setLineWidth(1);
        setMidLineWidth(0);
        setFrameShadow(QFrame::Sunken);
    }
}

std::string TExtStringGrid::hintText() const { return FromQString(toolTip()); }
void TExtStringGrid::setHintText(const std::string& text) { setToolTip(ToQString(text)); }

// ---- per-cell queries ----

void TExtStringGrid::GetCellHint(int col, int row, std::string& hint) {
    // Without a handler the caller's value stays. Mind the argument order: this event takes row
    // before column, while the editor-type, combo-box and check-text events take column first.
    // Both are int, so the compiler does not notice a swap.
    if (OnGridHint) OnGridHint(this, row, col, hint);
}

// Three layers in rising priority: the active header look, the cell's own record, then the event
// handler. A later layer overwrites only what it sets.
void TExtStringGrid::GetCellColor(int col, int row, TGridDrawState state, TBrush& brush, TFont& font) {
    if (ActiveCellShow()) {
        // With the current cell at column 3, row 5, this picks column 0 of row 5 and row 0 of
        // column 3, each only if that fixed column or row exists.
        if ((col == 0 && row == Row() && FixedCols() > 0) || (row == 0 && col == Col() && FixedRows() > 0)) {
            font = activeCellFont_;
            brush.Color = ActiveCellColor();
        }
    }
    if (const TCellProperties* p = model_.CellProperties(col, row)) {
        if (p->BrushColor() != clNone) brush.Color = p->BrushColor();
        if (p->FontColor != clNone) font.Color = p->FontColor;
        // Zero means "not set", so a record cannot take away the bold style that the active header
        // font brought in; only the handler can.
        if (p->FontStyle != 0) font.Style = p->FontStyle;
        if (p->FontSize != 0) font.SetSize(p->FontSize);
        if (!p->FontName.empty()) font.Name = p->FontName;
    }
    if (OnGetCellColor) OnGetCellColor(this, row, col, state, brush, font);
}

void TExtStringGrid::GetCellPrintColor(int col, int row, TGridDrawState state, TBrush& brush, TFont& font) {
    // Neither the cell records nor the active header look is applied here; without a handler the
    // caller's brush and font come back unchanged.
    if (OnGetCellPrintColor) OnGetCellPrintColor(this, row, col, state, brush, font);
}

void TExtStringGrid::GetCellBorder(int col, int row, TPen& pen, TCellBorders& borders) {
    if (OnGetCellBorder) OnGetCellBorder(this, row, col, pen, borders);
}

void TExtStringGrid::GetCellPrintBorder(int col, int row, TPen& pen, TCellBorders& borders) {
    if (OnGetCellPrintBorder) OnGetCellPrintBorder(this, row, col, pen, borders);
}

void TExtStringGrid::GetCellAlignment(int col, int row, TAlignment& hAlign, TVAlignment& vAlign) {
    if (OnGetAlignment) OnGetAlignment(this, row, col, hAlign, vAlign);
}

void TExtStringGrid::GetColumnFormat(int col, TSortStyle& style, std::string& prefix, std::string& suffix) {
    if (OnGetFormat) OnGetFormat(this, col, style, prefix, suffix);
}

void TExtStringGrid::GetCellEditorType(int col, int row, TEditorType& editor) {
    if (OnGetEditorType) OnGetEditorType(this, col, row, editor);
}

void TExtStringGrid::IsCellFixed(int col, int row, bool& isFixed) {
    // isFixed is in/out: true on entry stays true. The two "Always" terms cover a grid reduced to
    // its fixed rows or to a single column.
    isFixed = isFixed || (FixedRowAlways() && row <= fixedRowsRemembered_ && RowCount() == fixedRowsRemembered_) ||
              (FixedColAlways() && col == 0 && ColCount() == 1) || col < FixedCols() || row < FixedRows();
    // Asked only about cells not yet fixed, so a handler can make further cells fixed but cannot
    // release one.
    if (!isFixed && OnIsFixedCell) OnIsFixedCell(this, row, col, isFixed);
}

void TExtStringGrid::GetCellEditable(int col, int row, bool& canEdit) {
    // Any cell of a merged block is judged by the record of its base cell, and the handler below
    // receives the base cell's position too.
    const TPoint b = BaseCellOf(col, row);
    if (const TCellProperties* p = model_.CellProperties(b.X, b.Y); p && canEdit) {
        canEdit = !p->ReadOnly;
        // Editing the grid turned off for a cell that could not be edited still counts as on.
        if (!((Options() & goEditing) || editingSwitchedOff_ || mouseActions_.RangeSelectAndEdit)) canEdit = false;
    }
    // Has the last word: it can allow a cell that its record marks as read-only, and it is asked
    // for cells without a record as well.
    if (OnCanEditCell) OnCanEditCell(this, b.Y, b.X, canEdit);
}

void TExtStringGrid::IsCellPassword(int col, int row, bool& isPassword) {
    if (OnIsPasswordCell) OnIsPasswordCell(this, row, col, isPassword);
}

bool TExtStringGrid::CellHasComboBox(int col, int row) {
    bool has = false;
    if (OnHasComboBox) OnHasComboBox(this, col, row, has);
    return has;
}

void TExtStringGrid::GetCheckTrueText(int col, int row, std::string& text) {
    // The incoming text is overwritten with the default before the event, so a handler sees "Y"
    // and not what the caller passed.
    text = checkTrue_;
    if (OnGetCheckTrue) OnGetCheckTrue(this, col, row, text);
}

void TExtStringGrid::GetCheckFalseText(int col, int row, std::string& text) {
    text = checkFalse_;
    if (OnGetCheckFalse) OnGetCheckFalse(this, col, row, text);
}

bool TExtStringGrid::ColumnHasFilterButton(int) { return false; }

// ---- update count ----

void TExtStringGrid::BeginUpdate() {
    // A hidden grid is not counted here; BeginUpdateSilent counts in either case.
    if (isVisible()) ++updateCount_;
}

void TExtStringGrid::EndUpdate() {
    // The test keeps the count from going negative when BeginUpdate was skipped on a hidden grid.
    if (updateCount_ > 0) --updateCount_;
    if (updateCount_ == 0 && isVisible()) {
        // Calls InvalidateGrid directly, so a pending SkipNextInvalidate cannot swallow this
        // repaint. With nested updates the count goes 2, 1, 0 and only the last step gets here.
        InvalidateGrid();
        PaintBorder();
    }
}

void TExtStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
    // Stretching columns and the full scroll-bar handling are kept for a grid that sits in a
    // parent.
    const bool placed = HasParentWindow();
    if (placed && columnSize_.Stretch()) ApplyColumnStretch();
    TBaseGrid::SizeChanged(oldColCount, oldRowCount);
    model_.DisplTextRowLimit = RowCount();
    if (placed)
        ScrollBarsAfterSizeChange();
    else
        ShowScrollBarsForCells();  // a grid shown as a window of its own keeps its bars by the rule too
}

// ---- life cycle ----

void TExtStringGrid::Loaded() {
    // 1.
    loadedCursor_ = cursor_;
    // 2.
    CopyHeadersToFixedCells();
    // 3. The hand-point cursor over anchors.
    AnchorCursor() = -21;
    // 4.
    if (dragDropSettings_.OleDropTarget()) ApplyDropTargetAccept();
    // 5.
    if (Look() == TGridLook::glStudio) {
        fixedGradFrom_ = clSilver;
        fixedGradTo_ = clWhite;
        popupButton_->GradFrom = clSilver;
        popupButton_->GradTo = clWhite;
    }
    // 6.
    if (columnSize_.Save) LoadColumnWidths();
    // 7.
    fixedRowsRemembered_ = FixedRows();
    rowHeightRemembered_ = DefaultRowHeight();
    // The auto-size limits of a loaded grid, unless the form set its own.
    if (MinAutoColWidth() == 0) SetMinAutoColWidth(10);
    // Zero stands for "not set". A grid with the default height of 21 thus gets 21 as its lower
    // limit, while a limit set earlier stays.
    if (MinAutoRowHeight() == 0) SetMinAutoRowHeight(DefaultRowHeight());
    // 8.
    if (Options() & goAlwaysShowEditor) {
        // The inherited option is exchanged for the grid's own AlwaysEdit switch; the mask clears
        // that one bit and keeps the other options.
        navigation_.AlwaysEdit = true;
        SetOptions(Options() & ~goAlwaysShowEditor);
    }
    // 9.
    if (!themed_ && controlLook_.ControlStyle() == TControlStyle::csTheme)
        controlLook_.SetControlStyle(TControlStyle::csClassic);
    // 10.
    if (AutoThemeAdapt()) AdaptToTheme();
}

void TExtStringGrid::CreateWnd() {
    // showEvent calls this at every showing, so the flag limits the work to the first.
    if (windowCreated_) return;
    windowCreated_ = true;
    // A grid shown as a window of its own stops here: no footer panel, no loaded widths, and the
    // timer does not start.
    if (!parentWidget()) return;
    FooterPanelShow(floatingFooter_.Visible(), floatingFooter_.Visible() ? floatingFooter_.FooterHeight() : 0);
    if (columnSize_.Save) LoadColumnWidths();
    timer_.start();
}

void TExtStringGrid::showEvent(QShowEvent* event) {
    TBaseGrid::showEvent(event);
    Guarded("grid window", [&] { CreateWnd(); });
}

void TExtStringGrid::Invalidate() {
    // The flag is good for one call: it is cleared as it is used, and the following Invalidate
    // repaints again.
    if (skipNextInvalidate_) {
        skipNextInvalidate_ = false;
        return;
    }
    InvalidateGrid();
}

void TExtStringGrid::Resize() {
    if (OnResize) OnResize(this);
}

void TExtStringGrid::resizeEvent(QResizeEvent* event) {
    TBaseGrid::resizeEvent(event);
    Guarded("grid resize", [&] {
        // The columns and scroll bars react first, so an OnResize handler finds them already
        // adjusted. The width excludes the frame.
        SizeReaction(contentsRect().width());
        Resize();
    });
}

void TExtStringGrid::SetBounds(int left, int top, int width, int height) {
    // The row height must be above 0 because it is the divisor below. During an update the height
    // is taken as given.
    if (IntegralHeight() && updateCount_ == 0 && DefaultRowHeight() > 0) {
        // Room for a horizontal scroll bar is kept when the visible and fixed columns together are
        // fewer than all columns.
        const int s = VisibleColCount() + FixedCols() < ColCount()
                          ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
                          : 0;
        const int b = BorderStyle() == TBorderStyle::bsSingle ? 2 : 0;
        const int c = height - s - b;
        // Example with rows of 21, a border and no scroll bar: for a height of 100, c is 98, cut
        // to 84 for four rows, and adding 4 for the top and bottom frame gives 88.
        height = (c - (c % DefaultRowHeight())) + s + 2 * b;
    }
    setGeometry(left, top, width, height);
    if (parentWidget()) PaintBorder();
}

bool TExtStringGrid::eventFilter(QObject* watched, QEvent* event) {
    // The form's resize is only observed: the event goes on afterwards, so the form still handles
    // it. Only a true answer from LinkEvent stops an event.
    if (watched == form_ && event->type() == QEvent::Resize) Guarded("grid form resize", [&] { FormResized(); });
    if (LinkEvent(watched, event)) return true;
    return TBaseGrid::eventFilter(watched, event);
}

}  // namespace components

#include "moc_ExtGrid.cpp"
