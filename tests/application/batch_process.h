#pragma once
// The program started as a process of its own for a batch run: its output in a file, its exit status
// waited for with a limit, and a program folder of its own with the test's data files.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace batch_process {

namespace fs = std::filesystem;

// The content of a file; empty when it does not exist.
inline std::string Lesen(const fs::path& datei) {
    if (!fs::exists(datei)) return {};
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
        : ausgabe_(ausgabe) {
        std::vector<std::string> umgebung;
        for (char** e = environ; *e; ++e) {
            const std::string eintrag = *e;
            bool ersetzt = false;
            for (const auto& w : weitere)
                if (eintrag.rfind(w.substr(0, w.find('=') + 1), 0) == 0) ersetzt = true;
            if (!ersetzt) umgebung.push_back(eintrag);
        }
        umgebung.insert(umgebung.end(), weitere.begin(), weitere.end());
        std::vector<char*> argv{const_cast<char*>(programm.c_str())};
        for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : umgebung) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_addopen(&aktionen, 1, ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
        if (posix_spawn(&pid_, programm.c_str(), &aktionen, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&aktionen);
    }
    ~Prozess() {
        if (Laeuft()) ::kill(pid_, SIGKILL);
        if (pid_ > 0 && status_ < 0) ::waitpid(pid_, nullptr, 0);
    }
    Prozess(const Prozess&) = delete;
    Prozess& operator=(const Prozess&) = delete;

    pid_t pid() const { return pid_; }
    bool Laeuft() {
        if (pid_ <= 0 || status_ >= 0) return false;
        int s = 0;
        if (::waitpid(pid_, &s, WNOHANG) != pid_) return true;
        status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return false;
    }
    // The exit status, waiting for the end at most this long; -1 when it did not end.
    int Ende(std::chrono::milliseconds grenze = std::chrono::seconds(90)) {
        WartenAuf([&] { return !Laeuft(); }, grenze);
        return status_;
    }
    std::string Ausgabe() const { return Lesen(ausgabe_); }

private:
    pid_t pid_ = -1;
    int status_ = -1;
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

// The lines of a result file.
inline std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    size_t a = 0;
    for (size_t e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2) z.push_back(text.substr(a, e - a));
    return z;
}

}  // namespace batch_process
