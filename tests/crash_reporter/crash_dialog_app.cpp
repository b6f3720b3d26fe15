// A windowed program with the crash reporter and its in-process windows, faulting in the way its
// first argument names once its event loop runs. It prints "SHOWN <thread> <GUI thread>" when the
// error dialog opens in process; the dialog closes itself (DialogCloseSeconds, a short tick).
//
// Environment: KRBSW_HOME (the log file lies there), CRASH_APP_WATCHDOG_MS, CRASH_APP_CLOSE_TICKS
// (DialogCloseSeconds; 0 keeps the dialog open), CRASH_APP_DIALOG (the helper program),
// CRASH_APP_BATCH (batch mode).

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "EDialogs.h"
#include "EFreeze.h"
#include "EEvents.h"
#include "EHandling.h"
#include "ExceptionLog.h"
#include "reporting_application.h"
// An exception unwinding through Qt's frames can leave what those frames held unfreed: Qt's own.
#include "sanitizer_settings.h"
#include "message_hook.h"
#include <QMouseEvent>

using namespace crash_reporter;


namespace {

__attribute__((noinline)) void FaultSegv() { asm volatile("movl $1, (%0)" : : "r"(static_cast<uintptr_t>(0x10)) : "memory"); }

class TracingWindows : public TQtDialogWindows {
public:
    int guiThread = 0;
    void ErrorDialog(const TFaultModuleOptions& o, const TDialogReport& r, const std::function<void()>& up,
                     TErrorDialogAnswer& a) override {
        std::printf("SHOWN %d %d\n", static_cast<int>(gettid()), guiThread);
        std::fflush(stdout);
        TQtDialogWindows::ErrorDialog(o, r, up, a);
    }
    // Types CRASH_APP_TYPED into the request dialog and clicks OK.
    void RequestDialog(const TFaultModuleOptions& o, const std::function<void()>& up, std::string& text) override {
        QTimer::singleShot(100, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "FL_REQUEST" && w->isVisible()) {
                    const char* typed = std::getenv("CRASH_APP_TYPED");
                    w->findChild<QPlainTextEdit*>("101")->setPlainText(QString::fromUtf8(typed ? typed : ""));
                    w->findChild<QPushButton*>("2")->click();
                }
        });
        TQtDialogWindows::RequestDialog(o, up, text);
    }
};

std::chrono::steady_clock::time_point g_blockStarted;
std::atomic<int> g_reportsSaved{0};   // reports whose saving has ended

long long sinceBlockStarted() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_blockStarted).count();
}

// The GUI thread does not come back to its event loop for the given time.
__attribute__((noinline)) void BlockGuiThread(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) usleep(1000);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void ThrowFromClick() { throw std::runtime_error("Click failed"); }
__attribute__((noinline)) void ThrowFromTimer() { throw std::runtime_error("Timer failed"); }
__attribute__((noinline)) void ThrowWhileTheDialogIsUp() { throw std::runtime_error("Second failure"); }

