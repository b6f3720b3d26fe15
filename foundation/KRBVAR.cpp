#include "KRBVAR.h"

TKonfiguration Konfiguration;
TGruppe GruppenPuffer;

void KrbvarInitialisieren() {
    KonfigurationLeeren(Konfiguration, true);
    GruppeLeeren(GruppenPuffer);
}
