/*
 * An edit line built on QLineEdit whose text rules live in a separate model: value, prefix,
 * suffix, selection and modified state. The usual pattern is that pullState copies the widget's
 * text and selection into the model, the model changes them, and pushState writes them back and
 * refreshes validation and address look once. Without the pull, the push would restore an old
 * caret or text. Around this core sit colours for focus, error, modified and disabled states, a
 * lookup popup driven by keys while the edit keeps the focus, an attached label, text dragging and
 * saving of the state.
 */
#include "ExtEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QVBoxLayout>

#include "component_errors.h"
#include "qt_colour.h"
#include "url_open.h"

namespace components {

// Return and the keypad's Enter become one key. A key that ends up as Other is later tried as a
// typed character or left to QLineEdit.
EditKey ToEditKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return EditKey::Enter;
        case Qt::Key_Tab: return EditKey::Tab;
        case Qt::Key_Escape: return EditKey::Escape;
        case Qt::Key_Home: return EditKey::Home;
        case Qt::Key_End: return EditKey::End;
        case Qt::Key_PageUp: return EditKey::PageUp;
        case Qt::Key_PageDown: return EditKey::PageDown;
        case Qt::Key_Left: return EditKey::Left;
        case Qt::Key_Right: return EditKey::Right;
        case Qt::Key_Up: return EditKey::Up;
        case Qt::Key_Down: return EditKey::Down;
        case Qt::Key_Delete: return EditKey::Delete;
        case Qt::Key_Backspace: return EditKey::Backspace;
        case Qt::Key_F4: return EditKey::F4;
        default: return EditKey::Other;
    }
}

