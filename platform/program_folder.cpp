#include "program_folder.h"

#include <cstdlib>
#include <unistd.h>

#include "file_names.h"

namespace platform {

namespace {
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}
}  // namespace

std::string ExecutableFolder() {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    buffer.resize(static_cast<size_t>(n));
    const auto slash = buffer.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return buffer.substr(0, slash);
}

namespace {
// The program folder as the file system names it.
std::string nativeProgramFolder() {
    if (const char* home = std::getenv("KRBSW_HOME"); home && *home) {
        std::string folder = home;
        for (char& c : folder)
            if (c == '\\') c = '/';
        return withoutTrailingSeparator(folder);
    }
    return ExecutableFolder();
}
}  // namespace

std::string ProgramFolder() {
    const std::string native = nativeProgramFolder();
    return NameFromNative(native).value_or(ShownNativeName(native));
}

std::string UnusableProgramFolder() {
    const std::string native = nativeProgramFolder();
    return NameFromNative(native) ? std::string() : ShownNativeName(native);
}

std::string ProgramPathWithExtension(const std::string& extension) {
    std::string folder = ProgramFolder();
    if (folder != "/") folder += '/';
    return folder + kProgramBaseName + extension;
}

}  // namespace platform
