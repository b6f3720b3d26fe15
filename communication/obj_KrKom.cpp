#include "obj_KrKom.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "obj_Auftrag_Pnet.h"

#include "obj_Protokoll_KR232.h"
#include "obj_Protokoll_KRH.h"
#include "obj_Protokoll_KRJ.h"
#include "obj_Protokoll_PnetEthernet.h"
#include "obj_VAsyncPort.h"
#include "obj_VSyncPort.h"
#include "stop_signals.h"

TKrKom::TKrKom(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : onError_(std::move(onError)), onConnect_(std::move(onConnect)), onDisconnect_(std::move(onDisconnect)) {}

TKrKom::~TKrKom() = default;

bool TKrKom::Oeffnen() { return true; }

bool TKrKom::Schliessen() { return true; }

void TKrKom::PortzeitenSetzen(int32_t, int32_t) {}

void TKrKom::Zuruecksetzen() { BereitSetzen(true); }

bool TKrKom::Senden() {
    std::lock_guard lock(zustand_);
    if (!auftrag_) return false;
    if (!IstVerbunden()) {
        StatusSetzen(*auftrag_, kAuftragNichtVerbunden);
        return false;
    }
    const uint16_t t = NaechsteTransaktion();
    if (TAuftragsVerwaltung* q = queue_) {
        q->MarkJobSent(*auftrag_, t);
    } else {
        auftrag_->Transaktion = t;
        auftrag_->Status = kAuftragGesendet;
        auftrag_->Sendezeit = std::chrono::steady_clock::now();
    }
    return true;
}

uint16_t TKrKom::NaechsteTransaktion() {
    transaktionszaehler_ = framing::NaechsteTransaktionsnummer(transaktionszaehler_);
    return transaktionszaehler_;
}

void TKrKom::FehlerMelden(int32_t code) {
    {
        std::lock_guard lock(zustand_);
        // A job that has ended keeps its result.
        if (auftrag_ && auftrag_->IstAktiv()) StatusSetzen(*auftrag_, code);
    }
    if (onError_) onError_(code);
    BereitSetzen(true);
}

void TKrKom::TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) {
    std::lock_guard lock(zustand_);
    auftrag_ = job;
    queue_ = queue;
}

void TKrKom::ReleaseJob(TAuftrag* job) {
    std::lock_guard lock(zustand_);
    if (auftrag_ == job) auftrag_ = nullptr;
}

uint32_t TKrKom::AnswerTimeout() { return parameter_ ? parameter_->ReadWriteTimeout() : 0; }

uint8_t TKrKom::DeviceType() { return parameter_ ? parameter_->Geraetetyp() : static_cast<uint8_t>(kGeraetUndefiniert); }

void TKrKom::StatusSetzen(TAuftrag& job, TAuftragsStatus status) {
    if (TAuftragsVerwaltung* q = queue_) q->SetJobStatus(job, status);
    else job.Status = status;
}

void TKrKom::Beenden(TAuftrag& job, TAuftragsStatus status) {
    std::lock_guard lock(zustand_);
    Aendern([&] {
        job.Status = status;
        Bereit = true;
    });
    // The job has ended: its owner may free it from now on, so the protocol lets go of it.
    if (auftrag_ == &job) auftrag_ = nullptr;
}

void TKrKom::BereitSetzen(bool wert) {
    Aendern([&] { Bereit = wert; });
}

void TKrKom::ZeitlimitSetzen(TAuftrag& job, uint32_t ms, bool nurWennNull) {
    Aendern([&] {
        if (!nurWennNull || job.Zeitlimit == 0) job.Zeitlimit = ms;
    });
}

uint32_t TKrKom::Sendungszeitlimit(const TAuftrag& job) {
    uint32_t zeitlimit = 0;
    Aendern([&] { zeitlimit = job.Zeitlimit; });
    if (zeitlimit == 0) zeitlimit = parameter_ ? parameter_->ReadWriteTimeout() : 0;
    return zeitlimit;
}

std::chrono::steady_clock::time_point TKrKom::SendungsSpaetgrenze(const TAuftrag& job) {
    const uint32_t zeitlimit = Sendungszeitlimit(job);
    uint32_t grenze = parameter_ ? parameter_->Spaetgrenze() : 0;
    if (grenze == 0) grenze = kSpaetgrenzeVorgabe;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(uint64_t{grenze} * zeitlimit);
}

