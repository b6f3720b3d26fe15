/*
 * Carries out file, folder and device operations relative to an open folder descriptor. A path is
 * first walked to a place, the open folder plus the last name in it, and the system call then acts
 * on that name, so a folder renamed after the walk does not redirect the call. Functions that
 * remove, rename or create a file act on the last name itself, while status and device checks let
 * the walk follow it. Results are 0 or an error number, except where a descriptor is returned.
 * System files are the exception and are opened by their full path.
 */
#include "file_gate.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "file_names.h"
#include "file_walk.h"
#include "safe_file.h"

namespace platform {

namespace {

using walk::Descriptor;
using walk::Place;

// Null until SetFileStop installs a function, and null means that no stop is requested.
std::atomic<bool (*)()> g_fileStop{nullptr};

// The place of a name whose last component is acted on itself (a link there is not followed).
int namePlace(const std::string& given, Place& place) {
    walk::Options o;
    o.followLast = false;
    const int err = walk::PlaceOf(given, place, o);
    // ".." as the last name would make the caller act on the parent of the folder reached, so it
    // is refused like a folder.
    if (err == 0 && place.name == "..") return EISDIR;
    return err;
}

// A single write may take fewer bytes than asked, so the loop goes on from where it stopped. A
// result of 0 becomes EIO, since repeating it could loop forever.
int writeWhole(int fd, const char* p, std::size_t size) {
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

// Removes everything inside the folder fd (an open folder), no link followed; the folder stays.
int emptyFolder(int fd, int depth) {
    // Each level keeps a descriptor open while the next is emptied, so the depth is bounded. The
    // outermost folder is depth 0; a folder at depth 65 is not emptied.
    if (depth > 64) return ELOOP;
    std::vector<std::string> names;
    if (const int err = walk::Entries(fd, names)) return err;
    int first = 0;
    for (const std::string& name : names) {
        struct stat st {};
        // An entry that cannot be looked up is passed over. If it is in fact still there, removing
        // the enclosing folder fails and reports it.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        int err = 0;
        if (S_ISDIR(st.st_mode)) {
            const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                err = errno;
            } else {
                err = emptyFolder(inner, depth + 1);
                ::close(inner);
            }
            // The error from inside is kept, because it tells more than the "not empty" that
            // follows from it. ENOENT counts as done: someone else removed the entry.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && err == 0 && errno != ENOENT) err = errno;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            err = errno;
        }
        // A failure does not end the loop; as much as possible is removed and the first error is
        // returned.
        if (first == 0) first = err;
    }
    return first;
}

}  // namespace

void SetFileStop(bool (*stopped)()) { g_fileStop.store(stopped); }

bool FileStopRequested() {
    // Loaded once, so that the null test and the call use the same pointer even if SetFileStop
    // runs in between.
    const auto stopped = g_fileStop.load();
    return stopped && stopped();
}

int StatusOf(const std::string& path, struct stat& st) {
    Place place;
    const int err = walk::PlaceOf(path, place);
    // The walk can end in a folder with no last name left; the status then comes from the open
    // folder itself.
    if (err == EISDIR && place.folder.get() >= 0 && place.name.empty())
        return ::fstat(place.folder.get(), &st) == 0 ? 0 : errno;
    if (err != 0) return err;
    if (const int e = walk::StatusAt(place, st)) return e;
    // A link put under the name since the walk is not followed unlooked at.
    return S_ISLNK(st.st_mode) ? ELOOP : 0;
}

int CheckRegularFile(const std::string& path) {
    struct stat st {};
    if (const int err = StatusOf(path, st)) return err;
    if (S_ISREG(st.st_mode)) return 0;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    walk::NoteNotRegular(st.st_mode);
    return kNotRegularFile;
}

int MakeFolders(const std::string& path, mode_t mode) {
    // Trailing slashes are dropped so that the last folder is a name to create: "a/b//" becomes
    // "a/b", while "/" stays.
    std::string native = NativeName(path).str();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    walk::Options o;
    o.makeFolders = true;
    o.folderMode = mode;
    Place place;
    const int err = walk::Resolve(native, place, o);
    if (err == EISDIR && place.name.empty()) return 0;
    if (err != 0) return err;
    // Creating first and asking afterwards leaves no gap between a check and the creation. A
    // folder that is already there is success, whatever its mode; anything else under the name
    // gives EEXIST.
    if (::mkdirat(place.folder.get(), place.name.c_str(), mode) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st {};
    if (const int e = walk::StatusAt(place, st)) return e;
    return S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

// Only a name already taken leads to another attempt, 100 at most. The folder is made with mode
// 0700, and made stays empty on failure.
int MakePrivateFolderIn(const std::string& folder, const std::string& prefix, std::string& made) {
    made.clear();
    Place place;
    if (const int err = walk::EnterFolder(NativeName(folder).str(), place)) return err;
    const std::string nativePrefix = NativeName(prefix).str();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = walk::RandomSuffix();
        if (::mkdirat(place.folder.get(), (nativePrefix + suffix).c_str(), 0700) == 0) {
            // Built from the names as given, not from their native forms, so the caller can pass
            // it back to these functions.
            made = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + prefix + suffix;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// A path that does not exist is success. A file or a link is removed itself, and a link's target
// is left alone.
int RemoveFolderTree(const std::string& path) {
    Place place;
    if (const int err = namePlace(path, place)) return err == ENOENT ? 0 : err;
    struct stat st {};
    if (const int err = walk::StatusAt(place, st)) return err == ENOENT ? 0 : err;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(place.folder.get(), place.name.c_str(), 0) == 0 ? 0 : errno;
    const int fd = ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = emptyFolder(fd, 0);
    ::close(fd);
    if (::unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) != 0 && err == 0 && errno != ENOENT) err = errno;
    return err;
}

// An empty path lists the current folder. On failure entries is empty.
int ListFolder(const std::string& path, std::vector<SystemName>& entries) {
    entries.clear();
    Place place;
    if (const int err = walk::EnterFolder(NativeName(path.empty() ? std::string(".") : path).str(), place)) return err;
    std::vector<std::string> names;
    if (const int err = walk::Entries(place.folder.get(), names)) return err;
    for (const std::string& name : names) entries.push_back(SystemName::Given(name.c_str()));
    return 0;
}

// Unlike RemoveFolderTree, a missing name is reported as ENOENT and a folder is refused with
// EISDIR.
int RemoveName(const std::string& path) {
    Place place;
    if (const int err = namePlace(path, place)) return err;
    struct stat st {};
    if (const int err = walk::StatusAt(place, st)) return err;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return ::unlinkat(place.folder.get(), place.name.c_str(), 0) == 0 ? 0 : errno;
}

// An existing target file is replaced, as renameat does; MoveToNewName is the variant that refuses
// one. Between file systems this fails with EXDEV.
int RenameName(const std::string& from, const std::string& to) {
    Place source, target;
    if (const int err = namePlace(from, source)) return err;
    if (const int err = namePlace(to, target)) return err;
    return ::renameat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str()) == 0 ? 0
                                                                                                             : errno;
}

int MoveToNewName(const std::string& from, const std::string& to) {
    Place source, target;
    if (const int err = namePlace(from, source)) return err;
    if (const int err = namePlace(to, target)) return err;
    // linkat fails with EEXIST when the target exists, so nothing is overwritten, which a plain
    // rename would do. The old name goes only once the new one stands.
    if (::linkat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(), 0) == 0)
        return ::unlinkat(source.folder.get(), source.name.c_str(), 0) == 0 ? 0 : errno;
    if (errno != EXDEV) return errno;
    // A hard link cannot cross file systems, so the content is copied; the source is removed only
    // after the copy has been written whole and synced.
    if (const int err = CopyToNewFile(from, to)) return err;
    return ::unlinkat(source.folder.get(), source.name.c_str(), 0) == 0 ? 0 : errno;
}

namespace {

// Makes the new file at the place with the bytes: O_EXCL, so that nothing there (a dangling link
// included) is taken; removed again when it cannot be written whole.
int createAt(const Place& place, const void* data, std::size_t size, mode_t mode) {
    if (place.name.empty()) return EISDIR;
    const int fd = ::openat(place.folder.get(), place.name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    int err = writeWhole(fd, static_cast<const char*>(data), size);
    // Write errors may surface only at fsync or close, so both are checked; the earliest error is
    // the one returned.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) ::unlinkat(place.folder.get(), place.name.c_str(), 0);
    return err;
}

}  // namespace

int CreateNewFile(const std::string& path, const void* data, std::size_t size, mode_t mode) {
    Place place;
    if (const int err = namePlace(path, place)) return err;
    return createAt(place, data, size, mode);
}

int CopyToNewFile(const std::string& from, const std::string& to, mode_t mode, std::size_t limit) {
    std::string content;
    // The source is read before the target is made, so an unreadable source leaves no target
    // behind.
    if (const int err = ReadFileBytes(from, content, limit)) return err;
    if (mode == 0) {
        struct stat st {};
        if (const int err = StatusOf(from, st)) return err;
        // Mode 0 asks for the source's permissions without the set-user-ID, set-group-ID and
        // sticky bits: 04755 gives 0755. The umask still applies when the file is made.
        mode = st.st_mode & 0777;
    }
    Place place;
    if (const int err = namePlace(to, place)) return err;
    return createAt(place, content.data(), content.size(), mode);
}

namespace {

// The character device at the place: its status (0), ENOENT, or kNotCharacterDevice for a name that
// is anything else.
int deviceAt(const Place& place, struct stat& st) {
    if (place.name.empty()) return kNotCharacterDevice;
    if (const int err = walk::StatusAt(place, st)) return err;
    return S_ISCHR(st.st_mode) ? 0 : kNotCharacterDevice;
}

}  // namespace

int OpenDevice(const std::string& path, int& fd) {
    fd = -1;
    Place place;
    if (const int err = walk::PlaceOf(path, place)) return err == EISDIR ? kNotCharacterDevice : err;
    struct stat before {};
    // Anything but a character device is not opened at all: opening a FIFO, a file or a socket as a
    // port would hold it, change it or wait for it.
    if (const int err = deviceAt(place, before)) return err;
    // O_NONBLOCK keeps the open from waiting for a carrier on a serial line, and O_NOCTTY keeps
    // the port from becoming the controlling terminal. The descriptor returned is still
    // non-blocking.
    const int opened = ::openat(place.folder.get(), place.name.c_str(),
                                O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return errno;
    struct stat now {};
    // The name may have been given to something else between the check and the open, so the opened
    // device must have the number seen before.
    if (::fstat(opened, &now) != 0 || !S_ISCHR(now.st_mode) || now.st_rdev != before.st_rdev) {
        ::close(opened);
        return kNotCharacterDevice;
    }
    fd = opened;
    return 0;
}

int CheckDevice(const std::string& path, dev_t* device) {
    if (device) *device = 0;
    Place place;
    if (const int err = walk::PlaceOf(path, place)) return err == EISDIR ? kNotCharacterDevice : err;
    struct stat st {};
    if (const int err = deviceAt(place, st)) return err;
    // Stored before the access test, so a caller gets the number even with EACCES;
    // ControllerLockPath relies on this order.
    if (device) *device = st.st_rdev;
    // AT_EACCESS tests with the effective user and group, the ones an open would be judged by.
    return ::faccessat(place.folder.get(), place.name.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

HeldPlace::~HeldPlace() {
    if (folder_ >= 0) ::close(folder_);
}

// Any place held before is given up first, so after a failure nothing is held and OpenToAppend
// returns -1.
int HeldPlace::Hold(const std::string& path) {
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    name_[0] = '\0';
    Place place;
    if (const int err = walk::PlaceOf(path, place)) return err;
    // The array must also take the terminating zero, so a name exactly as long as the array is
    // refused.
    if (place.name.size() >= sizeof name_) return ENAMETOOLONG;
    std::memcpy(name_, place.name.c_str(), place.name.size() + 1);
    // Ownership of the descriptor passes to this object; the destructor or the next Hold closes
    // it.
    folder_ = place.folder.release();
    return 0;
}

int HeldPlace::OpenToAppend() const {
    if (folder_ < 0) return -1;
    const int fd = ::openat(folder_, name_, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                            0666);
    if (fd < 0) return -1;
    struct stat st {};
    // Accepts only a regular file with a single name that belongs to the effective user;
    // O_NONBLOCK above keeps the open from waiting when a FIFO stands there.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A null path, or one that does not begin with one of the three prefixes, gives -1 with errno
// EINVAL.
int OpenSystemFile(const char* path) {
    static constexpr const char* kFolders[] = {"/proc/", "/sys/", "/etc/"};
    bool system = false;
    for (const char* folder : kFolders) system = system || (path && std::strncmp(path, folder, std::strlen(folder)) == 0);
    if (!system) {
        errno = EINVAL;
        return -1;
    }
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int ReadSystemFile(const char* path, std::string& content, std::size_t limit) {
    content.clear();
    const int fd = OpenSystemFile(path);
    if (fd < 0) return errno;
    Descriptor held(fd);
    char buffer[8192];
    // Reads to the end instead of asking for the size, because files under /proc commonly report a
    // size of 0.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        content.append(buffer, static_cast<std::size_t>(n));
        // Reaching the limit is success with the content cut: with a limit of 10000, two full
        // reads give 16384 bytes, of which 10000 stay.
        if (content.size() >= limit) {
            content.resize(limit);
            return 0;
        }
    }
}

}  // namespace platform
