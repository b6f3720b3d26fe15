// TExtStringGrid: keys, characters, mouse buttons, focus, cursor, the grid timer and the size
// reaction; THTMLHintWindow.

#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "../EsgHTMLE.h"
#include "../ExtUtil.h"
#include "../text1252.h"
#include "../url_open.h"
#include "qt_text.h"
#include "regional.h"
#include "EsgHTMLE.h"
#include "draw_edge.h"
#include "ExtGrid.h"

namespace components {

namespace {

// Turns Qt key, mouse, focus, timer and resize events into grid behaviour: navigation, editing,
// selection, sorting, moving and sizing. A key goes through KeyDown first and then, if it yields a
// character, through WmChar. A left press is sorted out by WmLButtonDown, which records in members
// what was pressed, and WmLButtonUp completes and resets that state, so the two have to be changed
// together. WmChar and the double-click handler open an editor by calling the press handler with
// made-up coordinates. THTMLHintWindow stands apart: ActivateHint measures the markup and places
// the window, and paintEvent draws it from the stored text and sizes.
bool Contains(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

bool IsCheckType(TCellType t) {
    return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox;
}

bool IsNavigationKey(int key) {
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return true;
    default: return false;
    }
}

// The grid's cursors: a right-pointing arrow (row selection), a down-pointing arrow (column
// selection) and a cross (select all), 32 x 32 in two colours.
QCursor MakeGridCursor(int id) {
    // In a QCursor built from two bitmaps, a set shape bit under a set mask bit is black, a clear
    // shape bit under a set mask bit is white, and clear in both is transparent. The mask gets the
    // filled polygon and the shape only its outline, which gives a white figure with a black
    // border.
    QBitmap shape(32, 32), mask(32, 32);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    QPolygon poly;
    QPoint hot;
    switch (id) {
    case 8010:
        poly << QPoint(8, 13) << QPoint(20, 13) << QPoint(20, 8) << QPoint(27, 16) << QPoint(20, 24) << QPoint(20, 19)
             << QPoint(8, 19);
        hot = {26, 16};
        break;
    case 8011:
        poly << QPoint(10, 6) << QPoint(16, 6) << QPoint(16, 18) << QPoint(21, 18) << QPoint(13, 27) << QPoint(5, 18)
             << QPoint(10, 18);
        hot = {13, 26};
        break;
    default:
        poly << QPoint(14, 4) << QPoint(18, 4) << QPoint(18, 14) << QPoint(28, 14) << QPoint(28, 18) << QPoint(18, 18)
             << QPoint(18, 28) << QPoint(14, 28) << QPoint(14, 18) << QPoint(4, 18) << QPoint(4, 14) << QPoint(14, 14);
        hot = {16, 16};
        break;
    }
    for (QBitmap* b : {&shape, &mask}) {
        QPainter p(b);
        p.setPen(Qt::color1);
        p.setBrush(b == &mask ? Qt::color1 : Qt::color0);
        p.drawPolygon(poly);
    }
    return QCursor(shape, mask, hot.x(), hot.y());
}

}  // namespace

// The three cursors are built once, on the first call, because QCursor needs a running application
// and so can't be made at static initialisation. An id other than 8010 or 8011 yields the cross.
QCursor GridCursor(int id) {
    static const QCursor rowSelect = MakeGridCursor(8010);
    static const QCursor colSelect = MakeGridCursor(8011);
    static const QCursor all = MakeGridCursor(8012);
    return id == 8010 ? rowSelect : id == 8011 ? colSelect : all;
}

// ---- cursor ----

QCursor TExtStringGrid::CurrentCursor() const {
    // Sizing a fixed column comes before everything else. The hover cursors apply only while no
    // ordinary column or row sizing is going on; in the remaining cases the viewport keeps the
    // cursor it has.
    if (fixedColSizing_) return QCursor(Qt::SplitHCursor);
    const bool sizing = State() == TGridState::gsColSizing || State() == TGridState::gsRowSizing;
    if (hoverMode_ != 0 && !sizing) {
        if (hoverMode_ == 1) return GridCursor(8011);
        if (hoverMode_ == 2) return GridCursor(8010);
        if (hoverMode_ == 3 || hoverMode_ == 5) return GridCursor(8012);
    }
    return viewport()->cursor();
}

// The flag hoverModeByGrid_ is raised around the cursor change because Qt delivers CursorChange to
// viewportEvent during the call. Without it, viewportEvent would take the change for one made from
// outside and put hoverMode_ back to 0 at once.
void TExtStringGrid::SetHoverMode(int mode) {
    hoverMode_ = mode;
    hoverModeByGrid_ = true;
    if (mode == 0 && !fixedColSizing_)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(CurrentCursor());
    hoverModeByGrid_ = false;
}

bool TExtStringGrid::viewportEvent(QEvent* event) {
    // A cursor set by other code ends the hover mode, so a later press does not act on a header
    // selection whose cursor is no longer shown.
    if (event->type() == QEvent::CursorChange && !hoverModeByGrid_) hoverMode_ = 0;
    if (event->type() == QEvent::Leave) Guarded("grid mouse leave", [&] { CMMouseLeave(); });
    // Losing the mouse grab or the active window means the release may never arrive, so the
    // pending mouse action is cancelled here instead of in WmLButtonUp.
    if (event->type() == QEvent::UngrabMouse ||
        (event->type() == QEvent::ActivationChange && !viewport()->isActiveWindow()))
        Guarded("grid cancel mode", [&] { WmCancelMode(); });
    return TBaseGrid::viewportEvent(event);
}

// ---- keys ----

void TExtStringGrid::ControlCellByKey(int key) {
    // The block's base cell holds the graphic and the state, while the events report the display
    // column. That is why b.X is turned back into dc before any handler is called.
    const TPoint b = BaseCellOf(CurrentRealCol(), Row());
    bool canEdit = (Options() & goEditing) || mouseActions_.RangeSelectAndEdit;
    if (canEdit) GetCellEditable(b.X, b.Y, canEdit);
    if (!canEdit) return;
    const TCellGraphic* g = GetCellGraphic(b.X, b.Y);
    if (!g) return;
    const int dc = RealToDisplayCol(b.X);
    // The state is read back after the toggle, so the handler gets what the cell now holds. Check
    // boxes and radio groups answer only to Space; a button answers to either key KeyDown passes
    // here, so Enter on a check box merely repaints it.
    if (key == VK_SPACE && IsCheckType(g->CellType)) {
        ToggleCheckBox(b.X, b.Y, false);
        bool state = false;
        GetCheckState(b.X, b.Y, state);
        if (OnCheckBoxClick) OnCheckBoxClick(this, dc, b.Y, state);
    } else if (key == VK_SPACE && g->CellType == TCellType::ctRadio) {
        AdvanceRadio(b.X, b.Y, false);
        int index = -1;
        GetRadioIndex(b.X, b.Y, index);
        if (OnRadioClick) OnRadioClick(this, dc, b.Y, index);
    } else if (g->CellType == TCellType::ctButton || g->CellType == TCellType::ctBitButton) {
        if (OnButtonClick) OnButtonClick(this, dc, b.Y);
    }
    RepaintCellAt(dc, b.Y);
}

// Returns true as soon as the neighbour in the key's direction is drawn as fixed, even if no free
// cell lies beyond it; KeyDown then drops the key and the focus stays. With the focus in column 5
// and column 4 drawn as fixed, columns 3, 2 and so on down to FixedCols() are tried. False leaves
// the key to the base grid.
bool TExtStringGrid::SkipFixedCellsKey(int key) {
    const int c = Col(), r = Row();
    switch (key) {
    case VK_LEFT:
        if (c - 1 < 0 || !DrawAsFixedCell(c - 1, r)) return false;
        for (int x = c - 2; x >= FixedCols(); --x)
            if (!DrawAsFixedCell(x, r)) {
                FocusCell(x, r, true);
                break;
            }
        return true;
    case VK_UP:
        if (r - 1 < 0 || !DrawAsFixedCell(c, r - 1)) return false;
        for (int y = r - 2; y >= FixedRows(); --y)
            if (!DrawAsFixedCell(c, y)) {
                FocusCell(c, y, true);
                break;
            }
        return true;
    case VK_RIGHT:
        if (c + 1 >= ColCount() || !DrawAsFixedCell(c + 1, r)) return false;
        for (int x = c + 2; x < ColCount() - FixedRightCols(); ++x)
            if (!DrawAsFixedCell(x, r)) {
                FocusCell(x, r, true);
                break;
            }
        return true;
    case VK_DOWN:
        if (r + 1 >= RowCount() || !DrawAsFixedCell(c, r + 1)) return false;
        for (int y = r + 2; y < RowCount() - FixedFooters(); ++y)
            if (!DrawAsFixedCell(c, y)) {
                FocusCell(c, y, true);
                break;
            }
        return true;
    default: return false;
    }
}

// KeyDown calls this after the base grid has navigated, so Row() and Col() are already the new
// position. A plain arrow clears all flags and sets the current one, Ctrl keeps the others, and
// Shift takes the flags from the selection range. Space flips the current flag.
void TExtStringGrid::DisjunctKeySelection(int key, TShiftState shift) {
    if (IsNavigationKey(key)) {
        if (mouseActions_.DisjunctRowSelect) {
            if (!(shift & (ssShift | ssCtrl))) std::fill(rowSelectFlags_.begin(), rowSelectFlags_.end(), 0);
            if (shift & ssShift) {
                SelectionToRowFlags(false);
            } else {
                const int i = RowFlagIndex(Row());
                // The flag has to exist before the vector is indexed, so the Ensure call must stay
                // ahead of the access here and in the other places that write a flag.
                EnsureRowFlag(i);
                rowSelectFlags_[static_cast<std::size_t>(i)] = 1;
            }
            InvalidateGrid();
        }
        if (mouseActions_.DisjunctColSelect) {
            if (!(shift & (ssShift | ssCtrl))) std::fill(colSelectFlags_.begin(), colSelectFlags_.end(), 0);
            if (shift & ssShift) {
                SelectionToColFlags(false);
            } else {
                EnsureColFlag(Col());
                colSelectFlags_[static_cast<std::size_t>(Col())] = 1;
            }
            InvalidateGrid();
        }
    } else if (key == VK_SPACE) {
        if (mouseActions_.DisjunctRowSelect) {
            const int i = RowFlagIndex(Row());
            EnsureRowFlag(i);
            rowSelectFlags_[static_cast<std::size_t>(i)] ^= 1;
            RepaintRow(Row());
        }
        if (mouseActions_.DisjunctColSelect) {
            EnsureColFlag(Col());
            colSelectFlags_[static_cast<std::size_t>(Col())] ^= 1;
            RepaintCol(Col());
        }
    }
}

// Works through ordered steps, several of which end the handling with a return. The key is passed
// by reference and 0 means it is used up: OnKeyDown can drop it that way, and the steps below do
// the same so that the base grid does not act on it again.
void TExtStringGrid::KeyDown(int& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key == 0) return;
    // 1.
    const int oldLeft = LeftCol();
    const TGridRect oldSel = Selection();
    const bool ctrl = shift & ssCtrl, shiftKey = shift & ssShift, alt = shift & ssAlt;
    // With no fixed columns but with tree nodes, column 0 carries the node glyphs, so the first
    // column for Home and Ctrl+A is 1. The last body row leaves out the footers: 10 rows with 2
    // footers give row 7.
    const int firstCol = FixedCols() == 0 && nodeCount_ > 0 ? 1 : FixedCols();
    const int lastBody = RowCount() - FixedFooters() - 1;
    // 2.
    if (key == VK_F2 && mouseActions_.RangeSelectAndEdit && !(Options() & goEditing)) {
        // Editing is switched on here so that goEditing is already set when F2 reaches the base
        // grid further down. The member rangeEditing_ records that the option was set by range
        // editing and not by the owner.
        SetOptions(Options() | goEditing);
        rangeEditing_ = true;
    }
    // 3. Check boxes, radio groups and buttons.
    if ((key == VK_RETURN || key == VK_SPACE) && HasCurrentCell() && IsControlCell(CurrentRealCol(), Row()))
        ControlCellByKey(key);
    // 4. Home and End.
    if ((key == VK_HOME || key == VK_END) && !(FixedRowAlways() && RowCount() == 1)) {
        if (navigation_.HomeEndKey == THomeEndAction::heFirstLastRow) {
            // A visible floating footer takes the last row, so End stops one row above it: with 10
            // rows the target is row 8. The max with 0 in the FocusCell step covers a grid whose
            // last body row works out negative.
            int target = key == VK_HOME ? FixedRows() : lastBody;
            if (key == VK_END && floatingFooter_.Visible() && RowCount() > 2) target = RowCount() - 2;
            if (key == VK_END && floatingFooter_.Visible()) SetTopRow(std::max(FixedRows(), RowCount() - VisibleRowCount()));
            const TPoint b = BaseCellOf(Col(), std::max(target, 0));
            FocusCell(b.X, b.Y, true);
            if (mouseActions_.DisjunctRowSelect) SelectionToRowFlags(true);
            key = 0;
            return;
        }
        if (Options() & goRowSelect) {
            // In row selection Home and End scroll sideways as well as moving the focus. With 20
            // columns of which 6 are visible, End makes column 14 the left one, though never a
            // column before FixedCols().
            const int c = key == VK_HOME ? firstCol : ColCount() - 1;
            const TPoint b = BaseCellOf(c, Row());
            FocusCell(b.X, b.Y, true);
            SetLeftCol(key == VK_HOME ? firstCol : std::max(FixedCols(), ColCount() - VisibleColCount()));
            key = 0;
            return;
        }
    }
    // 5. Tab.
    if (key == VK_TAB && (Options() & goTabs)) {
        GridTabNavigate(shiftKey);
        key = 0;
        return;
    }
    // 6.1 Cells drawn as fixed are skipped.
    if (navigation_.SkipFixedCells && (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) &&
        HasCurrentCell() && SkipFixedCellsKey(key))
        key = 0;
    // 6.2 A row appended on arrow down.
    if (key == VK_DOWN && navigation_.AppendOnArrowDown &&
        (Row() == lastBody || (floatingFooter_.Visible() && Row() == RowCount() - 2))) {
        // The row is added before the base grid sees the key, so the arrow has a row to move to.
        // With a footer the new last row is not the row below the current one, and the focus is
        // moved explicitly.
        SetRowCount(RowCount() + 1);
        if (floatingFooter_.Visible() || FixedFooters() > 0) FocusCell(Col(), Row() + 1, true);
    }
    // 6.3
    if (!(Selection() == oldSel) && SelectionRectangle()) {
        RepaintCellRange(oldSel);
        RepaintCellRange(Selection());
    }
    // 6.4 The base grid's navigation.
    const int navKey = key;
    if (key != 0) TBaseGrid::KeyDown(key, shift);
    // 6.5
    if ((navKey == VK_PRIOR || navKey == VK_NEXT || navKey == VK_UP || navKey == VK_DOWN) && (Options() & goRowSelect) &&
        navigation_.KeepHorizScroll)
        SetLeftCol(oldLeft);
    // 6.6 Clipboard shortcuts.
    if (navigation_.AllowClipboardShortCuts) {
        // Each clipboard event gets allow by reference and can veto the operation. The handling
        // returns after a shortcut even when it was vetoed, so Shift+Delete or Ctrl+Insert never
        // goes on to the row steps below.
        const auto shortcut = [&](const TClipboardEvent& event, void (TExtStringGrid::*operation)()) {
            bool allow = true;
            if (event) event(this, allow);
            if (allow) (this->*operation)();
        };
        if ((ctrl && navKey == 'X') || (shiftKey && navKey == VK_DELETE)) {
            shortcut(OnClipboardCut, &TExtStringGrid::GridCutToClipboard);
            return;
        }
        if ((ctrl && navKey == 'V') || (shiftKey && navKey == VK_INSERT)) {
            shortcut(OnClipboardPaste, &TExtStringGrid::GridPasteFromClipboard);
            return;
        }
        if ((ctrl && navKey == 'C') || (ctrl && navKey == VK_INSERT)) {
            shortcut(OnClipboardCopy, &TExtStringGrid::GridCopyToClipboard);
            return;
        }
    }
    // 6.7 Insert.
    if (navKey == VK_INSERT && !ctrl && !shiftKey && !alt && navigation_.AllowInsertRow) {
        bool canInsert = true;
        QueryCanInsertRow(Row(), canInsert);
        if (canInsert) {
            if (navigation_.InsertPosition == TInsertPosition::pInsertAfter) {
                // A grid reduced to its fixed rows has no body row to insert after, so the new row
                // is inserted at the current one and row 1 gets the focus. Otherwise, with row 4
                // current, the new row is number 5 and takes the focus.
                if (FixedRowAlways() && RowCount() == FixedRows()) {
                    AutoInsertRow(Row());
                    FocusCell(Col(), 1, true);
                } else if (Row() < RowCount()) {
                    const int row = Row() + 1;
                    AutoInsertRow(row);
                    if (row < RowCount()) FocusCell(Col(), row, true);
                }
            } else {
                AutoInsertRow(Row());
            }
            RecalcFooter();
        }
        return;
    }
    // 6.8 Ctrl+A.
    if (ctrl && navKey == 'A' && (Options() & (goRowSelect | goRangeSelect))) {
        // Ctrl+A leaves out the fixed columns on both sides, the header rows and the footers. With
        // 1 fixed row, 10 rows and 2 footers it selects rows 1 to 7.
        SetSelection({firstCol, FixedRows(), ColCount() - FixedRightCols() - 1, lastBody});
        return;
    }
    // 6.9 Disjunct selection.
    DisjunctKeySelection(navKey, shift);
    // 6.10 Delete.
    if (navKey == VK_DELETE && !alt && !shiftKey && navigation_.AllowDeleteRow && lastBody >= FixedRows()) {
        bool canDelete = true;
        if (OnCanDeleteRow) OnCanDeleteRow(this, Row(), canDelete);
        if (canDelete) {
            AutoDeleteRow(Row());
            GridRememberEditCell();
            RecalcFooter();
        }
        return;
    }
    // 6.11 F2 on a form control.
    if (navKey == VK_F2 && HasCurrentCell() && HasControlTag(GetDisplayText(CurrentRealCol(), Row())))
        GridFocusCellControl(Col(), Row(), "");
}

