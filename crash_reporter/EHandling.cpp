#include "EHandling.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#include "ECallStack.h"
#include "EEvents.h"
#include "EFreeze.h"
#include "EHook.h"
#include "ELang.h"
#include "ELogManager.h"
#include "EReport.h"
#include "EScreenshot.h"
#include "ESending.h"
#include "EWebTools.h"
#include "EWebOutput.h"
#include "dialog_front_end.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "report_layout.h"

namespace crash_reporter {

int WatchdogMilliseconds = 10000;
int ThreadCaptureMilliseconds = 500;
int ThreadListLockMilliseconds = 500;

std::function<TActiveControls()> ActiveControlsHandler;
std::function<bool()> BatchModeHandler;
std::function<void(const std::string&)> BatchResultWriter;

namespace {

// ---------------------------------------------------------------------------------------------
// Async-signal-safe helpers: no allocation, no locks, no stdio
// ---------------------------------------------------------------------------------------------

pid_t currentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

long long monotonicMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The system call itself: a library's wrapper of it may take a lock of its own (a sanitizer's
// runtime does), which the interrupted thread may be holding.
void sleepMilliseconds(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (syscall(SYS_nanosleep, &ts, &ts) != 0 && errno == EINTR) {
    }
}

// A fixed buffer that text is appended to; what does not fit is dropped.
struct FixedText {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;
    void add(const char* s) {
        while (s && *s && length + 1 < capacity) data[length++] = *s++;
        data[length] = '\0';
    }
    void add(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n && length + 1 < capacity; ++i) data[length++] = s[i];
        data[length] = '\0';
    }
    void hex(uint64_t v) {
        char digits[layout::kAddressDigits];
        for (int i = layout::kAddressDigits - 1; i >= 0; --i, v >>= 4) digits[i] = "0123456789ABCDEF"[v & 0xF];
        add(digits, sizeof digits);
    }
    void number(long long v) {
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
    void repeat(char c, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) add(&c, 1);
    }
};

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

enum SlotState : int { slFree = 0, slFilling = 1, slReady = 2, slHandling = 3, slDone = 4 };
enum SlotKind : int { skSignal = 0, skUncaught = 1, skCaught = 2, skFreeze = 3 };

struct TFaultThread;

struct FaultSlot {
    std::atomic<int> State{slFree};
    std::atomic<bool> ReportOnDisk{false};
    std::atomic<bool> GoOn{true};
    std::atomic<bool> Abandoned{false};   // a caught exception's caller stopped waiting
    std::atomic<bool> WindowUp{false};    // a window of this report is up
    // Reported nothing: the crash reporter is switched off (Enabled); a fatal fault then takes its
    // default course.
    std::atomic<bool> Skipped{false};
    int Kind = skSignal;
    int Signal = 0;
    int Code = 0;
    uintptr_t FaultAddress = 0;   // the address accessed (signals)
    uintptr_t Address = 0;        // where the fault happened
    uintptr_t ThrowReturn = 0;    // return address of the throw (C++ exceptions)
    bool Write = false;
    pid_t ThreadId = 0;
    // Where the report goes: 0 by the kind of program, 1 the program's own windows, 2 a web page.
    uint8_t OutputMode = 0;
    bool HasContext = false;
    ucontext_t Context;
    // A freeze: the watcher that reports it (left out of the thread capture) and the main
    // thread's entry, held by the watcher's capture until the handling lets it go.
    pid_t ExcludeTid = 0;
    TFaultThread* HeldMain = nullptr;
    // The exception's class where the runtime tells it (C++ exceptions, a freeze); the filter also
    // matches its ancestors. Null for a signal, or a class known by name only.
    const std::type_info* Class = nullptr;
    char TypeName[128];
    char Message[512];
    long long Started = 0;
};

constexpr int kFaultSlots = 4;
FaultSlot g_slots[kFaultSlots];
// A fatal fault that finds every slot taken fills this one for its minimal report.
FaultSlot g_overflowSlot;
std::atomic_flag g_overflowBusy = ATOMIC_FLAG_INIT;

// The minimal report: its labels are copied from the options at start-up, the text is built in
// a buffer reserved at start-up.
char g_logPath[4096];
char g_labelException[64], g_labelAddress[64], g_labelType[64], g_labelMessage[64], g_labelStack[64];
char g_minimalBuffer[8192];
std::atomic_flag g_minimalLock = ATOMIC_FLAG_INIT;

void copyLabel(char* target, std::size_t size, const std::string& text) {
    std::strncpy(target, text.c_str(), size - 1);
    target[size - 1] = '\0';
}

std::size_t textLength(const char* s) { return std::strlen(s); }

// Builds and writes the minimal report of a slot to the log file (appended, so nothing there is
// lost) and to standard error. Async-signal-safe. innerSignal: a fault inside the handling.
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
    const int fd = open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        writeAll(fd, t.data, t.length);
        fsync(fd);
        close(fd);
    }
    g_minimalLock.clear();
}

// ---------------------------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------------------------

std::atomic<bool> g_active{false};
// The signal handlers rely on these being free of locks.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
int g_initCount = 0;
std::atomic<pid_t> g_handlingTid{0};
std::atomic<int> g_currentSlot{-1};
std::atomic<int> g_step{0};
std::atomic<bool> g_closing{false};
std::atomic<bool> g_prepared{false};
std::atomic<bool> g_terminationRequested{false};
// The action of the last request (ForceTermination): also a request made on a sending thread,
// outside any handling, ends the process as asked.
std::atomic<uint8_t> g_requestedAction{taTerminate};
std::atomic<int> g_errorsThisRun{0};
sem_t g_faultSem;
int g_captureSignal = 0;

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previousActions[NSIG];
struct sigaction g_previousCapture;
std::terminate_handler g_previousTerminate = nullptr;

// Created at start-up and never freed: hooks passing at exit never reach freed lists.
struct ReporterState {
    std::string StartDirectory;
    double StartTime = 0;
    std::vector<std::string> Parameters;
    TFaultModulesList ModulesList;
    // The module's own options: a change of Enabled or FreezeCheck starts or stops the watcher.
    TFaultModuleOptionsEx ModuleOptions{RunningModuleFileName(), true};
    TFaultModuleOptions WorkingOptions{RunningModuleFileName(), false};
    std::deque<double> ErrorTimes;
    std::mutex ErrorTimesLock;
    std::string LogFileName;
    // The message of the last exception reported (the web page shown without the dialog).
    std::string LastExceptionMessage;
};
ReporterState* g_state = nullptr;

