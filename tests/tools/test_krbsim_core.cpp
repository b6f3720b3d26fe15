// The simulator's answering logic, driven with requests the program's own framings build and its
// answers evaluated by the program's own readers.

#include <gtest/gtest.h>

#include "obj_Protokoll_KR232.h"
#include "obj_Protokoll_KRH.h"
#include "obj_Protokoll_KRJ.h"
#include "obj_Protokoll_PnetEthernet.h"
#include "sim_server.h"

#include <algorithm>
#include <string>

using namespace krbsim;
using Bytes = std::vector<uint8_t>;
using framing::Antwortart;

namespace {

Bus EinController(uint8_t adresse = 2) {
    Bus bus;
    bus.Hinzufuegen(Geraeteart::Steuerung, adresse);
    Bus::Schreiben(*bus.Suchen(adresse), 1, 2, {0x00, 0xD2, 0x11, 0x22});
    return bus;
}

Bytes Alles(const std::vector<Sendung>& aus) {
    Bytes b;
    for (const auto& s : aus) b.insert(b.end(), s.bytes.begin(), s.bytes.end());
    return b;
}

Bytes Fragen(Simulator& sim, const Bytes& anfrage) { return Alles(sim.Empfangen(anfrage.data(), anfrage.size())); }

template <class Leser>
Antwortart Auswerten(Leser& leser, const Bytes& antwort) {
    size_t pos = 0;
    Antwortart e = Antwortart::Weiter;
    while (e == Antwortart::Weiter && pos < antwort.size()) {
        const size_t n = std::min(leser.NaechsteLaenge(), antwort.size() - pos);
        e = leser.Liefern(antwort.data() + pos, n);
        pos += n;
    }
    return e;
}

}  // namespace

TEST(KrbsimCore, Rs232ReadAndWrite) {
    Simulator sim(Framing::RS232, EinController(), {});
    kr232::Antwortleser leser;
    leser.Beginnen(true, 2);
    ASSERT_EQ(Auswerten(leser, Fragen(sim, kr232::Leseanforderung(1, 2, 2))), Antwortart::Fertig);
    EXPECT_EQ(leser.Status(), 0);
    EXPECT_EQ(leser.Daten(), (Bytes{0x00, 0xD2}));

    const Bytes daten = {9, 8, 7};
    leser.Beginnen(false, 3);
    ASSERT_EQ(Auswerten(leser, Fragen(sim, kr232::Schreibanforderung(7, 300, daten.data(), 3))), Antwortart::Fertig);
    EXPECT_EQ(leser.Status(), 0);
    Bytes gelesen;
    EXPECT_EQ(Bus::Lesen(*sim.Geraete().Suchen(2), 7, 300, 3, gelesen), 0);
    EXPECT_EQ(gelesen, daten);
}

TEST(KrbsimCore, KrhReadWriteAndErrors) {
    Simulator sim(Framing::KRH, EinController(), {});
    krh::Antwortleser leser;
    leser.Beginnen(true, 4);
    ASSERT_EQ(Auswerten(leser, Fragen(sim, krh::Leseanforderung(2, 1, 2, 4))), Antwortart::Fertig);
    EXPECT_EQ(leser.Daten(), (Bytes{0x00, 0xD2, 0x11, 0x22}));

    // Beyond the softwire's memory: device error 3.
    leser.Beginnen(true, 8);
    ASSERT_EQ(Auswerten(leser, Fragen(sim, krh::Leseanforderung(2, 1, 250, 8))), Antwortart::Fertig);
    EXPECT_EQ(leser.Status(), kFehlerBereich);

    // No device at address 9: no answer at all.
    EXPECT_TRUE(Fragen(sim, krh::Leseanforderung(9, 1, 0, 1)).empty());
}

TEST(KrbsimCore, KrjAcknowledgesThenAnswers) {
    Simulator sim(Framing::KRJ, EinController(), {});
    const Bytes a = Fragen(sim, krj::Leseanforderung(2, 1, 2, 2));
    ASSERT_EQ(a.size(), krj::kQuittungLaenge + krj::kAntwortLaenge);
    EXPECT_EQ(krj::QuittungAuswerten(a.data(), krj::kQuittungLaenge), 0);
    const auto e = krj::PnetAntwortAuswerten(a.data() + 10, krj::kAntwortLaenge);
    EXPECT_EQ(e.fehler, 0);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(a[10 + 3], 0x00);
    EXPECT_EQ(a[10 + 4], 0xD2);

    // A command with payload is acknowledged and echoed in an answer frame.
    const Bytes nutz = {1, 2, 3};
    const Bytes b = Fragen(sim, krj::Befehlsrahmen(0x44, nutz.data(), 3));
    ASSERT_EQ(b.size(), 10u + 12u);
    EXPECT_EQ(krj::BefehlsantwortLaenge(b.data() + 10), 12);
    EXPECT_TRUE(krj::BefehlsantwortStimmt(b.data() + 10, b.data() + 13, 9));
}

