// The whole-configuration transfer against the simulator: the handshake, table and commit writes
// of each firmware band, the busy time-outs, the cancel and failure paths with the release of the
// lock, the read under the read lock into a scratch record, the KRP time-master visit, and the
// outcome of the progress window's run with its batch lines and result codes.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

#include "Datenuebertragung.h"
#include "KRBpnet.h"
#include "controller_fixture.h"
#include "demo_konfiguration.h"
#include "controller_lock.h"
#include "controller_values.h"
#include "lock_file.h"
#include "log_hook.h"
#include "stop_signals.h"

using namespace controller_test;

namespace {

std::vector<std::string> logzeilen;
void LogZeile(const std::string& zeile) { logzeilen.push_back(zeile); }

class Uebertragung : public Steuerung {
protected:
    void SetUp() override {
        Steuerung::SetUp();
        Uebertragungszeiten = {};
        Uebertragungszeiten.TabellenpauseMs = 1;
        Uebertragungszeiten.SperreSekunden = 0.3;
        Uebertragungszeiten.SperrpauseMs = 5;
        Uebertragungszeiten.BereitSekunden = 0.3;
        Uebertragungszeiten.BereitpauseMs = 2;
        // A lock that stood from a read's start is freed at its end without waiting (tests that wait
        // it out set a bound of their own).
        Uebertragungszeiten.SchreibdauerFaktor = 0;
        Uebertragungszeiten.AbwartepauseMs = 5;
        DatenuebertragungVorpauseMs = 1;
        KommandozeileSchreiben = false;
        Ergebnis = TRESULT{};
        logzeilen.clear();
        SetLogLineHook(&LogZeile);
        Konfiguration = TKonfiguration{};
        Beispiel(Konfiguration);
    }
    void TearDown() override {
        SetLogLineHook(nullptr);
        Kommandozeilenbetrieb = KommandozeileSchreiben = false;
        Abbruch = false;
        Steuerung::TearDown();
    }

    // A small record: two channels of the KRP at 5, three groups, one operation, one day program, the
    // week, one exception day.
    static void Beispiel(TKonfiguration& k) {
        k.Kanaele.Anzahl = 2;
        k.Kanaele.nr(1) = Kanal(0, "Flur", 1);
        k.Kanaele.nr(2) = Kanal(0, "Hof", 2);
        k.Gruppen.Anzahl = 3;
        for (int g = 1; g <= 3; ++g) {
            k.Gruppen.nr(g).Name.set("Gruppe " + std::to_string(g));
            k.Gruppen.nr(g).Anzahl = 1;
            k.Gruppen.nr(g).nr(1).Kanal = static_cast<uint8_t>(g == 3 ? 2 : 1);
            k.Gruppen.nr(g).nr(1).Laenge = 1;
            k.Gruppen.nr(g).nr(1).Wert[0] = 1;
        }
        k.Schaltvorgaenge.Anzahl = 1;
        k.Schaltvorgaenge.nr(1).Name.set("Morgens");
        k.Schaltvorgaenge.nr(1).Zeit = ZeitAusTeilen(6, 0, 0);
        k.Schaltvorgaenge.nr(1).Anzahl = 1;
        k.Schaltvorgaenge.nr(1).Gruppen[0] = 1;
        k.Tagesprogramme.Anzahl = 1;
        k.Tagesprogramme.nr(1).Name.set("Werktag");
        k.Tagesprogramme.nr(1).Anzahl = 1;
        k.Tagesprogramme.nr(1).Schaltvorgaenge[0] = 1;
        k.Wochenprogramme.Anzahl = 1;
        for (int d = 0; d < 7; ++d) k.Wochenprogramme.nr(1).Tagesprogramme[d] = 1;
        k.Ausnahmetage.Anzahl = 1;
        k.Ausnahmetage.nr(1).ErsterTag = Datum(2024, 12, 24);
        k.Ausnahmetage.nr(1).LetzterTag = Datum(2024, 12, 26);
        k.Ausnahmetage.nr(1).Tagesprogramm = 1;
        k.Ausnahmetage.nr(1).Text.set("Weihnachten");
    }

