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
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "EDialogs.h"
#include "EEvents.h"
#include "EHandling.h"
#include "ExceptionLog.h"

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
    if (const char* helper = std::getenv("CRASH_APP_DIALOG")) CrashDialogProgram = helper;
    QApplication app(argc, argv);
    if (mode != "no-front-end") {
        auto windows = std::make_shared<TracingWindows>();
        windows->guiThread = static_cast<int>(gettid());
        InstallDialogFrontEnd(std::make_shared<TInProcessFrontEnd>(
            windows, [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); },
            static_cast<int>(gettid())));
    }
    ExceptionActionNotify = [](const TFaultExceptionRecord&, TFaultAction action, bool&) {
        if (action == faAfterShow) std::printf("STEPERROR %d\n", static_cast<int>(LastStepError()));
        std::fflush(stdout);
    };
    std::printf("GUI %d\n", static_cast<int>(gettid()));
    std::fflush(stdout);
    QTimer::singleShot(0, [&] {
        if (mode == "worker" || mode == "no-front-end" || mode == "batch") {
            std::thread([] { FaultSegv(); }).detach();
        } else if (mode == "gui") {
            FaultSegv();
        } else if (mode == "caught" || mode == "request") {
            const bool goOn = HandleCaughtException("EConvertError", "Not a number", 0);
            std::printf("GOON %d\n", goOn);
            std::fflush(stdout);
            app.quit();
        }
    });
    return app.exec();
}
