// Child processes: spawning, waiting with a deadline, output pipes; the descriptors a child finds
// open.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>

#include <csignal>
#include <map>
#include <set>
#include <thread>

#include "LUCA6.h"
#include "inifile.h"
#include "process.h"
#include "text_file.h"
#include "program_folder.h"
#include "test_peers.h"

namespace {

platform::SpawnRequest Request(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder, bool capture) {
    platform::SpawnRequest request;
    request.program = platform::NativeName(program);
    request.arguments = arguments;
    request.workingFolder = platform::NativeName(folder);
    request.captureOutput = capture;
    return request;
}

// The open descriptors of this process.
std::set<int> OpenDescriptors() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
    fds.erase(dirfd(dir));
    closedir(dir);
    return fds;
}

std::string Target(int fd) {
    char path[64], target[256] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

using namespace std::chrono;

// How long a descriptor without close-on-exec may stay open before it counts as inherited: the
// sanitizers' pipes close within microseconds, a slow machine may hold their thread a while.
constexpr auto kTransientBound = seconds(10);

// Captured output splits into lines as the program's text files do.
TEST(Process, OutputSplitsIntoLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(platform::SplitTextLines(""), V{});
    EXPECT_EQ(platform::SplitTextLines("a"), V{"a"});
    EXPECT_EQ(platform::SplitTextLines("a\n"), V{"a"});
    EXPECT_EQ(platform::SplitTextLines("a\r\nb\n\nc"), (V{"a", "b", "", "c"}));
}

TEST(Process, LargeOutputDoesNotBlockTheChild) {
    const platform::SpawnRequest request =
        Request("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x; echo"}, "", true);
    platform::SpawnedChild child;
    ASSERT_EQ(platform::Spawn(request, child), 0);
    const platform::WaitResult result = platform::WaitForChild(child, steady_clock::now() + seconds(20));
    EXPECT_EQ(result.outcome, platform::WaitOutcome::Ended);
    EXPECT_EQ(result.output.size(), 300001u);
    EXPECT_EQ(child.outputFd, -1);
}

TEST(Process, OutputOfAnEndedChildWithABackgroundHelper) {
    // The child ends while a process it left behind still holds the pipe: the wait does not hang.
    const platform::SpawnRequest request = Request("/bin/sh", {"-c", "echo fertig; sleep 3 & exit 3"}, "", true);
    platform::SpawnedChild child;
    ASSERT_EQ(platform::Spawn(request, child), 0);
    const auto start = steady_clock::now();
    const platform::WaitResult result = platform::WaitForChild(child, std::nullopt);
    EXPECT_LT(steady_clock::now() - start, seconds(2));
    EXPECT_EQ(result.outcome, platform::WaitOutcome::Ended);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "fertig\n");
}

TEST(Process, SignalsAndRunningState) {
    const platform::SpawnRequest request = Request("sleep", {"30"}, "", false);
    platform::SpawnedChild child;
    ASSERT_EQ(platform::Spawn(request, child), 0);  // found in PATH
    EXPECT_TRUE(platform::ProcessRunning(child.pid));
    platform::WaitResult result = platform::WaitForChild(child, steady_clock::now() + milliseconds(20));
    EXPECT_EQ(result.outcome, platform::WaitOutcome::TimedOut);
    EXPECT_TRUE(platform::SendSignal(child.pid, SIGKILL));
    result = platform::WaitForChild(child, std::nullopt);
    EXPECT_EQ(result.outcome, platform::WaitOutcome::Ended);
    EXPECT_EQ(result.exitCode, 128 + SIGKILL);
    EXPECT_FALSE(platform::ProcessRunning(child.pid));
    EXPECT_FALSE(platform::SendSignal(0, SIGTERM));
}

TEST(Process, WaitingForANonChildFails) {
    platform::SpawnedChild stranger{1, -1};
    const platform::WaitResult result = platform::WaitForChild(stranger, steady_clock::now() + milliseconds(10));
    EXPECT_EQ(result.outcome, platform::WaitOutcome::Failed);
    EXPECT_NE(result.error, 0);
}