// ---------------------------------------------------------------------------------------------
// Thread list
// ---------------------------------------------------------------------------------------------

struct TFaultThread {
    pid_t ThreadId = 0;
    pthread_t Handle{};
    bool Main = false;
    void* AltStack = nullptr;   // ours, freed at the thread's end
    std::size_t AltStackSize = 0;
    std::atomic<int> CaptureState{0};   // 0 idle, 1 requested, 2 captured (held)
    ucontext_t Captured;
};

pthread_rwlock_t g_threadsLock = PTHREAD_RWLOCK_INITIALIZER;
std::vector<TFaultThread*>* g_threads = nullptr;

constexpr std::size_t kAltStackSize = 64 * 1024;

// Gives the calling thread an alternate signal stack unless it has one already.
void ensureAltStack(TFaultThread& entry) {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(stack, kAltStackSize);
        return;
    }
    entry.AltStack = stack;
    entry.AltStackSize = kAltStackSize;
}

void releaseAltStack(TFaultThread& entry) {
    if (!entry.AltStack) return;
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    munmap(entry.AltStack, entry.AltStackSize);
    entry.AltStack = nullptr;
}

bool lockThreadsForWrite() {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 5;
    return pthread_rwlock_timedwrlock(&g_threadsLock, &deadline) == 0;
}

bool lockThreadsForRead(int milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    deadline.tv_sec += milliseconds / 1000 + deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    return pthread_rwlock_timedrdlock(&g_threadsLock, &deadline) == 0;
}

TFaultThread* registerCurrentThread(bool main) {
    auto* entry = new (std::nothrow) TFaultThread;
    if (!entry) return nullptr;
    entry->ThreadId = currentTid();
    entry->Handle = pthread_self();
    entry->Main = main;
    ensureAltStack(*entry);
    if (!lockThreadsForWrite()) {
        releaseAltStack(*entry);
        delete entry;
        return nullptr;
    }
    try {
        g_threads->push_back(entry);
    } catch (...) {
        pthread_rwlock_unlock(&g_threadsLock);
        releaseAltStack(*entry);
        delete entry;
        return nullptr;
    }
    pthread_rwlock_unlock(&g_threadsLock);
    return entry;
}

void unregisterThread(TFaultThread* entry) {
    if (!entry) return;
    const bool locked = lockThreadsForWrite();
    if (locked) {
        auto& list = *g_threads;
        for (std::size_t i = list.size(); i-- > 0;)
            if (list[i] == entry) list.erase(list.begin() + static_cast<long>(i));
        pthread_rwlock_unlock(&g_threadsLock);
    }
    releaseAltStack(*entry);
    if (locked) delete entry;   // else leave it: a handling may still read it
}

// The thread-creation hook's ends: every thread made while the crash reporter is active is in the
// thread list while it runs.
void* enterThread() { return registerCurrentThread(false); }
void leaveThread(void* entry) { unregisterThread(static_cast<TFaultThread*>(entry)); }

// ---------------------------------------------------------------------------------------------
// Signal handlers (async-signal-safe)
// ---------------------------------------------------------------------------------------------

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

