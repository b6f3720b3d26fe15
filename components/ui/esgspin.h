#pragma once
// TEsgSpinEdit: the grid's spin editor, an edit of an integer, number, date or time value
// (EsgSpinModel) with a pair of auto-repeating buttons (TEsgSpinButton) at its right edge.

#include <QLineEdit>
#include <functional>

#include "../esgspin.h"
#include "ExtEdit.h"
#include "ExtSpin.h"

namespace components {

// The spin button pair of the grid's spin editor: TExtSpinButton with the arrow glyphs
// "EsgSpinUp" and "EsgSpinDown" and an XP-look flag handed to both buttons.
class TEsgSpinButton : public TExtSpinButton {
    Q_OBJECT
public:
    explicit TEsgSpinButton(QWidget* parent = nullptr);

    QImage UpGlyph() const { return upButton()->glyph; }
    // An empty picture brings the resource glyph back with one glyph.
    void setUpGlyph(const QImage& glyph);
    QImage DownGlyph() const { return downButton()->glyph; }
    void setDownGlyph(const QImage& glyph);
    int UpNumGlyphs() const { return upButton()->numGlyphs; }
    void setUpNumGlyphs(int count);
    int DownNumGlyphs() const { return downButton()->numGlyphs; }
    void setDownNumGlyphs(int count);
    bool WinXPLook() const { return winXPLook_; }
    void SetWinXPLook(bool on);

private:
    bool winXPLook_ = false;
};

class TEsgSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEsgSpinEdit(QWidget* parent = nullptr);
    ~TEsgSpinEdit() override;

    EsgSpinModel& model() { return model_; }
    TEsgSpinButton* spinButton() const { return button_; }

    int32_t Value();
    void setValue(int64_t value);
    double FloatValue();
    void setFloatValue(double value);
    double DateValue();
    void setDateValue(double value);
    double TimeValue();
    void setTimeValue(double value);
    TEsgSpinType SpinType() const { return model_.spinType(); }
    void setSpinType(TEsgSpinType type);
    int Precision() const { return model_.precision(); }
    void setPrecision(int precision);
    TSpinDirection Direction() const { return button_->Direction(); }
    void setDirection(TSpinDirection direction);
    bool SpinFlat() const { return spinFlat_; }
    void setSpinFlat(bool value);
    bool SpinTransparent() const { return spinTransparent_; }
    void setSpinTransparent(bool value);
    ExtSpin::TEditAlign EditAlign() const { return editAlign_; }
    void setEditAlign(ExtSpin::TEditAlign align);
    bool WinXPLook() const { return button_->WinXPLook(); }
    void SetWinXPLook(bool on) { button_->SetWinXPLook(on); }
    bool AutoSelect = true;
    // The end of setting up: a date or time editor writes its stored value as text.
    void Loaded();

    virtual bool AcceptsChar(unsigned char ch);
    virtual void StepUp();
    virtual void StepDown();

    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Pulls the widget's text and selection into the model and shows what the model holds.
    void pull();
    void push();

private:
    void keyPress(QKeyEvent* event);
    void layoutSpin();

    EsgSpinModel model_;
    TEsgSpinButton* button_;
    ExtSpin::TEditAlign editAlign_ = ExtSpin::TEditAlign::eaLeft;
    bool spinFlat_ = false;
    bool spinTransparent_ = false;
    bool syncing_ = false;
    bool mousePressing_ = false;
};

}  // namespace components
