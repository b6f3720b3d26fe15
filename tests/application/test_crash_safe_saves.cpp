// Saves cut short by SIGKILL: a child process saves every kind of file the program writes for the
// user, over and over, alternating between two contents, and is killed at random moments. After
// each kill every file holds exactly its old or its new content (never nothing, a part or a mix),
// and the log ends after a whole logged line. The temporary files the killed saves leave behind are
// removed by the next save of the same file once they are stale.
//
// KRBSW_KILLS sets the number of kills (100 by default, the long form 1000 or more) and
// KRBSW_KILL_SEED the seed of the kill moments.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "KRBCSV.h"
#include "KRBDISK.h"
#include "KRBVAR.h"
#include "Logdatei.h"
#include "csv_test_support.h"
#include "inifile.h"
#include "log_hook.h"
#include "obj_Param_ETHERNET.h"
#include "registry.h"
#include "safe_file.h"
#include "swtools10_Ergebnis.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return "<missing>";
    const auto b = krbsw_test::readFile(path);
    return std::string(b.begin(), b.end());
}

unsigned EnvNumber(const char* name, unsigned def) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : def;
}

void Quiet(int, const char*) {}
void QuietLog(const std::string&) {}

// One kind of file: how to save version 0 or 1 of it.
struct Kind {
    std::string name;
    std::string path;
    std::function<void(int)> save;
};

class CrashSafeSaves : public ::testing::Test {
protected:
    void SetUp() override {
        KrbvarInitialisieren();
        KRBDISK_SetMessageSink(&Quiet);
        csv_test::Log::Install();
        csv_test::InstallParameters();
        full_ = csv_test::FullRecord();
        small_ = csv_test::ClearedRecord();
        small_->Kanaele.Anzahl = 1;
        small_->Kanaele.nr(1).BusAdr = 2;
        small_->Kanaele.nr(1).KRQNr = 1;
        small_->Kanaele.nr(1).Kanal = 1;
        small_->Kanaele.nr(1).Name.set("Flur");
        records_[0] = small_.get();
        records_[1] = full_.get();

        const std::string d = dir_.path().string();
        kinds_ = {
            {"KRB", d + "/PLAN.KRB", [this, d](int v) { Save_KRB((d + "/PLAN.KRB").c_str(), records_[v]); }},
            {"CSV", d + "/PLAN.CSV", [this, d](int v) { CsvKonfigurationSchreiben(d + "/PLAN.CSV", *records_[v]); }},
            {"INI", d + "/krbsw.INI",
             [d](int v) {
                 platform::IniFile ini(d + "/krbsw.INI");
                 ini.WriteString("KRBSW", "LANGUAGE", v ? "ENG" : "DEU");
             }},
            {"CON", d + "/ANLAGE.CON",
             [d](int v) {
                 platform::IniFile ini(d + "/ANLAGE.CON");
                 TParam_ETHERNET p(ini);
                 p.IPAdresse = v ? "192.168.10.20" : "10.0.0.1";
                 p.Schreiben();
             }},
            {"registry", platform::RegistryStorePath(),
             [](int v) {
                 platform::Registry r;
                 if (r.OpenKey("Software\\KRBSW\\Test", true)) r.WriteString("Sprache", v ? "ENG" : "DEU");
             }},
            {"result", d + "/krbsw.ERG",
             [d](int v) {
                 TRESULT e;
                 e.Start = 46000.25;
                 e.Ende = 46000.5;
                 e.Ergebniscode = v ? -1 : 0;
                 e.Meldung = v ? "FEHLER: keine Verbindung" : "OK: Konfiguration geschrieben";
                 e.Logdatei = d + "/krbsw.LOG";
                 e.ProzessId = 4711;
                 ErgebnisdateiSchreiben(d + "/krbsw.ERG", e);
             }},
        };
        // The two contents of each file, as a save that is left to finish writes them.
        for (auto& k : kinds_) {
            k.save(1);
            contents_[k.name].insert(Read(k.path));
            k.save(0);
            contents_[k.name].insert(Read(k.path));
            ASSERT_EQ(contents_[k.name].size(), 2u) << k.name;
        }
        logPath_ = d + "/krbsw.LOG";
    }
    void TearDown() override {
        KRBDISK_SetMessageSink(nullptr);
        csv_test::RemoveParameters();
        csv_test::Log::Remove();
    }

    // The child: saves every file again and again and adds lines to the log; never returns.
    [[noreturn]] void Child() {
        SetLogLineHook(&QuietLog);
        TLogdatei log(logPath_);
        for (int round = 0;; ++round) {
            for (auto& k : kinds_) k.save(round & 1);
            log.ZeileHinzufuegen("Runde " + std::to_string(round) + " gespeichert");
        }
    }

