// The spin edit widget and its auto-repeating buttons.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFocusEvent>
#include <memory>

#include "ExtSpin.h"
#include "component_errors.h"
#include "gui_app.h"

using namespace components;
using krbsw_test::Key;

namespace {

// Drives a spin edit and a bare button pair with synthetic key, mouse and focus events, then
// checks the resulting text, value and repeat timer. Widgets are created as children of the
// window, which owns and deletes them. The repeat pauses are static members shared by the buttons,
// so a test that shortens them affects later ones until TearDown puts them back. TearDown also
// removes the error reporter, and it runs before the window is destroyed.
class ExtSpinWidget : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first QWidget is constructed, so this call
        // must stay ahead of the window.
        krbsw_test::App();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }
    void TearDown() override {
        TExtTimerSpeedButton::RepeatDelayMs = 400;
        TExtTimerSpeedButton::RepeatIntervalMs = 100;
        // The reporters installed by the tests capture locals of the test body by reference, and
        // those are gone by now.
        SetComponentErrorReporter(nullptr);
    }
    std::unique_ptr<QWidget> window;
};

// Processes events until pred holds or a second has passed.
template <typename Pred>
bool WaitFor(Pred pred) {
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Evaluated once more, so a condition met by the last batch of events still counts and a
    // timeout yields false.
    return pred();
}

}  // namespace

TEST_F(ExtSpinWidget, LabelCaption) {
    auto* spin = new TExtSpinEdit(window.get());
    // A cross cast: the texts interface is reached from a plain QWidget pointer, as code that does
    // not know the concrete widget would do it.
    auto* texts = dynamic_cast<platform::ComponentTexts*>(static_cast<QWidget*>(spin));
    ASSERT_NE(texts, nullptr);
    EXPECT_TRUE(texts->isKind(platform::ComponentTexts::Kind::ExtSpinEdit));
    EXPECT_EQ(texts->labelCaption(), "");
    EXPECT_EQ(spin->attachedLabel(), nullptr);
    // The label does not exist until a caption is set, hence the null check before this line and
    // the non-null check after it.
    texts->setLabelCaption("Anzahl");
    ASSERT_NE(spin->attachedLabel(), nullptr);
    EXPECT_EQ(texts->labelCaption(), "Anzahl");
    EXPECT_EQ(spin->Version(), "1.3.0.1");
}

TEST_F(ExtSpinWidget, KeysStepTheValue) {
    auto* spin = new TExtSpinEdit(window.get());
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
    spin->model().IncrementSmart = true;
    spin->setValue(123);
    // The caret stands behind the tens digit of 123, so the smart increment steps by 10 and gives
    // 133.
    spin->setCursorPosition(2);
    Key(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("133"));
    EXPECT_EQ(spin->cursorPosition(), 2);
    spin->model().MinValue = 1;
    spin->model().MaxValue = 10;
    // Setting the text does not apply the limits. The 25 is cut to MaxValue 10 when the edit loses
    // the focus.
    spin->setText(QStringLiteral("25"));
    spin->setFocus();
    window->show();
    spin->clearFocus();
    // Whether clearFocus delivers a focus-out depends on the window being active, so the event is
    // also sent directly. A second pass would leave 10 unchanged.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(spin, &out);
    EXPECT_EQ(spin->text(), QStringLiteral("10"));
}

