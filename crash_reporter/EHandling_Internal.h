#pragma once
// What the parts of the handling share (EHandling.cpp: start-up, shut-down and the entry points;
// EHandling_Signals.cpp: the fault slots, the minimal report and the signal handlers, all of it
// async-signal-safe; EHandling_Threads.cpp: the thread list; EHandling_Steps.cpp: the handling
// thread and the steps of the central handling). Nothing outside these files includes it.

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <sys/types.h>
#include <typeinfo>
#include <ucontext.h>
#include <vector>

#include "ECallStack.h"
#include "ECore.h"
#include "EFreeze.h"
#include "EHandling.h"

namespace crash_reporter::handling {

// ---------------------------------------------------------------------------------------------
// Async-signal-safe helpers: no allocation, no locks, no stdio (EHandling_Signals.cpp)
// ---------------------------------------------------------------------------------------------

pid_t currentTid();
long long monotonicMilliseconds();
// The system call itself: a library's wrapper of it may take a lock of its own (a sanitizer's
// runtime does), which the interrupted thread may be holding.
void sleepMilliseconds(long ms);

// A fixed buffer that text is appended to; what does not fit is dropped.
struct FixedText {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;
    void add(const char* s);
    void add(const char* s, std::size_t n);
    void hex(uint64_t v);
    void number(long long v);
    void repeat(char c, std::size_t n);
};

void writeAll(int fd, const char* data, std::size_t length);

// ---------------------------------------------------------------------------------------------
// Fault slots, reserved at start-up (EHandling_Signals.cpp)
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
    // A signal another process (or this one) sent, by kill, raise or sigqueue: no fault of an
    // instruction, and no address was accessed.
    bool Sent = false;
    pid_t SenderPid = 0;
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
extern FaultSlot g_slots[kFaultSlots];

// Takes a free slot for a fault being filled in; -1 when every slot is taken.
int claimSlot();
// A slot for a fatal fault that found every slot taken, kept for its minimal report (a third
// such fault ends the process after the watchdog's time).
FaultSlot* claimOverflowSlot();
// A fatal fault's filled slot goes to the handling, and its thread waits there (see
// EHandling_Signals.cpp); returns only when the crash reporter is switched off. overflow: the
// slot from claimOverflowSlot.
void handOverFatalFault(FaultSlot& s, bool overflow);

// The minimal report's log file and labels, set at start-up.
void copyLabel(char* target, std::size_t size, const std::string& text);
void setMinimalReportTexts(const std::string& logPath, const TFaultModuleOptions& options);
// Builds and writes the minimal report of a slot to the log file (appended, so nothing there is
// lost) and to standard error. Async-signal-safe. innerSignal: a fault inside the handling.
void writeMinimalReport(const FaultSlot& s, int step, int innerSignal);
// A fault inside the handling: the report of the fault being handled is kept in its minimal
// form, then the process ends as it would have for that fault.
[[noreturn]] void reportFromHandlingThread(int innerSignal);

// ---------------------------------------------------------------------------------------------
// Signal handlers (EHandling_Signals.cpp)
// ---------------------------------------------------------------------------------------------

inline constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
extern int g_captureSignal;

// The message of a signal; module: the name of the module that holds the address, or null.
void signalMessage(FixedText& t, const FaultSlot& s, const char* module);
void installSignalHandlers();
// The fatal signals' actions as they were before installSignalHandlers.
void restoreSignalHandlers();

// ---------------------------------------------------------------------------------------------
// Process-wide state (EHandling.cpp)
// ---------------------------------------------------------------------------------------------

extern std::atomic<bool> g_active;
extern std::atomic<pid_t> g_handlingTid;
extern std::atomic<int> g_currentSlot;
extern std::atomic<int> g_step;
extern std::atomic<bool> g_closing;
extern std::atomic<bool> g_prepared;
extern std::atomic<bool> g_terminationRequested;
// The action of the last request (ForceTermination): also a request made on a sending thread,
// outside any handling, ends the process as asked.
extern std::atomic<uint8_t> g_requestedAction;
extern std::atomic<int> g_errorsThisRun;
extern sem_t g_faultSem;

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
extern ReporterState* g_state;

// ---------------------------------------------------------------------------------------------
// Thread list (EHandling_Threads.cpp)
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

extern pthread_rwlock_t g_threadsLock;
extern std::vector<TFaultThread*>* g_threads;

// Gives the calling thread an alternate signal stack unless it has one already.
void ensureAltStack(TFaultThread& entry);
bool lockThreadsForRead(int milliseconds);
TFaultThread* registerCurrentThread(bool main);
// The thread-creation hook's ends: every thread made while the crash reporter is active is in the
// thread list while it runs.
void* enterThread();
void leaveThread(void* entry);

// The other threads, stopped for their call stacks while the thread list is read-locked.
struct HeldThreads {
    bool locked = false;
    std::vector<TFaultThread*> held;
    void release();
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
    bool holds(pid_t tid) const;
    ~HeldThreads() { release(); }
};

void holdOtherThreads(const TFaultModuleOptions& o, pid_t faulting, pid_t excluded, HeldThreads& h);

// ---------------------------------------------------------------------------------------------
// The handling thread (EHandling_Steps.cpp)
// ---------------------------------------------------------------------------------------------

void handlingThreadMain(std::atomic<bool>* ready);
// True while a fault is being reported (or about to be).
bool handlingBusy();
[[noreturn]] void endProcessAfterReports();

}  // namespace crash_reporter::handling
