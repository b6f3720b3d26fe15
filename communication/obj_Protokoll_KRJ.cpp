#include "obj_Protokoll_KRJ.h"

#include <bit>

namespace krj {

namespace {
void WortLE(std::vector<uint8_t>& f, size_t pos, uint16_t wert) {
    f[pos] = static_cast<uint8_t>(wert & 0xFF);
    f[pos + 1] = static_cast<uint8_t>(wert >> 8);
}

void PruefungSchreiben(uint8_t* ziel, const Pruefung& pr) {
    for (int i = 0; i < 4; ++i) ziel[i] = static_cast<uint8_t>(pr.summe >> (8 * i));
    ziel[4] = static_cast<uint8_t>(pr.bits & 0xFF);
    ziel[5] = static_cast<uint8_t>((pr.bits >> 8) & 0xFF);
}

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
    for (uint16_t i = 0; i < n && 35 + i < 91; ++i) f[35 + i] = daten[i];
    PruefungEinsetzen(f);
    return f;
}

std::vector<uint8_t> Befehlsrahmen(uint8_t befehl, const uint8_t* nutzdaten, uint16_t nutzlaenge) {
    std::vector<uint8_t> f{static_cast<uint8_t>(nutzlaenge + 8), befehl};
    f.insert(f.end(), nutzdaten, nutzdaten + nutzlaenge);
    PruefungAnhaengen(f);
    return f;
}

int32_t QuittungAuswerten(const uint8_t* p, size_t laenge) {
    if (laenge != kQuittungLaenge) return -30;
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
    a.status = p[61];
    a.ok = p[61] == 0 && p[62] == 0;
    // A status in byte 62 alone cannot be expressed as a device error number.
    if (!a.ok && p[61] == 0) a.fehler = -30;
    return a;
}

bool BefehlsantwortStimmt(const uint8_t* kopf, const uint8_t* rest, size_t restLaenge) {
    if (restLaenge < kPruefLaenge) return false;
    std::vector<uint8_t> ganz(kopf, kopf + 3);
    ganz.insert(ganz.end(), rest, rest + restLaenge);
    return PruefungStimmt(ganz.data(), ganz.size());
}

}  // namespace krj

#include <cmath>

#include "obj_Auftrag_KRJ.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_VSyncPort.h"

