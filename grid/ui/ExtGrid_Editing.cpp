// TExtStringGrid: which editor a cell gets, placing it and taking its value back, validation of an
// edited value and the change notifications, moving on after an edit, auto-sizing, and the form
// controls of HTML cells.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <type_traits>

#include "../EsgHTMLE.h"
#include "../ESGEdit.h"
#include "../ExtSpin.h"
#include "../ExtUtil.h"
#include "../rich_text.h"
#include "../text1252.h"
#include "clock.h"
#include "EsgHTMLE.h"
#include "ExtGrid.h"
#include "qt_colour.h"
#include "qt_text.h"
#include "rich_text_qt.h"

namespace components {

// Splits the editor kinds in two: those listed here run in the base grid's text editor, the others
// get a control of their own from PlaceCellEditor. CanEditShow, HideInplaceEditor and
// AdvanceAfterEdit branch on this answer, so a new kind has to be placed on the right side.
bool TExtStringGrid::IsTextEditorKind(TEditorType kind) {
    switch (kind) {
    case TEditorType::edNormal:
    case TEditorType::edNumeric:
    case TEditorType::edPositiveNumeric:
    case TEditorType::edFloat:
    case TEditorType::edCapital:
    case TEditorType::edMixedCase:
    case TEditorType::edPassword:
    case TEditorType::edLowerCase:
    case TEditorType::edUpperCase: return true;
    default: return false;
    }
}

// Null when there is no in-place editor yet or it is of another class, so callers test the result.
// They mostly test EditorMode as well, because an existing editor need not be open.
TExtInplaceEdit* TExtStringGrid::TextEditor() const { return dynamic_cast<TExtInplaceEdit*>(InplaceEditor()); }

TInplaceEdit* TExtStringGrid::CreateEditor() { return new TExtInplaceEdit(this); }

// Builds one control of each kind, owned by the grid as its parent and reused for cell after cell.
// They start hidden and disabled; EditorPlaced brings one up and CloseCellEditor puts it away. The
// editors must exist before CanEditShow runs, which reads checkBox_ without a null test.
void TExtStringGrid::CreateEditorControls() {
    spinEdit_ = new TGridSpin(this);
    combo_ = new TGridCombo(this);
    checkBox_ = new TGridCheckBox(this);
    editBtn_ = new TGridEditBtn(this);
    unitEditBtn_ = new TGridUnitEditBtn(this);
    datePicker_ = new TGridDatePicker(this);
    button_ = new TGridButton(this);
    richEdit_ = new TExtRichEdit(this, false);
    richMeasure_ = new TExtRichEdit(this, true);
    uniEdit_ = new TGridUniEdit(this);
    uniCombo_ = new TGridUniCombo(this);
    controlEdit_ = new TControlEdit(this);
    controlCombo_ = new TControlCombo(this);
    transEdit_ = new TGridTransEdit(this);
    const std::initializer_list<QWidget*> all = {spinEdit_, combo_,  checkBox_, editBtn_,     unitEditBtn_,
                                                 datePicker_, button_, richEdit_, richMeasure_, uniEdit_,
                                                 uniCombo_, controlEdit_, controlCombo_, transEdit_};
    for (QWidget* w : all) {
        w->hide();
        w->setEnabled(false);
    }
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Selections the grid makes itself are not reported: placeCombo sets the index while the
        // combo is still hidden and EditorPlaced shows it only later.
        if (!combo_->isVisible()) return;
        GuardEvent("grid combo change", [&] {
            // An index of -1 means nothing is selected; there is then no item to read, so empty
            // text and no object are passed on.
            ComboChanged(index, index >= 0 ? combo_->Item(index) : std::string(),
                         index >= 0 ? static_cast<TObject*>(combo_->itemData(index).value<void*>()) : nullptr);
        });
    });
    connect(uniCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!uniCombo_->isVisible()) return;
        GuardEvent("grid combo change", [&] {
            ComboChanged(index, index >= 0 ? FromQString(uniCombo_->itemText(index)) : std::string(), nullptr);
        });
    });
    // Only what the user types: a text set by a selection or by the grid leaves the edit unmodified.
    for (QComboBox* combo : std::initializer_list<QComboBox*>{combo_, uniCombo_}) {
        connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& text) {
            if (!combo->isVisible() || !combo->lineEdit() || !combo->lineEdit()->isModified()) return;
            GuardEvent("grid combo change", [&] { ComboTextEdited(FromQString(text)); });
        });
    }
}

// ---- the editor's text ----

std::string TExtStringGrid::GetEditText(int col, int row) {
    // Takes a display column, while the base grid is asked with the real one. Unless tags are to
    // be edited, a text containing '<' is offered without its markup.
    std::string text = TBaseGrid::GetEditText(DisplayToRealCol(col), row);
    if (!EditWithTags() && text.find('<') != std::string::npos) text = MarkupToPlainText(text);
    return text;
}

void TExtStringGrid::SetEditText(int col, int row, const std::string& value) {
    // A password editor shows its password characters; the cell gets what was typed.
    TExtInplaceEdit* editor = TextEditor();
    if (editor && editor->IsPassword() && EditorMode())
        TBaseGrid::SetEditText(DisplayToRealCol(col), row, editor->EditText());
    else
        TBaseGrid::SetEditText(DisplayToRealCol(col), row, value);
}

std::string TExtStringGrid::GetCurrentCellRaw() { return GetRawCell(CurrentRealCol(), Row()); }

void TExtStringGrid::SetCurrentCellRaw(const std::string& text) { SetCellText(CurrentRealCol(), Row(), text); }

// Expects a real column, as the cell store does; repainting works with what is on screen and needs
// the display column.
void TExtStringGrid::SetWideCell(int col, int row, const std::u16string& text) {
    SetRawCell(col, row, CellTextFromWide(text));
    RepaintCell(RealToDisplayCol(col), row);
}

// A cell holding wide text is recognised by its first two characters, '|' and '\\'. The length is
// tested first so that shorter texts are not read past their end.
bool TExtStringGrid::IsWideTextCell(int col, int row) const {
    const std::string& t = GetRawCell(col, row);
    return t.size() >= 2 && t[0] == '|' && t[1] == '\\';
}

void TExtStringGrid::StoreEditText(int realCol, int row, const std::string& text) {
    TBaseGrid::SetEditText(RealToDisplayCol(realCol), row, text);
    SetCellText(realCol, row, text);
}

// Puts back the raw text CanEditShow kept when the editor opened. An open text editor is refreshed
// as well; otherwise it would go on showing the typed text and could hand it back on closing.
void TExtStringGrid::RestoreEditText() {
    const int rc = CurrentRealCol();
    SetCellText(rc, Row(), editStartText_);
    StoreEditText(rc, Row(), GetRawCell(rc, Row()));
    if (TExtInplaceEdit* e = TextEditor(); e && EditorMode()) e->SetEditText(GetEditText(Col(), Row()));
}

// Editing has to be possible in the grid at all, through any one of the three switches, before the
// cell is asked. A cell inside a merged block answers for the block's base cell, and a fixed cell
// stays closed even if the handler allows editing.
bool TExtStringGrid::IsCellEditable(int col, int row) {
    if (!((Options() & goEditing) || mouseActions_.RangeSelectAndEdit || editingSwitchedOff_)) return false;
    const TPoint b = BaseCellOf(col, row);
    bool canEdit = true;
    GetCellEditable(b.X, b.Y, canEdit);
    bool fixed = false;
    IsCellFixed(b.X, b.Y, fixed);
    return canEdit && !fixed;
}

bool TExtStringGrid::IsPasswordCell(int col, int row) {
    bool password = false;
    IsCellPassword(col, row, password);
    return password;
}

void TExtStringGrid::ComboClosedUp() {
    if (OnComboCloseUp) OnComboCloseUp(this, Row(), CurrentRealCol());
}

// Typed text belongs to no list item, so the handler gets -1 as the index together with the text
// itself.
void TExtStringGrid::ComboTextEdited(const std::string& text) {
    if (OnComboChange) OnComboChange(this, CurrentRealCol(), Row(), -1, text);
}

