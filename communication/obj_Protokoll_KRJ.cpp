/*
 * Builds the fixed-size P-NET frames and the raw command frames for a KRJ master, evaluates the
 * answers and moves the jobs along. An answer starts with an acknowledgement, which either ends
 * the job or makes the reader ask for the answer frame. TProtokoll_Krj chooses reader and frame by
 * the job's type and gives both to Rahmensenden; results come back through Uebernehmen, which ends
 * the job, repeats a busy piece or passes the data on. The job's length, geschrieben_ and belegt_
 * carry the progress from one piece to the next.
 */
#include "obj_Protokoll_KRJ.h"

#include <bit>

namespace krj {

namespace {
void WortLE(std::vector<uint8_t>& f, size_t pos, uint16_t wert) {
    f[pos] = static_cast<uint8_t>(wert & 0xFF);
    f[pos + 1] = static_cast<uint8_t>(wert >> 8);
}

// ziel needs room for six bytes. The bytes 01 03 have the sum 4 and three one bits, which gives 04
// 00 00 00 03 00; of the bit count the low 16 bits are sent.
void PruefungSchreiben(uint8_t* ziel, const Pruefung& pr) {
    for (int i = 0; i < 4; ++i) ziel[i] = static_cast<uint8_t>(pr.summe >> (8 * i));
    ziel[4] = static_cast<uint8_t>(pr.bits & 0xFF);
    ziel[5] = static_cast<uint8_t>((pr.bits >> 8) & 0xFF);
}

// Fields sit at fixed positions, so laenge must be at least 35 and fit the length byte. Bytes 3 to
// 26, 29 and 30 keep the 0 they are created with.
std::vector<uint8_t> PnetRahmen(size_t laenge, uint8_t befehl, uint8_t knoten, uint16_t swNr, uint16_t offset,
                                uint16_t n) {
    std::vector<uint8_t> f(laenge, 0);
    f[0] = static_cast<uint8_t>(laenge);
    f[1] = befehl;
    f[2] = knoten;
    WortLE(f, 27, swNr);
    WortLE(f, 31, offset);
    WortLE(f, 33, n);
    return f;
}

// Overwrites the last six bytes of a frame that already has its final size, whereas
// PruefungAnhaengen lengthens it. Has to come after the last field is set, or the check no longer
// matches.
void PruefungEinsetzen(std::vector<uint8_t>& f) {
    PruefungSchreiben(f.data() + f.size() - kPruefLaenge, PruefsummeBilden(f.data(), f.size() - kPruefLaenge));
}
}  // namespace

Pruefung PruefsummeBilden(const uint8_t* p, size_t n) {
    Pruefung pr;
    for (size_t i = 0; i < n; ++i) {
        pr.summe += p[i];
        pr.bits += static_cast<uint32_t>(std::popcount(p[i]));
    }
    return pr;
}

void PruefungAnhaengen(std::vector<uint8_t>& frame) {
    const Pruefung pr = PruefsummeBilden(frame.data(), frame.size());
    frame.resize(frame.size() + kPruefLaenge);
    PruefungSchreiben(frame.data() + frame.size() - kPruefLaenge, pr);
}

bool PruefungStimmt(const uint8_t* p, size_t laenge) {
    // Without this test the subtraction below would wrap around for a short delivery.
    if (laenge < kPruefLaenge) return false;
    uint8_t erwartet[kPruefLaenge];
    PruefungSchreiben(erwartet, PruefsummeBilden(p, laenge - kPruefLaenge));
    for (size_t i = 0; i < kPruefLaenge; ++i)
        if (erwartet[i] != p[laenge - kPruefLaenge + i]) return false;
    return true;
}

std::vector<uint8_t> Leseanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t n) {
    std::vector<uint8_t> f = PnetRahmen(kLeseLaenge, 0x20, knoten, swNr, offset, n);
    PruefungEinsetzen(f);
    return f;
}

std::vector<uint8_t> Schreibanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, const uint8_t* daten,
                                        uint16_t n) {
    std::vector<uint8_t> f = PnetRahmen(kSchreibLaenge, 0x21, knoten, swNr, offset, n);
    // The data area runs from byte 35 to 90, which is 56 bytes; the second limit keeps the check
    // from byte 91 on untouched. A shorter piece leaves zeros behind it.
    for (uint16_t i = 0; i < n && 35 + i < 91; ++i) f[35 + i] = daten[i];
    PruefungEinsetzen(f);
    return f;
}

