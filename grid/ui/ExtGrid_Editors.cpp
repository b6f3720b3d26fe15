// The grid's in-cell editor controls: the text inplace editor, the check box, spin, wide edit and
// combo, combo, date picker, edit-with-button, unit and button editors, the rich-text editors, the
// form-control editors and the transparent edit. Every Qt handler runs its body through
// GuardEvent, so that nothing a handler or an event raises leaves it.

#include <QApplication>
#include <QCalendarWidget>
#include <QScopeGuard>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "../ExtSpin.h"
#include "../ExtUtil.h"
#include "../ESGEdit.h"
#include "../esgcombo.h"
#include "../text1252.h"
#include "clock.h"
#include "ExtGrid.h"
#include "qt_colour.h"
#include "qt_text.h"
#include "regional.h"

namespace components {

namespace {

// With goTabs set, Tab belongs to the grid: the editors' focusNextPrevChild then returns false,
// which makes Qt deliver Tab to keyPressEvent instead of moving the focus. A null grid claims
// nothing.
bool ClaimsTab(const TExtStringGrid* g) { return g && (g->Options() & goTabs); }

// Focus that goes to a popup (a drop-down list, a menu) or away with the window is no leaving.
bool LeavesControl(const QFocusEvent* e) {
    // The reason is tested first because opening the control's own list or menu, or switching to
    // another window, must not end an edit that goes on afterwards.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return false;
    // Qt has already set the new focus widget when the focus-out event arrives, so this is the
    // receiver. Null means that no widget took the focus, which counts as leaving.
    const QWidget* to = QApplication::focusWidget();
    return !(to && to->window()->windowType() == Qt::Popup);
}

// Returns the single character a key produces, or 0 when there is none: for keys without text, for
// longer text, and for text that FromQString does not turn into exactly one byte. Callers read 0
// as "no character", so such keys pass by the character filters.
char CharOf(const QKeyEvent* e) {
    const QString t = e->text();
    if (t.size() != 1) return 0;
    const std::string s = FromQString(t);
    return s.size() == 1 ? s[0] : 0;
}

// A verdict of the character filters: true when the character passes; a refusal may beep.
bool Passes(CharVerdict v) {
    // Beep is a refusal too; only Accept lets the character through.
    if (v == CharVerdict::Beep) QApplication::beep();
    return v == CharVerdict::Accept;
}

// Positive integers: as integers, but "-" beeps.
CharVerdict PositiveCharFilter(unsigned char ch, const std::string& text, int selStart, int selLength) {
    // The minus sign is caught before the integer filter can see it, since that filter judges
    // signs by its own rules; every other character gets the integer verdict.
    return ch == '-' ? CharVerdict::Beep : NumericCharFilter(ch, text, selStart, selLength);
}

// The steps every editor control shares for a leaving key: Esc restores, the validating keys
// write the text and validate (a refused value keeps the editor), Tab moves on with goTabs, every
// other leaving key goes to the grid.
template <class Get, class Set, class End>
void CommonKeyExit(TExtStringGrid* g, int key, TShiftState shift, bool validates, Get get, Set set, End caretEnd,
                   QWidget* control) {
    // The callers pass validates as false for Esc, so the restored text goes straight to the
    // leaving steps below and is not written back to the cell.
    if (key == VK_ESCAPE) set(g->GetCurrentCellRaw());
    if (validates) {
        const std::string text = get();
        // The text is stored before it is validated, and the control is then reloaded from the
        // cell in both outcomes. The editor thus shows what the cell holds after validation, which
        // need not be what was typed.
        g->SetCurrentCellRaw(text);
        if (!g->ValidateEdit(text)) {
            set(g->GetCurrentCellRaw());
            // After a refusal the editor stays open with the caret at the end, and the key goes no
            // further; without the return the grid would move on from a refused value.
            caretEnd();
            control->update();
            return;
        }
        set(g->GetCurrentCellRaw());
    }
    // The editor is hidden and the grid focused before the move, so that TabNavigate starts from a
    // grid that is no longer editing. Shift makes it go backwards. The return keeps the same Tab
    // from also reaching EditorKeyExit.
    if (key == VK_TAB && ClaimsTab(g)) {
        g->HideInplaceEditor();
        g->setFocus(Qt::TabFocusReason);
        g->TabNavigate(shift & ssShift);
        return;
    }
    g->EditorKeyExit(key, shift);
}

}  // namespace

// Closes the grid's editor when the focus really leaves the given control. A control that is
// already hidden is left alone, so that an edit that has ended is not closed a second time.
void LeaveGridControl(TExtStringGrid* grid, QWidget* control, QFocusEvent* event) {
    if (!LeavesControl(event) || !control->isVisible()) return;
    // Focus that moves to a child of the control, such as the check box inside the date picker,
    // stays within the editor.
    if (QWidget* to = QApplication::focusWidget(); to && control->isAncestorOf(to)) return;
    GuardEvent("grid editor exit", [&] { grid->HideInplaceEditor(); });
}

// ---- TExtInplaceEdit ----

TExtInplaceEdit::TExtInplaceEdit(TExtStringGrid* grid) : TInplaceEdit(grid), grid_(grid) {
    // The limit is kept in 16 bits, and the checks in this class treat zero or less as no limit.
    LengthLimit = static_cast<int16_t>(grid->MaxEditLength());
    connect(this, &QPlainTextEdit::textChanged, this, [this] { GuardEvent("grid editor change", [&] { Changed(); }); });
}

// In password mode the widget holds mask characters only and secret_ holds the real text. Code
// that needs the value has to come through here, since Text() would give it the mask.
std::string TExtInplaceEdit::EditText() const { return password_ ? secret_ : Text(); }

// Replaces the whole text. In password mode secret_ is set before the mask, because a change
// signal from SetText leads to Changed(), which reads EditText(). The mask has one character for
// each byte of the secret, so caret positions are valid in both: "abc" shows three mask
// characters.
void TExtInplaceEdit::SetEditText(const std::string& text) {
    if (password_) {
        secret_ = text;
        SetText(std::string(text.size(), grid_->PasswordChar()));
    } else {
        SetText(text);
    }
    // The cell follows the editor's text.
    if (isVisible() && grid_->HasCurrentCell()) grid_->SetEditText(grid_->Col(), grid_->Row(), EditText());
}

// The flag picks right instead of left alignment in CreateParams(). The vertical position of the
// text comes from textVAlign_, which UpdateContents() sets.
void TExtInplaceEdit::SetVAlign(bool value) {
    vAlign_ = value;
    CreateParams();
}

// Wrapping takes effect only in an editor of more than one line. The value lasts until the next
// CreateParams(), which reads the grid's WordWrap again.
void TExtInplaceEdit::SetWordWrap(bool value) {
    wordWrap_ = value;
    setLineWrapMode(wordWrap_ && Lines() > 1 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// Derives the editor's mode from the grid and the current cell: masking, number of lines,
// wrapping, alignment and length limit. It has to run before anything that depends on password_
// when the editor moves to another cell.
void TExtInplaceEdit::CreateParams() {
    wordWrap_ = grid_->WordWrap();
    const TEditorType kind = grid_->ActiveEditorType();
    // Masking can come from the editor type or from the single cell, so an ordinary text editor
    // may turn into a password editor from one cell to the next.
    password_ = kind == TEditorType::edPassword || (grid_->HasCurrentCell() && grid_->IsPasswordCell(grid_->CurrentRealCol(), grid_->Row()));
    // A password is always edited on one line, even where Ctrl+Enter is allowed. Otherwise
    // AllowCtrlEnter gives at least two lines and keeps a larger count that is already set.
    const bool multiLine = !password_ && grid_->Navigation().AllowCtrlEnter;
    SetLines(multiLine ? std::max(2, Lines()) : 1);
    setLineWrapMode(multiLine && wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(vAlign_ ? Qt::AlignRight : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
    // Completion is armed again for each new setup, since the last key in the previous cell may
    // have been Backspace or Delete, which turn it off.
    lookup_ = true;
    LengthLimit = static_cast<int16_t>(grid_->MaxEditLength());
}

// Prepares the editor for the cell's text and look. On entry the widget must hold the plain text:
// in password mode that text is copied to secret_ before the mask replaces it, so a second call on
// text already masked would take the mask for the secret.
void TExtInplaceEdit::UpdateContents() {
    CreateParams();
    if (password_) {
        secret_ = Text();
        // Masking is no edit by the user. With the signals blocked, Changed() does not run and
        // OnEditChange is not raised for it; the earlier blocking state is put back afterwards.
        const bool blocked = blockSignals(true);
        setPlainText(QString(static_cast<int>(secret_.size()), QChar(grid_->PasswordChar())));
        blockSignals(blocked);
    }
    if (!grid_->HasCurrentCell()) return;
    TBrush brush;
    brush.Color = grid_->Color();
    TFont font = grid_->Font();
    TColor to = clNone;
    TAlignment ha{};
    TVAlignment va{};
    uint8_t spare = 0;
    TGridDrawState state = 0;
    // The grid is asked how it would draw this cell, so that the open editor matches it. Only the
    // brush colour, the font and the vertical alignment are used; the other results are needed
    // just for the call.
    grid_->QueryCellAppearance(grid_->Col(), grid_->Row(), state, false, false, true, brush, to, font, ha, va, spare);
    textVAlign_ = va;
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(brush.Color));
    p.setColor(QPalette::Text, ToQColor(font.Color));
    setPalette(p);
    setFont(font.ToQFont());
}

// Lays the editor over the current cell, including the cells merged with it. The last pixel column
// and row of the cell stay uncovered: a cell of 80 by 20 gets an editor of 79 by 19.
void TExtInplaceEdit::BoundsChanged() {
    if (!grid_->HasCurrentCell()) return;
    // Right to left the editor covers the cell where it is shown: mirrored, of the same width.
    const TRect r = grid_->MirrorRect(grid_->CellRectMerged(grid_->CurrentRealCol(), grid_->Row()));
    // A cell with no visible area keeps the editor where it was, instead of shrinking it to
    // nothing.
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const QRect want(r.Left, r.Top, std::max(0, r.Width() - 1), std::max(0, r.Height() - 1));
    if (geometry() != want) setGeometry(want);
    PlaceTextVertically();
}

// Moves the text down with the viewport's top margin, since a plain text edit has no vertical
// alignment of its own. With height 40, one line of 15 and a document margin of 4, the text needs
// 23 and leaves 16 of room: centred text starts at 1 + 8 = 9, bottom text at 17.
void TExtInplaceEdit::PlaceTextVertically() {
    int top = 1;
    if (textVAlign_ != TVAlignment::vtaTop) {
        const int lines = std::max(1, document()->lineCount());
        const int text = lines * fontMetrics().lineSpacing() + 2 * static_cast<int>(document()->documentMargin());
        const int room = height() - 1 - text;
        // Text that fills or exceeds the height stays at the top margin of 1, so that its first
        // line remains in view.
        if (room > 0) top = 1 + (textVAlign_ == TVAlignment::vtaCenter ? room / 2 : room);
    }
    // Setting margins lays the viewport out again, and this method runs on each text change, so
    // unchanged margins are not set.
    if (viewportMargins() != QMargins(1, top, 1, 0)) setViewportMargins(1, top, 1, 0);
}

int TExtInplaceEdit::SelStart() const { return textCursor().selectionStart(); }

int TExtInplaceEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }

// Sets the anchor at start and the caret at start + length. Both are clamped to the document, so
// callers may pass positions that belonged to an earlier, longer text.
void TExtInplaceEdit::SetSel(int start, int length) {
    QTextCursor c = textCursor();
    // characterCount() includes the closing paragraph mark, so the last valid position is one
    // less; an empty document counts 1 and gives 0.
    const int end = static_cast<int>(document()->characterCount()) - 1;
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// Every edit of a password has to come through here or SetEditText(), because these two keep
// secret_ and the mask in step. An empty text deletes the selection.
void TExtInplaceEdit::ReplaceSelection(const std::string& text) {
    if (password_) {
        const int start = SelStart(), length = SelLength();
        // The secret changes before the mask does, so that Changed(), raised by the insertion,
        // already reads the new value. The start is capped because std::string::replace throws
        // when it lies beyond the end.
        secret_.replace(std::min<std::size_t>(start, secret_.size()), length, text);
        textCursor().insertText(QString(static_cast<int>(text.size()), QChar(grid_->PasswordChar())));
    } else {
        QString shown = ToQString(text);
        // The cell's line break is two characters while the document counts one position for it,
        // so it is reduced before it is inserted.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        textCursor().insertText(shown);
    }
}

// Runs after each change of the text. Centred or bottom text must be placed again because the
// number of lines may have changed; top text never moves. The handler gets the real column and the
// unmasked text.
void TExtInplaceEdit::Changed() {
    if (textVAlign_ != TVAlignment::vtaTop) PlaceTextVertically();
    if (grid_->OnEditChange && grid_->HasCurrentCell())
        grid_->OnEditChange(grid_, grid_->CurrentRealCol(), grid_->Row(), EditText());
}

// Tries to move a copy of the cursor up; when that fails, the caret is on the first line. The copy
// leaves the caret on screen alone, and the movement goes by displayed lines, so a wrapped
// paragraph counts as several.
bool TExtInplaceEdit::CaretOnFirstLine() const {
    QTextCursor c = textCursor();
    c.clearSelection();
    return !c.movePosition(QTextCursor::Up);
}

bool TExtInplaceEdit::CaretOnLastLine() const {
    QTextCursor c = textCursor();
    c.clearSelection();
    return !c.movePosition(QTextCursor::Down);
}

// Puts the caret where a refused value can be corrected: everything selected with EditSelectAll,
// so that typing replaces it, otherwise at the end.
void TExtInplaceEdit::CaretAfterFailure() {
    if (grid_->Navigation().EditSelectAll)
        SetSel(0, static_cast<int>(document()->characterCount()) - 1);
    else
        moveCursor(QTextCursor::End);
}

bool TExtInplaceEdit::focusNextPrevChild(bool next) {
    if (ClaimsTab(grid_)) return false;
    return TInplaceEdit::focusNextPrevChild(next);
}

// The steps of a key before the editor's own key handling; false when the key is done with.
bool TExtInplaceEdit::WmKeyDown(int key, TShiftState shift) {
    const TNavigation& nav = grid_->Navigation();
    if (key == VK_ESCAPE) {
        // The text from the start of the edit goes back through SetEditText() while the editor is
        // still visible, since only then is the cell written as well. Hiding first would leave the
        // typed text in the cell.
        SetEditText(grid_->EditStartText());
        grid_->RestoreEditText();
        grid_->HideInplaceEditor();
        return false;
    }
    if (key == VK_TAB && ClaimsTab(grid_)) {
        if (!grid_->ValidateEdit(EditText())) {
            SetEditText(grid_->GetCurrentCellRaw());
            CaretAfterFailure();
        }
        grid_->HideInplaceEditor();
        grid_->TabNavigate(shift & ssShift);
        return false;
    }
    // Up and Down leave the editor only from the first and the last displayed line; elsewhere they
    // move the caret. Enter leaves unless it stands for a line break or Ctrl is held. These
    // leaving keys must pass validation below.
    const bool leavesUp = key == VK_UP && CaretOnFirstLine();
    const bool leavesDown = key == VK_DOWN && CaretOnLastLine();
    const bool enter = key == VK_RETURN && !nav.LineFeedOnEnter && !(shift & ssCtrl);
    if (leavesUp || leavesDown || enter) {
        if (!grid_->ValidateEdit(EditText())) {
            // Validation runs handlers that may close the editor or put another in its place, so
            // the text is reloaded only if this editor is still the grid's and still visible.
            if (TExtInplaceEdit* e = grid_->TextEditor(); e == this && isVisible()) {
                SetEditText(grid_->GetCurrentCellRaw());
                CaretAfterFailure();
            }
            return false;
        }
        if (isVisible()) {
            // Validation may have changed the accepted text in the cell. The editor takes the
            // stored version over, and the caret is put back because replacing the text loses it;
            // SetSel() clamps it if the text became shorter.
            const int caret = SelStart();
            const bool loading = blockSignals(true);
            const std::string stored = grid_->GetCurrentCellRaw();
            blockSignals(loading);
            if (stored != EditText()) {
                SetEditText(stored);
                SetSel(caret, 0);
            }
        }
    }
    // Plain Home, like plain End below, goes to the limit of the whole text and not of the line.
    // With Ctrl or Shift the key runs on to the text edit's own handling.
    if (key == VK_HOME && !(shift & (ssCtrl | ssShift))) {
        moveCursor(QTextCursor::Start);
        return false;
    }
    if (key == VK_END && !(shift & (ssCtrl | ssShift))) {
        moveCursor(QTextCursor::End);
        return false;
    }
    return true;
}

// The key-down step; false when the key stays in the editor (the grid does not see it).
bool TExtInplaceEdit::KeyDownStep(int& key, TShiftState shift) {
    TNavigation& nav = grid_->Navigation();
    switch (key) {
    case VK_BACK:
    // Deleting turns completion off, otherwise the key release that follows would put back the
    // very text that was just deleted. Most other keys turn it on again.
    case VK_DELETE: lookup_ = false; return true;
    case VK_RETURN:
        if ((shift & (ssCtrl | ssShift)) && grid_->SizeWhileTyping().Height && grid_->Multilinecells()) {
            // The line break this key may insert is not yet in the text, so the lines are counted
            // with a break and a space added. The row is thereby high enough before the new line
            // appears.
            const int lines = LineCountOf(EditText() + "\r\n ", true);
            // When the row already holds a cell with more lines, the whole row is measured;
            // otherwise this text decides the height.
            if (lines < grid_->MaxLinesInRow(grid_->Row()))
                grid_->AutoSizeRow(grid_->Row());
            else
                grid_->SetRowHeightForLines(grid_->Row(), lines, 2 * grid_->XYOffsetY());
            if (grid_->OnEndRowSize) grid_->OnEndRowSize(grid_, grid_->Row());
        }
        lookup_ = true;
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key == VK_LEFT;
        const int end = static_cast<int>(document()->characterCount()) - 1;
        // An arrow leaves the editor only with CursorWalkEditor, no modifier, nothing selected and
        // the caret at the edge it points to. In all other cases it moves the caret as usual.
        const bool atEdge = left ? SelStart() == 0 : textCursor().position() == end;
        if (SelLength() != 0 || !atEdge || shift != 0 || !nav.CursorWalkEditor) return true;
        const int col = grid_->Col();
        // Keeps the neighbour out of the fixed columns. With 6 columns, one fixed on each side,
        // Left needs a column above 1 and Right one below 4, so the target lies in 1 to 4.
        const bool inside = left ? col > grid_->FixedCols()
                                 : col < grid_->ColCount() - grid_->FixedRightCols() - 1;
        // IsControlCell takes real columns while the walk goes by displayed ones, hence the
        // conversion. Such a neighbour is focused directly, and only after the text is accepted; a
        // refusal leaves the editor open.
        if (inside && grid_->IsControlCell(grid_->DisplayToRealCol(left ? col - 1 : col + 1), grid_->Row())) {
            if (grid_->ValidateEdit(EditText())) {
                grid_->HideInplaceEditor();
                grid_->FocusCell(left ? col - 1 : col + 1, grid_->Row(), true);
            }
            return false;
        }
        // nav is the grid's own setting, not a copy. It is switched to left-right for this one
        // step, so that the arrow moves sideways whatever direction Enter takes, and is then put
        // back.
        const TAdvanceDirection saved = nav.AdvanceDirection;
        nav.AdvanceDirection = TAdvanceDirection::adLeftRight;
        grid_->AdvanceAfterEdit(col, grid_->Row(), false, !left, false, true);
        nav.AdvanceDirection = saved;
        key = VK_RETURN;
        return false;
    }
    // True sends the key on to the grid. False means the caret still has a line to go to, and
    // keyPressEvent() then hands the key to the text edit.
    case VK_UP: return CaretOnFirstLine();
    case VK_DOWN: return CaretOnLastLine();
    default: lookup_ = true; return true;
    }
}

// The character filters; false when the character is dropped.
bool TExtInplaceEdit::WmChar(char& ch, bool keypad) {
    const TEditorType kind = grid_->ActiveEditorType();
    // The replacement comes before the filters, so that they judge the separator that will really
    // be inserted and not the keypad's dot.
    if (grid_->ExcelStyleDecimalSeparator() && keypad && ch == '.') ch = platform::regional::DecimalSeparator;
    const std::string text = EditText();
    // The limit applies only without a selection, because typing over a selection does not
    // lengthen the text. With a limit of 5, "12345" takes no sixth character, but with one digit
    // selected a new one replaces it.
    if (LengthLimit > 0 && SelLength() == 0 && static_cast<int>(text.size()) >= LengthLimit && ch != 8 && ch != 27 &&
        ch != 13)
        return false;
    const unsigned char c = static_cast<unsigned char>(ch);
    // The number types accept or refuse the character, the case types convert it and never refuse.
    // Mixed case is not handled here, since it depends on the whole text; keyPressEvent() applies
    // it after the insertion.
    switch (kind) {
    case TEditorType::edNumeric: return Passes(NumericCharFilter(c, text, SelStart(), SelLength()));
    case TEditorType::edPositiveNumeric: return Passes(PositiveCharFilter(c, text, SelStart(), SelLength()));
    case TEditorType::edFloat: return Passes(FloatCharFilter(c, text, SelStart(), SelLength()));
    case TEditorType::edCapital:
    case TEditorType::edUpperCase: ch = UpperCase1252(std::string(1, ch))[0]; return true;
    case TEditorType::edLowerCase: ch = LowerCase1252(std::string(1, ch))[0]; return true;
    default: return true;
    }
}

// The key-press step; false when the key is dropped.
bool TExtInplaceEdit::KeyPressStep(char& key) {
    // Enter as the end of the edit gives false on every path, so that no line break gets into the
    // text. Other characters pass unchanged.
    if (key == 13 && !grid_->Navigation().LineFeedOnEnter) {
        if (!grid_->ValidateEdit(EditText())) {
            if (isVisible()) SetEditText(grid_->GetCurrentCellRaw());
            return false;
        }
        // The grid moves on (or closes the editor) as for Enter in the grid.
        grid_->KeyPress(key);
        // The grid may have closed the editor itself while it handled Enter, so it is hidden only
        // if an edit is still open.
        if (grid_->Editing() || grid_->EditorMode()) grid_->HideInplaceEditor();
        return false;
    }
    return true;
}

// A key goes through the steps in a fixed order: clipboard shortcuts, WmKeyDown() for validation
// and leaving, KeyDownStep() for sizing and walking, the keys handed to the grid, Enter, and at
// last characters through WmChar() and KeyPressStep(). Each step may end the handling, and a later
// step relies on the earlier ones having let the key through.
void TExtInplaceEdit::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid editor key", [&] {
        // The shortcuts are taken before the text edit sees them, so that the grid's clipboard
        // handlers are asked and the password rules hold.
        if (event->matches(QKeySequence::Copy)) return Copy();
        if (event->matches(QKeySequence::Cut)) return Cut();
        if (event->matches(QKeySequence::Paste)) return Paste();
        int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        const TNavigation& nav = grid_->Navigation();
        if (key == VK_RETURN && (shift & ssCtrl) && nav.LineFeedOnEnter) {
            ReplaceSelection("\r\n");
            return;
        }
        if (key && !WmKeyDown(key, shift)) return;
        if (key && !KeyDownStep(key, shift)) {
            // The caret is inside a text of several lines here, so the key belongs to the text
            // edit, which moves the caret.
            if (key == VK_UP || key == VK_DOWN) QPlainTextEdit::keyPressEvent(event);
            return;
        }
        // Keys the grid handles: navigation away from the editor.
        if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT) {
            // Up and Down arrive here only from the outer lines and already validated. The editor
            // closes before the grid acts, so that the current cell does not change under an open
            // edit.
            grid_->HideInplaceEditor();
            int k = key;
            grid_->KeyDown(k, shift);
            return;
        }
        if (key == VK_RETURN) {
            const TEditorType kind = grid_->ActiveEditorType();
            const bool textKind = kind == TEditorType::edNormal || kind == TEditorType::edCapital ||
                                  kind == TEditorType::edMixedCase || kind == TEditorType::edLowerCase ||
                                  kind == TEditorType::edUpperCase;
            // Enter becomes a line break for the plain text types with LineFeedOnEnter, or with
            // Ctrl where that is allowed and the text is not a password. Otherwise it ends the
            // edit through KeyPressStep().
            if ((nav.LineFeedOnEnter && textKind) || ((shift & ssCtrl) && nav.AllowCtrlEnter && !password_)) {
                ReplaceSelection("\r\n");
                return;
            }
            char ch = 13;
            KeyPressStep(ch);
            return;
        }
        char ch = CharOf(event);
        // Control characters below 32 and combinations with Ctrl or Alt are not typed text; they
        // run on to the handling below.
        if (ch != 0 && static_cast<unsigned char>(ch) >= 32 && !(shift & (ssCtrl | ssAlt))) {
            if (!WmChar(ch, event->modifiers() & Qt::KeypadModifier)) return;
            if (!KeyPressStep(ch)) return;
            ReplaceSelection(std::string(1, ch));
            if (grid_->ActiveEditorType() == TEditorType::edMixedCase) {
                // The case of the whole text may change with one typed character. SetEditText()
                // replaces all of it and so loses the caret, which is saved here and set again.
                const int caret = SelStart();
                const std::string proper = ProperCaseName(EditText());
                if (proper != EditText()) {
                    SetEditText(proper);
                    SetSel(caret, 0);
                }
            }
            return;
        }
        if (key == VK_BACK && LengthLimit > 0) {
            // Backspace always works, also at the limit.
        }
        // The text edit's own deletion would shorten the mask but not secret_, so the character is
        // selected and removed through ReplaceSelection(). With "abc" and the caret at 2,
        // Backspace selects one character from 1 and leaves "ac".
        if (password_ && (key == VK_BACK || key == VK_DELETE)) {
            if (SelLength() == 0) {
                const int caret = SelStart();
                if (key == VK_BACK && caret > 0)
                    SetSel(caret - 1, 1);
                else if (key == VK_DELETE && caret < static_cast<int>(secret_.size()))
                    SetSel(caret, 1);
                else
                    return;
            }
            ReplaceSelection("");
            return;
        }
        // The text edit's Ctrl commands, such as undo or deleting a word, would change the mask
        // without the secret, so they are dropped.
        if (password_ && (shift & ssCtrl)) return;
        QPlainTextEdit::keyPressEvent(event);
    });
}

