/*
 * Turns a plain F1 anywhere in the application into a call of the help for the window that has the
 * key. One event filter on the application object catches the key, and Hilfethema works out the
 * topic from the widget's top-level window.
 */
#include "Hilfe.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWidget>

#include "Hilfedatei.h"
#include "help.h"
#include "qt_text.h"

namespace {

bool IstHilfetaste(QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    const auto* taste = static_cast<QKeyEvent*>(e);
    return taste->key() == Qt::Key_F1 && taste->modifiers() == Qt::NoModifier;
}

class THilfetaste : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objekt, QEvent* e) override {
        // Key events also pass through objects that are no widgets; they go on untouched, as the
        // cast below needs a widget.
        if (!IstHilfetaste(e) || !objekt->isWidgetType()) return false;
        // F1 belongs to the help, not to a shortcut of the window.
        e->accept();
        // Qt asks with ShortcutOverride before it sends the KeyPress. Opening the help only on the
        // latter shows it once per press.
        if (e->type() == QEvent::ShortcutOverride) return true;
        platform::ShowHelp(Hilfethema(static_cast<QWidget*>(objekt)->window()));
        return true;
    }
};

}  // namespace

std::string Hilfethema(const QWidget* fenster) {
    if (fenster == nullptr) return "35";
    // The main window's help is that of the page it shows.
    if (fenster->objectName() == QLatin1String("Form1"))
        if (const auto* seiten = fenster->findChild<const QTabWidget*>(QStringLiteral("Seiten"));
            seiten != nullptr && seiten->currentWidget() != nullptr)
            return FromQString(seiten->currentWidget()->objectName());
    const std::string name = FromQString(fenster->objectName());
    if (!HilfeseiteZuThema(name).empty()) return name;
    const QVariant kontext = fenster->property("Hilfekontext");
    // A context of 12 gives the topic "12"; zero or a negative number falls through to the
    // contents.
    if (kontext.isValid() && kontext.toInt() > 0) return std::to_string(kontext.toInt());
    return "35";
}

void HilfetasteEinrichten() {
    HilfeEinrichten();
    static THilfetaste* taste = nullptr;
    if (taste != nullptr) return;
    // Needs an existing QApplication, which owns the filter from here on.
    taste = new THilfetaste(qApp);
    qApp->installEventFilter(taste);
}
