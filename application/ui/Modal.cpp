#include "Modal.h"

namespace {
TModalAnzeige g_anzeige;
}

void ModalAnzeigeSetzen(TModalAnzeige anzeige) { g_anzeige = std::move(anzeige); }

int ModalAusfuehren(QDialog& fenster) { return g_anzeige ? g_anzeige(fenster) : fenster.exec(); }
