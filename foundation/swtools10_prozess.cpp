// Running programs and processes.

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "file_names.h"
#include "process.h"
#include "swtools10.h"
#include "text_file.h"

ProzessEndeZeiten ProzessEndeWartezeit;

namespace {

// How long ShellAusfuehren waits for the opener to report; an opener still running then has found
// the application and counts as success.
constexpr std::chrono::milliseconds kShellOpenWait{10000};

// Results of ShellAusfuehren in the shell's numbering.
constexpr int kShellSuccess = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellNoAssociation = 31;

std::string ErrorText(int error) { return std::strerror(error); }

// The program file as the system names it: an absolute path with "/" (so that it still names the
// program after the change into its folder), or the bare name when it has no folder. The working
// folder is the system's name already; only the program's name is converted.
platform::SystemName ProgramPath(const std::string& programFile) {
    const std::string path = PfadNormieren(programFile);
    if (path.find('/') == std::string::npos || path.front() == '/') return platform::NativeName(path);
    return platform::CurrentFolder() / platform::NativeName(path);
}

// Waits in steps until the process no longer runs or the maximum has passed.
bool WaitUntilGone(pid_t processId) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ProzessEndeWartezeit.maximumMs);
    bool running = true;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(ProzessEndeWartezeit.schrittMs));
        running = ProzessLaeuft(processId);
    } while (running && std::chrono::steady_clock::now() <= deadline);
    return !running;
}

}  // namespace

int ShellAusfuehren(const std::string& file, const std::string& /*parameters*/, const std::string& folder,
                    int /*showMode*/) {
    platform::SpawnRequest request;
    request.program = platform::NativeName("xdg-open");
    request.arguments = {platform::NativeName(PfadNormieren(file)).str()};
    request.workingFolder = platform::NativeName(PfadNormieren(folder));
    platform::SpawnedChild child;
    if (platform::Spawn(request, child) != 0) return kShellNoAssociation;
    const platform::WaitResult waited =
        platform::WaitForChild(child, std::chrono::steady_clock::now() + kShellOpenWait);
    switch (waited.outcome) {
    case platform::WaitOutcome::TimedOut:
        platform::ReapInBackground(child.pid);
        return kShellSuccess;
    case platform::WaitOutcome::Failed:
        return kShellNoAssociation;
    case platform::WaitOutcome::Ended:
        break;
    }
    if (waited.exitCode == 0) return kShellSuccess;
    if (waited.exitCode == 2) return kShellFileNotFound;
    return kShellNoAssociation;
}

int ProgrammAusfuehren(const std::string& programFile, const std::vector<std::string>& arguments,
                       uint32_t timeoutMs, Tstringarray* output, pid_t* processId) {
    if (processId) *processId = 0;
    platform::SpawnRequest request;
    // The program file is a name of the program's; the arguments are passed as they are.
    request.program = ProgramPath(programFile);
    request.arguments = arguments;
    request.workingFolder = request.program.Folder();
    // Output is captured only when the call waits for the program; a program not waited for keeps
    // the program's own standard output.
    request.captureOutput = output != nullptr && timeoutMs != 0;

    platform::SpawnedChild child;
    int pipeError = 0;
    if (request.program.empty() || platform::Spawn(request, child, &pipeError) != 0) return ProgrammNichtGestartet;
    if (processId) *processId = child.pid;

    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeoutMs != KeinZeitlimit) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const platform::WaitResult waited = platform::WaitForChild(child, deadline);

    if (output) {
        if (waited.outcome == platform::WaitOutcome::Failed) {
            output->push_back(ErrorText(waited.error));
        } else if (waited.outcome == platform::WaitOutcome::TimedOut) {
            output->push_back("Timeout while executing \"" + programFile + "\"");
        } else if (pipeError != 0) {
            output->push_back("Could not create outputfile \"pipe\"!\r" + ErrorText(pipeError));
        } else if (request.captureOutput) {
            *output = platform::SplitTextLines(waited.output);
        }
    }

    if (timeoutMs == 0) {
        if (waited.outcome == platform::WaitOutcome::Ended) return waited.exitCode;
        platform::ReapInBackground(child.pid);
        return ProzessLaeuftCode;
    }
    switch (waited.outcome) {
    case platform::WaitOutcome::Failed:
        return ProgrammWartenFehler;
    case platform::WaitOutcome::TimedOut:
        return ProzessEnden(child.pid) == -1 ? ProgrammNichtBeendet : ProgrammAbgebrochen;
    case platform::WaitOutcome::Ended:
        break;
    }
    return waited.exitCode;
}

bool ProzessLaeuft(pid_t processId) { return platform::ProcessRunning(processId); }

bool ProzessBeenden(pid_t processId) {
    if (!platform::SendSignal(processId, SIGTERM)) return false;
    return WaitUntilGone(processId);
}

bool ProzessAbschiessen(pid_t processId) {
    if (!platform::SendSignal(processId, SIGKILL)) return false;
    return WaitUntilGone(processId);
}

int ProzessEnden(pid_t processId) {
    if (ProzessBeenden(processId)) return 0;
    if (ProzessAbschiessen(processId)) return 1;
    return -1;
}
