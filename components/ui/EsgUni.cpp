/*
 * Gives Qt's line edit and combo box a UTF-16 text interface and turns their signals and key
 * events into assignable callbacks. Text is converted at the border by two helpers, and one pair
 * of free accessors serves both controls as well as the item list. Typed characters pass through a
 * handler that can cancel them before the Qt base class acts; the edit also applies its letter
 * case there. The item list keeps no items itself but works directly on the combo it points to, so
 * the combo must outlive it.
 */
#include "EsgUni.h"

#include <QKeyEvent>

#include "../component_errors.h"

namespace components {

namespace {

QString ToQ(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string FromQ(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

}  // namespace

std::u16string GetWideWindowText(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return FromQ(edit->text());
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) return FromQ(combo->currentText());
    return {};
}

void SetWideWindowText(QWidget* control, const std::u16string& text) {
    // Equal text returns early, so no change notification fires and the caret stays where it is.
    if (GetWideWindowText(control) == text) return;
    const QString t = ToQ(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(t);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) {
            combo->setEditText(t);
        } else {
            // A list-only combo shows only its items.
            int found = -1;
            for (int i = 0; i < combo->count() && found < 0; ++i)
                if (CompareWideText(FromQ(combo->itemText(i)), text) == 0) found = i;
            // The first match wins; without one, found is still -1, which leaves the combo with no
            // selection.
            combo->setCurrentIndex(found);
        }
    }
}

// ---- TCustomUNIEdit ----------------------------------------------------------------------------

TCustomUNIEdit::TCustomUNIEdit(QWidget* parent) : QLineEdit(parent) {
    // textChanged fires for typing and for setText alike, so OnChange also reports changes made by
    // code.
    connect(this, &QLineEdit::textChanged, this, [this] {
        GuardEvent("edit change", [&] {
            if (OnChange) OnChange(this);
        });
    });
}

void TCustomUNIEdit::setCharCase(TEditCharCase value) {
    charCase_ = value;
    if (value == TEditCharCase::ecUpperCase) setText(text().toUpper());
    if (value == TEditCharCase::ecLowerCase) setText(text().toLower());
}

void TCustomUNIEdit::setPasswordChar(char16_t c) {
    passwordChar_ = c;
    setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomUNIEdit::mousePressEvent(QMouseEvent* event) {
    mousePressing_ = true;
    QLineEdit::mousePressEvent(event);
    mousePressing_ = false;
}

void TCustomUNIEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // After a mouse click the caret stays where the user clicked; focus gained by other means,
    // such as Tab, selects the whole text.
    if (AutoSelect && event->reason() != Qt::MouseFocusReason && !mousePressing_) selectAll();
}

void TCustomUNIEdit::keyPressEvent(QKeyEvent* event) {
    GuardEvent("edit key", [&] { keyPress(event); });
}

void TCustomUNIEdit::keyPress(QKeyEvent* event) {
    QString typed = event->text();
    // Backspace carries a code below 32 and has to be named. Enter, Escape, arrows and Ctrl
    // combinations skip OnKeyPress and the case conversion.
    const bool character = typed.size() == 1 && (typed[0].unicode() >= 32 || event->key() == Qt::Key_Backspace) &&
                           !(event->modifiers() & Qt::ControlModifier);
    if (!character) return QLineEdit::keyPressEvent(event);
    char16_t c = typed[0].unicode();
    if (OnKeyPress) {
        OnKeyPress(this, c);
        // A handler cancels the character by setting it to 0.
        if (c == 0) return;
    }
    // A string, because changing case can lengthen the text: "ß" in upper case becomes "SS".
    QString out{QChar(c)};
    if (charCase_ == TEditCharCase::ecUpperCase) out = out.toUpper();
    if (charCase_ == TEditCharCase::ecLowerCase) out = out.toLower();
    if (out == typed) return QLineEdit::keyPressEvent(event);
    // QLineEdit inserts the event's text, so a changed character needs a new event. With
    // ecUpperCase a typed "a" gives "A", which differs and is sent this way; a typed "A" goes on
    // in its original event.
    QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), out);
    QLineEdit::keyPressEvent(&changed);
}

// ---- TComboBoxStrings --------------------------------------------------------------------------

TComboBoxStrings::TComboBoxStrings(QComboBox* combo) : combo_(combo) { SetLanguage(kUserDefaultLanguage); }