    // The writes to the controller in order: the handshake parameters as "P:value", every run of
    // table writes as one "T".
    std::vector<std::string> Ablauf(uint16_t version) {
        std::vector<std::pair<std::pair<uint16_t, uint16_t>, std::string>> handshakes;
        for (uint16_t p : {ParBereit, ParSperre, ParUebernahme, ParLesesperre})
            handshakes.push_back({Lage(p, version), std::to_string(p)});
        std::vector<std::string> ablauf;
        for (const auto& r : verbindung->Requests()) {
            if (r.read || r.node != 2) continue;
            std::string eintrag = "T";
            for (const auto& [ort, name] : handshakes)
                if (ort == std::make_pair(r.swNr, r.offset)) {
                    const unsigned wert = r.data.size() >= 2 ? (r.data[0] << 8 | r.data[1]) : r.data.at(0);
                    eintrag = name + ":" + std::to_string(wert);
                }
            if (eintrag == "T" && !ablauf.empty() && ablauf.back() == "T") continue;
            ablauf.push_back(eintrag);
        }
        return ablauf;
    }
    using A = std::vector<std::string>;
};

TEST_F(Uebertragung, WriteSequenceByFirmwareBand) {
    struct Fall {
        const char* firmware;
        uint16_t version;
        A ablauf;
    };
    const Fall faelle[] = {
        {"1.10", 110, {"30:85", "100:21845", "T", "100:0"}},
        {"1.11", 111, {"30:85", "100:85", "T", "101:21845"}},
        {"2.13", 213, {"30:85", "100:85", "T", "101:21845"}},
        {"2.14", 214, {"100:85", "T", "101:21845"}},
    };
    for (const Fall& f : faelle) {
        Starten(f.firmware, {"--krp", "5"});
        Uebertragungsmodus = 1;
        const TUebertragungsausgang aus = DatenuebertragungAusfuehren({});
        EXPECT_TRUE(aus.Ergebnis) << f.firmware;
        EXPECT_EQ(aus.Statustext, "Daten\xFC" "bertragung vom PC zum KRB wurde erfolgreich abgeschlossen!");
        EXPECT_EQ(aus.Farbe, TStatusfarbe::Gruen);
        EXPECT_EQ(Ablauf(f.version), f.ablauf) << f.firmware;
        // The KRP was asked for and switched.
        bool ein = false;
        ASSERT_EQ(KRPZeitmasterLesen(5, ein), 0);
        EXPECT_TRUE(ein);

        // And the record comes back.
        TKonfiguration gelesen{};
        ASSERT_TRUE(KonfigurationLesen(gelesen).Uebernommen()) << f.firmware;
        EXPECT_EQ(gelesen.Kanaele.anzahl(), 2u);
        EXPECT_EQ(gelesen.Gruppen.nr(3).Name.str(), "Gruppe 3");
        EXPECT_EQ(gelesen.Tagesprogramme.nr(1).Name.str(), "Werktag");
        EXPECT_EQ(gelesen.Ausnahmetage.nr(1).Text.str(), "Weihnachten");
    }
}

// The demonstration's configuration, every table at capacity, written into the controller and read
// back: the controller holds all of it.
// The requests a write makes are those its codecs count without sending (the bound of a read's wait
// for a lock counts so a whole write of the largest configuration, which is this one's size).
TEST_F(Uebertragung, DemonstrationConfigurationComesBackWhole) {
    Starten("2.18");
    auto demo = std::make_unique<TKonfiguration>();
    DemoKonfigurationFuellen(*demo);
    const auto schreibanfragen = [&] {
        uint64_t n = 0;
        for (const auto& r : verbindung->Requests()) n += r.read ? 0 : 1;
        return n;
    };
    const uint64_t vorher = schreibanfragen();
    const uint64_t gezaehlt = Schreibanfragen(*demo);
    EXPECT_EQ(schreibanfragen(), vorher);
    auto groesste = std::make_unique<TKonfiguration>();
    GroessteKonfigurationFuellen(*groesste);
    EXPECT_EQ(Schreibanfragen(*groesste), gezaehlt);
    EXPECT_GT(gezaehlt, 10000u);
    ASSERT_TRUE(KonfigurationSchreiben(*demo).Uebernommen());
    // Beyond the tables: the lock's request and the commit.
    EXPECT_EQ(schreibanfragen() - vorher, gezaehlt + 2);
    auto gelesen = std::make_unique<TKonfiguration>(*demo);
    KonfigurationLeeren(*gelesen, true);
    ASSERT_TRUE(KonfigurationLesen(*gelesen).Uebernommen());
    EXPECT_EQ(DemoKonfigurationVergleichen(*gelesen, *demo), "");
    EXPECT_TRUE(boxen.empty());
}

TEST_F(Uebertragung, BusyLockTimesOutWithoutWriting) {
    // The lock held longer than the wait, whenever the wait begins: nothing is requested.
    Starten("1.11", {"--hold-lock", "600000"});
    TUebertragungsbefund b = KonfigurationSchreiben(Konfiguration);
    EXPECT_FALSE(b.Ergebnis());
    EXPECT_TRUE(b.Belegt());
    EXPECT_TRUE(b.SperreVorgefunden);
    EXPECT_EQ(b.Sperre, TSperrzustand::Frei);
    EXPECT_EQ(Ablauf(111), A{});

    // The request never granted: 85 is written, no table.
    Starten("2.14", {"--refuse-handshake", "100"});
    b = KonfigurationSchreiben(Konfiguration);
    EXPECT_FALSE(b.Ergebnis());
    EXPECT_TRUE(b.Belegt());
    // Asked for and not granted in time: a controller that grants it later keeps the lock.
    EXPECT_EQ(b.Sperre, TSperrzustand::Hinterlassen);
    EXPECT_EQ(Ablauf(214), (A{"100:85"}));

    // In batch mode: the busy line, -2 and 3. A lock that stood the whole wait (another transfer, or
    // one that was interrupted and left it) is named, with the way to free it.
    const std::string belegtZeile = "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC"
                                    "ber Verbindung \"SIM\" abgebrochen!";
    const std::pair<std::vector<std::string>, std::string> faelle[] = {
        {{"--hold-lock", "600000"},
         belegtZeile + " Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
                       "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen. Ein Lesen der Konfiguration aus dem "
                       "KRB gibt sie frei."},
        {{"--refuse-handshake", "100"},
         belegtZeile + "\r\nFEHLER: Die Sperre des KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" f\xFC" "r die "
                       "\xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt (ein Schreiben meldet dann \"KRB meldet "
                       "Busy!\"); ein Lesen der Konfiguration aus dem KRB gibt sie frei."}};
    for (const auto& [simArgs, zeile] : faelle) {
        SCOPED_TRACE(simArgs.front());
        Starten("2.14", simArgs);
        ErgebnisBeginnen(Ergebnis, 0);
        logzeilen.clear();
        Kommandozeilenbetrieb = KommandozeileSchreiben = true;
        Uebertragungsmodus = 1;
        const TUebertragungsausgang aus = DatenuebertragungAusfuehren({});
        EXPECT_FALSE(aus.Ergebnis);
        EXPECT_EQ(aus.Statustext, "Das KRB ist besch\xE4" "ftigt! Versuchen Sie es sp\xE4" "ter nochmal!");
        EXPECT_EQ(Ergebnis.Ergebniscode, -2);
        EXPECT_EQ(Ergebnis.Zweitcode, 3);
        EXPECT_EQ(Ergebnis.Meldung, zeile);
        A erwartet;
        for (std::size_t a = 0, e; a <= zeile.size(); a = e + 2) {
            e = std::min(zeile.find("\r\n", a), zeile.size());
            erwartet.push_back(zeile.substr(a, e - a));
        }
        EXPECT_EQ(logzeilen, erwartet);
    }
}

TEST_F(Uebertragung, DeadLinkDuringTheHandshakeIsNotBusy) {
    Starten("2.14");
    Kommandozeilenbetrieb = true;
    verbindung->sim.reset();  // the simulator gone
    const TUebertragungsbefund b = KonfigurationSchreiben(Konfiguration);
    EXPECT_FALSE(b.Ergebnis());
    EXPECT_FALSE(b.Belegt());
    EXPECT_NE(b.Status, 0);
}

TEST_F(Uebertragung, CancelDuringTheGroupsReleasesAndAsksForReadiness) {
    Starten("2.14");
    FortschrittHookSetzen([this] {
        if (++schritte == 3) Abbruch = true;  // two channels, then the first group
    });
    const TUebertragungsbefund b = KonfigurationSchreiben(Konfiguration);
    EXPECT_TRUE(b.Ergebnis());
    EXPECT_TRUE(Abbruch);
    EXPECT_EQ(Ablauf(214), (A{"100:85", "T", "100:0", "30:85"}));
    EXPECT_EQ(b.Status, StatusAbbruch);
    EXPECT_EQ(b.Ende, TUebertragungsende::Abbruch);
}

TEST_F(Uebertragung, CancelledBatchWriteIsAFailure) {
    Starten("2.14", {"--krp", "5"});
    Kommandozeilenbetrieb = KommandozeileSchreiben = true;
    FortschrittHookSetzen([] { Abbruch = true; });
    Uebertragungsmodus = 1;
    const TUebertragungsausgang aus = DatenuebertragungAusfuehren({});
    EXPECT_TRUE(aus.Ergebnis);
    EXPECT_TRUE(aus.Abgebrochen);
    EXPECT_EQ(aus.Farbe, TStatusfarbe::Rot);
    EXPECT_EQ(aus.Statustext, "Daten\xFC" "bertragung vom PC zum KRB wurde abgebrochen!");
    EXPECT_EQ(Ergebnis.Ergebniscode, ErgebnisAbgebrochen);
    EXPECT_EQ(Ergebnis.Zweitcode, 3);
    EXPECT_EQ(Ergebnis.Meldung.rfind("FEHLER: ", 0), 0u);
    // The cancel, then that the controller holds part of the configuration.
    ASSERT_GE(logzeilen.size(), 2u);
    EXPECT_EQ(logzeilen.back().rfind("FEHLER: Der KRB an Busadresse 2 ", 0), 0u) << logzeilen.back();
    EXPECT_EQ(Ergebnis.Meldung, logzeilen[logzeilen.size() - 2] + "\r\n" + logzeilen.back());
}

TEST_F(Uebertragung, FailedTableReleasesTheLock) {
    Kommandozeilenbetrieb = true;
    Konfiguration.Gruppen.nr(2).nr(1).Kanal = 9;  // no such channel
    for (const auto& [firmware, version, ende] :
         {std::tuple{"1.10", 110, A{"100:21845", "T", "100:0"}}, std::tuple{"2.14", 214, A{"100:85", "T", "100:0", "30:85"}}}) {
        Starten(firmware);
        const TUebertragungsbefund b = KonfigurationSchreiben(Konfiguration);
        EXPECT_FALSE(b.Ergebnis()) << firmware;
        EXPECT_EQ(b.Status, StatusGruppenkanalUngueltig);
        EXPECT_EQ(Ablauf(static_cast<uint16_t>(version)), ende) << firmware;
    }
}

TEST_F(Uebertragung, RefusedCommitIsAFailureAndFreesTheLock) {
    Starten("2.14", {"--refuse-write", "2:101"});
    Kommandozeilenbetrieb = KommandozeileSchreiben = true;
    Uebertragungsmodus = 1;
    const TUebertragungsausgang aus = DatenuebertragungAusfuehren({});
    EXPECT_FALSE(aus.Ergebnis);
    EXPECT_EQ(aus.Farbe, TStatusfarbe::Rot);
    EXPECT_NE(aus.Befund.Status, 0);
    // The commit refused on both tries, then the lock freed and readiness asked for.
    EXPECT_EQ(Ablauf(214), (A{"100:85", "T", "101:21845", "101:21845", "100:0", "30:85"}));
    EXPECT_EQ(Ergebnis.Ergebniscode, -1);
    // The failure itself is logged before the batch line; the tables are written but not taken over,
    // so the controller holds an incomplete configuration.
    ASSERT_EQ(logzeilen.size(), 3u);
    EXPECT_EQ(logzeilen[0], UebertragungsfehlerText(aus.Befund.Status, false));
    EXPECT_EQ(logzeilen[2].rfind("FEHLER: Der KRB an Busadresse 2 ", 0), 0u) << logzeilen[2];
    EXPECT_EQ(Ergebnis.Meldung, logzeilen[1] + "\r\n" + logzeilen[2]);
    EXPECT_EQ(Ergebnis.Meldung.rfind("FEHLER: ", 0), 0u);
}

TEST_F(Uebertragung, NeverReadyControllerGetsNothingWritten) {
    Starten("2.13", {"--refuse-handshake", "30"});
    Kommandozeilenbetrieb = KommandozeileSchreiben = true;
    Uebertragungsmodus = 1;
    const TUebertragungsausgang aus = DatenuebertragungAusfuehren({});
    EXPECT_FALSE(aus.Ergebnis);
    EXPECT_EQ(aus.Statustext, "Bei der Daten\xFC" "bertragung vom PC zum KRB sind Fehler aufgetreten!");
    EXPECT_EQ(Ablauf(213), (A{"30:85"}));
    EXPECT_EQ(Ergebnis.Ergebniscode, -1);
    EXPECT_EQ(Ergebnis.Meldung, "FEHLER: Bei der Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC"
                                "ber Verbindung \"SIM\" sind Fehler aufgetreten!");
}

TEST_F(Uebertragung, ReadEndsByFreeingTheLockAndTakesOverOnlyOnSuccess) {
    Starten("2.18");
    ASSERT_TRUE(KonfigurationSchreiben(Konfiguration).Uebernommen());

    TKonfiguration k{};
    k.Wochenprogramme.nr(2).Tagesprogramme[0] = 9;  // week programs 2 to 4 are not read
    ASSERT_TRUE(KonfigurationLesen(k).Uebernommen());
    EXPECT_EQ(k.Gruppen.anzahl(), 3u);
    EXPECT_EQ(k.Gruppen.nr(3).nr(1).Kanal, 2);
    EXPECT_EQ(k.Wochenprogramme.nr(2).Tagesprogramme[0], 9);
    // The read writes 104 := 21845, reads its tables and ends with 100 := 0, never 104 := 0.
    EXPECT_EQ(Ablauf(218), (A{"100:85", "T", "101:21845", "104:21845", "100:0"}));

    // A read that fails at the exception days: the record stays as it was, the lock is freed.
    Starten("2.18", {"--poke", "2:13:8:016E"});
    Kommandozeilenbetrieb = true;
    TKonfiguration alt{};
    Beispiel(alt);
    alt.Kanaele.nr(1).Name.set("Alt");
    TKonfiguration k2 = alt;
    const TUebertragungsbefund b2 = KonfigurationLesen(k2);
    EXPECT_FALSE(b2.Ergebnis());
    EXPECT_EQ(b2.Status, StatusAusnahmetaganzahlZuGross);
    EXPECT_EQ(k2.Kanaele.nr(1).Name.str(), "Alt");
    EXPECT_EQ(Ablauf(218), (A{"104:21845", "100:0"}));

    // A cancel takes nothing over either.
    Starten("2.18");
    FortschrittHookSetzen([] { Abbruch = true; });
    TKonfiguration k3 = alt;
    EXPECT_EQ(KonfigurationLesen(k3).Ende, TUebertragungsende::Abbruch);
    EXPECT_EQ(k3.Kanaele.nr(1).Name.str(), "Alt");
}

// A read first waits for the write lock as a write does. One that stands the whole wait (a transfer
// into the controller, or one that was interrupted and left it) is read past; at the end it is freed
// (100 := 0) once it has stood longer than a whole write takes on the line (here shortened to
// nothing); the read is marked, since what it found may be part old, part new. A free lock marks
// nothing, and the read ends with 100 := 0 all the same.
TEST_F(Uebertragung, AReadWaitsForTheWriteLockAndMarksOneThatStood) {
    for (const bool gehalten : {false, true}) {
        SCOPED_TRACE(gehalten ? "lock held" : "lock free");
        Starten("2.18", gehalten ? std::vector<std::string>{"--hold-lock", "60000"} : std::vector<std::string>{});
        TKonfiguration k{};
        const TUebertragungsbefund b = KonfigurationLesen(k);
        EXPECT_TRUE(b.Uebernommen());
        EXPECT_EQ(b.SperreVorgefunden, gehalten);
        EXPECT_EQ(Ablauf(218), (A{"104:21845", "100:0"}));
        EXPECT_EQ(b.Sperre, gehalten ? TSperrzustand::AltFreigegeben : TSperrzustand::Frei);
        uint16_t sperre = 1;
        ASSERT_EQ(SperreLesen(sperre), 0);
        EXPECT_EQ(sperre, 0);
    }
}

// A controller may show the read lock in the write lock (100 reads 21845 until 100 := 0) and grant no
// write lock meanwhile, or leave 100 as it is: a write, a read and a write again pass either way, the
// read ends with 100 := 0, and a write that comes during a read waits for its end.
TEST_F(Uebertragung, BothWaysOfShowingTheReadLockPass) {
    for (const bool gezeigt : {false, true}) {
        SCOPED_TRACE(gezeigt ? "read lock shown in 100" : "read lock apart");
        Starten("2.18", gezeigt ? std::vector<std::string>{"--read-lock-in-lock"} : std::vector<std::string>{});
        ASSERT_TRUE(KonfigurationSchreiben(Konfiguration).Uebernommen());
        TKonfiguration k{};
        const TUebertragungsbefund b = KonfigurationLesen(k);
        EXPECT_TRUE(b.Uebernommen());
        EXPECT_FALSE(b.SperreGewechselt);
        EXPECT_EQ(b.Sperre, TSperrzustand::Frei);
        ASSERT_TRUE(KonfigurationSchreiben(Konfiguration).Uebernommen());
        EXPECT_EQ(Ablauf(218), (A{"100:85", "T", "101:21845", "104:21845", "100:0", "100:85", "T", "101:21845"}));
    }
}

// A lock that stood from the read's start and still stands at its end may be a write in progress: the
// read waits until it has stood longer than a whole write takes, says so, and frees it only then. A
// lock that goes meanwhile (its write ended) is not freed as left over.
TEST_F(Uebertragung, AReadWaitsOutALockThatStoodFromItsStart) {
    std::vector<std::string> hinweise;
    TUebertragungsbegleitung begleitung;
    begleitung.Hinweis = [&](const std::string& h) { hinweise.push_back(h); };
    Uebertragungszeiten.AbwartepauseMs = 20;
    // The bound: some 3 s on this line, longer than this small read takes: the read waits out the
    // rest (were the machine so slow that the bound passed during the tables, it would free the lock
    // without waiting).
    Starten("2.18", {"--hold-lock", "60000"});
    Uebertragungszeiten.SchreibdauerFaktor = 1;
    const auto ohne = Schreibdauer();
    Uebertragungszeiten.SchreibdauerFaktor = 3000.0 / static_cast<double>(std::max<int64_t>(1, ohne.count()));
    ASSERT_GE(Schreibdauer().count(), 2500);
    ASSERT_LE(Schreibdauer().count(), 3500);
    TKonfiguration k{};
    const auto start = std::chrono::steady_clock::now();
    TUebertragungsbefund b = KonfigurationLesen(k, begleitung);
    EXPECT_EQ(b.Sperre, TSperrzustand::AltFreigegeben);
    EXPECT_EQ(Ablauf(218), (A{"104:21845", "100:0"}));
    EXPECT_EQ(hinweise.size(), b.Abgewartet ? 1u : 0u);
    if (b.Abgewartet) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, Schreibdauer());
        EXPECT_EQ(hinweise[0].rfind("Die Sperre des KRB f\xFC" "r die \xDC" "bertragung in den KRB steht seit dem Beginn", 0), 0u);
    }

    // The lock goes while the read waits (its write ends, here through a second connection): not
    // freed as left over; the read still ends with 100 := 0, after the lock went.
    hinweise.clear();
    Uebertragungszeiten.SchreibdauerFaktor = 1e6;
    Starten("2.18", {"--hold-lock", "600000", "--clients", "2"});
    TKRSER32 zweite(verbindung->file, [](TVerbindung&, int32_t) {}, [](TVerbindung&) {}, [](TVerbindung&) {});
    ASSERT_TRUE(zweite.Oeffnen());
    ASSERT_TRUE(WaitFor([&] { return zweite.IstVerbunden(); }, std::chrono::seconds(5)));
    begleitung.Hinweis = [&](const std::string& h) {
        hinweise.push_back(h);
        const auto [sw, off] = Lage(ParSperre, 218);
        const uint8_t frei[2] = {0, 0};
        EXPECT_EQ(zweite.PnetSchreiben(2, sw, off, 2, frei, 2, 0), 0);
    };
    b = KonfigurationLesen(k, begleitung);
    EXPECT_TRUE(b.Uebernommen());
    EXPECT_TRUE(b.Abgewartet);
    EXPECT_TRUE(b.SperreGewechselt);
    EXPECT_EQ(b.Sperre, TSperrzustand::Frei);
    EXPECT_EQ(hinweise.size(), 1u);
    // The second connection's 100 := 0, then the read's.
    EXPECT_EQ(Ablauf(218), (A{"104:21845", "100:0", "100:0"}));
    zweite.Schliessen();

    // A cancel during the wait leaves the lock standing: it may be a write's.
    Starten("2.18", {"--hold-lock", "60000"});
    begleitung.Hinweis = [&](const std::string&) { Abbruch = true; };
    b = KonfigurationLesen(k, begleitung);
    EXPECT_EQ(b.Ende, TUebertragungsende::Abbruch);
    EXPECT_EQ(b.Sperre, TSperrzustand::Steht);
    EXPECT_EQ(Ablauf(218), (A{"104:21845"}));
}

