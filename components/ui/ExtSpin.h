#pragma once
// TExtSpinEdit: an edit of an integer, number, date, time or hexadecimal value (ExtSpinModel) with
// a pair of auto-repeating spin buttons (TExtSpinButton) at its right edge and an attached label.

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "../ExtSpin.h"
#include "AttachedLabel.h"
#include "SpinLineEdit.h"
#include "component_texts.h"

namespace components {

// A button that repeats its click while held: after RepeatDelayMs, then every RepeatIntervalMs.
class TExtTimerSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    static int RepeatDelayMs;     // 400
    static int RepeatIntervalMs;  // 100

    TExtTimerSpeedButton(int arrowKind, QWidget* parent);
    int arrowKind = 2;  // 0 left, 1 right, 2 up, 3 down
    bool allowTimer = true;
    bool focusMark = false;
    bool flat = false;
    bool transparent = false;
    // The up and down arrows as pictures (NumGlyphs of them side by side: up, disabled, down); the
    // drawn arrow when there is none.
    QImage glyph;
    int numGlyphs = 1;
    // Stored for the owner; there is no visual-styles library, so the button paints unthemed.
    bool winXPLook = false;
    QTimer* repeatTimer() const { return timer_; }
    QSize sizeHint() const override { return {15, 12}; }

    // The repeat's click; the owner routes it like the button's own click.
    std::function<void()> onRepeat;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void tick();
    QTimer* timer_ = nullptr;
    bool hot_ = false;
};

class TExtSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TExtSpinButton(QWidget* parent = nullptr);

    TSpinDirection Direction() const { return direction_; }
    void setDirection(TSpinDirection direction);
    TExtTimerSpeedButton* upButton() const { return up_; }
    TExtTimerSpeedButton* downButton() const { return down_; }
    TExtTimerSpeedButton* focusedButton() const { return focused_; }
    QWidget* FocusControl = nullptr;
    std::function<void()> OnUpClick, OnDownClick;
    void setFlat(bool flat);
    void setTransparent(bool transparent);
    void layoutButtons();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void route(TExtTimerSpeedButton* button);
    void pressed(TExtTimerSpeedButton* button);
    void setFocusedButton(TExtTimerSpeedButton* button);

    TSpinDirection direction_ = TSpinDirection::spVertical;
    TExtTimerSpeedButton* up_;
    TExtTimerSpeedButton* down_;
    TExtTimerSpeedButton* focused_;
};

using ExtSpinLineEdit = TSpinLineEdit<ExtSpinModel, TExtSpinButton>;

class TExtSpinEdit : public ExtSpinLineEdit, public platform::ComponentTexts {
    Q_OBJECT
public:
    explicit TExtSpinEdit(QWidget* parent = nullptr);

    bool isKind(Kind kind) const override { return kind == Kind::ExtSpinEdit; }
    std::string hintText() const override;
    void setHintText(const std::string& text) override;
    std::string labelCaption() const override { return label_->caption(); }
    void setLabelCaption(const std::string& caption) override;
    QLabel* attachedLabel() const { return label_->label(); }
    void setLabelPosition(TLabelPosition position);
    void setLabelMargin(int margin);
    void setLabelFont(const QFont& font);
    void setLabelAlwaysEnabled(bool value) { label_->alwaysEnabled = value; }

    uint32_t PackedVersion() const { return kExtSpinEditVersion; }
    std::string Version() const { return VersionText(PackedVersion()); }

    // Value accessors beyond the shared ones (each writes the text through the model).
    int32_t HexValue();
    void setHexValue(int64_t value);
    void setShowSeconds(bool value);
    void setFlat(bool flat);
    bool Flat() const { return flat_; }
    TColor FlatLineColor = clBlack;
    bool AutoFocus = false;

    std::function<void(QObject*, char&)> OnKeyPress;

protected:
    void keyPress(QKeyEvent* event) override;
    void applyTextRect() override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    AttachedLabel* label_;
    bool flat_ = false;
};

}  // namespace components
