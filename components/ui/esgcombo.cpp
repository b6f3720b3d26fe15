/*
 * Gives any QComboBox a flat look through free functions that work on a combo and its
 * FlatComboState, and adds the event callbacks of TESGCustomCombo. The TFlatCombo template calls
 * these functions from its constructor, setters and event handlers, so the state must be changed
 * before the matching function runs. Painting goes from back to front: background, drop button,
 * text of a list-only combo, then the frame. User actions reach OnClick, OnChange and OnKeyPress
 * inside GuardEvent.
 */
#include "esgcombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include "canvas.h"
#include "draw_edge.h"
#include "qt_colour.h"

namespace components {

namespace flat_combo {

namespace {

// ParentColor needs a parent widget to take the colour from; a combo without one falls back to its
// own Color.
QColor ControlColour(const QComboBox* combo, const FlatComboState& state) {
    if (state.ParentColor && combo->parentWidget()) return combo->parentWidget()->palette().color(QPalette::Window);
    return ToQColor(state.Color);
}

QColor ParentColour(const QComboBox* combo) {
    return combo->parentWidget() ? combo->parentWidget()->palette().color(QPalette::Window) : ToQColor(clBtnFace);
}

bool HasButton(const FlatComboState& state) { return state.Style != TComboBoxStyle::csSimple; }

// Paints a one-pixel ring just inside r and shrinks r by that pixel, so repeated calls nest. Right
// and Bottom are exclusive: {0, 0, 100, 20} paints columns 0 and 99 and leaves {1, 1, 99, 19}. An
// empty rectangle is neither painted nor changed.
void FrameIn(QPainter& painter, TRect& r, const QColor& colour) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    painter.fillRect(QRect(r.Left, r.Top, r.Width(), 1), colour);
    painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), colour);
    painter.fillRect(QRect(r.Left, r.Top, 1, r.Height()), colour);
    painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), colour);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
}

// The border and the drop button's edge over everything else.
void DrawFlatFrame(QPainter& painter, const QComboBox* combo, const FlatComboState& state) {
    const int w = combo->width(), h = combo->height();
    TRect r{0, 0, w, h};
    const bool focused = FocusedLook(combo, state);
    // With the focused look the second ring takes the button-face colour; otherwise the first two
    // rings take the parent's colour and merge with the surroundings.
    const QColor outer = focused ? ToQColor(clBtnFace) : ParentColour(combo);
    if (focused) DrawEdge(painter, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    else FrameIn(painter, r, outer);
    FrameIn(painter, r, outer);
    // The third ring is drawn on a copy, in the control's own colour, and separates the border
    // from the contents.
    TRect inner = r;
    FrameIn(painter, inner, ControlColour(combo, state));
    if (!HasButton(state)) return;
    const int bw = state.ButtonWidth;
    painter.save();
    // The inside of the button keeps its arrow.
    painter.setClipRegion(QRegion(0, 0, w, h) - QRegion(QRect(QPoint(w - bw + 4, 4), QPoint(w - 5, h - 5))));
    if (state.wideLook) {
        // Until the look is active, the edge of the wide combo's button is painted over with the
        // button-face colour. The clip region set above keeps this fill off the arrow.
        TRect b{w - bw - 2 + 2, 2, w - 2, h - 2};
        if (ActiveLook(combo, state)) {
            DrawEdge(painter, b, state.Etched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT | (state.dropped ? BF_FLAT : 0));
        } else {
            painter.fillRect(QRect(b.Left, b.Top + 1, b.Width() - 1, b.Height() - 2), ToQColor(clBtnFace));
        }
    } else {
        TRect b{w - bw - 4 + 2, 2, w - 2 + 1, h - 2 + 2};
        DrawEdge(painter, b, state.Etched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT);
    }
    painter.restore();
}

}  // namespace

