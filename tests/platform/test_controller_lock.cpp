// The controller locks' folder and names, written out here as the README states them (not computed
// with the functions under test), and the batch run's bound on the wait from the program's INI file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "controller_lock.h"
#include "program_folder.h"
#include "test_support.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

// A pseudo-terminal: a serial line the test owns.
struct Terminal {
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[256] = {};
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0)
            path = name;
    }
    ~Terminal() {
        if (master >= 0) ::close(master);
    }
    int master = -1;
    std::string path;
};

}  // namespace

// The folder: KRBSW_LOCKS when it is set; else /run/lock where the system keeps it as a folder every
// user may write and none may empty of another's files (world-writable and sticky), else /tmp.
TEST(ControllerLock, TheFolderIsTheOneTheEnvironmentOrTheSystemGives) {
    {
        krbsw_test::ScopedEnv locks("KRBSW_LOCKS", "/srv/krb/sperren");
        EXPECT_EQ(platform::ControllerLockFolder(), "/srv/krb/sperren");
        EXPECT_EQ(platform::ControllerLockPath("tcp 10.0.0.7 8000"), "/srv/krb/sperren/krbsw-tcp_10.0.0.7_8000.LCK");
    }
    krbsw_test::ScopedEnv locks("KRBSW_LOCKS", "");
    struct stat st {};
    const bool shared = ::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) &&
                        (st.st_mode & S_ISVTX);
    EXPECT_EQ(platform::ControllerLockFolder(), shared ? "/run/lock" : "/tmp");
    EXPECT_EQ(platform::ControllerLockPath("tcp 192.168.1.120 8000"),
              std::string(shared ? "/run/lock" : "/tmp") + "/krbsw-tcp_192.168.1.120_8000.LCK");
}

// The name: "krbsw-", the target with every character but letters, digits, "." and "-" made "_",
// ".LCK". A serial line is named after the device itself, so that the port reached under its name, a
// link to it (as udev's /dev/serial/by-id/...) and "/dev/../dev/pts/N" take turns at one lock; a
// device that is not there keeps the name given.
TEST(ControllerLock, TheNameIsTheTargetsAndASerialLineTheDevicesNumber) {
    TempDir dir;
    krbsw_test::ScopedEnv locks("KRBSW_LOCKS", dir.path().string());
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(platform::ControllerLockPath("tcp 192.168.1.120 8000"), folder + "krbsw-tcp_192.168.1.120_8000.LCK");
    EXPECT_EQ(platform::ControllerLockPath("tcp fe80::1%eth0 8000"), folder + "krbsw-tcp_fe80__1_eth0_8000.LCK");
    EXPECT_EQ(platform::ControllerLockPath("tcp ../../etc 1/2"), folder + "krbsw-tcp_.._.._etc_1_2.LCK");
    EXPECT_EQ(platform::ControllerLockPath("serial /dev/ttyKRB-fehlt"), folder + "krbsw-serial__dev_ttyKRB-fehlt.LCK");
    EXPECT_EQ(platform::ControllerLockPath(std::string("tcp \xE4\xF6\xFC 1")), folder + "krbsw-tcp_____1.LCK");

    Terminal t;
    ASSERT_FALSE(t.path.empty());
    struct stat st {};
    ASSERT_EQ(::stat(t.path.c_str(), &st), 0);
    const std::string expected = folder + "krbsw-serial-" + std::to_string(major(st.st_rdev)) + "-" +
                                 std::to_string(minor(st.st_rdev)) + ".LCK";
    fs::create_symlink(t.path, dir.path() / "usb-Adapter-if00-port0");
    EXPECT_EQ(platform::ControllerLockPath("serial " + t.path), expected);
    EXPECT_EQ(platform::ControllerLockPath("serial " + (dir.path() / "usb-Adapter-if00-port0").string()), expected);
    EXPECT_EQ(platform::ControllerLockPath("serial /dev/../dev/pts/" + fs::path(t.path).filename().string()), expected);
}

// A batch run waits for a controller another run holds no longer than BatchWaitSeconds of section
// [CONTROLLERLOCK] of the program's INI file; without it (or with no number of seconds) 900 s, or what
// a whole write takes on the run's line where that is longer.
TEST(ControllerLock, TheBatchRunsBoundComesFromTheProgramsIniFile) {
    const std::string ini = platform::ProgramPathWithExtension(".INI");
    const struct {
        const char* text;
        long long milliseconds;
    } cases[] = {
        {"", 900000},
        {"[CONTROLLERLOCK]\r\nBatchWaitSeconds=30\r\n", 30000},
        {"[controllerlock]\r\nbatchwaitseconds = 2\r\n", 2000},
        {"[CONTROLLERLOCK]\r\nBatchWaitSeconds=0\r\n", 900000},
        {"[CONTROLLERLOCK]\r\nBatchWaitSeconds=bald\r\n", 900000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove(ini);
        if (*c.text) krbsw_test::writeFile(ini, std::string(c.text));
        EXPECT_EQ(platform::ControllerLockBatchWait().count(), c.milliseconds);
        // A whole write that takes longer on the run's line than the default lengthens the default
        // only: a bound given is the bound.
        const long long write = 3600000;
        EXPECT_EQ(platform::ControllerLockBatchWait(std::chrono::milliseconds(write)).count(),
                  c.milliseconds == 900000 ? write : c.milliseconds);
    }
    fs::remove(ini);
}
