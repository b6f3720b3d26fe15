#include "stop_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "file_gate.h"
#include "swtools10.h"

namespace stop_signals {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_received{0};
// The steady clock (CLOCK_MONOTONIC) of the first stop, in nanoseconds; 0 until it is noted.
std::atomic<int64_t> g_stopNs{0};
std::atomic<bool> g_installed{false};
// The signals whose handler this process installed (a bit per signal number).
std::atomic<unsigned> g_ours{0};

// The line of a run that ends at once; the flag is set only while the text is whole.
char g_endText[1024];
std::atomic<bool> g_endAtOnce{false};

// Async-signal-safe (clock_gettime is).
int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// The signal's default action ends the process once the handler that calls this returns (the
// signal is blocked while it runs).
void endByDefault(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

// Async-signal-safe: atomics, clock_gettime, write, sigaction, raise and _exit only.
void onStopSignal(int signal) {
    const int savedErrno = errno;
    const int64_t now = MonotonicNs();
    int none = 0;
    if (!g_received.compare_exchange_strong(none, signal)) {
        // A copy of the first stop (its time not noted yet: it arrives at this very moment on another
        // thread) changes nothing; a stop after the grace time ends the run at once.
        const int64_t first = g_stopNs.load();
        if (first != 0 && now - first >= std::chrono::nanoseconds(GraceTime).count()) endByDefault(signal);
        errno = savedErrno;
        return;
    }
    g_stopNs.store(now != 0 ? now : 1);
    if (g_endAtOnce.load(std::memory_order_acquire)) {
        const char* name = Name(signal);
        writeAll("krbsw: ", 7);
        writeAll(name, std::strlen(name));
        writeAll(": ", 2);
        writeAll(g_endText, std::strlen(g_endText));
        writeAll("\n", 1);
        _exit(1);
    }
    Abbruch.store(true);
    errno = savedErrno;
}

}  // namespace

bool Install() {
    if (g_installed.exchange(true)) return true;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // Interrupted system calls go on: the stop is noticed where the program looks at Abbruch.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    bool ok = true;
    for (int signal : kSignals) {
        // A run started with nohup asked to outlive its terminal: SIGHUP stays ignored for it.
        struct sigaction vorher {};
        if (signal == SIGHUP && sigaction(SIGHUP, nullptr, &vorher) == 0 && vorher.sa_handler == SIG_IGN) continue;
        if (sigaction(signal, &action, nullptr) == 0)
            g_ours.fetch_or(1u << signal);
        else
            ok = false;
    }
    // A thread that blocks them (none of ours does) would only pass them on to another; the
    // starting thread takes them.
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // A write into a FIFO or a device whose reader stopped reading gives up at a stop.
    platform::SetFileStop([] { return Received() != 0; });
    return ok;
}

void Withdraw() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    const unsigned ours = g_ours.exchange(0);
    for (int signal : kSignals)
        if (ours & (1u << signal)) sigaction(signal, &standard, nullptr);
    g_installed = false;
    if (const int signal = g_received.load(); signal != 0) raise(signal);
}

int Received() { return g_received.load(); }

std::chrono::steady_clock::time_point ReleaseDeadline() {
    const int64_t ns = g_stopNs.load();
    if (g_received.load() == 0) return std::chrono::steady_clock::time_point::max();
    // A stop whose time is being noted right now counts from now.
    const auto stop = ns != 0 ? std::chrono::steady_clock::time_point(
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ns)))
                              : std::chrono::steady_clock::now();
    return stop + ReleaseTime;
}

bool ReleaseTimeOver() { return Received() != 0 && std::chrono::steady_clock::now() >= ReleaseDeadline(); }

const char* Name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "SIGNAL";
    }
}

void EndAtOnceWith(const std::string& text) {
    g_endAtOnce.store(false, std::memory_order_release);
    if (text.empty()) return;
    const std::size_t n = std::min(text.size(), sizeof g_endText - 1);
    std::memcpy(g_endText, text.data(), n);
    g_endText[n] = '\0';
    g_endAtOnce.store(true, std::memory_order_release);
}

}  // namespace stop_signals

void AbbruchLoeschen() { Abbruch = stop_signals::Received() != 0; }
