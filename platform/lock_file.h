#pragma once
// An exclusive advisory lock (flock) on a lock file, for processes that take turns with something
// they share, such as the files of a folder. The kernel releases the lock however the holding
// process ends (a crash and SIGKILL included); the file itself stays where it is. The holder writes
// its process id into the file, so that a process that finds the lock held can name the holder.
// The file is opened close-on-exec: a program the holder starts never inherits the lock.

#include <functional>
#include <string>
#include <sys/types.h>

namespace platform {

class LockFile {
public:
    explicit LockFile(std::string path);
    ~LockFile();  // releases the lock
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock, creating the file when it is missing, and waits while another process holds
    // it. Before it waits, waiting runs once with the holder's process id (0 when none can be
    // learnt). Returns 0 once the lock is held, else the errno value of the step that failed (the
    // file cannot be opened or created, or its file system does not lock); the lock is not held then.
    int Acquire(const std::function<void(pid_t holder)>& waiting = {});
    // Takes the lock only when no other process holds it: 0 once it is held, EWOULDBLOCK when
    // another process holds it (holder, when given, receives its id as Acquire learns it, 0 when
    // none can be learnt), else the errno value of the step that failed.
    int TryAcquire(pid_t* holder = nullptr);
    // Gives the lock up (nothing happens when it is not held).
    void Release();

    bool Held() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // The process id written into the lock file at path; 0 when the file holds none.
    static pid_t HolderOf(const std::string& path);

    // How long a process that finds the lock held looks for a running holder's id in the file
    // before it waits without one (the holder writes it right after it took the lock).
    static int HolderSearchMs;

private:
    // Acquire (wait) and TryAcquire.
    int take(bool wait, const std::function<void(pid_t holder)>& waiting, pid_t* heldBy);

    std::string path_;
    int fd_ = -1;
};

}  // namespace platform
