// Several batch runs of the program at once, each against its own simulated controller: runs that
// share a program folder take turns with its log and result files; runs with folders of their own
// (the README's example) run side by side.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "batch_process.h"
#include "krbsim_process.h"
#include "lock_file.h"
#include "std_regex.h"
#include "test_support.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using batch_process::Lesen;
using batch_process::Programmordner;
using batch_process::Prozess;
using batch_process::Zeilen;

constexpr auto kGrenze = std::chrono::seconds(90);

bool WartenAuf(const std::function<bool()>& bedingung) { return batch_process::WartenAuf(bedingung, kGrenze); }

std::unique_ptr<Prozess> Krbsw(const std::vector<std::string>& argumente, const fs::path& ausgabe,
                               const std::string& programmordner = {}) {
    return batch_process::Krbsw(argumente, ausgabe, programmordner);
}

// How often text occurs in s.
size_t Anzahl(const std::string& s, const std::string& text) {
    size_t n = 0;
    for (size_t pos = s.find(text); pos != std::string::npos; pos = s.find(text, pos + 1)) ++n;
    return n;
}

// Whether the text names the process id as a number of its own.
bool NenntProzess(const std::string& text, pid_t pid) {
    return std::regex_search(text, std::regex("(^|[^0-9])" + std::to_string(pid) + "([^0-9]|$)"));
}

// The lines of the waiting message in a run's output: the one line that names the folder's holder
// (in either language, both name KRBSW_HOME).
size_t WarteMeldungen(const std::string& ausgabe) { return Anzahl(ausgabe, "(KRBSW_HOME).\n"); }

// Simulated controllers, each with its own serial number, station name and request log, and a
// connection file <name>.CON for each in the folder.
class Steuerungen {
public:
    Steuerungen(const fs::path& ordner, const std::vector<std::string>& namen, std::vector<std::string> weitere = {})
        : ordner_(ordner), namen_(namen) {
        for (size_t i = 0; i < namen.size(); ++i) {
            std::vector<std::string> args{"--framing", "gateway", "--tcp", "0", "--serial", Seriennummer(i),
                                          "--station", Station(i), "--log", Log(i)};
            args.insert(args.end(), weitere.begin(), weitere.end());
            sims_.push_back(std::make_unique<krbsw_test::KrbsimProcess>(args));
            if (!sims_.back()->ready()) continue;
            krbsw_test::writeFile((ordner / (namen[i] + ".CON")).string(),
                                  "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                  "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                      std::to_string(sims_.back()->port()) + "\r\nReadWriteTimeout=1000\r\n");
        }
    }
    bool Bereit() const {
        for (const auto& s : sims_)
            if (!s->ready()) return false;
        return true;
    }
    std::string Con(size_t i) const { return (ordner_ / (namen_[i] + ".CON")).string(); }
    std::string Log(size_t i) const { return (ordner_ / (namen_[i] + ".sim.log")).string(); }
    std::string Anfragen(size_t i) const { return Lesen(Log(i)); }
    static std::string Seriennummer(size_t i) { return std::to_string(300001 + i); }
    static std::string Station(size_t i) { return "Anlage " + std::to_string(i + 1); }

private:
    fs::path ordner_;
    std::vector<std::string> namen_;
    std::vector<std::unique_ptr<krbsw_test::KrbsimProcess>> sims_;
};

std::vector<std::string> Lauf(const Steuerungen& s, size_t i, const fs::path& konfigurationen) {
    return {"/CONNECTION:NAME=" + s.Con(i) + ",BUSADR=2,READ", "/SETTIME:NOW",
            "/DEFAULT:DIRECTORY=" + konfigurationen.string() + "/"};
}

std::string VerbindungImLog(size_t i) { return "ber Verbindung \"K" + std::to_string(i) + "\""; }

