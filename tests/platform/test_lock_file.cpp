// The lock file by which processes take turns: the holder's id, waiting for a holder that is killed,
// a stale id of an ended holder, and a lock file that cannot be created.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <chrono>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "lock_file.h"
#include "safe_file.h"
#include "test_support.h"

namespace {

// A child process that holds the lock on path (through LockFile, or a bare flock that writes no id)
// until it is killed. Returns its id once it holds the lock.
pid_t HolderProcess(const std::string& path, bool bare) {
    int rohr[2];
    if (::pipe(rohr) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(rohr[0]);
        int fd = -1;
        if (bare) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        } else {
            static platform::LockFile lock(path);
            if (lock.Acquire() != 0) ::_exit(1);
        }
        if (::write(rohr[1], "x", 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(rohr[1]);
    char c = 0;
    const bool bereit = ::read(rohr[0], &c, 1) == 1;
    ::close(rohr[0]);
    if (!bereit) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

TEST(LockFile, WaiterNamesTheHolderOnceAndTakesOverWhenTheHolderIsKilled) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.LCK");
    const pid_t holder = HolderProcess(path, false);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(platform::LockFile::HolderOf(path), holder);

    platform::LockFile lock(path);
    std::vector<pid_t> named;
    // The waiter is told before it waits; the holder then dies the hardest way.
    const int err = lock.Acquire([&](pid_t id) {
        named.push_back(id);
        ::kill(holder, SIGKILL);
    });
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(named, std::vector<pid_t>{holder});
    EXPECT_EQ(platform::LockFile::HolderOf(path), ::getpid());

    // Released, it is free for the next process at once; a free lock is taken without a word.
    lock.Release();
    EXPECT_FALSE(lock.Held());
    const pid_t next = HolderProcess(path, false);
    ASSERT_GT(next, 0);
    EXPECT_EQ(platform::LockFile::HolderOf(path), next);
    ::kill(next, SIGKILL);
    ::waitpid(next, nullptr, 0);
    bool told = false;
    EXPECT_EQ(lock.Acquire([&](pid_t) { told = true; }), 0);
    EXPECT_FALSE(told);
}

TEST(LockFile, AStaleIdOfAnEndedHolderIsNotNamed) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.LCK");
    // An id left by a holder that has ended (a finished child, reaped), and a holder writing none.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    krbsw_test::writeFile(path, std::to_string(ended) + "\n");
    const pid_t holder = HolderProcess(path, true);
    ASSERT_GT(holder, 0);
    const int alt = platform::LockFile::HolderSearchMs;
    platform::LockFile::HolderSearchMs = 50;
    platform::LockFile lock(path);
    std::vector<pid_t> named;
    EXPECT_EQ(lock.Acquire([&](pid_t id) {
        named.push_back(id);
        ::kill(holder, SIGKILL);
    }),
              0);
    platform::LockFile::HolderSearchMs = alt;
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(named, std::vector<pid_t>{0});
    EXPECT_EQ(platform::LockFile::HolderOf(path), ::getpid());
}

// A try neither waits nor takes a lock another process holds: it names the holder; once the holder
// is gone it takes the lock.
TEST(LockFile, ATryNamesTheHolderAndTakesAFreeLock) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("registry.window-lock");
    const pid_t holder = HolderProcess(path, false);
    ASSERT_GT(holder, 0);
    platform::LockFile lock(path);
    pid_t named = -1;
    EXPECT_EQ(lock.TryAcquire(&named), EWOULDBLOCK);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(named, holder);
    EXPECT_EQ(platform::LockFile::HolderOf(path), holder);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock.TryAcquire(&named), 0);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(platform::LockFile::HolderOf(path), ::getpid());
}

TEST(LockFile, ALockFileThatCannotBeCreatedIsAnError) {
    krbsw_test::TempDir dir;
    // Its name is taken by a folder; a missing folder.
    std::filesystem::create_directory(dir.path() / "krbsw.LCK");
    for (const std::string& path : {dir.file("krbsw.LCK"), dir.file("missing/krbsw.LCK")}) {
        SCOPED_TRACE(path);
        platform::LockFile lock(path);
        bool told = false;
        const int err = lock.Acquire([&](pid_t) { told = true; });
        EXPECT_NE(err, 0);
        EXPECT_FALSE(lock.Held());
        EXPECT_FALSE(told);
    }
}

