/*
 * Converts names between the program's Windows-1252 bytes and the system's UTF-8, splits and joins
 * the system's form, and runs basic file calls on it. The file calls first have the walk resolve a
 * name into a Place, a held folder plus a last component, and then act relative to that folder, so
 * the path is not looked up a second time. FileStatus reports through a bool and errno, while the
 * calls that make or remove something return the error value itself.
 */
#include "file_names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "codepages.h"
#include "file_walk.h"
#include "safe_file.h"

namespace platform {

SystemName NativeName(const std::string& name) {
    // ASCII, the common case, is the same in both.
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return SystemName(Windows1252ToUtf8(name));
    return SystemName(name);
}

std::optional<std::string> NameFromNative(const SystemName& native) {
    const std::string& bytes = native.str();
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return bytes;
    // The lenient conversion, checked by the way back: a name that comes back unchanged was
    // well-formed UTF-8 of characters that Windows-1252 holds.
    std::string name = Utf8ToWindows1252(bytes);
    // The bytes C3 A9 become E9 and return as C3 A9, so they pass; a lone E9 would return as C3 A9
    // and is refused.
    if (Windows1252ToUtf8(name) != bytes) return std::nullopt;
    return name;
}

std::string ShownNativeName(const SystemName& native) { return Utf8ToWindows1252(native.str()); }

SystemName SystemName::Folder() const {
    const std::size_t slash = bytes_.rfind('/');
    if (slash == std::string::npos) return SystemName();
    // "/etc" must give "/", because an empty result means that the name held no slash; "a/b" gives
    // "a".
    return SystemName(slash == 0 ? std::string("/") : bytes_.substr(0, slash));
}

SystemName SystemName::LastPart() const {
    const std::size_t slash = bytes_.rfind('/');
    return slash == std::string::npos ? *this : SystemName(bytes_.substr(slash + 1));
}

SystemName operator/(const SystemName& folder, const SystemName& name) {
    if (folder.empty()) return name;
    // A folder that already ends in a slash, such as the root, gets no second one: "/" and "etc"
    // give "/etc".
    if (folder.bytes_.back() == '/') return SystemName(folder.bytes_ + name.bytes_);
    return SystemName(folder.bytes_ + "/" + name.bytes_);
}

std::optional<SystemName> EnvironmentName(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::nullopt;
    return SystemName(value);
}

SystemName CurrentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? SystemName(buffer) : SystemName();
}

SystemName ExecutableName() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the length comes from its result.
    return n > 0 ? SystemName(std::string(buffer, static_cast<std::size_t>(n))) : SystemName();
}

SystemName RealName(const SystemName& name) {
    char buffer[PATH_MAX];
    return ::realpath(name.c_str(), buffer) ? SystemName(buffer) : name;
}

int MakePrivateFolder(SystemName& pattern) {
    // The pattern's folder walked as every name is; the new folder made in it, its name the pattern's
    // with the last six characters chosen.
    const std::string& bytes = pattern.bytes_;
    // This also ensures that the last part has at least six characters, none a slash, so the
    // subtraction for the prefix cannot wrap.
    if (bytes.size() < 6 || bytes.compare(bytes.size() - 6, 6, "XXXXXX") != 0) return EINVAL;
    const SystemName folder = pattern.Folder();
    const SystemName last = pattern.LastPart();
    walk::Place place;
    if (const int err = walk::EnterFolder(folder.empty() ? std::string(".") : folder.str(), place)) return err;
    const std::string prefix = last.str().substr(0, last.str().size() - 6);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + walk::RandomSuffix();
        if (::mkdirat(place.folder.get(), name.c_str(), 0700) == 0) {
            // Only the six placeholders change, so the folder part stays as the caller wrote it:
            // "/tmp/abXXXXXX" keeps "/tmp/ab".
            pattern.bytes_.replace(bytes.size() - 6, 6, name.substr(name.size() - 6));
            return 0;
        }
        // Only a name already taken is worth another suffix; any other failure would repeat.
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// The calls that take a name walk it (file_walk.h): a link of another user than the process's or
// root's is not followed (errno EACCES; LastForeignLink names it).
bool FileStatus(const SystemName& name, struct stat& status) {
    walk::Place place;
    int err = walk::Resolve(name.str(), place);
    // EISDIR with no last component means the walk ended in a folder it now holds, as for "/" or
    // "..", so the descriptor itself is examined.
    if (err == EISDIR && place.name.empty()) {
        err = ::fstat(place.folder.get(), &status) == 0 ? 0 : errno;
    } else if (err == 0) {
        err = walk::StatusAt(place, status);
        // The walk has already followed the links, so one found here appeared afterwards and is
        // not followed.
        if (err == 0 && S_ISLNK(status.st_mode)) err = ELOOP;
    }
    // kForeignLink is no errno value, so callers that read errno get EACCES instead.
    if (err == kForeignLink) err = EACCES;
    errno = err;
    return err == 0;
}

bool Exists(const SystemName& name) {
    struct stat st {};
    return FileStatus(name, st);
}

bool IsRegularFile(const SystemName& name) {
    struct stat st {};
    return FileStatus(name, st) && S_ISREG(st.st_mode);
}

bool IsFolder(const SystemName& name) {
    struct stat st {};
    return FileStatus(name, st) && S_ISDIR(st.st_mode);
}

int MakeFolder(const SystemName& name, mode_t mode) {
    walk::Place place;
    const int err = walk::Resolve(name.str(), place);
    if (err == EISDIR && place.name.empty()) return EEXIST;
    if (err != 0) return err;
    return ::mkdirat(place.folder.get(), place.name.c_str(), mode) == 0 ? 0 : errno;
}

int RemoveFile(const SystemName& name) {
    walk::Place place;
    walk::Options o;
    // Without this the walk would follow a final link and the file it points to would be removed.
    o.followLast = false;
    if (const int err = walk::Resolve(name.str(), place, o)) return err;
    struct stat st {};
    if (const int err = walk::StatusAt(place, st)) return err;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return ::unlinkat(place.folder.get(), place.name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace platform
