#pragma once
// TExtEditBtn: the enhanced edit with a button inside its right end (TEditButton holding a
// TExtSpeedButton). The button and F4 fire OnClickBtn.

#include <QToolButton>

#include "ExtEdit.h"

namespace components {

class TExtSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TExtSpeedButton(QWidget* parent = nullptr);
    bool Etched() const { return etched_; }
    void setEtched(bool value);
    bool Focused() const { return focused_; }
    void setFocused(bool value);
    bool Flat() const { return flat_; }
    void setFlat(bool value);
    bool hot() const { return hot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool etched_ = false;
    bool focused_ = false;
    bool flat_ = false;
    bool hot_ = false;
};

// The click of an edit's button part: a left press on the button and its release anywhere fire
// onClick (an error of it is reported), then the focus goes to focusControl when it can take it.
void RouteEditButtonMouse(QObject* watched, QWidget* button, QEvent* event, bool& pressed,
                          const std::function<void()>& onClick, QWidget* focusControl);

class TEditButton : public QWidget {
    Q_OBJECT
public:
    explicit TEditButton(QWidget* parent = nullptr);
    TExtSpeedButton* speedButton() const { return button_; }
    int buttonWidth = 16;
    QWidget* FocusControl = nullptr;
    std::function<void()> OnClick;
    void layoutButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TExtSpeedButton* button_;
    bool pressed_ = false;
};

class TExtEditBtn : public TExtEdit {
    Q_OBJECT
public:
    explicit TExtEditBtn(QWidget* parent = nullptr);

    bool isKind(Kind kind) const override { return kind == Kind::ExtEdit || kind == Kind::ExtEditBtn; }
    uint32_t PackedVersion() const override { return kExtEditBtnVersion; }

    TEditButton* button() const { return button_; }
    int ButtonWidth() const { return button_ ? button_->buttonWidth : 16; }
    void setButtonWidth(int width);
    std::string ButtonHint() const { return buttonHint_; }
    void setButtonHint(const std::string& hint);
    std::string ButtonCaption() const;
    void setButtonCaption(const std::string& caption);
    void setGlyph(const QPixmap& glyph);
    bool Etched() const { return button_->speedButton()->Etched(); }
    void setEtched(bool value) { button_->speedButton()->setEtched(value); }
    void setFlat(bool flat) override;
    bool EditorEnabled = true;
    TNotifyEvent OnClickBtn;

    // Fires OnClickBtn; the directory edit replaces it with its folder browser.
    virtual void ButtonClicked();

protected:
    bool cutPasteAllowed() const override { return EditorEnabled && !isReadOnly(); }
    void afterKeyPress(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void fireClickBtn();

private:
    void placeButton();
    void refreshHot();

    TEditButton* button_;
    std::string buttonHint_;
    bool mouseOver_ = false;
};

}  // namespace components
