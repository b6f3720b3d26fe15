// The crash reporter's windows, offscreen: the error dialog's forms, boxes, tabs, pages, window
// state and auto-close; the request and progress dialogs; the termination-request loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "EDialogs.h"
#include "EHandling.h"
#include "active_controls.h"
#include "EEvents.h"
#include "ExceptionLog.h"
#include "inifile.h"
#include "qt_text.h"
#include "test_support.h"

using namespace crash_reporter;

namespace {

// One application object for the whole test program, created by the first call, because Qt allows
// only one at a time. It is never deleted, so no destructor runs during the exit of the program.
// Tests call this before they create a widget.
QApplication& app() {
    // Static, because QApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "crash_reporter_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Runs the event loop for about `ms` milliseconds. The body comes before the test, so even pump(0)
// handles the waiting events once.
void pump(int ms = 0) {
    QElapsedTimer t;
    t.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < ms);
}

// A small report with one stack entry and one module. It sets no custom data and no sending, so a
// test that needs either adds it, and the tab counts below can rely on the custom data page being
// absent.
TDialogReport sampleReport() {
    TDialogReport r;
    // The braces show up again in the test of the General page, which must display them as they
    // are.
    r.Report.GeneralSection = "FaultLog 5.1.11\r\n\r\nException:\r\n----------\r\n  2.5 Message: {bad} value\r\n";
    r.Report.ProcessorSection = "Registers:\r\n----\r\n";
    r.ExceptionMessage = "Access violation at address 0000000000000010.";
    TFaultDebugInfo e;
    e.Kind = 4;
    e.ThreadId = 7;
    e.Address = 0x401000;
    e.ModuleName = "krbsw";
    e.ProcedureName = "Run";
    e.Line = 12;
    r.Stack = {e};
    TFaultModuleInfo m;
    m.Handle = 0x400000;
    m.FileName = platform::NativeName("/opt/krbsw/krbsw");
    m.Kind = 1;
    r.Modules = {m};
    return r;
}

struct Options {
    TFaultModuleOptions o{"krbsw", false};
};

// Clean window state for each test.
void forgetWindowState() { std::remove(FaultLogIniPath().c_str()); }

}  // namespace

// The boxes are found by object name: 3000 is send, 4000 the screenshot and 5000 the copy option.
// The bottom area must have the height that belongs to the visible boxes and the support link, for
// example 34 for the copy box with a link and 20 without one.
TEST(ErrorDialog, CheckBoxesPerAvailability) {
    app();
    struct Case {
        uint8_t mail;
        // Goes into the report, while the other columns go into the options.
        bool configured;
        uint16_t sendFlags;
        uint8_t dialogFlags;
        const char* support;
        bool send, screenshot, copy;
        int bottom;
    } cases[] = {
        {mmNone, false, 0, dfShowDialog, "", false, false, false, 0},
        {mmSmtpServer, true, sfAttachScreenshot, dfShowDialog | dfSendChecked, "", true, true, false, 34},
        {mmSmtpServer, true, 0, dfShowDialog, "", true, false, false, 20},
        {mmNone, false, 0, dfCopyOption, "http://support", false, false, true, 34},
        {mmNone, false, 0, dfCopyOption, "", false, false, true, 20},
    };
    for (const Case& c : cases) {
        Options opt;
        opt.o.SetMailMode(c.mail);
        opt.o.SetSendFlags(c.sendFlags);
        opt.o.SetDialogFlags(c.dialogFlags);
        opt.o.SetSupportPage(c.support);
        TDialogReport report = sampleReport();
        report.SendingConfigured = c.configured;
        TErrorDialog d(opt.o, report, InitialDialogAnswer(opt.o, report));
        d.show();
        // A child widget counts as visible only once its window is shown, so the dialog is shown
        // and its events are handled before the checks.
        pump();
        EXPECT_EQ(d.findChild<QCheckBox*>("3000")->isVisible(), c.send);
        EXPECT_EQ(d.findChild<QCheckBox*>("4000")->isVisible(), c.screenshot);
        EXPECT_EQ(d.findChild<QCheckBox*>("5000")->isVisible(), c.copy);
        EXPECT_EQ(d.BottomArea(), c.bottom);
        // The checked state matters only where the box is offered. The second row sets
        // dfSendChecked and the third does not, so both states are covered.
        if (c.send) {
            EXPECT_EQ(d.findChild<QCheckBox*>("3000")->isChecked(), bool(c.dialogFlags & dfSendChecked));
        }
        d.reject();
    }
}

