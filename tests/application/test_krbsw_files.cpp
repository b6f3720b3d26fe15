// The program folder's files where other users and tools put links, devices and permissions: batch
// runs of the built program against the simulator (some as the user nobody, where the test runs as
// root), and the window's start on a connection file it cannot read.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "../foundation/gui_app.h"
#include "KRBDISK.h"
#include "KRBVAR.h"
#include "batch_process.h"
#include "codepages.h"
#include "krbsim_process.h"
#include "obj_msgdlg.h"
#include "program_run.h"
#include "qt_text.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The result of an earlier run that succeeded, as the program writes it.
const std::string kFruehererErfolg = "\r\n02.05.2024 04:00:00\r\n02.05.2024 04:00:03\r\n0\r\n0\r\n/srv/krb/krbsw.LOG\r\n"
                                     "OK: Die Uhr des KRB \"Halle 2\" wurde von 02.05.2024 03:59:58 auf 02.05.2024 "
                                     "04:00:01 ge\xE4" "ndert!\r\n777\r\n";
const std::string kUhrGesetzt = "OK: Die Uhr des KRB \"KRB-SIM\" wurde von ";

std::string Verbindungstext(int port) {
    return "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
           "ETHER_PortNr=" + std::to_string(port) + "\r\nReadWriteTimeout=300\r\n";
}

// The simulator in the gateway framing on a port of its own, its exchanges logged.
class Simulator {
public:
    explicit Simulator(const fs::path& log)
        : log_(log), sim_({"--framing", "gateway", "--tcp", "0", "--log", log.string()}) {}
    bool Bereit() const { return sim_.ready(); }
    int Port() const { return sim_.port(); }
    // True once a program has connected to it.
    bool Verbunden() const { return batch_process::Lesen(log_).find("+ client connected") != std::string::npos; }

private:
    fs::path log_;
    krbsw_test::KrbsimProcess sim_;
};

void Besitzer(const fs::path& pfad, uid_t id) { ASSERT_EQ(::lchown(pfad.c_str(), id, id), 0) << pfad; }

// The folder and everything in it given to the user.
void AllesBesitzer(const fs::path& ordner, uid_t id) {
    Besitzer(ordner, id);
    for (const auto& e : fs::recursive_directory_iterator(ordner)) Besitzer(e.path(), id);
}

// The file a name is (links not followed): its kind, device number and inode.
std::tuple<mode_t, dev_t, ino_t> Art(const fs::path& pfad) {
    struct stat st {};
    if (::lstat(pfad.c_str(), &st) != 0) return {0, 0, 0};
    return {st.st_mode & S_IFMT, st.st_rdev, st.st_ino};
}

// A batch run that sets the controller's clock, in a program folder of its own with a connection
// file SIM.CON to a simulator of its own; as the user nobody when asked (the test gives that user
// what the run must write).
class Lauf {
public:
    Lauf(const fs::path& basis, const std::string& name)
        : basis_(basis),
          name_(name),
          ordner_(batch_process::Programmordner(basis / name)),
          sim_(basis / (name + ".sim.log")) {
        if (sim_.Bereit()) krbsw_test::writeFile(Verbindung(), Verbindungstext(sim_.Port()));
    }
    bool Bereit() const { return sim_.Bereit(); }
    const std::string& Ordner() const { return ordner_; }
    fs::path Datei(const std::string& name) const { return fs::path(ordner_) / name; }
    std::string Verbindung() const { return ordner_ + "/SIM.CON"; }
    Simulator& Sim() { return sim_; }
    static std::vector<std::string> Uhr(const std::string& verbindung) {
        return {"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW", "/LANGUAGE:GERMAN"};
    }

    // Starts the run (under the given file mode mask); as nobody, its settings store and home are a
    // folder of that user's beside the program folder. False (why in whyNot) when it cannot run as
    // nobody.
    bool Starten(const std::vector<std::string>& argumente, bool alsNobody = false, mode_t maske = 022,
                 const std::vector<std::string>& umgebung = {}) {
        const std::string programm = (krbsw_test::buildBinFolder() / "krbsw").string();
        // The program folder of its own, unless the environment given names another.
        std::vector<std::string> weitere = umgebung;
        if (std::none_of(umgebung.begin(), umgebung.end(), [](const std::string& u) { return u.rfind("KRBSW_HOME=", 0) == 0; }))
            weitere.push_back("KRBSW_HOME=" + ordner_);
        std::vector<std::string> aufruf = argumente;
        std::string start = programm;
        if (alsNobody) {
            std::vector<std::string> alle = krbsw_test::AsNobody(programm, argumente, whyNot);
            if (alle.empty()) return false;
            start = alle.front();
            aufruf.assign(alle.begin() + 1, alle.end());
            for (const std::string& w : batch_process::NobodysUmgebung(basis_ / (name_ + ".heim"))) weitere.push_back(w);
        }
        const mode_t vorher = ::umask(maske);
        krbsw_ = std::make_unique<batch_process::Prozess>(start, aufruf, basis_ / (name_ + ".out"), weitere);
        ::umask(vorher);
        return true;
    }
    int Ende(std::chrono::milliseconds grenze = std::chrono::seconds(90)) { return krbsw_->Ende(grenze); }
    pid_t Pid() const { return krbsw_->pid(); }
    // What the run wrote to standard output and error.
    std::string Ausgabe() const { return krbsw_->Ausgabe(); }
    std::string Log() const { return batch_process::Lesen(Datei("krbsw.LOG")); }
    std::vector<std::string> Ergebnis() const { return batch_process::Zeilen(batch_process::Lesen(Datei("krbsw.ERG"))); }

    std::string whyNot;

private:
    fs::path basis_;
    std::string name_;
    std::string ordner_;
    Simulator sim_;
    std::unique_ptr<batch_process::Prozess> krbsw_;
};

// A temporary folder that the user nobody may pass through.
struct OffenerOrdner {
    OffenerOrdner() { fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                      fs::perms::others_read | fs::perms::others_exec); }
    krbsw_test::TempDir dir;
};

// ---------------------------------------------------------------------------------------------------
// The connection file of a batch run.

