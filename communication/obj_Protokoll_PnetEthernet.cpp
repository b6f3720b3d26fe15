/*
 * Builds the gateway's request frames for several kinds of jobs and assigns the answers in the
 * received byte stream to them. Senden builds the frame, notes its transaction number in offen_
 * and is ready again right after sending, so several jobs can be under way at once. DatenEmpfangen
 * collects bytes, cuts out whole answers and passes them to AntwortAuswerten, which finds the job
 * by that number and sets its state. empfang_ guards the buffer and offen_, zustand_ the current
 * job; verwerfen_ asks the receiving side to drop old bytes.
 */
#include "obj_Protokoll_PnetEthernet.h"

#include "frame_helpers.h"

namespace gateway {

using framing::WortAnhaengenBE;

// laenge counts the bytes after this six-byte header. The callers append the body themselves, so
// their number must match what they add, or the receiver loses the frame boundary.
std::vector<uint8_t> Kopf(uint16_t transaktion, uint16_t dienst, uint16_t laenge) {
    std::vector<uint8_t> f;
    f.reserve(kKopfLaenge + laenge);
    WortAnhaengenBE(f, transaktion);
    WortAnhaengenBE(f, dienst);
    WortAnhaengenBE(f, laenge);
    return f;
}

namespace {
// The three bytes that open P-NET and PLMaster bodies; they are part of laenge.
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
    // 9 is the three leading bytes plus three words. The offset is sent even when it is 0.
    std::vector<uint8_t> f = PnetKopf(transaktion, dienst, 9, zielknoten, knoten, 0x12);
    WortAnhaengenBE(f, swNr);
    WortAnhaengenBE(f, offset);
    WortAnhaengenBE(f, anzahl);
    return f;
}

std::vector<uint8_t> PnetSchreibanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                            uint8_t knoten, uint16_t swNr, uint16_t offset,
                                            const std::vector<uint8_t>& daten) {
    // 7 is the three leading bytes, softwire and offset; ten data bytes give 17 and a frame of 23
    // bytes.
    std::vector<uint8_t> f =
        PnetKopf(transaktion, dienst, static_cast<uint16_t>(daten.size() + 7), zielknoten, knoten, 0x11);
    WortAnhaengenBE(f, swNr);
    WortAnhaengenBE(f, offset);
    f.insert(f.end(), daten.begin(), daten.end());
    return f;
}

std::vector<uint8_t> Kopplerauftrag(uint16_t transaktion, uint16_t code, const std::vector<uint8_t>& daten) {
    // 2 is the code word; a coupler order carries no node bytes.
    std::vector<uint8_t> f = Kopf(transaktion, kKopplerDienst, static_cast<uint16_t>(daten.size() + 2));
    WortAnhaengenBE(f, code);
    f.insert(f.end(), daten.begin(), daten.end());
    return f;
}

std::vector<uint8_t> PLMasterLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                             uint8_t knoten, uint8_t befehl, uint8_t byte9, uint16_t wort10,
                                             uint16_t anzahl) {
    // 8 is the three leading bytes, byte9 and two words.
    std::vector<uint8_t> f = PnetKopf(transaktion, dienst, 8, zielknoten, knoten, befehl);
    f.push_back(byte9);
    WortAnhaengenBE(f, wort10);
    WortAnhaengenBE(f, anzahl);
    return f;
}

std::vector<uint8_t> PLMasterSchreibanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                                uint8_t knoten, uint8_t befehl, uint8_t byte9, uint16_t wort10,
                                                const std::vector<uint8_t>& daten) {
    // 6 is the three leading bytes, byte9 and wort10.
    std::vector<uint8_t> f =
        PnetKopf(transaktion, dienst, static_cast<uint16_t>(daten.size() + 6), zielknoten, knoten, befehl);
    f.push_back(byte9);
    WortAnhaengenBE(f, wort10);
    f.insert(f.end(), daten.begin(), daten.end());
    return f;
}

