// The program in batch runs under random wire faults: a full-capacity configuration written into the
// simulated controller (/LOAD:...,WRITEKRB=YES) or read from it (/CONNECTION:...,READ), over each of
// the four framings, the simulator dealing lost, corrupted, busy, late answers and dropped
// connections from a seed. After every run:
//   - a run that reports success left the controller's memory exactly as a run without faults leaves
//     it, or stored exactly the controller's tables;
//   - a run that did not succeed says so (negative result code, "FEHLER: ") and claims nothing that
//     is not so: a write may fail after its commit (a slave's time-master step), a read after it
//     stored the file (the clock job), where their OK stands as long as the controller holds the
//     configuration, or the file the controller's tables;
//   - the controller is not left locked while the link still carried requests; a run whose link was
//     gone while it held the lock reported failure (counted apart);
//   - every run ends within its bound and the sanitizers report nothing.
// A run that ends with code 0 or 1 while the controller's memory (a write) or the stored file (a
// read) differs from what it should hold is a false success, whatever else it says.
// The short form here runs a fixed list of seeds, late answers and plans of the simulator (a
// request answered late at every sending, a write request lost among late answers, an answer sent
// twice or held past the late bound);
// KRBSW_SOAK_RUNS=N (scripts/soak) runs the long form and prints the table per framing, with
// KRBSW_SOAK_PLANS dealing each run the plans its seed draws; KRBSW_SOAK_LATE=STEP deals one late
// answer to every STEP-th request of a transfer, one run each, in every framing, for writes and
// reads. A late answer comes a number of its request's own time-outs late.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KRBCSV.h"
#include "Konfiguration.h"
#include "Konfigurationsdatei.h"
#include "batch_process.h"
#include "csv_test_support.h"
#include "demo_konfiguration.h"
#include "krbsim_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using batch_process::Lesen;
using batch_process::Zeilen;

namespace {

struct Framing {
    const char* name;        // krbsim's name
    const char* geraetetyp;  // Devicetype of the connection file
    bool seriell;            // on a pseudo-terminal
};

const Framing kFramings[] = {
    {"rs232", "KR232", true}, {"krh", "KRH", true}, {"krj", "KRJ", true}, {"gateway", "KRNPN", false}};

// The channels' KRP slaves, all on the bus.
const int kSlaves[] = {3, 4, 5, 6};
constexpr int kAntwortzeitMs = 250;  // ReadWriteTimeout of the connection
// How late a late answer comes: two of the request's own time-outs (the simulator reckons them from
// the connection's, with the RS232 adapter's 20 ms a byte), beyond its time-out and within the
// connection's late bound.
const char* const kVerspaetung = "2t";
// Every run ends within this; the faults of one run cost a few time-outs each.
constexpr auto kGrenze = std::chrono::minutes(4);
const char* const kSeriennummer = "123456";

enum class Art { Schreiben, Lesen };

struct Ergebnis {
    bool beendet = false;          // ended within the bound
    int code = 0;                  // result code of the result file
    std::string meldung;           // its message
    bool erfolg = false;           // the run reported success
    bool gemeldet = false;         // a failure that says so
    bool falscherErfolg = false;   // reported success, but the controller or the file says otherwise
    bool gesperrt = false;         // the controller's lock or read lock stands at the end
    bool verbindungWeg = false;    // the link was dropped and carried no request after that
    unsigned anfragen = 0;         // requests the simulator received
    std::vector<unsigned> spaetEntlang;  // positions along a run without faults answered late
    std::string sanitizer;         // what a sanitizer reported
    std::string fehlerarten;       // the simulator's counts of random faults
    std::string beschreibung;      // what went wrong, for the failure message
    std::string log;               // the program's log
};

// The full-capacity configuration of the demonstration, its channels on the four KRP slaves.
void Konfiguration(TKonfiguration& k) {
    DemoKonfigurationFuellen(k);
    for (std::size_t i = 1; i <= MaxKanaele; ++i)
        k.Kanaele.nr(i).BusAdr = static_cast<uint8_t>(kSlaves[i % std::size(kSlaves)]);
}

// The memory lines of a dump ("device" and "sw"), and the values of its other lines by name.
struct Dump {
    std::string speicher;
    std::map<std::string, std::string> werte;
};

Dump DumpLesen(const std::string& datei) {
    Dump d;
    std::istringstream in(Lesen(datei));
    for (std::string zeile; std::getline(in, zeile);) {
        const std::string name = zeile.substr(0, zeile.find(' '));
        if (name == "device" || name == "sw")
            d.speicher += zeile + "\n";
        else
            d.werte[name] = zeile.size() > name.size() ? zeile.substr(name.size() + 1) : "";
    }
    return d;
}

// The controller's part of the memory lines of a dump (bus address 2).
std::string SteuerungsSpeicher(const std::string& speicher) {
    const size_t von = speicher.find("device 2 ");
    if (von == std::string::npos) return {};
    const size_t bis = speicher.find("device ", von + 1);
    return speicher.substr(von, bis == std::string::npos ? std::string::npos : bis - von);
}

std::string SanitizerMeldung(const std::string& ausgabe) {
    for (const char* zeichen : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer"}) {
        const size_t p = ausgabe.find(zeichen);
        if (p != std::string::npos) return ausgabe.substr(p, 400);
    }
    return {};
}

// Whether the run keeps the four rules; what it broke otherwise.
std::string Verstoesse(const Ergebnis& e);

// Keeps the folder of a run that broke a rule in KRBSW_SOAK_KEEP, when that is set.
// The dump of the run without faults goes beside it.
template <class R>
void Aufheben(const fs::path& ordner, const std::string& name, const R* referenz) {
    const char* ziel = std::getenv("KRBSW_SOAK_KEEP");
    if (!ziel) return;
    std::error_code f;
    fs::create_directories(ziel, f);
    fs::copy(ordner, fs::path(ziel) / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing, f);
    if (referenz) fs::copy_file(referenz->datei, fs::path(ziel) / (name + ".referenz.dump"), fs::copy_options::overwrite_existing, f);
}

// One soak: its folder, the configuration files and the memory a run without faults leaves.
class Soak {
public:
    Soak() {
        Konfiguration(*konfiguration_);
        krb_ = dir_.file("Voll.KRB");
        referenzFehler_ = "the configuration files could not be written";
        if (!KonfigurationsdateiSpeichern(krb_, *konfiguration_)) return;
        // The CSV file a read stores holds what the file's configuration holds.
        auto geladen = std::make_unique<TKonfiguration>();
        if (!KonfigurationsdateiLaden(krb_, *geladen)) return;
        if (!CsvKonfigurationSchreiben(dir_.file("erwartet.csv"), *geladen)) return;
        referenzFehler_.clear();
        erwartetCsv_ = Lesen(dir_.file("erwartet.csv"));
    }