// Checks in the real dialog what DialogTabs decides: how many tabs there are and which page opens.
// A first page that is hidden or missing leads to the General page. In the last row the CPU page
// is hidden as well, which leaves three tabs.
TEST(ErrorDialog, TabsAndOpenedPage) {
    app();
    forgetWindowState();
    struct Case {
        uint8_t logFlags;
        bool customData;
        uint8_t first;
        int tabs;
        const char* page;
    } cases[] = {
        {lgModulesSection | lgCpuSection, false, 0, 4, "FL_TAB_GENERAL"},
        {lgCpuSection, false, 2, 3, "FL_TAB_GENERAL"},          // modules hidden
        {lgModulesSection | lgCpuSection, false, 4, 4, "FL_TAB_GENERAL"},   // no custom data
        {lgModulesSection | lgCpuSection, true, 4, 5, "FL_TAB_CUSTOMDATA"},
        {lgModulesSection | lgCpuSection, true, 200, 5, "FL_TAB_GENERAL"},
        {lgModulesSection, false, 1, 3, "FL_TAB_CALLSTACK"},
    };
    for (const Case& c : cases) {
        Options opt;
        opt.o.SetLogFlags(c.logFlags);
        opt.o.SetFirstDetailsPage(c.first);
        // dfDetailsOpen starts the dialog in its detailed form, so no button has to be pressed
        // first.
        opt.o.SetDialogFlags(dfShowDialog | dfDetailsButton | dfDetailsOpen);
        TDialogReport report = sampleReport();
        // The custom data page exists only when this text is not empty.
        if (c.customData) report.CustomData = "user data";
        TErrorDialog d(opt.o, report, {});
        d.show();
        pump();
        EXPECT_EQ(d.findChild<QTabBar*>("1000")->count(), c.tabs) << int(c.first);
        // Checked first because the lines below use the pointer.
        ASSERT_NE(d.PageWidget(), nullptr);
        EXPECT_EQ(d.PageWidget()->objectName().toStdString(), c.page) << int(c.first);
        EXPECT_TRUE(d.PageWidget()->isVisible());
        d.reject();
    }
    // Modules and CPU hidden: the third visible tab opens the Other page.
    Options opt;
    // With no log flags the tabs are General, call stack and custom data, so index 2 must open the
    // custom data page.
    opt.o.SetLogFlags(0);
    opt.o.SetDialogFlags(dfShowDialog | dfDetailsOpen);
    TDialogReport report = sampleReport();
    report.CustomData = "x";
    TErrorDialog d(opt.o, report, {});
    d.show();
    d.SelectTab(2);
    EXPECT_EQ(d.PageWidget()->objectName(), "FL_TAB_CUSTOMDATA");
    // Each page names its main widget 103, with a different type per page. The search therefore
    // starts at the current page and not at the dialog.
    EXPECT_EQ(d.PageWidget()->findChild<QPlainTextEdit*>("103")->toPlainText(), "x");
    d.SelectTab(1);
    // PageWidget is asked again after every SelectTab, because it returns the page that is open
    // now.
    auto* list = d.PageWidget()->findChild<QTableView*>("103");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 2);   // header and entry
    d.SelectTab(0);
    auto* general = d.PageWidget()->findChild<QTextEdit*>("103");
    EXPECT_TRUE(general->toPlainText().contains("{bad} value"));
    d.reject();
}

// The threshold is 3, so the third error keeps the Terminate button hidden and the fourth shows
// it. The action sets the label whether or not the button is visible.
TEST(ErrorDialog, ShortFormSizeAndTerminateButton) {
    app();
    struct Case {
        bool shown;
        uint8_t action;
        int errors;
        bool visible;
        const char* text;
    } cases[] = {
        {true, taRestart, 4, true, "&Restart"},
        {true, taTerminate, 4, true, "&Terminate"},
        {true, taTerminate, 3, false, "&Terminate"},
        {false, taTerminate, 9, false, "&Terminate"},
    };
    for (const Case& c : cases) {
        Options opt;
        opt.o.SetTerminateButtonShown(c.shown);
        opt.o.SetTerminateButtonAction(c.action);
        opt.o.SetErrorsBeforeTerminateButton(3);
        opt.o.SetDialogFlags(dfShowDialog | dfDetailsButton);
        TDialogReport report = sampleReport();
        report.ErrorsThisRun = c.errors;
        TErrorDialog d(opt.o, report, {});
        d.show();
        pump();
        auto* button = d.findChild<QPushButton*>("3");
        EXPECT_EQ(button->isVisible(), c.visible);
        EXPECT_EQ(button->text().toStdString(), c.text);
        // Without dfDetailsOpen the dialog starts in the short form, where the tab bar is hidden
        // and the width stays between 250 and 640.
        EXPECT_FALSE(d.DetailsMode());
        EXPECT_FALSE(d.findChild<QTabBar*>("1000")->isVisible());
        EXPECT_GE(d.width(), 250);
        EXPECT_LE(d.width(), 640);
        d.reject();
    }
    // A long message is wrapped within 640 pixels.
    Options opt;
    TDialogReport report = sampleReport();
    // Two runs of 400 letters with a single blank between them: the text as one line is far wider
    // than the limit, so the dialog must stop at exactly 640.
    report.ExceptionMessage = std::string(400, 'x') + " " + std::string(400, 'y');
    TErrorDialog d(opt.o, report, {});
    // The size is read before the dialog is shown, so the constructor has to set it.
    EXPECT_EQ(d.width(), 640);
}

