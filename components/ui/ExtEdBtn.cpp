/*
 * Puts a clickable button inside the right end of an edit. The edit owns a holder widget, the
 * holder owns the tool button and watches its mouse events through an event filter, and a
 * completed left click runs ButtonClicked and then gives the focus to the edit. Position, height
 * and text margins depend on each other, so a change of button width, flat look or size ends in
 * placeButton. F4 reaches OnClickBtn by a shorter way that leaves ButtonClicked out.
 */
#include "ExtEdBtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <qdrawutil.h>

#include "../ExtEdBtn.h"
#include "../theme_binding.h"
#include "component_errors.h"
#include "qt_colour.h"

namespace components {

// ---- TExtSpeedButton -------------------------------------------------------------------------

TExtSpeedButton::TExtSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TExtSpeedButton::setEtched(bool value) {
    if (value == etched_) return;
    etched_ = value;
    update();
}

void TExtSpeedButton::setFocused(bool value) {
    if (value == focused_) return;
    focused_ = value;
    update();
}

void TExtSpeedButton::setFlat(bool value) {
    flat_ = value;
    setAutoRaise(value);
    update();
}

void TExtSpeedButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    hot_ = true;
    update();
}

void TExtSpeedButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    hot_ = false;
    update();
}

void TExtSpeedButton::paintEvent(QPaintEvent* event) {
    // No visual-styles library here: flat buttons draw their own edge, others the style's button.
    if (AEBXPVS().isThemeActive() || !flat_) return QToolButton::paintEvent(event);
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), ToQColor(clBtnFace));
    const bool down = isDown();
    // An etched edge wins over a pressed one, and a pressed one over the raised panel.
    if (etched_) qDrawShadeRect(&painter, rect(), pal, true, 1);
    else if (down) qDrawPlainRect(&painter, rect(), pal.color(QPalette::Dark));
    else qDrawWinPanel(&painter, rect(), pal, false);
    // Caption and icon move one pixel right and down while pressed. An icon has 3 pixels of room
    // on each side, so a button 18 wide leaves 12 for it.
    const QRect inner = rect().adjusted(3, 1, -3, -1).translated(down ? 1 : 0, down ? 1 : 0);
    if (!icon().isNull()) icon().paint(&painter, rect().adjusted(3, 3, -3, -3).translated(down ? 1 : 0, down ? 1 : 0));
    if (!text().isEmpty()) painter.drawText(inner, Qt::AlignCenter, text());
}

// ---- TEditButton -----------------------------------------------------------------------------

TEditButton::TEditButton(QWidget* parent) : QWidget(parent), button_(new TExtSpeedButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    button_->installEventFilter(this);
    resize(16, 25);
}

void TEditButton::layoutButton() {
    // The resize enters resizeEvent, which calls this method again; the widths are equal by then,
    // so it stops there.
    if (width() != buttonWidth) resize(buttonWidth, height());
    button_->setGeometry(0, 0, buttonWidth, height());
}

void TEditButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButton();
}

void RouteEditButtonMouse(QObject* watched, QWidget* button, QEvent* event, bool& pressed,
                          const std::function<void()>& onClick, QWidget* focusControl) {
    if (watched != button) return;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return;
    if (event->type() == QEvent::MouseButtonPress) {
        // The flag belongs to the caller, because press and release arrive as separate events.
        pressed = true;
        return;
    }
    if (!pressed) return;
    // Cleared before the handler runs: a handler may open a dialog with its own event loop, and a
    // release seen there must not count as a second click.
    pressed = false;
    // Released wherever: the click counts once the button was pressed.
    GuardEvent("button click", [&] {
        if (onClick) onClick();
    });
    if (focusControl && focusControl->focusPolicy() != Qt::NoFocus && !focusControl->hasFocus())
        focusControl->setFocus(Qt::MouseFocusReason);
}

// Only watches: the event still goes on to the button, which handles its own pressed state.
bool TEditButton::eventFilter(QObject* watched, QEvent* event) {
    RouteEditButtonMouse(watched, button_, event, pressed_, OnClick, FocusControl);
    return QWidget::eventFilter(watched, event);
}

// ---- TExtEditBtn -----------------------------------------------------------------------------