// A batch run works only through the connection file it was given: one that exists but that the user
// cannot read (mode 000 of the user's own, another user's 0600 file) ends the run before any
// connection, with a line that names the file and the system's reason; the program folder's
// KRKOM.CON, which names a second simulator, is never taken. A readable file runs as always. Where the
// test is root, the runs are the user nobody's; otherwise they are the test's user's, and the file of
// another user is left out.
TEST(Verbindungsdatei, AFileTheBatchRunCannotReadEndsItBeforeAnyConnection) {
    OffenerOrdner o;
    const bool root = krbsw_test::runningAsRoot();
    struct Fall {
        const char* name;
        bool eigene;  // the file is the user's own, else root's
        fs::perms modus;
        std::vector<std::string> weitere;
        bool lesbar;
    };
    const Fall faelle[] = {
        {"mode 000 of the user's own", true, fs::perms::none, {}, false},
        {"another user's 0600 file, with a read", false, fs::perms::owner_read | fs::perms::owner_write, {",READ"}, false},
        {"a file the user may read", true, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, {}, true},
    };
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        std::unique_ptr<Simulator> zweiter;
        fs::path datei;
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        if (!f.eigene && !root) continue;  // only root makes a file of another user
        Stand& s = staende[i];
        s.lauf = std::make_unique<Lauf>(o.dir.path(), "program" + std::to_string(i));
        s.zweiter = std::make_unique<Simulator>(o.dir.path() / ("zweiter" + std::to_string(i) + ".log"));
        ASSERT_TRUE(s.lauf->Bereit() && s.zweiter->Bereit());
        krbsw_test::writeFile(s.lauf->Datei("KRKOM.CON").string(), Verbindungstext(s.zweiter->Port()));
        s.datei = s.lauf->Datei("SIM.CON");
        if (root) {
            AllesBesitzer(s.lauf->Ordner(), krbsw_test::kNobody);
            Besitzer(s.datei, f.eigene ? krbsw_test::kNobody : 0);
        }
        fs::permissions(s.datei, f.modus);
        std::vector<std::string> argumente = Lauf::Uhr(s.datei.string());
        argumente[0] += f.weitere.empty() ? "" : f.weitere.front();
        if (!s.lauf->Starten(argumente, root)) GTEST_SKIP() << s.lauf->whyNot;
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        if (!s.lauf) continue;
        SCOPED_TRACE(f.name);
        const int status = s.lauf->Ende();
        const auto z = s.lauf->Ergebnis();
        ASSERT_EQ(z.size(), 8u) << s.lauf->Ausgabe() << s.lauf->Log();
        EXPECT_FALSE(s.zweiter->Verbunden()) << "the default connection file was taken";
        if (f.lesbar) {
            EXPECT_EQ(status, 0) << s.lauf->Ausgabe() << s.lauf->Log();
            EXPECT_EQ(z[6].rfind(kUhrGesetzt, 0), 0u) << z[6];
            EXPECT_TRUE(s.lauf->Sim().Verbunden());
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(z[3], "-1001");
        EXPECT_EQ(z[6], "FATALER FEHLER! Die Verbindungsdatei \"" + s.datei.string() +
                            "\" kann nicht gelesen werden (Zugriff verweigert)!");
        EXPECT_FALSE(s.lauf->Sim().Verbunden());
        EXPECT_EQ(fs::status(s.datei).permissions(), f.modus);
        // Its owner (or root) reads it again: it is as it was.
        fs::permissions(s.datei, fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(batch_process::Lesen(s.datei), Verbindungstext(s.lauf->Sim().Port()));
    }
}

// ---------------------------------------------------------------------------------------------------
// Devices and FIFOs behind the program's file names.

// A result file or log linked to a FIFO that a monitoring tool reads is written into: the FIFO stays a
// FIFO and the reader gets the run's result, or every line of its log (a warning of the command line
// and the job's line after it); the run succeeds. A FIFO that nobody reads
// is not waited for: the run says that its result could not be written and ends with 1.
TEST(Geraete, AResultFileOrLogLinkedToAFifoIsWrittenIntoAndStaysAFifo) {
    krbsw_test::TempDir dir;
    struct Fall {
        const char* name;
        const char* datei;
        bool leser;
    };
    const Fall faelle[] = {{"result file", "krbsw.ERG", true}, {"log", "krbsw.LOG", true},
                           {"result file, nobody reads", "krbsw.ERG", false}};
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        fs::path fifo;
        int leser = -1;
        std::tuple<mode_t, dev_t, ino_t> art;
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Stand& s = staende[i];
        s.lauf = std::make_unique<Lauf>(dir.path(), "program" + std::to_string(i));
        ASSERT_TRUE(s.lauf->Bereit());
        s.fifo = dir.path() / ("ueberwachung" + std::to_string(i));
        ASSERT_EQ(::mkfifo(s.fifo.c_str(), 0600), 0);
        s.art = Art(s.fifo);
        fs::create_symlink(s.fifo, s.lauf->Datei(faelle[i].datei));
        // The reader is there before the run: it holds the FIFO open without waiting for a writer.
        if (faelle[i].leser) s.leser = ::open(s.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // For the log a key the program does not know: its warning is the first line, the job's the next.
        std::vector<std::string> argumente = Lauf::Uhr(s.lauf->Verbindung());
        if (std::string(faelle[i].datei) == "krbsw.LOG") argumente[0] += ",PRUEFEN";
        s.lauf->Starten(argumente);
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        SCOPED_TRACE(f.name);
        const int status = s.lauf->Ende();
        std::string gelesen;
        if (s.leser >= 0) {
            char puffer[4096];
            ssize_t n;
            while ((n = ::read(s.leser, puffer, sizeof puffer)) > 0) gelesen.append(puffer, static_cast<std::size_t>(n));
            ::close(s.leser);
        }
        EXPECT_EQ(Art(s.fifo), s.art) << "the FIFO was replaced";
        EXPECT_TRUE(fs::is_symlink(s.lauf->Datei(f.datei)));
        if (!f.leser) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(s.lauf->Ausgabe().find("krbsw: Die Ergebnisdatei \"" + s.lauf->Ordner() +
                                             "/krbsw.ERG\" konnte nicht geschrieben werden (Am anderen Ende liest "
                                             "niemand, oder das Ger\xC3\xA4t fehlt)!"),
                      std::string::npos)
                << s.lauf->Ausgabe();
            continue;
        }
        EXPECT_EQ(status, 0) << s.lauf->Ausgabe() << s.lauf->Log();
        EXPECT_NE(gelesen.find(kUhrGesetzt), std::string::npos) << gelesen;
        if (std::string(f.datei) == "krbsw.ERG") {
            const auto z = batch_process::Zeilen(gelesen);
            ASSERT_EQ(z.size(), 8u) << gelesen;
            EXPECT_EQ(z[3], "0");
            EXPECT_EQ(z[7], std::to_string(s.lauf->Pid()));
        } else {
            // The line added after the first reached the reader too.
            EXPECT_EQ(gelesen.rfind("Undefinierter Kommandozeilenparameter \"PRUEFEN\" im Abschnitt /CONNECTION "
                                    "gefunden!", 0),
                      0u)
                << gelesen;
            EXPECT_EQ(s.lauf->Ergebnis().at(3), "1");
        }
    }
}

// krbsw.ERG or krbsw.LOG linked to a character device stays that device, and the run succeeds: the
// device is written into, never replaced by a regular file. As root the device is one made for the
// test (the null device, as /dev/null is one); the system's /dev/null itself is the target of an
// ordinary user's run (as nobody where the test is root), which no run as root here may touch.
TEST(Geraete, AResultFileOrLogLinkedToADeviceStaysThatDevice) {
    OffenerOrdner o;
    const bool root = krbsw_test::runningAsRoot();
    const fs::path eigenes = o.dir.path() / "null";
    if (root) {
        ASSERT_EQ(::mknod(eigenes.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        if (const int fd = ::open(eigenes.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
            ::close(fd);
        } else {
            GTEST_SKIP() << "the temporary folder's file system opens no devices";
        }
    }
    struct Fall {
        const char* name;
        const char* datei;
        fs::path geraet;
        bool alsRoot;  // the run is root's (else an ordinary user's)
    };
    const Fall faelle[] = {
        {"result file to a device, as root", "krbsw.ERG", eigenes, true},
        {"log to a device, as root", "krbsw.LOG", eigenes, true},
        {"result file to /dev/null, as an ordinary user", "krbsw.ERG", "/dev/null", false},
    };
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        std::tuple<mode_t, dev_t, ino_t> art;
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        if (f.alsRoot != root) continue;  // made or run where the test's user allows
        s.lauf = std::make_unique<Lauf>(o.dir.path(), "program" + std::to_string(i));
        ASSERT_TRUE(s.lauf->Bereit());
        fs::create_symlink(f.geraet, s.lauf->Datei(f.datei));
        s.art = Art(f.geraet);
        ASSERT_EQ(std::get<0>(s.art), static_cast<mode_t>(S_IFCHR));
        if (!f.alsRoot && root) AllesBesitzer(s.lauf->Ordner(), krbsw_test::kNobody);
        if (!s.lauf->Starten(Lauf::Uhr(s.lauf->Verbindung()), !f.alsRoot && root)) GTEST_SKIP() << s.lauf->whyNot;
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        if (!s.lauf) continue;
        SCOPED_TRACE(f.name);
        EXPECT_EQ(s.lauf->Ende(), 0) << s.lauf->Ausgabe() << s.lauf->Log();
        EXPECT_EQ(Art(f.geraet), s.art) << "the device was replaced";
        EXPECT_TRUE(fs::is_symlink(s.lauf->Datei(f.datei)));
        // What went to the device is gone; the other file holds the run's success.
        if (std::string(f.datei) == "krbsw.ERG") {
            EXPECT_NE(s.lauf->Log().find(kUhrGesetzt), std::string::npos) << s.lauf->Log();
        } else {
            EXPECT_EQ(s.lauf->Ergebnis().at(6).rfind(kUhrGesetzt, 0), 0u);
        }
    }
}

// The run's stop arrives while a file of the program folder is a FIFO that holds it up: the log a FIFO
// whose reader stopped reading (a log collector that hangs, its pipe full), the INI file a FIFO that
// nobody writes. The read takes regular files only, and the write into the FIFO looks at the stop:
// a SIGTERM ends the run within the stop's two seconds (and what the machine takes to start and end
// a program), with its result.
TEST(Geraete, AFifoThatHoldsTheRunUpDoesNotOutlastAStop) {
    krbsw_test::TempDir dir;
    struct Fall {
        const char* name;
        const char* datei;
        bool voll;  // a reader that never reads, its pipe full (else nobody at the other end)
    };
    const Fall faelle[] = {{"log, its reader stopped", "krbsw.LOG", true}, {"INI file nobody writes", "krbsw.INI", false}};
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        int leser = -1;
        std::chrono::steady_clock::time_point gestoppt;
        int status = -1;
        std::chrono::steady_clock::duration dauer{};
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        s.lauf = std::make_unique<Lauf>(dir.path(), "program" + std::to_string(i));
        ASSERT_TRUE(s.lauf->Bereit());
        const fs::path fifo = s.lauf->Datei(f.datei);
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (f.voll) {
            s.leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int schreiber = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(schreiber, 0);
            const std::string block(4096, 'x');
            while (::write(schreiber, block.data(), block.size()) > 0) {
            }
            ::close(schreiber);
        }
        krbsw_test::writeFile(s.lauf->Datei("krbsw.ERG").string(), kFruehererErfolg);
        s.lauf->Starten(Lauf::Uhr(s.lauf->Verbindung()));
    }
    // Each run's stop comes once it has emptied its result file, or after a bound where it never gets
    // that far; the runs are stopped together, so that neither ends on its own meanwhile.
    for (Stand& s : staende) {
        const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (batch_process::Lesen(s.lauf->Datei("krbsw.ERG")) == kFruehererErfolg && std::chrono::steady_clock::now() < bis)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.gestoppt = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(s.lauf->Pid(), SIGTERM), 0);
    }
    // (A run that ended while the other was waited for counts up to the other's end.)
    for (Stand& s : staende) {
        s.status = s.lauf->Ende(std::chrono::seconds(60));
        s.dauer = std::chrono::steady_clock::now() - s.gestoppt;
        if (s.leser >= 0) ::close(s.leser);
    }
    const auto spielraum = batch_process::StartUndEnde(dir.path());
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(s.status, 1) << s.lauf->Ausgabe();
        EXPECT_TRUE(batch_process::InnerhalbDesStopps(s.dauer, spielraum));
        const auto z = s.lauf->Ergebnis();
        EXPECT_EQ(z.size(), 8u) << s.lauf->Ausgabe();
        if (z.size() == 8u) {
            EXPECT_EQ(z[7], std::to_string(s.lauf->Pid()));
        }
        EXPECT_EQ(fs::status(s.lauf->Datei(f.datei)).type(), fs::file_type::fifo);
    }
}