std::vector<uint8_t> Befehlsrahmen(uint8_t befehl, const uint8_t* nutzdaten, uint16_t nutzlaenge) {
    // The length byte counts the whole frame: itself, the command and six check bytes make 8. A
    // payload of 247 bytes reaches 255, the most it can hold.
    std::vector<uint8_t> f{static_cast<uint8_t>(nutzlaenge + 8), befehl};
    f.insert(f.end(), nutzdaten, nutzdaten + nutzlaenge);
    PruefungAnhaengen(f);
    return f;
}

int32_t QuittungAuswerten(const uint8_t* p, size_t laenge) {
    if (laenge != kQuittungLaenge) return -30;
    // Tested before the check, so a refusal is reported as such even when the check is wrong. An
    // error byte of 0x02 gives -131072; 0x04 lies outside the mask and gives -30.
    if (p[3] != 0) {
        const int32_t bits = p[3] & kFehlerbitMaske;
        return bits != 0 ? -bits * 65536 : -30;
    }
    if (!PruefungStimmt(p, kQuittungLaenge)) return -3;
    return 0;
}

PnetAntwort PnetAntwortAuswerten(const uint8_t* p, size_t laenge) {
    PnetAntwort a;
    if (laenge != kAntwortLaenge) {
        a.fehler = -30;
        return a;
    }
    if (!PruefungStimmt(p, kAntwortLaenge)) {
        a.fehler = -3;
        return a;
    }
    // Read after the check has passed. A device error in byte 61 leaves fehler at 0, so the caller
    // gets it as a status and can tell busy from failure.
    a.status = p[61];
    a.ok = p[61] == 0 && p[62] == 0;
    // A status in byte 62 alone cannot be expressed as a device error number.
    if (!a.ok && p[61] == 0) a.fehler = -30;
    return a;
}

// Header and rest arrive in separate deliveries, but the check covers both, so they are joined
// again before it is tested.
bool BefehlsantwortStimmt(const uint8_t* kopf, const uint8_t* rest, size_t restLaenge) {
    if (restLaenge < kPruefLaenge) return false;
    std::vector<uint8_t> ganz(kopf, kopf + 3);
    ganz.insert(ganz.end(), rest, rest + restLaenge);
    return PruefungStimmt(ganz.data(), ganz.size());
}

// Reads and writes wait for the same lengths; lesen decides whether data is taken from the answer,
// and n how much.
void PnetLeser::Beginnen(bool lesen, uint8_t n) {
    lesen_ = lesen;
    n_ = n;
    stufe_ = 0;
    naechste_ = kQuittungLaenge;
    status_ = 0;
    fehler_ = 0;
    daten_.clear();
    rahmen_.clear();
}

framing::Antwortart PnetLeser::Liefern(const uint8_t* p, size_t laenge) {
    using framing::Antwortart;
    if (stufe_ == 0) {
        // A refused acknowledgement leaves stage and expected length as they are, so the reader
        // still stands at the acknowledgement.
        fehler_ = QuittungAuswerten(p, laenge);
        if (fehler_ != 0) return Antwortart::Fehler;
        stufe_ = kAntwortLaenge;
        naechste_ = kAntwortLaenge;
        return Antwortart::Weiter;
    }
    // Back to the start before the evaluation, so success and failure alike leave the reader
    // waiting for an acknowledgement.
    stufe_ = 0;
    naechste_ = kQuittungLaenge;
    const PnetAntwort a = PnetAntwortAuswerten(p, laenge);
    if (a.fehler != 0) {
        fehler_ = a.fehler;
        return Antwortart::Fehler;
    }
    // When ok is false here, byte 61 is not 0: the case of byte 62 alone has already left as an
    // error.
    status_ = a.ok ? 0 : a.status;
    rahmen_.assign(p, p + laenge);
    daten_.clear();
    // 56 data bytes fill bytes 3 to 58 and so end before the status at byte 61.
    if (a.ok && lesen_) daten_.assign(p + kAntwortDatenBeginn, p + kAntwortDatenBeginn + n_);
    return Antwortart::Fertig;
}

