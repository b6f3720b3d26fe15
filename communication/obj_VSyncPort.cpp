/*
 * Sends one request at a time and collects its answer in pieces whose length the protocol sets
 * beforehand. Senden hands over the first part, CANWRITE the rest; CANREAD fills the buffer up to
 * the set length and then raises the data event. Belegt refuses a second request until the output
 * is through, a piece is complete or the state is cleared. The mutex zustand_ is not re-entrant,
 * so events and OnERROR run after it is released.
 */
#include "obj_VSyncPort.h"

TVSyncPort::TVSyncPort() { Vctl(kVctlModus, 0); }

TVSyncPort::~TVSyncPort() { Stilllegen(); }

// Starts a new piece: bytes of an unfinished one are lost. With n = 0 no answer is expected, and
// input that arrives is discarded.
void TVSyncPort::AntwortLaengeSetzen(uint16_t n) {
    std::lock_guard lock(zustand_);
    antwortLaenge_ = n;
    empfangspuffer_.assign(n, 0);
    empfangen_ = 0;
}

// The answer length goes to 0 as well, so AntwortLaengeSetzen must be called again before further
// input is collected.
void TVSyncPort::ZustandLoeschen() {
    senden_.Restlaenge = 0;
    senden_.Sendeposition = 0;
    empfangen_ = 0;
    antwortLaenge_ = 0;
    Belegt = false;
}

void TVSyncPort::Zuruecksetzen() {
    std::lock_guard lock(zustand_);
    Vctl(kVctlEingabeVerwerfen, 0);
    ZustandLoeschen();
}

void TVSyncPort::SendezustandLoeschen() {
    std::lock_guard lock(zustand_);
    senden_.Restlaenge = 0;
    senden_.Sendeposition = 0;
    Belegt = false;
}

int TVSyncPort::Senden(const TDaten& anfrage, bool eingabeVerwerfen) {
    if (Belegt) {
        Melden(-21000);
        return -21000;
    }
    if (!Verbunden) {
        Melden(-100);
        return -100;
    }
    int ergebnis;
    {
        std::lock_guard lock(zustand_);
        // An unsent rest can outlast Belegt, because a complete answer clears Belegt alone. The
        // request is then refused without a report.
        if (senden_.Restlaenge > 0) return -21000;
        Belegt = true;
        Vctl(kVctlAusgabeVerwerfen, 0);
        if (eingabeVerwerfen) Vctl(kVctlEingabeVerwerfen, 0);
        senden_.Uebernehmen(anfrage);
        ergebnis = senden_.NaechsterBlock(*this);
    }
    // Must stay outside the block above: OnERROR calls Zuruecksetzen, which locks zustand_ again
    // and would deadlock. The caller still gets 0.
    if (ergebnis < 0) OnERROR();
    return 0;
}

bool TVSyncPort::Auflegen() {
    AuflegeTimer.Start();
    // Set before the library is asked, since DISCONNECT may arrive before Vctl returns.
    ImAufbau = false;
    ImAbbau = true;
    return Vctl(kVctlAuflegen, 0) == 0;
}

void TVSyncPort::OnCONNECT() {
    OeffnungsTimer.Stop();
    Vctl(kVctlModus, 0);
    Vctl(kVctlPause, 200);
    Zuruecksetzen();
}

void TVSyncPort::OnCANWRITE() {
    ImAufbau = false;
    if (!Verbunden.exchange(true) && VerbundenEreignis) VerbundenEreignis();
    int ergebnis = 0;
    {
        std::lock_guard lock(zustand_);
        // The CANWRITE that sends the last part leaves Belegt set; only a later one that finds
        // nothing left clears it.
        if (senden_.Restlaenge > 0) ergebnis = senden_.NaechsterBlock(*this);
        else Belegt = false;
    }
    if (ergebnis < 0 && FehlerEreignis) OnERROR();
}

void TVSyncPort::OnCANREAD() {
    bool fertig = false;
    TDaten stueck;
    {
        std::lock_guard lock(zustand_);
        const auto verwerfen = [&] {
            Vctl(kVctlEingabeVerwerfen, 0);
            ZustandLoeschen();
        };
        // Input nobody asked for: one byte is read, the rest is discarded and the whole state is
        // cleared.
        if (antwortLaenge_ == 0) {
            Vread(lesepuffer_.data(), 1);
            verwerfen();
        } else if (empfangspuffer_.size() < antwortLaenge_) {
            Vread(lesepuffer_.data(), 65535);
            verwerfen();
        } else {
            // Reading no more than is missing keeps bytes of the next piece in the library. With a
            // length of 10 and 4 received, 6 are requested; if 2 come, the count is 6 and the next
            // read asks for 4.
            const int fehlend = antwortLaenge_ - empfangen_;
            const int gelesen = Vread(lesepuffer_.data(), fehlend);
            if (gelesen <= 0 || gelesen > fehlend) {
                verwerfen();
            } else {
                std::copy_n(lesepuffer_.begin(), gelesen, empfangspuffer_.begin() + empfangen_);
                empfangen_ += gelesen;
                if (empfangen_ == antwortLaenge_) {
                    // Only the count restarts. The length stays, so a following piece of the same
                    // size needs no new call.
                    empfangen_ = 0;
                    Belegt = false;
                    stueck = empfangspuffer_;
                    fertig = true;
                }
            }
        }
    }
    // The handler gets a copy and runs without the lock, so it can set the next length or send
    // from here.
    if (fertig && DatenEreignis) DatenEreignis(stueck);
}

void TVSyncPort::OnDISCONNECT() {
    AuflegeTimer.Stop();
    if (Verbunden) Vclose();
    if (GetrenntEreignis) GetrenntEreignis();
    ImAufbau = false;
    ImAbbau = false;
    Verbunden = false;
}

void TVSyncPort::OnERROR() {
    if (ImFehler.exchange(true)) return;
    OeffnungsTimer.Stop();
    AuflegeTimer.Stop();
    Zuruecksetzen();
    std::string text;
    const int code = Verror(text);
    // During a hang-up an aborted connection counts as its normal end too, and is not reported as
    // an error.
    if (ImAbbau && (code == kVFehlerKeineVerbindung || code == kVFehlerAbgebrochen)) OnDISCONNECT();
    else Melden(code);
    if (ImAufbau && code == kVFehlerAufbau) Vclose();
    ImAufbau = false;
    if (code == kVFehlerAbgebrochen || code == kVFehlerBeendet || code == kVFehlerKeineVerbindung) {
        if (Verbunden) Vclose();
        Verbunden = false;
    }
    ImFehler = false;
}

void TVSyncPort::AuflegeTimerTimer() {
    Vctl(kVctlAuflegen, 0);
    AuflegeTimer.Stop();
    Melden(-8);
    ImAufbau = false;
    Verbunden = false;
    // The handle goes too, so that the port can be opened again.
    if (Handle >= 0) Vclose();
}

int32_t TVSyncPort::Restlaenge() const {
    std::lock_guard lock(zustand_);
    return senden_.Restlaenge;
}

int32_t TVSyncPort::Sendeposition() const {
    std::lock_guard lock(zustand_);
    return senden_.Sendeposition;
}

int32_t TVSyncPort::Empfangen() const {
    std::lock_guard lock(zustand_);
    return empfangen_;
}

uint16_t TVSyncPort::AntwortLaenge() const {
    std::lock_guard lock(zustand_);
    return antwortLaenge_;
}
