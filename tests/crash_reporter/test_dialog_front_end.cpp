// The rules of the crash reporter's windows that need no screen, and the routing of the
// in-process front end.

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "dialog_front_end.h"
#include "inifile.h"
#include "test_support.h"

using namespace crash_reporter;

// The height is not a count of the offered controls. Send and copy box together still need 20,
// while send with the screenshot box, or the copy box with the support link, need 34; nothing
// offered gives 0.
TEST(DialogRules, BottomAreaPerAvailability) {
    struct Case {
        uint8_t mail;
        uint16_t sendFlags;
        uint8_t dialogFlags;
        const char* supportPage;
        // Comes from the report, not from the options, so it is handed to DialogAvailability
        // separately. For a duplicate, the same options that give 34 give 0.
        bool duplicate;
        int height;
    } cases[] = {
        {mmNone, 0, 0, "", false, 0},                                   // nothing offered
        {mmNone, 0, 0, "  ", false, 0},                                 // a blank support page is none
        {mmSmtpServer, sfAttachScreenshot, 0, "", false, 34},           // send and screenshot
        {mmSmtpServer, 0, 0, "", false, 20},                            // send alone
        {mmSmtpServer, sfAttachScreenshot, 0, "", true, 0},             // no sending for a duplicate
        {mmNone, 0, dfCopyOption, "", false, 20},                       // copy box alone
        {mmNone, 0, dfCopyOption, "http://x", false, 34},               // copy box and support link
        {mmNone, 0, 0, "http://x", false, 20},                          // support link alone
        {mmSmtpServer, 0, dfCopyOption, "", false, 20},                 // send and copy box
    };
    for (const Case& c : cases) {
        // New options for each case, so that no flag of one row is still set in the next.
        TFaultModuleOptions o("krbsw", false);
        o.SetMailMode(c.mail);
        o.SetSendFlags(c.sendFlags);
        o.SetDialogFlags(c.dialogFlags);
        o.SetSupportPage(c.supportPage);
        // The uint8_t values are cast to int because a stream would print them as characters.
        EXPECT_EQ(BottomAreaHeight(DialogAvailability(o, c.duplicate)), c.height)
            << int(c.mail) << " " << c.sendFlags << " " << int(c.dialogFlags) << " " << c.supportPage;
    }
}

// Page numbers are fixed, while tab indexes count only the visible tabs. With modules hidden the
// pages are {0, 1, 3}, so page 3 opens at tab 2. A first page that is hidden or does not exist
// falls back to page 0 at tab 0.
TEST(DialogRules, TabsAndFirstPage) {
    struct Case {
        uint8_t logFlags;
        bool customData;
        // Only the low seven bits choose the page: 0x83 gives 3, whereas 200 (0xC8) gives 72,
        // which is no page, so page 0 opens.
        uint8_t firstPage;
        std::vector<int> pages;
        int openedPage, openedTab;
    } cases[] = {
        {lgModulesSection | lgCpuSection, false, 0, {0, 1, 2, 3}, 0, 0},
        {lgModulesSection | lgCpuSection, true, 4, {0, 1, 2, 3, 4}, 4, 4},
        {lgModulesSection | lgCpuSection, false, 4, {0, 1, 2, 3}, 0, 0},     // no custom data
        {lgCpuSection, false, 2, {0, 1, 3}, 0, 0},                           // modules hidden
        {lgCpuSection, false, 3, {0, 1, 3}, 3, 2},
        {lgModulesSection | lgCpuSection, true, 200, {0, 1, 2, 3, 4}, 0, 0},  // no such page
        {lgModulesSection | lgCpuSection, true, 0x83, {0, 1, 2, 3, 4}, 3, 3}, // the low seven bits
        {0, true, 4, {0, 1, 4}, 4, 2},
    };
    for (const Case& c : cases) {
        TFaultModuleOptions o("krbsw", false);
        o.SetLogFlags(c.logFlags);
        o.SetFirstDetailsPage(c.firstPage);
        const TDialogTabs t = DialogTabs(o, c.customData);
        EXPECT_EQ(t.Pages, c.pages) << int(c.firstPage);
        EXPECT_EQ(t.FirstPage, c.openedPage) << int(c.firstPage);
        EXPECT_EQ(t.FirstTab, c.openedTab) << int(c.firstPage);
        // PageOfVisibleTab must agree with the list DialogTabs built, tab by tab. It needs no
        // custom data argument: that page comes last, so its absence shifts no other tab.
        for (std::size_t tab = 0; tab < t.Pages.size(); ++tab)
            EXPECT_EQ(PageOfVisibleTab(static_cast<int>(tab), t.ModulesShown, t.CpuShown), t.Pages[tab]);
    }
    // Modules and CPU hidden: the third visible tab opens the Other page.
    EXPECT_EQ(PageOfVisibleTab(2, false, false), dpOther);
    // With only the CPU page shown, the tabs are 0, 1, 3, so index 2 is the CPU page.
    EXPECT_EQ(PageOfVisibleTab(2, false, true), dpCpu);
}