// The second parameter goes unused because the answer's header announces its own length.
void Befehlsleser::Beginnen(bool antwortErwartet, uint8_t) {
    antwortErwartet_ = antwortErwartet;
    stufe_ = 1;
    naechste_ = kQuittungLaenge;
    laenge_ = 0;
    fehler_ = 0;
    daten_.clear();
}

framing::Antwortart Befehlsleser::Liefern(const uint8_t* p, size_t laenge) {
    using framing::Antwortart;
    switch (stufe_) {
    case 1:
        fehler_ = QuittungAuswerten(p, laenge);
        if (fehler_ != 0) return Antwortart::Fehler;
        // A command without an answer is done once it is acknowledged.
        if (!antwortErwartet_) return Antwortart::Fertig;
        stufe_ = 2;
        naechste_ = 3;
        return Antwortart::Weiter;
    case 2:
        // The announced length includes the header, so 9 is header plus check with no payload.
        // Anything smaller would leave no room for the check, and below 3 the subtraction further
        // down would wrap.
        if (laenge < 3 || BefehlsantwortLaenge(p) < kMinBefehlsantwort) {
            stufe_ = 1;
            naechste_ = kQuittungLaenge;
            fehler_ = -30;
            return Antwortart::Fehler;
        }
        // Kept because the check at the end also covers these three bytes.
        std::copy(p, p + 3, kopf_);
        laenge_ = BefehlsantwortLaenge(p);
        stufe_ = 3;
        // An announced 20 leaves 17 to read: 11 of payload and 6 of check.
        naechste_ = laenge_ - 3u;
        return Antwortart::Weiter;
    default: {
        stufe_ = 1;
        naechste_ = kQuittungLaenge;
        const bool stimmt = BefehlsantwortStimmt(kopf_, p, laenge);
        const size_t nutz = laenge >= kPruefLaenge ? laenge - kPruefLaenge : 0;
        // The payload is kept even when the check fails, with the six check bytes cut off.
        daten_.assign(p, p + nutz);
        return stimmt ? Antwortart::Fertig : Antwortart::Pruefsummenfehler;
    }
    }
}

}  // namespace krj

#include <cmath>

#include "obj_Auftrag_KRJ.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_VSyncPort.h"

