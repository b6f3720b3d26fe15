// The edit widget: label caption through the translation interface, label placement, typed input
// through key events, clipboard, lookup list, stored state and drops.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QListWidget>
#include <QMimeData>
#include <memory>

#include "ExtEdit.h"
#include "component_errors.h"
#include "gui_app.h"
#include "test_support.h"

using namespace components;
using krbsw_test::Key;
using krbsw_test::Type;

namespace {

// Tests the edit widget from its attached label to its stored state, mostly through synthetic
// events whose effect can be read back at once. Text() gives the value alone, whereas Qt's text()
// also holds the prefix and suffix, so the choice between them matters in the checks. Typed and
// pasted input passes the edit type's filter. Saving happens when an edit is destroyed and reading
// back happens in Loaded(), which is why the storage tests depend on object lifetimes. The
// clipboard, the error reporter and the program's ini file are shared beyond a single edit, so
// tests set or reset them themselves.
class ExtEditWidget : public ::testing::Test {
protected:
    void SetUp() override {
        krbsw_test::App();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }
    std::unique_ptr<QWidget> window;
};

}  // namespace

TEST_F(ExtEditWidget, LabelCaptionThroughTheTranslationInterface) {
    auto* edit = new TExtEdit(window.get());
    platform::ComponentTexts* texts = dynamic_cast<platform::ComponentTexts*>(static_cast<QWidget*>(edit));
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(texts, nullptr);
    EXPECT_TRUE(texts->isKind(platform::ComponentTexts::Kind::ExtEdit));
    EXPECT_FALSE(texts->isKind(platform::ComponentTexts::Kind::ExtEditBtn));
    EXPECT_EQ(texts->labelCaption(), "");
    EXPECT_EQ(edit->attachedLabel(), nullptr);  // reading creates nothing
    texts->setLabelCaption("");
    ASSERT_NE(edit->attachedLabel(), nullptr);  // writing creates it, even empty
    EXPECT_EQ(texts->labelCaption(), "");
    // The literal is split because the e would otherwise be read as another hex digit of \xDF. The
    // bytes are Windows-1252, and the label shows them as Unicode.
    texts->setLabelCaption("Gr\xF6\xDF" "e:");
    EXPECT_EQ(texts->labelCaption(), "Gr\xF6\xDF" "e:");
    EXPECT_EQ(edit->attachedLabel()->text(), QString::fromUtf8("Größe:"));
    texts->setHintText("Hinweis");
    EXPECT_EQ(texts->hintText(), "Hinweis");
    EXPECT_EQ(edit->Version(), "2.6.2.1");
}

TEST_F(ExtEditWidget, LabelFollowsTheEdit) {
    auto* edit = new TExtEdit(window.get());
    window->show();
    edit->setGeometry(100, 20, 120, 21);
    edit->setLabelCaption("Name");
    QLabel* label = edit->attachedLabel();
    // Measuring with the label's own font keeps the check independent of the fonts installed. A
    // text 30 pixels wide, for example, would put the label at 100 - 30 - 4 = 66.
    const int tw = QFontMetrics(label->font()).horizontalAdvance(label->text());
    EXPECT_EQ(label->x(), 100 - tw - 4);
    EXPECT_EQ(label->y(), 20);
    edit->move(150, 60);
    EXPECT_EQ(label->x(), 150 - tw - 4);
    EXPECT_EQ(label->y(), 60);
    edit->setLabelPosition(TLabelPosition::lpTopLeft);
    EXPECT_EQ(label->x(), 150);
    // Above the edit the same gap of four pixels applies, now between the label's bottom and the
    // edit's top.
    EXPECT_EQ(label->y(), 60 - label->height() - 4);
    // In Qt a child counts as visible only while its window is shown, so this relies on the show()
    // at the start.
    EXPECT_TRUE(label->isVisible());
    edit->hide();
    EXPECT_FALSE(label->isVisible());
    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    // The setting takes effect at once: the label is enabled again although the edit stays
    // disabled.
    edit->setLabelAlwaysEnabled(true);
    EXPECT_TRUE(label->isEnabled());
}

TEST_F(ExtEditWidget, TypedInputThroughKeys) {
    auto* edit = new TExtEdit(window.get());
    edit->setEditType(TExtEditType::etFloat);
    edit->setPrecision(2);
    edit->SetText("");
    // A decimal comma typed into an empty float edit gets a leading zero. Of the next two keys the
    // 5 is taken and the x refused, giving "0,5".
    Type(edit, ",");
    EXPECT_EQ(edit->Text(), "0,");
    Type(edit, "5x");
    EXPECT_EQ(edit->Text(), "0,5");
    EXPECT_TRUE(edit->isModified());
    auto* mixed = new TExtEdit(window.get());
    mixed->setEditType(TExtEditType::etMixedCase);
    // Mixed case raises the first letter and also the one after "Mc".
    Type(mixed, "mcdonald");
    EXPECT_EQ(mixed->text(), QStringLiteral("McDonald"));
}

