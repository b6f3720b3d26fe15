// The part of the handling that runs inside a signal handler, or on a thread that may be stopped
// anywhere: the fault slots reserved at start-up, the minimal report built in buffers reserved at
// start-up, and the signal handlers. Everything a fault reaches in this file is async-signal-safe:
// no allocation, no locks, no stdio (tests/crash_reporter/signal_safety_check.py checks the
// handlers' calls). Only setMinimalReportTexts, installSignalHandlers and restoreSignalHandlers
// run outside a fault, at start-up and shut-down.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "EHandling_Internal.h"
#include "ExceptionLog.h"
#include "file_names.h"
#include "file_gate.h"
#include "safe_file.h"
#include "report_layout.h"

namespace crash_reporter::handling {

// ---------------------------------------------------------------------------------------------
// Async-signal-safe helpers: no allocation, no locks, no stdio
// ---------------------------------------------------------------------------------------------

pid_t currentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

long long monotonicMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMilliseconds(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (syscall(SYS_nanosleep, &ts, &ts) != 0 && errno == EINTR) {
    }
}

void FixedText::add(const char* s) {
    while (s && *s && length + 1 < capacity) data[length++] = *s++;
    data[length] = '\0';
}

void FixedText::add(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && length + 1 < capacity; ++i) data[length++] = s[i];
    data[length] = '\0';
}

void FixedText::hex(uint64_t v) {
    char digits[layout::kAddressDigits];
    for (int i = layout::kAddressDigits - 1; i >= 0; --i, v >>= 4) digits[i] = "0123456789ABCDEF"[v & 0xF];
    add(digits, sizeof digits);
}

void FixedText::number(long long v) {
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u && n < 23);
    if (negative) add("-");
    while (n) add(&digits[--n], 1);
}

void FixedText::repeat(char c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) add(&c, 1);
}

void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// ---------------------------------------------------------------------------------------------
// Fault slots, reserved at start-up
// ---------------------------------------------------------------------------------------------

FaultSlot g_slots[kFaultSlots];

namespace {

// A fatal fault that finds every slot taken fills this one for its minimal report.
FaultSlot g_overflowSlot;
std::atomic_flag g_overflowBusy = ATOMIC_FLAG_INIT;

// The minimal report: its labels are copied from the options at start-up, the text is built in
// a buffer reserved at start-up.
platform::HeldPlace g_logPlace;
char g_labelException[64], g_labelAddress[64], g_labelType[64], g_labelMessage[64], g_labelStack[64];
char g_minimalBuffer[8192];
std::atomic_flag g_minimalLock = ATOMIC_FLAG_INIT;

std::size_t textLength(const char* s) { return std::strlen(s); }

}  // namespace

void copyLabel(char* target, std::size_t size, const std::string& text) {
    std::strncpy(target, text.c_str(), size - 1);
    target[size - 1] = '\0';
}

void setMinimalReportTexts(const std::string& logPath, const TFaultModuleOptions& options) {
    // The handlers open the file in its folder, walked now as every save walks it (no link of another
    // user followed: no minimal report in the file then) and held: no name is walked at the fault.
    static_cast<void>(g_logPlace.Hold(logPath));
    copyLabel(g_labelException, sizeof g_labelException, options.GetText(28));
    copyLabel(g_labelAddress, sizeof g_labelAddress, options.GetText(30));
    copyLabel(g_labelType, sizeof g_labelType, options.GetText(32));
    copyLabel(g_labelMessage, sizeof g_labelMessage, options.GetText(33));
    copyLabel(g_labelStack, sizeof g_labelStack, options.GetText(7));
}

void writeMinimalReport(const FaultSlot& s, int step, int innerSignal) {
    // One writer at a time; a second one waits a little, then writes anyway.
    const long long until = monotonicMilliseconds() + 1000;
    while (g_minimalLock.test_and_set() && monotonicMilliseconds() < until) sleepMilliseconds(1);
    FixedText t{g_minimalBuffer, sizeof g_minimalBuffer};
    const char* labels[] = {g_labelAddress, g_labelType, g_labelMessage, "Step"};
    std::size_t labelWidth = 0;
    for (const char* l : labels) labelWidth = std::max(labelWidth, textLength(l));
    const std::size_t lineWidth = 6 + labelWidth + 2 + layout::kAddressDigits;
    t.add("FaultLog 5.1.11\r\n\r\n");
    t.add(g_labelException);
    t.add(":\r\n");
    t.repeat('-', std::max(lineWidth, textLength(g_labelException) + 1));
    t.add("\r\n");
    const int numbers[] = {2, 4, 5, 6};
    for (int i = 0; i < 4; ++i) {
        t.add("  2.");
        t.number(numbers[i]);
        t.add(" ");
        t.add(labels[i]);
        t.repeat(' ', labelWidth - textLength(labels[i]));
        t.add(": ");
        switch (i) {
            case 0: t.hex(s.Address); break;
            case 1: t.add(s.TypeName); break;
            case 2: t.add(s.Message); break;
            default:
                t.number(step);
                if (innerSignal) {
                    t.add(" (fault ");
                    t.number(innerSignal);
                    t.add(" inside the handling)");
                }
                break;
        }
        t.add("\r\n");
    }
    t.add("\r\n");
    const std::size_t width = std::max<std::size_t>(layout::kMinAddressColumnWidth, textLength(labels[0]));
    t.add(g_labelStack);
    t.add(":\r\n");
    t.repeat('-', width + 2);
    t.add("\r\n|");
    t.add(g_labelAddress);
    t.repeat(' ', width - textLength(g_labelAddress));
    t.add("|\r\n");
    t.repeat('-', width + 2);
    t.add("\r\n|");
    t.hex(s.Address);
    t.repeat(' ', width - layout::kAddressDigits);
    t.add("|\r\n");
    t.repeat('-', width + 2);
    t.add("\r\n\r\n\r\n\r\n");
    writeAll(STDERR_FILENO, t.data, t.length);
    const int fd = g_logPlace.OpenToAppend();
    if (fd >= 0) {
        writeAll(fd, t.data, t.length);
        fsync(fd);
        close(fd);
    }
    g_minimalLock.clear();
}