TEST(KrbsimCore, GatewayAnswersEveryRequestOfOneSegment) {
    Simulator sim(Framing::Gateway, EinController(), {}, {{1, "Halle"}});
    Bytes alle;
    for (uint16_t t = 1; t <= 4; ++t) {
        const Bytes r = gateway::PnetLeseanforderung(t, 16, 0, 2, 1, 2, t);
        alle.insert(alle.end(), r.begin(), r.end());
    }
    const Bytes route = gateway::Kopplerauftrag(5, 258, {});
    alle.insert(alle.end(), route.begin(), route.end());
    const Bytes antworten = Fragen(sim, alle);
    gateway::Empfangspuffer puffer;
    puffer.Anhaengen(antworten.data(), antworten.size());
    gateway::Antwort a;
    for (uint16_t t = 1; t <= 4; ++t) {
        ASSERT_TRUE(puffer.NaechsteAntwort(a));
        EXPECT_EQ(a.transaktion, t);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.daten.size(), t);
    }
    ASSERT_TRUE(puffer.NaechsteAntwort(a));
    EXPECT_EQ(a.dienst, gateway::kKopplerDienst);
    ASSERT_EQ(a.daten.size(), 63u);
    EXPECT_EQ(a.daten[0], 1);
    EXPECT_EQ(a.daten[1], 'H');
}

TEST(KrbsimCore, FaultsAreCountedFromTheStart) {
    Fehlerbild f;
    f.verloren = 1;
    f.belegt = 1;
    f.verfaelscht = 1;
    f.fehler = 7;
    f.fehlerAnzahl = 1;
    Simulator sim(Framing::KRH, EinController(), f);
    const Bytes anfrage = krh::Leseanforderung(2, 1, 2, 2);
    EXPECT_TRUE(Fragen(sim, anfrage).empty());  // lost

    krh::Antwortleser leser;
    leser.Beginnen(true, 2);
    EXPECT_EQ(Auswerten(leser, Fragen(sim, anfrage)), Antwortart::Pruefsummenfehler);  // busy, corrupted
    leser.Beginnen(true, 2);
    ASSERT_EQ(Auswerten(leser, Fragen(sim, anfrage)), Antwortart::Fertig);
    EXPECT_EQ(leser.Status(), 7);
    leser.Beginnen(true, 2);
    ASSERT_EQ(Auswerten(leser, Fragen(sim, anfrage)), Antwortart::Fertig);
    EXPECT_EQ(leser.Status(), 0);
}

TEST(KrbsimCore, StrayAndBrokenRequestBytesAreSkipped) {
    Simulator sim(Framing::RS232, EinController(), {});
    Bytes kaputt = kr232::Leseanforderung(1, 2, 2);
    kaputt.back() ^= 1;
    Bytes eingang = {0x00, 0x13};
    eingang.insert(eingang.end(), kaputt.begin(), kaputt.end());
    const Bytes gut = kr232::Leseanforderung(1, 2, 2);
    eingang.insert(eingang.end(), gut.begin(), gut.end());
    // Fed in two pieces, split inside the good request.
    Bytes antwort = Alles(sim.Empfangen(eingang.data(), eingang.size() - 3));
    EXPECT_TRUE(antwort.empty());
    antwort = Alles(sim.Empfangen(eingang.data() + eingang.size() - 3, 3));
    kr232::Antwortleser leser;
    leser.Beginnen(true, 2);
    ASSERT_EQ(Auswerten(leser, antwort), Antwortart::Fertig);
    EXPECT_EQ(sim.Anfragen(), 1u);
}

