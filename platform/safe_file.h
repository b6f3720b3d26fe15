#pragma once
// Safe replacement of a file: the new content goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the old file. A failed write never destroys the old file.
// A file that the user made write-protected is never replaced, and a symbolic link stays a link: the
// file it points to gets the new content.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// A process that was killed while it saved leaves its temporary file behind (".<name>.XXXXXX" beside
// the file). The next save of the same file removes such files that nobody has touched for this long,
// so that a save under way in another process is never cut off.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// File names here are the program's (Windows-1252, file_names.h), but for IsTemporaryOf, which
// compares the names of folder entries as the file system holds them.

// True when entry (a file name without folder) is a temporary file of a save of name.
bool IsTemporaryOf(const std::string& entry, const std::string& name);

// True when the file exists and has no write permission bit at all (owner, group and others): the
// read-only attribute of the user's files. Judged by the mode alone, so that it holds for root too.
bool IsWriteProtected(const std::string& path);

// Writes size bytes at data as the new content of path. Returns 0 on success, else the errno value
// of the step that failed (the old file, if any, is then left as it was and no temporary remains).
// A path that is a symbolic link (or a chain of them) is followed: the temporary file is made in the
// folder of the file the link points to and renamed over that file, so the link stays; a link that
// points nowhere yet creates its target. A write-protected target (IsWriteProtected) is not replaced:
// EACCES. Stale temporary files of earlier, interrupted saves of the same file are removed first.
// A new file gets the permissions 0666 less the umask; a replaced file keeps its permissions.
int WriteFileSafely(const std::string& path, const void* data, std::size_t size);

inline int WriteFileSafely(const std::string& path, const std::string& content) {
    return WriteFileSafely(path, content.data(), content.size());
}

}  // namespace platform