// The background identification jobs leave the queue before a transfer's first request: a job still
// waiting is taken out unsent, one already sent is waited for (without a further try); none goes out
// during the transfer. (Softwire 1, offset 2, the firmware version, is read by the transfer too.)
TEST_F(Uebertragung, BackgroundJobsLeaveTheQueueBeforeTheTransfer) {
    // Every answer 100 ms late: the jobs are still listed when the transfer begins.
    Starten("2.18", {"--delay", "100"});
    GeraeteinfoAuftraegeAnlegen();
    Tkrbinfo info;
    int fehler = 0;
    GeraeteinfoAuftraegeAuswerten(info, fehler);
    const size_t vorher = verbindung->Requests().size();
    const TUebertragungsbefund b = KonfigurationSchreiben(Konfiguration);
    ASSERT_TRUE(b.Uebernommen()) << b.Status << " " << static_cast<int>(b.Ende) << " " << ::testing::PrintToString(logzeilen);
    const auto alle = verbindung->Requests();
    // The first request of the transfer is the look at the lock; no identification job after it.
    size_t erste = vorher;
    while (erste < alle.size() && !(alle[erste].read && Lage(ParSperre, 218) == std::make_pair(alle[erste].swNr, alle[erste].offset))) ++erste;
    ASSERT_LT(erste, alle.size());
    for (size_t i = erste; i < alle.size(); ++i)
        for (const auto& [sw, off] : {std::pair<int, int>{4, 3}, {2, 0}, {1, 0}, {17, 18}})
            EXPECT_FALSE(alle[i].read && alle[i].swNr == sw && alle[i].offset == off) << "background job at request " << i;
    for (int i = 0; i < GeraeteinfoAuftragsanzahl; ++i) EXPECT_FALSE(Kommunikation->IstEingereiht(*GeraeteinfoAuftrag(i)));
    GeraeteinfoAuftraegeFreigeben();
}

