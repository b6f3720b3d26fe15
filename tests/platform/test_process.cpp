// Child processes: spawning, waiting with a deadline, output pipes.

#include <gtest/gtest.h>

#include <csignal>

#include "process.h"

namespace {

using namespace std::chrono;

TEST(Process, SplitLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(platform::SplitLines(""), V{});
    EXPECT_EQ(platform::SplitLines("a"), V{"a"});
    EXPECT_EQ(platform::SplitLines("a\n"), V{"a"});
    EXPECT_EQ(platform::SplitLines("a\r\nb\n\nc"), (V{"a", "b", "", "c"}));
}

TEST(Process, LargeOutputDoesNotBlockTheChild) {
    platform::SpawnRequest request{"/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x; echo"}, "", true};
    platform::SpawnedChild child;
    ASSERT_EQ(platform::Spawn(request, child), 0);
    const platform::WaitResult result = platform::WaitForChild(child, steady_clock::now() + seconds(20));
    EXPECT_EQ(result.outcome, platform::WaitOutcome::Ended);
    EXPECT_EQ(result.output.size(), 300001u);
    EXPECT_EQ(child.outputFd, -1);
}

TEST(Process, OutputOfAnEndedChildWithABackgroundHelper) {
    // The child ends while a process it left behind still holds the pipe: the wait does not hang.
    platform::SpawnRequest request{"/bin/sh", {"-c", "echo fertig; sleep 3 & exit 3"}, "", true};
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
    platform::SpawnRequest request{"sleep", {"30"}, "", false};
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

TEST(Process, MissingProgramAndFolder) {
    platform::SpawnedChild child;
    EXPECT_NE(platform::Spawn({"/nonexistent/program", {}, "", true}, child), 0);
    EXPECT_EQ(child.pid, 0);
    EXPECT_NE(platform::Spawn({"/bin/true", {}, "/nonexistent/folder", false}, child), 0);
}

}  // namespace