TEST_F(ExtEditWidget, PrefixSuffixAndHome) {
    auto* edit = new TExtEdit(window.get());
    edit->setPrefix("$");
    edit->setSuffix(" EUR");
    edit->SetText("12");
    EXPECT_EQ(edit->text(), QStringLiteral("$12 EUR"));
    // The caret stands behind "$12". Home takes it to 1, just after the prefix, and not to 0.
    edit->setCursorPosition(3);
    Key(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(ExtEditWidget, PasteFollowsTheType) {
    auto* edit = new TExtEdit(window.get());
    edit->setEditType(TExtEditType::etAlphaNumeric);
    // The hyphen is not alphanumeric, and one bad character refuses the whole text instead of
    // being filtered out.
    QApplication::clipboard()->setText(QStringLiteral("a-b"));
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    bool asked = false;
    // The handler leaves its flag as it came, and the paste then goes ahead.
    edit->OnClipboardPaste = [&](TExtEdit*, const std::string&, bool&) { asked = true; };
    edit->PasteFromClipboard();
    EXPECT_TRUE(asked);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

TEST_F(ExtEditWidget, ValidationErrorColoursAndCallbackErrors) {
    auto* edit = new TExtEdit(window.get());
    edit->ShowError = true;
    edit->OnValueValidate = [](TExtEdit*, const std::string& v, bool& valid) {
        // One validator covers three outcomes: "bad" is invalid, "boom" throws, and other texts
        // are valid.
        if (v == "boom") throw std::runtime_error("validator failed");
        valid = v != "bad";
    };
    edit->SetText("bad");
    EXPECT_TRUE(edit->isError());
    // While the value is invalid, the background turns red.
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    edit->SetText("good");
    EXPECT_FALSE(edit->isError());
    EXPECT_NO_THROW(edit->SetText("boom"));  // an error of the handler is reported, not raised
}

// ---- look and focus ----

namespace {

// Sends the focus event directly, so the tests need no active window. Delivery is synchronous, and
// the look can be checked on the next line. The widget does not gain real keyboard focus this way.
void Focus(QWidget* w, bool in, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, reason);
    QApplication::sendEvent(w, &event);
}

// The colours are read from the palette, so nothing has to be painted.
QColor Base(const TExtEdit* e) { return e->palette().color(QPalette::Base); }
QColor Ink(const TExtEdit* e) { return e->palette().color(QPalette::Text); }

}  // namespace

// The focus colours while focused, the normal ones after; a focus colour of no colour leaves the
// colour as it is.
TEST_F(ExtEditWidget, FocusColoursComeAndGo) {
    auto* edit = new TExtEdit(window.get());
    edit->setColor(clWhite);
    edit->FocusColor = clYellow;
    edit->FocusFontColor = clBlue;
    Focus(edit, true);
    EXPECT_EQ(Base(edit), QColor(255, 255, 0));
    EXPECT_EQ(Ink(edit), QColor(0, 0, 255));
    Focus(edit, false);
    EXPECT_EQ(Base(edit), QColor(255, 255, 255));
    EXPECT_EQ(Ink(edit), QColor(0, 0, 0));
    // The edit is out of focus when the colours change, so the next focus event is the first to
    // use them.
    edit->FocusColor = clNone;
    edit->FocusFontColor = clNone;
    Focus(edit, true);
    EXPECT_EQ(Base(edit), QColor(255, 255, 255));
    EXPECT_EQ(Ink(edit), QColor(0, 0, 0));
}

// On focus AutoSelect selects the value (between prefix and suffix); without it a float or money
// edit puts the caret before the decimal separator (after the prefix when there is none) and
// other edits keep their caret. Focus by a click leaves the caret to the click.
TEST_F(ExtEditWidget, FocusSelectsByAutoSelect) {
    struct Case {
        const char* name;
        bool autoSelect;
        TExtEditType type;
        std::string prefix, suffix, value;
        Qt::FocusReason reason;
        // When length is 0, start is the expected caret position instead of a selection start.
        int start, length;
    };
    // In "$12 kg" the value starts at 1 and is 2 long. In "12,50" the comma is at index 2, so the
    // caret moves there from 1.
    const std::vector<Case> cases = {
        {"selects the value", true, TExtEditType::etString, "", "", "abc", Qt::TabFocusReason, 0, 3},
        {"between prefix and suffix", true, TExtEditType::etNumeric, "$", " kg", "12", Qt::TabFocusReason, 1, 2},
        {"a click places the caret", true, TExtEditType::etString, "", "", "abc", Qt::MouseFocusReason, 1, 0},
        {"keeps the caret", false, TExtEditType::etString, "", "", "abc", Qt::TabFocusReason, 1, 0},
        {"before the decimal comma", false, TExtEditType::etFloat, "", "", "12,50", Qt::TabFocusReason, 2, 0},
        {"after the prefix", false, TExtEditType::etMoney, "$", "", "7", Qt::TabFocusReason, 1, 0},
    };
    for (const Case& c : cases) {
        auto* edit = new TExtEdit(window.get());
        edit->setEditType(c.type);
        edit->setPrefix(c.prefix);
        edit->setSuffix(c.suffix);
        edit->SetText(c.value);
        edit->AutoSelect = c.autoSelect;
        // A known caret, neither at the start nor at the end of "abc", so that a kept caret can be
        // told from one that was moved there.
        edit->setCursorPosition(1);
        Focus(edit, true, c.reason);
        // selectionStart() gives -1 when nothing is selected, so the caret is used in that case.
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(edit->selectedText().size(), c.length) << c.name;
    }
}

// A read-only edit never shows the modified colour; a disabled one shows DisabledColor and gets
// its own colour back when enabled again.
TEST_F(ExtEditWidget, ReadOnlyAndDisabledLook) {
    for (bool readOnly : {false, true}) {
        auto* edit = new TExtEdit(window.get());
        edit->setEditType(TExtEditType::etNumeric);
        edit->ShowModified = true;
        edit->ModifiedColor = clRed;
        edit->SetText("1");
        // Setting the text leaves the edit unmodified, which is the baseline for the change from 1
        // to 5 below.
        ASSERT_FALSE(edit->isModified());
        edit->setReadOnly(readOnly);
        // The change of value marks the edit as modified and turns its text red, unless it is
        // read-only; then the flag stays off and the text black.
        edit->SetIntValue(5);
        EXPECT_EQ(edit->isModified(), !readOnly);
        EXPECT_EQ(Ink(edit), readOnly ? QColor(0, 0, 0) : QColor(255, 0, 0)) << readOnly;
    }
    auto* edit = new TExtEdit(window.get());
    edit->setColor(clAqua);
    edit->DisabledColor = clSilver;
    edit->setEnabled(false);
    // Color() reports the disabled colour while the edit is disabled, so the edit's own colour has
    // to be kept apart to return afterwards.
    EXPECT_EQ(edit->Color(), clSilver);
    edit->setEnabled(true);
    EXPECT_EQ(edit->Color(), clAqua);
}

TEST_F(ExtEditWidget, LookupListShowsAndChooses) {
    window->show();
    auto* edit = new TExtEdit(window.get());
    // A child added to a window that is already shown stays hidden until it is shown itself.
    edit->show();
    edit->Lookup().Enabled = true;
    edit->Lookup().DisplayList = {"Berlin", "Bonn", "Bremen"};
    // Values pair with display texts by index, and this list may be shorter: "Bremen" has no value
    // here.
    edit->Lookup().ValueList = {"B", "BN"};
    // One letter does not open the list yet. With "bo" only "Bonn" matches, regardless of case,
    // and Return enters its value "BN", not the text displayed.
    Type(edit, "b");
    EXPECT_FALSE(edit->lookupShown());
    Type(edit, "o");
    ASSERT_TRUE(edit->lookupShown());
    EXPECT_EQ(edit->lookupList()->count(), 1);
    Key(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->lookupShown());
    EXPECT_EQ(edit->Text(), "BN");
}

TEST_F(ExtEditWidget, StoredStateInTheProgramIniFile) {
    const std::string ini = (krbsw_test::programFolder() / "krbsw.INI").string();
    // The whole file is compared below, so leftovers of an earlier run must go. Removing a file
    // that does not exist is no error.
    std::filesystem::remove(ini);
    {
        // The edit lives in its own block because its destructor writes the file, which is read
        // right after.
        TExtEdit edit;
        edit.setObjectName("EditName");
        edit.Persistence().Enable = true;
        edit.Persistence().Section = "Input";
        edit.Lookup().Enabled = true;
        edit.Lookup().History = true;
        edit.Lookup().DisplayList = {"first", "second"};
        edit.Lookup().ValueList = {"v1", "v2"};
        edit.setPrefix("$");
        edit.SetText("12");
    }
    const auto bytes = krbsw_test::readFile(ini);
    // The value is stored with its prefix, and the lookup entries follow as numbered pairs counted
    // from 1.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "[Input]\r\nEditName=$12\r\nLOOKUPCOUNT=2\r\nLOOKUPDISPL1=first\r\nLOOKUPVAL1=v1\r\n"
              "LOOKUPDISPL2=second\r\nLOOKUPVAL2=v2\r\n");
    TExtEdit again;
    again.setObjectName("EditName");
    again.Persistence().Enable = true;
    again.Persistence().Section = "Input";
    again.Lookup().Enabled = true;
    again.Lookup().History = true;
    again.setPrefix("$");
    // The prefix is set before loading, so the stored "$12" comes back as the value "12".
    again.Loaded();
    EXPECT_EQ(again.Text(), "12");
    EXPECT_EQ(again.Lookup().DisplayList.size(), 2u);
    // Switched off so that this edit does not write the file again when it is destroyed.
    again.Persistence().Enable = false;
}

TEST_F(ExtEditWidget, SavingIntoAnUnwritableFileDoesNotThrow) {
    krbsw_test::TempDir dir;
    auto edit = std::make_unique<TExtEdit>();
    edit->setObjectName("E");
    edit->Persistence().Enable = true;
    // The key names the file to write. Its folder does not exist, so the file cannot be created.
    edit->Persistence().Key = dir.file("missing/folder/x.ini");
    // reset() runs the destructor, where the saving happens. An exception leaving a destructor
    // would normally end the program, so the failure must be absorbed inside.
    EXPECT_NO_THROW(edit.reset());
}

namespace {
// Lets a test play the part of a drag that started in this edit.
class DragEdit : public TExtEdit {
public:
    using TExtEdit::TExtEdit;
    // Sets the edit's own marker for a drag it started, without running a real drag.
    void setOwnDrag(bool own) { ownDrag_ = own; }
    // The drop as the drag-and-drop service delivers it at the end of a drag.
    bool drop(const QString& text, QPoint pos) {
        QMimeData mime;
        mime.setText(text);
        QDropEvent e(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Calls the handler directly, which the subclass may do although it is protected. The mime
        // data is a local and only has to last for this call.
        dropEvent(&e);
        return e.isAccepted();
    }
};
}  // namespace

TEST_F(ExtEditWidget, DropsTakeTheFirstLineAndNeverEatTheirOwnSelection) {
    auto* edit = new DragEdit(window.get());
    edit->setGeometry(10, 10, 200, 24);
    edit->setOleDropTarget(true);
    edit->SetText("abc");
    // The point lies to the right of the short text, so the drop lands at its end. Only the "x"
    // before the line break is taken.
    EXPECT_TRUE(edit->drop(QStringLiteral("x\r\ny"), QPoint(190, 12)));
    EXPECT_EQ(edit->Text(), "abcx");
    edit->setSelection(0, 4);
    edit->setOwnDrag(true);
    EXPECT_FALSE(edit->drop(QStringLiteral("abcx"), QPoint(2, 12)));  // answered as no drop
    EXPECT_EQ(edit->Text(), "abcx");
    // Elsewhere in the same edit the text moves.
    edit->setSelection(0, 1);
    // The own-drag marker is still set. The selected "a" leaves the front and lands at the end, so
    // "abcx" becomes "bcxa" and the letter is not doubled.
    EXPECT_TRUE(edit->drop(QStringLiteral("a"), QPoint(190, 12)));
    EXPECT_EQ(edit->Text(), "bcxa");
}

TEST_F(ExtEditWidget, ThrowingHandlersAreReportedAndNothingIsPasted) {
    auto* edit = new TExtEdit(window.get());
    std::vector<std::string> reported;
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reported.push_back(m); });
    edit->OnKeyPress = [](QObject*, char&) { throw std::runtime_error("key failed"); };
    edit->OnClipboardPaste = [](TExtEdit*, const std::string&, bool&) { throw std::runtime_error("paste failed"); };
    Type(edit, "ab");
    Key(edit, Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    edit->PasteFromClipboard();
    SetComponentErrorReporter(nullptr);
    // The two letters and Return bring one key report in all, and the letters still enter the
    // edit.
    EXPECT_EQ(reported, (std::vector<std::string>{"key failed", "paste failed"}));
    EXPECT_EQ(edit->Text(), "ab");  // a failed paste handler pastes nothing
}
