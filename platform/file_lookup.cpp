#include "file_lookup.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <vector>

#include "file_gate.h"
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
    // Looked at and listed as every name is walked: no link of another user followed.
    struct stat st {};
    if (StatusOf(join(folder, name), st) != ENOENT) return name;
    std::vector<SystemName> entries;
    if (ListFolder(folder, entries) != 0) return std::nullopt;
    std::vector<std::string> matches;
    for (const SystemName& e : entries) {
        // An entry whose name the program cannot hold is no match: it would be another file's name.
        const std::optional<std::string> entry = NameFromNative(e);
        if (entry && equalIgnoringCase(*entry, name)) matches.push_back(*entry);
    }
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

std::string ResolveIgnoringCase(const std::string& folder, const std::string& name) {
    return join(folder, FindEntryIgnoringCase(folder, name).value_or(name));
}

}  // namespace platform