// krbsw.INI linked to /dev/zero (or any device): the read refuses it at once with a line that names
// what it is, rather than reading without end; the run goes on and sets the clock.
TEST(Geraete, AnIniFileLinkedToADeviceIsRefusedAtOnce) {
    krbsw_test::TempDir dir;
    Lauf l(dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    fs::remove(l.Datei("krbsw.INI"));
    fs::create_symlink("/dev/zero", l.Datei("krbsw.INI"));
    l.Starten(Lauf::Uhr(l.Verbindung()));
    l.Ende();
    const std::string ausgabe = l.Ausgabe() + l.Log();
    EXPECT_NE(ausgabe.find("keine gew"), std::string::npos) << ausgabe;
    EXPECT_NE(l.Log().find(kUhrGesetzt), std::string::npos) << l.Log();
    EXPECT_TRUE(fs::is_symlink(l.Datei("krbsw.INI")));
}

// ---------------------------------------------------------------------------------------------------
// Links another user placed in the program folder.

// A cron job as root on a program folder of another user (nobody), who has linked the result file,
// the log or the program's INI file to a file only root may read and write: the run follows none of
// these links. The file behind each stays as it was, the link stays a link, and the refusal names
// the link and its owner on standard error (the log cannot carry it: it is either the link refused,
// or not yet open when the INI file is written).
TEST(Verknuepfungen, ARootRunDoesNotWriteThroughALinkAnotherUserPlaced) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    krbsw_test::TempDir dir;
    struct Fall {
        const char* datei;
        int status;
    };
    const Fall faelle[] = {{"krbsw.ERG", 1}, {"krbsw.LOG", 0}, {"krbsw.INI", 0}, {"krbsw.LCK", 0}};
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        fs::path ziel;
        struct stat vorher {};
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Stand& s = staende[i];
        s.lauf = std::make_unique<Lauf>(dir.path(), "program" + std::to_string(i));
        ASSERT_TRUE(s.lauf->Bereit());
        s.ziel = dir.path() / ("nur-root" + std::to_string(i));
        krbsw_test::writeFile(s.ziel.string(), std::string("[GEHEIM]\nSchluessel=4711\n"));
        fs::permissions(s.ziel, fs::perms::owner_read | fs::perms::owner_write);
        const fs::path link = s.lauf->Datei(faelle[i].datei);
        fs::remove(link);
        fs::create_symlink(s.ziel, link);
        AllesBesitzer(s.lauf->Ordner(), krbsw_test::kNobody);
        ASSERT_EQ(::stat(s.ziel.c_str(), &s.vorher), 0);
        s.lauf->Starten(Lauf::Uhr(s.lauf->Verbindung()));
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        SCOPED_TRACE(f.datei);
        EXPECT_EQ(s.lauf->Ende(), f.status) << s.lauf->Ausgabe() << s.lauf->Log();
        struct stat nachher {};
        ASSERT_EQ(::stat(s.ziel.c_str(), &nachher), 0);
        EXPECT_EQ(batch_process::Lesen(s.ziel), "[GEHEIM]\nSchluessel=4711\n");
        EXPECT_EQ(nachher.st_ino, s.vorher.st_ino);
        EXPECT_EQ(nachher.st_mtim.tv_sec, s.vorher.st_mtim.tv_sec);
        EXPECT_EQ(nachher.st_mtim.tv_nsec, s.vorher.st_mtim.tv_nsec);
        EXPECT_TRUE(fs::is_symlink(s.lauf->Datei(f.datei)));
        const std::string grund = "Die Verkn\xC3\xBCpfung \"" + s.lauf->Datei(f.datei).string() +
                                  "\" geh\xC3\xB6rt dem Benutzer nobody (65534); Verkn\xC3\xBCpfungen anderer "
                                  "Benutzer folgt das Programm nicht";
        EXPECT_NE(s.lauf->Ausgabe().find(grund), std::string::npos) << s.lauf->Ausgabe();
        if (std::string(f.datei) != "krbsw.ERG") {
            EXPECT_EQ(s.lauf->Ergebnis().at(3), "0");
        }
    }
}

