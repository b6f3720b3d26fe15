// A program that starts the crash reporter and then faults in the way its first argument names.
// Before the fault it prints "LINE <n>" (the source line of the faulting statement) and
// "FUNCTION <name>" on standard output, so the tests can look for them in the report.
//
// Environment: KRBSW_HOME (program folder: the log file lies there), CRASH_HELPER_WATCHDOG_MS,
// CRASH_HELPER_VERSION (the version the program gives itself, set after the crash reporter has
// started, as krbsw does), CRASH_HELPER_RESET_ON_NEW_VERSION (a new version starts a new log).

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "ECallStack.h"
#include "ECore.h"
#include "EEvents.h"
#include "EHandling.h"
#include "ESockets.h"
#include "dialog_front_end.h"
#include "program_folder.h"
#include "safe_file.h"

namespace {

// A filtered class and one descending from it.
struct EFiltered : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EFilteredDetail : EFiltered {
    using EFiltered::EFiltered;
};

void announce(const char* function, int line) {
    std::printf("FUNCTION %s\nLINE %d\n", function, line);
    std::fflush(stdout);
}

// The faults are written in assembly, so no sanitizer check of the compiler stands in front of
// them and the fault happens exactly on the announced line.
__attribute__((noinline)) void FaultSegv() {
    announce(__func__, __LINE__ + 1);
    asm volatile("movl $1, (%0)" : : "r"(static_cast<uintptr_t>(0x10)) : "memory");
}

__attribute__((noinline)) void FaultBus() {
    const std::string path = platform::ProgramFolder() + "/empty.bin";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    int value = 0;
    announce(__func__, __LINE__ + 1);
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(map) : "memory");
    std::printf("%d\n", value);
}

__attribute__((noinline)) void FaultFpe() {
    int quotient = 0;
    const int divisor = 0;
    announce(__func__, __LINE__ + 1);
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(7), "r"(divisor) : "edx");
    std::printf("%d\n", quotient);
}

__attribute__((noinline)) void FaultIll() {
    announce(__func__, __LINE__ + 1);
    asm volatile("ud2");
}

__attribute__((noinline)) void FaultAbort() {
    announce(__func__, __LINE__ + 1);
    std::abort();
}

__attribute__((noinline)) void ThrowUncaught() {
    announce(__func__, __LINE__ + 1);
    throw std::runtime_error("Nobody catches this");
}

void* pthreadBody(void*) {
    ThrowUncaught();
    return nullptr;
}

// Two threads fault at the same moment.
std::atomic<int> g_ready{0};
__attribute__((noinline)) void FaultTogether() {
    ++g_ready;
    while (g_ready.load() < 2) {
    }
    asm volatile("movl $1, (%0)" : : "r"(static_cast<uintptr_t>(0x20)) : "memory");
}

// Three caught errors with the automatic crash on after count errors.
void repeatedErrors(int count) {
    auto& options = crash_reporter::CurrentFaultLogOptions();
    options.SetBehaviourFlags(options.BehaviourFlags() | crash_reporter::bhAutoCrash);
    options.SetCrashErrorCount(count);
    options.SetCrashAction(crash_reporter::taTerminate);
    for (int i = 1; i <= 3; ++i) {
        std::printf("ERROR %d\n", i);
        std::fflush(stdout);
        crash_reporter::HandleCaughtException("EConvertError", "Not a number", 0);
    }
}

// A stream whose every write faults: malloc_info writes to it while it holds the allocator's lock.
ssize_t faultingWrite(void*, const char*, size_t) {
    FaultSegv();
    return 0;
}