// The state goes through the ini file from one dialog to the next. Each dialog lives in its own
// block, so it is gone before the next step reads or changes the file.
TEST(ErrorDialog, WindowStateWrittenOnLeavingTheDetailedFormAndRestored) {
    app();
    forgetWindowState();
    Options opt;
    opt.o.SetDialogFlags(dfShowDialog | dfDetailsButton | dfDetailsOpen);
    TDialogReport report = sampleReport();
    {
        TErrorDialog d(opt.o, report, {});
        d.show();
        pump();
        d.resize(700, 400);
        d.move(30, 40);
        // Lets the resize and the move take effect before the state is stored.
        pump();
        d.ToggleDetails();   // leaving the detailed form stores the state
        EXPECT_FALSE(d.DetailsMode());
        d.reject();
    }
    platform::IniFile ini(FaultLogIniPath());
    // The fallback 0 differs from each expected value, so a key that was not written fails the
    // test.
    EXPECT_EQ(ini.ReadInteger("Coordinates", "Width", 0), 700);
    // The stored height leaves out the bottom area. The 400 comes back unchanged, so that area is
    // 0 with these options.
    EXPECT_EQ(ini.ReadInteger("Coordinates", "Height", 0), 400);
    EXPECT_EQ(ini.ReadInteger("Coordinates", "WindowsState", 0), 1);
    {
        TErrorDialog d(opt.o, report, {});
        // The stored size is applied by the constructor, before the dialog is shown.
        EXPECT_EQ(d.width(), 700);
        EXPECT_EQ(d.height(), 400);
        d.reject();
    }
    // A position off the screen is moved back inside.
    ini.WriteInteger("Coordinates", "Left", 100000);
    ini.WriteInteger("Coordinates", "Top", 100000);
    {
        TErrorDialog d(opt.o, report, {});
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is the last column inside the rectangle, x + width - 1, so 1 is added to
        // get the edge.
        EXPECT_LE(d.x() + d.width(), screen.right() + 1);
        EXPECT_LE(d.y() + d.height(), screen.bottom() + 1);
        d.reject();
    }
    // The file outlives the test; removed, it cannot give later dialogs this position.
    forgetWindowState();
}

// The dialog counts timer ticks and closes itself when the set number is reached. A click proves
// that someone is there and starts the count again, while a mouse move does not.
TEST(ErrorDialog, AutoCloseCountsTicksAndAClickResetsIt) {
    app();
    const int saved = AutoCloseTickMilliseconds;
    // Set before the dialog exists. The five seconds then become five ticks of 20 ms, about 100 ms
    // in all.
    AutoCloseTickMilliseconds = 20;
    Options opt;
    opt.o.SetDialogCloseSeconds(5);
    TDialogReport report = sampleReport();
    TErrorDialog d(opt.o, report, {});
    d.show();
    QElapsedTimer t;
    t.start();
    while (d.AutoCloseCount() < 3 && t.elapsed() < 5000) pump(5);
    ASSERT_GE(d.AutoCloseCount(), 3);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, without a turn of the event loop, so no tick comes between the
    // event and the check after it.
    QApplication::sendEvent(&d, &move);
    EXPECT_GE(d.AutoCloseCount(), 3);   // a mouse move does not restart the count
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The click goes to a child widget and not to the dialog, so the reset must also notice clicks
    // that its children receive.
    QApplication::sendEvent(d.findChild<QWidget*>("101"), &press);
    EXPECT_EQ(d.AutoCloseCount(), 0);   // a click does
    while (d.isVisible() && t.elapsed() < 5000) pump(5);
    // After the reset the count runs up again and the dialog closes without help.
    EXPECT_FALSE(d.isVisible());
    // The tick length is global, so it is restored for the following tests.
    AutoCloseTickMilliseconds = saved;
}

namespace {

// Windows that close the error dialog by Terminate (after it is up), a given number of times.
class TerminatingWindows : public TQtDialogWindows {
public:
    int shown = 0;
    // The base call blocks until the dialog is closed, so the click has to be queued before it.
    // The timer fires inside the dialog's own event loop, finds the visible dialog by its object
    // name and presses button 3, Terminate.
    void ErrorDialog(const TFaultModuleOptions& o, const TDialogReport& r, const std::function<void()>& up,
                     TErrorDialogAnswer& a) override {
        ++shown;
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "FL_DIALOG" && w->isVisible()) w->findChild<QPushButton*>("3")->click();
        });
        TQtDialogWindows::ErrorDialog(o, r, up, a);
    }
};

}  // namespace

// ShowErrorDialog asks the receiver before it accepts a termination. A receiver that clears `go`
// refuses it, and the dialog comes up again. Here the first request is refused and the second
// passes, which makes two dialogs and two requests.
TEST(ErrorDialog, ReceiverThatClearsTheTerminationRequestBringsTheDialogBack) {
    app();
    Options opt;
    // A threshold of 0 with one error makes the Terminate button visible.
    opt.o.SetErrorsBeforeTerminateButton(0);
    TDialogReport report = sampleReport();
    report.ErrorsThisRun = 1;
    auto windows = std::make_shared<TerminatingWindows>();
    // No post function and no GUI thread id are given. The executor route set next needs neither,
    // because the loop below fetches the calls.
    TInProcessFrontEnd frontEnd(windows, nullptr, 0);
    frontEnd.SetRoute(irExecutor);
    int requests = 0;
    ExceptionActionNotify = [&](const TFaultExceptionRecord&, TFaultAction action, bool& go) {
        // Requests are counted only for faTerminateRequest: the first comparison keeps other
        // actions from reaching the increment.
        if (action == faTerminateRequest && ++requests == 1) go = false;   // the first request is cleared
    };
    TErrorDialogAnswer answer;
    std::atomic<bool> done{false};
    bool shown = false;
    // ShowErrorDialog waits for its answer, so it runs on a second thread. The test thread owns
    // the widgets and must stay free to show them.
    std::thread handling([&] {
        shown = ShowErrorDialog(frontEnd, opt.o, report, TFaultExceptionRecord{}, answer);
        done = true;
    });
    QElapsedTimer t;
    t.start();
    // RunPendingCall shows the dialog on this thread and returns after it has closed. When no call
    // is waiting, the loop handles events for a moment instead.
    while (!done && t.elapsed() < 10000)
        if (!frontEnd.RunPendingCall()) pump(2);
    handling.join();
    // The handler refers to local variables of this test, so it must not stay installed after it.
    ExceptionActionNotify = nullptr;
    EXPECT_TRUE(shown);
    EXPECT_EQ(windows->shown, 2);
    EXPECT_EQ(requests, 2);
    // This is the answer of the second dialog, the one whose request was let through.
    EXPECT_TRUE(answer.TerminationRequested);
}

