/*
 * Holds the global state of the batch mode and puts it back to its initial values in one call. The
 * load-time initialisers and the reset routine agree on the values, except for the default folder,
 * which is empty until the routine has run.
 */
#include "Kommandozeile.h"

#include "program_folder.h"
#include "swtools10.h"

bool Kommandozeilenbetrieb = false;
std::string KommandozeileVerbindung;
uint8_t KommandozeileKopplerId = 0;
uint8_t KommandozeileBusadresse = 0;
bool KommandozeileLesen = false;
bool KommandozeileLaden = false;
std::string KommandozeileDatei;
bool KommandozeileSchreiben = false;
std::string KommandozeileSeriennummer;
bool KommandozeileUhrzeit = false;
double KommandozeileZeit = 0;
std::string KommandozeileErgebnisdatei;
std::string KommandozeileVerzeichnis;
// Starts at 2 rather than 0, because 0 is already a valid language.
uint8_t KommandozeileSprache = 2;

void KommandozeileInitialisieren() {
    Kommandozeilenbetrieb = false;
    KommandozeileVerbindung.clear();
    KommandozeileKopplerId = 0;
    KommandozeileBusadresse = 0;
    KommandozeileLesen = false;
    KommandozeileLaden = false;
    KommandozeileDatei.clear();
    KommandozeileSchreiben = false;
    KommandozeileSeriennummer.clear();
    KommandozeileUhrzeit = false;
    KommandozeileZeit = 0;
    KommandozeileErgebnisdatei.clear();
    KommandozeileVerzeichnis = PfadMitTrenner(platform::ProgramFolder());
    KommandozeileSprache = 2;
}
