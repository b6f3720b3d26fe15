#pragma once
// The one way by which the crash reporter's handling reaches a window: the error dialog, the
// request dialog, the send-progress dialog, a message box of the reporter, the clipboard and
// raising the program's main window.
//
// TDialogFrontEnd is what the handling (and the sending code) calls. Which implementation answers
// is decided per report:
//  - in process (TInProcessFrontEnd): the windows run on the program's GUI thread, either queued
//    to its event loop (the fault is on another thread) or run by the GUI thread itself while it
//    waits inside HandleCaughtException;
//  - the helper process krbsw-crash-dialog, when the GUI thread cannot run;
//  - none (TConsoleFrontEnd): no window; texts go to standard error and the dialog's boxes keep
//    their start values.
// The windows themselves (TDialogWindows) are Qt code in crash_reporter/ui; everything here is
// free of it: the routing, and the rules of the windows that need no screen (the bottom area, the
// tabs and pages, the short form's size, the window state in "FaultLog.ini", the Terminate button,
// the source-jump record).

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ECallStack.h"
#include "ECore.h"
#include "EReport.h"
#include "EScreenshot.h"

namespace crash_reporter {

// ---------------------------------------------------------------------------------------------
// What the windows show and answer
// ---------------------------------------------------------------------------------------------

// The report as the error dialog needs it besides the options.
struct TDialogReport {
    TReportText Report;
    TFaultStackList Stack;
    std::vector<TFaultModuleInfo> Modules;
    std::string CustomData;
    std::string ExceptionMessage;
    bool Duplicate = false;
    int ErrorsThisRun = 0;
    bool SendingConfigured = false;
};

struct TErrorDialogAnswer {
    bool Shown = false;
    bool SendChecked = false;
    bool ScreenshotChecked = false;
    bool CopyChecked = false;
    bool TerminationRequested = false;
};

// The check boxes as they start (and stay when no window shows).
TErrorDialogAnswer InitialDialogAnswer(const TFaultModuleOptions& options, const TDialogReport& report);

// Message box flags of the reporter.
enum TMessageKind : uint8_t { mkInformation, mkError };

// What the screenshot covers: with ActiveWindowOnly the active window, else the screen that holds
// it; the focused control is framed in red and the pointer drawn (screen coordinates).
struct TScreenShotRequest {
    bool ActiveWindowOnly = false;
    TScreenRect WindowRect, FocusRect;
};

// The time a window may take to come up before it counts as not shown.
extern int WindowUpMilliseconds;

// Called (on the calling thread of the front end) each time a modal window of the crash reporter
// has come up, in process or in the helper process; for measurements. Empty by default.
extern std::function<void()> DialogUpNotify;

// The message of a dialog that could not be shown.
inline constexpr const char* kCannotShowDialog = "Cannot show the DialogBox window.";

// ---------------------------------------------------------------------------------------------
// The windows (implemented by crash_reporter/ui), called on the thread that owns them
// ---------------------------------------------------------------------------------------------

class TDialogWindows {
public:
    virtual ~TDialogWindows() = default;
    // Each modal window calls up() once it is shown and returns when it is closed.
    virtual void ErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report,
                             const std::function<void()>& up, TErrorDialogAnswer& answer) = 0;
    virtual void RequestDialog(const TFaultModuleOptions& options, const std::function<void()>& up,
                               std::string& text) = 0;
    virtual void MessageBox(const std::string& caption, const std::string& text, TMessageKind kind,
                            const std::function<void()>& up) = 0;
    // A question with yes and no (question icon); true for yes. Windows that ask none answer no
    // without coming up.
    virtual bool Question(const std::string& /*caption*/, const std::string& /*text*/,
                          const std::function<void()>& /*up*/) {
        return false;
    }
    // The progress dialog is modeless: OpenProgress returns once it is shown.
    virtual void OpenProgress(const TFaultModuleOptions& options, const std::function<void()>& up) = 0;
    virtual void ProgressText(const std::string& text) = 0;
    virtual void ProgressPosition(int position) = 0;
    virtual void CloseProgress() = 0;
    virtual bool CopyToClipboard(const std::string& text) = 0;
    virtual void RaiseMainWindow() = 0;
    // The screenshot (see TDialogFrontEnd::CaptureScreen); false when the platform gives none.
    virtual bool CaptureScreen(const TScreenShotRequest&, TScreenPicture&) { return false; }
};

// ---------------------------------------------------------------------------------------------
// The front end the handling calls
// ---------------------------------------------------------------------------------------------