namespace {

// The error dialog as the reporter shows it (modal, through TQtDialogWindows), driven by steps
// that act on its widgets once it is up, each on a later turn of its event loop: a step that ended
// the dialog leaves the steps after it unrun. A dialog the steps leave open closes itself after a
// while, so that a fault cannot hold the test.
struct DialogRun {
    TErrorDialogAnswer answer;
    // Tells how far the steps came: fewer than given means that the dialog closed too early.
    std::size_t stepsRun = 0;
};

using DialogStep = std::function<void(TErrorDialog&)>;

// Blocks in ErrorDialog until the dialog closes. Meanwhile the `up` callback starts the first
// step, and each step starts the one after it by a timer. The answer is returned as the dialog
// filled it in.
DialogRun runErrorDialog(TFaultModuleOptions& o, const TDialogReport& report, std::vector<DialogStep> steps) {
    const int tick = AutoCloseTickMilliseconds;
    // 100 ticks of 100 ms: a dialog left open closes itself after about ten seconds.
    AutoCloseTickMilliseconds = 100;
    o.SetDialogCloseSeconds(100);
    // Held by a shared pointer, so that a timer still pending at the end finds valid data.
    struct State {
        std::vector<DialogStep> steps;
        std::size_t done = 0;
    };
    auto state = std::make_shared<State>();
    state->steps = std::move(steps);
    // The function starts itself again and so needs a pointer to itself. That pointer is weak,
    // because a shared one would keep the function alive through its own capture and it would
    // never be freed.
    auto next = std::make_shared<std::function<void()>>();
    *next = [state, weak = std::weak_ptr<std::function<void()>>(next)] {
        // Looked up anew for each step, because the step before may have closed the dialog. Then
        // nothing is found and the chain ends.
        TErrorDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TErrorDialog*>(w); d && d->isVisible()) dialog = d;
        if (!dialog || state->done >= state->steps.size()) return;
        // The count goes up before the step runs, so a step that closes the dialog is counted too.
        state->steps[state->done++](*dialog);
        // Started only after the step has returned. A step that handles events itself, as one
        // below does with pump, is therefore not overtaken by its successor.
        QTimer::singleShot(20, [weak] {
            if (auto step = weak.lock()) (*step)();
        });
    };
    DialogRun run;
    // Taken after the options are complete, and used as the state the dialog starts with.
    run.answer = InitialDialogAnswer(o, report);
    TQtDialogWindows windows;
    // The first step is put off to the next turn of the event loop, so that it does not run inside
    // the `up` callback.
    windows.ErrorDialog(o, report, [next] { QTimer::singleShot(0, [next] { (*next)(); }); }, run.answer);
    run.stepsRun = state->done;
    AutoCloseTickMilliseconds = tick;
    return run;
}

// A click on a check box's square.
void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

}  // namespace

// Details opens and closes the details pages in the dialog that is up; the dialog's answer is what
// the user pressed, nothing else.
TEST(ErrorDialog, DetailsShowsThePagesInTheOpenDialogAndTheAnswerIsTheUsers) {
    app();
    forgetWindowState();
    Options opt;
    opt.o.SetMailMode(mmSmtpServer);
    // The send box starts checked, so the one click below must turn the answer to false.
    opt.o.SetDialogFlags(dfShowDialog | dfDetailsButton | dfSendChecked);
    // Together with one error in this run, this makes the Terminate button available for the last
    // step.
    opt.o.SetErrorsBeforeTerminateButton(0);
    TDialogReport report = sampleReport();
    report.SendingConfigured = true;
    report.ErrorsThisRun = 1;
    // Five steps: open the details, switch to the second tab, close the details, clear the send
    // box, press Terminate. Only the last may end the dialog.
    const DialogRun run = runErrorDialog(
        opt.o, report,
        {[](TErrorDialog& d) {
             EXPECT_FALSE(d.DetailsMode());
             QTest::mouseClick(d.findChild<QPushButton*>("4"), Qt::LeftButton);
         },
         [](TErrorDialog& d) {
             EXPECT_TRUE(d.DetailsMode());
             auto* tabs = d.findChild<QTabBar*>("1000");
             EXPECT_TRUE(tabs->isVisible());
             // A failed ASSERT leaves only this step. The following steps still run, and the
             // dialog still gets closed.
             ASSERT_NE(d.PageWidget(), nullptr);
             EXPECT_TRUE(d.PageWidget()->isVisible());
             EXPECT_EQ(d.PageWidget()->objectName(), "FL_TAB_GENERAL");
             // The arrows in the label show that the details are open and that the button now
             // closes them.
             EXPECT_EQ(d.findChild<QPushButton*>("4")->text().toStdString(), "<< &Details");
             // A tab has no widget of its own, so the click goes to the tab bar at the centre of
             // the tab's rectangle.
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
         },
         [](TErrorDialog& d) {
             ASSERT_NE(d.PageWidget(), nullptr);
             EXPECT_EQ(d.PageWidget()->objectName(), "FL_TAB_CALLSTACK");
             EXPECT_TRUE(d.PageWidget()->isVisible());
             QTest::mouseClick(d.findChild<QPushButton*>("4"), Qt::LeftButton);
         },
         [](TErrorDialog& d) {
             EXPECT_FALSE(d.DetailsMode());
             EXPECT_FALSE(d.findChild<QTabBar*>("1000")->isVisible());
             clickBox(d.findChild<QCheckBox*>("3000"));   // no mail after all
         },
         [](TErrorDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("3"), Qt::LeftButton); }});
    // Had the Details button closed the dialog, the count would stop at 1.
    EXPECT_EQ(run.stepsRun, 5u);
    // The start value was true, so false can only come from the click on the box.
    EXPECT_FALSE(run.answer.SendChecked);
    EXPECT_TRUE(run.answer.TerminationRequested);
    forgetWindowState();
}

