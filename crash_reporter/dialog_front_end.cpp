/*
 * Shows the crash reporter's windows and holds the layout rules and data formats they share. A
 * front end returns false when its window did not come up, and TFallbackFrontEnd uses that to move
 * from its first front end to its second. TInProcessFrontEnd hands calls to the GUI thread and
 * waits on shared state, working on copies because that thread may finish late. THelperFrontEnd
 * writes the report to a file, spawns a helper program with it and exchanges text lines over a
 * socket pair. The other functions store window coordinates, fill list rows and send source jump
 * records.
 */
#include "dialog_front_end.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "text_file.h"
#include "file_gate.h"
#include "EEvents.h"
#include "EListView.h"
#include "ExceptionLog.h"
#include "ELang.h"
#include "clock.h"
#include "file_names.h"
#include "inifile.h"
#include "process.h"
#include "program_folder.h"
#include "registry.h"
#include "report_layout.h"
#include "safe_file.h"

namespace crash_reporter {

// Longest wait for the GUI thread to bring a window up or finish a short call. Once a modal window
// is up, run() waits for its end without a limit.
int WindowUpMilliseconds = 2000;
// Called on the requesting thread once a window is up, never under a call's lock. In process this
// happens for modal windows only; the helper's open() also calls it for the progress window. It is
// read without a lock, so set it before dialogs are requested.
std::function<void()> DialogUpNotify;

// Both boxes start cleared when sending is not configured or the report is a duplicate, whatever
// the dialog flags say. The screenshot box needs sfAttachScreenshot as well, so
// dfScreenshotChecked alone does not tick it.
TErrorDialogAnswer InitialDialogAnswer(const TFaultModuleOptions& o, const TDialogReport& report) {
    TErrorDialogAnswer a;
    const bool sending = report.SendingConfigured && !report.Duplicate;
    a.SendChecked = sending && (o.DialogFlags() & dfSendChecked);
    a.ScreenshotChecked = sending && (o.SendFlags() & sfAttachScreenshot) && (o.DialogFlags() & dfScreenshotChecked);
    return a;
}

// ---------------------------------------------------------------------------------------------
// Front ends
// ---------------------------------------------------------------------------------------------

namespace {

// Loops because write() may take only part of the text. An error ends the output with the rest
// unwritten.
void writeStandardError(const std::string& text) {
    const std::string out = AnsiToSystem(text);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = write(STDERR_FILENO, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// Guards both pointers below. A front end that is replaced may be destroyed while this lock is
// held, so its destructor must not call the functions that take it.
std::mutex g_frontEndLock;
// Set and read apart from g_current: installing a front end does not make it the current one.
std::shared_ptr<TDialogFrontEnd> g_installed;
std::shared_ptr<TDialogFrontEnd> g_current;

}  // namespace

// Prints the report and returns false, which means that no window was shown. ShowErrorDialog asks
// ShowsWindows() to tell this from a window that failed to open.
bool TConsoleFrontEnd::ErrorDialog(const TFaultModuleOptions&, const TDialogReport& report, TErrorDialogAnswer&) {
    writeStandardError(report.Report.ConsolePrefix + report.Report.ReportText + "\r\n");
    return false;
}

bool TConsoleFrontEnd::MessageBox(const std::string& caption, const std::string& text, TMessageKind) {
    writeStandardError(caption + ": " + text + "\n");
    return false;
}

namespace {
// Window calls of the reporter running on this thread.
thread_local int g_windowCallDepth = 0;
}  // namespace

// True while a window body run by Call::execute is on this thread's stack. A depth is counted
// rather than a flag kept, because one body may run another pending call and the outer one is
// still active when the inner one ends.
bool InsideReporterWindowCall() { return g_windowCallDepth > 0; }

// State shared by the requesting thread and the GUI thread. Both hold it by shared_ptr, so it
// outlives whichever side leaves first; the flags are read and written under lock.
struct TInProcessFrontEnd::Call {
    std::function<void(const std::function<void()>& up)> body;
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, up = false, done = false, cancelled = false;

    // Runs the body on the GUI thread unless the requester has already given up. The body runs
    // without the lock, since it lasts as long as the window and needs the lock itself to report
    // that it is up.
    void execute(const std::shared_ptr<Call>& self) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (cancelled) return;
            started = true;
        }
        // Holds self rather than this, so a window that keeps the callback also keeps the Call
        // alive.
        auto markUp = [self] {
            std::lock_guard<std::mutex> g(self->lock);
            self->up = true;
            self->changed.notify_all();
        };
        ++g_windowCallDepth;
        // An exception ends here so that the depth is restored and done is set. Otherwise a
        // requester waiting for a modal window would never wake.
        try {
            body(markUp);
        } catch (...) {
        }
        --g_windowCallDepth;
        std::lock_guard<std::mutex> g(lock);
        done = true;
        changed.notify_all();
    }
};

TInProcessFrontEnd::TInProcessFrontEnd(std::shared_ptr<TDialogWindows> windows, Poster post, int guiThreadId)
    : windows_(std::move(windows)), post_(std::move(post)), guiThreadId_(guiThreadId) {}

// Takes one call from the queue and runs it on the calling thread; false means the queue was
// empty. The queue lock is released before the body runs, so other threads can still queue calls,
// and a nested RunPendingCall does not block while a window is open.
bool TInProcessFrontEnd::RunPendingCall() {
    std::shared_ptr<Call> call;
    {
        std::lock_guard<std::mutex> g(pendingLock_);
        if (pending_.empty()) return false;
        call = std::move(pending_.front());
        pending_.pop_front();
    }
    if (!call) return false;
    call->execute(call);
    return true;
}

// Hands body to the GUI thread and waits in two stages: up to WindowUpMilliseconds for up or done,
// then, if modal, for done. The result says whether the window came up, so a body that throws
// before calling up gives false. Since body may still be running after a timeout, it must capture
// only copies or shared pointers, never references to the caller's locals.
bool TInProcessFrontEnd::run(const std::function<void(const std::function<void()>& up)>& body, bool modal) {
    auto call = std::make_shared<Call>();
    call->body = body;
    // With irExecutor the call waits until RunPendingCall fetches it; with the other routes it is
    // posted. A queued call that times out stays in the queue and is dropped by execute() when its
    // turn comes.
    if (route_.load() == irExecutor) {
        std::lock_guard<std::mutex> g(pendingLock_);
        pending_.push_back(call);
    } else {
        try {
            post_([call] { call->execute(call); });
        } catch (...) {
            return false;
        }
    }
    // Locked only after the call is handed over, so a poster that runs it at once on this thread
    // does not block on the same lock.
    std::unique_lock<std::mutex> g(call->lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WindowUpMilliseconds);
    if (!call->changed.wait_until(g, deadline, [&] { return call->up || call->done; })) {
        // Not up in time: the call is dropped if it has not begun; a window that comes up late
        // is no longer waited for.
        call->cancelled = true;
        return false;
    }
    // A window that is not modal stays open after this return; the wait covers only its
    // appearance.
    if (!modal) return call->up;
    if (call->up && DialogUpNotify) {
        // The callback runs without the lock. Held, it would stop the GUI thread from marking the
        // call done while the callback works.
        g.unlock();
        DialogUpNotify();
        g.lock();
    }
    call->changed.wait(g, [&] { return call->done; });
    return call->up;
}

namespace {

// A window that comes up late outlives the call that asked for it: it works on copies.
std::shared_ptr<TFaultModuleOptions> copyOf(const TFaultModuleOptions& o) {
    auto copy = std::make_shared<TFaultModuleOptions>(o.OwnerModuleName(), false);
    copy->Assign(&o);
    return copy;
}

}  // namespace

// The window writes to a shared copy of the answer. It is copied back only after the window has
// closed, so the caller's answer keeps its values when the dialog did not come up.
bool TInProcessFrontEnd::ErrorDialog(const TFaultModuleOptions& o, const TDialogReport& report,
                                     TErrorDialogAnswer& answer) {
    auto options = copyOf(o);
    auto data = std::make_shared<TDialogReport>(report);
    auto shared = std::make_shared<TErrorDialogAnswer>(answer);
    auto windows = windows_;
    const bool shown = run([=](const std::function<void()>& up) { windows->ErrorDialog(*options, *data, up, *shared); },
                           true);
    if (shown) {
        answer = *shared;
        answer.Shown = true;
    }
    return shown;
}

bool TInProcessFrontEnd::RequestDialog(const TFaultModuleOptions& o, std::string& text) {
    auto options = copyOf(o);
    auto shared = std::make_shared<std::string>();
    auto windows = windows_;
    const bool shown = run([=](const std::function<void()>& up) { windows->RequestDialog(*options, up, *shared); }, true);
    if (shown) text = *shared;
    return shown;
}

bool TInProcessFrontEnd::MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) {
    auto windows = windows_;
    return run([=](const std::function<void()>& up) { windows->MessageBox(caption, text, kind, up); }, true);
}