    // The memory a write without faults leaves, by framing (the RS232 adapter reaches the controller
    // alone, so the slaves' writes land there); false when that write failed.
    bool Referenz(const Framing& f) {
        std::lock_guard<std::mutex> l(referenzSperre_);
        if (erwartetCsv_.empty()) return false;
        if (referenzen_.count(f.name)) return !referenzen_[f.name].speicher.empty();
        Referenzlauf& r = referenzen_[f.name];
        const std::string name = std::string("referenz-") + f.name;
        r.datei = (dir_.path() / name / (name + ".dump")).string();
        const Ergebnis e = Lauf(f, Art::Schreiben, 0, 0, name);
        if (e.erfolg && !e.gesperrt && Verstoesse(e).empty()) r.speicher = DumpLesen(r.datei).speicher;
        else referenzFehler_ = "code " + std::to_string(e.code) + " \"" + e.meldung + "\" " + Verstoesse(e);
        return !r.speicher.empty();
    }
    const std::string& Fehler() const { return referenzFehler_; }
    const fs::path& Ordner() const { return dir_.path(); }

    // One batch run against a simulator dealing faults at this rate (percent) from this seed, or,
    // with spaet (from 1), answering that request of the run late and no other; zusatz goes to the
    // simulator as well.
    Ergebnis Lauf(const Framing& f, Art art, double rate, unsigned seed, const std::string& name, unsigned spaet = 0,
                  const std::vector<std::string>& zusatz = {}) {
        Ergebnis e;
        const fs::path ordner = dir_.path() / name;
        const std::string programm = batch_process::Programmordner(ordner / "program");
        const std::string dump = (ordner / (name + ".dump")).string();
        std::vector<std::string> simArgs{"--framing", f.name, "--controller", "2"};
        if (f.seriell) simArgs.push_back("--pty");
        else simArgs.insert(simArgs.end(), {"--tcp", "0"});
        for (int s : kSlaves) simArgs.insert(simArgs.end(), {"--krp", std::to_string(s)});
        simArgs.insert(simArgs.end(), {"--serial", kSeriennummer, "--dump", dump, "--answer-timeout",
                                       std::to_string(kAntwortzeitMs)});
        if (rate > 0)
            simArgs.insert(simArgs.end(), {"--fault-rate", std::to_string(rate), "--seed", std::to_string(seed),
                                           "--fault-delay", kVerspaetung});
        if (spaet > 0)
            simArgs.insert(simArgs.end(), {"--late", "1," + std::to_string(spaet - 1), "--fault-delay", kVerspaetung});
        simArgs.insert(simArgs.end(), zusatz.begin(), zusatz.end());
        const Referenzlauf* referenz = referenzen_.count(f.name) ? &referenzen_.at(f.name) : nullptr;
        if (art == Art::Lesen && referenz) simArgs.insert(simArgs.end(), {"--load", referenz->datei});
        auto sim = std::make_unique<krbsw_test::KrbsimProcess>(simArgs);
        if (!sim->ready()) {
            e.beschreibung = "simulator: " + sim->readyLine();
            return e;
        }
        std::string con = "[KRKOM-CONFIGURATION]\r\nDevicetype=" + std::string(f.geraetetyp) + "\r\n";
        if (f.seriell) {
            con += "Connectiontype=RS232\r\nRS232_ComNo=1\r\n";
            krbsw_test::writeFile((fs::path(programm) / "krbsw.INI").string(), "[COMPORTS]\r\nCOM1=" + sim->ptyPath() + "\r\n");
        } else {
            con += "Connectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(sim->port()) + "\r\n";
        }
        con += "ReadWriteTimeout=" + std::to_string(kAntwortzeitMs) + "\r\n";
        const std::string conDatei = (fs::path(programm) / "SOAK.CON").string();
        krbsw_test::writeFile(conDatei, con);
        const fs::path ablage = ordner / "configs";
        fs::create_directories(ablage);
        std::vector<std::string> argumente{"/CONNECTION:NAME=" + conDatei + ",BUSADR=2"};
        if (art == Art::Schreiben) argumente.push_back("/LOAD:FILE=" + krb_ + ",SERNO=" + kSeriennummer + ",WRITEKRB=YES");
        // A read alone leaves the configuration to the user; with the clock job the batch run stores it.
        else argumente = {"/CONNECTION:NAME=" + conDatei + ",BUSADR=2,READ", "/SETTIME:NOW",
                          "/DEFAULT:DIRECTORY=" + ablage.string() + "/"};

        batch_process::Prozess lauf((krbsw_test::buildBinFolder() / "krbsw").string(), argumente, ordner / "run.out",
                                    {"KRBSW_HOME=" + programm, "KRBSW_REGISTRY=" + (ordner / "registry").string(),
                                     "XDG_CONFIG_HOME=" + ordner.string(), "QT_QPA_PLATFORM=offscreen"});
        const int status = lauf.Ende(std::chrono::duration_cast<std::chrono::milliseconds>(kGrenze));
        e.beendet = status >= 0;
        sim->stop();
        const std::string ausgabe = lauf.Ausgabe();
        e.sanitizer = SanitizerMeldung(ausgabe);
        if (!e.beendet) {
            e.beschreibung = "the run did not end within its bound";
            Aufheben(ordner, name + "-" + f.name + "-" + std::to_string(seed), referenz);
            return e;
        }
        const auto erg = Zeilen(Lesen(fs::path(programm) / "krbsw.ERG"));
        if (erg.size() < 7) {
            e.beschreibung = "no result file (exit status " + std::to_string(status) + "): " + ausgabe.substr(0, 400);
            return e;
        }
        e.code = std::atoi(erg[3].c_str());
        e.meldung = erg[6];
        const std::string log = Lesen(fs::path(programm) / "krbsw.LOG");
        e.log = log;
        const Dump d = DumpLesen(dump);
        e.fehlerarten = d.werte.count("random-faults") ? d.werte.at("random-faults") : "";
        e.gesperrt = (d.werte.count("lock") && d.werte.at("lock") != "0") ||
                     (d.werte.count("read-lock") && d.werte.at("read-lock") != "0");
        e.verbindungWeg = d.werte.count("link-lost") && d.werte.at("link-lost") == "1";
        e.anfragen = d.werte.count("requests") ? static_cast<unsigned>(std::atoi(d.werte.at("requests").c_str())) : 0;
        if (d.werte.count("late-along")) {
            std::istringstream positionen(d.werte.at("late-along"));
            for (unsigned p; positionen >> p;) e.spaetEntlang.push_back(p);
        }
        const std::string gespeichert = Lesen(ablage / (std::string("KRB-SIM SN") + kSeriennummer + ".CSV"));
        const bool okZeile = e.meldung.rfind("OK: ", 0) == 0 || log.find("OK: ") != std::string::npos;
        // Code 0 or 1 says the job was done: what it left must be right, whatever else the run says.
        if (e.code >= 0 && e.code <= 1) {
            if (art == Art::Schreiben && referenz && !referenz->speicher.empty() && d.speicher != referenz->speicher) {
                e.falscherErfolg = true;
                e.beschreibung = "ended with code 0 or 1, but the controller's memory differs from the configuration";
            }
            if (art == Art::Lesen && gespeichert != erwartetCsv_) {
                e.falscherErfolg = true;
                e.beschreibung = "ended with code 0 or 1, but the stored file differs from the controller's tables";
            }
        }
        if (e.code >= 0 && e.code <= 1 && okZeile && status == 0) {
            e.erfolg = true;
        } else {
            const bool fehlerZeile =
                e.meldung.rfind("FEHLER: ", 0) == 0 || e.meldung.find(":CRLF:FEHLER: ") != std::string::npos;
            const std::string steuerung = SteuerungsSpeicher(d.speicher);
            const std::string sollSteuerung = referenz ? SteuerungsSpeicher(referenz->speicher) : std::string();
            const bool okWahr = art == Art::Schreiben ? referenz && steuerung == sollSteuerung : gespeichert == erwartetCsv_;
            e.gemeldet = e.code < 0 && status == 1 &&
                         ((e.meldung.rfind("FEHLER: ", 0) == 0 && log.find("OK: Daten") == std::string::npos) ||
                          (okWahr && fehlerZeile));
            if (!e.gemeldet && !e.falscherErfolg) {
                e.beschreibung = "a failure not reported as one (exit status " + std::to_string(status) + ")";
                // Which part of the rule a failure with the right code and status broke.
                if (e.code < 0 && status == 1)
                    e.beschreibung +=
                        !fehlerZeile ? std::string(": no \"FEHLER: \" line")
                        : art == Art::Schreiben
                            ? ": after an OK line, the controller's memory (" + std::to_string(steuerung.size()) +
                                  " characters in the dump) differs from the run without faults (" +
                                  (referenz ? std::to_string(sollSteuerung.size()) : "none") + ")"
                            : ": after an OK line, no stored file with the controller's tables";
            }
            // The read may have succeeded and the clock job failed: what it stored are the tables.
            if (art == Art::Lesen && !gespeichert.empty() && gespeichert != erwartetCsv_) {
                e.falscherErfolg = true;
                e.beschreibung = "a failed run stored a file that differs from the controller's tables";
            }
        }
        if (!Verstoesse(e).empty()) Aufheben(ordner, name + "-" + f.name + "-" + std::to_string(seed), referenz);
        return e;
    }

private:
    krbsw_test::TempDir dir_;
    std::unique_ptr<TKonfiguration> konfiguration_ = std::make_unique<TKonfiguration>();
    struct Referenzlauf {
        std::string datei, speicher;
    };
    std::string krb_, erwartetCsv_, referenzFehler_;
    std::mutex referenzSperre_;
    std::map<std::string, Referenzlauf> referenzen_;
};

std::string Verstoesse(const Ergebnis& e) {
    std::string v;
    if (!e.beendet) v += "no end within the bound; ";
    if (!e.sanitizer.empty()) v += "sanitizer: " + e.sanitizer + "; ";
    if (e.falscherErfolg) v += "false success; ";
    if (e.beendet && !e.erfolg && !e.gemeldet) v += "failure not reported; ";
    if (e.gesperrt && !e.verbindungWeg) v += "left locked with a working link; ";
    if (e.gesperrt && e.verbindungWeg && e.erfolg) v += "reported success with the lock held; ";
    if (!v.empty()) v += "(" + e.beschreibung + "; code " + std::to_string(e.code) + ": " + e.meldung + ")";
    return v;
}

// Holds a worker's runs to three processors of their own (as far as the machine has them), as on a
// small machine, where the program and the simulator wait for an answer asleep: spinning, they
// would take the processors from the other workers' runs. The runs inherit it from the thread.
void Prozessoren(unsigned arbeiter) {
    cpu_set_t alle;
    if (sched_getaffinity(0, sizeof alle, &alle) != 0) return;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &alle)) cpus.push_back(c);
    if (cpus.size() <= 3) return;
    cpu_set_t drei;
    CPU_ZERO(&drei);
    for (unsigned k = 0; k < 3; ++k) CPU_SET(cpus[(arbeiter * 3 + k) % cpus.size()], &drei);
    sched_setaffinity(0, sizeof drei, &drei);
}

