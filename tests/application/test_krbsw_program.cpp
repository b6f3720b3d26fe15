// The program krbsw as a process: exit status and result file of runs that end at start-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "batch_process.h"
#include "controller_lock.h"
#include "krbsim_process.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The program of the build started with these arguments, standard output and error inherited.
std::unique_ptr<krbsw_test::ChildProcess> Starten(const std::vector<std::string>& argumente) {
    krbsw_test::ChildSettings einstellungen;
    einstellungen.arguments = argumente;
    return std::make_unique<krbsw_test::ChildProcess>((krbsw_test::buildBinFolder() / "krbsw").string(), einstellungen);
}

// The exit status (minus the signal that ended it); -1 also when it did not end.
int Warten(krbsw_test::ChildProcess& kind) { return kind.wait(std::chrono::minutes(5)).value_or(-1); }

std::string Ergebnisdatei() {
    const auto b = krbsw_test::readFile((krbsw_test::programFolder() / "krbsw.ERG").string());
    return std::string(b.begin(), b.end());
}

TEST(Programm, BatchJobWithoutConnectionIsAFailedStart) {
    const std::string datei = (krbsw_test::programFolder() / "Plan.KRB").string();
    krbsw_test::writeFile(datei, std::string("x"));
    const auto kind = Starten({"/load:file=" + datei + ",serno=1234,writekrb=yes"});
    ASSERT_TRUE(kind->started()) << kind->startError();
    EXPECT_EQ(Warten(*kind), 1);
    const std::string erg = Ergebnisdatei();
    EXPECT_NE(erg.find("\r\n-1001\r\n"), std::string::npos) << erg;
    EXPECT_NE(erg.find("FATALER FEHLER! Die Verbindung \"\" ist nicht definiert!"), std::string::npos);
}

TEST(Programm, FaultDuringABatchRunLeavesANegativeResult) {
    const fs::path log = krbsw_test::programFolder() / "krbsw.LOG";
    fs::remove(log);
    const auto kind = Starten({"/SETTIME:NOW"});
    ASSERT_TRUE(kind->started()) << kind->startError();
    // The failed start logs that it ends and waits a few seconds: time to hit it with a fault. (A
    // fault before the command line is read would meet a run with windows, whose report waits for
    // a person.)
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        std::error_code ec;
        const bool dort = fs::exists(log, ec);
        const auto b = dort ? krbsw_test::readFile(log.string()) : std::vector<uint8_t>{};
        const std::string text(b.begin(), b.end());
        if (text.find("KRB-SW wird beendet!") != std::string::npos || text.find("KRB-SW is closing!") != std::string::npos)
            break;
        if (std::chrono::steady_clock::now() > frist) {
            kind->stop(SIGKILL);
            FAIL() << "the failed start did not log its end: " << text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    batch_process::FehlerSenden(kind->pid());
    EXPECT_EQ(Warten(*kind), 1);
    const std::string erg = Ergebnisdatei();
    EXPECT_NE(erg.find("\r\n-99\r\n"), std::string::npos) << erg;
}

// A failed batch start speaks the language its command line asks for, wherever the section stands,
// in every line it writes, also under cron's C locale; the program's INI file keeps that language.
// Without the section the C locale chooses no language: the program's own, German.
TEST(Programm, AFailedStartSpeaksOneLanguage) {
    struct Fall {
        std::vector<std::string> argumente;
        std::string sprache;  // the INI file's language afterwards
        std::vector<std::string> zeilen;  // the log's lines
    };
    const std::string deutsch = "FATALER FEHLER! Die Verbindung \"Keine.CON\" ist nicht definiert!";
    const std::vector<Fall> faelle = {
        {{"/CONNECTION:NAME=Keine", "/SETTIME:NOW", "/LANGUAGE:GERMAN"}, "DEU", {deutsch, "KRB-SW wird beendet!"}},
        {{"/CONNECTION:NAME=Keine", "/SETTIME:NOW", "/LANGUAGE:ENGLISH"},
         "ENG",
         {"FATAL ERROR! The connection \"Keine.CON\" is not defined!", "KRB-SW is closing!"}},
        {{"/CONNECTION:NAME=Keine", "/SETTIME:NOW"}, "DEU", {deutsch, "KRB-SW wird beendet!"}},
    };
    krbsw_test::TempDir ordner;
    std::vector<std::string> ordnerListe;
    std::vector<std::unique_ptr<batch_process::Prozess>> laeufe;
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const std::string o = batch_process::Programmordner(ordner.path() / std::to_string(i));
        krbsw_test::writeFile(o + "/krbsw.INI", std::string("[krbsw]\r\nLANGUAGE=DEU\r\n"));
        ordnerListe.push_back(o);
        laeufe.push_back(std::make_unique<batch_process::Prozess>(
            (krbsw_test::buildBinFolder() / "krbsw").string(), faelle[i].argumente, ordner.path() / (std::to_string(i) + ".out"),
            std::vector<std::string>{"KRBSW_HOME=" + o, "LANG=C.UTF-8", "LC_ALL=", "LC_MESSAGES="}));
    }
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(f.argumente.back());
        EXPECT_EQ(laeufe[i]->Ende(), 1) << laeufe[i]->Ausgabe();
        std::vector<std::string> zeilen;
        for (const std::string& z : batch_process::Zeilen(batch_process::Lesen(ordnerListe[i] + "/krbsw.LOG")))
            if (!z.empty()) zeilen.push_back(z);
        EXPECT_EQ(zeilen, f.zeilen);
        const auto erg = batch_process::Zeilen(batch_process::Lesen(ordnerListe[i] + "/krbsw.ERG"));
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "-1001");
        EXPECT_EQ(erg[6], f.zeilen[0]);
        EXPECT_NE(batch_process::Lesen(ordnerListe[i] + "/krbsw.INI").find("LANGUAGE=" + f.sprache + "\r\n"),
                  std::string::npos);
    }
}

// A run in surroundings of its own: the environment without the display variables (and the
// platform, unless given), standard output and error read, the exit status.
struct Lauf {
    int status = -1;
    std::string aus, fehler;
};

Lauf OhneAnzeige(const std::vector<std::string>& argumente,
                 const std::vector<std::pair<std::string, std::string>>& zusatz = {}) {
    const krbsw_test::ChildSettings einstellungen{
        argumente, zusatz, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"},
        krbsw_test::ToPipe(), krbsw_test::ToPipe()};
    const krbsw_test::ChildRun r = krbsw_test::RunToEndWith((krbsw_test::buildBinFolder() / "krbsw").string(),
                                                            einstellungen, std::chrono::minutes(5));
    return {r.status, r.out, r.err};
}

TEST(Programm, RunsWithoutADisplay) {
    struct Fall {
        std::vector<std::string> argumente;
        int status;
        const char* ausBeginnt;  // the start of standard output
        const char* fehler;      // a piece of standard error; empty: nothing at all
    };
    const Fall faelle[] = {
        {{}, 2, "", "krbsw: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {{"/LANGUAGE:ENGLISH", "/DEFAULT:DIRECTORY=/tmp"}, 2, "", "Batch runs (a write or a clock job"},
        {{"--help"}, 0, "Usage: krbsw [SECTION ...]", ""},
        {{"/SETTIME:NOW", "-h"}, 0, "Usage: krbsw [SECTION ...]", ""},
        {{"-x"}, 2, "", "krbsw: unknown option \"-x\"; krbsw --help lists the command line."},
        {{"/LANGUAGE:ENGLISH", "--verbose"}, 2, "", "unknown option \"--verbose\""},
        // Qt takes its own options; what is left decides.
        {{"-style", "fusion"}, 2, "", "krbsw: no display"},
        // A batch run needs no display: this one fails at its start, with nothing on standard error.
        {{"/SETTIME:NOW"}, 1, "", ""},
    };
    const char* registry = std::getenv("KRBSW_REGISTRY");
    ASSERT_NE(registry, nullptr);
    fs::remove(registry);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.argumente.empty() ? std::string("(none)") : f.argumente.front());
        const Lauf l = OhneAnzeige(f.argumente);
        EXPECT_EQ(l.status, f.status);
        EXPECT_EQ(l.aus.rfind(f.ausBeginnt, 0), 0u) << l.aus;
        if (*f.ausBeginnt == 0) {
            EXPECT_EQ(l.aus, "");
        }
        if (*f.fehler == 0)
            EXPECT_EQ(l.fehler, "");
        else
            EXPECT_NE(l.fehler.find(f.fehler), std::string::npos) << l.fehler;
        // One line, the program's own.
        if (*f.fehler) {
            EXPECT_EQ(std::count(l.fehler.begin(), l.fehler.end(), '\n'), 1) << l.fehler;
        }
    }
    // The failed batch start stood nowhere and stored no window position.
    const auto b = krbsw_test::readFile(registry);
    EXPECT_EQ(std::string(b.begin(), b.end()).find("Form1"), std::string::npos);
}

// A mistyped section (/SETIME:NOW) is passed over as before, but named on standard error, so that the
// one who runs it learns why the run then ends as it does (here: no display, no batch job).
TEST(Programm, ASectionOfNoKnownKindIsNamedOnStandardError) {
    const Lauf l = OhneAnzeige({"/SETIME:NOW", "/xyz:1"});
    EXPECT_EQ(l.status, 2);
    EXPECT_NE(l.fehler.find("krbsw: the section \"/SETIME:NOW\" is of no kind the command line knows"), std::string::npos)
        << l.fehler;
    EXPECT_NE(l.fehler.find("the section \"/xyz:1\""), std::string::npos) << l.fehler;
    EXPECT_NE(l.fehler.find("krbsw: no display"), std::string::npos) << l.fehler;
}

// A batch run under limits of the system it cannot work within: 20 files open at once (and, where the
// program is not built with a sanitizer, which cannot start at all then, 400000 kB of memory). It
// ends at once with a result line naming the limit and status 1, instead of dying or hanging without
// a result.
TEST(Programm, ARunUnderTooSmallLimitsEndsWithALineNamingTheLimit) {
    struct Fall {
        std::string grenze;
        const char* zeile;
    };
    std::vector<Fall> faelle{{"--nofile=20", "FEHLER: Das Programm darf nur 20 Dateien zugleich offen halten (ulimit -n 20)"}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    faelle.push_back({"--as=409600000", "FEHLER: Das Programm darf nur 400000 kB Speicher belegen (ulimit -v 400000)"});
#endif
    krbsw_test::TempDir dir;
    const std::string ordner = batch_process::Programmordner(dir.path() / "programm");
    krbsw_test::writeFile(ordner + "/SIM.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                               "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=9\r\n");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.grenze);
        krbsw_test::ChildSettings e;
        e.arguments = {f.grenze, "--", (krbsw_test::buildBinFolder() / "krbsw").string(),
                       "/CONNECTION:NAME=" + ordner + "/SIM.CON,BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"};
        e.variables = {{"KRBSW_HOME", ordner}};
        e.removed = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        e.out = krbsw_test::ToPipe();
        e.err = krbsw_test::ToPipe();
        const auto start = std::chrono::steady_clock::now();
        const krbsw_test::ChildRun r = krbsw_test::RunToEndWith("prlimit", e, std::chrono::seconds(60));
        ASSERT_TRUE(r.started);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(r.status, 1) << r.err;
        const auto zeilen = batch_process::Zeilen(batch_process::Lesen(fs::path(ordner) / "krbsw.ERG"));
        ASSERT_GE(zeilen.size(), 7u) << r.err;
        EXPECT_EQ(zeilen[3], "-98");
        EXPECT_EQ(zeilen[6].rfind(f.zeile, 0), 0u) << zeilen[6];
    }
}

// A run that writes no result (the summary, a mistyped option, with a display or without) leaves the
// result file of the run before as it was, its content and its time: an operator who asks for the
// summary erases nothing the night's run left for the monitoring. Qt's own options still pass, and a
// run that may write a result empties the file at once.
TEST(Programm, ARunThatWritesNoResultLeavesTheResultFile) {
    const fs::path erg = krbsw_test::programFolder() / "krbsw.ERG";
    const std::string alt = "Ergebnis der Nacht\r\n";
    struct Fall {
        std::vector<std::string> argumente;
        std::vector<std::pair<std::string, std::string>> umgebung;
        int status;
    };
    const std::vector<std::pair<std::string, std::string>> anzeige{{"DISPLAY", ":99"}};
    const Fall faelle[] = {
        {{"--help"}, {}, 0},
        {{"/SETTIME:NOW", "-h"}, {}, 0},
        {{"--nonsense"}, {}, 2},
        {{"/SETTIME:NOW", "-x"}, anzeige, 2},
        {{"-style", "fusion", "--verbose"}, {}, 2},
        {{"--style=fusion", "/CONNECTION:NAME=FEHLT", "-q"}, anzeige, 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.argumente.front() + " " + f.argumente.back());
        krbsw_test::writeFile(erg.string(), alt);
        const auto zeit = fs::last_write_time(erg) - std::chrono::hours(1);
        fs::last_write_time(erg, zeit);
        const Lauf l = OhneAnzeige(f.argumente, f.umgebung);
        EXPECT_EQ(l.status, f.status) << l.fehler;
        EXPECT_EQ(batch_process::Lesen(erg), alt);
        EXPECT_EQ(fs::last_write_time(erg), zeit);
    }
    // A batch run with one of Qt's options empties it at its start and writes its own result.
    krbsw_test::writeFile(erg.string(), alt);
    const Lauf l = OhneAnzeige({"-style", "fusion", "/SETTIME:NOW"});
    EXPECT_EQ(l.status, 1) << l.fehler;
    const auto zeilen = batch_process::Zeilen(batch_process::Lesen(erg));
    ASSERT_EQ(zeilen.size(), 8u);
    EXPECT_EQ(zeilen[3], "-1001");
}

// The program folder stands alone: every program and library in it finds the project's libraries
// through its own folder ($ORIGIN) only, never through the build tree. A copy of the program without
// its library does not run with the build tree's library: the loader says which one is missing.
TEST(Programm, TheProgramFolderFindsItsLibrariesInItselfOnly) {
    const fs::path bin = krbsw_test::buildBinFolder();
    std::size_t elf = 0;
    for (const auto& e : fs::directory_iterator(bin)) {
        if (!e.is_regular_file()) continue;
        const auto kopf = krbsw_test::readFile(e.path().string());
        if (kopf.size() < 4 || std::string(kopf.begin(), kopf.begin() + 4) != "\x7f" "ELF") continue;
        ++elf;
        SCOPED_TRACE(e.path().filename().string());
        const krbsw_test::ChildSettings lesen{{"-d", e.path().string()}, {}, {}, krbsw_test::ToPipe(), krbsw_test::ToPipe()};
        const krbsw_test::ChildRun r = krbsw_test::RunToEndWith("/usr/bin/readelf", lesen, std::chrono::seconds(60));
        ASSERT_EQ(r.status, 0) << r.err;
        // Lines such as " 0x1d (RUNPATH)  Library runpath: [$ORIGIN]".
        std::istringstream zeilen(r.out);
        for (std::string z; std::getline(zeilen, z);) {
            if (z.find("(RUNPATH)") == std::string::npos && z.find("(RPATH)") == std::string::npos) continue;
            const std::size_t a = z.find('['), ende = z.rfind(']');
            ASSERT_TRUE(a != std::string::npos && ende > a) << z;
            EXPECT_EQ(z.substr(a + 1, ende - a - 1), "$ORIGIN") << z;
        }
    }
    EXPECT_GE(elf, 3u);  // krbsw, krbsim and libKRBDISK4.so at least

    krbsw_test::TempDir dir;
    fs::copy_file(bin / "krbsw", dir.path() / "krbsw");
    const krbsw_test::ChildSettings start{{"--help"}, {}, {}, krbsw_test::ToPipe(), krbsw_test::ToPipe()};
    const krbsw_test::ChildRun r = krbsw_test::RunToEndWith((dir.path() / "krbsw").string(), start, std::chrono::seconds(60));
    EXPECT_EQ(r.status, 127) << r.out;
    EXPECT_NE(r.err.find("libKRBDISK4.so: cannot open shared object file"), std::string::npos) << r.err;
}

// A whole CSV configuration of 20 groups and switching operations, 5 day programs, the week and an
// exception day, in the form the program writes.
std::string CsvKonfiguration() {
    std::string ganz = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n\r\n"
                       "[GRUPPENPARAMETER]\r\n";
    for (int g = 1; g <= 20; ++g) ganz += " " + std::to_string(g) + " ; Gruppe " + std::to_string(g) + " ;\r\n";
    ganz += "\r\n[SCHALTVORGANGSPARAMETER]\r\n";
    for (int s = 1; s <= 20; ++s)
        ganz += " " + std::to_string(s) + " ; Vorgang " + std::to_string(s) + " ; " + std::to_string(s) + ":30:00 ; 255 ;\r\n ; " +
                std::to_string(s) + " ;\r\n";
    ganz += "\r\n[TAGESPROGRAMME]\r\n";
    for (int t = 1; t <= 5; ++t) {
        ganz += " " + std::to_string(t) + " ; Tag " + std::to_string(t) + " ;\r\n";
        for (int s = 1; s <= 4; ++s) ganz += " ; " + std::to_string(4 * (t - 1) + s) + " ;\r\n";
    }
    ganz += "\r\n[WOCHENPROGRAMME]\r\n";
    for (int d = 1; d <= 7; ++d) ganz += " " + std::to_string(d) + " ; " + std::to_string(d <= 5 ? d : 0) + " ;\r\n";
    ganz += "\r\n[AUSNAMETAGE]\r\n 1 ; Weihnachten ; 24.12.2024 ; 26.12.2024 ; 1 ;\r\n";
    return ganz;
}

// A CSV configuration file cut short (at a line end or inside a line, at 10, 33, 50 and 90 % of its
// length) or without a section is never written into the controller: the batch run is refused with
// -1005 before it connects, the result names what the file lacks, and the controller receives no
// request. The whole file, the same way, is written.
TEST(Programm, ACsvFileCutShortIsNeverWrittenIntoTheController) {
    const std::string ganz = CsvKonfiguration();

    struct Fall {
        std::string name;
        std::string text;
        std::string fehlend;  // empty: the whole file
    };
    std::vector<Fall> faelle;
    const auto fehlend = [](const std::string& teil) {
        std::string liste;
        for (const char* abschnitt : {"[KANALDEFINITION]", "[GRUPPENPARAMETER]", "[SCHALTVORGANGSPARAMETER]",
                                      "[TAGESPROGRAMME]", "[WOCHENPROGRAMME]", "[AUSNAMETAGE]"})
            if (teil.find(abschnitt) == std::string::npos) liste += (liste.empty() ? "" : ", ") + std::string(abschnitt);
        if (!teil.empty() && teil.back() != '\n') liste += (liste.empty() ? "" : ", ") + std::string("das Zeilenende der letzten Zeile");
        return liste;
    };
    for (const int prozent : {10, 33, 50, 90}) {
        const std::size_t schnitt = ganz.size() * static_cast<std::size_t>(prozent) / 100;
        const std::size_t zeilenEnde = ganz.rfind('\n', schnitt - 1) + 1;
        for (const std::size_t laenge : {schnitt, zeilenEnde}) {
            const std::string teil = ganz.substr(0, laenge);
            faelle.push_back({std::to_string(prozent) + (laenge == zeilenEnde ? "% line end" : "% in a line"), teil,
                              fehlend(teil)});
        }
    }
    faelle.push_back({"no week programs",
                      ganz.substr(0, ganz.find("[WOCHENPROGRAMME]")) + ganz.substr(ganz.find("[AUSNAMETAGE]")),
                      "[WOCHENPROGRAMME]"});
    faelle.push_back({"whole", ganz, ""});

    // Each run with its own simulator and program folder, all at once.
    krbsw_test::TempDir dir;
    struct Lauf {
        std::string ordner, datei, simLog;
        std::unique_ptr<krbsw_test::KrbsimProcess> sim;
        std::unique_ptr<batch_process::Prozess> krbsw;
    };
    std::vector<Lauf> laeufe(faelle.size());
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        ASSERT_FALSE(f.name != "whole" && f.fehlend.empty()) << f.name << ": the cut must leave something out";
        Lauf& l = laeufe[i];
        l.ordner = batch_process::Programmordner(dir.path() / ("program" + std::to_string(i)));
        l.datei = l.ordner + "/Plan.CSV";
        l.simLog = dir.file("sim" + std::to_string(i) + ".log");
        l.sim = std::make_unique<krbsw_test::KrbsimProcess>(
            std::vector<std::string>{"--framing", "gateway", "--tcp", "0", "--access-code", "3456", "--log", l.simLog});
        ASSERT_TRUE(l.sim->ready()) << l.sim->readyLine();
        const std::string con = l.ordner + "/SIM.CON";
        krbsw_test::writeFile(con, "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                   "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(l.sim->port()) +
                                       "\r\nReadWriteTimeout=1000\r\n");
        krbsw_test::writeFile(l.datei, f.text);
        l.krbsw = batch_process::Krbsw({"/CONNECTION:NAME=" + con + ",BUSADR=2",
                                        "/LOAD:FILE=" + l.datei + ",SERNO=123456,WRITEKRB=YES", "/LANGUAGE:GERMAN"},
                                       dir.path() / ("krbsw" + std::to_string(i) + ".out"), l.ordner);
    }
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        Lauf& l = laeufe[i];
        SCOPED_TRACE(f.name);
        const int status = l.krbsw->Ende();
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(l.ordner) / "krbsw.ERG"));
        ASSERT_GE(z.size(), 7u) << l.krbsw->Ausgabe();
        l.sim->stop();
        // The simulator logs each request it receives on a line beginning "> ".
        const std::string protokoll = "\n" + batch_process::Lesen(l.simLog);
        std::size_t anfragen = 0;
        for (std::size_t at = protokoll.find("\n> "); at != std::string::npos; at = protokoll.find("\n> ", at + 1))
            ++anfragen;
        if (f.fehlend.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(z[3], "1") << z[6];
            EXPECT_GT(anfragen, 0u);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(z[3], "-1005");
        // A cut inside a line may also leave that line rejected, which the message names first.
        const std::string anfang = "FEHLER: Die Konfigurationsdatei \"" + l.datei + "\" wurde nicht vollst\xE4ndig geladen (";
        const std::string ende = "fehlend: " + f.fehlend + ")! Sie wird nicht in den KRB geschrieben!";
        EXPECT_EQ(z[6].rfind(anfang, 0), 0u) << z[6];
        EXPECT_TRUE(z[6].size() >= ende.size() && z[6].compare(z[6].size() - ende.size(), ende.size(), ende) == 0)
            << z[6];
        EXPECT_EQ(anfragen, 0u);
    }
}