// The message of a signal; module: the name of the module that holds the address, or null.
void signalMessage(FixedText& t, const FaultSlot& s, const char* module) {
    auto inModule = [&] {
        if (module && *module) {
            t.add(" in module '");
            t.add(module);
            t.add("'");
        }
    };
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

// The faulting thread waits for the handling. The watchdog: when the report is not on disk in
// time, the minimal report is written here and the process ends. Once the report is on disk the
// handling ends the process itself; a window may keep it up for as long as a person needs.
// Returns only when the crash reporter is switched off: the fault then takes its default course.
void waitForHandling(FaultSlot& s) {
    const long long deadline = s.Started + WatchdogMilliseconds;
    while (!s.ReportOnDisk.load() && monotonicMilliseconds() < deadline) sleepMilliseconds(2);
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

// A fatal signal's default action (the crash reporter is not, or no longer, reporting).
void defaultSignalAction(int sig, const siginfo_t* info) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    if (info->si_code <= 0) raise(sig);   // sent by kill or raise: send it again
    // A real fault happens again with the default action.
}

// A fatal fault with every slot taken: its minimal report at once, then the handling has the
// watchdog's time to end the process.
[[noreturn]] void overflowFault(FaultSlot& s) {
    writeMinimalReport(s, 0, 0);
    sleepMilliseconds(WatchdogMilliseconds);
    EndProcessAtOnce(1);
}

FaultSlot* claimOverflowSlot() {
    if (g_overflowBusy.test_and_set()) {
        // Yet another one: the earlier ones are written; end after the watchdog's time.
        sleepMilliseconds(WatchdogMilliseconds);
        EndProcessAtOnce(1);
    }
    return &g_overflowSlot;
}

[[noreturn]] void reportFromHandlingThread(int innerSignal) {
    // A fault inside the handling: the report of the fault being handled is kept in its minimal
    // form, then the process ends as it would have for that fault.
    const int index = g_currentSlot.load();
    if (index >= 0 && !g_slots[index].ReportOnDisk.load()) writeMinimalReport(g_slots[index], g_step.load(), innerSignal);
    EndProcessAtOnce(1);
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
    s.FaultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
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
    if (index < 0) overflowFault(s);
    if (g_closing.load()) {
        // The handling is ending the process: this fault still leaves its minimal report.
        writeMinimalReport(s, 0, 0);
        EndProcessAtOnce(1);
    }
    s.State.store(slReady);
    sem_post(&g_faultSem);
    waitForHandling(s);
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

// ---------------------------------------------------------------------------------------------
// Uncaught C++ exceptions
// ---------------------------------------------------------------------------------------------

void describeCurrentException(FaultSlot& s) {
    FixedText type{s.TypeName, sizeof s.TypeName};
    FixedText message{s.Message, sizeof s.Message};
    const std::type_info* cls = abi::__cxa_current_exception_type();
    s.Class = nullptr;
    if (!cls) {
        type.add("Unknown exception type.");
        message.add("Unknown error message.");
        return;
    }
    type.add(ClassNameOf(cls).c_str());
    s.Class = cls;
    try {
        throw;
    } catch (const std::exception& e) {
        message.add(e.what());
    } catch (...) {
        message.add("Unknown error message.");
    }
}

[[noreturn]] void terminateHandler() {
    if (!g_active.load() || currentTid() == g_handlingTid.load()) {
        if (currentTid() == g_handlingTid.load()) reportFromHandlingThread(0);
        std::abort();
    }
    const int index = claimSlot();
    FaultSlot& s = index >= 0 ? g_slots[index] : *claimOverflowSlot();
    s.Started = monotonicMilliseconds();
    s.Kind = skUncaught;
    s.OutputMode = 0;
    s.Signal = 0;
    s.ThreadId = currentTid();
    s.ThrowReturn = LastThrowReturnAddress();
    // The throwing call: the return address of __cxa_throw points behind it.
    s.Address = s.ThrowReturn ? s.ThrowReturn - 1 : 0;
    describeCurrentException(s);
    s.HasContext = getcontext(&s.Context) == 0;
    if (!s.Address && s.HasContext) s.Address = static_cast<uintptr_t>(s.Context.uc_mcontext.gregs[REG_RIP]);
    if (index < 0) overflowFault(s);
    if (g_closing.load()) {
        writeMinimalReport(s, 0, 0);
        EndProcessAtOnce(1);
    }
    s.State.store(slReady);
    sem_post(&g_faultSem);
    waitForHandling(s);
    // Switched off: the end it would have without the crash reporter.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

// ---------------------------------------------------------------------------------------------
// The central handling
// ---------------------------------------------------------------------------------------------

void step(int number) { g_step.store(number); }

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool batchMode() {
    try {
        return BatchModeHandler && BatchModeHandler();
    } catch (...) {
        return false;
    }
}

// The other threads, stopped for their call stacks while the thread list is read-locked.
struct HeldThreads {
    bool locked = false;
    std::vector<TFaultThread*> held;
    void release() {
        for (TFaultThread* e : held) e->CaptureState.store(0);
        held.clear();
        if (locked) pthread_rwlock_unlock(&g_threadsLock);
        locked = false;
    }
    // Lets the threads go on that keep() does not name.
    template <class Keep>
    void releaseUnless(Keep keep) {
        for (auto it = held.begin(); it != held.end();) {
            if (keep(*it)) {
                ++it;
            } else {
                (*it)->CaptureState.store(0);
                it = held.erase(it);
            }
        }
        if (held.empty()) release();
    }
    bool holds(pid_t tid) const {
        for (const TFaultThread* e : held)
            if (e->ThreadId == tid) return true;
        return false;
    }
    ~HeldThreads() { release(); }
};

void holdOtherThreads(const TFaultModuleOptions& o, pid_t faulting, pid_t excluded, HeldThreads& h) {
    const bool plain = o.StackFlags() & skWindowsThreads, runtime = o.StackFlags() & skRuntimeThreads;
    if (!plain && !runtime) return;
    h.locked = lockThreadsForRead(ThreadListLockMilliseconds);
    if (!h.locked) return;
    for (TFaultThread* e : *g_threads) {
        if (e->ThreadId == faulting || e->ThreadId == excluded || e->ThreadId == g_handlingTid.load()) continue;
        if (e->Main ? !runtime : !plain) continue;
        e->CaptureState.store(1);
        sigval value{};
        value.sival_ptr = e;
        if (pthread_sigqueue(e->Handle, g_captureSignal, value) == 0) h.held.push_back(e);
        else e->CaptureState.store(0);
    }
    const long long until = monotonicMilliseconds() + ThreadCaptureMilliseconds;
    for (TFaultThread* e : h.held)
        while (e->CaptureState.load() == 1 && monotonicMilliseconds() < until) sleepMilliseconds(1);
    // A thread that did not stop in time is left out.
    for (auto it = h.held.begin(); it != h.held.end();) {
        int expected = 1;
        if ((*it)->CaptureState.compare_exchange_strong(expected, 0)) it = h.held.erase(it);
        else ++it;
    }
}

int priorityOf(pid_t tid) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return errno ? 0 : nice;
}

std::string fullMessage(const FaultSlot& s, const std::string& module) {
    if (s.Kind != skSignal) return s.Message;
    char buffer[sizeof s.Message + 300];
    FixedText t{buffer, sizeof buffer};
    signalMessage(t, s, module.c_str());
    return buffer;
}

// The bytes of another thread's stack as they are: a memory checker's marks on its frames do not
// apply to a dump.
__attribute__((no_sanitize_address)) std::string rawBytes(uintptr_t address, std::size_t length) {
    std::string bytes(length, '\0');
    const auto* from = reinterpret_cast<const volatile char*>(address);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = from[i];
    return bytes;
}

void collectStackBytes(const FaultSlot& s, TReportInput& in) {
    if (!s.HasContext) return;
    const auto rsp = static_cast<uintptr_t>(s.Context.uc_mcontext.gregs[REG_RSP]);
    const std::size_t stackBytes = layout::kDumpLineCount * layout::kStackSlotBytes;
    const std::size_t codeBytes = layout::kDumpLineCount * layout::kDumpBytesPerLine;
    if (IsReadableMemory(reinterpret_cast<const void*>(rsp), stackBytes) &&
        IsReadableMemory(reinterpret_cast<const void*>(s.Address), codeBytes)) {
        in.StackPosition = rsp;
        in.StackBytes = rawBytes(rsp, stackBytes);
        in.CodeAddress = s.Address;
        in.CodeBytes.assign(reinterpret_cast<const char*>(s.Address), codeBytes);
    }
}

std::string parametersText() {
    std::string text;
    for (const std::string& p : g_state->Parameters) text += (text.empty() ? "\"" : " \"") + p + "\"";
    return text;
}

// Step 16: the final report replaces the entry stored before the windows opened (preliminary),
// or the entry goes when a receiver of action 2 cancels the saving.
bool saveToLog(const TFaultModuleOptions& o, const TFaultExceptionRecord& record, const std::string& report,
               bool duplicate, const std::string* preliminary) {
    bool write = true;
    NotifyAction(record, faBeforeSave, write);
    bool saved = false;
    if (!duplicate && (write || preliminary)) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                TLogFile& log = OpenLogFile(g_state->LogFileName);
                if (preliminary) {
                    for (auto it = log.Reports.rbegin(); it != log.Reports.rend(); ++it)
                        if (*it == *preliminary) {
                            log.Reports.erase(std::next(it).base());
                            break;
                        }
                }
                if (write) log.AddReport(report, o.MaxLogReports());
                log.WriteBack();
                CloseLogFile();
                saved = true;
                break;
            } catch (...) {
                CloseLogFile();
                ReportSectionError(eeLogError, "Log");
                bool retry = false;
                NotifyError(record, faAfterSave, retry);
                if (!retry) break;
            }
        }
    }
    bool after = true;
    NotifyAction(record, faAfterSave, after);
    return saved || duplicate || !write;
}

