#include "program_folder.h"

#include <cstdlib>
#include <unistd.h>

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

std::string ProgramFolder() {
    if (const char* home = std::getenv("KRBSW_HOME"); home && *home) {
        std::string folder = home;
        for (char& c : folder)
            if (c == '\\') c = '/';
        return withoutTrailingSeparator(folder);
    }
    return ExecutableFolder();
}

std::string ProgramPathWithExtension(const std::string& extension) {
    std::string folder = ProgramFolder();
    if (folder != "/") folder += '/';
    return folder + kProgramBaseName + extension;
}

}  // namespace platform