// Row one: a text 100 wide is raised to 250, and a text height of 20 is below 39, so it adds
// nothing: 8 + 20 + 86 = 114. Row two lies between the limits: 300 + 16 + 8 + 58 = 382 wide and 41
// + 8 + 20 + 86 = 155 high.
TEST(DialogRules, ShortFormSize) {
    struct Case {
        int textWidth, textHeight, frame, caption, width, height;
    } cases[] = {
        {100, 20, 4, 20, 250, 2 * 4 + 20 + 86},                   // at least 250 wide, no negative height
        {300, 80, 4, 20, 300 + 16 + 8 + 58, 80 - 39 + 8 + 20 + 86},
        {2000, 39, 4, 20, 640, 8 + 20 + 86},                      // capped at 640
    };
    for (const Case& c : cases) {
        // One value serves both frame arguments; it counts twice in each direction, once per side,
        // which is the 8 in the expected sizes.
        const TSize s = ShortFormSize(c.textWidth, c.textHeight, c.frame, c.frame, c.caption);
        EXPECT_EQ(s.Width, c.width) << c.textWidth;
        EXPECT_EQ(s.Height, c.height) << c.textWidth;
    }
}

// The button needs the option and more errors than the set number: with 3 set, the third error
// leaves it hidden and the fourth shows it. Its text number depends on the action alone, so it is
// also checked where the button is hidden.
TEST(DialogRules, TerminateButton) {
    struct Case {
        bool shown;
        int before, errors;
        uint8_t action;
        bool visible;
        int text;
    } cases[] = {
        {true, 3, 3, taRestart, false, 16}, {true, 3, 4, taRestart, true, 16}, {true, 0, 1, taTerminate, true, 15},
        {false, 0, 9, taTerminate, false, 15},
    };
    for (const Case& c : cases) {
        TFaultModuleOptions o("krbsw", false);
        o.SetTerminateButtonShown(c.shown);
        o.SetErrorsBeforeTerminateButton(c.before);
        o.SetTerminateButtonAction(c.action);
        EXPECT_EQ(TerminateButtonVisible(o, c.errors), c.visible);
        EXPECT_EQ(TerminateButtonText(o), c.text);
    }
}

