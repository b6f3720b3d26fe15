#include "obj_KrKom.h"

#include <algorithm>
#include <thread>

#include "obj_Auftrag_Pnet.h"

#include "obj_Protokoll_KR232.h"
#include "obj_Protokoll_KRH.h"
#include "obj_Protokoll_KRJ.h"
#include "obj_Protokoll_PnetEthernet.h"
#include "obj_VAsyncPort.h"
#include "obj_VSyncPort.h"

namespace {

// The steady clock in nanoseconds, for the times kept in atomics.
int64_t Jetzt() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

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

void TSeriellesProtokoll::Zuruecksetzen() {
    NachzueglerAbwarten(true);
    PortZuruecksetzen();
}

void TSeriellesProtokoll::ZuruecksetzenOhneWarten() {
    nachzuegler_ = false;
    antwortNachZeitlimit_ = false;
    aufgegeben_ = false;
    ueberfaellig_ = false;
    zweifelhaft_ = false;
    PortZuruecksetzen();
}

void TSeriellesProtokoll::PortZuruecksetzen() {
    TKrKom::Zuruecksetzen();
    port_->Zuruecksetzen();
}

void TSeriellesProtokoll::TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) {
    {
        std::lock_guard lock(zustand_);
        if (auftrag_ != job) {
            // A job given up without any answer leaves nothing late to wait for.
            nachZeitlimit_ = false;
            auftragBeantwortet_ = false;
            wiederholt_ = false;
        }
    }
    TKrKom::TakeJob(job, queue);
}

void TSeriellesProtokoll::AntwortAusgeblieben(const TAuftrag& job, bool aufgegeben) {
    {
        std::lock_guard lock(rahmenSperre_);
        // An answer to another request still overdue comes first on the line: it stays the one
        // that makes the next answers doubtful.
        if (!ueberfaellig_ || ueberfaelligerRahmen_ == gesendeterRahmen_) ueberfaelligerRahmen_ = gesendeterRahmen_;
    }
    ueberfaellig_ = true;
    wiederholt_ = false;
    nachZeitlimit_ = true;
    if (!aufgegeben) return;
    aufgabeZeitlimit_ = job.Zeitlimit;
    aufgabeSendungen_ = 1u + job.Wiederholungen;
    aufgabeZeit_ = Jetzt();
    aufgegeben_ = true;
}

void TSeriellesProtokoll::NachzueglerAbwarten(bool vorDemAuftrag) {
    const bool nachAntwort = nachzuegler_.exchange(false);
    const bool nachAufgabe = vorDemAuftrag && aufgegeben_.exchange(false);
    const bool vorWiederholung =
        vorDemAuftrag && !nachAntwort && !nachAufgabe && nachZeitlimit_ && auftragBeantwortet_;
    if (!nachAntwort && !nachAufgabe && !vorWiederholung) return;
    const uint32_t vorher = lieferungen_;
    if (!vorDemAuftrag) {
        // On the library's thread nothing is delivered while it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(AnswerTimeout()));
        return;
    }
    using std::chrono::nanoseconds;
    // The sendings of a given-up job went out a little more than its time-out apart (the sweep's
    // and the sending's own time): half a time-out more keeps their late answers within one wait.
    const uint32_t zeitlimit = std::max(aufgabeZeitlimit_.load(), AnswerTimeout());
    const auto ruhe = std::chrono::milliseconds(nachAufgabe ? zeitlimit + zeitlimit / 2 : AnswerTimeout());
    // Quiet since the give-up (or since the wait began), and since the last piece that came.
    const int64_t anfang = nachAufgabe ? aufgabeZeit_.load() : Jetzt();
    const int64_t ende =
        anfang + nanoseconds(nachAufgabe ? ruhe * (aufgabeSendungen_ + 1) : ruhe * 2).count();
    bool ruhig = false;
    for (;;) {
        const int64_t ruhigBis = std::max(anfang, letzteLieferung_.load()) + nanoseconds(ruhe).count();
        const int64_t bis = std::min(ruhigBis, ende);
        const int64_t jetzt = Jetzt();
        if (jetzt >= bis) {
            ruhig = jetzt >= ruhigBis;
            break;
        }
        std::this_thread::sleep_for(nanoseconds(bis - jetzt));
    }
    // The line went quiet after the late answer came and was dropped, or after the late answers of
    // a given-up job were waited for as long as they are: the next request's answer is its own.
    if (ruhig && (nachAufgabe || lieferungen_ != vorher)) ueberfaellig_ = false;
    // The late answer came during the wait and was dropped: the repetition's answer is its only one.
    if (vorWiederholung && lieferungen_ != vorher) nachZeitlimit_ = false;
    // After a give-up nothing late is left to wait for.
    if (nachAufgabe) {
        nachZeitlimit_ = false;
        auftragBeantwortet_ = false;
    }
}