void TExtStringGrid::WmChar(char ch, TShiftState shift, bool keypad) {
    // 1.
    if (navigation_.AllowClipboardShortCuts && (shift & ssCtrl) && (ch == 3 || ch == 22 || ch == 24)) return;
    const bool control = HasCurrentCell() && IsControlCell(CurrentRealCol(), Row());
    // 2. Typing into a cell under RangeSelectAndEdit.
    if (mouseActions_.RangeSelectAndEdit && HasCurrentCell() && !control && ch != VK_TAB) {
        // The first typed character opens the editor: goEditing is set, the cell is scrolled into
        // view so that it has a drawn rectangle, and a press and release are played just inside
        // it. Only then is the character passed on, so it lands in the open editor. MirrorX turns
        // the drawn position into the mouse position the handlers expect.
        bool canEdit = true;
        GetCellEditable(CurrentRealCol(), Row(), canEdit);
        if (canEdit) {
            SetOptions(Options() | goEditing);
            rangeEditing_ = true;
            ScrollCellIntoView(Col(), Row());
            // A press just inside the cell's drawn left edge.
            const TRect r = CellDrawRect(Col(), Row());
            WmLButtonDown(0, MirrorX(r.Left + 2), r.Top + 2);
            WmLButtonUp(0, MirrorX(r.Left + 2), r.Top + 2);
            KeyPress(ch);
            return;
        }
    }
    // 3.
    if (ExcelStyleDecimalSeparator() && keypad && ch == '.') ch = platform::regional::DecimalSeparator;
    if (control && ch != VK_RETURN) return;
    // The cast matters where char is signed: a letter such as 0xE9 would otherwise be negative and
    // fail the test for a printable character. OnKeyPress can set the character to 0 to suppress
    // it.
    if ((Options() & goEditing) && (ch == VK_BACK || static_cast<unsigned char>(ch) > 31)) {
        if (OnKeyPress) OnKeyPress(this, ch);
        if (ch != 0 && !control) KeyPress(ch);
        return;
    }
    KeyPress(ch);
}