// ---------------------------------------------------------------------------------------------------
// Line 7 of the result file: batch runs of the program, each in its own program folder against its
// own simulator.

// A configuration file with one channel of the KRP at bus address 5, which the time-master step of a
// write visits; the other sections are there and empty.
const std::string kKrpDatei = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                              "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n\r\n"
                              "[GRUPPENPARAMETER]\r\n\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n"
                              "[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
const std::string kGeschrieben = "OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC"
                                 "ber Verbindung \"SIM\" wurde erfolgreich ausgef\xFC" "hrt!";
const std::string kZeitmasterWarnung =
    "Es ist nicht sichergestellt, da\xDF bei allen KRPs der Zeitmasterbetrieb aktiviert wurde!:CRLF:"
    "Benutzen Sie die KRP-Konfigurationssoftware ZQL-SW f\xFC" "r die Aktivierung des Zeitmasterbetriebs am KRP!";
const std::string kUhrGesetzt = "OK: Die Uhr des KRB \"KRB-SIM\" wurde von ";

// One batch run: its program folder with SIM.CON for its simulator (on a port of its own), the
// simulator's request log, the run's exit status and result file.
class Stapellauf {
public:
    Stapellauf(const fs::path& basis, const std::string& name, const std::vector<std::string>& simArgs)
        : ordner_(batch_process::Programmordner(basis / name)), ausgabe_(basis / (name + ".out")) {
        std::vector<std::string> args{"--framing", "gateway", "--tcp", "0", "--access-code", "3456", "--log", SimLog()};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim_ = std::make_unique<krbsw_test::KrbsimProcess>(args);
        if (sim_->ready())
            krbsw_test::writeFile(Verbindung(), "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                                "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                                    std::to_string(sim_->port()) + "\r\nReadWriteTimeout=300\r\n");
    }
    bool Bereit() const { return sim_->ready(); }
    uint16_t Port() const { return sim_->port(); }
    std::string Ordner() const { return ordner_; }
    std::string Verbindung() const { return ordner_ + "/SIM.CON"; }
    std::string SimLog() const { return ordner_ + "/sim.log"; }
    // A batch write of the configuration text, with further sections.
    void Schreiben(const std::string& text, const std::vector<std::string>& weitere = {}) {
        std::vector<std::string> args = Schreibauftrag(text);
        args.insert(args.end(), weitere.begin(), weitere.end());
        Starten(args);
    }
    void Starten(const std::vector<std::string>& args) {
        std::vector<std::string> umgebung{"KRBSW_HOME=" + ordner_};
        umgebung.insert(umgebung.end(), umgebung_.begin(), umgebung_.end());
        krbsw_ = std::make_unique<batch_process::Prozess>((krbsw_test::buildBinFolder() / "krbsw").string(), args,
                                                          ausgabe_, umgebung);
    }
    // The runs from now on run as on another machine: their controller locks lie in a folder of
    // their own, so they take no turns with the runs of this one.
    void AufAndererMaschine(const fs::path& sperrordner) {
        fs::create_directories(sperrordner);
        umgebung_ = {"KRBSW_LOCKS=" + sperrordner.string()};
    }
    // The run started by another program that then runs the program of the build with the
    // arguments (setsid: the run leads a process group of its own; timeout).
    void StartenDurch(const std::vector<std::string>& vorsatz, const std::vector<std::string>& args) {
        std::vector<std::string> alle(vorsatz.begin() + 1, vorsatz.end());
        alle.push_back((krbsw_test::buildBinFolder() / "krbsw").string());
        alle.insert(alle.end(), args.begin(), args.end());
        krbsw_ = std::make_unique<batch_process::Prozess>(vorsatz.front(), alle, ausgabe_,
                                                          std::vector<std::string>{"KRBSW_HOME=" + ordner_});
    }
    // The arguments of a batch write of the configuration text (stored as Plan.CSV).
    std::vector<std::string> Schreibauftrag(const std::string& text) {
        krbsw_test::writeFile(ordner_ + "/Plan.CSV", text);
        return {"/CONNECTION:NAME=" + Verbindung() + ",BUSADR=2", "/LOAD:FILE=" + ordner_ + "/Plan.CSV,SERNO=123456,WRITEKRB=YES",
                "/LANGUAGE:GERMAN"};
    }
    // Waits for the end (at most the limit): the exit status; the result file's lines are then in
    // Zeilen(). The simulator ends too, unless it is kept for another run.
    int Ende(std::chrono::milliseconds grenze = std::chrono::seconds(90), bool simBehalten = false) {
        status_ = krbsw_->Ende(grenze);
        zeilen_ = batch_process::Zeilen(batch_process::Lesen(fs::path(ordner_) / "krbsw.ERG"));
        if (!simBehalten) sim_->stop();
        return status_;
    }
    pid_t Pid() const { return krbsw_->pid(); }
    // How many requests the simulator has received so far.
    std::size_t AnfragenBisher() const {
        const std::string text = "\n" + batch_process::Lesen(SimLog());
        std::size_t n = 0;
        for (std::size_t at = text.find("\n> "); at != std::string::npos; at = text.find("\n> ", at + 1)) ++n;
        return n;
    }
    const std::vector<std::string>& Zeilen() const { return zeilen_; }
    // Waits until the run's log holds the text, at most this long.
    bool LogZeigt(const std::string& text, std::chrono::milliseconds grenze = std::chrono::seconds(120)) const {
        return batch_process::WartenAuf(
            [&] { return batch_process::Lesen(fs::path(ordner_) / "krbsw.LOG").find(text) != std::string::npos; }, grenze);
    }
    std::string Ausgabe() const { return krbsw_->Ausgabe() + batch_process::Lesen(fs::path(ordner_) / "krbsw.LOG"); }
    // The requests the simulator received, in order: the bytes of each frame.
    std::vector<std::vector<uint8_t>> Anfragen() const {
        std::vector<std::vector<uint8_t>> anfragen;
        const std::string text = batch_process::Lesen(SimLog());
        for (std::size_t a = 0; a < text.size();) {
            std::size_t e = text.find('\n', a);
            if (e == std::string::npos) e = text.size();
            const std::string zeile = text.substr(a, e - a);
            a = e + 1;
            if (zeile.rfind("> ", 0) != 0) continue;
            std::vector<uint8_t> rahmen;
            for (std::size_t i = 2; i + 1 < zeile.size(); i += 3)
                rahmen.push_back(static_cast<uint8_t>(std::stoi(zeile.substr(i, 2), nullptr, 16)));
            anfragen.push_back(std::move(rahmen));
        }
        return anfragen;
    }

private:
    std::string ordner_;
    fs::path ausgabe_;
    std::unique_ptr<krbsw_test::KrbsimProcess> sim_;
    std::unique_ptr<batch_process::Prozess> krbsw_;
    std::vector<std::string> umgebung_;
    int status_ = -1;
    std::vector<std::string> zeilen_;
};

// A warning of the write (a KRP that does not answer, so its time-master operation is not ensured)
// keeps code 1 with its text, also when the clock is set in the same run: the clock's "OK: " line
// does not replace it. Without a warning, line 7 holds the last job's "OK: " line.
TEST(Ergebniszeile, AWarningOfTheWriteStaysWhenTheClockIsSetToo) {
    struct Fall {
        const char* name;
        std::vector<std::string> simArgs;
        std::vector<std::string> weitere;
        std::string zeile7;  // a line that begins so
    };
    const Fall faelle[] = {
        {"warning", {}, {}, kZeitmasterWarnung},
        {"warning and clock", {}, {"/SETTIME:NOW"}, kZeitmasterWarnung},
        {"write", {"--controller", "2", "--krp", "5"}, {}, kGeschrieben},
        {"write and clock", {"--controller", "2", "--krp", "5"}, {"/SETTIME:NOW"}, kUhrGesetzt},
    };
    krbsw_test::TempDir dir;
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (const Fall& f : faelle) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), std::to_string(laeufe.size()), f.simArgs));
        ASSERT_TRUE(laeufe.back()->Bereit());
        laeufe.back()->Schreiben(kKrpDatei, f.weitere);
    }
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "1");
        EXPECT_EQ(l.Zeilen()[6].rfind(faelle[i].zeile7, 0), 0u) << l.Zeilen()[6];
        if (faelle[i].zeile7 == kZeitmasterWarnung) {
            EXPECT_EQ(l.Zeilen()[6], kZeitmasterWarnung);
        }
    }
}

// A write that put the whole configuration into the controller and then lost the link in the
// time-master step: line 7 names the written configuration first, then the lost link, then the
// warnings of the slaves it could not reach; a script tells it from a write that did not happen. The
// simulator drops the link at the first request to the KRP, which begins that step.
TEST(Ergebniszeile, AWriteDoneAndTheLinkLostAfterItAreBothTold) {
    krbsw_test::TempDir dir;
    Stapellauf getrennt(dir.path(), "getrennt", {"--controller", "2", "--krp", "5", "--drop-at", "5"});
    ASSERT_TRUE(getrennt.Bereit());
    getrennt.Schreiben(kKrpDatei);
    EXPECT_EQ(getrennt.Ende(), 1) << getrennt.Ausgabe();
    ASSERT_GE(getrennt.Zeilen().size(), 7u) << getrennt.Ausgabe();
    EXPECT_EQ(getrennt.Zeilen()[3], "-3");
    // What the lost link kept from the slaves (their warnings, as far as the step got) follows it.
    const std::string anfang = kGeschrieben + ":CRLF:FEHLER: Die Verbindung \"SIM\" wurde unterbrochen!";
    EXPECT_EQ(getrennt.Zeilen()[6].rfind(anfang, 0), 0u) << getrennt.Zeilen()[6] << getrennt.Ausgabe();
}

// A configuration file that does not load ends the run with -1005 and a line 7 that begins
// "FEHLER: ", as every failed job's line does.
TEST(Ergebniszeile, AFileThatDoesNotLoadIsToldAsAFailure) {
    krbsw_test::TempDir dir;
    const std::string ordner = batch_process::Programmordner(dir.path() / "programm");
    const krbsw_test::RefusingPort port;
    krbsw_test::writeFile(ordner + "/SIM.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                               "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                                   std::to_string(port.port()) + "\r\n");
    const std::string datei = ordner + "/Kaputt.KRB";
    krbsw_test::writeFile(datei, std::string("kein Inhalt"));
    auto krbsw = batch_process::Krbsw({"/CONNECTION:NAME=" + ordner + "/SIM.CON,BUSADR=2",
                                       "/LOAD:FILE=" + datei + ",SERNO=123456,WRITEKRB=YES", "/LANGUAGE:GERMAN"},
                                      dir.path() / "krbsw.out", ordner);
    EXPECT_EQ(krbsw->Ende(), 1) << krbsw->Ausgabe();
    const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(ordner) / "krbsw.ERG"));
    ASSERT_GE(z.size(), 7u);
    EXPECT_EQ(z[3], "-1005");
    EXPECT_EQ(z[6], "FEHLER: Die Konfigurationsdatei \"" + datei + "\" konnte nicht geladen werden!");
}

