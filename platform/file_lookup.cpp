#include "file_lookup.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "file_names.h"

namespace platform {

namespace {
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
}  // namespace

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
    struct stat st {};
    if (::lstat(NativeName(join(folder, name)).c_str(), &st) == 0) return name;
    DIR* dir = ::opendir(folder.empty() ? "." : NativeName(folder).c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(dir)) {
        // An entry whose name the program cannot hold is no match: it would be another file's name.
        const std::optional<std::string> entry = NameFromNative(SystemName::Given(e->d_name));
        if (entry && equalIgnoringCase(*entry, name)) matches.push_back(*entry);
    }
    ::closedir(dir);
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

std::string ResolveIgnoringCase(const std::string& folder, const std::string& name) {
    return join(folder, FindEntryIgnoringCase(folder, name).value_or(name));
}

}  // namespace platform
