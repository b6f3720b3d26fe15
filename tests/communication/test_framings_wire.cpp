// The four framings end to end against the simulator: the serial ones over a pseudo-terminal,
// the gateway over loopback TCP, with the job queue and its worker thread in between.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "krbsim_process.h"
#include "obj_Auftrag_KRJ.h"
#include "obj_Auftrag_KRUVIP.h"
#include "obj_Auftrag_ModBus.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_Auftragsverwaltung.h"
#include "obj_KrKom.h"
#include "obj_Protokoll_KR232.h"
#include "obj_Protokoll_KRH.h"
#include "obj_Protokoll_PnetEthernet.h"
#include "obj_VSyncPort.h"
#include "program_folder.h"
#include "sim_connection.h"
#include "stop_signals.h"
#include "test_support.h"

using krbsw_test::KrbsimProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

namespace {

struct Parameter : TKrKomParameter {
    uint32_t antwortzeit = 300;
    std::string text;
    uint8_t koppler = 0;
    uint8_t typ = 0;
    uint32_t spaetgrenze = 0;
    uint32_t ReadWriteTimeout() const override { return antwortzeit; }
    std::string OeffnungsText() const override { return text; }
    uint8_t KopplerId() const override { return koppler; }
    uint8_t Geraetetyp() const override { return typ; }
    uint32_t Spaetgrenze() const override { return spaetgrenze; }
};

const char* FramingName(uint8_t typ) {
    switch (typ) {
    case kGeraetKRJ: return "krj";
    case kGeraetKRH: return "krh";
    case kGeraetKR232: return "rs232";
    default: return "gateway";
    }
}

template <class P>
bool Warten(P bedingung, std::chrono::milliseconds frist = 10s) {
    const auto ende = std::chrono::steady_clock::now() + frist;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A connection as the connection object builds it: simulator, protocol, queue and worker.
class Strecke {
public:
    Strecke(uint8_t typ, std::vector<std::string> simArgs, uint8_t koppler = 0) {
        const bool seriell = typ <= kGeraetKR232;
        std::vector<std::string> args{"--framing", FramingName(typ)};
        if (seriell) args.push_back("--pty");
        else args.insert(args.end(), {"--tcp", "0"});
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<KrbsimProcess>(args);
        if (!sim->ready()) return;
        param.typ = typ;
        param.koppler = koppler;
        if (seriell) {
            krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"),
                                  "[COMPORTS]\r\nCOM1=" + sim->ptyPath() + "\r\n");
            param.text = "ASYNC/COM:1, speed=19200, frame=8N1, flow=NONE";
        } else {
            param.text = "STXETX/TCP:" + std::to_string(sim->port()) + "/SOCKET:127.0.0.1";
        }
        protokoll = ProtokollErzeugen(
            typ, [this](int32_t code) { letzterFehler = code; }, [this] { ++verbunden; }, [this] { ++getrennt; });
        protokoll->ParameterSetzen(&param);
        queue.SetProtocol(protokoll.get());
        worker = std::make_unique<TAuftragsThread>(queue);
        if (protokoll->Oeffnen()) Warten([&] { return protokoll->IstVerbunden(); }, 5s);
    }
    ~Strecke() {
        if (protokoll) {
            if (protokoll->IstVerbunden() && protokoll->Schliessen()) Warten([&] { return getrennt > 0; }, 3s);
            worker.reset();
            queue.SetProtocol(nullptr);
            protokoll.reset();
        }
    }

    bool bereit() const { return protokoll && protokoll->IstVerbunden(); }

    // Waits until no answer to the sendings made so far may still come; the answers that could not
    // be accounted for by then.
    uint32_t Unzuordenbar() {
        std::this_thread::sleep_until(protokoll->SpaetgrenzeBis());
        return protokoll->UnzuordenbareAntworten();
    }

    // Queues the job and waits until it has ended; its Status.
    TAuftragsStatus Ausfuehren(TAuftrag& job) {
        const int r = queue.AuftragEinreihen(&job);
        if (r < 0) return r;
        Warten([&] { return !job.IstAktiv() && !queue.IstEingereiht(&job); });
        // As the connection object does before the owner frees a job.
        protokoll->ReleaseJob(&job);
        return job.Status;
    }

    std::unique_ptr<KrbsimProcess> sim;
    Parameter param;
    std::unique_ptr<TKrKom> protokoll;
    TAuftragsVerwaltung queue;
    std::unique_ptr<TAuftragsThread> worker;
    std::atomic<int32_t> letzterFehler{0};
    std::atomic<int> verbunden{0};
    std::atomic<int> getrennt{0};
};

std::unique_ptr<TAuftrag_Pnet> Lesen(uint8_t knoten, uint16_t sw, uint16_t offset, uint16_t anzahl) {
    return std::make_unique<TAuftrag_Pnet>(16, 0, knoten, sw, offset, anzahl, 10, 0);
}

std::unique_ptr<TAuftrag_Pnet> Schreiben(uint8_t knoten, uint16_t sw, uint16_t offset, const Bytes& daten) {
    auto job = std::make_unique<TAuftrag_Pnet>(16, 0, knoten, sw, offset, 0, 10, 1);
    job->DatenSetzen(0, 0, daten, static_cast<int>(daten.size()));
    return job;
}

const uint8_t kAlleTypen[] = {kGeraetKR232, kGeraetKRH, kGeraetKRJ, kGeraetKRNPN};

}  // namespace

TEST(FramingWire, WriteThenReadBackInEveryFraming) {
    for (uint8_t typ : kAlleTypen) {
        SCOPED_TRACE(FramingName(typ));
        Strecke s(typ, {"--controller", "2"});
        ASSERT_TRUE(s.bereit());
        Bytes muster(120);
        for (size_t i = 0; i < muster.size(); ++i) muster[i] = static_cast<uint8_t>(i * 7 + 1);
        auto w = Schreiben(2, 40, 10, muster);
        EXPECT_EQ(s.Ausfuehren(*w), kAuftragFertig);
        auto r = Lesen(2, 40, 10, 120);
        EXPECT_EQ(s.Ausfuehren(*r), kAuftragFertig);
        EXPECT_EQ(r->Daten, muster);
        EXPECT_EQ(r->Transaktion, 2u);
    }
}