// The hot state counts as focus here, but only with FocusBorder set; ActiveLook() is the same test
// without that switch.
bool FocusedLook(const QComboBox* combo, const FlatComboState& state) {
    return (state.hot || combo->hasFocus()) && state.FocusBorder;
}

bool ActiveLook(const QComboBox* combo, const FlatComboState& state) { return state.hot || combo->hasFocus(); }

void Init(QComboBox* combo, FlatComboState& state) {
    // The width follows the style's scroll bar, and a result outside the permitted range becomes
    // 18, the same range that setButtonWidth() enforces.
    state.ButtonWidth = DefaultComboButtonWidth(combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    if (!ComboButtonWidthAllowed(state.ButtonWidth)) state.ButtonWidth = 18;
    // Filled here so that EnabledChanged() has valid colours to restore even if the combo was
    // never disabled before.
    state.savedColor = state.Color;
    state.savedParentColor = state.ParentColor;
    combo->setMaxVisibleItems(8);
    combo->setFocusPolicy(Qt::StrongFocus);
    ApplyStyle(combo, state);
    ApplyColours(combo, state);
}

// Maps the style to Qt's editable flag: csDropDown and csSimple get a line edit, the other styles
// are list-only.
void ApplyStyle(QComboBox* combo, FlatComboState& state) {
    const bool editable = state.Style == TComboBoxStyle::csDropDown || state.Style == TComboBoxStyle::csSimple;
    if (combo->isEditable() != editable) combo->setEditable(editable);
    if (editable) {
        // The combo completes and keeps typed texts by its own rules, not Qt's.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->setFrame(false);
    }
    // Switching to editable creates a new line edit with neither this geometry nor these colours,
    // so both are applied after setEditable().
    PlaceEdit(combo, state);
    ApplyColours(combo, state);
}

void ApplyColours(QComboBox* combo, const FlatComboState& state) {
    QPalette pal = combo->palette();
    const QColor c = ControlColour(combo, state);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    combo->setPalette(pal);
    // The line edit is a child widget that paints itself, so it is given the same palette
    // explicitly.
    if (combo->lineEdit()) combo->lineEdit()->setPalette(pal);
    combo->update();
}

// QComboBox places its line edit itself, so this has to run again after each resize and show. With
// width 100 and ButtonWidth 18, right is 19 and the edit gets 78 pixels from x = 3. Very small
// combos give 0, not a negative size.
void PlaceEdit(QComboBox* combo, const FlatComboState& state) {
    if (!combo->lineEdit() || !state.Flat) return;
    const int right = HasButton(state) ? state.ButtonWidth + 1 : 3;
    combo->lineEdit()->setGeometry(3, 3, std::max(0, combo->width() - 3 - right), std::max(0, combo->height() - 6));
}

// Disabling stores both colour settings and switches to the parent's colour; enabling puts them
// back. The settings have to be saved before ParentColor is overwritten, or enabling would restore
// the disabled look.
void EnabledChanged(QComboBox* combo, FlatComboState& state) {
    if (!state.Flat) return;
    if (combo->isEnabled()) {
        state.ParentColor = state.savedParentColor;
        state.Color = state.savedColor;
    } else {
        state.savedParentColor = state.ParentColor;
        state.savedColor = state.Color;
        state.ParentColor = true;
    }
    ApplyColours(combo, state);
}

void InvalidateButton(QComboBox* combo, const FlatComboState& state) {
    combo->update(QRect(combo->width() - state.ButtonWidth, 0, state.ButtonWidth, combo->height()));
}

void ApplyDropWidth(QComboBox* combo, const FlatComboState& state) {
    // Zero and negative widths both lift the minimum, which also undoes an earlier positive
    // setting.
    combo->view()->setMinimumWidth(state.DropWidth > 0 ? state.DropWidth : 0);
}

// Holds onChange by reference, so a handler assigned after this call is still found, and the
// referenced object must live as long as the connection. The isModified() test lets only user
// edits through: text set by program clears that flag, and a choice from the list is reported
// through activated instead.
void NotifyTypedChanges(QComboBox* combo, const TNotifyEvent& onChange) {
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo, &onChange](const QString&) {
        if (!combo->lineEdit() || !combo->lineEdit()->isModified()) return;
        GuardEvent("combo change", [&] {
            if (onChange) onChange(combo);
        });
    });
}

