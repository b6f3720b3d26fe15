/*
 * Drives the job queue against a fake protocol and checks order, refusals, time-outs, cancelling
 * and waiting. A job goes in through AuftragEinreihen; a worker thread or a direct call then hands
 * it to the protocol, whose Senden reports back to the queue with MarkJobSent and perhaps
 * SetJobStatus. Ended jobs stay listed until a sweep takes them off. Tests steer the fake through
 * its atomic fields while the worker runs. The queue works on plain job pointers, so a job has to
 * be off the list before the test destroys it or queues it again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "obj_Auftrag_Pnet.h"
#include "obj_Auftragsverwaltung.h"
#include "spin_wait.h"
#include "wait_until.h"

using krbsw_test::WaitUntil;
using namespace std::chrono_literals;

namespace {

// A protocol standing in for a framing: records what it sends and answers as the test says.
class FakeProtocol : public JobProtocol {
public:
    // Immediately ends the job inside Senden. Never leaves it sent and the protocol busy.
    // ReadyAgainAtOnce leaves it sent but the protocol free, so several jobs can await their
    // answers together.
    enum class Answer { Immediately, Never, ReadyAgainAtOnce };

    std::atomic<bool> connected{true};
    std::atomic<bool> ready{true};
    std::atomic<Answer> answer{Answer::Immediately};
    std::atomic<uint32_t> answerTimeout{800};
    std::atomic<uint8_t> deviceType{1};
    std::atomic<int> released{0};
    // How long taking a job over lasts (a slow dispatch).
    std::atomic<int> takeDelayMs{0};

    bool IstVerbunden() override { return connected; }
    bool IsReady() override { return ready; }
    void SetReady() override { ready = true; }
    void Zuruecksetzen() override { ready = true; }
    void TakeJob(TAuftrag* job, TAuftragsVerwaltung* queue) override {
        // Sleeps before taking the mutex, so a slow dispatch doesn't block a test that reads the
        // records meanwhile.
        if (takeDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(takeDelayMs));
        std::lock_guard lock(mutex_);
        current_ = job;
        queue_ = queue;
    }
    void ReleaseJob(TAuftrag* job) override {
        std::lock_guard lock(mutex_);
        if (current_ == job) current_ = nullptr;
        // Counts every call, even when the job isn't the current one, so tests can tell whether
        // the queue released at all.
        ++released;
    }
    bool Senden() override {
        std::lock_guard lock(mutex_);
        if (!current_) return false;
        // Marks the job sent before any answer is set, otherwise the sent state would overwrite
        // the finished one. Transaction numbers start at 1 because the counter is raised first.
        queue_->MarkJobSent(*current_, ++transaction_);
        sent_.push_back(current_);
        senders_.push_back(std::this_thread::get_id());
        // Records the node at the moment of sending, which shows whether a preset was applied in
        // time.
        if (auto* pnet = dynamic_cast<TAuftrag_Pnet*>(current_)) nodes_.push_back(pnet->KnotenLesen());
        switch (answer.load()) {
            case Answer::Immediately: queue_->SetJobStatus(*current_, kAuftragFertig); break;
            case Answer::Never: ready = false; break;
            case Answer::ReadyAgainAtOnce: break;
        }
        return true;
    }
    uint32_t AnswerTimeout() override { return answerTimeout; }
    uint8_t DeviceType() override { return deviceType; }

    // Returns a copy made under the mutex, because the worker may append while the test compares.
    std::vector<TAuftrag*> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<uint8_t> nodes() {
        std::lock_guard lock(mutex_);
        return nodes_;
    }
    std::vector<std::thread::id> senders() {
        std::lock_guard lock(mutex_);
        return senders_;
    }

private:
    std::mutex mutex_;
    TAuftrag* current_ = nullptr;
    TAuftragsVerwaltung* queue_ = nullptr;
    uint32_t transaction_ = 0;
    std::vector<TAuftrag*> sent_;
    std::vector<uint8_t> nodes_;
    std::vector<std::thread::id> senders_;
};

struct QueueFixture : ::testing::Test {
    // Declared before the queue and so destroyed after it: the queue's protocol pointer stays
    // valid for the queue's whole life.
    FakeProtocol protocol;
    TAuftragsVerwaltung queue;
    QueueFixture() { queue.SetProtocol(&protocol); }

    // A P-NET job with service 16 for node 2, softwire 100, offset 0 and four bytes; only the
    // priority varies between tests.
    static std::unique_ptr<TAuftrag_Pnet> Job(uint16_t priority = 127) {
        auto job = std::make_unique<TAuftrag_Pnet>(16, 0, 2, 100, 0, 4, priority, 0);
        return job;
    }
};

}  // namespace

// A smaller number goes first. With priorities 10, 127, 1 and 10 the order is c, a, d, b; a
// precedes d because it was queued earlier.
TEST_F(QueueFixture, SendsByPriorityThenQueueingTime) {
    protocol.ready = false;  // busy while the jobs are queued
    auto a = Job(10), b = Job(127), c = Job(1), d = Job(10);
    for (TAuftrag* job : {static_cast<TAuftrag*>(a.get()), static_cast<TAuftrag*>(b.get()),
                          static_cast<TAuftrag*>(c.get()), static_cast<TAuftrag*>(d.get())}) {
        ASSERT_GE(queue.AuftragEinreihen(job), 0);
        std::this_thread::sleep_for(1ms);  // distinct queueing times
    }
    // The worker starts with all four jobs listed and the protocol still busy, so it can't send
    // one before the order is settled.
    TAuftragsThread worker(queue);
    protocol.ready = true;
    ASSERT_TRUE(WaitUntil([&] { return queue.Anzahl() == 0; }));
    const std::vector<TAuftrag*> expected = {c.get(), a.get(), d.get(), b.get()};
    EXPECT_EQ(protocol.sent(), expected);
    for (auto* job : expected) EXPECT_EQ(job->Status, kAuftragFertig);
}

// A result of 0 or more is the place in the list, a negative one a refusal. The -22 for a
// duplicate isn't written to the job, since that would destroy the state of the entry already
// listed.
TEST_F(QueueFixture, DuplicateIsRefusedAndLeftAlone) {
    protocol.ready = false;
    auto job = Job();
    EXPECT_EQ(queue.AuftragEinreihen(job.get()), 0);
    const auto queued = job->Einreihzeit;
    EXPECT_EQ(queue.AuftragEinreihen(job.get()), -22);
    EXPECT_EQ(job->Status, kAuftragEingereiht);
    EXPECT_EQ(job->Einreihzeit, queued);
    EXPECT_EQ(queue.AuftragEinreihen(nullptr), -9);
}

TEST_F(QueueFixture, RefusesWhenNotConnectedOrFull) {
    protocol.connected = false;
    auto job = Job();
    EXPECT_EQ(queue.AuftragEinreihen(job.get()), -100);
    // Unlike a duplicate, a job refused here carries the code in its own status too.
    EXPECT_EQ(job->Status, -100);

    protocol.connected = true;
    protocol.ready = false;
    std::vector<std::unique_ptr<TAuftrag_Pnet>> jobs;
    // Equal priorities are appended, so the results run from 0 to 399; the list is then full and
    // the next job gets -20.
    for (int i = 0; i < 400; ++i) {
        jobs.push_back(Job());
        ASSERT_EQ(queue.AuftragEinreihen(jobs.back().get()), i);
    }
    EXPECT_EQ(queue.AuftragEinreihen(job.get()), -20);
    EXPECT_EQ(job->Status, -20);
    EXPECT_EQ(queue.Anzahl(), 400u);
}

TEST_F(QueueFixture, FillsInTimeoutAndRetries) {
    protocol.ready = false;
    protocol.answerTimeout = 1234;
    // A time limit of 0 means none was set, and the protocol's 1234 ms is filled in; the owner's
    // 50 ms stays. Queueing also sets the remaining tries from the retries, here 0.
    auto own = Job(), inherited = Job();
    own->Zeitlimit = 50;
    own->WiederholungenSetzen(0);
    queue.AuftragEinreihen(own.get());
    queue.AuftragEinreihen(inherited.get());
    EXPECT_EQ(own->Zeitlimit, 50u);
    EXPECT_EQ(own->RestVersuche, 0);
    EXPECT_EQ(inherited->Zeitlimit, 1234u);

    // On an RS232-adapter connection every job gets 5 retries, whatever its owner set.
    protocol.deviceType = 3;
    auto adapter = Job();
    adapter->WiederholungenSetzen(1);
    queue.AuftragEinreihen(adapter.get());
    EXPECT_EQ(adapter->Wiederholungen, 5);
    EXPECT_EQ(adapter->RestVersuche, 5);
}

// The fake turns busy on each send and never answers, so every further try depends on the sweep
// noticing the 20 ms time-out and freeing the protocol.
TEST_F(QueueFixture, TimedOutJobIsRetriedThenFails) {
    protocol.answer = FakeProtocol::Answer::Never;
    auto job = Job();
    job->Zeitlimit = 20;
    TAuftragsThread worker(queue);
    ASSERT_GE(queue.AuftragEinreihen(job.get()), 0);
    ASSERT_TRUE(WaitUntil([&] { return job->IstFehler(); }));
    EXPECT_EQ(job->Status, kAuftragKeineAntwort);
    EXPECT_EQ(protocol.sent().size(), 3u);  // the first send and two retries
    EXPECT_EQ(job->RestVersuche, 0);
    EXPECT_TRUE(WaitUntil([&] { return !queue.IstEingereiht(job.get()); }));
    EXPECT_TRUE(protocol.ready);  // the sweep made the protocol ready again
}

// The fake stays ready after each send, so only the queue's own limit of four unanswered jobs can
// hold back the last two.
TEST_F(QueueFixture, AtMostFourJobsAwaitAnAnswer) {
    protocol.answer = FakeProtocol::Answer::ReadyAgainAtOnce;
    std::vector<std::unique_ptr<TAuftrag_Pnet>> jobs;
    TAuftragsThread worker(queue);
    for (int i = 0; i < 6; ++i) {
        jobs.push_back(Job());
        // One minute, so that no time-out frees a place or causes a second send during the test.
        jobs.back()->Zeitlimit = 60000;
        ASSERT_GE(queue.AuftragEinreihen(jobs.back().get()), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return protocol.sent().size() == 4 && queue.Gesendet() == 4; }));
    // Gives the worker time to send a fifth job wrongly; without the pause the count would be
    // checked too early to show it.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(protocol.sent().size(), 4u);
    int waiting = 0;
    for (auto& job : jobs) waiting += job->Status == kAuftragEingereiht;
    EXPECT_EQ(waiting, 2);

    // An answer frees a place: the fifth job goes out.
    queue.SetJobStatus(*protocol.sent()[0], kAuftragFertig);
    ASSERT_TRUE(WaitUntil([&] { return protocol.sent().size() == 5; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(protocol.sent().size(), 5u);
}

// Covers both states: the first job is already sent and the other two still wait behind the busy
// protocol. All three end as cancelled and leave the list.
TEST_F(QueueFixture, ConnectionDropCancelsEveryJob) {
    protocol.answer = FakeProtocol::Answer::Never;
    std::vector<std::unique_ptr<TAuftrag_Pnet>> jobs;
    TAuftragsThread worker(queue);
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(Job());
        jobs.back()->Zeitlimit = 60000;
        queue.AuftragEinreihen(jobs.back().get());
    }
    ASSERT_TRUE(WaitUntil([&] { return jobs[0]->Status == kAuftragGesendet; }));
    protocol.connected = false;
    ASSERT_TRUE(WaitUntil([&] { return queue.Anzahl() == 0; }));
    for (auto& job : jobs) EXPECT_EQ(job->Status, kAuftragAbgebrochen);
}

// No worker runs, so ended jobs stay listed until AlleAbbrechen. It may overwrite only the status
// of a job without a result, yet has to empty the whole list.
TEST_F(QueueFixture, CancellingKeepsTheResultOfAnEndedJob) {
    auto answered = Job(), failed = Job(), waiting = Job();
    for (auto* j : {answered.get(), failed.get(), waiting.get()}) ASSERT_GE(queue.AuftragEinreihen(j), 0);
    // Answered and failed, but not yet swept off the list when the connection drops.
    queue.SetJobStatus(*answered, kAuftragFertig);
    queue.SetJobStatus(*failed, -7);
    queue.AlleAbbrechen();
    EXPECT_EQ(answered->Status, kAuftragFertig);
    EXPECT_EQ(failed->Status, -7);
    EXPECT_EQ(waiting->Status, kAuftragAbgebrochen);
    EXPECT_EQ(queue.Anzahl(), 0u);
}

TEST_F(QueueFixture, BusyProtocolIsDeclaredReadyAfterTheLimit) {
    // Within the limit the protocol stays busy, however slowly this test runs.
    queue.BereitErzwingenNach = std::chrono::hours(1);
    protocol.ready = false;
    auto job = Job();
    queue.AuftragEinreihen(job.get());
    EXPECT_EQ(queue.NaechstenSenden(), -5);
    EXPECT_FALSE(protocol.ready);
    queue.BereitErzwingenNach = 30ms;
    std::this_thread::sleep_for(40ms);
    // The call that finds the limit passed only makes the protocol ready and still returns -5; the
    // job goes out with the next call.
    EXPECT_EQ(queue.NaechstenSenden(), -5);
    EXPECT_TRUE(protocol.ready);
    EXPECT_EQ(queue.NaechstenSenden(), 0);
    EXPECT_EQ(queue.NaechstenSenden(), -21);  // nothing waiting any more
}

// The job is built for node 2. The preset 7 is written into the job before Senden reads the node,
// so the fake's record and the job agree.
TEST_F(QueueFixture, NodePresetReplacesTheNode) {
    queue.Knotenvorgabe = 7;
    auto job = Job();
    queue.AuftragEinreihen(job.get());
    EXPECT_EQ(queue.NaechstenSenden(), 0);
    EXPECT_EQ(protocol.nodes(), std::vector<uint8_t>{7});
    EXPECT_EQ(job->Knoten, 7);
}

// The fake numbers the two sends 1 and 2. Both jobs have to stay listed and unanswered for the
// lookup, hence the long time limits.
TEST_F(QueueFixture, FindsJobByTransactionNumber) {
    protocol.answer = FakeProtocol::Answer::ReadyAgainAtOnce;
    auto a = Job(), b = Job();
    a->Zeitlimit = b->Zeitlimit = 60000;
    queue.AuftragEinreihen(a.get());
    queue.AuftragEinreihen(b.get());
    queue.NaechstenSenden();
    queue.NaechstenSenden();
    EXPECT_EQ(queue.AuftragSuchen(static_cast<uint16_t>(a->Transaktion)), a.get());
    EXPECT_EQ(queue.AuftragSuchen(static_cast<uint16_t>(b->Transaktion)), b.get());
    EXPECT_EQ(queue.AuftragSuchen(999), nullptr);
}

TEST_F(QueueFixture, FreeingTakesTheJobOffListAndProtocol) {
    // No worker will sweep the job off the list, so the wait for that is kept short before the job
    // is removed directly.
    queue.FreigabeWartezeit = 20ms;
    protocol.answer = FakeProtocol::Answer::Never;
    auto job = Job();
    job->Zeitlimit = 60000;
    queue.AuftragEinreihen(job.get());
    EXPECT_EQ(queue.NaechstenSenden(), 0);  // now the protocol's current job; no worker sweeps
    // Keeps the address for the list lookup, because freeing empties the owning pointer.
    TAuftrag* raw = job.get();
    queue.AuftragFreigeben(job);
    EXPECT_EQ(job, nullptr);
    EXPECT_FALSE(queue.IstEingereiht(raw));
    EXPECT_EQ(protocol.released, 1);

    // An empty pointer must not reach the protocol, so the release count stays at 1.
    std::unique_ptr<TAuftrag_Pnet> none;
    queue.AuftragFreigeben(none);
    EXPECT_EQ(protocol.released, 1);
}

// The protocol never answers and the job's time limit is a minute, so freeing within a second
// shows that it doesn't wait for an answer or a time-out.
TEST_F(QueueFixture, FreeingWithWorkerWaitsForTheSweep) {
    protocol.answer = FakeProtocol::Answer::Never;
    TAuftragsThread worker(queue);
    auto job = Job();
    job->Zeitlimit = 60000;
    queue.AuftragEinreihen(job.get());
    ASSERT_TRUE(WaitUntil([&] { return job->Status == kAuftragGesendet; }));
    const auto start = std::chrono::steady_clock::now();
    queue.AuftragFreigeben(job);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(queue.Anzahl(), 0u);
}

// Runs the body once with the waits spinning before they sleep and once sleeping at once.
template <class F>
void WithAndWithoutSpinning(F body) {
    // The spin time is shared by the whole program and has to be restored for later tests. A
    // failed ASSERT inside the body leaves only the body, so the last line still runs.
    const long before = platform::SpinMicroseconds;
    for (const long spin : {0L, 250L}) {
        platform::SpinMicroseconds = spin;
        SCOPED_TRACE("spin " + std::to_string(spin) + " us");
        body();
    }
    platform::SpinMicroseconds = before;
}

// Queues the same job 500 times in quick succession, so that queueing often meets the worker just
// as it goes to rest. A lost wake-up would show as a delay or a failed wait.
TEST_F(QueueFixture, WorkerMissesNoWakeUp) {
    WithAndWithoutSpinning([&] {
        TAuftragsThread worker(queue);
        auto job = Job();
        for (int i = 0; i < 500; ++i) {
            ASSERT_GE(queue.AuftragEinreihen(job.get()), 0) << i;
            ASSERT_TRUE(WaitUntil([&] { return job->Status == kAuftragFertig; })) << i;
            // The finished status comes before the sweep. Queueing again while the job is still
            // listed would be refused as a duplicate.
            ASSERT_TRUE(WaitUntil([&] { return queue.Anzahl() == 0; })) << i;
        }
    });
}

// The worker's pause ends at the first change after the count it was given, or at once when there
// is work for the action that follows it; otherwise it lasts its full time.
TEST_F(QueueFixture, WorkersPauseEndsWhenThereIsWork) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPause = 300ms;
    using Ende = TAuftragsVerwaltung::Pausenende;
    // Each row pairs a queue state with the action that follows the pause. A waiting job ends a
    // pause before a dispatch at once, but the same job before a sweep leaves the full 300 ms.
    struct Fall {
        const char* name;
        bool changeAfterCount;
        TAuftragsStatus job;  // the state of a listed job (0: none listed)
        bool protocolReady;
        Ende ende;
        bool endsAtOnce;
    };
    const Fall faelle[] = {
        {"nothing happens", false, 0, true, Ende::Senden, false},
        {"a change after the count", true, 0, true, Ende::Aenderung, true},
        {"a job waits, the protocol takes it", false, kAuftragEingereiht, true, Ende::Senden, true},
        {"a job waits, the protocol is busy", false, kAuftragEingereiht, false, Ende::Senden, false},
        {"a job waits, only changes asked for", false, kAuftragEingereiht, true, Ende::Aenderung, false},
        {"a job waits, the sweep is next", false, kAuftragEingereiht, true, Ende::Aufraeumen, false},
        {"a job has ended, the sweep is next", false, kAuftragFertig, true, Ende::Aufraeumen, true},
        {"a job has failed, the sweep is next", false, kAuftragKeineAntwort, true, Ende::Aufraeumen, true},
        {"a job has ended, a dispatch is next", false, kAuftragFertig, true, Ende::Senden, false},
    };
    WithAndWithoutSpinning([&] {
        for (const Fall& f : faelle) {
            protocol.ready = f.protocolReady;
            auto job = Job();
            if (f.job != 0) {
                ASSERT_GE(queue.AuftragEinreihen(job.get()), 0) << f.name;
                queue.SetJobStatus(*job, f.job);
            }
            // Read after the job is set up, so queueing it and setting its status don't count as
            // changes during the pause.
            const uint64_t stand = queue.Stand();
            if (f.changeAfterCount) queue.ModifyJob([] {});
            const auto start = Clock::now();
            queue.Ruhen(std::chrono::duration_cast<std::chrono::milliseconds>(kPause), stand, f.ende);
            const auto dauer = Clock::now() - start;
            // Half the pause, 150 ms, separates an early end from a full one and leaves room for a
            // slow machine.
            if (f.endsAtOnce) EXPECT_LT(dauer, kPause / 2) << f.name;
            else EXPECT_GE(dauer, kPause) << f.name;
            // The job is destroyed at the end of this round, so the queue must drop its pointer
            // first.
            queue.AlleAbbrechen();
        }
    });
}

// A change made by another thread during the pause ends it.
TEST_F(QueueFixture, WorkersPauseEndsAtAChangeDuringIt) {
    using Clock = std::chrono::steady_clock;
    WithAndWithoutSpinning([&] {
        // Taken before the other thread starts, so its change counts even if it comes before the
        // pause has begun.
        const uint64_t stand = queue.Stand();
        std::thread other([&] {
            std::this_thread::sleep_for(20ms);
            queue.ModifyJob([] {});
        });
        const auto start = Clock::now();
        queue.Ruhen(10s, stand, TAuftragsVerwaltung::Pausenende::Aenderung);
        EXPECT_LT(Clock::now() - start, 5s);
        other.join();
    });
}

// The caller takes its answer off the list and queues its next job before the worker, woken by
// the answer, has looked: the worker, which found the protocol busy before its pause, sends the
// next job as soon as the protocol takes it, not after its pause.
TEST_F(QueueFixture, NextJobGoesOutAtOnceAfterTheAnswer) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPause = 400ms;
    // Both rests are set to 400 ms, so a worker that sleeps through the change is clearly later
    // than the 200 ms allowed below.
    queue.SchrittPause = kPause;
    queue.LangeRuhe = kPause;
    protocol.answer = FakeProtocol::Answer::Never;
    TAuftragsThread worker(queue);
    for (int runde = 0; runde < 3; ++runde) {
        auto erster = Job(), zweiter = Job();
        erster->Zeitlimit = 60000;
        const size_t vorher = protocol.sent().size();
        ASSERT_GE(queue.AuftragEinreihen(erster.get()), 0);
        ASSERT_TRUE(WaitUntil([&] { return protocol.sent().size() == vorher + 1; }));
        // Long enough for the worker to find the protocol busy and begin a pause.
        std::this_thread::sleep_for(kPause + 100ms);
        // The answer, then what the waiting caller does at once.
        protocol.ready = true;
        queue.SetJobStatus(*erster, kAuftragFertig);
        // Sweeps in place of the worker, which then finds no ended job that could tell it an
        // answer came.
        queue.Aufraeumen();
        const auto start = Clock::now();
        ASSERT_GE(queue.AuftragEinreihen(zweiter.get()), 0);
        ASSERT_TRUE(WaitUntil([&] { return protocol.sent().size() == vorher + 2; }));
        EXPECT_LT(Clock::now() - start, kPause / 2) << "round " << runde;
        queue.SetJobStatus(*zweiter, kAuftragFertig);
        // The second send made the fake busy again; it has to be free for the next round's first
        // job.
        protocol.ready = true;
        ASSERT_TRUE(WaitUntil([&] { return queue.Anzahl() == 0; }));
    }
}

// A caller that has queued its job sends it itself when the protocol takes one now, like the
// worker would and without touching the worker's own record of refusals; with a busy protocol it
// leaves the job to the worker. Caller and worker racing for the same job send it once.
TEST_F(QueueFixture, CallerSendsItsJobItselfWhenTheProtocolIsFree) {
    protocol.answer = FakeProtocol::Answer::ReadyAgainAtOnce;
    auto niedrig = Job(200), hoch = Job(10);
    niedrig->Zeitlimit = hoch->Zeitlimit = 60000;
    ASSERT_GE(queue.AuftragEinreihen(niedrig.get()), 0);
    ASSERT_GE(queue.AuftragEinreihen(hoch.get()), 0);
    // The job with priority 10 was queued second but is sent first and reports index 0; the one
    // with 200 follows with index 1.
    EXPECT_EQ(queue.SofortSenden(), 0);  // the first by priority, whoever queued it
    EXPECT_EQ(queue.SofortSenden(), 1);  // list indexes
    EXPECT_EQ(queue.SofortSenden(), -21);
    EXPECT_EQ(protocol.sent(), (std::vector<TAuftrag*>{hoch.get(), niedrig.get()}));
    // Both sends ran on the test's own thread, so SofortSenden hands nothing over to another
    // thread.
    EXPECT_EQ(protocol.senders(), std::vector<std::thread::id>(2, std::this_thread::get_id()));
    queue.AlleAbbrechen();

    auto wartend = Job();
    protocol.ready = false;
    protocol.answer = FakeProtocol::Answer::Never;
    ASSERT_GE(queue.AuftragEinreihen(wartend.get()), 0);
    EXPECT_EQ(queue.SofortSenden(), -5);
    EXPECT_EQ(wartend->Status, kAuftragEingereiht);
    // The -5 went to the caller only. The worker's record must not show a refusal the worker never
    // met.
    EXPECT_FALSE(queue.SendenAbgelehnt());
    queue.AlleAbbrechen();

    protocol.ready = true;
    protocol.answer = FakeProtocol::Answer::Immediately;
    protocol.takeDelayMs = 2;  // the worker, woken by the queueing, comes while the caller sends
    TAuftragsThread worker(queue);
    auto job = Job();
    for (int i = 0; i < 50; ++i) {
        const size_t vorher = protocol.sent().size();
        ASSERT_GE(queue.AuftragEinreihen(job.get()), 0) << i;
        // The result is ignored because the worker may have taken the job first; what counts is
        // exactly one more send per round.
        queue.SofortSenden();
        ASSERT_TRUE(WaitUntil([&] { return job->Status == kAuftragFertig; })) << i;
        ASSERT_TRUE(WaitUntil([&] { return queue.Anzahl() == 0; })) << i;
        EXPECT_EQ(protocol.sent().size(), vorher + 1) << i;
    }
}

// While every listed job waits for its answer the worker rests until the first time-out is due
// (at most LangeRuhe); with work to do it keeps its short pause.
TEST_F(QueueFixture, RestLastsUntilTheFirstTimeOut) {
    using std::chrono::milliseconds;
    queue.SchrittPause = 1ms;
    queue.LangeRuhe = 20ms;
    queue.BereitErzwingenNach = std::chrono::hours(1);
    struct Fall {
        const char* name;
        TAuftragsStatus status;  // of the one listed job (0: none listed)
        uint32_t zeitlimit;
        bool bereit;
        milliseconds mindestens, hoechstens;
    };
    // The last two columns bound the rest. A job due in 5 ms may give 2 to 6 ms, since some time
    // passes before the call and the value may be rounded up; work at hand gives SchrittPause, 1
    // ms.
    const Fall faelle[] = {
        {"nothing listed", 0, 0, true, 20ms, 21ms},
        {"a sent job with a long time-out", kAuftragGesendet, 60000, false, 20ms, 21ms},
        {"a sent job due in 5 ms", kAuftragGesendet, 5, false, 2ms, 6ms},
        {"a sent job due now", kAuftragGesendet, 0, false, 1ms, 1ms},
        {"a job waits to be sent", kAuftragEingereiht, 60000, true, 1ms, 1ms},
        {"a job has ended", kAuftragFertig, 60000, true, 1ms, 1ms},
    };
    for (const Fall& f : faelle) {
        protocol.ready = true;
        auto job = Job();
        if (f.status != 0) {
            // A limit of 0 would be replaced by the protocol's 800 ms on queueing. The row due now
            // therefore uses 1 ms and sleeps 3 ms after the send.
            job->Zeitlimit = f.zeitlimit == 0 ? 1 : f.zeitlimit;
            ASSERT_GE(queue.AuftragEinreihen(job.get()), 0) << f.name;
            if (f.status == kAuftragGesendet) {
                queue.MarkJobSent(*job, 1);
                if (f.zeitlimit == 0) std::this_thread::sleep_for(3ms);
            } else {
                queue.SetJobStatus(*job, f.status);
            }
        }
        // Set last, because each round queues its job with a ready protocol and only the rest
        // itself should see the busy one.
        protocol.ready = f.bereit;
        const milliseconds ruhe = queue.Ruhezeit();
        EXPECT_GE(ruhe, f.mindestens) << f.name;
        EXPECT_LE(ruhe, f.hoechstens) << f.name;
        queue.AlleAbbrechen();
    }
    // A busy protocol is declared ready on time.
    queue.BereitErzwingenNach = 5ms;
    protocol.ready = true;
    EXPECT_EQ(queue.NaechstenSenden(), -21);  // starts the count of the busy time
    auto job = Job();
    job->Zeitlimit = 60000;
    ASSERT_GE(queue.AuftragEinreihen(job.get()), 0);
    queue.MarkJobSent(*job, 1);
    protocol.ready = false;
    // The job's own time-out is a minute away and LangeRuhe is 20 ms, so only the 5 ms busy limit
    // can bring the rest down to this.
    EXPECT_LE(queue.Ruhezeit(), 6ms);
    queue.AlleAbbrechen();
}

// A caller waiting for its job sleeps until the job's state changes, whichever way it changes.
TEST_F(QueueFixture, WaitForJobWakesOnEveryKindOfChange) {
    using Clock = std::chrono::steady_clock;
    // Accepts success and any negative status, since the four changes end the job differently:
    // finished, failed, cancelled or timed out.
    const auto ended = [](const TAuftrag& j) { return j.Status == kAuftragFertig || j.Status < 0; };
    const std::vector<std::pair<const char*, std::function<void(TAuftrag&)>>> changes = {
        {"SetJobStatus", [&](TAuftrag& j) { queue.SetJobStatus(j, kAuftragFertig); }},
        {"ModifyJob", [&](TAuftrag& j) { queue.ModifyJob([&] { j.Status = -7; }); }},
        {"AlleAbbrechen", [&](TAuftrag&) { queue.AlleAbbrechen(); }},
        {"time-out sweep", [&](TAuftrag& j) {
             queue.MarkJobSent(j, 1);
             // With tries left the sweep would queue the job for another send instead of failing
             // it, and the waiting caller's condition would not come true.
             queue.ModifyJob([&] { j.RestVersuche = 0; });
             std::this_thread::sleep_for(5ms);
             queue.Aufraeumen();
         }},
    };
    WithAndWithoutSpinning([&] {
        for (const auto& [name, change] : changes) {
            auto job = Job();
            // One millisecond, so the 5 ms sleep in the time-out case is enough to make the job
            // overdue.
            job->Zeitlimit = 1;
            ASSERT_GE(queue.AuftragEinreihen(job.get()), 0) << name;
            std::thread other([&] {
                std::this_thread::sleep_for(20ms);
                change(*job);
            });
            const auto start = Clock::now();
            EXPECT_TRUE(queue.WaitForJob(*job, ended, Clock::now() + 10s)) << name;
            EXPECT_LT(Clock::now() - start, 5s) << name;
            // The other thread uses the job and the queue, so it has to end before the list is
            // cleared and the job destroyed.
            other.join();
            queue.AlleAbbrechen();
        }
    });
}

TEST_F(QueueFixture, WaitForJobKeepsItsDeadline) {
    using Clock = std::chrono::steady_clock;
    auto job = Job();
    ASSERT_GE(queue.AuftragEinreihen(job.get()), 0);
    const auto start = Clock::now();
    EXPECT_FALSE(queue.WaitForJob(*job, [](const TAuftrag& j) { return j.Status == kAuftragFertig; }, start + 30ms));
    EXPECT_GE(Clock::now() - start, 30ms);
    // The job still waits on the list, so this wait too has to give up at its deadline.
    EXPECT_FALSE(queue.WaitUntilUnlisted(*job, Clock::now() + 10ms));
    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        queue.SetJobStatus(*job, kAuftragFertig);
        // An ended status alone leaves the job listed; it is the sweep that takes it off and lets
        // the wait succeed.
        queue.Aufraeumen();
    });
    EXPECT_TRUE(queue.WaitUntilUnlisted(*job, Clock::now() + 10s));
    other.join();
}
