#pragma once
// The main window as the window tests of the editor pages start it: German, without stored
// settings, through the program block, the start pass stopped.

#include <memory>

#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Programmeinstellungen.h"
#include "registry.h"

namespace hauptfenster_test {

inline std::unique_ptr<TForm1> Starten() {
    TForm1::BeendenPauseMs = 0;
    platform::Registry reg;
    reg.DeleteKey(EinstellungenSchluessel);
    KommandozeileSetzen({"krbsw", "/LANGUAGE:GERMAN"});
    KommandozeileInitialisieren();
    KrbvarInitialisieren();
    Kommandozeilenbetrieb = false;
    auto f = ProgrammStarten();
    f->StartTimer->stop();
    return f;
}

}  // namespace hauptfenster_test
