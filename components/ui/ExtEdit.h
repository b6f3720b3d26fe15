/*
 * Couples a Qt line edit with a model that holds the typed value, so Text, FloatValue, EditType
 * and isModified ask the model and not the widget. Caption, position, margin and font of the label
 * are read from one AttachedLabel object in the same way. Settings are either plain public fields
 * or structures handed out by reference, while callbacks give their answer by writing to a
 * reference parameter. Virtual methods let descendants change validation, storing, flatness and
 * the reported version. Properties have to be set before Loaded is called.
 */
#pragma once
// TExtEdit: a single-line edit with an attached caption label, typed input (ExtEditModel), a look
// that follows focus, modification and errors, a lookup list with a stored history, and drag and
// drop of text. The base window reaches its label caption and hint through ComponentTexts.

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "AttachedLabel.h"
#include "../ExtEdit.h"
#include "../ExtEditLookup.h"
#include "component_texts.h"

// Forward declarations are enough here because the class holds only pointers to these two types;
// code that uses their members must include the Qt headers itself.
class QListWidget;
class QFrame;

namespace components {

// Declared ahead of the class because the callback types below name it in their signatures, and
// the class in turn has fields of those types.
class TExtEdit;

using TValueValidateEvent = std::function<void(TExtEdit* sender, const std::string& value, bool& valid)>;
using TClipboardEvent = std::function<void(TExtEdit* sender, const std::string& value, bool& allow)>;
using TLookupSelectEvent = std::function<void(TExtEdit* sender, std::string& value)>;
using TLookupIndexSelectEvent = std::function<void(TExtEdit* sender, int index, std::string& value)>;
using TURLClickEvent = std::function<void(TExtEdit* sender, const std::string& url, bool& show)>;
using TNotifyEvent = std::function<void(QObject* sender)>;
using TKeyPressEvent = std::function<void(QObject* sender, char& key)>;

// The edit keys of a Qt key code.
EditKey ToEditKey(int qtKey);

// QLineEdit must stay the first base: Qt's meta-object compiler expects the QObject-derived class
// to come first under multiple inheritance.
class TExtEdit : public QLineEdit, public platform::ComponentTexts {
    Q_OBJECT
public:
    explicit TExtEdit(QWidget* parent = nullptr);
    ~TExtEdit() override;

    // ComponentTexts
    bool isKind(Kind kind) const override { return kind == Kind::ExtEdit; }
    std::string hintText() const override;
    void setHintText(const std::string& text) override;
    // Dereferences label_ without a check, as the other label getters do, so the label object must
    // exist before any of them is called.
    std::string labelCaption() const override { return label_->caption(); }
    void setLabelCaption(const std::string& caption) override;

    // Version formats whatever this returns, so a descendant that overrides this number changes
    // the version text as well.
    virtual uint32_t PackedVersion() const { return kExtEditVersion; }
    std::string Version() const { return VersionText(PackedVersion()); }

    // Label
    QLabel* attachedLabel() const { return label_->label(); }
    TLabelPosition LabelPosition() const { return label_->position; }
    void setLabelPosition(TLabelPosition position);
    int LabelMargin() const { return label_->margin; }
    void setLabelMargin(int margin);
    bool LabelTransparent() const { return label_->transparent; }
    void setLabelTransparent(bool value);
    bool LabelAlwaysEnabled() const { return label_->alwaysEnabled; }
    void setLabelAlwaysEnabled(bool value);
    // Returns a reference into the label object, so it must not be kept beyond the life of that
    // object.
    const QFont& LabelFont() const { return label_->font; }
    void setLabelFont(const QFont& font);
    bool FocusLabel = false;
    TNotifyEvent OnLabelClick, OnLabelDblClick;

    // Typed input
    ExtEditModel& model() { return model_; }
    // Not the same as QLineEdit::text(), which differs only in the case of its first letter: that
    // one returns the widget's text, this one the model's value.
    std::string Text() const { return model_.text(); }
    void SetText(const std::string& value);
    double FloatValue() const { return model_.floatValue(); }
    void SetFloatValue(double value);
    void SetIntValue(int64_t value);
    TExtEditType EditType() const { return model_.editType(); }
    void setEditType(TExtEditType type);
    void setPrecision(int16_t precision);
    void setPrefix(const std::string& prefix);
    void setSuffix(const std::string& suffix);
    void setAutoThousandSeparator(bool value);
    TEditAlign EditAlign() const { return editAlign_; }
    void setEditAlign(TEditAlign align);
    void setCanUndo(bool value) { model_.setCanUndo(value); }
    // Hides QLineEdit::isModified, which is not virtual. A call through a QLineEdit pointer
    // therefore reads Qt's own flag and not the model's.
    bool isModified() const { return model_.modifiedMirror(); }
    void SetModified(bool value);

    // The verdict travels through the bool reference: the handler writes to it and the caller
    // reads it afterwards. The clipboard events below use their allow parameter in the same way.
    TValueValidateEvent OnValueValidate;
    TClipboardEvent OnClipboardCopy, OnClipboardCut, OnClipboardPaste;
    // The key is a single char passed by reference, so a handler can put another character in its
    // place.
    TKeyPressEvent OnKeyPress;
    virtual bool IsTextValid(const std::string& text);
    virtual void FireValueValidate(const std::string& text, bool& valid);

