#pragma once
// The program started as a process of its own for a batch run: its output in a file, its exit status
// waited for with a limit, and a program folder of its own with the test's data files.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "test_support.h"

namespace batch_process {

namespace fs = std::filesystem;

// The content of a file; empty when it does not exist or is no file (a folder in its place).
inline std::string Lesen(const fs::path& datei) {
    if (!fs::is_regular_file(datei)) return {};
    const auto b = krbsw_test::readFile(datei.string());
    return std::string(b.begin(), b.end());
}

// Waits until the condition holds, at most this long.
inline bool WartenAuf(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() >= ende) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A process started with its standard error (and output) in a file; killed when the object goes.
class Prozess {
public:
    // Environment entries of `weitere` ("NAME=value") replace those of the test process.
    Prozess(const std::string& programm, const std::vector<std::string>& argumente, const fs::path& ausgabe,
            const std::vector<std::string>& weitere = {})
        : kind_(programm, Einstellungen(argumente, ausgabe, weitere)), ausgabe_(ausgabe) {}

    pid_t pid() const { return kind_.pid(); }
    bool Laeuft() { return kind_.running(); }
    // The exit status (128 + the signal that ended it), waiting for the end at most this long; -1
    // when it did not end.
    int Ende(std::chrono::milliseconds grenze = std::chrono::seconds(90)) {
        const auto status = kind_.wait(grenze);
        if (!status) return -1;
        return *status < 0 ? 128 - *status : *status;
    }
    std::string Ausgabe() const { return Lesen(ausgabe_); }

private:
    static krbsw_test::ChildSettings Einstellungen(const std::vector<std::string>& argumente, const fs::path& ausgabe,
                                                   const std::vector<std::string>& weitere) {
        krbsw_test::ChildSettings e{argumente, {}, {}, krbsw_test::ToFile(ausgabe.string()), krbsw_test::ToOutput()};
        for (const auto& w : weitere) e.variables.emplace_back(w.substr(0, w.find('=')), w.substr(w.find('=') + 1));
        return e;
    }
    krbsw_test::ChildProcess kind_;
    fs::path ausgabe_;
};

// The program of the build in a batch run with these arguments, in this program folder (empty: the
// test's own).
inline std::unique_ptr<Prozess> Krbsw(const std::vector<std::string>& argumente, const fs::path& ausgabe,
                                      const std::string& programmordner = {}) {
    std::vector<std::string> weitere;
    if (!programmordner.empty()) weitere.push_back("KRBSW_HOME=" + programmordner);
    return std::make_unique<Prozess>((krbsw_test::buildBinFolder() / "krbsw").string(), argumente, ausgabe,
                                     weitere);
}

// The environment of a run as the user nobody: its settings store and home in the folder heim, made
// that user's.
inline std::vector<std::string> NobodysUmgebung(const fs::path& heim) {
    fs::create_directories(heim);
    if (::chown(heim.c_str(), krbsw_test::kNobody, krbsw_test::kNobody) != 0) return {};
    return {"KRBSW_REGISTRY=" + (heim / "registry").string(), "XDG_CONFIG_HOME=" + (heim / "config").string(),
            "HOME=" + heim.string()};
}

// The program of the build in a batch run as the user nobody, in this program folder, with its
// settings store and home in heim; null, with the reason in whyNot, where the test cannot start one
// (it is not root).
inline std::unique_ptr<Prozess> KrbswAlsNobody(const std::vector<std::string>& argumente, const fs::path& ausgabe,
                                               const std::string& programmordner, const fs::path& heim,
                                               std::string& whyNot) {
    const std::vector<std::string> alle =
        krbsw_test::AsNobody((krbsw_test::buildBinFolder() / "krbsw").string(), argumente, whyNot);
    if (alle.empty()) return nullptr;
    std::vector<std::string> weitere = NobodysUmgebung(heim);
    weitere.push_back("KRBSW_HOME=" + programmordner);
    return std::make_unique<Prozess>(alle.front(), std::vector<std::string>(alle.begin() + 1, alle.end()), ausgabe,
                                     weitere);
}

// A program folder of its own: the data files of the test's program folder.
inline std::string Programmordner(const fs::path& ordner) {
    fs::create_directories(ordner);
    for (const auto& e : fs::directory_iterator(krbsw_test::programFolder())) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name.ends_with(".CSV") || name.rfind("krbsw.", 0) == 0) &&
            name != "krbsw.LOG" && name != "krbsw.ERG" && name != "krbsw.LCK")
            fs::copy_file(e.path(), ordner / name, fs::copy_options::overwrite_existing);
    }
    return ordner.string();
}

