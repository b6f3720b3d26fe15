#include "log_hook.h"

#include <atomic>
#include <cstdio>

#include "codepages.h"

namespace {

std::atomic<LogLineHook> g_hook{nullptr};

}  // namespace

void SetLogLineHook(LogLineHook hook) { g_hook = hook; }

void AddLogLine(const std::string& line) {
    if (const LogLineHook hook = g_hook.load()) {
        hook(line);
        return;
    }
    // The program's texts are Windows-1252; standard error takes UTF-8.
    std::fprintf(stderr, "%s\n", platform::Windows1252ToUtf8(line).c_str());
}