// A batch run as root stores the configuration it read over a file of another user: the file stays
// that user's, with its group and mode, its extended attributes and its access list. The user's
// hidden copies beside it stay too, however old;
// only what an earlier, killed save of the program left is removed.
TEST(Ergebniszeile, ABatchReadKeepsTheStoredFilesOwnerAndTheUsersCopies) {
    krbsw_test::TempDir dir;
    Stapellauf lauf(dir.path(), "programm", {});
    ASSERT_TRUE(lauf.Bereit());
    const std::string ablage = lauf.Ordner() + "/Ablage";
    fs::create_directories(ablage);
    const std::string datei = ablage + "/KRB-SIM SN123456.CSV";
    krbsw_test::writeFile(datei, std::string("alter Inhalt"));
    struct stat st {};
    ASSERT_EQ(::stat(datei.c_str(), &st), 0);
    // Without a second group of its own a normal user cannot give the file another owner or group.
    const auto fremd = krbsw_test::OwnerAndGroupToKeep(st.st_gid);
    const auto [eigentuemer, gruppe] = fremd.value_or(std::make_pair(st.st_uid, st.st_gid));
    ASSERT_EQ(::chown(datei.c_str(), eigentuemer, gruppe), 0);
    ASSERT_EQ(::chmod(datei.c_str(), 0664), 0);
    // A note of the user's and an access list that lets a colleague write the file.
    const bool attribute = krbsw_test::SetAttributesAndAccessList(datei);
    const auto attributeVorher = krbsw_test::Attributes(datei);
    const std::vector<std::string> kopien = {ablage + "/.KRB-SIM SN123456.CSV.backup",
                                             ablage + "/.KRB-SIM SN123456.CSV.Kopie1"};
    const std::string liegengeblieben = ablage + "/.KRB-SIM SN123456.CSV.krbsw-save.aB3xYz";
    for (const std::string& k : kopien) krbsw_test::writeFile(k, std::string("Kopie"));
    krbsw_test::writeFile(liegengeblieben, std::string("halb"));
    for (const std::string& k : {kopien[0], kopien[1], liegengeblieben}) {
        const struct timespec alt[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, k.c_str(), alt, 0), 0);
    }

    lauf.Starten({"/CONNECTION:NAME=" + lauf.Verbindung() + ",BUSADR=2,READ", "/SETTIME:NOW",
                  "/DEFAULT:DIRECTORY=" + ablage, "/LANGUAGE:GERMAN"});
    EXPECT_EQ(lauf.Ende(), 0) << lauf.Ausgabe();
    ASSERT_GE(lauf.Zeilen().size(), 7u);
    EXPECT_EQ(lauf.Zeilen()[3], "0") << lauf.Zeilen()[6];
    const std::string inhalt = batch_process::Lesen(datei);
    EXPECT_EQ(inhalt.rfind("[KRB-KONFIGURATIONSDATEI]", 0), 0u) << inhalt;
    ASSERT_EQ(::stat(datei.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (attribute) {
        EXPECT_EQ(krbsw_test::Attributes(datei), attributeVorher);
    }
    for (const std::string& k : kopien) EXPECT_EQ(batch_process::Lesen(k), "Kopie") << k;
    EXPECT_FALSE(fs::exists(liegengeblieben));
    if (!fremd) GTEST_SKIP() << "the process belongs to no second group: owner and group are not tested";
    EXPECT_EQ(st.st_uid, eigentuemer);
    EXPECT_EQ(st.st_gid, gruppe);
}

// Batch runs with umlauts in the names of the connection file, the configuration file and the
// default folder, as a shell hands them over in UTF-8: the configuration goes into the controller,
// the one read back is stored in the folder under its UTF-8 name, and the result and the log name them
// as the program's texts do (Windows-1252). A name that Windows-1252 cannot hold is refused with its
// message and code before anything is sent, whichever item names it.
TEST(Programm, BatchRunsTakeFileAndFolderNamesWithUmlauts) {
    krbsw_test::TempDir dir;
    const std::string anlagen = dir.path().string() + "/Anlagen S\xC3\xBC" "d/";
    const std::string anlagen1252 = dir.path().string() + "/Anlagen S\xFC" "d/";
    fs::create_directories(anlagen + "Ablage S\xC3\xBC" "d");
    krbsw_test::writeFile(anlagen + "Plan Nord-S\xC3\xBC" "d.CSV", CsvKonfiguration());
    krbsw_test::writeFile(anlagen + "\xC5\x81\xC3\xB3" "d\xC5\xBA.CSV", CsvKonfiguration());
    const std::string verbindung = "/CONNECTION:NAME=" + anlagen + "Halle S\xC3\xBC" "d,BUSADR=2";
    const std::string lodz = "?\xF3" "d?";
    const auto nichtVerwendbar = [](const std::string& name) {
        return "FATALER FEHLER! Der Name \"" + name + "\" enth\xE4" "lt Zeichen, die das Programm nicht verwenden kann!";
    };
    struct Fall {
        const char* name;
        std::vector<std::string> argumente;
        int status;
        std::string code, meldung;
    };
    const std::string ok = "OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber Verbindung \"Halle S\xFC"
                           "d\" wurde erfolgreich ausgef\xFC" "hrt!";
    const Fall faelle[] = {
        {"write", {verbindung, "/LOAD:FILE=" + anlagen + "Plan Nord-S\xC3\xBC" "d.CSV,SERNO=123456,WRITEKRB=YES"}, 0, "1", ok},
        {"read into the folder", {verbindung + ",READ", "/SETTIME:NOW", "/DEFAULT:DIRECTORY=" + anlagen + "Ablage S\xC3\xBC" "d"}, 0, "0", ""},
        {"FILE=", {verbindung, "/LOAD:FILE=" + anlagen + "\xC5\x81\xC3\xB3" "d\xC5\xBA.CSV,SERNO=123456,WRITEKRB=YES"}, 1,
         "-1004", nichtVerwendbar(anlagen1252 + lodz + ".CSV")},
        {"NAME=", {"/CONNECTION:NAME=" + anlagen + "\xC5\x81\xC3\xB3" "d\xC5\xBA,BUSADR=2", "/SETTIME:NOW"}, 1, "-1001",
         nichtVerwendbar(anlagen1252 + lodz + ".CON")},
        {"DIRECTORY=", {verbindung + ",READ", "/SETTIME:NOW", "/DEFAULT:DIRECTORY=" + anlagen + "\xC5\x81\xC3\xB3" "d\xC5\xBA"}, 1,
         "-1004", nichtVerwendbar(anlagen1252 + lodz)},
    };
    // Each run with its own simulator and program folder, all at once.
    struct Lauf {
        std::string ordner;
        std::unique_ptr<krbsw_test::KrbsimProcess> sim;
        std::unique_ptr<batch_process::Prozess> krbsw;
    };
    std::vector<Lauf> laeufe(std::size(faelle));
    std::vector<std::string> verbindungsdateien;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Lauf& l = laeufe[i];
        l.ordner = batch_process::Programmordner(dir.path() / ("program" + std::to_string(i)));
        l.sim = std::make_unique<krbsw_test::KrbsimProcess>(
            std::vector<std::string>{"--framing", "gateway", "--tcp", "0", "--access-code", "3456"});
        ASSERT_TRUE(l.sim->ready()) << l.sim->readyLine();
        // Each run its own connection file: the one of the name, in the folder with the umlaut.
        const std::string con = "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(l.sim->port()) +
                                "\r\nReadWriteTimeout=1000\r\n";
        std::vector<std::string> argumente = faelle[i].argumente;
        for (std::string& a : argumente) {
            const std::size_t at = a.find("Halle S\xC3\xBC" "d");
            if (at == std::string::npos) continue;
            a.insert(at + std::strlen("Halle S\xC3\xBC" "d"), std::to_string(i));
            verbindungsdateien.push_back("Halle S\xC3\xBC" "d" + std::to_string(i) + ".CON");
            krbsw_test::writeFile(anlagen + verbindungsdateien.back(), con);
        }
        argumente.push_back("/LANGUAGE:GERMAN");
        l.krbsw = batch_process::Krbsw(argumente, dir.path() / ("krbsw" + std::to_string(i) + ".out"), l.ordner);
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(f.name);
        Lauf& l = laeufe[i];
        EXPECT_EQ(l.krbsw->Ende(), f.status) << l.krbsw->Ausgabe();
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(l.ordner) / "krbsw.ERG"));
        ASSERT_GE(z.size(), 7u) << l.krbsw->Ausgabe();
        EXPECT_EQ(z[3], f.code) << z[6];
        std::string meldung = f.meldung;
        if (const std::size_t at = meldung.find("Halle S\xFC" "d"); at != std::string::npos)
            meldung.insert(at + std::strlen("Halle S\xFC" "d"), std::to_string(i));
        if (!meldung.empty()) {
            EXPECT_EQ(z[6], meldung);
        }
    }
    // The read stored its configuration in the folder of DIRECTORY=, under UTF-8 names only, and logged
    // where.
    const std::string gespeichert = anlagen + "Ablage S\xC3\xBC" "d/KRB-SIM SN123456.CSV";
    EXPECT_TRUE(fs::is_regular_file(gespeichert));
    const std::string log = batch_process::Lesen(fs::path(laeufe[1].ordner) / "krbsw.LOG");
    EXPECT_NE(log.find("OK: Die Konfiguration des KRB an Busadresse 2 \xFC" "ber Verbindung \"Halle S\xFC" "d1\" wurde in \"" +
                       anlagen1252 + "Ablage S\xFC" "d/KRB-SIM SN123456.CSV\" gespeichert!"),
              std::string::npos)
        << log;
    std::vector<std::string> namen;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(anlagen))) namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    std::vector<std::string> erwartet{"Ablage S\xC3\xBC" "d", "KRB-SIM SN123456.CSV", "Plan Nord-S\xC3\xBC" "d.CSV",
                                      "\xC5\x81\xC3\xB3" "d\xC5\xBA.CSV"};
    erwartet.insert(erwartet.end(), verbindungsdateien.begin(), verbindungsdateien.end());
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(namen, erwartet);
}

// Connection files as users keep them, in batch runs of the program against the simulator on a port
// of the test's own: a file saved with a UTF-8 byte-order mark is read, and so is one with a section
// of the user's own named "Test"; a file that names no device (no or an unknown connection kind, no
// address, 0.0.0.0, an address with a fifth field, a port out of range) or a dial-up or modem
// connection reaches nothing. Whatever the run, the file keeps every byte, and stays the same file
// with its time and its second hard link; a failed run says in one line 7 of its result file why the
// connection was not made.
TEST(Programm, ConnectionFilesReachOnlyTheDeviceTheyNameAndStayAsTheyWere) {
    struct Fall {
        std::string name;
        std::string text;       // "PORT" stands for the simulator's port
        std::string ursache;    // the cause after the line's first sentence; empty: the run succeeds
        std::vector<std::string> weitere = {};  // further arguments
        std::string ini = {};   // the program's INI file
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::string fehlt = "In der Verbindungsdatei \"DATEI\" fehlt der Schl\xFC" "ssel ";
    const std::string wert = "Der Wert ";
    const std::vector<Fall> faelle = {
        {"BOM", bom + "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                      "ETHER_PortNr=PORT\r\nReadWriteTimeout=1000\r\n", ""},
        {"ABNAHME", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                    "ETHER_PortNr=PORT\r\nReadWriteTimeout=1000\r\n\r\n[Test]\r\nAbnahme=12.03.2024 Meier\r\n"
                    "Wert=4711\r\n", ""},
        {"TESTLETZTER", "[TEST]\nNotiz=vor Ort geprueft\n[KRKOM-CONFIGURATION]\nDevicetype=KRNPN\nConnectiontype=ETHER\n"
                        "ETHER_IP_Adresse=127.0.0.1\nETHER_PortNr=PORT\nReadWriteTimeout=1000", ""},
        {"OHNEART", bom + "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=PORT\r\n",
         fehlt + "\"Connectiontype\" im Abschnitt [KRKOM-CONFIGURATION]."},
        {"FREMDEART", "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHERNET\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=PORT\r\n",
         wert + "\"ETHERNET\" des Schl\xFC" "ssels \"Connectiontype\" in der Verbindungsdatei \"DATEI\" ist keine "
                "Verbindungsart (erlaubt: RAS, TAPI, COMSERVER, RS232, ETHER)."},
        {"OHNEADRESSE", "[KRKOM-CONFIGURATION]\nDevicetype=KRNPN\nConnectiontype=ETHER\nETHER_PortNr=PORT",
         fehlt + "\"ETHER_IP_Adresse\" im Abschnitt [KRKOM-CONFIGURATION]."},
        {"NULL", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=0.0.0.0\r\n"
                 "ETHER_PortNr=PORT\r\n",
         wert + "\"0.0.0.0\" des Schl\xFC" "ssels \"ETHER_IP_Adresse\" in der Verbindungsdatei \"DATEI\" ist keine Adresse "
                "eines Ger\xE4" "tes."},
        {"FUENF", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1.5\r\n"
                  "ETHER_PortNr=PORT\r\n",
         wert + "\"127.0.0.1.5\" des Schl\xFC" "ssels \"ETHER_IP_Adresse\" in der Verbindungsdatei \"DATEI\" ist keine "
                "g\xFC" "ltige IP-Adresse."},
        {"PORT", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                 "ETHER_PortNr=70000\r\n",
         wert + "\"70000\" des Schl\xFC" "ssels \"ETHER_PortNr\" in der Verbindungsdatei \"DATEI\" ist ung\xFC" "ltig "
                "(erlaubt: 1 bis 65535)."},
        // Port 0 names no port of a device.
        {"PORTNULL", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                     "ETHER_PortNr=0\r\n",
         wert + "\"0\" des Schl\xFC" "ssels \"ETHER_PortNr\" in der Verbindungsdatei \"DATEI\" ist ung\xFC" "ltig "
                "(erlaubt: 1 bis 65535)."},
        {"DFUE", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRUV\r\nConnectiontype=RAS\r\nRAS_Connectionname=Halle\r\n",
         "Verbindungen \xFC" "ber das DF\xDC" "-Netzwerk (RAS) sind unter Linux nicht m\xF6" "glich!"},
        {"MODEM", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRH\r\nConnectiontype=TAPI\r\nTAPI_TelephoneNo=0711\r\n",
         "Verbindungen \xFC" "ber ein Modem (TAPI) sind unter Linux nicht m\xF6" "glich!"},
        // Nobody listens on the port: one line, however the port's error and the end of the run meet.
        {"ZU", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
               "ETHER_PortNr=FREI\r\n",
         "Verbindungsaufbau nicht m\xF6" "glich! (Adresse 127.0.0.1, Port FREI)"},
        // A file brought from Windows: COM server port A, its data port given in the program's INI file.
        {"COMSERVER", "[KRKOM-CONFIGURATION]\r\nDevicetype=KR232\r\nConnectiontype=COMSERVER\r\n"
                      "COMSRV_IPAddress=127.0.0.1\r\nCOMSRV_ComNo=1\r\n",
         "Verbindungsaufbau nicht m\xF6" "glich! (Adresse 127.0.0.1, Port FREI)", {}, "[COMSERVERPORTS]\r\nCOM1=FREI\r\n"},
        // A serial port whose device does not exist: named, with the system's reason.
        {"SERIELL", "[KRKOM-CONFIGURATION]\r\nDevicetype=KR232\r\nConnectiontype=RS232\r\nRS232_ComNo=3\r\n",
         "Verbindungsaufbau nicht m\xF6" "glich! (Ger\xE4" "t ORDNER/ttyKEINS: Datei oder Ordner nicht gefunden)", {},
         "[COMPORTS]\r\nCOM3=ORDNER/ttyKEINS\r\n"},
        {"ENGLISCH", "[KRKOM-CONFIGURATION]\nDevicetype=KRNPN\nConnectiontype=ETHER\nETHER_PortNr=PORT\n",
         "The connection file \"DATEI\" lacks the key \"ETHER_IP_Adresse\" in its section [KRKOM-CONFIGURATION].",
         {"/LANGUAGE:ENGLISH"}},
    };
    const auto ersetzt = [](std::string text, const std::string& was, const std::string& wodurch) {
        for (std::size_t at = text.find(was); at != std::string::npos; at = text.find(was, at + wodurch.size()))
            text.replace(at, was.size(), wodurch);
        return text;
    };
    const krbsw_test::RefusingPort zu;
    const int frei = zu.port();

    krbsw_test::TempDir dir;
    // The file it is, its names and its modification time.
    const auto stand = [](const std::string& datei) {
        struct stat st {};
        ::stat(datei.c_str(), &st);
        return std::make_tuple(st.st_ino, st.st_nlink, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    struct Lauf {
        std::string ordner, datei, inhalt, simLog;
        std::tuple<ino_t, nlink_t, time_t, long> stand;
        std::unique_ptr<krbsw_test::KrbsimProcess> sim;
        std::unique_ptr<batch_process::Prozess> krbsw;
    };
    std::vector<Lauf> laeufe(faelle.size());
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        Lauf& l = laeufe[i];
        l.ordner = batch_process::Programmordner(dir.path() / ("program" + std::to_string(i)));
        l.simLog = dir.file("sim" + std::to_string(i) + ".log");
        l.sim = std::make_unique<krbsw_test::KrbsimProcess>(
            std::vector<std::string>{"--framing", "gateway", "--tcp", "0", "--log", l.simLog});
        ASSERT_TRUE(l.sim->ready()) << l.sim->readyLine();
        l.datei = l.ordner + "/" + f.name + ".CON";
        l.inhalt = ersetzt(ersetzt(f.text, "PORT", std::to_string(l.sim->port())), "FREI", std::to_string(frei));
        krbsw_test::writeFile(l.datei, l.inhalt);
        if (!f.ini.empty())
            krbsw_test::writeFile(l.ordner + "/krbsw.INI",
                                  ersetzt(ersetzt(f.ini, "FREI", std::to_string(frei)), "ORDNER", l.ordner));
        // A second name elsewhere, and a time of its own.
        fs::create_hard_link(l.datei, dir.path() / (f.name + "-archiv.CON"));
        const struct timespec alt[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, l.datei.c_str(), alt, 0), 0);
        l.stand = stand(l.datei);
        std::vector<std::string> argumente{"/CONNECTION:NAME=" + l.datei + ",BUSADR=2", "/SETTIME:NOW"};
        argumente.insert(argumente.end(), f.weitere.begin(), f.weitere.end());
        l.krbsw = batch_process::Krbsw(argumente, dir.path() / ("krbsw" + std::to_string(i) + ".out"), l.ordner);
    }
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        Lauf& l = laeufe[i];
        SCOPED_TRACE(f.name);
        const int status = l.krbsw->Ende();
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(l.ordner) / "krbsw.ERG"));
        ASSERT_GE(z.size(), 7u) << l.krbsw->Ausgabe();
        l.sim->stop();
        const std::string protokoll = batch_process::Lesen(l.simLog);
        EXPECT_EQ(batch_process::Lesen(l.datei), l.inhalt);
        EXPECT_EQ(stand(l.datei), l.stand);
        if (f.ursache.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(z[3], "0");
            EXPECT_EQ(z[6].rfind("OK: Die Uhr des KRB \"KRB-SIM\" wurde von ", 0), 0u) << z[6];
            EXPECT_NE(protokoll.find("+ client connected\n"), std::string::npos);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(z[3], "-3");
        const std::string anfang = f.weitere.empty() ? "FEHLER: Die Verbindung \"" + f.name + "\" konnte nicht hergestellt werden! "
                                                     : "ERROR: The connection \"" + f.name + "\" could not be established! ";
        EXPECT_EQ(z[6], anfang + ersetzt(ersetzt(ersetzt(f.ursache, "DATEI", l.datei), "FREI", std::to_string(frei)),
                                         "ORDNER", l.ordner));
        // The simulator on the port the file names saw nobody.
        EXPECT_EQ(protokoll.find("+ client connected"), std::string::npos) << protokoll;
    }
}

