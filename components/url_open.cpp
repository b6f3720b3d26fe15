#include "url_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "text1252.h"

extern char** environ;

namespace components {

namespace {
std::string& Opener() {
    static std::string program = "xdg-open";
    return program;
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}  // namespace

void SetUrlOpener(const std::string& program) { Opener() = program; }

std::optional<std::string> UrlToOpen(const std::string& value) {
    if (value.empty()) return std::nullopt;
    for (unsigned char c : value)
        if (c < 32 || c == 127 || c == ' ') return std::nullopt;
    const std::string lower = LowerCase1252(value);
    if (StartsWith(lower, "http://") || StartsWith(lower, "https://") || StartsWith(lower, "mailto:"))
        return value;
    if (lower.find("://") != std::string::npos) return std::nullopt;
    if (StartsWith(lower, "www.")) return "http://" + value;
    const auto at = value.find('@');
    if (at != std::string::npos && at > 0 && value.find(':') == std::string::npos) return "mailto:" + value;
    return std::nullopt;
}

bool OpenUrl(const std::string& value) {
    const auto url = UrlToOpen(value);
    if (!url) return false;
    std::string program = Opener();
    std::vector<char*> argv = {program.data(), const_cast<char*>(url->c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reap the child in the background so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace components
