#include "obj_Auftragsverwaltung.h"

#include <algorithm>

#include "obj_Auftrag_Pnet.h"

using Clock = std::chrono::steady_clock;

namespace {

// A job waiting to be sent: new, or queued (again).
bool Wartet(const TAuftrag* job) {
    const TAuftragsStatus s = job->Status;
    return s == kAuftragNeu || s == kAuftragEingereiht;
}

// A job that has ended, answered or failed, and only waits for the sweep.
bool Beendet(const TAuftrag* job) {
    const TAuftragsStatus s = job->Status;
    return s >= kAuftragFertig || s < 0;
}

}  // namespace

TAuftragsVerwaltung::TAuftragsVerwaltung() : nichtBereitSeit_(Clock::now()) {}

TAuftragsVerwaltung::~TAuftragsVerwaltung() = default;

void TAuftragsVerwaltung::SetProtocol(JobProtocol* protocol) { protokoll_ = protocol; }

JobProtocol* TAuftragsVerwaltung::Protocol() const { return protokoll_; }

uint16_t TAuftragsVerwaltung::Gesendet() const {
    std::lock_guard lock(sperre_);
    return gesendet_;
}

size_t TAuftragsVerwaltung::Anzahl() const {
    std::lock_guard lock(sperre_);
    return liste_.size();
}

bool TAuftragsVerwaltung::Gelistet(const TAuftrag* job) const {
    return std::find(liste_.begin(), liste_.end(), job) != liste_.end();
}

void TAuftragsVerwaltung::Sortieren() {
    std::stable_sort(liste_.begin(), liste_.end(), [](const TAuftrag* a, const TAuftrag* b) {
        const uint16_t pa = a->PrioritaetLesen();
        const uint16_t pb = b->PrioritaetLesen();
        if (pa != pb) return pa < pb;
        return a->Einreihzeit < b->Einreihzeit;
    });
}

int TAuftragsVerwaltung::AuftragEinreihen(TAuftrag* job) {
    Aufraeumen();
    if (!job) return -9;
    // What the protocol says is asked before the lock is taken.
    JobProtocol* p = protokoll_;
    const bool verbunden = p && p->IstVerbunden();
    const uint32_t antwortzeit = p ? p->AnswerTimeout() : 0;
    const bool kr232 = p && p->DeviceType() == kGeraetetypKR232;

    int index;
    {
        std::lock_guard lock(sperre_);
        // A job that is listed already is refused before anything else, so it is never touched.
        if (Gelistet(job)) return -22;
        if (!verbunden) {
            job->Status = kAuftragVerbindungZu;
            return kAuftragVerbindungZu;
        }
        if (liste_.size() >= kMaxAuftraege) {
            job->Status = kAuftragWarteschlangeVoll;
            return kAuftragWarteschlangeVoll;
        }
        job->Einreihzeit = Clock::now();
        if (job->Zeitlimit == 0) job->Zeitlimit = antwortzeit;
        if (kr232) job->Wiederholungen = kWiederholungenKR232;
        job->RestVersuche = job->Wiederholungen;
        job->Sendezeit = TZeitpunkt{};
        job->Status = kAuftragEingereiht;
        index = static_cast<int>(liste_.size());
        liste_.push_back(job);
        Sortieren();
        Geaendert();
    }
    arbeit_.notify_all();
    auftragGeaendert_.notify_all();
    return index;
}

int TAuftragsVerwaltung::NaechstenSenden() {
    std::lock_guard vergabe(vergabeSperre_);
    bool abgelehnt = false;
    const int ergebnis = Vergeben(abgelehnt);
    sendenAbgelehnt_ = abgelehnt;
    return ergebnis;
}

int TAuftragsVerwaltung::SofortSenden() {
    // While the worker hands a job over, the caller does not wait for it: the worker is awake and
    // sends the caller's job next. Nor does the caller wait while the protocol waits out late answers.
    if (JobProtocol* p = protokoll_; p && p->VorDemSendenWarten()) return -5;
    std::unique_lock vergabe(vergabeSperre_, std::try_to_lock);
    if (!vergabe) return -5;
    bool abgelehnt = false;
    return Vergeben(abgelehnt);
}

int TAuftragsVerwaltung::Vergeben(bool& abgelehnt) {
    JobProtocol* p = protokoll_;
    abgelehnt = false;
    if (!p) return -5;
    if (!p->IsReady()) {
        if (Clock::now() - nichtBereitSeit_.load() > BereitErzwingenNach) p->SetReady();
        return -5;
    }
    TAuftrag* job = nullptr;
    int ergebnis = -21;
    bool senden = false;
    {
        std::lock_guard lock(sperre_);
        for (size_t i = 0; i < liste_.size(); ++i) {
            if (Wartet(liste_[i])) {
                job = liste_[i];
                ergebnis = static_cast<int>(i);
                break;
            }
        }
        senden = job && gesendet_ < MaxGesendet;
        if (senden) inVergabe_ = job;
    }
    if (senden) {
        p->Zuruecksetzen();
        // The protocol may have waited for late answers: a job cancelled meanwhile is not sent.
        {
            std::lock_guard lock(sperre_);
            if (!Gelistet(job) || !Wartet(job)) {
                inVergabe_ = nullptr;
                senden = false;
                ergebnis = -21;
            }
        }
        if (!senden) listeGeaendert_.notify_all();
    }
    if (senden) {
        const uint8_t vorgabe = Knotenvorgabe;
        if (auto* pnet = dynamic_cast<TAuftrag_Pnet*>(job); pnet && vorgabe != 0) pnet->KnotenSetzen(vorgabe);
        p->TakeJob(job, this);
        if (!p->Senden()) {
            ergebnis = -5;
            abgelehnt = true;
        }
        {
            std::lock_guard lock(sperre_);
            inVergabe_ = nullptr;
        }
        listeGeaendert_.notify_all();
    }
    nichtBereitSeit_ = Clock::now();
    return ergebnis;
}