// Step 12: the report as it stands goes into the log before a window opens (no trimming yet), so
// a window that never closes, or a fault meanwhile, cannot lose it. entry: the stored text.
bool storePreliminaryReport(const std::string& report, std::string& entry) {
    try {
        TLogFile& log = OpenLogFile(g_state->LogFileName);
        log.AddReport(report, log.ReportCount() + 1);
        log.WriteBack();
        CloseLogFile();
        // The entry as the log reads it back, so step 16 finds it.
        TLogFile& stored = OpenLogFile(g_state->LogFileName);
        entry = stored.ReportCount() > 0 ? stored.Reports.back() : std::string();
        CloseLogFile();
        return true;
    } catch (...) {
        CloseLogFile();
        ReportSectionError(eeLogError, "Log");
        return false;
    }
}

// Puts a section of its own right after the general section (the custom data of the events).
void insertReportSection(TReportText& r, const std::string& title, const std::string& text) {
    if (text.empty()) return;
    const std::string section = title + ":\r\n" + std::string(title.size() + 1, '-') + "\r\n" + SingleLine(text) + "\r\n";
    const std::size_t at = std::min(r.GeneralSection.size(), r.ReportText.size());
    r.ReportText.insert(at, "\r\n" + section);
    r.GeneralSection += "\r\n" + section;
}

// The windows of this report: none in batch mode or without an installed front end; in process
// when the GUI thread can run them (queued to it, or run by it while it waits for its caught
// exception), with the helper process taking over a window that does not come up; the helper
// process alone when the GUI thread faulted fatally or is held.
std::shared_ptr<TDialogFrontEnd> chooseFrontEnd(const FaultSlot& s, bool batch, bool guiHeld,
                                                const std::function<std::shared_ptr<TDialogFrontEnd>()>& helper) {
    if (batch) return nullptr;
    std::shared_ptr<TDialogFrontEnd> installed = InstalledDialogFrontEnd();
    auto inProcess = std::dynamic_pointer_cast<TInProcessFrontEnd>(installed);
    if (!inProcess) return installed;
    if (s.ThreadId == inProcess->GuiThreadId()) {
        if (s.Kind != skCaught) return helper();
        inProcess->SetRoute(irExecutor);
        return std::make_shared<TFallbackFrontEnd>(installed, helper());
    }
    if (guiHeld) return helper();
    inProcess->SetRoute(irQueued);
    return std::make_shared<TFallbackFrontEnd>(installed, helper());
}

// A caught exception and a freeze: the program goes on after the report.
bool goesOn(const FaultSlot& s) { return s.Kind == skCaught || s.Kind == skFreeze; }