// Sends the program a fault signal as the fault of one of its threads that waits in the system for
// events, a socket or a timer, the main thread first. A signal sent to the process at any moment may
// meet a thread inside the memory allocator: the report then waits for the allocator's lock, which
// that thread holds, until the watchdog writes the minimal report instead. Where no such thread is
// found within the bound (or the threads cannot be read), the signal goes to the process.
inline void FehlerSenden(pid_t pid, int signal = SIGSEGV,
                         std::chrono::milliseconds grenze = std::chrono::seconds(10)) {
#if defined(__SANITIZE_THREAD__) || !defined(__x86_64__)
    // In the thread-checked build a signal sent to one waiting thread was seen to go unhandled until
    // the program ended; there, and where the numbers below are not the system's, it goes to the
    // process, as a fault sent from outside does.
    (void)grenze;
    ::kill(pid, signal);
#else
    // poll, select, nanosleep, epoll_wait, clock_nanosleep, pselect6, ppoll, epoll_pwait (x86-64)
    const long wartende[] = {7, 23, 35, 232, 230, 270, 271, 281};
    const auto wartet = [&](pid_t tid) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
        long nummer = -1;
        if (!(f >> nummer)) return false;
        for (long w : wartende)
            if (nummer == w) return true;
        return false;
    };
    const fs::path aufgaben = "/proc/" + std::to_string(pid) + "/task";
    const auto bis = std::chrono::steady_clock::now() + grenze;
    while (std::chrono::steady_clock::now() < bis) {
        std::vector<pid_t> tids{pid};
        std::error_code f;
        for (const auto& e : fs::directory_iterator(aufgaben, f)) {
            const pid_t tid = static_cast<pid_t>(std::stol(e.path().filename().string()));
            if (tid != pid) tids.push_back(tid);
        }
        if (f) break;
        for (pid_t tid : tids)
            if (wartet(tid)) {
                ::syscall(SYS_tgkill, pid, tid, signal);
                return;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, signal);
#endif
}

// How long this machine takes, at this moment, to start the program and end it for nothing: a batch
// run that fails at its start (no connection named). A stop is told within the README's two seconds
// of the signal plus this, the part of a run's end that is the machine's (loading, the system's and
// the sanitizers' clean-up), not the program's waits.
inline std::chrono::steady_clock::duration StartUndEnde(const fs::path& basis) {
    const std::string ordner = Programmordner(basis / "leerlauf");
    const auto anfang = std::chrono::steady_clock::now();
    Krbsw({"/SETTIME:NOW", "/LANGUAGE:GERMAN"}, basis / "leerlauf.out", ordner)->Ende();
    return std::chrono::steady_clock::now() - anfang;
}

// The README's promise: a run ends within two seconds of a stop signal, whatever its time-outs.
constexpr auto kStopVersprochen = std::chrono::seconds(2);

// Whether a run ended within the promise after its stop signal, given what the machine takes to start
// and end a program (StartUndEnde); both times in the message where it did not.
inline ::testing::AssertionResult InnerhalbDesStopps(std::chrono::steady_clock::duration dauer,
                                                     std::chrono::steady_clock::duration spielraum) {
    if (dauer < kStopVersprochen + spielraum) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::chrono::duration_cast<std::chrono::milliseconds>(dauer).count() << " ms after the signal; "
           << std::chrono::duration_cast<std::chrono::milliseconds>(spielraum).count() << " ms to start and end";
}

// The lines of a result file.
inline std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    size_t a = 0;
    for (size_t e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2) z.push_back(text.substr(a, e - a));
    return z;
}

}  // namespace batch_process