// Two clients at one simulator: each client's bytes are taken apart on their own, so a request that
// arrives in pieces between another client's requests is still answered to its client, and both see
// the same devices.
TEST(KrbsimCore, EachClientsRequestsAreTakenApartOnTheirOwn) {
    Simulator sim(Framing::Gateway, EinController(), {});
    const Bytes erste = gateway::PnetLeseanforderung(1, 16, 0, 2, 1, 2, 2);
    const Bytes zweite = gateway::PnetLeseanforderung(7, 16, 0, 2, 1, 2, 2);
    EXPECT_TRUE(Alles(sim.Empfangen(erste.data(), 5, 1)).empty());
    const Bytes fuerZwei = Alles(sim.Empfangen(zweite.data(), zweite.size(), 2));
    const Bytes fuerEins = Alles(sim.Empfangen(erste.data() + 5, erste.size() - 5, 1));
    for (const auto& [antwort, transaktion] : {std::pair{fuerEins, 1}, std::pair{fuerZwei, 7}}) {
        gateway::Empfangspuffer puffer;
        puffer.Anhaengen(antwort.data(), antwort.size());
        gateway::Antwort a;
        ASSERT_TRUE(puffer.NaechsteAntwort(a));
        EXPECT_EQ(a.transaktion, transaktion);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.daten, (Bytes{0x00, 0xD2}));
        EXPECT_FALSE(puffer.NaechsteAntwort(a));
    }
    // A new connection of one client drops only its own unfinished input.
    EXPECT_TRUE(Alles(sim.Empfangen(erste.data(), 5, 1)).empty());
    EXPECT_TRUE(Alles(sim.Empfangen(zweite.data(), 5, 2)).empty());
    sim.NeueVerbindung(1);
    EXPECT_FALSE(Alles(sim.Empfangen(zweite.data() + 5, zweite.size() - 5, 2)).empty());
    EXPECT_EQ(sim.Anfragen(), 3u);
}

TEST(KrbsimCore, KrjRefusalAndDropAfter) {
    Fehlerbild f;
    f.ablehnung = 0x81;
    f.ablehnungAnzahl = 1;
    f.trennenNach = 2;
    Simulator sim(Framing::KRJ, EinController(), f);
    const Bytes anfrage = krj::Leseanforderung(2, 1, 2, 2);
    const Bytes a = Fragen(sim, anfrage);
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(krj::QuittungAuswerten(a.data(), 10), -65536);
    const auto aus = sim.Empfangen(anfrage.data(), anfrage.size());
    ASSERT_EQ(aus.size(), 2u);
    EXPECT_TRUE(aus[1].trennen);
}

// A drop at a bus address: requests to other addresses are answered, the first one to it gets the
// drop instead of an answer, and nothing is answered after it.
TEST(KrbsimCore, TheConnectionDropsAtTheFirstRequestToTheNamedAddress) {
    Fehlerbild f;
    f.trennenBei = 5;
    Bus bus = EinController();
    bus.Hinzufuegen(Geraeteart::Steuerung, 5);
    Simulator sim(Framing::Gateway, std::move(bus), f);
    const Bytes anZwei = gateway::PnetLeseanforderung(1, 16, 0, 2, 1, 2, 2);
    const Bytes anFuenf = gateway::PnetLeseanforderung(2, 16, 0, 5, 1, 2, 2);
    EXPECT_FALSE(Fragen(sim, anZwei).empty());
    const auto aus = sim.Empfangen(anFuenf.data(), anFuenf.size());
    ASSERT_EQ(aus.size(), 1u);
    EXPECT_TRUE(aus[0].trennen);
    EXPECT_TRUE(sim.Empfangen(anZwei.data(), anZwei.size()).empty());
    EXPECT_EQ(sim.Antworten(), 1u);
}