// Runs on key release, when the typed character is already in the text. Completion comes before
// the sizing so that the column and row are fitted to the completed text. Left and Right are left
// out, since moving the caret is no typing.
void TExtInplaceEdit::KeyUpStep(int key, TShiftState) {
    if (key == VK_LEFT || key == VK_RIGHT) return;
    Lookup();
    if (grid_->SizeWhileTyping().Width) grid_->AutoSizeCol(grid_->Col());
    if (grid_->SizeWhileTyping().Height && grid_->WordWrap()) {
        grid_->AutoSizeRow(grid_->Row());
        if (grid_->OnEndRowSize) grid_->OnEndRowSize(grid_, grid_->Row());
    }
}

void TExtInplaceEdit::keyReleaseEvent(QKeyEvent* event) {
    GuardEvent("grid editor key", [&] {
        if (!isVisible()) return;
        const int key = VirtualKeyOf(event->key());
        KeyUpStep(key, ShiftOf(event->modifiers()));
        // Completion and sizing can run grid handlers that close the editor, so the visibility is
        // tested a second time before the caret is used.
        if (!isVisible()) return;
        const int caret = textCursor().position();
        if (caret > 0) {
            QTextCursor c = textCursor();
            // The hook gets the position of the character just before the caret, measured with a
            // copy of the cursor. At the start of the text there is no such character and nothing
            // is reported.
            c.setPosition(caret - 1);
            const QRect r = cursorRect(c);
            grid_->CellPointHook(EditText(), {r.left(), r.top()});
        }
        const std::string text = EditText();
        // The row hook gets 1 as long as the text begins with "=", as in "=A1", and 0 otherwise;
        // focusOutEvent() sets it back to 0 when the edit ends.
        grid_->RowHook(!text.empty() && text[0] == '=' ? 1 : 0);
    });
}

