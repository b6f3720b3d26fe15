#include "stop_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "swtools10.h"

namespace stop_signals {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_received{0};
std::atomic<bool> g_installed{false};

// The line of a run that ends at once; the flag is set only while the text is whole.
char g_endText[1024];
std::atomic<bool> g_endAtOnce{false};

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: atomics, write, sigaction, raise and _exit only.
void onStopSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (!g_received.compare_exchange_strong(none, signal)) {
        // The second one: the signal's default action ends the process once this handler returns.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(signal, &standard, nullptr);
        raise(signal);
        errno = savedErrno;
        return;
    }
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
        ok = sigaction(signal, &action, nullptr) == 0 && ok;
    }
    // A thread that blocks them (none of ours does) would only pass them on to another; the
    // starting thread takes them.
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return ok;
}

int Received() { return g_received.load(); }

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