bool TInProcessFrontEnd::Question(const std::string& caption, const std::string& text, bool& yes) {
    auto answer = std::make_shared<std::atomic<bool>>(false);
    auto windows = windows_;
    const bool shown =
        run([=](const std::function<void()>& up) { answer->store(windows->Question(caption, text, up)); }, true);
    if (shown) yes = answer->load();
    return shown;
}

// Not modal: returns once the window is up, and later ProgressText, ProgressPosition and
// CloseProgress calls act on it.
bool TInProcessFrontEnd::OpenProgress(const TFaultModuleOptions& o) {
    auto options = copyOf(o);
    auto windows = windows_;
    return run([=](const std::function<void()>& up) { windows->OpenProgress(*options, up); }, false);
}

void TInProcessFrontEnd::ProgressText(const std::string& text) {
    auto windows = windows_;
    runShort([=] { windows->ProgressText(text); });
}

void TInProcessFrontEnd::ProgressPosition(int position) {
    auto windows = windows_;
    runShort([=] { windows->ProgressPosition(position); });
}

void TInProcessFrontEnd::CloseProgress() {
    auto windows = windows_;
    runShort([=] { windows->CloseProgress(); });
}

// Gives false both when the copy failed and when the GUI thread did not get to it in time. The
// flag is atomic because a late body may still store to it while it is read here.
bool TInProcessFrontEnd::CopyToClipboard(const std::string& text) {
    auto copied = std::make_shared<std::atomic<bool>>(false);
    auto windows = windows_;
    runShort([=] { copied->store(windows->CopyToClipboard(text)); });
    return copied->load();
}

void TInProcessFrontEnd::RaiseMainWindow() {
    auto windows = windows_;
    runShort([=] { windows->RaiseMainWindow(); });
}

bool TInProcessFrontEnd::CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) {
    // The picture outlives a call that was not taken up in time.
    auto shared = std::make_shared<TScreenPicture>();
    auto taken = std::make_shared<std::atomic<bool>>(false);
    auto windows = windows_;
    const bool ran = run([=](const std::function<void()>& up) {
        // up() comes after the capture, so the wait in run() covers the whole shot and the picture
        // is complete when it is read. A capture slower than the limit counts as not taken.
        taken->store(windows->CaptureScreen(request, *shared));
        up();
    }, false);
    if (!ran || !taken->load()) return false;
    picture = std::move(*shared);
    return true;
}

// Waits for a call that opens no window: up is reported after the body, so a return within the
// limit means the body has finished. The outcome is dropped; callers that need one carry it in
// their own shared flag.
void TInProcessFrontEnd::runShort(const std::function<void()>& body) {
    run([body](const std::function<void()>& up) {
        body();
        up();
    }, false);
}

// Shows the dialog again for as long as the user asks to terminate and the handler refuses. The
// same answer goes into each round, so the boxes keep the state the user left them in.
bool ShowErrorDialog(TDialogFrontEnd& frontEnd, const TFaultModuleOptions& o, const TDialogReport& report,
                     const TFaultExceptionRecord& record, TErrorDialogAnswer& answer) {
    bool shown = false;
    for (;;) {
        // Cleared in each round. If the dialog cannot be shown again after a refused request, the
        // old request must not remain in the answer.
        answer.TerminationRequested = false;
        if (!frontEnd.ErrorDialog(o, report, answer)) {
            // A front end without windows returns false as its normal result, so only one that
            // shows windows counts as failed.
            if (frontEnd.ShowsWindows()) ReportStepError(eeShowError, kCannotShowDialog);
            break;
        }
        shown = true;
        if (!answer.TerminationRequested) break;
        ClearStepError();
        // True unless the handler changes it: without an objection the termination stands.
        bool request = true;
        NotifyAction(record, faTerminateRequest, request);
        if (request) break;
    }
    answer.Shown = shown;
    return shown;
}

