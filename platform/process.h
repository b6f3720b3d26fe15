#pragma once
// Child processes: started with an argument vector through posix_spawn (never through a shell),
// waited for with a deadline while their output is read from a pipe, and ended with signals. A
// child gets standard input, output and error and no other descriptor of this process (every one
// from 3 on is closed, also those a library opened without close-on-exec), no blocked signal and
// the default handling of every signal. Every program the program starts goes through Spawn.
// Names (program, arguments, working folder) are passed as the system takes them (UTF-8).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "file_names.h"

namespace platform {

struct SpawnRequest {
    SystemName program;                  // a path, or a bare name looked up in PATH
    std::vector<std::string> arguments;  // behind the program name, in the system's text
    SystemName workingFolder;            // empty: the caller's
    bool captureOutput = false;          // standard output and standard error into one pipe
    std::string argumentZero;            // the child's own name (argv[0]); empty: program
    int standardStreams = -1;            // not -1: this descriptor is the child's input and output
    bool ownProcessGroup = false;        // the child leads a process group of its own
};

// A started child. outputFd is the reading end of its output pipe (-1 without capture).
struct SpawnedChild {
    pid_t pid = 0;
    int outputFd = -1;
};

// Starts the child. Returns 0 or the errno value of the failure (a program that cannot be executed
// is such a failure); pipeError receives the errno of a failed pipe, in which case the child is
// started without capture.
int Spawn(const SpawnRequest& request, SpawnedChild& child, int* pipeError = nullptr);

enum class WaitOutcome { Ended, TimedOut, Failed };

struct WaitResult {
    WaitOutcome outcome = WaitOutcome::Failed;
    int exitCode = 0;     // Ended: the exit status, or 128 + the signal that ended the child
    int error = 0;        // Failed: errno
    std::string output;   // what the child wrote to its output pipe
};

// Waits for the child until it ends or the deadline passes (no deadline: until it ends), reading its
// output pipe meanwhile. The pipe is closed on return. An ended child is reaped.
WaitResult WaitForChild(SpawnedChild& child, std::optional<std::chrono::steady_clock::time_point> deadline);

// Reaps the child in the background once it ends (for children nobody waits for).
void ReapInBackground(pid_t pid);

// True while the process exists and has not ended; an ended child of ours is reaped.
bool ProcessRunning(pid_t pid);

// Sends the signal; false when it cannot be delivered.
bool SendSignal(pid_t pid, int signal);

}  // namespace platform
