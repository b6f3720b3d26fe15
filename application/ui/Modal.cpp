#include "Modal.h"

#include <QApplication>
#include <QEventLoop>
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

int OhneFokusAusfuehren(QDialog& fenster) {
    if (g_anzeige) return g_anzeige(fenster);
    fenster.setWindowModality(Qt::NonModal);
    fenster.setAttribute(Qt::WA_ShowWithoutActivating, true);
    QEventLoop schleife;
    const QMetaObject::Connection fertig = QObject::connect(&fenster, &QDialog::finished, &schleife, &QEventLoop::quit);
    fenster.show();
    if (fenster.isVisible()) schleife.exec(QEventLoop::DialogExec);
    QObject::disconnect(fertig);
    return fenster.result();
}