class TDialogFrontEnd {
public:
    virtual ~TDialogFrontEnd() = default;
    // False when no window could be shown (the answer then holds the start values).
    virtual bool ErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report,
                             TErrorDialogAnswer& answer) = 0;
    virtual bool RequestDialog(const TFaultModuleOptions& options, std::string& text) = 0;
    virtual bool MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) = 0;
    // A question with yes and no; false when no window could ask it (yes is then left alone).
    virtual bool Question(const std::string& /*caption*/, const std::string& /*text*/, bool& /*yes*/) { return false; }
    virtual bool OpenProgress(const TFaultModuleOptions& options) = 0;
    virtual void ProgressText(const std::string& text) = 0;
    virtual void ProgressPosition(int position) = 0;
    virtual void CloseProgress() = 0;
    virtual bool CopyToClipboard(const std::string& text) = 0;
    virtual void RaiseMainWindow() = 0;
    // True when this front end shows windows (the request dialog appears only then).
    virtual bool ShowsWindows() const = 0;
    // Takes the screenshot before any window of the report opens: in process on the GUI thread
    // (where the platform gives no screen picture, the program's own windows drawn at their
    // places), or by the helper process (none where the platform gives no screen picture).
    // False when no picture was taken.
    virtual bool CaptureScreen(const TScreenShotRequest&, TScreenPicture&) { return false; }
};

// No windows: texts to standard error, nothing shown.
class TConsoleFrontEnd : public TDialogFrontEnd {
public:
    bool ErrorDialog(const TFaultModuleOptions&, const TDialogReport&, TErrorDialogAnswer&) override;
    bool RequestDialog(const TFaultModuleOptions&, std::string&) override { return false; }
    bool MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) override;
    bool OpenProgress(const TFaultModuleOptions&) override { return false; }
    void ProgressText(const std::string&) override {}
    void ProgressPosition(int) override {}
    void CloseProgress() override {}
    bool CopyToClipboard(const std::string&) override { return false; }
    void RaiseMainWindow() override {}
    bool ShowsWindows() const override { return false; }
};

// How the in-process front end reaches the GUI thread.
enum TInProcessRoute : uint8_t {
    irQueued,     // posted to the GUI thread's event loop
    irExecutor,   // run by the GUI thread while it waits for its report
};

// The windows on the program's GUI thread. post: hands a call to the GUI thread's event loop
// (installed by the program with the windows).
class TInProcessFrontEnd : public TDialogFrontEnd {
public:
    using Poster = std::function<void(std::function<void()>)>;
    TInProcessFrontEnd(std::shared_ptr<TDialogWindows> windows, Poster post, int guiThreadId);

    int GuiThreadId() const { return guiThreadId_; }
    void SetRoute(TInProcessRoute route) { route_ = route; }
    // The executor: the GUI thread, waiting for its report, runs the pending window call.
    // Returns true when it ran one.
    bool RunPendingCall();

    bool ErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report,
                     TErrorDialogAnswer& answer) override;
    bool RequestDialog(const TFaultModuleOptions& options, std::string& text) override;
    bool MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) override;
    bool Question(const std::string& caption, const std::string& text, bool& yes) override;
    bool OpenProgress(const TFaultModuleOptions& options) override;
    void ProgressText(const std::string& text) override;
    void ProgressPosition(int position) override;
    void CloseProgress() override;
    bool CopyToClipboard(const std::string& text) override;
    void RaiseMainWindow() override;
    bool ShowsWindows() const override { return true; }
    bool CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) override;

private:
    struct Call;
    // Runs the call on the GUI thread; false when the window did not come up within
    // WindowUpMilliseconds (modal) or the call was not taken up in time.
    bool run(const std::function<void(const std::function<void()>& up)>& body, bool modal);
    // A call that opens no window: up once it has run.
    void runShort(const std::function<void()>& body);
    std::shared_ptr<TDialogWindows> windows_;
    Poster post_;
    int guiThreadId_;
    std::atomic<TInProcessRoute> route_{irQueued};
    std::mutex pendingLock_;
    std::deque<std::shared_ptr<Call>> pending_;
};

// Tries the first front end; once one of its windows did not come up, the second serves the
// rest of the report.
class TFallbackFrontEnd : public TDialogFrontEnd {
public:
    TFallbackFrontEnd(std::shared_ptr<TDialogFrontEnd> first, std::shared_ptr<TDialogFrontEnd> second)
        : first_(std::move(first)), second_(std::move(second)) {}
    bool ErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report,
                     TErrorDialogAnswer& answer) override;
    bool RequestDialog(const TFaultModuleOptions& options, std::string& text) override;
    bool MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) override;
    bool Question(const std::string& caption, const std::string& text, bool& yes) override;
    bool OpenProgress(const TFaultModuleOptions& options) override;
    void ProgressText(const std::string& text) override { active().ProgressText(text); }
    void ProgressPosition(int position) override { active().ProgressPosition(position); }
    void CloseProgress() override { active().CloseProgress(); }
    bool CopyToClipboard(const std::string& text) override { return active().CopyToClipboard(text); }
    void RaiseMainWindow() override { active().RaiseMainWindow(); }
    bool ShowsWindows() const override { return true; }
    bool CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) override;