TEST(ParallelRuns, ThreeRunsInOneProgramFolderTakeTurns) {
    krbsw_test::TempDir dir;
    const std::string ordner = Programmordner(dir.path() / "program");
    const fs::path konfigurationen = dir.path() / "configs";
    fs::create_directories(konfigurationen);
    // Every answer a little late, so that the first run is still at work while the others wait.
    Steuerungen s(dir.path(), {"K0", "K1", "K2"}, {"--delay", "20"});
    ASSERT_TRUE(s.Bereit());
    std::vector<std::unique_ptr<Prozess>> laeufe;
    for (size_t i = 0; i < 3; ++i)
        laeufe.push_back(Krbsw(Lauf(s, i, konfigurationen), dir.path() / ("run" + std::to_string(i) + ".out"), ordner));
    const fs::path log = fs::path(ordner) / "krbsw.LOG";

    // The first run is the one whose read shows in the folder's log; the other two wait for it.
    size_t erster = 3;
    ASSERT_TRUE(WartenAuf([&] {
        const std::string text = Lesen(log);
        for (size_t i = 0; i < 3; ++i)
            if (text.find(VerbindungImLog(i)) != std::string::npos) erster = i;
        if (erster == 3) return false;
        for (size_t i = 0; i < 3; ++i)
            if (i != erster && WarteMeldungen(laeufe[i]->Ausgabe()) == 0) return false;
        return true;
    })) << Lesen(log);
    // Its clock job is still to come (the read-back alone waits two seconds).
    ASSERT_TRUE(laeufe[erster]->Laeuft()) << "the first run ended before the others could be looked at";
    const std::string logWaehrend = Lesen(log);
    for (size_t i = 0; i < 3; ++i) {
        if (i == erster) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(s.Anfragen(i), "");
        EXPECT_EQ(logWaehrend.find(VerbindungImLog(i)), std::string::npos) << logWaehrend;
        EXPECT_TRUE(NenntProzess(laeufe[i]->Ausgabe(), laeufe[erster]->pid())) << laeufe[i]->Ausgabe();
    }

    // All three end well, one after another; each stored its controller's configuration.
    std::vector<size_t> reihenfolge;
    ASSERT_TRUE(WartenAuf([&] {
        for (size_t i = 0; i < 3; ++i)
            if (std::find(reihenfolge.begin(), reihenfolge.end(), i) == reihenfolge.end() && !laeufe[i]->Laeuft())
                reihenfolge.push_back(i);
        return reihenfolge.size() == 3;
    }));
    EXPECT_EQ(reihenfolge.front(), erster);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(laeufe[i]->Ende(), 0) << laeufe[i]->Ausgabe();
        EXPECT_EQ(WarteMeldungen(laeufe[i]->Ausgabe()), i == erster ? 0u : 1u) << laeufe[i]->Ausgabe();
        EXPECT_TRUE(fs::exists(konfigurationen / (Steuerungen::Station(i) + " SN" + Steuerungen::Seriennummer(i) + ".CSV")));
    }
    // The result file and the log are the last run's own.
    const size_t letzter = reihenfolge.back();
    const auto erg = Zeilen(Lesen(fs::path(ordner) / "krbsw.ERG"));
    ASSERT_EQ(erg.size(), 8u);
    EXPECT_EQ(erg[3], "0");
    EXPECT_EQ(erg[7], std::to_string(laeufe[letzter]->pid()));
    EXPECT_NE(erg[6].find("\"" + Steuerungen::Station(letzter) + "\""), std::string::npos) << erg[6];
    const std::string logDanach = Lesen(log);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(logDanach.find(VerbindungImLog(i)) != std::string::npos, i == letzter) << logDanach;
}