int claimSlot() {
    for (int i = 0; i < kFaultSlots; ++i) {
        int expected = slFree;
        if (g_slots[i].State.compare_exchange_strong(expected, slFilling)) {
            g_slots[i].ReportOnDisk.store(false);
            g_slots[i].GoOn.store(true);
            g_slots[i].Abandoned.store(false);
            g_slots[i].WindowUp.store(false);
            g_slots[i].Skipped.store(false);
            g_slots[i].ExcludeTid = 0;
            g_slots[i].HeldMain = nullptr;
            return i;
        }
    }
    return -1;
}

namespace {

// When the handling of a fault that came at `started` is overdue: the watchdog's time counts from
// the fault, or, when the handling thread was still reading the program's debug information then (its
// preparation at start-up, which the handling waits for; a loaded machine slows it down), from the end
// of that preparation, which has PreparationMilliseconds in all. Async-signal-safe: atomics and the
// monotonic clock only.
class HandlingDeadline {
public:
    explicit HandlingDeadline(long long started) : started_(started), begun_(g_prepared.load() ? started : 0) {}
    bool Passed() {
        const long long now = monotonicMilliseconds();
        if (begun_ == 0) {
            if (!g_prepared.load()) return now >= started_ + PreparationMilliseconds;
            begun_ = now;
        }
        return now >= begun_ + WatchdogMilliseconds;
    }

private:
    long long started_;
    long long begun_;
};

// The faulting thread waits for the handling. The watchdog: when the report is not on disk in
// time, the minimal report is written here and the process ends. Once the report is on disk the
// handling ends the process itself; a window may keep it up for as long as a person needs.
// Returns only when the crash reporter is switched off: the fault then takes its default course.
void waitForHandling(FaultSlot& s) {
    HandlingDeadline frist(s.Started);
    while (!s.ReportOnDisk.load() && !frist.Passed()) sleepMilliseconds(2);
    if (!s.ReportOnDisk.load()) {
        writeMinimalReport(s, g_step.load(), 0);
        EndProcessAtOnce(1);
    }
    if (s.Skipped.load()) {
        s.State.store(slFree);
        return;
    }
    for (;;) sleepMilliseconds(100);
}

// A fatal fault with every slot taken: its minimal report at once, then the handling has the
// watchdog's time to end the process.
[[noreturn]] void overflowFault(FaultSlot& s) {
    writeMinimalReport(s, 0, 0);
    sleepMilliseconds(WatchdogMilliseconds);
    EndProcessAtOnce(1);
}

}  // namespace

FaultSlot* claimOverflowSlot() {
    if (g_overflowBusy.test_and_set()) {
        // Yet another one: the earlier ones are written; end after the watchdog's time.
        sleepMilliseconds(WatchdogMilliseconds);
        EndProcessAtOnce(1);
    }
    return &g_overflowSlot;
}

void handOverFatalFault(FaultSlot& s, bool overflow) {
    if (overflow) overflowFault(s);
    if (g_closing.load()) {
        // The handling is ending the process: this fault still leaves its minimal report.
        writeMinimalReport(s, 0, 0);
        EndProcessAtOnce(1);
    }
    s.State.store(slReady);
    sem_post(&g_faultSem);
    waitForHandling(s);
}

[[noreturn]] void reportFromHandlingThread(int innerSignal) {
    // A fault inside the handling: the report of the fault being handled is kept in its minimal
    // form, then the process ends as it would have for that fault.
    const int index = g_currentSlot.load();
    if (index >= 0 && !g_slots[index].ReportOnDisk.load()) writeMinimalReport(g_slots[index], g_step.load(), innerSignal);
    EndProcessAtOnce(1);
}

// ---------------------------------------------------------------------------------------------
// Signal handlers
// ---------------------------------------------------------------------------------------------

