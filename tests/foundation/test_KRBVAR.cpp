#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "swtools10_Ergebnis.h"
#include "test_support.h"

namespace {

std::string inhalt(const std::string& pfad) {
    const auto bytes = krbsw_test::readFile(pfad);
    return {bytes.begin(), bytes.end()};
}

class Programmdaten : public ::testing::Test {
protected:
    krbsw_test::TempDir dir;
    krbsw_test::ScopedEnv home{"KRBSW_HOME", dir.path().string()};
    void SetUp() override { KommandozeileInitialisieren(); }
};

TEST_F(Programmdaten, CommandLineStateStartsEmpty) {
    Kommandozeilenbetrieb = true;
    KommandozeileSprache = 0;
    KommandozeileDatei = "x";
    KommandozeileInitialisieren();
    EXPECT_FALSE(Kommandozeilenbetrieb);
    EXPECT_EQ(KommandozeileSprache, 2);
    EXPECT_EQ(KommandozeileDatei, "");
    EXPECT_EQ(KommandozeileZeit, 0.0);
    EXPECT_EQ(KommandozeileVerzeichnis, dir.path().string() + "/");
}

TEST_F(Programmdaten, SettingsDefaults) {
    Einstellungen.language = 1;
    Einstellungen.lastconnection = "alt.CON";
    StandardEinstellungenSetzen();
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    EXPECT_TRUE(Einstellungen.hint);
    EXPECT_TRUE(Einstellungen.storewindowpos);
    EXPECT_TRUE(Einstellungen.autostore);
    EXPECT_TRUE(Einstellungen.busscan);
    EXPECT_EQ(Einstellungen.lastconnection, "");
    EXPECT_EQ(Einstellungen.defaultfileformat, ".CSV");
    EXPECT_EQ(Einstellungen.filename, dir.path().string() + "/DEFAULT.CSV");
    EXPECT_EQ(Einstellungen.language, 1);
    // A long default directory keeps the whole name.
    KommandozeileVerzeichnis = "/" + std::string(300, 'v') + "/";
    StandardEinstellungenSetzen();
    EXPECT_EQ(Einstellungen.filename, KommandozeileVerzeichnis + "DEFAULT.CSV");
}

TEST_F(Programmdaten, StartUpSetsFolderLogAndClearsState) {
    Geraeteinfo.Firmwareversion = "2.14";
    Geraeteinfo.Stationsname = "Halle";
    GeraetOnline = GruppeGeaendert = MonitorAktiv = true;
    Uebertragungsmodus = 2;
    Konfiguration.Kanaele.Anzahl.set(5);
    KrbvarInitialisieren();
    EXPECT_EQ(Programmverzeichnis, dir.path().string() + "/");
    EXPECT_EQ(Logdateiname, dir.file("krbsw.LOG"));
    EXPECT_EQ(Geraeteinfo.Firmwareversion, "");
    EXPECT_EQ(Geraeteinfo.Stationsname, "Halle");
    EXPECT_FALSE(GeraetOnline || GruppeGeaendert || MonitorAktiv);
    EXPECT_EQ(Uebertragungsmodus, 0);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 0u);
}

TEST_F(Programmdaten, ResultFileLinesByteForByte) {
    TRESULT e;
    e.Start = 45000.5;                         // 15.03.2023 12:00:00
    e.Ende = 45000.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    e.Ergebniscode = -3;
    e.Zweitcode = 3;
    e.Logdatei = "/opt/krbsw/krbsw.LOG";
    e.Meldung = "FEHLER: eins\n\rzwei\ndrei\rvier\r\nf\xFC" "nf";
    e.ProzessId = 4711;
    const std::vector<std::string> extra{"OK: Zusatz", ""};
    ASSERT_TRUE(ErgebnisdateiSchreiben(dir.file("r.ERG"), e, &extra));
    EXPECT_EQ(inhalt(dir.file("r.ERG")),
              "\r\n15.03.2023 12:00:00\r\n15.03.2023 13:05:09\r\n-3\r\n3\r\n/opt/krbsw/krbsw.LOG\r\n"
              "FEHLER: eins:CRLF:zwei:CRLF:drei:CRLF:vier:CRLF:f\xFC" "nf\r\n4711\r\nOK: Zusatz\r\n\r\n");
}