// A click as the window system delivers it: press and release posted to the button.
void postClick(QWidget* button) {
    const QPointF at(5, 5);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, button->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void say(const char* key, long long value) {
    std::printf("%s %lld\n", key, value);
    std::fflush(stdout);
}

int envInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    WatchdogMilliseconds = envInt("CRASH_APP_WATCHDOG_MS", 8000);
    AutoCloseTickMilliseconds = 50;
    if (envInt("CRASH_APP_BATCH", 0)) BatchModeHandler = [] { return true; };
    ExceptionLogInit(argc, argv);
    auto& options = CurrentFaultLogOptions();
    options.SetDialogCloseSeconds(envInt("CRASH_APP_CLOSE_TICKS", 3));
    if (mode == "request") options.SetLogFlags(options.LogFlags() | lgAskReproduceSteps);
    if (const char* helper = std::getenv("CRASH_APP_DIALOG")) CrashDialogProgram = platform::SystemName::Given(helper);
    ReportingApplication app(argc, argv);
    if (mode != "no-front-end") {
        auto windows = std::make_shared<TracingWindows>();
        windows->guiThread = static_cast<int>(gettid());
        InstallDialogFrontEnd(std::make_shared<TInProcessFrontEnd>(
            windows, [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); },
            static_cast<int>(gettid())));
    }
    ExceptionActionNotify = [](const TFaultExceptionRecord&, TFaultAction action, bool&) {
        if (action == faAfterShow) std::printf("STEPERROR %d\n", static_cast<int>(LastStepError()));
        if (action == faAfterSave) {
            std::printf("SAVEDAT %lld\n", sinceBlockStarted());
            ++g_reportsSaved;
        }
        std::fflush(stdout);
    };
    // Exceptions escaping the event loop's handlers: a failing button, a working one.
    QPushButton failing("Fails"), working("Works");
    if (mode.rfind("event", 0) == 0) {
        platform::SetPlainMessageHook([](const std::string& text) {
            std::printf("MESSAGE %s\n", text.c_str());
            std::fflush(stdout);
        });
        QObject::connect(&failing, &QPushButton::clicked, [] { ThrowFromClick(); });
        QObject::connect(&working, &QPushButton::clicked, [] { say("CLICKED", 1); });
        failing.show();
        working.show();
        if (mode == "event-cancelled")
            ExceptionNotify = [](const TFaultExceptionRecord&, bool& goOn) { goOn = false; };
    }
    // The freeze watch: a window, then the GUI thread blocked.
    QWidget window;
    if (mode.rfind("freeze", 0) == 0) {
        options.SetFreezeSeconds(mode == "freeze-zero" ? 0 : 1);
        options.SetFreezeCheck(true);
        say("WATCHER", FreezeDetectionRunning());
        if (mode == "freeze-disabled") {
            options.SetActive(false);
            say("WATCHER", FreezeDetectionRunning());
        }
        if (mode != "freeze-no-window") window.show();
    }
    std::printf("GUI %d\n", static_cast<int>(gettid()));
    std::fflush(stdout);
    QTimer::singleShot(0, [&] {
        if (mode == "worker" || mode == "no-front-end" || mode == "batch") {
            // The fault comes once the reporter has its debug information: the watchdog's time is
            // then the handling's own, however long a loaded machine takes to read that information.
            std::thread([] {
                WaitUntilReporterPrepared(60000);
                FaultSegv();
            }).detach();
        } else if (mode == "gui") {
            FaultSegv();
        } else if (mode == "event-loop") {
            // Each step waits until the report before it is saved and its dialog closed: a report
            // that takes long (a loaded machine, a sanitizer build) would otherwise meet the next
            // exception while its dialog is up, where only a message is due.
            QTimer::singleShot(100, [&] { postClick(&failing); });
            auto* step = new QTimer(&app);
            step->setInterval(50);
            QObject::connect(step, &QTimer::timeout, [&app, &working, step] {
                static int done = 0;
                if (g_reportsSaved <= done || QApplication::activeModalWidget()) return;
                done = g_reportsSaved;
                if (done == 1) {
                    QTimer::singleShot(100, [] { ThrowFromTimer(); });
                } else {
                    step->stop();
                    say("LATERTIMER", 1);
                    postClick(&working);
                    QTimer::singleShot(300, [&app] { app.quit(); });
                }
            });
            step->start();
        } else if (mode == "event-cancelled") {
            QTimer::singleShot(50, [] { ThrowFromTimer(); });
            QTimer::singleShot(300, [&] { app.quit(); });
        } else if (mode == "event-in-dialog") {
            // The second exception comes while the first one's dialog is up.
            QTimer::singleShot(50, [] { ThrowFromTimer(); });
            QTimer::singleShot(250, [] {
                say("SECOND", 1);
                ThrowWhileTheDialogIsUp();
            });
            QTimer::singleShot(1500, [&] { app.quit(); });
        } else if (mode.rfind("freeze", 0) == 0) {
            // The window is shown and the watcher has seen it before the block.
            QTimer::singleShot(400, [&] {
                g_blockStarted = std::chrono::steady_clock::now();
                if (mode == "freeze-interrupted") {
                    BlockGuiThread(700);
                    QCoreApplication::processEvents();
                    BlockGuiThread(700);
                } else {
                    // Well past FreezeSeconds, so a loaded machine still reports during the block.
                    BlockGuiThread(mode == "freeze" ? 2500 : 1700);
                }
                say("UNBLOCKED", sinceBlockStarted());
                QTimer::singleShot(100, [&] {
                    say("TIMER", sinceBlockStarted());
                    if (mode == "freeze-disabled") {
                        CurrentFaultLogOptions().SetActive(true);
                        say("WATCHER", FreezeDetectionRunning());
                        CurrentFaultLogOptions().SetActive(false);
                        say("WATCHER", FreezeDetectionRunning());
                        FaultSegv();
                    }
                    // Time for a freeze dialog to close before the end.
                    QTimer::singleShot(1500, [&] { app.quit(); });
                });
            });
        } else if (mode == "caught" || mode == "request") {
            const bool goOn = HandleCaughtException("EConvertError", "Not a number", 0);
            std::printf("GOON %d\n", goOn);
            std::fflush(stdout);
            app.quit();
        }
    });
    return app.exec();
}