// The program's version as its about box shows it ("2.53.03.00").
std::string Versionstext() {
    int teile[4] = {0, 0, 0, 0};
    std::sscanf(KRBSW_VERSION, "%d.%d.%d.%d", &teile[0], &teile[1], &teile[2], &teile[3]);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%02d.%02d.%02d", teile[0], teile[1], teile[2], teile[3]);
    return text;
}

// The crash reporter starts before anything else of the program: a fault while the application
// object is made (Qt finds no such platform and aborts) is reported, and a batch run leaves its
// result.
TEST(Programm, FaultWhileTheApplicationObjectIsMadeIsReported) {
    const fs::path log = krbsw_test::programFolder() / "krbsw.elf";
    for (const bool stapel : {true, false}) {
        SCOPED_TRACE(stapel ? "batch run" : "windowed run");
        fs::remove(log);
        fs::remove(krbsw_test::programFolder() / "krbsw.ERG");
        const Lauf l = OhneAnzeige(stapel ? std::vector<std::string>{"/SETTIME:NOW"} : std::vector<std::string>{},
                                   {{"QT_QPA_PLATFORM", "keine-solche-plattform"}});
        EXPECT_EQ(l.status, 1) << l.fehler;
        EXPECT_NE(l.fehler.find("FaultLog 5.1.11"), std::string::npos) << l.fehler;
        const auto b = krbsw_test::readFile(log.string());
        const std::string bericht(b.begin(), b.end());
        EXPECT_NE(bericht.find("2.4 Type   : SIGABRT"), std::string::npos) << bericht;
        // The report names the program as its about box does.
        EXPECT_NE(bericht.find("1.2 Name/Description: Konfigurationssoftware f\xFCr KRB7701\r\n"), std::string::npos)
            << bericht;
        EXPECT_NE(bericht.find("1.3 Version Number  : " + Versionstext() + "\r\n"), std::string::npos) << bericht;
        if (stapel) {
            const std::string erg = Ergebnisdatei();
            EXPECT_NE(erg.find("\r\n-99\r\n"), std::string::npos) << erg;
            EXPECT_NE(erg.find("FEHLER: SIGABRT"), std::string::npos) << erg;
        } else {
            EXPECT_FALSE(fs::exists(krbsw_test::programFolder() / "krbsw.ERG"));
        }
    }
}

// A web server that notes each request and answers it at once with "not found".
class Anfragenzaehler {
public:
    Anfragenzaehler() {
        lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 || ::listen(lauscher_, 16) != 0 ||
            ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0)
            return;
        port_ = ntohs(adresse.sin_port);
        faden_ = std::thread([this] {
            while (!ende_) {
                pollfd p{lauscher_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const int verbindung = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
                if (verbindung < 0) continue;
                ++anfragen_;
                char puffer[4096];
                (void)::recv(verbindung, puffer, sizeof puffer, 0);
                const char antwort[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)::send(verbindung, antwort, sizeof antwort - 1, MSG_NOSIGNAL);
                ::close(verbindung);
            }
        });
    }
    ~Anfragenzaehler() {
        ende_ = true;
        if (faden_.joinable()) faden_.join();
        ::close(lauscher_);
    }
    uint16_t Port() const { return port_; }
    int Anfragen() const { return anfragen_; }

private:
    int lauscher_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> ende_{false};
    std::atomic<int> anfragen_{0};
    std::thread faden_;
};

// The crash reporter reads debug information from this machine only: a debug information server
// named in the environment (as several systems name one in every login shell) is never asked, in a
// run with a fault or without, and --help and a usage error answer without waiting for one.
TEST(Programm, DebugInformationIsNeverFetchedOverTheNetwork) {
    Anfragenzaehler server;
    ASSERT_NE(server.Port(), 0);
    // A cache of its own: an answer kept from an earlier run would spare a request.
    krbsw_test::TempDir ablage;
    const std::vector<std::pair<std::string, std::string>> umgebung{
        {"DEBUGINFOD_URLS", "http://127.0.0.1:" + std::to_string(server.Port())},
        {"DEBUGINFOD_CACHE_PATH", ablage.path().string()}};
    const fs::path log = krbsw_test::programFolder() / "krbsw.elf";
    fs::remove(log);
    const Lauf hilfe = OhneAnzeige({"--help"}, umgebung);
    EXPECT_EQ(hilfe.status, 0);
    EXPECT_EQ(hilfe.aus.rfind("Usage: krbsw", 0), 0u) << hilfe.aus;
    const Lauf falsch = OhneAnzeige({"--bogus"}, umgebung);
    EXPECT_EQ(falsch.status, 2) << falsch.fehler;
    auto mitFehler = umgebung;
    mitFehler.emplace_back("QT_QPA_PLATFORM", "keine-solche-plattform");
    const Lauf fehler = OhneAnzeige({"/SETTIME:NOW"}, mitFehler);
    EXPECT_EQ(fehler.status, 1) << fehler.fehler;
    EXPECT_NE(fehler.fehler.find("Call Stack Information:"), std::string::npos) << fehler.fehler;
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(server.Anfragen(), 0);
}


// ---------------------------------------------------------------------------------------------------
// Stop signals of a batch run, and a write that ends before its end.

// A configuration of 40 groups: its write takes many requests, so a run can be stopped inside it.
std::string VieleGruppen() {
    std::string text = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n\r\n[GRUPPENPARAMETER]\r\n";
    for (int g = 1; g <= 40; ++g) text += " " + std::to_string(g) + " ; Gruppe " + std::to_string(g) + " ;\r\n";
    return text + "\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
}

const std::string kUnvollstaendig = "FEHLER: Der KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" enth\xE4" "lt jetzt eine "
                                    "unvollst\xE4" "ndige Konfiguration! Sie muss erneut in den KRB geschrieben werden!";
// The same when the write could not free its lock (a lost link, a fault).
const std::string kUnvollstaendigGesperrt =
    kUnvollstaendig + " Seine Sperre f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt (ein Schreiben "
                      "meldet dann \"KRB meldet Busy!\"); ein Lesen der Konfiguration aus dem KRB gibt sie frei.";

// SIGTERM (timeout, systemctl stop, a shutdown), SIGHUP and SIGINT (Ctrl+C) while a batch write puts
// the tables into the controller: the run ends within seconds as after "Abbrechen", releasing the
// controller; line 7 names the signal and that the controller holds an incomplete configuration;
// the exit status is 1. The next write into the same simulator goes through.
TEST(Stopsignale, AWriteStoppedWhileItWritesTheTablesEndsWithItsResultAndTheNextWriteSucceeds) {
    const std::pair<int, const char*> signale[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    krbsw_test::TempDir dir;
    // The three runs at once, each against its own simulator, which answers slowly enough that the
    // tables take seconds.
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (const auto& [signal, name] : signale) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), name, std::vector<std::string>{"--delay", "80"}));
        ASSERT_TRUE(laeufe.back()->Bereit());
        laeufe.back()->Schreiben(VieleGruppen());
    }
    // The lock handshake takes a few requests; from the fortieth on the groups are written.
    std::vector<bool> gesendet(laeufe.size(), false);
    ASSERT_TRUE(batch_process::WartenAuf(
        [&] {
            for (std::size_t i = 0; i < laeufe.size(); ++i) {
                if (gesendet[i] || laeufe[i]->AnfragenBisher() < 40) continue;
                ::kill(laeufe[i]->Pid(), signale[i].first);
                gesendet[i] = true;
            }
            return std::find(gesendet.begin(), gesendet.end(), false) == gesendet.end();
        },
        std::chrono::seconds(60)));
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        const std::string name = signale[i].second;
        SCOPED_TRACE(name);
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(std::chrono::seconds(30), true), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        EXPECT_EQ(l.Zeilen()[6], "FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" "
                                 "wurde durch das Signal " + name + " abgebrochen!:CRLF:" + kUnvollstaendig);
        // The controller is free: the next write is taken.
        l.Schreiben(VieleGruppen());
    }
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE(signale[i].second);
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u);
        EXPECT_EQ(l.Zeilen()[3], "1");
        EXPECT_EQ(l.Zeilen()[6], kGeschrieben);
    }
}

// timeout(1), systemd and many scripts send the stop to the process and then to its whole process
// group: a copy within two seconds of the first is the same stop, and the run ends with its result.
// Only a stop that comes later ends the run at once, by the signal itself (the run is held with
// SIGSTOP meanwhile, as a run that hangs would be).
TEST(Stopsignale, ACopyOfTheStopIsTheSameStopOnlyALaterOneEndsTheRunAtOnce) {
    struct Fall {
        const char* name;
        bool spaeter;  // the second stop after the grace time
    };
    const Fall faelle[] = {{"copy to the process group", false}, {"a later stop", true}};
    krbsw_test::TempDir dir;
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (const Fall& f : faelle) {
        // Answers at half the connection's answer limit (300 ms): slow enough that the release after
        // the first signal takes longer than the pause before the copy, and never late for the run.
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), f.spaeter ? "spaeter" : "kopie",
                                                      std::vector<std::string>{"--delay", "150"}));
        ASSERT_TRUE(laeufe.back()->Bereit());
        // The run leads a process group of its own, as under timeout or a service manager.
        laeufe.back()->StartenDurch({"setsid"}, laeufe.back()->Schreibauftrag(VieleGruppen()));
    }
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Stapellauf& l = *laeufe[i];
        ASSERT_TRUE(batch_process::WartenAuf([&] { return l.AnfragenBisher() >= 10; }, std::chrono::seconds(60)))
            << l.Ausgabe();
        ::kill(l.Pid(), SIGTERM);
        if (faelle[i].spaeter) {
            // The first stop is taken before the run is held.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(l.Pid(), SIGSTOP);
            // Past the two seconds within which a stop counts as a copy of the first.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            ::kill(-l.Pid(), SIGTERM);
            ::kill(l.Pid(), SIGCONT);
            EXPECT_EQ(l.Ende(std::chrono::seconds(10)), 128 + SIGTERM) << l.Ausgabe();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(-l.Pid(), SIGTERM);
        EXPECT_EQ(l.Ende(std::chrono::seconds(30)), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        EXPECT_NE(l.Zeilen()[6].find("durch das Signal SIGTERM"), std::string::npos) << l.Zeilen()[6];
    }
}

// A run waiting for its program folder (another run holds it) has nothing to release: a stop signal
// ends it at once with exit status 1 and a line on standard error, and it writes nothing into the
// folder that the other run holds.
TEST(Stopsignale, ARunWaitingForItsProgramFolderEndsAtOnce) {
    krbsw_test::TempDir dir;
    const std::string ordner = batch_process::Programmordner(dir.path() / "programm");
    // The other run: the lock file held as a run holds it.
    const int sperre = ::open((ordner + "/krbsw.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(sperre, 0);
    ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
    const krbsw_test::RefusingPort port;
    krbsw_test::writeFile(ordner + "/SIM.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                               "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(port.port()) + "\r\n");
    auto lauf = batch_process::Krbsw({"/CONNECTION:NAME=" + ordner + "/SIM.CON,BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"},
                                     dir.path() / "krbsw.out", ordner);
    ASSERT_TRUE(batch_process::WartenAuf([&] { return lauf->Ausgabe().find("(KRBSW_HOME).\n") != std::string::npos; },
                                         std::chrono::seconds(60)))
        << lauf->Ausgabe();
    ::kill(lauf->pid(), SIGINT);
    EXPECT_EQ(lauf->Ende(std::chrono::seconds(10)), 1) << lauf->Ausgabe();
    EXPECT_NE(lauf->Ausgabe().find("krbsw: SIGINT: Der Lauf wurde beendet, w\xC3\xA4hrend er auf den Programmordner wartete.\n"),
              std::string::npos)
        << lauf->Ausgabe();
    EXPECT_FALSE(fs::exists(fs::path(ordner) / "krbsw.ERG"));
    EXPECT_FALSE(fs::exists(fs::path(ordner) / "krbsw.LOG"));
    ::close(sperre);
}

// A fault after a finished job: line 7 keeps the job's "OK: " line and names the fault after it
// (code -99). The batch run has no display (the offscreen platform); its crash report holds the call
// stack and the program's version.
TEST(Ergebniszeile, AFaultAfterAFinishedJobKeepsItsLineAndLeavesAWholeReport) {
    krbsw_test::TempDir dir;
    // Slow answers: the clock job after the write takes seconds.
    Stapellauf l(dir.path(), "programm", {"--controller", "2", "--krp", "5", "--delay", "150"});
    ASSERT_TRUE(l.Bereit());
    l.Schreiben(kKrpDatei, {"/SETTIME:NOW"});
    ASSERT_TRUE(l.LogZeigt(kGeschrieben)) << l.Ausgabe();
    batch_process::FehlerSenden(l.Pid());
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-99");
    EXPECT_EQ(l.Zeilen()[6].rfind(kGeschrieben + ":CRLF:FEHLER: SIGSEGV: Signal SIGSEGV sent by process ", 0), 0u)
        << l.Zeilen()[6];
    const std::string bericht = batch_process::Lesen(fs::path(l.Ordner()) / "krbsw.elf");
    EXPECT_NE(bericht.find("1.3 Version Number  : " + Versionstext() + "\r\n"), std::string::npos) << bericht;
    EXPECT_NE(bericht.find("2.4 Type   : SIGSEGV"), std::string::npos) << bericht;
    // The call stack names the program's own functions.
    EXPECT_NE(bericht.find("|krbsw "), std::string::npos) << bericht;
    EXPECT_NE(bericht.find("Modules Information:"), std::string::npos) << bericht;
}

// A write whose KRP cannot be switched to time-master operation (a warning), then a clock that cannot
// be set: line 7 lists the write's "OK: " line, the warnings and the clock's failure, in their order.
TEST(Ergebniszeile, AWarningStaysWhenALaterJobFails) {
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "programm", {"--refuse-write", "2:50"});
    ASSERT_TRUE(l.Bereit());
    l.Schreiben(kKrpDatei, {"/SETTIME:NOW"});
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-1007");
    EXPECT_EQ(l.Zeilen()[6], kGeschrieben + ":CRLF:Keine Verbindung zu folgenden KRPs::CRLF:"
                                            "KRP an Busadr. 5:CRLF:" + kZeitmasterWarnung +
                                 ":CRLF:FEHLER: Uhrzeit konnte nicht gesetzt werden!");
}

// A link lost while a write puts the tables into the controller is the cause of what fails after
// it: code -3, its line first, wherever it drops; the transfer's failure and the incomplete
// configuration follow, with the lock the write could not free.
TEST(Ergebniszeile, ALinkLostDuringTheWriteIsNamedFirstWhereverItDrops) {
    const std::string verloren = "FEHLER: Die Verbindung \"SIM\" wurde unterbrochen!";
    const std::string fehler = "FEHLER: Bei der Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber Verbindung "
                               "\"SIM\" sind Fehler aufgetreten!";
    krbsw_test::TempDir dir;
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    const std::vector<std::string> nach = {"25", "35", "45"};
    for (const std::string& n : nach) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), "nach" + n, std::vector<std::string>{"--drop-after", n}));
        ASSERT_TRUE(laeufe.back()->Bereit());
        laeufe.back()->Schreiben(VieleGruppen());
    }
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE("dropped after " + nach[i] + " answers");
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        EXPECT_EQ(l.Zeilen()[6], verloren + ":CRLF:" + fehler + ":CRLF:" + kUnvollstaendigGesperrt);
    }
}