TExtEditBtn::TExtEditBtn(QWidget* parent) : TExtEdit(parent), button_(new TEditButton(this)) {
    button_->FocusControl = this;
    // Calls the virtual method, so a derived edit's override answers the click.
    button_->OnClick = [this] { ButtonClicked(); };
    button_->setCursor(Qt::ArrowCursor);
    insetRight = 18;
    insetLeft = 0;
    applyTextRect();
    placeButton();
}

void TExtEditBtn::ButtonClicked() { fireClickBtn(); }

void TExtEditBtn::fireClickBtn() {
    GuardEvent("button click", [&] {
        if (OnClickBtn) OnClickBtn(this);
    });
}

void TExtEditBtn::setButtonWidth(int width) {
    button_->buttonWidth = width;
    // Two pixels more than the button keep the text clear of it: a width of 18 reserves 20.
    insetRight = width + 2;
    placeButton();
}

void TExtEditBtn::setButtonHint(const std::string& hint) {
    if (hint == buttonHint_) return;
    buttonHint_ = hint;
    button_->speedButton()->setToolTip(ToQString(hint));
}

std::string TExtEditBtn::ButtonCaption() const { return FromQString(button_->speedButton()->text()); }

void TExtEditBtn::setButtonCaption(const std::string& caption) { button_->speedButton()->setText(ToQString(caption)); }

void TExtEditBtn::setGlyph(const QPixmap& glyph) {
    button_->speedButton()->setIcon(QIcon(glyph));
    button_->speedButton()->setIconSize(glyph.size());
}

void TExtEditBtn::setFlat(bool flat) {
    if (flat == Flat()) return;
    button_->speedButton()->setFlat(flat);
    TExtEdit::setFlat(flat);
    // Runs after the base has switched the frame, because the button's bounds depend on both the
    // flat state and the frame.
    placeButton();
}

// An edit that is too low is first raised to the minimum and the rest is left to the resize event,
// so the bounds are worked out from the final height.
void TExtEditBtn::placeButton() {
    const int minimum = EditBtnMinimumHeight(fontMetrics().height(), QFontMetrics(QApplication::font()).height());
    if (height() < minimum) {
        resize(width(), minimum);  // the resize places the button again
        return;
    }
    const Rect r = EditButtonBounds(width(), height(), ButtonWidth(), Flat(), hasFrame(), true, true);
    button_->setGeometry(r.left, r.top, r.width, r.height);
    button_->layoutButton();
    applyTextRect();
    update();
}

void TExtEditBtn::resizeEvent(QResizeEvent* event) {
    TExtEdit::resizeEvent(event);
    placeButton();
}

void TExtEditBtn::afterKeyPress(QKeyEvent* event) {
    const auto mods = event->modifiers();
    // Shift+F4 counts as well. The event is fired directly, not through ButtonClicked, so an
    // override such as the folder browser is not run by this key.
    if (event->key() == Qt::Key_F4 && !(mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        fireClickBtn();
        event->accept();
    }
    // Ctrl+Enter adds an Up key. It is posted, not sent, so it is handled after the current key
    // event is finished; Qt's queue owns and deletes it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (mods & Qt::ControlModifier))
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
}

// Does nothing unless flat; the button then counts as focused while the mouse is over the edit or
// the edit has the focus.
void TExtEditBtn::refreshHot() {
    if (!Flat()) return;
    button_->speedButton()->setFocused(mouseOver_ || hasFocus());
}

void TExtEditBtn::focusInEvent(QFocusEvent* event) {
    TExtEdit::focusInEvent(event);
    refreshHot();
}

void TExtEditBtn::focusOutEvent(QFocusEvent* event) {
    TExtEdit::focusOutEvent(event);
    refreshHot();
}

void TExtEditBtn::enterEvent(QEnterEvent* event) {
    TExtEdit::enterEvent(event);
    // A disabled edit leaves the flag as it is.
    if (!mouseOver_ && isEnabled()) {
        mouseOver_ = true;
        refreshHot();
    }
}

void TExtEditBtn::leaveEvent(QEvent* event) {
    TExtEdit::leaveEvent(event);
    if (mouseOver_ && isEnabled()) {
        mouseOver_ = false;
        refreshHot();
    }
}

}  // namespace components
