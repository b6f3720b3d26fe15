/*
 * Implements the edit-with-button controls: a painted push button, a wrapper widget that turns its
 * mouse events into a click callback, a line edit carrying that wrapper at its right end, and a
 * variant that paints a unit and lets the user pick it from a menu. A click travels from the inner
 * button through the wrapper's event filter to OnClick, which the edit binds to the virtual
 * ButtonPressed; F4 ends in the same method. Resizes, font changes and new button widths run
 * through placeButton, which finishes by reserving the text margin for button and unit.
 */
#include "ESGEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "../ExtEdBtn.h"
#include "../component_errors.h"
#include "ExtEdBtn.h"
#include "ExtUtil.h"
#include "canvas.h"
#include "draw_edge.h"
#include "qt_colour.h"

namespace components {

// ---- TExtSpeedButton ---------------------------------------------------------------------------

namespace ESGEdit {

TExtSpeedButton::TExtSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TExtSpeedButton::setGlyph(const QImage& glyph) {
    glyph_ = glyph;
    update();
}

void TExtSpeedButton::setNumGlyphs(int count) {
    // paintEvent divides the glyph's width by this count, so the lower bound of 1 also keeps that
    // division valid.
    numGlyphs_ = std::clamp(count, 1, 4);
    update();
}

void TExtSpeedButton::paintEvent(QPaintEvent*) {
    GuardEvent("edit button paint", [&] {
        QPainter painter(this);
        TRect r{0, 0, width(), height()};
        const bool down = isDown() || isChecked();
        // No visual-styles library here: the XP look paints as the classic one.
        if (Flat) {
            DrawEdge(painter, r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
            r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        } else {
            TCanvas canvas(&painter);
            canvas.DrawFrameControl(r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
            r = {r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
        }
        if (!glyph_.isNull()) {
            // The glyph holds NumGlyphs pictures side by side: up, disabled, down.
            const int w = glyph_.width() / numGlyphs_;
            // Disabled goes before pressed, and a picture the glyph does not have falls back to
            // the first: with two pictures a pressed button still shows picture 0.
            int piece = 0;
            if (!isEnabled() && numGlyphs_ >= 2) piece = 1;
            else if (down && numGlyphs_ >= 3) piece = 2;
            const QImage picture = glyph_.copy(piece * w, 0, w, glyph_.height());
            int x = 0, y = 0;
            // Centres a picture smaller than the button (16 in 20 gives x = 2); a larger one
            // starts at 0. The pressed state then shifts it one pixel right and down, as it does
            // the caption.
            if (picture.width() < width()) x = (width() - picture.width()) / 2;
            if (picture.height() < height()) y = (height() - picture.height()) / 2;
            if (down) ++x, ++y;
            TCanvas canvas(&painter);
            DrawTransparentBitmap(canvas, picture, clBtnFace, {x, y, x + picture.width(), y + picture.height()});
        }
        if (!text().isEmpty()) {
            painter.setFont(font());
            painter.setPen(ToQColor(isEnabled() ? clBtnText : clGrayText));
            const int at = down ? 3 : 2;
            painter.drawText(QRect(at, at, width() - at, height() - at), Qt::AlignLeft | Qt::AlignTop, text());
        }
    });
}

}  // namespace ESGEdit

// ---- TEsgEditButton ----------------------------------------------------------------------------

TEsgEditButton::TEsgEditButton(QWidget* parent) : QWidget(parent), button_(new ESGEdit::TExtSpeedButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    button_->installEventFilter(this);
    resize(20, 25);
}

std::string TEsgEditButton::ButtonCaption() const { return FromQString(button_->text()); }

void TEsgEditButton::setButtonCaption(const std::string& caption) { button_->setText(ToQString(caption)); }

void TEsgEditButton::setFlat(bool flat) {
    button_->Flat = flat;
    button_->update();
}

void TEsgEditButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() < kEsgButtonMinWidth) {
        // This resize brings another resizeEvent with the allowed width, and that one lays out the
        // button.
        resize(kEsgButtonMinWidth, height());
        return;
    }
    button_->setGeometry(0, 0, width(), height());
}

bool TEsgEditButton::eventFilter(QObject* watched, QEvent* event) {
    // Press and release arrive as separate events, so pressed_ is handed over by reference to
    // carry the state from one to the other.
    RouteEditButtonMouse(watched, button_, event, pressed_, OnClick, FocusControl);
    return QWidget::eventFilter(watched, event);
}

// ---- TEsgEditBtn -------------------------------------------------------------------------------

TEsgEditBtn::TEsgEditBtn(QWidget* parent) : QLineEdit(parent), button_(new TEsgEditButton(this)) {
    button_->resize(18, 18);
    button_->FocusControl = this;
    button_->setCursor(Qt::ArrowCursor);
    // ButtonPressed is looked up when the click comes, so a derived class's override receives it.
    button_->OnClick = [this] { ButtonPressed(button_); };
    setText(QStringLiteral("0"));
    connect(this, &QLineEdit::textChanged, this, [this] {
        GuardEvent("edit change", [&] {
            if (OnChange) OnChange(this);
        });
    });
    placeButton();
}

TEsgEditBtn::~TEsgEditBtn() {
    // The button part goes with the edit; nothing reaches it while the edit is taken apart.
    button_->OnClick = nullptr;
}

void TEsgEditBtn::ButtonPressed(QObject* sender) {
    if (OnClickBtn) OnClickBtn(sender);
}

void TEsgEditBtn::setButtonWidth(int width) {
    // The part itself holds the width that ButtonWidth() reports, so it is resized first and
    // placeButton then works from the new value.
    button_->resize(width, button_->height());
    placeButton();
}

void TEsgEditBtn::setIsWinXP(bool value) {
    button_->speedButton()->IsWinXP = value;
    button_->speedButton()->update();
}

void TEsgEditBtn::setRightAlign(bool value) {
    rightAlign_ = value;
    setAlignment((value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void TEsgEditBtn::placeButton() {
    const int minimum = EditBtnMinimumHeight(fontMetrics().height(), QFontMetrics(QApplication::font()).height());
    // The second pass finds the height at the minimum and goes on to the placement below.
    if (height() < minimum) {
        resize(width(), minimum);  // the resize places the button again
        return;
    }
    const Rect r = SpinButtonBounds(width(), height(), ButtonWidth(), hasFrame(), true);
    button_->setGeometry(r.left, r.top, std::max(r.width, kEsgButtonMinWidth), r.height);
    // Has to follow setGeometry, because the text area is computed from the button's current
    // width.
    applyTextRect();
}

void TEsgEditBtn::applyTextRect() {
    const Rect r = EsgEditTextRect(width(), height(), ButtonWidth(), unitSpace_, hasFrame());
    // Qt keeps its own frame margin; the text ends where the unit space begins.
    setTextMargins(0, 0, std::max(0, width() - (r.left + r.width)), 0);
}

void TEsgEditBtn::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    GuardEvent("edit resize", [&] { placeButton(); });
}

void TEsgEditBtn::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) GuardEvent("edit font", [&] { placeButton(); });
}

void TEsgEditBtn::mousePressEvent(QMouseEvent* event) {
    // Focus that arrives while the base class handles the press sees this flag, so focusInEvent
    // does not select everything over the caret the click has placed.
    mousePressing_ = true;
    QLineEdit::mousePressEvent(event);
    mousePressing_ = false;
}

void TEsgEditBtn::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A left click places the caret itself.
    if (AutoSelect && event->reason() != Qt::MouseFocusReason && !mousePressing_) selectAll();
}

void TEsgEditBtn::contextMenuEvent(QContextMenuEvent* event) {
    if (EditorEnabled && !isReadOnly()) return QLineEdit::contextMenuEvent(event);
    // Without typing the menu offers copying only.
    QMenu menu(this);
    // Uses the "QLineEdit" translation context, so the entry gets the same wording as Qt's own
    // edit menu.
    QAction* copyAction =
        menu.addAction(QCoreApplication::translate("QLineEdit", "&Copy"), this, &QLineEdit::copy);
    // Any echo mode but Normal disables copying, so hidden text such as a password does not reach
    // the clipboard.
    copyAction->setEnabled(hasSelectedText() && echoMode() == Normal);
    menu.exec(event->globalPos());
}

void TEsgEditBtn::keyPressEvent(QKeyEvent* event) {
    GuardEvent("edit key", [&] { keyPress(event); });
}

void TEsgEditBtn::keyPress(QKeyEvent* event) {
    // The handler gets this copy by reference. Setting it to 0 swallows the key; another value
    // affects the checks below, but the event passed to QLineEdit keeps its original key.
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, event->modifiers());
        if (key == 0) return;
    }
    // Tested apart from typed characters, because Ctrl shortcuts are excluded from those below and
    // would otherwise change a text that is closed to typing.
    const bool cutOrPaste = event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste);
    if (cutOrPaste && (!EditorEnabled || isReadOnly())) return;
    const QString typed = event->text();
    // Letters and Backspace count as characters; Enter (13), arrow keys without text and Ctrl
    // combinations do not, and go on to QLineEdit even when EditorEnabled is off.
    const bool character = !typed.isEmpty() && (typed[0].unicode() >= 32 || key == Qt::Key_Backspace) &&
                           !(event->modifiers() & Qt::ControlModifier);
    if (character) {
        if (!EditorEnabled) return;
        if (OnKeyPress) {
            const std::string byte = FromQString(typed.left(1));
            // OnKeyPress works on one byte of the converted character. A byte of 0 after the call,
            // whether set by the handler or left by an empty conversion, drops the key.
            char c = key == Qt::Key_Backspace ? '\b' : (byte.empty() ? '\0' : byte[0]);
            const char before = c;
            OnKeyPress(this, c);
            if (c == 0) return;
            if (c != before) {
                // The text of a key event cannot be changed, so a replaced character travels in a
                // new event with the old key and modifiers.
                QKeyEvent changed(QEvent::KeyPress, key, event->modifiers(), ToQString(std::string(1, c)));
                QLineEdit::keyPressEvent(&changed);
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
    if (key == Qt::Key_F4) {
        ButtonPressed(this);
        // Keeps F4 from being passed on to the parent widget after the button's action has run.
        event->accept();
    }
}

// ---- TEsgUnitEditBtn ---------------------------------------------------------------------------

TEsgUnitEditBtn::TEsgUnitEditBtn(QWidget* parent) : TEsgEditBtn(parent) {
    // The base constructor has already set the margins with a unit space of 0, so they are
    // computed again here.
    unitSpace_ = 20;
    setRightAlign(true);
    applyTextRect();
}

void TEsgUnitEditBtn::setUnits(const TStringList* units) {
    if (units) units_.Assign(*units);
}

void TEsgUnitEditBtn::setUnitID(const std::string& id) {
    unitID_ = id;
    update();
}

void TEsgUnitEditBtn::setUnitSpace(int space) {
    unitSpace_ = std::max(0, space);
    applyTextRect();
    update();
}

// Replaces the base behaviour, so OnClickBtn does not fire from here. The menu is local and exec()
// blocks until it closes; menu_ is set for just that time. Each action carries its list index as
// data.
void TEsgUnitEditBtn::ButtonPressed(QObject*) {
    QMenu menu(this);
    for (int i = 0; i < units_.Count(); ++i) menu.addAction(ToQString(units_.Strings(i)))->setData(i);
    menu_ = &menu;
    const QAction* chosen = menu.exec(mapToGlobal(QPoint(width() - 15, height())));
    menu_ = nullptr;
    // A menu closed without a choice changes nothing.
    if (!chosen) return;
    const int index = chosen->data().toInt();
    // Other code can run while the menu is open and change the list, so the index is checked
    // against the current count.
    if (index >= 0 && index < units_.Count()) setUnitID(units_.Strings(index));
}

void TEsgUnitEditBtn::paintEvent(QPaintEvent* event) {
    // The edit paints itself first; the unit then goes on top, clipped to its own area.
    QLineEdit::paintEvent(event);
    GuardEvent("unit paint", [&] {
        const Rect r = EsgUnitRect(width(), height(), ButtonWidth(), unitSpace_);
        if (r.width <= 0 || unitID_.empty()) return;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter.setClipRect(QRect(r.left, r.top, r.width, r.height));
        painter.drawText(QRect(r.left, r.top, r.width, r.height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         ToQString(unitID_));
    });
}

}  // namespace components