TEST(ParallelRuns, AWaitingRunGoesOnWhenItsPredecessorIsKilled) {
    krbsw_test::TempDir dir;
    const std::string ordner = Programmordner(dir.path() / "program");
    const fs::path konfigurationen = dir.path() / "configs";
    fs::create_directories(konfigurationen);
    // The first controller answers so slowly that its run would take minutes.
    Steuerungen langsam(dir.path(), {"L0"}, {"--delay", "900"});
    Steuerungen s(dir.path(), {"K0", "K1"});
    ASSERT_TRUE(langsam.Bereit());
    ASSERT_TRUE(s.Bereit());
    auto erster = Krbsw(Lauf(langsam, 0, konfigurationen), dir.path() / "run0.out", ordner);
    // It holds the folder once its first request reached its controller.
    ASSERT_TRUE(WartenAuf([&] { return !langsam.Anfragen(0).empty() || !erster->Laeuft(); }));
    ASSERT_TRUE(erster->Laeuft()) << erster->Ausgabe();
    auto zweiter = Krbsw(Lauf(s, 1, konfigurationen), dir.path() / "run1.out", ordner);
    ASSERT_TRUE(WartenAuf([&] { return WarteMeldungen(zweiter->Ausgabe()) > 0 || !zweiter->Laeuft(); }));
    EXPECT_TRUE(NenntProzess(zweiter->Ausgabe(), erster->pid())) << zweiter->Ausgabe();
    EXPECT_EQ(s.Anfragen(1), "");
    ::kill(erster->pid(), SIGKILL);
    EXPECT_EQ(erster->Ende(), 128 + SIGKILL);
    EXPECT_EQ(zweiter->Ende(), 0) << zweiter->Ausgabe();
    const auto erg = Zeilen(Lesen(fs::path(ordner) / "krbsw.ERG"));
    ASSERT_EQ(erg.size(), 8u);
    EXPECT_EQ(erg[3], "0");
    EXPECT_EQ(erg[7], std::to_string(zweiter->pid()));
    EXPECT_NE(erg[6].find("\"" + Steuerungen::Station(1) + "\""), std::string::npos) << erg[6];
}

TEST(ParallelRuns, WindowsNeverWaitFailedStartsTakeTheirTurn) {
    krbsw_test::TempDir dir;
    const std::string ordner = Programmordner(dir.path() / "program");
    Steuerungen s(dir.path(), {"K0"});
    ASSERT_TRUE(s.Bereit());
    // The folder is held (here by the test itself).
    platform::LockFile sperre((fs::path(ordner) / "krbsw.LCK").string());
    ASSERT_EQ(sperre.Acquire(), 0);

    // A windowed run starts and connects all the same.
    auto fenster = Krbsw({"/CONNECTION:NAME=" + s.Con(0) + ",BUSADR=2"}, dir.path() / "window.out", ordner);
    EXPECT_TRUE(WartenAuf([&] { return !s.Anfragen(0).empty() || !fenster->Laeuft(); }));
    EXPECT_TRUE(fenster->Laeuft()) << fenster->Ausgabe();
    EXPECT_EQ(WarteMeldungen(fenster->Ausgabe()), 0u) << fenster->Ausgabe();
    ::kill(fenster->pid(), SIGKILL);
    fenster->Ende();

    // Failed starts of batch runs wait for the folder; one that meets a fault while it waits leaves
    // the files alone, the other writes them once it has its turn.
    auto fehler = Krbsw({"/SETTIME:NOW"}, dir.path() / "fault.out", ordner);
    auto start = Krbsw({"/SETTIME:NOW"}, dir.path() / "start.out", ordner);
    ASSERT_TRUE(WartenAuf([&] { return WarteMeldungen(fehler->Ausgabe()) > 0 || !fehler->Laeuft(); }));
    ASSERT_TRUE(WartenAuf([&] { return WarteMeldungen(start->Ausgabe()) > 0 || !start->Laeuft(); }));
    EXPECT_TRUE(NenntProzess(start->Ausgabe(), ::getpid())) << start->Ausgabe();
    batch_process::FehlerSenden(fehler->pid());
    EXPECT_EQ(fehler->Ende(), 1);
    EXPECT_TRUE(start->Laeuft());
    EXPECT_FALSE(fs::exists(fs::path(ordner) / "krbsw.ERG"));
    EXPECT_FALSE(fs::exists(fs::path(ordner) / "krbsw.LOG"));
    sperre.Release();
    EXPECT_EQ(start->Ende(), 1);
    const auto erg = Zeilen(Lesen(fs::path(ordner) / "krbsw.ERG"));
    ASSERT_EQ(erg.size(), 8u);
    EXPECT_EQ(erg[3], "-1001");
    EXPECT_EQ(erg[7], std::to_string(start->pid()));
    EXPECT_NE(Lesen(fs::path(ordner) / "krbsw.LOG"), "");
}