std::vector<uint8_t> MBusLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t adresse, uint8_t byte7,
                                         uint8_t byte8) {
    // The fourth body byte is a constant 0.
    std::vector<uint8_t> f = Kopf(transaktion, dienst, 4);
    f.insert(f.end(), {adresse, byte7, byte8, 0});
    return f;
}

std::vector<uint8_t> ModbusLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t byte6, uint8_t byte7,
                                           uint8_t byte8, uint16_t wort9, uint16_t wort11) {
    // 7 is three single bytes and two words.
    std::vector<uint8_t> f = Kopf(transaktion, dienst, 7);
    f.insert(f.end(), {byte6, byte7, byte8});
    WortAnhaengenBE(f, wort9);
    WortAnhaengenBE(f, wort11);
    return f;
}

void Empfangspuffer::Anhaengen(const uint8_t* p, size_t n) { puffer_.insert(puffer_.end(), p, p + n); }

// Takes one answer from the front of the buffer, so the caller repeats it until it gives false.
// That means either that bytes are still missing or that the buffer was thrown away.
bool Empfangspuffer::NaechsteAntwort(Antwort& antwort) {
    if (puffer_.size() < kKopfLaenge) return false;
    const uint16_t laenge = framing::WortBE(puffer_.data() + 4);
    // A length of 0 has no room for the status byte. With an unusable length the start of the next
    // answer cannot be found, since the header has no marker to search for, so the whole buffer
    // goes.
    if (laenge == 0 || laenge > kGroessteAntwortLaenge) {
        puffer_.clear();
        ++verworfen_;
        return false;
    }
    const size_t gesamt = kKopfLaenge + laenge;
    // An incomplete answer stays in place, and its header is read again on the next call.
    if (puffer_.size() < gesamt) return false;
    antwort.transaktion = framing::WortBE(puffer_.data());
    antwort.dienst = framing::WortBE(puffer_.data() + 2);
    // The status is the first byte of the body and counts in its length: a length of 5 means a
    // status and four data bytes, 1 a status alone.
    antwort.status = puffer_[kKopfLaenge];
    antwort.daten.assign(puffer_.begin() + kKopfLaenge + 1, puffer_.begin() + static_cast<long>(gesamt));
    puffer_.erase(puffer_.begin(), puffer_.begin() + static_cast<long>(gesamt));
    return true;
}

}  // namespace gateway

#include <chrono>
#include <new>

#include "obj_Auftrag_KRUVIP.h"
#include "obj_Auftrag_MBUS.h"
#include "obj_Auftrag_ModBus.h"
#include "obj_Auftrag_PLMASTER.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_VAsyncPort.h"

// The port goes first, while the buffer, offen_ and the locks used on receiving still exist;
// members are destroyed after this body.
TProtokoll_PnetEthernet::~TProtokoll_PnetEthernet() { port_.reset(); }

void TProtokoll_PnetEthernet::Zuruecksetzen() {
    TKrKom::Zuruecksetzen();
    // With no job awaiting its answer, whatever the buffer holds is left over from a lost step.
    TAuftragsVerwaltung* q = queue_;
    // Sets a flag instead of clearing here, so empfang_ is not needed; the next delivery clears
    // the buffer. With jobs still waiting, the buffer may hold the beginning of their answers and
    // is kept.
    if (!q || q->Gesendet() == 0) verwerfen_ = true;
}

void TProtokoll_PnetEthernet::SetReady() {
    // Requested before Bereit allows sending, so old bytes are gone before an answer to a new
    // request is added.
    verwerfen_ = true;
    Bereit = true;
}

void TProtokoll_PnetEthernet::ReleaseJob(TAuftrag* job) {
    // An answer being evaluated right now holds the port's lock; it ends first.
    std::lock_guard sperre(port_->Sperre);
    TKrKom::ReleaseJob(job);
}