// Completes the typed text from the grid's lookup items. The added part is selected so that the
// next character replaces it: if "Lo" becomes "London" with selStart 2, the four characters "ndon"
// are selected. An existing selection blocks the completion.
void TExtInplaceEdit::Lookup() {
    if (!lookup_ || SelLength() != 0) return;
    if (grid_->LookupItems().Count() == 0 || !grid_->Lookup()) return;
    const std::string text = EditText();
    const auto found = CompleteLookup(text, SelStart(), grid_->LookupItems(), grid_->LookupCaseSensitive());
    if (!found) return;
    SetEditText(found->text);
    SetSel(found->selStart, static_cast<int>(found->text.size()) - found->selStart);
}

void TExtInplaceEdit::focusInEvent(QFocusEvent* event) {
    TInplaceEdit::focusInEvent(event);
    GuardEvent("grid editor focus", [&] {
        // This runs after the base handler, so that the caret set here has the last word on the
        // selection.
        if (!grid_->Navigation().EditSelectAll) moveCursor(QTextCursor::End);
        if (grid_->EditorOpenedByClick) {
            const QPoint at = mapFromGlobal(QCursor::pos());
            // An editor opened by a click puts the caret under the mouse. The point is converted
            // to the viewport, whose coordinates cursorForPosition() expects and which the margins
            // shift against the widget.
            if (rect().contains(at)) setTextCursor(cursorForPosition(viewport()->mapFrom(this, at)));
            // The flag is used up even if the mouse is no longer over the editor; otherwise a
            // later opening by keyboard would be taken for a click.
            grid_->EditorOpenedByClick = false;
        }
    });
}

