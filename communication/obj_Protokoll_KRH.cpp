/*
 * Builds the read and write requests for a KRH master and evaluates the answers in the portions it
 * asks for. The two request builders share one header and close the frame with a check byte.
 * Antwortleser is armed by Beginnen and fed through Liefern, and after each step names the next
 * number of bytes it needs; 0 means it expects nothing more. kRahmung ties limits, builders and
 * reader together, and the protocol class adds nothing but this table to its base.
 */
#include "obj_Protokoll_KRH.h"

#include "obj_Auftrag_Pnet.h"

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
    // The length byte counts what lies between itself and the check byte: 5 is node, command, two
    // softwire bytes and n. An offset adds 2 to it and 0x10 to the command.
    std::vector<uint8_t> f = Kopf(mitOffset ? 7 : 5, knoten, mitOffset ? 0x12 : 0x02, swNr, offset);
    f.push_back(n);
    f.push_back(framing::Pruefbyte(f.data(), f.size()));
    return f;
}

std::vector<uint8_t> Schreibanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, const uint8_t* daten,
                                        uint8_t n) {
    const bool mitOffset = offset != 0;
    // Same counting as for a read: 56 data bytes with an offset give 62.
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
    // Has to agree with ersteAntwortLesen and ersteAntwortSchreiben in kRahmung. antwortlaenge_ =
    // 0 marks that a read's header is still awaited.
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
        // The header belongs to the checked bytes, so the sum starts here and runs on over the
        // second delivery.
        summe_ = static_cast<uint16_t>(p[0] + p[1]);
        antwortlaenge_ = p[0];
        status_ = p[1];
        naechste_ = antwortlaenge_;
        return Antwortart::Weiter;
    }
    naechste_ = 0;
    if (laenge < antwortlaenge_) return Antwortart::Unpassend;
    // The check byte brings the low byte of the sum to 0: 03 00 10 20 add up to 0x33, so 0xCD must
    // follow.
    for (size_t i = 0; i < laenge; ++i) summe_ = static_cast<uint16_t>(summe_ + p[i]);
    if ((summe_ & 0xFF) != 0) return Antwortart::Pruefsummenfehler;
    // A good answer without data has a write's shape: another request's answer, which does not end
    // the wait for this read's own.
    if (status_ == 0 && antwortlaenge_ == 1 && n_ != 0) return Antwortart::Fremd;
    // A good answer carries exactly the n bytes asked for; a shorter one is not read beyond its end.
    if (status_ == 0 && antwortlaenge_ != n_ + 1) return Antwortart::Unpassend;
    // An error status also ends as Fertig, but with daten_ empty.
    if (status_ == 0) daten_.assign(p, p + n_);
    return Antwortart::Fertig;
}

const TStueckrahmung kRahmung = {
    .zeitlimitProByteMs = 5,
    .zeitlimitBleibt = true,
    .zeitlimitVorBereitschaft = true,
    .ersteAntwortLesen = 2,
    .ersteAntwortSchreiben = 3,
    .belegt = kBelegt,
    .maxBelegtLesen = kMaxBelegtLesen,
    .maxBelegtSchreiben = kMaxBelegtSchreiben,
    .wiederholpauseMs = 0,
    .maxSchreiblaenge = kMaxSchreiblaenge,
    .unpassendBeendet = true,
    .Leseanforderung = [](const TAuftrag_Pnet& job, uint16_t offset,
                          uint8_t n) { return Leseanforderung(job.KnotenLesen(), job.SWNr, offset, n); },
    .Schreibanforderung = [](const TAuftrag_Pnet& job, uint16_t offset, const uint8_t* daten, uint8_t n) {
        return Schreibanforderung(job.KnotenLesen(), job.SWNr, offset, daten, n);
    },
    .LeserErzeugen = []() -> std::unique_ptr<framing::Stueckleser> { return std::make_unique<Antwortleser>(); },
};

}  // namespace krh

TProtokoll_Krh::TProtokoll_Krh(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TStueckrahmenProtokoll(krh::kRahmung, std::move(onError), std::move(onConnect), std::move(onDisconnect)) {}