// Failures of a run: the first one keeps its code, the message names each failed step in order;
// a warning or success noted before gives way to the first failure.
TEST_F(Programmdaten, FailuresKeepTheFirstCodeAndNameEveryStep) {
    TRESULT e;
    e.Ergebniscode = 1;
    e.Meldung = "OK: geschrieben";
    EXPECT_TRUE(ErgebnisFehler(e, -1, "FEHLER: Lesen"));
    EXPECT_FALSE(ErgebnisFehler(e, -1007, "FEHLER: Uhr"));
    EXPECT_FALSE(ErgebnisFehler(e, -3, "FEHLER: Verbindung"));
    EXPECT_FALSE(ErgebnisFehler(e, -3, "FEHLER: Verbindung"));  // a failure named already
    EXPECT_EQ(e.Ergebniscode, -1);
    EXPECT_EQ(e.Meldung, "FEHLER: Lesen\r\nFEHLER: Uhr\r\nFEHLER: Verbindung");
    ASSERT_TRUE(ErgebnisdateiSchreiben(dir.file("f.ERG"), e));
    EXPECT_NE(inhalt(dir.file("f.ERG")).find("\r\n-1\r\n0\r\n"), std::string::npos);
    EXPECT_NE(inhalt(dir.file("f.ERG")).find("\r\nFEHLER: Lesen:CRLF:FEHLER: Uhr:CRLF:FEHLER: Verbindung\r\n"),
              std::string::npos);
}

// What line 7 of the result file holds after the steps of a run: the last "OK: " line; a warning,
// which no later "OK: " line replaces; after a failure the "OK: " lines of the jobs done before it,
// every warning and every failure once, in their order, and nothing that succeeds later.
TEST_F(Programmdaten, TheMessageOfARunTellsWhatWasDoneWhatWarnedAndWhatFailed) {
    enum Art { Ok, Warnung, Fehler };
    struct Schritt {
        Art art;
        int32_t code;
        std::string text;
    };
    struct Fall {
        const char* name;
        std::vector<Schritt> schritte;
        int32_t code;
        std::string meldung;
    };
    const Fall faelle[] = {
        {"clock alone", {{Ok, 0, "OK: Uhr"}}, 0, "OK: Uhr"},
        {"write, read and clock", {{Ok, 1, "OK: geschrieben"}, {Ok, 0, "OK: gelesen"}, {Ok, 0, "OK: Uhr"}}, 1, "OK: Uhr"},
        {"a warning of the write, then the clock",
         {{Ok, 1, "OK: geschrieben"}, {Warnung, 0, "Zeitmaster?"}, {Ok, 0, "OK: Uhr"}},
         1,
         "Zeitmaster?"},
        {"a warning before the write",
         {{Warnung, 0, "Name gek\xFCrzt"}, {Ok, 1, "OK: geschrieben"}, {Ok, 0, "OK: Uhr"}},
         1,
         "Name gek\xFCrzt"},
        {"a warning of the command line", {{Warnung, 1, "Namen"}, {Ok, 0, "OK: gelesen"}, {Ok, 0, "OK: Uhr"}}, 1, "Namen"},
        {"a later warning replaces an earlier one", {{Warnung, 0, "eins"}, {Warnung, 0, "zwei"}}, 1, "zwei"},
        {"written, then a later step of the write failed",
         {{Ok, 1, "OK: geschrieben"}, {Warnung, 0, "Zeitmaster?"}, {Fehler, -3, "FEHLER: unterbrochen"}},
         -3,
         "OK: geschrieben\r\nZeitmaster?\r\nFEHLER: unterbrochen"},
        {"a warning of the write, then a clock that could not be set",
         {{Ok, 1, "OK: geschrieben"}, {Warnung, 0, "KRP 5?"}, {Warnung, 0, "Zeitmaster?"}, {Fehler, -1007, "FEHLER: Uhr"}},
         -1007,
         "OK: geschrieben\r\nKRP 5?\r\nZeitmaster?\r\nFEHLER: Uhr"},
        {"a failure, then successes and a warning",
         {{Fehler, -1, "FEHLER: Lesen"}, {Ok, 0, "OK: Uhr"}, {Warnung, 0, "Zeitmaster?"}},
         -1,
         "FEHLER: Lesen\r\nZeitmaster?"},
        {"jobs done, then several failures",
         {{Ok, 1, "OK: geschrieben"}, {Ok, 0, "OK: gelesen"}, {Fehler, -1007, "FEHLER: Uhr"},
          {Fehler, -3, "FEHLER: Verbindung"}, {Fehler, -3, "FEHLER: Uhr"}, {Ok, 0, "OK: sp\xE4ter"}},
         -1007,
         "OK: geschrieben\r\nOK: gelesen\r\nFEHLER: Uhr\r\nFEHLER: Verbindung"},
        {"a failure at the start", {{Fehler, -1005, "FEHLER: Datei"}, {Fehler, -3, "FEHLER: Verbindung"}},
         -1005,
         "FEHLER: Datei\r\nFEHLER: Verbindung"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TRESULT e;
        for (const Schritt& s : f.schritte) {
            switch (s.art) {
                case Ok: ErgebnisOk(e, s.text, s.code); break;
                case Warnung: ErgebnisWarnung(e, s.text); break;
                case Fehler: ErgebnisFehler(e, s.code, s.text); break;
            }
        }
        EXPECT_EQ(e.Ergebniscode, f.code);
        EXPECT_EQ(e.Meldung, f.meldung);
    }
}

// A fault's handling takes the record as it stands: the fault's code ends the run, and what the run
// did and what failed before stays in the message; the record of the run itself is not changed.
TEST_F(Programmdaten, AFaultIsOneMoreFailureOfTheRun) {
    TRESULT e;
    ErgebnisBeginnen(e, 45000.5);
    ErgebnisOk(e, "OK: geschrieben", 1);
    const TRESULT nachher = ErgebnisNachFehler(e, -99, "FEHLER: SIGSEGV");
    EXPECT_EQ(nachher.Ergebniscode, -99);
    EXPECT_EQ(nachher.Meldung, "OK: geschrieben\r\nFEHLER: SIGSEGV");
    EXPECT_EQ(nachher.Start, 45000.5);
    EXPECT_EQ(e.Ergebniscode, 1);
    EXPECT_EQ(e.Meldung, "OK: geschrieben");
    // After a failure too the fault's code is the run's code, and what failed before stays.
    ErgebnisFehler(e, -3, "FEHLER: Verbindung");
    const TRESULT danach = ErgebnisNachFehler(e, -99, "FEHLER: SIGABRT");
    EXPECT_EQ(danach.Ergebniscode, -99);
    EXPECT_EQ(danach.Meldung, "OK: geschrieben\r\nFEHLER: Verbindung\r\nFEHLER: SIGABRT");
}

TEST_F(Programmdaten, ResultFileDefaultsToProgramPathAndOwnProcess) {
    TRESULT e;
    e.Text = "x";
    ASSERT_TRUE(ErgebnisdateiSchreiben("", e));
    EXPECT_EQ(inhalt(dir.file("krbsw.ERG")), "x\r\n30.12.1899 00:00:00\r\n30.12.1899 00:00:00\r\n0\r\n0\r\n\r\n\r\n" +
                                                 std::to_string(::getpid()) + "\r\n");
    // Emptied in place: the file stays, without the old result.
    EXPECT_TRUE(ErgebnisdateiLeeren());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("krbsw.ERG")));
    EXPECT_EQ(inhalt(dir.file("krbsw.ERG")), "");
    std::filesystem::remove(dir.file("krbsw.ERG"));
    EXPECT_TRUE(ErgebnisdateiLeeren());
    EXPECT_FALSE(std::filesystem::exists(dir.file("krbsw.ERG")));
}