void TExtStringGrid::ComboChanged(int index, const std::string& text, TObject* object) {
    const int rc = CurrentRealCol();
    if (OnComboChange) OnComboChange(this, rc, Row(), index, index >= 0 ? text : std::string());
    if (OnComboObjectChange) OnComboObjectChange(this, rc, Row(), index, index >= 0 ? text : std::string(), object);
}

// ---- choosing and placing the editor ----

bool TExtStringGrid::CanEditShow() {
    // Decides whether the base grid may open its text editor. For kinds with their own control it
    // places that control and answers false, so false can also mean that an editor is already
    // open. The first call for a cell records the starting text and the editor kind; later calls
    // skip that part while editorShown_ is set.
    if (SuppressEditor()) return false;
    bool answer = TBaseGrid::CanEditShow();
    // An edit the base grid ended on its own (its text editor hidden) is over.
    if (editorShown_ && !EditorMode() && !(activeEditorControl_ && activeEditorControl_->isVisible()) &&
        !checkBox_->isVisible())
        editorShown_ = false;
    const int rc = CurrentRealCol();
    const TPoint b = answer ? BaseCellOf(rc, Row()) : TPoint{rc, Row()};
    if (answer && !editorShown_) {
        const TCellType t = GetCellType(b.X, b.Y);
        // Check boxes, radio buttons and button cells react to clicks themselves. Returning here
        // leaves editorShown_ and the remembered edit cell untouched.
        if (t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctRadio ||
            t == TCellType::ctButton || t == TCellType::ctVirtCheckBox)
            return false;
        // The raw text from before the edit: RestoreEditText goes back to it, ValidateEditedText
        // records it as the undo value and LinkEvent uses it for Escape.
        editStartText_ = GetCurrentCellRaw();
        activeEditorType_ = TEditorType::edNormal;
        GetCellEditorType(b.X, b.Y, activeEditorType_);
        // A handler can refuse an editor by answering edNone; nothing has been marked as open at
        // this point.
        if (activeEditorType_ == TEditorType::edNone) return false;
        editorShown_ = true;
        popupDeactivated_ = false;
        // Must come before the editor is placed: ValidateEditedText later compares the new value
        // with what is remembered here, and acts only while editPending_ is set.
        RememberEditCell(Col(), Row());
        editPending_ = true;
        if (!IsTextEditorKind(activeEditorType_)) {
            PlaceCellEditor(RealToDisplayCol(b.X), b.Y);
            answer = false;
        } else {
            usesTextEditor_ = true;
        }
    }
    if (answer) {
        editing_ = true;
        if (TExtInplaceEdit* e = TextEditor()) e->CreateParams();
    }
    return answer;
}

// The order matters: the controls are kept disabled while unused, and Qt gives no focus to a
// disabled or hidden widget.
void TExtStringGrid::EditorPlaced(QWidget* control) {
    control->show();
    control->setEnabled(true);
    control->raise();
    control->setFocus(Qt::OtherFocusReason);
}

namespace {

std::string TrimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

void SetControlColour(QWidget* w, TColor colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(colour));
    p.setColor(QPalette::Window, ToQColor(colour));
    w->setPalette(p);
}

// Delivers a typed character to a control at once, as a press and a release. The key code is the
// upper-case letter while the text keeps its case: 'a' is sent as key 65 with the text "a". Code 8
// becomes Backspace, and 0 means that no key is waiting.
void PostKey(QWidget* target, char key) {
    if (!target || key == 0) return;
    const QString text = ToQString(std::string(1, key));
    const int qtKey = key == 8 ? Qt::Key_Backspace : text.isEmpty() ? 0 : text.at(0).toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    // Composite controls do not take the text themselves: the key goes to the focus proxy, or to
    // the line edit of an editable combo.
    QWidget* receiver = target->focusProxy() ? target->focusProxy() : target;
    if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit()) receiver = combo->lineEdit();
    QApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(receiver, &release);
}

// Empty or unreadable text yields the current date and time, so the date editors open on today.
double TextAsDate(const std::string& text) {
    double d = 0;
    if (!text.empty() && ParseShortDate(text, d)) return d;
    return platform::LocalNowDateTime();
}

double TextAsTime(const std::string& text) {
    double t = 0;
    if (!text.empty() && ParseTime(text, t)) return t;
    return platform::LocalNowDateTime();
}

}  // namespace