// A stop signal that comes while the read waits for the answer to its end check (the look at the lock
// after its last table): the check never completed, so nothing is taken over, whatever the release
// after it answers. The end check and its two repeats get no answer.
TEST_F(Uebertragung, AStopDuringTheEndCheckTakesNothingOver) {
    // Where the end check lies: the request before the read's release, counted from the simulator's
    // start after a write.
    Starten("2.18");
    ASSERT_TRUE(KonfigurationSchreiben(Konfiguration).Uebernommen());
    const size_t geschrieben = verbindung->Requests().size();
    TKonfiguration k{};
    ASSERT_TRUE(KonfigurationLesen(k).Uebernommen());
    const auto alle = verbindung->Requests();
    ASSERT_FALSE(alle.empty());
    ASSERT_FALSE(alle.back().read);  // the release
    const size_t endpruefung = alle.size() - 1;  // its number, from 1
    ASSERT_GT(endpruefung, geschrieben);
    Starten("2.18", {"--lose", "3," + std::to_string(endpruefung - 1)});
    ASSERT_TRUE(KonfigurationSchreiben(Konfiguration).Uebernommen());
    ASSERT_EQ(verbindung->Requests().size(), geschrieben);
    Kommandozeilenbetrieb = true;
    ASSERT_TRUE(stop_signals::Install());
    std::thread stopp([&] {
        const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The stop comes while the last repeat waits for its answer.
        while (verbindung->Requests().size() < endpruefung + 2 && std::chrono::steady_clock::now() < bis)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(::getpid(), SIGTERM);
    });
    TKonfiguration alt{};
    alt.Kanaele.nr(1).Name.set("Alt");
    TKonfiguration gelesen = alt;
    const TUebertragungsbefund b = KonfigurationLesen(gelesen);
    stopp.join();
    EXPECT_EQ(b.Ende, TUebertragungsende::Abbruch);
    EXPECT_EQ(b.Signal, SIGTERM);
    EXPECT_FALSE(b.Uebernommen());
    EXPECT_EQ(gelesen.Kanaele.nr(1).Name.str(), "Alt");
}