// The support link opens the support page and keeps the dialog up; a top-most dialog stops being
// top-most, so the browser can come to the front.
TEST(ErrorDialog, SupportLinkOpensThePageAndKeepsTheDialog) {
    // The page is opened through xdg-open. The test puts a script of that name first in the PATH
    // and reads from a file which address it was given.
    app();
    krbsw_test::TempDir dir;
    const std::string opened = dir.file("opened");
    // The script writes to a .part file and renames it, so the file the test waits for appears
    // only when it is complete. The brackets make a stray blank around the address visible.
    krbsw_test::writeFile(dir.file("xdg-open"), "#!/bin/sh\necho \"[$1]\" > '" + opened + ".part'\nmv '" + opened +
                                                    ".part' '" + opened + "'\n");
    // Without the execute permission the script would not be found as a program.
    std::filesystem::permissions(dir.file("xdg-open"), std::filesystem::perms::owner_all);
    // The system folders stay in the PATH because the script itself needs mv.
    krbsw_test::ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
    Options opt;
    // The blanks around the address are intended: the script must receive it without them.
    opt.o.SetSupportPage(" https://support.example.test/krbsw ");
    opt.o.SetDialogFlags(dfShowDialog | dfTopMost);
    TDialogReport report = sampleReport();
    const DialogRun run = runErrorDialog(
        opt.o, report,
        {[](TErrorDialog& d) {
             // Read from the window handle, so the check covers the window on the screen and not
             // just the widget's setting.
             EXPECT_TRUE(d.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
             const QPoint link = d.SupportLinkRect().center();
             ASSERT_FALSE(d.SupportLinkRect().isEmpty());
             // The link is an area of the dialog and no widget. The pointer is moved there first,
             // as a user would do, and then both events go to the dialog itself.
             QMouseEvent move(QEvent::MouseMove, link, d.mapToGlobal(link), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(&d, &move);
             QTest::mouseClick(&d, Qt::LeftButton, {}, link);
         },
         [&](TErrorDialog& d) {
             EXPECT_FALSE(d.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
             // xdg-open runs in another process, so its file may appear some time after the click.
             QElapsedTimer t;
             t.start();
             while (!std::filesystem::exists(opened) && t.elapsed() < 10000) pump(10);
             // The dialog is still up after the link was used and has to be closed by its own
             // button.
             QTest::mouseClick(d.findChild<QPushButton*>("2"), Qt::LeftButton);
         }});
    EXPECT_EQ(run.stepsRun, 2u);
    const auto bytes = krbsw_test::readFile(opened);
    // The line break at the end comes from echo.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[https://support.example.test/krbsw]\n");
}

// Line breaks are stored as CR LF, as in the rest of the report, and blanks around the text are
// dropped. Text that is only blanks becomes empty. The dialog is never shown here, as its text can
// be read without that.
TEST(RequestDialog, TextArrivesWholeAndTrimmed) {
    app();
    Options opt;
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"Clicked Save", "Clicked Save"}, {"  two\nlines  ", "two\r\nlines"}, {"    ", ""}};
    for (const Case& c : cases) {
        TRequestDialog d(opt.o);
        EXPECT_EQ(d.objectName(), "FL_REQUEST");
        EXPECT_EQ(d.windowTitle(), "Request");
        d.findChild<QPlainTextEdit*>("101")->setPlainText(c.typed);
        EXPECT_EQ(d.Text(), c.stored);
    }
}

// Unlike the other dialogs this one does not wait for the user: OpenProgress returns as soon as
// the window is up, and the work goes on while it is shown.
TEST(ProgressDialog, UpOnceShownWithTextAndPosition) {
    app();
    Options opt;
    TQtDialogWindows windows;
    bool up = false;
    windows.OpenProgress(opt.o, [&] { up = true; });
    // Already true when OpenProgress returns, so `up` was called within it.
    EXPECT_TRUE(up);
    windows.ProgressText("Connecting with server...");
    windows.ProgressPosition(40);
    // TQtDialogWindows does not hand out its progress window, so it is searched among the
    // top-level widgets by object name.
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FL_SERVER" && w->isVisible()) dialog = w;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Send.");
    EXPECT_EQ(dialog->findChild<QProgressBar*>("101")->value(), 40);
    windows.CloseProgress();
    // Gives the window a moment to go away before the search for a visible one is repeated.
    pump(10);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "FL_SERVER" && w->isVisible());
}

