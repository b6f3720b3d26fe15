#pragma once
// Safe replacement of a file: the new content goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the old file. A failed write never destroys the old file.
// A file that the user made write-protected is never replaced, and a symbolic link stays a link: the
// file it points to gets the new content. The new file keeps the old one's mode, owner and group,
// its extended attributes and its access list (owner, group and attributes where the process may set
// them). Being a new file, it is no longer one of the names of a file with several hard links: the
// other names keep the old content.
//
// Only regular files are replaced: a device or a FIFO that a name (or a link) leads to is written
// into, as a shell's ">" writes into it, and stays what it is. A symbolic link anywhere on the path
// (in its folder part as well as its last component) is followed only when it belongs to the user the
// process runs as or to root: a link another user placed (in a folder that user may write) never
// leads a save, least of all one of root, to a file of someone else. The path is walked once,
// component by component; the file's folder is then held open and every step on the file is made
// relative to it with no link followed, so nothing put on the path meanwhile leads it elsewhere.
//
// Beside the save: emptying a file in place, a test whether a file could be written that writes
// nothing, and a file held from before a save so that it can be put back as it was.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "file_names.h"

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

// The result of a save, a test or an emptying that a symbolic link of another user stopped: no errno
// value, but the program's own. LastForeignLink says which link it was.
inline constexpr int kForeignLink = 0x10000;

// The link that stopped the calling thread's last file operation with kForeignLink: its name
// as the file system holds it, and its owner (the user's name, empty when the system knows none).
struct ForeignLink {
    std::string link;
    uid_t owner = 0;
    std::string ownerName;

    // The owner as messages show it: "name (uid)", or the number alone when the system knows no name.
    std::string ShownOwner() const {
        const std::string nummer = std::to_string(owner);
        return ownerName.empty() ? nummer : ownerName + " (" + nummer + ")";
    }
};
const ForeignLink& LastForeignLink();

// The result of a read of a name that is no regular file (a device, a FIFO, a socket): no errno
// value, but the program's own. Reads take regular files only. LastNotRegularKind tells the calling
// thread's last one (S_IFIFO, S_IFCHR, S_IFBLK or S_IFSOCK).
inline constexpr int kNotRegularFile = 0x10001;
mode_t LastNotRegularKind();

// The result of an open that would write into a file (not replace it) that has another name (a
// second hard link) or belongs to another user: no errno value, but the program's own. Writing into
// it would change a file that is not only this one's.
inline constexpr int kNotOwnFile = 0x10003;

// How long a write into a FIFO or a device waits for its reader to take what it writes before it
// gives up (ETIMEDOUT, the rest unwritten): 2 s; tests shorten it. The stop (file_gate.h, SetFileStop)
// ends the wait at once.
std::chrono::milliseconds WriteIntoLimit();
void SetWriteIntoLimit(std::chrono::milliseconds limit);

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
// points nowhere yet creates its target. A link that belongs neither to the process's user nor to
// root is not followed: kForeignLink, and nothing is written. A write-protected target
// (IsWriteProtected) is not replaced: EACCES. Stale temporary files of earlier, interrupted saves of
// the same file are removed first.
// A new file gets the permissions 0666 less the umask; a replaced file keeps its permissions, and its
// owner and group as far as the process may set them (root: both; another user: a group it belongs
// to), and its extended attributes ("user.*", the access list "system.posix_acl_access" and any
// other the process may set); what cannot be kept is no failure.
// A target that is a device or a FIFO is opened for writing and written into; a FIFO that nobody
// reads is not waited for (ENXIO), a reader that goes away is EPIPE, never a signal, and a reader
// that stops reading is waited for no longer than WriteIntoLimit(), and not at all after a stop
// (ETIMEDOUT).
int WriteFileSafely(const std::string& path, const void* data, std::size_t size);

inline int WriteFileSafely(const std::string& path, const std::string& content) {
    return WriteFileSafely(path, content.data(), content.size());
}

// The same save, keeping the file written open for what is added to it later (a log): on success
// *kept is a descriptor (close-on-exec) that writes at the end of the file now under the name, or
// into the device or FIFO written into. Appending through it (WriteKept) never reaches another file,
// whatever is put under the name meanwhile. The caller closes it.
int WriteFileSafely(const std::string& path, const void* data, std::size_t size, int* kept);