std::u16string TComboBoxStrings::Get(int index) const {
    if (index < 0 || index >= combo_->count()) return {};
    return FromQ(combo_->itemText(index));
}

int TComboBoxStrings::GetCount() const { return combo_->count(); }

TObject* TComboBoxStrings::GetObject(int index) const {
    if (index < 0 || index >= combo_->count()) return nullptr;
    // The pointer was stored as void* from a TObject*, so it must be read back the same way. An
    // item without data yields null.
    return static_cast<TObject*>(combo_->itemData(index).value<void*>());
}

void TComboBoxStrings::PutObject(int index, TObject* object) {
    if (index < 0 || index >= combo_->count()) return;
    combo_->setItemData(index, QVariant::fromValue(static_cast<void*>(object)));
}

// Calls are not counted: the first one with false turns painting on again.
void TComboBoxStrings::SetUpdateState(bool updating) { combo_->setUpdatesEnabled(!updating); }

void TComboBoxStrings::Clear() {
    // The typed text stays.
    const std::u16string text = GetWideWindowText(combo_);
    // This also empties the edit field of an editable combo, hence the copy taken before.
    combo_->clear();
    if (combo_->isEditable()) combo_->setEditText(ToQ(text));
    combo_->update();
}

void TComboBoxStrings::Delete(int index) {
    if (index < 0 || index >= combo_->count()) throw EListError(index);
    combo_->removeItem(index);
}

void TComboBoxStrings::Insert(int index, const std::u16string& s) {
    // Both -1 and the item count append: with 3 items, -1 and 3 add at the end, while 4 throws.
    if (index < -1 || index > combo_->count()) throw EOutOfResources(kItemNotInserted);
    // Inserting keeps what the user typed.
    const QString typed = combo_->isEditable() ? combo_->currentText() : QString();
    combo_->insertItem(index < 0 ? combo_->count() : index, ToQ(s));
    // Qt selects the first item put into an empty combo, which would overwrite the typed text.
    if (combo_->isEditable() && combo_->currentText() != typed) combo_->setEditText(typed);
}

int TComboBoxStrings::IndexOf(const std::u16string& s) const {
    const int n = combo_->count();
    for (int i = 0; i < n; ++i)
        if (CompareWideText(FromQ(combo_->itemText(i)), s) == 0) return i;
    return -1;
}

// ---- TCustomUNIComboBox ------------------------------------------------------------------------

TCustomUNIComboBox::TCustomUNIComboBox(QWidget* parent) : QComboBox(parent), items_(new TComboBoxStrings(this)) {
    // activated comes only from a user's choice, also when the same item is chosen again, and not
    // from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int index) {
        GuardEvent("combo change", [&] {
            // The chosen item's text is the combo's text before anyone hears of the change.
            if (index >= 0) SetWideWindowText(this, items_->Get(index));
            if (OnClick) OnClick(this);
            if (OnChange) OnChange(this);
        });
    });
    flat_combo::NotifyTypedChanges(this, OnChange);
}

TCustomUNIComboBox::~TCustomUNIComboBox() { delete items_; }

void TCustomUNIComboBox::keyPressEvent(QKeyEvent* event) {
    GuardEvent("combo key", [&] { keyPress(event); });
}

void TCustomUNIComboBox::keyPress(QKeyEvent* event) {
    const QString typed = event->text();
    if (typed.size() != 1) return QComboBox::keyPressEvent(event);
    char16_t c = typed[0].unicode();
    ComboKeyHook(c);
    if (event->key() == Qt::Key_Backspace) {
        // Backspace only tells the key-press handler; the edit deletes as usual.
        if (OnKeyPress) OnKeyPress(this, c);
        return QComboBox::keyPressEvent(event);
    }
    // Enter lies below 32 and is let through by its key; Tab and Escape go to the base without
    // OnKeyPress.
    if (OnKeyPress && (c >= 32 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) c = u'\r';
        OnKeyPress(this, c);
        if (c == 0) return;
    }
    QComboBox::keyPressEvent(event);
}

// ---- TESGUniCustomCombo ------------------------------------------------------------------------

TESGUniCustomCombo::TESGUniCustomCombo(QWidget* parent) : TFlatCombo<TCustomUNIComboBox>(parent) {
    state_.wideLook = true;
}

}  // namespace components
