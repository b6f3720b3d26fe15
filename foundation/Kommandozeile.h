#pragma once
// The batch-mode state: what the command line asked for. The command-line parser sets these globals
// once, first thing in the main window's creation; until then they hold their initial values. The
// settings defaults, the device transfer, the start-up and the file commands read them.

#include <cstdint>
#include <string>

// Batch mode: no dialog is shown, failed device operations end with their negative code. Set by
// "WRITEKRB=YES", by "SETTIME:" and by a failed start.
extern bool Kommandozeilenbetrieb;
extern std::string KommandozeileVerbindung;    // connection file from NAME=
extern uint8_t KommandozeileKopplerId;          // bus-coupler id from COUPLER_ID= (0 = none)
extern uint8_t KommandozeileBusadresse;         // controller bus address from BUSADR= (0 = none)
extern bool KommandozeileLesen;                 // READ given
extern bool KommandozeileLaden;                 // a LOAD: section was given
extern std::string KommandozeileDatei;          // configuration file from FILE=, as a full path
extern bool KommandozeileSchreiben;             // WRITEKRB=YES given
extern std::string KommandozeileSeriennummer;   // SERNO= value, six digits
extern bool KommandozeileUhrzeit;               // SETTIME: given
extern double KommandozeileZeit;                // the time to set; 0 = the PC's time when the job runs
extern std::string KommandozeileErgebnisdatei;  // RESULTFILE: value
// Folder of the default file names, with a trailing "/"; the program folder unless DIRECTORY= of
// DEFAULT: names another.
extern std::string KommandozeileVerzeichnis;
extern uint8_t KommandozeileSprache;  // 0 German, 1 English, 2 not given

// Start-up of the unit: every global gets its initial value (the program folder is known only at run
// time, so this runs at program start rather than at load).
void KommandozeileInitialisieren();
