#include "file_names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "codepages.h"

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
    if (Windows1252ToUtf8(name) != bytes) return std::nullopt;
    return name;
}

std::string ShownNativeName(const SystemName& native) { return Utf8ToWindows1252(native.str()); }

SystemName SystemName::Folder() const {
    const std::size_t slash = bytes_.rfind('/');
    if (slash == std::string::npos) return SystemName();
    return SystemName(slash == 0 ? std::string("/") : bytes_.substr(0, slash));
}

SystemName SystemName::LastPart() const {
    const std::size_t slash = bytes_.rfind('/');
    return slash == std::string::npos ? *this : SystemName(bytes_.substr(slash + 1));
}

SystemName operator/(const SystemName& folder, const SystemName& name) {
    if (folder.empty()) return name;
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
    return n > 0 ? SystemName(std::string(buffer, static_cast<std::size_t>(n))) : SystemName();
}

SystemName RealName(const SystemName& name) {
    char buffer[PATH_MAX];
    return ::realpath(name.c_str(), buffer) ? SystemName(buffer) : name;
}

int MakePrivateFolder(SystemName& pattern) { return ::mkdtemp(pattern.bytes_.data()) ? 0 : errno; }

int OpenFile(const SystemName& name, int flags, mode_t mode) { return ::open(name.c_str(), flags | O_CLOEXEC, mode); }

bool FileStatus(const SystemName& name, struct stat& status) { return ::stat(name.c_str(), &status) == 0; }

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

int MakeFolder(const SystemName& name, mode_t mode) { return ::mkdir(name.c_str(), mode) == 0 ? 0 : errno; }

int RemoveFile(const SystemName& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

}  // namespace platform
