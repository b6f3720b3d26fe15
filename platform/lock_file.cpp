#include "lock_file.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "file_gate.h"
#include "file_names.h"
#include "process.h"
#include "safe_file.h"

namespace platform {

int LockFile::HolderSearchMs = 1000;
int LockFile::PauseMs = 20;

namespace {

// The process id at the start of the text (up to its first line break); 0 when there is none.
pid_t parseHolder(const std::string& text) {
    const std::string first = text.substr(0, text.find('\n'));
    if (first.empty() || first.size() > 10) return 0;
    for (char c : first)
        if (c < '0' || c > '9') return 0;
    const long id = std::strtol(first.c_str(), nullptr, 10);
    return id > 0 ? static_cast<pid_t>(id) : 0;
}

pid_t readHolder(int fd) {
    char buffer[32];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    return parseHolder(std::string(buffer, static_cast<std::size_t>(n)));
}

// The holder named in the file, when it is another process that runs; else 0.
pid_t runningHolder(int fd) {
    const pid_t id = readHolder(fd);
    return id != ::getpid() && ProcessRunning(id) ? id : 0;
}

// One look: flock without waiting, repeated when a signal interrupts it.
int tryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The holder's id, written into the file it holds.
void writeId(int fd) {
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size()))
        static_cast<void>(::ftruncate(fd, static_cast<off_t>(id.size())));
}

}  // namespace

LockFile::LockFile(std::string path, mode_t mode) : path_(std::move(path)), mode_(mode) {}

LockFile::~LockFile() { Release(); }

pid_t LockFile::HolderOf(const std::string& path) {
    int fd = -1;
    if (OpenToRead(path, fd) != 0) return 0;
    const pid_t id = readHolder(fd);
    ::close(fd);
    return id;
}

int LockFile::open(int& fd, bool& writable) const {
    fd = -1;
    writable = false;
    // Made new when it is missing (its folder reached as a save reaches it, the file itself opened
    // with no link followed), with the permissions asked for whatever the umask.
    int err = OpenToCreate(path_, O_RDWR | O_EXCL, mode_ != 0 ? mode_ : 0666, fd);
    if (err == 0) {
        if (mode_ != 0) static_cast<void>(::fchmod(fd, mode_));
        writable = true;
        return 0;
    }
    if (err != EEXIST) return err;
    err = OpenToCreate(path_, O_RDWR, 0666, fd);
    if (err == EACCES) {
        // Another user's lock file: locking needs no write access, only the id stays unwritten.
        err = OpenToRead(path_, fd);
        // No lock file, and a folder that takes none: the reason is the folder's refusal.
        if (err == ENOENT) err = EACCES;
        return err;
    }
    if (err != 0) return err;
    // The id goes only into a file that is this user's alone: not into another user's, nor into one
    // with a second name, which may be anybody's file.
    struct stat st {};
    writable = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && st.st_nlink == 1;
    return 0;
}

int LockFile::Acquire(const std::function<void(pid_t holder)>& waiting) {
    Wait wait;
    wait.waiting = waiting;
    return Acquire(wait, nullptr);
}

int LockFile::TryAcquire(pid_t* holder) {
    if (holder) *holder = 0;
    if (fd_ >= 0) return 0;
    int fd = -1;
    bool writable = false;
    if (const int err = open(fd, writable)) return err;
    const int err = tryLock(fd);
    if (err != 0) {
        if (err == EWOULDBLOCK && holder) *holder = runningHolder(fd);
        ::close(fd);
        return err;
    }
    fd_ = fd;
    if (writable) writeId(fd_);
    return 0;
}

int LockFile::Acquire(const Wait& wait, pid_t* holder) {
    if (holder) *holder = 0;
    if (fd_ >= 0) return 0;
    int fd = -1;
    bool writable = false;
    if (const int err = open(fd, writable)) return err;
    int err = tryLock(fd);
    if (err == EWOULDBLOCK) {
        // Look after look, none of them blocking: the holder's id as soon as it is there (the holder
        // writes it right after it took the lock; an id left by an earlier holder names a process
        // that has ended), the bound, and the caller's pause between them.
        const auto start = std::chrono::steady_clock::now();
        bool told = false;
        pid_t known = 0;
        while (err == EWOULDBLOCK) {
            if (const pid_t id = runningHolder(fd)) known = id;
            const auto waited = std::chrono::steady_clock::now() - start;
            if (!told && (known != 0 || waited >= std::chrono::milliseconds(HolderSearchMs))) {
                told = true;
                if (wait.waiting) wait.waiting(known);
            }
            // A stop ends the wait before its bound does: the run is to end, not to time out.
            if (!wait.pause && FileStopRequested()) {
                err = ECANCELED;
                break;
            }
            if (wait.bound.count() > 0 && waited >= wait.bound) {
                err = ETIMEDOUT;
                break;
            }
            const bool goOn = wait.pause ? wait.pause() : [] {
                std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
                return !FileStopRequested();
            }();
            if (!goOn) {
                err = ECANCELED;
                break;
            }
            err = tryLock(fd);
        }
        if (holder) *holder = known;
    }
    if (err != 0) {
        ::close(fd);
        return err;
    }
    fd_ = fd;
    if (writable) writeId(fd_);
    return 0;
}

void LockFile::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
