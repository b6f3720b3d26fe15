#pragma once
// The grid's edit-with-button editors: TEsgEditBtn, an edit with a button part (TEsgEditButton
// holding this unit's TExtSpeedButton) at its right end that fires OnClickBtn, also on F4; and
// TEsgUnitEditBtn, which shows a unit of measure left of the button and offers its Units in a menu.

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <functional>
#include <string>

#include "../ESGEdit.h"
#include "../string_list.h"
#include "ExtEdit.h"
#include "qt_text.h"

class QMenu;

namespace components {

using TKeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

namespace ESGEdit {

// The speed button of the button part: flat or pushed-in look, a glyph (its first colour shows the
// face) and a caption. IsWinXP is stored and handed on; the button paints unthemed also with it on.
class TExtSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TExtSpeedButton(QWidget* parent = nullptr);
    bool Flat = false;
    bool IsWinXP = false;
    const QImage& Glyph() const { return glyph_; }
    void setGlyph(const QImage& glyph);
    int NumGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int count);
    // The mouse is over the button (it repaints as the mouse comes and goes).
    bool hot() const { return underMouse(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage glyph_;
    int numGlyphs_ = 1;
};

}  // namespace ESGEdit

// The button part: one speed button over its whole area, at least kEsgButtonMinWidth wide. A left
// press on the button and its release anywhere fire OnClick; the focus then goes to FocusControl.
class TEsgEditButton : public QWidget {
    Q_OBJECT
public:
    explicit TEsgEditButton(QWidget* parent = nullptr);
    ESGEdit::TExtSpeedButton* speedButton() const { return button_; }
    QImage Glyph() const { return button_->Glyph(); }
    void setGlyph(const QImage& glyph) { button_->setGlyph(glyph); }
    std::string ButtonCaption() const;
    void setButtonCaption(const std::string& caption);
    int NumGlyphs() const { return button_->NumGlyphs(); }
    void setNumGlyphs(int count) { button_->setNumGlyphs(count); }
    bool Flat() const { return button_->Flat; }
    void setFlat(bool flat);
    QWidget* FocusControl = nullptr;
    std::function<void()> OnClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ESGEdit::TExtSpeedButton* button_;
    bool pressed_ = false;
};

class TEsgEditBtn : public QLineEdit {
    Q_OBJECT
public:
    explicit TEsgEditBtn(QWidget* parent = nullptr);
    ~TEsgEditBtn() override;

    TEsgEditButton* button() const { return button_; }
    int ButtonWidth() const { return button_->width(); }
    void setButtonWidth(int width);
    std::string ButtonCaption() const { return button_->ButtonCaption(); }
    void setButtonCaption(const std::string& caption) { button_->setButtonCaption(caption); }
    QImage Glyph() const { return button_->Glyph(); }
    void setGlyph(const QImage& glyph) { button_->setGlyph(glyph); }
    bool IsWinXP() const { return button_->speedButton()->IsWinXP; }
    void setIsWinXP(bool value);
    bool RightAlign() const { return rightAlign_; }
    void setRightAlign(bool value);
    bool EditorEnabled = true;
    bool AutoSelect = true;
    std::string Text() const { return FromQString(text()); }
    void SetText(const std::string& text) { setText(ToQString(text)); }

    TNotifyEvent OnClickBtn;
    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // Fires OnClickBtn with the sender: the button part for its click, the edit for F4.
    virtual void ButtonPressed(QObject* sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The pixels kept free left of the button for a unit.
    int unitSpace_ = 0;
    void placeButton();
    void applyTextRect();

private:
    void keyPress(QKeyEvent* event);

    TEsgEditButton* button_;
    bool rightAlign_ = false;
    bool mousePressing_ = false;
};

class TEsgUnitEditBtn : public TEsgEditBtn {
    Q_OBJECT
public:
    explicit TEsgUnitEditBtn(QWidget* parent = nullptr);

    const TStringList& Units() const { return units_; }
    TStringList& Units() { return units_; }
    // Assigns the list's contents; no list changes nothing.
    void setUnits(const TStringList* units);
    const std::string& UnitID() const { return unitID_; }
    void setUnitID(const std::string& id);
    int UnitSpace() const { return unitSpace_; }
    void setUnitSpace(int space);

    // Offers the units in a menu below the button; the chosen one becomes UnitID.
    void ButtonPressed(QObject* sender) override;
    // The menu while it is open (nullptr otherwise), for tests.
    QMenu* unitMenu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TStringList units_;
    std::string unitID_;
    QMenu* menu_ = nullptr;
};

}  // namespace components
