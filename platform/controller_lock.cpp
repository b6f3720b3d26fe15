#include "controller_lock.h"

#include <sys/stat.h>

#include "file_names.h"

namespace platform {

namespace {

constexpr const char* kSystemFolder = "/run/lock";
constexpr const char* kFallbackFolder = "/tmp";

bool SharedFolder(const char* folder) {
    struct stat st {};
    if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

std::string ControllerLockFolder() {
    if (const auto folder = EnvironmentName("KRBSW_LOCKS"))
        if (auto name = NameFromNative(*folder); name && !name->empty()) return *name;
    return SharedFolder(kSystemFolder) ? kSystemFolder : kFallbackFolder;
}

std::string ControllerLockPath(const std::string& target) {
    std::string name = "krbsw-";
    for (const char c : target) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        name += keep ? c : '_';
    }
    return ControllerLockFolder() + "/" + name + ".LCK";
}

}  // namespace platform
