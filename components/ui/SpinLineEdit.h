#pragma once
// TSpinLineEdit: the line-edit side both spin edits share. It owns the spin core (Model) and the
// embedded button pair (Button, a TExtSpinButton), wires the buttons to StepUp and StepDown, keeps
// the widget's text and selection and the core's in step, wraps the value accessors and places the
// buttons at the right edge. Each edit adds its own keys, focus rules and text margins.

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <utility>

#include "../ExtSpin.h"
#include "../component_errors.h"

namespace components {

// Copies an edit's text and selection into a spin model, and the model's back into the edit.
void PullSpinText(const QLineEdit& edit, SpinText& model);
void PushSpinText(QLineEdit& edit, const SpinText& model);

template <class Model, class Button>
class TSpinLineEdit : public QLineEdit {
public:
    using SpinType = decltype(std::declval<const Model&>().spinType());

    explicit TSpinLineEdit(QWidget* parent) : QLineEdit(parent), button_(new Button(this)) {
        button_->FocusControl = this;
        button_->setCursor(Qt::ArrowCursor);
        button_->OnUpClick = [this] { StepUp(); };
        button_->OnDownClick = [this] { StepDown(); };
        push();
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (!syncing_) pull();
        });
    }

    Model& model() { return model_; }
    Button* spinButton() const { return button_; }

    // Value accessors (each writes the text through the model).
    int32_t Value() { pull(); return model_.value(); }
    void setValue(int64_t value) { pull(); model_.setValue(value); push(); }
    double FloatValue() { pull(); return model_.floatValue(); }
    void setFloatValue(double value) { pull(); model_.setFloatValue(value); push(); }
    double DateValue() { pull(); return model_.dateValue(); }
    void setDateValue(double value) { pull(); model_.setDateValue(value); push(); }
    double TimeValue() { pull(); return model_.timeValue(); }
    void setTimeValue(double value) { pull(); model_.setTimeValue(value); push(); }
    void setSpinType(SpinType type) { pull(); model_.setSpinType(type); push(); }
    void setPrecision(int precision) { pull(); model_.setPrecision(precision); push(); }

    void setDirection(TSpinDirection direction) {
        button_->setDirection(direction);
        layoutSpin();
    }

    virtual void StepUp() { step(true); }
    virtual void StepDown() { step(false); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        GuardEvent("spin key", [&] { keyPress(event); });
    }
    virtual void keyPress(QKeyEvent* event) = 0;

    // Pulls the widget's text and selection into the model, and shows what the model holds.
    void pull() {
        model_.ReadOnly = isReadOnly();
        PullSpinText(*this, model_);
    }
    void push() {
        syncing_ = true;
        PushSpinText(*this, model_);
        if constexpr (requires(const Model& m) { m.modified(); }) setModified(model_.modified());
        syncing_ = false;
    }
    // Leaving the edit: the model rewrites a value outside its limits.
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        GuardEvent("spin exit", [&] {
            pull();
            model_.exitEdit();
            push();
        });
    }

    // Raises the edit to its minimum height or places the buttons at its right edge, then sets the
    // text margins beside them.
    void layoutSpin() {
        const int minimum = SpinMinimumHeight(fontMetrics().height(), QFontMetrics(QApplication::font()).height(),
                                              hasFrame(), 1);
        if (height() < minimum) {
            resize(width(), minimum);
            return;
        }
        const Rect r = SpinButtonBounds(width(), height(), button_->width(), hasFrame(), true);
        button_->setGeometry(r.left, r.top, r.width, r.height);
        button_->layoutButtons();
        applyTextRect();
    }
    virtual void applyTextRect() = 0;

    Model model_;
    Button* button_;

private:
    void step(bool up) {
        pull();
        if (!(up ? model_.stepUp() : model_.stepDown())) QApplication::beep();
        push();
    }

    bool syncing_ = false;
};

}  // namespace components
