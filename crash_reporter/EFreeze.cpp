/*
 * Measures how long the GUI thread leaves a posted call unrun and hands a stall to
 * ReportFrozenMainThread. The loop in watch asks the installed probe for a shown window, posts a
 * call that sets a flag, and adds up steps while the flag stays unset. One mutex guards the probe
 * and another the watcher pointer, so replacing the probe never waits for a start or stop. The
 * option setters at the end start or stop the thread when they change the running module's own
 * options.
 */
#include "EFreeze.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "EHandling.h"

namespace crash_reporter {

int FreezeProbeMilliseconds = 50;

namespace {

std::mutex g_probeLock;
TFreezeProbe g_probe;

// Owned jointly by g_watcher and the thread's lambda, so the stop flag outlives whichever lets go
// first.
struct Watcher {
    std::atomic<bool> stop{false};
    std::thread thread;
};

std::mutex g_watcherLock;
std::shared_ptr<Watcher> g_watcher;

// The probe's calls run under its lock: once InstallFreezeProbe has replaced it (the application
// object going away), none of the old one's calls runs or starts.
bool mainWindowShown() {
    std::lock_guard<std::mutex> guard(g_probeLock);
    try {
        return g_probe.MainWindowShown && g_probe.Post && g_probe.MainWindowShown();
    } catch (...) {
        return false;
    }
}

bool postProbe(std::function<void()> call) {
    std::lock_guard<std::mutex> guard(g_probeLock);
    if (!g_probe.Post) return false;
    try {
        g_probe.Post(std::move(call));
        return true;
    } catch (...) {
        return false;
    }
}

// Sleeps, leaving early when asked to stop; false when asked.
bool pause(const Watcher& w, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        if (w.stop.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !w.stop.load();
}

// The limit in milliseconds; 0: no limit (FreezeSeconds below 1).
long long freezeLimit() {
    const long long seconds = CurrentFaultLogOptions().FreezeSeconds();
    return seconds < 1 ? 0 : seconds * 1000;
}

void watch(const std::shared_ptr<Watcher>& w) {
    // Shared with the posted call: one that runs late, even after the watcher has ended, still
    // writes to a live flag. While it is set, no second probe is posted.
    std::shared_ptr<std::atomic<bool>> answered;   // the probe outstanding, if any
    long long elapsed = 0;
    bool reportedThisStall = false;
    while (!w->stop.load()) {
        // At least 1, so that elapsed grows with each unanswered wait.
        const int step = std::max(1, FreezeProbeMilliseconds);
        if (!mainWindowShown()) {
            // No main window (yet, or any more): it counts as answering.
            answered.reset();
            elapsed = 0;
            reportedThisStall = false;
            pause(*w, step);
            continue;
        }
        if (!answered) {
            answered = std::make_shared<std::atomic<bool>>(false);
            if (!postProbe([flag = answered] { flag->store(true); })) {
                answered.reset();
                pause(*w, step);
                continue;
            }
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(step);
        while (!answered->load() && std::chrono::steady_clock::now() < until && !w->stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (w->stop.load()) break;
        if (answered->load()) {
            answered.reset();
            reportedThisStall = false;
            // With a step of 50 this rests 250 ms before the next probe; a stop request ends it
            // early.
            for (int i = 0; i < 5 && pause(*w, step); ++i) {
            }
            elapsed = 0;
            continue;
        }
        // Counts nominal steps, not measured time: with a step of 50 and FreezeSeconds 5, the
        // limit of 5000 is reached on the 100th unanswered wait.
        elapsed += step;
        const long long limit = freezeLimit();
        if (limit > 0 && elapsed >= limit && !reportedThisStall) {
            // Set before the call, which blocks while the report is handled; an attempt that
            // reports nothing also uses up this stall.
            reportedThisStall = true;
            std::string text;
            try {
                text = CurrentFaultLogOptions().FreezeText();
            } catch (...) {
            }
            ReportFrozenMainThread(text);
        }
    }
}

bool isModuleOptions(const TFaultModuleOptions* options) {
    try {
        // The activity test comes first because CurrentFaultLogOptions throws before start-up.
        // Comparing addresses keeps copies, such as the handling's working options, from steering
        // the watcher.
        return IsReporterActive() && options == &CurrentFaultLogOptions();
    } catch (...) {
        return false;
    }
}

void followOptions(const TFaultModuleOptions& o) {
    if (o.Enabled() && o.FreezeCheck()) StartFreezeDetection();
    else StopFreezeDetection();
}

}  // namespace

void InstallFreezeProbe(TFreezeProbe probe) {
    std::lock_guard<std::mutex> guard(g_probeLock);
    g_probe = std::move(probe);
}

void StartFreezeDetection() {
    if (!IsReporterActive()) return;
    const TFaultModuleOptions& o = CurrentFaultLogOptions();
    if (!o.Enabled() || !o.FreezeCheck() || o.FreezeSeconds() < 1) return;
    // Held across the test and the creation, so two callers cannot both start a thread.
    std::lock_guard<std::mutex> guard(g_watcherLock);
    if (g_watcher) return;
    auto w = std::make_shared<Watcher>();
    w->thread = std::thread([w] { watch(w); });
    g_watcher = std::move(w);
}

void StopFreezeDetection() {
    std::shared_ptr<Watcher> w;
    {
        std::lock_guard<std::mutex> guard(g_watcherLock);
        // Taken out under the lock but joined outside it, so the watcher can still take this lock
        // while it finishes.
        w = std::move(g_watcher);
    }
    if (!w) return;
    w->stop.store(true);
    // A thread cannot join itself; detached, it leaves the loop at its next look at stop.
    if (w->thread.get_id() == std::this_thread::get_id()) w->thread.detach();
    else if (w->thread.joinable()) w->thread.join();
}

bool FreezeDetectionRunning() {
    std::lock_guard<std::mutex> guard(g_watcherLock);
    return g_watcher != nullptr;
}

void TFaultModuleOptionsEx::OptionsChanged() { TFaultModuleOptions::OptionsChanged(); }

// For the module's own options and a real change: the watcher follows Enabled and FreezeCheck.
void TFaultModuleOptionsEx::SetActive(bool value) {
    // Compared before the base call, which would otherwise hide the change; followOptions runs
    // after it because it reads the new values.
    const bool follow = isModuleOptions(this) && value != Enabled();
    TFaultModuleOptions::SetActive(value);
    if (follow) followOptions(*this);
}

void TFaultModuleOptionsEx::SetFreezeCheck(bool value) {
    const bool follow = isModuleOptions(this) && value != FreezeCheck();
    TFaultModuleOptions::SetFreezeCheck(value);
    if (follow) followOptions(*this);
}

}  // namespace crash_reporter