struct Fall {
    int framing;  // index into kFramings
    Art art;
    unsigned seed;
};

// The rate of the short form: a few faults per full transfer (about 11,000 requests).
constexpr double kRate = 0.03;

// The short form: ten seeded runs over the four framings, writes and reads.
const Fall kFaelle[] = {
    {0, Art::Schreiben, 11}, {1, Art::Schreiben, 12}, {2, Art::Schreiben, 13}, {3, Art::Schreiben, 14},
    {0, Art::Lesen, 15},     {1, Art::Lesen, 16},     {2, Art::Lesen, 17},     {3, Art::Lesen, 18},
    {3, Art::Schreiben, 19}, {2, Art::Schreiben, 20},
};

// Late answers in the short form: one request of a full transfer answered late, in each framing, for
// writes and reads (requests counted from the start of the run).
struct SpaeterFall {
    int framing;
    Art art;
    unsigned position;
};
const SpaeterFall kSpaeteFaelle[] = {
    {2, Art::Lesen, 400}, {0, Art::Lesen, 700}, {1, Art::Schreiben, 600}, {3, Art::Schreiben, 900},
};

Soak& Gemeinsam() {
    static Soak s;
    return s;
}

// The simulator's plans of late answers, drawn from the seed: a few requests of a transfer (about
// 11,000 requests) each answered held back while the answers after it pass, twice, late at every
// sending of it, late once, or lost on its way; each delay in the request's own time-outs.
std::vector<std::string> Plaene(unsigned seed) {
    std::mt19937 z(seed * 7919u + 17u);
    std::vector<std::string> a;
    const auto zeitlimits = [](double k) {
        char b[16];
        std::snprintf(b, sizeof b, "%.1ft", k);
        return std::string(b);
    };
    const unsigned anzahl = 1 + z() % 4;
    for (unsigned i = 0; i < anzahl; ++i) {
        const std::string stelle = std::to_string(1 + z() % 11000);
        const double k = 1.5 + (z() % 20) / 10.0;  // 1.5 to 3.4 time-outs
        switch (z() % 5) {
        case 0: a.insert(a.end(), {"--hold-at", stelle + ":" + zeitlimits(k)}); break;
        case 1: a.insert(a.end(), {"--twice-at", stelle + ":" + zeitlimits(k - 1.5)}); break;
        case 2:
            a.insert(a.end(), {"--late-repeated", stelle + ":" + zeitlimits(k) + "," + zeitlimits(k + 0.5) + "," +
                                                      zeitlimits(k - 0.5)});
            break;
        case 3: a.insert(a.end(), {"--late-at", stelle + ":" + zeitlimits(k)}); break;
        default: a.insert(a.end(), {"--lose-request-at", stelle}); break;
        }
    }
    return a;
}