TEST(HelperProcess, ShowsTheDialogAndAnswers) {
    // The dialog runs in another process, which does not see this program's
    // AutoCloseTickMilliseconds. The environment passes the shorter tick on to it.
    krbsw_test::ScopedEnv tick("KRBSW_CRASH_DIALOG_TICK_MS", "20");
    const platform::SystemName saved = CrashDialogProgram;
    // The real helper program from the build folder, so it has to be built before this test runs.
    CrashDialogProgram = platform::SystemName::FromPath(krbsw_test::buildBinFolder() / "krbsw-crash-dialog");
    Options opt;
    opt.o.SetDialogCloseSeconds(3);
    opt.o.SetMailMode(mmSmtpServer);
    opt.o.SetDialogFlags(dfShowDialog | dfSendChecked);
    TDialogReport report = sampleReport();
    report.SendingConfigured = true;
    {
        // One helper object serves all the calls below in turn. The block ends its life before the
        // program name is restored.
        THelperFrontEnd helper(opt.o, report);
        // Offscreen the helper process has no picture of the screen to give.
        TScreenPicture picture;
        EXPECT_FALSE(helper.CaptureScreen(TScreenShotRequest{false, {0, 0, 100, 100}, {10, 10, 20, 20}}, picture));
        EXPECT_TRUE(picture.Empty());
        TErrorDialogAnswer a = InitialDialogAnswer(opt.o, report);
        EXPECT_TRUE(helper.ErrorDialog(opt.o, report, a));   // closes itself after three ticks
        EXPECT_TRUE(a.Shown);
        // Nobody touched the dialog, so the start value given by dfSendChecked comes back.
        EXPECT_TRUE(a.SendChecked);
        EXPECT_FALSE(a.TerminationRequested);
        EXPECT_TRUE(helper.OpenProgress(opt.o));
        helper.ProgressText("Sending message...");
        helper.ProgressPosition(50);
        helper.CloseProgress();
        std::string text;
        // True means that the window was shown, not that something was entered.
        EXPECT_TRUE(helper.RequestDialog(opt.o, text));   // auto-closed with nothing typed
        EXPECT_EQ(text, "");
        EXPECT_TRUE(helper.CopyToClipboard("report"));
        // The process id is set after the calls, whereas a helper that could not be started
        // reports -1.
        EXPECT_GT(helper.ProcessId(), 0);
    }
    CrashDialogProgram = saved;
}

// The helper program's dialog: Details opens and closes the pages in the dialog that is up, and the
// answer is what the user pressed.
TEST(HelperProcess, DetailsKeepsTheDialogUpAndTheAnswerIsTheUsers) {
    krbsw_test::ScopedEnv tick("KRBSW_CRASH_DIALOG_TICK_MS", "100");
    // Steps cannot be handed to another process, so the buttons to press are listed by their
    // object names: Details twice, then Terminate.
    krbsw_test::ScopedEnv press("KRBSW_CRASH_DIALOG_PRESS", "4,4,3");
    const platform::SystemName saved = CrashDialogProgram;
    CrashDialogProgram = platform::SystemName::FromPath(krbsw_test::buildBinFolder() / "krbsw-crash-dialog");
    Options opt;
    // With the tick of 100 ms a dialog that stays open closes itself after about ten seconds.
    opt.o.SetDialogCloseSeconds(100);
    opt.o.SetDialogFlags(dfShowDialog | dfDetailsButton);
    opt.o.SetErrorsBeforeTerminateButton(0);
    TDialogReport report = sampleReport();
    report.ErrorsThisRun = 1;
    {
        THelperFrontEnd helper(opt.o, report);
        TErrorDialogAnswer a = InitialDialogAnswer(opt.o, report);
        EXPECT_TRUE(helper.ErrorDialog(opt.o, report, a));
        EXPECT_TRUE(a.Shown);
        // Terminate is only the third press, so this is true only if the dialog outlived both
        // presses of Details.
        EXPECT_TRUE(a.TerminationRequested);
    }
    CrashDialogProgram = saved;
}

