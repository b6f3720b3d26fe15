#include "obj_Protokoll_KRH.h"

namespace krh {

namespace {
std::vector<uint8_t> Kopf(uint8_t laenge, uint8_t knoten, uint8_t befehl, uint16_t swNr, uint16_t offset) {
    std::vector<uint8_t> f{laenge, knoten, befehl};
    framing::WortAnhaengenBE(f, swNr);
    if (offset != 0) framing::WortAnhaengenBE(f, offset);
    return f;
}
}  // namespace

std::vector<uint8_t> Leseanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, uint8_t n) {
    const bool mitOffset = offset != 0;
    std::vector<uint8_t> f = Kopf(mitOffset ? 7 : 5, knoten, mitOffset ? 0x12 : 0x02, swNr, offset);
    f.push_back(n);
    f.push_back(framing::Pruefbyte(f.data(), f.size()));
    return f;
}

std::vector<uint8_t> Schreibanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, const uint8_t* daten,
                                        uint8_t n) {
    const bool mitOffset = offset != 0;
    std::vector<uint8_t> f =
        Kopf(static_cast<uint8_t>(n + (mitOffset ? 6 : 4)), knoten, mitOffset ? 0x11 : 0x01, swNr, offset);
    f.insert(f.end(), daten, daten + n);
    f.push_back(framing::Pruefbyte(f.data(), f.size()));
    return f;
}

void Antwortleser::Beginnen(bool lesen, uint8_t n) {
    lesen_ = lesen;
    n_ = n;
    antwortlaenge_ = 0;
    summe_ = 0;
    status_ = 0;
    naechste_ = lesen ? 2 : 3;
    daten_.clear();
}

framing::Antwortart Antwortleser::Liefern(const uint8_t* p, size_t laenge) {
    using framing::Antwortart;
    if (!lesen_) {
        naechste_ = 0;
        if (laenge < 3) return Antwortart::Unpassend;
        status_ = p[1];
        if (!framing::SummeIstNull(p, 3)) return Antwortart::Pruefsummenfehler;
        return Antwortart::Fertig;
    }
    if (antwortlaenge_ == 0) {
        // The two header bytes. A length of 0 leaves no room for the checksum.
        if (laenge < 2 || p[0] == 0) {
            naechste_ = 0;
            return Antwortart::Unpassend;
        }
        summe_ = static_cast<uint16_t>(p[0] + p[1]);
        antwortlaenge_ = p[0];
        status_ = p[1];
        naechste_ = antwortlaenge_;
        return Antwortart::Weiter;
    }
    naechste_ = 0;
    if (laenge < antwortlaenge_) return Antwortart::Unpassend;
    for (size_t i = 0; i < laenge; ++i) summe_ = static_cast<uint16_t>(summe_ + p[i]);
    if ((summe_ & 0xFF) != 0) return Antwortart::Pruefsummenfehler;
    // A good answer carries exactly the n bytes asked for; a shorter one is not read beyond its end.
    if (status_ == 0 && antwortlaenge_ != n_ + 1) return Antwortart::Unpassend;
    if (status_ == 0) daten_.assign(p, p + n_);
    return Antwortart::Fertig;
}

}  // namespace krh

#include "obj_Auftrag_Pnet.h"
#include "obj_VSyncPort.h"

TProtokoll_Krh::TProtokoll_Krh(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TPnetStueckProtokoll(std::move(onError), std::move(onConnect), std::move(onDisconnect)) {}

bool TProtokoll_Krh::Senden() {
    std::lock_guard lock(zustand_);
    if (!TKrKom::Senden()) return false;
    auto* job = dynamic_cast<TAuftrag_Pnet*>(auftrag_);
    if (!job) return false;
    ZeitlimitSetzen(*job, job->Anzahl * 5u + AnswerTimeout(), true);
    belegt_ = 0;
    if (!Bereit) return false;
    BereitSetzen(false);
    if (job->Modus == 1) {
        const int laenge = job->Laenge();
        if (laenge == 0 || static_cast<size_t>(laenge) > krh::kMaxSchreiblaenge) {
            // Nothing to write, or more than this framing carries in one job.
            Beenden(*job, laenge == 0 ? kAuftragNullBytes : kAuftragFalscheAntwort);
            return false;
        }
        geschrieben_ = 0;
        return SchreibanforderungSenden(*job) == 0;
    }
    if (job->Modus != 0) return false;
    if (job->Anzahl == 0) {
        // Nothing goes out, so the protocol is ready again at once.
        Beenden(*job, kAuftragNullBytes);
        return false;
    }
    job->LaengeSetzen(0);
    return LeseanforderungSenden(*job) == 0;
}

int TProtokoll_Krh::LeseanforderungSenden(TAuftrag_Pnet& job) {
    const auto bisher = static_cast<uint32_t>(job.Laenge());
    stueck_ = framing::Stuecklaenge(job.Anzahl, bisher);
    const auto offset = static_cast<uint16_t>(job.Offset + bisher);
    leser_.Beginnen(true, static_cast<uint8_t>(stueck_));
    return Rahmensenden(krh::Leseanforderung(job.KnotenLesen(), job.SWNr, offset, static_cast<uint8_t>(stueck_)), 2);
}

int TProtokoll_Krh::SchreibanforderungSenden(TAuftrag_Pnet& job) {
    stueck_ = framing::Stuecklaenge(static_cast<uint32_t>(job.Laenge()), geschrieben_);
    const auto offset = static_cast<uint16_t>(job.Offset + geschrieben_);
    TDaten stueck;
    job.DatenHolen(geschrieben_, 0, stueck, stueck_);
    leser_.Beginnen(false, static_cast<uint8_t>(stueck_));
    return Rahmensenden(
        krh::Schreibanforderung(job.KnotenLesen(), job.SWNr, offset, stueck.data(), static_cast<uint8_t>(stueck_)), 3);
}

void TProtokoll_Krh::Auswerten(TAuftrag& auftrag, const TDaten& bytes) {
    auto* job = dynamic_cast<TAuftrag_Pnet*>(&auftrag);
    if (!job) return;
    using framing::Antwortart;
    switch (leser_.Liefern(bytes.data(), bytes.size())) {
    case Antwortart::Weiter:
        port_->AntwortLaengeSetzen(static_cast<uint16_t>(leser_.NaechsteLaenge()));
        return;
    case Antwortart::Unpassend:
        Beenden(*job, kAuftragFalscheAntwort);
        return;
    case Antwortart::Pruefsummenfehler:
        Beenden(*job, kAuftragPruefsummenfehler);
        return;
    case Antwortart::Fertig:
        break;
    }
    const uint8_t s = leser_.Status();
    const bool lesen = job->Modus == 0;
    const uint8_t grenze = lesen ? krh::kMaxBelegtLesen : krh::kMaxBelegtSchreiben;
    if (s == krh::kBelegt && belegt_ < grenze) {
        ++belegt_;
        if (lesen) LeseanforderungSenden(*job);
        else SchreibanforderungSenden(*job);
        return;
    }
    AntwortUebernehmen(*job, s, leser_.Daten());
}
