#include "safe_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <pwd.h>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "file_names.h"

namespace platform {

namespace {

// The suffix mkstemp puts in place of "XXXXXX".
constexpr std::size_t kSuffixLength = 6;
constexpr std::size_t kMarkerLength = std::char_traits<char>::length(kTemporaryMarker);

// Links followed before a path counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// The part of name that its temporary name holds: all of it, or as much as a folder with this name
// limit leaves room for, cut before a character (never inside the bytes of one). Empty when not even
// one character fits.
std::string temporaryStem(const std::string& name, std::size_t limit) {
    const std::size_t added = 1 + kMarkerLength + kSuffixLength;
    if (limit <= added) return {};
    std::size_t n = std::min(name.size(), limit - added);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// The link that stopped this thread's last save with kForeignLink.
thread_local ForeignLink t_foreignLink;

// The name of the user with this id; empty when the system knows none.
std::string userName(uid_t id) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return {};
    return found->pw_name;
}

// True when a link of this owner is followed: the process's own, and root's.
bool followedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// A descriptor closed with its holder.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A file's place: its folder, opened once with every link on the way looked at, and its name in it
// (no link: a link there was followed). Every step on the file is made relative to the folder with
// no link followed, so nothing put on the path meanwhile leads it elsewhere.
struct Place {
    Descriptor folder;
    std::string name;   // one component, never "." or ".."
    std::string shown;  // the folder's path as the walk reached it, for a name to show
};

// The path of a name inside the place's folder, through the folder's descriptor: for the calls that
// take only a name (attributes of a file that may not be opened).
std::string throughFolder(int folder, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(folder) + "/" + name;
}

// Resolves path into its place, component by component: a symbolic link on the way (in the folder
// part or as the last component) is followed only when it belongs to the process's user or to root;
// a relative target is taken in the link's folder. 0, ELOOP for too many links, kForeignLink for a
// link of another user (LastForeignLink names it), else the errno value of a folder on the way that
// cannot be entered. A last component that cannot be looked at (missing, say) is the name; the step
// that uses it tells what is wrong.
int resolvePlace(const std::string& path, Place& place) {
    if (path.empty()) return ENOENT;
    std::vector<std::string> rest;  // the components still to walk, the next one last
    const auto addComponents = [&rest](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t slash = text.find('/', at);
            if (slash == std::string::npos) slash = text.size();
            const std::string part = text.substr(at, slash - at);
            if (!part.empty() && part != ".") parts.push_back(part);
            at = slash + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    const auto openRoot = [&place](bool absolute) -> int {
        const int fd = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        place.folder.reset(fd);
        place.shown = absolute ? "/" : "";
        return 0;
    };
    if (const int err = openRoot(path[0] == '/')) return err;
    addComponents(path);
    const auto joined = [](const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
    };
    int links = 0;
    while (!rest.empty()) {
        const std::string part = rest.back();
        rest.pop_back();
        const bool last = rest.empty();
        struct stat st {};
        if (part != ".." && ::fstatat(place.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            const std::string shown = joined(place.shown, part);
            if (!followedOwner(st.st_uid)) {
                t_foreignLink = {shown, st.st_uid, userName(st.st_uid)};
                return kForeignLink;
            }
            if (++links > kMaxLinks) return ELOOP;
            std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            ssize_t n;
            while ((n = ::readlinkat(place.folder.get(), part.c_str(), target.data(), target.size())) ==
                   static_cast<ssize_t>(target.size()))
                target.resize(target.size() * 2);
            if (n <= 0) return n < 0 ? errno : ENOENT;
            // The target read is the one of the link whose owner was looked at: a link cannot be
            // changed, only replaced by another, which is then looked at anew.
            struct stat again {};
            if (::fstatat(place.folder.get(), part.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
                again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
                rest.push_back(part);
                continue;
            }
            target.resize(static_cast<std::size_t>(n));
            if (target[0] == '/') {
                if (const int err = openRoot(true)) return err;
            }
            addComponents(target);
            if (rest.empty()) {
                // A link to "/" or "." names a folder, not a file.
                place.name.clear();
                return EISDIR;
            }
            continue;
        }
        if (last && part != "..") {
            place.name = part;
            return 0;
        }
        const int fd = ::openat(place.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return errno == ELOOP ? ELOOP : errno;
        place.folder.reset(fd);
        place.shown = joined(place.shown, part);
        if (last) return EISDIR;
    }
    return EISDIR;
}

// The place of a name given in the program's form; a name ending in "/" names a folder.
int placeOf(const std::string& given, Place& place) {
    if (given.empty()) return ENOENT;
    if (given.back() == '/') return EISDIR;
    return resolvePlace(NativeName(given).str(), place);
}

std::atomic<bool (*)()> g_writeStop{nullptr};

// A write into a FIFO or a device (a non-blocking descriptor) whose reader takes nothing waits in
// steps of this length, looking at the stop between them.
constexpr std::chrono::milliseconds kWriteStep{50};

int writeAll(int fd, const char* p, std::size_t size) {
    std::chrono::steady_clock::time_point deadline{};
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
            // A reader that takes nothing: waited for up to the limit, never past a stop.
            const auto now = std::chrono::steady_clock::now();
            if (deadline == std::chrono::steady_clock::time_point{}) deadline = now + kWriteIntoLimit;
            const auto stopped = g_writeStop.load();
            if (now >= deadline || (stopped && stopped())) return ETIMEDOUT;
            struct pollfd waiting {fd, POLLOUT, 0};
            const auto step = std::min<std::chrono::steady_clock::duration>(kWriteStep, deadline - now);
            ::poll(&waiting, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(step).count()) + 1);
            continue;
        }
        if (n == 0) return EIO;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A descriptor of the place's folder that lists and syncs (the walk's own only finds names); -1
// when the folder may not be read.
int readableFolder(const Place& place) {
    return ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The longest name the place's folder takes.
std::size_t nameLimit(const Place& place) {
    const long n = ::fpathconf(place.folder.get(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : kDefaultNameLimit;
}

// Removes the temporary files of earlier saves of the place's name that are older than the stale
// age. Errors are of no concern: a file that cannot be removed is only clutter.
void removeStaleTemporaries(const Place& place, std::size_t limit) {
    const int fd = readableFolder(place);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (!IsTemporaryOf(entry, place.name, limit)) continue;
        struct stat st {};
        if (::fstatat(place.folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kStaleTemporaryAge.count()) continue;
        ::unlinkat(place.folder.get(), entry.c_str(), 0);
    }
    ::closedir(dir);
}

// Gives the new file the replaced one's owner and group as far as the process may: root sets both,
// another user a group it belongs to. What cannot be set stays the process's own.
void keepOwnerAndGroup(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid)) return;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0 || now.st_gid == old.st_gid) return;
    static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
}

// Gives the new file the replaced one's extended attributes: the user's own ("user.*"), its access
// list ("system.posix_acl_access", which also sets the group bits of the mode to its mask, as they
// were), and any other the process may set. An attribute the process may not set (another name
// space, a file system without them) stays behind. Set after owner and mode, since a change of owner
// clears some of them. The old file is named through the folder's descriptor, no link followed.
void keepAttributes(int fd, const Place& place) {
    const std::string old = throughFolder(place.folder.get(), place.name);
    std::string names;
    for (;;) {
        const ssize_t n = ::llistxattr(old.c_str(), nullptr, 0);
        if (n <= 0) return;
        names.assign(static_cast<std::size_t>(n), '\0');
        const ssize_t m = ::llistxattr(old.c_str(), names.data(), names.size());
        if (m >= 0) {
            names.resize(static_cast<std::size_t>(m));
            break;
        }
        if (errno != ERANGE) return;  // ERANGE: the list grew meanwhile
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        std::string value;
        ssize_t n = ::lgetxattr(old.c_str(), name.c_str(), nullptr, 0);
        if (n < 0) continue;
        value.assign(static_cast<std::size_t>(n), '\0');
        n = ::lgetxattr(old.c_str(), name.c_str(), value.data(), value.size());
        if (n < 0) continue;
        static_cast<void>(::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(n), 0));
    }
}

// Opens a new temporary file (mode 0600) beside the place's name; its name in tmp. The descriptor,
// or -errno.
int makeTemporary(const Place& place, const std::string& stem, std::string& tmp) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local unsigned long long state = 0;
    if (state == 0) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        state = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^ static_cast<unsigned long long>(now.tv_sec) ^
                (static_cast<unsigned long long>(::getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(&tmp);
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        tmp = "." + stem + kTemporaryMarker;
        for (std::size_t i = 0; i < kSuffixLength; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            tmp += kLetters[(state >> 33) % (sizeof kLetters - 1)];
        }
        const int fd = ::openat(place.folder.get(), tmp.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

// Makes the rename of an entry of the place's folder durable.
void syncFolder(const Place& place) {
    const int dfd = readableFolder(place);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Writes into the device or FIFO under the place's name, as a shell's ">" does: opened for writing,
// never replaced. A FIFO that nobody reads is not waited for (ENXIO).
int writeInto(const Place& place, const void* data, std::size_t size, int* kept) {
    const int fd = ::openat(place.folder.get(), place.name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    // A regular file put under the name since it was looked at is not written over in part: the save
    // fails (EAGAIN) and the file stays as it is.
    if (!err && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) err = EAGAIN;
    // The descriptor stays non-blocking: the writes go at the pace of the reader, as a shell's do,
    // but wait for a reader that stopped reading no longer than the limit, and not past a stop.
    if (!err) err = WriteKept(fd, data, size);
    if (!err && kept) {
        *kept = fd;
        return 0;
    }
    ::close(fd);
    return err;
}

// The safe save of WriteFileSafely, at a resolved place. With times, the new file has that access and
// modification time before it gets the name.
int writeSafely(const Place& place, const void* data, std::size_t size, int* kept,
                const struct timespec* times = nullptr) {
    if (place.name.empty()) return EISDIR;
    struct stat old {};
    const bool exists = ::fstatat(place.folder.get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // A link put under the name since the links were followed is not followed unlooked at.
    if (exists && S_ISLNK(old.st_mode)) return ELOOP;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    // The user's read-only attribute: the file is not replaced, whoever saves.
    if (exists && (old.st_mode & 0222) == 0) return EACCES;
    if (exists && !S_ISREG(old.st_mode)) return writeInto(place, data, size, kept);
    const std::size_t limit = nameLimit(place);
    const std::string stem = temporaryStem(place.name, limit);
    if (stem.empty()) return ENAMETOOLONG;
    removeStaleTemporaries(place, limit);

    std::string tmp;
    const int fd = makeTemporary(place, stem, tmp);
    if (fd < 0) return -fd;

    int err = 0;
    // Owner and group first: a change of owner clears the set-id bits that the mode then sets again.
    if (exists) keepOwnerAndGroup(fd, old);
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) err = errno;
    if (!err && exists) keepAttributes(fd, place);
    if (!err) err = writeAll(fd, static_cast<const char*>(data), size);
    if (!err && times) static_cast<void>(::futimens(fd, times));
    if (!err && ::fsync(fd) != 0) err = errno;
    if (!kept && ::close(fd) != 0 && !err) err = errno;
    if (!err && ::renameat(place.folder.get(), tmp.c_str(), place.folder.get(), place.name.c_str()) != 0) err = errno;
    if (err) {
        if (kept) ::close(fd);
        ::unlinkat(place.folder.get(), tmp.c_str(), 0);
        return err;
    }
    syncFolder(place);
    if (kept) {
        // What is added later goes to the end of the file that now has the name.
        if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags | O_APPEND);
        *kept = fd;
    }
    return 0;
}

}  // namespace

bool IsWriteProtected(const std::string& path) {
    struct stat st {};
    return FileStatus(NativeName(path), st) && (st.st_mode & 0222) == 0;
}

bool IsTemporaryOf(const std::string& entry, const std::string& name, std::size_t nameLimit) {
    const std::string stem = temporaryStem(name, nameLimit);
    if (stem.empty()) return false;
    const std::string begin = "." + stem + kTemporaryMarker;
    if (entry.size() != begin.size() + kSuffixLength || entry.compare(0, begin.size(), begin) != 0) return false;
    for (std::size_t i = begin.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

const ForeignLink& LastForeignLink() { return t_foreignLink; }

void SetWriteStop(bool (*stopped)()) { g_writeStop.store(stopped); }

int WriteFileSafely(const std::string& given, const void* data, std::size_t size) {
    return WriteFileSafely(given, data, size, nullptr);
}

int WriteFileSafely(const std::string& given, const void* data, std::size_t size, int* kept) {
    if (kept) *kept = -1;
    // A link is written through: the file it names is replaced, in that file's folder.
    Place place;
    if (const int err = placeOf(given, place)) return err;
    return writeSafely(place, data, size, kept);
}

int NameToWrite(const std::string& given, std::string& resolved) {
    resolved.clear();
    Place place;
    if (const int err = placeOf(given, place)) return err;
    // The folder as the system names it now that it has been reached by the rule.
    const std::string self = "/proc/self/fd/" + std::to_string(place.folder.get());
    std::string folder(4096, '\0');
    const ssize_t n = ::readlink(self.c_str(), folder.data(), folder.size());
    if (n <= 0 || n >= static_cast<ssize_t>(folder.size())) return n < 0 ? errno : ENAMETOOLONG;
    folder.resize(static_cast<std::size_t>(n));
    resolved = folder == "/" ? "/" + place.name : folder + "/" + place.name;
    return 0;
}

namespace {

// Opens the name in its folder, reached as every step on a file is, with no link followed; kindError
// tells why the file found there may not be used (0: it may). The descriptor blocks unless the flags
// ask otherwise.
int openInFolder(const std::string& given, int flags, mode_t mode, int (*kindError)(const struct stat&), int& fd) {
    fd = -1;
    Place place;
    if (const int err = placeOf(given, place)) return err;
    const int opened =
        ::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, mode);
    if (opened < 0) return errno;
    struct stat st {};
    int err = ::fstat(opened, &st) != 0 ? errno : kindError(st);
    if (!err && (flags & O_NONBLOCK) == 0) {
        if (const int f = ::fcntl(opened, F_GETFL); f >= 0) ::fcntl(opened, F_SETFL, f & ~O_NONBLOCK);
    }
    if (err) {
        ::close(opened);
        return err;
    }
    fd = opened;
    return 0;
}

}  // namespace

int OpenToCreate(const std::string& given, int flags, mode_t mode, int& fd) {
    // Nothing but a regular file: a device or a FIFO under the name is no file of ours.
    return openInFolder(given, flags | O_CREAT, mode,
                        [](const struct stat& st) { return S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : EINVAL; },
                        fd);
}

int OpenToRead(const std::string& given, int& fd) {
    // Nothing but a regular file: a FIFO nobody writes would hold the read for ever, a device give
    // no end.
    return openInFolder(given, O_RDONLY, 0,
                        [](const struct stat& st) {
                            return S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
                        },
                        fd);
}

int WriteKept(int fd, const void* data, std::size_t size) {
    // A FIFO whose reader has gone answers a write with SIGPIPE, which would end the process: the
    // signal is held back for this thread while it writes, and one the write raised is taken away.
    sigset_t pipe {}, before {}, pending {};
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const bool held = ::pthread_sigmask(SIG_BLOCK, &pipe, &before) == 0;
    const bool pendingBefore = held && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    const int err = writeAll(fd, static_cast<const char*>(data), size);
    if (err == EPIPE && held && !pendingBefore) {
        const struct timespec now {0, 0};
        while (::sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    if (held) ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return err;
}

int EmptyInPlace(const std::string& given) {
    Place place;
    // A name that leads nowhere (a folder on its way missing) holds nothing.
    if (const int err = placeOf(given, place)) return err == ENOENT ? 0 : err;
    struct stat st {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A device or a FIFO holds nothing that a later reader would take for old content.
    if (!S_ISREG(st.st_mode)) return 0;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (st.st_size == 0) return 0;
    // A file with other names is not emptied under them: the name gets an empty file as a save would
    // give it one, and the other names keep the content.
    if (st.st_nlink > 1) return writeSafely(place, "", 0, nullptr);
    const int fd = ::openat(place.folder.get(), place.name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // Cut off only what is still a regular file: no other kind of file is truncated.
    struct stat now {};
    int err = ::fstat(fd, &now) != 0 ? errno : 0;
    if (!err && S_ISREG(now.st_mode) && ::ftruncate(fd, 0) != 0) err = errno;
    ::close(fd);
    return err;
}

int WriteTest(const std::string& given) {
    Place place;
    if (const int err = placeOf(given, place)) return err;
    const int folder = place.folder.get();
    const char* name = place.name.c_str();
    // Opening for writing writes nothing: no truncation, so neither content nor time change.
    const auto openExisting = [folder, name]() -> int {
        struct stat st {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (S_ISLNK(st.st_mode)) return ELOOP;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // Nothing but a regular file: opening a device or a pipe could do something of its own.
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if ((st.st_mode & 0222) == 0) return EACCES;
        const int fd = ::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    };
    const int err = openExisting();
    if (err != ENOENT) return err;
    // A missing file: made and removed again, so that the test leaves no file behind. O_EXCL makes
    // sure that the file removed is the one made here.
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST ? openExisting() : errno;
    ::close(fd);
    ::unlinkat(folder, name, 0);
    return 0;
}

int ReadTest(const std::string& given) {
    int fd = -1;
    const int err = OpenToRead(given, fd);
    if (fd >= 0) ::close(fd);
    return err;
}

HeldFile::HeldFile(const std::string& given) {
    Place place;
    if (placeOf(given, place) != 0) return;
    fd_ = ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) return;
    folder_ = place.folder.release();
    name_ = place.name;
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
}

int HeldFile::PutBack() {
    if (fd_ < 0) return EBADF;
    struct stat held {}, now {};
    if (::fstat(fd_, &held) != 0) return errno;
    if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino)
        return 0;
    Place place;
    place.folder.reset(::fcntl(folder_, F_DUPFD_CLOEXEC, 0));
    if (place.folder.get() < 0) return errno;
    place.name = name_;
    const std::string stem = temporaryStem(name_, nameLimit(place));
    if (stem.empty()) return ENAMETOOLONG;
    if (held.st_nlink > 0) {
        // A second name for the held file beside the name, renamed over it. The temporary name is
        // taken as a save takes it; the empty file made for it gives way to the link.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string tmp;
            const int fd = makeTemporary(place, stem, tmp);
            if (fd < 0) break;
            ::close(fd);
            ::unlinkat(folder_, tmp.c_str(), 0);
            if (::linkat(AT_FDCWD, self.c_str(), folder_, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            if (::renameat(folder_, tmp.c_str(), folder_, name_.c_str()) != 0) {
                const int err = errno;
                ::unlinkat(folder_, tmp.c_str(), 0);
                return err;
            }
            syncFolder(place);
            return 0;
        }
    }
    // No name left to link (or no way to link it): its content and time under the name.
    std::string content;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    const struct timespec times[2] = {held.st_atim, held.st_mtim};
    return writeSafely(place, content.data(), content.size(), nullptr, times);
}

}  // namespace platform
