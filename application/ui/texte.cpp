#include "texte.h"

// The hint texts themselves come with the printouts and the hints of the windows; until then the
// windows keep the hints of their designs.
void HauptfensterHinweiseZuweisen() {}
void FortschrittHinweiseZuweisen() {}
void MonitorHinweiseZuweisen() {}
void KennzahlHinweiseZuweisen() {}
void SchaltinfoHinweiseZuweisen() {}
