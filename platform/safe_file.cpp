#include "safe_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <pwd.h>
#include <string>
#include <dirent.h>
#include <fcntl.h>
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

// The longest name the folder takes.
std::size_t nameLimit(const std::string& folder) {
    const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : kDefaultNameLimit;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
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

// Follows path while it is a symbolic link: a relative target is taken in the link's folder. 0,
// ELOOP for a chain too long, or kForeignLink for a link of another user (path then names it). A
// path that cannot be looked at is left to the steps that use it.
int followLinks(std::string& path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (!followedOwner(st.st_uid)) {
            t_foreignLink = {path, st.st_uid, userName(st.st_uid)};
            return kForeignLink;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), target.data(), target.size())) == static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (n <= 0) return 0;
        // The target read is the one of the link whose owner was looked at: a link cannot be changed,
        // only replaced by another, which is then looked at anew.
        struct stat again {};
        if (::lstat(path.c_str(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) continue;
        target.resize(static_cast<std::size_t>(n));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return ELOOP;
}

int writeAll(int fd, const char* p, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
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

// Removes the temporary files of earlier saves of name in folder that are older than the stale age.
// Errors are of no concern: a file that cannot be removed is only clutter.
void removeStaleTemporaries(const std::string& folder, const std::string& name, std::size_t limit) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (!IsTemporaryOf(entry, name, limit)) continue;
        const std::string path = folder + "/" + entry;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kStaleTemporaryAge.count()) continue;
        ::unlink(path.c_str());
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
// clears some of them.
void keepAttributes(int fd, const std::string& old) {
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

// Opens a new temporary file beside the file name in folder; its path in tmp.
int makeTemporary(const std::string& folder, const std::string& stem, std::string& tmp) {
    tmp = folder + "/." + stem + kTemporaryMarker + "XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

// Makes the rename of an entry of folder durable.
void syncFolder(const std::string& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Writes into the device or FIFO that path names, as a shell's ">" does: opened for writing, never
// replaced. A FIFO that nobody reads is not waited for (ENXIO).
int writeInto(const std::string& path, const void* data, std::size_t size, int* kept) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    // A regular file put under the name since it was looked at is not written over in part: the save
    // fails (EAGAIN) and the file stays as it is.
    if (!err && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) err = EAGAIN;
    // Only the open does not wait: the writes go at the pace of the reader, as a shell's do.
    if (const int flags = ::fcntl(fd, F_GETFL); !err && flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!err) err = WriteKept(fd, data, size);
    if (!err && kept) {
        *kept = fd;
        return 0;
    }
    ::close(fd);
    return err;
}

// The safe save of WriteFileSafely, on a path as the file system names it with its links followed.
// With times, the new file has that access and modification time before it gets the name.
int writeSafely(const std::string& path, const void* data, std::size_t size, int* kept,
                const struct timespec* times = nullptr) {
    const std::string folder = folderOf(path);
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return EISDIR;

    struct stat old {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    // A link put under the name since the links were followed is not followed unlooked at.
    if (exists && S_ISLNK(old.st_mode)) return ELOOP;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    // The user's read-only attribute: the file is not replaced, whoever saves.
    if (exists && (old.st_mode & 0222) == 0) return EACCES;
    if (exists && !S_ISREG(old.st_mode)) return writeInto(path, data, size, kept);
    const std::size_t limit = nameLimit(folder);
    const std::string stem = temporaryStem(name, limit);
    if (stem.empty()) return ENAMETOOLONG;
    removeStaleTemporaries(folder, name, limit);

    std::string tmp;
    const int fd = makeTemporary(folder, stem, tmp);
    if (fd < 0) return -fd;

    int err = 0;
    // Owner and group first: a change of owner clears the set-id bits that the mode then sets again.
    if (exists) keepOwnerAndGroup(fd, old);
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) err = errno;
    if (!err && exists) keepAttributes(fd, path);
    if (!err) err = writeAll(fd, static_cast<const char*>(data), size);
    if (!err && times) static_cast<void>(::futimens(fd, times));
    if (!err && ::fsync(fd) != 0) err = errno;
    if (!kept && ::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        if (kept) ::close(fd);
        ::unlink(tmp.c_str());
        return err;
    }
    syncFolder(folder);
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

int WriteFileSafely(const std::string& given, const void* data, std::size_t size) {
    return WriteFileSafely(given, data, size, nullptr);
}

int WriteFileSafely(const std::string& given, const void* data, std::size_t size, int* kept) {
    if (kept) *kept = -1;
    if (given.empty()) return ENOENT;
    if (given.back() == '/') return EISDIR;
    // From here on the name is the file system's: links and folder entries are read as it holds them.
    // A link is written through: the file it names is replaced, in that file's folder.
    std::string path = NativeName(given).str();
    if (const int err = followLinks(path)) return err;
    return writeSafely(path, data, size, kept);
}

int NameToWrite(const std::string& given, std::string& resolved) {
    resolved = NativeName(given).str();
    const int err = given.empty() ? ENOENT : followLinks(resolved);
    if (err) resolved.clear();
    return err;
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
    if (given.empty()) return ENOENT;
    std::string path = NativeName(given).str();
    if (const int err = followLinks(path)) return err;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A device or a FIFO holds nothing that a later reader would take for old content.
    if (!S_ISREG(st.st_mode)) return 0;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (st.st_size == 0) return 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // Cut off only what is still a regular file: no other kind of file is truncated.
    struct stat now {};
    int err = ::fstat(fd, &now) != 0 ? errno : 0;
    if (!err && S_ISREG(now.st_mode) && ::ftruncate(fd, 0) != 0) err = errno;
    ::close(fd);
    return err;
}

int WriteTest(const std::string& given) {
    if (given.empty()) return ENOENT;
    std::string path = NativeName(given).str();
    if (const int err = followLinks(path)) return err;
    // Opening for writing writes nothing: no truncation, so neither content nor time change.
    const auto openExisting = [&path]() -> int {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // Nothing but a regular file: opening a device or a pipe could do something of its own.
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if ((st.st_mode & 0222) == 0) return EACCES;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    };
    const int err = openExisting();
    if (err != ENOENT) return err;
    // A missing file: made and removed again, so that the test leaves no file behind. O_EXCL makes
    // sure that the file removed is the one made here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST ? openExisting() : errno;
    ::close(fd);
    ::unlink(path.c_str());
    return 0;
}

int ReadTest(const std::string& given) {
    if (given.empty()) return ENOENT;
    const int fd = OpenFile(NativeName(given), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    const int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    return err;
}

HeldFile::HeldFile(const std::string& given) : path_(NativeName(given).str()) {
    if (given.empty() || followLinks(path_) != 0) return;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
}

int HeldFile::PutBack() {
    if (fd_ < 0) return EBADF;
    struct stat held {}, now {};
    if (::fstat(fd_, &held) != 0) return errno;
    if (::stat(path_.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) return 0;
    const std::string folder = folderOf(path_);
    const auto slash = path_.rfind('/');
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const std::string stem = temporaryStem(name, nameLimit(folder));
    if (stem.empty()) return ENAMETOOLONG;
    if (held.st_nlink > 0) {
        // A second name for the held file beside the name, renamed over it. The temporary name is
        // taken as a save takes it; the empty file made for it gives way to the link.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string tmp;
            const int fd = makeTemporary(folder, stem, tmp);
            if (fd < 0) break;
            ::close(fd);
            ::unlink(tmp.c_str());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            if (::rename(tmp.c_str(), path_.c_str()) != 0) {
                const int err = errno;
                ::unlink(tmp.c_str());
                return err;
            }
            syncFolder(folder);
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
    return writeSafely(path_, content.data(), content.size(), nullptr, times);
}

}  // namespace platform
