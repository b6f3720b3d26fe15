#include "Modal.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

namespace {
TModalAnzeige g_anzeige;
}

void ModalAnzeigeSetzen(TModalAnzeige anzeige) { g_anzeige = std::move(anzeige); }

int ModalAusfuehren(QDialog& fenster) {
    // The window the command came from: the modal window stands in front of it, and it is in front
    // again once the modal window has gone (the desktop would otherwise bring the modal window's
    // owner to the front).
    const QPointer<QWidget> vorher = QApplication::activeWindow();
    const bool fremd = vorher && vorher != &fenster && vorher->windowHandle() != nullptr;
    if (fremd) {
        fenster.winId();
        if (QWindow* w = fenster.windowHandle()) w->setTransientParent(vorher->windowHandle());
    }
    const int ergebnis = g_anzeige ? g_anzeige(fenster) : fenster.exec();
    if (fremd && vorher && vorher->isVisible()) {
        vorher->raise();
        vorher->activateWindow();
    }
    return ergebnis;
}
