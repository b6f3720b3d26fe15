/*
 * Works out which lock file stands for a controller and how long a batch run waits for it. The
 * path joins a folder, chosen anew on each call, with a name made from the target text or, for a
 * serial device that is found, from its device number. Nothing here opens or takes the lock.
 */
#include "controller_lock.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "file_gate.h"
#include "file_names.h"
#include "inifile.h"
#include "program_folder.h"

namespace platform {

namespace {

constexpr const char* kSystemFolder = "/run/lock";
constexpr const char* kFallbackFolder = "/tmp";
constexpr const char* kSerial = "serial ";

bool SharedFolder(const char* folder) {
    struct stat st {};
    if (StatusOf(folder, st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

std::string ControllerLockFolder() {
    if (const auto folder = EnvironmentName("KRBSW_LOCKS"))
        if (auto name = NameFromNative(*folder); name && !name->empty()) return *name;
    return SharedFolder(kSystemFolder) ? kSystemFolder : kFallbackFolder;
}

std::string ControllerLockPath(const std::string& target) {
    std::string shown = target;
    if (target.rfind(kSerial, 0) == 0) {
        // One device, one lock, whatever name reached it. A device that is not there (or no device)
        // keeps the name given: the connection fails before any transfer.
        dev_t device = 0;
        const int err = CheckDevice(target.substr(std::char_traits<char>::length(kSerial)), &device);
        // EACCES counts too, because CheckDevice stores the number before it tests access: a user
        // who may not open the port still gets the same lock name as one who may.
        if (device != 0 && (err == 0 || err == EACCES))
            shown = "serial-" + std::to_string(major(device)) + "-" + std::to_string(minor(device));
    }
    std::string name = "krbsw-";
    for (const char c : shown) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        name += keep ? c : '_';
    }
    return ControllerLockFolder() + "/" + name + ".LCK";
}

std::chrono::milliseconds ControllerLockBatchWait(std::chrono::milliseconds wholeWrite) {
    // A wholeWrite of 1200 seconds gives 1200, one of 300 gives 900.
    const std::chrono::milliseconds fallback = std::max<std::chrono::milliseconds>(kControllerLockBatchWaitDefault, wholeWrite);
    const int32_t seconds = IniFile(ProgramPathWithExtension(".INI")).ReadInteger("CONTROLLERLOCK", "BatchWaitSeconds", 0);
    return seconds >= 1 ? std::chrono::milliseconds(std::chrono::seconds(seconds)) : fallback;
}

}  // namespace platform