// The window's settings page switched to English (it writes the choice into the settings store):
// every batch run that shares the store speaks English from the first one on, whatever the program
// folder's INI file said before.
TEST(Programm, RunsSharingTheWindowsEnglishSettingSpeakEnglishFromTheFirstOn) {
    const char* registry = std::getenv("KRBSW_REGISTRY");
    ASSERT_NE(registry, nullptr);
    krbsw_test::writeFile(registry, std::string("# krbsw registry\n\n[HKEY_CURRENT_USER\\software\\tarvo\\krbsw]\n"
                                                "s:LANGUAGE=ENGLISH\n"));
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "programm", {});
    ASSERT_TRUE(l.Bereit());
    krbsw_test::writeFile(l.Ordner() + "/krbsw.INI", std::string("[krbsw]\r\nLANGUAGE=DEU\r\n"));
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SCOPED_TRACE(lauf);
        l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2", "/SETTIME:NOW"});
        EXPECT_EQ(l.Ende(std::chrono::seconds(90), true), 0) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[6].rfind("OK: The clock of the KRB \"KRB-SIM\" was changed from ", 0), 0u) << l.Zeilen()[6];
    }
}

// A controller that takes the connection but never answers: line 7 names the cause, with the bus
// address that was tried, or, when the search of the bus addresses found none, without one.
TEST(Ergebniszeile, AControllerThatNeverAnswersIsNamedAsNotConnected) {
    struct Fall {
        const char* busadresse;
        std::string zeile7;
    };
    const Fall faelle[] = {
        {",BUSADR=2", "FEHLER: Verbindung zum KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" konnte nicht hergestellt "
                      "werden! Kein KRB angeschlossen! (Adresse 127.0.0.1, Port PORT)"},
        {"", "FEHLER: Verbindung zum KRB \xFC" "ber Verbindung \"SIM\" konnte nicht hergestellt werden! Kein KRB "
             "angeschlossen! (Adresse 127.0.0.1, Port PORT)"},
    };
    krbsw_test::TempDir dir;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.busadresse);
        Stapellauf l(dir.path(), *f.busadresse ? "adresse" : "suche", {"--lose", "100000"});
        ASSERT_TRUE(l.Bereit());
        const std::string con = batch_process::Lesen(l.Verbindung());
        const std::string port = con.substr(con.find("ETHER_PortNr=") + 13, con.find("\r\n", con.find("ETHER_PortNr=")) - con.find("ETHER_PortNr=") - 13);
        l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + f.busadresse, "/SETTIME:NOW", "/LANGUAGE:GERMAN"});
        EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        std::string erwartet = f.zeile7;
        erwartet.replace(erwartet.find("PORT"), 4, port);
        EXPECT_EQ(l.Zeilen()[6], erwartet);
    }
}

// Every line the program writes to standard error is UTF-8 as a whole, also with the name of a
// program folder that holds an umlaut: the waiting run's line, the lock file it cannot use, the log
// file it cannot write.
TEST(Programm, LinesOnStandardErrorAreUtf8) {
    struct Fall {
        const char* name;
        std::string zeile;  // in UTF-8; ORDNER stands for the program folder
    };
    const Fall faelle[] = {
        {"waiting", "Der Programmordner \"ORDNER\" wird vom Lauf mit der Prozess-ID "},
        {"lock file", "Die Sperrdatei \"ORDNER/krbsw.LCK\" kann nicht angelegt oder gesperrt werden (Der Name bezeichnet "
                      "einen Ordner)."},
        {"log file", "Die Logdatei \"ORDNER/krbsw.LOG\" kann nicht geschrieben werden (Der Name bezeichnet einen Ordner)."},
    };
    const auto gueltigesUtf8 = [](const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            const int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            if (n < 0 || i + n >= s.size()) return false;
            for (int k = 1; k <= n; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            i += n + 1;
        }
        return true;
    };
    krbsw_test::TempDir dir;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string ordner = batch_process::Programmordner(dir.path() / (std::string(f.name) + " S\xC3\xBC" "d"));
        int sperre = -1;
        if (std::string(f.name) == "waiting") {
            sperre = ::open((ordner + "/krbsw.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
            // The holder's process id, as a run writes it.
            const std::string id = std::to_string(::getpid()) + "\n";
            ASSERT_EQ(::write(sperre, id.data(), id.size()), static_cast<ssize_t>(id.size()));
        } else {
            fs::create_directory(fs::path(ordner) / (std::string(f.name) == "lock file" ? "krbsw.LCK" : "krbsw.LOG"));
        }
        auto lauf = batch_process::Krbsw({"/CONNECTION:NAME=Keine", "/SETTIME:NOW", "/LANGUAGE:GERMAN"},
                                         dir.path() / (std::string(f.name) + ".out"), ordner);
        std::string zeile = f.zeile;
        zeile.replace(zeile.find("ORDNER"), 6, ordner);
        ASSERT_TRUE(batch_process::WartenAuf([&] { return lauf->Ausgabe().find(zeile) != std::string::npos; },
                                             std::chrono::seconds(60)))
            << lauf->Ausgabe();
        if (sperre >= 0) ::close(sperre);
        EXPECT_EQ(lauf->Ende(), 1) << lauf->Ausgabe();
        EXPECT_TRUE(gueltigesUtf8(lauf->Ausgabe())) << lauf->Ausgabe();
    }
}

// ---------------------------------------------------------------------------------------------------
// The result file behind a link, as a monitoring script reads it: batch runs of the program.

// The result of an earlier run that succeeded, as the program writes it.
const std::string kAlterErfolg = "\r\n01.03.2024 02:30:00\r\n01.03.2024 02:30:04\r\n0\r\n0\r\n/srv/krb/krbsw.LOG\r\n"
                                 "OK: Die Uhr des KRB \"Halle\" wurde von 01.03.2024 02:29:58 auf 01.03.2024 "
                                 "02:30:02 ge\xE4" "ndert!\r\n4242\r\n";

// A run that waited for its program folder finds there the result of the run that held it: once it
// has the folder, that result goes, so that a run killed before its end leaves no other run's success
// behind.
TEST(Ergebnisdatei, ARunThatWaitedForItsFolderClearsTheResultOfTheRunBefore) {
    krbsw_test::TempDir dir;
    // A controller that never answers: the run goes on for seconds once it has the folder.
    Stapellauf l(dir.path(), "programm", {"--lose", "100000"});
    ASSERT_TRUE(l.Bereit());
    const int sperre = ::open((l.Ordner() + "/krbsw.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(sperre, 0);
    ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
    l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"});
    ASSERT_TRUE(batch_process::WartenAuf([&] { return l.Ausgabe().find("(KRBSW_HOME).\n") != std::string::npos; },
                                         std::chrono::seconds(60)))
        << l.Ausgabe();
    // The other run ends with its success and leaves the folder.
    const fs::path ergebnis = fs::path(l.Ordner()) / "krbsw.ERG";
    krbsw_test::writeFile(ergebnis.string(), kAlterErfolg);
    ::close(sperre);
    EXPECT_TRUE(batch_process::WartenAuf([&] { return batch_process::Lesen(ergebnis).find("OK: ") == std::string::npos; },
                                         std::chrono::seconds(20)));
    // Cleared while the run goes on, not replaced by its own result at its end.
    EXPECT_EQ(batch_process::Lesen(ergebnis), "");
    ::kill(l.Pid(), SIGKILL);
    l.Ende();
    EXPECT_EQ(batch_process::Lesen(ergebnis).find("OK: "), std::string::npos) << batch_process::Lesen(ergebnis);
}

// A program folder whose result file "krbsw.ERG" is a link to ziel (which holds an earlier success),
// and a connection file ZU.CON to a port that refuses every connection.
std::string OrdnerMitVerknuepfterErgebnisdatei(const fs::path& ordner, const fs::path& ziel, uint16_t port) {
    const std::string o = batch_process::Programmordner(ordner);
    fs::create_directories(ziel.parent_path());
    krbsw_test::writeFile(ziel.string(), kAlterErfolg);
    fs::create_symlink(ziel, ordner / "krbsw.ERG");
    krbsw_test::writeFile(o + "/ZU.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                         "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(port) + "\r\n");
    return o;
}

// A run that fails writes its result into the file that the linked "krbsw.ERG" points to, where a
// script that reads the link finds it; the link stays a link. The same when /RESULTFILE: names it.
TEST(Ergebnisdatei, AFailingRunsResultReachesTheFileBehindALinkedResultFile) {
    krbsw_test::TempDir dir;
    krbsw_test::RefusingPort zu;
    struct Fall {
        const char* name;
        bool ergebnisdatei;  // /RESULTFILE: names the link
    };
    const Fall faelle[] = {{"link", false}, {"link named by /RESULTFILE:", true}};
    struct Lauf {
        std::string ordner;
        fs::path ziel;
        std::unique_ptr<batch_process::Prozess> krbsw;
    };
    std::vector<Lauf> laeufe(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Lauf& l = laeufe[i];
        l.ziel = dir.path() / "ueberwachung" / ("station" + std::to_string(i) + ".ERG");
        l.ordner = OrdnerMitVerknuepfterErgebnisdatei(dir.path() / ("program" + std::to_string(i)), l.ziel, zu.port());
        std::vector<std::string> argumente{"/CONNECTION:NAME=" + l.ordner + "/ZU.CON,BUSADR=2", "/SETTIME:NOW",
                                           "/LANGUAGE:GERMAN"};
        if (faelle[i].ergebnisdatei) argumente.push_back("/RESULTFILE:" + l.ordner + "/krbsw.ERG");
        l.krbsw = batch_process::Krbsw(argumente, dir.path() / ("krbsw" + std::to_string(i) + ".out"), l.ordner);
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Lauf& l = laeufe[i];
        EXPECT_EQ(l.krbsw->Ende(), 1) << l.krbsw->Ausgabe();
        const fs::path erg = fs::path(l.ordner) / "krbsw.ERG";
        EXPECT_TRUE(fs::is_symlink(erg));
        EXPECT_EQ(fs::read_symlink(erg), l.ziel);
        const auto z = batch_process::Zeilen(batch_process::Lesen(l.ziel));
        ASSERT_EQ(z.size(), 8u) << batch_process::Lesen(l.ziel);
        EXPECT_EQ(z[3], "-3");
        EXPECT_EQ(z[6].rfind("FEHLER: ", 0), 0u) << z[6];
        EXPECT_EQ(z[7], std::to_string(l.krbsw->pid()));
    }
}

// A run empties the file behind a linked result file at its start: killed before its end, it leaves
// no earlier success there for a script to take for its own. (The run is held at its start by a
// program folder that another run holds.)
TEST(Ergebnisdatei, AKilledRunLeavesNoEarlierSuccessBehindTheLink) {
    krbsw_test::TempDir dir;
    krbsw_test::RefusingPort zu;
    const fs::path ziel = dir.path() / "ueberwachung" / "station.ERG";
    const std::string ordner = OrdnerMitVerknuepfterErgebnisdatei(dir.path() / "program", ziel, zu.port());
    const int sperre = ::open((ordner + "/krbsw.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(sperre, 0);
    ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
    auto lauf = batch_process::Krbsw({"/CONNECTION:NAME=" + ordner + "/ZU.CON,BUSADR=2", "/SETTIME:NOW",
                                      "/LANGUAGE:GERMAN"},
                                     dir.path() / "krbsw.out", ordner);
    EXPECT_TRUE(batch_process::WartenAuf(
        [&] { return lauf->Ausgabe().find("wartet") != std::string::npos || !lauf->Laeuft(); },
        std::chrono::seconds(60)));
    ASSERT_TRUE(lauf->Laeuft()) << lauf->Ausgabe();
    const fs::path erg = fs::path(ordner) / "krbsw.ERG";
    EXPECT_TRUE(fs::is_symlink(erg));
    EXPECT_EQ(batch_process::Lesen(ziel), "");
    ::kill(lauf->pid(), SIGKILL);
    EXPECT_EQ(lauf->Ende(), 128 + SIGKILL);
    ::close(sperre);
    EXPECT_TRUE(fs::is_symlink(erg));
    EXPECT_TRUE(fs::is_regular_file(ziel));
    EXPECT_EQ(batch_process::Lesen(ziel), "");
}

// A run whose result file cannot be written (a folder stands in its place, or the link leads into a
// folder that is not there) has not told its result: it says so in one line on standard error and
// ends with exit status 1, although its job succeeded.
TEST(Ergebnisdatei, AResultFileThatCannotBeWrittenIsToldAndFailsTheRun) {
    krbsw_test::TempDir dir;
    struct Fall {
        const char* name;
        std::function<void(const fs::path& erg)> anlegen;
    };
    const Fall faelle[] = {
        {"a folder", [](const fs::path& erg) { fs::create_directory(erg); }},
        {"a link into no folder", [&dir](const fs::path& erg) { fs::create_symlink(dir.path() / "weg" / "krbsw.ERG", erg); }},
    };
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), "program" + std::to_string(i),
                                                      std::vector<std::string>{}));
        Stapellauf& l = *laeufe.back();
        ASSERT_TRUE(l.Bereit());
        faelle[i].anlegen(fs::path(l.Ordner()) / "krbsw.ERG");
        l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"});
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
        const std::string log = batch_process::Lesen(fs::path(l.Ordner()) / "krbsw.LOG");
        EXPECT_NE(log.find(kUhrGesetzt), std::string::npos) << log;
        const std::string zeile = "krbsw: Die Ergebnisdatei \"" + l.Ordner() + "/krbsw.ERG\" konnte nicht geschrieben werden (";
        const std::string ausgabe = l.Ausgabe();
        EXPECT_NE(ausgabe.find(zeile), std::string::npos) << ausgabe;
    }
}

// ---------------------------------------------------------------------------------------------------
// Stops as the tools send them, at every moment of a run.

const std::string kAngehalten = "FEHLER: Der Lauf wurde durch das Signal SIGTERM angehalten!";

// A controller that accepts the connection and never answers, reached through a connection file with
// the default time-outs (no ReadWriteTimeout: every try waits long): a stop while the program
// searches the bus addresses, or identifies the controller, ends the run within the README's two
// seconds (and what the machine takes to end a program), with its result, whatever the time-outs.
// (Waiting out the tries took more than half a minute.)
TEST(Stopsignale, AStopWhileTheControllerIsSearchedOrIdentifiedEndsTheRunWithinSeconds) {
    const char* const busadressen[] = {"", ",BUSADR=2"};
    krbsw_test::TempDir dir;
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (const char* b : busadressen) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), *b ? "kennung" : "suche",
                                                      std::vector<std::string>{"--lose", "100000"}));
        Stapellauf& l = *laeufe.back();
        ASSERT_TRUE(l.Bereit());
        const std::string con = batch_process::Lesen(l.Verbindung());
        krbsw_test::writeFile(l.Verbindung(), con.substr(0, con.find("ReadWriteTimeout=")));
        l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + b, "/SETTIME:NOW", "/LANGUAGE:GERMAN"});
    }
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE(*busadressen[i] ? "identification" : "search");
        Stapellauf& l = *laeufe[i];
        ASSERT_TRUE(batch_process::WartenAuf([&] { return l.AnfragenBisher() >= 1; }, std::chrono::seconds(60)))
            << l.Ausgabe();
        const auto gestoppt = std::chrono::steady_clock::now();
        ::kill(l.Pid(), SIGTERM);
        EXPECT_EQ(l.Ende(std::chrono::seconds(60)), 1) << l.Ausgabe();
        const auto dauer = std::chrono::steady_clock::now() - gestoppt;
        const auto spielraum = batch_process::StartUndEnde(dir.path());
        EXPECT_TRUE(batch_process::InnerhalbDesStopps(dauer, spielraum));
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        EXPECT_EQ(l.Zeilen()[6], kAngehalten);
    }
}