TEST(FramingWire, BusyLimitsPerFraming) {
    struct Fall {
        uint8_t typ;
        int belegtOk, belegtZuviel;
        TAuftragsStatus fehler;
    } faelle[] = {
        {kGeraetKR232, 3, 4, -7936},
        {kGeraetKRH, 6, 7, -7936},
        {kGeraetKRJ, 4, 5, -38400},
        {kGeraetKRNPN, 2, 3, -7936},  // the gateway re-queues with the job's own retries
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(FramingName(f.typ));
        {
            Strecke s(f.typ, {"--busy", std::to_string(f.belegtOk), "--poke", "2:1:0:ABCD"});
            ASSERT_TRUE(s.bereit());
            auto job = Lesen(2, 1, 0, 2);
            EXPECT_EQ(s.Ausfuehren(*job), kAuftragFertig);
            EXPECT_EQ(job->Daten, (Bytes{0xAB, 0xCD}));
        }
        {
            Strecke s(f.typ, {"--busy", std::to_string(f.belegtZuviel)});
            ASSERT_TRUE(s.bereit());
            auto job = Lesen(2, 1, 0, 2);
            EXPECT_EQ(s.Ausfuehren(*job), f.fehler);
        }
    }
}

TEST(FramingWire, CorruptedCheckGivesMinus3) {
    for (uint8_t typ : {kGeraetKR232, kGeraetKRH, kGeraetKRJ}) {
        SCOPED_TRACE(FramingName(typ));
        Strecke s(typ, {"--corrupt", "1"});
        ASSERT_TRUE(s.bereit());
        auto job = Lesen(2, 1, 0, 4);
        EXPECT_EQ(s.Ausfuehren(*job), kAuftragPruefsummenfehler);
        auto nochmal = Lesen(2, 1, 0, 4);
        EXPECT_EQ(s.Ausfuehren(*nochmal), kAuftragFertig);
    }
}

TEST(FramingWire, DeviceErrorsAndKrjRefusal) {
    for (uint8_t typ : kAlleTypen) {
        SCOPED_TRACE(FramingName(typ));
        Strecke s(typ, {"--error", "5"});
        ASSERT_TRUE(s.bereit());
        auto job = Lesen(2, 1, 0, 4);
        EXPECT_EQ(s.Ausfuehren(*job), -1280);
    }
    Strecke s(kGeraetKRJ, {"--refuse", "0x81"});
    ASSERT_TRUE(s.bereit());
    auto job = Lesen(2, 1, 0, 4);
    EXPECT_EQ(s.Ausfuehren(*job), -65536);
}