void InstallDialogFrontEnd(std::shared_ptr<TDialogFrontEnd> frontEnd) {
    std::lock_guard<std::mutex> g(g_frontEndLock);
    g_installed = std::move(frontEnd);
}

std::shared_ptr<TDialogFrontEnd> InstalledDialogFrontEnd() {
    std::lock_guard<std::mutex> g(g_frontEndLock);
    return g_installed;
}

// Falls back to the console when no front end is set. The reference does not keep the front end
// alive, so it must not be used after SetCurrentDialogFrontEnd has replaced the object, unless
// another owner holds it.
TDialogFrontEnd& CurrentDialogFrontEnd() {
    static TConsoleFrontEnd console;
    std::lock_guard<std::mutex> g(g_frontEndLock);
    return g_current ? *g_current : console;
}

void SetCurrentDialogFrontEnd(std::shared_ptr<TDialogFrontEnd> frontEnd) {
    std::lock_guard<std::mutex> g(g_frontEndLock);
    g_current = std::move(frontEnd);
}

// ---------------------------------------------------------------------------------------------
// Rules of the error dialog
// ---------------------------------------------------------------------------------------------

TDialogAvailability DialogAvailability(const TFaultModuleOptions& o, bool duplicate) {
    TDialogAvailability a;
    // A duplicate report offers no sending, and with it no screenshot, even when mail or upload is
    // set up.
    a.Sending = (o.MailMode() != mmNone || o.UploadMode() != umNone) && !duplicate;
    a.Screenshot = a.Sending && (o.SendFlags() & sfAttachScreenshot);
    a.CopyBox = o.DialogFlags() & dfCopyOption;
    a.SupportLink = !Trim(o.SupportPage()).empty();
    return a;
}

// Needs 34 when either pair is complete: sending with screenshot, or copy box with support link.
// Options from different pairs share the lower height, so sending plus copy box takes 20.
int BottomAreaHeight(const TDialogAvailability& a) {
    if ((a.Sending && a.Screenshot) || (a.CopyBox && a.SupportLink)) return 34;
    if (a.Sending || a.Screenshot || a.CopyBox || a.SupportLink) return 20;
    return 0;
}

// Turns the index of a visible tab into a page number by stepping over hidden pages 2 and 3. The
// second test works on the page already moved by the first: with both hidden, tab 2 becomes 3 and
// then 4. With only the modules hidden, tab 2 becomes 3 and stays there.
int PageOfVisibleTab(int tab, bool modulesShown, bool cpuShown) {
    int page = tab;
    if (page > 1 && !modulesShown) ++page;
    if (page > 2 && !cpuShown) ++page;
    return page;
}

// Lists the visible pages in tab order and picks the one to open. FirstPage is a page number while
// FirstTab is its place among the visible tabs: with the modules hidden and the CPU page wanted,
// FirstTab is 2.
TDialogTabs DialogTabs(const TFaultModuleOptions& o, bool hasCustomData) {
    TDialogTabs t;
    t.ModulesShown = o.LogFlags() & lgModulesSection;
    t.CpuShown = o.LogFlags() & lgCpuSection;
    t.Pages = {dpGeneral, dpCallStack};
    if (t.ModulesShown) t.Pages.push_back(dpModules);
    if (t.CpuShown) t.Pages.push_back(dpCpu);
    if (hasCustomData) t.Pages.push_back(dpOther);
    // A first page whose tab is hidden (or no page at all) opens the General page.
    const int wanted = o.FirstDetailsPage() & 0x7F;
    t.FirstPage = dpGeneral;
    t.FirstTab = 0;
    for (std::size_t i = 0; i < t.Pages.size(); ++i)
        if (t.Pages[i] == wanted) {
            t.FirstPage = wanted;
            t.FirstTab = static_cast<int>(i);
        }
    return t;
}

// Strictly more errors than the limit: with a limit of 2 the button appears from the third error
// on.
bool TerminateButtonVisible(const TFaultModuleOptions& o, int errorsThisRun) {
    return o.TerminateButtonShown() && errorsThisRun > o.ErrorsBeforeTerminateButton();
}

int TerminateButtonText(const TFaultModuleOptions& o) { return o.TerminateButtonAction() == taRestart ? 16 : 15; }

// Keeps the whole form within 640 pixels. With a frame 4 wide, 640 - 66 leaves 574 for the text.
int ShortFormTextWidthLimit(int frameWidth) { return 640 - (2 * frameWidth + 58); }

// Width lies between 250 and the 640 of the text limit: a text 600 wide with a frame of 4 is cut
// from 616 to 574, giving 574 + 8 + 58 = 640. Text up to 39 high adds no height. At 60 high, with
// a frame of 4 and a caption of 20, the height is 21 + 8 + 20 + 86 = 135.
TSize ShortFormSize(int textWidth, int textHeight, int frameWidth, int frameHeight, int captionHeight) {
    TSize s;
    const int text = std::min(textWidth + 16, ShortFormTextWidthLimit(frameWidth));
    s.Width = std::max(250, text + 2 * frameWidth + 58);
    s.Height = std::max(textHeight - 39, 0) + 2 * frameHeight + captionHeight + 86;
    return s;
}

// The file sits beside the registry store; a store path without a folder gives the current
// directory.
std::string FaultLogIniPath() {
    const std::string store = platform::RegistryStorePath();
    const auto slash = store.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : store.substr(0, slash)) + "/FaultLog.ini";
}

