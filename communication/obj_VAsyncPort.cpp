/*
 * Runs one connection of the block port on the library's events. Opening starts a timer that
 * CONNECT or an error stops; the first CANWRITE marks the port connected, and CANWRITE also pushes
 * on whatever is left of the current block. Input goes to the data event in the size it was read.
 * ImAufbau and ImAbbau decide how an error code is treated.
 */
#include "obj_VAsyncPort.h"

TVAsyncPort::~TVAsyncPort() { Stilllegen(); }

int TVAsyncPort::Oeffnen(const std::string& text) {
    OeffnungsTimer.Start();
    if (Handle >= 0) Vclose();
    return Aufbauen(text);
}

// Returns 0 even when handing over the first part fails: that failure goes through OnERROR, which
// can take Sperre again because the lock is re-entrant.
int TVAsyncPort::Senden(const TDaten& block) {
    std::lock_guard lock(Sperre);
    if (!Verbunden) {
        Melden(-100);
        return -100;
    }
    senden_.Uebernehmen(block);
    if (senden_.NaechsterBlock(*this) < 0) OnERROR();
    return 0;
}

bool TVAsyncPort::Auflegen() {
    std::lock_guard lock(Sperre);
    AuflegeTimer.Start();
    Vctl(kVctlAusgabeVerwerfen, 0);
    Vctl(kVctlEingabeVerwerfen, 0);
    const int ergebnis = Vctl(kVctlAuflegen, 0);
    ImAufbau = false;
    ImAbbau = true;
    return ergebnis == kVFehlerKeineVerbindung;
}

void TVAsyncPort::SendezustandLoeschen() {
    std::lock_guard lock(Sperre);
    senden_.Restlaenge = 0;
    senden_.Sendeposition = 0;
}

void TVAsyncPort::OnCONNECT() {
    OeffnungsTimer.Stop();
    std::lock_guard lock(Sperre);
    Vctl(kVctlModus, 1);
    Vctl(kVctlEingabeVerwerfen, 0);
    Vctl(kVctlAusgabeVerwerfen, 0);
}

void TVAsyncPort::OnCANWRITE() {
    std::lock_guard lock(Sperre);
    ImAufbau = false;
    // The exchange raises the event only on the change from not connected to connected, however
    // often CANWRITE comes.
    if (!Verbunden.exchange(true) && VerbundenEreignis) VerbundenEreignis();
    if (senden_.Restlaenge > 0 && senden_.NaechsterBlock(*this) < 0 && FehlerEreignis) OnERROR();
}

void TVAsyncPort::OnCANREAD() {
    std::lock_guard lock(Sperre);
    const int gelesen = Vread(lesepuffer_.data(), 65535);
    // A read without data also drops the unsent rest of the current block, and no data event is
    // raised.
    if (gelesen <= 0) {
        SendezustandLoeschen();
        return;
    }
    empfangspuffer_.assign(lesepuffer_.begin(), lesepuffer_.begin() + gelesen);
    if (DatenEreignis) DatenEreignis(empfangspuffer_);
}

void TVAsyncPort::OnDISCONNECT() {
    std::lock_guard lock(Sperre);
    AuflegeTimer.Stop();
    Vclose();
    if (GetrenntEreignis) GetrenntEreignis();
    ImAufbau = false;
    ImAbbau = false;
    Verbunden = false;
}

void TVAsyncPort::OnERROR() {
    // One error handling at a time, claimed before the lock: a send that fails on the worker thread
    // closes the port while holding the lock, and closing waits for a callback the library thread may
    // be running for the same failure; that callback must not wait for the lock in turn.
    if (ImFehler.exchange(true)) return;
    std::lock_guard lock(Sperre);
    OeffnungsTimer.Stop();
    AuflegeTimer.Stop();
    std::string text;
    const int code = Verror(text);
    // During a hang-up a missing connection is the expected end, so it takes the disconnect path
    // instead of being reported.
    if (ImAbbau && code == kVFehlerKeineVerbindung) OnDISCONNECT();
    else Melden(code);
    if (ImAufbau && code == kVFehlerAufbau) Vclose();
    ImAufbau = false;
    // These codes end the connection; after other codes an established connection is kept.
    if (code == kVFehlerAbgebrochen || code == kVFehlerBeendet || code == kVFehlerKeineVerbindung) {
        Vclose();
        Verbunden = false;
    }
    ImFehler = false;
}

// Runs when a hang-up was not finished in time: the port closes itself and reports -8.
void TVAsyncPort::AuflegeTimerTimer() {
    Vctl(kVctlAuflegeZeit, 0);
    Vclose();
    AuflegeTimer.Stop();
    Melden(-8);
    ImAufbau = false;
    ImAbbau = false;
    Verbunden = false;
}

int32_t TVAsyncPort::Restlaenge() const {
    std::lock_guard lock(Sperre);
    return senden_.Restlaenge;
}

int32_t TVAsyncPort::Sendeposition() const {
    std::lock_guard lock(Sperre);
    return senden_.Sendeposition;
}
