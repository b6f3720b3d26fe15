/*
 * Provides a pair of spin buttons with built-in default glyphs and a line edit whose keys are
 * judged by a model. For stepping keys, special keys and characters the edit does not let
 * QLineEdit change the text: pull() runs before the model works and push() after it, and skipping
 * either would let editor and model drift apart. The layout is redone whenever size, font or
 * button transparency changes, as the text must stay clear of the buttons.
 */
#include "esgspin.h"

#include <QApplication>
#include <QKeyEvent>

#include "../component_errors.h"
#include "qt_text.h"
#include "regional.h"

namespace components {

namespace {

QImage ResourceGlyph(const char* name) { return QImage(QStringLiteral(":/") + QLatin1String(name)); }

}  // namespace

// ---- TEsgSpinButton ----------------------------------------------------------------------------

TEsgSpinButton::TEsgSpinButton(QWidget* parent) : TExtSpinButton(parent) {
    // A null image selects the built-in glyph, so the constructor only passes empty ones.
    setUpGlyph({});
    setDownGlyph({});
}

// The built-in glyph is a single picture, so the count goes back to 1 with it. A caller's own
// glyph keeps the current count, which setUpNumGlyphs() sets separately.
void TEsgSpinButton::setUpGlyph(const QImage& glyph) {
    upButton()->glyph = glyph.isNull() ? ResourceGlyph("EsgSpinUp") : glyph;
    if (glyph.isNull()) upButton()->numGlyphs = 1;
    upButton()->update();
}

void TEsgSpinButton::setDownGlyph(const QImage& glyph) {
    downButton()->glyph = glyph.isNull() ? ResourceGlyph("EsgSpinDown") : glyph;
    if (glyph.isNull()) downButton()->numGlyphs = 1;
    downButton()->update();
}

void TEsgSpinButton::setUpNumGlyphs(int count) {
    // Out-of-range counts are moved to the nearest limit, not refused: 0 becomes 1 and 9 becomes
    // 4.
    upButton()->numGlyphs = std::clamp(count, 1, 4);
    upButton()->update();
}

void TEsgSpinButton::setDownNumGlyphs(int count) {
    downButton()->numGlyphs = std::clamp(count, 1, 4);
    downButton()->update();
}

void TEsgSpinButton::SetWinXPLook(bool on) {
    winXPLook_ = on;
    upButton()->winXPLook = on;
    downButton()->winXPLook = on;
    update();
}

// ---- TEsgSpinEdit ------------------------------------------------------------------------------

TEsgSpinEdit::TEsgSpinEdit(QWidget* parent) : EsgSpinLineEdit(parent) {
    // Sized before layoutSpin(), since the text rectangle is computed from the button's width.
    button_->resize(15, 17);
    // After the model has taken the new text (the shared edit's own connection).
    connect(this, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires for text set by program, so OnChange is not limited to typing.
        GuardEvent("spin change", [&] {
            if (OnChange) OnChange(this);
        });
    });
    layoutSpin();
}

TEsgSpinEdit::~TEsgSpinEdit() {
    // The editor forgets its buttons before Qt takes its children apart.
    button_->OnUpClick = nullptr;
    button_->OnDownClick = nullptr;
}

void TEsgSpinEdit::Loaded() { pull(); model_.loaded(); push(); }

void TEsgSpinEdit::setSpinFlat(bool value) {
    spinFlat_ = value;
    button_->setFlat(value);
}

void TEsgSpinEdit::setSpinTransparent(bool value) {
    spinTransparent_ = value;
    button_->setTransparent(value);
    layoutSpin();
}

void TEsgSpinEdit::setEditAlign(ExtSpin::TEditAlign align) {
    editAlign_ = align;
    Qt::Alignment h = Qt::AlignLeft;
    if (align == ExtSpin::TEditAlign::eaRight) h = Qt::AlignRight;
    // The vertical centring is added again below because setAlignment() replaces both directions
    // at once.
    if (align == ExtSpin::TEditAlign::eaCenter) h = Qt::AlignHCenter;
    setAlignment(h | Qt::AlignVCenter);
}