// Random faults: each request meets one with the given total rate; the same seed deals the same
// faults to the same requests; every kind comes up; a fault never answers as a good read would.
TEST(KrbsimCore, RandomFaultsAreReproducibleFromTheSeedAndKeepTheirRate) {
    auto lauf = [](uint64_t seed, double rate) {
        Fehlerbild f;
        f.zufallsrate = rate;
        f.zufallsstart = seed;
        f.zufallsverzoegerung = {777, false};
        Simulator sim(Framing::KRH, EinController(), f);
        std::vector<std::string> folge;
        for (int i = 0; i < 2000; ++i) {
            const auto aus = sim.Empfangen(krh::Leseanforderung(2, 1, 2, 2).data(), krh::Leseanforderung(2, 1, 2, 2).size());
            std::string was = "ok";
            krh::Antwortleser leser;
            leser.Beginnen(true, 2);
            if (aus.empty()) {
                was = "lost";
            } else if (aus[0].trennen) {
                was = "dropped";
            } else if (aus[0].verzoegerung == 777) {
                was = "late";
                EXPECT_EQ(Auswerten(leser, aus[0].bytes), Antwortart::Fertig);
            } else {
                const Antwortart art = Auswerten(leser, aus[0].bytes);
                if (art == Antwortart::Pruefsummenfehler) was = "corrupted";
                else if (art == Antwortart::Fertig && leser.Status() == krh::kBelegt) was = "busy";
                else EXPECT_TRUE(art == Antwortart::Fertig && leser.Status() == 0 && leser.Daten() == (Bytes{0x00, 0xD2}));
            }
            folge.push_back(was);
        }
        return std::make_pair(folge, sim.Zufallsfehler());
    };
    const auto [a, zaehlerA] = lauf(42, 10);
    const auto [b, zaehlerB] = lauf(42, 10);
    const auto [c, zaehlerC] = lauf(43, 10);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(zaehlerA, zaehlerB);
    unsigned faults = 0;
    for (unsigned n : zaehlerA) {
        EXPECT_GT(n, 20u);  // every kind comes up
        faults += n;
    }
    EXPECT_EQ(faults, static_cast<unsigned>(std::count_if(a.begin(), a.end(), [](const std::string& s) { return s != "ok"; })));
    EXPECT_GT(faults, 140u);  // 10 % of 2000, within a wide margin
    EXPECT_LT(faults, 260u);
    // No rate, no faults.
    const auto [d, zaehlerD] = lauf(42, 0);
    EXPECT_EQ(std::count(d.begin(), d.end(), "ok"), 2000);
}

// Late answers placed along the requests of another run: the same request is answered late though
// this run sent others again before it, or left one of that run's out.
TEST(KrbsimCore, LateAnswersFollowTheRequestsOfAnotherRun) {
    const auto lesen = [](uint16_t sw) { return krh::Leseanforderung(2, sw, 0, 2); };
    Simulator ohne(Framing::KRH, EinController(), {});
    ohne.Aufzeichnen();
    for (uint16_t sw : {1, 2, 2, 3, 4, 5}) Fragen(ohne, lesen(sw));
    ASSERT_EQ(ohne.Aufgezeichnet().size(), 6u);
    EXPECT_EQ(ohne.Aufgezeichnet()[1], ohne.Aufgezeichnet()[2]);
    EXPECT_NE(ohne.Aufgezeichnet()[0], ohne.Aufgezeichnet()[1]);

    struct Fall {
        std::vector<uint16_t> gesendet;
        std::vector<unsigned> spaet;  // positions along the run above
        std::vector<bool> erwartet;   // which of the sent ones come late
        unsigned ausgelassen;
    };
    const Fall faelle[] = {
        {{1, 2, 2, 3, 4, 5}, {4}, {false, false, false, true, false, false}, 0},
        // 1 and 2 sent again after a late answer to 2: the late answer to 3 waits for 3.
        {{1, 2, 1, 2, 2, 3, 4}, {2, 4}, {false, true, false, false, false, true, false}, 0},
        // One poll of 2 fewer: 3 is found one ahead.
        {{1, 2, 3, 4, 5}, {4, 6}, {false, false, true, false, true}, 1},
        // A request that run never sent is answered in time and moves nothing.
        {{1, 9, 2, 2, 3}, {4}, {false, false, false, false, true}, 0},
    };
    for (const Fall& f : faelle) {
        Fehlerbild fb;
        fb.entlang = ohne.Aufgezeichnet();
        fb.entlangSpaet = f.spaet;
        fb.zufallsverzoegerung = {777, false};
        Simulator sim(Framing::KRH, EinController(), fb);
        std::vector<bool> spaet;
        for (uint16_t sw : f.gesendet) {
            const auto aus = sim.Empfangen(lesen(sw).data(), lesen(sw).size());
            ASSERT_EQ(aus.size(), 1u);
            spaet.push_back(aus[0].verzoegerung == 777);
        }
        EXPECT_EQ(spaet, f.erwartet);
        EXPECT_EQ(sim.EntlangAusgelassen(), f.ausgelassen);
    }
}

