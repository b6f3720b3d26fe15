// Running programs and ending processes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "swtools10.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using krbsw_test::ScopedEnv;
using krbsw_test::TempDir;

class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value has to be saved before it is overwritten; a test may then change the
        // global again without affecting later tests.
        saved_ = ProzessEndeWartezeit;
        ProzessEndeWartezeit = {2000, 10};
    }
    void TearDown() override { ProzessEndeWartezeit = saved_; }

    // Writes a shell script into dir and returns its path. The execute permission is needed, since
    // a file without it yields ProgrammNichtGestartet.
    static std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        krbsw_test::writeFile(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

private:
    ProzessEndeZeiten saved_;
};

TEST_F(Programs, CapturesOutputThroughAPipe) {
    TempDir tmp;
    // TMPDIR points to an empty folder, so a temporary file left behind by the run would show up
    // in the check at the end.
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    Tstringarray lines{"alt"};
    pid_t pid = -1;
    EXPECT_EQ(ProgrammAusfuehren("/bin/sh", {"-c", "echo erste; echo zweite >&2"}, 10000, &lines, &pid), 0);
    // A finished run replaces the old content "alt", and the error output lands in the same list
    // as the normal output.
    EXPECT_EQ(lines, (Tstringarray{"erste", "zweite"}));
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(fs::is_empty(tmp.path()));  // nothing written to the temporary folder
}

TEST_F(Programs, ArgumentsReachTheProgramUnchanged) {
    Tstringarray lines;
    // With -c the shell takes "sh" as $0, so "$@" begins at "a b". printf repeats its format for
    // each argument, giving one line per argument; even the empty last one must arrive as an empty
    // line.
    const std::vector<std::string> args = {"-c", "printf '%s\\n' \"$@\"", "sh", "a b", "c\"d", "$(echo hi)", "x;y", ""};
    EXPECT_EQ(ProgrammAusfuehren("/bin/sh", args, 10000, &lines), 0);
    EXPECT_EQ(lines, (Tstringarray{"a b", "c\"d", "$(echo hi)", "x;y", ""}));
}

TEST_F(Programs, ExitCodes) {
    // A program ended by a signal reports 128 plus the signal number, so kill -9 gives 137 and
    // kill -TERM gives 143. $$ is the shell's own process id.
    const std::pair<std::string, int> cases[] = {
        {"exit 0", 0}, {"exit 5", 5}, {"exit 251", 251}, {"kill -9 $$", 128 + 9}, {"kill -TERM $$", 128 + 15},
    };
    for (const auto& [script, code] : cases) {
        EXPECT_EQ(ProgrammAusfuehren("/bin/sh", {"-c", script}, 10000, nullptr), code) << script;
    }
    EXPECT_EQ(ProgrammAusfuehren("/bin/true", {}, KeinZeitlimit, nullptr), 0);
    EXPECT_EQ(ProgrammAusfuehren("/bin/false", {}, KeinZeitlimit, nullptr), 1);
}

TEST_F(Programs, MissingProgramDoesNotStart) {
    TempDir dir;
    Tstringarray lines{"alt"};
    pid_t pid = -1;
    EXPECT_EQ(ProgrammAusfuehren(dir.file("fehlt"), {}, 1000, &lines, &pid), ProgrammNichtGestartet);
    // A failed start sets the process id to 0 but leaves the line list alone, unlike a finished
    // run.
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(lines, Tstringarray{"alt"});
    EXPECT_EQ(ProgrammAusfuehren("kein-solches-programm-krbsw", {}, 1000, nullptr), ProgrammNichtGestartet);
    krbsw_test::writeFile(dir.file("nicht_ausfuehrbar"), "x");
    EXPECT_EQ(ProgrammAusfuehren(dir.file("nicht_ausfuehrbar"), {}, 1000, nullptr), ProgrammNichtGestartet);
}

TEST_F(Programs, TimeOutEndsTheProgram) {
    Tstringarray lines{"alt"};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    // exec turns the shell into sleep, so the returned process id belongs to the sleeping program
    // itself and no child outlives it.
    EXPECT_EQ(ProgrammAusfuehren("/bin/sh", {"-c", "echo teil; exec sleep 30"}, 100, &lines, &pid),
              ProgrammAbgebrochen);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // After a timeout the message is appended to the old content, and the partial output "teil" is
    // not delivered.
    EXPECT_EQ(lines, (Tstringarray{"alt", "Timeout while executing \"/bin/sh\""}));
    EXPECT_FALSE(ProzessLaeuft(pid));
}

TEST_F(Programs, RunsInTheProgramsFolder) {
    TempDir dir;
    const std::string script = Script(dir, "wo.sh", "pwd");
    Tstringarray lines;
    std::string windowsStyle = script;
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    EXPECT_EQ(ProgrammAusfuehren(windowsStyle, {}, 10000, &lines), 0);
    ASSERT_EQ(lines.size(), 1u);
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(dir.path()));
}