// The pull lets the model judge the character against the editor's current state. keyPress() also
// depends on it, as it calls typeChar() without another pull.
bool TEsgSpinEdit::AcceptsChar(unsigned char ch) {
    pull();
    return model_.acceptsChar(ch);
}

// Sorts keys in a fixed order: stepping, keys the model handles itself, cut and paste, keys left
// to QLineEdit, and last characters. Only the last group reaches OnKeyPress.
void TEsgSpinEdit::keyPress(QKeyEvent* event) {
    const int key = event->key();
    const EditKey k = ToEditKey(key);
    if (k == EditKey::Up || k == EditKey::Down || k == EditKey::PageUp || k == EditKey::PageDown) {
        if (k == EditKey::Up || k == EditKey::PageUp) StepUp();
        else StepDown();
        return;
    }
    // With ReturnIsTab set, Enter is taken here and so causes neither OnKeyPress nor a beep.
    if (k == EditKey::Delete || (k == EditKey::Enter && model_.ReturnIsTab)) {
        pull();
        const EsgSpinKeyOutcome out = model_.keyDown(k);
        push();
        // The focus moves only after push(), so the field already shows the model's result when it
        // is left.
        if (out.postTab) focusNextChild();
        return;
    }
    const bool cutOrPaste = event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste);
    if (cutOrPaste) {
        // Cut and paste are swallowed when editing is off or the field is read-only.
        if (model_.EditorEnabled && !isReadOnly()) QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool character = k == EditKey::Enter || key == Qt::Key_Backspace ||
                           (typed.size() == 1 && typed[0].unicode() >= 32 && !ctrl);
    if (!character) return QLineEdit::keyPressEvent(event);
    std::string byte = k == EditKey::Enter ? std::string("\r")
                       : key == Qt::Key_Backspace ? std::string("\b")
                                                  : FromQString(typed);
    // The model takes one byte at a time, so text that does not convert to exactly one is dropped.
    if (byte.size() != 1) return;
    char c = byte[0];
    if (OnKeyPress) {
        OnKeyPress(this, c);
        // A handler can swallow the key with 0 or replace it; a replacement goes through the
        // checks below like typed input.
        if (c == 0) return;
    }
    auto ch = static_cast<unsigned char>(c);
    // Only the keypad's point is exchanged: where the regional separator is a comma, it types ','
    // while the main keyboard's '.' stays. The handler has already run and saw the original
    // character.
    if (model_.ExcelStyleDecimalSeparator && (event->modifiers() & Qt::KeypadModifier) && ch == '.')
        ch = static_cast<unsigned char>(platform::regional::DecimalSeparator);
    if (!AcceptsChar(ch)) {
        QApplication::beep();
        // Return goes on to the window (its default button) after the beep.
        if (k == EditKey::Enter) event->ignore();
        return;
    }
    model_.typeChar(ch);
    push();
}

void TEsgSpinEdit::mousePressEvent(QMouseEvent* event) {
    // Set only while the base class handles the press, so that a focus change arising inside it
    // counts as a click.
    mousePressing_ = true;
    QLineEdit::mousePressEvent(event);
    mousePressing_ = false;
}

void TEsgSpinEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const bool click = event->reason() == Qt::MouseFocusReason || mousePressing_;
    // Focus by keyboard selects everything. A click does so only when the editor is disabled,
    // because otherwise it would lose the caret position just chosen.
    if (AutoSelect && !(click && model_.EditorEnabled)) selectAll();
}

void TEsgSpinEdit::applyTextRect() {
    const Rect text = EsgSpinTextRect(width(), height(), button_->width(), hasFrame());
    // The space right of the text rectangle becomes the margin: in a 100-pixel edit, a rectangle
    // with left 2 and width 80 gives 18. A rectangle reaching past the edge gives 0.
    setTextMargins(0, 0, std::max(0, width() - (text.left + text.width)), 0);
}

void TEsgSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    GuardEvent("spin resize", [&] { layoutSpin(); });
}

void TEsgSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) GuardEvent("spin font", [&] { layoutSpin(); });
}

}  // namespace components