// Ends the edit when the focus leaves. The text is read before anything is reset, since both the
// history and the final hook need what the user typed. An early return ends only the guarded part;
// the text edit's own focus handling below it always runs.
void TExtInplaceEdit::focusOutEvent(QFocusEvent* event) {
    GuardEvent("grid editor focus", [&] {
        if (!LeavesControl(event)) return;
        // The base grid hid the editor on its own (the current cell moved): the edit is over.
        if (!isVisible() && grid_->UsesTextEditor()) grid_->HideInplaceEditor();
        TStringList& items = grid_->LookupItems();
        const std::string text = EditText();
        // Empty text and entries already in the list are not added, so the history grows only by
        // new values.
        if (grid_->LookupHistory() && !text.empty() && items.IndexOf(text) < 0) items.Add(text);
        grid_->RowHook(0);
        QWidget* to = QApplication::focusWidget();
        // Focus that went past the grid to some other widget leaves the grid in editing state, so
        // the edit is validated and closed here.
        if (to != grid_ && to != this && grid_->Editing()) {
            const auto restore = [&] {
                if (isVisible()) SetText(grid_->GetCurrentCellRaw());
            };
            try {
                grid_->ValidateEdit(text);
                restore();
            } catch (...) {
                // A validation that throws must not leave the editor open without focus. It is
                // closed first, and the exception then goes on to GuardEvent.
                grid_->HideInplaceEditor();
                throw;
            }
            grid_->HideInplaceEditor();
            grid_->SetEditing(false);
            grid_->SelectCell(grid_->Col(), grid_->Row());
        }
        // Reloading the cell's text is no edit, so it must not raise OnEditChange. A password is
        // left out because SetText() would put its plain text into the widget.
        const bool blocked = blockSignals(true);
        if (!password_) SetText(grid_->GetEditText(grid_->Col(), grid_->Row()));
        blockSignals(blocked);
        grid_->CellPointHook(text, {-1, -1});
        grid_->FireEditingDone();
    });
    QPlainTextEdit::focusOutEvent(event);
}

void TExtInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    TInplaceEdit::mouseDoubleClickEvent(event);
    GuardEvent("grid editor double click", [&] {
        if (grid_->OnDblClickCell) grid_->OnDblClickCell(grid_, grid_->Row(), grid_->Col());
    });
}

// A handler can forbid the copy, but it cannot release a password: neither the secret nor its mask
// goes to the clipboard.
void TExtInplaceEdit::Copy() {
    GuardEvent("grid editor copy", [&] {
        bool allow = true;
        if (grid_->OnClipboardCopy) grid_->OnClipboardCopy(grid_, allow);
        if (allow && !password_) copy();
    });
}

void TExtInplaceEdit::Cut() {
    GuardEvent("grid editor cut", [&] {
        bool allow = true;
        if (grid_->OnClipboardCut) grid_->OnClipboardCut(grid_, allow);
        if (!allow) return;
        // Cutting in a password editor deletes the selection without putting it on the clipboard.
        if (!password_) QApplication::clipboard()->setText(textCursor().selectedText());
        ReplaceSelection("");
    });
}

// Builds the complete future text first and tests that, so a paste is taken whole or not at all. A
// handler may change the pasted text or forbid the paste before the editor is touched.
void TExtInplaceEdit::Paste() {
    GuardEvent("grid editor paste", [&] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasText()) return;
        std::string pasted = FromQString(data->text());
        bool allow = true;
        if (grid_->OnClipboardBeforePasteCell)
            grid_->OnClipboardBeforePasteCell(grid_, grid_->CurrentRealCol(), grid_->Row(), pasted, allow);
        if (!allow || (LengthLimit > 0 && static_cast<int>(pasted.size()) > LengthLimit)) return;
        std::string text = EditText();
        const int start = std::min<int>(SelStart(), static_cast<int>(text.size()));
        const int length = SelLength();
        text.replace(start, length, pasted);
        // The first length test saw only the pasted part; this one sees the result. With a limit
        // of 10 and 8 characters of which 2 are selected, pasting 4 gives 10 and passes, pasting 5
        // gives 11 and is refused.
        if (LengthLimit > 0 && static_cast<int>(text.size()) > LengthLimit) return;
        if (grid_->OnClipboardPaste) grid_->OnClipboardPaste(grid_, allow);
        if (!allow) return;
        // The types are applied to the resulting text and not only to the pasted part, because a
        // harmless piece can make an invalid number in its new place. The number types refuse the
        // paste, the case types convert the text.
        switch (grid_->ActiveEditorType()) {
        case TEditorType::edNumeric:
        case TEditorType::edPositiveNumeric:
            if (NumberTextKind(text) != 0) return;
            break;
        case TEditorType::edFloat:
            if (NumberTextKind(text) != 0 && NumberTextKind(text) != 1) return;
            break;
        case TEditorType::edMixedCase: text = ProperCaseName(text); break;
        case TEditorType::edLowerCase: text = LowerCase1252(text); break;
        case TEditorType::edUpperCase: text = UpperCase1252(text); break;
        default: break;
        }
        SetEditText(text);
        // Text pasted over a selection stays selected; otherwise the caret goes behind the pasted
        // text.
        if (length > 0)
            SetSel(start, static_cast<int>(pasted.size()));
        else
            SetSel(start + static_cast<int>(pasted.size()), 0);
    });
}

