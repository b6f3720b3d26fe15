/*
 * Ties the Qt event loop to freeze detection and exception reporting. An application-wide event
 * filter notices windows appearing or going and queues a recount, whose result sits in an atomic
 * that the freeze probe reads. Event delivery is wrapped in a catch-all, so a throwing handler
 * leads to a report or a plain message and the event counts as not handled.
 */
#include "reporting_application.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <cxxabi.h>
#include <exception>
#include <string>

#include "EFreeze.h"
#include "EHandling.h"
#include "EHook.h"
#include "ExceptionLog.h"
#include "dialog_front_end.h"
#include "gui_calls.h"
#include "message_hook.h"

namespace crash_reporter {

ReportingApplication::ReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installEventFilter(this);
    TFreezeProbe probe;
    probe.MainWindowShown = [this] { return mainWindowShown_.load(); };
    GuiCalls();  // made here, on the GUI thread
    probe.Post = [](std::function<void()> call) { GuiCalls().post(std::move(call)); };
    InstallFreezeProbe(std::move(probe));
}

// The installed probe captures this object, so it is replaced by an empty one before the object
// goes.
ReportingApplication::~ReportingApplication() {
    mainWindowShown_.store(false);
    InstallFreezeProbe({});
}

bool ReportingApplication::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Close || type == QEvent::Destroy) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        // After the event has taken effect.
        QMetaObject::invokeMethod(this, [this] { updateMainWindowShown(); }, Qt::QueuedConnection);
    return QApplication::eventFilter(watched, event);
}

void ReportingApplication::updateMainWindowShown() {
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType kind = w->windowType();
        if (w->isVisible() && kind != Qt::Tool && kind != Qt::ToolTip && kind != Qt::Popup) shown = true;
    }
    mainWindowShown_.store(shown);
}

bool ReportingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleEventException();
        return false;
    }
}

void ReportingApplication::handleEventException() {
    const std::type_info* cls = abi::__cxa_current_exception_type();
    const std::string className = cls ? ClassNameOf(cls) : std::string("Unknown exception type.");
    std::string message = "Unknown error message.";
    try {
        // Rethrown only to reach the text; a type not derived from std::exception keeps the
        // default message.
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    // The throw site: the report names the throwing function.
    const uintptr_t thrown = LastThrowReturnAddress();
    bool dealtWith = false;
    // An exception arriving while an earlier one is still being handled skips the report and goes
    // straight to the plain message.
    if (!insideExceptionHandling_ && !InsideReporterWindowCall()) {
        insideExceptionHandling_ = true;
        try {
            // A return address points behind the call, so one less falls inside it; 0 stays 0. A
            // false result counts as dealt with, while a throw in here leaves the flag false and
            // the message is still shown.
            dealtWith = !HandleCaughtException(className, message, thrown ? thrown - 1 : 0, 1);
        } catch (...) {
        }
        insideExceptionHandling_ = false;
    }
    if (dealtWith) return;
    try {
        platform::ShowPlainMessage(message);
    } catch (...) {
    }
}

}  // namespace crash_reporter