// Places the control for activeEditorType_ over display column c and row r, loads the cell's text
// into it and gives it the focus. CanEditShow has already chosen the kind and passes the base cell
// of a merged block. CloseCellEditor is the counterpart: each kind that stores a value here has
// its way back there.
void TExtStringGrid::PlaceCellEditor(int c, int r) {
    editing_ = true;
    // Right to left the editor covers the cell where it is shown: mirrored, of the same width.
    TRect rect = MirrorRect(CellRectMerged(DisplayToRealCol(c), r));
    // One pixel less than the cell each way: a cell from 100 to 180 gets an editor 79 wide.
    const int w = rect.Right - rect.Left - 1, h = rect.Bottom - rect.Top - 1;
    const int rc = DisplayToRealCol(c);
    const std::string editText = GetEditText(c, r);
    TBrush brush;
    TFont font = Font();
    TColor to = clNone;
    TAlignment ha{};
    TVAlignment va{};
    uint8_t spare = 0;
    TGridDrawState state = 0;
    brush.Color = Color();
    // Asked only for the background colour the cell is painted with, so that the editor blends in;
    // the font and alignment it returns are not used below.
    QueryCellAppearance(c, r, state, false, false, true, brush, to, font, ha, va, spare);
    const TColor colour = brush.Color;
    data_.State = TGridState::gsNormal;
    activeEditorControl_ = nullptr;
    QWidget* control = nullptr;
    bool postKey = false;
    // A list-only combo selects the cell's item, else the default item; the others take the text.
    auto placeCombo = [&](auto* combo, bool list, int found, auto setText) {
        combo->hidePopup();
        combo->setStyle(list ? TComboBoxStyle::csDropDownList : TComboBoxStyle::csDropDown);
        combo->setGeometry(rect.Left, rect.Top, w, h);
        if (!list) return setText();
        // An item found in the list wins. Otherwise the default index counts, with -1 read as the
        // first item. An index past the end selects nothing, so an empty list gives -1.
        const int index = found >= 0 ? found : ComboDefaultIndex() == -1 ? 0 : ComboDefaultIndex();
        combo->setCurrentIndex(index < combo->count() ? index : -1);
    };
    auto comboTail = [&](auto* combo) {
        combo->setEnabled(true);
        combo->setColor(colour);
        const TGridLook look = Look();
        const bool flat = look == TGridLook::glSoft || look == TGridLook::glStudio || look == TGridLook::glXP ||
                          look == TGridLook::glListView;
        combo->setFlat(flat);
        combo->setEtched(flat);
        // The width is fitted before the list can open, since DirectComboDrop opens it as the last
        // step.
        if (navigation_.AutoComboDropSize) combo->SizeDropDownWidth();
        EditorPlaced(combo);
        if (mouseActions_.DirectComboDrop) combo->showPopup();
    };
    switch (activeEditorType_) {
    case TEditorType::edSpinEdit:
    case TEditorType::edFloatSpinEdit:
    case TEditorType::edTimeSpinEdit:
    case TEditorType::edDateSpinEdit: {
        TGridSpin* s = spinEdit_;
        s->setGeometry(rect.Left, rect.Top, w, h);
        SetControlColour(s, colour);
        s->model().ExcelStyleDecimalSeparator = ExcelStyleDecimalSeparator();
        if (activeEditorType_ == TEditorType::edSpinEdit) {
            s->setSpinType(TEsgSpinType::sptNormal);
            int64_t v = 0;
            const std::string t = TrimBlanks(editText);
            try {
                // stoll stops quietly at the first character that is not a digit, so the number of
                // characters used is compared with the length. \"12\" gives 12, while \"12x\",
                // empty text and a value too large for 64 bits all give the minimum.
                std::size_t used = 0;
                v = std::stoll(t, &used);
                if (used != t.size()) v = s->model().MinValue;
            } catch (...) {
                v = s->model().MinValue;
            }
            s->setValue(v);
        } else if (activeEditorType_ == TEditorType::edFloatSpinEdit) {
            s->setSpinType(TEsgSpinType::sptFloat);
            double v = 0;
            try {
                v = std::stod(NumberTextToPlain(editText));
            } catch (...) {
                v = 0;
            }
            s->setFloatValue(v);
        } else if (activeEditorType_ == TEditorType::edTimeSpinEdit) {
            s->setSpinType(TEsgSpinType::sptTime);
            s->setText(ToQString(editText));
        } else {
            s->setDateValue(TextAsDate(editText));
            s->setSpinType(TEsgSpinType::sptDate);
        }
        EditorPlaced(s);
        control = s;
        postKey = true;
        break;
    }
    case TEditorType::edComboEdit:
    case TEditorType::edComboList: {
        TGridCombo* cb = combo_;
        placeCombo(cb, activeEditorType_ == TEditorType::edComboList, cb->findText(ToQString(editText)),
                   [&] { cb->SetText(editText); });
        comboTail(cb);
        control = cb;
        postKey = true;
        break;
    }
    case TEditorType::edEditBtn:
    case TEditorType::edNumericEditBtn:
    case TEditorType::edFloatEditBtn: {
        TGridEditBtn* e = editBtn_;
        e->setGeometry(rect.Left, rect.Top, w, h);
        e->SetText(editText);
        // No limit set for the grid means 32767 characters, which is also Qt's own default for a
        // line edit.
        e->setMaxLength(MaxEditLength() > 0 ? MaxEditLength() : 32767);
        SetControlColour(e, colour);
        EditorPlaced(e);
        control = e;
        postKey = true;
        break;
    }
    case TEditorType::edCheckBox: {
        TGridCheckBox* cbx = checkBox_;
        cbx->setGeometry(rect.Left, rect.Top, w, h);
        cbx->setText(ToQString(editText));
        cbx->setChecked(false);
        EditorPlaced(cbx);
        break;
    }
    case TEditorType::edDateEdit:
    case TEditorType::edDateEditUpDown:
    case TEditorType::edTimeEdit: {
        // Without this flag no picker is placed; CloseCellEditor makes the same test, so nothing
        // is read back from it either.
        if (!comCtl6_) break;
        TGridDatePicker* d = datePicker_;
        const bool time = activeEditorType_ == TEditorType::edTimeEdit;
        d->SetTimeKind(time);
        d->SetUpDown(activeEditorType_ == TEditorType::edDateEditUpDown);
        d->SetDateValue(time ? TextAsTime(editText) : TextAsDate(editText));
        d->SetChecked(true);
        // A time picker fills the cell. A date picker does so only in a cell lower than its
        // preferred height; in a taller cell it keeps the height it has.
        d->setGeometry(rect.Left, rect.Top, w, time || h < d->sizeHint().height() ? h : d->height());
        SetControlColour(d, colour);
        EditorPlaced(d);
        if (!time && mouseActions_.DirectDateDrop) PostKeyF4(d);
        control = d;
        break;
    }
    case TEditorType::edButton: {
        TGridButton* b = button_;
        // One pixel larger on each side than the other editors: for a cell starting at 100 with w
        // of 79 the button starts at 99 and is 81 wide.
        b->setGeometry(rect.Left - 1, rect.Top - 1, w + 2, h + 2);
        b->setText(ToQString(editText));
        EditorPlaced(b);
        control = b;
        break;
    }
    case TEditorType::edUnitEditBtn: {
        TGridUnitEditBtn* u = unitEditBtn_;
        u->setGeometry(rect.Left, rect.Top, w, h);
        u->setMaxLength(MaxEditLength() > 0 ? MaxEditLength() : 32767);
        // The number is the leading run of digits and separators, the unit the rest as it stands,
        // so that number and unit together give the text back.
        const UnitText split = SplitUnitText(editText);
        u->SetText(split.number);
        u->setUnitID(split.unit);
        SetControlColour(u, colour);
        EditorPlaced(u);
        control = u;
        postKey = true;
        break;
    }
    case TEditorType::edCustom: {
        if (!editLink_) break;
        // The link is told its cell before CreateEditor runs. EditCol is the real column, as is
        // the column OnGetEditorProp receives.
        TEditLink* link = editLink_;
        link->Grid = this;
        link->EditCol = rc;
        link->EditRow = r;
        TRect er = rect;
        er.Right = er.Left + w;
        er.Bottom = er.Top + h;
        if (link->EditStyle == TEditStyle::esPopup) {
            if (link->AutoPopupWidth) link->PopupWidth = rect.Width();
            if (!link->PopupForm) {
                // Made once and then reused; as a child of the grid it goes away with it. The
                // event filter lets LinkEvent notice when the popup loses activation.
                link->PopupForm = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
                link->PopupForm->installEventFilter(this);
            }
            linkPopup_ = link->PopupForm;
            const QPoint at = viewport()->mapToGlobal(QPoint(rect.Left, rect.Top));
            link->PopupForm->setGeometry(at.x(), at.y(), link->PopupWidth, link->PopupHeight);
            link->PopupForm->show();
            link->CreateEditor(link->PopupForm);
            // Inside the popup the editor starts at the origin and fills the form, no longer at
            // the cell's position.
            er = {0, 0, link->PopupWidth, link->PopupHeight};
        } else {
            link->CreateEditor(viewport());
        }
        link->SetRect(er);
        link->SetVisible(true);
        link->SetColor(colour);
        link->SetFont(Font());
        link->SetProperties();
        // The handler runs after SetProperties, so its settings have the last word, and before the
        // value is loaded.
        if (OnGetEditorProp) OnGetEditorProp(this, rc, r, link);
        link->SetEditorValue(editText);
        link->SetFocus(true);
        if (QWidget* ctl = link->GetEditControl()) {
            // A combo as the link's control reports its selection changes as the combo editor does.
            QObject::disconnect(linkComboConnection_);
            if (auto* cb = qobject_cast<QComboBox*>(ctl)) {
                // The previous connection is dropped first, since a control that is placed again
                // would otherwise report each selection twice.
                linkComboConnection_ = connect(cb, &QComboBox::currentIndexChanged, this, [this, cb](int index) {
                    if (!editLink_ || editLink_->GetEditControl() != cb || !cb->isVisible()) return;
                    Guarded("grid editor link", [&] {
                        if (OnComboChange)
                            OnComboChange(this, CurrentRealCol(), Row(), index,
                                          index >= 0 ? FromQString(cb->itemText(index)) : std::string());
                    });
                });
            }
            // This branch sends the waiting key and records the control itself, then returns: the
            // common end of the function would overwrite activeEditorControl_ with a null control.
            PostKey(ctl, pendingKey_);
            ctl->installEventFilter(this);
            activeEditorControl_ = ctl;
        }
        pendingKey_ = 0;
        return;
    }
    case TEditorType::edRichEdit: {
        TExtRichEdit* re = richEdit_;
        re->NoResize = true;
        re->setFrameShape(QFrame::NoFrame);
        re->setGeometry(rect.Left, rect.Top, w, h);
        // Runs ahead of selectAll so that a key typed to open the editor replaces the whole text.
        LoadRichTextIntoEdit(rc, r, re);
        re->selectAll();
        re->document()->setDocumentMargin(2);
        SetControlColour(re, colour);
        EditorPlaced(re);
        re->NoResize = false;
        control = re;
        postKey = true;
        break;
    }
    case TEditorType::edUniEdit: {
        TGridUniEdit* ue = uniEdit_;
        const int mx = cellMarginX_, my = cellMarginY_;
        ue->setGeometry(rect.Left + mx + 2, rect.Top + my + 2, w - 2 * mx - 2, h - 2 * my - 2);
        SetControlColour(ue, colour);
        ue->setFont(Font().ToQFont());
        ue->SetText(GetWideCell(rc, r));
        EditorPlaced(ue);
        control = ue;
        postKey = true;
        break;
    }
    case TEditorType::edUniComboEdit:
    case TEditorType::edUniComboList: {
        TGridUniCombo* uc = uniCombo_;
        const std::u16string wide = GetWideCell(rc, r);
        placeCombo(uc, activeEditorType_ == TEditorType::edUniComboList, uc->Items().IndexOf(wide),
                   [&] { uc->SetText(wide); });
        uc->setFont(Font().ToQFont());
        comboTail(uc);
        control = uc;
        break;
    }
    default: break;
    }
    if (postKey && pendingKey_ != 0) PostKey(control, pendingKey_);
    // The check box is not recorded as the active control; CanEditShow looks at its visibility
    // separately.
    if (activeEditorType_ != TEditorType::edCheckBox) activeEditorControl_ = control;
    pendingKey_ = 0;
}