// A request sent again and again, every sending answered late, in a batch read; and a write request
// lost on the line twice while the late acknowledgements of the request before it still come, in a
// batch write: the read stores the controller's tables or fails, and the write never says OK while
// the controller lacks what it wrote. The positions are table requests; the write's lost requests
// are the fourth and fifth after the one answered late, which went out three times.
struct PlanFall {
    int framing;
    Art art;
    unsigned stelle;  // the request answered late at every sending
    const char* verzoegerungen;
};
const PlanFall kPlanFaelle[] = {
    {0, Art::Lesen, 501, "2t"},
    {1, Art::Lesen, 501, "2t"},
    {1, Art::Lesen, 777, "2t"},
    {2, Art::Lesen, 777, "2t,3t,4t"},
    {0, Art::Schreiben, 600, "2.5t,2t,3t,2t"},
    {1, Art::Schreiben, 600, "2.5t,2t,3t,2t"},
    {2, Art::Schreiben, 901, "2.5t,2t,3t,2t"},
};

std::vector<std::string> Plan(const PlanFall& f) {
    std::vector<std::string> p{"--late-repeated", std::to_string(f.stelle) + ":" + f.verzoegerungen};
    if (f.art == Art::Schreiben)
        p.insert(p.end(), {"--lose-request-at", std::to_string(f.stelle + 3), "--lose-request-at",
                           std::to_string(f.stelle + 4)});
    return p;
}

class SoakPlan : public ::testing::TestWithParam<PlanFall> {};