// The boxes at the end of a transfer in the window (a read past a lock, the time-master question)
// come after this machine's turn at the controller has ended: another run may take its lock file
// while a box waits for the user.
TEST_F(Uebertragung, BoxesComeAfterTheTurnAtTheController) {
    std::vector<int> gesperrt;
    const auto frei = [&] {
        platform::LockFile datei(platform::ControllerLockPath(Kommunikation->Steuerungsziel()));
        gesperrt.push_back(datei.TryAcquire());
    };
    TobjMsgDlg::AntwortgeberSetzen([&](const MsgDlgAnfrage& a) {
        boxen.push_back(a.Text);
        frei();
        return a.Knoepfe.empty() ? MsgDlgKnopf::OK : a.Knoepfe.front();
    });
    // A read past a lock that stood from its start.
    Starten("2.18", {"--hold-lock", "60000"});
    Uebertragungsmodus = 2;
    EXPECT_TRUE(DatenuebertragungAusfuehren({}).Ergebnis);
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0].rfind("Der KRB war f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt", 0), 0u) << boxen[0];
    // A write whose KRP is asked about time-master operation.
    boxen.clear();
    Konfiguration = TKonfiguration{};
    Beispiel(Konfiguration);
    Starten("2.18", {"--krp", "5"});
    Uebertragungsmodus = 1;
    EXPECT_TRUE(DatenuebertragungAusfuehren({}).Ergebnis);
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen[0].rfind("Soll der Zeitmasterbetrieb", 0), 0u) << boxen[0];
    EXPECT_EQ(gesperrt, std::vector<int>(gesperrt.size(), 0));
}