// F4 is the key that opens a drop-down; here it unfolds the calendar as soon as the date editor is
// placed.
void TExtStringGrid::PostKeyF4(QWidget* control) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
}

// Writes the control's value back into the cell, hides the control and reports the end of editing.
// It does not validate by itself. HideInplaceEditor calls it for the kinds that do not use the
// base text editor, with the current cell as its argument.
void TExtStringGrid::CloseCellEditor(int c, int r) {
    const int rc = DisplayToRealCol(c);
    pendingKey_ = 0;
    QWidget* hide = nullptr;
    switch (activeEditorType_) {
    case TEditorType::edComboEdit:
    case TEditorType::edComboList:
        // A combo's text is stored only while the edit counts as open, so a call after it has
        // ended just hides the combo.
        if (editorShown_) StoreEditText(rc, r, combo_->Text());
        hide = combo_;
        break;
    case TEditorType::edUniComboEdit:
    case TEditorType::edUniComboList:
        if (editorShown_) SetWideCell(rc, r, uniCombo_->Text());
        hide = uniCombo_;
        break;
    case TEditorType::edSpinEdit:
    case TEditorType::edTimeSpinEdit: StoreEditText(rc, r, FromQString(spinEdit_->text())), hide = spinEdit_; break;
    case TEditorType::edFloatSpinEdit: SetCellFloat(rc, r, spinEdit_->FloatValue()), hide = spinEdit_; break;
    case TEditorType::edDateSpinEdit: SetCellDate(rc, r, spinEdit_->DateValue()), hide = spinEdit_; break;
    case TEditorType::edEditBtn:
    case TEditorType::edNumericEditBtn:
    case TEditorType::edFloatEditBtn: StoreEditText(rc, r, editBtn_->Text()), hide = editBtn_; break;
    case TEditorType::edUnitEditBtn:
        // Number and unit are joined without anything between them, the reverse of the split made
        // when the editor was placed.
        StoreEditText(rc, r, unitEditBtn_->Text() + unitEditBtn_->UnitID());
        hide = unitEditBtn_;
        break;
    case TEditorType::edCheckBox: hide = checkBox_; break;
    case TEditorType::edButton: hide = button_; break;
    case TEditorType::edDateEdit:
    case TEditorType::edDateEditUpDown:
        if (!comCtl6_) break;
        // A date picker that is unchecked stands for no date and empties the cell.
        StoreEditText(rc, r, datePicker_->Checked() ? FormatShortDate(datePicker_->DateValue()) : std::string());
        hide = datePicker_;
        break;
    case TEditorType::edTimeEdit:
        if (!comCtl6_) break;
        StoreEditText(rc, r, FormatEsgTime(datePicker_->DateValue()));
        hide = datePicker_;
        break;
    case TEditorType::edRichEdit: StoreEditText(rc, r, SaveRichTextFromEdit(richEdit_)), hide = richEdit_; break;
    case TEditorType::edUniEdit: SetWideCell(rc, r, uniEdit_->Text()), hide = uniEdit_; break;
    case TEditorType::edCustom:
        if (editLink_) {
            StoreEditText(rc, r, editLink_->GetEditorValue());
            // A popup editor stays with its form, which CloseLinkPopup hides; only an editor lying
            // in the grid is hidden at this point.
            if (editLink_->EditStyle != TEditStyle::esPopup) editLink_->SetVisible(false);
            RestoreLinkControl();
        }
        break;
    default: break;
    }
    // Cleared before the control is hidden, because hiding it and moving the focus can run further
    // events that look at this state.
    editorShown_ = false;
    activeEditorControl_ = nullptr;
    if (hide) {
        // Has to be read before the control is disabled, since Qt takes the focus away from a
        // disabled widget. The grid takes over the focus only if the editor had it.
        const bool hadFocus = hide->hasFocus() || hide->isAncestorOf(QApplication::focusWidget());
        hide->setEnabled(false);
        hide->hide();
        if (hadFocus) setFocus(Qt::OtherFocusReason);
    }
    FireEditingDone();
}

// ---- rich text in the rich editors ----

void TExtStringGrid::LoadRichTextIntoEdit(int col, int row, TExtRichEdit* edit) {
    // Fills the edit from the cell's displayed text. Text that is not rich, or that cannot be read
    // as such, is shown as it stands instead of leaving the edit empty.
    const std::string text = GetDisplayText(col, row);
    edit->clear();
    if (text.empty()) return;
    TRichText rich;
    if (!IsRichText(text) || !ReadRichText(text, rich)) {
        edit->setPlainText(ToQString(text));
        return;
    }
    QTextCursor cursor(edit->document());
    for (const TRichRun& run : rich.Runs) {
        QTextCharFormat f;
        ApplyRichRunFont(f, run);
        // A run without a colour sets none, so it follows the edit's own text colour and
        // SaveRichTextFromEdit finds no colour to write for it.
        if (run.Color != clNone) f.setForeground(ToQColor(run.Color));
        cursor.insertText(RichRunText(run), f);
    }
}

// Walks the document block by block and turns each fragment of uniform format into one run. An
// empty document gives an empty string, not rich text without content.
std::string TExtStringGrid::SaveRichTextFromEdit(TExtRichEdit* edit) {
    QTextDocument* doc = edit->document();
    if (doc->isEmpty()) return {};
    TRichText rich;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat f = frag.charFormat();
            TRichRun run;
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty()) run.FontName = families.front().toStdString();
            // Sizes are kept in half points and rounded: 10.5 points give 21. A fragment without a
            // point size leaves the run's default.
            if (f.fontPointSize() > 0) run.HalfPoints = static_cast<int>(f.fontPointSize() * 2 + 0.5);
            run.Bold = f.fontWeight() >= QFont::Bold;
            run.Italic = f.fontItalic();
            run.Underline = f.fontUnderline();
            run.StrikeOut = f.fontStrikeOut();
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                // Red sits in the lowest byte, then green, then blue: red 255, green 128 and blue
                // 0 give 33023.
                run.Color = static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
            }
            QString t = frag.text();
            // A line break inside a paragraph is stored as a vertical tab, which keeps it apart
            // from the paragraph ends written below as a newline.
            t.replace(QChar::LineSeparator, u'\v');
            rich.Append(run, t.toStdU16String());
        }
        // A newline goes between blocks, not after the last, so saving repeatedly adds no empty
        // lines. It takes the format of the run before it, or the default if the text starts with
        // an empty paragraph.
        if (block.next().isValid()) {
            TRichRun plain;
            rich.Append(rich.Runs.empty() ? plain : rich.Runs.back(), u"\n");
        }
    }
    return WriteRichText(rich);
}

// ---- end of editing and validation ----

void TExtStringGrid::RememberEditCell(int col, int row) {
    // Keeps the cell and its text as the reference for the next validation. The column is
    // remembered as shown, while the texts are read with the real one.
    editCol_ = col;
    editRow_ = row;
    const int rc = DisplayToRealCol(col);
    editText_ = GetDisplayText(rc, row);
    editWideText_ = GetWideCell(rc, row);
}

void TExtStringGrid::CellChanged(int col, int row) {
    (void)col, (void)row;
    RecalcFooter();
}

void TExtStringGrid::RecalcFooters() { RecalcFooter(); }