// The plans of late answers: delays in milliseconds or in the request's own time-outs; an answer
// held back passes nothing but lets the answers after it pass; an answer twice; every sending of a
// request answered late until another request comes; a request lost on its way (a write not made)
// and an answer lost (the write made).
TEST(KrbsimCore, PlansOfLateAnswers) {
    Verzoegerung v;
    EXPECT_TRUE(VerzoegerungAusText("300", v));
    EXPECT_EQ(v.wert, 300);
    EXPECT_FALSE(v.zeitlimits);
    EXPECT_TRUE(VerzoegerungAusText("2.5t", v));
    EXPECT_EQ(v.wert, 2.5);
    EXPECT_TRUE(v.zeitlimits);
    for (const char* falsch : {"", "t", "-1", "2.5tt", "x", "1.5", "2000t", "700000", " 3"})
        EXPECT_FALSE(VerzoegerungAusText(falsch, v)) << falsch;

    const auto lesen = [](Simulator& sim, uint16_t offset, uint8_t n) {
        const Bytes r = kr232::Leseanforderung(1, offset, n);
        return sim.Empfangen(r.data(), r.size());
    };
    const auto schreiben = [](Simulator& sim, const Bytes& daten) {
        const Bytes r = kr232::Schreibanforderung(1, 0, daten.data(), static_cast<uint8_t>(daten.size()));
        return sim.Empfangen(r.data(), r.size());
    };
    {
        // RS232 adapter: a time-out is 200 ms and 20 ms a byte; a write counts the last read's bytes.
        Fehlerbild f;
        f.antwortzeit = 200;
        f.spaetBei[1] = {2, true};
        f.haltenBei[2] = {1.5, true};
        f.doppeltBei[3] = {250, false};
        f.spaetBei[4] = {2, true};
        Simulator sim(Framing::RS232, EinController(), f);
        auto a = lesen(sim, 2, 4);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].verzoegerung, 2u * (200 + 4 * 20));
        EXPECT_FALSE(a[0].ueberholbar);
        a = lesen(sim, 2, 2);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].verzoegerung, 360u);  // 1.5 x (200 + 2 x 20)
        EXPECT_TRUE(a[0].ueberholbar);
        a = lesen(sim, 2, 2);
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[0].bytes, a[1].bytes);
        EXPECT_EQ(a[0].verzoegerung, 0u);
        EXPECT_FALSE(a[0].ueberholbar);
        EXPECT_EQ(a[1].verzoegerung, 250u);
        EXPECT_TRUE(a[1].ueberholbar);
        a = schreiben(sim, {1, 2});
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].verzoegerung, 2u * (200 + 2 * 20));
    }
    {
        // Held back for a count of requests: released once the simulator has received that many.
        Fehlerbild f;
        f.haltenAnfragen[2] = 3;
        Simulator sim(Framing::RS232, EinController(), f);
        EXPECT_EQ(lesen(sim, 2, 2).at(0).nachAnfrage, 0u);
        const auto a = lesen(sim, 2, 2);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].nachAnfrage, 5u);
        EXPECT_TRUE(a[0].ueberholbar);
        EXPECT_EQ(lesen(sim, 2, 2).at(0).nachAnfrage, 0u);
    }
    {
        // Every sending of request 2 late, until another request: the second and later sendings by
        // the last delay given.
        Fehlerbild f;
        f.antwortzeit = 100;
        f.spaetWiederholt[2] = {{1, true}, {300, false}};
        Simulator sim(Framing::KRH, EinController(), f);
        const Bytes eins = krh::Leseanforderung(2, 1, 2, 2), zwei = krh::Leseanforderung(2, 1, 0, 2);
        std::vector<unsigned> spaet;
        for (const Bytes* r : {&eins, &zwei, &zwei, &zwei, &eins, &zwei}) {
            const auto a = sim.Empfangen(r->data(), r->size());
            ASSERT_EQ(a.size(), 1u);
            spaet.push_back(a[0].verzoegerung);
        }
        EXPECT_EQ(spaet, (std::vector<unsigned>{0, 100, 300, 300, 0, 0}));
    }
    {
        // Request 1 lost on its way: no answer, nothing written. Request 2's answer lost: written.
        Fehlerbild f;
        f.anfrageVerlorenBei = {1};
        f.antwortVerlorenBei = {2};
        Simulator sim(Framing::RS232, EinController(), f);
        EXPECT_TRUE(schreiben(sim, {0xAA}).empty());
        Bytes speicher;
        Bus::Lesen(*sim.Geraete().Suchen(2), 1, 0, 1, speicher);
        EXPECT_EQ(speicher, Bytes{0x00});
        EXPECT_TRUE(schreiben(sim, {0xBB}).empty());
        Bus::Lesen(*sim.Geraete().Suchen(2), 1, 0, 1, speicher);
        EXPECT_EQ(speicher, Bytes{0xBB});
        EXPECT_EQ(lesen(sim, 0, 1).size(), 1u);
        EXPECT_EQ(sim.Anfragen(), 3u);
    }
}