// In a folder the process may not write, the lock file cannot be created, and the reason given is the
// folder's refusal, not that the file is missing.
TEST(LockFile, AFolderThatTakesNoLockFileGivesTheSystemsReason) {
    krbsw_test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "nur-lesen");
    std::filesystem::permissions(dir.path() / "nur-lesen", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    const krbsw_test::ModesApply modi;
    ASSERT_TRUE(modi.Held());
    platform::LockFile lock(dir.file("nur-lesen/krbsw.LCK"));
    EXPECT_EQ(lock.Acquire(), EACCES);
    EXPECT_FALSE(lock.Held());
}

// A lock file made by a run with any umask (077 of a root cron job among them) gets the mode asked for,
// so that every other user's run can lock it and name itself in it.
TEST(LockFile, AMadeLockFileHasTheModeAskedForWhateverTheUmask) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw-tcp_127.0.0.1_8000.LCK");
    const mode_t before = ::umask(077);
    platform::LockFile lock(path, 0666);
    const int err = lock.Acquire();
    ::umask(before);
    ASSERT_EQ(err, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A lock file is locked, but nothing is written into it, when it is not this user's alone: one with a
// second hard link (to a file of someone else's, say) and, for root, one of another user.
TEST(LockFile, NothingIsWrittenIntoALockFileThatIsNotThisUsersAlone) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.LCK");
    krbsw_test::writeFile(dir.file("fremd"), std::string("fremder Inhalt\n"));
    std::filesystem::create_hard_link(dir.file("fremd"), path);
    {
        platform::LockFile lock(path);
        EXPECT_EQ(lock.Acquire(), 0);
        EXPECT_TRUE(lock.Held());
    }
    const auto read = krbsw_test::readFile(dir.file("fremd"));
    EXPECT_EQ(std::string(read.begin(), read.end()), "fremder Inhalt\n");
    if (!krbsw_test::runningAsRoot()) return;
    std::filesystem::remove(path);
    krbsw_test::writeFile(path, std::string("4711\n"));
    ASSERT_EQ(::chown(path.c_str(), krbsw_test::kNobody, krbsw_test::kNobody), 0);
    platform::LockFile lock(path);
    EXPECT_EQ(lock.Acquire(), 0);
    const auto kept = krbsw_test::readFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "4711\n");
}

// A FIFO (or anything but a regular file) at the lock's name is refused at once, as what it is.
TEST(LockFile, AFifoAtTheLocksNameIsRefusedAsWhatItIs) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.LCK");
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    platform::LockFile lock(path);
    EXPECT_EQ(lock.Acquire(), platform::kNotRegularFile);
    EXPECT_EQ(platform::LastNotRegularKind(), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(lock.TryAcquire(), platform::kNotRegularFile);
}

// A wait for a lock held by a process that names itself nowhere is made of looks that do not block:
// the caller's pause runs between them at its own pace (a window keeps drawing, a stop is seen), the
// waiter is told once, and the wait ends at its bound (ETIMEDOUT) or when the pause says so
// (ECANCELED), the lock not taken.
TEST(LockFile, AWaitLooksAtItsPaceAndEndsAtItsBoundOrAStop) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw-serial-4-64.LCK");
    const pid_t holder = HolderProcess(path, true);
    ASSERT_GT(holder, 0);
    platform::LockFile lock(path, 0666);
    int pauses = 0, told = 0;
    platform::LockFile::Wait wait;
    wait.bound = std::chrono::milliseconds(400);
    wait.pause = [&] {
        ++pauses;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    };
    wait.waiting = [&](pid_t) { ++told; };
    pid_t named = -1;
    EXPECT_EQ(lock.Acquire(wait, &named), ETIMEDOUT);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(named, 0);
    // Forty pauses of 10 ms fit into the bound when no look blocks; a look that searched for the
    // holder for a second would leave room for none.
    EXPECT_GE(pauses, 10);
    EXPECT_LE(told, 1);
    pauses = 0;
    wait.bound = std::chrono::milliseconds(0);
    wait.pause = [&] { return ++pauses < 3; };
    EXPECT_EQ(lock.Acquire(wait), ECANCELED);
    EXPECT_EQ(pauses, 3);
    EXPECT_FALSE(lock.Held());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

}  // namespace