void TKrKom::SendungVermerken(std::chrono::steady_clock::time_point frist) {
    auto bisher = spaetgrenzeBis_.load();
    while (bisher < frist && !spaetgrenzeBis_.compare_exchange_weak(bisher, frist)) {
    }
}

std::chrono::steady_clock::time_point TKrKom::SpaetgrenzeBis() const { return spaetgrenzeBis_.load(); }

void TKrKom::AbrechnungBeginnen() {
    unzuordenbar_ = 0;
    spaetgrenzeBis_ = std::chrono::steady_clock::time_point{};
}

template <class P>
TPortProtokoll<P>::TPortProtokoll(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TKrKom(std::move(onError), std::move(onConnect), std::move(onDisconnect)), port_(std::make_unique<P>()) {
    port_->VerbundenEreignis = [this] {
        if (onConnect_) onConnect_();
    };
    port_->GetrenntEreignis = [this] {
        if (onDisconnect_) onDisconnect_();
    };
    port_->DatenEreignis = [this](const TDaten& bytes) { DatenEmpfangen(bytes); };
    port_->FehlerEreignis = [this](int32_t code) { FehlerMelden(code); };
}

template <class P>
TPortProtokoll<P>::~TPortProtokoll() = default;

template <class P>
bool TPortProtokoll<P>::IstVerbunden() {
    return port_->Verbunden;
}

template <class P>
bool TPortProtokoll<P>::IstImAufbau() {
    return port_->ImAufbau;
}

template <class P>
bool TPortProtokoll<P>::Oeffnen() {
    const std::string text = parameter_ ? parameter_->OeffnungsText() : std::string();
    if (port_->Oeffnen(text) <= 0) return false;
    AbrechnungBeginnen();
    Geoeffnet();
    BereitSetzen(true);
    return true;
}

template <class P>
bool TPortProtokoll<P>::Schliessen() {
    return port_->Auflegen();
}

template <class P>
void TPortProtokoll<P>::PortzeitenSetzen(int32_t oeffnenMs, int32_t auflegenMs) {
    port_->OeffnungsTimer.SetInterval(std::chrono::milliseconds(oeffnenMs));
    port_->AuflegeTimer.SetInterval(std::chrono::milliseconds(auflegenMs));
}

template class TPortProtokoll<TVSyncPort>;
template class TPortProtokoll<TVAsyncPort>;

TSeriellesProtokoll::~TSeriellesProtokoll() {
    // The port goes first, so that no callback reaches a half-destroyed protocol.
    port_.reset();
}

void TSeriellesProtokoll::AbrechnungVergessen() {
    {
        std::lock_guard lock(zustand_);
        {
            std::lock_guard a(abrechnung_);
            offen_.clear();
            laufGesendet_ = false;
            vorVergabeAbrechnen_ = false;
            gemerkt_.clear();
            gemerktFolge_.clear();
        }
        leser_ = nullptr;
        fortsetzung_ = false;
        wiederholbar_ = nullptr;
    }
    abgerechnet_.notify_all();
}

void TSeriellesProtokoll::Geoeffnet() { AbrechnungVergessen(); }

void TSeriellesProtokoll::Verfallen(Zeit jetzt) {
    // The sendings go out one after another, so the oldest late bound passes first.
    while (!offen_.empty() && offen_.front().frist <= jetzt) offen_.pop_front();
}

bool TSeriellesProtokoll::NurWiederholungOffen() const {
    if (!wiederholbar_.load() || vorVergabeAbrechnen_ || !laufGesendet_) return false;
    return std::all_of(offen_.begin(), offen_.end(),
                       [&](const Sendung& s) { return s.lauf == lauf_ && s.rahmen == ersterRahmen_; });
}

void TSeriellesProtokoll::AbrechnungAbwarten() {
    // Between two looks at the stop, whose coming wakes no one.
    constexpr auto kStoppBlick = std::chrono::milliseconds(20);
    std::unique_lock a(abrechnung_);
    for (;;) {
        const Zeit jetzt = std::chrono::steady_clock::now();
        Verfallen(jetzt);
        // A job sent again after its time-out may go out at once: its answer is the same.
        if (offen_.empty() || NurWiederholungOffen()) break;
        const Zeit stopp = stop_signals::ReleaseDeadline();
        // Stopped: nothing more is waited for, and nothing goes out.
        if (jetzt >= stopp) return;
        abgerechnet_.wait_until(a, std::min({offen_.front().frist, stopp, jetzt + kStoppBlick}));
    }
    vorVergabeAbrechnen_ = false;
}

void TSeriellesProtokoll::PauseMitStopp(std::chrono::milliseconds dauer) {
    constexpr auto kStoppBlick = std::chrono::milliseconds(20);
    const Zeit ende = std::chrono::steady_clock::now() + dauer;
    for (;;) {
        const Zeit bis = std::min(ende, stop_signals::ReleaseDeadline());
        const Zeit jetzt = std::chrono::steady_clock::now();
        if (jetzt >= bis) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(bis - jetzt, kStoppBlick));
    }
}