// A folder that cannot be locked: the run goes on without the lock and says so once. In a read-only
// folder it cannot write its result file either, which fails the run (exit status 1) although its jobs
// succeeded. File permissions do not bind root: a test run as root runs that case as the user nobody.
TEST(ParallelRuns, AFolderThatCannotBeLockedIsUsedWithoutTheLock) {
    struct Fall {
        const char* name;
        bool schreibgeschuetzt;  // else the lock file's name is taken by a folder
    };
    const bool root = krbsw_test::runningAsRoot();
    for (const Fall& fall : {Fall{"lock file name taken by a folder", false}, Fall{"read-only folder", true}}) {
        SCOPED_TRACE(fall.name);
        krbsw_test::TempDir dir;
        const std::string ordner = Programmordner(dir.path() / "program");
        const fs::path konfigurationen = dir.path() / "configs";
        fs::create_directories(konfigurationen);
        Steuerungen s(dir.path(), {"K0"});
        ASSERT_TRUE(s.Bereit());
        const bool alsNobody = fall.schreibgeschuetzt && root;
        if (alsNobody) {
            fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
            for (const fs::path& p : {fs::path(ordner), konfigurationen})
                ASSERT_EQ(::chown(p.c_str(), krbsw_test::kNobody, krbsw_test::kNobody), 0);
        }
        if (fall.schreibgeschuetzt)
            fs::permissions(ordner, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        else
            fs::create_directory(fs::path(ordner) / "krbsw.LCK");
        std::unique_ptr<Prozess> lauf;
        if (alsNobody) {
            std::string whyNot;
            lauf = batch_process::KrbswAlsNobody(Lauf(s, 0, konfigurationen), dir.path() / "run.out", ordner,
                                                 dir.path() / "heim", whyNot);
            if (!lauf) GTEST_SKIP() << whyNot;
        } else {
            lauf = Krbsw(Lauf(s, 0, konfigurationen), dir.path() / "run.out", ordner);
        }
        const int status = lauf->Ende();
        fs::permissions(ordner, fs::perms::owner_write, fs::perm_options::add);
        const std::string ausgabe = lauf->Ausgabe();
        EXPECT_EQ(Anzahl(ausgabe, "krbsw.LCK"), 1u) << ausgabe;
        EXPECT_EQ(WarteMeldungen(ausgabe), 1u) << ausgabe;  // the one line says so
        EXPECT_TRUE(fs::exists(konfigurationen / (Steuerungen::Station(0) + " SN" + Steuerungen::Seriennummer(0) + ".CSV")));
        if (fall.schreibgeschuetzt) {
            EXPECT_EQ(status, 1) << ausgabe;
            EXPECT_NE(ausgabe.find("krbsw: Die Ergebnisdatei \"" + ordner + "/krbsw.ERG\" konnte nicht geschrieben werden ("),
                      std::string::npos)
                << ausgabe;
            EXPECT_FALSE(fs::exists(fs::path(ordner) / "krbsw.ERG"));
        } else {
            EXPECT_EQ(status, 0) << ausgabe;
            const auto erg = Zeilen(Lesen(fs::path(ordner) / "krbsw.ERG"));
            ASSERT_EQ(erg.size(), 8u);
            EXPECT_EQ(erg[3], "0");
        }
    }
}

// The README's example of runs at the same time, each in its own program folder: the script as the
// README shows it, with its two folders moved into the test's folder. It follows no link it did not
// make: links that another user of the work folder put where earlier versions made the runs' folders
// lead to a folder that stays empty. It reads each result file once, so that each summary line is
// one run's even when another run takes the folder meanwhile.
TEST(ParallelRuns, TheReadmesExampleRunsFourControllersSideBySide) {
    std::ifstream readme(KRBSW_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string skript;
    bool abschnitt = false, imBlock = false;
    for (std::string zeile; std::getline(readme, zeile);) {
        if (zeile.rfind("## ", 0) == 0) abschnitt = zeile == "## Serving many controllers";
        if (!abschnitt) continue;
        if (zeile.rfind("```", 0) == 0) {
            if (imBlock) break;
            imBlock = true;
            continue;
        }
        if (imBlock) skript += zeile + "\n";
    }
    ASSERT_NE(skript.find("xargs -P"), std::string::npos) << skript;
    EXPECT_EQ(Anzahl(skript, "krbsw.ERG"), 1u) << skript;

    krbsw_test::TempDir dir;
    const fs::path arbeit = dir.path() / "krb";
    fs::create_directories(arbeit);
    // The installation's program folder: the program of the build and the test's data files.
    const std::string installation = Programmordner(dir.path() / "opt");
    fs::create_symlink(krbsw_test::buildBinFolder() / "krbsw", fs::path(installation) / "krbsw");
    skript = std::regex_replace(skript, std::regex("\nkrbsw_bin=[^\n]*"), "\nkrbsw_bin=" + installation);
    skript = std::regex_replace(skript, std::regex("\nwork=[^\n]*"), "\nwork=" + arbeit.string());
    const std::vector<std::string> namen{"K0", "K1", "K2", "K3"};
    Steuerungen s(arbeit, namen);
    ASSERT_TRUE(s.Bereit());
    {
        std::ofstream liste(arbeit / "controllers.txt");
        for (const auto& n : namen) liste << n << "\n";
    }
    // A link of someone else's in the work folder where earlier versions made the runs' folders, to a
    // folder that is not the script's to write.
    const fs::path fremd = dir.path() / "fremd";
    fs::create_directories(fremd);
    fs::create_directory_symlink(fremd, arbeit / "runs");
    krbsw_test::writeFile((dir.path() / "set-clocks.sh").string(), skript);
    Prozess sh("/bin/sh", {(dir.path() / "set-clocks.sh").string()}, dir.path() / "script.out");
    ASSERT_EQ(sh.Ende(), 0) << sh.Ausgabe() << "\n" << skript;
    const std::string ausgabe = sh.Ausgabe();
    EXPECT_TRUE(fs::is_empty(fremd)) << ausgabe;
    // The one folder of this night's runs, which the script names.
    std::vector<fs::path> nacht;
    for (const auto& e : fs::directory_iterator(arbeit))
        if (e.path().filename().string().rfind("runs-", 0) == 0) nacht.push_back(e.path());
    ASSERT_EQ(nacht.size(), 1u) << ausgabe;
    EXPECT_NE(ausgabe.find(nacht.front().string()), std::string::npos) << ausgabe;
    for (size_t i = 0; i < namen.size(); ++i) {
        SCOPED_TRACE(namen[i]);
        const fs::path lauf = nacht.front() / namen[i];
        const auto erg = Zeilen(Lesen(lauf / "krbsw.ERG"));
        ASSERT_EQ(erg.size(), 8u);
        EXPECT_EQ(erg[3], "0");
        EXPECT_NE(erg[6].find("\"" + Steuerungen::Station(i) + "\""), std::string::npos) << erg[6];
        const std::string log = Lesen(lauf / "krbsw.LOG");
        for (size_t j = 0; j < namen.size(); ++j)
            EXPECT_EQ(log.find(VerbindungImLog(j)) != std::string::npos, i == j) << log;
        EXPECT_TRUE(fs::exists(arbeit / "configs" / (Steuerungen::Station(i) + " SN" + Steuerungen::Seriennummer(i) + ".CSV")));
        // The script's summary line of the run.
        EXPECT_NE(ausgabe.find(namen[i] + ": 0 OK: "), std::string::npos) << ausgabe;
        EXPECT_EQ(WarteMeldungen(Lesen(dir.path() / "script.out")), 0u);
    }
}

}  // namespace
