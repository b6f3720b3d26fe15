// The lock file by which processes take turns: the holder's id, waiting for a holder that is killed,
// a stale id of an ended holder, and a lock file that cannot be created.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lock_file.h"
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

}  // namespace
