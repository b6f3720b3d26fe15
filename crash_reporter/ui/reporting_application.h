#pragma once
// The program's application object with the crash reporter's ties to the event loop:
// - it keeps, on the GUI thread, whether a main window is shown (a visible top-level window that
//   is no tool window) and runs the freeze watcher's probes on its event loop;
// - an exception escaping an event handler or a slot is reported (output mode 1) and then, unless
//   the crash reporter dealt with it, its message is shown (platform::ShowPlainMessage); the event
//   loop goes on either way.

#include <QApplication>
#include <atomic>

namespace crash_reporter {

class ReportingApplication : public QApplication {
public:
    ReportingApplication(int& argc, char** argv);
    ~ReportingApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
    bool MainWindowShown() const { return mainWindowShown_.load(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMainWindowShown();
    void handleEventException();
    std::atomic<bool> mainWindowShown_{false};
    bool insideExceptionHandling_ = false;
};

}  // namespace crash_reporter