    // Look
    // On focus (other than by a click) the value is selected; without it a float or money edit
    // puts the caret before its decimal separator.
    bool AutoSelect = true;
    // These are plain fields, so assigning one runs no code and does not by itself request a
    // repaint. Where a change needs follow-up work there is a setter, such as setColor or setFlat.
    TColor FocusColor = clWindow;
    TColor FocusFontColor = clWindowText;
    TEditAlign FocusAlign = TEditAlign::eaDefault;
    int FocusWidthInc = 0;
    bool FocusBorder = false;
    bool AutoFocus = false;
    TColor ModifiedColor = clHighlight;
    bool ShowModified = false;
    TColor ErrorColor = clRed;
    TColor ErrorFontColor = clWhite;
    bool ShowError = false;
    int ErrorMarkerPos = 0;
    int ErrorMarkerLen = 0;
    TColor DisabledColor = clSilver;
    TColor FlatLineColor = clBlack;
    bool FlatParentColor = true;
    bool SoftBorder = false;
    bool Transparent = false;
    std::string EmptyText;
    bool HintShowLargeText = false;
    bool ShowURL = false;
    TColor URLColor = clBlue;
    TURLClickEvent OnURLClick;
    TNotifyEvent OnMouseEnter, OnMouseLeave;
    bool Flat() const { return flat_; }
    virtual void setFlat(bool flat);
    TColor Color() const { return color_; }
    void setColor(TColor color);
    TColor FontColor() const { return fontColor_; }
    bool isError() const { return isError_; }
    bool urlShown() const { return urlShown_; }

    // Lookup and stored state
    TLookupSettings& Lookup() { return lookup_; }
    TPersistence& Persistence() { return persistence_; }
    // The chosen text is passed by reference, so a handler can replace it. The index variant below
    // adds the position of the choice.
    TLookupSelectEvent OnLookupSelect;
    TLookupIndexSelectEvent OnLookupIndexSelect;
    bool lookupShown() const;
    // Can be null, because list_ starts out as a null pointer; check the result before using it.
    QListWidget* lookupList() const { return list_; }
    void refreshLookup();
    void chooseLookup();
    virtual void RestoreFromStore();
    virtual void SaveToStore();
    // The end of setting up: reads the stored state and lays the label out (the window calls it
    // once its properties are set).
    void Loaded();

    // Drag and drop
    bool OleDropSource = false;
    bool OleDropTarget() const { return oleDropTarget_; }
    void setOleDropTarget(bool value);
    QPoint caretMark() const { return caretMark_; }

    // Qt's show() and hide() both go through this virtual method, so overriding it covers those
    // calls too.
    void setVisible(bool visible) override;

    // Clipboard operations through the control's rules.
    void CopyToClipboard();
    // QLineEdit's own copy(), cut() and paste() are not virtual, so code that calls those directly
    // does not reach these three methods.
    void CutToClipboard();
    void PasteFromClipboard();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Qt delivers the widget's events here first, and the base implementation hands them on to the
    // specific handlers above and below. An event that is not passed to the base never reaches its
    // handler.
    bool event(QEvent* event) override;
    // Qt sends drag events only to a widget that accepts drops, and move events follow only once
    // the enter event has been accepted.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Cut and paste may be switched off by descendants.
    virtual bool cutPasteAllowed() const { return !isReadOnly(); }
    // Called after the edit's own key handling (descendants add keys).
    virtual void afterKeyPress(QKeyEvent*) {}
    void applyTextRect();
    int insetLeft = 0;
    int insetRight = 0;
    bool ownDrag_ = false;

private:
    void pullState();
    void pushState();
    void applyColors();
    void applyOutcome(const KeyOutcome& out, QKeyEvent* event);
    void modelChanged(bool modifiedBefore);
    void onTextEdited();
    void setErrorState(bool error);
    void updateUrlLook();
    int charIndexAt(const QPoint& pos) const;
    int charX(int index) const;
    void placeLabel();
    bool listKey(int key);

    ExtEditModel model_;
    // Unlike popup_ and list_ this pointer has no initial value here, so the constructor has to
    // set it before any label getter runs.
    AttachedLabel* label_;
    TLookupSettings lookup_;
    TPersistence persistence_;
    QFrame* popup_ = nullptr;
    QListWidget* list_ = nullptr;

    TEditAlign editAlign_ = TEditAlign::eaLeft;
    TEditAlign normalAlign_ = TEditAlign::eaLeft;
    bool alignSwitching_ = false;
    // Color() and FontColor() report color_ and fontColor_. The normal pair is stored separately
    // and starts with the same values.
    TColor color_ = clWindow;
    TColor fontColor_ = clWindowText;
    TColor normalColor_ = clWindow;
    TColor normalFontColor_ = clWindowText;
    bool flat_ = false;
    bool isError_ = false;
    bool urlShown_ = false;
    bool mouseInControl_ = false;
    bool syncing_ = false;
    bool validating_ = false;
    bool oleDropTarget_ = false;
    bool dragArmed_ = false;
    bool ownDropHandled_ = false;
    // Starts at -1,-1, which matches no point inside the widget, since widget coordinates begin at
    // 0,0.
    QPoint caretMark_{-1, -1};
    QPoint pressPos_;
};

}  // namespace components