// True means that anfrage is to be sent. On false nothing goes out and ergebnis is what Senden
// returns: false when the job was ended here, true when its mode is passed over and sending was
// merely released again.
bool TProtokoll_PnetEthernet::AnfrageBauen(TAuftrag& job, TDaten& anfrage, bool& ergebnis) {
    ergebnis = true;
    // The frame has room for 16 bits of the number: 0x12345 travels as 0x2345. Senden uses the
    // same mask for offen_, and the two must stay alike or answers no longer find their entry.
    const auto t = static_cast<uint16_t>(job.Transaktion & 0xFFFF);
    const auto dienst = static_cast<uint16_t>(job.Dienst);
    if (auto* p = dynamic_cast<TAuftrag_Pnet*>(&job)) {
        const uint8_t typ = DeviceType();
        const uint8_t koppler = parameter_ ? parameter_->KopplerId() : 0;
        // For these two device types the configured coupler replaces the job's target node, and
        // the change stays in the job. An id of 0, also used without parameters, leaves the node
        // as it is.
        if ((typ == kGeraetKRUV || typ == kGeraetKRUVBK) && koppler != 0) p->Zielknoten = koppler;
        if (p->Modus == 1) {
            TDaten daten;
            p->DatenHolen(0, 0, daten, p->Laenge());
            anfrage = gateway::PnetSchreibanforderung(t, dienst, p->Zielknoten, p->KnotenLesen(), p->SWNr, p->Offset,
                                                      daten);
            return true;
        }
        // A read of nothing ends here, before a frame is built.
        if (p->Anzahl == 0) {
            Beenden(job, kAuftragNullBytes);
            ergebnis = false;
            return false;
        }
        // Drops what an earlier attempt may have stored.
        p->LaengeSetzen(0);
        anfrage = gateway::PnetLeseanforderung(t, dienst, p->Zielknoten, p->KnotenLesen(), p->SWNr, p->Offset,
                                               p->Anzahl);
        return true;
    }
    if (auto* k = dynamic_cast<TAuftrag_KRUVIP*>(&job)) {
        TDaten daten;
        // The job's data is the payload and may be empty; the answer later takes its place in the
        // same job.
        if (k->Laenge() > 0) k->DatenHolen(0, 0, daten, k->Laenge());
        anfrage = gateway::Kopplerauftrag(t, k->Code, daten);
        return true;
    }
    if (auto* pl = dynamic_cast<TAuftrag_PLMaster*>(&job)) {
        // Modes 0 and 2 read, 1 and 3 write; the higher mode of each pair sends the command with
        // 0x10 added.
        if (pl->Modus == 0 || pl->Modus == 2) {
            pl->LaengeSetzen(0);
            anfrage = gateway::PLMasterLeseanforderung(t, dienst, pl->Zielknoten, pl->Knoten,
                                                       pl->Modus == 0 ? 0x02 : 0x12, pl->Byte9, pl->Wort10,
                                                       pl->Anzahl);
            return true;
        }
        if (pl->Modus == 1 || pl->Modus == 3) {
            TDaten daten;
            if (pl->Laenge() > 0) pl->DatenHolen(0, 0, daten, pl->Laenge());
            anfrage = gateway::PLMasterSchreibanforderung(t, dienst, pl->Zielknoten, pl->Knoten,
                                                          pl->Modus == 1 ? 0x01 : 0x11, pl->Byte9, pl->Wort10, daten);
            return true;
        }
        // Senden has already withdrawn Bereit. Without giving it back here, nothing further could
        // be sent.
        BereitSetzen(true);
        return false;
    }
    if (auto* m = dynamic_cast<TAuftrag_MBUS*>(&job)) {
        if (m->Modus == 0 || m->Modus == 2) {
            m->LaengeSetzen(0);
            anfrage = gateway::MBusLeseanforderung(t, dienst, m->Adresse, m->Byte7, m->Byte8);
            return true;
        }
        BereitSetzen(true);  // M-Bus writes are not sent
        return false;
    }
    if (auto* mb = dynamic_cast<TAuftrag_ModBus*>(&job)) {
        if (mb->Modus == 0 || mb->Modus == 2) {
            mb->LaengeSetzen(0);
            anfrage = gateway::ModbusLeseanforderung(t, dienst, mb->Byte6, mb->Byte7, mb->Byte8, mb->Wort9, mb->Wort11);
            return true;
        }
        if (mb->Modus == 1 || mb->Modus == 3) {
            // Modbus writes are not sent; the job ends with a state of its own.
            Beenden(job, kAuftragModbusSchreiben);
            ergebnis = false;
            return false;
        }
        BereitSetzen(true);
        return false;
    }
    Beenden(job, kAuftragUnbekannteArt);
    ergebnis = false;
    return false;
}

