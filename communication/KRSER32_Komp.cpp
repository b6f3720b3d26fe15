/*
 * Turns a blocking read or write of device memory into one P-NET job that is reused for each
 * transfer. PnetSchreiben and PnetLesen differ only in the mode and in which buffer they pass to
 * Uebertragen, which checks the arguments, has AuftragVorbereiten fill in the job, runs it and
 * copies an answer out. Because the job is shared, it may be changed only after the queue has let
 * go of it.
 */
#include "KRSER32_Komp.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "stop_signals.h"
#include "swtools10.h"

namespace {

constexpr int16_t kDienstPnet = 16;
constexpr uint16_t kPrioritaet = 10;
// A read or write of no bytes, which the framings refuse as well.
constexpr int kKeineBytes = -33;
constexpr int kKeinPuffer = -9;

}  // namespace

TKRSER32::TKRSER32(const std::string& dateiname, TVerbindungsFehlerEreignis onError, TVerbindungsEreignis onConnect,
                   TVerbindungsEreignis onDisconnect)
    : TVerbindung(dateiname, std::move(onError), std::move(onConnect), std::move(onDisconnect)),
      auftrag_(std::make_unique<TAuftrag_Pnet>(kDienstPnet)) {}

// The body runs before the TVerbindung part is destroyed, so the job is released while the
// connection still exists.
TKRSER32::~TKRSER32() { AuftragFreigeben(auftrag_); }

bool TKRSER32::AuftragVorbereiten(uint8_t knoten, uint16_t swNr, uint16_t offset, uint8_t modus,
                                  uint8_t wiederholungen) {
    // A call that gave up may have left the job listed until the queue's next sweep.
    const auto frist = std::chrono::steady_clock::now() + kFreigabeWartezeit;
    while (IstEingereiht(*auftrag_)) {
        // Giving up leaves the job's fields untouched, since the queue may still be using them;
        // Uebertragen then reports kAuftragKeineAntwort.
        if (std::chrono::steady_clock::now() >= frist || stop_signals::ReleaseTimeOver()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auftrag_->KnotenSetzen(knoten);
    auftrag_->SWNrSetzen(swNr);
    auftrag_->OffsetSetzen(offset);
    auftrag_->Modus = modus;
    auftrag_->PrioritaetSetzen(kPrioritaet);
    auftrag_->WiederholungenSetzen(wiederholungen);
    return true;
}

int TKRSER32::Uebertragen(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t anzahl, uint8_t modus,
                          const uint8_t* quelle, uint8_t* ziel, uint8_t wiederholungen, int pause) {
    int ergebnis;
    // The checks run in this order, so zero bytes without a buffer gives -33, not -9.
    if (anzahl == 0) {
        ergebnis = kKeineBytes;
    } else if (!quelle && !ziel) {
        ergebnis = kKeinPuffer;
    } else if (!AuftragVorbereiten(knoten, swNr, offset, modus, wiederholungen)) {
        ergebnis = kAuftragKeineAntwort;
    } else if (quelle) {
        auftrag_->DatenSetzen(0, 0, TDaten(quelle, quelle + anzahl), anzahl);
        ergebnis = AuftragAusfuehren(*auftrag_);
    } else {
        auftrag_->AnzahlSetzen(anzahl);
        // Bytes of an earlier write must not pass for an answer.
        auftrag_->LaengeSetzen(0);
        ergebnis = AuftragAusfuehren(*auftrag_);
        if (ergebnis == 0) {
            TDaten daten;
            auftrag_->DatenHolen(0, 0, daten, anzahl);
            // A result of 0 does not prove a full answer: with 4 bytes asked for and 3 received,
            // ziel stays as it was.
            if (daten.size() < anzahl) ergebnis = kLeseantwortOhneDaten;
            else std::copy(daten.begin(), daten.begin() + anzahl, ziel);
        }
    }
    // Reached on each path, so refused calls wait as well.
    if (pause > 0) WartenBlockierend(static_cast<uint32_t>(pause));
    return ergebnis;
}

int TKRSER32::PnetSchreiben(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t anzahl, const uint8_t* puffer,
                            uint8_t wiederholungen, int pause) {
    return Uebertragen(knoten, swNr, offset, anzahl, 1, puffer, nullptr, wiederholungen, pause);
}

int TKRSER32::PnetLesen(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t anzahl, uint8_t* puffer,
                        uint8_t wiederholungen, int pause) {
    return Uebertragen(knoten, swNr, offset, anzahl, 0, nullptr, puffer, wiederholungen, pause);
}