void TSeriellesProtokoll::Zuruecksetzen() {
    // Without zustand_, so that the answers coming meanwhile are read and counted.
    AbrechnungAbwarten();
    std::lock_guard lock(zustand_);
    // The receiving side stays as it is: the reader waits for what is still to come.
    port_->SendezustandLoeschen();
    TKrKom::Zuruecksetzen();
}

void TSeriellesProtokoll::ZuruecksetzenOhneWarten() {
    AbrechnungVergessen();
    TKrKom::Zuruecksetzen();
    port_->Zuruecksetzen();
}

bool TSeriellesProtokoll::VorDemSendenWarten() {
    std::lock_guard a(abrechnung_);
    Verfallen(std::chrono::steady_clock::now());
    return !offen_.empty() || vorVergabeAbrechnen_;
}

void TSeriellesProtokoll::TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) {
    {
        std::lock_guard lock(zustand_);
        // The same job again, after its time-out or to go on from a frame held back, is the same
        // hand-over: its sendings ask the same. Any other hand-over is one of its own.
        const bool derselbe = job == auftrag_ && (fortsetzung_ || wiederholbar_.load() == job);
        if (!derselbe) {
            fortsetzung_ = false;
            std::lock_guard a(abrechnung_);
            lauf_ = ++laeufe_;
            laufGesendet_ = false;
        }
        wiederholbar_ = nullptr;
    }
    TKrKom::TakeJob(job, queue);
}

void TSeriellesProtokoll::ReleaseJob(TAuftrag* job) {
    {
        std::lock_guard lock(zustand_);
        if (auftrag_ == job) fortsetzung_ = false;
        const TAuftrag* erwartet = job;
        wiederholbar_.compare_exchange_strong(erwartet, nullptr);
    }
    TKrKom::ReleaseJob(job);
}

void TSeriellesProtokoll::AntwortAusgeblieben(const TAuftrag& job, bool aufgegeben) {
    // Called by the sweep with the queue's lock held: no lock of the protocol is taken. A job given up
    // is over; its sendings stay unaccounted for until their answers come or their late bounds pass.
    wiederholbar_ = aufgegeben ? nullptr : &job;
}

void TSeriellesProtokoll::LeserVorbereiten() {
    leser_->Beginnen(leserLesen_, leserAnzahl_);
    port_->AntwortLaengeSetzen(static_cast<uint16_t>(leser_->NaechsteLaenge()));
}

bool TSeriellesProtokoll::Fortsetzen() { return std::exchange(fortsetzung_, false); }

void TSeriellesProtokoll::LeitungWachen(const TAuftrag& job) {
    const Zeit frist = std::chrono::steady_clock::now() + std::chrono::milliseconds(Sendungszeitlimit(job));
    {
        std::lock_guard a(abrechnung_);
        Verfallen(std::chrono::steady_clock::now());
        // Behind the sendings still unaccounted for, whose late bounds pass first.
        offen_.push_back({0, {}, std::max(frist, offen_.empty() ? frist : offen_.back().frist), true});
    }
    SendungVermerken(frist);
}

namespace {

uint64_t Streuwert(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h ^ bytes.size();
}

}  // namespace

bool TSeriellesProtokoll::AntwortEinerAnderenAnfrage(const std::vector<uint8_t>& daten) {
    std::lock_guard a(abrechnung_);
    const auto it = gemerkt_.find(Streuwert(daten));
    return it != gemerkt_.end() && it->second.rahmen != Streuwert(letzterRahmen_);
}