// All steps share one ini file and build on what the step before left there, so their order
// matters.
TEST(DialogRules, WindowStateIsWrittenAndRestoredAndKeptOnTheScreen) {
    krbsw_test::TempDir dir;
    const std::string ini = dir.file("FaultLog.ini");
    const TRect screen{0, 0, 1280, 1024};
    // Defaults: centred, the bottom area included.
    TWindowState w = ReadWindowState(ini, screen, 34);
    EXPECT_EQ(w.Width, 745);
    EXPECT_EQ(w.Height, 468);
    // Integer division rounds down: 535 / 2 gives 267. The top leaves room for the bottom area
    // too: (1024 - 468 - 34) / 2 = 261.
    EXPECT_EQ(w.Left, (1280 - 745) / 2);
    EXPECT_EQ(w.Top, (1024 - 468 - 34) / 2);
    EXPECT_EQ(w.ShowState, 1);
    // Written on leaving the detailed form (height without the bottom area) and read back.
    WriteWindowState(ini, TWindowState{800, 534, 10, 20, 1}, 34);
    w = ReadWindowState(ini, screen, 34);
    EXPECT_EQ(w.Width, 800);
    // 534 - 34: the stored height leaves out the bottom area, so a later dialog with other
    // controls can add its own.
    EXPECT_EQ(w.Height, 500);
    EXPECT_EQ(w.Left, 10);
    EXPECT_EQ(w.Top, 20);
    // A maximised window keeps its last size.
    WriteWindowState(ini, TWindowState{1280, 1024, 0, 0, 3}, 34);
    w = ReadWindowState(ini, screen, 34);
    // The 1280 x 1024 of the maximised window must not replace the stored size, otherwise the
    // normal size would be lost. Only the state 3 is new.
    EXPECT_EQ(w.Width, 800);
    EXPECT_EQ(w.ShowState, 3);
    // Off the screen: moved back inside.
    platform::IniFile file(ini);
    // ReadWindowState opens the file by its path while this object is still alive, so the writes
    // have to be visible at once.
    file.WriteInteger("Coordinates", "Left", 5000);
    file.WriteInteger("Coordinates", "Top", 3000);
    w = ReadWindowState(ini, screen, 34);
    // The window is pushed back just far enough to fit: left 480, and top 490 with the bottom area
    // counted in.
    EXPECT_EQ(w.Left, 1280 - 800);
    EXPECT_EQ(w.Top, 1024 - 500 - 34);
    // Values that are no positive numbers take their defaults.
    file.WriteString("Coordinates", "Width", "wide");
    file.WriteString("Coordinates", "Height", "-3");
    // Text that is no number and a negative number are treated alike: each gives the default, here
    // with a bottom area of 0.
    w = ReadWindowState(ini, screen, 0);
    EXPECT_EQ(w.Width, 745);
    EXPECT_EQ(w.Height, 468);
    // Larger than the screen: placed at 0.
    file.WriteInteger("Coordinates", "Width", 3000);
    // Left still holds 5000 from above. Pulling the window back by its width would give 1280 -
    // 3000 = -1720, so the lower limit 0 applies.
    EXPECT_EQ(ReadWindowState(ini, screen, 0).Left, 0);
}