// Writes size bytes at data through a descriptor that WriteFileSafely kept: 0, or the errno value of
// the write that failed (EPIPE for a FIFO whose reader has gone; no signal ends the process;
// ETIMEDOUT for a FIFO or a device whose reader took nothing within WriteIntoLimit(), or at a stop).
int WriteKept(int fd, const void* data, std::size_t size);

// Empties the file that path names in place: the same file, with its mode, owner and attributes,
// holds nothing afterwards. A file with several hard links is not emptied in place: the name is
// replaced by an empty file as a save replaces it (mode, owner and attributes kept), and the other
// names keep the content. Links are followed as a save follows them (kForeignLink
// for another user's). A name that leads nowhere, a device and a FIFO are left as they are (0:
// there is nothing in them to empty); a write-protected file (IsWriteProtected) too, with EACCES.
// Else 0, or the errno value of the step that failed.
int EmptyInPlace(const std::string& path);

// Finds out whether path could be written, without writing it. An existing file is opened for
// writing, without truncation, and closed again: its content, its modification time and the file
// itself (its inode, so its other hard links) stay as they were. A missing file is created and removed
// again (a symbolic link that points nowhere keeps pointing nowhere). A write-protected file
// (IsWriteProtected) cannot be written, whoever asks, and neither can anything but a regular file.
// Links are followed as a save follows them. Returns 0 when it could be written, else the errno value
// of the step that failed (or kForeignLink).
int WriteTest(const std::string& path);

// Finds out whether path could be read, without reading it: the file is opened for reading (as
// OpenToRead opens it) and closed. 0 when it could be read, else the errno value of the open that
// failed (or kForeignLink).
int ReadTest(const std::string& path);

// Opens path for reading, its links followed as a save follows them (kForeignLink for another
// user's). Only a regular file is read: a device, a FIFO or a socket is kNotRegularFile (opened
// without waiting for a writer, and closed again). The descriptor (close-on-exec, blocking) in fd; 0,
// else the errno value of the step that failed (EISDIR for a folder).
int OpenToRead(const std::string& path, int& fd);
// The same for a name in the system's form (one the system or a library gave: a module's debug file).
int OpenToRead(const SystemName& path, int& fd);
// The same, with the status of the file opened (as fstat gives it for fd) in status.
int OpenToRead(const std::string& path, int& fd, struct stat& status);

// Opens path with flags (O_RDWR or O_WRONLY, O_TRUNC, O_EXCL, O_APPEND), creating it with mode when it
// is missing: a lock file, a file written in place. Links are followed as a save follows them
// (kForeignLink for another user's), the file itself is opened with O_NOFOLLOW, so no link put there
// meanwhile leads the creation elsewhere. Only a regular file is taken (kNotRegularFile for a device,
// a FIFO or a socket, refused unopened). Opened to be written into (O_WRONLY, O_TRUNC or O_APPEND), a
// file with a second hard link or of another user is refused (kNotOwnFile) and left as it is; O_RDWR
// alone (a lock file) leaves that to the caller. The descriptor (close-on-exec) in fd; 0, else the
// errno value of the step that failed.
int OpenToCreate(const std::string& path, int flags, mode_t mode, int& fd);

// A file held open from before a change that may replace it (a safe save of its name, or of a link
// to it), so that the file itself can be put back under its name: its content, its modification time,
// its attributes and, being the same file, its other hard links.
class HeldFile {
public:
    // Holds the file the path names (a symbolic link is followed as a save follows it); nothing when
    // it cannot be read.
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return fd_ >= 0; }

    // Makes the held file the one under its name again, in place of the file that replaced it: the
    // held file itself while it has another name (a second hard link); a file that has no name left
    // cannot be named again, so a safe save gives the name its content and its modification time (the
    // new file has that time before it gets the name).
    // Nothing happens while the name still names the held file. 0 on success, else an errno value
    // (the name then names what it named before).
    int PutBack();

private:
    int folder_ = -1;   // the file's folder, reached as a save reaches it
    std::string name_;  // the file's name in it, as the file system holds it
    int fd_ = -1;
};

}  // namespace platform
