// The tests' way of starting a child process: where its output goes, the environment it gets,
// reading its pipes and waiting for its end with limits, and that no child outlives its object.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "child_process.h"
#include "test_support.h"

using namespace krbsw_test;
using namespace std::chrono_literals;

namespace {

// A shell running the script stands in for a program here; the helper itself never uses one.
ChildSettings script(const std::string& text, ChildStream out, ChildStream err) {
    return {{"-c", text}, {}, {}, std::move(out), std::move(err)};
}

}  // namespace

TEST(ChildProcess, OutputAndErrorGoToPipesFilesOrTogether) {
    const std::string both = "echo to-out; echo to-err >&2";
    {
        ChildProcess child("/bin/sh", script(both, ToPipe(), ToPipe()));
        ASSERT_TRUE(child.started()) << child.startError();
        EXPECT_TRUE(child.readToEnd(10s));
        EXPECT_EQ(child.output(), "to-out\n");
        EXPECT_EQ(child.errors(), "to-err\n");
        EXPECT_EQ(child.wait(10s), 0);
    }
    {
        ChildProcess child("/bin/sh", script(both, ToPipe(), ToOutput()));
        EXPECT_TRUE(child.readToEnd(10s));
        EXPECT_EQ(child.output(), "to-out\nto-err\n");
        EXPECT_EQ(child.errors(), "");
    }
    {
        TempDir dir;
        ChildProcess child("/bin/sh", script(both, ToFile(dir.file("out")), ToOutput()));
        EXPECT_EQ(child.wait(10s), 0);
        const auto bytes = readFile(dir.file("out"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "to-out\nto-err\n");
    }
}

TEST(ChildProcess, EnvironmentIsThisProcessesWithVariablesSetAndLeftOut) {
    ScopedEnv kept("CHILD_TEST_KEPT", "kept");
    ScopedEnv replaced("CHILD_TEST_REPLACED", "old");
    ScopedEnv removed("CHILD_TEST_REMOVED", "there");
    ChildSettings settings{{}, {{"CHILD_TEST_REPLACED", "new"}, {"CHILD_TEST_ADDED", "a=b"}},
                           {"CHILD_TEST_REMOVED"}, ToPipe(), ToPipe()};
    ChildProcess child("env", settings);   // looked up on PATH
    ASSERT_TRUE(child.started()) << child.startError();
    EXPECT_TRUE(child.readToEnd(10s));
    const std::string env = "\n" + child.output();
    EXPECT_NE(env.find("\nCHILD_TEST_KEPT=kept\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nCHILD_TEST_REPLACED=new\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("CHILD_TEST_REPLACED=old"), std::string::npos) << env;
    EXPECT_NE(env.find("\nCHILD_TEST_ADDED=a=b\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("CHILD_TEST_REMOVED"), std::string::npos) << env;
}

TEST(ChildProcess, LinesAndEndsAreWaitedForWithinTheirLimits) {
    ChildProcess child("/bin/sh", script("echo READY 42; echo second; exec sleep 30", ToPipe(), ToFile("/dev/null")));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ValueAfter(child.readLine(10s), "READY"), "42");
    EXPECT_EQ(child.readLine(10s), "second");
    EXPECT_EQ(child.readLine(100ms), "");   // nothing more while it sleeps
    EXPECT_EQ(child.wait(100ms), std::nullopt);
    EXPECT_TRUE(child.running());
    EXPECT_EQ(child.stop(SIGTERM), -SIGTERM);
    EXPECT_FALSE(child.running());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(ChildProcess, StatusFailedStartAndNoChildLeftBehind) {
    EXPECT_EQ(RunToEnd("/bin/sh", {"-c", "echo x; exit 3"}).status, 3);
    EXPECT_EQ(RunToEnd("/bin/sh", {"-c", "echo x"}).out, "x\n");
    // Settings of its own: the streams as given, a pipe read.
    const ChildRun together = RunToEndWith("/bin/sh", script("echo a; echo b >&2; exit 4", ToPipe(), ToOutput()));
    EXPECT_EQ(together.out, "a\nb\n");
    EXPECT_EQ(together.status, 4);
    const ChildRun missing = RunToEnd("/no/such/program", {});
    EXPECT_FALSE(missing.started);
    ChildProcess notStarted("/no/such/program", {});
    EXPECT_FALSE(notStarted.started());
    EXPECT_NE(notStarted.startError().find("/no/such/program"), std::string::npos);
    EXPECT_EQ(notStarted.wait(10ms), std::nullopt);
    EXPECT_EQ(notStarted.stop(), -1);

    // A run that outlasts its limit is killed.
    EXPECT_EQ(RunToEnd("/bin/sh", {"-c", "exec sleep 30"}, 200ms).status, -SIGKILL);
    // A child still running when its object goes is killed and reaped.
    pid_t pid = 0;
    {
        ChildProcess child("/bin/sh", script("exec sleep 30", {}, {}));
        pid = child.pid();
        ASSERT_GT(pid, 0);
    }
    // Ended and reaped: no longer a child of this process.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
