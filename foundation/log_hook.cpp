/*
 * Routes log lines to a replaceable hook or standard error.
 */
#include "log_hook.h"

#include <atomic>
#include <cstdio>

#include "codepages.h"
#include "standard_error.h"

namespace {

std::atomic<LogLineHook> g_hook{nullptr};

}  // namespace

void SetLogLineHook(LogLineHook hook) { g_hook = hook; }

void AddLogLine(const std::string& line) {
    // Loaded once, so the pointer tested is the one called.
    if (const LogLineHook hook = g_hook.load()) {
        hook(line);
        return;
    }
    platform::StandardErrorLine(line);
}
