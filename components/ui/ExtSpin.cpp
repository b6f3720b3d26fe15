/*
 * Gives an edit field a pair of arrow buttons that repeat while held. The click on release and
 * each timer tick both end in TExtSpinButton::route, which calls OnUpClick or OnDownClick. Errors
 * from these handlers are caught by GuardEvent, so they do not escape into Qt's event loop. In the
 * edit, key presses pass through the value model between pull and push, and only keys the model
 * has no part in reach QLineEdit. Text margins, button layout and label position are worked out
 * again when size, place or font changes.
 */
#include "ExtSpin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOption>

#include "../theme_binding.h"
#include "component_errors.h"
#include "qt_colour.h"

namespace components {

// Shared by all buttons. A new value takes effect at the next press or tick, when it is copied
// into the timer.
int TExtTimerSpeedButton::RepeatDelayMs = 400;
int TExtTimerSpeedButton::RepeatIntervalMs = 100;

// ---- TExtTimerSpeedButton --------------------------------------------------------------------

TExtTimerSpeedButton::TExtTimerSpeedButton(int kind, QWidget* parent) : QAbstractButton(parent), arrowKind(kind) {
    // A click must not take the focus from the edit the button belongs to.
    setFocusPolicy(Qt::NoFocus);
}

void TExtTimerSpeedButton::mousePressEvent(QMouseEvent* event) {
    QAbstractButton::mousePressEvent(event);
    if (allowTimer && event->button() == Qt::LeftButton) {
        // The timer is created at the first press and belongs to the button, which deletes it with
        // itself.
        if (!timer_) {
            timer_ = new QTimer(this);
            connect(timer_, &QTimer::timeout, this, [this] { tick(); });
        }
        // The long delay has to be set at each press, because tick leaves the timer at the short
        // interval.
        timer_->setInterval(RepeatDelayMs);
        timer_->start();
    }
    if (parentWidget()) parentWidget()->update();
}

// The base class emits the ordinary click on a release inside the button, in addition to the
// repeats. Held for 650 ms, the button repeats at about 400, 500 and 600 ms and clicks once more
// on release: four steps.
void TExtTimerSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event);
    if (timer_) timer_->stop();
    if (parentWidget()) parentWidget()->update();
}

void TExtTimerSpeedButton::tick() {
    timer_->setInterval(RepeatIntervalMs);
    // While the pointer is dragged off the button it is not down. The tick is skipped but the
    // timer keeps running, so repeating resumes when the pointer comes back.
    if (!isDown()) return;
    // An error of the click ends the repeat; it is reported, never raised out of the timer.
    if (!GuardEvent("spin button", [&] {
            if (onRepeat) onRepeat();
        }))
        timer_->stop();
}

void TExtTimerSpeedButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Kept for paintEvent, which gives a flat button its bevel while the pointer is over it.
    hot_ = true;
    update();
}

void TExtTimerSpeedButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hot_ = false;
    update();
}

void TExtTimerSpeedButton::paintEvent(QPaintEvent*) {
    // No visual-styles library here: the arrows are painted unthemed.
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    if (flat) option.features |= QStyleOptionButton::Flat;
    // A transparent button has no bevel at all; a flat one has it only while held or under the
    // pointer.
    if (!transparent && !(flat && !isDown() && !hot_))
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    // Pictures are used for the up and down kinds only; left and right use the style's arrow even
    // if a glyph is set.
    if (!glyph.isNull() && arrowKind >= 2) {
        // The clamp keeps the division below from meeting zero. A 60 pixel glyph of 3 pieces gives
        // pieces 20 wide, and a held button copies the one starting at x 40. A state whose piece
        // is not there falls back to the first.
        const int pieces = std::clamp(numGlyphs, 1, 4);
        const int w = glyph.width() / pieces;
        int piece = 0;
        if (!isEnabled() && pieces >= 2) piece = 1;
        else if (isDown() && pieces >= 3) piece = 2;
        const QImage picture = glyph.copy(piece * w, 0, w, glyph.height());
        const int shift = isDown() ? 1 : 0;
        painter.drawImage((width() - picture.width()) / 2 + shift, (height() - picture.height()) / 2 + shift, picture);
    } else {
        // The order must match the arrowKind values 0 to 3, which index this table.
        static const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight,
                                                          QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown};
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow moves one pixel right and down while held, as the picture does above.
        arrow.rect = rect().adjusted(2, 1, -2, -1).translated(isDown() ? 1 : 0, isDown() ? 1 : 0);
        style()->drawPrimitive(arrows[std::clamp(arrowKind, 0, 3)], &arrow, &painter, this);
    }
    if (focusMark) {
        painter.setPen(Qt::DotLine);
        // A one-pixel outline drawn by drawRect extends one pixel beyond the rectangle's width and
        // height, so 3 is taken off at the right and bottom to leave a margin of 2 on all sides.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// ---- TExtSpinButton --------------------------------------------------------------------------

TExtSpinButton::TExtSpinButton(QWidget* parent)
    : QWidget(parent), up_(new TExtTimerSpeedButton(2, this)), down_(new TExtTimerSpeedButton(3, this)), focused_(up_) {
    // By default the pair takes no focus, so key handling and the focus mark come into play only
    // after an owner sets another focus policy.
    setFocusPolicy(Qt::NoFocus);
    for (auto* b : {up_, down_}) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { GuardEvent("spin button", [&] { route(b); }); });
        connect(b, &QAbstractButton::pressed, this, [this, b] { pressed(b); });
        // Not guarded here, since tick already wraps onRepeat and needs the failure itself to stop
        // the timer.
        b->onRepeat = [this, b] { route(b); };
    }
    resize(15, 25);
}