namespace {

Qt::Alignment ToQtAlign(TEditAlign align) {
    switch (align) {
        case TEditAlign::eaRight: return Qt::AlignRight | Qt::AlignVCenter;
        case TEditAlign::eaCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

TExtEdit::TExtEdit(QWidget* parent) : QLineEdit(parent), label_(new AttachedLabel(this)) {
    label_->font = font();
    label_->onClick = [this] {
        if (OnLabelClick) OnLabelClick(this);
    };
    label_->onDblClick = [this] {
        if (OnLabelDblClick) OnLabelDblClick(this);
    };
    // A window of its own, so it can reach beyond the edit's borders; as a child of the edit it is
    // deleted with it.
    popup_ = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setFrameShape(QFrame::Box);
    popup_->setLineWidth(1);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    list_ = new QListWidget(popup_);
    list_->setFrameShape(QFrame::NoFrame);
    // The list must not take the focus from the edit, whose focusOutEvent hides the popup; keys
    // reach the list through listKey.
    list_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(list_);
    popup_->resize(0, 0);
    popup_->hide();
    connect(list_, &QListWidget::itemClicked, this, [this] { chooseLookup(); });
    // Catches text changes that QLineEdit makes itself; those written by pushState are held back
    // by syncing_.
    connect(this, &QLineEdit::textChanged, this, [this] { onTextEdited(); });
    applyColors();
}

TExtEdit::~TExtEdit() {
    // Saving must never let an error escape from the destruction.
    try {
        // QLineEdit's part still exists at this point, so its text and object name can be read.
        SaveToStore();
    } catch (const std::exception& e) {
        ReportComponentError("TExtEdit " + FromQString(objectName()), e.what());
    } catch (...) {
        ReportComponentError("TExtEdit " + FromQString(objectName()), "saving the state failed");
    }
}

std::string TExtEdit::hintText() const { return FromQString(toolTip()); }
void TExtEdit::setHintText(const std::string& text) { setToolTip(ToQString(text)); }

void TExtEdit::setLabelCaption(const std::string& caption) { label_->setCaption(caption, label_->font); }

// The first argument tells whether the edit's font differs from its parent's; an edit without a
// parent counts as different.
void TExtEdit::placeLabel() { label_->place(!parentWidget() || font() != parentWidget()->font(), true); }

void TExtEdit::setLabelPosition(TLabelPosition position) {
    label_->position = position;
    placeLabel();
}
void TExtEdit::setLabelMargin(int margin) {
    label_->margin = margin;
    placeLabel();
}
void TExtEdit::setLabelTransparent(bool value) {
    label_->transparent = value;
    placeLabel();
}
void TExtEdit::setLabelAlwaysEnabled(bool value) {
    label_->alwaysEnabled = value;
    if (value && label_->label()) label_->label()->setEnabled(true);
    update();
}
void TExtEdit::setLabelFont(const QFont& f) {
    label_->font = f;
    if (label_->exists()) label_->place(true, true);
}

void TExtEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    label_->setVisible(visible);
}

// ---- Model synchronisation -------------------------------------------------------------------

void TExtEdit::pullState() {
    model_.ReadOnly = isReadOnly();
    model_.setWindowText(FromQString(QLineEdit::text()));
    // Without a selection selectionStart() is -1 in Qt, so the cursor position stands in for it
    // with a length of 0.
    if (hasSelectedText()) model_.setSelection(selectionStart(), static_cast<int>(selectedText().size()));
    else model_.setSelection(cursorPosition(), 0);
}

void TExtEdit::pushState() {
    // Silences the textChanged signal that setText raises here. onTextEdited then runs once at the
    // end, when text and selection agree, and it runs even if the text did not change.
    syncing_ = true;
    const QString t = ToQString(model_.windowText());
    if (QLineEdit::text() != t) QLineEdit::setText(t);
    // Comes after the text, because setText moves the cursor to the end and drops the selection.
    if (model_.selLength() > 0) setSelection(model_.selStart(), model_.selLength());
    else setCursorPosition(model_.selStart());
    syncing_ = false;
    onTextEdited();
}

// modifiedBefore must be read before the model is changed. Only a real switch of the flag goes
// through SetModified, so the modified colour is not set again for each key.
void TExtEdit::modelChanged(bool modifiedBefore) {
    pushState();
    if (modifiedBefore != model_.modifiedMirror()) SetModified(model_.modifiedMirror());
}

void TExtEdit::SetModified(bool value) {
    model_.setModified(value);
    // The model decides what the widget's own flag becomes, so it is told first and asked
    // afterwards.
    setModified(model_.nativeModified());
    if (ShowModified && !isReadOnly()) {
        fontColor_ = value ? ModifiedColor : normalFontColor_;
        applyColors();
    }
}

void TExtEdit::SetText(const std::string& value) {
    model_.setText(value);
    pushState();
    // A text set by code counts as unmodified; SetFloatValue and SetIntValue mark the edit as
    // modified instead.
    SetModified(false);
    updateUrlLook();
}

void TExtEdit::SetFloatValue(double value) {
    model_.setFloatValue(value);
    pushState();
    SetModified(true);
}

void TExtEdit::SetIntValue(int64_t value) {
    model_.setIntValue(value);
    pushState();
    SetModified(true);
}

void TExtEdit::setEditType(TExtEditType type) {
    // The user may have typed or moved the caret since the last pull, so the model is brought up
    // to date before the type changes. The property setters below do the same.
    pullState();
    model_.setEditType(type);
    setEchoMode(type == TExtEditType::etPassword ? QLineEdit::Password : QLineEdit::Normal);
    pushState();
}

void TExtEdit::setPrecision(int16_t precision) {
    pullState();
    model_.setPrecision(precision);
    pushState();
}

void TExtEdit::setPrefix(const std::string& prefix) {
    pullState();
    model_.setPrefix(prefix);
    pushState();
}

void TExtEdit::setSuffix(const std::string& suffix) {
    pullState();
    model_.setSuffix(suffix);
    pushState();
}

void TExtEdit::setAutoThousandSeparator(bool value) {
    pullState();
    model_.setAutoThousandSeparator(value);
    pushState();
}

void TExtEdit::setEditAlign(TEditAlign align) {
    if (align == editAlign_) return;
    editAlign_ = align;
    setAlignment(ToQtAlign(align));
}

// ---- Validation and look ---------------------------------------------------------------------

bool TExtEdit::IsTextValid(const std::string& text) {
    // A validator that changes the edit's text gets back here through onTextEdited; the nested
    // call answers true instead of recursing. If a handler throws, the verdict is what it had
    // stored by then, which is true when it stored nothing.
    if (validating_) return true;
    validating_ = true;
    bool valid = true;
    try {
        FireValueValidate(text, valid);
    } catch (const std::exception& e) {
        ReportComponentError("OnValueValidate", e.what());
    } catch (...) {
        ReportComponentError("OnValueValidate", "unknown error");
    }
    validating_ = false;
    return valid;
}

void TExtEdit::FireValueValidate(const std::string& text, bool& valid) {
    if (OnValueValidate) OnValueValidate(this, text, valid);
}

void TExtEdit::onTextEdited() {
    if (syncing_) return;
    if (ShowError) setErrorState(!IsTextValid(Text()));
    updateUrlLook();
    if (Transparent) update();
}

void TExtEdit::applyColors() {
    QPalette p = palette();
    const QColor bg = ToQColor(color_);
    // A colour that converts to no valid QColor leaves the palette entry as it is.
    if (bg.isValid()) p.setColor(QPalette::Base, bg);
    const QColor fg = ToQColor(fontColor_);
    if (fg.isValid()) p.setColor(QPalette::Text, fg);
    setPalette(p);
}

void TExtEdit::setColor(TColor color) {
    color_ = color;
    normalColor_ = color;
    applyColors();
}

void TExtEdit::setErrorState(bool error) {
    if (error == isError_) return;
    // The state is kept even while ShowError is off; only the colours are left alone then.
    isError_ = error;
    if (!ShowError) return;
    if (error) {
        color_ = ErrorColor;
        fontColor_ = ErrorFontColor;
    } else if (hasFocus()) {
        if (FocusColor != clNone) color_ = normalColor_ = FocusColor;
        if (FocusFontColor != clNone) fontColor_ = FocusFontColor;
    } else {
        color_ = normalColor_;
        fontColor_ = normalFontColor_;
    }
    applyColors();
}

void TExtEdit::updateUrlLook() {
    if (!ShowURL) return;
    const bool url = IsUrl(Text());
    // Only a switch between address and plain text changes the look, so font, cursor and palette
    // are not set again at each key.
    if (url == urlShown_) return;
    urlShown_ = url;
    QFont f = font();
    f.setUnderline(url);
    setFont(f);
    fontColor_ = url ? URLColor : normalFontColor_;
    setCursor(url ? Qt::PointingHandCursor : Qt::IBeamCursor);
    applyColors();
    update();
}

void TExtEdit::setFlat(bool flat) {
    if (flat == flat_) return;
    flat_ = flat;
    if (flat) {
        normalColor_ = color_;
        if (FlatParentColor && parentWidget()) {
            const QColor pc = parentWidget()->palette().color(QPalette::Window);
            // TColor holds red in the lowest byte: red 1, green 2 and blue 3 give 0x030201.
            // FocusColor takes the same value, so the edit keeps the parent's background when it
            // gets the focus.
            color_ = FocusColor = static_cast<TColor>(pc.red() | (pc.green() << 8) | (pc.blue() << 16));
        }
        setFrame(false);
    } else {
        color_ = normalColor_;
        setFrame(true);
    }
    applyColors();
    applyTextRect();
    update();
}

void TExtEdit::applyTextRect() {
    // The flat look adds 2 pixels on each side. With insetRight 20 the right margin is 22; with a
    // frame it stays 20.
    if (flat_) setTextMargins(insetLeft + 2, 2, 2 + insetRight, 2);
    else setTextMargins(insetLeft, 0, insetRight, 0);
}

// ---- Focus -----------------------------------------------------------------------------------

void TExtEdit::focusInEvent(QFocusEvent* event) {
    // The native edit selects everything on a Tab; without AutoSelect the caret stays as it was.
    const int caret = cursorPosition(), selStart = selectionStart(), selLength = static_cast<int>(selectedText().size());
    QLineEdit::focusInEvent(event);
    if (!AutoSelect && event->reason() != Qt::MouseFocusReason) {
        if (selLength > 0)
            setSelection(selStart, selLength);
        else
            setCursorPosition(caret);
    }
    pullState();
    model_.setFocusText(Text());
    if (FocusColor != clNone) color_ = FocusColor;
    // Error and modified colours outrank the focus font colour, so this step is left out while
    // either look is in use. An address keeps its own colour too.
    if (!(isError_ && ShowError) && !ShowModified) {
        normalFontColor_ = fontColor_;
        if (!(urlShown_ && ShowURL) && FocusFontColor != clNone) fontColor_ = FocusFontColor;
    }
    applyColors();
    // A click places the caret itself, after the focus.
    if (event->reason() != Qt::MouseFocusReason) {
        // AutoSelect marks the value. Otherwise a float or money value gets the caret before its
        // decimals, and other types keep the caret pulled above.
        if (AutoSelect)
            model_.selectValue(ShowURL);
        else if (EditType() == TExtEditType::etFloat || EditType() == TExtEditType::etMoney)
            model_.caretBeforeDecimal();
        pushState();
    }
    if (FocusLabel) label_->setBold(true);
    // focusOutEvent takes the same amount off again: 100 wide with 20 extra becomes 120 and then
    // 100. FocusWidthInc must therefore stay the same while the edit has the focus.
    if (FocusWidthInc > 0 && !alignSwitching_) resize(width() + FocusWidthInc, height());
    if (FocusAlign != editAlign_ && FocusAlign != TEditAlign::eaDefault) {
        // The alignment to return to on leaving. alignSwitching_ keeps focus events raised during
        // the switch from changing the width again.
        normalAlign_ = editAlign_;
        alignSwitching_ = true;
        setEditAlign(FocusAlign);
        alignSwitching_ = false;
    }
    update();
}

void TExtEdit::focusOutEvent(QFocusEvent* event) {
    popup_->hide();
    if (!isError_) color_ = normalColor_;
    if (!(isError_ && ShowError) && !ShowModified && !(IsUrl(Text()) && ShowURL)) fontColor_ = normalFontColor_;
    applyColors();
    if (FocusLabel) label_->setBold(false);
    pullState();
    const bool before = model_.modifiedMirror();
    // Leaving applies the final formatting, which can change the text. The validation and the
    // history entry below come after it, so they see the finished value.
    model_.exitFormatting();
    modelChanged(before);
    if (ShowError) setErrorState(!IsTextValid(Text()));
    QLineEdit::focusOutEvent(event);
    if (!alignSwitching_) {
        if (FocusWidthInc > 0) resize(width() - FocusWidthInc, height());
        if (editAlign_ != normalAlign_ && FocusAlign != TEditAlign::eaDefault) setEditAlign(normalAlign_);
        if (lookup_.Enabled && lookup_.History) AddToHistory(lookup_, Text());
    }
    update();
}

// ---- Keys ------------------------------------------------------------------------------------

bool TExtEdit::listKey(int key) {
    // The popup has no focus, so the edit offers it each key first. Enter takes the current row
    // and the moving keys change it; a false return lets the key go its normal way.
    if (!lookupShown()) return false;
    const EditKey k = ToEditKey(key);
    if (k == EditKey::Enter) {
        chooseLookup();
        return true;
    }
    if (k == EditKey::Home || k == EditKey::End || k == EditKey::PageUp || k == EditKey::PageDown ||
        k == EditKey::Up || k == EditKey::Down) {
        list_->setCurrentRow(LookupNavigate(list_->currentRow(), list_->count(), k, lookup_.DisplayCount));
        return true;
    }
    return false;
}

void TExtEdit::applyOutcome(const KeyOutcome& out, QKeyEvent* event) {
    if (out.callKeyPress13 && OnKeyPress) {
        char key = '\r';
        GuardEvent("edit key press", [&] { OnKeyPress(this, key); });
    }
    if (out.refreshLookup) refreshLookup();
    if (out.postTab) focusNextChild();
    // keyPressEvent has accepted the event before; ignoring it here lets the parent widget see the
    // key as well.
    if (out.propagate) event->ignore();
}

// A key takes the first route that fits: the open lookup list, the clipboard commands, the model
// for navigation and editing keys, the model for printable characters, and QLineEdit for the rest.
// The first two return before afterKeyPress, so derived classes get only the other keys there.
void TExtEdit::keyPressEvent(QKeyEvent* event) {
    if (listKey(event->key())) return;
    if (event->matches(QKeySequence::Copy)) return CopyToClipboard();
    if (event->matches(QKeySequence::Cut)) return CutToClipboard();
    if (event->matches(QKeySequence::Paste)) return PasteFromClipboard();
    pullState();
    const bool modifiedBefore = model_.modifiedMirror();
    KeyMods mods;
    mods.shift = event->modifiers() & Qt::ShiftModifier;
    mods.ctrl = event->modifiers() & Qt::ControlModifier;
    mods.alt = event->modifiers() & Qt::AltModifier;
    mods.keypad = event->modifiers() & Qt::KeypadModifier;
    const EditKey key = ToEditKey(event->key());
    event->accept();
    if (key != EditKey::Other && key != EditKey::F4) {
        KeyOutcome out = model_.keyDown(key, mods, lookupShown());
        if (key == EditKey::Escape && model_.canUndo() && FocusFontColor != clNone) {
            fontColor_ = FocusFontColor;
            applyColors();
        }
        // The model gets Backspace as character 8 and Enter as character 13, and that outcome
        // replaces the one of keyDown. Enter is left out when it already moves on like a Tab or
        // when Ctrl is held.
        if (key == EditKey::Backspace) out = model_.typeChar(8, mods);
        if (key == EditKey::Enter && !out.postTab && !mods.ctrl) out = model_.typeChar(13, mods);
        // The base handles the key on the widget, so its result has to be pulled before the model
        // continues; otherwise modelChanged would push the old caret back.
        if (out.passToBase && key != EditKey::Enter && key != EditKey::Tab) {
            QLineEdit::keyPressEvent(event);
            pullState();
            model_.afterKeyDown(key);
        }
        modelChanged(modifiedBefore);
        applyOutcome(out, event);
        afterKeyPress(event);
        return;
    }
    const QString typed = event->text();
    // One character from the space (32) up. Ctrl alone marks a command, while Ctrl with Alt is let
    // through because Windows reports AltGr that way.
    if (typed.size() == 1 && typed[0].unicode() >= 32 && !(mods.ctrl && !mods.alt)) {
        const std::string byte = FromQString(typed);
        // The model takes single bytes. A '?' that came from some other character marks one that
        // could not be converted, so such a key inserts nothing; a typed '?' passes.
        if (byte.size() == 1 && (byte[0] != '?' || typed[0] == QLatin1Char('?'))) {
            const KeyOutcome out = model_.typeChar(static_cast<unsigned char>(byte[0]), mods);
            modelChanged(modifiedBefore);
            applyOutcome(out, event);
        }
        afterKeyPress(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
    afterKeyPress(event);
}

// ---- Clipboard -------------------------------------------------------------------------------

void TExtEdit::CopyToClipboard() {
    pullState();
    bool allow = true;
    // A failed handler call counts as a refusal, so nothing is copied. Cut and paste treat their
    // handlers alike.
    if (OnClipboardCopy && !GuardEvent("clipboard copy", [&] { OnClipboardCopy(this, model_.selectedValueText(), allow); }))
        allow = false;
    if (allow) copy();
}

void TExtEdit::CutToClipboard() {
    if (!cutPasteAllowed()) return;
    pullState();
    bool allow = true;
    if (OnClipboardCut && !GuardEvent("clipboard cut", [&] { OnClipboardCut(this, model_.selectedValueText(), allow); }))
        allow = false;
    if (!allow || !hasSelectedText()) return;
    // Copies the widget's selection, so it must run before the model's deletion is pushed back.
    copy();
    const bool before = model_.modifiedMirror();
    model_.deleteSelection();
    model_.setModified(true);
    modelChanged(before);
}

void TExtEdit::PasteFromClipboard() {
    if (!cutPasteAllowed()) return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText()) {
        refreshLookup();
        return;
    }
    const std::string clip = FromQString(mime->text());
    if (clip.empty()) return;
    pullState();
    bool allow = true;
    if (OnClipboardPaste &&
        !GuardEvent("clipboard paste", [&] { OnClipboardPaste(this, model_.selectedValueText(), allow); }))
        allow = false;
    if (!allow) return;
    const bool before = model_.modifiedMirror();
    // When the model reports that nothing was pasted, nothing is pushed and the widget keeps its
    // text and selection.
    if (model_.paste(clip)) modelChanged(before);
    refreshLookup();
}

void TExtEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The texts of Qt's own edit menu, in the language of Qt's loaded translations.
    const auto text = [](const char* qt) { return QCoreApplication::translate("QLineEdit", qt); };
    QAction* cut = menu.addAction(text("Cu&t"), this, &TExtEdit::CutToClipboard);
    // Cut and Copy need the normal echo mode, so the menu does not offer them for a password.
    cut->setEnabled(hasSelectedText() && cutPasteAllowed() && echoMode() == Normal);
    QAction* copyAction = menu.addAction(text("&Copy"), this, &TExtEdit::CopyToClipboard);
    copyAction->setEnabled(hasSelectedText() && echoMode() == Normal);
    QAction* paste = menu.addAction(text("&Paste"), this, &TExtEdit::PasteFromClipboard);
    paste->setEnabled(cutPasteAllowed());
    menu.addSeparator();
    menu.addAction(text("Select All"), this, &QLineEdit::selectAll);
    menu.exec(event->globalPos());
}

// ---- Lookup ----------------------------------------------------------------------------------

bool TExtEdit::lookupShown() const { return popup_ && popup_->isVisible(); }

void TExtEdit::refreshLookup() {
    if (!lookup_.Enabled) return;
    try {
        const LookupTyped typed = LookupTypedText(Text(), lookup_);
        // With too few typed characters the list closes: at a minimum of 3, two characters hide it
        // and three start a search.
        if (static_cast<int>(typed.typed.size()) < lookup_.NumChars()) {
            popup_->hide();
            return;
        }
        const auto matches = LookupMatches(lookup_, typed.typed);
        list_->clear();
        QPalette p = list_->palette();
        p.setColor(QPalette::Base, ToQColor(lookup_.Color));
        list_->setPalette(p);
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(8);
        list_->setFont(f);
        int widest = 50;
        for (const auto& m : matches) {
            auto* item = new QListWidgetItem(ToQString(m.text), list_);
            item->setData(Qt::UserRole, m.index);
            widest = std::max(widest, list_->fontMetrics().horizontalAdvance(item->text()));
        }
        if (!matches.empty()) list_->setCurrentRow(0);
        const int rows = std::min<int>(static_cast<int>(matches.size()), lookup_.DisplayCount);
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        // The offset is relative to the value, while charX counts from the start of the whole
        // text: a prefix of 1 and an offset of 4 give character 5.
        const int o = static_cast<int>(model_.prefix().size()) + typed.offset;
        if (matches.empty()) {
            popup_->hide();
            return;
        }
        if (static_cast<int>(matches.size()) > lookup_.DisplayCount)
            widest += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // An open popup keeps its width while the matches change, so it does not jump at each key.
        // A new one is at least 60 wide, from the minimum of 50 plus 10.
        const int w = popup_->isVisible() ? popup_->width() : widest + 10;
        // The popup's left edge follows the typed part. Each visible row counts 12 pixels, so 3
        // rows make a height of 40.
        popup_->setGeometry(origin.x() + 8 + charX(o), origin.y() + height() - 6, w, rows * 12 + 4);
        popup_->show();
    } catch (const std::exception& e) {
        ReportComponentError("lookup", e.what());
    }
}

void TExtEdit::chooseLookup() {
    QListWidgetItem* item = list_->currentItem();
    popup_->hide();
    if (!item) return;
    try {
        activateWindow();
        setFocus();
        // Copied out of the item before the handlers run: a handler that leads to refreshLookup
        // clears the list, and clear() deletes its items.
        const LookupMatch match{FromQString(item->text()), item->data(Qt::UserRole).toInt()};
        std::string chosen = LookupChosenText(lookup_, match);
        if (OnLookupSelect) OnLookupSelect(this, chosen);
        if (OnLookupIndexSelect) OnLookupIndexSelect(this, match.index, chosen);
        if (!lookup_.Multi) {
            SetText(chosen);
            // Changes only the model, as does the caret placement of the other branch; the
            // pushState below brings it to the widget.
            model_.selectValue(ShowURL);
        } else {
            SetText(LookupNewValue(lookup_, Text(), chosen));
            // The caret goes behind the value, ready for the next entry: a prefix of 2 and a text
            // of 5 put it at 7.
            model_.setSelection(static_cast<int>(model_.prefix().size() + Text().size()), 0);
        }
        pushState();
    } catch (const std::exception& e) {
        ReportComponentError("lookup", e.what());
    } catch (...) {
        ReportComponentError("lookup", "unknown error");
    }
}

void TExtEdit::RestoreFromStore() {
    if (!persistence_.Enable) return;
    auto store = OpenHistoryStore(persistence_);
    // The entry is looked up by section and object name, so edits that have to keep separate
    // states must differ in one of them.
    const auto text = RestoreEditState(*store, persistence_.Section, FromQString(objectName()), lookup_);
    if (text) {
        // SaveToStore writes the widget's full text, so it goes back in as window text and not as
        // a value. With nothing stored the current text stays.
        model_.setWindowText(*text);
        pushState();
    }
}

void TExtEdit::SaveToStore() {
    if (!persistence_.Enable) return;
    auto store = OpenHistoryStore(persistence_);
    SaveEditState(*store, persistence_.Section, FromQString(objectName()), FromQString(QLineEdit::text()), lookup_);
    std::string error;
    if (!store->commit(error)) ReportComponentError("TExtEdit " + FromQString(objectName()), "saving failed: " + error);
}

void TExtEdit::Loaded() {
    // Takes the colours set so far as the normal ones, which focus and error handling return to,
    // so this has to run after the properties have been assigned.
    normalColor_ = color_;
    normalFontColor_ = fontColor_;
    if (!isEnabled()) {
        color_ = DisabledColor;
        applyColors();
    }
    try {
        RestoreFromStore();
    } catch (const std::exception& e) {
        ReportComponentError("TExtEdit " + FromQString(objectName()), e.what());
    }
    if (label_->exists()) {
        placeLabel();
        label_->setEnabled(isEnabled());
    }
}

// ---- Mouse, paint and geometry ---------------------------------------------------------------

int TExtEdit::charIndexAt(const QPoint& pos) const { return const_cast<TExtEdit*>(this)->cursorPositionAt(pos); }

int TExtEdit::charX(int index) const {
    // The displayed text is measured, so a password counts by its mask characters and not by its
    // letters.
    const QString t = displayText();
    const QMargins m = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // With the contents starting at 3 and no margin, index 0 gives 5; a higher index adds the
    // width of the text before it.
    return r.left() + m.left() + 2 + fontMetrics().horizontalAdvance(t.left(index));
}

void TExtEdit::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int index = charIndexAt(pressPos_);
        if (hasFocus() && hasSelectedText() && index >= selectionStart() &&
            index <= selectionStart() + selectedText().size()) {
            // A press on the selection may start a drag. QLineEdit must not see it, as it would
            // drop the selection. Both ends count, so a selection from 2 with 3 characters covers
            // indexes 2 to 5.
            dragArmed_ = true;
            return;
        }
        if (urlShown_ && hasFocus() && ShowURL) {
            bool allow = true;
            if (OnURLClick && !GuardEvent("address click", [&] { OnURLClick(this, Text(), allow); })) allow = false;
            if (allow) OpenUrl(Text());
        }
    }
    QLineEdit::mousePressEvent(event);
}

void TExtEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!dragArmed_) return QLineEdit::mouseMoveEvent(event);
    // Until the mouse has moved far enough the event is swallowed, which keeps the selection for
    // the drag.
    if (!hasSelectedText() || !OleDropSource ||
        (event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* mime = new QMimeData;
    mime->setText(selectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    ownDrag_ = true;
    ownDropHandled_ = false;
    // exec returns only after the drop. A drop on this same edit goes through dropEvent meanwhile,
    // which reads ownDrag_ and sets ownDropHandled_.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    ownDrag_ = false;
    // A move to another target removes the text here. After a drop inside this edit the model has
    // already dealt with it, so a second deletion would take the wrong text. Ctrl means copy.
    if (result == Qt::MoveAction && !ownDropHandled_ && !(QApplication::keyboardModifiers() & Qt::ControlModifier)) {
        pullState();
        model_.deleteSelection();
        pushState();
    }
    caretMark_ = QPoint(-1, -1);
    dragArmed_ = false;
    update();
}

void TExtEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (dragArmed_) {
        // The press did not become a drag, so it is treated as a plain click: the caret is set and
        // the selection goes.
        setCursorPosition(charIndexAt(event->position().toPoint()));
        dragArmed_ = false;
    }
    QLineEdit::mouseReleaseEvent(event);
    pullState();
    const int p = static_cast<int>(model_.prefix().size());
    // p and end enclose the value within the whole text: a prefix of 1 and a value of 5 give 1 and
    // 6.
    const int end = p + static_cast<int>(Text().size());
    if (!model_.prefix().empty() && model_.selStart() < p) {
        model_.selectValue(false);
        pushState();
    } else if (!model_.suffix().empty() && model_.selStart() + model_.selLength() > end) {
        // Cuts the selection back to the end of the value: with end 6, start 3 and length 5 become
        // 3 and 3, and a caret at 8 moves to 6.
        model_.setSelection(std::min(model_.selStart(), end), std::max(0, end - model_.selStart()));
        pushState();
    }
}

void TExtEdit::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    if (AutoFocus) setFocus(Qt::MouseFocusReason);
    if (!mouseInControl_ && isEnabled()) {
        mouseInControl_ = true;
        if (FocusBorder) update();
    }
    if (OnMouseEnter) OnMouseEnter(this);
}

