#include "blocking_wait_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "blocking_wait.h"

// Qt Gui's entry for a key of the window system, exported for Qt's own test library (which declares
// it): a kept key takes the way every key of the window system takes, the shortcuts first, then the
// window that has the keyboard.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods, const QString& text,
                                    bool autorep, ushort count);

namespace {

std::vector<QPointer<QWidget>> g_abbruchKnoepfe;

// Input that came during a wait, in its order: the object it came to (a window, for the window
// system's input) and how to deliver it there again.
struct TBehalten {
    QPointer<QObject> ziel;
    std::function<void(QObject*)> nachreichen;
};
std::deque<TBehalten> g_behalten;

int g_tiefe = 0;  // waits begun on the GUI thread and not ended
// The next input that reaches the filter is one being delivered from the kept ones.
bool g_nachgereicht = false;
// A press went to a cancel control: the moves and the release of that window go there too.
QPointer<QWindow> g_abbruchDruck;
std::function<void()> g_maler;

bool GuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The user's input: what a wait keeps for later.
bool IstEingabe(QEvent::Type typ) {
    switch (typ) {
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
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            return true;
        default:
            return false;
    }
}

bool IstMaus(QEvent::Type typ) {
    return typ == QEvent::MouseButtonPress || typ == QEvent::MouseButtonRelease || typ == QEvent::MouseButtonDblClick ||
           typ == QEvent::MouseMove;
}

bool IstAbbruch(const QWidget* widget) {
    if (widget == nullptr) return false;
    for (const QPointer<QWidget>& knopf : g_abbruchKnoepfe)
        if (knopf && (knopf == widget || knopf->isAncestorOf(widget))) return true;
    return false;
}

// The widget that a window of the program shows.
QWidget* WidgetDesFensters(const QWindow* fenster) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == fenster) return w;
    return nullptr;
}

// Input of the window system for a window that goes to a cancel control: a click on it (with the
// moves and the release of its press), a key while it has the keyboard.
bool FuerAbbruch(QWindow* fenster, QEvent* ereignis) {
    QWidget* oben = WidgetDesFensters(fenster);
    if (oben == nullptr) return false;
    const QEvent::Type typ = ereignis->type();
    if (IstMaus(typ)) {
        auto* maus = static_cast<QMouseEvent*>(ereignis);
        bool abbruch = g_abbruchDruck == fenster;
        if (!abbruch) {
            QWidget* ziel = oben->childAt(maus->position().toPoint());
            abbruch = IstAbbruch(ziel ? ziel : oben);
        }
        if (abbruch && typ == QEvent::MouseButtonPress) g_abbruchDruck = fenster;
        if (typ == QEvent::MouseButtonRelease && maus->buttons() == Qt::NoButton) g_abbruchDruck.clear();
        return abbruch;
    }
    if (typ == QEvent::Wheel) {
        QWidget* ziel = oben->childAt(static_cast<QWheelEvent*>(ereignis)->position().toPoint());
        return IstAbbruch(ziel ? ziel : oben);
    }
    QWidget* fokus = oben->focusWidget();
    return IstAbbruch(fokus ? fokus : oben);
}

const QEvent::Type kNachreichen = static_cast<QEvent::Type>(QEvent::registerEventType());

void NachreichenAnfordern();