// Handlers are optional; an unset one makes the click do nothing.
void TExtSpinButton::route(TExtTimerSpeedButton* button) {
    if (button == up_ && OnUpClick) OnUpClick();
    if (button == down_ && OnDownClick) OnDownClick();
}

// Runs on press, before any click or repeat. FocusControl has priority when set; the pair takes
// the focus itself only when there is none, and neither happens if the focus policy forbids it.
void TExtSpinButton::pressed(TExtTimerSpeedButton* button) {
    setFocusedButton(button);
    if (FocusControl && FocusControl->focusPolicy() != Qt::NoFocus && !FocusControl->hasFocus())
        FocusControl->setFocus(Qt::MouseFocusReason);
    else if (!FocusControl && focusPolicy() != Qt::NoFocus && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

// focused_ starts as the up button and is never null. The mark appears at once only if the pair
// has the focus; otherwise focusInEvent sets it later.
void TExtSpinButton::setFocusedButton(TExtTimerSpeedButton* button) {
    if (focusPolicy() == Qt::NoFocus || button == focused_) return;
    focused_->focusMark = false;
    focused_ = button;
    if (hasFocus()) {
        focused_->focusMark = true;
        update();
    }
}

void TExtSpinButton::keyPressEvent(QKeyEvent* event) {
    GuardEvent("spin button", [&] {
        switch (event->key()) {
            case Qt::Key_Space: route(focused_); break;
            // The arrow keys also make their button the focused one, so a following Space repeats
            // the same direction.
            case Qt::Key_Up: setFocusedButton(up_); route(up_); break;
            case Qt::Key_Down: setFocusedButton(down_); route(down_); break;
            default: QWidget::keyPressEvent(event); return;
        }
    });
}

void TExtSpinButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    focused_->focusMark = true;
    focused_->update();
}

void TExtSpinButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    focused_->focusMark = false;
    focused_->update();
}

void TExtSpinButton::setDirection(TSpinDirection direction) {
    if (direction == direction_) return;
    direction_ = direction;
    const bool horizontal = direction == TSpinDirection::spHorizontal;
    // Horizontally, the up button becomes the right arrow and the down button the left one; their
    // handlers stay the same.
    up_->arrowKind = horizontal ? 1 : 2;
    down_->arrowKind = horizontal ? 0 : 3;
    resize(horizontal ? 20 : 15, height());
    // Called directly because resize does nothing when the size is unchanged, and the buttons
    // would then keep the places of the old direction.
    layoutButtons();
    update();
}

void TExtSpinButton::setFlat(bool flat) {
    up_->flat = down_->flat = flat;
    update();
}

void TExtSpinButton::setTransparent(bool transparent) {
    up_->transparent = down_->transparent = transparent;
    update();
}

void TExtSpinButton::layoutButtons() {
    const SpinPairLayout l = LayoutSpinPair(direction_, width(), height());
    // The layout may settle on another width than the present one. Resizing leads back here
    // through resizeEvent, and the comparison ends that once the widths agree.
    if (l.width != width()) resize(l.width, height());
    up_->setGeometry(l.up.left, l.up.top, l.up.width, l.up.height);
    down_->setGeometry(l.down.left, l.down.top, l.down.width, l.down.height);
}

void TExtSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

// ---- TExtSpinEdit ----------------------------------------------------------------------------

TExtSpinEdit::TExtSpinEdit(QWidget* parent) : ExtSpinLineEdit(parent), label_(new AttachedLabel(this)) {
    // The label starts with the edit's own font; setLabelFont can change it later.
    label_->font = font();
    layoutSpin();
}

std::string TExtSpinEdit::hintText() const { return FromQString(toolTip()); }
void TExtSpinEdit::setHintText(const std::string& text) { setToolTip(ToQString(text)); }