void TExtStringGrid::keyPressEvent(QKeyEvent* event) {
    Guarded("grid key", [&] {
        int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        // KeyDown may set key to 0, so the original code is kept for working out the character.
        // The character step therefore runs even when KeyDown has used the key up.
        const int vk = key;
        // Enter in the grid window itself opens or closes the editor (the base key handling);
        // only on a control cell does it go on as a character and advance.
        const bool enterAsChar = HasCurrentCell() && IsControlCell(CurrentRealCol(), Row());
        if (key) KeyDown(key, shift);
        char ch = 0;
        if (vk == VK_RETURN)
            ch = enterAsChar ? static_cast<char>(VK_RETURN) : 0;
        else if (vk == VK_ESCAPE || vk == VK_BACK)
            ch = static_cast<char>(vk);
        else if ((shift & ssCtrl) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            ch = static_cast<char>(event->key() - Qt::Key_A + 1);
        else if (event->text().size() == 1 && !(shift & (ssCtrl | ssAlt))) {
            // The text is converted to the grid's single-byte strings; a character that does not
            // come out as exactly one byte leaves ch at 0 and is not sent.
            const std::string s = FromQString(event->text());
            if (s.size() == 1) ch = s[0];
        }
        if (ch != 0 && vk != VK_TAB) WmChar(ch, shift, (event->modifiers() & Qt::KeypadModifier) != 0);
    });
}

// ---- mouse buttons ----

bool TExtStringGrid::HandleAnchorOrControl(int c, int r, int x, int y) {
    const int realCol = DisplayToRealCol(c);
    const std::string text = GetDisplayText(realCol, r);
    const bool html = EnableHTML() && CellTextKind(text, true) == 1;
    if (!URLShow() && !html) return false;
    std::string anchor, ctrlID, ctrlType, ctrlValue;
    TRect ctrlRect;
    if (!html) {
        if (text.find("://") == std::string::npos && text.find("mailto:") == std::string::npos) return false;
        anchor = text;
    } else {
        // The one-pixel image only supplies a canvas for font metrics. RenderMarkupText lays the
        // markup out in the cell's rectangle and reports what lies at MouseX and MouseY, so font,
        // wrapping and images must match those the cell is painted with or the hit is wrong.
        QImage probe(1, 1, QImage::Format_RGB32);
        TCanvas cv(&probe);
        cv.Font = Font();
        TMarkupRender m;
        m.Markup = text;
        m.LayoutRect = MarkupHitRect(c, r, XYOffsetX() + 1, XYOffsetY() + 1);
        m.MouseX = x;
        m.MouseY = y;
        m.WordWrap = WordWrap();
        m.ImageList = GridImages();
        m.Pictures = PictureContainer();
        m.PictureCache = &pictureCache_;
        if (!RenderMarkupText(cv, m)) return false;
        anchor = m.HitAnchor;
        ctrlID = m.ControlID;
        ctrlType = m.ControlType;
        ctrlValue = m.ControlValue;
        ctrlRect = m.ControlRect;
        if (anchor.empty() && ctrlID.empty()) return false;
    }
    bool autoHandle = true;
    if (!ctrlID.empty()) {
        // An editor still open on another control is closed before the stored text is read and
        // rewritten below.
        GridCloseControlEdit();
        const std::string type = UpperCase1252(ctrlType);
        if (type == "BUTTON") {
            pressedFormButton_ = {c, r};
            RepaintCellAt(c, r);
        } else if (type == "CHECK") {
            // The value goes into the stored text of the block's base cell.
            const TPoint b = BaseCellOf(realCol, r);
            std::string stored = Cells(b.X, b.Y);
            ctrlValue = UpperCase1252(ctrlValue) == "TRUE" ? "FALSE" : "TRUE";
            if (WriteControlValue(stored, ctrlID, ctrlValue)) SetCellText(b.X, b.Y, stored);
            RepaintCellAt(c, r);
        }
        // The handler is told the value after a check box has been flipped. Edit-like controls
        // open their editor only after the event, over the rectangle found by the hit test.
        if (OnControlClick) OnControlClick(this, r, c, ctrlID, type, ctrlValue);
        if (type == "EDIT" || type == "PASSWORD" || type == "MASK" || type == "COMBO")
            GridStartControlEdit(c, r, ctrlRect, ctrlID, type, ctrlValue);
        return true;
    }
    anchorPressed_ = true;
    anchorCell_ = {c, r};
    RepaintCellAt(c, r);
    // A handler that clears autoHandle keeps FollowAnchor from running. The pressed look stays
    // until WmLButtonUp or a loss of focus clears anchorPressed_.
    if (OnAnchorClick) OnAnchorClick(this, r, c, anchor, autoHandle);
    if (autoHandle) FollowAnchor(anchor);
    return true;
}

void TExtStringGrid::FollowAnchor(const std::string& anchor) {
    const std::string upper = UpperCase1252(anchor);
    // The search runs on an upper-case copy but the reference is cut from the original text, which
    // relies on both having the same length. The 7 is the length of the prefix. A reference that
    // cannot be parsed, or lies outside the grid, is ignored without a message.
    const auto at = upper.find("CELL://");
    if (at == std::string::npos) {
        // Only web and mail addresses are opened; anything else has had its OnAnchorClick.
        OpenUrl(anchor);
        return;
    }
    TPoint p{-1, -1};
    if (!ParseCellReference(anchor.substr(at + 7), p)) return;
    if (p.X < 0 || p.Y < 0 || p.X >= ColCount() || p.Y >= RowCount()) return;
    FocusCell(p.X, p.Y, true);
    ScrollCellIntoView(p.X, p.Y);
}

// Tries the meanings of a press in a fixed order and returns at the first that claims it:
// selection resizing, sizing of a fixed column, nodes, radio groups, drag, buttons, anchors,
// header selection, check boxes, and finally an ordinary cell press. Moving a step changes which
// one wins where areas overlap. The state set here is read in WmLButtonUp.
void TExtStringGrid::WmLButtonDown(TShiftState shift, int x, int y) {
    leftDown_ = true;
    moveHappened_ = false;
    pendingClick_ = false;
    unselectAtRelease_ = unselectColAtRelease_ = -1;
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    pressCell_ = {c, r};
    // 2. A selection-resize drag.
    if (hoverMode_ == 5) {
        // The old selection is saved for OnSelectionResize. The copy to the clipboard made here is
        // what WmLButtonUp pastes over the resized selection, so the two calls belong together.
        selectionBeforeResize_ = Selection();
        selectionResizing_ = true;
        GridCopySelectionToClipboard();
        if (!(Options() & goEditing)) {
            const int oldCol = Col(), oldRow = Row();
            MouseDown(TMouseButton::mbLeft, shift, x, y);
            // The press only starts the drag: the selection and the current cell stay, and the
            // drag resizes the selection from the current cell.
            data_.Selection = selectionBeforeResize_;
            data_.Col = data_.AnchorCol = oldCol;
            data_.Row = data_.AnchorRow = oldRow;
        }
        MouseMove(shift, x, y);
        return;
    }
    // 3.
    lookupText_.clear();
    pressedButton_ = {-1, -1};
    const int oldLeft = LeftCol();
    keepLeftCol_ = oldLeft;
    keepScroll_ = (Options() & goRowSelect) && navigation_.KeepHorizScroll;
    pressPoint_ = {x, y};
    if (Look() == TGridLook::glListView && hotCell_.X >= 0) RepaintCellAt(hotCell_.X, hotCell_.Y);
    // 4.
    if (c < 0 || r < 0) {
        // A press outside the cells still closes the editor. The base grid gets it too, unless the
        // grid always keeps its fixed row.
        CloseInplaceEditor();
        if (!FixedRowAlways()) MouseDown(TMouseButton::mbLeft, shift, x, y);
        return;
    }
    if (pressHook_) {
        CellPressHook(c, r);
        return;
    }
    // 5.
    if (fixedColSizing_) {
        // The press only notes the column and draws the line; WmLButtonUp computes and sets the
        // width. When no column was noted while hovering, the pressed one is taken.
        fixedColSized_ = fixedColToSize_ >= 0 ? fixedColToSize_ : c;
        DrawSizingLine(x);
        return;
    }
    const int realCol = DisplayToRealCol(c);
    const bool fixed = c < FixedCols() || r < FixedRows() || DrawAsFixedCell(c, r);
    // 6.
    if (fixed) CloseInplaceEditor();
    // The sunken look is drawn by PaintPressedFixedCell for as long as pressedFixedCell_ is set.
    // There is no return here, since the same press may also select, move or later sort.
    if (fixed && FixedAsButtons() && (Options() & goFixedVertLine) && (Options() & goFixedHorzLine)) {
        pressedFixedCell_ = {c, r};
        RepaintCellAt(c, r);
    }
    // 7. Tree nodes and radio groups; the header's node glyph expands or contracts them all.
    if (c == 0 && r < FixedRows() && nodeCount_ > 0 && mouseActions_.NodeAllExpandContract) {
        // MirrorX gives the position as drawn, so the glyph is found at the cell's start in
        // right-to-left grids too. Only the first NodeIndent() pixels count; a press further right
        // goes on to the other steps.
        const int dx = MirrorX(x) - CellDrawRect(c, r).Left;
        if (dx > 0 && dx < cellNode_.NodeIndent()) {
            if (headerNodeContracted_)
                ExpandAllNodes();
            else
                ContractAllNodes();
            headerNodeContracted_ = !headerNodeContracted_;
            RepaintCellAt(c, r);
            return;
        }
    }
    if (c == 0 && r >= FixedRows() && nodeCount_ > 0 && IsNodeRow(r) && IsOnNodeGlyph(r, x)) {
        // The node operations take the real row, while glyph tests and events use the display row.
        // The Before handlers may refuse through allow, and the press counts as handled either
        // way, so it never turns into a selection.
        const int real = DisplayToRealRow(r);
        bool allow = true;
        if (IsNodeContracted(r)) {
            if (OnBeforeExpandNode) OnBeforeExpandNode(this, r, real, allow);
            if (allow) {
                ExpandNode(real);
                if (OnExpandNode) OnExpandNode(this, r, real);
            }
        } else {
            if (OnBeforeContractNode) OnBeforeContractNode(this, r, real, allow);
            if (allow) {
                ContractNode(real);
                if (OnContractNode) OnContractNode(this, r, real);
            }
        }
        if (mouseActions_.MoveRowOnNodeClick) FocusCell(Col(), r, true);
        return;
    }
    if (!fixed && IsRadioCell(realCol, r)) {
        bool canEdit = true;
        // A radio cell that may not be edited is not claimed here; the press goes on and selects
        // the cell like another one.
        GetCellEditable(realCol, r, canEdit);
        if (canEdit) {
            CloseInplaceEditor();
            // The items stand from the cell's drawn left: from its right, right to left.
            const TRect cr = CellDrawRect(c, r);
            RadioClickAt(c, r, y - cr.Top, MirrorX(x) - cr.Left);
            return;
        }
    }
    if (!fixed && dragDropSettings_.OleDropSource && !(Options() & goEditing) && !mouseActions_.ColSelect &&
        !mouseActions_.AllSelect && IsCellSelected(c, r)) {
        const TRect cr = CellRect(c, r);
        // A press on a cell that is already selected may be the start of a drag, so the selection
        // is left alone and pendingClick_ postpones the click to the release. With column sizing
        // on, the outer pixels are kept for sizing: in a cell from 0 to 100, only positions 4 to
        // 96 start a drag.
        if (!(Options() & goColSizing) || (x - cr.Left > 3 && cr.Right - x > 3)) {
            pendingClick_ = true;
            ArmOleDrag(x, y);
            if (OnClickCell) OnClickCell(this, r, c);
            return;
        }
    }
    // 8. Cell buttons.
    if (IsButtonCell(realCol, r)) {
        CloseInplaceEditor();
        if (!fixed) FocusCell(c, r, true);
        TRect br;
        if (GetButtonRect(c, r, br) && Contains(br, x, y)) {
            // CellBoolean on the base cell's graphic marks the button as held down; WmLButtonUp
            // clears it through the same base cell. A press beside the button within its cell only
            // moves the focus.
            if (TCellGraphic* g = GetCellGraphic(BaseCellOf(realCol, r).X, BaseCellOf(realCol, r).Y)) g->CellBoolean = true;
            RepaintCellAt(c, r);
            pressedButton_ = {c, r};
            if (OnClickCell) OnClickCell(this, r, c);
        }
        return;
    }
    // 9. Disjunct selection.
    const bool ctrl = shift & ssCtrl;
    // A Ctrl press on a flagged row is not unflagged at once. WmLButtonUp first turns the
    // selection into flags, which would set the row again, and only then clears the one remembered
    // here. The columns below work the same way.
    if (mouseActions_.DisjunctRowSelect && r >= FixedRows()) {
        if (ctrl && RowFlagSet(r))
            unselectAtRelease_ = r;
        else if (!ctrl)
            std::fill(rowSelectFlags_.begin(), rowSelectFlags_.end(), 0);
    }
    if (mouseActions_.DisjunctColSelect && c >= FixedCols()) {
        if (ctrl && ColFlagSet(c))
            unselectColAtRelease_ = c;
        else if (!ctrl)
            std::fill(colSelectFlags_.begin(), colSelectFlags_.end(), 0);
    }
    // Anchors and form controls.
    if (HandleAnchorOrControl(c, r, x, y)) return;
    // Header selection.
    if (Options() & goRangeSelect) {
        // The left value -1 means no header selection. The hover mode has to agree with the place
        // of the press, so only a press made under the matching arrow or cross selects. With 1
        // fixed row, 1 fixed column, 5 columns and 10 rows, select all gives columns 1 to 4 and
        // rows 1 to 9.
        TGridRect sel{-1, -1, -1, -1};
        if (c < FixedCols() && r < FixedRows() && mouseActions_.AllSelect && hoverMode_ == 3)
            sel = {FixedCols(), FixedRows(), ColCount() - 1, RowCount() - 1};
        else if (c < FixedCols() && r >= FixedRows() && mouseActions_.RowSelect && hoverMode_ == 2)
            sel = {FixedCols(), r, ColCount() - 1, r};
        else if (r < FixedRows() && c >= FixedCols() && mouseActions_.ColSelect && hoverMode_ == 1)
            sel = {c, FixedRows(), c, RowCount() - 1};
        if (sel.Left >= 0) {
            setFocus();
            HideSelection();
            SetSelection(sel);
            selectAnchorRow_ = hoverMode_ == 2 ? r : -1;
            selectAnchorCol_ = hoverMode_ == 1 ? c : -1;
            if (ActiveCellShow()) RepaintActiveHeaders(Col(), Row(), r, c);
            return;
        }
    }
    // The move start.
    moveStartCol_ = r < FixedRows() && c >= FixedCols() ? c : -1;
    moveStartRow_ = c < FixedCols() && r >= FixedRows() ? r : -1;
    {
        const TRect pressed = CellRect(c, r);
        pressOffset_ = {x - pressed.Left, y - pressed.Top};
    }
    // Check boxes.
    const bool checkRow = r >= FixedRows() || mouseActions_.CheckAllCheck;
    if (c >= FixedCols() && checkRow && HasCheckBox(realCol, r)) {
        const TPoint b = BaseCellOf(realCol, r);
        bool canEdit = true;
        GetCellEditable(b.X, b.Y, canEdit);
        if (canEdit && IsOnCheckBox(b.X, b.Y, x, y)) {
            CloseInplaceEditor();
            setFocus();
            // The state is read after the toggle, because the handler and the copy to the other
            // rows both need the new value. This path never reaches MouseDown, so it raises
            // OnMouseDown itself.
            ToggleCheckBox(b.X, b.Y, false);
            if (!navigation_.AlwaysEdit && r >= FixedRows()) FocusCell(c, r, true);
            bool state = false;
            GetCheckState(b.X, b.Y, state);
            if (OnCheckBoxClick) OnCheckBoxClick(this, c, r, state);
            if (HideFocusRect()) RepaintCellAt(c, r);
            if (r < FixedRows() && mouseActions_.CheckAllCheck)
                for (int y2 = FixedRows(); y2 < RowCount(); ++y2) SetCheckState(b.X, y2, state);
            if (OnMouseDown) OnMouseDown(this, TMouseButton::mbLeft, shift, x, y);
            if (OnClick) OnClick(this);
            return;
        }
    }
    bool editable = true;
    if (!fixed) GetCellEditable(realCol, r, editable);
    if (mouseActions_.DirectEdit && !fixed && editable) {
        // An open editor is hidden before the press moves the current cell. DirectEdit opens a new
        // one near the end, once the selection stands on the pressed cell.
        setFocus();
        HideEditor();
    }
    if (fixed) {
        const bool footerRow = floatingFooter_.Visible() &&
                               floatingFooter_.FooterStyle() == TFooterStyle::fsFixedLastRow && r == RowCount() - 1;
        if (!footerRow && OnClickCell) OnClickCell(this, r, c);
        // Sizing and moving start in the fixed cells.
        MouseDown(TMouseButton::mbLeft, shift, x, y);
        return;
    }
    const TPoint base = BaseCellOf(realCol, r);
    const bool merged = InMergedBlock(realCol, r);
    // This has to be read before MouseDown moves the current cell; it tells a second press on a
    // merged block, which opens the editor, from the first, which only selects.
    const bool baseWasCurrent = RealToDisplayCol(base.X) == Col() && base.Y == Row();
    if (!selectionHidden_) {
        // A press on the partly shown last row or column does not start a scrolling selection;
        // the cell as drawn before the press scrolls it into view.
        const TRect cr = CellDrawRect(c, r);
        // AlwaysEdit is off while MouseDown runs because a press can bring focus, and WmSetFocus
        // would open an editor in the cell that is still current. The setting is put back right
        // after.
        const bool alwaysEdit = navigation_.AlwaysEdit;
        navigation_.AlwaysEdit = false;
        MouseDown(TMouseButton::mbLeft, shift, x, y);
        navigation_.AlwaysEdit = alwaysEdit;
        if (mouseActions_.NoAutoRangeScroll && State() == TGridState::gsSelecting &&
            (cr.Right > ClientWidth() || cr.Bottom > ClientHeight()))
            data_.State = TGridState::gsNormal;
    }
    // MouseDown may scroll to show the pressed cell; row selection with KeepHorizScroll returns to
    // the left column of before.
    if ((Options() & goRowSelect) && navigation_.KeepHorizScroll) SetLeftCol(oldLeft);
    if (OnClickCell) OnClickCell(this, r, c);
    if (OnCellValidate) GridRememberEditCell();
    // A press in a merged block selects its base cell; a second press on it opens the editor.
    if (merged && !DrawAsFixedCell(c, r)) {
        const int baseCol = RealToDisplayCol(base.X);
        bool canSelect = true;
        if (OnSelectCell) OnSelectCell(this, baseCol, base.Y, canSelect);
        if (canSelect && !(Options() & goRowSelect)) {
            FocusCell(baseCol, base.Y, true);
            if (baseWasCurrent && !EditorMode()) ShowEditor();
        }
    }
    if (mouseActions_.DirectEdit && editable && !IsControlCell(realCol, r)) {
        const TRect cr = CellRect(c, r);
        // The outer 3 pixels at either side do not open the editor, which leaves room for a press
        // meant for the cell's border.
        if (x - cr.Left > 3 && cr.Right - x > 3) ShowEditor();
    }
    // With CaretPositioning an editor the press opened puts its caret at the press.
    if (mouseActions_.CaretPositioning && EditorMode() && InplaceEditor()) {
        TInplaceEdit* editor = InplaceEditor();
        editor->setTextCursor(editor->cursorForPosition(editor->viewport()->mapFrom(viewport(), QPoint(x, y))));
    }
}

// Sorts by the pressed header's column unless OnCanSort refuses. Merged columns are split first
// and merged again at the end, so the rows are reordered while each cell still stands alone.
void TExtStringGrid::HeaderClickSort(int col, TShiftState shift) {
    bool doSort = true;
    if (OnCanSort) OnCanSort(this, col, doSort);
    if (!doSort) {
        RepaintCellAt(col, sortSettings_.Row());
        return;
    }
    CloseInplaceEditor();
    // The recorded home order is what RestoreRowOrder depends on. If its length differs from the
    // row count it no longer describes the rows and is taken anew before sorting.
    if (static_cast<int>(homeIndexes_.size()) != RowCount()) ResetHomeRowIndexes();
    if (sortSettings_.AutoColumnMerge)
        for (int c = 0; c < ColCount(); ++c) SplitColumnCells(c);
    const int realCol = DisplayToRealCol(col);
    const bool initAscending = sortSettings_.InitSortDirection == TSortDirection::sdAscending;
    const int oldLeft = LeftCol();
    if (sortSettings_.IndexShow) {
        // With the sort index shown, Shift adds the column as a further key or flips it if it is
        // already one. Without Shift, a column that is the sole key is flipped, and otherwise the
        // list is replaced by the pressed column.
        if (shift & ssShift) {
            if (sortIndexes_.SortColumnPos(realCol) < 0)
                sortIndexes_.AddSortColumn(realCol, initAscending);
            else
                sortIndexes_.FlipSortColumn(realCol);
        } else if (sortIndexes_.Count() == 1 && sortIndexes_.SortColumn(0) == realCol) {
            sortIndexes_.FlipSortColumn(realCol);
        } else {
            sortIndexes_.Clear();
            sortIndexes_.AddSortColumn(realCol, initAscending);
        }
        SortRowsIndexed();
    } else {
        // With UndoSort and an ascending start, the first click sorts up and the second down. At
        // the third, the direction before is descending, which differs from the start, so the
        // original order returns and Column becomes -1; a fourth click then begins again. Rows
        // with tree nodes are always sorted and never undone.
        const bool same = sortSettings_.Column == realCol;
        const TSortDirection before = sortSettings_.Direction;
        if (same) {
            sortSettings_.Direction = before == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                            : TSortDirection::sdAscending;
        } else {
            sortSettings_.Direction = sortSettings_.InitSortDirection;
            sortSettings_.Column = realCol;
        }
        if (nodeCount_ > 0) {
            SortNodeRows();
        } else if (same && before != sortSettings_.InitSortDirection && sortSettings_.UndoSort) {
            RestoreRowOrder();
            sortSettings_.Column = -1;
        } else {
            SortRows();
        }
    }
    if ((Options() & goRowSelect) && navigation_.KeepHorizScroll) SetLeftCol(oldLeft);
    if (sortSettings_.AutoColumnMerge) MergeListedColumns();
    if (OnClickSort) OnClickSort(this, sortSettings_.Column);
}

void TExtStringGrid::WmLButtonUp(TShiftState shift, int x, int y) {
    // 1.
    const int pressRow = pressCell_.Y;
    // The press state is copied before it is cleared, since the early returns below must leave it
    // reset while the move and sort steps still need the values.
    const int movedCol = moveStartCol_, movedRow = moveStartRow_;
    leftDown_ = false;
    keepScroll_ = false;
    selectAnchorRow_ = selectAnchorCol_ = -1;
    oleDragArmed_ = false;
    if (hoverMode_ != 0) SetHoverMode(0);
    if (pressedFormButton_.X >= 0) {
        RepaintCellAt(pressedFormButton_.X, pressedFormButton_.Y);
        pressedFormButton_ = {-1, -1};
    }
    if (anchorPressed_) {
        anchorPressed_ = false;
        RepaintCellAt(anchorCell_.X, anchorCell_.Y);
    }
    if (pressedFixedCell_.X >= 0) {
        RepaintCellAt(pressedFixedCell_.X, pressedFixedCell_.Y);
        pressedFixedCell_ = {-1, -1};
    }
    // The drop-position arrows of row and column moving.
    for (int d = 0; d < 4; ++d)
        if (ArrowWindow(d)) ArrowWindow(d)->hide();
    moveStartCol_ = moveStartRow_ = -1;
    // 2. The end of sizing a fixed column.
    if (sizingHintShown_) ReleaseSizingHint();
    if (fixedColSized_ >= 0) {
        const int col = fixedColSized_;
        fixedColSized_ = -1;
        fixedColSizing_ = false;
        fixedColToSize_ = -1;
        DrawSizingLine(-1);
        // The width runs from the column's left edge, the sum of the widths before it, to the
        // release point. With widths 20 and 50 and a release at 90, column 1 becomes 70 wide; a
        // release left of the edge gives 0.
        int left = 0;
        for (int c = 0; c < col; ++c) left += ColWidths(c);
        SetColWidths(col, std::max(0, MirrorX(x) - left));
        if (OnEndColumnSize) OnEndColumnSize(this, col);
        // The handler can change the width it is handed, and only a changed value is set again.
        int width = ColWidths(col);
        if (OnUpdateColumnSize) OnUpdateColumnSize(this, col, width);
        if (width != ColWidths(col)) SetColWidths(col, width);
        return;
    }
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    // 5. A pressed cell button.
    if (pressedButton_.X >= 0 && c >= 0 && r >= 0) {
        // The member is cleared before the handler runs, so a handler that starts another event
        // loop does not find the button still pressed. A button in a cell that may not be edited
        // clicks only with NoDisabledButtonLook.
        const TPoint pressed = pressedButton_;
        pressedButton_ = {-1, -1};
        const int realCol = DisplayToRealCol(pressed.X);
        const TPoint b = BaseCellOf(realCol, pressed.Y);
        if (TCellGraphic* g = GetCellGraphic(b.X, b.Y)) g->CellBoolean = false;
        RepaintCellAt(pressed.X, pressed.Y);
        bool canEdit = true;
        GetCellEditable(b.X, b.Y, canEdit);
        if ((canEdit || controlLook_.NoDisabledButtonLook()) && OnButtonClick) OnButtonClick(this, pressed.X, pressed.Y);
        MouseUp(TMouseButton::mbLeft, shift, x, y);
        return;
    }
    pressedButton_ = {-1, -1};
    // 4.
    if (c >= 0 && r >= 0 && IsButtonCell(DisplayToRealCol(c), r)) {
        TRect br;
        if (GetButtonRect(c, r, br) && Contains(br, x, y)) {
            MouseUp(TMouseButton::mbLeft, shift, x, y);
            return;
        }
    }
    if (!(State() == TGridState::gsColSizing)) {
        if (OnClick) OnClick(this);
    }
    // This is the click WmLButtonDown put off because a drag might have followed. Ctrl flips only
    // the row's flag and ends there; otherwise the flags are cleared and the selection shrinks to
    // the released cell or row.
    if (pendingClick_ && c >= FixedCols() && r >= FixedRows() && c >= 0 && r >= 0) {
        pendingClick_ = false;
        if (mouseActions_.DisjunctRowSelect && dragDropSettings_.OleDropSource) {
            if (shift & ssCtrl) {
                const int i = RowFlagIndex(r);
                EnsureRowFlag(i);
                rowSelectFlags_[static_cast<std::size_t>(i)] ^= 1;
                RepaintRow(r);
                return;
            }
            std::fill(rowSelectFlags_.begin(), rowSelectFlags_.end(), 0);
        }
        if (Options() & goRowSelect)
            FocusCell(c, r, true);
        else
            SetSelection({c, r, c, r});
    }
    // The end of an enhanced row or column move: the column (row) pressed moves to the one under
    // the release point.
    if (EnhRowColMove() && dragCursorShown_ &&
        (State() == TGridState::gsColMoving || State() == TGridState::gsRowMoving)) {
        // The kind of move is read before EndEnhancedMove, which ends it. The target must lie in
        // the body, so fixed columns on both sides, header rows and footers are no valid place,
        // and dropping on the start changes nothing. Setting moveHappened_ keeps the release from
        // also sorting.
        const bool columns = State() == TGridState::gsColMoving;
        EndEnhancedMove(x, y);
        if (columns && movedCol >= FixedCols() && c >= FixedCols() && c < ColCount() - FixedRightCols() && c != movedCol)
            MoveColumn(movedCol, c);
        const bool footerRow = floatingFooter_.Visible() &&
                               floatingFooter_.FooterStyle() == TFooterStyle::fsFixedLastRow && r == RowCount() - 1;
        if (!columns && movedRow >= FixedRows() && r >= FixedRows() && r < RowCount() - FixedFooters() && !footerRow &&
            r != movedRow)
            MoveRow(movedRow, r);
        moveHappened_ = true;
    }
    // The base grid ends selecting, moves and sizing.
    MouseUp(TMouseButton::mbLeft, shift, x, y);
    // Releases in the node column leave the row flags alone. Elsewhere the selection is turned
    // into flags first and the Ctrl-pressed row is cleared after it; in the other order the row
    // would stay selected.
    if (mouseActions_.DisjunctRowSelect && !(c == 0 && nodeCount_ > 0)) {
        SelectionToRowFlags(false);
        if (unselectAtRelease_ >= FixedRows() && unselectAtRelease_ < RowCount()) {
            const int i = RowFlagIndex(unselectAtRelease_);
            EnsureRowFlag(i);
            rowSelectFlags_[static_cast<std::size_t>(i)] = 0;
        }
        InvalidateGrid();
    }
    if (mouseActions_.DisjunctColSelect) {
        SelectionToColFlags(false);
        if (unselectColAtRelease_ >= FixedCols() && unselectColAtRelease_ < ColCount())
            colSelectFlags_[static_cast<std::size_t>(unselectColAtRelease_)] = 0;
        InvalidateGrid();
    }
    unselectAtRelease_ = unselectColAtRelease_ = -1;
    if (selectionResizing_) {
        selectionResizing_ = false;
        // The handler sees the old and the new range before the clipboard contents saved at the
        // press are pasted.
        if (OnSelectionResize) OnSelectionResize(this, selectionBeforeResize_, Selection());
        GridPasteSelectionFromClipboard();
    }
    if (moveHappened_ || c < 0 || r < 0) return;
    const int realCol = DisplayToRealCol(c);
    if (c >= FixedCols() || sortSettings_.FixedCols) {
        if (HasCheckBox(realCol, r) && OnCheckBoxMouseUp) {
            bool state = false;
            GetCheckState(realCol, r, state);
            OnCheckBoxMouseUp(this, c, r, state);
        }
        if (IsRadioCell(realCol, r) && OnRadioMouseUp) {
            int index = -1;
            GetRadioIndex(realCol, r, index);
            OnRadioMouseUp(this, c, r, index);
        }
    }
    // A header click sorts.
    if (dblClickSizing_) {
        // A double-click on a column border has just fitted the column, and the release that ends
        // it must not sort.
        dblClickSizing_ = false;
        return;
    }
    const TRect cr = CellDrawRect(c, r);
    const int drawX = MirrorX(x);
    // Near a border the release belongs to sizing, and over the filter button to the filter. For a
    // header cell drawn from 100 to 180, positions up to 104 and from 176 on do not sort, and with
    // a filter button nothing from 164 on does.
    if (r == 0 && (Options() & goColSizing) && (drawX - cr.Left <= 4 || cr.Right - drawX <= 4)) return;
    if (ColumnHasFilterButton(realCol) && cr.Right - drawX <= 16) return;
    // Press and release must be in the same row, and that the sort row, so dragging out of or into
    // the header does not sort.
    if (r == pressRow && r == sortSettings_.Row() && FixedRows() > 0 && sortSettings_.Show() && RowCount() > 2)
        HeaderClickSort(c, shift);
}

void TExtStringGrid::WmLButtonDblClk(TShiftState shift, int x, int y) {
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    // A double-click past the last column is taken as one on the last column's header, so that its
    // right border can also be hit from outside.
    if (c < 0 && x >= 0 && y >= 0 && ColCount() > 0) {
        if (FixedRowAlways()) return;
        c = ColCount() - 1;
        r = 0;
    }
    if (c < 0 || r < 0) return;
    if (r < FixedRows() && (Options() & goColSizing)) {
        // The border with the previous column is the cell's drawn left edge.
        const TRect cr = CellDrawRect(c, r);
        const int drawX = MirrorX(x);
        int sized = -1;
        // The left edge belongs to the column before, and only beyond the first free column. The
        // right edge is tested second and wins in a cell so narrow that both match.
        if (drawX - cr.Left <= 4 && c > FixedCols()) sized = c - 1;
        if (cr.Right - drawX <= 4) sized = c;
        if (sized >= 0) {
            bool allow = true;
            if (OnColumnSize) OnColumnSize(this, sized, allow);
            if (allow) GridAutoSizeCol(sized);
            // Set even when OnColumnSize refused, so that the release does not sort in that case
            // either.
            dblClickSizing_ = true;
            return;
        }
    }
    MouseDown(TMouseButton::mbLeft, shift, x, y);
    if (OnDblClickCell) OnDblClickCell(this, r, c);
    const int realCol = DisplayToRealCol(c);
    if (mouseActions_.RangeSelectAndEdit && r >= FixedRows() && c >= FixedCols()) {
        bool canEdit = true;
        GetCellEditable(realCol, r, canEdit);
        if (canEdit) {
            // As in WmChar, goEditing is set first and a press just inside the base cell's drawn
            // edge then goes through the normal press handling.
            SetOptions(Options() | goEditing);
            rangeEditing_ = true;
            const TPoint b = BaseCellOf(c, r);
            const TRect br = CellDrawRect(b.X, b.Y);
            WmLButtonDown(0, MirrorX(br.Left + 4), br.Top + 4);
        }
    }
    if ((r < FixedRows() && mouseActions_.FixedRowsEdit == TGridFixedCellEdit::fceDblClick) ||
        (c < FixedCols() && mouseActions_.FixedColsEdit == TGridFixedCellEdit::fceDblClick))
        EditFixedCell(c, r);
}

void TExtStringGrid::WmRButtonDown(TShiftState shift, int x, int y) {
    MouseDown(TMouseButton::mbRight, shift, x, y);
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    if (c < 0 || r < 0) return;
    if (mouseActions_.SelectOnRigthClick && c >= FixedCols() && r >= FixedRows()) FocusCell(c, r, true);
    if (OnRightClickCell) OnRightClickCell(this, r, c);
    // With URLShow a left press on an address is claimed by HandleAnchorOrControl and follows it,
    // so the right button is the way into editing such a cell.
    if (URLShow() && URLEdit()) {
        const std::string text = GetDisplayText(DisplayToRealCol(c), r);
        if (text.find("://") != std::string::npos || text.find("mailto:") != std::string::npos) {
            FocusCell(c, r, true);
            ShowEditor();
        }
    }
}

// Finds the item under a point given relative to the cell's drawn corner, with y before x.
// CellBoolean on the graphic means the items stand side by side; otherwise they are stacked. A
// point beyond the last item changes nothing.
void TExtStringGrid::RadioClickAt(int col, int row, int y, int x) {
    const int realCol = DisplayToRealCol(col);
    const TPoint b = BaseCellOf(realCol, row);
    TCellGraphic* g = GetCellGraphic(b.X, b.Y);
    if (!g || g->CellType != TCellType::ctRadio) return;
    const auto* items = dynamic_cast<TStringList*>(g->GraphicObject);
    if (!items || items->Count() == 0) return;
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas cv(&probe);
    TBrush brush;
    TFont font = Font();
    // The cell's own font is fetched because item widths and heights are measured with it; the
    // grid's font would shift the item borders.
    GetCellColor(b.X, b.Y, 0, brush, font);
    cv.Font = font;
    const TControlStyle style = controlLook_.ControlStyle();
    const int size = style != TControlStyle::csClassic && style != TControlStyle::csFlat ? 16 : controlLook_.RadioSize();
    const int step = std::max(size, cv.TextHeight("gh"));
    int end = 0, picked = -1;
    for (int i = 0; i < items->Count(); ++i) {
        // Stacked items have equal height: with a button of 16 and text of 13 the step is 16, so y
        // = 20 is past 16 but under 32 and picks item 1. Side by side the widths add up: texts of
        // 30 and 40 end at 46 and 102, so x = 50 also picks item 1.
        end = g->CellBoolean ? end + cv.TextWidth(items->Strings(i)) + size : (i + 1) * step;
        if ((g->CellBoolean ? x : y) < end) {
            picked = i;
            break;
        }
    }
    if (picked < 0) return;
    if (RealToDisplayCol(b.X) != Col() || b.Y != Row()) FocusCell(RealToDisplayCol(b.X), b.Y, true);
    // A CellIndex of -1 means the choice is kept as the cell's text; otherwise the index itself is
    // the stored choice.
    if (g->CellIndex == -1)
        SetCells(b.X, b.Y, items->Strings(picked));
    else
        g->CellIndex = picked;
    SetCellText(b.X, b.Y, Cells(b.X, b.Y));
    RepaintCellAt(RealToDisplayCol(b.X), b.Y);
    if (OnRadioClick) OnRadioClick(this, col, row, picked);
}

void TExtStringGrid::EditFixedCell(int col, int row) {
    // There is a single overlay editor, so an edit still open must end first; if it refuses, it
    // stays and no new one is started.
    if (GridOverlayEditVisible() && !GridFinishOverlayEdit()) return;
    bool canEdit = false;
    GetCellEditable(col, row, canEdit);
    if (canEdit) return;
    TRect r = CellRect(col, row);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    GridShowOverlayEdit(col, row, r, GetDisplayText(DisplayToRealCol(col), row));
}

// ---- the editing part's operations ----

bool TExtStringGrid::GridValidateOpenEdit(int col, int row) {
    (void)col, (void)row;
    // The validation works on the current cell and the arguments are not used. Wide text goes
    // through its own check, because the raw byte string is a separate form of the cell's content.
    const int realCol = CurrentRealCol();
    if (IsWideTextCell(realCol, Row())) return ValidateEditWide(GetWideCell(realCol, Row()));
    return ValidateEdit(GetCurrentCellRaw());
}

void TExtStringGrid::GridStartControlEdit(int col, int row, const TRect& rect, const std::string& controlID,
                                          const std::string& controlType, const std::string& controlValue) {
    const int realCol = DisplayToRealCol(col);
    StartFormControlEdit(Cells(realCol, row), controlType, row, realCol, col, rect, controlValue, controlID);
}

void TExtStringGrid::GridShowOverlayEdit(int col, int row, const TRect& rect, const std::string& text) {
    TGridTransEdit* edit = TransEdit();
    if (!edit) return;
    // The cell is stored in the editor before it is shown and focused, so that it knows where its
    // text belongs by the time it can receive input.
    edit->Col = col;
    edit->Row = row;
    edit->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
    edit->setText(ToQString(text));
    edit->setEnabled(true);
    edit->show();
    edit->setFocus();
}

bool TExtStringGrid::GridOverlayEditVisible() { return TransEdit() && TransEdit()->isVisible(); }

// Having no overlay editor counts as finished, so callers can go on without testing for one.
bool TExtStringGrid::GridFinishOverlayEdit() { return !TransEdit() || TransEdit()->EndEdit(); }

// ---- focus ----

void TExtStringGrid::WmSetFocus() {
    if (!HasCurrentCell()) return;
    const int realCol = CurrentRealCol();
    if (const TCellGraphic* g = GetCellGraphic(realCol, Row()); g && IsCheckType(g->CellType)) return;
    if (GridOverlayEditVisible()) GridFinishOverlayEdit();
    // AlwaysEdit opens the editor only if the current cell is inside the scrolled view, so that
    // gaining focus does not itself scroll the grid.
    const bool inView = Col() >= LeftCol() && Col() < LeftCol() + VisibleColCount() && Row() >= TopRow() &&
                        Row() < TopRow() + VisibleRowCount();
    if (navigation_.AlwaysEdit && inView && !IsControlCell(realCol, Row())) {
        TEditorType editor = TEditorType::edNormal;
        GetCellEditorType(realCol, Row(), editor);
        const bool moving = State() == TGridState::gsColMoving || State() == TGridState::gsRowMoving;
        // Cells with a special editor type are not opened by focus alone, nor is an editor opened
        // in the middle of a row or column move.
        if (editor == TEditorType::edNormal && !moving && !EditorMode()) {
            SetOptions(Options() | goEditing);
            ShowEditor();
            return;
        }
    }
    // A grid consisting only of its fixed row or column has no body cell to show as selected.
    if ((FixedRowAlways() && RowCount() == 1) || (FixedColAlways() && ColCount() == 1)) HideSelection();
}

void TExtStringGrid::focusInEvent(QFocusEvent* event) {
    TBaseGrid::focusInEvent(event);
    if (popupDeactivated_) return;
    Guarded("grid focus", [&] {
        // The current cell is selected again through the grid's rules and remembered as the edit cell.
        try {
            if (HasCurrentCell()) SelectCell(Col(), Row());
        } catch (...) {
            // SelectCell can run handlers that throw. The edit cell is remembered even then, and
            // the exception goes on to Guarded; WmSetFocus is skipped in that case.
            GridRememberEditCell();
            throw;
        }
        GridRememberEditCell();
        WmSetFocus();
    });
}

void TExtStringGrid::focusOutEvent(QFocusEvent* event) {
    TBaseGrid::focusOutEvent(event);
    Guarded("grid focus", [&] {
        // The release that normally clears a pressed anchor may go to another window, so losing
        // the focus clears its look as well.
        if (anchorPressed_) {
            anchorPressed_ = false;
            RepaintCellAt(anchorCell_.X, anchorCell_.Y);
        }
    });
}

void TExtStringGrid::PaintPressedFixedCell(TCanvas& canvas) {
    if (pressedFixedCell_.X < 0) return;
    TRect r = CellRect(pressedFixedCell_.X, pressedFixedCell_.Y);
    // A pressed cell that is scrolled out or has no size yields an empty rectangle, and no edge is
    // drawn.
    if (r.Width() <= 0 || r.Height() <= 0) return;
    DrawEdge(canvas.Painter(), r, BDR_SUNKENINNER, BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM);
}

// ---- the grid timer ----

void TExtStringGrid::TimerTick() {
    if (Hovering()) {
        // A timer tick carries no mouse position, so it is asked from the system. The underMouse
        // test rejects a grid covered by another window at that point.
        const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
        if (viewport()->rect().contains(p) && viewport()->underMouse()) {
            int c = -1, r = -1;
            MouseToCell(p.x(), p.y(), c, r);
            if (c >= FixedCols() && r >= FixedRows() && c < ColCount() && r < RowCount()) {
                setFocus();
                FocusCell(Col(), r, true);
                FocusCell(c, r, true);
            }
        }
    }
    if (!EnableBlink()) return;
    // Flips the phase shared by all blinking text and repaints only the visible cells whose text
    // has the start of a blink tag. The list is rebuilt at each tick, so cells that scrolled away
    // or lost the tag drop out.
    blinkOn_ = !blinkOn_;
    lastBlinkCells_.clear();
    const auto visit = [&](int c, int r) {
        if (c < 0 || r < 0 || c >= ColCount() || r >= RowCount()) return;
        if (UpperCase1252(GetDisplayText(DisplayToRealCol(c), r)).find("<BLI") == std::string::npos) return;
        lastBlinkCells_.push_back({c, r});
        RepaintCellAt(c, r);
    };
    // One row and one column beyond the visible count are included for a partly shown edge: with
    // top row 5 and 10 visible, rows 5 to 15 are visited, cut off at the last row. Fixed rows and
    // columns lie outside that range and get their own loops.
    const int lastRow = std::min(RowCount() - 1, TopRow() + VisibleRowCount());
    const int lastCol = std::min(ColCount() - 1, LeftCol() + VisibleColCount());
    for (int r = TopRow(); r <= lastRow; ++r)
        for (int c = LeftCol(); c <= lastCol; ++c) visit(c, r);
    for (int r = 0; r < FixedRows(); ++r)
        for (int c = LeftCol(); c <= lastCol; ++c) visit(c, r);
    for (int c = 0; c < FixedCols(); ++c)
        for (int r = TopRow(); r <= lastRow; ++r) visit(c, r);
}

// ---- the size reaction ----

void TExtStringGrid::SizeReaction(int newWidth) {
    // A bar shown or hidden below resizes the viewport again: that resize changes nothing more.
    if (inSizeReaction_) return;
    if (columnSize_.Stretch()) {
        // A stretch column of -1 stands for the last one. Stretching is done only if the other
        // columns leave room: at a width of 500 with 350 taken by the others it applies, and with
        // 520 taken the grid goes on to the scaling below.
        const int s = columnSize_.StretchColumn == -1 ? ColCount() - 1 : columnSize_.StretchColumn;
        // A stretch column left beyond the columns stretches nothing.
        int others = 0;
        for (int c = 0; c < ColCount(); ++c)
            if (c != s) others += ColWidths(c);
        if (s >= 0 && s < ColCount() && others < newWidth) {
            ApplyColumnStretch();
            ShowScrollBarsByRule(ClientWidth() < others + ColWidths(s), VisibleRowCount() < RowCount() - FixedRows());
            return;
        }
    }
    inSizeReaction_ = true;
    // Columns are scaled by the ratio of new to old width and rounded: 60 wide at 400 becomes 75
    // at 500. The first resize has no earlier width to compare with and only records one. The
    // editor is closed because its cell changes size.
    if (lastClientWidth_ > 0 && columnSize_.SynchWithGrid && newWidth != lastClientWidth_) {
        CloseInplaceEditor();
        for (int c = 0; c < ColCount(); ++c)
            SetColWidths(c, static_cast<int>(std::lround(static_cast<double>(ColWidths(c)) * newWidth / lastClientWidth_)));
    }
    lastClientWidth_ = newWidth;
    ShowScrollBarsForCells();
    inSizeReaction_ = false;
}

// ---- the HTML hint window ----

THTMLHintWindow::THTMLHintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // No border of the window system; the drop shadow is the one it gives tool-tip windows, which
    // the hint never opts out of.
    setWindowFlag(Qt::NoDropShadowWindowHint, false);
    // The hint must not take the focus from the grid, where losing it has effects of its own, so
    // it is shown without activation and accepts no focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// Both the measuring and the painting pass take their settings from here, so the measured size
// fits what is drawn. They differ in MeasureOnly and in wrapping, which is on only while
// measuring.
TMarkupRender THTMLHintWindow::Renderer(const std::string& text, TRect rect, bool measure) {
    TMarkupRender m;
    m.Markup = text;
    m.LayoutRect = rect;
    m.MouseX = 0;
    m.MouseY = 0;
    m.FocusAnchor = -1;
    m.HoverAnchor = 0;
    m.ShadowOffset = 1;
    m.MeasureOnly = measure;
    m.WordWrap = measure;
    m.PrintScale = 0;
    m.AnchorColor = 0xFF0000;
    m.HoverBackColor = clNone;
    m.HoverTextColor = clNone;
    m.ShadowColor = 0x808080;
    m.OwnerWindow = this;
    return m;
}

// Lays the hint out on a one-pixel canvas at the given width without drawing. The result starts at
// 0, 0, so its right and bottom are the text's width and height.
TRect THTMLHintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas cv(&probe);
    cv.Font = Font;
    TMarkupRender m = Renderer(hint, {0, 0, maxWidth, 0}, true);
    RenderMarkupText(cv, m);
    return {0, 0, m.ExtentX, m.ExtentY};
}