// What a folder holds: per name its kind and mode, size, inode and modification time.
std::map<std::string, std::tuple<mode_t, off_t, ino_t, long long>> Bestand(const fs::path& ordner) {
    std::map<std::string, std::tuple<mode_t, off_t, ino_t, long long>> b;
    for (const auto& e : fs::directory_iterator(ordner)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        b[e.path().filename().string()] = {st.st_mode, st.st_size, st.st_ino,
                                           st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return b;
}

// The line that refuses a link of the user nobody.
std::string FremdeVerknuepfung(const fs::path& link, const std::string& besitzer = "nobody (65534)") {
    return "Die Verkn\xC3\xBCpfung \"" + link.string() + "\" geh\xC3\xB6rt dem Benutzer " + besitzer + "; "
           "Verkn\xC3\xBCpfungen anderer Benutzer folgt das Programm nicht";
}

// A folder of the user nobody holding that user's link "krb" to a folder only root may enter.
struct FremderWeg {
    explicit FremderWeg(const fs::path& basis, const std::string& name)
        : benutzer(basis / (name + ".benutzer")), ziel(basis / (name + ".nur-root")), link(benutzer / "krb") {
        fs::create_directories(benutzer);
        fs::create_directories(ziel);
        fs::permissions(ziel, fs::perms::owner_all);
        fs::create_symlink("../" + ziel.filename().string(), link);
        Besitzer(link, krbsw_test::kNobody);
        Besitzer(benutzer, krbsw_test::kNobody);
    }
    fs::path benutzer, ziel, link;
};

// A cron job as root whose program folder (KRBSW_HOME) or folder of configurations (/DEFAULT:
// DIRECTORY=) is reached through a link another user (nobody) placed in a folder of theirs, pointing
// into a folder only root may enter: the run writes nothing behind the link (no result, log, INI,
// dictionary, lock or configuration there; root's log there keeps its content) and names the link
// and its owner; the same for its settings store (KRBSW_REGISTRY) through such a link, which the run
// names once on standard error.
TEST(Verknuepfungen, ARootRunWritesNothingThroughAnotherUsersLinkInTheFolderPart) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    OffenerOrdner o;
    const fs::path basis = o.dir.path();

    // The program folder through the link: root's own program folder with root's 0600 log.
    FremderWeg heim(basis, "heim");
    batch_process::Programmordner(heim.ziel);
    krbsw_test::writeFile((heim.ziel / "krbsw.LOG").string(), std::string("geheim\r\n"));
    fs::permissions(heim.ziel / "krbsw.LOG", fs::perms::owner_read | fs::perms::owner_write);
    Simulator sim(basis / "heim.sim.log");
    ASSERT_TRUE(sim.Bereit());
    const fs::path verbindung = basis / "SIM.CON";
    krbsw_test::writeFile(verbindung.string(), Verbindungstext(sim.Port()));
    const auto heimVorher = Bestand(heim.ziel);
    auto ueberHeim = batch_process::Krbsw(Lauf::Uhr(verbindung.string()), basis / "heim.out", heim.link.string());

    // The folder of configurations through the link, for a read stored there.
    FremderWeg ablage(basis, "ablage");
    Lauf lesen(basis, "lesen");
    ASSERT_TRUE(lesen.Bereit());
    std::vector<std::string> argumente = Lauf::Uhr(lesen.Verbindung());
    argumente[0] += ",READ";
    argumente.push_back("/DEFAULT:DIRECTORY=" + ablage.link.string() + "/");
    // Its settings store too.
    FremderWeg einstellungen(basis, "einstellungen");
    // Below folders that the store would make (regdir/sub): nothing is made behind the link.
    const fs::path registry = einstellungen.link / "regdir" / "sub" / "registry";
    lesen.Starten(argumente, false, 022, {"KRBSW_REGISTRY=" + registry.string()});

    {
        SCOPED_TRACE("KRBSW_HOME");
        EXPECT_EQ(ueberHeim->Ende(), 1);
        EXPECT_EQ(Bestand(heim.ziel), heimVorher);
        EXPECT_EQ(batch_process::Lesen(heim.ziel / "krbsw.LOG"), "geheim\r\n");
        const std::string ausgabe = ueberHeim->Ausgabe();
        EXPECT_NE(ausgabe.find(FremdeVerknuepfung(heim.link)), std::string::npos) << ausgabe;
        // The program's own refusal carries no error number, and the dictionary that cannot be
        // saved says so (once: a refusal is not tried again).
        EXPECT_EQ(ausgabe.find("Fehlercode"), std::string::npos) << ausgabe;
        EXPECT_NE(ausgabe.find("Das W\xC3\xB6rterbuch \"" + heim.link.string() + "/krbsw.DEU\" kann nicht gespeichert "
                               "werden (" + FremdeVerknuepfung(heim.link) + ")."),
                  std::string::npos)
            << ausgabe;
    }
    {
        SCOPED_TRACE("/DEFAULT:DIRECTORY=");
        const int status = lesen.Ende();
        EXPECT_TRUE(fs::is_empty(ablage.ziel)) << fs::directory_iterator(ablage.ziel)->path();
        EXPECT_EQ(status, 1) << lesen.Ausgabe() << lesen.Log();
        const std::string log = lesen.Log();
        const std::string ausgabe = lesen.Ausgabe();
        SCOPED_TRACE("KRBSW_REGISTRY");
        EXPECT_TRUE(fs::is_empty(einstellungen.ziel)) << fs::directory_iterator(einstellungen.ziel)->path();
        EXPECT_NE(ausgabe.find("Die Einstellungen k\xC3\xB6nnen nicht in \"" + registry.string() + "\" gespeichert werden (" +
                               FremdeVerknuepfung(einstellungen.link) + ")."),
                  std::string::npos)
            << ausgabe;

        EXPECT_NE(log.find(platform::Utf8ToWindows1252(FremdeVerknuepfung(ablage.link))), std::string::npos) << log;
    }
}

// A root run whose named connection file is another user's link to root's connection file of
// another controller (readable by root only) reaches no controller: the run ends before any
// connection with the line that names the link and its owner, and nothing of that file gets into
// the log or the result.
TEST(Verknuepfungen, ARootRunReadsNoConnectionFileThroughAnotherUsersLink) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    OffenerOrdner o;
    Lauf l(o.dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    Simulator fremder(o.dir.path() / "fremder.sim.log");
    ASSERT_TRUE(fremder.Bereit());
    const fs::path geheim = o.dir.path() / "ANDERE.CON";
    krbsw_test::writeFile(geheim.string(), Verbindungstext(fremder.Port()));
    fs::permissions(geheim, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path benutzer = o.dir.path() / "benutzer";
    fs::create_directories(benutzer);
    const fs::path link = benutzer / "ANLAGE.CON";
    fs::create_symlink(geheim, link);
    Besitzer(link, krbsw_test::kNobody);
    Besitzer(benutzer, krbsw_test::kNobody);
    l.Starten(Lauf::Uhr(link.string()));
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    EXPECT_FALSE(fremder.Verbunden());
    const auto z = l.Ergebnis();
    ASSERT_EQ(z.size(), 8u) << l.Ausgabe() << l.Log();
    EXPECT_EQ(z[3], "-1001");
    EXPECT_EQ(z[6], "FATALER FEHLER! Die Verbindungsdatei \"" + link.string() + "\" kann nicht gelesen werden (" +
                        platform::Utf8ToWindows1252(FremdeVerknuepfung(link)) + ")!");
    EXPECT_EQ(l.Log().find(std::to_string(fremder.Port())), std::string::npos) << l.Log();
}

// A root run on a program folder and a settings store of another user (nobody), who has put dangling
// links where the run makes files of its own (the crash log's write test of krbsw.elf at every start,
// the crash log's lock, the settings store's lock), each pointing to a name in a folder of root's:
// no file is made there, and the run does its job.
TEST(Verknuepfungen, ARootRunCreatesNoFileThroughAnotherUsersDanglingLink) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    OffenerOrdner o;
    Lauf l(o.dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    const fs::path heim = o.dir.path() / "heim";
    fs::create_directories(heim);
    const fs::path registry = heim / "registry";
    const fs::path ziele = o.dir.path() / "nur-root";
    fs::create_directories(ziele);
    const std::vector<std::pair<fs::path, fs::path>> links = {
        {l.Datei("krbsw.elf"), ziele / "elf"},
        {l.Datei("krbsw.elf.lock"), ziele / "elf.lock"},
        {fs::path(registry.string() + ".lock"), ziele / "registry.lock"},
    };
    for (const auto& [link, ziel] : links) fs::create_symlink(ziel, link);
    AllesBesitzer(l.Ordner(), krbsw_test::kNobody);
    AllesBesitzer(heim, krbsw_test::kNobody);
    std::vector<std::string> argumente = Lauf::Uhr(l.Verbindung());
    batch_process::Prozess lauf((krbsw_test::buildBinFolder() / "krbsw").string(), argumente,
                                o.dir.path() / "program.out",
                                {"KRBSW_HOME=" + l.Ordner(), "KRBSW_REGISTRY=" + registry.string()});
    const int status = lauf.Ende();
    EXPECT_TRUE(fs::is_empty(ziele)) << fs::directory_iterator(ziele)->path();
    for (const auto& [link, ziel] : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(status, 0) << lauf.Ausgabe() << l.Log();
    EXPECT_EQ(l.Ergebnis().at(6).rfind(kUhrGesetzt, 0), 0u);
}

// A cron job as root writes a configuration named on its command line into the controller: the file
// is reached through a link of another user (nobody), in a folder part or as the file's own name,
// pointing to root's configuration in a folder only root may enter. The run loads nothing and writes
// nothing into the controller: it ends at its start with -1004 and a line that names the link and
// its owner; the controller is never asked.
TEST(Verknuepfungen, ARootRunLoadsNoConfigurationThroughAnotherUsersLink) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    OffenerOrdner o;
    const fs::path geheim = o.dir.path() / "nur-root";
    fs::create_directories(geheim);
    fs::permissions(geheim, fs::perms::owner_all);
    ASSERT_TRUE(Save_KRB((geheim / "PLAN.KRB").c_str(), &Konfiguration));
    const auto vorher = Bestand(geheim);
    FremderWeg weg(o.dir.path(), "ordner");
    fs::remove_all(weg.ziel);
    fs::remove(weg.link);
    fs::create_symlink(geheim, weg.link);
    Besitzer(weg.link, krbsw_test::kNobody);
    const fs::path eigenerName = weg.benutzer / "EIGEN.KRB";
    fs::create_symlink(geheim / "PLAN.KRB", eigenerName);
    Besitzer(eigenerName, krbsw_test::kNobody);
    struct Fall {
        const char* name;
        fs::path datei;
        fs::path link;
    };
    const Fall faelle[] = {{"a folder part", weg.link / "PLAN.KRB", weg.link}, {"the file's name", eigenerName, eigenerName}};
    std::vector<std::unique_ptr<Lauf>> laeufe;
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        laeufe.push_back(std::make_unique<Lauf>(o.dir.path(), "program" + std::to_string(i)));
        ASSERT_TRUE(laeufe.back()->Bereit());
        std::vector<std::string> argumente = Lauf::Uhr(laeufe.back()->Verbindung());
        argumente.insert(argumente.begin() + 1, "/LOAD:FILE=" + faelle[i].datei.string() + ",SERNO=123456,WRITEKRB=YES");
        laeufe.back()->Starten(argumente);
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Lauf& l = *laeufe[i];
        EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
        const auto z = l.Ergebnis();
        ASSERT_EQ(z.size(), 8u) << l.Ausgabe() << l.Log();
        EXPECT_EQ(z[3], "-1004");
        EXPECT_EQ(z[6], "FATALER FEHLER! Die Datei \"" + faelle[i].datei.string() + "\" kann nicht gelesen werden (" +
                            platform::Utf8ToWindows1252(FremdeVerknuepfung(faelle[i].link)) + ")!");
        EXPECT_FALSE(l.Sim().Verbunden());
    }
    EXPECT_EQ(Bestand(geheim), vorher);
}

// An ordinary user's run (nobody) writes a configuration named on its command line into the
// controller: the file is reached through a folder part that is a link of a third user (daemon, uid 1)
// to that user's folder, whose configuration nobody may read. The run loads nothing: it ends at its
// start with -1004 and a line that names the link and its owner; the controller is never asked.
TEST(Verknuepfungen, AnOrdinaryUsersRunLoadsNoConfigurationThroughAThirdUsersLink) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can run a program as nobody and give a link to daemon";
    constexpr uid_t kDaemon = 1;
    OffenerOrdner o;
    const fs::path plaene = o.dir.path() / "daemon.plaene", links = o.dir.path() / "daemon.links";
    fs::create_directories(plaene);
    fs::create_directories(links);
    ASSERT_TRUE(Save_KRB((plaene / "PLAN.KRB").c_str(), &Konfiguration));
    fs::permissions(plaene / "PLAN.KRB", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
    fs::create_symlink("../daemon.plaene", links / "krb");
    for (const fs::path& p : {plaene / "PLAN.KRB", plaene, links / "krb", links}) Besitzer(p, kDaemon);
    const auto vorher = Bestand(plaene);
    Lauf l(o.dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    AllesBesitzer(l.Ordner(), krbsw_test::kNobody);
    const fs::path datei = links / "krb" / "PLAN.KRB";
    std::vector<std::string> argumente = Lauf::Uhr(l.Verbindung());
    argumente.insert(argumente.begin() + 1, "/LOAD:FILE=" + datei.string() + ",SERNO=123456,WRITEKRB=YES");
    if (!l.Starten(argumente, true)) GTEST_SKIP() << l.whyNot;
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    const auto z = l.Ergebnis();
    ASSERT_EQ(z.size(), 8u) << l.Ausgabe() << l.Log();
    EXPECT_EQ(z[3], "-1004");
    EXPECT_EQ(z[6], "FATALER FEHLER! Die Datei \"" + datei.string() + "\" kann nicht gelesen werden (" +
                        platform::Utf8ToWindows1252(FremdeVerknuepfung(links / "krb", "daemon (1)")) + ")!");
    EXPECT_FALSE(l.Sim().Verbunden());
    EXPECT_EQ(Bestand(plaene), vorher);
}

// The serial port of a root run's connection (COM1 in [COMPORTS] of krbsw.INI) is reached through a
// link of another user (nobody) to the pseudo-terminal of a simulator (a device only root may open),
// or through a link of root's own to a file: neither is opened. The run ends with -3 and the reason
// (the link and its owner; no device), the simulator is never asked, and the file stays as it was.
TEST(Verknuepfungen, ARootRunOpensNoSerialPortThroughAnotherUsersLinkNorAFileAsAPort) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    OffenerOrdner o;
    const fs::path benutzer = o.dir.path() / "benutzer";
    fs::create_directories(benutzer);
    const fs::path datei = o.dir.path() / "nur-root.bin";
    krbsw_test::writeFile(datei.string(), std::string("0600 des Administrators\n"));
    fs::permissions(datei, fs::perms::owner_read | fs::perms::owner_write);
    struct Fall {
        const char* name;
        bool fremd;  // another user's link to the simulator's port, else root's link to the file
        std::string grund;
    };
    const Fall faelle[] = {{"another user's link to a port", true, ""},
                           {"a link to a file", false, "Der Name bezeichnet kein Ger\xE4t"}};
    struct Stand {
        std::unique_ptr<krbsw_test::KrbsimProcess> sim;
        std::unique_ptr<batch_process::Prozess> lauf;
        std::string ordner;
        fs::path link;
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Stand& s = staende[i];
        s.sim = std::make_unique<krbsw_test::KrbsimProcess>(std::vector<std::string>{
            "--framing", "rs232", "--pty", "--log", (o.dir.path() / ("sim" + std::to_string(i) + ".log")).string()});
        ASSERT_TRUE(s.sim->ready());
        s.ordner = batch_process::Programmordner(o.dir.path() / ("program" + std::to_string(i)));
        s.link = benutzer / ("ttyKRB" + std::to_string(i));
        fs::create_symlink(faelle[i].fremd ? fs::path(s.sim->ptyPath()) : datei, s.link);
        Besitzer(s.link, faelle[i].fremd ? krbsw_test::kNobody : 0);
        krbsw_test::writeFile(s.ordner + "/krbsw.INI", "[COMPORTS]\r\nCOM1=" + s.link.string() + "\r\n");
        krbsw_test::writeFile(s.ordner + "/SERIELL.CON", std::string("[KRKOM-CONFIGURATION]\r\nDevicetype=KR232\r\n"
                                                                     "Connectiontype=RS232\r\nRS232_ComNo=1\r\n"
                                                                     "ReadWriteTimeout=300\r\n"));
        s.lauf = batch_process::Krbsw(Lauf::Uhr(s.ordner + "/SERIELL.CON"), o.dir.path() / ("program" + std::to_string(i) + ".out"),
                                      s.ordner);
    }
    Besitzer(benutzer, krbsw_test::kNobody);
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Stand& s = staende[i];
        EXPECT_EQ(s.lauf->Ende(), 1) << s.lauf->Ausgabe();
        const auto z = batch_process::Zeilen(batch_process::Lesen(fs::path(s.ordner) / "krbsw.ERG"));
        ASSERT_EQ(z.size(), 8u) << s.lauf->Ausgabe();
        EXPECT_EQ(z[3], "-3");
        const std::string grund = faelle[i].fremd ? platform::Utf8ToWindows1252(FremdeVerknuepfung(s.link)) : faelle[i].grund;
        EXPECT_NE(z[6].find("(Ger\xE4t " + s.link.string() + ": " + grund + ")"), std::string::npos) << z[6];
        s.sim->stop();
        EXPECT_EQ(batch_process::Lesen(o.dir.path() / ("sim" + std::to_string(i) + ".log")).find("<"), std::string::npos)
            << batch_process::Lesen(o.dir.path() / ("sim" + std::to_string(i) + ".log"));
    }
    EXPECT_EQ(batch_process::Lesen(datei), "0600 des Administrators\n");
}