// A child gets standard input, output and error and nothing else of the program, even where a
// descriptor of the program was not made close-on-exec.
TEST(Process, AChildGetsOnlyTheStandardDescriptors) {
    const int file = ::open("/dev/null", O_RDONLY);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(socket, 0);
    // "; true": the shell stays, and ls lists the shell's descriptors, not its own.
    const platform::SpawnRequest request = Request("/bin/sh", {"-c", "ls /proc/$$/fd; true"}, "", true);
    platform::SpawnedChild child;
    ASSERT_EQ(platform::Spawn(request, child), 0);
    const platform::WaitResult result = platform::WaitForChild(child, steady_clock::now() + seconds(20));
    ::close(file);
    ::close(socket);
    ASSERT_EQ(result.outcome, platform::WaitOutcome::Ended);
    const std::vector<std::string> fds = platform::SplitTextLines(result.output);
    ASSERT_FALSE(fds.empty());
    for (const std::string& fd : fds) EXPECT_LE(std::stoi(fd), 2) << result.output;
}

// Its own name, a process group of its own, one descriptor as input and output.
TEST(Process, NameProcessGroupAndStreamsOfAChild) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    platform::SpawnRequest request;
    request.program = platform::NativeName("/bin/sh");
    request.argumentZero = "named-child";
    request.arguments = {"-c", "read line; echo \"$line $0 $(cut -d' ' -f5 /proc/$$/stat) $$\""};
    request.standardStreams = pair[1];
    request.ownProcessGroup = true;
    platform::SpawnedChild child;
    ASSERT_EQ(platform::Spawn(request, child), 0);
    ::close(pair[1]);
    ASSERT_TRUE(krbsw_test::WriteBytes(pair[0], {'h', 'i', '\n'}));
    const std::vector<uint8_t> answer = krbsw_test::ReadBytes(pair[0], 200, 3000);
    ::close(pair[0]);
    platform::WaitForChild(child, steady_clock::now() + seconds(20));
    const std::string pid = std::to_string(child.pid);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "hi named-child " + pid + " " + pid + "\n");
}

// The library's serial ports and connections are not inherited by programs the process starts.
TEST(Process, PortsAndConnectionsOfTheCommunicationLibraryAreCloseOnExec) {
    krbsw_test::LoopbackServer server;
    krbsw_test::PseudoTerminal pty;
    platform::IniFile ini(platform::ProgramPathWithExtension(".INI"));
    ASSERT_EQ(ini.WriteString("COMPORTS", "COM9", pty.device()), 0);
    const std::set<int> before = OpenDescriptors();
    const int tcp = Vopen(("STXETX/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1").c_str());
    const int serial = Vopen("ASYNC/COM:9, speed=9600, frame=8N1");
    ASSERT_GT(tcp, 0);
    ASSERT_GT(serial, 0);
    ASSERT_TRUE(server.Accept());
    bool socketSeen = false, portSeen = false;
    std::map<int, std::string> inherited;  // new descriptors a started program would get
    for (const int fd : OpenDescriptors()) {
        if (before.count(fd)) continue;
        const std::string target = Target(fd);
        socketSeen = socketSeen || target.rfind("socket:", 0) == 0;
        portSeen = portSeen || target == pty.device();
        if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) inherited[fd] = target;
    }
    // The sanitizers' check of an object's type opens a pipe without close-on-exec and closes it at
    // once, in whichever thread makes the call (the library's own as well). Only a descriptor that
    // stays open is one the library left to be inherited.
    const auto until = steady_clock::now() + kTransientBound;
    while (!inherited.empty() && steady_clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(10));
        std::erase_if(inherited, [](const auto& d) {
            return Target(d.first) != d.second || (::fcntl(d.first, F_GETFD) & FD_CLOEXEC);
        });
    }
    for (const auto& [fd, target] : inherited) ADD_FAILURE() << fd << " " << target << " is not close-on-exec";
    EXPECT_TRUE(socketSeen);
    EXPECT_TRUE(portSeen);
    Vclose(tcp);
    Vclose(serial);
}

TEST(Process, MissingProgramAndFolder) {
    platform::SpawnedChild child;
    EXPECT_NE(platform::Spawn(Request("/nonexistent/program", {}, "", true), child), 0);
    EXPECT_EQ(child.pid, 0);
    EXPECT_NE(platform::Spawn(Request("/bin/true", {}, "/nonexistent/folder", false), child), 0);
}

}  // namespace