private:
    TDialogFrontEnd& active() { return failed_ ? *second_ : *first_; }
    template <class F>
    bool attempt(F call);
    std::shared_ptr<TDialogFrontEnd> first_, second_;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------------------------
// The helper process
// ---------------------------------------------------------------------------------------------

// The helper program: "<executable folder>/krbsw-crash-dialog" unless the program names another
// (tests do). Set before faults can happen; the handling never searches PATH.
extern platform::SystemName CrashDialogProgram;
// The longest time from starting the helper until its window is up.
extern int HelperWindowUpMilliseconds;

// The file the helper reads: the options stream, the report's parts, the call stack, the module
// rows, the custom data and the dialog's state. Versioned; every length is checked on reading.
inline constexpr uint32_t kDialogFileVersion = 1;
std::string EncodeDialogFile(const TFaultModuleOptions& options, const TDialogReport& report);
bool DecodeDialogFile(std::string_view data, TFaultModuleOptions& options, TDialogReport& report, std::string& error);

// The picture the helper hands back, in a file: "KRBSHOT1", width and height (32 bits, little
// endian), the pixels. Every length is checked on reading.
std::string EncodeScreenPicture(const TScreenPicture& picture);
bool DecodeScreenPicture(std::string_view data, TScreenPicture& picture);

// The lines between the handling and the helper carry texts as hexadecimal bytes.
std::string HexText(const std::string& text);
std::string UnhexText(std::string_view hex);

// The windows in krbsw-crash-dialog: started on the first call with the report's file in the
// attachment folder, answering over a pipe, ended (its input closed) when the object goes.
class THelperFrontEnd : public TDialogFrontEnd {
public:
    THelperFrontEnd(const TFaultModuleOptions& options, const TDialogReport& report);
    ~THelperFrontEnd() override;
    bool ErrorDialog(const TFaultModuleOptions& options, const TDialogReport& report,
                     TErrorDialogAnswer& answer) override;
    bool RequestDialog(const TFaultModuleOptions& options, std::string& text) override;
    bool MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) override;
    bool Question(const std::string& caption, const std::string& text, bool& yes) override;
    bool OpenProgress(const TFaultModuleOptions& options) override;
    void ProgressText(const std::string& text) override;
    void ProgressPosition(int position) override;
    void CloseProgress() override;
    bool CopyToClipboard(const std::string& text) override;
    void RaiseMainWindow() override {}
    bool ShowsWindows() const override { return true; }
    bool CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) override;
    // The helper's process id once started (0 before, -1 when it could not be started).
    int ProcessId() const { return pid_; }

private:
    bool start();
    bool send(const std::string& line);
    // The next line from the helper; false at its end or, with a limit, after that many ms.
    bool receive(std::string& line, int limitMilliseconds);
    // Sends the command and waits for "UP" within the limit.
    bool open(const std::string& command, int limitMilliseconds);
    std::string file_;
    std::string data_;
    int pid_ = 0;
    int toHelper_ = -1, fromHelper_ = -1;
    std::string buffer_;
};

// The front end the program installed (none: nullptr). Installed once, before faults can happen.
// True while this thread runs a window call of the crash reporter (its own dialog).
bool InsideReporterWindowCall();
void InstallDialogFrontEnd(std::shared_ptr<TDialogFrontEnd> frontEnd);
std::shared_ptr<TDialogFrontEnd> InstalledDialogFrontEnd();
// The front end of the report being handled (the sending code shows its progress through it);
// the console front end when no window can be shown.
TDialogFrontEnd& CurrentDialogFrontEnd();
void SetCurrentDialogFrontEnd(std::shared_ptr<TDialogFrontEnd> frontEnd);

// The error dialog as the handling shows it: again and again while the user asks for the end and
// a receiver of the termination-request action (action 8) clears that request. A front end that
// shows windows but could not show this one records the step error eeShowError. True when shown.
struct TFaultExceptionRecord;
bool ShowErrorDialog(TDialogFrontEnd& frontEnd, const TFaultModuleOptions& options, const TDialogReport& report,
                     const TFaultExceptionRecord& record, TErrorDialogAnswer& answer);

// ---------------------------------------------------------------------------------------------
// Rules of the error dialog
// ---------------------------------------------------------------------------------------------

