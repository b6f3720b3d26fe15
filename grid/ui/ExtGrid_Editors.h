#pragma once
// The grid's in-cell editor controls (implemented in ExtGrid_Editors.cpp and ExtGrid_Editing.cpp).
// This header is the last part of ExtGrid.h, which includes it after TExtStringGrid: the editors'
// inline members need the whole grid. Include ExtGrid.h, not this header.

namespace components {

// ---- the grid's in-cell editors ----
// Each control keeps a reference to its grid (not owned); leaving it hands its value to the cell
// (HideInplaceEditor). All of them claim Enter, and Tab while goTabs is in the grid's options, so
// that Qt's focus chain does not take those keys.

// The text inplace editor of the text-like editor kinds.
class TExtInplaceEdit : public TInplaceEdit {
    Q_OBJECT
public:
    explicit TExtInplaceEdit(TExtStringGrid* grid);
    TExtStringGrid* ExtGrid() const { return grid_; }
    // The text; for a password cell the typed characters, not the password characters shown.
    std::string EditText() const;
    void SetEditText(const std::string& text);
    bool IsPassword() const { return password_; }
    // Maximum text length; 0 or less means none.
    int16_t LengthLimit = 0;
    bool VAlign() const { return vAlign_; }
    void SetVAlign(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool LookupEnabled() const { return lookup_; }
    // Window parameters, contents and bounds as the grid asks for them when it shows the editor.
    void CreateParams();
    void UpdateContents();
    void BoundsChanged();
    // The clipboard operations with their events.
    void Copy();
    void Cut();
    void Paste();
    int SelStart() const;
    int SelLength() const;
    void SetSel(int start, int length);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    bool WmKeyDown(int key, TShiftState shift);
    bool KeyDownStep(int& key, TShiftState shift);
    bool WmChar(char& ch, bool keypad);
    bool KeyPressStep(char& key);
    void KeyUpStep(int key, TShiftState shift);
    void Lookup();
    void CaretAfterFailure();
    void ReplaceSelection(const std::string& text);
    bool CaretOnFirstLine() const;
    bool CaretOnLastLine() const;
    void Changed();
    // Puts the text lines at the top, in the middle or at the bottom of the editor, as the cell's
    // vertical alignment puts its text.
    void PlaceTextVertically();
    TExtStringGrid* grid_;
    bool vAlign_ = false;
    TVAlignment textVAlign_ = TVAlignment::vtaTop;
    bool wordWrap_ = true;
    bool lookup_ = true;
    bool password_ = false;
    std::string secret_;
};

// Leaving an editor control hands its value to the cell; focus that goes to a popup, to the
// control's own children or away with the window is no leaving.
void LeaveGridControl(TExtStringGrid* grid, QWidget* control, QFocusEvent* event);

// What every editor control adds to its base: the grid, Tab kept from Qt's focus chain while goTabs
// is set, and leaving.
template <class Base>
class TGridControl : public Base {
public:
    explicit TGridControl(TExtStringGrid* grid) : Base(grid->viewport()), grid_(grid) {}
    TExtStringGrid* Grid() const { return grid_; }

protected:
    bool focusNextPrevChild(bool next) override {
        if (grid_->Options() & goTabs) return false;
        return Base::focusNextPrevChild(next);
    }
    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        LeaveGridControl(grid_, this, event);
    }
    TExtStringGrid* grid_;
};

class TGridCheckBox : public TGridControl<QCheckBox> {
    Q_OBJECT
public:
    explicit TGridCheckBox(TExtStringGrid* grid) : TGridControl(grid) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The check box claims no special key.
    bool focusNextPrevChild(bool next) override { return QCheckBox::focusNextPrevChild(next); }
};

class TGridSpin : public TGridControl<TEsgSpinEdit> {
    Q_OBJECT
public:
    explicit TGridSpin(TExtStringGrid* grid);
    void StepUp() override;
    void StepDown() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SpinNotify(bool up);
};

class TGridUniEdit : public TGridControl<TEsgUniEdit> {
    Q_OBJECT
public:
    explicit TGridUniEdit(TExtStringGrid* grid) : TGridControl(grid) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// The combo editors: the lookup completion after every key, the history on leaving, the caret
// under the mouse after a click, the drop-down width and the wheel.
template <class Base>
class TGridComboControl : public TGridControl<Base> {
public:
    explicit TGridComboControl(TExtStringGrid* grid) : TGridControl<Base>(grid) { this->setButtonWidth(16); }
    bool LookupEnabled() const { return lookup_; }
    // Sizes the drop-down list to the widest item (measured in the grid's font).
    void SizeDropDownWidth();
    // The lookup completion after a key.
    virtual void Lookup() = 0;
    TKeyPressEvent OnReturnKey;
    // Closing the list tells the grid (OnComboCloseUp).
    void hidePopup() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The start of a key: the lookup flag, the keys that do not leave (false: done with), Enter's
    // event and Esc's restored text; then the history.
    bool LeavingKeyStart(QKeyEvent* event, int key, TShiftState shift, const std::string& restored);
    bool lookup_ = true;
};

class TGridCombo : public TGridComboControl<TESGComboBox> {
    Q_OBJECT
public:
    explicit TGridCombo(TExtStringGrid* grid) : TGridComboControl(grid) {}
    // From the items, then from the grid's LookupItems.
    void Lookup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TGridUniCombo : public TGridComboControl<TESGUniComboBox> {
    Q_OBJECT
public:
    explicit TGridUniCombo(TExtStringGrid* grid) : TGridComboControl(grid) {}
    void Lookup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TGridDatePicker : public TGridControl<QDateTimeEdit> {
    Q_OBJECT
public:
    explicit TGridDatePicker(TExtStringGrid* grid);
    bool DroppedDown() const { return droppedDown_; }
    bool ShowCheckbox() const { return showCheckbox_; }
    void SetShowCheckbox(bool value);
    bool Checked() const;
    void SetChecked(bool value);
    bool UpDown() const { return !calendarPopup(); }
    void SetUpDown(bool value);
    bool TimeKind() const { return timeKind_; }
    // A date kind or a time kind; the display follows the short date or the time format.
    void SetTimeKind(bool value);
    double DateValue() const;
    void SetDateValue(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool droppedDown_ = false;
    bool showCheckbox_ = false;
    bool timeKind_ = false;
    QCheckBox* check_ = nullptr;
    QObject* watchedPopup_ = nullptr;
};

class TGridEditBtn : public TGridControl<TEsgEditBtn> {
    Q_OBJECT
public:
    explicit TGridEditBtn(TExtStringGrid* grid);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // False when the character is dropped.
    bool FilterChar(char ch);
};

class TGridUnitEditBtn : public TGridControl<TEsgUnitEditBtn> {
    Q_OBJECT
public:
    explicit TGridUnitEditBtn(TExtStringGrid* grid) : TGridControl(grid) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TGridButton : public TGridControl<QPushButton> {
    Q_OBJECT
public:
    explicit TGridButton(TExtStringGrid* grid) : TGridControl(grid) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The button claims no special key.
    bool focusNextPrevChild(bool next) override { return QPushButton::focusNextPrevChild(next); }
};

// A rich-text edit of the grid: the inplace editor of edRichEdit cells, or the measuring one that
// is never shown. The inplace one grows its row while the user types (SizeWhileTyping.Height).
class TExtRichEdit : public QTextEdit {
    Q_OBJECT
public:
    TExtRichEdit(TExtStringGrid* grid, bool measuring);
    TExtStringGrid* Grid() const { return grid_; }
    bool Measuring() const { return measuring_; }
    bool NoResize = false;
    int RequestedWidth() const { return reqWidth_; }
    int RequestedHeight() const { return reqHeight_; }
    // The document's needed size changed: the measuring edit notes it, the inplace one grows the row.
    void RequestResize(int width, int height);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TExtStringGrid* grid_;
    bool measuring_;
    int reqWidth_ = 0;
    int reqHeight_ = 0;
};

// The editors over the form controls of HTML cells: Tab is theirs, Enter ends the edit, Tab ends
// it and moves on (to the next cell with AdvanceAuto, else to the cell's next form control).
template <class Base>
class TFormControlEditor : public Base {
public:
    explicit TFormControlEditor(TExtStringGrid* grid) : Base(grid->viewport()), grid_(grid) {}
    TExtStringGrid* Grid() const { return grid_; }
    // The completion callback.
    std::function<void()> OnDone;
    // Ends the edit once.
    void DoExit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    TExtStringGrid* grid_;
    bool exiting_ = false;
};

// The edit over an EDIT, PASSWORD or MASK form control.
class TControlEdit : public TFormControlEditor<QLineEdit> {
    Q_OBJECT
public:
    explicit TControlEdit(TExtStringGrid* grid) : TFormControlEditor(grid) {}
};

// The combo box over a COMBO form control.
class TControlCombo : public TFormControlEditor<TESGComboBox> {
    Q_OBJECT
public:
    explicit TControlCombo(TExtStringGrid* grid) : TFormControlEditor(grid) {}
};

// An edit placed over a cell to edit its text directly; the text is validated when it is left.
class TGridTransEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TGridTransEdit(TExtStringGrid* grid);
    TExtStringGrid* Grid() const { return grid_; }
    int Col = 0;
    int Row = 0;
    // Validates and stores the text; false when it was refused (the edit stays, focused).
    bool EndEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TExtStringGrid* grid_;
    bool ending_ = false;
};

enum class TEditStyle { esInplace, esPopup };

// The custom editor link of edCustom cells. The application derives from it and supplies the
// editor; the grid calls these operations in the order of its editor placement.
class TEditLink {
public:
    explicit TEditLink(TExtStringGrid* grid = nullptr) : Grid(grid) {}
    virtual ~TEditLink() = default;
    TExtStringGrid* Grid = nullptr;
    TEditStyle EditStyle = TEditStyle::esInplace;
    int PopupWidth = 100;
    int PopupHeight = 80;
    bool PopupKeepOpen = false;
    bool AutoPopupWidth = false;
    int EditCol = -1;
    int EditRow = -1;
    // The popup form, created by the grid once and kept.
    QWidget* PopupForm = nullptr;
    virtual QWidget* GetEditControl() = 0;
    virtual void CreateEditor(QWidget* parent) = 0;
    virtual void HideEditor() {}
    virtual void SetRect(TRect r) {
        if (QWidget* w = GetEditControl()) w->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    }
    virtual void SetVisible(bool visible) {
        if (QWidget* w = GetEditControl()) w->setVisible(visible);
    }
    virtual void SetColor(TColor) {}
    virtual void SetFont(const TFont&) {}
    virtual void SetProperties() {}
    virtual void SetFocus(bool focus) {
        if (QWidget* w = GetEditControl(); w && focus) w->setFocus();
    }
    virtual std::string GetEditorValue() = 0;
    virtual void SetEditorValue(const std::string& value) = 0;
};

}  // namespace components