void TExtStringGrid::CellsChanged(TRect r) {
    // The handler comes first, so that footers are recalculated with whatever it changed in the
    // cells.
    if (OnCellsChanged) OnCellsChanged(this, r);
    RecalcFooters();
}

void TExtStringGrid::Click() {
    TBaseGrid::Click();
    RememberEditCell(Col(), Row());
}

namespace {

// Sends the user back into a cell whose value was refused.
template <class G>
void ReopenEditor(G& grid, int col, int row) {
    if (grid.Col() != col || grid.Row() != row) grid.FocusCell(col, row, true);
    // ValidateEditedText has cleared the flag by now; without setting it again the corrected value
    // would pass unchecked.
    grid.SetEditPending(true);
    if (!grid.IsControlCell(grid.DisplayToRealCol(col), row)) grid.ShowEditor();
}

}  // namespace

// Narrow cells go through the cell checker and OnCellValidate and record an undo step; wide cells
// go through OnCellValidateWide only, record none, and report a refused value the handler changed
// even where it came back to the cell's text.
template <class Text>
bool TExtStringGrid::ValidateEditedText(const Text& newText) {
    constexpr bool wide = std::is_same_v<Text, std::u16string>;
    // Nothing waiting to be checked counts as valid. So does a call made while a check is running,
    // for instance when closing the editor or a handler leads back here.
    if (!editPending_ || validating_) return true;
    // Cleared before any handler runs, so one edit is checked once; ReopenEditor sets it again for
    // a refused value.
    editPending_ = false;
    validating_ = true;
    const auto guard = qScopeGuard([this] { validating_ = false; });
    bool valid = true;
    const int c = DisplayToRealCol(editCol_), r = editRow_;
    Text& editText = [this]() -> Text& {
        if constexpr (wide)
            return editWideText_;
        else
            return editText_;
    }();
    const auto store = [&](const Text& text) {
        if constexpr (wide)
            SetWideCell(c, r, text);
        else
            SetCellText(c, r, text);
    };
    if (newText != editText) {
        Text value = newText;
        if constexpr (wide) {
            if (OnCellValidateWide) OnCellValidateWide(this, c, r, value, valid);
        } else {
            TExtStringGridCheck* checker = CellChecker();
            // The order is fixed: automatic correction, then the handler with the corrected text,
            // then the marking of errors. What is stored is the result of all three, which can
            // differ from what was typed.
            if (checker && checker->AutoCorrect) value = checker->CorrectText(c, r, value);
            if (OnCellValidate) OnCellValidate(this, c, r, value, valid);
            if (checker && checker->AutoMarkError) value = checker->MarkTextErrors(c, r, value);
        }
        // The value is stored first; the undo step and the notifications follow what was stored.
        auto stored = [&] {
            if constexpr (!wide) {
                if (UndoRedo()) UndoRedo()->AddChange(c, r, editStartText_, value);
            }
            CellChanged(c, r);
            CellsChanged({c, r, c, r});
        };
        if (valid) {
            store(value);
            stored();
        } else {
            // Column and old text are copied first because closing the editor may change the
            // remembered cell, and editText is only a reference to it.
            const int col = editCol_;
            const Text back = editText;
            // Closed before anything is stored: CloseCellEditor writes the control's value into
            // the cell and would overwrite the text put back below.
            HideInplaceEditor();
            // A handler may refuse a value and still supply another, which then goes into the
            // cell. If it left the value alone, the text from before the edit returns. Old \"5\",
            // typed \"x\", refused: the cell shows \"5\" again, or \"0\" if the handler set that.
            if (value != newText) {
                store(value);
                if (wide || value != back) stored();
            } else {
                store(back);
            }
            ReopenEditor(*this, col, r);
        }
        if constexpr (wide)
            editText = GetWideCell(c, r);
        else
            editText = GetRawCell(c, r);
    }
    // Whatever the outcome, the next comparison starts from the cell that is current now.
    RememberEditCell(Col(), Row());
    return valid;
}

bool TExtStringGrid::ValidateEdit(const std::string& newText) { return ValidateEditedText(newText); }

bool TExtStringGrid::ValidateEditWide(const std::u16string& newText) { return ValidateEditedText(newText); }

// ---- editor visibility ----

void TExtStringGrid::ShowEditorIfAllowed() {
    bool canEdit = true;
    GetCellEditable(CurrentRealCol(), Row(), canEdit);
    if (canEdit) ShowEditor();
}

void TExtStringGrid::HideInplaceEditor() {
    // Closing an editor moves the focus and runs handlers, which can ask for the same thing again;
    // the flag makes such nested calls return at once.
    if (hidingEditor_) return;
    if (!editing_ && !editorShown_ && !EditorMode()) return;
    hidingEditor_ = true;
    const auto guard = qScopeGuard([this] { hidingEditor_ = false; });
    // Own controls store their value through CloseCellEditor, the text editor is closed by the
    // base grid. The flags below are reset for both.
    if (editorShown_ && !IsTextEditorKind(activeEditorType_)) {
        CloseCellEditor(Col(), Row());
    } else if (EditorMode()) {
        HideEditor();
    }
    editorShown_ = false;
    usesTextEditor_ = false;
    editing_ = false;
    if (HasCurrentCell()) InvalidateCell(Col(), Row());
}

void TExtStringGrid::CloseInplaceEditor() { HideInplaceEditor(); }

void TExtStringGrid::EditorKeyExit(int key, TShiftState shift) {
    HideInplaceEditor();
    // The editor is closed before the key is passed on, so the grid moves from a cell whose value
    // has already been taken back.
    if (key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        int k = key;
        KeyDown(k, shift);
    }
    // Switched off while the grid takes the focus back and moves on, so that neither step finds it
    // set; the guard restores it even if a handler throws.
    const bool alwaysEdit = navigation_.AlwaysEdit;
    navigation_.AlwaysEdit = false;
    const auto guard = qScopeGuard([&] { navigation_.AlwaysEdit = alwaysEdit; });
    setFocus(Qt::OtherFocusReason);
    if (key == VK_RETURN) AdvanceAfterEdit(Col(), Row(), false, true, false, false);
}

void TExtStringGrid::FireEditingDone() {
    if (OnEditingDone) OnEditingDone(this);
}

// The handler may change the text in place; without a handler the caller gets its own text back.
std::string TExtStringGrid::EllipsClick(const std::string& text) {
    std::string value = text;
    if (OnEllipsClick) OnEllipsClick(this, CurrentRealCol(), Row(), value);
    return value;
}

// ---- moving on ----

void TExtStringGrid::SetRowNotify(int row) {
    SetRow(row);
    // While updates are blocked nothing is reported and the old row is kept, so the next report
    // names the row last reported, not the one passed through in between.
    if (row != lastUpdateRow_ && OnRowUpdate && updateCount_ == 0) {
        OnRowUpdate(this, lastUpdateRow_, row);
        lastUpdateRow_ = row;
    }
}

void TExtStringGrid::QueryCanAddRow(bool& canAdd) {
    if (OnCanAddRow) OnCanAddRow(this, canAdd);
}

void TExtStringGrid::QueryCanInsertRow(int row, bool& canInsert) {
    if (OnCanInsertRow) OnCanInsertRow(this, row, canInsert);
}

void TExtStringGrid::AddRow() {
    // A visible floating footer occupies the last row, so the new row goes above it: with 10 rows
    // it is inserted at 9, otherwise at 10.
    if (floatingFooter_.Visible())
        InsertRows(RowCount() - 1, 1);
    else
        InsertRows(RowCount(), 1);
}