// Every kind of file a root run opens, reached through a link of another user (nobody) in a folder
// part (a folder of that user's holding the link "krb" to a folder only root may enter, with root's
// files of the same names in it): the program folder (its INI, log, result, lock, dictionary and
// description files), the settings store below folders it would make, the controller locks' folder,
// the connection file, the configuration file to load, the folder a read stores into, the serial
// port, the temporary folder. No run reads, writes, makes or removes anything behind a link, and each
// ends.
TEST(Verknuepfungen, EveryKindOfFileThroughAnotherUsersLinkInAFolderPartIsLeftAlone) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    OffenerOrdner o;
    const fs::path basis = o.dir.path();
    struct Fall {
        const char* name;
        // The run's arguments and environment, given the path through the link.
        std::function<void(const std::string& ueber, const fs::path& ziel, Lauf& l, std::vector<std::string>& argumente,
                           std::vector<std::string>& umgebung)>
            setzen;
    };
    const auto lesen = [](Lauf& l) {
        std::vector<std::string> a = Lauf::Uhr(l.Verbindung());
        a[0] += ",READ";
        return a;
    };
    const Fall faelle[] = {
        {"KRBSW_HOME",
         [](const std::string& ueber, const fs::path& ziel, Lauf& l, std::vector<std::string>& a, std::vector<std::string>& u) {
             batch_process::Programmordner(ziel);
             krbsw_test::writeFile((ziel / "krbsw.INI").string(), std::string("[COMPORTS]\r\nCOM1=/dev/null\r\n"));
             u.push_back("KRBSW_HOME=" + ueber);
             a = Lauf::Uhr(l.Verbindung());
         }},
        {"KRBSW_REGISTRY",
         [](const std::string& ueber, const fs::path& ziel, Lauf& l, std::vector<std::string>& a, std::vector<std::string>& u) {
             krbsw_test::writeFile((ziel / "registry").string(), std::string("[HKEY_CURRENT_USER\\Software]\n"));
             u.push_back("KRBSW_REGISTRY=" + ueber + "/neu/registry");
             a = Lauf::Uhr(l.Verbindung());
         }},
        {"KRBSW_LOCKS",
         [&](const std::string& ueber, const fs::path&, Lauf& l, std::vector<std::string>& a, std::vector<std::string>& u) {
             u.push_back("KRBSW_LOCKS=" + ueber);
             a = lesen(l);
             a.push_back("/DEFAULT:DIRECTORY=" + l.Ordner() + "/");
         }},
        {"/CONNECTION:NAME=",
         [](const std::string& ueber, const fs::path& ziel, Lauf& l, std::vector<std::string>& a, std::vector<std::string>&) {
             fs::copy_file(l.Verbindung(), ziel / "SIM.CON");
             a = Lauf::Uhr(ueber + "/SIM.CON");
         }},
        {"/LOAD:FILE=",
         [](const std::string& ueber, const fs::path& ziel, Lauf& l, std::vector<std::string>& a, std::vector<std::string>&) {
             ASSERT_TRUE(Save_KRB((ziel / "PLAN.KRB").c_str(), &Konfiguration));
             a = Lauf::Uhr(l.Verbindung());
             a.insert(a.begin() + 1, "/LOAD:FILE=" + ueber + "/PLAN.KRB,SERNO=123456,WRITEKRB=YES");
         }},
        {"/DEFAULT:DIRECTORY=",
         [&](const std::string& ueber, const fs::path&, Lauf& l, std::vector<std::string>& a, std::vector<std::string>&) {
             a = lesen(l);
             a.push_back("/DEFAULT:DIRECTORY=" + ueber + "/");
         }},
        {"[COMPORTS]",
         [](const std::string& ueber, const fs::path& ziel, Lauf& l, std::vector<std::string>& a, std::vector<std::string>&) {
             krbsw_test::writeFile((ziel / "ttyS0").string(), std::string("kein Port\n"));
             krbsw_test::writeFile(l.Datei("krbsw.INI").string(), "[COMPORTS]\r\nCOM1=" + ueber + "/ttyS0\r\n");
             krbsw_test::writeFile(l.Datei("SERIELL.CON").string(),
                                   std::string("[KRKOM-CONFIGURATION]\r\nDevicetype=KR232\r\nConnectiontype=RS232\r\n"
                                               "RS232_ComNo=1\r\nReadWriteTimeout=300\r\n"));
             a = Lauf::Uhr(l.Datei("SERIELL.CON").string());
         }},
        {"TMPDIR",
         [](const std::string& ueber, const fs::path&, Lauf& l, std::vector<std::string>& a, std::vector<std::string>& u) {
             u.push_back("TMPDIR=" + ueber);
             a = Lauf::Uhr(l.Verbindung());
         }},
    };
    struct Stand {
        std::unique_ptr<FremderWeg> weg;
        std::unique_ptr<Lauf> lauf;
        std::map<std::string, std::tuple<mode_t, off_t, ino_t, long long>> vorher;
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Stand& s = staende[i];
        const std::string name = "fall" + std::to_string(i);
        s.weg = std::make_unique<FremderWeg>(basis, name);
        s.lauf = std::make_unique<Lauf>(basis, name);
        ASSERT_TRUE(s.lauf->Bereit());
        std::vector<std::string> argumente, umgebung;
        faelle[i].setzen(s.weg->link.string(), s.weg->ziel, *s.lauf, argumente, umgebung);
        s.vorher = Bestand(s.weg->ziel);
        s.lauf->Starten(argumente, false, 022, umgebung);
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].name);
        Stand& s = staende[i];
        EXPECT_GE(s.lauf->Ende(), 0) << s.lauf->Ausgabe();
        EXPECT_EQ(Bestand(s.weg->ziel), s.vorher) << s.lauf->Ausgabe() << s.lauf->Log();
        EXPECT_TRUE(fs::is_symlink(s.weg->link));
        // A read leaves no trace behind the link: the run says that it refused the link instead.
        const std::string gesagt = s.lauf->Ausgabe() + platform::Windows1252ToUtf8(s.lauf->Log()) +
                                   platform::Windows1252ToUtf8(batch_process::Lesen(s.lauf->Datei("krbsw.ERG")));
        // (A TMPDIR is looked at before the program's dictionary is loaded: its line is the system's.)
        const std::string grund = std::string(faelle[i].name) == "TMPDIR"
                                      ? "the link \"" + s.weg->link.string() + "\" belongs to another user (nobody)"
                                      : FremdeVerknuepfung(s.weg->link);
        EXPECT_NE(gesagt.find(grund), std::string::npos) << gesagt;
    }
}

