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
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "file_gate.h"
#include "file_names.h"
#include "file_walk.h"

namespace platform {

namespace {

std::atomic<long long> g_writeIntoLimitMs{2000};

using walk::Descriptor;
using walk::Place;

// The place of a name given in the program's form; a name ending in "/" names a folder.
int placeOf(const std::string& given, Place& place) { return walk::PlaceOf(given, place); }

// The suffix mkstemp puts in place of "XXXXXX".
constexpr std::size_t kSuffixLength = 6;
constexpr std::size_t kMarkerLength = std::char_traits<char>::length(kTemporaryMarker);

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
            if (deadline == std::chrono::steady_clock::time_point{}) deadline = now + WriteIntoLimit();
            if (now >= deadline || FileStopRequested()) return ETIMEDOUT;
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
    std::vector<std::string> entries;
    if (walk::Entries(place.folder.get(), entries) != 0) return;
    const std::time_t now = std::time(nullptr);
    for (const std::string& entry : entries) {
        if (!IsTemporaryOf(entry, place.name, limit)) continue;
        struct stat st {};
        if (::fstatat(place.folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kStaleTemporaryAge.count()) continue;
        ::unlinkat(place.folder.get(), entry.c_str(), 0);
    }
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
void keepAttributes(int fd, const Place& place, const struct stat& replaced) {
    // The old file held (O_PATH: no permission needed, nothing opened for reading), and named through
    // its descriptor: the attributes read are that file's, whatever is put under its name meanwhile.
    const Descriptor held(::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (held.get() < 0 || ::fstat(held.get(), &st) != 0 || st.st_dev != replaced.st_dev || st.st_ino != replaced.st_ino)
        return;
    const std::string old = walk::HeldFileName(held.get());
    std::string names;
    for (;;) {
        const ssize_t n = ::listxattr(old.c_str(), nullptr, 0);
        if (n <= 0) return;
        names.assign(static_cast<std::size_t>(n), '\0');
        const ssize_t m = ::listxattr(old.c_str(), names.data(), names.size());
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
        ssize_t n = ::getxattr(old.c_str(), name.c_str(), nullptr, 0);
        if (n < 0) continue;
        value.assign(static_cast<std::size_t>(n), '\0');
        n = ::getxattr(old.c_str(), name.c_str(), value.data(), value.size());
        if (n < 0) continue;
        static_cast<void>(::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(n), 0));
    }
}

// Opens a new temporary file (mode 0600) beside the place's name; its name in tmp. The descriptor,
// or -errno.
int makeTemporary(const Place& place, const std::string& stem, std::string& tmp) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        tmp = "." + stem + kTemporaryMarker + walk::RandomSuffix();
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
    if (!err && exists) keepAttributes(fd, place, old);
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

std::chrono::milliseconds WriteIntoLimit() { return std::chrono::milliseconds(g_writeIntoLimitMs.load()); }

void SetWriteIntoLimit(std::chrono::milliseconds limit) { g_writeIntoLimitMs.store(limit.count()); }

bool IsWriteProtected(const std::string& path) {
    struct stat st {};
    return StatusOf(path, st) == 0 && (st.st_mode & 0222) == 0;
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

namespace {

// Why a file found at a name may not be opened as one of ours: 0 when it may; EISDIR for a folder;
// kNotRegularFile (noted for the message) for a device, a FIFO or a socket.
int regularFileError(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    walk::NoteNotRegular(st.st_mode);
    return kNotRegularFile;
}

// Opens the name in its folder, reached as every step on a file is, with no link followed. Anything
// but a regular file is refused before it is opened (opening a device or a FIFO may do something of
// its own), and looked at again once open. The descriptor blocks unless the flags ask otherwise.
int openInFolder(const std::string& given, int flags, mode_t mode, int& fd, bool native = false,
                 struct stat* status = nullptr) {
    fd = -1;
    Place place;
    if (const int err = native ? walk::Resolve(given, place) : placeOf(given, place)) return err;
    // A file that is written into, not replaced, must be ours alone: one with another name (a second
    // hard link) or of another user is not written into, nor cut off (the cut waits for the look).
    const bool writesInto = (flags & O_ACCMODE) == O_WRONLY || (flags & (O_TRUNC | O_APPEND)) != 0;
    const auto notOurs = [writesInto](const struct stat& st) {
        return writesInto && (st.st_nlink > 1 || st.st_uid != ::geteuid());
    };
    // The walk's look at the name, when it took one, is this look.
    struct stat before = place.status;
    if (place.looked || walk::StatusAt(place, before) == 0) {
        if (const int err = regularFileError(before)) return err;
        if (notOurs(before)) return kNotOwnFile;
    }
    const int opened = ::openat(place.folder.get(), place.name.c_str(),
                                (flags & ~O_TRUNC) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, mode);
    if (opened < 0) return errno;
    struct stat st {};
    int err = ::fstat(opened, &st) != 0 ? errno : regularFileError(st);
    if (!err && notOurs(st)) err = kNotOwnFile;
    if (!err && (flags & O_TRUNC) && ::ftruncate(opened, 0) != 0) err = errno;
    // Blocking again: the status flags asked for, without O_NONBLOCK (F_SETFL sets no others).
    if (!err && (flags & O_NONBLOCK) == 0) ::fcntl(opened, F_SETFL, flags);
    if (err) {
        ::close(opened);
        return err;
    }
    fd = opened;
    if (status) *status = st;
    return 0;
}

}  // namespace

int OpenToCreate(const std::string& given, int flags, mode_t mode, int& fd) {
    // Nothing but a regular file: a device or a FIFO under the name is no file of ours.
    return openInFolder(given, flags | O_CREAT, mode, fd);
}

int OpenToRead(const std::string& given, int& fd) {
    // Nothing but a regular file: a FIFO nobody writes would hold the read for ever, a device give
    // no end.
    return openInFolder(given, O_RDONLY, 0, fd);
}

int OpenToRead(const SystemName& given, int& fd) { return openInFolder(given.str(), O_RDONLY, 0, fd, true); }

int OpenToRead(const std::string& given, int& fd, struct stat& status) {
    return openInFolder(given, O_RDONLY, 0, fd, false, &status);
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
    // A file put under the name between the look and the open is looked at anew.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st {};
        if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : errno;
        if (S_ISLNK(st.st_mode)) return ELOOP;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // A device or a FIFO holds nothing that a later reader would take for old content.
        if (!S_ISREG(st.st_mode)) return 0;
        if ((st.st_mode & 0222) == 0) return EACCES;
        if (st.st_size == 0) return 0;
        // A file with other names is not emptied under them: the name gets an empty file as a save
        // would give it one, and the other names keep the content.
        if (st.st_nlink > 1) return writeSafely(place, "", 0, nullptr);
        walk::Step("looked at to empty");
        const int fd = ::openat(place.folder.get(), place.name.c_str(),
                                O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        // Cut off only the file looked at, while it still has no other name: a second hard link made
        // meanwhile (to a file of someone else's, say) never has it emptied.
        struct stat now {};
        int err = ::fstat(fd, &now) != 0 ? errno : 0;
        const bool same = !err && S_ISREG(now.st_mode) && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
        if (same && now.st_nlink == 1 && ::ftruncate(fd, 0) != 0) err = errno;
        ::close(fd);
        if (err || (same && now.st_nlink == 1)) return err;
    }
    return EAGAIN;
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
        if (!S_ISREG(st.st_mode)) return regularFileError(st);
        if ((st.st_mode & 0222) == 0) return EACCES;
        const int fd = ::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    };
    const int err = openExisting();
    if (err != ENOENT) return err;
    // A missing file: a file of a unique temporary name is made beside it and removed again, as a save
    // makes its new file, so that the test never removes a name that another run's save may just have
    // given its file.
    const std::size_t limit = nameLimit(place);
    if (place.name.size() > limit) return ENAMETOOLONG;
    const std::string stem = temporaryStem(place.name, limit);
    if (stem.empty()) return ENAMETOOLONG;
    std::string tmp;
    const int fd = makeTemporary(place, stem, tmp);
    if (fd < 0) return -fd;
    ::close(fd);
    ::unlinkat(folder, tmp.c_str(), 0);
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