void TAuftragsVerwaltung::Aufraeumen() {
    JobProtocol* p = protokoll_;
    const auto jetzt = Clock::now();
    bool entfernt = false;
    bool geaendert = false;
    {
        std::lock_guard lock(sperre_);
        uint16_t gesendet = 0;
        for (size_t i = liste_.size(); i-- > 0;) {
            TAuftrag* job = liste_[i];
            if (job->Status == kAuftragGesendet) {
                ++gesendet;
                if (jetzt - job->Sendezeit > std::chrono::milliseconds(job->Zeitlimit)) {
                    if (p) {
                        p->AntwortAusgeblieben(*job, job->RestVersuche == 0);
                        p->SetReady();
                    }
                    if (job->RestVersuche > 0) {
                        --job->RestVersuche;
                        job->Einreihzeit = jetzt;
                        job->Status = kAuftragEingereiht;
                    } else {
                        job->Status = kAuftragKeineAntwort;
                    }
                    geaendert = true;
                }
            }
            if (Beendet(job)) {
                liste_.erase(liste_.begin() + static_cast<std::ptrdiff_t>(i));
                entfernt = true;
            }
        }
        gesendet_ = gesendet;
        if (entfernt || geaendert) Geaendert();
    }
    if (entfernt) listeGeaendert_.notify_all();
    if (entfernt || geaendert) auftragGeaendert_.notify_all();
}

void TAuftragsVerwaltung::AlleAbbrechen() {
    {
        std::lock_guard lock(sperre_);
        // A job that has already ended (answered, or failed) keeps its result: it only waits for
        // the sweep, and reporting an answered write as cancelled would invite writing it again.
        for (TAuftrag* job : liste_)
            if (job->Status != kAuftragFertig && job->Status >= 0) job->Status = kAuftragAbgebrochen;
        liste_.clear();
        Geaendert();
    }
    listeGeaendert_.notify_all();
    auftragGeaendert_.notify_all();
}

bool TAuftragsVerwaltung::AuftragZurueckziehen(TAuftrag& job) {
    {
        std::lock_guard lock(sperre_);
        if (!Gelistet(&job)) return true;
        if (job.Status != kAuftragEingereiht || inVergabe_ == &job) {
            job.RestVersuche = 0;
            return false;
        }
        liste_.erase(std::remove(liste_.begin(), liste_.end(), &job), liste_.end());
        job.Status = kAuftragNeu;
        Geaendert();
    }
    listeGeaendert_.notify_all();
    auftragGeaendert_.notify_all();
    return true;
}

bool TAuftragsVerwaltung::IstEingereiht(const TAuftrag* job) const {
    std::lock_guard lock(sperre_);
    return Gelistet(job);
}

bool TAuftragsVerwaltung::InVergabe(const TAuftrag& job) const {
    std::lock_guard lock(sperre_);
    return inVergabe_ == &job;
}

TAuftrag* TAuftragsVerwaltung::AuftragSuchen(uint16_t transaktion) const {
    std::lock_guard lock(sperre_);
    for (TAuftrag* job : liste_)
        if (job->Transaktion == transaktion) return job;
    return nullptr;
}

void TAuftragsVerwaltung::Abmelden(TAuftrag* job) {
    std::unique_lock lock(sperre_);
    job->Status = kAuftragAbgebrochen;
    Geaendert();
    auftragGeaendert_.notify_all();
    listeGeaendert_.wait_for(lock, FreigabeWartezeit, [&] { return !job->IstAktiv() && !Gelistet(job); });
    // Whatever happened meanwhile, the job leaves the list before it is freed, and a dispatch that
    // is handing it to the protocol right now ends first.
    liste_.erase(std::remove(liste_.begin(), liste_.end(), job), liste_.end());
    listeGeaendert_.wait(lock, [&] { return inVergabe_ != job; });
    lock.unlock();
    if (JobProtocol* p = protokoll_) p->ReleaseJob(job);
}

void TAuftragsVerwaltung::SetJobStatus(TAuftrag& job, TAuftragsStatus status) {
    {
        std::lock_guard lock(sperre_);
        job.Status = status;
        Geaendert();
    }
    auftragGeaendert_.notify_all();
}

