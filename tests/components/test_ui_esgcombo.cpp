// The flat combo box: button width, colours while disabled, the drop button and the list's width.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <memory>

#include "component_errors.h"
#include "esgcombo.h"
#include "gui_app.h"
#include "widget_test.h"
#include "qt_colour.h"

using namespace components;

namespace {

// Checks a flat combo box through its properties and through pixels of the widget grabbed into an
// image. The base fixture supplies the parent window, and combos are created as its children. The
// window gets a colour of its own here, because several looks are recognised by the parent's
// colour showing through at the border or in the disabled field.
class EsgComboWidget : public krbsw_test::WidgetTest {
protected:
    void SetUp() override {
        // The base must run first: the window used on the next line comes from it.
        WidgetTest::SetUp();
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
        window->setPalette(pal);
    }
};

}  // namespace

TEST_F(EsgComboWidget, StartValuesAndButtonWidth) {
    auto* combo = new TESGComboBox(window.get());
    EXPECT_TRUE(combo->Flat());
    EXPECT_FALSE(combo->Ctl3D());
    EXPECT_EQ(combo->Version(), "1.2.0.0");
    combo->setVersion("9.9.9.9");
    EXPECT_EQ(combo->Version(), "1.2.0.0");
    EXPECT_EQ(combo->DropDownCount(), 8);
    EXPECT_EQ(combo->Style(), TComboBoxStyle::csDropDown);
    EXPECT_EQ(combo->completer(), nullptr);
    // Typed text is not added to the list when Return is pressed.
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    for (int w : {13, 33}) {
        // Back to a known width before each try. Values outside 14 to 32 are ignored and not moved
        // to the nearest limit, so 20 must survive both 13 and 33.
        combo->setButtonWidth(20);
        combo->setButtonWidth(w);
        EXPECT_EQ(combo->ButtonWidth(), 20) << w;
    }
    for (int w : {14, 32}) {
        combo->setButtonWidth(w);
        EXPECT_EQ(combo->ButtonWidth(), w);
    }
}

TEST_F(EsgComboWidget, DisabledShowsTheParentColourAndEnablingRestoresIt) {
    auto* combo = new TESGComboBox(window.get());
    combo->setColor(0x0000FFFF);  // yellow
    combo->setGeometry(10, 10, 120, 22);
    window->show();
    // A point in the widget's own coordinates, inside the field and clear of both the border and
    // the drop button.
    const QPoint inside(8, 11);
    EXPECT_EQ(combo->grab().toImage().pixelColor(inside), QColor(255, 255, 0));
    combo->setEnabled(false);
    // Disabling switches ParentColor on, but the combo's own colour is remembered. Enabling brings
    // back both the flag's old value and the yellow.
    EXPECT_TRUE(combo->ParentColor());
    EXPECT_EQ(combo->grab().toImage().pixelColor(inside), QColor(0x30, 0x60, 0x90));
    combo->setEnabled(true);
    EXPECT_FALSE(combo->ParentColor());
    EXPECT_EQ(combo->Color(), 0x0000FFFFu);
    EXPECT_EQ(combo->grab().toImage().pixelColor(inside), QColor(255, 255, 0));
}

TEST_F(EsgComboWidget, SimpleStyleDrawsNoDropButton) {
    auto* combo = new TESGComboBox(window.get());
    combo->setGeometry(10, 10, 120, 22);
    window->show();
    const QColor face = ToQColor(clBtnFace), white = ToQColor(clWindow);
    // Near the middle of the button from left to right, but high enough to miss the arrow, so the
    // probe sees the plain button face.
    const QPoint inButton(120 - combo->ButtonWidth() / 2 - 3, 6);
    EXPECT_EQ(combo->grab().toImage().pixelColor(inButton), face);
    combo->setStyle(TComboBoxStyle::csSimple);
    EXPECT_EQ(combo->grab().toImage().pixelColor(inButton), white);
    // The border is still there: the parent's colour round the edge.
    EXPECT_EQ(combo->grab().toImage().pixelColor(0, 10), QColor(0x30, 0x60, 0x90));
}

TEST_F(EsgComboWidget, HotAndFocusedLooks) {
    auto* combo = new TESGComboBox(window.get());
    combo->setGeometry(10, 10, 120, 22);
    combo->setFocusBorder(true);
    window->show();
    EXPECT_EQ(combo->grab().toImage().pixelColor(0, 10), QColor(0x30, 0x60, 0x90));
    // The events are sent directly, so the test does not depend on where the real mouse pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(combo, &enter);
    // Hovering is enough for the focused look when the focus border is on; the combo was not given
    // the focus.
    EXPECT_TRUE(combo->hot());
    // The focused look draws a sunken outer edge: shadow at the top left.
    EXPECT_EQ(combo->grab().toImage().pixelColor(0, 10), ToQColor(clBtnShadow));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(combo, &leave);
    EXPECT_FALSE(combo->hot());
}

TEST_F(EsgComboWidget, DropWidth) {
    auto* combo = new TESGComboBox(window.get());
    combo->setGeometry(10, 10, 120, 22);
    for (const char* s : {"a", "b"}) combo->AddItem(s);
    window->show();
    combo->showPopup();
    // Without a drop width the list is as wide as the combo. view()->window() is the popup that
    // holds the list, not the main window.
    EXPECT_EQ(combo->view()->window()->width(), combo->width());
    combo->hidePopup();
    combo->setDropWidth(260);
    combo->showPopup();
    // A lower bound and not an exact width, as the popup may come out wider than the requested
    // 260.
    EXPECT_GE(combo->view()->window()->width(), 260);
    combo->hidePopup();
}

TEST_F(EsgComboWidget, ThrowingChangeHandlerIsReported) {
    auto* combo = new TESGComboBox(window.get());
    for (const char* s : {"a", "b"}) combo->AddItem(s);
    std::vector<std::string> reported;
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reported.push_back(m); });
    // The exception comes out of a handler called during key processing. It must reach the
    // reporter and not Qt's event loop.
    combo->OnChange = [](QObject*) { throw std::runtime_error("change failed"); };
    // Adding to an empty combo box selects the first item, so Down has "b" to move to.
    EXPECT_EQ(combo->Text(), "a");
    krbsw_test::Key(combo, Qt::Key_Down);
    // The selection has moved although the handler threw: an error in OnChange does not undo the
    // change.
    EXPECT_EQ(combo->Text(), "b");
    EXPECT_EQ(reported, (std::vector<std::string>{"change failed"}));
    combo->OnChange = nullptr;
    krbsw_test::Key(combo, Qt::Key_Up);
    EXPECT_EQ(combo->Text(), "a");
}