namespace {

const char* const kCoordinates = "Coordinates";

// Accepts only a whole number from 1 to 1000000. Missing, zero or negative values, trailing
// characters as in "12px", and numbers too large for strtol all give the default, so a damaged
// entry cannot produce an absurd size.
int positiveOr(const platform::IniFile& ini, const char* key, int def) {
    const std::string text = Trim(ini.ReadString(kCoordinates, key, ""));
    if (text.empty()) return def;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value <= 0 || value > 1000000) return def;
    return static_cast<int>(value);
}

}  // namespace

// Reads the stored window and fits it to the screen. Width and Height exclude the bottom area,
// which counts only for the vertical position. On a 1024 x 768 screen at the origin with
// bottomArea 34 and nothing stored, the full height is 502, Left is (1024 - 745) / 2 = 139 and Top
// is (768 - 502) / 2 = 133.
TWindowState ReadWindowState(const std::string& iniFile, const TRect& screen, int bottomArea) {
    const platform::IniFile ini(iniFile);
    TWindowState w;
    w.Width = positiveOr(ini, "Width", 745);
    w.Height = positiveOr(ini, "Height", 468);
    const int fullHeight = w.Height + bottomArea;
    w.Left = positiveOr(ini, "Left", screen.Left + (screen.Width - w.Width) / 2);
    w.Top = positiveOr(ini, "Top", screen.Top + (screen.Height - fullHeight) / 2);
    w.ShowState = positiveOr(ini, "WindowsState", 1);
    // Only the states 1, 3 and 6 are kept; any other stored number becomes 1.
    if (w.ShowState != 3 && w.ShowState != 6) w.ShowState = 1;
    // The right and bottom edges are fitted first and the left and top edges last. A window larger
    // than the screen therefore keeps its top left corner visible.
    if (w.Left + w.Width > screen.Left + screen.Width) w.Left = screen.Left + screen.Width - w.Width;
    if (w.Top + fullHeight > screen.Top + screen.Height) w.Top = screen.Top + screen.Height - fullHeight;
    w.Left = std::max({w.Left, screen.Left, 0});
    w.Top = std::max({w.Top, screen.Top, 0});
    return w;
}

// Here w.Height includes the bottom area, unlike the value ReadWindowState returns. Taking it off
// keeps the stored height independent of the options shown: 502 with an area of 34 is stored as
// 468.
void WriteWindowState(const std::string& iniFile, const TWindowState& w, int bottomArea) {
    platform::IniFile ini(iniFile);
    // In other states the stored size and position stay as they were, so the last rectangle saved
    // in state 1 survives.
    if (w.ShowState == 1) {
        ini.WriteInteger(kCoordinates, "Width", w.Width);
        ini.WriteInteger(kCoordinates, "Height", w.Height - bottomArea);
        ini.WriteInteger(kCoordinates, "Left", w.Left);
        ini.WriteInteger(kCoordinates, "Top", w.Top);
    }
    ini.WriteInteger(kCoordinates, "WindowsState", w.ShowState);
}

namespace {

struct ColumnKey {
    const char* key;
    int def;
};
// In the order of the cells that FillCallStackRows adds: address, module, unit, class, procedure,
// line.
constexpr ColumnKey kStackColumns[] = {{"Col0", 89}, {"Col1", 92}, {"Col2", 126}, {"Col3", 126}, {"Col4", 200}, {"Col5", 61}};
// Order follows the cells of FillModuleRows, not the key numbers: ColMod6 is the date column and
// ColMod5 the folder column at the end. Sorting the keys by number would swap the two widths.
constexpr ColumnKey kModuleColumns[] = {{"ColMod0", 80}, {"ColMod1", 96}, {"ColMod2", 175}, {"ColMod3", 50},
                                        {"ColMod4", 54}, {"ColMod6", 80}, {"ColMod5", 712}};

}  // namespace

// Returns one width per column, the default where nothing valid is stored. The stored list, if
// given, is appended to and not cleared; it tells a stored width from a default one.
std::vector<int> ReadColumnWidths(const std::string& iniFile, bool modules, std::vector<bool>* stored) {
    const platform::IniFile ini(iniFile);
    std::vector<int> widths;
    const ColumnKey* keys = modules ? kModuleColumns : kStackColumns;
    const std::size_t count = modules ? std::size(kModuleColumns) : std::size(kStackColumns);
    for (std::size_t i = 0; i < count; ++i) {
        widths.push_back(positiveOr(ini, keys[i].key, keys[i].def));
        // The default of -1 cannot be a stored value, so a positive result proves that the key
        // holds a valid width.
        if (stored) stored->push_back(positiveOr(ini, keys[i].key, -1) > 0);
    }
    return widths;
}

// Widths beyond the known columns are ignored, and columns without a width keep their stored
// value.
void WriteColumnWidths(const std::string& iniFile, bool modules, const std::vector<int>& widths) {
    platform::IniFile ini(iniFile);
    const ColumnKey* keys = modules ? kModuleColumns : kStackColumns;
    const std::size_t count = modules ? std::size(kModuleColumns) : std::size(kStackColumns);
    for (std::size_t i = 0; i < count && i < widths.size(); ++i) ini.WriteInteger(kCoordinates, keys[i].key, widths[i]);
}

// ---------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------

namespace {

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file directly under the root gives "/", and a name without a slash gives an empty folder.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Keeps the first two parts: "6.2.9200.1" becomes "6.2.x", while "6.2" is returned unchanged.
std::string shortVersion(const std::string& version) {
    const auto first = version.find('.');
    if (first == std::string::npos) return version;
    const auto second = version.find('.', first + 1);
    if (second == std::string::npos) return version;
    return version.substr(0, second + 1) + "x";
}

}  // namespace

// Fills the list from two callbacks of WalkCallStackGroups: one adds a header row per thread
// group, the other a row of six cells per entry.
void FillCallStackRows(const TFaultModuleOptions& o, const TFaultStackList& stack, TListViewItems& rows) {
    const bool offsets = o.StackFlags() & skLineOffsets;
    const std::string program = fileNameOf(RunningModuleFileName());
    WalkCallStackGroups(
        o, stack,
        [&](const TFaultDebugInfo& e, bool first) {
            // A blank row separates a running thread's group from the one before it; the first
            // group gets none.
            if (!first && e.Running) rows.AddRow(std::vector<std::string>(6), "", false, 0, liNone);
            rows.AddRow(std::vector<std::string>(6), ThreadHeaderText(o, first, e, false), true, e.Running, liNone);
        },
        [&](const TFaultDebugInfo& e) {
            // Compared with the bare file name of the running module, so an entry's module name
            // must carry no folder to get the program's image.
            const int image = e.ModuleName.empty() ? liNone : e.ModuleName == program ? liProgram : liLibrary;
            rows.AddRow({layout::FormatAddress(e.Address), e.ModuleName, e.UnitName, e.ClassName, e.ProcedureName,
                         LineCellText(e, offsets)},
                        "", false, e.Running, image);
        });
}