// Sends SIGTERM to each run once its moment has come (soweit(i)); false when not every run got its
// stop within the limit.
bool AnhaltenWenn(const std::vector<std::unique_ptr<Stapellauf>>& laeufe, const std::function<bool(std::size_t)>& soweit,
                  std::chrono::milliseconds grenze) {
    std::vector<bool> gesendet(laeufe.size(), false);
    return batch_process::WartenAuf(
        [&] {
            for (std::size_t i = 0; i < laeufe.size(); ++i) {
                if (gesendet[i] || !soweit(i)) continue;
                ::kill(laeufe[i]->Pid(), SIGTERM);
                gesendet[i] = true;
            }
            return std::find(gesendet.begin(), gesendet.end(), false) == gesendet.end();
        },
        grenze);
}

// Whether the run has taken its first step: it emptied the earlier result file (kAlterErfolg, put
// there before the start).
bool ErsterSchrittGetan(const Stapellauf& l) {
    return batch_process::Lesen(fs::path(l.Ordner()) / "krbsw.ERG").find(kAlterErfolg) == std::string::npos;
}

// Sends SIGTERM to each run the given time after its first step; false when not every run got its stop
// within the limit.
bool NachDemErstenSchrittAnhalten(const std::vector<std::unique_ptr<Stapellauf>>& laeufe, const std::vector<int>& nachMs,
                                  std::chrono::milliseconds grenze) {
    std::vector<std::chrono::steady_clock::time_point> geleert(laeufe.size());
    return AnhaltenWenn(
        laeufe,
        [&](std::size_t i) {
            const auto jetzt = std::chrono::steady_clock::now();
            if (geleert[i] == std::chrono::steady_clock::time_point{}) {
                if (ErsterSchrittGetan(*laeufe[i])) geleert[i] = jetzt;
                return false;
            }
            return jetzt - geleert[i] >= std::chrono::milliseconds(nachMs[i]);
        },
        grenze);
}

// A stop at any moment of the start, from the program's first step on (when it has emptied the result
// file of the run before): exit status 1 and the stop's line, never the earlier run's success and
// never a success of a write that did not happen.
TEST(Stopsignale, AStopAtAnyMomentOfTheStartIsTold) {
    const int nachMs[] = {0, 30, 60, 100, 150, 250};
    krbsw_test::TempDir dir;
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (const int ms : nachMs) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), "nach" + std::to_string(ms), std::vector<std::string>{}));
        Stapellauf& l = *laeufe.back();
        ASSERT_TRUE(l.Bereit());
        krbsw_test::writeFile(l.Ordner() + "/krbsw.ERG", kAlterErfolg);
        l.Schreiben(VieleGruppen());
    }
    ASSERT_TRUE(NachDemErstenSchrittAnhalten(laeufe, std::vector<int>(std::begin(nachMs), std::end(nachMs)),
                                             std::chrono::seconds(60)));
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE(std::to_string(nachMs[i]) + " ms after the old result was emptied");
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(std::chrono::seconds(60)), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        EXPECT_NE(l.Zeilen()[6].find("durch das Signal SIGTERM"), std::string::npos) << l.Zeilen()[6];
    }
}

// A stop after the controller answered the commit: the configuration is in the controller, so the
// write's "OK: " line stays, and the stop follows it, with the KRPs that the time-master step no
// more visited; the run fails with the stop's code.
TEST(Stopsignale, AStopAfterTheCommitKeepsTheWritesOkLine) {
    std::string datei = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n";
    std::vector<std::string> simArgs{"--controller", "2", "--delay", "150"};
    for (int krp = 5; krp <= 9; ++krp) {
        datei += " " + std::to_string(krp - 4) + " ; Licht " + std::to_string(krp) + " ; " + std::to_string(krp) +
                 " ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n";
        simArgs.insert(simArgs.end(), {"--krp", std::to_string(krp)});
    }
    datei += "\r\n[GRUPPENPARAMETER]\r\n\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n"
             "[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "programm", simArgs);
    ASSERT_TRUE(l.Bereit());
    l.Schreiben(datei);
    // The OK line is logged before the time-master step begins; each KRP takes a few answers.
    ASSERT_TRUE(l.LogZeigt(kGeschrieben)) << l.Ausgabe();
    ::kill(l.Pid(), SIGTERM);
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-3");
    const std::string& z7 = l.Zeilen()[6];
    const std::string anfang = kGeschrieben + ":CRLF:" + kAngehalten +
                               ":CRLF:Der Zeitmasterbetrieb wurde bei folgenden KRPs nicht gepr\xFC" "ft::CRLF:KRP an Busadr. ";
    EXPECT_EQ(z7.rfind(anfang, 0), 0u) << z7;
    EXPECT_NE(z7.find("KRP an Busadr. 9:CRLF:" + kZeitmasterWarnung), std::string::npos) << z7;
}

// A stop in the pause before the clock job reads the clock back: the clock was set; the line says so
// and that it was not checked because of the stop, with the stop's code.
TEST(Stopsignale, AStopBeforeTheClockIsReadBackSaysTheClockWasSet) {
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "programm", {});
    ASSERT_TRUE(l.Bereit());
    l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"});
    // The clock write: a write request (service 0x11) of the seven bytes of a date and time.
    const auto uhrGeschrieben = [&] {
        for (const auto& r : l.Anfragen())
            if (r.size() == 13 + 7 && r[8] == 0x11) return true;
        return false;
    };
    ASSERT_TRUE(batch_process::WartenAuf(uhrGeschrieben, std::chrono::seconds(60))) << l.Ausgabe();
    ::kill(l.Pid(), SIGTERM);
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-3");
    const std::string& z7 = l.Zeilen()[6];
    EXPECT_EQ(z7.rfind("FEHLER: Die Uhr des KRB \"KRB-SIM\" wurde von ", 0), 0u) << z7;
    const std::string ende = " gesetzt und wegen des Signals SIGTERM nicht gepr\xFC" "ft!";
    EXPECT_TRUE(z7.size() > ende.size() && z7.compare(z7.size() - ende.size(), ende.size(), ende) == 0) << z7;
}

// Writes stopped through timeout(1) at moments spread over the write: timeout passes a stop it
// receives (from a service manager, from a script) on as it passes its own, to the program and then to
// its process group. A moment is the number of requests the controller has received (0: right after
// the program's first step, when it has emptied the earlier result file), all well before the write's
// end, so that every stop meets a write in progress however fast or slow the machine: each run leaves
// a result with the stop's line, none is killed, and the next write into the same simulator succeeds.
// The suite runs a few moments; KRBSW_STOP_RUNS=30 runs that many at random moments (seed
// KRBSW_STOP_SEED).
TEST(Stopsignale, WritesStoppedThroughTimeoutAtManyMomentsEachTellTheStop) {
    const auto zahl = [](const char* name, unsigned vorgabe) {
        const char* v = std::getenv(name);
        return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : vorgabe;
    };
    const unsigned laeufe = zahl("KRBSW_STOP_RUNS", 4);
    std::mt19937 zufall(zahl("KRBSW_STOP_SEED", 20261214));
    // The write of the forty groups takes about sixty requests, its commit among the last of them: the
    // last moment leaves more than twenty-five (150 ms each) between the stop and the commit.
    const std::size_t momente[] = {0, 5, 15, 30};
    krbsw_test::TempDir dir;
    // At most four at once, each against its own simulator.
    for (unsigned anfang = 0; anfang < laeufe; anfang += 4) {
        std::vector<std::unique_ptr<Stapellauf>> gruppe;
        std::vector<std::size_t> nach;
        for (unsigned i = anfang; i < std::min(laeufe, anfang + 4); ++i) {
            nach.push_back(laeufe <= 4 ? momente[i] : std::uniform_int_distribution<std::size_t>(0, 30)(zufall));
            gruppe.push_back(std::make_unique<Stapellauf>(dir.path(), "lauf" + std::to_string(i),
                                                          std::vector<std::string>{"--delay", "150"}));
            Stapellauf& l = *gruppe.back();
            ASSERT_TRUE(l.Bereit());
            krbsw_test::writeFile(l.Ordner() + "/krbsw.ERG", kAlterErfolg);
            l.StartenDurch({"timeout", "--preserve-status", "-s", "TERM", "600"}, l.Schreibauftrag(VieleGruppen()));
        }
        ASSERT_TRUE(AnhaltenWenn(
            gruppe, [&](std::size_t i) { return ErsterSchrittGetan(*gruppe[i]) && gruppe[i]->AnfragenBisher() >= nach[i]; },
            std::chrono::seconds(120)));
        for (std::size_t i = 0; i < gruppe.size(); ++i) {
            SCOPED_TRACE("stopped after " + std::to_string(nach[i]) + " requests");
            Stapellauf& l = *gruppe[i];
            const int status = l.Ende(std::chrono::seconds(90), true);
            EXPECT_EQ(status, 1) << l.Ausgabe();
            ASSERT_GE(l.Zeilen().size(), 7u) << status << l.Ausgabe();
            EXPECT_EQ(l.Zeilen()[3], "-3");
            EXPECT_NE(l.Zeilen()[6].find("durch das Signal SIGTERM"), std::string::npos) << l.Zeilen()[6];
            EXPECT_EQ(l.Zeilen()[6].find(kGeschrieben), std::string::npos) << l.Zeilen()[6];
            l.Schreiben(VieleGruppen());
        }
        for (std::size_t i = 0; i < gruppe.size(); ++i) {
            SCOPED_TRACE("the write after the stop after " + std::to_string(nach[i]) + " requests");
            Stapellauf& l = *gruppe[i];
            EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
            ASSERT_GE(l.Zeilen().size(), 7u);
            EXPECT_EQ(l.Zeilen()[6], kGeschrieben);
        }
    }
}

// A link lost while the program identifies the controller, after its first answers, or while it
// searches the bus addresses: the lost link is the first line, what failed because of it follows.
TEST(Ergebniszeile, ALinkLostWhileTheControllerIsIdentifiedIsNamedFirst) {
    struct Fall {
        const char* busadresse;
        const char* nach;  // answers before the link drops
    };
    const Fall faelle[] = {{",BUSADR=2", "1"}, {",BUSADR=2", "2"}, {"", "1"}, {"", "4"}};
    krbsw_test::TempDir dir;
    std::vector<std::unique_ptr<Stapellauf>> laeufe;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        laeufe.push_back(std::make_unique<Stapellauf>(dir.path(), "lauf" + std::to_string(i),
                                                      std::vector<std::string>{"--drop-after", faelle[i].nach}));
        ASSERT_TRUE(laeufe.back()->Bereit());
        laeufe.back()->Starten({"/CONNECTION:NAME=" + laeufe.back()->Verbindung() + faelle[i].busadresse,
                                "/SETTIME:NOW", "/LANGUAGE:GERMAN"});
    }
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        SCOPED_TRACE(std::string(*faelle[i].busadresse ? "identification" : "search") + ", dropped after " +
                     faelle[i].nach);
        Stapellauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        const std::string& z7 = l.Zeilen()[6];
        EXPECT_EQ(z7.rfind("FEHLER: Die Verbindung \"SIM\" wurde unterbrochen!:CRLF:FEHLER: Verbindung zum KRB ", 0), 0u)
            << z7;
        EXPECT_EQ(z7.find("Kein KRB angeschlossen"), std::string::npos) << z7;
    }
}

// A fault of the program while a write puts its tables into the controller: the result names the
// fault, then the incomplete configuration and the lock the write leaves, as a stopped write does.
TEST(Ergebniszeile, AFaultDuringAWriteNamesTheIncompleteConfiguration) {
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "programm", {"--delay", "80"});
    ASSERT_TRUE(l.Bereit());
    l.Schreiben(VieleGruppen());
    ASSERT_TRUE(batch_process::WartenAuf([&] { return l.AnfragenBisher() >= 40; }, std::chrono::seconds(60)))
        << l.Ausgabe();
    batch_process::FehlerSenden(l.Pid());
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-99");
    const std::string& z7 = l.Zeilen()[6];
    EXPECT_EQ(z7.rfind("FEHLER: SIGSEGV: ", 0), 0u) << z7;
    const std::string ende = ":CRLF:" + kUnvollstaendigGesperrt;
    EXPECT_TRUE(z7.size() > ende.size() && z7.compare(z7.size() - ende.size(), ende.size(), ende) == 0) << z7;
}

// Standard error that nobody reads (a pipe whose reader has gone, as a scheduler may leave it): the
// run's line there (here: its lock file cannot be used) is lost, and nothing else changes: the job
// is done.
TEST(Programm, StandardErrorThatNobodyReadsEndsNoRun) {
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "programm", {});
    ASSERT_TRUE(l.Bereit());
    fs::create_directory(fs::path(l.Ordner()) / "krbsw.LCK");
    const std::string fifo = dir.file("stderr");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there while the run opens the pipe, and gone before it writes.
    const int leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leser, 0);
    krbsw_test::ChildSettings einstellungen{
        {"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"},
        {{"KRBSW_HOME", l.Ordner()}}, {}, krbsw_test::ToFile(fifo), krbsw_test::ToOutput()};
    krbsw_test::ChildProcess lauf((krbsw_test::buildBinFolder() / "krbsw").string(), einstellungen);
    ::close(leser);
    ASSERT_TRUE(lauf.started()) << lauf.startError();
    EXPECT_EQ(lauf.wait(std::chrono::seconds(90)).value_or(-1000), 0);
    const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(l.Ordner()) / "krbsw.ERG"));
    ASSERT_GE(z.size(), 7u);
    EXPECT_EQ(z[3], "0");
    EXPECT_EQ(z[6].rfind(kUhrGesetzt, 0), 0u) << z[6];
}

// /LANGUAGE:ENGLISH makes the run English whether or not the program's INI file can keep the language
// (write-protected and holding German; a folder in its place): every line of the log and the result
// is English, also the line of a fault.
TEST(Programm, EnglishIsTheRunsLanguageWhateverTheIniFileTakes) {
    struct Fall {
        const char* name;
        std::function<void(const std::string& ini)> anlegen;
    };
    const Fall faelle[] = {
        {"a write-protected INI file",
         [](const std::string& ini) {
             krbsw_test::writeFile(ini, std::string("[krbsw]\r\nLANGUAGE=DEU\r\n"));
             fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
        {"a folder in place of the INI file", [](const std::string& ini) { fs::create_directory(ini); }},
    };
    krbsw_test::TempDir dir;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].name);
        const std::string o = batch_process::Programmordner(dir.path() / std::to_string(i));
        fs::remove(fs::path(o) / "krbsw.INI");
        faelle[i].anlegen(o + "/krbsw.INI");
        const fs::path log = fs::path(o) / "krbsw.LOG";
        batch_process::Prozess lauf((krbsw_test::buildBinFolder() / "krbsw").string(),
                                    {"/CONNECTION:NAME=Keine", "/SETTIME:NOW", "/LANGUAGE:ENGLISH"},
                                    dir.path() / (std::to_string(i) + ".out"),
                                    {"KRBSW_HOME=" + o, "LANG=C.UTF-8", "LC_ALL=", "LC_MESSAGES="});
        // The failed start logs that it ends and waits a few seconds: a fault then.
        ASSERT_TRUE(batch_process::WartenAuf(
            [&] { return batch_process::Lesen(log).find("KRB-SW is closing!") != std::string::npos || !lauf.Laeuft(); },
            std::chrono::seconds(120)))
            << batch_process::Lesen(log);
        ASSERT_TRUE(lauf.Laeuft()) << batch_process::Lesen(log);
        batch_process::FehlerSenden(lauf.pid());
        EXPECT_EQ(lauf.Ende(), 1) << lauf.Ausgabe();
        const std::string text = batch_process::Lesen(log);
        for (const char* deutsch : {"FEHLER", "Fehler", "wird beendet", "Datei", "Verbindung"})
            EXPECT_EQ(text.find(deutsch), std::string::npos) << deutsch << " in " << text;
        EXPECT_NE(text.find("FATAL ERROR! The connection \"Keine.CON\" is not defined!"), std::string::npos) << text;
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(o) / "krbsw.ERG"));
        ASSERT_GE(z.size(), 7u);
        EXPECT_EQ(z[3], "-99");
        EXPECT_EQ(z[6].rfind("FATAL ERROR! The connection \"Keine.CON\" is not defined!:CRLF:ERROR: SIGSEGV: ", 0), 0u)
            << z[6];
    }
}

