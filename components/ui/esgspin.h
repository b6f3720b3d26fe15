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

using EsgSpinLineEdit = TSpinLineEdit<EsgSpinModel, TEsgSpinButton>;

class TEsgSpinEdit : public EsgSpinLineEdit {
    Q_OBJECT
public:
    explicit TEsgSpinEdit(QWidget* parent = nullptr);
    ~TEsgSpinEdit() override;

    TEsgSpinType SpinType() const { return model_.spinType(); }
    int Precision() const { return model_.precision(); }
    TSpinDirection Direction() const { return button_->Direction(); }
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

    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;

protected:
    void keyPress(QKeyEvent* event) override;
    void applyTextRect() override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ExtSpin::TEditAlign editAlign_ = ExtSpin::TEditAlign::eaLeft;
    bool spinFlat_ = false;
    bool spinTransparent_ = false;
    bool mousePressing_ = false;
};

}  // namespace components