void FillModuleRows(const std::vector<TFaultModuleInfo>& modules, TListViewItems& rows) {
    for (const TFaultModuleInfo& m : modules) {
        const std::string path = platform::ShownNativeName(m.FileName);
        // Rounded to the nearest whole number: 1536 bytes show as 2 Kb and 500 bytes as 0 Kb.
        const long kilobytes = std::lround(static_cast<double>(m.FileSize) / 1024.0);
        rows.AddRow({layout::FormatAddress(m.Handle), fileNameOf(path), m.Description, shortVersion(m.Version),
                     std::to_string(kilobytes) + " Kb", ModifiedDateText(m.LastWriteTime), folderOf(path)},
                    "", false, 0, m.Kind == 1 ? liProgram : liLibrary);
    }
}

// ---------------------------------------------------------------------------------------------
// Source jump
// ---------------------------------------------------------------------------------------------

void ParseLineCell(const std::string& cell, int& line, int& offset) {
    const std::string text = Trim(cell);
    line = 0;
    std::size_t i = 0;
    // Stopping at 100000000 keeps the int from overflowing: the largest value still extended is
    // 99999999, which becomes at most 999999999.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && line < 100000000)
        line = line * 10 + (text[i++] - '0');
    offset = -1;
    const auto open = text.find('[');
    if (open == std::string::npos) return;
    int value = 0, digits = 0;
    for (std::size_t j = open + 1; j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && value < 100000000; ++j, ++digits)
        value = value * 10 + (text[j] - '0');
    if (digits > 0) offset = value;
}

TSourceJumpRecord BuildSourceJumpRecord(const std::string& moduleName, const std::string& unit,
                                        const std::string& className, const std::string& procedure, int line,
                                        int offset, double buildTime) {
    // Zero filled, so shorter texts are padded and each text ends in a zero byte; longer ones are
    // cut to leave room for it.
    TSourceJumpRecord r{};
    const std::string* texts[] = {&moduleName, &unit, &className, &procedure};
    for (int i = 0; i < 4; ++i)
        std::memcpy(r.data() + i * kSourceJumpTextSize, texts[i]->data(),
                    std::min(texts[i]->size(), kSourceJumpTextSize - 1));
    const int32_t l = line, o = offset;
    // Fixed offsets behind the four text slots, which must end by byte 360. The numbers are copied
    // in the machine's own byte order, as the receivers run on the same machine.
    std::memcpy(r.data() + 360, &l, 4);
    std::memcpy(r.data() + 364, &o, 4);
    std::memcpy(r.data() + 368, &buildTime, 8);
    return r;
}

// Offers the record to the four sockets FaultLog0 to FaultLog3 in the user's runtime folder and
// returns how many took it. A socket that is absent fails in sendto and is just not counted, so 0
// means that nobody received it.
int SendSourceJump(const TSourceJumpRecord& record) {
    const std::string folder = EnvironmentValue("XDG_RUNTIME_DIR");
    if (folder.empty()) return 0;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    int sent = 0;
    for (int n = 0; n < 4; ++n) {
        const std::string path = folder + "/FaultLog" + std::to_string(n);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must fit together with its closing zero byte; a longer one is skipped instead
        // of being cut to another name.
        if (path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // MSG_DONTWAIT keeps a receiver with a full queue from holding up the crash dialog.
        if (sendto(fd, record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                   sizeof address) == static_cast<ssize_t>(record.size()))
            ++sent;
    }
    close(fd);
    return sent;
}

std::string RequestSectionText(const std::string& typed) { return Trim(typed); }

}  // namespace crash_reporter

// ---------------------------------------------------------------------------------------------
// Fallback
// ---------------------------------------------------------------------------------------------

namespace crash_reporter {

template <class F>
bool TFallbackFrontEnd::attempt(F call) {
    if (!failed_ && call(*first_)) return true;
    failed_ = true;
    return call(*second_);
}

bool TFallbackFrontEnd::ErrorDialog(const TFaultModuleOptions& o, const TDialogReport& r, TErrorDialogAnswer& a) {
    return attempt([&](TDialogFrontEnd& f) { return f.ErrorDialog(o, r, a); });
}
bool TFallbackFrontEnd::RequestDialog(const TFaultModuleOptions& o, std::string& text) {
    return attempt([&](TDialogFrontEnd& f) { return f.RequestDialog(o, text); });
}
bool TFallbackFrontEnd::MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) {
    return attempt([&](TDialogFrontEnd& f) { return f.MessageBox(caption, text, kind); });
}
bool TFallbackFrontEnd::Question(const std::string& caption, const std::string& text, bool& yes) {
    return attempt([&](TDialogFrontEnd& f) { return f.Question(caption, text, yes); });
}
bool TFallbackFrontEnd::OpenProgress(const TFaultModuleOptions& o) {
    return attempt([&](TDialogFrontEnd& f) { return f.OpenProgress(o); });
}
bool TFallbackFrontEnd::CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) {
    // No picture in process (its GUI thread did not take the call): the helper tries; the windows
    // find out for themselves whether the GUI thread serves them.
    if (!failed_ && first_->CaptureScreen(request, picture)) return true;
    return second_->CaptureScreen(request, picture);
}

// ---------------------------------------------------------------------------------------------
// The helper's file
// ---------------------------------------------------------------------------------------------

platform::SystemName CrashDialogProgram;
// Longest wait for the helper's next line when a window is opened, a screen captured or a text
// copied. Each line received starts the wait anew.
int HelperWindowUpMilliseconds = 5000;

