#include "file_walk.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "file_names.h"
#include "file_gate.h"
#include "safe_file.h"

namespace platform {

namespace {

// Links followed before a path counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;

// The link that stopped this thread's last operation with kForeignLink.
thread_local ForeignLink t_foreignLink;
thread_local mode_t t_notRegular = 0;
std::atomic<void (*)(const char*)> g_stepHook{nullptr};

bool sameLink(const struct stat& a, const struct stat& b) {
    // A link cannot be changed, only replaced: one that is the same inode of the same owner, made at
    // the same moment, is the one looked at (an inode number is given again to a later link).
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && S_ISLNK(b.st_mode);
}

}  // namespace

const ForeignLink& LastForeignLink() { return t_foreignLink; }

mode_t LastNotRegularKind() { return t_notRegular; }

void SetFileStepHookForTests(void (*hook)(const char* step)) { g_stepHook.store(hook); }

namespace walk {

void Descriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool FollowedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string UserName(uid_t id) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return {};
    return found->pw_name;
}

void NoteForeignLink(const std::string& link, uid_t owner) { t_foreignLink = {link, owner, UserName(owner)}; }

void NoteNotRegular(mode_t mode) { t_notRegular = mode & S_IFMT; }

void Step(const char* step) {
    if (const auto hook = g_stepHook.load()) hook(step);
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local unsigned long long state = 0;
    if (state == 0) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        state = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^ static_cast<unsigned long long>(now.tv_sec) ^
                (static_cast<unsigned long long>(::getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(&state);
    }
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        suffix += kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    return suffix;
}

int Entries(int folder, std::vector<std::string>& names) {
    names.clear();
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return 0;
}

std::string HeldFileName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int StatusAt(const Place& place, struct stat& st) {
    if (place.name.empty()) return ::fstat(place.folder.get(), &st) == 0 ? 0 : errno;
    return ::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int Resolve(const std::string& path, Place& place, const Options& options) {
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
    place.name.clear();
    place.looked = false;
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
        // A folder on the way is entered at once when it is one: the open takes no link (O_NOFOLLOW
        // with O_DIRECTORY refuses a link as no folder), so only a name it refuses is looked at for a
        // link to follow, and then opened as before.
        if (!last && part != "..") {
            const int fd = ::openat(place.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                place.folder.reset(fd);
                place.shown = joined(place.shown, part);
                continue;
            }
        }
        struct stat st {};
        const bool looked = part != ".." && (!last || options.followLast) &&
                            ::fstatat(place.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (looked && S_ISLNK(st.st_mode)) {
            const std::string shown = joined(place.shown, part);
            if (!FollowedOwner(st.st_uid)) {
                NoteForeignLink(shown, st.st_uid);
                return kForeignLink;
            }
            if (++links > kMaxLinks) return ELOOP;
            std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            ssize_t n;
            while ((n = ::readlinkat(place.folder.get(), part.c_str(), target.data(), target.size())) ==
                   static_cast<ssize_t>(target.size()))
                target.resize(target.size() * 2);
            if (n <= 0) return n < 0 ? errno : ENOENT;
            Step("link read");
            // The target read is the one of the link whose owner was looked at, unless the link was
            // replaced meanwhile: then the new one is looked at anew.
            struct stat again {};
            if (::fstatat(place.folder.get(), part.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !sameLink(st, again)) {
                rest.push_back(part);
                continue;
            }
            target.resize(static_cast<std::size_t>(n));
            if (target[0] == '/') {
                if (const int err = openRoot(true)) return err;
            }
            addComponents(target);
            if (rest.empty()) return EISDIR;  // a link to "/" or "." names a folder, not a file
            continue;
        }
        if (last && part != "..") {
            place.name = part;
            place.looked = looked;
            place.status = st;
            return 0;
        }
        int fd = ::openat(place.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && options.makeFolders && part != "..") {
            // Made where the walk stands; one made by another process at the same moment is as good.
            if (::mkdirat(place.folder.get(), part.c_str(), options.folderMode) != 0 && errno != EEXIST) return errno;
            rest.push_back(part);
            continue;
        }
        if (fd < 0) return errno;
        place.folder.reset(fd);
        place.shown = joined(place.shown, part);
        if (last) return EISDIR;
    }
    return EISDIR;
}

int PlaceOf(const std::string& given, Place& place, const Options& options) {
    if (given.empty()) return ENOENT;
    if (given.back() == '/') return EISDIR;
    return Resolve(NativeName(given).str(), place, options);
}

int EnterFolder(const std::string& native, Place& place, const Options& options) {
    Options o = options;
    o.followLast = true;
    const int err = Resolve(native, place, o);
    if (err == EISDIR && place.name.empty()) return 0;
    if (err != 0) return err;
    const int fd = ::openat(place.folder.get(), place.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? ENOTDIR : errno;
    place.folder.reset(fd);
    place.shown = place.shown.empty() ? place.name : place.shown.back() == '/' ? place.shown + place.name
                                                                                : place.shown + "/" + place.name;
    place.name.clear();
    return 0;
}

}  // namespace walk

}  // namespace platform