void runMode(const std::string& mode) {
    if (mode == "segv") FaultSegv();
    else if (mode == "bus") FaultBus();
    else if (mode == "fpe") FaultFpe();
    else if (mode == "ill") FaultIll();
    else if (mode == "abort") FaultAbort();
    else if (mode == "throw-main") ThrowUncaught();
    else if (mode == "throw-thread") std::thread([] { ThrowUncaught(); }).join();
    else if (mode == "throw-pthread") {
        pthread_t thread;
        pthread_create(&thread, nullptr, pthreadBody, nullptr);
        pthread_join(thread, nullptr);
    } else if (mode == "segv-with-threads") {
        // Two more threads that only wait: their stacks appear as running threads.
        std::atomic<bool> stop{false};
        std::thread a([&] { while (!stop) usleep(1000); });
        std::thread b([&] { while (!stop) usleep(1000); });
        usleep(20000);
        FaultSegv();
        stop = true;
        a.join();
        b.join();
    } else if (mode == "fault-in-handling") {
        crash_reporter::ExceptionNotify = [](const crash_reporter::TFaultExceptionRecord&, bool&) {
            asm volatile("movl $1, (%0)" : : "r"(static_cast<uintptr_t>(0x30)) : "memory");
        };
        FaultSegv();
    } else if (mode == "throw-in-handling") {
        crash_reporter::CustomDataRequest = [](const crash_reporter::TFaultExceptionRecord&, std::string&) {
            throw std::logic_error("a receiver fails");
        };
        FaultSegv();
    } else if (mode == "allocator-lock") {
        cookie_io_functions_t io{};
        io.write = faultingWrite;
        FILE* stream = fopencookie(nullptr, "w", io);
        setvbuf(stream, nullptr, _IONBF, 0);
        malloc_info(0, stream);
    } else if (mode == "two-threads") {
        std::thread a(FaultTogether);
        std::thread b(FaultTogether);
        a.join();
        b.join();
    } else if (mode == "wait") {
        // Waits for a signal from outside.
        std::printf("READY\n");
        std::fflush(stdout);
        for (;;) usleep(10000);
    } else if (mode == "caught") {
        // An exception the program caught, handed over explicitly; the program goes on.
        std::printf("GOON %d\n", crash_reporter::HandleCaughtException("EConvertError", "Not a number", 0));
        std::printf("THREADS %d\n", crash_reporter::TrackedThreadCount());
        return;
    } else if (mode == "autocrash") {
        // The second error within a minute ends the program.
        repeatedErrors(2);
        return;
    } else if (mode == "autocrash-zero") {
        // With a count below 1 the automatic crash never fires: every error is reported.
        repeatedErrors(0);
        return;
    } else if (mode == "send-mail") {
        // A fatal fault whose report is mailed through the tests' SMTP peer.
        auto& options = crash_reporter::CurrentFaultLogOptions();
        options.SetMailMode(crash_reporter::mmSmtpServer);
        options.SetSmtpServer("127.0.0.1");
        options.SetSmtpServerPort(static_cast<uint16_t>(std::atoi(std::getenv("CRASH_HELPER_SMTP_PORT"))));
        options.SetMailRecipients("support@example.test");
        options.SetMailSubject("Crash report");
        options.SetSendFlags(options.SendFlags() | crash_reporter::sfSendInThread);
        FaultSegv();
    } else if (mode == "autocrash-send-thread") {
        // Reports sent on their own thread: that thread ends the program after the second.
        auto& options = crash_reporter::CurrentFaultLogOptions();
        options.SetBehaviourFlags(options.BehaviourFlags() | crash_reporter::bhAutoCrash);
        options.SetCrashErrorCount(2);
        options.SetCrashAction(crash_reporter::taTerminate);
        options.SetUploadMode(crash_reporter::umHttp);
        options.SetUploadURL("http://127.0.0.1:" + std::string(std::getenv("CRASH_HELPER_HTTP_PORT")) + "/up");
        options.SetSendFlags(options.SendFlags() | crash_reporter::sfSendInThread);
        for (int i = 1; i <= 2; ++i) {
            std::printf("ERROR %d\n", i);
            std::fflush(stdout);
            std::printf("GOON %d\n", crash_reporter::HandleCaughtException("EConvertError", "Not a number", 0));
            std::fflush(stdout);
        }
        // The sending thread ends the process; this line waits for it within the test's limit.
        for (;;) usleep(10000);
    } else if (mode == "batch") {
        FaultSegv();
    } else if (mode == "disabled-batch") {
        // Switched off: a caught exception is not reported, an uncaught one ends the program as
        // without the crash reporter; the batch result is still written.
        crash_reporter::CurrentFaultLogOptions().SetActive(false);
        std::printf("GOON %d\n", crash_reporter::HandleCaughtException("EConvertError", "Not a number", 0));
        std::fflush(stdout);
        ThrowUncaught();
    } else if (mode == "cgi") {
        // Run by a web server or not: standard output carries nothing of the program's own.
        throw std::runtime_error("Value <b> & \"quoted\" is wrong");
    } else if (mode == "abandoned-callers") {
        // Four callers give up waiting (their reports take longer than the watchdog's time); then
        // a caught exception and a fatal signal must still be reported.
        static std::atomic<int> notified{0}, saved{0};
        crash_reporter::ExceptionNotify = [](const crash_reporter::TFaultExceptionRecord&, bool&) {
            if (++notified <= 4) usleep(static_cast<useconds_t>(crash_reporter::WatchdogMilliseconds + 1000) * 1000);
        };
        crash_reporter::ExceptionActionNotify = [](const crash_reporter::TFaultExceptionRecord&,
                                                   crash_reporter::TFaultAction action, bool&) {
            if (action == crash_reporter::faAfterSave) ++saved;
        };
        std::thread callers[4];
        for (auto& t : callers)
            t = std::thread([] { std::printf("GAVEUP %d\n", crash_reporter::HandleCaughtException("EConvertError", "Slow", 0)); });
        for (auto& t : callers) t.join();
        while (saved.load() < 4) usleep(1000);
        std::printf("GOON %d\n", crash_reporter::HandleCaughtException("EConvertError", "Fifth", 0));
        std::fflush(stdout);
        FaultSegv();
    } else if (mode == "restart") {
        // A windowed program whose user chose Restart: descriptors of its own that a careless
        // start would hand on (neither is close-on-exec), another working folder by now, then a
        // fault. The restarted instance reports what it got.
        char cwd[4096] = {};
        std::printf("START %s\n", getcwd(cwd, sizeof cwd) ? cwd : "");
        std::printf("OWN %d %d\n", open("/dev/null", O_RDONLY), socket(AF_INET, SOCK_STREAM, 0));
        std::fflush(stdout);
        crash_reporter::InstallDialogFrontEnd(std::make_shared<crash_reporter::TConsoleFrontEnd>());
        crash_reporter::ForceTermination(crash_reporter::taRestart);
        if (FILE* marker = std::fopen((platform::ProgramFolder() + "/restart.marker").c_str(), "w"))
            std::fclose(marker);
        if (chdir("/") != 0) std::exit(2);
        FaultSegv();
    } else if (mode == "filtered") {
        auto& options = crash_reporter::CurrentFaultLogOptions();
        options.SetFilterClassNames({"EFiltered"});
        options.SetFilterMessages({""});
        std::printf("FIRST %d\n", crash_reporter::HandleCaughtException("EConvertError", "Reported", 0));
        std::printf("SECOND %d\n", crash_reporter::HandleCaughtException("EFiltered", "Not reported", 0));
        // Handed over inside its catch block: the filter sees the class and its ancestors.
        try {
            throw EFilteredDetail("Descends from a filtered class");
        } catch (const std::exception& e) {
            std::printf("THIRD %d\n", crash_reporter::HandleCaughtException("EFilteredDetail", e.what(), 0));
        }
        return;
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        std::exit(2);
    }
}