// ---------------------------------------------------------------------------------------------------
// Two runs at one controller: the write lock (parameter 100).

// A program folder of its own whose connection file SIM.CON reaches the simulator of another run (a
// second program at the same controller).
std::string OrdnerAmSelbenSimulator(const fs::path& ordner, const Stapellauf& l) {
    const std::string o = batch_process::Programmordner(ordner);
    krbsw_test::writeFile(o + "/SIM.CON", batch_process::Lesen(l.Verbindung()));
    return o;
}

// What a read finds when the write lock stands for a transfer into the controller the whole wait;
// freigegeben: the read freed it as left over (else its write freed it during the read).
std::string GesperrtGelesen(const std::string& datei, bool ersetzt, bool freigegeben = true) {
    return "FEHLER: Der KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" war f\xFC" "r eine \xDC" "bertragung in den KRB "
           "gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die Sperre hinterlassen! Die "
           "gelesene Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig" +
           (ersetzt ? "; sie wurde in \"" + datei + "\" gespeichert."
                    : " und ersetzt die Datei \"" + datei + "\" nicht.") +
           (freigegeben ? " Das Lesen hat die Sperre freigegeben." : " Die Sperre wurde w\xE4" "hrend des Lesens freigegeben.");
}

// How long a whole write takes on the line, for the runs a test starts from now on (the environment's
// KRBSW_WRITE_TIME_MS), as long as the object lives: a read frees a lock that stood from its start
// only once it has stood that long.
class Schreibdauer {
public:
    explicit Schreibdauer(const char* ms) { ::setenv("KRBSW_WRITE_TIME_MS", ms, 1); }
    ~Schreibdauer() { ::unsetenv("KRBSW_WRITE_TIME_MS"); }
    Schreibdauer(const Schreibdauer&) = delete;
    Schreibdauer& operator=(const Schreibdauer&) = delete;
};

// The nightly backup (a batch read with the clock job, as the README's cron example) while a program
// on another machine writes into the controller, or while the lock stands as another writer holds it: the read
// waits, reads, and never passes what it read for a good configuration: the run fails with -2 and says
// why, and the last backup stays as it was (without one, the read is stored and named). A write in
// progress is waited for, and its lock left to it (it ends with its OK); a lock that stood longer than
// a whole write takes (here: set to nothing) is freed as left over.
TEST(Schreibsperre, AReadDuringAWriteNeverPassesForAGoodBackup) {
    struct Fall {
        const char* name;
        bool schreibtGerade;  // another run writes (else: --hold-lock)
        bool sicherungDa;     // the last backup exists
    };
    const Fall faelle[] = {
        {"another run writes", true, true}, {"lock held, backup there", false, true}, {"lock held, no backup", false, false}};
    const std::string alteSicherung = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n"
                                      " 1 ; Alt ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n";
    std::string grosserPlan = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n\r\n[GRUPPENPARAMETER]\r\n";
    for (int g = 1; g <= 150; ++g) grosserPlan += " " + std::to_string(g) + " ; Gruppe " + std::to_string(g) + " ;\r\n";
    grosserPlan += "\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
    krbsw_test::TempDir dir;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(f.name);
        Stapellauf schreiber(dir.path(), "schreiber" + std::to_string(i),
                             f.schreibtGerade ? std::vector<std::string>{"--clients", "2", "--delay", "60"}
                                              : std::vector<std::string>{"--hold-lock", "600000"});
        ASSERT_TRUE(schreiber.Bereit());
        if (f.schreibtGerade) {
            schreiber.AufAndererMaschine(dir.path() / ("andere" + std::to_string(i)));
            schreiber.Schreiben(grosserPlan);
            // The lock handshake takes a few requests; then the tables go in for many seconds.
            ASSERT_TRUE(batch_process::WartenAuf([&] { return schreiber.AnfragenBisher() >= 40; }, std::chrono::seconds(60)))
                << schreiber.Ausgabe();
        }
        const std::string o = OrdnerAmSelbenSimulator(dir.path() / ("leser" + std::to_string(i)), schreiber);
        const fs::path sicherungen = dir.path() / ("sicherungen" + std::to_string(i));
        fs::create_directories(sicherungen);
        const std::string datei = (sicherungen / "KRB-SIM SN123456.CSV").string();
        if (f.sicherungDa) krbsw_test::writeFile(datei, alteSicherung);
        std::unique_ptr<Schreibdauer> keine;
        if (!f.schreibtGerade) keine = std::make_unique<Schreibdauer>("0");
        auto leser = batch_process::Krbsw({"/CONNECTION:NAME=" + o + "/SIM.CON,BUSADR=2,READ", "/SETTIME:NOW",
                                           "/DEFAULT:DIRECTORY=" + sicherungen.string(), "/LANGUAGE:GERMAN"},
                                          dir.path() / ("leser" + std::to_string(i) + ".out"), o);
        EXPECT_EQ(leser->Ende(), 1) << leser->Ausgabe();
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(o) / "krbsw.ERG"));
        ASSERT_GE(z.size(), 7u) << leser->Ausgabe();
        EXPECT_EQ(z[3], "-2");
        EXPECT_EQ(z[6], GesperrtGelesen(datei, !f.sicherungDa, !f.schreibtGerade));
        if (f.sicherungDa)
            EXPECT_EQ(batch_process::Lesen(datei), alteSicherung);
        else
            EXPECT_NE(batch_process::Lesen(datei).find("[GRUPPENPARAMETER]"), std::string::npos);
        // The writer's lock was left to it: its write went over.
        if (f.schreibtGerade) {
            EXPECT_EQ(schreiber.Ende(std::chrono::seconds(120)), 0) << schreiber.Ausgabe();
            ASSERT_GE(schreiber.Zeilen().size(), 7u);
            EXPECT_EQ(schreiber.Zeilen()[6], kGeschrieben);
        }
    }
}

// A write whose link was lost leaves the write lock set: its line says so and how to free it. The
// next write finds the lock and fails as busy, saying the same; a read of the controller frees the
// lock (and says what it found), and the write after it succeeds. (The simulator of the lost link
// hands its memory, with the lock, to the next one.)
TEST(Schreibsperre, ALockLeftByAWriteThatLostItsLinkIsFreedAsTheLinesSay) {
    // A whole write takes nothing here: the read frees the lock it finds at once.
    Schreibdauer keine("0");
    const std::string verloren = "FEHLER: Die Verbindung \"SIM\" wurde unterbrochen!";
    const std::string fehler = "FEHLER: Bei der Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber Verbindung "
                               "\"SIM\" sind Fehler aufgetreten!";
    const std::string belegt = "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber "
                               "Verbindung \"SIM\" abgebrochen! Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB "
                               "gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die Sperre "
                               "hinterlassen. Ein Lesen der Konfiguration aus dem KRB gibt sie frei.";
    krbsw_test::TempDir dir;
    const std::string speicher = dir.file("speicher.dump");
    {
        Stapellauf l(dir.path(), "verloren", {"--drop-after", "35", "--dump", speicher});
        ASSERT_TRUE(l.Bereit());
        l.Schreiben(VieleGruppen());
        EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        EXPECT_EQ(l.Zeilen()[3], "-3");
        EXPECT_EQ(l.Zeilen()[6], verloren + ":CRLF:" + fehler + ":CRLF:" + kUnvollstaendigGesperrt);
    }
    ASSERT_NE(batch_process::Lesen(speicher).find("\nlock 21845\n"), std::string::npos) << batch_process::Lesen(speicher);
    Stapellauf l(dir.path(), "danach", {"--load", speicher});
    ASSERT_TRUE(l.Bereit());
    l.Schreiben(VieleGruppen());
    EXPECT_EQ(l.Ende(std::chrono::seconds(90), true), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-2");
    EXPECT_EQ(l.Zeilen()[6], belegt);
    // The way the lines name: a read of the controller.
    l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2,READ", "/SETTIME:NOW",
               "/DEFAULT:DIRECTORY=" + dir.path().string(), "/LANGUAGE:GERMAN"});
    EXPECT_EQ(l.Ende(std::chrono::seconds(90), true), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-2");
    EXPECT_EQ(l.Zeilen()[6], GesperrtGelesen(dir.file("KRB-SIM SN123456.CSV"), true));
    l.Schreiben(VieleGruppen());
    EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "1");
    EXPECT_EQ(l.Zeilen()[6], kGeschrieben);
}


// A configuration of as many groups, named after the given word.
std::string Gruppenplan(int anzahl, const std::string& name) {
    std::string text = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n\r\n[GRUPPENPARAMETER]\r\n";
    for (int g = 1; g <= anzahl; ++g) text += " " + std::to_string(g) + " ; " + name + " " + std::to_string(g) + " ;\r\n";
    return text + "\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
}

// The nightly backup: a batch read with the clock job from the program folder into the folder.
std::unique_ptr<batch_process::Prozess> Sicherung(const std::string& programmordner, const fs::path& ordner,
                                                  const fs::path& ausgabe) {
    return batch_process::Krbsw({"/CONNECTION:NAME=" + programmordner + "/SIM.CON,BUSADR=2,READ", "/SETTIME:NOW",
                                 "/DEFAULT:DIRECTORY=" + ordner.string(), "/LANGUAGE:GERMAN"},
                                ausgabe, programmordner);
}

// A connection file of the runs with a longer answer limit (a controller that answers slowly).
void Antwortgrenze(const std::string& verbindung, const std::string& millisekunden) {
    std::string text = batch_process::Lesen(verbindung);
    const std::string alt = "ReadWriteTimeout=300";
    text.replace(text.find(alt), alt.size(), "ReadWriteTimeout=" + millisekunden);
    krbsw_test::writeFile(verbindung, text);
}

// Waits until the simulator of the run has logged the lock step ("requested", "granted").
bool SperrschrittGeloggt(const Stapellauf& l, const std::string& schritt) {
    return batch_process::WartenAuf(
        [&] { return batch_process::Lesen(l.SimLog()).find("= lock " + schritt) != std::string::npos; },
        std::chrono::seconds(60));
}

const std::string kSperreGesetzt = "FEHLER: Die Sperre des KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" f\xFC" "r die "
                                   "\xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt (ein Schreiben meldet dann \"KRB "
                                   "meldet Busy!\"); ein Lesen der Konfiguration aus dem KRB gibt sie frei.";

// A write from another machine that begins while the nightly backup reads the tables (runs on one
// machine take turns): the read finds the lock standing after its last table, though it was free at
// its start. What it read may be part old, part new: the
// run fails with -2 and says so, the last backup stays as it was, and the read leaves the write's
// lock alone, so that the write commits and its OK is true.
TEST(Schreibsperre, AWriteThatBeginsDuringAReadFailsTheReadAndKeepsItsLock) {
    krbsw_test::TempDir dir;
    const std::string speicher = dir.file("alt.dump");
    {
        Stapellauf l(dir.path(), "vorher", {"--dump", speicher});
        ASSERT_TRUE(l.Bereit());
        l.Schreiben(Gruppenplan(300, "Alt"));
        ASSERT_EQ(l.Ende(), 0) << l.Ausgabe();
    }
    // Every answer 30 ms late, and those to writes 40 ms more: the read of 300 groups takes seconds,
    // the write of 300 groups longer still. The read's 80th answer waits for the write's lock,
    // however long the write takes to start: the read meets it before its last table.
    Stapellauf schreiber(dir.path(), "schreiber",
                         {"--load", speicher, "--clients", "2", "--delay", "30", "--write-delay", "40",
                          "--hold-until-lock", "80"});
    ASSERT_TRUE(schreiber.Bereit());
    const std::string o = OrdnerAmSelbenSimulator(dir.path() / "leser", schreiber);
    Antwortgrenze(o + "/SIM.CON", "60000");
    const fs::path sicherungen = dir.path() / "sicherungen";
    fs::create_directories(sicherungen);
    const std::string datei = (sicherungen / "KRB-SIM SN123456.CSV").string();
    const std::string alteSicherung = Gruppenplan(2, "Gestern");
    krbsw_test::writeFile(datei, alteSicherung);
    auto leser = Sicherung(o, sicherungen, dir.path() / "leser.out");
    // The read has found the lock free and is in its groups.
    ASSERT_TRUE(batch_process::WartenAuf([&] { return schreiber.AnfragenBisher() >= 80; }, std::chrono::seconds(60)))
        << leser->Ausgabe();
    schreiber.AufAndererMaschine(dir.path() / "andere");
    schreiber.Schreiben(Gruppenplan(300, "Neu"));
    EXPECT_EQ(leser->Ende(), 1) << leser->Ausgabe();
    const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(o) / "krbsw.ERG"));
    ASSERT_GE(z.size(), 7u) << leser->Ausgabe();
    EXPECT_EQ(z[3], "-2");
    EXPECT_EQ(z[6], "FEHLER: W\xE4" "hrend des Lesens hat eine \xDC" "bertragung in den KRB an Busadresse 2 \xFC" "ber "
                    "Verbindung \"SIM\" begonnen! Die gelesene Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig "
                    "und ersetzt die Datei \"" + datei + "\" nicht.");
    EXPECT_EQ(batch_process::Lesen(datei), alteSicherung);
    EXPECT_EQ(schreiber.Ende(std::chrono::seconds(120)), 0) << schreiber.Ausgabe();
    ASSERT_GE(schreiber.Zeilen().size(), 7u);
    EXPECT_EQ(schreiber.Zeilen()[3], "1");
    EXPECT_EQ(schreiber.Zeilen()[6], kGeschrieben);
}

// A read that comes while a write from another machine writes finds the lock standing the whole
// wait. It cannot tell it from a lock left over by what it sees, so it frees it only once it has stood
// longer than a whole write takes on the line (hours on this one's own bound): the write's end frees
// the lock, during the read's tables or its wait at the end, and the write ends with its OK. Given a bound the write
// outlasts (an administrator's KRBSW_WRITE_TIME_MS that is too short), the read frees the lock as left
// over; the write then looks at its lock before its commit: no longer its own, it commits nothing and
// reports no OK, but that another program freed or took the lock and that the controller may hold a
// configuration mixed from two writes.
TEST(Schreibsperre, AReadDuringAWriteFromAnotherMachineLeavesItsLockToIt) {
    for (const bool zuKurz : {false, true}) {
        SCOPED_TRACE(zuKurz ? "bound too short" : "the line's bound");
        krbsw_test::TempDir dir;
        // Answers to writes 60 ms late: the write of 300 groups takes many seconds, the read does not.
        Stapellauf schreiber(dir.path(), "schreiber", {"--clients", "2", "--write-delay", "60"});
        ASSERT_TRUE(schreiber.Bereit());
        schreiber.AufAndererMaschine(dir.path() / "andere");
        schreiber.Schreiben(Gruppenplan(300, "Neu"));
        ASSERT_TRUE(SperrschrittGeloggt(schreiber, "granted")) << schreiber.Ausgabe();
        const std::string o = OrdnerAmSelbenSimulator(dir.path() / "leser", schreiber);
        const fs::path sicherungen = dir.path() / "sicherungen";
        fs::create_directories(sicherungen);
        std::unique_ptr<Schreibdauer> grenze;
        if (zuKurz) grenze = std::make_unique<Schreibdauer>("0");
        auto leser = Sicherung(o, sicherungen, dir.path() / "leser.out");
        EXPECT_EQ(leser->Ende(std::chrono::seconds(120)), 1) << leser->Ausgabe();
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(o) / "krbsw.ERG"));
        ASSERT_GE(z.size(), 7u) << leser->Ausgabe();
        EXPECT_EQ(z[3], "-2");
        EXPECT_EQ(z[6], GesperrtGelesen((sicherungen / "KRB-SIM SN123456.CSV").string(), true, zuKurz));
        EXPECT_EQ(schreiber.Ende(std::chrono::seconds(120)), zuKurz ? 1 : 0) << schreiber.Ausgabe();
        ASSERT_GE(schreiber.Zeilen().size(), 7u);
        if (!zuKurz) {
            EXPECT_EQ(schreiber.Zeilen()[6], kGeschrieben);
            continue;
        }
        EXPECT_EQ(schreiber.Zeilen()[3], "-2");
        EXPECT_EQ(schreiber.Zeilen()[6],
                  "FEHLER: Ein anderes Programm hat die Sperre des KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" "
                  "w\xE4" "hrend der Daten\xFC" "bertragung vom PC zum KRB freigegeben oder \xFC" "bernommen! Der KRB "
                  "enth\xE4" "lt m\xF6" "glicherweise eine aus zwei \xDC" "bertragungen gemischte Konfiguration; sie muss "
                  "erneut in den KRB geschrieben werden!");
    }
}