TEST_F(Uebertragung, KRPTimeMasterVisit) {
    // 5 unreachable, 6 already in time-master operation, 7 switched; 6 named twice.
    controller_test::Struktur(*krp, ParKRPZeitmaster, 218);
    uint16_t sw = 0, off = 0;
    ASSERT_TRUE(krp->AdresseBerechnen(0, 0, 0, sw, off));
    Starten("2.18", {"--krp", "6", "--krp", "7", "--poke", "6:" + std::to_string(sw) + ":" + std::to_string(off) + ":55"});
    Kommandozeilenbetrieb = KommandozeileSchreiben = true;
    auto& k = Konfiguration.Kanaele;
    k.Anzahl = 5;
    const uint8_t adressen[] = {5, 6, 6, 7, 9};
    for (int i = 0; i < 5; ++i) {
        k.nr(i + 1) = Kanal(0, "K", 1);
        k.nr(i + 1).BusAdr = adressen[i];
    }
    k.nr(5).KRQNr = 254;  // a parameter channel is no KRP
    EXPECT_EQ(KRPBusadressenErmitteln(Konfiguration), (std::vector<uint8_t>{5, 6, 7}));
    TZeitmasterbefund befund;
    EXPECT_FALSE(KRPZeitmasterAktivieren(&befund));
    EXPECT_EQ(befund.KeineVerbindung, std::vector<uint8_t>{5});
    EXPECT_TRUE(befund.NichtAktiviert.empty());
    EXPECT_TRUE(befund.NichtGeprueft.empty());
    int schreibenAn6 = 0;
    for (const auto& r : verbindung->Requests())
        if (!r.read && r.node == 6) ++schreibenAn6;
    EXPECT_EQ(schreibenAn6, 0);
    bool ein = false;
    ASSERT_EQ(KRPZeitmasterLesen(7, ein), 0);
    EXPECT_TRUE(ein);
    EXPECT_TRUE(boxen.empty());
}