// Looks for the next editable cell in the configured direction and goes there, adding a row or
// column at the end if AdvanceInsert is set. It does nothing when AdvanceOnEnter is off, unless
// force is set. With continuing set, the origin of the earlier move is kept for the handler and
// for detecting a full round.
void TExtStringGrid::AdvanceAfterEdit(int c, int r, bool continuing, bool forward, bool showEditor, bool force) {
    if (!navigation_.AdvanceOnEnter && !force) return;
    if (mouseActions_.RangeSelectAndEdit && !(Options() & goEditing)) SetOptions(Options() | goEditing);
    if (!continuing) advanceOrigin_ = {c, r};
    const int startC = c, startR = r;
    pendingKey_ = 0;
    // Cells that cannot be edited are passed over in a loop; one full pass without an editable
    // cell leaves the current cell where it is.
    const long long limit = static_cast<long long>(ColCount()) * RowCount() + 2;
    for (long long step = 0;; ++step) {
        if (step > limit) return;
        // Extra columns covered by a merged cell are stepped over as one: from column 2 with a
        // span of 2 the next is 5.
        const int x = std::max(0, BlockSpan(DisplayToRealCol(c), r).X);
        // With no fixed columns but with nodes present, column 0 is left out and the rows start at
        // column 1.
        const int first = FixedCols() == 0 && nodeCount_ > 0 ? 1 : FixedCols();
        // Fixed columns on the right are never entered: 8 columns, one of them fixed on the right,
        // make 6 the last.
        const int lastCol = ColCount() - FixedRightCols() - 1;
        const int lastRow = RowCount() - FixedFooters() - 1;
        const bool topBottom = navigation_.AdvanceDirection == TAdvanceDirection::adTopBottom;
        if (forward && !topBottom) {
            if (c + x >= lastCol) {
                if (r < lastRow) {
                    c = first;
                    ++r;
                } else if (navigation_.AdvanceInsert) {
                    bool canAdd = true;
                    QueryCanAddRow(canAdd);
                    c = first;
                    if (canAdd) {
                        AddRow();
                        ++r;
                        if (OnAutoAddRow) OnAutoAddRow(this, RowCount() - 1 - FixedFooters());
                        // Without this check a new row holding no editable cell would be passed
                        // over in turn, and the loop would add row after row until the step limit.
                        bool any = false;
                        for (int cc = FixedCols(); cc < ColCount() && !any; ++cc) any = IsCellEditable(cc, r);
                        if (!any) return;
                    }
                } else {
                    r = FixedRows();
                    c = first;
                }
            } else {
                c = c + x + 1;
            }
        } else if (forward) {
            if (r >= lastRow) {
                if (c + 1 != ColCount() - FixedRightCols()) {
                    r = FixedRows();
                    c = c + x + 1;
                    // A merged cell can carry the step past the right edge; the move then begins
                    // again at the first column.
                    if (c >= ColCount()) c = first;
                } else if (navigation_.AdvanceInsert) {
                    SetColCount(ColCount() + 1);
                    c = c + x + 1;
                    r = FixedRows();
                    if (OnAutoInsertCol) OnAutoInsertCol(this, ColCount() - 1 - FixedRightCols());
                    bool any = false;
                    for (int rr = FixedRows(); rr < RowCount() && !any; ++rr) any = IsCellEditable(DisplayToRealCol(c), rr);
                    if (!any) return;
                } else {
                    r = FixedRows();
                    c = first;
                }
                InvalidateGrid();
            } else {
                ++r;
            }
        } else if (!topBottom) {
            if (c > first) {
                --c;
            } else if (r > FixedRows()) {
                --r;
                c = ColCount() - FixedRightCols() - 1;
            } else {
                r = lastRow;
                c = ColCount() - FixedRightCols() - 1;
            }
        } else {
            if (r > FixedRows()) {
                --r;
            } else if (c > first) {
                --c;
                r = lastRow;
            } else {
                c = ColCount() - FixedRightCols() - 1;
                r = lastRow;
            }
        }
        if (!IsCellEditable(DisplayToRealCol(c), r)) {
            // Back at the origin and still nothing editable: the search ends without moving. The
            // limit above covers the rounds that never meet the origin.
            if (c == advanceOrigin_.X && r == advanceOrigin_.Y && step > 0) return;
            continue;
        }
        bool allow = true;
        if (OnCellChanging) OnCellChanging(this, advanceOrigin_.Y, advanceOrigin_.X, r, c, allow);
        // OnCellChanging has just been asked for this move; the flag keeps the selection calls
        // below from counting as another change.
        suppressCellChanging_ = true;
        {
            const auto guard = qScopeGuard([this] { suppressCellChanging_ = false; });
            if (allow) {
                SetCol(c);
                SetRowNotify(r);
            } else {
                SelectCell(startC, startR);
            }
        }
        // Read from the cell that is current after the move, which a refused move has left at the
        // starting cell.
        const bool control = IsControlCell(DisplayToRealCol(Col()), Row());
        if (!allow || !(showEditor || control)) return;
        ShowEditor();
        if (!control) return;
        // A control cell reached from another cell is clicked as the user would.
        suppressCellChanging_ = true;
        {
            const auto guard = qScopeGuard([this] { suppressCellChanging_ = false; });
            // The focus goes back to the old cell and then to the new one, so the cell is entered
            // as by a user coming from there. The click itself is left out when the starting cell
            // holds a control too.
            FocusCell(startC, startR, true);
            FocusCell(c, r, true);
            if (!IsControlCell(DisplayToRealCol(startC), startR)) {
                const TRect cr = CellRect(c, r);
                MouseDown(TMouseButton::mbLeft, ssLeft, cr.Left + 2, cr.Top + 2);
                MouseUp(TMouseButton::mbLeft, 0, cr.Left + 2, cr.Top + 2);
                if (topBottom) HideEditor();
            }
        }
        bool ignored = true;
        if (OnCellChanging) OnCellChanging(this, startR, startC, Row(), Col(), ignored);
        TEditorType startKind = TEditorType::edNormal;
        GetCellEditorType(DisplayToRealCol(startC), startR, startKind);
        if (!IsTextEditorKind(startKind)) HideEditor();
        return;
    }
}

// Moves exactly one step, wrapping at the edges, and unlike AdvanceAfterEdit does not pass over
// cells that cannot be edited. Merged cells are skipped as a whole only when moving forward: from
// column 2 with a span of 2 it goes to 5.
void TExtStringGrid::TabNavigate(bool backward) {
    int c = Col(), r = Row();
    const int first = FixedCols() == 0 && nodeCount_ > 0 ? 1 : FixedCols();
    const int lastCol = ColCount() - FixedRightCols() - 1;
    const int lastRow = RowCount() - FixedFooters() - 1;
    const TPoint span = BlockSpan(DisplayToRealCol(c), r);
    bool leave = false;
    const bool topBottom = navigation_.TabAdvanceDirection == TAdvanceDirection::adTopBottom;
    if (!backward && !topBottom) {
        if (c + std::max(0, span.X) + 1 <= lastCol) {
            c = c + std::max(0, span.X) + 1;
        } else if (r < lastRow) {
            c = first;
            ++r;
        } else {
            c = first;
            r = FixedRows();
            // Leaving the grid is possible only from the last cell going forward. The current cell
            // wraps to the first one before the focus moves on.
            leave = navigation_.TabToNextAtEnd;
        }
    } else if (!backward) {
        if (r + std::max(0, span.Y) + 1 <= lastRow) {
            r = r + std::max(0, span.Y) + 1;
        } else if (c < lastCol) {
            r = FixedRows();
            ++c;
        } else {
            c = first;
            r = FixedRows();
            leave = navigation_.TabToNextAtEnd;
        }
    } else if (!topBottom) {
        if (c > first) {
            --c;
        } else {
            c = lastCol;
            r = r > FixedRows() ? r - 1 : lastRow;
        }
    } else {
        if (r > FixedRows()) {
            --r;
        } else {
            r = lastRow;
            c = c > first ? c - 1 : lastCol;
        }
    }
    FocusCell(c, r, true);
    if (navigation_.AlwaysEdit) setFocus(Qt::TabFocusReason);
    // Calls the base class by name, so the focus goes to the next widget without passing through
    // an override in the grid.
    if (leave) QAbstractScrollArea::focusNextPrevChild(true);
}

