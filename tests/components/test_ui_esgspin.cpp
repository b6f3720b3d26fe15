// The grid's spin editor widget: limits on leaving, keys, its buttons and glyphs.

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <memory>

#include "component_errors.h"
#include "esgspin.h"
#include "gui_app.h"
#include "widget_test.h"

using namespace components;
using krbsw_test::Key;

namespace {

// Exercises the grid's spin editor as a user would: typing, stepping by keys and buttons, and
// leaving the field. Typed text may exceed the limits until the editor is left, whereas steps stop
// at them at once. The tests read the text, the value, the caret or the focus afterwards, and one
// checks that errors thrown by handlers are reported without blocking the editor.
class EsgSpinWidget : public krbsw_test::WidgetTest {};

// Sends the focus-out directly, so leaving can be tested without showing the window or giving the
// editor the real focus.
void Leave(QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &out);
}

}  // namespace

TEST_F(EsgSpinWidget, TypedValueIsLimitedOnLeaving) {
    auto* spin = new TEsgSpinEdit(window.get());
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
    // Clears the initial "0", which would otherwise remain part of the typed number.
    spin->setText(QString());
    krbsw_test::Type(spin, "150");
    EXPECT_EQ(spin->text(), QStringLiteral("150"));
    Leave(spin);
    EXPECT_EQ(spin->text(), QStringLiteral("100"));
    Key(spin, Qt::Key_Up);
    // The value is already at its upper limit of 100, so the step up changes nothing.
    EXPECT_EQ(spin->Value(), 100);
    Key(spin, Qt::Key_PageDown);
    EXPECT_EQ(spin->Value(), 99);
    krbsw_test::Type(spin, "a");  // refused with a beep
    EXPECT_EQ(spin->Value(), 99);
}

TEST_F(EsgSpinWidget, EditorDisabledStillSteps) {
    auto* spin = new TEsgSpinEdit(window.get());
    spin->setValue(7);
    // Turns off editing of the text, both typing and deleting. The arrow keys still step the
    // value.
    spin->model().EditorEnabled = false;
    spin->setCursorPosition(0);
    krbsw_test::Type(spin, "3");
    Key(spin, Qt::Key_Delete);
    EXPECT_EQ(spin->text(), QStringLiteral("7"));
    Key(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), QStringLiteral("6"));
    // After a step the whole new text is selected.
    EXPECT_EQ(spin->selectedText(), QStringLiteral("6"));
}

TEST_F(EsgSpinWidget, ButtonsStepAndCarryTheResourceGlyphs) {
    auto* spin = new TEsgSpinEdit(window.get());
    spin->setGeometry(10, 10, 120, 24);
    window->show();
    TEsgSpinButton* pair = spin->spinButton();
    ASSERT_FALSE(pair->UpGlyph().isNull());
    EXPECT_EQ(pair->UpGlyph().size(), QSize(9, 6));
    EXPECT_EQ(pair->DownGlyph().size(), QSize(9, 6));
    QImage other(4, 4, QImage::Format_RGB32);
    other.fill(Qt::red);
    pair->setDownGlyph(other);
    pair->setDownNumGlyphs(2);
    EXPECT_EQ(pair->DownGlyph().size(), QSize(4, 4));
    // A null image does not leave the button bare. It brings back the built-in glyph and resets
    // the glyph count from 2 to 1, since the count belonged to the replaced image.
    pair->setDownGlyph(QImage());  // the resource glyph again, with one glyph
    EXPECT_EQ(pair->DownGlyph().size(), QSize(9, 6));
    EXPECT_EQ(pair->DownNumGlyphs(), 1);

    // The editor passes the flag on to both buttons of its pair.
    spin->SetWinXPLook(true);
    EXPECT_TRUE(pair->upButton()->winXPLook);
    EXPECT_TRUE(pair->downButton()->winXPLook);
    EXPECT_FALSE(spin->grab().isNull());  // paints unthemed with the flag on

    krbsw_test::MousePress(pair->upButton());
    krbsw_test::MouseRelease(pair->upButton());
    EXPECT_EQ(spin->Value(), 1);
    const QRect r = pair->geometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1. The pair ends 5
    // pixels before the editor's right edge and covers columns 100 to 114.
    EXPECT_EQ(r.right() + 1, 120 - 5);
    EXPECT_EQ(r.width(), 15);
}

TEST_F(EsgSpinWidget, DateAndTimeKinds) {
    auto* spin = new TEsgSpinEdit(window.get());
    spin->setSpinType(TEsgSpinType::sptTime);
    EXPECT_EQ(spin->text(), QStringLiteral("00:00:00"));
    // The caret selects the part to step, here the hours. Down from 00 wraps to 23 and leaves
    // minutes and seconds alone.
    spin->setCursorPosition(0);
    Key(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), QStringLiteral("23:00:00"));
    spin->setSpinType(TEsgSpinType::sptDate);
    spin->setText(QStringLiteral("29.02.2024"));
    // Position 8 lies in the year. One year after 29.02.2024 that day does not exist, so the day
    // falls back to 28, and the caret stays in the year for the next step.
    spin->setCursorPosition(8);
    Key(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("28.02.2025"));
    EXPECT_EQ(spin->cursorPosition(), 8);
}

TEST_F(EsgSpinWidget, ReturnIsTabMovesTheFocus) {
    auto* first = new TEsgSpinEdit(window.get());
    auto* second = new TEsgSpinEdit(window.get());
    window->show();
    first->setFocus();
    ASSERT_EQ(window->focusWidget(), first);
    first->model().ReturnIsTab = true;
    Key(first, Qt::Key_Return);
    // The second editor was created after the first under the same parent, so it is next in the
    // tab order.
    EXPECT_EQ(window->focusWidget(), second);
}

TEST_F(EsgSpinWidget, ThrowingHandlersAreReportedAndTheEditorStaysUsable) {
    auto* spin = new TEsgSpinEdit(window.get());
    spin->setText(QString());
    std::vector<std::string> reported;
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reported.push_back(m); });
    spin->OnKeyPress = [](QObject*, char& c) {
        if (c == '5') throw std::runtime_error("no five");
    };
    krbsw_test::Type(spin, "152");
    // The key whose handler threw is dropped, while the 1 before it and the 2 after it are
    // accepted.
    EXPECT_EQ(spin->text(), QStringLiteral("12"));
    spin->spinButton()->OnUpClick = [] { throw std::runtime_error("no step"); };
    krbsw_test::MousePress(spin->spinButton()->upButton());
    krbsw_test::MouseRelease(spin->spinButton()->upButton());
    EXPECT_EQ(reported, (std::vector<std::string>{"no five", "no step"}));
    Key(spin, Qt::Key_Up);
    // From 12 to 13: the failed click did not step, and the Up key works although the throwing
    // OnUpClick is still set.
    EXPECT_EQ(spin->Value(), 13);
}
