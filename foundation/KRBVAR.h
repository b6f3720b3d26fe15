#pragma once
// The data the whole program shares.

#include "Konfiguration.h"

// The configuration record of the program.
extern TKonfiguration Konfiguration;
// The group being edited on the group page, kept outside the record.
extern TGruppe GruppenPuffer;

// Start-up of the shared data, run once before the main window exists.
void KrbvarInitialisieren();