void TExtStringGrid::KeyPress(char& key) {
    // Escape undoes the edit before anything else looks at the key, and goes no further.
    if (key == 27) {
        if ((Options() & goEditing) && editing_) RestoreEditText();
        return;
    }
    const bool editorOpen = EditorMode() || (activeEditorControl_ && activeEditorControl_->isVisible());
    if (key == 13 && (editorOpen || IsControlCell(CurrentRealCol(), Row()))) {
        // Taken before the move, since the check after it concerns the column that was left.
        const int realCol = CurrentRealCol();
        AdvanceAfterEdit(Col(), Row(), false, true, false, false);
        // A control's Enter reaches the grid's own key event when the cell left, in the row now
        // current, holds a control.
        if (OnKeyPress && IsControlCell(realCol, Row())) OnKeyPress(this, key);
        return;
    }
    // In a grid that is not being edited, typing searches the sorted column. In incremental mode
    // the characters add up and Backspace removes one; otherwise each key starts a new search.
    if (!(Options() & goEditing) && navigation_.AutoGotoWhenSorted) {
        if (!navigation_.AutoGotoIncremental)
            lookupText_ = std::string(1, key);
        else if (key == 8) {
            if (!lookupText_.empty()) lookupText_.pop_back();
        } else
            lookupText_ += key;
        // Empty search text counts as no match, and a miss clears the text, so the next character
        // starts afresh. Upper case makes the search independent of the case typed.
        const int row = lookupText_.empty() ? -1 : FindPrefixInSortColumn(UpperCase1252(lookupText_));
        if (row < 0)
            lookupText_.clear();
        else
            SetRowNotify(row);
        return;
    }
    // A typed character opens the cell's editor and goes through that editor's own filters.
    if (static_cast<unsigned char>(key) >= 32 && (Options() & goEditing) && !editorOpen && HasCurrentCell() &&
        !IsControlCell(CurrentRealCol(), Row())) {
        // Kept in a field because ShowEditor may place a control, and PlaceCellEditor then sends
        // the key and clears the field itself.
        pendingKey_ = key;
        ShowEditor();
        if (EditorMode()) {
            if (TExtInplaceEdit* e = TextEditor()) {
                // Everything is selected first, so the typed character replaces the old text as it
                // does in the control editors.
                e->SetSel(0, static_cast<int>(e->EditText().size()));
                PostKey(e, pendingKey_);
            }
        }
        pendingKey_ = 0;
        return;
    }
    TBaseGrid::KeyPress(key);
}

// ---- auto-size ----

void TExtStringGrid::AutoSizeColumn(int col, bool onlyGrow) {
    if (col < 0 || col >= ColCount()) return;
    const int rc = DisplayToRealCol(col);
    const int line = GridLineWidth();
    int largest = 0;
    for (int r = 0; r < RowCount(); ++r) {
        // A cell merged across columns has more room than this column and would make it far too
        // wide.
        if (BlockSpansColumns(rc, r)) continue;
        int width = GetCellTextExtent(rc, r, false).X;
        if (TCellGraphic* g = GetCellGraphic(rc, r)) {
            const int gw = GetCellGraphicSize(rc, r).X;
            // A graphic that fills the cell needs no padding, so the amounts added below are taken
            // off first: with a line of 1, padding 4 and a graphic 40 wide, 32 is kept and comes
            // out as 40 again. Any other graphic stands beside the text and adds its width.
            width = g->CellVAlign == TCellVAlign::vaFull ? gw - (2 * line + AutoSizePadding.X + 2) : width + gw;
        }
        largest = std::max(largest, width);
    }
    int needed = 2 * line + 2 + largest + AutoSizePadding.X;
    if (!onlyGrow || ColWidths(col) < needed) {
        // The handler may change the width, but the limits are applied after it and have the last
        // word.
        if (OnUpdateColumnSize) OnUpdateColumnSize(this, col, needed);
        SetColWidths(col, ClampToLimits(needed, MinAutoColWidth(), MaxAutoColWidth()));
    }
}

void TExtStringGrid::AutoSizeRowEx(int row, bool onlyGrow) {
    if (row < 0 || row >= RowCount()) return;
    // Noted before the height changes, to recognise below that this very change pushed rows out of
    // view.
    const bool allVisible = VisibleRowCount() + FixedRows() >= RowCount();
    const int line = GridLineWidth();
    int largest = 0;
    for (int c = 0; c < ColCount(); ++c) {
        const int rc = DisplayToRealCol(c);
        if (BlockSpansRows(rc, row)) continue;
        int height = 0;
        // Only the base cell of a merged block has content to measure; the others count as 0.
        if (CellIsBase(rc, row)) {
            height = GetCellTextExtent(rc, row, WordWrap()).Y;
            if (TCellGraphic* g = GetCellGraphic(rc, row)) {
                const int gh = GetCellGraphicSize(rc, row).Y;
                if (g->CellType == TCellType::ctCheckBox || g->CellType == TCellType::ctDataCheckBox)
                    height = DefaultRowHeight();
                else if (g->CellVAlign == TCellVAlign::vaFull)
                    height = gh - (2 * line + AutoSizePadding.Y + 2);
                else
                    height += gh;
            }
        }
        largest = std::max(largest, height);
    }
    const int needed = ClampToLimits(2 * line + largest + AutoSizePadding.Y, MinAutoRowHeight(), MaxAutoRowHeight());
    if (!onlyGrow || RowHeights(row) < needed) SetRowHeights(row, needed);
    // When a row grows while its cell is being typed in and the grid no longer fits, the edited
    // cell is brought back into view and the caret put at the end of the text.
    if (allVisible && editing_ && sizeWhileTyping_.Height && VisibleRowCount() + FixedRows() < RowCount()) {
        ScrollInView(Col(), Row());
        if (TExtInplaceEdit* e = TextEditor(); e && EditorMode()) e->moveCursor(QTextCursor::End);
    }
}

int TExtStringGrid::MaxLinesInRow(int row) {
    if (!Multilinecells() || ColCount() < 1) return 1;
    int most = 1;
    for (int c = 0; c < ColCount(); ++c) {
        const std::string t = GetDisplayText(DisplayToRealCol(c), row);
        // Each carriage return starts a line: \"a\\r\\nb\\r\\nc\" holds two and counts as three
        // lines.
        most = std::max(most, static_cast<int>(std::count(t.begin(), t.end(), '\r')) + 1);
    }
    return most;
}

void TExtStringGrid::SetRowHeightForLines(int row, int lines, int extra) {
    // Lines of the font the cells are painted in.
    TFont font = Font();
    if (zoomLevel_ != 0) font.SetSize(font.Size() + zoomLevel_);
    const QFontMetrics fm(font.ToQFont());
    const int h = fm.height();
    // An eighth is added between lines: a font height of 16 gives 18 per line, so three lines with
    // an extra of 4 need 58 before the limits apply.
    const int lineHeight = h + h / 8;
    SetRowHeights(row, std::max(0, ClampToLimits(lines * lineHeight + extra, MinAutoRowHeight(), MaxAutoRowHeight())));
}

// ---- form controls inside HTML cells ----