// Follows an entry from the call stack page to a listening socket. The header row hides and shows
// the entries of its group; any other row sends the source position it stands for.
TEST(CallStackPage, HeaderTogglesAndAnEntrySendsItsSourceLine) {
    app();
    forgetWindowState();
    krbsw_test::TempDir dir;
    // Set before the dialog sends anything, so that the record goes to the socket in the test's
    // folder.
    krbsw_test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, dir.file("FaultLog1").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Options opt;
    // Line offsets are added to the flags already set, so the rest of the defaults stays as it is.
    opt.o.SetStackFlags(opt.o.StackFlags() | skLineOffsets);
    opt.o.SetDialogFlags(dfShowDialog | dfDetailsOpen);
    opt.o.SetFirstDetailsPage(dpCallStack);
    TDialogReport report = sampleReport();
    // The sample entry has no unit name; this one is looked for in the record below.
    report.Stack[0].UnitName = "KRBMAIN.cpp";
    report.Stack[0].LineOffset = 4;
    TErrorDialog d(opt.o, report, {});
    d.show();
    pump();
    auto* view = d.PageWidget()->findChild<QTableView*>("103");
    // Row 0 is the header of the thread's group and row 1 its only entry.
    ASSERT_EQ(view->model()->rowCount(), 2);
    // Activating the header collapses its group, again expands it.
    emit view->activated(view->model()->index(0, 0));
    // Only the header is left. It must stay, as it is the only way to open the group again.
    EXPECT_EQ(view->model()->rowCount(), 1);
    emit view->activated(view->model()->index(0, 0));
    ASSERT_EQ(view->model()->rowCount(), 2);
    // Activating the entry sends its source line.
    emit view->activated(view->model()->index(1, 0));
    char buffer[512];
    // The signal runs its receivers at once, so the record is already waiting. With MSG_DONTWAIT a
    // record that was not sent makes recv return -1 instead of blocking the test.
    const ssize_t n = recv(listener, buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_EQ(n, 376);
    EXPECT_STREQ(buffer, "krbsw");
    // The texts stand at 0, 90, 180 and 270, the line at 360 and the offset at 364, the layout
    // that BuildSourceJumpRecord writes.
    EXPECT_STREQ(buffer + 90, "KRBMAIN.cpp");
    EXPECT_STREQ(buffer + 270, "Run");
    int32_t line = 0, offset = 0;
    std::memcpy(&line, buffer + 360, 4);
    std::memcpy(&offset, buffer + 364, 4);
    EXPECT_EQ(line, 12);
    EXPECT_EQ(offset, 4);
    close(listener);
    d.reject();
}

namespace {

// The picture is taken once of the whole screen and once of the active window. In both, the red
// frame must lie on the same widget although its coordinates in the picture differ.
TEST(Screenshot, OffscreenPictureFramesTheFocusedWidgetInRed) {
    app();
    QWidget window;
    window.setGeometry(40, 50, 300, 200);
    QLineEdit edit(&window);
    edit.setGeometry(20, 30, 120, 24);
    window.show();
    window.activateWindow();
    edit.setFocus();
    // The window needs some turns of the event loop to be shown and to pass the focus on.
    pump(50);
    const QPoint corner = edit.mapToGlobal(QPoint(0, 0));
    TScreenShotRequest request;
    // Position and size in screen coordinates, in the order left, top, width, height. The window
    // rectangle below includes the window's frame.
    request.FocusRect = {corner.x(), corner.y(), edit.width(), edit.height()};
    request.WindowRect = {window.frameGeometry().x(), window.frameGeometry().y(), window.frameGeometry().width(),
                          window.frameGeometry().height()};
    // The pixel holds alpha, red, green and blue from the highest byte down, so this is opaque
    // red.
    const uint32_t red = 0xFFFF0000u;
    for (bool activeOnly : {false, true}) {
        request.ActiveWindowOnly = activeOnly;
        TScreenPicture picture;
        TQtDialogWindows windows;
        ASSERT_TRUE(windows.CaptureScreen(request, picture));
        // The picture's origin: the screen, or the active window.
        const QRect area = activeOnly ? (QApplication::activeWindow() ? QApplication::activeWindow()->frameGeometry()
                                                                      : window.frameGeometry())
                                      : QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(picture.Width, area.width());
        EXPECT_EQ(picture.Height, area.height());
        // Screen coordinates become picture coordinates by taking off the origin of the pictured
        // area. The last column and row of the widget lie at its size minus 1.
        const int left = corner.x() - area.x(), top = corner.y() - area.y();
        const int right = left + edit.width() - 1, bottom = top + edit.height() - 1;
        // The corners and two points on the edges show that the frame runs along the border of the
        // widget. The points one pixel further in show that it is at least two pixels thick.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {left, top}, {right, top}, {left, bottom}, {right, bottom}, {left + 1, top + 1}, {right - 1, bottom - 1},
                 {left + 50, top}, {left, top + 10}})
            EXPECT_EQ(picture.At(x, y), red) << x << "," << y << (activeOnly ? " window" : " screen");
        // Inside the frame: the widget as drawn, not red.
        EXPECT_NE(picture.At(left + 5, top + 5), red);
        // The PNG of the picture keeps the frame.
        const TPaletteBitmap bitmap = ToPaletteBitmap(picture);
        // The indexes are stored row by row, so a pixel is found at top * width + left. The cast
        // makes the product a std::size_t before it can outgrow an int.
        const TPaletteEntry& e = bitmap.Palette[bitmap.Indexes[static_cast<std::size_t>(top) * picture.Width + left]];
        EXPECT_EQ(e, (TPaletteEntry{255, 0, 0}));
    }
}

// The report's Active Controls lines come from the copy the GUI thread keeps: the focused line
// edit's text is the text at the fault, not the one it had when it got the focus.
TEST(ActiveControls, TheKeptCopyFollowsFocusAndTyping) {
    app();
    // Tracking starts before the window exists, so its first focus change is already seen.
    TrackActiveControls(app());
    QWidget window;
    window.setWindowTitle("Station data");
    auto* first = new QLineEdit("Before", &window);
    auto* code = new QLineEdit(&window);
    // Moved down by 40, so that the rectangle of this field can be told from that of the first
    // one.
    code->move(0, 40);
    code->setEchoMode(QLineEdit::Password);
    window.show();
    window.activateWindow();
    first->setFocus();
    pump(50);
    // All that follows relies on the focus being here, so the test stops if it is not.
    ASSERT_EQ(QApplication::focusWidget(), first);
    TActiveControls c = ActiveControlsHandler();
    EXPECT_EQ(c.FormText, "Station data");
    EXPECT_EQ(c.ControlClass, "QLineEdit");
    EXPECT_EQ(c.ControlText, "Before");
    for (const char key : {'!', '2'}) {
        // The event goes straight to the field, which inserts the event's text, here the character
        // given by `key`.
        QKeyEvent press(QEvent::KeyPress, key == '!' ? Qt::Key_Exclam : Qt::Key_2, Qt::NoModifier, QString(QChar(key)));
        QApplication::sendEvent(first, &press);
    }
    EXPECT_EQ(ActiveControlsHandler().ControlText, "Before!2");
    first->setText("Set by the program");
    // Text set by the program involves no key press, yet the copy has to follow it too.
    EXPECT_EQ(ActiveControlsHandler().ControlText, "Set by the program");
    // Another control: its text from now on, the first one's changes no longer count.
    code->setFocus();
    pump(50);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(code, &press);
    // This field has lost the focus, so its change must not replace the text of the focused one.
    first->setText("Changed meanwhile");
    c = ActiveControlsHandler();
    EXPECT_EQ(c.ControlText, "7");
    // The copy holds the typed text even for a password field. The mark is what tells the code
    // using it to treat the text differently.
    EXPECT_TRUE(c.ControlIsPassword);
    // The focused field lies at least 40 below the top of its window, so the rectangle belongs to
    // the second field.
    EXPECT_GE(c.FocusRect.Top - c.WindowRect.Top, 40);
}