void TExtSpinEdit::setLabelCaption(const std::string& caption) {
    // The label is placed again after each change of caption, position, margin or font, because
    // its place depends on them.
    label_->setCaption(caption, font());
    label_->place(true, false);
}
void TExtSpinEdit::setLabelPosition(TLabelPosition position) {
    label_->position = position;
    label_->place(true, false);
}
void TExtSpinEdit::setLabelMargin(int margin) {
    label_->margin = margin;
    label_->place(true, false);
}
void TExtSpinEdit::setLabelFont(const QFont& f) {
    label_->font = f;
    label_->place(true, false);
}

// pull comes first so that the model works on what has been typed so far; the setters then push to
// show the result.
int32_t TExtSpinEdit::HexValue() { pull(); return model_.hexValue(); }
void TExtSpinEdit::setHexValue(int64_t value) { pull(); model_.setHexValue(value); push(); }
void TExtSpinEdit::setShowSeconds(bool value) { pull(); model_.setShowSeconds(value); push(); }

// Keys are tried in order: editing and movement keys, Backspace, printable characters, then
// QLineEdit. The first three return early, so the line edit does not apply the same key a second
// time.
void TExtSpinEdit::keyPress(QKeyEvent* event) {
    pull();
    KeyMods mods;
    mods.shift = event->modifiers() & Qt::ShiftModifier;
    mods.ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    EditKey k = EditKey::Other;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: k = EditKey::Enter; break;
        case Qt::Key_PageUp: k = EditKey::PageUp; break;
        case Qt::Key_PageDown: k = EditKey::PageDown; break;
        case Qt::Key_Up: k = EditKey::Up; break;
        case Qt::Key_Down: k = EditKey::Down; break;
        case Qt::Key_Delete: k = EditKey::Delete; break;
        default: break;
    }
    if (k != EditKey::Other) {
        const SpinKeyOutcome out = model_.keyDown(k, mods);
        push();
        if (out.beep) QApplication::beep();
        if (out.postTab) focusNextChild();
        // A plain Enter that did not move the focus is offered to OnKeyPress as a carriage return
        // and then ignored, which lets Qt pass it on to the parent widget.
        if (k == EditKey::Enter && !mods.ctrl && !out.postTab) {
            char c = '\r';
            if (OnKeyPress) OnKeyPress(this, c);
            event->ignore();
        }
        return;
    }
    if (key == Qt::Key_Backspace) {
        // Backspace goes to the model as character 8, through the same path as typed characters.
        if (model_.typeChar(8).beep) QApplication::beep();
        push();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].unicode() >= 32 && !(mods.ctrl)) {
        const std::string byte = FromQString(typed);
        // The model takes single bytes. A character that converts to more than one is not entered,
        // and it does not reach QLineEdit either.
        if (byte.size() == 1 && model_.typeChar(static_cast<unsigned char>(byte[0])).beep) QApplication::beep();
        push();
        return;
    }
    // These shortcuts change the text without passing typeChar, so they are dropped when editing
    // is off; copying and caret movement still go through.
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) &&
        (!model_.EditorEnabled || isReadOnly()))
        return;
    QLineEdit::keyPressEvent(event);
}

void TExtSpinEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // After a mouse click the caret stays where the user clicked. With any other reason, or when
    // typing is disabled, the whole text is selected.
    if (event->reason() != Qt::MouseFocusReason || !model_.EditorEnabled) selectAll();
}

void TExtSpinEdit::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    // The mouse reason keeps focusInEvent from selecting all the text when the pointer merely
    // enters an editable field.
    if (AutoFocus) setFocus(Qt::MouseFocusReason);
}

void TExtSpinEdit::applyTextRect() {
    // Keeps the text clear of the buttons: for a 15 pixel pair the right margin is 17, or 19 when
    // flat.
    const int right = button_->width() + 2;
    if (flat_) setTextMargins(2, 2, right + 2, 2);
    else setTextMargins(0, 0, right, 0);
}

void TExtSpinEdit::setFlat(bool flat) {
    if (flat == flat_) return;
    flat_ = flat;
    setFrame(!flat);
    // The margins depend on flat_, so they are set after the flag changes.
    applyTextRect();
    update();
}

void TExtSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    layoutSpin();
    if (label_->exists()) label_->place(true, false);
}

// The label is placed relative to the edit, so it has to follow each move as well as each resize.
void TExtSpinEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    if (label_->exists()) label_->place(true, false);
}

void TExtSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) label_->setEnabled(isEnabled());
    // The margins are applied again after the base class has dealt with the new font.
    if (event->type() == QEvent::FontChange) applyTextRect();
}

void TExtSpinEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!flat_) return;
    QPainter painter(this);
    painter.setPen(ToQColor(FlatLineColor));
    // Drawn after the base class so that it lies on top. With a width of 100 and 15 pixel buttons
    // it runs from x 2 to 83 on the lowest pixel row, stopping short of the buttons.
    painter.drawLine(2, height() - 1, width() - button_->width() - 2, height() - 1);
}

}  // namespace components