void TExtEdit::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    if (mouseInControl_ && isEnabled()) {
        mouseInControl_ = false;
        if (FocusBorder) update();
    }
    if (OnMouseLeave) OnMouseLeave(this);
}

void TExtEdit::paintEvent(QPaintEvent* event) {
    // QLineEdit paints first, so borders, drop mark, placeholder and error marker lie on top of
    // it.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    if (flat_) {
        const QColor line = ToQColor(FlatLineColor);
        painter.setPen(line);
        const int x0 = insetLeft;
        if (FocusBorder && (mouseInControl_ || hasFocus())) {
            // A one pixel outline reaches one pixel beyond the rectangle's width and height, so
            // the rectangle is made smaller to keep the right and bottom lines visible.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        } else if (!SoftBorder) {
            painter.drawLine(x0, height() - 1, width() - insetRight, height() - 1);
        } else {
            painter.drawRect(QRect(QPoint(x0, 0), QPoint(width() - 1, height() - 1)));
        }
    } else if (FocusBorder && (mouseInControl_ || hasFocus())) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (caretMark_.x() >= 0) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawLine(caretMark_.x(), caretMark_.y(), caretMark_.x(), caretMark_.y() + fontMetrics().height());
    }
    const std::string value = Text();
    if (value.empty() && !hasFocus() && !EmptyText.empty()) {
        painter.setPen(ToQColor(clGray));
        painter.drawText(QPoint(2 + insetLeft, 2 + QFontMetrics(QApplication::font()).ascent()), ToQString(EmptyText));
    }
    if (!hasFocus() && ErrorMarkerLen > 0) {
        const int n = static_cast<int>(QLineEdit::text().size());
        // A position at or behind the end of the text has no character under it, so it is drawn 4
        // pixels after the last one. A marker at 2 with length 3 in a text of 10 runs from
        // charX(2) to charX(5).
        const int startX = ErrorMarkerPos < n ? charX(ErrorMarkerPos) : charX(n) + 4;
        const int endIndex = ErrorMarkerPos + ErrorMarkerLen - 1;
        const int endX = ErrorMarkerPos + ErrorMarkerLen < n ? charX(endIndex + 1) : charX(n) + 4;
        const int h = QFontMetrics(font()).height() - 1;
        const int y = (height() - h) / 2;
        painter.setPen(QPen(ToQColor(clRed), 2));
        QPoint last(startX, y + h + 3);
        int d = 0;
        int x = startX;
        // Draws a zigzag in steps of 3 pixels: with y + h = 17 and startX = 10 it goes from (10,
        // 20) to (13, 17), then (16, 20), until x passes endX.
        while (x <= endX) {
            const QPoint next(x + 3, y + h + d);
            painter.drawLine(last, next);
            last = next;
            x += 3;
            d = d == 0 ? 3 : 0;
        }
        d = d == 0 ? 3 : 0;
        painter.drawLine(last, QPoint(x + 3, y + h + d));
    }
}

void TExtEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    if (label_->exists()) label_->place(false, false);
}

void TExtEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    if (label_->exists()) label_->place(false, false);
    applyTextRect();
}

void TExtEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            color_ = normalColor_;
        } else {
            // Kept for the time when the edit is enabled again; the branch above puts it back.
            normalColor_ = color_;
            color_ = DisabledColor;
        }
        applyColors();
        label_->setEnabled(isEnabled());
    } else if (event->type() == QEvent::ParentChange) {
        label_->followParent();
    } else if (event->type() == QEvent::FontChange) {
        applyTextRect();
    }
}

bool TExtEdit::event(QEvent* event) {
    // A read-only edit takes no modified state, also from value writes.
    if (event->type() == QEvent::ReadOnlyChange) model_.ReadOnly = isReadOnly();
    if (event->type() == QEvent::ToolTip && HintShowLargeText) {
        const QString value = ToQString(Text());
        if (fontMetrics().horizontalAdvance(value) > width()) {
            QToolTip::showText(mapToGlobal(QPoint(0, 0)), value, this);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The edit's own keys are not taken by window shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape is claimed only while there is something to undo; otherwise it stays free for a
        // shortcut of the window.
        if (key->key() == Qt::Key_Escape && model_.canUndo()) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

// ---- Drag and drop ---------------------------------------------------------------------------

void TExtEdit::setOleDropTarget(bool value) {
    oleDropTarget_ = value;
    setAcceptDrops(value);
    // QLineEdit's own dragging stays off, because the mouse handlers here start the drag and track
    // whether it ended in this edit.
    setDragEnabled(false);
}

void TExtEdit::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime || !(mime->hasText() || mime->hasUrls())) {
        event->ignore();
        return;
    }
    event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void TExtEdit::dragMoveEvent(QDragMoveEvent* event) {
    // Decided again at each move, since Ctrl can be pressed or released on the way.
    event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    const int index = charIndexAt(event->position().toPoint());
    const QPoint mark(charX(index), (height() - fontMetrics().height()) / 2);
    if (mark != caretMark_) {
        caretMark_ = mark;
        update();
    }
}

void TExtEdit::dragLeaveEvent(QDragLeaveEvent* event) {
    caretMark_ = QPoint(-1, -1);
    update();
    QLineEdit::dragLeaveEvent(event);
}

void TExtEdit::dropEvent(QDropEvent* event) {
    caretMark_ = QPoint(-1, -1);
    update();
    const QMimeData* mime = event->mimeData();
    const bool copy = event->modifiers() & Qt::ControlModifier;
    if (!mime || !mime->hasText()) {
        // Dropped files are accepted; the edit takes nothing from them.
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        return;
    }
    pullState();
    const int index = charIndexAt(event->position().toPoint());
    if (!model_.dropText(index, FromQString(mime->text()), ownDrag_, copy)) {
        // A drop onto the dragged selection itself: no effect, and the source keeps its text.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // Tells mouseMoveEvent, still waiting in exec, not to delete the moved text a second time.
    if (ownDrag_) ownDropHandled_ = true;
    pushState();
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

}  // namespace components