void TExtInplaceEdit::insertFromMimeData(const QMimeData* source) {
    // Pasting by other ways than the shortcut, such as the context menu, arrives here with the
    // clipboard's data and is sent through the same checks. Data from elsewhere, such as a drop,
    // goes to the base class.
    if (source && source == QApplication::clipboard()->mimeData()) return Paste();
    TInplaceEdit::insertFromMimeData(source);
}

QMimeData* TExtInplaceEdit::createMimeDataFromSelection() const {
    // An empty object is returned, not null, so that a drag or copy from a password editor carries
    // nothing.
    if (password_) return new QMimeData;
    return TInplaceEdit::createMimeDataFromSelection();
}

// ---- TGridCheckBox ----

void TGridCheckBox::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid check box key", [&] {
        int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        if (key == VK_SPACE) {
            toggle();
            return;
        }
        // Keys outside this list stay with the check box. The listed ones close the editor and
        // return the focus to the grid before anything moves.
        const bool leaving = key == VK_RETURN || key == VK_ESCAPE || key == VK_PRIOR || key == VK_NEXT ||
                             key == VK_END || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
        if (!leaving) return QCheckBox::keyPressEvent(event);
        if (key == VK_ESCAPE) setText(ToQString(grid_->GetCurrentCellRaw()));
        grid_->HideInplaceEditor();
        grid_->setFocus(Qt::OtherFocusReason);
        // Enter goes on to the next cell, and Up and Down are replayed in the grid to change the
        // row. The other leaving keys only close the editor.
        if (key == VK_RETURN) grid_->AdvanceAfterEdit(grid_->Col(), grid_->Row(), false, true, false, false);
        if (key == VK_UP || key == VK_DOWN) grid_->KeyDown(key, shift);
    });
}

void TGridCheckBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) toggle();
    QCheckBox::mousePressEvent(event);
}

// ---- TGridSpin ----

TGridSpin::TGridSpin(TExtStringGrid* grid) : TGridControl(grid) {
    model().MinValue = 0;
    model().MaxValue = 100;
    model().Increment = 1;
}

// Raises the event that belongs to the current spin type, each with a value of its own kind. It is
// called after the base class has stepped, so the handlers get the new value.
void TGridSpin::SpinNotify(bool up) {
    const int col = grid_->CurrentRealCol(), row = grid_->Row();
    switch (SpinType()) {
    case TEsgSpinType::sptNormal:
        if (grid_->OnSpinClick) grid_->OnSpinClick(grid_, col, row, Value(), up);
        break;
    case TEsgSpinType::sptFloat:
        if (grid_->OnFloatSpinClick) grid_->OnFloatSpinClick(grid_, col, row, FloatValue(), up);
        break;
    case TEsgSpinType::sptDate:
        if (grid_->OnDateSpinClick) grid_->OnDateSpinClick(grid_, col, row, DateValue(), up);
        break;
    case TEsgSpinType::sptTime:
        if (grid_->OnTimeSpinClick) grid_->OnTimeSpinClick(grid_, col, row, TimeValue(), up);
        break;
    }
}

void TGridSpin::StepUp() {
    TEsgSpinEdit::StepUp();
    SpinNotify(true);
}

void TGridSpin::StepDown() {
    TEsgSpinEdit::StepDown();
    SpinNotify(false);
}

void TGridSpin::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid spin key", [&] {
        const int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        // PgUp and PgDn step by the increment, Home goes to the maximum and End to the minimum. A
        // step that would pass a limit is not shortened: at 95 with increment 10 and maximum 100,
        // PgUp changes nothing. The date and time types keep their value.
        if (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END) {
            EsgSpinModel& m = model();
            if (SpinType() == TEsgSpinType::sptNormal) {
                const int64_t v = Value();
                if (key == VK_PRIOR && v + m.Increment <= m.MaxValue) setValue(v + m.Increment);
                if (key == VK_NEXT && v - m.Increment >= m.MinValue) setValue(v - m.Increment);
                if (key == VK_END) setValue(m.MinValue);
                if (key == VK_HOME) setValue(m.MaxValue);
            } else if (SpinType() == TEsgSpinType::sptFloat) {
                const double v = FloatValue();
                if (key == VK_PRIOR && v + m.IncrementFloat <= m.MaxFloatValue) setFloatValue(v + m.IncrementFloat);
                if (key == VK_NEXT && v - m.IncrementFloat >= m.MinFloatValue) setFloatValue(v - m.IncrementFloat);
                if (key == VK_END) setFloatValue(m.MinFloatValue);
                if (key == VK_HOME) setFloatValue(m.MaxFloatValue);
            }
            // The event is raised even when a limit kept the value as it was. PgUp and Home count
            // as upward.
            if (grid_->OnSpinClick)
                grid_->OnSpinClick(grid_, grid_->CurrentRealCol(), grid_->Row(), Value(),
                                   key == VK_PRIOR || key == VK_HOME);
            return;
        }
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN) {
            // All leaving keys except Esc store and validate the text; Esc only puts the cell's
            // text back.
            CommonKeyExit(
                grid_, key, shift, key != VK_ESCAPE, [&] { return FromQString(text()); },
                [&](const std::string& t) { setText(ToQString(t)); }, [&] { end(false); }, this);
            return;
        }
        const char ch = CharOf(event);
        if (ch == 9 || ch == 13) return;
        TEsgSpinEdit::keyPressEvent(event);
    });
}

// ---- TGridUniEdit ----

void TGridUniEdit::keyPressEvent(QKeyEvent* event) {
    // Follows the same order as CommonKeyExit(), but reads and writes UTF-16 through the grid's
    // wide cell calls, which the byte strings of that helper cannot carry.
    GuardEvent("grid wide edit key", [&] {
        const int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN) {
            const int col = grid_->CurrentRealCol(), row = grid_->Row();
            if (key == VK_ESCAPE) SetText(grid_->GetWideCell(col, row));
            if (key != VK_ESCAPE) {
                const std::u16string t = Text();
                grid_->SetWideCell(col, row, t);
                // On refusal the editor shows what the cell now holds and stays open with the
                // caret at the end.
                if (!grid_->ValidateEditWide(t)) {
                    SetText(grid_->GetWideCell(col, row));
                    end(false);
                    update();
                    return;
                }
                SetText(grid_->GetWideCell(col, row));
            }
            if (key == VK_TAB && ClaimsTab(grid_)) {
                grid_->HideInplaceEditor();
                grid_->setFocus(Qt::TabFocusReason);
                grid_->TabNavigate(shift & ssShift);
                return;
            }
            grid_->EditorKeyExit(key, shift);
            return;
        }
        const char ch = CharOf(event);
        if (ch == 9 || ch == 13) return;
        TEsgUniEdit::keyPressEvent(event);
    });
}

void TGridUniEdit::focusInEvent(QFocusEvent* event) {
    TEsgUniEdit::focusInEvent(event);
    // Moving the caret to the end drops any selection left by the base handler, so that typing
    // appends instead of replacing the text.
    if (!grid_->Navigation().EditSelectAll) end(false);
}

// ---- the combo editors ----

namespace {

// The keys that leave a combo: with the list style or an open list Tab, Enter, Esc, Left and
// Right, otherwise Tab, Enter, Esc, PgUp, PgDn, End, Up and Down; never Alt+Down.
bool ComboLeavingKey(int key, TShiftState shift, bool listOrOpen) {
    if (key == VK_DOWN && (shift & ssAlt)) return false;
    if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) return true;
    // Up and Down must stay with the combo here because they walk through its items; Left and
    // Right have no caret to move and can leave.
    if (listOrOpen) return key == VK_LEFT || key == VK_RIGHT;
    return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_UP || key == VK_DOWN;
}