void handleFault(int index) {
    FaultSlot& s = g_slots[index];
    g_currentSlot.store(index);
    ReporterState& st = *g_state;
    TFaultModuleOptions& o = st.WorkingOptions;

    // Step 1: the handling time; a batch run's result file first, so no stale result survives.
    step(1);
    const double now = platform::LocalNowDateTime();
    SetLastHandledExceptionClass(s.TypeName);
    const bool batch = batchMode();
    if (batch && BatchResultWriter && !goesOn(s)) {
        try {
            BatchResultWriter(std::string(s.TypeName) + ": " + s.Message);
        } catch (...) {
            ReportSectionError(eeLogError, "Result");
        }
    }

    // Switched off (Enabled): nothing is reported.
    if (!st.ModuleOptions.Enabled()) {
        s.Skipped.store(true);
        s.GoOn.store(true);
        s.ReportOnDisk.store(true);
        return;
    }

    // Steps 101 to 104: the faulting module and the options in force.
    step(101);
    TFaultModuleInfo module;
    const bool moduleKnown = st.ModulesList.FindModuleInfoByAddress(s.Address, module);
    step(102);
    step(103);
    o.Assign(&st.ModuleOptions);
    step(104);

    // Step 2: the exception filter: the class or one of its ancestors.
    step(2);
    bool filtered = false;
    std::string filterMessage;
    if (o.FilterEnabled()) {
        step(201);
        const auto& names = o.FilterClassNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (Trim(names[i]).empty()) continue;
            if (!(s.Class ? ClassInheritsFromName(s.Class, names[i]) : SameClassName(s.TypeName, names[i]))) continue;
            filtered = true;
            if (i < o.FilterMessages().size()) filterMessage = o.FilterMessages()[i];
            break;
        }
    }
    // The report's data for the helper process is filled in as the handling goes on.
    TDialogReport dialog;
    std::shared_ptr<THelperFrontEnd> helperFrontEnd;
    auto helper = [&]() -> std::shared_ptr<TDialogFrontEnd> {
        if (!helperFrontEnd) helperFrontEnd = std::make_shared<THelperFrontEnd>(o, dialog);
        return helperFrontEnd;
    };
    if (filtered) {
        // A filtered exception is not reported; its caller goes on.
        if (!filterMessage.empty()) {
            dialog.ExceptionMessage = s.Message;
            const auto frontEnd = chooseFrontEnd(s, batch, false, helper);
            TConsoleFrontEnd console;
            TDialogFrontEnd& f = frontEnd ? *frontEnd : static_cast<TDialogFrontEnd&>(console);
            s.WindowUp.store(true);
            if (!f.MessageBox(o.GetText(txInformationCaption), filterMessage, mkInformation) && frontEnd)
                console.MessageBox(o.GetText(txInformationCaption), filterMessage, mkInformation);
            s.WindowUp.store(false);
        }
        s.GoOn.store(true);
        s.ReportOnDisk.store(true);
        return;
    }

    // Steps 3 and 4: the call stacks, the faulting thread first.
    step(3);
    step(4);
    TReportInput in;
    HeldThreads held;
    holdOtherThreads(o, s.ThreadId, s.ExcludeTid, held);
    std::vector<TStackRequest> requests;
    TStackRequest faulting;
    faulting.ThreadId = s.ThreadId;
    faulting.MainThread = s.ThreadId == getpid();
    faulting.Running = s.Kind == skFreeze;
    faulting.Priority = priorityOf(s.ThreadId);
    faulting.Context = s.HasContext ? &s.Context : nullptr;
    faulting.SkipUntil = s.Kind == skSignal ? 0 : s.ThrowReturn;
    requests.push_back(faulting);
    for (TFaultThread* e : held.held) {
        TStackRequest r;
        r.ThreadId = e->ThreadId;
        r.Running = true;
        r.MainThread = e->Main;
        r.Priority = priorityOf(e->ThreadId);
        r.Context = &e->Captured;
        requests.push_back(r);
    }
    BuildCallStacks(requests, in.Stack);

    // Step 5: threads the options pause stay held until the end; the others go on now.
    step(5);
    const uint8_t behaviour = o.BehaviourFlags();
    if (s.Kind == skCaught) {
        held.release();
    } else {
        // A frozen main thread stays held only as the options pause the main thread.
        if (s.HeldMain && !((behaviour & bhPauseRuntimeThreads) && !(behaviour & bhKeepMainThreadRunning))) {
            s.HeldMain->CaptureState.store(0);
            s.HeldMain = nullptr;
        }
        held.releaseUnless([behaviour](const TFaultThread* e) {
            if (e->Main) return (behaviour & bhPauseRuntimeThreads) && !(behaviour & bhKeepMainThreadRunning);
            return (behaviour & bhPauseWindowsThreads) != 0;
        });
    }
    bool guiHeld = false;
    if (auto inProcess = std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd()))
        guiHeld = held.holds(inProcess->GuiThreadId());

    // Step 6.
    step(6);
    s.GoOn.store(true);
    if (o.LogFlags() & lgModulesSection) st.ModulesList.RefreshModules();

    // Step 7: the report.
    step(7);
    step(702);
    auto& v = in.Values;
    v[0] = MailDateText(st.StartTime);
    {
        const auto modules = st.ModulesList.Snapshot();
        for (const TFaultModuleInfo& m : modules)
            if (m.Kind == 1) {
                v[1] = m.Description.empty() ? SystemToAnsi(baseName(m.FileName)) : m.Description;
                v[2] = m.Version;
                // The program's build time: its file was written by the link.
                v[4] = m.LastWriteTime > 0 ? MailDateText(m.LastWriteTime) : std::string();
            }
        if (o.LogFlags() & lgModulesSection) in.Modules = modules;
    }
    v[3] = parametersText();
    v[5] = MailDateText(now);
    v[6] = s.Address ? layout::FormatAddress(s.Address) : std::string();
    v[7] = moduleKnown ? SystemToAnsi(baseName(module.FileName)) : std::string();
    v[8] = s.TypeName;
    const std::string message = NormalizeMessage(SystemToAnsi(fullMessage(s, v[7])));
    v[9] = message;
    TActiveControls controls;
    if (ActiveControlsHandler) {
        try {
            const TActiveControls c = ActiveControlsHandler();
            controls = c;
            v[10] = c.FormClass;
            v[11] = SingleLine(c.FormText);
            v[12] = c.ControlClass;
            v[13] = c.ControlIsPassword ? std::string(c.ControlText.size(), '*') : SingleLine(c.ControlText);
            v[22] = c.DisplayMode;
        } catch (...) {
            ReportSectionError(eeNone, "Active Controls");
        }
    }
    CollectSystemValues(v);
    if (o.LogFlags() & lgCpuSection) {
        RegistersFromContext(s.HasContext ? &s.Context : nullptr, in);
        collectStackBytes(s, in);
    }
    TReportText report = BuildReportText(o, in);
    step(703);
    step(704);
    TFaultExceptionRecord record{s.TypeName, message, s.Address, s.ThreadId};
    const bool duplicate = CheckDuplicate(st.LogFileName, o.LogFlags(), report.Module, report.Address, report.Type,
                                          report.Message);
    step(705);
    ClearStepError();
    step(706);
    bool goOn = true;
    NotifyException(record, goOn);

    // Step 8: the report proper.
    step(8);
    if (goOn) {
        RememberErrorTime(o, now);
        std::string custom;
        RequestCustomData(record, custom);
        insertReportSection(report, o.GetText(13), custom);
        step(9);
        const int errorsThisRun = ++g_errorsThisRun;
        step(10);
        st.LastExceptionMessage = message;
        step(11);
        dialog.Report = report;
        dialog.Stack = in.Stack;
        dialog.Modules = st.ModulesList.Snapshot();
        dialog.CustomData = custom;
        dialog.ExceptionMessage = message;
        dialog.Duplicate = duplicate;
        dialog.ErrorsThisRun = errorsThisRun;
        dialog.SendingConfigured = o.MailMode() != mmNone || o.UploadMode() != umNone;
        TErrorDialogAnswer answer = InitialDialogAnswer(o, dialog);
        const std::shared_ptr<TDialogFrontEnd> frontEnd = chooseFrontEnd(s, batch, guiHeld, helper);
        TConsoleFrontEnd console;
        TDialogFrontEnd& windows = frontEnd ? *frontEnd : static_cast<TDialogFrontEnd&>(console);
        SetCurrentDialogFrontEnd(frontEnd);
        // The screenshot, before any window of the reporter opens.
        ReleaseScreenCapture();
        if (frontEnd && DialogAvailability(o, duplicate).Screenshot) {
            TScreenShotRequest shot;
            shot.ActiveWindowOnly = o.SendFlags() & sfActiveWindowShot;
            shot.WindowRect = controls.WindowRect;
            shot.FocusRect = controls.FocusRect;
            TScreenPicture picture;
            if (frontEnd->CaptureScreen(shot, picture)) SetCapturedScreen(std::move(picture));
        }
        std::string preliminary;
        bool preliminaryStored = false;
        const TOutputChoice output = ChooseOutput(s.OutputMode, IsGuiApplication(), IsWebApplication());
        if (o.DialogFlags() & dfShowDialog) {
            step(12);
            ClearStepError();
            bool show = true;
            NotifyAction(record, faBeforeShow, show);
            if (show && output == ocDialog && windows.ShowsWindows()) {
                windows.RaiseMainWindow();
                // The report is on disk before any window opens.
                if (o.WriteLogFile() && !duplicate) preliminaryStored = storePreliminaryReport(report.ReportText, preliminary);
                if (preliminaryStored) s.ReportOnDisk.store(true);
            }
            if (show) {
                step(13);
                if (output == ocWebPage) {
                    // Any web client can trigger the page: it carries the message line only. The
                    // report text goes to standard error (the web server's error log), the whole
                    // report to the log file.
                    console.ErrorDialog(o, dialog, answer);
                    if (!ShowWebErrorPage(o, report.ConsolePrefix, message))
                        ReportSectionError(eeShowError, "Web");
                } else if (output == ocConsole) {
                    console.ErrorDialog(o, dialog, answer);
                } else {
                    s.WindowUp.store(true);
                    if (!ShowErrorDialog(windows, o, dialog, record, answer) && frontEnd)
                        console.ErrorDialog(o, dialog, answer);
                    s.WindowUp.store(false);
                }
                if (answer.TerminationRequested) ForceTermination(o.TerminateButtonAction());
            }
            step(14);
            bool after = true;
            NotifyAction(record, faAfterShow, after);
        } else if (IsWebApplication()) {
            // Without the dialog a web program still answers its request.
            ShowWebErrorPage(o, report.ConsolePrefix, st.LastExceptionMessage);
        }
        // The user's description, in a windowed program only.
        if ((o.LogFlags() & lgAskReproduceSteps) && !duplicate && (answer.SendChecked || o.WriteLogFile()) &&
            std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd()) && frontEnd) {
            std::string typed;
            s.WindowUp.store(true);
            if (windows.RequestDialog(o, typed)) insertReportSection(report, o.GetText(81), RequestSectionText(typed));
            s.WindowUp.store(false);
        }
        step(15);
        if (o.LogFlags() & lgResetOnNewVersion) {
            try {
                TLogFile& log = OpenLogFile(st.LogFileName);
                // The entry stored at step 12 is this run's own: the one before it decides.
                const int last = log.ReportCount() - 1 - (preliminaryStored ? 1 : 0);
                if (last >= 0 && log.FieldValue("1.3", last) != v[2]) {
                    log.Reports.erase(log.Reports.begin(), log.Reports.begin() + last + 1);
                    log.WriteBack();
                }
                CloseLogFile();
            } catch (...) {
                CloseLogFile();
                ReportSectionError(eeLogError, "Log");
            }
        }
        step(16);
        if (o.WriteLogFile()) saveToLog(o, record, report.ReportText, duplicate, preliminaryStored ? &preliminary : nullptr);
        s.ReportOnDisk.store(true);
        if (answer.CopyChecked) {
            // A copy must outlive a process that ends now: the helper process hands it to the
            // desktop's clipboard manager when it ends.
            const bool ending = !goesOn(s) || g_terminationRequested.load();
            if (ending && !std::dynamic_pointer_cast<THelperFrontEnd>(frontEnd)) helper()->CopyToClipboard(report.ReportText);
            else windows.CopyToClipboard(report.ReportText);
        }
        // The sending, with the report on disk: the watchdog no longer counts, and a fatal end
        // waits for it.
        bool sentInThread = false;
        if (answer.SendChecked && !duplicate) {
            try {
                TSendRequest request;
                auto copy = std::make_shared<TFaultModuleOptions>(o.OwnerModuleName(), false);
                copy->Assign(&o);
                request.Options = copy;
                request.Record = record;
                request.ReportText = report.ReportText;
                request.TextToSend = report.ReportText;
                if (o.SendFlags() & sfWholeLog) {
                    const std::string whole = ReadTextFile(st.LogFileName);
                    if (!whole.empty()) request.TextToSend = whole;
                }
                request.LogFileName = st.LogFileName;
                request.Folder = MakeReportFolder();
                request.HandlingTime = now;
                if (answer.ScreenshotChecked && ScreenCaptured())
                    request.ScreenshotTaken = WriteScreenshotPng(request.Folder + "/Screenshot.png");
                request.FrontEnd = frontEnd;
                request.ProgramGoesOn = goesOn(s);
                ReleaseScreenCapture();
                sentInThread = StartSending(std::move(request));
                // The GUI thread, back in its event loop once this handling is done, serves the
                // sending thread's windows from its queue.
                if (sentInThread)
                    if (auto inProcess = std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd()))
                        inProcess->SetRoute(irQueued);
            } catch (...) {
                ReportSectionError(eeNone, "Sending");
            }
        }
        ReleaseScreenCapture();
        // Sending on its own thread applies the automatic termination itself when it is done.
        if (!sentInThread) CheckAutoCrash(o);
        SetCurrentDialogFrontEnd(nullptr);
    }
    s.ReportOnDisk.store(true);
    s.GoOn.store(!goOn);

    // Step 17: resume, free the call stacks.
    step(17);
    held.release();
    in.Stack.clear();
    step(18);
}