TEST_F(Uebertragung, KRPRefusingTheTimeMasterSwitchIsNotReached) {
    Starten("2.18", {"--krp", "5", "--refuse-write", "5:" + std::to_string(ParKRPZeitmaster)});
    Kommandozeilenbetrieb = KommandozeileSchreiben = true;
    TZeitmasterbefund befund;
    EXPECT_FALSE(KRPZeitmasterAktivieren(&befund));
    EXPECT_EQ(befund.NichtAktiviert, std::vector<uint8_t>{5});
    bool ein = true;
    ASSERT_EQ(KRPZeitmasterLesen(5, ein), 0);
    EXPECT_FALSE(ein);

    // The whole write still succeeds, with the warning as the result code 1.
    logzeilen.clear();
    Ergebnis = TRESULT{};
    Uebertragungsmodus = 1;
    EXPECT_TRUE(DatenuebertragungAusfuehren({}).Ergebnis);
    EXPECT_EQ(Ergebnis.Ergebniscode, 1);
    // The written configuration's line comes first, then what the time-master step found.
    ASSERT_GE(logzeilen.size(), 2u);
    EXPECT_EQ(logzeilen[0].rfind("OK: Daten\xFC" "bertragung vom PC zum KRB", 0), 0u) << logzeilen[0];
    EXPECT_EQ(logzeilen[1], "Der Zeitmasterbetrieb ist bei folgenden KRPs nicht aktiviert:\r\nKRP an Busadr. 5\r\n");
}

TEST_F(Uebertragung, BatchWriteOkLineAndKRPWarning) {
    Starten("2.18", {"--krp", "5"});
    Kommandozeilenbetrieb = KommandozeileSchreiben = true;
    Uebertragungsmodus = 1;
    EXPECT_TRUE(DatenuebertragungAusfuehren({}).Ergebnis);
    const std::string ok = "OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC"
                           "ber Verbindung \"SIM\" wurde erfolgreich ausgef\xFC" "hrt!";
    EXPECT_EQ(Ergebnis.Ergebniscode, 1);
    EXPECT_EQ(Ergebnis.Meldung, ok);
    EXPECT_EQ(logzeilen, A{ok});

    // A KRP not reached: code 1 with its warning, which follows the OK line of the written
    // configuration and takes its place.
    Starten("2.18");
    Ergebnis = TRESULT{};
    logzeilen.clear();
    EXPECT_TRUE(DatenuebertragungAusfuehren({}).Ergebnis);
    EXPECT_EQ(Ergebnis.Ergebniscode, 1);
    EXPECT_EQ(Ergebnis.Meldung.rfind("Es ist nicht sichergestellt", 0), 0u);
    ASSERT_EQ(logzeilen.size(), 3u);
    EXPECT_EQ(logzeilen.front(), ok);
}

