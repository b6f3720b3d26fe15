// The program krbsw as a process: exit status and result file of runs that end at start-up.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

pid_t Starten(const std::vector<std::string>& argumente) {
    const std::string programm = (krbsw_test::buildBinFolder() / "krbsw").string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programm.c_str()));
    for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, programm.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

int Warten(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Ergebnisdatei() {
    const auto b = krbsw_test::readFile((krbsw_test::programFolder() / "krbsw.ERG").string());
    return std::string(b.begin(), b.end());
}

TEST(Programm, BatchJobWithoutConnectionIsAFailedStart) {
    const std::string datei = (krbsw_test::programFolder() / "Plan.KRB").string();
    krbsw_test::writeFile(datei, std::string("x"));
    const pid_t pid = Starten({"/load:file=" + datei + ",serno=1234,writekrb=yes"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Warten(pid), 1);
    const std::string erg = Ergebnisdatei();
    EXPECT_NE(erg.find("\r\n-1001\r\n"), std::string::npos) << erg;
    EXPECT_NE(erg.find("FATALER FEHLER! Die Verbindung \"\" ist nicht definiert!"), std::string::npos);
}

TEST(Programm, FaultDuringABatchRunLeavesANegativeResult) {
    const pid_t pid = Starten({"/SETTIME:NOW"});
    ASSERT_GT(pid, 0);
    // The failed start waits a few seconds before it ends: time to hit it with a fault.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    kill(pid, SIGSEGV);
    EXPECT_EQ(Warten(pid), 1);
    const std::string erg = Ergebnisdatei();
    EXPECT_NE(erg.find("\r\n-99\r\n"), std::string::npos) << erg;
}

}  // namespace