// The window a kept key goes to: where a key typed now would go. A modal window that a click before
// it opened (a prompt) takes it even before the desktop has given it the keyboard.
QWindow* Tastenziel(QWindow* damals) {
    QWindow* ziel = QGuiApplication::modalWindow();
    if (ziel == nullptr) ziel = QGuiApplication::focusWindow();
    if (ziel == nullptr) ziel = damals;
    // A window not yet active has no control for the keys yet: the one it would give them first.
    if (QWidget* oben = WidgetDesFensters(ziel); oben != nullptr && oben->focusWidget() == nullptr) {
        for (QWidget* w = oben->nextInFocusChain(); w != nullptr && w != oben; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(oben)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return ziel;
}

// How to deliver an input event again, later. The position of a mouse or wheel event is kept as it
// came: the event itself shares its point with the ones that follow, which move it.
std::function<void(QObject*)> Nachreichung(QEvent* ereignis) {
    const QEvent::Type typ = ereignis->type();
    if (IstMaus(typ)) {
        const auto* m = static_cast<const QMouseEvent*>(ereignis);
        return [typ, lokal = m->position(), szene = m->scenePosition(), global = m->globalPosition(),
                knopf = m->button(), knoepfe = m->buttons(), tasten = m->modifiers(), quelle = m->source(),
                geraet = m->pointingDevice(), zeit = m->timestamp()](QObject* ziel) {
            QMouseEvent e(typ, lokal, szene, global, knopf, knoepfe, tasten, quelle, geraet);
            e.setTimestamp(zeit);
            QCoreApplication::sendEvent(ziel, &e);
        };
    }
    if (typ == QEvent::Wheel) {
        const auto* r = static_cast<const QWheelEvent*>(ereignis);
        return [lokal = r->position(), global = r->globalPosition(), pixel = r->pixelDelta(), winkel = r->angleDelta(),
                knoepfe = r->buttons(), tasten = r->modifiers(), phase = r->phase(), umgekehrt = r->inverted(),
                quelle = r->source(), geraet = r->pointingDevice(), zeit = r->timestamp()](QObject* ziel) {
            QWheelEvent e(lokal, global, pixel, winkel, knoepfe, tasten, phase, umgekehrt, quelle, geraet);
            e.setTimestamp(zeit);
            QCoreApplication::sendEvent(ziel, &e);
        };
    }
    if ((typ == QEvent::KeyPress || typ == QEvent::KeyRelease) && ereignis->spontaneous()) {
        // A key of the window system takes the way every such key takes, to where a key typed now
        // would go.
        const auto* k = static_cast<const QKeyEvent*>(ereignis);
        return [typ, taste = k->key(), tasten = k->modifiers(), text = k->text(), wiederholt = k->isAutoRepeat(),
                anzahl = static_cast<ushort>(k->count())](QObject* ziel) {
            if (auto* fenster = qobject_cast<QWindow*>(ziel))
                qt_handleKeyEvent(Tastenziel(fenster), typ, taste, tasten, text, wiederholt, anzahl);
        };
    }
    if (typ == QEvent::Close) {
        return [](QObject* ziel) {
            if (auto* fenster = qobject_cast<QWindow*>(ziel)) fenster->close();
        };
    }
    std::shared_ptr<QEvent> kopie(ereignis->clone());
    return [kopie](QObject* ziel) { QCoreApplication::sendEvent(ziel, kopie.get()); };
}

// Delivers the kept input in its order, while no wait runs: where it came (a key of the window system
// to the window that has the keyboard now, since a click before it may have opened a window).
void Nachreichen() {
    while (!g_behalten.empty() && g_tiefe == 0) {
        TBehalten b = std::move(g_behalten.front());
        g_behalten.pop_front();
        if (!b.ziel) continue;
        g_nachgereicht = true;
        b.nachreichen(b.ziel);
        g_nachgereicht = false;
    }
}

// The user's input is kept while a wait lasts, and after it as long as input kept then waits to be
// delivered, so that nothing overtakes it; the program's timers do not run during a wait. Everything
// else, painting first, goes through.
class WaitFilter : public QObject {
public:
    using QObject::QObject;

    bool event(QEvent* ereignis) override {
        if (ereignis->type() != kNachreichen) return QObject::event(ereignis);
        angefordert = false;
        // Inside a later wait: its end asks again.
        if (g_tiefe == 0) Nachreichen();
        return true;
    }

    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        const QEvent::Type typ = ereignis->type();
        if (typ == QEvent::Timer) {
            // The event loop is asked to leave the timers alone; should one come all the same, a
            // timer of the program does not fire (it fires again at its next interval).
            return g_tiefe > 0 && qobject_cast<QTimer*>(objekt) != nullptr;
        }
        if (g_tiefe == 0 && g_behalten.empty()) return false;
        if (typ == QEvent::ShortcutOverride) {
            // The key is kept where it reaches its window, and tries the shortcuts when it is
            // delivered: none takes it now.
            if (g_nachgereicht || IstAbbruch(qobject_cast<QWidget*>(objekt))) return false;
            ereignis->accept();
            return true;
        }
        if (typ == QEvent::Shortcut) {
            g_nachgereicht = false;
            return false;
        }
        const bool eingabe = IstEingabe(typ) || (typ == QEvent::Close && g_tiefe > 0 && objekt->isWindowType());
        if (!eingabe) return false;
        if (g_nachgereicht) {
            g_nachgereicht = false;
            return false;
        }
        if (objekt->isWindowType()) {
            if (typ != QEvent::Close && FuerAbbruch(static_cast<QWindow*>(objekt), ereignis)) return false;
        } else if (g_tiefe == 0 || ereignis->spontaneous() || IstAbbruch(qobject_cast<QWidget*>(objekt))) {
            // During a wait the window system's input stops at its windows: what reaches a control
            // from there belongs to a cancel control. Input the program sends a control itself
            // goes through; what was posted to it comes after the wait.
            return false;
        }
        g_behalten.push_back({objekt, Nachreichung(ereignis)});
        ereignis->accept();
        if (g_tiefe == 0) NachreichenAnfordern();
        return true;
    }

    bool angefordert = false;
};

constexpr QEventLoop::ProcessEventsFlags kNurMalen = QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

QPointer<WaitFilter> g_filter;

void NachreichenAnfordern() {
    if (!g_filter || g_filter->angefordert || g_behalten.empty()) return;
    g_filter->angefordert = true;
    QCoreApplication::postEvent(g_filter, new QEvent(kNachreichen));
}

void Beginnen() {
    if (!GuiThread()) return;
    if (g_tiefe++ > 0) return;
    if (!g_filter) {
        g_filter = new WaitFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_filter);
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Malen() {
    if (!GuiThread() || g_tiefe == 0) return;
    if (g_maler) g_maler();
    QCoreApplication::processEvents(kNurMalen);
}

void Beenden() {
    if (!GuiThread() || g_tiefe == 0) return;
    if (--g_tiefe > 0) return;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
    // What came meanwhile follows once the program is back in its event loop.
    NachreichenAnfordern();
}

}  // namespace

void BlockingWaitHandlingInstall() { platform::SetBlockingWaitHooks({&Beginnen, &Malen, &Beenden}); }

void BlockingWaitCancelControl(QWidget* control) {
    std::erase_if(g_abbruchKnoepfe, [](const QPointer<QWidget>& k) { return k.isNull(); });
    if (control) g_abbruchKnoepfe.emplace_back(control);
}

void BlockingWaitPainterSet(std::function<void()> painter) { g_maler = std::move(painter); }
