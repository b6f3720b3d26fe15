// The handling thread and the central handling: the steps from the fault to its report (the
// progress steps 1, 101 ... 104, 2, 201, 3 ... 7, 702 ... 706, 8 ... 18), and the end of the
// process after a fatal fault.

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ECallStack.h"
#include "EEvents.h"
#include "EHandling_Internal.h"
#include "EHook.h"
#include "ELang.h"
#include "ELogManager.h"
#include "EReport.h"
#include "EScreenshot.h"
#include "ESending.h"
#include "EWebOutput.h"
#include "EWebTools.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "dialog_front_end.h"
#include "report_layout.h"

namespace crash_reporter::handling {

namespace {

void step(int number) { g_step.store(number); }

bool batchMode() {
    try {
        return BatchModeHandler && BatchModeHandler();
    } catch (...) {
        return false;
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

// The bytes of another thread's stack as they are, read while that thread may still run: neither a
// memory checker's marks on its frames nor a thread checker's view of them apply to a dump.
__attribute__((no_sanitize("address", "thread"))) std::string rawBytes(uintptr_t address, std::size_t length) {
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

// The handling of one fault, a member function for each group of steps. What it holds lives as
// long as the handling: the threads held for their call stacks and the call stacks themselves
// (both let go at step 17), and the helper process of the report's windows (ended when the
// handling is done).
class FaultHandling {
public:
    explicit FaultHandling(FaultSlot& slot) : s(slot), st(*g_state), o(st.WorkingOptions) {}
    void Run();

private:
    // Steps 8 to 16 show the report through the front end of its windows, which lives until the
    // report is saved and sent.
    struct Presentation {
        TErrorDialogAnswer answer;
        std::shared_ptr<TDialogFrontEnd> frontEnd;
        TConsoleFrontEnd console;
        // The entry stored in the log before a window opens (step 12).
        std::string preliminary;
        bool preliminaryStored = false;
        TDialogFrontEnd& windows() { return frontEnd ? *frontEnd : static_cast<TDialogFrontEnd&>(console); }
    };

    // The groups of steps in their order.
    bool startHandling();                                // 1
    void findModuleAndOptions();                         // 101 ... 104
    bool filtered();                                     // 2, 201
    void captureCallStacks();                            // 3, 4
    void letThreadsGoOn();                               // 5
    void refreshModules();                               // 6
    void buildReport();                                  // 7, 702 ... 706
    void prepareWindows(Presentation& p);                // 8 ... 11
    void showReport(Presentation& p);                    // 12 ... 14
    void askForReproduceSteps(Presentation& p);          // 14
    void resetLogOnNewVersion(const Presentation& p);    // 15
    void saveReport(Presentation& p);                    // 16
    void sendReport(Presentation& p);                    // 16
    void finishHandling();                               // 17, 18
    // The windows in the helper process, started on their first use.
    std::shared_ptr<TDialogFrontEnd> helper();
    std::function<std::shared_ptr<TDialogFrontEnd>()> helperStarter() {
        return [this] { return helper(); };
    }

    FaultSlot& s;
    ReporterState& st;
    TFaultModuleOptions& o;
    double now = 0;
    bool batch = false;
    TFaultModuleInfo module;
    bool moduleKnown = false;
    // The report's data for the helper process is filled in as the handling goes on.
    TDialogReport dialog;
    std::shared_ptr<THelperFrontEnd> helperFrontEnd;
    TReportInput in;
    HeldThreads held;
    bool guiHeld = false;
    TActiveControls controls;
    std::string message;
    TReportText report;
    TFaultExceptionRecord record;
    bool duplicate = false;
    bool goOn = true;
};

void FaultHandling::Run() {
    if (!startHandling()) return;
    findModuleAndOptions();
    if (filtered()) return;
    captureCallStacks();
    letThreadsGoOn();
    refreshModules();
    buildReport();

    // Step 8: the report proper.
    step(8);
    if (goOn) {
        Presentation p;
        prepareWindows(p);
        showReport(p);
        askForReproduceSteps(p);
        resetLogOnNewVersion(p);
        saveReport(p);
        sendReport(p);
        SetCurrentDialogFrontEnd(nullptr);
    }
    s.ReportOnDisk.store(true);
    s.GoOn.store(!goOn);
    finishHandling();
}

std::shared_ptr<TDialogFrontEnd> FaultHandling::helper() {
    if (!helperFrontEnd) helperFrontEnd = std::make_shared<THelperFrontEnd>(o, dialog);
    return helperFrontEnd;
}

// Step 1: the handling time; a batch run's result file first, so no stale result survives.
// False when the crash reporter is switched off (Enabled): nothing is reported.
bool FaultHandling::startHandling() {
    step(1);
    now = platform::LocalNowDateTime();
    SetLastHandledExceptionClass(s.TypeName);
    batch = batchMode();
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
        return false;
    }
    return true;
}

// Steps 101 to 104: the faulting module and the options in force.
void FaultHandling::findModuleAndOptions() {
    step(101);
    moduleKnown = st.ModulesList.FindModuleInfoByAddress(s.Address, module);
    step(102);
    step(103);
    o.Assign(&st.ModuleOptions);
    step(104);
}

// Step 2: the exception filter: the class or one of its ancestors. A filtered exception is not
// reported (true); its caller goes on.
bool FaultHandling::filtered() {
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
    if (!filtered) return false;
    if (!filterMessage.empty()) {
        dialog.ExceptionMessage = s.Message;
        const auto frontEnd = chooseFrontEnd(s, batch, false, helperStarter());
        TConsoleFrontEnd console;
        TDialogFrontEnd& f = frontEnd ? *frontEnd : static_cast<TDialogFrontEnd&>(console);
        s.WindowUp.store(true);
        if (!f.MessageBox(o.GetText(txInformationCaption), filterMessage, mkInformation) && frontEnd)
            console.MessageBox(o.GetText(txInformationCaption), filterMessage, mkInformation);
        s.WindowUp.store(false);
    }
    s.GoOn.store(true);
    s.ReportOnDisk.store(true);
    return true;
}

// Steps 3 and 4: the call stacks, the faulting thread first.
void FaultHandling::captureCallStacks() {
    step(3);
    step(4);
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
}

// Step 5: threads the options pause stay held until the end; the others go on now.
void FaultHandling::letThreadsGoOn() {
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
    if (auto inProcess = std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd()))
        guiHeld = held.holds(inProcess->GuiThreadId());
}

// Step 6.
void FaultHandling::refreshModules() {
    step(6);
    s.GoOn.store(true);
    if (o.LogFlags() & lgModulesSection) st.ModulesList.RefreshModules();
}

// Steps 7 and 702 to 706: the report, its duplicate check and the exception notification, which
// decides whether the report goes on (goOn).
void FaultHandling::buildReport() {
    step(7);
    step(702);
    auto& v = in.Values;
    v[0] = MailDateText(st.StartTime);
    {
        const auto modules = st.ModulesList.Snapshot();
        for (const TFaultModuleInfo& m : modules)
            if (m.Kind == 1) {
                v[1] = m.Description.empty() ? platform::ShownNativeName(m.FileName.LastPart()) : m.Description;
                v[2] = m.Version;
                // The program's build time: its file was written by the link.
                v[4] = m.LastWriteTime > 0 ? MailDateText(m.LastWriteTime) : std::string();
            }
        if (o.LogFlags() & lgModulesSection) in.Modules = modules;
    }
    v[3] = parametersText();
    v[5] = MailDateText(now);
    v[6] = s.Address ? layout::FormatAddress(s.Address) : std::string();
    v[7] = moduleKnown ? platform::ShownNativeName(module.FileName.LastPart()) : std::string();
    v[8] = s.TypeName;
    message = NormalizeMessage(SystemToAnsi(fullMessage(s, v[7])));
    v[9] = message;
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
    report = BuildReportText(o, in);
    step(703);
    step(704);
    record = TFaultExceptionRecord{s.TypeName, message, s.Address, s.ThreadId};
    duplicate = CheckDuplicate(st.LogFileName, o.LogFlags(), report.Module, report.Address, report.Type,
                               report.Message);
    step(705);
    ClearStepError();
    step(706);
    goOn = true;
    NotifyException(record, goOn);
}

// Steps 8 to 11: the custom data, the count of this run's errors, the dialog's data and the front
// end of the windows; then the screenshot, before any window of the reporter opens.
void FaultHandling::prepareWindows(Presentation& p) {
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
    p.answer = InitialDialogAnswer(o, dialog);
    p.frontEnd = chooseFrontEnd(s, batch, guiHeld, helperStarter());
    SetCurrentDialogFrontEnd(p.frontEnd);
    // The screenshot, before any window of the reporter opens.
    ReleaseScreenCapture();
    if (p.frontEnd && DialogAvailability(o, duplicate).Screenshot) {
        TScreenShotRequest shot;
        shot.ActiveWindowOnly = o.SendFlags() & sfActiveWindowShot;
        shot.WindowRect = controls.WindowRect;
        shot.FocusRect = controls.FocusRect;
        TScreenPicture picture;
        if (p.frontEnd->CaptureScreen(shot, picture)) SetCapturedScreen(std::move(picture));
    }
}

// Steps 12 to 14: the report shown: on the web error page, on standard error or in the dialog.
void FaultHandling::showReport(Presentation& p) {
    TConsoleFrontEnd& console = p.console;
    TDialogFrontEnd& windows = p.windows();
    const TOutputChoice output = ChooseOutput(s.OutputMode, IsGuiApplication(), IsWebApplication());
    if (o.DialogFlags() & dfShowDialog) {
        step(12);
        ClearStepError();
        bool show = true;
        NotifyAction(record, faBeforeShow, show);
        if (show && output == ocDialog && windows.ShowsWindows()) {
            windows.RaiseMainWindow();
            // The report is on disk before any window opens.
            if (o.WriteLogFile() && !duplicate) p.preliminaryStored = storePreliminaryReport(report.ReportText, p.preliminary);
            if (p.preliminaryStored) s.ReportOnDisk.store(true);
        }
        if (show) {
            step(13);
            if (output == ocWebPage) {
                // Any web client can trigger the page: it carries the message line only. The
                // report text goes to standard error (the web server's error log), the whole
                // report to the log file.
                console.ErrorDialog(o, dialog, p.answer);
                if (!ShowWebErrorPage(o, report.ConsolePrefix, message))
                    ReportSectionError(eeShowError, "Web");
            } else if (output == ocConsole) {
                console.ErrorDialog(o, dialog, p.answer);
            } else {
                s.WindowUp.store(true);
                if (!ShowErrorDialog(windows, o, dialog, record, p.answer) && p.frontEnd)
                    console.ErrorDialog(o, dialog, p.answer);
                s.WindowUp.store(false);
            }
            if (p.answer.TerminationRequested) ForceTermination(o.TerminateButtonAction());
        }
        step(14);
        bool after = true;
        NotifyAction(record, faAfterShow, after);
    } else if (IsWebApplication()) {
        // Without the dialog a web program still answers its request.
        ShowWebErrorPage(o, report.ConsolePrefix, st.LastExceptionMessage);
    }
}

// The user's description, in a windowed program only.
void FaultHandling::askForReproduceSteps(Presentation& p) {
    if ((o.LogFlags() & lgAskReproduceSteps) && !duplicate && (p.answer.SendChecked || o.WriteLogFile()) &&
        std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd()) && p.frontEnd) {
        std::string typed;
        s.WindowUp.store(true);
        if (p.windows().RequestDialog(o, typed)) insertReportSection(report, o.GetText(81), RequestSectionText(typed));
        s.WindowUp.store(false);
    }
}

// Step 15: a new version of the program starts a new log.
void FaultHandling::resetLogOnNewVersion(const Presentation& p) {
    step(15);
    if (o.LogFlags() & lgResetOnNewVersion) {
        try {
            TLogFile& log = OpenLogFile(st.LogFileName);
            // The entry stored at step 12 is this run's own: the one before it decides.
            const int last = log.ReportCount() - 1 - (p.preliminaryStored ? 1 : 0);
            if (last >= 0 && log.FieldValue("1.3", last) != in.Values[2]) {
                log.Reports.erase(log.Reports.begin(), log.Reports.begin() + last + 1);
                log.WriteBack();
            }
            CloseLogFile();
        } catch (...) {
            CloseLogFile();
            ReportSectionError(eeLogError, "Log");
        }
    }
}

// Step 16: the report into the log, and the copy the user asked for.
void FaultHandling::saveReport(Presentation& p) {
    step(16);
    if (o.WriteLogFile()) saveToLog(o, record, report.ReportText, duplicate, p.preliminaryStored ? &p.preliminary : nullptr);
    s.ReportOnDisk.store(true);
    if (p.answer.CopyChecked) {
        // A copy must outlive a process that ends now: the helper process hands it to the
        // desktop's clipboard manager when it ends.
        const bool ending = !goesOn(s) || g_terminationRequested.load();
        if (ending && !std::dynamic_pointer_cast<THelperFrontEnd>(p.frontEnd)) helper()->CopyToClipboard(report.ReportText);
        else p.windows().CopyToClipboard(report.ReportText);
    }
}

// The sending, with the report on disk: the watchdog no longer counts, and a fatal end waits for
// it. Then the automatic termination after repeated errors.
void FaultHandling::sendReport(Presentation& p) {
    bool sentInThread = false;
    if (p.answer.SendChecked && !duplicate) {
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
            if (p.answer.ScreenshotChecked && ScreenCaptured())
                request.ScreenshotTaken = WriteScreenshotPng(request.Folder + "/Screenshot.png");
            request.FrontEnd = p.frontEnd;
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
}

// Step 17: resume, free the call stacks.
void FaultHandling::finishHandling() {
    step(17);
    held.release();
    in.Stack.clear();
    step(18);
}

void handleFault(int index) {
    FaultSlot& s = g_slots[index];
    g_currentSlot.store(index);
    FaultHandling(s).Run();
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

std::atomic<bool> g_ending{false};

}  // namespace

bool handlingBusy() {
    for (const FaultSlot& s : g_slots) {
        const int state = s.State.load();
        if (state == slReady || state == slHandling || state == slFilling) return true;
    }
    return false;
}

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
    if (PreparationPauseMilliseconds > 0) sleepMilliseconds(PreparationPauseMilliseconds);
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

}  // namespace crash_reporter::handling