TEST(FramingWire, StrayBytesBeforeRs232AnswersAreSkipped) {
    Strecke s(kGeraetKR232, {"--noise", "00137F", "--poke", "2:3:0:0102030405"});
    ASSERT_TRUE(s.bereit());
    auto job = Lesen(2, 3, 0, 5);
    EXPECT_EQ(s.Ausfuehren(*job), kAuftragFertig);
    EXPECT_EQ(job->Daten, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(job->Zeitlimit, 5u * 20u + 300u);
}

TEST(FramingWire, LostAnswerIsSentAgainAfterTheTimeOut) {
    for (uint8_t typ : kAlleTypen) {
        SCOPED_TRACE(FramingName(typ));
        Strecke s(typ, {"--lose", "1"});
        ASSERT_TRUE(s.bereit());
        s.param.antwortzeit = 100;
        auto job = Lesen(2, 1, 0, 2);
        EXPECT_EQ(s.Ausfuehren(*job), kAuftragFertig);
    }
}

// A late answer and the answer to the repeated request come back one after the other, and the
// serial framings carry nothing that tells them apart. One is taken; the other must not pass for the
// answer to the request that follows: neither for the next piece of the same job nor for the next
// job. The pieces hold different bytes, so a twin taken for a later request shows in the data.
TEST(FramingWire, TwinOfALateAnswerIsNotTakenForTheNextRequest) {
    constexpr uint16_t kStueck = 56;
    Bytes muster(3 * kStueck);
    for (size_t i = 0; i < muster.size(); ++i) muster[i] = static_cast<uint8_t>(i * 3 + 5);
    std::string hex;
    for (uint8_t b : muster) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
    const Bytes mitte(muster.begin() + kStueck, muster.begin() + 2 * kStueck);
    struct Fall {
        const char* wann;
        const char* spaet;  // --late: the request answered late
        uint16_t offset, anzahl;  // the first job; the second reads the piece after it
    } faelle[] = {
        {"on a job's first piece", "1", 0, 3 * kStueck},
        {"within a job", "1,1", 0, 3 * kStueck},
        {"on a job's last piece", "1", 0, kStueck},
    };
    for (uint8_t typ : {kGeraetKR232, kGeraetKRH, kGeraetKRJ}) {
        for (const auto& f : faelle) {
            SCOPED_TRACE(std::string(FramingName(typ)) + ", late " + f.wann);
            Strecke s(typ, {"--poke", "2:40:0:" + hex, "--late", f.spaet, "--fault-delay", "250", "--baud", "115200"});
            ASSERT_TRUE(s.bereit());
            s.param.antwortzeit = 150;
            auto erster = Lesen(2, 40, f.offset, f.anzahl);
            EXPECT_EQ(s.Ausfuehren(*erster), kAuftragFertig);
            EXPECT_EQ(erster->Daten, Bytes(muster.begin() + f.offset, muster.begin() + f.offset + f.anzahl));
            auto zweiter = Lesen(2, 40, kStueck, kStueck);
            EXPECT_EQ(s.Ausfuehren(*zweiter), kAuftragFertig);
            EXPECT_EQ(zweiter->Daten, mitte);
        }
    }
}

// A job whose every sending is answered late is given up; its late answers come while the next job
// waits for its own. They answer a job that is gone and must not pass for the next job's answer, in
// any framing, whether the next job is a new object or the same one sent again (as the serial
// component does with its one job). The two reads ask for different bytes, so a late answer taken
// for the second shows in its data. Every late answer keeps to the connection's late bound here; an
// answer later than that cannot be told from the next request's own, so the RS232 adapter, whose
// job goes out six times, is also tried with a bound that its last answers overstep: the second job
// then holds its own bytes, or the answer that could not be accounted for is counted.
TEST(FramingWire, LateAnswersToAJobGivenUpAreNotTakenForTheNextJob) {
    constexpr uint32_t kAntwortzeit = 300;
    struct Fall {
        uint8_t typ;
        uint32_t spaetgrenze;  // in time-outs
    } faelle[] = {{kGeraetKR232, 8}, {kGeraetKRH, 0}, {kGeraetKRJ, 0}, {kGeraetKRNPN, 0}, {kGeraetKR232, 0}};
    for (const Fall& f : faelle) {
        const uint8_t typ = f.typ;
        for (const bool gleichesObjekt : {false, true}) {
            SCOPED_TRACE(std::string(FramingName(typ)) + (gleichesObjekt ? ", same job object" : ", new job object") +
                         ", late bound " + std::to_string(f.spaetgrenze));
            // Every sending of the first job is answered late: the first answer comes three quarters of
            // a time-out after the job was given up, the others follow one time-out apart.
            const uint32_t zeitlimit = typ == kGeraetKR232 ? 2 * 20 + kAntwortzeit : kAntwortzeit;
            const uint32_t sendungen =
                typ == kGeraetKR232 ? 1u + TAuftragsVerwaltung::kWiederholungenKR232 : 1u + TAuftrag().Wiederholungen;
            const uint32_t spaet = sendungen * zeitlimit + 3 * zeitlimit / 4;
            const bool innerhalb = spaet < (f.spaetgrenze ? f.spaetgrenze : kSpaetgrenzeVorgabe) * zeitlimit;
            Strecke s(typ, {"--poke", "2:40:0:11223344", "--late", std::to_string(sendungen), "--fault-delay",
                            std::to_string(spaet), "--baud", "115200"});
            ASSERT_TRUE(s.bereit());
            s.param.antwortzeit = kAntwortzeit;
            s.param.spaetgrenze = f.spaetgrenze;
            auto erster = Lesen(2, 40, 0, 2);
            EXPECT_EQ(s.Ausfuehren(*erster), kAuftragKeineAntwort);
            auto zweiter = gleichesObjekt ? std::move(erster) : Lesen(2, 40, 2, 2);
            zweiter->OffsetSetzen(2);
            EXPECT_EQ(s.Ausfuehren(*zweiter), kAuftragFertig);
            if (innerhalb) {
                EXPECT_EQ(zweiter->Daten, (Bytes{0x33, 0x44}));
                EXPECT_EQ(s.Unzuordenbar(), 0u);
            } else if (zweiter->Daten != (Bytes{0x33, 0x44})) {
                EXPECT_GE(s.Unzuordenbar(), 1u);
            }
        }
    }
}

// Waits until both jobs have ended and left the queue.
static bool BeideErledigt(Strecke& s, TAuftrag_Pnet& a, TAuftrag_Pnet& b) {
    return Warten([&] {
        return !a.IstAktiv() && !b.IstAktiv() && !s.queue.IstEingereiht(&a) && !s.queue.IstEingereiht(&b);
    });
}

// A job times out and another job goes out before it is sent again (as a transfer's job overtakes
// the background identification). The first job's late answer comes while the second waits for its
// own, which is lost. The serial framings' answers do not say which request they answer: the late
// answer must not pass for the second job's; the second job is sent again and both jobs end with
// their own bytes. The simulator counts requests: #1 the first job, answered half a time-out after
// its time-out, #2 the second job, not answered.
TEST(FramingWire, LateAnswerToAnotherJobIsNotTakenForTheJobSentAfterItsTimeOut) {
    constexpr uint32_t kAntwortzeit = 300;
    for (uint8_t typ : kAlleTypen) {
        SCOPED_TRACE(FramingName(typ));
        const uint32_t zeitlimit = typ == kGeraetKR232 ? 2 * 20 + kAntwortzeit : kAntwortzeit;
        Strecke s(typ, {"--poke", "2:40:0:11223344", "--late", "1", "--fault-delay",
                        std::to_string(zeitlimit + zeitlimit / 2), "--lose", "1,1", "--baud", "115200"});
        ASSERT_TRUE(s.bereit());
        s.param.antwortzeit = kAntwortzeit;
        auto erster = Lesen(2, 40, 0, 2);
        auto zweiter = Lesen(2, 40, 2, 2);
        zweiter->PrioritaetSetzen(5);
        ASSERT_GE(s.queue.AuftragEinreihen(erster.get()), 0);
        ASSERT_TRUE(Warten([&] { return erster->Status == kAuftragGesendet; }));
        // Queued while the first is out, ahead of it: it goes out first after the time-out.
        ASSERT_GE(s.queue.AuftragEinreihen(zweiter.get()), 0);
        ASSERT_TRUE(BeideErledigt(s, *erster, *zweiter));
        s.protokoll->ReleaseJob(erster.get());
        EXPECT_EQ(zweiter->Status, kAuftragFertig);
        EXPECT_EQ(zweiter->Daten, (Bytes{0x33, 0x44}));
        EXPECT_EQ(erster->Status, kAuftragFertig);
        EXPECT_EQ(erster->Daten, (Bytes{0x11, 0x22}));
        if (auto* seriell = dynamic_cast<TSeriellesProtokoll*>(s.protokoll.get())) {
            EXPECT_GE(seriell->VerworfeneAntworten(), 1u);
        }
    }
}

// A request that timed out and went out again has two answers on their way. The first is taken;
// the second may come only after the next job went out, before that job's own answer (or even
// after that job's own time-out). It must not pass for that job's answer: that job is sent again
// and both jobs end with their own bytes. The simulator counts requests: #1 the first job, #2 its
// repetition, answered so late that the second job (#3) is out by then.
TEST(FramingWire, TheRepetitionsAnswerIsNotTakenForTheNextJob) {
    constexpr uint32_t kAntwortzeit = 400;
    struct Fall {
        const char* name;
        double zweite;  // how late #2 is answered, in time-outs
    };
    for (const Fall f : {Fall{"while the next job waits", 2.0}, Fall{"after the next job's time-out", 3.0}}) {
        for (uint8_t typ : kAlleTypen) {
            // The gateway has both jobs out at once, and its answers name their request.
            if (typ == kGeraetKRNPN) continue;
            SCOPED_TRACE(std::string(FramingName(typ)) + ", " + f.name);
            const uint32_t zeitlimit = typ == kGeraetKR232 ? 2 * 20 + kAntwortzeit : kAntwortzeit;
            Strecke s(typ, {"--poke", "2:40:0:11223344", "--late-at", "1:" + std::to_string(zeitlimit + zeitlimit / 2),
                            "--late-at", "2:" + std::to_string(static_cast<unsigned>(zeitlimit * f.zweite)), "--baud",
                            "115200"});
            ASSERT_TRUE(s.bereit());
            s.param.antwortzeit = kAntwortzeit;
            auto erster = Lesen(2, 40, 0, 2);
            auto zweiter = Lesen(2, 40, 2, 2);
            ASSERT_GE(s.queue.AuftragEinreihen(erster.get()), 0);
            ASSERT_GE(s.queue.AuftragEinreihen(zweiter.get()), 0);
            ASSERT_TRUE(BeideErledigt(s, *erster, *zweiter));
            s.protokoll->ReleaseJob(zweiter.get());
            EXPECT_EQ(erster->Status, kAuftragFertig);
            EXPECT_EQ(erster->Daten, (Bytes{0x11, 0x22}));
            EXPECT_EQ(zweiter->Status, kAuftragFertig);
            EXPECT_EQ(zweiter->Daten, (Bytes{0x33, 0x44}));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Every answer accounted for. The serial framings' answers do not say which request they answer, so
// the framing counts sendings and answers: an answer is taken only for a sending of the request
// under way, another request goes out only once every earlier sending is accounted for (answered,
// or its late bound passed), and an answer no sending accounts for is counted. Reads of different
// bytes one after the other show an answer taken for another request in their data.

namespace {

// Pairs of bytes: the read of pair i (offset 2 i, 2 bytes) answers with its own two, which no other
// pair holds.
constexpr int kPaarAnzahl = 24;
uint8_t PaarByte(int k) { return static_cast<uint8_t>(0x10 + 5 * k); }
Bytes Paar(int i) { return {PaarByte(2 * i), PaarByte(2 * i + 1)}; }
std::string PaarePoke() {
    std::string hex = "2:40:0:";
    for (int k = 0; k < 2 * kPaarAnzahl; ++k) {
        hex += "0123456789ABCDEF"[PaarByte(k) >> 4];
        hex += "0123456789ABCDEF"[PaarByte(k) & 15];
    }
    return hex;
}

const uint8_t kSerielleTypen[] = {kGeraetKR232, kGeraetKRH, kGeraetKRJ};
constexpr uint32_t kPlanAntwortzeit = 300;

// A connection whose simulator reckons delays in the answer time-out of the connection.
std::unique_ptr<Strecke> PlanStrecke(uint8_t typ, std::vector<std::string> plan) {
    plan.insert(plan.end(), {"--poke", PaarePoke(), "--answer-timeout", std::to_string(kPlanAntwortzeit), "--baud", "115200"});
    auto s = std::make_unique<Strecke>(typ, plan);
    s->param.antwortzeit = kPlanAntwortzeit;
    return s;
}

struct Lesung {
    TAuftragsStatus status;
    Bytes daten;
};

// Reads the first n pairs one after the other, each its own job.
std::vector<Lesung> PaareLesen(Strecke& s, int n) {
    std::vector<Lesung> l;
    for (int i = 0; i < n; ++i) {
        auto job = Lesen(2, 40, static_cast<uint16_t>(2 * i), 2);
        const TAuftragsStatus st = s.Ausfuehren(*job);
        l.push_back({st, job->Daten});
    }
    return l;
}

struct PlanFall {
    uint8_t typ;
    std::vector<std::string> plan;  // the simulator's options
};

void PrintTo(const PlanFall& f, std::ostream* os) {
    *os << FramingName(f.typ);
    for (const std::string& t : f.plan) *os << " " << t;
}

std::string PlanName(const ::testing::TestParamInfo<PlanFall>& i) {
    std::string n = FramingName(i.param.typ);
    for (const std::string& t : i.param.plan)
        for (char c : t) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

std::vector<PlanFall> JedeSerielle(std::initializer_list<std::vector<std::string>> plaene) {
    std::vector<PlanFall> f;
    for (uint8_t typ : kSerielleTypen)
        for (const auto& p : plaene) f.push_back({typ, p});
    return f;
}

}  // namespace

// A request sent three times and more (it times out again and again), every sending answered 2 to 4
// time-outs late: the job takes the first answer; the later ones answer sendings of the same request
// and must not pass for the requests after it.
class JedeSendungSpaet : public ::testing::TestWithParam<PlanFall> {};

TEST_P(JedeSendungSpaet, EachReadHoldsItsOwnBytes) {
    const PlanFall& f = GetParam();
    auto s = PlanStrecke(f.typ, f.plan);
    ASSERT_TRUE(s->bereit());
    const auto l = PaareLesen(*s, 3);
    // The first read fails when no answer came before its last time-out (the KRH and KRJ masters
    // send a job three times, the RS232 adapter six).
    if (l[0].status != kAuftragKeineAntwort) {
        EXPECT_EQ(l[0].status, kAuftragFertig);
        EXPECT_EQ(l[0].daten, Paar(0));
    }
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        EXPECT_EQ(l[i].status, kAuftragFertig);
        EXPECT_EQ(l[i].daten, Paar(i));
    }
    EXPECT_EQ(s->Unzuordenbar(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Serial, JedeSendungSpaet,
                         ::testing::ValuesIn(JedeSerielle({{"--late-repeated", "1:2t,3t,4t"},
                                                           {"--late-repeated", "1:2t,4t,3t"},
                                                           {"--late-repeated", "1:3t,2t,4t"},
                                                           {"--late-repeated", "1:3t,4t,2t"},
                                                           {"--late-repeated", "1:4t,2t,3t"},
                                                           {"--late-repeated", "1:4t,3t,2t"},
                                                           {"--late-repeated", "1:2t"},
                                                           {"--late-repeated", "1:3t"},
                                                           {"--late-repeated", "1:4t"}})),
                         PlanName);

// An answer held back while the answers after it pass (a controller that answers a request late,
// after the answers of later requests): it must not be taken for a later request, and no later
// answer for the request after its own.
class GehalteneAntwort : public ::testing::TestWithParam<PlanFall> {};

TEST_P(GehalteneAntwort, EachReadHoldsItsOwnBytes) {
    const PlanFall& f = GetParam();
    auto s = PlanStrecke(f.typ, f.plan);
    ASSERT_TRUE(s->bereit());
    const auto l = PaareLesen(*s, kPaarAnzahl);
    for (int i = 0; i < kPaarAnzahl; ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        EXPECT_EQ(l[i].status, kAuftragFertig);
        EXPECT_EQ(l[i].daten, Paar(i));
    }
    EXPECT_EQ(s->Unzuordenbar(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Serial, GehalteneAntwort,
                         ::testing::ValuesIn(JedeSerielle({{"--hold-at", "1:1.5t", "--delay", "20"},
                                                           {"--hold-at", "1:2.5t", "--delay", "20"},
                                                           {"--hold-at", "1:3.5t", "--delay", "20"},
                                                           {"--hold-at", "1:4t", "--delay", "20"},
                                                           {"--hold-at", "2:3.5t", "--hold-at", "3:2.5t", "--delay", "20"}})),
                         PlanName);

// An answer that comes twice: the copy answers no sending. Where it comes while the next request
// waits for its own answer, nothing tells the two apart, and the copy is taken; the next request's
// own answer then comes with no sending waiting for it. Either way the copy is counted, so that the
// transfer knows it may have taken a wrong answer.
class DoppelteAntwort : public ::testing::TestWithParam<PlanFall> {};

TEST_P(DoppelteAntwort, IsCountedAndAWrongTakeNeverPassesUnseen) {
    const PlanFall& f = GetParam();
    auto s = PlanStrecke(f.typ, f.plan);
    ASSERT_TRUE(s->bereit());
    const auto l = PaareLesen(*s, 3);
    const uint32_t unzuordenbar = s->Unzuordenbar();
    EXPECT_GE(unzuordenbar, 1u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        EXPECT_EQ(l[i].status, kAuftragFertig);
        if (l[i].daten != Paar(i)) {
            EXPECT_GE(unzuordenbar, 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Serial, DoppelteAntwort,
                         ::testing::ValuesIn(JedeSerielle({{"--twice-at", "1"},
                                                           {"--twice-at", "1:0.5t", "--late-at", "2:1t"},
                                                           {"--twice-at", "2:1.5t"}})),
                         PlanName);

// A write's request lost on the line while the late acknowledgements of the request before it are
// still coming: none of them may pass for the write's. A write that ends done has reached the
// controller: the bytes read back afterwards hold it.
class VerloreneSchreibanfrage : public ::testing::TestWithParam<PlanFall> {};

TEST_P(VerloreneSchreibanfrage, AWriteDoneHasReachedTheController) {
    const PlanFall& f = GetParam();
    auto s = PlanStrecke(f.typ, f.plan);
    ASSERT_TRUE(s->bereit());
    auto erster = Schreiben(2, 40, 0, Bytes{0xA1, 0xA2});
    EXPECT_EQ(s->Ausfuehren(*erster), kAuftragFertig);
    auto zweiter = Schreiben(2, 40, 2, Bytes{0xB1, 0xB2});
    EXPECT_EQ(s->Ausfuehren(*zweiter), kAuftragFertig);
    auto zurueck = Lesen(2, 40, 0, 4);
    EXPECT_EQ(s->Ausfuehren(*zurueck), kAuftragFertig);
    EXPECT_EQ(zurueck->Daten, (Bytes{0xA1, 0xA2, 0xB1, 0xB2}));
    EXPECT_EQ(s->Unzuordenbar(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Serial, VerloreneSchreibanfrage,
                         ::testing::ValuesIn(JedeSerielle({{"--late-repeated", "1:2.5t,2t,3t", "--lose-request-at", "4"},
                                                           {"--late-repeated", "1:2.5t,2t,3t,2t", "--lose-request-at", "4",
                                                            "--lose-request-at", "5"}})),
                         PlanName);

// A poll sends the same frame again and again, as the lock polls of the transfer do (the serial
// component's one job, read again): the answer of one poll, held back past its time-out, must not
// be taken for the next poll, which would see a value the controller held before. The controller's
// value changes as soon as the first poll has been answered; the next poll's answer comes late, so
// that the held one comes while it waits.
class WiederholteAbfrage : public ::testing::TestWithParam<PlanFall> {};

TEST_P(WiederholteAbfrage, APollNeverTakesTheAnswerOfThePollBefore) {
    const PlanFall& f = GetParam();
    auto s = PlanStrecke(f.typ, f.plan);
    ASSERT_TRUE(s->bereit());
    auto abfrage = Lesen(2, 40, 0, 2);
    EXPECT_EQ(s->Ausfuehren(*abfrage), kAuftragFertig);
    EXPECT_EQ(abfrage->Daten, (Bytes{0x55, 0x66}));
    EXPECT_EQ(s->Ausfuehren(*abfrage), kAuftragFertig);
    EXPECT_EQ(abfrage->Daten, (Bytes{0x55, 0x66}));
    EXPECT_EQ(s->Unzuordenbar(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Serial, WiederholteAbfrage,
                         ::testing::ValuesIn(JedeSerielle({{"--hold-at", "1:3t", "--late-at", "3:2t", "--poke-after-read",
                                                            "2:40:0:5566"},
                                                           {"--hold-at", "1:2.5t", "--late-at", "3:2t", "--poke-after-read",
                                                            "2:40:0:5566"}})),
                         PlanName);

// The watch before a success: an answer that comes twice, after the request's own, is counted
// while the connection watches the line, and the watch ends once the late bound of the last sending
// is over. Through the serial component, over the RS232 adapter and the gateway.
TEST(VerbindungWire, TheWatchCountsAnAnswerThatComesTwice) {
    for (const bool seriell : {true, false}) {
        SCOPED_TRACE(seriell ? "rs232" : "gateway");
        const std::vector<std::string> plan{"--twice-at", "1:400"};
        const std::string schluessel = "ReadWriteTimeout=300\r\nLateAnswerTimeouts=3\r\n";
        std::unique_ptr<krbsw_test::KrbsimProcess> pty;
        std::unique_ptr<sim_connection::SimConnection> tcp;
        std::unique_ptr<TKRSER32> verbindung;
        if (seriell) {
            std::vector<std::string> args{"--framing", "rs232", "--pty"};
            args.insert(args.end(), plan.begin(), plan.end());
            pty = std::make_unique<krbsw_test::KrbsimProcess>(args);
            ASSERT_TRUE(pty->ready());
            krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"),
                                  "[COMPORTS]\r\nCOM1=" + pty->ptyPath() + "\r\n");
            const std::string datei = sim_connection::WriteConnectionFile(
                "PTY.CON", "Devicetype=KR232\r\nConnectiontype=RS232\r\nRS232_ComNo=1\r\n" + schluessel);
            verbindung = std::make_unique<TKRSER32>(datei, [](TVerbindung&, int32_t) {}, [](TVerbindung&) {},
                                                    [](TVerbindung&) {});
            ASSERT_TRUE(verbindung->Oeffnen());
            ASSERT_TRUE(Warten([&] { return verbindung->IstVerbunden(); }, 5s));
        } else {
            tcp = std::make_unique<sim_connection::SimConnection>(plan, "KRNPN", "LateAnswerTimeouts=3\r\n");
            ASSERT_TRUE(tcp->ready());
        }
        TKRSER32& k = seriell ? *verbindung : *tcp->connection;
        uint8_t puffer[2];
        ASSERT_EQ(k.PnetLesen(2, 1, 0, 2, puffer, 0, 0), 0);
        EXPECT_EQ(k.UnzuordenbareAntworten(), 0u);
        const auto anfang = std::chrono::steady_clock::now();
        EXPECT_EQ(k.LeitungBeobachten(), 0);
        const auto dauer = std::chrono::steady_clock::now() - anfang;
        EXPECT_EQ(k.UnzuordenbareAntworten(), 1u);
        // Three time-outs of the read and a margin: the RS232 adapter's adds 20 ms a byte to its 300 ms,
        // the gateway connection's is 500 ms.
        EXPECT_LT(dauer, 3 * (seriell ? 340ms : 500ms) + 500ms);
        if (verbindung) verbindung->Schliessen();
    }
}

// Every wait of the framings ends at the stop of the run: a job whose every sending went unanswered
// leaves sendings with long late bounds, which the job after it waits for; the stop ends that wait
// when its release time is over, and the job ends cancelled instead of going out long after. The
// watch of the line ends at the stop at once. Each runs in a process of its own: a stop is for good.
namespace {

[[noreturn]] void Aus(bool gut, const std::string& warum) {
    if (!gut) std::fprintf(stderr, "%s\n", warum.c_str());
    std::exit(gut ? 0 : 1);
}

void WartenDerFramingBisZumStopp(uint8_t typ) {
    if (!stop_signals::Install()) Aus(false, "no stop handlers");
    bool gut = false;
    std::string warum;
    {
        Strecke s(typ, {"--lose", "1000"});
        if (!s.bereit()) Aus(false, "no connection");
        s.param.antwortzeit = 1000;
        s.param.spaetgrenze = 50;  // 50 s and more after each sending
        auto erster = Lesen(2, 1, 0, 2);
        if (s.Ausfuehren(*erster) != kAuftragKeineAntwort) Aus(false, "the first job was answered");
        auto zweiter = Lesen(2, 1, 2, 2);
        s.queue.AuftragEinreihen(zweiter.get());
        // The worker waits for the first job's late answers before it hands the second over.
        std::this_thread::sleep_for(300ms);
        const auto stopp = std::chrono::steady_clock::now();
        std::raise(SIGTERM);
        Warten([&] { return !zweiter->IstAktiv(); }, 20s);
        const auto dauer = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopp);
        gut = zweiter->Status == kAuftragAbgebrochen && dauer < stop_signals::ReleaseTime + 500ms;
        warum = "status " + std::to_string(zweiter->Status) + " after " + std::to_string(dauer.count()) + " ms";
        s.queue.AuftragFreigeben(zweiter);
    }
    Aus(gut, warum);
}

void BeobachtungBisZumStopp() {
    if (!stop_signals::Install()) Aus(false, "no stop handlers");
    bool gut = false;
    std::string warum;
    {
        sim_connection::SimConnection c({}, "KRNPN", "LateAnswerTimeouts=500\r\n");
        if (!c.ready()) Aus(false, "no connection");
        uint8_t puffer[2];
        if (c.connection->PnetLesen(2, 1, 0, 2, puffer, 0, 0) != 0) Aus(false, "the read failed");
        std::thread stopp([] {
            std::this_thread::sleep_for(300ms);
            std::raise(SIGTERM);
        });
        const auto anfang = std::chrono::steady_clock::now();
        const int ergebnis = c.connection->LeitungBeobachten();
        const auto dauer = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - anfang);
        stopp.join();
        gut = ergebnis == kAuftragAbgebrochen && dauer < 1000ms;
        warum = "result " + std::to_string(ergebnis) + " after " + std::to_string(dauer.count()) + " ms";
    }
    Aus(gut, warum);
}

}  // namespace

TEST(FramingStopp, TheWaitForLateAnswersEndsAtTheStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint8_t typ : kSerielleTypen) {
        SCOPED_TRACE(FramingName(typ));
        EXPECT_EXIT(WartenDerFramingBisZumStopp(typ), ::testing::ExitedWithCode(0), "");
    }
}

TEST(FramingStopp, TheWatchOfTheLineEndsAtTheStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BeobachtungBisZumStopp(), ::testing::ExitedWithCode(0), "");
}

TEST(FramingWire, ZeroByteReadFailsAndLeavesTheProtocolReady) {
    for (uint8_t typ : kAlleTypen) {
        SCOPED_TRACE(FramingName(typ));
        Strecke s(typ, {});
        ASSERT_TRUE(s.bereit());
        auto leer = Lesen(2, 1, 0, 0);
        EXPECT_EQ(s.Ausfuehren(*leer), kAuftragNullBytes);
        auto job = Lesen(2, 1, 0, 2);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(s.Ausfuehren(*job), kAuftragFertig);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
}

TEST(FramingWire, GatewayFourJobsOutAnsweredInReverseOrderInOneSegment) {
    for (const char* zusatz : {"--reorder", "--split"}) {
        SCOPED_TRACE(zusatz);
        std::vector<std::string> args{"--poke", "2:1:0:0011223344"};
        if (std::string(zusatz) == "--reorder") args.insert(args.end(), {"--reorder", "4"});
        else args.push_back("--split");
        Strecke s(kGeraetKRNPN, args);
        ASSERT_TRUE(s.bereit());
        std::vector<std::unique_ptr<TAuftrag_Pnet>> jobs;
        for (uint16_t i = 1; i <= 4; ++i) jobs.push_back(Lesen(2, 1, i, 1));
        for (auto& j : jobs) ASSERT_GE(s.queue.AuftragEinreihen(j.get()), 0);
        for (uint16_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(Warten([&] { return !jobs[i]->IstAktiv(); }));
            EXPECT_EQ(jobs[i]->Status, kAuftragFertig);
            EXPECT_EQ(jobs[i]->Daten, (Bytes{static_cast<uint8_t>(0x11 * (i + 1))}));
        }
        for (auto& j : jobs) s.queue.AuftragFreigeben(j);
    }
}

TEST(FramingWire, GatewayCouplerIdReplacesTheDestinationNode) {
    krbsw_test::TempDir dir;
    const std::string log = dir.file("sim.log");
    for (uint8_t typ : {kGeraetKRUV, kGeraetKRNPN}) {
        Strecke s(typ, {"--log", log}, 9);
        ASSERT_TRUE(s.bereit());
        auto job = Lesen(2, 1, 2, 2);
        EXPECT_EQ(s.Ausfuehren(*job), kAuftragFertig);
        s.sim->stop();
        const auto b = krbsw_test::readFile(log);
        const std::string text(b.begin(), b.end());
        const std::string erwartet =
            typ == kGeraetKRUV ? "> 00 01 00 10 00 09 09 02 12" : "> 00 01 00 10 00 09 00 02 12";
        EXPECT_EQ(text.rfind("+ client connected\n" + erwartet, 0), 0u) << text;
    }
}

TEST(FramingWire, GatewayCouplerRouteListAndModbusWrite) {
    Strecke s(kGeraetKRUVBK, {"--route", "3:Halle"});
    ASSERT_TRUE(s.bereit());
    TAuftrag_KRUVIP route(258, 1);
    EXPECT_EQ(s.Ausfuehren(route), kAuftragFertig);
    EXPECT_EQ(route.Anzahl, 63);
    EXPECT_EQ(route.DatenByte(0), 3);
    TAuftrag_ModBus modbus(16);
    modbus.Modus = 1;
    EXPECT_EQ(s.Ausfuehren(modbus), kAuftragModbusSchreiben);
}

TEST(FramingWire, KrjCommandWithAnswer) {
    Strecke s(kGeraetKRJ, {});
    ASSERT_TRUE(s.bereit());
    TAuftrag_KRJ job;
    job.Befehl = 0x44;
    job.AntwortErwartet = true;
    job.Nutzlaenge = 3;
    job.DatenSetzen(0, 0, Bytes{7, 8, 9}, 3);
    EXPECT_EQ(s.Ausfuehren(job), kAuftragFertig);
    EXPECT_EQ(job.Daten, (Bytes{7, 8, 9}));
    EXPECT_EQ(job.Anzahl, 3);
}

TEST(FramingWire, DroppedConnectionCancelsTheJobs) {
    Strecke s(kGeraetKRNPN, {"--drop-after", "1"});
    ASSERT_TRUE(s.bereit());
    auto erster = Lesen(2, 1, 0, 2);
    EXPECT_EQ(s.Ausfuehren(*erster), kAuftragFertig);
    EXPECT_TRUE(Warten([&] { return !s.protokoll->IstVerbunden(); }, 5s));
    auto zweiter = Lesen(2, 1, 0, 2);
    EXPECT_EQ(s.Ausfuehren(*zweiter), kAuftragVerbindungZu);
}

TEST(ProtocolChoice, DeviceTypesBuildTheirFramings) {
    for (uint8_t typ = 0; typ <= 7; ++typ) {
        auto p = ProtokollErzeugen(typ, nullptr, nullptr, nullptr);
        ASSERT_TRUE(p) << int(typ);
        const bool gateway = dynamic_cast<TProtokoll_PnetEthernet*>(p.get()) != nullptr;
        EXPECT_EQ(gateway, typ >= 4) << int(typ);
    }
    EXPECT_TRUE(dynamic_cast<TProtokoll_KR232*>(ProtokollErzeugen(3, nullptr, nullptr, nullptr).get()));
    EXPECT_FALSE(ProtokollErzeugen(8, nullptr, nullptr, nullptr));
}

TEST(ProtocolChoice, SendingWhileNotConnectedFailsWithMinus4) {
    auto p = ProtokollErzeugen(kGeraetKRH, nullptr, nullptr, nullptr);
    auto job = Lesen(2, 1, 0, 2);
    p->TakeJob(job.get(), nullptr);
    EXPECT_FALSE(p->Senden());
    EXPECT_EQ(job->Status, kAuftragNichtVerbunden);
    EXPECT_EQ(p->Transaktionszaehler(), 0);
}

// ---------------------------------------------------------------------------------------------------
// The two piece framings of P-NET adapters and masters, RS232 adapter and KRH master, send the same
// pieces of a job and differ in what their devices expect: the time a job may take per byte asked
// for, whether a time limit the job already has stays, the answer bytes asked for first, the busy
// answers waited out, the pause before a busy write goes out again, the most bytes one write job may
// carry, and what an answer that does not fit does.

namespace {

struct Stueckrahmung {
    uint8_t typ;
    uint32_t msProByte;             // added to the answer time-out per byte asked for
    bool zeitlimitBleibt;           // a time limit the job has already stays
    bool zeitlimitOhneBereitschaft; // set also when the protocol is not ready to send
    uint16_t ersteLesen, ersteSchreiben;  // answer bytes asked for first
};
const Stueckrahmung kStueckrahmungen[] = {
    {kGeraetKR232, 20, false, false, 1, 1},
    {kGeraetKRH, 5, true, true, 2, 3},
};

}  // namespace

TEST(PieceFramingWire, TimeLimitPerByteAndFirstAnswerLength) {
    constexpr uint32_t kAntwortzeit = 300;
    for (const auto& f : kStueckrahmungen) {
        SCOPED_TRACE(FramingName(f.typ));
        // Answers come late, so that what the port waits for first can be seen.
        Strecke s(f.typ, {"--delay", "500"});
        ASSERT_TRUE(s.bereit());
        s.param.antwortzeit = kAntwortzeit;
        TVSyncPort& port = dynamic_cast<TSeriellesProtokoll&>(*s.protokoll).Port();
        const auto senden = [&](TAuftrag_Pnet& job) {
            s.protokoll->TakeJob(&job, nullptr);
            return s.protokoll->Senden();
        };
        const auto beenden = [&](TAuftrag_Pnet& job) -> TAuftragsStatus {
            EXPECT_TRUE(Warten([&] { return !job.IstAktiv(); }));
            s.protokoll->ReleaseJob(&job);
            return job.Status;
        };

        auto lesen = Lesen(2, 1, 0, 4);
        ASSERT_TRUE(senden(*lesen));
        EXPECT_EQ(port.AntwortLaenge(), f.ersteLesen);
        EXPECT_EQ(lesen->Zeitlimit, 4 * f.msProByte + kAntwortzeit);
        EXPECT_EQ(beenden(*lesen), kAuftragFertig);

        // A write job asks for no bytes: its time limit is the answer time-out, unless it had one.
        auto schreiben = Schreiben(2, 1, 0, Bytes{1, 2, 3, 4});
        schreiben->Zeitlimit = 1000;
        ASSERT_TRUE(senden(*schreiben));
        EXPECT_EQ(port.AntwortLaenge(), f.ersteSchreiben);
        EXPECT_EQ(schreiben->Zeitlimit, f.zeitlimitBleibt ? 1000u : kAntwortzeit);
        EXPECT_EQ(beenden(*schreiben), kAuftragFertig);

        // Not ready: nothing goes out.
        s.protokoll->Bereit = false;
        auto wartend = Lesen(2, 1, 0, 4);
        EXPECT_FALSE(senden(*wartend));
        EXPECT_EQ(wartend->Zeitlimit, f.zeitlimitOhneBereitschaft ? 4 * f.msProByte + kAntwortzeit : 0u);
        s.protokoll->ReleaseJob(wartend.get());
        s.protokoll->Bereit = true;
    }
}

TEST(PieceFramingWire, BusyLimitsOfWrites) {
    for (const auto& f : kStueckrahmungen) {
        SCOPED_TRACE(FramingName(f.typ));
        for (const int belegt : {3, 4}) {
            Strecke s(f.typ, {"--busy", std::to_string(belegt)});
            ASSERT_TRUE(s.bereit());
            auto job = Schreiben(2, 1, 0, Bytes{1, 2});
            EXPECT_EQ(s.Ausfuehren(*job), belegt <= 3 ? kAuftragFertig : -256 * 31) << belegt;
        }
    }
}

// The RS232 adapter pauses before it sends a write again that was answered busy (50 ms unless a
// test shortens or lengthens it); a read goes out again at once, and the KRH master never pauses.
TEST(PieceFramingWire, PauseBeforeABusyWriteGoesOutAgain) {
    EXPECT_EQ(TProtokoll_KR232(nullptr, nullptr, nullptr).Wiederholpause, 50ms);
    // A write answered busy goes out again once the line has been quiet for the job's time-out (at
    // least the answer time-out), after the RS232 adapter's pause; a read goes out again at once.
    constexpr auto kPause = 1500ms;
    constexpr uint32_t kZeit = 3000;
    struct Fall {
        uint8_t typ;
        bool lesen;
        std::chrono::milliseconds mindestens;
    } faelle[] = {
        {kGeraetKR232, false, kPause + std::chrono::milliseconds(kZeit)},
        {kGeraetKR232, true, 0ms},
        {kGeraetKRH, false, std::chrono::milliseconds(kZeit)},
        {kGeraetKRH, true, 0ms},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(FramingName(f.typ)) + (f.lesen ? ", read" : ", write"));
        Strecke s(f.typ, {"--busy", "1"});
        ASSERT_TRUE(s.bereit());
        s.param.antwortzeit = kZeit;
        if (auto* p = dynamic_cast<TProtokoll_KR232*>(s.protokoll.get())) p->Wiederholpause = kPause;
        auto job = f.lesen ? Lesen(2, 1, 0, 2) : Schreiben(2, 1, 0, Bytes{1, 2});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(s.Ausfuehren(*job), kAuftragFertig);
        const auto dauer = std::chrono::steady_clock::now() - start;
        if (f.lesen) {
            EXPECT_LT(dauer, kPause);
        } else {
            EXPECT_GE(dauer, f.mindestens);
        }
        EXPECT_EQ(s.protokoll->UnzuordenbareAntworten(), 0u);
    }
}

// Bytes before an answer that do not start one: the RS232 adapter skips them and takes the answer
// after them, counting a whole answer to another request among them as one that no sending accounts
// for; the KRH master takes them for a wrong answer and ends the job.
TEST(PieceFramingWire, AnswersThatDoNotFit) {
    struct Fall {
        uint8_t typ;
        const char* davor;
        TAuftragsStatus status;
        int unzuordenbar;  // answers no sending accounted for when the job ended (-1: not looked at)
    } faelle[] = {
        {kGeraetKR232, "0000", kAuftragFertig, 0},
        {kGeraetKR232, "817F0100FF", kAuftragFertig, 1},  // a whole write answer while a read waits
        // The job's own answer after them may still be on its way when the job has ended: not counted here.
        {kGeraetKRH, "0000", kAuftragFalscheAntwort, -1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(FramingName(f.typ)) + ", " + f.davor);
        Strecke s(f.typ, {"--noise", f.davor, "--poke", "2:3:0:0102"});
        ASSERT_TRUE(s.bereit());
        auto job = Lesen(2, 3, 0, 2);
        EXPECT_EQ(s.Ausfuehren(*job), f.status);
        if (f.status == kAuftragFertig) {
            EXPECT_EQ(job->Daten, (Bytes{1, 2}));
        }
        if (f.unzuordenbar >= 0) {
            EXPECT_EQ(s.Unzuordenbar(), static_cast<uint32_t>(f.unzuordenbar));
        }
    }
}

// The KRH master carries at most 255 bytes in one write job; a larger one fails before anything goes
// out. The RS232 adapter has no such limit.
TEST(PieceFramingWire, WriteLimit) {
    struct Fall {
        uint8_t typ;
        size_t laenge;
        TAuftragsStatus status;
        size_t anfragen;
    } faelle[] = {
        {kGeraetKRH, 255, kAuftragFertig, 5},
        {kGeraetKRH, 256, kAuftragFalscheAntwort, 0},
        {kGeraetKR232, 256, kAuftragFertig, 5},
    };
    krbsw_test::TempDir dir;
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(FramingName(f.typ)) + ", " + std::to_string(f.laenge));
        const std::string log = dir.file("sim.log");
        Strecke s(f.typ, {"--log", log});
        ASSERT_TRUE(s.bereit());
        auto job = Schreiben(2, 40, 0, Bytes(f.laenge, 0x5A));
        EXPECT_EQ(s.Ausfuehren(*job), f.status);
        s.sim->stop();
        EXPECT_EQ(sim_connection::LoggedRequests(log).size(), f.anfragen);
    }
}

// A job goes out in pieces of at most 56 bytes, each a frame as the framing builds it: the RS232
// adapter's frames name no node (the adapter reaches one device), the KRH master's name the job's.
// The device's memory is zero, so the second piece's answer is the bytes of the first piece's: it
// is asked again, and the same bytes again make them its own.
TEST(PieceFramingWire, PiecesGoOutAsTheFramingBuildsThem) {
    Bytes daten(60);
    for (size_t i = 0; i < daten.size(); ++i) daten[i] = static_cast<uint8_t>(i + 1);
    krbsw_test::TempDir dir;
    for (const auto& f : kStueckrahmungen) {
        SCOPED_TRACE(FramingName(f.typ));
        const std::string log = dir.file("sim.log");
        Strecke s(f.typ, {"--log", log});
        ASSERT_TRUE(s.bereit());
        auto lesen = Lesen(2, 40, 10, 120);
        EXPECT_EQ(s.Ausfuehren(*lesen), kAuftragFertig);
        auto schreiben = Schreiben(2, 40, 300, daten);
        EXPECT_EQ(s.Ausfuehren(*schreiben), kAuftragFertig);
        s.sim->stop();
        const bool kr232 = f.typ == kGeraetKR232;
        const auto leseanfrage = [&](uint16_t offset, uint8_t n) {
            return kr232 ? kr232::Leseanforderung(40, offset, n) : krh::Leseanforderung(2, 40, offset, n);
        };
        const auto schreibanfrage = [&](uint16_t offset, size_t von, uint8_t n) {
            return kr232 ? kr232::Schreibanforderung(40, offset, daten.data() + von, n)
                         : krh::Schreibanforderung(2, 40, offset, daten.data() + von, n);
        };
        const std::vector<Bytes> erwartet = {leseanfrage(10, 56),         leseanfrage(66, 56),
                                             leseanfrage(66, 56),         leseanfrage(122, 8),
                                             schreibanfrage(300, 0, 56), schreibanfrage(356, 56, 4)};
        EXPECT_EQ(sim_connection::LoggedRequests(log), erwartet);
        EXPECT_EQ(lesen->Daten, Bytes(120, 0));
        EXPECT_EQ(s.protokoll->UnzuordenbareAntworten(), 0u);
    }
}
