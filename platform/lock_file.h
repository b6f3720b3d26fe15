#pragma once
// An exclusive advisory lock (flock) on a lock file, for processes that take turns with something
// they share, such as the files of a folder. The kernel releases the lock however the holding
// process ends (a crash and SIGKILL included); the file itself stays where it is. The holder writes
// its process id into the file, so that a process that finds the lock held can name the holder.
// The file is opened close-on-exec: a program the holder starts never inherits the lock.
//
// The file is reached as every file of the program (safe_file.h): no link of another user followed,
// nothing but a regular file taken (a FIFO or a device at the name is refused, kNotRegularFile). Its
// id is written only into a file of the process's own user that has no other name: another user's
// lock file, or one with a second hard link, is locked without a byte written into it.
//
// Every wait for the lock is bounded where the caller gives a bound, looks at a stop, and is made of
// short looks that never block, so that a window keeps drawing and a stop ends it at once.

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace platform {

class LockFile {
public:
    // mode: the permissions a lock file made now gets, whatever the umask (0666: a file every user
    // of the machine may lock and name itself in, in a shared folder); 0 for 0666 less the umask.
    explicit LockFile(std::string path, mode_t mode = 0);
    ~LockFile();  // releases the lock
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // How a wait for a held lock goes on.
    struct Wait {
        // The wait ends with ETIMEDOUT after this long; zero: no bound (only the stop ends it).
        std::chrono::milliseconds bound{0};
        // One step of the wait between two looks; returning false ends the wait (ECANCELED): a cancel
        // or a stop. None: a pause of PauseMs, false once the stop of file_gate.h says so.
        std::function<bool()> pause;
        // Called once when the wait begins, with the holder's process id as soon as it is learnt (0
        // when none can be learnt within HolderSearchMs).
        std::function<void(pid_t holder)> waiting;
    };

    // Takes the lock, creating the file when it is missing, and waits while another process holds
    // it, as wait says. 0 once the lock is held; ETIMEDOUT at the bound and ECANCELED at a cancel
    // (holder, when given, receives the holder's id, 0 when none could be learnt); else the errno
    // value of the step that failed (the file cannot be opened or created, or its file system does not
    // lock) or the program's own (kForeignLink, kNotRegularFile); the lock is not held then.
    int Acquire(const Wait& wait, pid_t* holder = nullptr);
    // The same without a bound, the stop looked at between looks; waiting as Wait::waiting.
    int Acquire(const std::function<void(pid_t holder)>& waiting = {});
    // Takes the lock only when no other process holds it, with one look: 0 once it is held,
    // EWOULDBLOCK when another process holds it (holder, when given, receives its id when the file
    // names a running process, else 0), else as Acquire.
    int TryAcquire(pid_t* holder = nullptr);
    // Gives the lock up (nothing happens when it is not held).
    void Release();

    bool Held() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // The process id written into the lock file at path; 0 when the file holds none.
    static pid_t HolderOf(const std::string& path);

    // How long a process that finds the lock held looks for a running holder's id in the file
    // before it tells that it waits without one (the holder writes it right after it took the lock).
    static int HolderSearchMs;
    // The pause between two looks of a wait without a pause of its own.
    static int PauseMs;

private:
    // Opens (or makes) the file; writable tells whether the id may be written into it.
    int open(int& fd, bool& writable) const;

    std::string path_;
    mode_t mode_ = 0;
    int fd_ = -1;
};

}  // namespace platform