TProtokoll_Krj::TProtokoll_Krj(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TPnetStueckProtokoll(std::move(onError), std::move(onConnect), std::move(onDisconnect)) {}

void TProtokoll_Krj::Zuruecksetzen() {
    // Without the lock, so that a late answer arriving meanwhile is delivered and dropped.
    NachzueglerAbwarten(true);
    std::lock_guard lock(zustand_);
    pnetStufe_ = 0;
    PortZuruecksetzen();
}

bool TProtokoll_Krj::Senden() {
    std::lock_guard lock(zustand_);
    if (!TKrKom::Senden()) return false;
    belegt_ = 0;
    if (!Bereit) return false;
    if (auto* krjJob = dynamic_cast<TAuftrag_KRJ*>(auftrag_)) {
        BereitSetzen(false);
        KRJAuftragSenden(*krjJob);
        return true;
    }
    auto* job = dynamic_cast<TAuftrag_Pnet*>(auftrag_);
    if (!job) return false;
    BereitSetzen(false);
    ZeitlimitSetzen(*job, job->Anzahl * 5u + AnswerTimeout(), true);
    if (job->Modus == 1) {
        if (job->Laenge() == 0) {
            Beenden(*job, kAuftragNullBytes);
            return false;
        }
        geschrieben_ = 0;
        return SchreibanforderungSenden(*job) == 0;
    }
    if (job->Modus != 0) return false;
    job->LaengeSetzen(0);
    if (job->Anzahl == 0) {
        // Nothing goes out, so the protocol is ready again at once.
        Beenden(*job, kAuftragNullBytes);
        return false;
    }
    return LeseanforderungSenden(*job) == 0;
}

int TProtokoll_Krj::LeseanforderungSenden(TAuftrag_Pnet& job) {
    const auto bisher = static_cast<uint32_t>(job.Laenge());
    stueck_ = framing::Stuecklaenge(job.Anzahl, bisher);
    pnetStufe_ = 0;
    return Rahmensenden(
        krj::Leseanforderung(job.KnotenLesen(), job.SWNr, static_cast<uint16_t>(job.Offset + bisher), stueck_),
        krj::kQuittungLaenge);
}

int TProtokoll_Krj::SchreibanforderungSenden(TAuftrag_Pnet& job) {
    stueck_ = framing::Stuecklaenge(static_cast<uint32_t>(job.Laenge()), geschrieben_);
    TDaten stueck;
    job.DatenHolen(geschrieben_, 0, stueck, stueck_);
    pnetStufe_ = 0;
    return Rahmensenden(krj::Schreibanforderung(job.KnotenLesen(), job.SWNr,
                                                static_cast<uint16_t>(job.Offset + geschrieben_), stueck.data(),
                                                stueck_),
                        krj::kQuittungLaenge);
}

int TProtokoll_Krj::KRJAuftragSenden(TAuftrag_KRJ& job) {
    TDaten nutz;
    if (job.Nutzlaenge > 0) job.DatenHolen(0, 0, nutz, job.Nutzlaenge);
    // Fewer bytes in Daten than Nutzlaenge: only what is there is sent, announced as such.
    const auto n = static_cast<uint16_t>(nutz.size());
    pnetStufe_ = 0;
    krjStufe_ = 1;
    return Rahmensenden(krj::Befehlsrahmen(job.Befehl, nutz.data(), n), krj::kQuittungLaenge);
}

void TProtokoll_Krj::Auswerten(TAuftrag& auftrag, const TDaten& bytes) {
    if (auto* krjJob = dynamic_cast<TAuftrag_KRJ*>(&auftrag)) KRJAntwortAuswerten(*krjJob, bytes);
    else if (auto* job = dynamic_cast<TAuftrag_Pnet*>(&auftrag)) PnetAntwortAuswerten(*job, bytes);
}

void TProtokoll_Krj::PnetAntwortAuswerten(TAuftrag_Pnet& job, const TDaten& bytes) {
    const bool lesen = job.Modus == 0;
    if (pnetStufe_ == 0) {
        const int32_t q = krj::QuittungAuswerten(bytes.data(), bytes.size());
        if (q != 0) {
            Beenden(job, q);
            return;
        }
        pnetStufe_ = static_cast<uint8_t>(krj::kAntwortLaenge);
        port_->AntwortLaengeSetzen(krj::kAntwortLaenge);
        return;
    }
    const krj::PnetAntwort a = krj::PnetAntwortAuswerten(bytes.data(), bytes.size());
    if (a.fehler != 0) {
        Beenden(job, a.fehler);
        return;
    }
    if (!a.ok) {
        if (a.status == krj::kBelegt && belegt_ < krj::kMaxBelegt) {
            ++belegt_;
            StatusSetzen(job, kAuftragGesendet);
            if (lesen) LeseanforderungSenden(job);
            else SchreibanforderungSenden(job);
            return;
        }
        Beenden(job, -256 * a.status);
        return;
    }
    const TDaten d = lesen ? TDaten(bytes.begin() + krj::kAntwortDatenBeginn,
                                    bytes.begin() + krj::kAntwortDatenBeginn + stueck_)
                           : TDaten();
    AntwortUebernehmen(job, 0, d);
}

void TProtokoll_Krj::KRJAntwortAuswerten(TAuftrag_KRJ& job, const TDaten& bytes) {
    switch (krjStufe_) {
    case 1: {
        const int32_t q = krj::QuittungAuswerten(bytes.data(), bytes.size());
        if (q != 0) {
            Beenden(job, q);
            return;
        }
        if (job.AntwortErwartet) {
            port_->AntwortLaengeSetzen(3);
            StatusSetzen(job, kAuftragGesendet);
            krjStufe_ = 2;
            return;
        }
        Beenden(job, kAuftragFertig);
        return;
    }
    case 2: {
        if (bytes.size() < 3) {
            Beenden(job, kAuftragFalscheAntwort);
            return;
        }
        const uint16_t L = krj::BefehlsantwortLaenge(bytes.data());
        if (L < krj::kMinBefehlsantwort) {
            Beenden(job, kAuftragFalscheAntwort);
            return;
        }
        std::copy(bytes.begin(), bytes.begin() + 3, kopf_);
        const auto grenze = static_cast<uint32_t>(std::lround(L * 1.5));
        if (AnswerTimeout() < grenze) ZeitlimitSetzen(job, grenze, false);
        port_->AntwortLaengeSetzen(static_cast<uint16_t>(L - 3));
        StatusSetzen(job, kAuftragGesendet);
        krjStufe_ = 3;
        return;
    }
    case 3: {
        const bool stimmt = krj::BefehlsantwortStimmt(kopf_, bytes.data(), bytes.size());
        const size_t nutz = bytes.size() >= krj::kPruefLaenge ? bytes.size() - krj::kPruefLaenge : 0;
        TDaten payload(bytes.begin(), bytes.begin() + static_cast<long>(nutz));
        job.LaengeSetzen(0);
        if (!payload.empty()) job.DatenSetzen(0, 0, payload, static_cast<int>(payload.size()));
        job.AnzahlSetzen(static_cast<uint16_t>(payload.size()));
        krjStufe_ = 0;
        Beenden(job, stimmt ? kAuftragFertig : kAuftragPruefsummenfehler);
        return;
    }
    default:
        return;  // no answer expected
    }
}
