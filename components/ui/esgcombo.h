#pragma once
// The flat combo box: TESGCustomCombo and its published form TESGComboBox on QComboBox. Flat, it
// paints a thin border and its own drop button, looks hot while the mouse is over it or it has the
// focus, and keeps its colours while disabled. The drawing is shared with the wide combo of EsgUni
// through TFlatCombo, which adds the flat look to any QComboBox.

#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <functional>
#include <string>

#include "../component_errors.h"
#include "../esgcombo.h"
#include "../graphics_types.h"
#include "ExtEdit.h"
#include "qt_text.h"

namespace components {

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// What a flat combo keeps beside its QComboBox.
struct FlatComboState {
    bool AutoFocus = false;
    bool Flat = true;
    bool Ctl3D = false;
    bool Etched = false;
    bool hot = false;
    int ButtonWidth = 0;
    bool FocusBorder = false;
    int DropWidth = 0;
    TColor Color = clWindow;
    bool ParentColor = false;
    TColor savedColor = clWindow;
    bool savedParentColor = false;
    bool XPLook = false;
    TComboBoxStyle Style = TComboBoxStyle::csDropDown;
    bool dropped = false;
    // The wide combo draws its drop-button edge only while the look is active.
    bool wideLook = false;
};

// The flat combo's drawing and reactions, on any QComboBox.
namespace flat_combo {
void Init(QComboBox* combo, FlatComboState& state);
void Paint(QComboBox* combo, const FlatComboState& state);
void ApplyColours(QComboBox* combo, const FlatComboState& state);
void ApplyStyle(QComboBox* combo, FlatComboState& state);
void PlaceEdit(QComboBox* combo, const FlatComboState& state);
void EnabledChanged(QComboBox* combo, FlatComboState& state);
void InvalidateButton(QComboBox* combo, const FlatComboState& state);
void ApplyDropWidth(QComboBox* combo, const FlatComboState& state);
bool FocusedLook(const QComboBox* combo, const FlatComboState& state);
bool ActiveLook(const QComboBox* combo, const FlatComboState& state);
// Fires onChange (a member of the combo) when the user changes the edit's text.
void NotifyTypedChanges(QComboBox* combo, const TNotifyEvent& onChange);
}  // namespace flat_combo

template <class Base>
class TFlatCombo : public Base {
public:
    explicit TFlatCombo(QWidget* parent = nullptr) : Base(parent) { flat_combo::Init(this, state_); }

    bool AutoFocus() const { return state_.AutoFocus; }
    void setAutoFocus(bool value) { state_.AutoFocus = value; }
    bool Flat() const { return state_.Flat; }
    void setFlat(bool value) {
        state_.Flat = value;
        state_.Ctl3D = !value;
        flat_combo::PlaceEdit(this, state_);
        this->update();
    }
    bool Ctl3D() const { return state_.Ctl3D; }
    bool Etched() const { return state_.Etched; }
    void setEtched(bool value) {
        state_.Etched = value;
        this->update();
    }
    bool hot() const { return state_.hot; }
    int ButtonWidth() const { return state_.ButtonWidth; }
    // Widths outside 14..32 are ignored.
    void setButtonWidth(int width) {
        if (!ComboButtonWidthAllowed(width)) return;
        state_.ButtonWidth = width;
        flat_combo::PlaceEdit(this, state_);
        this->update();
    }
    bool FocusBorder() const { return state_.FocusBorder; }
    void setFocusBorder(bool value) {
        state_.FocusBorder = value;
        this->update();
    }
    int DropWidth() const { return state_.DropWidth; }
    // A positive width is the drop-down list's minimum width; 0 leaves it as wide as the control.
    void setDropWidth(int width) {
        state_.DropWidth = width;
        flat_combo::ApplyDropWidth(this, state_);
    }
    TColor Color() const { return state_.Color; }
    void setColor(TColor color) {
        state_.Color = color;
        state_.ParentColor = false;
        flat_combo::ApplyColours(this, state_);
    }
    bool ParentColor() const { return state_.ParentColor; }
    void setParentColor(bool value) {
        state_.ParentColor = value;
        flat_combo::ApplyColours(this, state_);
    }
    // Stored and handed on; no visual-styles library exists here, so the drop button is unthemed.
    bool XPLook() const { return state_.XPLook; }
    void setXPLook(bool value) {
        state_.XPLook = value;
        this->update();
    }
    TComboBoxStyle Style() const { return state_.Style; }
    void setStyle(TComboBoxStyle style) {
        state_.Style = style;
        flat_combo::ApplyStyle(this, state_);
    }
    int DropDownCount() const { return this->maxVisibleItems(); }
    void setDropDownCount(int count) { this->setMaxVisibleItems(count); }
    bool droppedDown() const { return state_.dropped; }
    const FlatComboState& flatState() const { return state_; }

    std::function<void(QObject*)> OnDropDown;

    void showPopup() override {
        flat_combo::ApplyDropWidth(this, state_);
        state_.dropped = true;
        GuardEvent("combo drop-down", [&] {
            if (OnDropDown) OnDropDown(this);
        });
        Base::showPopup();
        flat_combo::InvalidateButton(this, state_);
    }
    void hidePopup() override {
        Base::hidePopup();
        state_.dropped = false;
        flat_combo::InvalidateButton(this, state_);
    }

protected:
    FlatComboState state_;

    void paintEvent(QPaintEvent* event) override {
        if (!state_.Flat) return Base::paintEvent(event);
        GuardEvent("combo paint", [&] { flat_combo::Paint(this, state_); });
    }
    void resizeEvent(QResizeEvent* event) override {
        Base::resizeEvent(event);
        flat_combo::PlaceEdit(this, state_);
    }
    void showEvent(QShowEvent* event) override {
        Base::showEvent(event);
        flat_combo::PlaceEdit(this, state_);
    }
    void focusInEvent(QFocusEvent* event) override {
        Base::focusInEvent(event);
        this->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        this->update();
    }
    void enterEvent(QEnterEvent* event) override {
        Base::enterEvent(event);
        GuardEvent("combo mouse", [&] {
            if (this->isEnabled() && !state_.hot) {
                state_.hot = true;
                this->update();
            }
            if (state_.AutoFocus && !this->hasFocus()) this->setFocus(Qt::MouseFocusReason);
        });
    }
    void leaveEvent(QEvent* event) override {
        Base::leaveEvent(event);
        if (this->isEnabled() && state_.hot) {
            state_.hot = false;
            this->update();
        }
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) flat_combo::EnabledChanged(this, state_);
        Base::changeEvent(event);
    }
};

// The flat combo box of the grid's combo editors.
class TESGCustomCombo : public TFlatCombo<QComboBox> {
    Q_OBJECT
public:
    explicit TESGCustomCombo(QWidget* parent = nullptr);

    virtual uint32_t GetVersionNr() const { return kESGComboVersion; }
    std::string Version() const { return VersionText(GetVersionNr()); }
    void setVersion(const std::string&) {}

    std::string Text() const { return FromQString(currentText()); }
    void SetText(const std::string& text);
    void AddItem(const std::string& item) { addItem(ToQString(item)); }
    std::string Item(int index) const { return FromQString(itemText(index)); }

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void keyPress(QKeyEvent* event);
};

class TESGComboBox : public TESGCustomCombo {
    Q_OBJECT
public:
    explicit TESGComboBox(QWidget* parent = nullptr) : TESGCustomCombo(parent) {}
};

}  // namespace components