// A read that brings values the file reader rejects (a weekday's day program beyond the day programs
// read) reads that table and the day programs again before it frees the lock. The controller holds
// a week naming day program 9 of one; after the first read of the week, the simulator changes it:
// not at all (the controller's values: they stay, and a warning names the table), to a week the
// reader takes (a disturbed first read: the second one is taken), or to another week it rejects
// (a disturbed transfer: the read fails and the record keeps what it held).
TEST_F(Uebertragung, ATableTheReaderRejectsIsReadAgain) {
    // The check the program installs: here only the week's references to the day programs.
    TabellenpruefungHookSetzen([](const TKonfiguration& k) {
        std::vector<int> t;
        for (int d = 0; d < 7; ++d)
            if (k.Wochenprogramme.nr(1).Tagesprogramme[d] > k.Tagesprogramme.anzahl()) t.push_back(TabelleWochenprogramm);
        return t.empty() ? t : std::vector<int>{TabelleWochenprogramm};
    });
    // The weeks as the controller holds them: written one after the other, the rejected one last, so
    // that the controller's memory holds it. The week's writes are those that differ between them.
    krbsw_test::TempDir ablage;
    const std::string dump = ablage.file("sim.dump");
    Starten("2.18", {"--dump", dump});
    std::vector<std::vector<SimConnection::Request>> schreiben;
    for (const uint16_t montag : {1, 8, 9}) {
        TKonfiguration k{};
        Beispiel(k);
        k.Wochenprogramme.nr(1).Tagesprogramme[1] = montag;
        const size_t vorher = verbindung->Requests().size();
        ASSERT_TRUE(KonfigurationSchreiben(k).Uebernommen());
        const auto alle = verbindung->Requests();
        schreiben.emplace_back();
        for (size_t i = vorher; i < alle.size(); ++i)
            if (!alle[i].read) schreiben.back().push_back(alle[i]);
    }
    ASSERT_EQ(schreiben[0].size(), schreiben[2].size());
    const auto aenderung = [&](size_t woche) {
        std::vector<std::string> args;
        for (size_t i = 0; i < schreiben[2].size(); ++i) {
            if (schreiben[woche][i].data == schreiben[2][i].data) continue;
            std::string hex;
            for (uint8_t b : schreiben[woche][i].data) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
            args.insert(args.end(), {"--poke-after-read", "2:" + std::to_string(schreiben[woche][i].swNr) + ":" +
                                                              std::to_string(schreiben[woche][i].offset) + ":" + hex});
        }
        return args;
    };
    ASSERT_FALSE(aenderung(0).empty());
    verbindung->sim->stop();
    struct Fall {
        const char* was;
        std::vector<std::string> args;
        bool ergebnis;
        uint16_t montag;  // the record's Monday afterwards
        const char* zeile;  // the log line that tells it
    } faelle[] = {
        {"the controller's values", {}, true, 9,
         "Warnung! Die Tabelle \"Wochenprogramm\" wurde zweimal gleich aus dem KRB gelesen: Der KRB enth\xE4"
         "lt Werte, die beim Lesen der Konfigurationsdatei abgelehnt werden!"},
        {"a disturbed first read", aenderung(0), true, 1,
         "Die Tabelle \"Wochenprogramm\" wurde beim ersten Lesen gest\xF6" "rt \xFC" "bertragen und nochmal gelesen."},
        {"a disturbed transfer", aenderung(1), false, 5,
         "Die Tabelle \"Wochenprogramm\" wurde zweimal verschieden aus dem KRB gelesen: Die \xDC" "bertragung ist "
         "gest\xF6" "rt!"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        std::vector<std::string> args{"--load", dump};
        args.insert(args.end(), f.args.begin(), f.args.end());
        Starten("2.18", args);
        logzeilen.clear();
        TKonfiguration k{};
        k.Wochenprogramme.nr(1).Tagesprogramme[1] = 5;
        const TUebertragungsbefund b = KonfigurationLesen(k);
        EXPECT_EQ(b.Uebernommen(), f.ergebnis);
        EXPECT_EQ(b.Status, f.ergebnis ? 0 : StatusTabelleGestoert);
        EXPECT_EQ(b.StoerteTabelle, f.ergebnis ? -1 : TabelleWochenprogramm);
        // What the window's log then holds.
        for (const std::string& z : UebertragungsausgangMelden(b, TMeldeumfeld{}).Logzeilen) logzeilen.push_back(z);
        EXPECT_EQ(k.Wochenprogramme.nr(1).Tagesprogramme[1], f.montag);
        EXPECT_NE(std::find(logzeilen.begin(), logzeilen.end(), f.zeile), logzeilen.end())
            << ::testing::PrintToString(logzeilen);
        // The lock is freed in every case.
        uint16_t sperre = 1;
        ASSERT_EQ(SperreLesen(sperre), 0);
        EXPECT_EQ(sperre, 0);
    }
    TabellenpruefungHookSetzen({});
}

}  // namespace