// At a run's start the result of the run before goes: a link stays a link, and the file it points to
// (where a script reads the result) is emptied, not left with the old result; a link that points
// nowhere stays so. The result written at the end goes through the link.
TEST_F(Programmdaten, ResultFileOfTheRunBeforeIsClearedThroughItsLink) {
    TRESULT e;
    e.Ergebniscode = -3;
    const std::string erg = dir.file("krbsw.ERG"), ziel = dir.file("ueberwachung/station.ERG");
    std::filesystem::create_directory(dir.file("ueberwachung"));
    krbsw_test::writeFile(ziel, std::string("\r\n\r\n\r\n0\r\n0\r\n\r\nOK: alt\r\n1\r\n"));
    std::filesystem::create_symlink(ziel, erg);
    EXPECT_TRUE(ErgebnisdateiLeeren());
    EXPECT_TRUE(std::filesystem::is_symlink(erg));
    EXPECT_EQ(inhalt(ziel), "");
    ASSERT_TRUE(ErgebnisdateiSchreiben("", e));
    EXPECT_TRUE(std::filesystem::is_symlink(erg));
    EXPECT_NE(inhalt(ziel).find("\r\n-3\r\n"), std::string::npos) << inhalt(ziel);

    std::filesystem::remove(ziel);
    EXPECT_TRUE(ErgebnisdateiLeeren());
    EXPECT_TRUE(std::filesystem::is_symlink(erg));
    EXPECT_FALSE(std::filesystem::exists(ziel));
}

TEST_F(Programmdaten, FailedResultFileIsReportedAndLeavesNothingPartial) {
    TRESULT e;
    int fehler = 0;
    EXPECT_FALSE(ErgebnisdateiSchreiben(dir.file("missing/r.ERG"), e, nullptr, &fehler));
    EXPECT_EQ(fehler, ENOENT);
    std::filesystem::create_directory(dir.file("d.ERG"));
    EXPECT_FALSE(ErgebnisdateiSchreiben(dir.file("d.ERG"), e, nullptr, &fehler));
    EXPECT_EQ(fehler, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("d.ERG")));
}

}  // namespace