// The controller's handshake writes the simulator received, in order ("= lock := 85",
// "= read lock := 21845", ...).
std::vector<std::string> Handshakes(const Stapellauf& l) {
    std::vector<std::string> h;
    std::istringstream log(batch_process::Lesen(l.SimLog()));
    for (std::string zeile; std::getline(log, zeile);)
        if (zeile.rfind("= lock := ", 0) == 0 || zeile.rfind("= read lock := ", 0) == 0) h.push_back(zeile);
    return h;
}

// A controller may show its read lock in the write lock (100 reads 21845 from 104 := 21845 until
// 100 := 0, and no write lock is granted meanwhile) or keep them apart: either way a write, a read
// (the nightly backup) and a write again end with status 0, and the read ends with 100 := 0, never
// with 104 := 0.
TEST(Schreibsperre, AWriteAReadAndAWriteAgainPassInBothLockModes) {
    for (const bool gezeigt : {false, true}) {
        SCOPED_TRACE(gezeigt ? "read lock shown in 100" : "read lock apart");
        krbsw_test::TempDir dir;
        Stapellauf l(dir.path(), "lauf", gezeigt ? std::vector<std::string>{"--read-lock-in-lock"} : std::vector<std::string>{});
        ASSERT_TRUE(l.Bereit());
        l.Schreiben(Gruppenplan(3, "Erst"));
        EXPECT_EQ(l.Ende(std::chrono::seconds(90), true), 0) << l.Ausgabe();
        const fs::path sicherungen = dir.path() / "sicherungen";
        fs::create_directories(sicherungen);
        l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2,READ", "/SETTIME:NOW",
                   "/DEFAULT:DIRECTORY=" + sicherungen.string(), "/LANGUAGE:GERMAN"});
        EXPECT_EQ(l.Ende(std::chrono::seconds(90), true), 0) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u);
        EXPECT_EQ(l.Zeilen()[3], "0");
        EXPECT_NE(batch_process::Lesen(sicherungen / "KRB-SIM SN123456.CSV").find("Erst 3"), std::string::npos);
        l.Schreiben(Gruppenplan(3, "Dann"));
        EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u);
        EXPECT_EQ(l.Zeilen()[6], kGeschrieben);
        EXPECT_EQ(Handshakes(l), (std::vector<std::string>{"= lock := 85", "= read lock := 21845", "= lock := 0",
                                                           "= lock := 85"}));
    }
}

// A stop signal that comes while the read waits for the answer to its end check (the look at the lock
// after its last table): the check never ran, so what was read is not taken for a good configuration
// and no file is stored; the run's line names the stop.
TEST(Schreibsperre, AStopDuringTheReadsEndCheckStoresNothing) {
    krbsw_test::TempDir dir;
    const std::string speicher = dir.file("speicher.dump");
    {
        Stapellauf l(dir.path(), "vorher", {"--dump", speicher});
        ASSERT_TRUE(l.Bereit());
        l.Schreiben(Gruppenplan(3, "Plan"));
        ASSERT_EQ(l.Ende(), 0) << l.Ausgabe();
    }
    // A read without faults, its requests listed: the end check is the request before the release.
    const std::string liste = dir.file("lesen.requests");
    const fs::path erste = dir.path() / "erste";
    fs::create_directories(erste);
    std::size_t endpruefung = 0;
    {
        Stapellauf l(dir.path(), "referenz", {"--load", speicher, "--requests", liste});
        ASSERT_TRUE(l.Bereit());
        l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2,READ", "/SETTIME:NOW",
                   "/DEFAULT:DIRECTORY=" + erste.string(), "/LANGUAGE:GERMAN"});
        ASSERT_EQ(l.Ende(), 0) << l.Ausgabe();
        std::istringstream log(batch_process::Lesen(l.SimLog()));
        std::size_t anfragen = 0, vorletzte = 0, letzte = 0;
        bool gelesen = false;
        for (std::string zeile; std::getline(log, zeile);) {
            if (zeile.rfind("> ", 0) == 0) {
                ++anfragen;
                vorletzte = letzte;
                letzte = anfragen;
            }
            if (zeile == "= read lock := 21845") gelesen = true;
            if (gelesen && (zeile == "= lock := 0" || zeile == "= read lock := 0") && endpruefung == 0) endpruefung = vorletzte;
        }
        ASSERT_GT(endpruefung, 0u);
    }
    const fs::path sicherungen = dir.path() / "sicherungen";
    fs::create_directories(sicherungen);
    Stapellauf l(dir.path(), "angehalten",
                 {"--load", speicher, "--late-along", liste + ":" + std::to_string(endpruefung), "--fault-delay", "60000"});
    ASSERT_TRUE(l.Bereit());
    Antwortgrenze(l.Verbindung(), "60000");
    l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2,READ", "/SETTIME:NOW",
               "/DEFAULT:DIRECTORY=" + sicherungen.string(), "/LANGUAGE:GERMAN"});
    ASSERT_TRUE(batch_process::WartenAuf([&] { return batch_process::Lesen(l.SimLog()).find("! answer late") != std::string::npos; },
                                         std::chrono::seconds(60)))
        << l.Ausgabe();
    ::kill(l.Pid(), SIGTERM);
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u);
    EXPECT_EQ(l.Zeilen()[3], "-3");
    EXPECT_EQ(l.Zeilen()[6], "FEHLER: Der Lauf wurde durch das Signal SIGTERM angehalten!");
    EXPECT_FALSE(fs::exists(sicherungen / "KRB-SIM SN123456.CSV"));
}

// A lock asked for (85) and not granted within the handshake's time: a controller that grants it
// late keeps it with nobody to free it, so the result names the lock it may have left, with the way
// out, beside "busy".
TEST(Schreibsperre, ALockAskedForAndNotGrantedIsNamedWithTheWayOut) {
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "lauf", {"--refuse-handshake", "100"});
    ASSERT_TRUE(l.Bereit());
    l.Schreiben(Gruppenplan(3, "Plan"));
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u);
    EXPECT_EQ(l.Zeilen()[3], "-2");
    EXPECT_EQ(l.Zeilen()[6], "FEHLER: KRB meldet Busy! Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber "
                             "Verbindung \"SIM\" abgebrochen!:CRLF:" + kSperreGesetzt);
}

// A controller that holds values the file reader rejects (a week naming day program 9 of two): the
// read takes the week and the day programs again, finds the same, and stores them; the result names
// the table, with code 1, not only the log.
TEST(Schreibsperre, ATableReadTwiceWithRejectedValuesIsNamedInTheResult) {
    krbsw_test::TempDir dir;
    // Two controllers' memories that differ only in Monday's day program (1, then 2).
    std::vector<std::string> dumps;
    for (const char* montag : {"1", "2"}) {
        const std::string speicher = dir.file(std::string("woche") + montag + ".dump");
        Stapellauf l(dir.path(), std::string("woche") + montag, {"--dump", speicher});
        ASSERT_TRUE(l.Bereit());
        l.Schreiben("[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[KANALDEFINITION]\r\n\r\n[GRUPPENPARAMETER]\r\n\r\n"
                    "[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n 1 ; Eins ;\r\n 2 ; Zwei ;\r\n\r\n"
                    "[WOCHENPROGRAMME]\r\n 1 ; " + std::string(montag) + " ;\r\n\r\n[AUSNAMETAGE]\r\n");
        ASSERT_EQ(l.Ende(), 0) << l.Ausgabe();
        dumps.push_back(batch_process::Lesen(speicher));
    }
    // The byte that holds Monday's day program, set to 9 in the first memory.
    std::istringstream a(dumps[0]), b(dumps[1]);
    std::string neu;
    int geaendert = 0;
    for (std::string za, zb; std::getline(a, za) && std::getline(b, zb);) {
        if (za != zb && za.rfind("sw ", 0) == 0) {
            const std::size_t daten = za.find(' ', 3) + 1;
            for (std::size_t i = daten; i + 1 < za.size(); i += 2)
                if (za.compare(i, 2, zb, i, 2) != 0 && za.compare(i, 2, "01") == 0 && zb.compare(i, 2, "02") == 0) {
                    za.replace(i, 2, "09");
                    ++geaendert;
                }
        }
        neu += za + "\n";
    }
    ASSERT_EQ(geaendert, 1);
    const std::string speicher = dir.file("woche9.dump");
    krbsw_test::writeFile(speicher, neu);
    Stapellauf l(dir.path(), "leser", {"--load", speicher});
    ASSERT_TRUE(l.Bereit());
    const fs::path sicherungen = dir.path() / "sicherungen";
    fs::create_directories(sicherungen);
    l.Starten({"/CONNECTION:NAME=" + l.Verbindung() + ",BUSADR=2,READ", "/SETTIME:NOW",
               "/DEFAULT:DIRECTORY=" + sicherungen.string(), "/LANGUAGE:GERMAN"});
    EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u);
    EXPECT_EQ(l.Zeilen()[3], "1");
    EXPECT_EQ(l.Zeilen()[6], "Warnung! Die Tabelle \"Wochenprogramm\" wurde zweimal gleich aus dem KRB gelesen: Der KRB "
                             "enth\xE4" "lt Werte, die beim Lesen der Konfigurationsdatei abgelehnt werden!");
    EXPECT_TRUE(fs::exists(sicherungen / "KRB-SIM SN123456.CSV"));
}

// Whenever a write may have left the lock set without writing its tables, its result says so with
// the way out: a crash after the lock was granted, a stop while a slow controller answers the lock
// request, and a request whose answer did not come in time (the controller took it all the same).
TEST(Schreibsperre, ARunThatMayLeaveTheLockSetSaysSo) {
    struct Fall {
        const char* name;
        std::vector<std::string> simArgs;
        const char* antwortgrenze;  // of the connection, milliseconds
        const char* schritt;        // the lock step after which the signal comes
        int signal;                 // 0: none
        int exitStatus;
        const char* code;
        std::string beginn;  // line 7 up to the lock's line
        bool sperreSteht;    // the lock stands at the end (a release whose answer came late may have reached it)
    };
    const std::string abgebrochen = "FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber Verbindung "
                                    "\"SIM\" wurde durch das Signal SIGTERM abgebrochen!:CRLF:";
    const Fall faelle[] = {
        {"crash after the grant", {"--delay", "150"}, "300", "granted", SIGSEGV, 1, "", "", true},
        {"stop during a slow lock request", {"--write-delay", "1500"}, "3000", "requested", SIGTERM, 1, "-3",
         abgebrochen, false},
        {"lock request unanswered in time", {"--write-delay", "1500"}, "300", "", 0, 1, "", "", true},
    };
    krbsw_test::TempDir dir;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(f.name);
        const std::string speicher = dir.file("speicher" + std::to_string(i) + ".dump");
        std::vector<std::string> simArgs = f.simArgs;
        simArgs.insert(simArgs.end(), {"--dump", speicher});
        Stapellauf l(dir.path(), "lauf" + std::to_string(i), simArgs);
        ASSERT_TRUE(l.Bereit());
        Antwortgrenze(l.Verbindung(), f.antwortgrenze);
        l.Schreiben(VieleGruppen());
        if (f.signal != 0) {
            ASSERT_TRUE(SperrschrittGeloggt(l, f.schritt)) << l.Ausgabe();
            ::kill(l.Pid(), f.signal);
        }
        EXPECT_EQ(l.Ende(std::chrono::seconds(90)), f.exitStatus) << l.Ausgabe();
        ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
        if (*f.code) {
            EXPECT_EQ(l.Zeilen()[3], f.code);
        }
        const std::string& zeile = l.Zeilen()[6];
        EXPECT_EQ(zeile.rfind(f.beginn, 0), 0u) << zeile;
        EXPECT_NE(zeile.find(kSperreGesetzt), std::string::npos) << zeile;
        // No table was written: nothing names an incomplete configuration.
        EXPECT_EQ(zeile.find("unvollst\xE4" "ndige"), std::string::npos) << zeile;
        if (f.sperreSteht) {
            EXPECT_NE(batch_process::Lesen(speicher).find("\nlock 21845\n"), std::string::npos)
                << batch_process::Lesen(speicher);
        }
    }
}

// A stop while a controller answers writes 700 ms late: the job in flight and the release of the lock
// fit into the two seconds after the stop, so the controller is free for the next write.
TEST(Stopsignale, AStopOnASlowLinkStillReleasesTheLock) {
    krbsw_test::TempDir dir;
    const std::string speicher = dir.file("speicher.dump");
    Stapellauf l(dir.path(), "langsam", {"--write-delay", "700", "--dump", speicher});
    ASSERT_TRUE(l.Bereit());
    Antwortgrenze(l.Verbindung(), "3000");
    l.Schreiben(VieleGruppen());
    ASSERT_TRUE(SperrschrittGeloggt(l, "granted")) << l.Ausgabe();
    // The tables are being written: the first goes out about 200 ms after the grant, and each write
    // is answered 700 ms late (the wait leaves a loaded machine ample time to get there).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(l.Pid(), SIGTERM);
    EXPECT_EQ(l.Ende(std::chrono::seconds(30)), 1) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "-3");
    EXPECT_EQ(l.Zeilen()[6], "FEHLER: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" "
                             "wurde durch das Signal SIGTERM abgebrochen!:CRLF:" + kUnvollstaendig);
    EXPECT_NE(batch_process::Lesen(speicher).find("\nlock 0\n"), std::string::npos) << batch_process::Lesen(speicher);
}

// A read after a write that ended in its tables finds the lock left over and tables that do not read
// back (here: more exception days than the controller holds): the lock is the cause it names, with
// -2, and the last backup stays.
TEST(Schreibsperre, AFailedReadPastALockNamesTheLock) {
    Schreibdauer keine("0");
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "leser", {"--hold-lock", "600000", "--poke", "2:13:8:016E"});
    ASSERT_TRUE(l.Bereit());
    const fs::path sicherungen = dir.path() / "sicherungen";
    fs::create_directories(sicherungen);
    const std::string datei = (sicherungen / "KRB-SIM SN123456.CSV").string();
    const std::string alteSicherung = Gruppenplan(2, "Gestern");
    krbsw_test::writeFile(datei, alteSicherung);
    auto leser = Sicherung(l.Ordner(), sicherungen, dir.path() / "leser.out");
    EXPECT_EQ(leser->Ende(), 1) << leser->Ausgabe();
    const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(l.Ordner()) / "krbsw.ERG"));
    ASSERT_GE(z.size(), 7u) << leser->Ausgabe();
    EXPECT_EQ(z[3], "-2");
    EXPECT_EQ(z[6].rfind("FEHLER: Der KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" war f\xFC" "r eine \xDC" "bertragung "
                         "in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine unterbrochene \xDC" "bertragung hat die "
                         "Sperre hinterlassen! Die Konfiguration konnte nicht gelesen werden; die Datei \"" + datei +
                             "\" bleibt, wie sie war. Das Lesen hat die Sperre freigegeben.",
                         0),
              0u)
        << z[6];
    EXPECT_EQ(batch_process::Lesen(datei), alteSicherung);
}

// Runs on one machine take turns at one controller (a window and a batch run, two cron jobs at the
// same minute, two program folders): a write that finds the controller's lock file held by another
// run (here the test holds it, as a run does) says so on standard error and in its log, naming that
// run, and asks the controller for nothing until the file is free; then it writes.
TEST(Schreibsperre, RunsOnOneMachineTakeTurnsAtTheController) {
    krbsw_test::TempDir dir;
    Stapellauf l(dir.path(), "zweiter", {});
    ASSERT_TRUE(l.Bereit());
    const std::string pfad = platform::ControllerLockPath("tcp 127.0.0.1 " + std::to_string(l.Port()));
    const int sperre = ::open(pfad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    ASSERT_GE(sperre, 0) << pfad;
    ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
    const std::string id = std::to_string(::getpid()) + "\n";
    ASSERT_EQ(::pwrite(sperre, id.data(), id.size(), 0), static_cast<ssize_t>(id.size()));
    l.Schreiben(VieleGruppen());
    const std::string wartet = "Der KRB \xFC" "ber Verbindung \"SIM\" wird vom Lauf mit der Prozess-ID " +
                               std::to_string(::getpid()) + " benutzt. Dieser Lauf wartet, bis er frei ist.";
    ASSERT_TRUE(l.LogZeigt(wartet)) << l.Ausgabe();
    // A while longer: still nothing asked of the controller's lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(batch_process::Lesen(l.SimLog()).find("= lock requested"), std::string::npos);
    ::close(sperre);
    EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
    ASSERT_GE(l.Zeilen().size(), 7u) << l.Ausgabe();
    EXPECT_EQ(l.Zeilen()[3], "1");
    EXPECT_EQ(l.Zeilen()[6], kGeschrieben);
    EXPECT_NE(l.Ausgabe().find("krbsw: Der KRB \xC3\xBC" "ber Verbindung \"SIM\" wird vom Lauf mit der Prozess-ID " +
                               std::to_string(::getpid()) + " benutzt."),
              std::string::npos)
        << l.Ausgabe();
}

}  // namespace
