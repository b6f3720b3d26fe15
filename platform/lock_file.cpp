#include "lock_file.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "file_names.h"
#include "process.h"
#include "safe_file.h"

namespace platform {

int LockFile::HolderSearchMs = 1000;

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

// flock, repeated when a signal interrupts it.
int lockRetrying(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

LockFile::LockFile(std::string path) : path_(std::move(path)) {}

LockFile::~LockFile() { Release(); }

pid_t LockFile::HolderOf(const std::string& path) {
    int fd = -1;
    if (OpenToRead(path, fd) != 0) return 0;
    const pid_t id = readHolder(fd);
    ::close(fd);
    return id;
}

int LockFile::Acquire(const std::function<void(pid_t holder)>& waiting) { return take(true, waiting, nullptr); }

int LockFile::TryAcquire(pid_t* holder) { return take(false, {}, holder); }

int LockFile::take(bool wait, const std::function<void(pid_t holder)>& waiting, pid_t* heldBy) {
    if (fd_ >= 0) return 0;
    bool writable = true;
    // Its folder reached as a save reaches it, the file itself opened with no link followed.
    int fd = -1;
    int opened = OpenToCreate(path_, O_RDWR, 0666, fd);
    if (opened == EACCES) {
        // Another user's lock file: locking needs no write access, only the id stays unwritten.
        writable = false;
        opened = OpenToRead(path_, fd);
        // No lock file, and a folder that takes none: the reason is the folder's refusal.
        if (opened == ENOENT) opened = EACCES;
    }
    if (opened != 0) return opened;

    int err = lockRetrying(fd, LOCK_EX | LOCK_NB);
    if (err == EWOULDBLOCK) {
        // The holder writes its id right after it took the lock; an id left by an earlier holder
        // names a process that has ended.
        pid_t holder = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(HolderSearchMs);
        while (true) {
            const pid_t id = readHolder(fd);
            if (id != ::getpid() && ProcessRunning(id)) {
                holder = id;
                break;
            }
            if (std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            err = lockRetrying(fd, LOCK_EX | LOCK_NB);
            if (err != EWOULDBLOCK) break;
        }
        if (err == EWOULDBLOCK && !wait) {
            if (heldBy != nullptr) *heldBy = holder;
            ::close(fd);
            return err;
        }
        if (err == EWOULDBLOCK) {
            if (waiting) waiting(holder);
            // Short steps rather than one blocking call: a signal handler of the program runs at
            // once, also under tools that deliver signals only between calls.
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                err = lockRetrying(fd, LOCK_EX | LOCK_NB);
            } while (err == EWOULDBLOCK);
        }
    }
    if (err != 0) {
        ::close(fd);
        return err;
    }
    fd_ = fd;
    if (writable) {
        const std::string id = std::to_string(::getpid()) + "\n";
        if (::pwrite(fd_, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size()))
            (void)::ftruncate(fd_, static_cast<off_t>(id.size()));
    }
    return 0;
}

void LockFile::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