struct TDialogAvailability {
    bool Sending = false, Screenshot = false, CopyBox = false, SupportLink = false;
};
TDialogAvailability DialogAvailability(const TFaultModuleOptions& options, bool duplicate);
// 34 pixels when (sending and screenshot) or (copy box and support link), 20 when any one of them,
// else 0.
int BottomAreaHeight(const TDialogAvailability& available);

// Pages of the details: 0 general, 1 call stack, 2 modules, 3 CPU, 4 other (custom data).
enum TDetailsPage : int { dpGeneral = 0, dpCallStack = 1, dpModules = 2, dpCpu = 3, dpOther = 4 };
struct TDialogTabs {
    std::vector<int> Pages;   // the page of each visible tab, in order
    int FirstPage = dpGeneral;
    int FirstTab = 0;         // its visible tab index
    bool ModulesShown = false, CpuShown = false;
};
TDialogTabs DialogTabs(const TFaultModuleOptions& options, bool hasCustomData);
// The page of a visible tab: above 1 one more for a hidden modules tab, then above 2 one more
// for a hidden CPU tab (applied to the index the first step gave).
int PageOfVisibleTab(int tab, bool modulesShown, bool cpuShown);

// The Terminate/Restart button: shown with TerminateButtonShown once more exceptions than
// ErrorsBeforeTerminateButton happened in this run; its text is 16 (restart) or 15.
bool TerminateButtonVisible(const TFaultModuleOptions& options, int errorsThisRun);
int TerminateButtonText(const TFaultModuleOptions& options);

// The short form: textWidth/textHeight of the measured message (widest line, all lines); frame
// and caption sizes of the window manager. The text's width is capped so that the window stays
// within 640 pixels; the window is at least 250 wide.
struct TSize {
    int Width = 0, Height = 0;
};
int ShortFormTextWidthLimit(int frameWidth);
TSize ShortFormSize(int textWidth, int textHeight, int frameWidth, int frameHeight, int captionHeight);

// The window state kept in "FaultLog.ini", section "Coordinates".
struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
struct TWindowState {
    int Width = 745, Height = 468, Left = 0, Top = 0;
    int ShowState = 1;   // 1 normal, 3 maximised, 6 minimised
};
// "$XDG_CONFIG_HOME/krbsw/FaultLog.ini" (default "~/.config/krbsw/FaultLog.ini").
std::string FaultLogIniPath();
// Reads the state; missing or unusable values take their defaults (centred on the screen, the
// bottom area included); a window that would leave the screen is moved back inside, negative
// positions become 0.
TWindowState ReadWindowState(const std::string& iniFile, const TRect& screen, int bottomArea);
// On leaving the detailed form: the size and position only in the normal state (the height
// without the bottom area), the state always.
void WriteWindowState(const std::string& iniFile, const TWindowState& state, int bottomArea);
// The column widths of the call-stack list ("Col0".."Col5") and the modules list ("ColMod0"..);
// stored: whether each was stored (else it holds its default).
std::vector<int> ReadColumnWidths(const std::string& iniFile, bool modules, std::vector<bool>* stored = nullptr);
void WriteColumnWidths(const std::string& iniFile, bool modules, const std::vector<int>& widths);

// ---------------------------------------------------------------------------------------------
// Rows of the call-stack and modules pages
// ---------------------------------------------------------------------------------------------

class TListViewItems;
// The call-stack rows: a header per thread group (an empty row before each running group but the
// first), then the entries the options show.
void FillCallStackRows(const TFaultModuleOptions& options, const TFaultStackList& stack, TListViewItems& rows);
void FillModuleRows(const std::vector<TFaultModuleInfo>& modules, TListViewItems& rows);

// ---------------------------------------------------------------------------------------------
// Source jump
// ---------------------------------------------------------------------------------------------

inline constexpr std::size_t kSourceJumpRecordSize = 376;
inline constexpr std::size_t kSourceJumpTextSize = 90;
using TSourceJumpRecord = std::array<char, kSourceJumpRecordSize>;
// "123[4]" gives 123 and 4; "123" gives 123 and -1.
void ParseLineCell(const std::string& cell, int& line, int& offset);
TSourceJumpRecord BuildSourceJumpRecord(const std::string& moduleName, const std::string& unit,
                                        const std::string& className, const std::string& procedure, int line,
                                        int offset, double buildTime);
// Sends the record to every listener bound at $XDG_RUNTIME_DIR/FaultLog0 .. FaultLog3; returns
// how many took it. Never blocks.
int SendSourceJump(const TSourceJumpRecord& record);

// ---------------------------------------------------------------------------------------------
// Request dialog
// ---------------------------------------------------------------------------------------------

// The text as it goes into the report: trimmed; empty adds no section.
std::string RequestSectionText(const std::string& typed);

}  // namespace crash_reporter