TEST_P(SoakPlan, NoAnswerPassesForAnotherRequest) {
    Soak& s = Gemeinsam();
    const PlanFall f = GetParam();
    ASSERT_TRUE(s.Referenz(kFramings[f.framing])) << "the run without faults failed: " << s.Fehler();
    const Ergebnis e = s.Lauf(kFramings[f.framing], f.art, 0, 0, "plan", 0, Plan(f));
    std::printf("code %d: %s\n", e.code, e.meldung.c_str());
    EXPECT_EQ(Verstoesse(e), "");
    EXPECT_FALSE(e.falscherErfolg);
    EXPECT_GT(e.anfragen, f.stelle + 4);
}

INSTANTIATE_TEST_SUITE_P(Short, SoakPlan, ::testing::ValuesIn(kPlanFaelle), [](const ::testing::TestParamInfo<PlanFall>& i) {
    return std::string(kFramings[i.param.framing].name) + (i.param.art == Art::Schreiben ? "Write" : "Read") +
           "Request" + std::to_string(i.param.stelle);
});

// An answer that no sending accounts for in the middle of a transfer: a copy of an answer that
// comes half a time-out after it, or an answer held back while fifty later requests are answered.
// The program sends the request again after its time-out, takes that sending's answer, and sends the
// next request only once the first sending's late bound has passed, so the held answer comes after
// it, whatever the machine's pace (held back for a time, it could come before the transfer's next
// request on a busy machine, or after the transfer's end on an idle one). Either may have been taken
// for the request after it, so the read reads its tables again or fails (-3) and stores nothing, and
// the write writes its tables again and says OK only when the controller holds what it wrote; no run
// ends with code 0 or 1 and wrong bytes.
// Over the RS232 adapter, a copy taken for the next request of the same length (requests 508 and 509
// of a read ask for 6 bytes each), whose own answer then comes while a request of another length
// (510 asks for 32) waits: that answer is a whole answer, however it fits, and is counted. Over the
// KRJ master, whose answers are all of one length, a copy of the channel table's last answer (request
// 259 of a read) taken for the look at the lock after it: the look reads a value the lock never takes,
// which tells of a wrong answer, not of a write begun during the read.
struct StoerFall {
    int framing;
    Art art;
    std::vector<std::string> plan;  // krbsim's options, each with its value
    bool nochmal = true;            // the log tells that the tables were read or written again
};
const StoerFall kStoerFaelle[] = {
    {0, Art::Lesen, {"--twice-at", "508:0.5t", "--late-at", "509:0.8t"}},
    {2, Art::Lesen, {"--twice-at", "259:0.5t", "--late-at", "260:0.8t"}},
    {0, Art::Lesen, {"--twice-at", "501:0.5t"}},
    {0, Art::Lesen, {"--twice-at", "777:0.5t"}},
    {1, Art::Lesen, {"--hold-for", "777:50"}},
    {2, Art::Lesen, {"--twice-at", "777:0.5t"}},
    {0, Art::Schreiben, {"--twice-at", "600:0.5t"}},
    {2, Art::Schreiben, {"--hold-for", "601:50"}},
    // A copy taken for the next request, and each request from there on taking its predecessor's
    // answer, until an answer lost on the line ends it: every sending has had one answer, and no
    // count shows anything. In a read, the copy is the bytes of another request's answer; in a write,
    // whose acknowledgements are all alike, a busy answer taken for the next write.
    {2, Art::Lesen, {"--twice-at", "1000:30", "--late-at", "1001:90", "--late-at", "1002:90", "--late-at", "1003:90", "--lose-at", "1004"}},
    {1, Art::Lesen, {"--twice-at", "1000:30", "--late-at", "1001:90", "--late-at", "1002:90", "--late-at", "1003:90", "--lose-at", "1004"}},
    {0, Art::Lesen, {"--twice-at", "1000:30", "--late-at", "1001:90", "--late-at", "1002:90", "--late-at", "1003:90", "--lose-at", "1004"}},
    {0, Art::Schreiben, {"--twice-at", "600:0.5t", "--late-at", "601:0.8t", "--busy-at", "602", "--lose-at", "606"}},
    {2, Art::Schreiben, {"--twice-at", "600:0.5t", "--late-at", "601:0.8t", "--busy-at", "602", "--lose-at", "606"}},
    // A copy of a write's answer taken for the next request, each request from there on taking its
    // predecessor's answer, and then a write request lost on its way, which ends the shift: every
    // sending has had one answer. The writes' acknowledgements are all alike; the looks at the lock
    // between the write's batches are not, and the first look after the copy meets a write's
    // acknowledgement. So the write writes its tables again, or fails; it never says OK while the
    // controller lacks the lost request's row. Which of the two it does depends on where the looks
    // fall, so the log is not asked.
    {0, Art::Schreiben, {"--twice-at", "100:30", "--late-at", "101:90", "--late-at", "102:90", "--late-at", "103:90", "--lose-request-at", "104"}, false},
    {1, Art::Schreiben, {"--twice-at", "100:30", "--late-at", "101:90", "--late-at", "102:90", "--late-at", "103:90", "--lose-request-at", "104"}, false},
    {2, Art::Schreiben, {"--twice-at", "100:30", "--late-at", "101:90", "--late-at", "102:90", "--late-at", "103:90", "--lose-request-at", "104"}, false},
    {0, Art::Schreiben, {"--twice-at", "101:30", "--late-at", "102:90", "--late-at", "103:90", "--late-at", "104:90", "--lose-request-at", "105"}, false},
    {1, Art::Schreiben, {"--twice-at", "101:30", "--late-at", "102:90", "--late-at", "103:90", "--late-at", "104:90", "--lose-request-at", "105"}, false},
    {2, Art::Schreiben, {"--twice-at", "101:30", "--late-at", "102:90", "--late-at", "103:90", "--late-at", "104:90", "--lose-request-at", "105"}, false},
};

class SoakStoerung : public ::testing::TestWithParam<StoerFall> {};

