#pragma once
// Safe replacement of a file: the new content goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the old file. A failed write never destroys the old file.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// A process that was killed while it saved leaves its temporary file behind (".<name>.XXXXXX" beside
// the file). The next save of the same file removes such files that nobody has touched for this long,
// so that a save under way in another process is never cut off.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// True when entry (a file name without folder) is a temporary file of a save of name.
bool IsTemporaryOf(const std::string& entry, const std::string& name);

// Writes size bytes at data as the new content of path. Returns 0 on success, else the errno value
// of the step that failed (the old file, if any, is then left as it was and no temporary remains).
// Stale temporary files of earlier, interrupted saves of the same file are removed first.
// A new file gets the permissions 0666 less the umask; a replaced file keeps its permissions.
int WriteFileSafely(const std::string& path, const void* data, std::size_t size);

inline int WriteFileSafely(const std::string& path, const std::string& content) {
    return WriteFileSafely(path, content.data(), content.size());
}

}  // namespace platform