// Only the top left of the given rectangle is used; the size comes from the text plus 16 across
// and 4 down. A text of 200 by 30 at 100, 50 gives a right edge of 316 and a bottom of 84.
void THTMLHintWindow::ActivateHint(TRect rect, const std::string& hint) {
    caption_ = hint;
    const TRect measured = CalcHintRect(1008, hint);
    textWidth_ = measured.Right;
    textHeight_ = measured.Bottom;
    rect.Right = rect.Left + textWidth_ + 16;
    rect.Bottom = rect.Top + textHeight_ + 4;
    // A point outside every screen has no screen of its own, and the primary one is used instead.
    QScreen* screen = QGuiApplication::screenAt(QPoint(rect.Left, rect.Top));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const int screenRight = area.x() + area.width(), screenBottom = area.y() + area.height();
        if (rect.Right > screenRight) {
            // The width is kept and the window moved left, 2 pixels clear of the edge. With the
            // screen ending at 1920 and a hint 216 wide, left becomes 1702 and right 1918. The
            // bottom is handled alike.
            rect.Left = screenRight - (rect.Right - rect.Left) - 2;
            rect.Right = rect.Left + textWidth_ + 16;
        }
        if (rect.Bottom > screenBottom) {
            rect.Bottom = screenBottom - 2;
            rect.Top = rect.Bottom - textHeight_ - 4;
        }
    }
    setGeometry(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    show();
    raise();
    update();
}

