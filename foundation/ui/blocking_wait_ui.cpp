#include "blocking_wait_ui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "blocking_wait.h"

namespace {

std::vector<QPointer<QWidget>> g_abbruchKnoepfe;

// Input for a widget counts when the widget is one of the cancel controls or lies on one. Input for
// a window is passed on to its widgets and decided there; input for anything else (an action's
// shortcut) does not count.
bool EingabeZaehlt(QObject* objekt) {
    if (objekt->isWindowType()) return true;
    auto* widget = qobject_cast<QWidget*>(objekt);
    if (!widget) return false;
    for (const QPointer<QWidget>& knopf : g_abbruchKnoepfe)
        if (knopf && (knopf == widget || knopf->isAncestorOf(widget))) return true;
    return false;
}

// What the windows may not take during a wait: the user's input (and the desktop's request to close
// a window, which is the user's too) and the program's timers. Everything else, painting first, goes
// through.
class WaitFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        switch (ereignis->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::GestureOverride:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
            return !EingabeZaehlt(objekt);
        case QEvent::Close:
            return true;
        case QEvent::Timer:
            // The event loop is asked to leave the timers alone; should one come all the same, a
            // timer of the program does not fire (it fires again at its next interval).
            return qobject_cast<QTimer*>(objekt) != nullptr;
        default:
            return false;
        }
    }
};

constexpr QEventLoop::ProcessEventsFlags kNurMalen = QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

int g_tiefe = 0;  // waits begun on the GUI thread and not ended
WaitFilter* g_filter = nullptr;
std::function<void()> g_maler;

bool GuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Beginnen() {
    if (!GuiThread()) return;
    if (g_tiefe++ > 0) return;
    if (!g_filter) g_filter = new WaitFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_filter);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Malen() {
    if (!GuiThread() || g_tiefe == 0) return;
    if (g_maler) g_maler();
    QCoreApplication::processEvents(kNurMalen);
}

void Beenden() {
    if (!GuiThread() || g_tiefe == 0) return;
    // What came since the last paint is dropped too: no click of the wait runs after it.
    QCoreApplication::processEvents(kNurMalen);
    if (--g_tiefe > 0) return;
    QCoreApplication::instance()->removeEventFilter(g_filter);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

void BlockingWaitHandlingInstall() { platform::SetBlockingWaitHooks({&Beginnen, &Malen, &Beenden}); }

void BlockingWaitCancelControl(QWidget* control) {
    std::erase_if(g_abbruchKnoepfe, [](const QPointer<QWidget>& k) { return k.isNull(); });
    if (control) g_abbruchKnoepfe.emplace_back(control);
}

void BlockingWaitPainterSet(std::function<void()> painter) { g_maler = std::move(painter); }
