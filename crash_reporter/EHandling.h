#pragma once
// Start-up and shut-down of the crash reporter, the interception of faults and the central
// handling.
//
// The program calls ExceptionLogInit first thing in main, before any window code; shut-down is
// registered with atexit. Nothing else in the program calls the crash reporter.
//
// Interception: the fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (each thread has an
// alternate signal stack, so a stack overflow is reported too), std::set_terminate for a C++
// exception that nothing catches (on any thread: std::thread and raw pthread_create alike), the
// throw hook of EHook that notes where each exception was thrown, and EHook's thread-creation hook,
// through which every new thread enters the list of threads (under a reader/writer lock) and gets
// its alternate signal stack.
//
// Handling: a handling thread made at start-up does all the work. A faulting thread only fills a
// slot reserved at start-up, wakes the handling thread (sem_post) and waits with nanosleep; the
// signal handler calls async-signal-safe functions only. The handling walks the call stacks of
// the faulting thread and of every other thread (each stopped for the moment by a signal whose
// handler saves its context and waits), builds the report, writes it to standard error and the
// log file and ends the process with exit status 1 (restarting it when that was chosen, never in
// a batch run). A fault inside the handling, or a handling that does not put the report on disk
// within WatchdogMilliseconds (counted from the end of the preparation at start-up when the fault
// came before it), still leaves the minimal report (type, address, message, step) in the log file and
// on standard error, written from buffers reserved at start-up.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ECore.h"
#include "EScreenshot.h"

namespace crash_reporter {

// ---------------------------------------------------------------------------------------------
// Time-outs (tests shorten them before start-up)
// ---------------------------------------------------------------------------------------------

// From the fault (or from the end of the preparation, for a fault that came before it) until the
// report must be on disk; then the faulting thread writes the minimal report itself and ends the
// process.
extern int WatchdogMilliseconds;
// The longest wait of a fault for the preparation at start-up (the program's debug information read
// by the handling thread), which a loaded machine slows down; then the watchdog ends it as above.
extern int PreparationMilliseconds;
// A pause at the end of that preparation (0): how a test stands in for a machine that prepares slowly.
extern int PreparationPauseMilliseconds;
// The longest wait for another thread to stop for its call stack.
extern int ThreadCaptureMilliseconds;
// The longest wait for the thread list's lock.
extern int ThreadListLockMilliseconds;

// ---------------------------------------------------------------------------------------------
// Hooks the program installs (all optional; called on the handling thread)
// ---------------------------------------------------------------------------------------------

// The active window and control at the time of the fault. The program must answer from values
// it keeps up to date (the handling thread may not touch windows). A password control's text is
// masked by the crash reporter.
struct TActiveControls {
    std::string FormClass, FormText, ControlClass, ControlText;
    bool ControlIsPassword = false;
    std::string DisplayMode;   // "1920 x 1080, 24 bit"
    // On the screen: the focused control (framed in the screenshot) and the active window.
    TScreenRect FocusRect, WindowRect;
};
extern std::function<TActiveControls()> ActiveControlsHandler;
// True while the program runs in batch mode: no dialog, never a restart.
extern std::function<bool()> BatchModeHandler;
// In batch mode: writes the result file with a negative code and the crash message. Called at
// the start of the handling, before anything else can fail.
extern std::function<void(const std::string& message)> BatchResultWriter;

// ---------------------------------------------------------------------------------------------
// Start-up, state and shut-down
// ---------------------------------------------------------------------------------------------

// Starts the crash reporter (only the first call acts). optionsBlock: the options block compiled
// into the program, in the options stream format; it overrides the built-in defaults.
void ExceptionLogInit(int argc, char** argv, std::string_view optionsBlock = {});
// Takes the crash reporter down (registered with atexit by ExceptionLogInit): waits for a
// handling in progress, then puts the previous signal actions and terminate handler back. Lists
// and options stay alive until the process ends, so late hooks never reach freed memory.
void ExceptionLogDone();

bool IsReporterActive();
// Waits until the handling thread has loaded the debug information it keeps (it does so right
// after start-up); false when that took longer than the given time.
bool WaitUntilReporterPrepared(int milliseconds);
// The options of the program. Throws EFaultError when the crash reporter was not started.
TFaultModuleOptions& CurrentFaultLogOptions();
// The path of the log file the handling writes (decided at start-up).
std::string CurrentLogFileName();
// The number of threads in the thread list (the main thread included).
int TrackedThreadCount();

// Requests the end of the program after the current handling: action taTerminate or taRestart.
void ForceTermination(uint8_t action);
// True once the end of the program was requested (by the user or the automatic crash).
bool TerminationRequested();
// After a report the program goes on from: when the end was requested, waits for the sendings
// and ends the process (restarting it when asked, never in a batch run). Otherwise returns.
void TerminateIfRequested();

// The outcome of a fault after its report: restart only when the end was requested with
// taRestart and the program does not run in batch mode.
bool RestartAfterReport(bool terminationRequested, uint8_t terminateAction, bool batchMode);

// Hands an exception that the caller has caught to the handling (the exported ExceptionManager):
// the report is made on the handling thread while the caller waits. Returns go on: true when the
// caller should go on with its own handling (the crash reporter is inactive, or the exception
// was not reported), false when it was reported.
// outputMode: where the report goes (0 by the kind of program, 1 the program's own windows, 2 a
// web page; see ChooseOutput).
bool HandleCaughtException(const std::string& className, const std::string& message, uintptr_t address,
                           uint8_t outputMode = 0);

// A freeze: stops the main thread where it stands and reports an EFrozenApplication with the
// text at that place, as the main thread's error; the calling watcher waits as a caller of
// HandleCaughtException does, and the program goes on. False when nothing was reported (the
// main thread could not be stopped or its place is unknown).
bool ReportFrozenMainThread(const std::string& freezeText);

// Where a report shown to the user goes: the web error page for output mode 2, or mode 0 in a web
// program; the console text (standard error) for mode 0 or 1 in a console program; otherwise the
// dialog.
enum TOutputChoice : uint8_t { ocWebPage, ocConsole, ocDialog };
TOutputChoice ChooseOutput(uint8_t outputMode, bool guiProgram, bool webProgram);

// The progress step of the handling (the steps in their order: 1, 101, 102, 103, 104, 2, 201,
// 3, 4, 5, 6, 7, 702, 703, 704, 705, 706, 8, 9, ... 18).
int CurrentHandlingStep();

// Automatic termination after repeated errors (with bhAutoCrash): the handling remembers the time
// of each error (the last CrashErrorCount are kept); when CrashErrorCount errors happened within
// CrashMinutes, CheckAutoCrash requests the end with CrashAction.
void RememberErrorTime(const TFaultModuleOptions& options, double now);
void CheckAutoCrash(const TFaultModuleOptions& options);

}  // namespace crash_reporter