// Completion of the combo's text from its items (the caret at the end of what was typed).
template <class Combo>
bool CompleteFromItems(Combo* combo, TExtStringGrid* grid) {
    QLineEdit* edit = combo->lineEdit();
    // A combo without an editable field has no line edit, and so nothing to complete.
    if (!edit) return false;
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i) items.push_back(FromQString(combo->itemText(i)));
    const std::string text = FromQString(edit->text());
    const int caret = edit->cursorPosition();
    const auto found = CompleteLookup(text, caret, items, grid->LookupCaseSensitive());
    if (!found) return false;
    // Selecting the completed item is not a choice made by the user, so its signals are held back.
    // The text is set after the index, because changing the index rewrites the edit field.
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentIndex(found->index);
    combo->blockSignals(blocked);
    edit->setText(ToQString(found->text));
    // selStart counts bytes of the std::string while the line edit counts QString characters. Both
    // parts are converted and measured, so that the selection stays right where the two lengths
    // differ.
    edit->setSelection(static_cast<int>(ToQString(found->text.substr(0, found->selStart)).size()),
                       static_cast<int>(ToQString(found->text.substr(found->selStart)).size()));
    return true;
}

template <class Combo>
void ComboHistory(Combo* combo, TExtStringGrid* grid) {
    const QString text = combo->currentText();
    // findText() compares exactly and with case by default, so "abc" and "ABC" become two entries.
    if (grid->LookupHistory() && !text.isEmpty() && combo->findText(text) < 0) combo->addItem(text);
}

}  // namespace

// Measures each item in the grid's font and lets ComboDropWidth() choose the list's width from the
// control's width, the item widths and the number of rows shown.
template <class Base>
void TGridComboControl<Base>::SizeDropDownWidth() {
    const QFontMetrics fm(this->grid_->Font().ToQFont());
    std::vector<int> widths;
    widths.reserve(static_cast<std::size_t>(this->count()));
    for (int i = 0; i < this->count(); ++i) widths.push_back(fm.horizontalAdvance(this->itemText(i)));
    this->setDropWidth(ComboDropWidth(this->width(), widths, this->DropDownCount()));
}

// The first part of both combos' key handling. False means the key was no leaving key and has
// already been given to the combo, so the caller must stop. True means the caller still has to
// close the editor; for Esc the restored text is then already in place.
template <class Base>
bool TGridComboControl<Base>::LeavingKeyStart(QKeyEvent* event, int key, TShiftState shift,
                                              const std::string& restored) {
    lookup_ = key != VK_BACK && key != VK_DELETE;
    const bool listOrOpen = this->Style() == TComboBoxStyle::csDropDownList || this->droppedDown();
    if (!ComboLeavingKey(key, shift, listOrOpen)) {
        if (key != VK_RETURN && key != VK_TAB) Base::keyPressEvent(event);
        return false;
    }
    if (key == VK_RETURN && OnReturnKey) {
        char ch = 13;
        OnReturnKey(this, ch);
    }
    if (key == VK_ESCAPE) {
        const QString text = ToQString(restored);
        if (this->isEditable()) this->setEditText(text);
        const int index = this->findText(text);
        // The text may not be among the items. The index is then left alone, and an editable combo
        // keeps the text set above.
        if (index >= 0) this->setCurrentIndex(index);
    }
    ComboHistory(this, this->grid_);
    return true;
}

template <class Base>
void TGridComboControl<Base>::keyReleaseEvent(QKeyEvent* event) {
    // Completion waits for the key release, when the typed character is in the text. The editor
    // may have closed on the key press, and a hidden combo must not be completed.
    GuardEvent("grid combo key", [&] {
        if (VirtualKeyOf(event->key()) != VK_RETURN) Base::keyReleaseEvent(event);
        if (this->isVisible()) Lookup();
    });
}

template <class Base>
void TGridComboControl<Base>::focusInEvent(QFocusEvent* event) {
    Base::focusInEvent(event);
    GuardEvent("grid combo focus", [&] {
        TExtStringGrid* grid = this->grid_;
        if (!grid->EditorOpenedByClick) return;
        QLineEdit* edit = this->lineEdit();
        const QPoint at = this->mapFromGlobal(QCursor::pos());
        if (edit && this->rect().contains(at)) {
            // Any selection is dropped first and the caret goes under the mouse, as in the text
            // editor. The flag below is cleared in every case so that it serves one opening only.
            edit->deselect();
            edit->setCursorPosition(edit->cursorPositionAt(edit->mapFrom(this, at)));
        }
        grid->EditorOpenedByClick = false;
    });
}

template <class Base>
void TGridComboControl<Base>::focusOutEvent(QFocusEvent* event) {
    // The text is remembered while the combo still shows it, before the base handler acts on the
    // lost focus.
    if (LeavesControl(event) && this->isVisible())
        GuardEvent("grid combo exit", [&] { ComboHistory(this, this->grid_); });
    TGridControl<Base>::focusOutEvent(event);
}

template <class Base>
void TGridComboControl<Base>::wheelEvent(QWheelEvent* event) {
    GuardEvent("grid combo wheel", [&] {
        const int y = event->angleDelta().y();
        if (y == 0) return;
        const int index = this->currentIndex();
        // Each wheel event moves one item, whatever its angle, and stops at the ends of the list.
        // The combo's own signals are blocked, and the grid is told once through ComboChanged()
        // below.
        const bool blocked = this->blockSignals(true);
        if (y < 0 && index < this->count() - 1) this->setCurrentIndex(index + 1);
        if (y > 0 && index > 0) this->setCurrentIndex(index - 1);
        this->blockSignals(blocked);
        const int now = this->currentIndex();
        const std::string text = now >= 0 ? FromQString(this->itemText(now)) : std::string();
        // The item data holds the object as an untyped pointer. Without a current item the grid
        // gets index -1, an empty text and a null object.
        TObject* object = now >= 0 ? static_cast<TObject*>(this->itemData(now).template value<void*>()) : nullptr;
        this->grid_->ComboChanged(now, text, object);
    });
    // Accepting the event keeps it from reaching the grid behind, which would scroll away under
    // the open editor.
    event->accept();
}

template <class Base>
void TGridComboControl<Base>::hidePopup() {
    // The state has to be read before the base class closes the list. Qt may also call this with
    // the list already closed, and the grid must hear only of a real close.
    const bool closing = this->droppedDown();
    Base::hidePopup();
    if (closing && this->isVisible()) GuardEvent("grid combo close-up", [&] { this->grid_->ComboClosedUp(); });
}

// The member templates are defined in this source file, so other units can link only the combos
// instantiated here.
template class TGridComboControl<TESGComboBox>;
template class TGridComboControl<TESGUniComboBox>;

// The combo's own items are tried first; the grid's lookup list serves only when none of them
// completes the text.
void TGridCombo::Lookup() {
    if (!lookup_ || !grid_->Lookup() || !lineEdit()) return;
    if (CompleteFromItems(this, grid_)) return;
    const std::string text = FromQString(lineEdit()->text());
    const auto found =
        CompleteLookup(text, lineEdit()->cursorPosition(), grid_->LookupItems(), grid_->LookupCaseSensitive());
    if (!found) return;
    lineEdit()->setText(ToQString(found->text));
    lineEdit()->setSelection(found->selStart, static_cast<int>(found->text.size()) - found->selStart);
}

void TGridCombo::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid combo key", [&] {
        int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        const bool listOrOpen = Style() == TComboBoxStyle::csDropDownList || droppedDown();
        if (key == VK_TAB || key == VK_RETURN || key == VK_UP || key == VK_DOWN) {
            // The validation comes before the history and the leaving.
            if (ComboLeavingKey(key, shift, listOrOpen)) {
                // Only a key that really leaves is validated: with the list style or an open list,
                // Up and Down still walk the items and store nothing.
                const std::string t = Text();
                grid_->SetCurrentCellRaw(t);
                if (!grid_->ValidateEdit(t)) {
                    SetText(grid_->GetCurrentCellRaw());
                    if (lineEdit()) lineEdit()->end(false);
                    update();
                    return;
                }
                SetText(grid_->GetCurrentCellRaw());
            }
        }
        // By now the combo shows the accepted text, so that is what the history takes up. Esc
        // skipped the validation and is restored in this call.
        if (!LeavingKeyStart(event, key, shift, grid_->GetCurrentCellRaw())) return;
        if (key == VK_TAB && ClaimsTab(grid_)) {
            grid_->HideInplaceEditor();
            grid_->setFocus(Qt::TabFocusReason);
            grid_->TabNavigate(shift & ssShift);
            return;
        }
        // With the list style or an open list the popup is closed before the editor. Left and
        // Right are replayed in the grid, and the key is then cleared so that EditorKeyExit() does
        // not move a second time.
        if (listOrOpen) {
            hidePopup();
            grid_->HideInplaceEditor();
            if (key == VK_LEFT || key == VK_RIGHT) {
                int k = key;
                grid_->KeyDown(k, shift);
            }
            if (key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP || key == VK_RIGHT ||
                key == VK_DOWN)
                key = 0;
        } else if (key == VK_LEFT || key == VK_RIGHT) {
            key = 0;
        }
        grid_->EditorKeyExit(key, shift);
    });
}