bool TProtokoll_PnetEthernet::Senden() {
    if (!TKrKom::Senden()) return false;
    TAuftrag* job;
    {
        // Held just for fetching the pointer, as the port's lock is taken further down.
        std::lock_guard lock(zustand_);
        job = auftrag_;
    }
    if (!job || !Bereit) return false;
    BereitSetzen(false);
    TDaten anfrage;
    bool ergebnis = true;
    if (!AnfrageBauen(*job, anfrage, ergebnis)) return ergebnis;
    const auto frist = SendungsSpaetgrenze(*job);
    {
        std::lock_guard lock(empfang_);
        // Entered before sending, because the answer can arrive before the port's Senden returns
        // and would then count as not assignable. Sending the same number again replaces the
        // bound.
        offen_[static_cast<uint16_t>(job->Transaktion & 0xFFFF)] = frist;
    }
    SendungVermerken(frist);
    // The port's lock is not taken while this protocol's state lock is held.
    const int r = port_->Senden(anfrage);
    // Given back whether or not sending worked. There is no need to wait for the answer, since it
    // is matched by number and not by order.
    BereitSetzen(true);
    return r == 0;
}

// Works in two steps: answers are cut out under empfang_ and evaluated after it is released, so
// the queue is not entered with that lock held.
void TProtokoll_PnetEthernet::DatenEmpfangen(const TDaten& bytes) {
    std::vector<gateway::Antwort> antworten;
    {
        std::lock_guard lock(empfang_);
        // Reading and clearing in one step keeps a request made at the same moment from being
        // lost.
        if (verwerfen_.exchange(false)) puffer_.Leeren();
        puffer_.Anhaengen(bytes.data(), bytes.size());
        gateway::Antwort a;
        const auto jetzt = std::chrono::steady_clock::now();
        // Expired entries go before the matching, so an answer past its bound is counted as not
        // assignable.
        std::erase_if(offen_, [&](const auto& o) { return o.second <= jetzt; });
        while (puffer_.NaechsteAntwort(a)) {
            // Each answer names its sending; one that names none still waiting is a duplicate or
            // later than its late bound.
            if (offen_.erase(a.transaktion) == 0) UnzuordenbarZaehlen();
            // Passed on even when it was counted above: whether it still has an effect is decided
            // by the job's state. The moved-from a is filled anew by the next call.
            antworten.push_back(std::move(a));
        }
    }
    for (const auto& a : antworten) AntwortAuswerten(a);
}

namespace {

enum class Art { Lesen, PnetSchreiben, PLSchreiben, Koppler, ModbusSchreiben, Keine };

// Sorts a job by how its answer is treated. The two flags pick out the reads for which an empty
// answer is an error; modbusLesen also has two leading bytes removed.
Art ArtDesAuftrags(TAuftrag& job, bool& pnetLesen, bool& modbusLesen) {
    pnetLesen = modbusLesen = false;
    if (auto* p = dynamic_cast<TAuftrag_Pnet*>(&job)) {
        pnetLesen = p->Modus != 1;
        return p->Modus == 1 ? Art::PnetSchreiben : Art::Lesen;
    }
    if (auto* pl = dynamic_cast<TAuftrag_PLMaster*>(&job)) {
        if (pl->Modus == 0 || pl->Modus == 2) return Art::Lesen;
        if (pl->Modus == 1 || pl->Modus == 3) return Art::PLSchreiben;
        return Art::Keine;
    }
    if (dynamic_cast<TAuftrag_KRUVIP*>(&job)) return Art::Koppler;
    if (auto* m = dynamic_cast<TAuftrag_MBUS*>(&job)) return m->Modus == 0 ? Art::Lesen : Art::Keine;
    if (auto* mb = dynamic_cast<TAuftrag_ModBus*>(&job)) {
        if (mb->Modus == 0) {
            modbusLesen = true;
            return Art::Lesen;
        }
        return mb->Modus == 1 ? Art::ModbusSchreiben : Art::Keine;
    }
    return Art::Keine;
}

}  // namespace