namespace {

const char kDialogFileMagic[8] = {'K', 'R', 'B', 'S', 'W', 'D', 'L', 'G'};

// Builds the dialog file in memory. Numbers are written lowest byte first on any machine, and
// texts carry a 32-bit length in front, so they may hold any bytes.
struct Writer {
    std::string out;
    void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void f64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        out += s;
    }
};

// Counterpart of Writer. The first read past the end clears ok for good, and later reads give zero
// or empty text. The decoder can thus read field after field and check ok at the end.
struct Reader {
    std::string_view in;
    std::size_t pos = 0;
    bool ok = true;
    bool need(std::size_t n) {
        // pos never passes the end, so the subtraction cannot wrap. Comparing with what is left
        // also avoids an overflow of pos + n when n is a huge length from the file.
        if (!ok || in.size() - pos < n) ok = false;
        return ok;
    }
    uint8_t u8() { return need(1) ? static_cast<uint8_t>(in[pos++]) : 0; }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[pos++])) << (8 * i);
        return v;
    }
    uint64_t u64() {
        if (!need(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(in[pos++])) << (8 * i);
        return v;
    }
    double f64() {
        const uint64_t bits = u64();
        double v = 0;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string text() {
        const uint32_t n = u32();
        if (!need(n)) return std::string();
        std::string s(in.substr(pos, n));
        pos += n;
        return s;
    }
    // A count of records each at least minimum bytes long: more than the rest can hold fails.
    uint32_t count(std::size_t minimum) {
        const uint32_t n = u32();
        if (ok && n > (in.size() - pos) / minimum) ok = false;
        return ok ? n : 0;
    }
};

}  // namespace

// The order of the writes is the file format, as no field is named or tagged. DecodeDialogFile
// must read the same fields in the same order, and kDialogFileVersion tells both sides apart when
// the layout changes.
std::string EncodeDialogFile(const TFaultModuleOptions& o, const TDialogReport& r) {
    Writer w;
    w.out.append(kDialogFileMagic, sizeof kDialogFileMagic);
    w.u32(kDialogFileVersion);
    std::string options;
    o.SaveToStream(options);
    w.text(options);
    const TReportText& t = r.Report;
    for (const std::string* s : {&t.ConsolePrefix, &t.GeneralSection, &t.StackAndModules, &t.ProcessorSection,
                                 &t.ReportText, &t.Module, &t.Address, &t.Type, &t.Message})
        w.text(*s);
    w.u32(static_cast<uint32_t>(r.Stack.size()));
    for (const TFaultDebugInfo& e : r.Stack) {
        w.u8(e.Kind);
        w.text(e.ModuleName);
        w.u64(e.ModuleHandle);
        w.u32(static_cast<uint32_t>(e.ThreadId));
        w.u8(e.Running);
        w.u8(e.MainThread);
        w.u32(static_cast<uint32_t>(e.Priority));
        w.text(e.ThreadClass);
        w.u64(e.Address);
        w.text(e.UnitName);
        w.text(e.ClassName);
        w.text(e.ProcedureName);
        w.u32(static_cast<uint32_t>(e.Line));
        // Negative numbers survive the cast: an offset of -1 is stored as 0xFFFFFFFF and cast back
        // to -1 when read.
        w.u32(static_cast<uint32_t>(e.LineOffset));
    }
    w.u32(static_cast<uint32_t>(r.Modules.size()));
    for (const TFaultModuleInfo& m : r.Modules) {
        w.u64(m.Handle);
        w.u64(m.Start);
        w.u64(m.End);
        w.text(m.FileName.str());
        w.text(m.Description);
        w.text(m.Version);
        w.u64(m.FileSize);
        w.f64(m.LastWriteTime);
        w.u8(m.Kind);
    }
    w.text(r.CustomData);
    w.text(r.ExceptionMessage);
    w.u8(r.Duplicate);
    w.u32(static_cast<uint32_t>(r.ErrorsThisRun));
    w.u8(r.SendingConfigured);
    return w.out;
}

// Reads what EncodeDialogFile wrote. On failure error is set and o is unchanged, but r may already
// hold part of the data and should be discarded.
bool DecodeDialogFile(std::string_view data, TFaultModuleOptions& o, TDialogReport& r, std::string& error) {
    Reader rd{data};
    if (data.size() < sizeof kDialogFileMagic || data.substr(0, sizeof kDialogFileMagic) != std::string_view(kDialogFileMagic, 8)) {
        error = "The file is no dialog file of the crash reporter.";
        return false;
    }
    rd.pos = sizeof kDialogFileMagic;
    const uint32_t version = rd.u32();
    // A file too short to hold the version passes this test and is reported at the end as ending
    // early, not as having a wrong version.
    if (rd.ok && version != kDialogFileVersion) {
        error = "The dialog file has version " + std::to_string(version) + ", expected " +
                std::to_string(kDialogFileVersion) + ".";
        return false;
    }
    const std::string options = rd.text();
    TReportText& t = r.Report;
    for (std::string* s : {&t.ConsolePrefix, &t.GeneralSection, &t.StackAndModules, &t.ProcessorSection, &t.ReportText,
                           &t.Module, &t.Address, &t.Type, &t.Message})
        *s = rd.text();
    // 40 is below the 55 bytes an entry with empty texts takes, so a valid file is not refused
    // here.
    const uint32_t entries = rd.count(40);
    for (uint32_t i = 0; i < entries && rd.ok; ++i) {
        TFaultDebugInfo e;
        e.Kind = rd.u8();
        e.ModuleName = rd.text();
        e.ModuleHandle = static_cast<uintptr_t>(rd.u64());
        e.ThreadId = static_cast<pid_t>(rd.u32());
        e.Running = rd.u8();
        e.MainThread = rd.u8();
        e.Priority = static_cast<int>(rd.u32());
        e.ThreadClass = rd.text();
        e.Address = static_cast<uintptr_t>(rd.u64());
        e.UnitName = rd.text();
        e.ClassName = rd.text();
        e.ProcedureName = rd.text();
        e.Line = static_cast<int>(rd.u32());
        e.LineOffset = static_cast<int>(rd.u32());
        r.Stack.push_back(std::move(e));
    }
    const uint32_t modules = rd.count(57);
    for (uint32_t i = 0; i < modules && rd.ok; ++i) {
        TFaultModuleInfo m;
        m.Handle = static_cast<uintptr_t>(rd.u64());
        m.Start = static_cast<uintptr_t>(rd.u64());
        m.End = static_cast<uintptr_t>(rd.u64());
        m.FileName = platform::SystemName::Given(rd.text().c_str());
        m.Description = rd.text();
        m.Version = rd.text();
        m.FileSize = rd.u64();
        m.LastWriteTime = rd.f64();
        m.Kind = rd.u8();
        r.Modules.push_back(std::move(m));
    }
    r.CustomData = rd.text();
    r.ExceptionMessage = rd.text();
    r.Duplicate = rd.u8();
    r.ErrorsThisRun = static_cast<int>(rd.u32());
    r.SendingConfigured = rd.u8();
    if (!rd.ok) {
        error = "The dialog file ends early or holds a length beyond its end.";
        return false;
    }
    // The version is a global that must be set before the options are loaded. Loading comes last,
    // after the whole file has proved readable.
    OptionsStreamVersion = kOptionsFormatVersion;
    o.LoadFromStream(options);
    return true;
}