void TGridUniCombo::Lookup() {
    if (lookup_ && grid_->Lookup()) CompleteFromItems(this, grid_);
}

void TGridUniCombo::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid wide combo key", [&] {
        const int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        const std::u16string wide = grid_->GetWideCell(grid_->CurrentRealCol(), grid_->Row());
        if (!LeavingKeyStart(event, key, shift, FromQString(QString::fromStdU16String(wide)))) return;
        // The wide text itself is set again, since the string passed to LeavingKeyStart() went
        // through a byte conversion that may not carry every character.
        if (key == VK_ESCAPE) SetText(wide);
        if (key != VK_TAB && key != VK_RETURN && key != VK_UP && key != VK_DOWN) hidePopup();
        grid_->EditorKeyExit(key, shift);
    });
}

// ---- TGridDatePicker ----

TGridDatePicker::TGridDatePicker(TExtStringGrid* grid) : TGridControl(grid) {
    // Drawn without the three-dimensional border, flat in its cell.
    setFrame(false);
    setCalendarPopup(true);
    SetTimeKind(false);
    // The check box is a child that exists from the start but stays hidden and ticked, so the
    // other methods can use it without a null test.
    check_ = new QCheckBox(this);
    check_->setChecked(true);
    check_->hide();
}

void TGridDatePicker::SetShowCheckbox(bool value) {
    showCheckbox_ = value;
    check_->setVisible(value);
    // Hiding the box ticks it again, so that an old unticked state does not come back when it is
    // shown later.
    if (!value) check_->setChecked(true);
}

// Without a visible check box the date always counts as set.
bool TGridDatePicker::Checked() const { return !showCheckbox_ || check_->isChecked(); }

void TGridDatePicker::SetChecked(bool value) { check_->setChecked(value); }

void TGridDatePicker::SetUpDown(bool value) {
    setCalendarPopup(!value);
    setButtonSymbols(value ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
}

void TGridDatePicker::SetTimeKind(bool value) {
    timeKind_ = value;
    setDisplayFormat(value ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd.MM.yyyy"));
}

// Gives the date as whole days plus the time as a fraction of a day, in whole seconds. 18:00:00 is
// 64800 / 86400 = 0.75; an editor of the time kind returns only this fraction.
double TGridDatePicker::DateValue() const {
    const QDateTime dt = dateTime();
    const QDate d = dt.date();
    const long days = platform::DaysFromCivil(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    const QTime t = dt.time();
    const double fraction = (t.hour() * 3600.0 + t.minute() * 60.0 + t.second()) / 86400.0;
    return timeKind_ ? fraction : static_cast<double>(days) + fraction;
}

// The reverse of DateValue(). Taking the floor keeps the fraction from 0 up to 1 for negative
// values too: -1.25 splits into day -2 and 0.75, which DateValue() adds up to -1.25 again.
void TGridDatePicker::SetDateValue(double value) {
    const double whole = std::floor(value);
    int y = 1899;
    unsigned m = 12, d = 30;
    platform::CivilFromDays(static_cast<long>(whole), y, m, d);
    // Rounding to the nearest second removes the small errors of binary fractions, where cutting
    // off could lose a second. The remainder keeps the result within 0 to 86399.
    const int secs = static_cast<int>(std::lround((value - whole) * 86400.0)) % 86400;
    // The time kind shows no date, so today's date only fills the date part.
    setDateTime(QDateTime(timeKind_ ? QDate::currentDate() : QDate(y, static_cast<int>(m), static_cast<int>(d)),
                          QTime(0, 0).addSecs(secs)));
}

// Follows the calendar popup's show and hide events to keep droppedDown_ current. The events are
// only observed; the base class still gets them.
bool TGridDatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedPopup_) {
        if (event->type() == QEvent::Show) droppedDown_ = true;
        if (event->type() == QEvent::Hide) droppedDown_ = false;
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void TGridDatePicker::resizeEvent(QResizeEvent* event) {
    QDateTimeEdit::resizeEvent(event);
    check_->setGeometry(2, 0, 16, height());
}

void TGridDatePicker::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid date key", [&] {
        // The filter is installed at the first key press that finds a calendar. watchedPopup_
        // keeps it from being installed again at each key.
        if (calendarPopup() && calendarWidget() && !watchedPopup_) {
            watchedPopup_ = calendarWidget()->window();
            watchedPopup_->installEventFilter(this);
        }
        const int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        // Up and Down are not in this list because the date editor uses them to step the part
        // under the caret.
        const bool leaving = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_PRIOR ||
                             key == VK_NEXT || key == VK_END;
        if (!leaving) return QDateTimeEdit::keyPressEvent(event);
        if (key == VK_ESCAPE) {
            const std::string text = grid_->GetCurrentCellRaw();
            double v = 0;
            // The cell's text is read as a time or a date according to the editor's kind; text
            // that cannot be read as such gives the current date and time.
            const bool ok = timeKind_ ? ParseTime(text, v) : ParseShortDate(text, v);
            SetDateValue(ok ? v : platform::LocalNowDateTime());
        }
        if (key == VK_TAB && ClaimsTab(grid_)) {
            grid_->HideInplaceEditor();
            grid_->setFocus(Qt::TabFocusReason);
            grid_->TabNavigate(shift & ssShift);
            return;
        }
        // While the calendar is open these keys belong to it, so the edit does not end.
        if (!droppedDown_) grid_->EditorKeyExit(key, shift);
    });
}

// ---- the edit-with-button editors ----

TGridEditBtn::TGridEditBtn(TExtStringGrid* grid) : TGridControl(grid) {
    // The button hands the current text to the grid's EllipsClick() and shows what comes back,
    // selected so that typing replaces it.
    OnClickBtn = [this](QObject*) {
        SetText(grid_->EllipsClick(Text()));
        selectAll();
        update();
    };
}

bool TGridEditBtn::FilterChar(char ch) {
    const std::string text = Text();
    // Without a selection the caret is the place of insertion, and the length 0 tells the filter
    // that nothing will be replaced.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (grid_->ActiveEditorType()) {
    case TEditorType::edNumericEditBtn: return Passes(NumericCharFilter(c, text, start, length));
    case TEditorType::edFloatEditBtn: return Passes(FloatCharFilter(c, text, start, length));
    default: return true;
    }
}

void TGridEditBtn::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid edit button key", [&] {
        int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        // With Ctrl held these keys do not leave but go on to the edit itself.
        const bool leaving = !(shift & ssCtrl) && (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE ||
                                                   key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN);
        if (leaving) {
            if (OnKeyDown) {
                Qt::KeyboardModifiers mods = event->modifiers();
                OnKeyDown(this, key, mods);
            }
            // Esc, PgUp and PgDn leave without storing or validating the text here; only Tab,
            // Enter, Up and Down do that.
            CommonKeyExit(
                grid_, key, shift, key == VK_TAB || key == VK_RETURN || key == VK_UP || key == VK_DOWN,
                [&] { return Text(); }, [&](const std::string& t) { SetText(t); }, [&] { end(false); }, this);
            return;
        }
        const char ch = CharOf(event);
        if (ch == 13) return;
        // Keys without a character and combinations with Ctrl or Alt are commands, not input, so
        // the filter does not see them.
        if (ch != 0 && !(shift & (ssCtrl | ssAlt)) && !FilterChar(ch)) return;
        TEsgEditBtn::keyPressEvent(event);
    });
}

void TGridUnitEditBtn::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid unit editor key", [&] {
        const int key = VirtualKeyOf(event->key());
        const TShiftState shift = ShiftOf(event->modifiers());
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_PRIOR || key == VK_NEXT ||
            key == VK_UP || key == VK_DOWN) {
            // The cell keeps number and unit as one text. Reading joins them, so "12" with the
            // unit "kg" is validated as "12kg"; writing splits the cell's text and sets both
            // parts, so that the unit follows a restored or corrected cell.
            CommonKeyExit(
                grid_, key, shift, key == VK_TAB || key == VK_RETURN || key == VK_UP || key == VK_DOWN,
                [&] { return Text() + UnitID(); },
                [&](const std::string& t) {
                    const UnitText split = SplitUnitText(t);
                    SetText(split.number);
                    setUnitID(split.unit);
                },
                [&] { end(false); }, this);
            return;
        }
        const char ch = CharOf(event);
        if (ch == 9 || ch == 13) return;
        TEsgUnitEditBtn::keyPressEvent(event);
    });
}

// ---- TGridButton ----