void TExtStringGrid::StartFormControlEdit(const std::string& cellText, const std::string& ctrlType, int row,
                                          int realCol, int col, TRect rect, const std::string& ctrlVal,
                                          const std::string& ctrlID) {
    if (ctrlType == "EDIT" || ctrlType == "PASSWORD" || ctrlType == "MASK") {
        // The cell, the control's ID and its type are kept until EndFormControlEdit writes the
        // value back; they have to be set before the control can report that it is done.
        formEditCol_ = realCol;
        formEditRow_ = row;
        formEditID_ = ctrlID;
        formEditType_ = ctrlType;
        formEditOpen_ = true;
        TControlEdit* e = controlEdit_;
        e->resize(0, e->height());
        e->setEchoMode(ctrlType == "PASSWORD" ? QLineEdit::Password : QLineEdit::Normal);
        // One line edit serves all three types, so the mask and the password display are set or
        // cleared each time. The mask is set before the text, which is then fitted to it.
        e->setInputMask(ctrlType == "MASK" ? ToQString(ControlPropByID(cellText, ctrlID)) : QString());
        e->OnDone = [this] { EndFormControlEdit(); };
        e->setText(ToQString(ctrlVal));
        e->setFrame(false);
        e->setProperty("controlID", ToQString(ctrlID));
        e->setGeometry(rect.Left + 1, rect.Top + 4, rect.Width() - 4, rect.Height() - 4);
        e->setEnabled(true);
        e->show();
        e->raise();
        e->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (ctrlType != "COMBO") return;
    formEditCol_ = realCol;
    formEditRow_ = row;
    formEditID_ = ctrlID;
    formEditType_ = ctrlType;
    formEditOpen_ = true;
    TControlCombo* cb = controlCombo_;
    cb->setXPLook(themed_);
    cb->resize(0, cb->height());
    bool edit = true;
    int dropCount = 8;
    cb->clear();
    TStringList values;
    // The handler fills the list and may change whether text can be typed and how many items drop
    // down; without one the list stays empty, typing is allowed and the count is 8.
    if (OnControlComboList) OnControlComboList(this, row, col, ctrlID, ctrlType, ctrlVal, values, edit, dropCount);
    for (int i = 0; i < values.Count(); ++i) cb->AddItem(values.Strings(i));
    cb->setStyle(edit ? TComboBoxStyle::csDropDown : TComboBoxStyle::csDropDownList);
    const int index = cb->findText(ToQString(ctrlVal));
    if (index >= 0) cb->setCurrentIndex(index);
    // In an editable combo the text is set even if the list does not contain it, so the cell's
    // value is not lost.
    if (edit) cb->SetText(ctrlVal);
    cb->setDropDownCount(dropCount);
    cb->OnDone = [this] { EndFormControlEdit(); };
    cb->setProperty("controlID", ToQString(ctrlID));
    const int itemHeight = std::max(1, cb->fontMetrics().height());
    cb->setGeometry(rect.Left + 1, rect.Top + 4, rect.Width() - 4, itemHeight * (dropCount + 2));
    cb->setEnabled(true);
    cb->show();
    cb->raise();
    cb->setFocus(Qt::OtherFocusReason);
    cb->showPopup();
}

void TExtStringGrid::EndFormControlEdit() {
    // Hiding the control below takes its focus away and can lead back here. Type and flag are
    // cleared first, so the second call returns and the value is written once.
    if (!formEditOpen_ || formEditType_.empty()) return;
    const std::string type = formEditType_;
    formEditType_.clear();
    formEditOpen_ = false;
    const bool isEdit = type == "EDIT" || type == "PASSWORD" || type == "MASK";
    const std::string value = isEdit ? FromQString(controlEdit_->text()) : controlCombo_->Text();
    // The stored text of the base cell is rewritten, never the displayed one.
    const TPoint b = BaseCellOf(formEditCol_, formEditRow_);
    std::string text = GetRawCell(b.X, b.Y);
    // The text is stored only if WriteControlValue reports success; OnControlEditDone is called
    // either way with the value entered.
    if (WriteControlValue(text, formEditID_, value)) SetCellText(b.X, b.Y, text);
    QWidget* hide = isEdit ? static_cast<QWidget*>(controlEdit_) : controlCombo_;
    const bool hadFocus = hide->hasFocus() || hide->isAncestorOf(QApplication::focusWidget());
    hide->setEnabled(false);
    hide->hide();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    if (OnControlEditDone) OnControlEditDone(this, formEditRow_, formEditCol_, formEditID_, type, value);
}

// Opens the editable control that follows controlID in the cell. If none follows, the focus
// returns to the grid.
void TExtStringGrid::FocusCellControl(int col, int row, const std::string& controlID) {
    const int rc = DisplayToRealCol(col);
    const std::string text = GetDisplayText(rc, row);
    const std::string next = NextEditableControlID(text, controlID);
    if (next.empty()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // The text as it is shown: right to left in the mirrored cell, clear of a graphic drawn before
    // it (at its right when mirrored).
    TRect r = MirrorRect(CellRectMerged(rc, row));
    int shift = cellMarginX_ + 1;
    const TGraphicLayout graphic = GetCellGraphicLayout(rc, row);
    if (graphic.Graphic && graphic.HAlign == TCellHAlign::haBeforeText) {
        if (UseRightToLeftAlignment())
            r.Right -= graphic.Width;
        else
            shift += graphic.Width;
    }
    r.Left += shift;
    r.Top += cellMarginY_ + 1;
    // Nothing is shown from this image; it only gives the renderer something to measure on. It
    // reaches to the cell's right and bottom because the layout uses the grid's coordinates, and
    // is at least one pixel in size.
    QImage scratch(std::max(1, r.Right), std::max(1, r.Bottom), QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    canvas.Font = Font();
    TMarkupRender m;
    m.Markup = text;
    m.LayoutRect = r;
    // The markup is laid out without being drawn, and the renderer enters the control's type,
    // place and value into the same structure for the call below.
    m.HitTestOnly = true;
    m.ControlID = next;
    m.OwnerWindow = this;
    m.PictureCache = &pictureCache_;
    RenderMarkupText(canvas, m);
    StartFormControlEdit(text, m.ControlType, row, rc, col, m.ControlRect, m.ControlValue, next);
}

// ---- the custom editor link ----

void TExtStringGrid::StoreLinkValue(const std::string& text) { StoreEditText(CurrentRealCol(), Row(), text); }

// Takes away the event filter that PlaceCellEditor installs each time, so keys typed into the
// control later no longer reach LinkEvent.
void TExtStringGrid::RestoreLinkControl() {
    if (!editLink_) return;
    if (QWidget* w = editLink_->GetEditControl()) {
        w->removeEventFilter(this);
        w->hide();
    }
}

void TExtStringGrid::EndLinkEdit() {
    if (!editLink_) return;
    // The value is read while the control still exists in its edited state, before closing hides
    // it. RestoreLinkControl follows for the case that HideInplaceEditor found nothing open and
    // returned early.
    StoreLinkValue(editLink_->GetEditorValue());
    HideInplaceEditor();
    RestoreLinkControl();
}

void TExtStringGrid::CloseLinkPopup() {
    EndLinkEdit();
    if (editLink_ && editLink_->EditStyle == TEditStyle::esPopup && editLink_->PopupForm) {
        editLink_->HideEditor();
        editLink_->PopupForm->hide();
    }
}

void TExtStringGrid::LinkPopupDeactivate() {
    if (!editLink_) return;
    if (TExtInplaceEdit* e = TextEditor(); e && EditorMode()) e->SetEditText(editLink_->GetEditorValue());
    // A popup that stays open only stores its value; the edit goes on and popupDeactivated_ is not
    // set.
    if (editLink_->PopupKeepOpen) {
        StoreLinkValue(editLink_->GetEditorValue());
        return;
    }
    CloseLinkPopup();
    popupDeactivated_ = true;
}

// Watches two objects: the popup form for losing activation, and the link's control for Enter,
// Escape and Tab. True means that the key is used up and must not reach the control; the
// deactivation is passed on.
bool TExtStringGrid::LinkEvent(QObject* watched, QEvent* event) {
    if (!editLink_) return false;
    if (linkPopup_ && watched == linkPopup_ && event->type() == QEvent::WindowDeactivate) {
        if (linkPopup_->isVisible()) Guarded("grid editor link", [&] { LinkPopupDeactivate(); });
        return false;
    }
    if (watched != editLink_->GetEditControl() || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int vk = VirtualKeyOf(key->key());
    if (vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_TAB) return false;
    Guarded("grid editor link", [&] {
        // Escape puts the starting text back into the editor and then takes the normal way out, so
        // the closing step stores the old value.
        if (vk == VK_ESCAPE) editLink_->SetEditorValue(editStartText_);
        if (editLink_->EditStyle == TEditStyle::esPopup)
            CloseLinkPopup();
        else
            EndLinkEdit();
        setFocus(Qt::OtherFocusReason);
        if (vk == VK_RETURN) AdvanceAfterEdit(Col(), Row(), false, true, false, false);
        // Tab closes the editor in any case but moves on only if the grid has goTabs; Shift
        // reverses the direction.
        if (vk == VK_TAB && (Options() & goTabs)) TabNavigate(key->modifiers() & Qt::ShiftModifier);
    });
    return true;
}

}  // namespace components