void TAuftragsVerwaltung::MarkJobSent(TAuftrag& job, uint32_t transaktion) {
    {
        std::lock_guard lock(sperre_);
        job.Transaktion = transaktion;
        job.Status = kAuftragGesendet;
        job.Sendezeit = Clock::now();
        Geaendert();
    }
    auftragGeaendert_.notify_all();
}

bool TAuftragsVerwaltung::WaitUntilUnlisted(const TAuftrag& job, Clock::time_point deadline) {
    std::unique_lock lock(sperre_);
    return auftragGeaendert_.wait_until(lock, deadline, [&] { return !Gelistet(&job); });
}

bool TAuftragsVerwaltung::WaitForJobs(const std::atomic<bool>& stop) {
    std::unique_lock lock(sperre_);
    if (liste_.empty() && !stop) {
        // The next job of a running transfer follows at once: look for it a moment before sleeping.
        const uint64_t seit = stand_.load(std::memory_order_relaxed);
        lock.unlock();
        const bool gekommen = arbeitSpin_.Until([&] { return stop || stand_.load(std::memory_order_acquire) != seit; });
        lock.lock();
        if (!gekommen) {
            arbeit_.wait(lock, [&] { return stop || !liste_.empty(); });
            arbeitSpin_.Woken();
        }
    }
    arbeit_.wait(lock, [&] { return stop || !liste_.empty(); });
    return !stop;
}

bool TAuftragsVerwaltung::SendbarerAuftragWartet() const {
    JobProtocol* p = protokoll_;
    if (!p || gesendet_ >= MaxGesendet || !p->IsReady()) return false;
    return std::any_of(liste_.begin(), liste_.end(), Wartet);
}

bool TAuftragsVerwaltung::BeendeterAuftragGelistet() const {
    return std::any_of(liste_.begin(), liste_.end(), Beendet);
}

void TAuftragsVerwaltung::Ruhen(std::chrono::milliseconds hoechstens, uint64_t seit, Pausenende ende) {
    const auto frist = Clock::now() + hoechstens;
    std::unique_lock lock(sperre_);
    auto vorbei = [&] { return stand_.load(std::memory_order_relaxed) != seit; };
    if (vorbei() || (ende == Pausenende::Senden && SendbarerAuftragWartet()) ||
        (ende == Pausenende::Aufraeumen && BeendeterAuftragGelistet()))
        return;
    lock.unlock();
    if (ruheSpin_.Until([&] { return stand_.load(std::memory_order_acquire) != seit; }, frist)) return;
    lock.lock();
    if (auftragGeaendert_.wait_until(lock, frist, vorbei)) ruheSpin_.Woken();
}

std::chrono::milliseconds TAuftragsVerwaltung::Ruhezeit() {
    JobProtocol* p = protokoll_;
    const auto jetzt = Clock::now();
    auto faellig = jetzt + std::max(LangeRuhe, SchrittPause);
    {
        std::lock_guard lock(sperre_);
        for (const TAuftrag* job : liste_) {
            if (Wartet(job) || Beendet(job)) return SchrittPause;
            if (job->Status == kAuftragGesendet)
                faellig = std::min(faellig, job->Sendezeit + std::chrono::milliseconds(job->Zeitlimit));
        }
    }
    if (p && !p->IsReady()) faellig = std::min(faellig, nichtBereitSeit_.load() + BereitErzwingenNach);
    // The sweep counts a time-out once more than the time limit has passed.
    const auto bis = std::chrono::ceil<std::chrono::milliseconds>(faellig - jetzt) + std::chrono::milliseconds(1);
    return std::max(SchrittPause, bis);
}

void TAuftragsVerwaltung::WakeWorker() {
    { std::lock_guard lock(sperre_); }
    arbeit_.notify_all();
}

TAuftragsThread::TAuftragsThread(TAuftragsVerwaltung& queue) : queue_(queue), thread_([this] { Execute(); }) {}

TAuftragsThread::~TAuftragsThread() {
    terminated_ = true;
    queue_.WakeWorker();
    thread_.join();
}

void TAuftragsThread::Execute() {
    while (queue_.WaitForJobs(terminated_)) Schritt();
}

void TAuftragsThread::Schritt() {
    JobProtocol* p = queue_.Protocol();
    if (p && p->IstVerbunden()) {
        // Each pause ends at the first change after the count taken before the action it follows.
        using Ende = TAuftragsVerwaltung::Pausenende;
        uint64_t stand = queue_.Stand();
        queue_.NaechstenSenden();
        queue_.Ruhen(queue_.Ruhezeit(), stand, Ende::Aufraeumen);
        stand = queue_.Stand();
        queue_.Aufraeumen();
        // A job that the protocol did not send is not tried again before the pause is over. A busy
        // protocol took none: the next job goes out as soon as the protocol is ready for it, even
        // when it was queued, and the answer before it came, before this pause began.
        queue_.Ruhen(queue_.Ruhezeit(), stand, queue_.SendenAbgelehnt() ? Ende::Aenderung : Ende::Senden);
    } else {
        queue_.AlleAbbrechen();
    }
}