// Makes text fit for the line protocol: spaces and line breaks would otherwise split a command.
// "Hi" becomes "4869", and empty text becomes "-" so that its field does not vanish between the
// spaces.
std::string HexText(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * text.size());
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out.empty() ? "-" : out;
}

// Decodes up to the first pair that is not hexadecimal. The "-" of an empty text has no full pair
// and gives an empty string; a single digit left at the end is ignored.
std::string UnhexText(std::string_view hex) {
    // Clearing bit 0x20 turns lower case letters into upper case, so both forms are read.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) break;
        out.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The helper process
// ---------------------------------------------------------------------------------------------

THelperFrontEnd::THelperFrontEnd(const TFaultModuleOptions& o, const TDialogReport& r) : data_(EncodeDialogFile(o, r)) {}

// Ends the helper in steps: close its input, read what it still sends, then wait for the process
// so that no zombie remains. The dialog file is removed last, when the helper can no longer need
// it.
THelperFrontEnd::~THelperFrontEnd() {
    // shutdown and not close: fromHelper_ is a second descriptor of the same socket, so closing
    // this one alone would not show the helper an end of input.
    if (toHelper_ >= 0) shutdown(toHelper_, SHUT_WR);   // the helper ends at the end of its input
    if (fromHelper_ >= 0) {
        // Give it a moment to hand a clipboard copy over, then leave it.
        std::string line;
        while (receive(line, 2000)) {
        }
        close(fromHelper_);
    }
    if (toHelper_ >= 0) close(toHelper_);
    if (pid_ > 0) {
        int status = 0;
        // 0 means that the helper still runs. It is then told to end, and the second waitpid waits
        // for that without a limit.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
        }
    }
    if (!file_.empty()) platform::RemoveName(file_);
}