// An internal error of the crash reporter, seen by a developer: the question comes up in a window
// of the program, from the reporter's own threads and on the GUI thread itself.
TEST(InternalErrors, TheQuestionAndTheBoxComeUpInTheProgramsWindows) {
    app();
    // Sets global handlers and the front end; the end of the test clears them again.
    InstallInProcessDialogs();
    const auto visible = InternalErrorsVisible;
    InternalErrorsVisible = [] { return true; };
    DebugOutputHandler = nullptr;
    krbsw_test::TempDir dir;
    // With only an empty folder in the PATH no mail program can be started.
    krbsw_test::ScopedEnv path("PATH", dir.path().string());   // no mail client
    // Answers the boxes as they come up: No to the first question, then Yes, then OK.
    std::vector<std::string> seen;
    // A box blocks the code that opened it, but its event loop still runs timers of this thread.
    // That is how the test can answer it.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        const bool question = box->icon() == QMessageBox::Question;
        // The mark in front records the kind of box, so the checks below also see the order of
        // questions and notices.
        seen.push_back((question ? "? " : "i ") + FromQString(box->windowTitle()) + ": " + FromQString(box->text()));
        // The box was added to `seen` just before, so a size of 1 means the first question, which
        // gets No. Each later question gets Yes.
        if (!question) box->button(QMessageBox::Ok)->click();
        else box->button(seen.size() == 1 ? QMessageBox::No : QMessageBox::Yes)->click();
    });
    answerer.start(20);
    // ReportInternalError is given only the name of the step. It takes the message from the
    // exception being handled, so it must be called inside the catch block.
    auto fault = [] {
        try {
            throw std::runtime_error("broken inside");
        } catch (...) {
            ReportInternalError("Sending");
        }
    };
    // From another thread (the handling or the sending), while the GUI thread runs its loop.
    std::atomic<bool> done{false};
    // This thread stays blocked until its question is answered on the GUI thread, which the loop
    // below keeps running.
    std::thread sending([&] {
        fault();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000) pump(5);
    sending.join();
    // No ends the matter, so there is just one box.
    ASSERT_EQ(seen.size(), 1u);
    // rfind with start 0 finds the text only at the very beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(seen[0].rfind("? Probably internal bug: Error: 'broken inside'", 0), 0u) << seen[0];
    // On the GUI thread: Yes, and the mail client cannot be reached.
    fault();
    // The call on the GUI thread returned only after its boxes were closed. It added two entries:
    // the question, answered with Yes, and the notice about the mail client.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].rfind("? Probably internal bug: ", 0), 0u);
    EXPECT_EQ(seen[2].rfind("i Information: The mail client could not be reached. Please send the file \"", 0), 0u)
        << seen[2];
    answerer.stop();
    InternalErrorsVisible = visible;
    // These handlers are global and lead to the windows installed above, so they are cleared for
    // the tests that follow.
    InternalErrorBoxHandler = nullptr;
    StepErrorMessageHandler = nullptr;
    ClipboardTextHandler = nullptr;
    InstallDialogFrontEnd(nullptr);
    // Reporting the error leaves this file behind, outside the test's own folder.
    std::remove(InternalErrorFileName().c_str());
}

// A picture made in the helper process comes back as a file. Decoding must restore its size and
// pixels, and must refuse data whose length does not fit the size it states.
TEST(Screenshot, HelperPictureFileRoundTripsAndRejectsDamage) {
    TScreenPicture picture;
    picture.Width = 3;
    picture.Height = 2;
    // Width times height gives the six values, all different, so a pixel in the wrong place would
    // show.
    picture.Pixels = {1, 2, 3, 0xFFFF0000u, 5, 6};
    const std::string data = EncodeScreenPicture(picture);
    TScreenPicture back;
    ASSERT_TRUE(DecodeScreenPicture(data, back));
    EXPECT_EQ(back.Width, 3);
    EXPECT_EQ(back.Pixels, picture.Pixels);
    // A single missing byte at the end is enough to refuse the picture.
    EXPECT_FALSE(DecodeScreenPicture(data.substr(0, data.size() - 1), back));
    // These eight characters alone are followed by neither a size nor pixels.
    EXPECT_FALSE(DecodeScreenPicture("KRBSHOT1", back));
    std::string huge = data;
    // Makes the size stated near the start of the file enormous while the data stays as short as
    // before. It must be refused, not used to reserve memory or to read on.
    huge[11] = '\x7F';
    EXPECT_FALSE(DecodeScreenPicture(huge, back));
}

}  // namespace