TEST_P(SoakStoerung, AnAnswerNoSendingAccountsForNeverEndsInAFalseSuccess) {
    Soak& s = Gemeinsam();
    const StoerFall f = GetParam();
    ASSERT_TRUE(s.Referenz(kFramings[f.framing])) << "the run without faults failed: " << s.Fehler();
    const Ergebnis e = s.Lauf(kFramings[f.framing], f.art, 0, 0, "stoerung", 0, f.plan);
    std::printf("code %d: %s\n", e.code, e.meldung.c_str());
    EXPECT_EQ(Verstoesse(e), "");
    EXPECT_FALSE(e.falscherErfolg);
    // A read that does not succeed fails as disturbed.
    if (f.art == Art::Lesen && !e.erfolg) {
        EXPECT_EQ(e.code, -3);
    }
    // The transfer saw the disturbance and read, or wrote, its tables again.
    if (f.nochmal) {
        EXPECT_NE(e.log.find(f.art == Art::Lesen ? "Alle Tabellen werden nochmal gelesen" : "Alle Tabellen werden nochmal geschrieben"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Short, SoakStoerung, ::testing::ValuesIn(kStoerFaelle),
                         [](const ::testing::TestParamInfo<StoerFall>& i) {
                             std::string name;
                             for (std::size_t k = 0; k + 1 < i.param.plan.size(); k += 2) {
                                 for (char c : i.param.plan[k].substr(2))
                                     name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                                 name += std::to_string(std::atoi(i.param.plan[k + 1].c_str()));
                             }
                             return std::string(kFramings[i.param.framing].name) +
                                    (i.param.art == Art::Schreiben ? "Write" : "Read") + name;
                         });

class SoakRun : public ::testing::TestWithParam<Fall> {};

TEST_P(SoakRun, KeepsTheRulesUnderRandomFaults) {
    Soak& s = Gemeinsam();
    const Fall f = GetParam();
    ASSERT_TRUE(s.Referenz(kFramings[f.framing])) << "the run without faults failed: " << s.Fehler();
    const Ergebnis e = s.Lauf(kFramings[f.framing], f.art, kRate, f.seed, "lauf");
    SCOPED_TRACE(std::string(kFramings[f.framing].name) + (f.art == Art::Schreiben ? " write" : " read") +
                 " seed " + std::to_string(f.seed) + ", faults " + e.fehlerarten);
    EXPECT_EQ(Verstoesse(e), "");
    std::printf("%s %s seed %u: code %d, faults %s%s\n", kFramings[f.framing].name,
                f.art == Art::Schreiben ? "write" : "read", f.seed, e.code, e.fehlerarten.c_str(),
                e.gesperrt ? ", lock held with the link lost" : "");
}

std::string FallName(const ::testing::TestParamInfo<Fall>& i) {
    return std::string(kFramings[i.param.framing].name) + (i.param.art == Art::Schreiben ? "Write" : "Read") +
           "Seed" + std::to_string(i.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Short, SoakRun, ::testing::ValuesIn(kFaelle), FallName);

class SoakLate : public ::testing::TestWithParam<SpaeterFall> {};

TEST_P(SoakLate, KeepsTheRulesWithOneLateAnswer) {
    Soak& s = Gemeinsam();
    const SpaeterFall f = GetParam();
    ASSERT_TRUE(s.Referenz(kFramings[f.framing])) << "the run without faults failed: " << s.Fehler();
    const Ergebnis e = s.Lauf(kFramings[f.framing], f.art, 0, 0, "spaet", f.position);
    SCOPED_TRACE(std::string(kFramings[f.framing].name) + (f.art == Art::Schreiben ? " write" : " read") +
                 ", request " + std::to_string(f.position) + " late");
    EXPECT_EQ(Verstoesse(e), "");
    EXPECT_GE(e.anfragen, f.position);
}

INSTANTIATE_TEST_SUITE_P(Short, SoakLate, ::testing::ValuesIn(kSpaeteFaelle),
                         [](const ::testing::TestParamInfo<SpaeterFall>& i) {
                             return std::string(kFramings[i.param.framing].name) +
                                    (i.param.art == Art::Schreiben ? "Write" : "Read") + "Request" +
                                    std::to_string(i.param.position);
                         });

// The long form of the late answers: KRBSW_SOAK_LATE=STEP. For each framing and kind, a run without
// faults gives the requests of a transfer; then positions 1, 1 + STEP, ... of that run are each
// answered late once, KRBSW_SOAK_JOBS runs at once. Alone, one late answer per run (request p of
// the run). With KRBSW_SOAK_LATE_APART=D, one run answers several of them late, at least D requests
// of the run without faults apart, wherever they come in it (the simulator follows that run's
// requests, past the ones a late answer makes the program send again); positions a run did not
// reach (it failed before them) go into another round. KRBSW_SOAK_FRAMING=NAME keeps to one
// framing. Prints the table of runs, late answers,
// positions reached, successes, failures reported as failures and false successes.
TEST(SoakLong, LateAnswerAtEveryPosition) {
    const char* schritt = std::getenv("KRBSW_SOAK_LATE");
    if (!schritt) GTEST_SKIP() << "runs with KRBSW_SOAK_LATE=STEP (SOAK_LATE=STEP scripts/soak)";
    const unsigned step = static_cast<unsigned>(std::max(1, std::atoi(schritt)));
    const unsigned abstand =
        std::getenv("KRBSW_SOAK_LATE_APART") ? static_cast<unsigned>(std::max(0, std::atoi(std::getenv("KRBSW_SOAK_LATE_APART")))) : 0;
    const unsigned jobs = std::getenv("KRBSW_SOAK_JOBS") ? static_cast<unsigned>(std::atoi(std::getenv("KRBSW_SOAK_JOBS"))) : 2;
    // With abstand, a run takes every m-th of the open positions, so that they lie at least that far apart.
    const size_t m = std::max<size_t>(1, (abstand + step - 1) / step);
    constexpr int kRunden = 6;
    Soak& s = Gemeinsam();
    struct Reihe {
        const Framing* f;
        Art art;
        std::string anfragen;         // the requests of its run without faults
        std::set<unsigned> offen;     // positions not answered late yet
        unsigned alle = 0;
    };
    // KRBSW_SOAK_FRAMING: one framing only.
    const char* nurFraming = std::getenv("KRBSW_SOAK_FRAMING");
    std::vector<Reihe> reihen;
    for (const Framing& f : kFramings) {
        if (nurFraming && std::string(nurFraming) != f.name) continue;
        ASSERT_TRUE(s.Referenz(f)) << "the run without faults failed: " << s.Fehler();
        for (Art art : {Art::Schreiben, Art::Lesen}) {
            const std::string name = std::string("zaehlen-") + f.name + (art == Art::Schreiben ? "-write" : "-read");
            Reihe r{&f, art, (s.Ordner() / (name + ".requests")).string(), {}, 0};
            const Ergebnis ohne = s.Lauf(f, art, 0, 0, name, 0, {"--requests", r.anfragen});
            ASSERT_TRUE(ohne.erfolg && ohne.anfragen > 0) << f.name << ": " << Verstoesse(ohne);
            for (unsigned p = 1; p <= ohne.anfragen; p += step) r.offen.insert(p);
            r.alle = static_cast<unsigned>(r.offen.size());
            std::printf("%s%s: %u requests, %u positions\n", f.name, art == Art::Schreiben ? " write" : " read",
                        ohne.anfragen, r.alle);
            reihen.push_back(std::move(r));
        }
    }
    struct Zeile {
        unsigned laeufe = 0, spaete = 0, erfolge = 0, gemeldet = 0, falsch = 0, andere = 0;
    };
    std::map<std::string, Zeile> tabelle;
    std::vector<std::string> verstoesse;
    std::mutex m_;
    unsigned laufNr = 0;
    for (int runde = 1; runde <= kRunden; ++runde) {
        struct Auftrag {
            Reihe* reihe;
            std::vector<unsigned> positionen;
        };
        std::vector<Auftrag> auftraege;
        for (Reihe& r : reihen) {
            const std::vector<unsigned> offen(r.offen.begin(), r.offen.end());
            const size_t gruppen = abstand == 0 ? offen.size() : std::min(m, offen.size());
            for (size_t g = 0; g < gruppen; ++g) {
                Auftrag a{&r, {}};
                for (size_t i = g; i < offen.size(); i += gruppen) a.positionen.push_back(offen[i]);
                auftraege.push_back(std::move(a));
            }
        }
        if (auftraege.empty()) break;
        std::printf("round %d: %zu runs\n", runde, auftraege.size());
        std::fflush(stdout);
        size_t naechster = 0;
        bool fortschritt = false;
        auto arbeiter = [&](unsigned nr) {
            Prozessoren(nr);
            for (;;) {
                Auftrag a;
                unsigned lauf;
                {
                    std::lock_guard<std::mutex> l(m_);
                    if (naechster >= auftraege.size()) return;
                    a = auftraege[naechster++];
                    lauf = laufNr++;
                }
                const Reihe& r = *a.reihe;
                std::vector<std::string> zusatz;
                unsigned einzeln = 0;
                if (abstand == 0) {
                    einzeln = a.positionen.front();
                } else {
                    std::string liste;
                    for (unsigned p : a.positionen) liste += (liste.empty() ? "" : ",") + std::to_string(p);
                    zusatz = {"--late-along", r.anfragen + ":" + liste, "--fault-delay", kVerspaetung};
                }
                const Ergebnis e = s.Lauf(*r.f, r.art, 0, 0, "spaet" + std::to_string(lauf), einzeln, zusatz);
                const std::vector<unsigned> erreicht = abstand == 0 ? (e.anfragen >= einzeln ? a.positionen : std::vector<unsigned>{})
                                                                    : e.spaetEntlang;
                const std::string v = Verstoesse(e);
                const std::string art = r.art == Art::Schreiben ? " write" : " read";
                std::lock_guard<std::mutex> l(m_);
                for (unsigned p : erreicht) fortschritt |= a.reihe->offen.erase(p) > 0;
                Zeile& z = tabelle[std::string(r.f->name) + art];
                ++z.laeufe;
                z.spaete += static_cast<unsigned>(erreicht.size());
                if (e.erfolg && !e.falscherErfolg) ++z.erfolge;
                if (!e.erfolg && e.gemeldet) ++z.gemeldet;
                if (e.falscherErfolg) ++z.falsch;
                std::string welche = std::to_string(a.positionen.front());
                if (a.positionen.size() > 1) welche += ", ... " + std::to_string(a.positionen.back());
                if (!v.empty()) {
                    ++z.andere;
                    verstoesse.push_back(std::string(r.f->name) + art + " late at " + welche + ": " + v);
                }
                std::printf("%s%s late at %s: %zu of %zu late, code %d%s\n", r.f->name, art.c_str(), welche.c_str(),
                            erreicht.size(), a.positionen.size(), e.code, v.empty() ? "" : ", BREAKS A RULE");
                std::fflush(stdout);
            }
        };
        std::vector<std::thread> t;
        for (unsigned i = 0; i < std::max(1u, jobs); ++i) t.emplace_back(arbeiter, i);
        for (auto& x : t) x.join();
        if (!fortschritt) break;
    }
    std::printf("\n| framing and kind | runs | late answers | positions reached | successes | "
                "failures reported as failures | false successes | runs breaking a rule |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const Reihe& r : reihen) {
        const std::string name = std::string(r.f->name) + (r.art == Art::Schreiben ? " write" : " read");
        const Zeile& z = tabelle[name];
        std::printf("| %s | %u | %u | %u of %u | %u | %u | %u | %u |\n", name.c_str(), z.laeufe, z.spaete,
                    r.alle - static_cast<unsigned>(r.offen.size()), r.alle, z.erfolge, z.gemeldet, z.falsch, z.andere);
        if (!r.offen.empty())
            ADD_FAILURE() << name << ": " << r.offen.size() << " positions never answered late, the first "
                          << *r.offen.begin();
    }
    for (const auto& v : verstoesse) ADD_FAILURE() << v;
}

// The long form: KRBSW_SOAK_RUNS runs, seeds 1..N (from KRBSW_SOAK_FROM, when set), framings and
// kinds in turn, KRBSW_SOAK_JOBS at once (default 2); KRBSW_SOAK_RATE overrides the fault rate;
// with KRBSW_SOAK_PLANS each run also deals the simulator's plans its seed draws (held back, twice,
// late at every sending, late once, request lost). Prints the table.
TEST(SoakLong, TableOverManyRuns) {
    const char* runs = std::getenv("KRBSW_SOAK_RUNS");
    if (!runs) GTEST_SKIP() << "the long form runs with KRBSW_SOAK_RUNS=N (scripts/soak)";
    const unsigned n = static_cast<unsigned>(std::atoi(runs));
    const unsigned jobs = std::getenv("KRBSW_SOAK_JOBS") ? static_cast<unsigned>(std::atoi(std::getenv("KRBSW_SOAK_JOBS"))) : 2;
    const double rate = std::getenv("KRBSW_SOAK_RATE") ? std::atof(std::getenv("KRBSW_SOAK_RATE")) : kRate;
    // KRBSW_SOAK_PLANS: each run also deals the plans its seed draws (Plaene).
    const bool plaene = std::getenv("KRBSW_SOAK_PLANS") != nullptr;
    Soak& s = Gemeinsam();
    for (const Framing& f : kFramings) ASSERT_TRUE(s.Referenz(f)) << "the run without faults failed: " << s.Fehler();

    struct Zeile {
        unsigned laeufe = 0, erfolge = 0, gemeldet = 0, falsch = 0, gesperrt = 0, wegGesperrt = 0, andere = 0;
    };
    std::map<std::string, Zeile> tabelle;
    std::vector<std::string> verstoesse;
    std::mutex m;
    unsigned naechster = std::getenv("KRBSW_SOAK_FROM") ? static_cast<unsigned>(std::max(1, std::atoi(std::getenv("KRBSW_SOAK_FROM")))) : 1;
    auto arbeiter = [&](unsigned nr) {
        Prozessoren(nr);
        for (;;) {
            unsigned seed;
            {
                std::lock_guard<std::mutex> l(m);
                if (naechster > n) return;
                seed = naechster++;
            }
            const Framing& f = kFramings[seed % 4];
            const Art art = (seed / 4) % 2 ? Art::Lesen : Art::Schreiben;
            const Ergebnis e = s.Lauf(f, art, rate, seed, "lauf" + std::to_string(seed), 0,
                                      plaene ? Plaene(seed) : std::vector<std::string>{});
            const std::string v = Verstoesse(e);
            std::lock_guard<std::mutex> l(m);
            Zeile& z = tabelle[f.name];
            ++z.laeufe;
            if (e.erfolg && !e.falscherErfolg) ++z.erfolge;
            if (!e.erfolg && e.gemeldet) ++z.gemeldet;
            if (e.falscherErfolg) ++z.falsch;
            if (e.gesperrt && !e.verbindungWeg) ++z.gesperrt;
            if (e.gesperrt && e.verbindungWeg) ++z.wegGesperrt;
            if (!v.empty()) {
                ++z.andere;
                verstoesse.push_back(std::string(f.name) + (art == Art::Schreiben ? " write" : " read") + " seed " +
                                     std::to_string(seed) + ": " + v);
            }
            std::printf("%s %s seed %u: code %d, faults %s\n", f.name, art == Art::Schreiben ? "write" : "read", seed,
                        e.code, e.fehlerarten.c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> t;
    for (unsigned i = 0; i < std::max(1u, jobs); ++i) t.emplace_back(arbeiter, i);
    for (auto& x : t) x.join();
    std::printf("\n| framing | runs | successes | failures reported as failures | false successes | "
                "left locked with a working link | link lost while locked | runs breaking a rule |\n"
                "|---|---|---|---|---|---|---|---|\n");
    Zeile summe;
    for (const auto& [name, z] : tabelle) {
        std::printf("| %s | %u | %u | %u | %u | %u | %u | %u |\n", name.c_str(), z.laeufe, z.erfolge, z.gemeldet, z.falsch,
                    z.gesperrt, z.wegGesperrt, z.andere);
        summe.laeufe += z.laeufe;
        summe.erfolge += z.erfolge;
        summe.gemeldet += z.gemeldet;
        summe.falsch += z.falsch;
        summe.gesperrt += z.gesperrt;
        summe.wegGesperrt += z.wegGesperrt;
        summe.andere += z.andere;
    }
    std::printf("| all | %u | %u | %u | %u | %u | %u | %u |\n", summe.laeufe, summe.erfolge, summe.gemeldet, summe.falsch,
                summe.gesperrt, summe.wegGesperrt, summe.andere);
    for (const auto& v : verstoesse) ADD_FAILURE() << v;
}

}  // namespace