int g_captureSignal = 0;

namespace {

struct sigaction g_previousActions[NSIG];
struct sigaction g_previousCapture;

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "SIGNAL";
    }
}

}  // namespace

void signalMessage(FixedText& t, const FaultSlot& s, const char* module) {
    auto inModule = [&] {
        if (module && *module) {
            t.add(" in module '");
            t.add(module);
            t.add("'");
        }
    };
    // A signal sent by a process is no access and no fault at an instruction; abort() sends
    // SIGABRT to its own process.
    if (s.Sent && !(s.Signal == SIGABRT && s.SenderPid == getpid())) {
        t.add("Signal ");
        t.add(signalName(s.Signal));
        t.add(" sent by process ");
        t.number(s.SenderPid);
        t.add(".");
        return;
    }
    switch (s.Signal) {
        case SIGSEGV:
            t.add("Access violation at address ");
            t.hex(s.Address);
            inModule();
            t.add(s.Write ? ". Write of address " : ". Read of address ");
            t.hex(s.FaultAddress);
            t.add(".");
            break;
        case SIGBUS:
            t.add("Bus error at address ");
            t.hex(s.Address);
            inModule();
            t.add(". Access of address ");
            t.hex(s.FaultAddress);
            t.add(".");
            break;
        case SIGFPE:
            t.add(s.Code == FPE_INTDIV || s.Code == FPE_FLTDIV ? "Division by zero at address "
                                                                : "Arithmetic error at address ");
            t.hex(s.Address);
            inModule();
            t.add(".");
            break;
        case SIGILL:
            t.add("Illegal instruction at address ");
            t.hex(s.Address);
            inModule();
            t.add(".");
            break;
        default:
            t.add("Abnormal program termination (abort).");
            break;
    }
}

namespace {

// A fatal signal's default action (the crash reporter is not, or no longer, reporting).
void defaultSignalAction(int sig, const siginfo_t* info) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    if (info->si_code <= 0) raise(sig);   // sent by kill or raise: send it again
    // A real fault happens again with the default action.
}

void faultSignalHandler(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const pid_t tid = currentTid();
    if (tid == g_handlingTid.load()) reportFromHandlingThread(sig);
    if (!g_active.load()) {
        // Not ours (any more): the signal's default action.
        defaultSignalAction(sig, info);
        errno = savedErrno;
        return;
    }
    const int index = claimSlot();
    FaultSlot& s = index >= 0 ? g_slots[index] : *claimOverflowSlot();
    const auto* uc = static_cast<const ucontext_t*>(context);
    s.Started = monotonicMilliseconds();
    s.Kind = skSignal;
    s.OutputMode = 0;
    s.Signal = sig;
    s.Code = info->si_code;
    // si_code 0 or below: sent by kill, tgkill, raise or sigqueue; si_addr then overlays the
    // sender's process id.
    s.Sent = info->si_code <= 0;
    s.SenderPid = s.Sent ? info->si_pid : 0;
    s.FaultAddress = s.Sent ? 0 : reinterpret_cast<uintptr_t>(info->si_addr);
    s.Class = nullptr;
    s.Address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    s.Write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    s.ThreadId = tid;
    s.ThrowReturn = 0;
    std::memcpy(&s.Context, uc, sizeof(ucontext_t));
    s.HasContext = true;
    FixedText type{s.TypeName, sizeof s.TypeName};
    type.add(signalName(sig));
    FixedText message{s.Message, sizeof s.Message};
    signalMessage(message, s, nullptr);
    handOverFatalFault(s, index < 0);
    // Switched off: nothing was reported (a batch run's result file is written).
    defaultSignalAction(sig, info);
    errno = savedErrno;
}

// Another thread is stopped for its call stack: save the context, wait until released.
void captureSignalHandler(int, siginfo_t* info, void* context) {
    if (info->si_code != SI_QUEUE || info->si_pid != getpid()) return;
    const int savedErrno = errno;
    auto* entry = static_cast<TFaultThread*>(info->si_value.sival_ptr);
    if (entry && entry->CaptureState.load() == 1) {
        std::memcpy(&entry->Captured, context, sizeof(ucontext_t));
        int expected = 1;
        if (entry->CaptureState.compare_exchange_strong(expected, 2)) {
            const long long until = monotonicMilliseconds() + WatchdogMilliseconds;
            while (entry->CaptureState.load() == 2 && monotonicMilliseconds() < until) sleepMilliseconds(1);
        }
    }
    errno = savedErrno;
}

}  // namespace

void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_sigaction = faultSignalHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatalSignals) sigaction(sig, &sa, &g_previousActions[sig]);
    struct sigaction capture {};
    capture.sa_sigaction = captureSignalHandler;
    capture.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&capture.sa_mask);
    sigaction(g_captureSignal, &capture, &g_previousCapture);
}

void restoreSignalHandlers() {
    for (int sig : kFatalSignals) sigaction(sig, &g_previousActions[sig], nullptr);
}

}  // namespace crash_reporter::handling