void TProtokoll_PnetEthernet::AntwortAuswerten(const gateway::Antwort& antwort) {
    TAuftragsVerwaltung* q = queue_;
    if (!q) return;
    // The queue is searched with the 16 bits from the frame. An answer whose job is no longer
    // found is dropped.
    TAuftrag* job = q->AuftragSuchen(antwort.transaktion);
    if (!job) return;
    q->ModifyJob([&] {
        // Cancelled, timed out or answered meanwhile: the answer is dropped.
        if (job->Status != kAuftragGesendet) return;
        bool pnetLesen, modbusLesen;
        const Art art = ArtDesAuftrags(*job, pnetLesen, modbusLesen);
        const uint8_t s = antwort.status;
        const bool belegt = s == gateway::kBelegt1 || s == gateway::kBelegt2;
        // A device status of 3 becomes the state -768. A busy answer puts the job back in the
        // queue with a fresh time and one attempt less, provided the caller allows it and attempts
        // remain; otherwise the error state stands.
        auto fehler = [&](bool wiederholen) {
            job->Status = -256 * s;
            if (wiederholen && belegt && job->RestVersuche > 0) {
                --job->RestVersuche;
                job->Einreihzeit = std::chrono::steady_clock::now();
                job->Status = kAuftragEingereiht;
            }
        };
        // Storing the data can throw, for instance when memory runs out. The job then gets a final
        // state instead of staying marked as sent.
        try {
            switch (art) {
            case Art::Lesen: {
                if (s != 0) {
                    job->LaengeSetzen(0);
                    fehler(true);
                    return;
                }
                TDaten daten = antwort.daten;
                // The limit covers short answers: a single byte leaves nothing and ends as
                // kAuftragKeineDaten.
                if (modbusLesen) daten.erase(daten.begin(), daten.begin() + std::min<size_t>(2, daten.size()));
                job->LaengeSetzen(0);
                if (!daten.empty()) job->DatenSetzen(0, 0, daten, static_cast<int>(daten.size()));
                // M-Bus and PLMaster reads may come back empty and still succeed. A P-NET read of
                // 10 bytes that brings 6 ends as a wrong answer, with the 6 kept in the job; more
                // than asked for is accepted.
                if (daten.empty() && (pnetLesen || modbusLesen)) job->Status = kAuftragKeineDaten;
                else if (pnetLesen && daten.size() < job->Anzahl) job->Status = kAuftragFalscheAntwort;
                else job->Status = kAuftragFertig;
                return;
            }
            case Art::PnetSchreiben:
                if (s != 0) fehler(true);
                else job->Status = kAuftragFertig;
                return;
            case Art::PLSchreiben:
                // Not repeated when busy, unlike reads and P-NET writes: the device's status ends
                // the job at once.
                if (s != 0) fehler(false);
                else job->Status = kAuftragFertig;
                return;
            case Art::Koppler:
                if (s != 0) {
                    // Until now the job held the request's payload, which must not be taken for a
                    // result.
                    job->LaengeSetzen(0);
                    fehler(false);
                    return;
                }
                job->LaengeSetzen(0);
                if (!antwort.daten.empty())
                    job->DatenSetzen(0, 0, antwort.daten, static_cast<int>(antwort.daten.size()));
                // Anzahl follows the answer's length, which may be 0 without being an error.
                job->AnzahlSetzen(static_cast<uint16_t>(antwort.daten.size()));
                job->Status = kAuftragFertig;
                return;
            case Art::ModbusSchreiben:
                // The same state AnfrageBauen gives for such a job, whatever the answer's status
                // says.
                job->Status = kAuftragModbusSchreiben;
                return;
            case Art::Keine:
                return;
            }
        } catch (const std::exception&) {
            job->Status = kAuftragSpeicherfehler;
        }
    });
}
