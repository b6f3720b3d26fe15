#pragma once
// Starting a program as a child process of a test: an argument vector (never a shell), the
// environment of this process with variables set or left out, and standard output and error each
// inherited, written to a file or read through a pipe. Pipes are read with a time limit, the end
// is waited for with a time limit, and a child still running when its object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace krbsw_test {

// Where one of the child's standard streams goes.
struct ChildStream {
    enum Kind { Inherited, Pipe, File, ToOutput };   // ToOutput: standard error joins standard output
    Kind kind = Inherited;
    std::string path;   // File: created or emptied
};
inline ChildStream ToPipe() { return {ChildStream::Pipe, {}}; }
inline ChildStream ToFile(const std::string& path) { return {ChildStream::File, path}; }
inline ChildStream ToOutput() { return {ChildStream::ToOutput, {}}; }

struct ChildSettings {
    std::vector<std::string> arguments;
    // Set in the child's environment, in place of this process's values of the same names.
    std::vector<std::pair<std::string, std::string>> variables;
    // Names left out of the child's environment.
    std::vector<std::string> removed;
    ChildStream out, err;
};

class ChildProcess {
public:
    // Starts the program (looked up on PATH when its name holds no "/").
    ChildProcess(const std::string& program, const ChildSettings& settings);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Why the child could not be started; empty when it was.
    const std::string& startError() const { return startError_; }

    // Reads standard output's pipe until it holds a whole line or the limit has passed; returns
    // the first line without its end and takes it out of output(); empty when no line came.
    std::string readLine(std::chrono::milliseconds limit);
    // Reads both pipes until the child has closed them (mostly by ending) or the limit has
    // passed; false when the limit ended it.
    bool readToEnd(std::chrono::milliseconds limit);
    // What has been read from the pipes.
    const std::string& output() const { return out_; }
    const std::string& errors() const { return err_; }

    // True until the child has ended.
    bool running();
    // Waits for the end at most this long: the child's status (its exit status, or minus the
    // signal that ended it), nothing while it still runs or when it never started.
    std::optional<int> wait(std::chrono::milliseconds limit);
    // Sends the signal to a running child and waits for its end at most this long, then kills it;
    // the child's status as wait gives it (-1 when it never started).
    int stop(int signal = SIGKILL, std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    // Reads what one pipe holds, waiting at most this long; closes it at its end.
    void readSome(std::chrono::milliseconds limit);
    pid_t pid_ = -1;
    int pidFd_ = -1;   // readable once the child has ended; -1 where the system has none
    std::optional<int> status_;
    std::string startError_;
    int outPipe_ = -1, errPipe_ = -1;
    std::string out_, err_;
};

// A program run to its end (at most for the limit; then killed), standard output and error read
// through pipes.
struct ChildRun {
    bool started = false;
    int status = -1;   // as ChildProcess::wait gives it
    std::string out, err;
};
ChildRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
// The same with the settings as given: what goes to a pipe is read, what goes elsewhere is not.
ChildRun RunToEndWith(const std::string& program, const ChildSettings& settings,
                      std::chrono::milliseconds limit = std::chrono::seconds(60));

// The rest of the line after "<key> " in a child's output; empty when no line has it.
std::string ValueAfter(const std::string& text, const std::string& key);

}  // namespace krbsw_test
