#pragma once
// The wide-text controls of the grid's wide editors: TEsgUniEdit (on TCustomUNIEdit) and the flat
// TESGUniComboBox (on TESGUniCustomCombo and TCustomUNIComboBox), whose text and items are UTF-16
// strings. Qt's windows are Unicode throughout, so GetWideWindowText and SetWideWindowText are
// simply the two controls' text accessors, and TComboBoxStrings the combo's items as a TWideStrings.

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <stdexcept>
#include <string>

#include "../EsgUni.h"
#include "esgcombo.h"

namespace components {

// Raised when a combo refuses an item.
class EOutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a refused item.
inline constexpr const char* kItemNotInserted = "Zeile kann nicht eingef\xFCgt werden";

using TWideKeyPressEvent = std::function<void(QObject* sender, char16_t& key)>;

// The text of a wide edit or combo (any line edit or combo box); empty for other widgets.
std::u16string GetWideWindowText(const QWidget* control);
// Sets it when it differs (the control's change notification follows).
void SetWideWindowText(QWidget* control, const std::u16string& text);

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomUNIEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomUNIEdit(QWidget* parent = nullptr);

    std::u16string Text() const { return GetWideWindowText(this); }
    void SetText(const std::u16string& text) { SetWideWindowText(this, text); }
    TEditCharCase CharCase() const { return charCase_; }
    void setCharCase(TEditCharCase value);
    char16_t PasswordChar() const { return passwordChar_; }
    // A character other than 0 hides the text.
    void setPasswordChar(char16_t c);
    bool AutoSelect = true;

    TNotifyEvent OnChange;
    TWideKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void keyPress(QKeyEvent* event);
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    char16_t passwordChar_ = 0;
    bool mousePressing_ = false;
};

class TEsgUniEdit : public TCustomUNIEdit {
    Q_OBJECT
public:
    explicit TEsgUniEdit(QWidget* parent = nullptr) : TCustomUNIEdit(parent) {}
};

// The items of a combo box as a wide list: objects ride in the items' data, a refused insertion
// raises EOutOfResources, and clearing keeps the typed text.
class TComboBoxStrings : public TWideStrings {
public:
    explicit TComboBoxStrings(QComboBox* combo);

    std::u16string Get(int index) const override;
    int GetCount() const override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const std::u16string& s) override;
    int IndexOf(const std::u16string& s) const override;

private:
    QComboBox* combo_;
};

class TCustomUNIComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCustomUNIComboBox(QWidget* parent = nullptr);
    ~TCustomUNIComboBox() override;

    TComboBoxStrings& Items() { return *items_; }
    void setItems(const TWideStrings& items) { items_->Assign(items); }
    std::u16string Text() const { return GetWideWindowText(this); }
    void SetText(const std::u16string& text) { SetWideWindowText(this, text); }

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TWideKeyPressEvent OnKeyPress;

protected:
    // Sees every typed character first; does nothing here.
    virtual void ComboKeyHook(char16_t&) {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    void keyPress(QKeyEvent* event);
    TComboBoxStrings* items_;
};

class TESGUniCustomCombo : public TFlatCombo<TCustomUNIComboBox> {
    Q_OBJECT
public:
    explicit TESGUniCustomCombo(QWidget* parent = nullptr);
};

class TESGUniComboBox : public TESGUniCustomCombo {
    Q_OBJECT
public:
    explicit TESGUniComboBox(QWidget* parent = nullptr) : TESGUniCustomCombo(parent) {}
};

}  // namespace components