// The restarted instance of mode "restart": what it got from the instance that restarted it (its
// folder, arguments, open descriptors and blocked signals), written to "restarted.txt".
void writeRestartedReport(int argc, char** argv) {
    std::string text;
    char cwd[4096] = {};
    text += std::string("FOLDER ") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    text += "ARGUMENTS";
    for (int i = 1; i < argc; ++i) text += std::string(" [") + argv[i] + "]";
    text += "\nDESCRIPTORS";
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(dir)) text += std::string(" ") + e->d_name;
        closedir(dir);
    }
    text += "\n";
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "SigBlk:", 7) == 0)
                text += std::string("BLOCKED ") + (line + 7 + std::strspn(line + 7, " \t"));
        std::fclose(status);
    }
    const std::string path = platform::ProgramFolder() + "/restarted.txt";
    if (FILE* f = std::fopen((path + ".tmp").c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename((path + ".tmp").c_str(), path.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string restartMarker = platform::ProgramFolder() + "/restart.marker";
    if (argc > 1 && std::string(argv[1]) == "restart" && access(restartMarker.c_str(), F_OK) == 0) {
        writeRestartedReport(argc, argv);
        return 0;
    }
    if (const char* ms = std::getenv("CRASH_HELPER_WATCHDOG_MS")) crash_reporter::WatchdogMilliseconds = std::atoi(ms);
    if (const char* ms = std::getenv("CRASH_HELPER_PREPARATION_PAUSE_MS"))
        crash_reporter::PreparationPauseMilliseconds = std::atoi(ms);
    // The SMTP peer's quiet period, shortened.
    crash_reporter::ReceiveQuietMilliseconds = 20;
    const std::string mode = argc > 1 ? argv[1] : "";
    crash_reporter::ActiveControlsHandler = [] {
        crash_reporter::TActiveControls c;
        c.FormClass = "TfrmMain";
        c.FormText = "KRB-SW";
        c.ControlClass = "QLineEdit";
        c.ControlText = "secret";
        c.ControlIsPassword = true;
        c.DisplayMode = "1024 x 768, 24 bit";
        return c;
    };
    if (mode == "batch" || mode == "disabled-batch") {
        crash_reporter::BatchModeHandler = [] { return true; };
        // Saved as the program saves its result file: through the platform's safe save, which
        // follows only the user's and root's links.
        crash_reporter::BatchResultWriter = [](const std::string& message) {
            static_cast<void>(platform::WriteFileSafely(platform::ProgramPathWithExtension(".ERG"),
                                                        "-1\r\nFEHLER: " + message + "\r\n"));
        };
    }
    crash_reporter::ExceptionLogInit(argc, argv);
    const char* version = std::getenv("CRASH_HELPER_VERSION");
    crash_reporter::SetProgramVersionInfo("Program that faults on request", version ? version : "1.2.3.4");
    if (const char* reset = std::getenv("CRASH_HELPER_RESET_ON_NEW_VERSION"); reset && *reset == '1') {
        auto& options = crash_reporter::CurrentFaultLogOptions();
        options.SetLogFlags(options.LogFlags() | crash_reporter::lgResetOnNewVersion);
    }
    runMode(mode);
    return 0;
}
