#pragma once
// The job queue of a connection and its worker thread. Callers hand jobs to the queue; the worker
// passes them one at a time to the connection's framing protocol, watches the answer time-outs,
// grants retries, drops finished jobs from the list and cancels everything while the protocol is
// not connected. The queue never owns a job: it only lists it; the job's owner frees it.
//
// Every change of a listed job's state, queueing time, send time, time-out or retries is made
// under the queue's lock, whichever thread makes it: the queue's own operations do so, and the
// protocol uses SetJobStatus, MarkJobSent and ModifyJob. Each such change wakes the callers waiting
// in WaitForJob or WaitUntilUnlisted.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "obj_Auftrag.h"
#include "spin_wait.h"

class TAuftragsVerwaltung;

// What the queue needs of the connection's framing protocol; the protocol base implements it.
// IstVerbunden, IsReady, SetReady, AnswerTimeout and DeviceType are called with or without the
// queue's lock held and must not wait for anything that holds the queue's lock.
class JobProtocol {
public:
    virtual ~JobProtocol() = default;
    virtual bool IstVerbunden() = 0;
    // The protocol's ready flag (Bereit): it may take the next job.
    virtual bool IsReady() = 0;
    virtual void SetReady() = 0;
    virtual void Zuruecksetzen() = 0;
    // A sent job's answer has not come within its time-out; the queue sends the job again, or gives
    // it up (aufgegeben) after its last retry. Called with the queue's lock held.
    virtual void AntwortAusgeblieben(const TAuftrag& job, bool aufgegeben) {
        (void)job;
        (void)aufgegeben;
    }
    // The protocol waits out late answers before it takes the next job (in Zuruecksetzen): a caller's
    // thread then leaves the hand-over to the worker.
    virtual bool VorDemSendenWarten() { return false; }
    // Makes job the protocol's current job and tells it the queue that handed the job over.
    virtual void TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) = 0;
    // Drops job when it is the current job; returns once no callback of the port uses it any more.
    virtual void ReleaseJob(TAuftrag* job) = 0;
    // Sends the current job; false when it could not be sent.
    virtual bool Senden() = 0;
    // The connection's answer time-out in milliseconds (ReadWriteTimeout of its parameters).
    virtual uint32_t AnswerTimeout() = 0;
    // The connection's device type (TGeraetetyp).
    virtual uint8_t DeviceType() = 0;
};

// Time-outs of the queue. Each queue copies them at creation; tests may shorten a queue's copies.
// A protocol that has not been ready for this long is declared ready.
inline constexpr std::chrono::milliseconds kBereitErzwingenNach{10000};
// How long AuftragFreigeben waits for a cancelled job to leave the list.
inline constexpr std::chrono::milliseconds kFreigabeWartezeit{2000};
// The worker's pause after dispatching and after sweeping (a change of a listed job ends it early).
inline constexpr std::chrono::milliseconds kSchrittPause{1};
// While every listed job waits for its answer, nothing but a change or a time-out can give the worker
// work: it then rests until the first time-out is due, but no longer than this.
inline constexpr std::chrono::milliseconds kLangeRuhe{20};

class TAuftragsVerwaltung {
public:
    static constexpr size_t kMaxAuftraege = 400;
    static constexpr uint16_t MaxGesendet = 4;
    // Device type of the RS232 adapter, whose jobs are granted more retries.
    static constexpr uint8_t kGeraetetypKR232 = 3;
    static constexpr uint8_t kWiederholungenKR232 = 5;

    TAuftragsVerwaltung();
    ~TAuftragsVerwaltung();
    TAuftragsVerwaltung(const TAuftragsVerwaltung&) = delete;
    TAuftragsVerwaltung& operator=(const TAuftragsVerwaltung&) = delete;

    // The connection's framing protocol; set by the connection object before jobs are queued.
    void SetProtocol(JobProtocol* protocol);
    JobProtocol* Protocol() const;

    // When not 0, replaces Knoten of every P-NET job at dispatch.
    std::atomic<uint8_t> Knotenvorgabe{0};

    std::chrono::milliseconds BereitErzwingenNach = kBereitErzwingenNach;
    std::chrono::milliseconds FreigabeWartezeit = kFreigabeWartezeit;
    std::chrono::milliseconds SchrittPause = kSchrittPause;
    std::chrono::milliseconds LangeRuhe = kLangeRuhe;

