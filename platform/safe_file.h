#pragma once
// Safe replacement of a file: the new content goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the old file. A failed write never destroys the old file.
// A file that the user made write-protected is never replaced, and a symbolic link stays a link: the
// file it points to gets the new content. The new file keeps the old one's mode, owner and group,
// its extended attributes and its access list (owner, group and attributes where the process may set
// them). Being a new file, it is no longer one of the names of a file with several hard links: the
// other names keep the old content.
//
// Beside the save: a test whether a file could be written that writes nothing, and a file held from
// before a save so that it can be put back as it was.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// The temporary file of a save is ".<name>.krbsw-save.XXXXXX" beside the file, the X six letters or
// digits. The marker is the program's own, so that no file of the user's or of another program is
// ever taken for one. Where the whole name would be longer than the folder allows, the name in it is
// cut (at a character's start), so that every name the folder takes can be saved.
inline constexpr const char* kTemporaryMarker = ".krbsw-save.";

// A process that was killed while it saved leaves its temporary file behind. The next save of the
// same file removes such files that nobody has touched for this long, so that a save under way in
// another process is never cut off.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// The length of a name that most file systems allow, and that is assumed where a folder does not say.
inline constexpr std::size_t kDefaultNameLimit = 255;

// File names here are the program's (Windows-1252, file_names.h), but for IsTemporaryOf, which
// compares the names of folder entries as the file system holds them.

// True when entry (a file name without folder) is a temporary file of a save of name, in a folder
// whose names hold at most nameLimit bytes.
bool IsTemporaryOf(const std::string& entry, const std::string& name, std::size_t nameLimit = kDefaultNameLimit);

// True when the file exists and has no write permission bit at all (owner, group and others): the
// read-only attribute of the user's files. Judged by the mode alone, so that it holds for root too.
bool IsWriteProtected(const std::string& path);

// Writes size bytes at data as the new content of path. Returns 0 on success, else the errno value
// of the step that failed (the old file, if any, is then left as it was and no temporary remains).
// A path that is a symbolic link (or a chain of them) is followed: the temporary file is made in the
// folder of the file the link points to and renamed over that file, so the link stays; a link that
// points nowhere yet creates its target. A write-protected target (IsWriteProtected) is not replaced:
// EACCES. Stale temporary files of earlier, interrupted saves of the same file are removed first.
// A new file gets the permissions 0666 less the umask; a replaced file keeps its permissions, and its
// owner and group as far as the process may set them (root: both; another user: a group it belongs
// to), and its extended attributes ("user.*", the access list "system.posix_acl_access" and any
// other the process may set); what cannot be kept is no failure.
int WriteFileSafely(const std::string& path, const void* data, std::size_t size);

inline int WriteFileSafely(const std::string& path, const std::string& content) {
    return WriteFileSafely(path, content.data(), content.size());
}

// Finds out whether path could be written, without writing it. An existing file is opened for
// writing, without truncation, and closed again: its content, its modification time and the file
// itself (its inode, so its other hard links) stay as they were. A missing file is created and removed
// again (a symbolic link that points nowhere keeps pointing nowhere). A write-protected file
// (IsWriteProtected) cannot be written, whoever asks, and neither can anything but a regular file.
// Returns 0 when it could be written, else the errno value of the step that failed.
int WriteTest(const std::string& path);

// A file held open from before a change that may replace it (a safe save of its name, or of a link
// to it), so that the file itself can be put back under its name: its content, its modification time,
// its attributes and, being the same file, its other hard links.
class HeldFile {
public:
    // Holds the file the path names (a symbolic link is followed); nothing when it cannot be read.
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return fd_ >= 0; }

    // Makes the held file the one under its name again, in place of the file that replaced it: the
    // held file itself while it has another name (a second hard link); a file that has no name left
    // cannot be named again, so a safe save gives the name its content and its modification time.
    // Nothing happens while the name still names the held file. 0 on success, else an errno value
    // (the name then names what it named before).
    int PutBack();

private:
    std::string path_;  // as the file system names it, links followed
    int fd_ = -1;
};

}  // namespace platform