void TSeriellesProtokoll::DatenEmpfangen(const TDaten& bytes) {
    std::lock_guard lock(zustand_);
    ++lieferungen_;
    letzteLieferung_ = Jetzt();
    if (!auftrag_) {
        port_->Vctl(kVctlEingabeVerwerfen, 0);
        return;
    }
    if (auftrag_->Status == kAuftragAbgebrochen) {
        port_->Vctl(kVctlEingabeVerwerfen, 0);
        BereitSetzen(true);
        return;
    }
    if (auftrag_->Status != kAuftragGesendet) {
        // Late bytes for a job that has ended already.
        port_->Vctl(kVctlEingabeVerwerfen, 0);
        return;
    }
    if (zweifelhaft_.exchange(false)) {
        // The first answer after another request's time-out: it may be that request's late answer.
        // Either way it was the last one that request could still have on the line before this
        // request's own.
        ueberfaellig_ = false;
        if (!AntwortVerwerfen(*auftrag_)) Beenden(*auftrag_, kAuftragFalscheAntwort);
        return;
    }
    // An answer after this request's time-out may be the late one, and the repetition's answer is
    // then still to come: until it has come, or the line was waited out, the request stays overdue.
    // (An answer may come in several pieces.)
    if (nachZeitlimit_.exchange(false)) {
        nachzuegler_ = true;
        antwortNachZeitlimit_ = true;
    } else if (!antwortNachZeitlimit_) {
        ueberfaellig_ = false;
    }
    auftragBeantwortet_ = true;
    Auswerten(*auftrag_, bytes);
}

bool TSeriellesProtokoll::AntwortVerwerfen(TAuftrag& job) {
    ++verworfen_;
    port_->Vctl(kVctlEingabeVerwerfen, 0);
    if (wiederholt_.exchange(true)) return false;
    // The worker waits the line out before it hands the job over again (Zuruecksetzen).
    nachzuegler_ = true;
    nachZeitlimit_ = false;
    Aendern([&] {
        job.Status = kAuftragEingereiht;
        Bereit = true;
    });
    return true;
}

int TSeriellesProtokoll::Rahmensenden(const TDaten& rahmen, uint16_t antwortLaenge) {
    if (!auftrag_) return -7;
    if (platform::OnLibraryThread() && nachzuegler_) {
        TAuftrag& job = *auftrag_;
        // The sweep must not take the wait for the job's time-out: its send time lies beyond it.
        Aendern([&] { job.Sendezeit = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeout()); });
        NachzueglerAbwarten(false);
        Aendern([&] { job.Sendezeit = std::chrono::steady_clock::now(); });
    }
    {
        std::lock_guard lock(rahmenSperre_);
        // After a time-out, an answer to another request cannot be told from the late one.
        zweifelhaft_ = ueberfaellig_ && rahmen != ueberfaelligerRahmen_;
        gesendeterRahmen_ = rahmen;
        antwortNachZeitlimit_ = false;
    }
    port_->AntwortLaengeSetzen(antwortLaenge);
    return port_->Senden(rahmen);
}