void handleSlotGuarded(int index) {
    FaultSlot& s = g_slots[index];
    s.State.store(slHandling);
    try {
        handleFault(index);
    } catch (...) {
        // A failure of the handling itself still leaves the minimal report.
        ReportInternalError(std::to_string(g_step.load()));
        if (!s.ReportOnDisk.load()) {
            writeMinimalReport(s, g_step.load(), 0);
            s.ReportOnDisk.store(true);
        }
        if (goesOn(s)) s.GoOn.store(true);
    }
    // A frozen main thread goes on at the latest now.
    if (s.HeldMain) {
        s.HeldMain->CaptureState.store(0);
        s.HeldMain = nullptr;
    }
    g_currentSlot.store(-1);
}

// True while a fault is being reported (or about to be).
bool handlingBusy() {
    for (const FaultSlot& s : g_slots) {
        const int state = s.State.load();
        if (state == slReady || state == slHandling || state == slFilling) return true;
    }
    return false;
}

std::atomic<bool> g_ending{false};

[[noreturn]] void endProcessAfterReports() {
    // A sending still running finishes first; its time-outs bound it.
    WaitForSendings();
    // The handling thread and a sending thread may both come here: one ends the process.
    if (g_ending.exchange(true))
        for (;;) sleepMilliseconds(1000);
    // A restart only for the windowed program: a batch run, a tool or a test never restarts.
    const bool restart = RestartAfterReport(g_terminationRequested.load(), g_requestedAction.load(),
                                            batchMode() || !InstalledDialogFrontEnd());
    RestartOrTerminate(restart);
}

