#include "obj_msgdlg_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include "qt_sprache.h"
#include "qt_text.h"

namespace {

struct Zuordnung {
    MsgDlgKnopf knopf;
    QMessageBox::StandardButton standard;
};

constexpr Zuordnung kKnoepfe[] = {
    {MsgDlgKnopf::OK, QMessageBox::Ok},         {MsgDlgKnopf::Cancel, QMessageBox::Cancel},
    {MsgDlgKnopf::Abort, QMessageBox::Abort},   {MsgDlgKnopf::Retry, QMessageBox::Retry},
    {MsgDlgKnopf::Ignore, QMessageBox::Ignore}, {MsgDlgKnopf::Yes, QMessageBox::Yes},
    {MsgDlgKnopf::No, QMessageBox::No},         {MsgDlgKnopf::Help, QMessageBox::Help},
};

QMessageBox::StandardButton standardKnopf(MsgDlgKnopf k) {
    for (const auto& z : kKnoepfe)
        if (z.knopf == k) return z.standard;
    return QMessageBox::NoButton;
}

MsgDlgKnopf knopfVon(QMessageBox::StandardButton s) {
    for (const auto& z : kKnoepfe)
        if (z.standard == s) return z.knopf;
    return MsgDlgKnopf::Keiner;
}

QMessageBox::Icon symbol(MsgDlgSymbol s) {
    switch (s) {
        case MsgDlgSymbol::Warnung: return QMessageBox::Warning;
        case MsgDlgSymbol::Fehler: return QMessageBox::Critical;
        case MsgDlgSymbol::Information: return QMessageBox::Information;
        case MsgDlgSymbol::Frage: return QMessageBox::Question;
        case MsgDlgSymbol::Keins: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgDlgKnopf MsgDlgFensterZeigen(const MsgDlgAnfrage& anfrage) {
    // The buttons are Qt's: in the program's language.
    QtSpracheAngleichen();
    QMessageBox box;
    box.setObjectName("MsgDlg");
    // The box belongs to the window the user works in: it stands in front of it, and of every other
    // window of the program (a window shown meanwhile must not hide it), and that window is active
    // again once the box has gone.
    QPointer<QWidget> besitzer = QApplication::activeModalWidget();
    if (!besitzer) besitzer = QApplication::activeWindow();
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (besitzer && besitzer->windowHandle()) {
        box.winId();
        if (QWindow* w = box.windowHandle()) w->setTransientParent(besitzer->windowHandle());
    }
    box.setWindowTitle(ToQString(anfrage.Titel));
    box.setText(ToQString(anfrage.Text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(symbol(anfrage.Symbol));
    for (MsgDlgKnopf k : anfrage.Knoepfe) box.addButton(standardKnopf(k));
    if (!anfrage.Knoepfe.empty()) box.setDefaultButton(standardKnopf(anfrage.Knoepfe.front()));
    box.exec();
    if (besitzer && besitzer->isVisible()) {
        besitzer->raise();
        besitzer->activateWindow();
    }
    if (QAbstractButton* gedrueckt = box.clickedButton()) return knopfVon(box.standardButton(gedrueckt));
    // Closed without a button: the escape button, Cancel where there is one, else a lone button.
    for (MsgDlgKnopf k : anfrage.Knoepfe)
        if (k == MsgDlgKnopf::Cancel) return k;
    return anfrage.Knoepfe.size() == 1 ? anfrage.Knoepfe.front() : MsgDlgKnopf::Keiner;
}

void MsgDlgFensterInstallieren() { TobjMsgDlg::AnzeigeSetzen(MsgDlgFensterZeigen); }