// A program named relative to a working folder whose name holds an umlaut: the folder is the
// system's name already and stays as it is; only the program's name is converted.
TEST_F(Programs, ARelativeNameRunsFromAWorkingFolderWithAnUmlaut) {
    TempDir dir;
    // The literal is split because the f of "ftung" would otherwise be read as another hex digit.
    // The folder on disk carries UTF-8 bytes, while the call below passes the single byte FC for
    // the same letter.
    const fs::path ordner = dir.path() / "L\xC3\xBC" "ftung";
    fs::create_directories(ordner / "S\xC3\xBC" "d");
    const std::string script = (ordner / "S\xC3\xBC" "d" / "wo.sh").string();
    krbsw_test::writeFile(script, std::string("#!/bin/sh\npwd\n"));
    fs::permissions(script, fs::perms::owner_all);
    const fs::path vorher = fs::current_path();
    fs::current_path(ordner);
    Tstringarray lines;
    const int ergebnis = ProgrammAusfuehren("S\xFC" "d/wo.sh", {}, 10000, &lines);
    // The working folder is restored before any check, since a failing ASSERT leaves the test at
    // once.
    fs::current_path(vorher);
    EXPECT_EQ(ergebnis, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(ordner / "S\xC3\xBC" "d"));
}

TEST_F(Programs, NotWaitingReturnsStillRunning) {
    pid_t pid = 0;
    Tstringarray lines;
    // A limit of 0 does not wait: the call reports the process as running and adds the timeout
    // message, but the process lives on and the test has to end it itself.
    EXPECT_EQ(ProgrammAusfuehren("/bin/sleep", {"30"}, 0, &lines, &pid), ProzessLaeuftCode);
    EXPECT_EQ(lines, Tstringarray{"Timeout while executing \"/bin/sleep\""});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProzessLaeuft(pid));
    EXPECT_EQ(ProzessEnden(pid), 0);
    EXPECT_FALSE(ProzessLaeuft(pid));
}

TEST_F(Programs, StubbornProcessIsKilled) {
    pid_t pid = 0;
    // The shell ignores the polite request and keeps running; it marks when its trap is set.
    TempDir marke;
    const std::string bereit = marke.file("bereit");
    // The marker file is created after the trap is set. Without waiting for it, the request could
    // reach the shell too early and end it politely, giving 0 instead of 1.
    EXPECT_EQ(ProgrammAusfuehren("/bin/sh", {"-c", "trap '' TERM; : > '" + bereit + "'; while :; do sleep 0.05; done"}, 0,
                                 nullptr, &pid),
              ProzessLaeuftCode);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 2000 && !std::filesystem::exists(bereit); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(bereit));
    // Lowered from the fixture's 2000 because this shell never gives way to TERM.
    ProzessEndeWartezeit = {200, 10};
    EXPECT_EQ(ProzessEnden(pid), 1);
    EXPECT_FALSE(ProzessLaeuft(pid));
}

TEST_F(Programs, EndingAProcessThatIsGone) {
    // For the system call kill, 0 and -1 address whole groups of processes, so neither may pass as
    // a single process.
    EXPECT_FALSE(ProzessLaeuft(0));
    EXPECT_FALSE(ProzessLaeuft(-1));
    EXPECT_FALSE(ProzessBeenden(0));
    EXPECT_EQ(ProzessEnden(0), -1);
    pid_t pid = 0;
    EXPECT_EQ(ProgrammAusfuehren("/bin/true", {}, 10000, nullptr, &pid), 0);
    EXPECT_FALSE(ProzessLaeuft(pid));
}

TEST_F(Programs, ShellOpensThroughXdgOpen) {
    TempDir bin;
    TempDir work;
    const std::string log = bin.file("log");
    Script(bin, "xdg-open", "printf '%s\\n' \"$#\" \"$1\" \"$(pwd)\" > '" + log + "'\ncase \"$1\" in *fehlt*) exit 2;; *kaputt*) exit 4;; esac");
    {
        ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
        // Results above 32 mean success. The logged count of 1 shows that the empty parameter text
        // is not handed on as an argument.
        EXPECT_GT(ShellAusfuehren("C:\\daten\\ereignisse.txt", "", work.path().string(), 1), 32);
        std::string expected = "1\nC:/daten/ereignisse.txt\n" + fs::canonical(work.path()).string() + "\n";
        const auto bytes = krbsw_test::readFile(log);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
        // Exit code 2 comes back as 2, while exit code 4 is turned into 31, the same result as
        // with no opener at all.
        EXPECT_EQ(ShellAusfuehren("/x/fehlt.txt", "", "", 1), 2);
        EXPECT_EQ(ShellAusfuehren("/x/kaputt.txt", "", "", 1), 31);
    }
    ScopedEnv path("PATH", work.path().string());  // no opener at all
    EXPECT_EQ(ShellAusfuehren("/x/a.txt", "", "", 1), 31);
}

}  // namespace