    // Temporary files of any save in the folder of the files and of the registry.
    std::vector<fs::path> Temporaries() const {
        std::vector<fs::path> found;
        for (const auto& k : kinds_) {
            const fs::path p(k.path);
            for (const auto& e : fs::directory_iterator(p.parent_path()))
                if (platform::IsTemporaryOf(e.path().filename().string(), p.filename().string())) found.push_back(e.path());
        }
        for (const auto& e : fs::directory_iterator(fs::path(logPath_).parent_path()))
            if (platform::IsTemporaryOf(e.path().filename().string(), "krbsw.LOG")) found.push_back(e.path());
        return found;
    }

    // The log ends after a whole logged line: every line is one the child logs (or the empty line
    // behind each), and the file ends in CR LF.
    void CheckLog() {
        const std::string log = Read(logPath_);
        if (log == "<missing>" || log.empty()) return;
        ASSERT_GE(log.size(), 2u);
        ASSERT_EQ(log.substr(log.size() - 2), "\r\n") << "the log ends inside a line";
        std::size_t pos = 0;
        while (pos < log.size()) {
            const std::size_t end = log.find("\r\n", pos);
            const std::string line = log.substr(pos, end - pos);
            ASSERT_TRUE(line.empty() || (line.rfind("Runde ", 0) == 0 && line.size() > 18 &&
                                         line.substr(line.size() - 12) == " gespeichert"))
                << "a line of the log is cut: \"" << line << "\"";
            pos = end + 2;
        }
    }

    krbsw_test::TempDir dir_;
    std::unique_ptr<TKonfiguration> full_, small_;
    TKonfiguration* records_[2] = {nullptr, nullptr};
    std::vector<Kind> kinds_;
    std::map<std::string, std::set<std::string>> contents_;
    std::string logPath_;
};

TEST_F(CrashSafeSaves, EveryFileIsOldOrNewAfterAKillAndLeftoversGo) {
    const unsigned kills = EnvNumber("KRBSW_KILLS", 100);
    std::mt19937 rng(EnvNumber("KRBSW_KILL_SEED", 20261212));
    // Kill moments spread over about one round of saves; the round is measured first.
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& k : kinds_) k.save(1);
    for (auto& k : kinds_) k.save(0);
    const auto round = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / 2;
    std::uniform_int_distribution<long> moment(0, std::max<long>(1000, 3 * round.count()));

    unsigned killsWithLeftover = 0, leftovers = 0;
    std::set<fs::path> seen;
    for (unsigned i = 0; i < kills; ++i) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) Child();
        usleep(static_cast<useconds_t>(moment(rng)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";

        for (const auto& k : kinds_) {
            const std::string now = Read(k.path);
            ASSERT_TRUE(contents_[k.name].count(now))
                << k.name << " after kill " << i << " holds " << now.size() << " bytes that are neither its old nor its new content";
        }
        CheckLog();
        if (HasFatalFailure()) return;
        unsigned fresh = 0;
        for (const auto& p : Temporaries()) fresh += seen.insert(p).second ? 1 : 0;
        leftovers += fresh;
        if (fresh > 0) ++killsWithLeftover;
        // The leftovers are never read as the files: every file still loads as what it is.
        auto k = csv_test::ClearedRecord();
        ASSERT_TRUE(load_KRB(kinds_[0].path.c_str(), k.get()));
    }
    std::printf("%u kills, %u of them left temporary files behind (%u in all)\n", kills, killsWithLeftover, leftovers);
    RecordProperty("kills", static_cast<int>(kills));
    RecordProperty("killsWithLeftover", static_cast<int>(killsWithLeftover));

    // Once stale, the next save of each file removes them; a fresh one (another save under way) stays.
    auto left = Temporaries();
    for (const auto& p : left) {
        struct timeval tv[2];
        gettimeofday(&tv[0], nullptr);
        tv[0].tv_sec -= platform::kStaleTemporaryAge.count() + 1;
        tv[1] = tv[0];
        utimes(p.c_str(), tv);
    }
    // (a save that would not change the file may not write it: save the other content, then the first)
    for (auto& k : kinds_) k.save(1);
    for (auto& k : kinds_) k.save(0);
    TLogdatei(logPath_).ZeileHinzufuegen("Runde 0 gespeichert");
    for (const auto& p : Temporaries()) ADD_FAILURE() << "left behind: " << p;
}

}  // namespace
