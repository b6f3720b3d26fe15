/*
 * Starts a program with posix_spawnp, collects its output through pipes and reaps it. The
 * constructor builds environment, arguments and stream redirections; readSome then moves pipe data
 * into out_ and err_ for readLine and readToEnd. A descriptor of -1 means closed, which is how the
 * read loops know they are done. The exit status is stored in status_ when waitpid delivers it,
 * and wait, stop and the destructor all go by running(), which looks there first.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace krbsw_test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without limit. Part
// milliseconds are cut off, so 0.7 ms left gives 0.
std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Joins the stream to a file or to the writing end of a new pipe (its reading end in readEnd).
bool joinStream(posix_spawn_file_actions_t& actions, int fd, const ChildStream& stream, int& readEnd,
                std::vector<int>& writeEnds) {
    switch (stream.kind) {
        case ChildStream::Inherited: return true;
        case ChildStream::File:
            return posix_spawn_file_actions_addopen(&actions, fd, stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                                    0600) == 0;
        // File actions run in the order they were added, so standard output must be joined before
        // this copies it; otherwise standard error would get the parent's stream.
        case ChildStream::ToOutput: return posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, fd) == 0;
        case ChildStream::Pipe: {
            int ends[2];
            // Close-on-exec keeps both ends out of other programs started meanwhile, which could
            // otherwise hold the pipe open. The copy made by dup2 does not carry the flag, so the
            // child keeps its stream.
            if (::pipe2(ends, O_CLOEXEC) != 0) return false;
            readEnd = ends[0];
            writeEnds.push_back(ends[1]);
            return posix_spawn_file_actions_adddup2(&actions, ends[1], fd) == 0;
        }
    }
    return false;
}

void closePipe(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Exit code 3 gives 3, an end by SIGKILL (9) gives -9, so the two kinds cannot be confused.
int statusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -WTERMSIG(waitStatus); }

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const ChildSettings& settings) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(settings.variables.begin(), settings.variables.end(),
                                          [&](const auto& v) { return v.first == name; });
        const bool removed = std::find(settings.removed.begin(), settings.removed.end(), name) != settings.removed.end();
        if (!replaced && !removed) environment.push_back(entry);
    }
    for (const auto& [name, value] : settings.variables) environment.push_back(name + "=" + value);
    std::vector<std::string> words{program};
    words.insert(words.end(), settings.arguments.begin(), settings.arguments.end());
    std::vector<char*> argv, envp;
    // These pointers lead into the strings of words and environment, so neither vector may change
    // before the spawn.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<int> writeEnds;
    const bool joined = joinStream(actions, STDOUT_FILENO, settings.out, outPipe_, writeEnds) &&
                        joinStream(actions, STDERR_FILENO, settings.err, errPipe_, writeEnds);
    // The stop signals take their default handling in the child, as a shell started from a terminal
    // gives them, whatever the test runner ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t standard;
    sigemptyset(&standard);
    for (int s : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&standard, s);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int rc = joined ? posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data()) : -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its writing ends, or reading would never meet the end of the pipe after
    // the child has gone.
    for (int fd : writeEnds) ::close(fd);
    // posix_spawnp returns the error number itself; -1 stands for streams that could not be
    // joined.
    if (rc != 0) {
        pid_ = -1;
        startError_ = "cannot start " + program + ": " + (rc > 0 ? std::strerror(rc) : "its output cannot be set up");
        closePipe(outPipe_);
        closePipe(errPipe_);
        return;
    }
    // A failed call leaves -1 here, and wait then falls back to looking at intervals.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    if (running()) stop(SIGKILL);
    closePipe(outPipe_);
    closePipe(errPipe_);
    closePipe(pidFd_);
}

void ChildProcess::readSome(std::chrono::milliseconds limit) {
    pollfd fds[2];
    // Runs parallel to fds: entry i names the string that takes what descriptor i delivers.
    std::string* into[2];
    nfds_t n = 0;
    if (outPipe_ >= 0) {
        fds[n] = {outPipe_, POLLIN, 0};
        into[n++] = &out_;
    }
    if (errPipe_ >= 0) {
        fds[n] = {errPipe_, POLLIN, 0};
        into[n++] = &err_;
    }
    if (n == 0 || ::poll(fds, n, static_cast<int>(limit.count())) <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
        // A hang-up without data also sets revents; the read then returns 0 and the pipe is
        // closed.
        if (!fds[i].revents) continue;
        char buffer[4096];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) into[i]->append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) closePipe(fds[i].fd == outPipe_ ? outPipe_ : errPipe_);
    }
}

std::string ChildProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // A chunk may hold more than one line; the rest stays in out_ for the next call, which then
    // returns without reading.
    while (out_.find('\n') == std::string::npos && outPipe_ >= 0 && Clock::now() < deadline)
        readSome(std::min(leftUntil(deadline), std::chrono::milliseconds(50)));
    const auto end = out_.find('\n');
    // An unfinished line is left in out_, so a later call can still complete it.
    if (end == std::string::npos) return {};
    const std::string line = out_.substr(0, end);
    out_.erase(0, end + 1);
    return line;
}

bool ChildProcess::readToEnd(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (outPipe_ >= 0 || errPipe_ >= 0) {
        if (Clock::now() >= deadline) return false;
        readSome(std::min(leftUntil(deadline), std::chrono::milliseconds(50)));
    }
    return true;
}

bool ChildProcess::running() {
    // Once the status is stored the child has been reaped and its pid may be given to another
    // process, so waitpid is not asked again.
    if (pid_ <= 0 || status_) return false;
    int s = 0;
    if (::waitpid(pid_, &s, WNOHANG) != pid_) return true;
    status_ = statusOf(s);
    return false;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // The end is seen the moment it comes (timed runs rely on that). Without a pid descriptor, or
    // once it has told of an end that waitpid does not give, it is looked for every few milliseconds.
    bool told = false;
    // running() comes before the clock, so even a limit of 0 picks up a child that has already
    // ended.
    while (running() && Clock::now() < deadline) {
        if (pidFd_ < 0 || told) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd end{pidFd_, POLLIN, 0};
        told = ::poll(&end, 1, static_cast<int>(leftUntil(deadline).count())) > 0;
    }
    return status_;
}

int ChildProcess::stop(int signal, std::chrono::milliseconds limit) {
    if (running()) ::kill(pid_, signal);
    // The second running() catches an end just after the limit, before a kill is sent.
    if (!wait(limit) && running()) {
        ::kill(pid_, SIGKILL);
        int s = 0;
        if (::waitpid(pid_, &s, 0) == pid_) status_ = statusOf(s);
    }
    return status_.value_or(-1);
}

ChildRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit) {
    ChildSettings settings;
    settings.arguments = arguments;
    settings.out = ToPipe();
    settings.err = ToPipe();
    return RunToEndWith(program, settings, limit);
}

ChildRun RunToEndWith(const std::string& program, const ChildSettings& settings, std::chrono::milliseconds limit) {
    ChildProcess child(program, settings);
    ChildRun run;
    run.started = child.started();
    if (!run.started) return run;
    const auto deadline = Clock::now() + limit;
    // Reading comes before waiting, since a child that fills a pipe nobody empties would block and
    // never end. Both share one deadline: if reading takes 50 of 60 seconds, 10 are left for the
    // wait.
    child.readToEnd(limit);
    const std::optional<int> status = child.wait(leftUntil(deadline));
    run.status = status ? *status : child.stop(SIGKILL);
    run.out = child.output();
    run.err = child.errors();
    return run;
}

std::string ValueAfter(const std::string& text, const std::string& key) {
    const auto at = text.find(key + " ");
    if (at == std::string::npos) return std::string();
    const auto end = text.find('\n', at);
    // For "port 8080\n" and key "port", at is 0 and end is 9, so 9 - 0 - 4 - 1 = 4 characters from
    // position 5 give "8080". Without a newline the count is huge and substr stops at the end of
    // the text.
    return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

}  // namespace krbsw_test