    // Jobs found sent (state 2) by the last sweep.
    uint16_t Gesendet() const;
    size_t Anzahl() const;

    // Queues a job. Returns the list index at which it was added, or -9 (no job), -22 (listed
    // already; the job is not touched), -100 (not connected) or -20 (400 jobs listed); the last two
    // are also stored in the job's Status.
    int AuftragEinreihen(TAuftrag* job);
    // Hands the first waiting job to the protocol: its list index, -21 (none waiting) or -5.
    int NaechstenSenden();
    // The same on the caller's thread, for a caller that has just queued its job and waits for it:
    // when the protocol takes a job now, the request goes out at once instead of after the worker has
    // woken up. The worker goes on as before; whichever of the two comes second finds nothing to send.
    // -5 also while the worker is handing a job over: it sends the caller's job next.
    int SofortSenden();
    // Whether the last NaechstenSenden handed a job to the protocol that the protocol did not send
    // (a -5 of a busy protocol hands nothing over). Worker thread only.
    bool SendenAbgelehnt() const { return sendenAbgelehnt_; }
    // The sweep: time-outs and retries, then finished and failed jobs leave the list.
    void Aufraeumen();
    // Cancels every listed job that has not ended yet (-23) and empties the list; an ended job keeps
    // its result.
    void AlleAbbrechen();
    bool IstEingereiht(const TAuftrag* job) const;
    // The job is being handed to the protocol right now (the protocol may first wait for late answers
    // of a job it gave up; the job counts as on its way out meanwhile).
    bool InVergabe(const TAuftrag& job) const;
    // The first listed job with this transaction number, or nullptr.
    TAuftrag* AuftragSuchen(uint16_t transaktion) const;

    // Takes a job out of the list before it goes out: one that waits to be sent leaves the list and is
    // new again (kAuftragNeu), as if it had never been queued; its owner may queue it again. One that
    // is being handed to the protocol or has been sent stays listed (its request may be on the line):
    // it gets no further try, so it ends with its answer or its time-out. True when the job is not
    // listed any more.
    bool AuftragZurueckziehen(TAuftrag& job);
    // Gives up a listed job its caller no longer waits for: cancelled (-23), off the list and away
    // from the protocol, as AuftragFreigeben does, but the caller keeps it.
    void AuftragAufgeben(TAuftrag& job) { Abmelden(&job); }
    // Cancels the job, waits (FreigabeWartezeit at most) until it has left the list, takes it off
    // the list and away from the protocol, then frees it and empties the pointer.
    template <class T>
    void AuftragFreigeben(std::unique_ptr<T>& job) {
        if (!job) return;
        Abmelden(job.get());
        job.reset();
    }

    // Changes of a job made under the queue's lock, for the protocol.
    void SetJobStatus(TAuftrag& job, TAuftragsStatus status);
    // The job goes out now: its transaction number, state 2 and the send time.
    void MarkJobSent(TAuftrag& job, uint32_t transaktion);
    template <class F>
    void ModifyJob(F&& change) {
        {
            std::lock_guard lock(sperre_);
            change();
            Geaendert();
        }
        auftragGeaendert_.notify_all();
    }