TEST_F(ExtSpinWidget, RepeatStartsAt400ThenEvery100AndStopsOnRelease) {
    EXPECT_EQ(TExtTimerSpeedButton::RepeatDelayMs, 400);
    EXPECT_EQ(TExtTimerSpeedButton::RepeatIntervalMs, 100);
    auto* spin = new TExtSpinEdit(window.get());
    window->show();
    TExtTimerSpeedButton* up = spin->spinButton()->upButton();
    krbsw_test::MousePress(up);
    ASSERT_NE(up->repeatTimer(), nullptr);
    EXPECT_TRUE(up->repeatTimer()->isActive());
    // The timer first runs with the delay. The shorter interval takes over once repeating has
    // begun.
    EXPECT_EQ(up->repeatTimer()->interval(), 400);
    krbsw_test::MouseRelease(up);
    EXPECT_FALSE(up->repeatTimer()->isActive());
    EXPECT_EQ(spin->text(), QStringLiteral("1"));  // the release over the button clicks once

    // With the pauses shortened: repeated clicks while held, none after the release.
    TExtTimerSpeedButton::RepeatDelayMs = 5;
    TExtTimerSpeedButton::RepeatIntervalMs = 1;
    krbsw_test::MousePress(up);
    // The value is 1 from the first click, so reaching 4 takes at least three repeated clicks
    // during this one press.
    ASSERT_TRUE(WaitFor([&] { return spin->Value() >= 4; }));
    EXPECT_EQ(up->repeatTimer()->interval(), 1);
    krbsw_test::MouseRelease(up, QPoint(-50, -50));  // released outside: no extra click
    const int32_t held = spin->Value();
    EXPECT_FALSE(up->repeatTimer()->isActive());
    // The predicate is false throughout, so events are processed for the full second and a timer
    // left running would have time to change the value.
    WaitFor([] { return false; });
    EXPECT_EQ(spin->Value(), held);
}

TEST_F(ExtSpinWidget, AnErrorInARepeatedClickStopsTheRepeat) {
    auto* pair = new TExtSpinButton(window.get());
    window->show();
    std::string reported;
    SetComponentErrorReporter([&](const std::string&, const std::string& message) { reported = message; });
    // The exception is thrown inside a click raised by the timer. It has to be caught there and
    // passed to the reporter, as Qt does not support exceptions leaving an event handler.
    pair->OnUpClick = [] { throw std::runtime_error("step failed"); };
    TExtTimerSpeedButton::RepeatDelayMs = 1;
    krbsw_test::MousePress(pair->upButton());
    // No release has been sent yet, so the stopped timer checked below is due to the error and not
    // to the button going up.
    ASSERT_TRUE(WaitFor([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, "step failed");
    EXPECT_FALSE(pair->upButton()->repeatTimer()->isActive());
    pair->OnUpClick = nullptr;
    krbsw_test::MouseRelease(pair->upButton(), QPoint(-50, -50));
}

TEST_F(ExtSpinWidget, HorizontalPair) {
    auto* pair = new TExtSpinButton(window.get());
    pair->setDirection(TSpinDirection::spHorizontal);
    EXPECT_EQ(pair->width(), 20);
    EXPECT_EQ(pair->upButton()->arrowKind, 1);
    EXPECT_EQ(pair->downButton()->arrowKind, 0);
}

TEST_F(ExtSpinWidget, ThrowingClickAndKeyHandlersAreReported) {
    auto* spin = new TExtSpinEdit(window.get());
    std::vector<std::string> reported;
    SetComponentErrorReporter([&](const std::string&, const std::string& m) { reported.push_back(m); });
    spin->OnKeyPress = [](QObject*, char&) { throw std::runtime_error("key failed"); };
    Key(spin, Qt::Key_Return);
    // This replaces the handler that steps the edit, so the failing click leaves the value at 0.
    // StepUp is wired in again further down.
    spin->spinButton()->OnUpClick = [] { throw std::runtime_error("click failed"); };
    krbsw_test::MousePress(spin->spinButton()->upButton());
    krbsw_test::MouseRelease(spin->spinButton()->upButton());
    EXPECT_EQ(reported, (std::vector<std::string>{"key failed", "click failed"}));
    spin->spinButton()->OnUpClick = [spin] { spin->StepUp(); };
    Key(spin, Qt::Key_Up);
    // Exactly 1: neither the failed key nor the failed click has moved the value, and the edit
    // still reacts to keys after both errors.
    EXPECT_EQ(spin->Value(), 1);
}
