#include "obj_Protokoll_KR232.h"

namespace kr232 {

namespace {
std::vector<uint8_t> Kopf(uint8_t operation, uint8_t infolaenge, uint16_t swNr, uint16_t offset) {
    std::vector<uint8_t> f{0xFB, 0x81, operation, infolaenge};
    framing::WortAnhaengenBE(f, swNr);
    if (offset != 0) framing::WortAnhaengenBE(f, offset);
    return f;
}
void PruefbyteAnhaengen(std::vector<uint8_t>& f) { f.push_back(framing::Pruefbyte(f.data(), f.size())); }
}  // namespace

std::vector<uint8_t> Leseanforderung(uint16_t swNr, uint16_t offset, uint8_t n) {
    std::vector<uint8_t> f = Kopf(0x02, offset != 0 ? 0x45 : 0x03, swNr, offset);
    f.push_back(n);
    PruefbyteAnhaengen(f);
    return f;
}

std::vector<uint8_t> Schreibanforderung(uint16_t swNr, uint16_t offset, const uint8_t* daten, uint8_t n) {
    const uint8_t info = static_cast<uint8_t>(n + (offset != 0 ? 0x44 : 0x02));
    std::vector<uint8_t> f = Kopf(0x01, info, swNr, offset);
    f.insert(f.end(), daten, daten + n);
    PruefbyteAnhaengen(f);
    return f;
}

void Antwortleser::Beginnen(bool lesen, uint8_t n) {
    lesen_ = lesen;
    n_ = n;
    summe_ = 0;
    status_ = 0;
    stufe_ = 1;
    naechste_ = 1;
    daten_.clear();
}

framing::Antwortart Antwortleser::Liefern(const uint8_t* p, size_t laenge) {
    using framing::Antwortart;
    if (stufe_ == 0 || laenge == 0) return Antwortart::Unpassend;
    switch (stufe_) {
    case 1:
        summe_ = p[0];
        stufe_ = p[0] == 0x81 ? 2 : 1;
        naechste_ = 1;
        return Antwortart::Weiter;
    case 2:
        summe_ += p[0];
        stufe_ = p[0] == 0x7F ? 3 : 1;
        naechste_ = 1;
        return Antwortart::Weiter;
    case 3: {
        summe_ += p[0];
        const uint8_t nibble = p[0] >> 4;
        status_ = nibble == 1 ? kBelegt : nibble;
        stufe_ = (p[0] & 0x0F) == (lesen_ ? 2 : 1) ? 4 : 1;
        naechste_ = 1;
        return Antwortart::Weiter;
    }
    case 4: {
        summe_ += p[0];
        const uint8_t len = p[0];
        if (lesen_) {
            const bool passt = (status_ == 0 && len == n_) || (status_ != 0 && len == 0);
            stufe_ = passt ? 5 : 1;
            naechste_ = static_cast<size_t>(len) + 1;
        } else {
            stufe_ = len == 0 ? 5 : 1;
            naechste_ = 1;
        }
        return Antwortart::Weiter;
    }
    default: {  // stage 5: data and checksum
        for (size_t i = 0; i < laenge; ++i) summe_ += p[i];
        stufe_ = 0;
        naechste_ = 0;
        if ((summe_ & 0xFF) != 0) return Antwortart::Pruefsummenfehler;
        daten_.assign(p, p + laenge - 1);
        return Antwortart::Fertig;
    }
    }
}

}  // namespace kr232

#include <thread>

#include "obj_Auftrag_Pnet.h"
#include "obj_VSyncPort.h"

TProtokoll_KR232::TProtokoll_KR232(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TPnetStueckProtokoll(std::move(onError), std::move(onConnect), std::move(onDisconnect)) {}

bool TProtokoll_KR232::Senden() {
    std::lock_guard lock(zustand_);
    if (!TKrKom::Senden()) return false;
    auto* job = dynamic_cast<TAuftrag_Pnet*>(auftrag_);
    if (!job) return false;
    belegt_ = 0;
    if (!Bereit) return false;
    BereitSetzen(false);
    ZeitlimitSetzen(*job, job->Anzahl * 20u + AnswerTimeout(), false);
    if (job->Modus == 0) {
        if (job->Anzahl == 0) {
            // Nothing goes out, so the protocol is ready again at once.
            Beenden(*job, kAuftragNullBytes);
            return false;
        }
        job->LaengeSetzen(0);
        return LeseanforderungSenden(*job) == 0;
    }
    if (job->Modus != 1) return false;
    if (job->Laenge() == 0) {
        // A write without data has nothing to send.
        Beenden(*job, kAuftragNullBytes);
        return false;
    }
    geschrieben_ = 0;
    return SchreibanforderungSenden(*job) == 0;
}

int TProtokoll_KR232::LeseanforderungSenden(TAuftrag_Pnet& job) {
    const auto bisher = static_cast<uint32_t>(job.Laenge());
    stueck_ = framing::Stuecklaenge(job.Anzahl, bisher);
    const auto offset = static_cast<uint16_t>(job.Offset + bisher);
    leser_.Beginnen(true, static_cast<uint8_t>(stueck_));
    return Rahmensenden(kr232::Leseanforderung(job.SWNr, offset, static_cast<uint8_t>(stueck_)), 1);
}

int TProtokoll_KR232::SchreibanforderungSenden(TAuftrag_Pnet& job) {
    stueck_ = framing::Stuecklaenge(static_cast<uint32_t>(job.Laenge()), geschrieben_);
    const auto offset = static_cast<uint16_t>(job.Offset + geschrieben_);
    TDaten stueck;
    job.DatenHolen(geschrieben_, 0, stueck, stueck_);
    leser_.Beginnen(false, static_cast<uint8_t>(stueck_));
    return Rahmensenden(kr232::Schreibanforderung(job.SWNr, offset, stueck.data(), static_cast<uint8_t>(stueck_)), 1);
}

void TProtokoll_KR232::Auswerten(TAuftrag& auftrag, const TDaten& bytes) {
    auto* job = dynamic_cast<TAuftrag_Pnet*>(&auftrag);
    if (!job) return;
    using framing::Antwortart;
    switch (leser_.Liefern(bytes.data(), bytes.size())) {
    case Antwortart::Unpassend:
        return;  // no answer expected: nothing changes
    case Antwortart::Weiter:
        port_->AntwortLaengeSetzen(static_cast<uint16_t>(leser_.NaechsteLaenge()));
        return;
    case Antwortart::Pruefsummenfehler:
        Beenden(*job, kAuftragPruefsummenfehler);
        return;
    case Antwortart::Fertig:
        break;
    }
    const uint8_t s = leser_.Status();
    const bool lesen = job->Modus == 0;
    if (s == kr232::kBelegt && belegt_ < kr232::kMaxBelegt) {
        ++belegt_;
        if (lesen) {
            LeseanforderungSenden(*job);
        } else {
            std::this_thread::sleep_for(Wiederholpause);
            SchreibanforderungSenden(*job);
        }
        return;
    }
    AntwortUebernehmen(*job, s, leser_.Daten());
}