void TSeriellesProtokoll::AntwortMerken(const std::vector<uint8_t>& daten) {
    std::lock_guard a(abrechnung_);
    const uint64_t h = Streuwert(daten);
    const uint64_t nr = ++gemerktNr_;
    gemerkt_[h] = {Streuwert(letzterRahmen_), nr};
    gemerktFolge_.emplace_back(h, nr);
    if (gemerktFolge_.size() > kAntwortgedaechtnis) {
        const auto [alt, altNr] = gemerktFolge_.front();
        gemerktFolge_.pop_front();
        // Only when no later answer of the same bytes took its place.
        if (const auto it = gemerkt_.find(alt); it != gemerkt_.end() && it->second.nr == altNr) gemerkt_.erase(it);
    }
}

int TSeriellesProtokoll::Rahmensenden(TAuftrag& job, const TDaten& rahmen, framing::Stueckleser& leser, bool lesen,
                                      uint8_t n) {
    if (stop_signals::ReleaseTimeOver()) {
        // A stopped run whose time to release the controller is over sends nothing more.
        Beenden(job, kAuftragAbgebrochen);
        return kAuftragAbgebrochen;
    }
    const Zeit frist = SendungsSpaetgrenze(job);
    bool wiederholung = false;
    bool zurueck = false;
    {
        std::lock_guard a(abrechnung_);
        Verfallen(std::chrono::steady_clock::now());
        // The same request sent again while its earlier sendings are unaccounted for: any of their
        // answers is its answer.
        wiederholung = !offen_.empty() && std::all_of(offen_.begin(), offen_.end(), [&](const Sendung& s) {
                           return s.lauf == lauf_ && s.rahmen == rahmen;
                       });
        zurueck = !offen_.empty() && !wiederholung;
        if (zurueck) {
            vorVergabeAbrechnen_ = true;
        } else {
            offen_.push_back({lauf_, rahmen, frist});
            if (!laufGesendet_) ersterRahmen_ = rahmen;
            laufGesendet_ = true;
            letzterRahmen_ = rahmen;
        }
    }
    if (zurueck) {
        // Another request's sendings are still unaccounted for: the frame waits for them on the
        // worker, never here (on the library's thread nothing would be read meanwhile).
        fortsetzung_ = true;
        Aendern([&] {
            job.Status = kAuftragEingereiht;
            Bereit = true;
        });
        return kZurueckgestellt;
    }
    SendungVermerken(frist);
    // A repetition reads on what is coming in: part of its answer may be here already.
    const bool weiterlesen = wiederholung && leser_ == &leser && port_->AntwortLaenge() != 0;
    if (!weiterlesen) {
        // Bytes of an answer that no sending accounts for were under way.
        if (!wiederholung && leser_ && (leser_->Angefangen() || port_->Empfangen() > 0)) UnzuordenbarZaehlen();
        leser_ = &leser;
        leserLesen_ = lesen;
        leserAnzahl_ = n;
        LeserVorbereiten();
    }
    // Input not read yet stays: an answer in it that no sending accounts for must be read to be
    // counted, or an answer taken for the wrong request before it would go unseen.
    const int ergebnis = port_->Senden(rahmen, false);
    if (ergebnis != 0) {
        // Nothing went out: no answer is coming for it.
        std::lock_guard a(abrechnung_);
        if (!offen_.empty() && offen_.back().frist == frist && offen_.back().rahmen == rahmen) offen_.pop_back();
    }
    return ergebnis;
}

void TSeriellesProtokoll::DatenEmpfangen(const TDaten& bytes) {
    std::lock_guard lock(zustand_);
    if (!leser_) {
        // Nothing was sent on this connection yet.
        port_->Vctl(kVctlEingabeVerwerfen, 0);
        return;
    }
    TAuftrag* job = auftrag_;
    const bool wartet = job && job->Status == kAuftragGesendet;
    const framing::Antwortart art = leser_->Liefern(bytes.data(), bytes.size());
    if (art == framing::Antwortart::Weiter) {
        port_->AntwortLaengeSetzen(static_cast<uint16_t>(leser_->NaechsteLaenge()));
        if (wartet) Zwischenstand(*job, *leser_);
        return;
    }
    const framing::Antwort antwort = leser_->Ergebnis(art);
    // The next answer is read as one to the same request: that of a further sending, or one that no
    // sending accounts for.
    LeserVorbereiten();
    if (art == framing::Antwortart::Fremd) {
        // Another request's answer: the sendings in flight all ask for this one, so none of them
        // accounts for it, and the wait for their own answers goes on.
        UnzuordenbarZaehlen();
        ++verworfen_;
        return;
    }
    bool eigene = false;
    bool zugeordnet = false;
    {
        std::lock_guard a(abrechnung_);
        Verfallen(std::chrono::steady_clock::now());
        // While the line is watched, whatever comes accounts for no sending.
        if (!offen_.empty() && !offen_.front().wache) {
            const Sendung s = std::move(offen_.front());
            offen_.pop_front();
            zugeordnet = true;
            eigene = wartet && s.lauf == lauf_ && s.rahmen == letzterRahmen_;
        }
    }
    abgerechnet_.notify_all();
    if (!zugeordnet) UnzuordenbarZaehlen();
    if (!eigene) {
        ++verworfen_;
        if (job && job->Status == kAuftragAbgebrochen) BereitSetzen(true);
        return;
    }
    Uebernehmen(*job, antwort);
}

