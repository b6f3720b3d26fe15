/*
 * Starts child processes, collects their output and exit status, and signals them. Spawn fills a
 * SpawnedChild, which WaitForChild then uses up: it watches the pipe and the process together and
 * closes the pipe. A child can be reaped only once, and WaitForChild, ReapInBackground and
 * ProcessRunning all reap, so whichever comes first takes the exit status and a later WaitForChild
 * fails.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "file_gate.h"

extern char** environ;

namespace platform {

namespace {

// Frees the action list on every way out of Spawn; SpawnAttributes does the same for the
// attributes.
struct FileActions {
    posix_spawn_file_actions_t actions{};
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes{};
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// The descriptor becomes readable when the process ends, so one poll can watch it beside the pipe.
// With -1, WaitForChild falls back to short looks.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is there; false at the end of the pipe or on an error.
bool ReadSome(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing to read on a non-blocking pipe counts as still open. The caller can tell this
        // case only by out not having grown.
        if (n < 0 && errno == EAGAIN) return true;
        return false;
    }
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

int Spawn(const SpawnRequest& request, SpawnedChild& child, int* pipeError) {
    child = {};
    if (pipeError) *pipeError = 0;
    int pipeFds[2] = {-1, -1};
    FileActions files;
    if (request.captureOutput) {
        // The duplicates made for the child do not inherit close-on-exec, so descriptors 1 and 2
        // survive the start while the pipe's own two do not.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            if (pipeError) *pipeError = errno;
        } else {
            posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDERR_FILENO);
        }
    }
    // Actions run in the order they were added, so with capture as well this takes standard output
    // over and only standard error still goes into the pipe.
    if (request.standardStreams >= 0) {
        posix_spawn_file_actions_adddup2(&files.actions, request.standardStreams, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files.actions, request.standardStreams, STDOUT_FILENO);
    }
    // Nothing else of this process reaches the child: an open serial port or connection of the
    // program would stay open, unseen, for as long as the child lives.
    posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);
    // The child changes folder before it executes the program, so a relative program path counts
    // from the working folder.
    if (!request.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&files.actions, request.workingFolder.c_str());
    }

    // The child starts with no blocked signals and the default handling of every signal.
    SpawnAttributes attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The handling of these two signals cannot be changed, so they are left out of the set to
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 makes the child's own process id the id of its new group.
        posix_spawnattr_setpgroup(&attributes.attributes, 0);
    }
    posix_spawnattr_setflags(&attributes.attributes, flags);

    std::vector<std::string> argvText;
    argvText.push_back(request.argumentZero.empty() ? request.program.str() : request.argumentZero);
    argvText.insert(argvText.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    // These pointers lead into argvText, which must be complete before this loop and unchanged
    // until the spawn call returns.
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const bool searchPath = request.program.str().find('/') == std::string::npos;
    const int rc = searchPath
                       ? posix_spawnp(&pid, request.program.c_str(), &files.actions, &attributes.attributes, argv.data(), environ)
                       : posix_spawn(&pid, request.program.c_str(), &files.actions, &attributes.attributes, argv.data(), environ);
    // While this process held the writing end, reading would never reach the end of the pipe, even
    // after the child had ended.
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0) ::close(pipeFds[0]);
        return rc;
    }
    child.pid = pid;
    child.outputFd = pipeFds[0];
    return 0;
}

WaitResult WaitForChild(SpawnedChild& child, std::optional<std::chrono::steady_clock::time_point> deadline) {
    using namespace std::chrono;
    WaitResult result;
    int pidFd = OpenPidFd(child.pid);
    for (;;) {
        int status = 0;
        // Looked at before the deadline, so a child that has already ended is reported as Ended
        // even when the time is up. After TimedOut the child is still running and unreaped, and
        // the caller must deal with it.
        const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            result.outcome = WaitOutcome::Ended;
            result.exitCode = ExitCodeOf(status);
            break;
        }
        if (done < 0 && errno != EINTR) {
            result.outcome = WaitOutcome::Failed;
            result.error = errno;
            break;
        }
        int waitMs = -1;
        if (deadline) {
            const auto now = steady_clock::now();
            if (now >= *deadline) {
                result.outcome = WaitOutcome::TimedOut;
                break;
            }
            // The cast cuts fractions off; adding 1 makes a remaining 0.4 ms a wait of 1 ms
            // instead of a busy loop of zero waits.
            waitMs = static_cast<int>(duration_cast<milliseconds>(*deadline - now).count()) + 1;
        }
        if (pidFd < 0) waitMs = (waitMs < 0 || waitMs > 5) ? 5 : waitMs;  // no process handle: poll
        pollfd fds[2];
        nfds_t count = 0;
        if (child.outputFd >= 0) fds[count++] = {child.outputFd, POLLIN, 0};
        if (pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
        const int ready = ::poll(fds, count, waitMs);
        if (ready < 0 && errno != EINTR) {
            result.outcome = WaitOutcome::Failed;
            result.error = errno;
            break;
        }
        // An open pipe is entered first, so fds[0] belongs to it here. At its end it is closed and
        // drops out of the next poll, which would otherwise return at once each time. A ready
        // process handle needs no handling: waitpid collects the child on the next round.
        if (ready > 0 && child.outputFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!ReadSome(child.outputFd, result.output)) CloseFd(child.outputFd);
        }
    }
    if (result.outcome == WaitOutcome::Ended && child.outputFd >= 0) {
        // What the child wrote before it ended; a process it left behind may hold the pipe open, so
        // read only what is there.
        ::fcntl(child.outputFd, F_SETFL, ::fcntl(child.outputFd, F_GETFL) | O_NONBLOCK);
        std::size_t before = 0;
        do {
            before = result.output.size();
        } while (ReadSome(child.outputFd, result.output) && result.output.size() != before);
    }
    CloseFd(child.outputFd);
    CloseFd(pidFd);
    return result;
}

void ReapInBackground(pid_t pid) {
    // To waitpid, 0 or a negative id means a group of children or any child, so this thread could
    // take the status of another one.
    if (pid <= 0) return;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool ProcessRunning(pid_t pid) {
    if (pid <= 0) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return false;  // ended now, reaped
    if (done == 0) return true;     // our child, still running
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
    // does but may not be signalled by us.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // Not our child: an ended process may linger until its parent reaps it.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    if (std::string stat; ReadSystemFile(path, stat, 512) == 0) {
        // The process name stands in parentheses and may itself hold ")" or blanks, so the last
        // ")" is the one to find. In `42 (a) b) Z 1` the state two characters behind it is Z, an
        // ended process. If the file cannot be read, the process counts as running.
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size()) {
            const char state = stat[close + 2];
            if (state == 'Z' || state == 'X') return false;
        }
    }
    return true;
}

// The test keeps out 0 and negative ids, with which kill would reach whole process groups.
bool SendSignal(pid_t pid, int signal) { return pid > 0 && ::kill(pid, signal) == 0; }

}  // namespace platform