void Paint(QComboBox* combo, const FlatComboState& state) {
    QPainter painter(combo);
    const int w = combo->width(), h = combo->height();
    const QColor colour = ControlColour(combo, state);
    painter.fillRect(QRect(0, 0, w, h), colour);
    if (HasButton(state)) {
        // The drop button: inside the border, 2 pixels left and 1 down of the button area.
        TRect b{w - state.ButtonWidth, 0, w, h};
        // With width 100, height 21 and ButtonWidth 18, {82, 0, 100, 21} becomes {80, 2, 98, 21}.
        b = {b.Left - 2, b.Top + 1 + 1, b.Right - 2, b.Bottom - 1 + 1};
        TCanvas canvas(&painter);
        canvas.DrawFrameControl(b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT |
                                                   (combo->isEnabled() ? 0 : DFCS_INACTIVE));
    }
    // An editable combo shows its text in the line edit, so drawing it here as well would double
    // it.
    if (!combo->isEditable()) {
        // The list-only combo shows its current item.
        const int right = HasButton(state) ? state.ButtonWidth + 4 : 3;
        const QRect text(3, 3, std::max(0, w - 3 - right), std::max(0, h - 6));
        // The highlight needs the focus and a closed list; while the list is down the text is
        // drawn in its normal colours.
        const bool selected = combo->hasFocus() && !state.dropped;
        if (selected) painter.fillRect(text, combo->palette().color(QPalette::Highlight));
        painter.setFont(combo->font());
        painter.setPen(combo->palette().color(combo->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                              selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         combo->currentText());
    }
    // Drawn last because its rings and button edge lie over the background and button already
    // painted.
    DrawFlatFrame(painter, combo, state);
}

}  // namespace flat_combo

// ---- TESGCustomCombo ---------------------------------------------------------------------------

TESGCustomCombo::TESGCustomCombo(QWidget* parent) : TFlatCombo<QComboBox>(parent) {
    // activated reports choices made by the user, not setCurrentIndex(). Both handlers share one
    // guard, so an exception in OnClick also skips OnChange.
    connect(this, &QComboBox::activated, this, [this](int) {
        GuardEvent("combo change", [&] {
            if (OnClick) OnClick(this);
            if (OnChange) OnChange(this);
        });
    });
    flat_combo::NotifyTypedChanges(this, OnChange);
}

// An editable combo takes any text. A list-only one needs an item equal in full, including case;
// without one findText() gives -1 and the selection is cleared. OnChange does not fire in either
// case.
void TESGCustomCombo::SetText(const std::string& text) {
    const QString t = ToQString(text);
    if (isEditable()) setEditText(t);
    else setCurrentIndex(findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TESGCustomCombo::keyPressEvent(QKeyEvent* event) {
    GuardEvent("combo key", [&] { keyPress(event); });
}

// Offers character keys to OnKeyPress before QComboBox sees them. A handler that sets the
// character to 0 swallows the key; otherwise the event goes on unchanged.
void TESGCustomCombo::keyPress(QKeyEvent* event) {
    const QString typed = event->text();
    // Keys without a single character of text, such as the arrows, bypass the handler.
    const bool character = typed.size() == 1 && (typed[0].unicode() >= 32 || event->key() == Qt::Key_Backspace ||
                                                 event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    if (character && OnKeyPress) {
        const std::string byte = FromQString(typed);
        char c = byte.empty() ? '\0' : byte[0];
        // Return and keypad Enter both reach the handler as '\r', whatever text the event carries.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) c = '\r';
        OnKeyPress(this, c);
        if (c == 0) return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace components
