#include "EHandling.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unistd.h>

#include "ECallStack.h"
#include "EFreeze.h"
#include "EHandling_Internal.h"
#include "EHook.h"
#include "ELogManager.h"
#include "ESending.h"
#include "EWebTools.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "file_names.h"
#include "dialog_front_end.h"

namespace crash_reporter {

int WatchdogMilliseconds = 10000;
int PreparationMilliseconds = 60000;
int PreparationPauseMilliseconds = 0;
int ThreadCaptureMilliseconds = 500;
int ThreadListLockMilliseconds = 500;

std::function<TActiveControls()> ActiveControlsHandler;
std::function<bool()> BatchModeHandler;
std::function<void(const std::string&)> BatchResultWriter;

namespace handling {

// ---------------------------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------------------------

std::atomic<bool> g_active{false};
// The signal handlers rely on these being free of locks.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
std::atomic<pid_t> g_handlingTid{0};
std::atomic<int> g_currentSlot{-1};
std::atomic<int> g_step{0};
std::atomic<bool> g_closing{false};
std::atomic<bool> g_prepared{false};
std::atomic<bool> g_terminationRequested{false};
std::atomic<uint8_t> g_requestedAction{taTerminate};
std::atomic<int> g_errorsThisRun{0};
sem_t g_faultSem;
ReporterState* g_state = nullptr;

}  // namespace handling

using namespace handling;

namespace {

int g_initCount = 0;
std::terminate_handler g_previousTerminate = nullptr;

// ---------------------------------------------------------------------------------------------
// Uncaught C++ exceptions (the terminate handler; signals: EHandling_Signals.cpp)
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
    handOverFatalFault(s, index < 0);
    // Switched off: the end it would have without the crash reporter.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------

void initBody(int argc, char** argv, std::string_view optionsBlock) {
    // 1: internal faults go to the internal error reporter, which mails to the reports' recipients.
    InternalErrorHandler = [](const std::string& section) { ReportInternalError(section); };
    InternalErrorRecipients = [] { return g_state ? g_state->ModuleOptions.MailRecipients() : std::string(); };
    // 4 and 8: state, lists and options; they live until the process ends.
    g_state = new ReporterState;
    ReporterState& st = *g_state;
    // The report shows it in the program's text.
    st.StartDirectory = platform::ShownNativeName(platform::CurrentFolder());
    st.StartTime = platform::LocalNowDateTime();
    // The report's parameters, in the program's text.
    for (int i = 1; i < argc; ++i) st.Parameters.push_back(platform::ShownNativeName(platform::SystemName::Given(argv[i])));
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
    setMinimalReportTexts(st.LogFileName, st.ModuleOptions);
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
                restoreSignalHandlers();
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