void handlingThreadMain(std::atomic<bool>* ready) {
    // Only the fatal signals reach this thread; the capture signal and the rest go elsewhere.
    sigset_t set;
    sigfillset(&set);
    for (int sig : kFatalSignals) sigdelset(&set, sig);
    pthread_sigmask(SIG_SETMASK, &set, nullptr);
    static TFaultThread self;
    ensureAltStack(self);
    g_handlingTid.store(currentTid());
    ready->store(true);
    // Load the debug information now rather than at the first fault.
    try {
        KeepCallStackSession();
    } catch (...) {
    }
    g_prepared.store(true);
    for (;;) {
        while (sem_wait(&g_faultSem) != 0 && errno == EINTR) {
        }
        bool fatal = false;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < kFaultSlots; ++i) {
                if (g_slots[i].State.load() != slReady) continue;
                handleSlotGuarded(i);
                if (g_slots[i].Skipped.load() && !goesOn(g_slots[i])) {
                    // Switched off: the faulting thread takes its fault's default course.
                    continue;
                }
                if (goesOn(g_slots[i])) {
                    // A caught error that asks for the end keeps its caller held until the process
                    // ends, so the program does not go on past the error that ended it.
                    if (g_terminationRequested.load()) {
                        fatal = true;
                    } else {
                        g_slots[i].State.store(slDone);
                        // Its caller gave up waiting: nobody takes the answer, the slot is free.
                        int expected = slDone;
                        if (g_slots[i].Abandoned.load()) g_slots[i].State.compare_exchange_strong(expected, slFree);
                    }
                } else {
                    fatal = true;
                }
            }
            if (!fatal) break;
            if (round == 0) {
                // Faults that arrived meanwhile are reported too; later ones write their
                // minimal report themselves.
                g_closing.store(true);
                const long long until = monotonicMilliseconds() + 100;
                for (int i = 0; i < kFaultSlots; ++i)
                    while (g_slots[i].State.load() == slFilling && monotonicMilliseconds() < until) sleepMilliseconds(1);
            }
        }
        if (fatal) endProcessAfterReports();
    }
}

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

void initBody(int argc, char** argv, std::string_view optionsBlock) {
    // 1: internal faults go to the internal error reporter, which mails to the reports' recipients.
    InternalErrorHandler = [](const std::string& section) { ReportInternalError(section); };
    InternalErrorRecipients = [] { return g_state ? g_state->ModuleOptions.MailRecipients() : std::string(); };
    // 4 and 8: state, lists and options; they live until the process ends.
    g_state = new ReporterState;
    ReporterState& st = *g_state;
    char cwd[4096];
    st.StartDirectory = getcwd(cwd, sizeof cwd) ? cwd : "";
    st.StartTime = platform::LocalNowDateTime();
    for (int i = 1; i < argc; ++i) st.Parameters.push_back(argv[i] ? argv[i] : "");
    if (!optionsBlock.empty()) {
        OptionsStreamVersion = kOptionsFormatVersion;
        st.ModuleOptions.LoadFromStream(optionsBlock);
    }
    st.WorkingOptions.Assign(&st.ModuleOptions);
    // The upload library is made ready now: never at fault time.
    InitUploadLibrary();
    st.ModulesList.RefreshModules();
    CacheClear();
    // 9: the thread list with the main thread.
    g_threads = new std::vector<TFaultThread*>;
    g_threads->reserve(64);
    registerCurrentThread(currentTid() == getpid());
    // 10.
    ClearStepError();
    // The minimal report's buffers.
    st.LogFileName = LogFileName(st.ModuleOptions, std::string());
    ResolveAccessiblePath(st.LogFileName, true, false);
    copyLabel(g_logPath, sizeof g_logPath, st.LogFileName);
    copyLabel(g_labelException, sizeof g_labelException, st.ModuleOptions.GetText(28));
    copyLabel(g_labelAddress, sizeof g_labelAddress, st.ModuleOptions.GetText(30));
    copyLabel(g_labelType, sizeof g_labelType, st.ModuleOptions.GetText(32));
    copyLabel(g_labelMessage, sizeof g_labelMessage, st.ModuleOptions.GetText(33));
    copyLabel(g_labelStack, sizeof g_labelStack, st.ModuleOptions.GetText(7));
    // The handling thread, made before any fault can need it.
    sem_init(&g_faultSem, 0, 0);
    std::atomic<bool> ready{false};
    std::thread(handlingThreadMain, &ready).detach();
    while (!ready.load()) sleepMilliseconds(1);
    // 11: the hooks.
    HookThreadCreation(enterThread, leaveThread);
    g_captureSignal = SIGRTMIN + 3;
    installSignalHandlers();
    g_previousTerminate = std::set_terminate(terminateHandler);
    g_active.store(true);
    // The freeze watch, when the options ask for it.
    StartFreezeDetection();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------------------------

void ExceptionLogInit(int argc, char** argv, std::string_view optionsBlock) {
    if (g_initCount++ > 0) return;
    try {
        RunSection([&] { initBody(argc, argv, optionsBlock); }, "ExceptionLog.Init");
    } catch (...) {
        // Reported by the section runner; the program goes on without the crash reporter.
    }
    std::atexit(ExceptionLogDone);
}

void ExceptionLogDone() {
    if (g_initCount <= 0 || --g_initCount > 0) return;
    if (!g_active.load()) return;
    try {
        RunSection(
            [] {
                StopFreezeDetection();
                // A handling in progress completes first (it ends the process itself).
                const long long until = monotonicMilliseconds() + WatchdogMilliseconds;
                // The handling thread is left waiting for faults, touching nothing: a program that
                // ends right after its start must not tear down what it still reads while it
                // prepares (the program's debug information).
                while (!g_prepared.load() && monotonicMilliseconds() < until) sleepMilliseconds(1);
                while (handlingBusy() && monotonicMilliseconds() < until) sleepMilliseconds(5);
                // A report still being sent on its own thread goes out first.
                WaitForSendings();
                g_active.store(false);
                UnhookThreadCreation();
                for (int sig : kFatalSignals) sigaction(sig, &g_previousActions[sig], nullptr);
                std::set_terminate(g_previousTerminate);
            },
            "ExceptionLog.Done");
    } catch (...) {
    }
}

bool IsReporterActive() { return g_active.load(); }

bool WaitUntilReporterPrepared(int milliseconds) {
    const long long until = monotonicMilliseconds() + milliseconds;
    while (!g_prepared.load()) {
        if (monotonicMilliseconds() >= until) return false;
        sleepMilliseconds(1);
    }
    return true;
}

TFaultModuleOptions& CurrentFaultLogOptions() {
    if (!g_state)
        throw EFaultError(
            "\r\nCannot use 'CurrentFaultLogOptions' function without activate FaultLog.\r\n"
            "To activate FaultLog use the new IDE \"Project/FaultLog Options...\" menu.");
    return g_state->ModuleOptions;
}

std::string CurrentLogFileName() { return g_state ? g_state->LogFileName : std::string(); }

int TrackedThreadCount() {
    if (!g_threads || !lockThreadsForRead(ThreadListLockMilliseconds)) return 0;
    const int n = static_cast<int>(g_threads->size());
    pthread_rwlock_unlock(&g_threadsLock);
    return n;
}

void ForceTermination(uint8_t action) {
    if (!g_active.load()) return;
    g_requestedAction.store(action);
    g_terminationRequested.store(true);
    (g_currentSlot.load() >= 0 ? g_state->WorkingOptions : g_state->ModuleOptions).SetTerminateButtonAction(action);
}

TOutputChoice ChooseOutput(uint8_t outputMode, bool guiProgram, bool webProgram) {
    if (outputMode == 2 || (outputMode == 0 && webProgram)) return ocWebPage;
    if (outputMode <= 1 && !guiProgram) return ocConsole;
    return ocDialog;
}

bool RestartAfterReport(bool terminationRequested, uint8_t terminateAction, bool batch) {
    return terminationRequested && terminateAction == taRestart && !batch;
}

bool TerminationRequested() { return g_terminationRequested.load(); }

void TerminateIfRequested() {
    if (!g_active.load() || !g_terminationRequested.load()) return;
    // A report being handled is completed first (its handling then ends the process itself).
    while (handlingBusy()) sleepMilliseconds(5);
    endProcessAfterReports();
}

int CurrentHandlingStep() { return g_step.load(); }

void RememberErrorTime(const TFaultModuleOptions& o, double now) {
    if (!g_state || !(o.BehaviourFlags() & bhAutoCrash)) return;
    std::lock_guard<std::mutex> guard(g_state->ErrorTimesLock);
    auto& times = g_state->ErrorTimes;
    times.push_back(now);
    while (static_cast<int>(times.size()) > std::max(1, o.CrashErrorCount())) times.pop_front();
}

void CheckAutoCrash(const TFaultModuleOptions& o) {
    if (!g_state || !(o.BehaviourFlags() & bhAutoCrash)) return;
    bool fire = false;
    {
        std::lock_guard<std::mutex> guard(g_state->ErrorTimesLock);
        const auto& times = g_state->ErrorTimes;
        fire = !times.empty() && static_cast<int>(times.size()) == o.CrashErrorCount() &&
               times.back() - times.front() <= o.CrashMinutes() / 1440.0;
    }
    if (fire) ForceTermination(o.CrashAction());
}

namespace {

// Hands a filled slot to the handling and waits for its answer (go on).
bool waitForCaughtReport(FaultSlot& s) {
    s.State.store(slReady);
    sem_post(&g_faultSem);
    // The GUI thread, waiting for its own report, runs the report's windows itself.
    const auto inProcess = std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd());
    const bool guiThread = inProcess && inProcess->GuiThreadId() == static_cast<int>(currentTid());
    // The caller is never held without bound: after the watchdog's time, unless a window of its
    // report is up, it goes on as if nothing had been reported, and the handling frees the slot.
    const long long until = s.Started + WatchdogMilliseconds;
    while (s.State.load() != slDone) {
        if (guiThread && inProcess->RunPendingCall()) continue;
        if (monotonicMilliseconds() >= until && !s.WindowUp.load()) {
            s.Abandoned.store(true);
            int expected = slDone;
            s.State.compare_exchange_strong(expected, slFree);
            return true;
        }
        sleepMilliseconds(2);
    }
    const bool goOn = s.GoOn.load();
    s.State.store(slFree);
    return goOn;
}

}  // namespace

