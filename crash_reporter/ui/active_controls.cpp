/*
 * Keeps a ready-made copy of what has the keyboard focus, so the handling thread can read it
 * without touching widgets. Focus changes, typing in the focused line edit and moves or resizes of
 * its window each rebuild the copy through Remember, and ActiveControlsHandler hands it out
 * through Read. One mutex guards the copy. TrackActiveControls needs a live QApplication, which
 * owns the tracker.
 */
#include "active_controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <mutex>
#include <string>

#include "EHandling.h"
#include "qt_text.h"

namespace crash_reporter {

namespace {

// The copy, read by the handling thread through ActiveControlsHandler.
struct KeptControls {
    std::mutex lock;
    TActiveControls controls;

    void Remember(QWidget* focused) {
        TActiveControls now;
        if (focused) {
            const QWidget* window = focused->window();
            const QPoint corner = focused->mapToGlobal(QPoint(0, 0));
            now.FocusRect = {corner.x(), corner.y(), focused->width(), focused->height()};
            const QRect frame = window->frameGeometry();
            now.WindowRect = {frame.x(), frame.y(), frame.width(), frame.height()};
            now.FormClass = window->metaObject()->className();
            now.FormText = FromQString(window->windowTitle());
            now.ControlClass = focused->metaObject()->className();
            if (const auto* edit = qobject_cast<const QLineEdit*>(focused)) {
                now.ControlIsPassword = edit->echoMode() != QLineEdit::Normal;
                now.ControlText = FromQString(edit->text());
            } else {
                now.ControlText = FromQString(focused->accessibleName());
            }
        }
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // A 1920 by 1080 screen of depth 24 gives "1920 x 1080, 24 bit".
            now.DisplayMode = std::to_string(screen->size().width()) + " x " + std::to_string(screen->size().height()) +
                              ", " + std::to_string(screen->depth()) + " bit";
        }
        // Locked only after the Qt calls are done, so the lock is held just for the move.
        std::lock_guard<std::mutex> guard(lock);
        controls = std::move(now);
    }

    TActiveControls Read() {
        // Never waits: the thread holding the lock may be stopped in the middle of Remember. The
        // caller then gets an empty record.
        std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
        return guard.owns_lock() ? controls : TActiveControls{};
    }
};

KeptControls& Kept() {
    static KeptControls* kept = new KeptControls;   // lives until the process ends
    return *kept;
}

// Follows the focus, the focused line edit's text, and moves and resizes of the active window.
class Tracker : public QObject {
public:
    explicit Tracker(QApplication& application) : QObject(&application) {
        connect(&application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusOn(now); });
        application.installEventFilter(this);
        // Fills DisplayMode before the first focus change.
        Kept().Remember(nullptr);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && object->isWidgetType()) {
            QWidget* focused = QApplication::focusWidget();
            // The filter sees the events of every widget, so only those of the window holding the
            // focus count.
            if (focused && focused->window() == object) Kept().Remember(focused);
        }
        return false;
    }

private:
    void FocusOn(QWidget* now) {
        // Drops the previous edit's connection, else returning to an edit would connect it twice.
        // On the first call there is none, which is harmless.
        disconnect(textChanged_);
        if (auto* edit = qobject_cast<QLineEdit*>(now)) {
            QPointer<QLineEdit> watched(edit);
            textChanged_ = connect(edit, &QLineEdit::textChanged, this, [watched] {
                if (watched && QApplication::focusWidget() == watched) Kept().Remember(watched);
            });
        }
        Kept().Remember(now);
    }

    QMetaObject::Connection textChanged_;
};

}  // namespace

void TrackActiveControls(QApplication& application) {
    new Tracker(application);
    // The lambda captures nothing, so it does not depend on the tracker's lifetime.
    ActiveControlsHandler = [] { return Kept().Read(); };
}

}  // namespace crash_reporter