void TGridButton::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid button key", [&] {
        if (VirtualKeyOf(event->key()) != VK_ESCAPE) return QPushButton::keyPressEvent(event);
        // The button is hidden and the editing state ended before Esc goes to the grid, so the
        // grid handles the key as if it had been pressed there with no editor open.
        hide();
        setEnabled(false);
        grid_->SetEditing(false);
        grid_->setFocus(Qt::OtherFocusReason);
        grid_->RestoreEditText();
        grid_->HideInplaceEditor();
        int key = VK_ESCAPE;
        grid_->KeyDown(key, 0);
    });
}

void TGridButton::keyReleaseEvent(QKeyEvent* event) {
    GuardEvent("grid button key", [&] {
        int key = VirtualKeyOf(event->key());
        if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
            // The grid did not see the press of this arrow, so it gets both the key down and the
            // key up. Each call has its own variable because KeyDown() takes the key by reference
            // and may change it.
            int down = key;
            grid_->HideInplaceEditor();
            hide();
            setEnabled(false);
            grid_->SetEditing(false);
            grid_->setFocus(Qt::OtherFocusReason);
            grid_->KeyDown(down, 0);
            grid_->KeyUp(key, 0);
            return;
        }
        if (key == VK_SPACE) {
            // Space works like a click: the caption goes to the grid's EllipsClick() and its
            // result becomes the new caption. The focus is taken back in case the handler moved
            // it.
            setText(ToQString(grid_->EllipsClick(FromQString(text()))));
            setFocus(Qt::OtherFocusReason);
            update();
            return;
        }
        QPushButton::keyReleaseEvent(event);
    });
}

void TGridButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        GuardEvent("grid button click", [&] { setText(ToQString(grid_->EllipsClick(FromQString(text())))); });
    QPushButton::mouseReleaseEvent(event);
}

// ---- TExtRichEdit ----

TExtRichEdit::TExtRichEdit(TExtStringGrid* grid, bool measuring)
    : QTextEdit(grid->viewport()), grid_(grid), measuring_(measuring) {
    setAcceptRichText(true);
    // The size signal comes from the layout of the present document and drives RequestResize().
    // Fractions are rounded up, so that the last pixel of text is not cut off.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                GuardEvent("grid rich editor size", [&] {
                    RequestResize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
                });
            });
}

// Records the size the text needs and, in a visible editor, raises the row to it. An instance made
// for measuring stops after the recording, so it never changes the grid.
void TExtRichEdit::RequestResize(int needWidth, int height) {
    reqWidth_ = needWidth;
    reqHeight_ = height;
    if (measuring_) return;
    if (!isVisible() || NoResize || !grid_->SizeWhileTyping().Height || !grid_->HasCurrentCell()) return;
    const int row = grid_->Row();
    const TRect cell = grid_->CellRect(grid_->Col(), row);
    // The row only grows, and only while the text still ends inside the client area. A row of 20
    // that needs 36, with its top at 100 in a client height of 300, gets an editor of 40 and a row
    // height of 41.
    if (grid_->RowHeights(row) < height && cell.Top + height < grid_->ClientHeight()) {
        resize(width(), height + 4);
        grid_->SetRowHeights(row, height + 5);
        if (grid_->OnEndRowSize) grid_->OnEndRowSize(grid_, row);
    }
}

bool TExtRichEdit::focusNextPrevChild(bool next) {
    if (ClaimsTab(grid_)) return false;
    return QTextEdit::focusNextPrevChild(next);
}

void TExtRichEdit::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid rich editor key", [&] {
        int key = VirtualKeyOf(event->key());
        // Where cells can have several lines, Up and Down must move the caret; only in a grid
        // without wrapping and multi-line cells do they change the row.
        if ((key == VK_UP || key == VK_DOWN) && !grid_->WordWrap() && !grid_->Multilinecells()) {
            grid_->HideInplaceEditor();
            grid_->setFocus(Qt::OtherFocusReason);
            grid_->KeyDown(key, ShiftOf(event->modifiers()));
            return;
        }
        // Enter with Shift or Ctrl is no leaving key and goes on to the text edit, which breaks
        // the line. Esc loads the cell's rich text again before it leaves, so the changes are
        // dropped.
        if (key == VK_ESCAPE || (key == VK_RETURN && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))) {
            if (key == VK_ESCAPE) grid_->LoadRichTextIntoEdit(grid_->CurrentRealCol(), grid_->Row(), this);
            grid_->EditorKeyExit(key, ShiftOf(event->modifiers()));
            return;
        }
        QTextEdit::keyPressEvent(event);
    });
}

void TExtRichEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    if (measuring_ || !LeavesControl(event) || !isVisible()) return;
    // Only focus that returns to the grid closes the editor. When it goes to another widget, such
    // as a tool bar that formats the text, the edit stays open.
    if (QApplication::focusWidget() == grid_ || QApplication::focusWidget() == grid_->viewport())
        GuardEvent("grid rich editor exit", [&] { grid_->HideInplaceEditor(); });
}

// ---- the form-control editors ----

template <class Base>
void TFormControlEditor<Base>::DoExit() {
    // OnDone may hide the control or move the focus, which leads back here through
    // focusOutEvent(); the flag lets the edit finish only once. The scope guard clears it even if
    // OnDone throws.
    if (exiting_ || !this->isVisible()) return;
    exiting_ = true;
    const auto done = qScopeGuard([this] { exiting_ = false; });
    if (OnDone) OnDone();
}

template <class Base>
void TFormControlEditor<Base>::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid form control key", [&] {
        const int key = VirtualKeyOf(event->key());
        if (key != VK_RETURN && key != VK_TAB) return Base::keyPressEvent(event);
        // The cell and the control's id are taken before DoExit(), because OnDone may close the
        // control or change the current cell.
        const TPoint cell{grid_->Col(), grid_->Row()};
        const std::string id = FromQString(this->property("controlID").toString());
        DoExit();
        grid_->setFocus(Qt::OtherFocusReason);
        if (key == VK_RETURN) return;
        // Enter stops after finishing the edit, Tab also moves. With AdvanceAuto it goes on to
        // another cell, otherwise the grid gets the cell and the id of the control just left to
        // find where the focus goes.
        if (grid_->Navigation().AdvanceAuto)
            grid_->AdvanceAfterEdit(cell.X, cell.Y, false, true, false, true);
        else
            grid_->FocusCellControl(cell.X, cell.Y, id);
    });
}

template <class Base>
void TFormControlEditor<Base>::focusOutEvent(QFocusEvent* event) {
    Base::focusOutEvent(event);
    if (LeavesControl(event)) GuardEvent("grid form control exit", [&] { DoExit(); });
}

template class TFormControlEditor<QLineEdit>;
template class TFormControlEditor<TESGComboBox>;

// ---- TGridTransEdit ----

TGridTransEdit::TGridTransEdit(TExtStringGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) { hide(); }

// Returns true when the edit is over, false when the value was refused and the editor is open
// again. Hiding or moving the focus in here can raise focusOutEvent(), which calls this again; the
// nested call returns at once.
bool TGridTransEdit::EndEdit() {
    if (ending_) return true;
    ending_ = true;
    const auto done = qScopeGuard([this] { ending_ = false; });
    if (!grid_) {
        hide();
        return true;
    }
    bool valid = true;
    std::string value = FromQString(text());
    // The handler gets the text in a local variable, and that variable is what is stored below.
    // Without a handler every text is valid.
    if (grid_->OnCellValidate) grid_->OnCellValidate(grid_, Col, Row, value, valid);
    if (valid) {
        // OnEditingDone runs before the text is stored, so a handler that reads the cell still
        // finds the old text.
        if (grid_->OnEditingDone) grid_->OnEditingDone(grid_);
        grid_->SetCellText(Col, Row, value);
        hide();
        return true;
    }
    // After a refusal the focus may already be elsewhere, so the cell is focused again and the
    // editor shown with the focus. Col is a real column while FocusCell() takes a displayed one.
    grid_->FocusCell(grid_->RealToDisplayCol(Col), Row, true);
    show();
    setFocus(Qt::OtherFocusReason);
    return false;
}

void TGridTransEdit::keyPressEvent(QKeyEvent* event) {
    GuardEvent("grid edit key", [&] {
        // Enter is swallowed: it neither ends the edit here nor reaches the line edit, which would
        // signal returnPressed.
        if (VirtualKeyOf(event->key()) == VK_RETURN) return;
        QLineEdit::keyPressEvent(event);
    });
}

void TGridTransEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // An editor that EndEdit() has already hidden is not ended again when the focus moves on.
    if (LeavesControl(event) && isVisible()) GuardEvent("grid edit exit", [&] { EndEdit(); });
}

}  // namespace components

#include "moc_ExtGrid_Editors.cpp"