    // What a caller waits for: that its job is sent, which follows the queueing at once, or its
    // answer, which takes as long as the line and the device take. Each has its own place of
    // spinning, so that a slow answer does not make the caller spin for it.
    enum class Warteziel { Versand, Antwort };
    // For a caller waiting for its job: waits until condition(job) holds or the deadline has
    // passed; the condition's value. The condition is evaluated under the queue's lock, after
    // every change of a listed job's state, so no change is missed.
    template <class P>
    bool WaitForJob(const TAuftrag& job, P condition, std::chrono::steady_clock::time_point deadline,
                    Warteziel ziel = Warteziel::Antwort) {
        platform::SpinPlace& spin = ziel == Warteziel::Versand ? versandSpin_ : antwortSpin_;
        std::unique_lock lock(sperre_);
        auto erfuellt = [&] { return condition(job); };
        if (erfuellt()) return true;
        // What a fast link brings is near: watch the change count for a moment before sleeping.
        uint64_t gesehen = stand_.load(std::memory_order_relaxed);
        lock.unlock();
        bool ja = false;
        spin.Until(
            [&] {
                if (stand_.load(std::memory_order_acquire) == gesehen) return false;
                std::lock_guard nochmal(sperre_);
                gesehen = stand_.load(std::memory_order_relaxed);
                ja = erfuellt();
                return ja;
            },
            deadline);
        if (ja) return true;
        lock.lock();
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            auftragGeaendert_.wait(lock, erfuellt);
            spin.Woken();
            return true;
        }
        const bool erreicht = auftragGeaendert_.wait_until(lock, deadline, erfuellt);
        if (erreicht) spin.Woken();
        return erreicht;
    }
    // Waits until the job is no longer listed or the deadline has passed; true when it has left.
    bool WaitUntilUnlisted(const TAuftrag& job, std::chrono::steady_clock::time_point deadline);

    // For the worker thread: waits until jobs are listed or stop is set; false when stop is set.
    bool WaitForJobs(const std::atomic<bool>& stop);
    // Wakes a waiting worker so that it looks at its stop flag.
    void WakeWorker();
    // Counts every change of the list and of a listed job's state.
    uint64_t Stand() const { return stand_.load(std::memory_order_acquire); }
    // What else ends a pause of the worker at once, besides a change.
    enum class Pausenende {
        Aenderung,        // only a change
        Aufraeumen,       // a listed job has ended, so the sweep has work
        Senden,           // a job waits that the protocol would take now
    };
    // The worker's pause between its steps: at most the given time, ended early by any change since
    // the count `seit` (an answer, a new job) and at once while there is work for the action that
    // follows; so a job is sent, and an ended job leaves the list, as soon as it can, and without
    // changes the loop rests.
    void Ruhen(std::chrono::milliseconds hoechstens, uint64_t seit, Pausenende ende);
    // How long the worker's next pause may last: SchrittPause, or up to LangeRuhe while no listed job
    // waits to be sent and no time-out (a sent job's, or the busy protocol's) falls due sooner.
    std::chrono::milliseconds Ruhezeit();

private:
    bool Gelistet(const TAuftrag* job) const;  // lock held
    // A job waits and the protocol would take it now (lock held).
    bool SendbarerAuftragWartet() const;
    // A listed job has ended and waits for the sweep (lock held).
    bool BeendeterAuftragGelistet() const;
    // Counts a change (lock held); the caller then notifies auftragGeaendert_.
    void Geaendert() { stand_.fetch_add(1, std::memory_order_release); }
    void Abmelden(TAuftrag* job);
    void Sortieren();  // lock held
    // The dispatch of NaechstenSenden and SofortSenden (vergabeSperre_ held); `abgelehnt` tells
    // whether the protocol refused the job it was handed.
    int Vergeben(bool& abgelehnt);

    mutable std::mutex sperre_;
    std::condition_variable arbeit_;         // jobs were queued, or the worker is to stop
    std::condition_variable listeGeaendert_;  // a job left the list or a dispatch ended
    std::condition_variable auftragGeaendert_;  // a listed job changed its state or left the list
    std::atomic<uint64_t> stand_{0};             // changes announced through auftragGeaendert_
    // Where the waits spin: a caller waiting for its answer, and, only while answers come within
    // the spin window, a caller waiting for its job to be sent and the worker waiting for jobs and
    // resting.
    platform::SpinPlace antwortSpin_;
    platform::SpinPlace versandSpin_{&antwortSpin_}, arbeitSpin_{&antwortSpin_}, ruheSpin_{&antwortSpin_};
    std::vector<TAuftrag*> liste_;
    std::atomic<JobProtocol*> protokoll_{nullptr};
    uint16_t gesendet_ = 0;
    TAuftrag* inVergabe_ = nullptr;  // the job being handed to the protocol outside the lock
    // One dispatch at a time, the worker's or a caller's.
    std::mutex vergabeSperre_;
    std::atomic<std::chrono::steady_clock::time_point> nichtBereitSeit_;  // last seen ready
    bool sendenAbgelehnt_ = false;                                        // worker thread only
};

// The worker thread of a queue. It waits until jobs are listed, then runs steps until the list is
// empty again; it ends when the object is destroyed.
class TAuftragsThread {
public:
    explicit TAuftragsThread(TAuftragsVerwaltung& queue);
    ~TAuftragsThread();
    TAuftragsThread(const TAuftragsThread&) = delete;
    TAuftragsThread& operator=(const TAuftragsThread&) = delete;

    // One step: dispatch and sweep while the protocol is connected, else cancel everything.
    void Schritt();

private:
    void Execute();

    TAuftragsVerwaltung& queue_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};
