#include "obj_Protokoll_KR232.h"

#include "obj_Auftrag_Pnet.h"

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
        const uint8_t art = p[0] & 0x0F;
        // The answer to the other operation (a write's while a read waits, or the other way round) is
        // read to its end: it answers a sending, and counts as such.
        stufe_ = art == (lesen_ ? 2 : 1) ? 4 : (art == 1 || art == 2) ? kFremdLaenge : 1;
        naechste_ = 1;
        return Antwortart::Weiter;
    }
    case 4: {
        summe_ += p[0];
        const uint8_t len = p[0];
        const bool passt = lesen_ ? (status_ == 0 && len == n_) || (status_ != 0 && len == 0) : len == 0;
        // An answer of another length answers another request: its data and checksum are read.
        stufe_ = passt ? 5 : kFremdRest;
        naechste_ = static_cast<size_t>(len) + 1;
        return Antwortart::Weiter;
    }
    case kFremdLaenge:
        summe_ += p[0];
        stufe_ = kFremdRest;
        naechste_ = static_cast<size_t>(p[0]) + 1;
        return Antwortart::Weiter;
    case kFremdRest: {
        int32_t summe = summe_;
        for (size_t i = 0; i < laenge; ++i) summe += p[i];
        if ((summe & 0xFF) == 0) {
            // A whole answer, but not to this request: it does not end the wait for its own.
            stufe_ = 0;
            naechste_ = 0;
            return Antwortart::Fremd;
        }
        // No answer after all: only the first byte of what was read may begin one.
        summe_ = p[0];
        stufe_ = p[0] == 0x81 ? 2 : 1;
        naechste_ = 1;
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

const TStueckrahmung kRahmung = {
    .zeitlimitProByteMs = 20,
    .zeitlimitBleibt = false,
    .zeitlimitVorBereitschaft = false,
    .ersteAntwortLesen = 1,
    .ersteAntwortSchreiben = 1,
    .belegt = kBelegt,
    .maxBelegtLesen = kMaxBelegt,
    .maxBelegtSchreiben = kMaxBelegt,
    .wiederholpauseMs = kWiederholpauseMs,
    .maxSchreiblaenge = 0,
    .unpassendBeendet = false,
    // The adapter reaches one device: its frames name no node.
    .Leseanforderung = [](const TAuftrag_Pnet& job, uint16_t offset,
                          uint8_t n) { return Leseanforderung(job.SWNr, offset, n); },
    .Schreibanforderung = [](const TAuftrag_Pnet& job, uint16_t offset, const uint8_t* daten,
                             uint8_t n) { return Schreibanforderung(job.SWNr, offset, daten, n); },
    .LeserErzeugen = []() -> std::unique_ptr<framing::Stueckleser> { return std::make_unique<Antwortleser>(); },
};

}  // namespace kr232

TProtokoll_KR232::TProtokoll_KR232(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TStueckrahmenProtokoll(kr232::kRahmung, std::move(onError), std::move(onConnect), std::move(onDisconnect)) {}