// Every kind of file a run reads, locks or opens as a port, as a FIFO and as a device: the run is not
// held by it (a FIFO nobody writes, a device without end), opens no FIFO or device as a file, leaves
// each as it is, and says what is there where it refuses it (a FIFO, a device, no device where a port
// is wanted). As root the device is one made for the test (the null device); as another user the
// system's /dev/null itself.
TEST(Geraete, EveryKindOfFileAsAFifoOrADeviceHoldsNoRunAndIsNamed) {
    OffenerOrdner o;
    const bool root = krbsw_test::runningAsRoot();
    fs::path geraet = "/dev/null";
    if (root) {
        geraet = o.dir.path() / "null";
        ASSERT_EQ(::mknod(geraet.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        if (const int fd = ::open(geraet.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) ::close(fd);
        else GTEST_SKIP() << "the temporary folder's file system opens no devices";
    }
    enum class Sorte { Fifo, Geraet };
    struct Fall {
        const char* name;
        // The name in the program folder that becomes the FIFO or the device, and the run's arguments.
        std::function<fs::path(Lauf&, std::vector<std::string>&)> setzen;
        int code;          // the result code, or 1 for a run that does its job (0 or a warning)
        bool genannt;      // the run names what is there
    };
    const auto uhr = [](Lauf& l, std::vector<std::string>& a) { a = Lauf::Uhr(l.Verbindung()); };
    // A batch write of the configuration file of that name in the program folder, with the clock.
    const auto laden = [&](Lauf& l, std::vector<std::string>& a, const char* datei) {
        uhr(l, a);
        a.insert(a.begin() + 1, "/LOAD:FILE=" + l.Datei(datei).string() + ",SERNO=123456,WRITEKRB=YES");
        return l.Datei(datei);
    };
    const Fall faelle[] = {
        {"the program folder's lock",
         [&](Lauf& l, std::vector<std::string>& a) { uhr(l, a); return l.Datei("krbsw.LCK"); }, 1, true},
        {"the controller's lock",
         [&](Lauf& l, std::vector<std::string>& a) {
             uhr(l, a);
             a[0] += ",READ";
             a.push_back("/DEFAULT:DIRECTORY=" + l.Ordner() + "/");
             return fs::path(l.Ordner()) / "sperren" / ("krbsw-tcp_127.0.0.1_" + std::to_string(l.Sim().Port()) + ".LCK");
         },
         1, true},
        {"the settings store",
         [&](Lauf& l, std::vector<std::string>& a) { uhr(l, a); return fs::path(l.Ordner()) / "registry"; }, 1, true},
        {"the settings store's lock",
         [&](Lauf& l, std::vector<std::string>& a) { uhr(l, a); return fs::path(l.Ordner()) / "registry.lock"; }, 1, false},
        {"the dictionary",
         [&](Lauf& l, std::vector<std::string>& a) { uhr(l, a); return l.Datei("krbsw.DEU"); }, 1, false},
        {"a description file",
         [&](Lauf& l, std::vector<std::string>& a) { uhr(l, a); return l.Datei("KRB7701.CSV"); }, -1010, false},
        {"the connection file",
         [&](Lauf& l, std::vector<std::string>& a) {
             a = Lauf::Uhr(l.Datei("ANLAGE.CON").string());
             return l.Datei("ANLAGE.CON");
         },
         -1001, true},
        {"the configuration file (.KRB)", [&](Lauf& l, std::vector<std::string>& a) { return laden(l, a, "PLAN.KRB"); },
         -1004, true},
        {"the configuration file (.CSV)", [&](Lauf& l, std::vector<std::string>& a) { return laden(l, a, "PLAN.CSV"); },
         -1004, true},
        {"the serial port",
         [&](Lauf& l, std::vector<std::string>& a) {
             krbsw_test::writeFile(l.Datei("SERIELL.CON").string(),
                                   std::string("[KRKOM-CONFIGURATION]\r\nDevicetype=KR232\r\nConnectiontype=RS232\r\n"
                                               "RS232_ComNo=1\r\nReadWriteTimeout=300\r\n"));
             krbsw_test::writeFile(l.Datei("krbsw.INI").string(), "[COMPORTS]\r\nCOM1=" + l.Datei("ttyKRB").string() + "\r\n");
             a = Lauf::Uhr(l.Datei("SERIELL.CON").string());
             return l.Datei("ttyKRB");
         },
         -3, true},
    };
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        fs::path name;
        std::tuple<mode_t, dev_t, ino_t> art;
        std::string was;
    };
    for (const Sorte sorte : {Sorte::Fifo, Sorte::Geraet}) {
        SCOPED_TRACE(sorte == Sorte::Fifo ? "FIFO" : "device");
        std::vector<Stand> staende(std::size(faelle));
        for (std::size_t i = 0; i < std::size(faelle); ++i) {
            const Fall& f = faelle[i];
            // A device where the serial port is wanted is a port: there a file stands instead.
            Stand& s = staende[i];
            s.lauf = std::make_unique<Lauf>(o.dir.path(), std::string(sorte == Sorte::Fifo ? "fifo" : "geraet") + std::to_string(i));
            ASSERT_TRUE(s.lauf->Bereit());
            std::vector<std::string> argumente;
            s.name = f.setzen(*s.lauf, argumente);
            fs::create_directories(s.name.parent_path());
            fs::remove(s.name);
            const bool port = std::string(f.name) == "the serial port";
            if (sorte == Sorte::Fifo) {
                ASSERT_EQ(::mkfifo(s.name.c_str(), 0666), 0);
                s.was = port ? "Der Name bezeichnet kein Ger\xE4t" : "Der Name bezeichnet keine gew\xF6hnliche Datei, sondern eine FIFO";
            } else if (port) {
                krbsw_test::writeFile(s.name.string(), std::string("kein Port\n"));
                s.was = "Der Name bezeichnet kein Ger\xE4t";
            } else {
                fs::create_symlink(geraet, s.name);
                s.was = "Der Name bezeichnet keine gew\xF6hnliche Datei, sondern ein Ger\xE4t";
            }
            s.art = Art(s.name);
            s.lauf->Starten(argumente, false, 022,
                            {"KRBSW_REGISTRY=" + s.lauf->Ordner() + "/registry", "KRBSW_LOCKS=" + s.lauf->Ordner() + "/sperren"});
        }
        for (std::size_t i = 0; i < std::size(faelle); ++i) {
            const Fall& f = faelle[i];
            Stand& s = staende[i];
            SCOPED_TRACE(f.name);
            const int status = s.lauf->Ende(std::chrono::seconds(60));
            ASSERT_GE(status, 0) << "the run did not end: " << s.lauf->Ausgabe();
            EXPECT_EQ(Art(s.name), s.art) << "what was there was replaced";
            const auto z = s.lauf->Ergebnis();
            ASSERT_EQ(z.size(), 8u) << s.lauf->Ausgabe() << s.lauf->Log();
            if (f.code == 1) {
                EXPECT_EQ(status, 0) << s.lauf->Ausgabe() << s.lauf->Log();
                EXPECT_NE(s.lauf->Log().find(kUhrGesetzt), std::string::npos) << s.lauf->Log();
            } else {
                EXPECT_EQ(z[3], std::to_string(f.code)) << z[6];
            }
            if (f.genannt) {
                const std::string alles = platform::Utf8ToWindows1252(s.lauf->Ausgabe()) + s.lauf->Log() + z[6];
                EXPECT_NE(alles.find(s.was), std::string::npos) << alles;
            }
        }
    }
}

// A settings store whose lock another process holds and never gives up (a run of another user's that
// hangs): the run is not held by it. Left alone, it does its job and says once that it cannot store
// its settings; stopped while it waits, it ends within the stop's two seconds (and what the machine
// takes to start and end a program), with its result.
TEST(Sperren, ASettingsStoreWhoseLockIsHeldHoldsNoRunAndNoStop) {
    krbsw_test::TempDir dir;
    const fs::path speicher = dir.path() / "registry";
    const pid_t halter = ::fork();
    if (halter == 0) {
        const int fd = ::open((speicher.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        for (;;) ::pause();
    }
    ASSERT_GT(halter, 0);
    ASSERT_TRUE(batch_process::WartenAuf(
        [&] {
            const int fd = ::open((speicher.string() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
            const bool gehalten = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (fd >= 0) ::close(fd);
            return gehalten;
        },
        std::chrono::seconds(10)));
    Lauf ungestoert(dir.path(), "ungestoert"), gestoppt(dir.path(), "gestoppt");
    ASSERT_TRUE(ungestoert.Bereit() && gestoppt.Bereit());
    krbsw_test::writeFile(gestoppt.Datei("krbsw.ERG").string(), kFruehererErfolg);
    const std::vector<std::string> umgebung{"KRBSW_REGISTRY=" + speicher.string()};
    ungestoert.Starten(Lauf::Uhr(ungestoert.Verbindung()), false, 022, umgebung);
    gestoppt.Starten(Lauf::Uhr(gestoppt.Verbindung()), false, 022, umgebung);
    // Stopped once it has begun (its handlers are in place before it empties its result file).
    ASSERT_TRUE(batch_process::WartenAuf(
        [&] { return batch_process::Lesen(gestoppt.Datei("krbsw.ERG")) != kFruehererErfolg; }, std::chrono::seconds(60)));
    const auto stopp = std::chrono::steady_clock::now();
    ::kill(gestoppt.Pid(), SIGTERM);
    const int gestopptStatus = gestoppt.Ende(std::chrono::seconds(60));
    const auto dauer = std::chrono::steady_clock::now() - stopp;
    const int status = ungestoert.Ende(std::chrono::seconds(90));
    ::kill(halter, SIGKILL);
    ::waitpid(halter, nullptr, 0);
    {
        SCOPED_TRACE("left alone");
        EXPECT_EQ(status, 0) << ungestoert.Ausgabe() << ungestoert.Log();
        EXPECT_EQ(ungestoert.Ergebnis().at(6).rfind(kUhrGesetzt, 0), 0u);
        const std::string ausgabe = ungestoert.Ausgabe();
        const std::string meldung = "Die Einstellungen k\xC3\xB6nnen nicht in \"" + speicher.string() +
                                    "\" gespeichert werden (Zeit\xC3\xBC" "berschreitung).";
        EXPECT_NE(ausgabe.find(meldung), std::string::npos) << ausgabe;
    }
    {
        SCOPED_TRACE("stopped");
        EXPECT_EQ(gestopptStatus, 1) << gestoppt.Ausgabe();
        EXPECT_TRUE(batch_process::InnerhalbDesStopps(dauer, batch_process::StartUndEnde(dir.path())));
        EXPECT_EQ(gestoppt.Ergebnis().size(), 8u) << gestoppt.Ausgabe();
    }
}

// ---------------------------------------------------------------------------------------------------
// A plain result file, as users and their tools leave it.

// The result file stays the user's across runs: its mode, its access list and its attributes (a
// monitoring user given read access; a note of the user's) are kept, also when the run's file mode
// mask is 077. One the user made read-only is not replaced: the run says so on standard error and
// ends with 1, although its job succeeded.
TEST(Ergebnisdatei, APlainResultFileKeepsWhatTheUserGaveIt) {
    krbsw_test::TempDir dir;
    struct Fall {
        const char* name;
        fs::perms modus;
        bool attribute;
    };
    const Fall faelle[] = {
        {"mode 0640, an access list and an attribute", fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read, true},
        {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
    };
    struct Stand {
        std::unique_ptr<Lauf> lauf;
        std::map<std::string, std::string> attribute;
        fs::perms modus;
    };
    std::vector<Stand> staende(std::size(faelle));
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        Stand& s = staende[i];
        s.lauf = std::make_unique<Lauf>(dir.path(), "program" + std::to_string(i));
        ASSERT_TRUE(s.lauf->Bereit());
        const std::string erg = s.lauf->Datei("krbsw.ERG").string();
        krbsw_test::writeFile(erg, kFruehererErfolg);
        fs::permissions(erg, faelle[i].modus);
        if (faelle[i].attribute && !krbsw_test::SetAttributesAndAccessList(erg))
            GTEST_SKIP() << "the file system takes no extended attributes or access lists";
        s.attribute = krbsw_test::Attributes(erg);
        s.modus = fs::status(erg).permissions();
        s.lauf->Starten(Lauf::Uhr(s.lauf->Verbindung()), false, 077);
    }
    for (std::size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        Stand& s = staende[i];
        SCOPED_TRACE(f.name);
        const int status = s.lauf->Ende();
        const std::string erg = s.lauf->Datei("krbsw.ERG").string();
        EXPECT_EQ(fs::status(erg).permissions(), s.modus);
        EXPECT_EQ(krbsw_test::Attributes(erg), s.attribute);
        EXPECT_NE(s.lauf->Log().find(kUhrGesetzt), std::string::npos) << s.lauf->Log();
        if (f.attribute) {
            EXPECT_EQ(status, 0) << s.lauf->Ausgabe();
            const auto z = s.lauf->Ergebnis();
            ASSERT_EQ(z.size(), 8u);
            EXPECT_EQ(z[6].rfind(kUhrGesetzt, 0), 0u) << z[6];
            EXPECT_EQ(z[7], std::to_string(s.lauf->Pid()));
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(batch_process::Lesen(erg), kFruehererErfolg);
        EXPECT_NE(s.lauf->Ausgabe().find("krbsw: Die Ergebnisdatei \"" + erg +
                                         "\" konnte nicht geschrieben werden (Zugriff verweigert)!"),
                  std::string::npos)
            << s.lauf->Ausgabe();
    }
}

// A result file with a second name (a hard link a user keeps as the last good result): the run's
// start does not empty the shared file, so the other name keeps the earlier result; the result file
// gets the run's result.
TEST(Ergebnisdatei, AResultFileWithASecondHardLinkLeavesTheOtherNameItsContent) {
    krbsw_test::TempDir dir;
    Lauf l(dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    const fs::path erg = l.Datei("krbsw.ERG");
    krbsw_test::writeFile(erg.string(), kFruehererErfolg);
    const fs::path zweiter = dir.path() / "letzter-erfolg.ERG";
    fs::create_hard_link(erg, zweiter);
    l.Starten(Lauf::Uhr(l.Verbindung()));
    EXPECT_EQ(l.Ende(), 0) << l.Ausgabe();
    EXPECT_EQ(batch_process::Lesen(zweiter), kFruehererErfolg);
    const auto z = l.Ergebnis();
    ASSERT_EQ(z.size(), 8u);
    EXPECT_EQ(z[6].rfind(kUhrGesetzt, 0), 0u) << z[6];
}

// A result file made immutable (chattr +i) is neither emptied nor replaced, and the run's line gives
// the system's reason as it is, not as a missing permission.
TEST(Ergebnisdatei, AnImmutableResultFileIsNamedAsSuch) {
    krbsw_test::TempDir dir;
    Lauf l(dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    const fs::path erg = l.Datei("krbsw.ERG");
    krbsw_test::writeFile(erg.string(), kFruehererErfolg);
    // The flag is taken off again whatever happens, so that the folder can be removed.
    struct Unveraenderlich {
        explicit Unveraenderlich(const fs::path& datei) : pfad(datei) { gesetzt = Setzen(true); }
        ~Unveraenderlich() {
            if (gesetzt) Setzen(false);
        }
        bool Setzen(bool an) const {
            const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            int flags = 0;
            bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = an ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            ::close(fd);
            return ok;
        }
        fs::path pfad;
        bool gesetzt = false;
    } flag(erg);
    if (!flag.gesetzt) GTEST_SKIP() << "the file system or the user cannot make a file immutable";
    l.Starten(Lauf::Uhr(l.Verbindung()));
    EXPECT_EQ(l.Ende(), 1) << l.Ausgabe();
    EXPECT_EQ(batch_process::Lesen(erg), kFruehererErfolg);
    EXPECT_NE(l.Ausgabe().find("krbsw: Die Ergebnisdatei \"" + erg.string() + "\" konnte nicht geschrieben werden (Vorgang "
                               "nicht erlaubt (etwa bei einer unver\xC3\xA4nderlichen Datei))!"),
              std::string::npos)
        << l.Ausgabe();
}

// A program folder the user may not write, with a result file the user may write (a folder an
// administrator keeps): the lock's line names the system's reason, and the result file no more holds
// the earlier run's success after a run that failed (it is emptied at the start, and the run that
// cannot save its result says so and ends with 1). Where the test is root, the folder is root's and
// the run the user nobody's; otherwise the folder is the test user's own, without write permission.
TEST(Programmordner, AFolderTheUserMayNotWriteKeepsNoEarlierSuccess) {
    OffenerOrdner o;
    const bool root = krbsw_test::runningAsRoot();
    krbsw_test::RefusingPort zu;
    Lauf l(o.dir.path(), "program");
    ASSERT_TRUE(l.Bereit());
    krbsw_test::writeFile(l.Datei("ZU.CON").string(), Verbindungstext(zu.port()));
    const fs::path erg = l.Datei("krbsw.ERG");
    krbsw_test::writeFile(erg.string(), kFruehererErfolg);
    const fs::perms offen = fs::status(l.Ordner()).permissions();
    if (root) Besitzer(erg, krbsw_test::kNobody);
    else fs::permissions(l.Ordner(), fs::perms::owner_read | fs::perms::owner_exec);
    const bool gestartet = l.Starten(Lauf::Uhr(l.Datei("ZU.CON").string()), root);
    if (!gestartet) GTEST_SKIP() << l.whyNot;
    const int status = l.Ende();
    fs::permissions(l.Ordner(), offen);
    EXPECT_EQ(status, 1) << l.Ausgabe();
    const std::string ausgabe = l.Ausgabe();
    EXPECT_NE(ausgabe.find("Die Sperrdatei \"" + l.Ordner() + "/krbsw.LCK\" kann nicht angelegt oder gesperrt werden "
                           "(Zugriff verweigert)."),
              std::string::npos)
        << ausgabe;
    EXPECT_NE(ausgabe.find("krbsw: Die Ergebnisdatei \"" + erg.string() + "\" konnte nicht geschrieben werden"),
              std::string::npos)
        << ausgabe;
    EXPECT_EQ(batch_process::Lesen(erg).find("OK: "), std::string::npos) << batch_process::Lesen(erg);
    EXPECT_TRUE(fs::is_regular_file(erg));
}

// ---------------------------------------------------------------------------------------------------
// The window on a connection file it cannot read.

class Fenster : public program_run::Fixture {
protected:
    void SetUp() override {
        program_run::ShortPausesAndFreshStart();
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            boxen.push_back(a.Text);
            return a.Knoepfe.front();
        });
    }
    void TearDown() override {
        fenster.reset();
        TobjMsgDlg::AntwortgeberSetzen({});
        csv_test::RemoveParameters();
        fs::remove(krbsw_test::programFolder() / "KRKOM.CON");
    }
    std::vector<std::string> boxen;
};

// The window keeps the box that names the file it cannot use and the default connection file it
// takes instead; the status bar then names that file (the one the window connects to), not the one
// of the command line.
TEST_F(Fenster, AConnectionFileItCannotReadIsNamedAndTheStatusBarNamesTheFileUsed) {
    krbsw_test::RefusingPort zu;
    krbsw_test::TempDir dir;
    const std::string standard = (krbsw_test::programFolder() / "KRKOM.CON").string();
    krbsw_test::writeFile(standard, Verbindungstext(zu.port()));
    const std::string gesperrt = dir.file("GESPERRT.CON");
    krbsw_test::writeFile(gesperrt, Verbindungstext(zu.port()));
    fs::permissions(gesperrt, fs::perms::none);
    {
        // Root too reads the file by its mode while the window starts.
        const krbsw_test::ModesApply modi;
        ASSERT_TRUE(modi.Held());
        fenster = program_run::Run({"/CONNECTION:NAME=" + gesperrt}, 500);
    }
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen.front().rfind("Die Verbindungskonfigurationsdatei \"" + gesperrt + "\" konnte nicht angelegt werden!", 0),
              0u)
        << boxen.front();
    ASSERT_TRUE(Kommunikation);
    EXPECT_EQ(Kommunikation->Dateiname(), standard);
    EXPECT_EQ(Einstellungen.lastconnection, standard);
    // The connection message of the failed connect stays a few ticks; then the state shows.
    for (int i = 0; i <= TForm1::kVerbindungsmeldungTicks + 1; ++i) fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->Panels[1]->text()), "OFFLINE: KRKOM");
}

}  // namespace
