#include "obj_Protokoll_PnetEthernet.h"

#include "frame_helpers.h"

namespace gateway {

using framing::WortAnhaengenBE;

std::vector<uint8_t> Kopf(uint16_t transaktion, uint16_t dienst, uint16_t laenge) {
    std::vector<uint8_t> f;
    f.reserve(kKopfLaenge + laenge);
    WortAnhaengenBE(f, transaktion);
    WortAnhaengenBE(f, dienst);
    WortAnhaengenBE(f, laenge);
    return f;
}

namespace {
std::vector<uint8_t> PnetKopf(uint16_t transaktion, uint16_t dienst, uint16_t laenge, uint8_t zielknoten,
                              uint8_t knoten, uint8_t befehl) {
    std::vector<uint8_t> f = Kopf(transaktion, dienst, laenge);
    f.push_back(zielknoten);
    f.push_back(knoten);
    f.push_back(befehl);
    return f;
}
}  // namespace

std::vector<uint8_t> PnetLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten, uint8_t knoten,
                                         uint16_t swNr, uint16_t offset, uint16_t anzahl) {
    std::vector<uint8_t> f = PnetKopf(transaktion, dienst, 9, zielknoten, knoten, 0x12);
    WortAnhaengenBE(f, swNr);
    WortAnhaengenBE(f, offset);
    WortAnhaengenBE(f, anzahl);
    return f;
}

std::vector<uint8_t> PnetSchreibanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                            uint8_t knoten, uint16_t swNr, uint16_t offset,
                                            const std::vector<uint8_t>& daten) {
    std::vector<uint8_t> f =
        PnetKopf(transaktion, dienst, static_cast<uint16_t>(daten.size() + 7), zielknoten, knoten, 0x11);
    WortAnhaengenBE(f, swNr);
    WortAnhaengenBE(f, offset);
    f.insert(f.end(), daten.begin(), daten.end());
    return f;
}

std::vector<uint8_t> Kopplerauftrag(uint16_t transaktion, uint16_t code, const std::vector<uint8_t>& daten) {
    std::vector<uint8_t> f = Kopf(transaktion, kKopplerDienst, static_cast<uint16_t>(daten.size() + 2));
    WortAnhaengenBE(f, code);
    f.insert(f.end(), daten.begin(), daten.end());
    return f;
}

std::vector<uint8_t> PLMasterLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                             uint8_t knoten, uint8_t befehl, uint8_t byte9, uint16_t wort10,
                                             uint16_t anzahl) {
    std::vector<uint8_t> f = PnetKopf(transaktion, dienst, 8, zielknoten, knoten, befehl);
    f.push_back(byte9);
    WortAnhaengenBE(f, wort10);
    WortAnhaengenBE(f, anzahl);
    return f;
}

std::vector<uint8_t> PLMasterSchreibanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                                uint8_t knoten, uint8_t befehl, uint8_t byte9, uint16_t wort10,
                                                const std::vector<uint8_t>& daten) {
    std::vector<uint8_t> f =
        PnetKopf(transaktion, dienst, static_cast<uint16_t>(daten.size() + 6), zielknoten, knoten, befehl);
    f.push_back(byte9);
    WortAnhaengenBE(f, wort10);
    f.insert(f.end(), daten.begin(), daten.end());
    return f;
}

std::vector<uint8_t> MBusLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t adresse, uint8_t byte7,
                                         uint8_t byte8) {
    std::vector<uint8_t> f = Kopf(transaktion, dienst, 4);
    f.insert(f.end(), {adresse, byte7, byte8, 0});
    return f;
}

std::vector<uint8_t> ModbusLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t byte6, uint8_t byte7,
                                           uint8_t byte8, uint16_t wort9, uint16_t wort11) {
    std::vector<uint8_t> f = Kopf(transaktion, dienst, 7);
    f.insert(f.end(), {byte6, byte7, byte8});
    WortAnhaengenBE(f, wort9);
    WortAnhaengenBE(f, wort11);
    return f;
}

void Empfangspuffer::Anhaengen(const uint8_t* p, size_t n) { puffer_.insert(puffer_.end(), p, p + n); }

bool Empfangspuffer::NaechsteAntwort(Antwort& antwort) {
    if (puffer_.size() < kKopfLaenge) return false;
    const uint16_t laenge = framing::WortBE(puffer_.data() + 4);
    if (laenge == 0 || laenge > kGroessteAntwortLaenge) {
        puffer_.clear();
        ++verworfen_;
        return false;
    }
    const size_t gesamt = kKopfLaenge + laenge;
    if (puffer_.size() < gesamt) return false;
    antwort.transaktion = framing::WortBE(puffer_.data());
    antwort.dienst = framing::WortBE(puffer_.data() + 2);
    antwort.status = puffer_[kKopfLaenge];
    antwort.daten.assign(puffer_.begin() + kKopfLaenge + 1, puffer_.begin() + static_cast<long>(gesamt));
    puffer_.erase(puffer_.begin(), puffer_.begin() + static_cast<long>(gesamt));
    return true;
}

}  // namespace gateway