TProtokoll_Krj::TProtokoll_Krj(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TPnetStueckProtokoll(std::move(onError), std::move(onConnect), std::move(onDisconnect)) {}

// Holds zustand_ throughout, so job and counters do not change under it. Bereit is withdrawn
// before the frame leaves, which keeps a second call from sending in between.
bool TProtokoll_Krj::Senden() {
    std::lock_guard lock(zustand_);
    if (!TKrKom::Senden()) return false;
    // A job that goes on from a frame held back keeps its count of busy answers.
    if (!FortsetzungVorgemerkt()) belegt_ = 0;
    if (!Bereit) return false;
    if (auto* krjJob = dynamic_cast<TAuftrag_KRJ*>(auftrag_)) {
        BereitSetzen(false);
        Fortsetzen();
        // Sent, as far as the job goes, unless the frame was held back or the job ended at a stop.
        const int r = KRJAuftragSenden(*krjJob);
        return r != kZurueckgestellt && r != kAuftragAbgebrochen;
    }
    auto* job = dynamic_cast<TAuftrag_Pnet*>(auftrag_);
    if (!job) return false;
    BereitSetzen(false);
    // Set once for the whole job, not per piece: 100 bytes add 500 ms to the answer time-out.
    ZeitlimitSetzen(*job, job->Anzahl * 5u + AnswerTimeout(), true);
    return PnetSenden(*job, 0);
}

// The bytes already in the job decide where the next piece starts: with 56 received it is read
// from Offset + 56. A repeat after a busy answer therefore asks for the same piece, as nothing was
// added.
int TProtokoll_Krj::LeseanforderungSenden(TAuftrag_Pnet& job) {
    const auto bisher = static_cast<uint32_t>(job.Laenge());
    stueck_ = framing::Stuecklaenge(job.Anzahl, bisher);
    return Rahmensenden(
        job, krj::Leseanforderung(job.KnotenLesen(), job.SWNr, static_cast<uint16_t>(job.Offset + bisher), stueck_),
        pnetLeser_, true, static_cast<uint8_t>(stueck_));
}

int TProtokoll_Krj::SchreibanforderungSenden(TAuftrag_Pnet& job) {
    // geschrieben_ is not moved here, so calling this again sends the same bytes.
    stueck_ = framing::Stuecklaenge(static_cast<uint32_t>(job.Laenge()), geschrieben_);
    TDaten stueck;
    job.DatenHolen(geschrieben_, 0, stueck, stueck_);
    return Rahmensenden(job,
                        krj::Schreibanforderung(job.KnotenLesen(), job.SWNr,
                                                static_cast<uint16_t>(job.Offset + geschrieben_), stueck.data(),
                                                stueck_),
                        pnetLeser_, false, static_cast<uint8_t>(stueck_));
}

int TProtokoll_Krj::KRJAuftragSenden(TAuftrag_KRJ& job) {
    TDaten nutz;
    if (job.Nutzlaenge > 0) job.DatenHolen(0, 0, nutz, job.Nutzlaenge);
    // Fewer bytes in Daten than Nutzlaenge: only what is there is sent, announced as such.
    const auto n = static_cast<uint16_t>(nutz.size());
    // AntwortErwartet becomes the reader's choice between ending at the acknowledgement and
    // waiting for an answer frame.
    return Rahmensenden(job, krj::Befehlsrahmen(job.Befehl, nutz.data(), n), befehlsleser_, job.AntwortErwartet != 0,
                        0);
}

void TProtokoll_Krj::Zwischenstand(TAuftrag& job, const framing::Stueckleser& leser) {
    // P-NET answers have a fixed length and keep the limit set in Senden.
    if (&leser != &befehlsleser_) return;
    // The answer frame's header announced its length: a long answer may take longer than the time-out.
    const uint16_t L = befehlsleser_.AngekuendigteLaenge();
    if (L == 0) return;
    // A frame of 1000 bytes is given 1500 ms, unless the normal time-out is already that long.
    const auto grenze = static_cast<uint32_t>(std::lround(L * 1.5));
    if (AnswerTimeout() < grenze) ZeitlimitSetzen(job, grenze, false);
}

void TProtokoll_Krj::Uebernehmen(TAuftrag& auftrag, const framing::Antwort& antwort) {
    using framing::Antwortart;
    // Comes first for both job types: the reader's error code is already the job state.
    if (antwort.art == Antwortart::Fehler) {
        Beenden(auftrag, antwort.fehlercode);
        return;
    }
    if (auto* krjJob = dynamic_cast<TAuftrag_KRJ*>(&auftrag)) {
        if (krjJob->AntwortErwartet) {
            // Emptied first so that the job holds nothing but this answer. Payload with a wrong
            // check is stored too, and the job's state tells it apart.
            krjJob->LaengeSetzen(0);
            if (!antwort.daten.empty())
                krjJob->DatenSetzen(0, 0, antwort.daten, static_cast<int>(antwort.daten.size()));
            krjJob->AnzahlSetzen(static_cast<uint16_t>(antwort.daten.size()));
        }
        Beenden(*krjJob, antwort.art == Antwortart::Fertig ? kAuftragFertig : kAuftragPruefsummenfehler);
        return;
    }
    auto* job = dynamic_cast<TAuftrag_Pnet*>(&auftrag);
    if (!job) return;
    if (antwort.art != Antwortart::Fertig) {
        Beenden(*job, antwort.art == Antwortart::Pruefsummenfehler ? kAuftragPruefsummenfehler : kAuftragFalscheAntwort);
        return;
    }
    // belegt_ counts over the whole job, not per piece. After four repeats the next busy answer
    // falls through and is handed on as an ordinary device status.
    if (antwort.status == krj::kBelegt && belegt_ < krj::kMaxBelegt) {
        ++belegt_;
        if (job->Modus == 0) {
            LeseanforderungSenden(*job);
        } else {
            BelegtWachen(*job);
            SchreibanforderungSenden(*job);
        }
        return;
    }
    AntwortUebernehmen(*job, antwort.status, antwort.daten, antwort.kennung);
}