bool HandleCaughtException(const std::string& className, const std::string& message, uintptr_t address,
                           uint8_t outputMode) {
    if (!g_active.load() || currentTid() == g_handlingTid.load()) return true;
    if (!IsReportableException(nullptr) && className.empty()) return true;
    const int index = claimSlot();
    if (index < 0) return true;
    FaultSlot& s = g_slots[index];
    s.Started = monotonicMilliseconds();
    s.Kind = skCaught;
    s.OutputMode = outputMode;
    s.Signal = 0;
    s.ThreadId = currentTid();
    s.Address = address;
    s.ThrowReturn = LastThrowReturnAddress();
    s.ReportOnDisk.store(false);
    copyLabel(s.TypeName, sizeof s.TypeName, className.empty() ? "Unknown exception type." : className);
    copyLabel(s.Message, sizeof s.Message, message);
    // Called inside the catch block of this exception, its class is at hand.
    const std::type_info* current = CurrentExceptionClass();
    s.Class = current && ClassNameOf(current) == className ? current : nullptr;
    s.HasContext = getcontext(&s.Context) == 0;
    return waitForCaughtReport(s);
}

bool ReportFrozenMainThread(const std::string& freezeText) {
    if (!g_active.load() || !g_threads || !lockThreadsForRead(ThreadListLockMilliseconds)) return false;
    TFaultThread* main = nullptr;
    for (TFaultThread* e : *g_threads)
        if (e->Main) main = e;
    // The main thread stops where it stands: its capture handler saves its place and waits.
    bool captured = false;
    if (main && main->ThreadId != currentTid()) {
        main->CaptureState.store(1);
        sigval value{};
        value.sival_ptr = main;
        if (pthread_sigqueue(main->Handle, g_captureSignal, value) == 0) {
            const long long until = monotonicMilliseconds() + ThreadCaptureMilliseconds;
            while (main->CaptureState.load() == 1 && monotonicMilliseconds() < until) sleepMilliseconds(1);
        }
        int expected = 1;
        captured = !main->CaptureState.compare_exchange_strong(expected, 0) && main->CaptureState.load() == 2;
    }
    // The main thread's entry lives as long as the process: it is never taken off the list.
    pthread_rwlock_unlock(&g_threadsLock);
    if (!captured) return false;
    const auto rip = static_cast<uintptr_t>(main->Captured.uc_mcontext.gregs[REG_RIP]);
    const auto rsp = static_cast<uintptr_t>(main->Captured.uc_mcontext.gregs[REG_RSP]);
    const int index = rip && rsp ? claimSlot() : -1;
    if (index < 0) {
        main->CaptureState.store(0);
        return false;
    }
    FaultSlot& s = g_slots[index];
    s.Started = monotonicMilliseconds();
    s.Kind = skFreeze;
    s.OutputMode = 0;
    s.Signal = 0;
    s.ThreadId = main->ThreadId;
    s.Address = rip;
    s.ThrowReturn = 0;
    s.ExcludeTid = currentTid();
    s.HeldMain = main;
    s.ReportOnDisk.store(false);
    copyLabel(s.TypeName, sizeof s.TypeName, "EFrozenApplication");
    s.Class = &typeid(EFrozenApplication);
    copyLabel(s.Message, sizeof s.Message, freezeText);
    std::memcpy(&s.Context, &main->Captured, sizeof(ucontext_t));
    s.HasContext = true;
    waitForCaughtReport(s);
    return true;
}

}  // namespace crash_reporter