void THTMLHintWindow::SetCaption(const std::string& text) {
    caption_ = text;
    update();
}

void THTMLHintWindow::paintEvent(QPaintEvent*) {
    // An exception must not travel out of a Qt event handler, so it is caught and reported here.
    try {
        TCanvas cv(this);
        const TRect r{0, 0, width(), height()};
        cv.Brush.Color = Color;
        cv.FillRect(r);
        cv.Pen.Width = 1;
        cv.Pen.Style = TPenStyle::psSolid;
        cv.Pen.Color = cl3DLight;
        cv.MoveTo(r.Left, r.Bottom - 2);
        cv.LineTo(r.Left, r.Top);
        cv.LineTo(r.Right - 1, r.Top);
        cv.Pen.Color = cl3DDkShadow;
        cv.MoveTo(r.Left, r.Bottom - 1);
        cv.LineTo(r.Right - 1, r.Bottom - 1);
        cv.LineTo(r.Right - 1, r.Top - 1);
        TRect text = r;
        text.Left += 4;
        // The text is centred vertically: a window of 34 with text of 30 puts it at 2. The sizes
        // are those ActivateHint stored, so it has to run before the first paint.
        text.Top = r.Top + (r.Height() - textHeight_) / 2;
        text.Bottom = text.Top + textHeight_ + 8;
        text.Right -= 4;
        cv.Font = Font;
        TMarkupRender m = Renderer(caption_, text, false);
        RenderMarkupText(cv, m);
    } catch (const std::exception& e) {
        ReportComponentError("hint window", e.what());
    }
}

}  // namespace components
