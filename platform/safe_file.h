#pragma once
// Safe replacement of a file: the new content goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the old file. A failed write never destroys the old file.

#include <cstddef>
#include <string>

namespace platform {

// Writes size bytes at data as the new content of path. Returns 0 on success, else the errno value
// of the step that failed (the old file, if any, is then left as it was and no temporary remains).
// A new file gets the permissions 0666 less the umask; a replaced file keeps its permissions.
int WriteFileSafely(const std::string& path, const void* data, std::size_t size);

inline int WriteFileSafely(const std::string& path, const std::string& content) {
    return WriteFileSafely(path, content.data(), content.size());
}

}  // namespace platform