// The flag chooses between two separate lists, one of six columns and one of seven. The file does
// not exist yet at the first two reads, so these return the defaults.
TEST(DialogRules, ColumnWidths) {
    krbsw_test::TempDir dir;
    const std::string ini = dir.file("FaultLog.ini");
    EXPECT_EQ(ReadColumnWidths(ini, false), (std::vector<int>{89, 92, 126, 126, 200, 61}));
    EXPECT_EQ(ReadColumnWidths(ini, true), (std::vector<int>{80, 96, 175, 50, 54, 80, 712}));
    // Seven different widths, so that two columns exchanged on writing or reading would show.
    WriteColumnWidths(ini, true, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(ReadColumnWidths(ini, true), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // The fallback 0 is none of the written widths, so a missing key cannot pass.
    EXPECT_EQ(platform::IniFile(ini).ReadInteger("Coordinates", "ColMod6", 0), 6);   // Modified before Path
}

TEST(SourceJump, LineCell) {
    struct Case {
        const char* cell;
        int line, offset;
    } cases[] = {{"123[4]", 123, 4}, {"123", 123, -1}, {" 7[12] ", 7, 12}, {"9[", 9, -1}, {"9[x]", 9, -1}, {"", 0, -1}};
    for (const Case& c : cases) {
        // No case expects -5, so both outputs must be written even when the text is empty.
        int line = -5, offset = -5;
        ParseLineCell(c.cell, line, offset);
        EXPECT_EQ(line, c.line) << c.cell;
        EXPECT_EQ(offset, c.offset) << c.cell;
    }
}

// Listeners are datagram sockets named FaultLog plus a number in the runtime folder.
// SendSourceJump returns how many took the record and must not wait for any of them, because a
// listener may have stopped reading.
TEST(SourceJump, ListenerReceivesTheRecordAndNoListenerNeverBlocks) {
    krbsw_test::TempDir dir;
    // Set before the first send, so that the sockets are looked for in the test's own folder.
    krbsw_test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    // Longer than the 90 bytes a text field has, to force the cut checked below.
    const std::string longName(200, 'u');
    const TSourceJumpRecord record = BuildSourceJumpRecord("krbsw", longName, "TMain", "Run", 123, 4, 39142.5);
    // No listener at all.
    EXPECT_EQ(SendSourceJump(record), 0);
    // One listener that reads (slot 2) and one that never reads (slot 0).
    auto bind = [&](int n) {
        // A datagram socket keeps each record whole, so a single recv returns exactly one.
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string path = dir.file("FaultLog" + std::to_string(n));
        std::strcpy(a.sun_path, path.c_str());
        // The leading :: is needed because the lambda itself is named bind.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    // Slots 2 and 0 leave a gap at 1, so sending has to go on past a slot without a listener.
    const int reader = bind(2), idle = bind(0);
    EXPECT_EQ(SendSourceJump(record), 2);
    char buffer[1024];
    const ssize_t n = recv(reader, buffer, sizeof buffer, 0);
    // Four text fields of 90 bytes, two 32-bit numbers and a double: 360 + 4 + 4 + 8 = 376. A
    // change of this layout breaks listeners that read by offset.
    ASSERT_EQ(n, 376);
    EXPECT_STREQ(buffer, "krbsw");
    EXPECT_EQ(std::string(buffer + 90), std::string(89, 'u'));   // cut so it stays terminated
    EXPECT_STREQ(buffer + 180, "TMain");
    EXPECT_STREQ(buffer + 270, "Run");
    int32_t line = 0, offset = 0;
    double built = 0;
    // Copied out by memcpy because a char buffer need not be aligned for these types.
    std::memcpy(&line, buffer + 360, 4);
    std::memcpy(&offset, buffer + 364, 4);
    std::memcpy(&built, buffer + 368, 8);
    EXPECT_EQ(line, 123);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(built, 39142.5);
    // The idle listener's queue fills up: sending still returns at once.
    for (int i = 0; i < 2000; ++i) SendSourceJump(record);
    close(reader);
    close(idle);
}

TEST(RequestDialogText, TrimmedWholeAndBlankAddsNothing) {
    EXPECT_EQ(RequestSectionText("Clicked Save"), "Clicked Save");
    // Blanks and the line break at the ends go; the space between the words stays.
    EXPECT_EQ(RequestSectionText("  Clicked Save \r\n"), "Clicked Save");
    EXPECT_EQ(RequestSectionText("    "), "");
}

namespace {

// Windows that answer at once; the error dialog checks the send box and asks for the end.
class FakeWindows : public TDialogWindows {
public:
    // The id of the thread that ran ErrorDialog. It is atomic because one thread writes it and the
    // test reads it from another.
    std::atomic<int> shownOn{0};
    bool comeUp = true;
    // Calling `up` is the only sign that the window appeared. Shown is left untouched here, so a
    // test that finds it set knows that the front end did it.
    void ErrorDialog(const TFaultModuleOptions&, const TDialogReport&, const std::function<void()>& up,
                     TErrorDialogAnswer& answer) override {
        shownOn = gettid();
        if (!comeUp) return;
        up();
        answer.SendChecked = true;
        answer.TerminationRequested = true;
    }
    void RequestDialog(const TFaultModuleOptions&, const std::function<void()>& up, std::string& text) override {
        up();
        text = "typed";
    }
    void MessageBox(const std::string&, const std::string&, TMessageKind, const std::function<void()>& up) override { up(); }
    void OpenProgress(const TFaultModuleOptions&, const std::function<void()>& up) override { up(); }
    void ProgressText(const std::string&) override {}
    void ProgressPosition(int) override {}
    void CloseProgress() override {}
    bool CopyToClipboard(const std::string&) override { return true; }
    void RaiseMainWindow() override {}
};

}  // namespace

// First the calls travel through the post function to the GUI thread. After the switch to
// irExecutor they wait until a thread asks for them with RunPendingCall, and that thread runs
// them.
TEST(InProcessFrontEnd, QueuedCallsRunOnTheGuiThreadAndExecutorCallsOnTheWaitingThread) {
    auto windows = std::make_shared<FakeWindows>();
    // A stand-in GUI thread that runs what is posted to it.
    std::mutex lock;
    // Guarded by `lock`: the calling thread appends and the GUI thread takes everything out.
    std::vector<std::function<void()>> queue;
    std::atomic<bool> stop{false};
    // 0 until the thread runs. The front end takes the id when it is constructed, hence the wait
    // before that.
    std::atomic<int> guiTid{0};
    std::thread gui([&] {
        guiTid = gettid();
        while (!stop) {
            std::vector<std::function<void()>> work;
            {
                // The lock covers only the swap. The calls run without it, so a call that posts
                // another one does not block on the queue.
                std::lock_guard<std::mutex> g(lock);
                work.swap(queue);
            }
            for (auto& f : work) f();
            usleep(1000);
        }
    });
    while (!guiTid) usleep(100);
    TInProcessFrontEnd frontEnd(windows, [&](std::function<void()> f) {
        std::lock_guard<std::mutex> g(lock);
        queue.push_back(std::move(f));
    }, guiTid);
    TFaultModuleOptions o("krbsw", false);
    TDialogReport report;
    TErrorDialogAnswer answer;
    // Blocks this thread until the GUI thread has run the call, so the answer can be read right
    // after it.
    EXPECT_TRUE(frontEnd.ErrorDialog(o, report, answer));
    EXPECT_TRUE(answer.Shown && answer.SendChecked && answer.TerminationRequested);
    EXPECT_EQ(windows->shownOn.load(), guiTid.load());
    std::string text;
    EXPECT_TRUE(frontEnd.RequestDialog(o, text));
    EXPECT_EQ(text, "typed");
    EXPECT_TRUE(frontEnd.CopyToClipboard("x"));
    // The GUI thread ends before the route changes, so the calls below can only be served by
    // RunPendingCall.
    stop = true;
    gui.join();

    // The executor: the waiting thread runs the call itself.
    frontEnd.SetRoute(irExecutor);
    std::atomic<bool> done{false};
    // ErrorDialog waits on this second thread while the test thread below does the work.
    std::thread handling([&] {
        TErrorDialogAnswer a;
        EXPECT_TRUE(frontEnd.ErrorDialog(o, report, a));
        done = true;
    });
    // False from RunPendingCall means that nothing was waiting, so the loop sleeps only then. It
    // ends after the answer has gone back to the other thread.
    while (!done)
        if (!frontEnd.RunPendingCall()) usleep(500);
    handling.join();
    // The window ran on the test thread, not on the one that called ErrorDialog.
    EXPECT_EQ(windows->shownOn.load(), gettid());
}

TEST(InProcessFrontEnd, WindowNotUpInTimeCountsAsNotShownAndKeepsTheStartValues) {
    auto windows = std::make_shared<FakeWindows>();
    windows->comeUp = false;
    const int saved = WindowUpMilliseconds;
    // Shortens the wait for a window that never comes. The value is global and is put back at the
    // end for the other tests.
    WindowUpMilliseconds = 50;
    // Nobody runs what is posted: the call is never taken up.
    TInProcessFrontEnd frontEnd(windows, [](std::function<void()>) {}, 0);
    TFaultModuleOptions o("krbsw", false);
    TDialogReport report;
    TErrorDialogAnswer answer;
    // Set beforehand, to see that a call that fails leaves the user's start value alone.
    answer.SendChecked = true;
    EXPECT_FALSE(frontEnd.ErrorDialog(o, report, answer));
    EXPECT_FALSE(answer.Shown);
    EXPECT_TRUE(answer.SendChecked);
    EXPECT_FALSE(answer.TerminationRequested);
    WindowUpMilliseconds = saved;
}

// Options and report travel to the helper program in one string. Decoding must bring back equal
// values, and must answer damaged input with false and a text.
TEST(HelperFile, RoundTripAndBrokenFiles) {
    TFaultModuleOptions o("krbsw", false);
    o.SetDialogCloseSeconds(7);
    o.SetText(2, "Fehler.");
    TDialogReport r;
    r.Report.GeneralSection = "FaultLog\r\n";
    r.Report.ReportText = "whole";
    TFaultDebugInfo e;
    e.Kind = 4;
    e.ThreadId = 42;
    e.Running = true;
    e.Address = 0x1234;
    e.ProcedureName = "Run";
    e.Line = 12;
    e.LineOffset = -1;
    r.Stack = {e};
    TFaultModuleInfo m;
    m.Handle = 0x4000;
    m.FileName = platform::NativeName("/opt/krbsw");
    // The fraction .25 is exact in binary, so the value can be compared for equality after the
    // round trip.
    m.LastWriteTime = 45000.25;
    m.Kind = 1;
    r.Modules = {m};
    r.CustomData = "custom";
    r.ExceptionMessage = "Boom.";
    r.Duplicate = true;
    r.ErrorsThisRun = 5;
    r.SendingConfigured = true;
    const std::string file = EncodeDialogFile(o, r);
    TFaultModuleOptions o2("krbsw", false);
    TDialogReport r2;
    std::string error;
    ASSERT_TRUE(DecodeDialogFile(file, o2, r2, error)) << error;
    EXPECT_EQ(o2.DialogCloseSeconds(), 7);
    EXPECT_EQ(o2.GetText(2), "Fehler.");
    EXPECT_EQ(r2.Report.GeneralSection, "FaultLog\r\n");
    EXPECT_EQ(r2.Report.ReportText, "whole");
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(r2.Stack.size(), 1u);
    EXPECT_EQ(r2.Stack[0].ThreadId, 42);
    EXPECT_TRUE(r2.Stack[0].Running);
    EXPECT_EQ(r2.Stack[0].LineOffset, -1);
    ASSERT_EQ(r2.Modules.size(), 1u);
    EXPECT_EQ(r2.Modules[0].LastWriteTime, 45000.25);
    EXPECT_EQ(r2.CustomData, "custom");
    EXPECT_EQ(r2.ExceptionMessage, "Boom.");
    EXPECT_TRUE(r2.Duplicate);
    EXPECT_EQ(r2.ErrorsThisRun, 5);
    EXPECT_TRUE(r2.SendingConfigured);
    // Every shortened file, a wrong version, a huge count: an error, never a crash.
    for (std::size_t n = 0; n < file.size(); n += 7) {
        TDialogReport broken;
        // Lengths 0, 7, 14 and so on, each below the full size, so the cuts fall into different
        // fields.
        EXPECT_FALSE(DecodeDialogFile(file.substr(0, n), o2, broken, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    std::string wrongVersion = file;
    // Byte 8 carries the version; any change here also needs the check below to keep naming it.
    wrongVersion[8] = 2;
    EXPECT_FALSE(DecodeDialogFile(wrongVersion, o2, r2, error));
    EXPECT_NE(error.find("version"), std::string::npos);
    // Line ends and a byte that is not valid UTF-8 must come through unchanged, so the text is
    // handled as bytes.
    EXPECT_EQ(UnhexText(HexText("a\r\n\xFC")), "a\r\n\xFC");
    EXPECT_EQ(UnhexText(HexText("")), "");
}

// When the program cannot be started, the call returns false instead of throwing or waiting, and
// the process id stays -1.
TEST(HelperFrontEnd, MissingHelperShowsNothing) {
    const platform::SystemName saved = CrashDialogProgram;
    CrashDialogProgram = platform::NativeName("/nonexistent/krbsw-crash-dialog");
    TFaultModuleOptions o("krbsw", false);
    TDialogReport r;
    THelperFrontEnd helper(o, r);
    TErrorDialogAnswer a;
    EXPECT_FALSE(helper.ErrorDialog(o, r, a));
    EXPECT_FALSE(a.Shown);
    EXPECT_EQ(helper.ProcessId(), -1);
    // The program name is global, so the following tests need the old one back.
    CrashDialogProgram = saved;
}