// Starts the helper on first use. pid_ is 0 before the attempt, -1 after a failed one and positive
// once it runs, so a failure is remembered and not tried again.
bool THelperFrontEnd::start() {
    if (pid_ != 0) return pid_ > 0;
    pid_ = -1;
    const platform::SystemName program = CrashDialogProgram.empty()
                                             ? platform::ExecutableFolder() / platform::NativeName("krbsw-crash-dialog")
                                             : CrashDialogProgram;
    if (access(program.c_str(), X_OK) != 0) return false;
    try {
        file_ = WithTrailingSeparator(AttachmentFolder()) + "dialog-" + std::to_string(getpid()) + ".bin";
    } catch (...) {
        return false;
    }
    {
        int fd = -1;
        if (platform::OpenToCreate(file_, O_WRONLY | O_TRUNC, 0600, fd) != 0) return false;
        std::size_t done = 0;
        while (done < data_.size()) {
            const ssize_t n = write(fd, data_.data() + done, data_.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
        // A partly written file is not handed over. file_ is already set, so the destructor
        // removes the remains.
        if (done != data_.size()) return false;
    }
    // One socket pair carries both directions: sending on it never raises SIGPIPE.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The helper's input and output are the pair's other end; it gets no other descriptor of the
    // program and no signal mask of the handling thread.
    platform::SpawnRequest request;
    request.program = program;
    request.arguments = {platform::NativeName(file_).str()};
    request.standardStreams = pair[1];
    platform::SpawnedChild child;
    const int rc = platform::Spawn(request, child);
    // The parent's copy of the helper's end must go. While it is open, the death of the helper
    // would not appear as end of input, and a read without a limit would wait forever.
    close(pair[1]);
    if (rc != 0) {
        close(pair[0]);
        return false;
    }
    pid_ = child.pid;
    toHelper_ = pair[0];
    // A second descriptor for the same socket, so the two directions can be closed separately. If
    // it fails, the value is negative and receive() returns false once its buffer holds no line.
    fromHelper_ = fcntl(pair[0], F_DUPFD_CLOEXEC, 0);
    return true;
}
// Sends one command line; line must hold no line break of its own, which is why texts go through
// HexText. False means that the helper is not running or has closed its end.
bool THelperFrontEnd::send(const std::string& line) {
    if (toHelper_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(toHelper_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Returns the next full line without its line break; a negative limit waits until one comes or the
// helper ends. Bytes after the line stay in buffer_ for the next call, and a buffered line is
// returned even if the time is up. An unfinished line at the end of input is not returned.
bool THelperFrontEnd::receive(std::string& line, int limitMilliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    for (;;) {
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        }
        if (fromHelper_ < 0) return false;
        int wait = -1;
        if (limitMilliseconds >= 0) {
            // Worked out anew in each pass, so signals and partial lines do not extend the limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        pollfd p{fromHelper_, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char chunk[4096];
        const ssize_t n = read(fromHelper_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Sends the command that opens a window and waits for "UP", skipping other lines. The limit
// applies to each line and not to the whole wait.
bool THelperFrontEnd::open(const std::string& command, int limitMilliseconds) {
    if (!start() || !send(command)) return false;
    std::string line;
    while (receive(line, limitMilliseconds))
        if (line == "UP") {
            if (DialogUpNotify) DialogUpNotify();
            return true;
        }
    return false;
}

// The options and report passed here are ignored: the helper shows the data encoded in the
// constructor. Only the two boxes travel with the command, as "ERROR 10" for send ticked and
// screenshot not.
bool THelperFrontEnd::ErrorDialog(const TFaultModuleOptions&, const TDialogReport&, TErrorDialogAnswer& answer) {
    if (!open("ERROR " + std::to_string(answer.SendChecked) + std::to_string(answer.ScreenshotChecked),
              HelperWindowUpMilliseconds))
        return false;
    std::string line;
    // Waits without a limit, since the user decides when to close the dialog. If the helper ends
    // without an answer, the loop stops, the boxes keep their values and the dialog still counts
    // as shown.
    while (receive(line, -1)) {
        // Four digits follow the word: "ANSWER 1010" means send, no screenshot, copy, no
        // termination. The length test covers the last index, 10.
        if (line.rfind("ANSWER ", 0) == 0 && line.size() >= 11) {
            answer.SendChecked = line[7] == '1';
            answer.ScreenshotChecked = line[8] == '1';
            answer.CopyChecked = line[9] == '1';
            answer.TerminationRequested = line[10] == '1';
            break;
        }
    }
    answer.Shown = true;
    return true;
}

// The typed text comes back in hexadecimal, so it may span several lines. If the helper ends
// first, text is unchanged and the result is still true, because the window was up.
bool THelperFrontEnd::RequestDialog(const TFaultModuleOptions&, std::string& text) {
    if (!open("REQUEST", HelperWindowUpMilliseconds)) return false;
    std::string line;
    while (receive(line, -1))
        if (line.rfind("TEXT ", 0) == 0) {
            text = UnhexText(std::string_view(line).substr(5));
            break;
        }
    return true;
}

bool THelperFrontEnd::MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) {
    if (!open("MESSAGE " + std::to_string(kind) + " " + HexText(caption) + " " + HexText(text), HelperWindowUpMilliseconds))
        return false;
    std::string line;
    while (receive(line, -1))
        if (line == "DONE") break;
    return true;
}

// yes is set only when a "YES" line arrives; if the helper ends without one, the caller's value
// stands.
bool THelperFrontEnd::Question(const std::string& caption, const std::string& text, bool& yes) {
    if (!open("QUESTION " + HexText(caption) + " " + HexText(text), HelperWindowUpMilliseconds)) return false;
    std::string line;
    while (receive(line, -1))
        if (line.rfind("YES ", 0) == 0) {
            yes = line == "YES 1";
            break;
        }
    return true;
}

bool THelperFrontEnd::OpenProgress(const TFaultModuleOptions&) { return open("PROGRESS", HelperWindowUpMilliseconds); }
void THelperFrontEnd::ProgressText(const std::string& text) { send("PTEXT " + HexText(text)); }
void THelperFrontEnd::ProgressPosition(int position) { send("PPOS " + std::to_string(position)); }
void THelperFrontEnd::CloseProgress() { send("PCLOSE"); }

// The helper writes the picture to a file named here and answers only whether it did, so the
// pixels do not pass through the line protocol. The name depends on the process alone, so two
// captures must not run at once.
bool THelperFrontEnd::CaptureScreen(const TScreenShotRequest& request, TScreenPicture& picture) {
    const std::string file = WithTrailingSeparator(AttachmentFolder()) + "shot-" + std::to_string(getpid()) + ".bin";
    auto rect = [](const TScreenRect& r) {
        return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Width) + " " +
               std::to_string(r.Height);
    };
    if (!start() ||
        !send("SHOT " + std::to_string(request.ActiveWindowOnly ? 1 : 0) + " " + rect(request.WindowRect) + " " +
              rect(request.FocusRect) + " " + HexText(file)))
        return false;
    std::string line;
    bool taken = false;
    while (receive(line, HelperWindowUpMilliseconds))
        if (line.rfind("SHOT ", 0) == 0) {
            taken = line == "SHOT 1";
            break;
        }
    std::string data;
    // An unreadable file leaves data empty, which DecodeScreenPicture refuses.
    if (taken && platform::ReadFileBytes(file, data, platform::kConfigurationFileLimit) != 0) data.clear();
    platform::RemoveName(file);
    return taken && DecodeScreenPicture(data, picture);
}

// Layout: an 8-byte mark, width and height, then 4 bytes per pixel, lowest byte first. A 2 x 1
// picture takes 16 + 8 = 24 bytes. Pixels must hold width times height values, or the decoder
// refuses the result.
std::string EncodeScreenPicture(const TScreenPicture& picture) {
    std::string out = "KRBSHOT1";
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    };
    put(static_cast<uint32_t>(picture.Width));
    put(static_cast<uint32_t>(picture.Height));
    for (uint32_t p : picture.Pixels) put(p);
    return out;
}

// Checks everything before it touches picture, so a refused file leaves it unchanged.
bool DecodeScreenPicture(std::string_view data, TScreenPicture& picture) {
    auto get = [&data](std::size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])) << (8 * i);
        return v;
    };
    if (data.size() < 16 || data.substr(0, 8) != "KRBSHOT1") return false;
    const uint32_t width = get(8), height = get(12);
    // At most a picture of 16384 x 16384 pixels.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
    // Multiplied in 64 bits. The exact size test comes before resize, so the memory reserved is
    // bounded by the data actually present and get() stays within it.
    const uint64_t count = static_cast<uint64_t>(width) * height;
    if (data.size() != 16 + count * 4) return false;
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Pixels.resize(count);
    for (uint64_t i = 0; i < count; ++i) picture.Pixels[i] = get(16 + i * 4);
    return true;
}

// Needs no window: starts the helper if necessary and waits for its "CLIPPED" line. A helper that
// stays silent counts as a failed copy.
bool THelperFrontEnd::CopyToClipboard(const std::string& text) {
    if (!start() || !send("CLIP " + HexText(text))) return false;
    std::string line;
    while (receive(line, HelperWindowUpMilliseconds))
        if (line.rfind("CLIPPED ", 0) == 0) return line == "CLIPPED 1";
    return false;
}

}  // namespace crash_reporter