void TPnetStueckProtokoll::BelegtWachen(const TAuftrag_Pnet& job) {
    // The busy answer may have been that of the write before, taken in this one's place while each
    // request took its predecessor's answer (after a copy of an answer): that write was not made,
    // and this one's own answer, due within its time-out, shows it once the line is watched.
    LeitungWachen(job);
}

void TPnetStueckProtokoll::AntwortUebernehmen(TAuftrag_Pnet& job, uint8_t status, const std::vector<uint8_t>& daten,
                                              const std::vector<uint8_t>& kennung) {
    if (status != 0) {
        Beenden(job, -256 * status);
        return;
    }
    if (job.Modus == 0) {
        if (nachfrage_) {
            // Asked again: another answer shows that one of the two was another request's. The
            // second is taken; the transfer learns of the first by the count.
            nachfrage_ = false;
            if (kennung != ersteAntwort_) UnzuordenbarZaehlen();
        } else if (AntwortEinerAnderenAnfrage(kennung)) {
            // The answer of another request: the same answer again tells that it is this request's
            // too.
            nachfrage_ = true;
            ersteAntwort_ = kennung;
            LeseanforderungSenden(job);
            return;
        }
        AntwortMerken(kennung);
        job.DatenSetzen(0, job.Laenge(), daten, static_cast<int>(daten.size()));
        if (job.Laenge() < job.Anzahl) {
            LeseanforderungSenden(job);
            return;
        }
    } else {
        // A read that takes this answer in its place meets it again.
        AntwortMerken(kennung);
        geschrieben_ = static_cast<uint16_t>(geschrieben_ + stueck_);
        if (geschrieben_ < job.Laenge()) {
            SchreibanforderungSenden(job);
            return;
        }
    }
    Beenden(job, kAuftragFertig);
}

bool TPnetStueckProtokoll::PnetSenden(TAuftrag_Pnet& job, size_t maxSchreiblaenge) {
    const bool weiter = Fortsetzen();
    if (!weiter) nachfrage_ = false;
    if (job.Modus == 0) {
        if (job.Anzahl == 0) {
            // Nothing goes out, so the protocol is ready again at once.
            Beenden(job, kAuftragNullBytes);
            return false;
        }
        if (!weiter) job.LaengeSetzen(0);
        return LeseanforderungSenden(job) == 0;
    }
    if (job.Modus != 1) return false;
    const int laenge = job.Laenge();
    if (laenge == 0) {
        // A write without data has nothing to send.
        Beenden(job, kAuftragNullBytes);
        return false;
    }
    if (maxSchreiblaenge != 0 && static_cast<size_t>(laenge) > maxSchreiblaenge) {
        // More than this framing carries in one job.
        Beenden(job, kAuftragFalscheAntwort);
        return false;
    }
    if (!weiter) geschrieben_ = 0;
    return SchreibanforderungSenden(job) == 0;
}

TStueckrahmenProtokoll::TStueckrahmenProtokoll(const TStueckrahmung& rahmung, TFehlerHandler onError,
                                               TEreignisHandler onConnect, TEreignisHandler onDisconnect)
    : TPnetStueckProtokoll(std::move(onError), std::move(onConnect), std::move(onDisconnect)),
      Wiederholpause(rahmung.wiederholpauseMs),
      rahmung_(rahmung),
      leser_(rahmung.LeserErzeugen()) {}

TStueckrahmenProtokoll::~TStueckrahmenProtokoll() {
    // The port goes before the reader, so that no delivery reaches a reader that is gone.
    port_.reset();
}