void TPnetStueckProtokoll::AntwortUebernehmen(TAuftrag_Pnet& job, uint8_t status, const std::vector<uint8_t>& daten) {
    if (status != 0) {
        Beenden(job, -256 * status);
        return;
    }
    if (job.Modus == 0) {
        job.DatenSetzen(0, job.Laenge(), daten, static_cast<int>(daten.size()));
        if (job.Laenge() < job.Anzahl) {
            LeseanforderungSenden(job);
            return;
        }
    } else {
        geschrieben_ = static_cast<uint16_t>(geschrieben_ + stueck_);
        if (geschrieben_ < job.Laenge()) {
            SchreibanforderungSenden(job);
            return;
        }
    }
    Beenden(job, kAuftragFertig);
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
    belegt_ = 0;
    if (!Bereit) return false;
    BereitSetzen(false);
    if (!rahmung_.zeitlimitVorBereitschaft) zeitlimitSetzen();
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
    const int laenge = job->Laenge();
    if (laenge == 0) {
        // A write without data has nothing to send.
        Beenden(*job, kAuftragNullBytes);
        return false;
    }
    if (rahmung_.maxSchreiblaenge != 0 && static_cast<size_t>(laenge) > rahmung_.maxSchreiblaenge) {
        // More than this framing carries in one job.
        Beenden(*job, kAuftragFalscheAntwort);
        return false;
    }
    geschrieben_ = 0;
    return SchreibanforderungSenden(*job) == 0;
}

int TStueckrahmenProtokoll::LeseanforderungSenden(TAuftrag_Pnet& job) {
    const auto bisher = static_cast<uint32_t>(job.Laenge());
    stueck_ = framing::Stuecklaenge(job.Anzahl, bisher);
    const auto offset = static_cast<uint16_t>(job.Offset + bisher);
    const auto n = static_cast<uint8_t>(stueck_);
    leser_->Beginnen(true, n);
    return Rahmensenden(rahmung_.Leseanforderung(job, offset, n), rahmung_.ersteAntwortLesen);
}

int TStueckrahmenProtokoll::SchreibanforderungSenden(TAuftrag_Pnet& job) {
    stueck_ = framing::Stuecklaenge(static_cast<uint32_t>(job.Laenge()), geschrieben_);
    const auto offset = static_cast<uint16_t>(job.Offset + geschrieben_);
    TDaten stueck;
    job.DatenHolen(geschrieben_, 0, stueck, stueck_);
    const auto n = static_cast<uint8_t>(stueck_);
    leser_->Beginnen(false, n);
    return Rahmensenden(rahmung_.Schreibanforderung(job, offset, stueck.data(), n), rahmung_.ersteAntwortSchreiben);
}

void TStueckrahmenProtokoll::Auswerten(TAuftrag& auftrag, const TDaten& bytes) {
    auto* job = dynamic_cast<TAuftrag_Pnet*>(&auftrag);
    if (!job) return;
    using framing::Antwortart;
    switch (leser_->Liefern(bytes.data(), bytes.size())) {
    case Antwortart::Weiter:
        port_->AntwortLaengeSetzen(static_cast<uint16_t>(leser_->NaechsteLaenge()));
        return;
    case Antwortart::Unpassend:
        if (rahmung_.unpassendBeendet) Beenden(*job, kAuftragFalscheAntwort);
        return;
    case Antwortart::Pruefsummenfehler:
        Beenden(*job, kAuftragPruefsummenfehler);
        return;
    case Antwortart::Fertig:
        break;
    }
    const uint8_t status = leser_->Status();
    const bool lesen = job->Modus == 0;
    const uint8_t grenze = lesen ? rahmung_.maxBelegtLesen : rahmung_.maxBelegtSchreiben;
    if (status == rahmung_.belegt && belegt_ < grenze) {
        ++belegt_;
        if (lesen) {
            LeseanforderungSenden(*job);
        } else {
            if (Wiederholpause.count() > 0) std::this_thread::sleep_for(Wiederholpause);
            SchreibanforderungSenden(*job);
        }
        return;
    }
    AntwortUebernehmen(*job, status, leser_->Daten());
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