bool TStueckrahmenProtokoll::Senden() {
    std::lock_guard lock(zustand_);
    if (!TKrKom::Senden()) return false;
    auto* job = dynamic_cast<TAuftrag_Pnet*>(auftrag_);
    if (!job) return false;
    const auto zeitlimitSetzen = [&] {
        ZeitlimitSetzen(*job, job->Anzahl * rahmung_.zeitlimitProByteMs + AnswerTimeout(), rahmung_.zeitlimitBleibt);
    };
    if (rahmung_.zeitlimitVorBereitschaft) zeitlimitSetzen();
    // A job that goes on from a frame held back keeps its count of busy answers.
    if (!FortsetzungVorgemerkt()) belegt_ = 0;
    if (!Bereit) return false;
    BereitSetzen(false);
    if (!rahmung_.zeitlimitVorBereitschaft) zeitlimitSetzen();
    return PnetSenden(*job, rahmung_.maxSchreiblaenge);
}

int TStueckrahmenProtokoll::LeseanforderungSenden(TAuftrag_Pnet& job) {
    const auto bisher = static_cast<uint32_t>(job.Laenge());
    stueck_ = framing::Stuecklaenge(job.Anzahl, bisher);
    const auto offset = static_cast<uint16_t>(job.Offset + bisher);
    const auto n = static_cast<uint8_t>(stueck_);
    return Rahmensenden(job, rahmung_.Leseanforderung(job, offset, n), *leser_, true, n);
}

int TStueckrahmenProtokoll::SchreibanforderungSenden(TAuftrag_Pnet& job) {
    stueck_ = framing::Stuecklaenge(static_cast<uint32_t>(job.Laenge()), geschrieben_);
    const auto offset = static_cast<uint16_t>(job.Offset + geschrieben_);
    TDaten stueck;
    job.DatenHolen(geschrieben_, 0, stueck, stueck_);
    const auto n = static_cast<uint8_t>(stueck_);
    return Rahmensenden(job, rahmung_.Schreibanforderung(job, offset, stueck.data(), n), *leser_, false, n);
}

void TStueckrahmenProtokoll::Uebernehmen(TAuftrag& auftrag, const framing::Antwort& antwort) {
    auto* job = dynamic_cast<TAuftrag_Pnet*>(&auftrag);
    if (!job) return;
    using framing::Antwortart;
    switch (antwort.art) {
    case Antwortart::Unpassend:
        if (rahmung_.unpassendBeendet) Beenden(*job, kAuftragFalscheAntwort);
        return;
    case Antwortart::Pruefsummenfehler:
        Beenden(*job, kAuftragPruefsummenfehler);
        return;
    case Antwortart::Fehler:
        Beenden(*job, antwort.fehlercode);
        return;
    case Antwortart::Fremd:
        return;
    case Antwortart::Weiter:
    case Antwortart::Fertig:
        break;
    }
    const bool lesen = job->Modus == 0;
    const uint8_t grenze = lesen ? rahmung_.maxBelegtLesen : rahmung_.maxBelegtSchreiben;
    if (antwort.status == rahmung_.belegt && belegt_ < grenze) {
        ++belegt_;
        if (lesen) {
            LeseanforderungSenden(*job);
        } else {
            if (Wiederholpause.count() > 0) PauseMitStopp(Wiederholpause);
            BelegtWachen(*job);
            SchreibanforderungSenden(*job);
        }
        return;
    }
    AntwortUebernehmen(*job, antwort.status, antwort.daten, antwort.kennung);
}

std::unique_ptr<TKrKom> ProtokollErzeugen(uint8_t geraetetyp, TFehlerHandler onError, TEreignisHandler onConnect,
                                          TEreignisHandler onDisconnect) {
    switch (geraetetyp) {
    case kGeraetKRJ:
        return std::make_unique<TProtokoll_Krj>(std::move(onError), std::move(onConnect), std::move(onDisconnect));
    case kGeraetKRH:
    case kGeraetKRP:
        return std::make_unique<TProtokoll_Krh>(std::move(onError), std::move(onConnect), std::move(onDisconnect));
    case kGeraetKR232:
        return std::make_unique<TProtokoll_KR232>(std::move(onError), std::move(onConnect), std::move(onDisconnect));
    case kGeraetKRUV:
    case kGeraetKRUVBK:
    case kGeraetKRNPN:
    case kGeraetUndefiniert:
        return std::make_unique<TProtokoll_PnetEthernet>(std::move(onError), std::move(onConnect),
                                                         std::move(onDisconnect));
    default:
        return nullptr;
    }
}
