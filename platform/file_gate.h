#pragma once
// The one gate through which the program opens, creates, removes and renames files and makes
// folders by name. Outside platform/ no code calls open, fopen, the standard streams on a name, QFile,
// mkdir, rename, unlink, remove or the changing calls of std::filesystem (scripts/check-file-gate
// refuses them); it calls the gate here, safe_file.h (saves, reads, tests, lock files) and
// text_file.h (whole files).
//
// Every name is walked as a save walks it (safe_file.h): a symbolic link, in the folder part or as
// the last component, is followed only when it belongs to the user the process runs as or to root
// (kForeignLink for another user's, LastForeignLink names it), and the step on the file is made
// relative to its folder, held open, with no link followed. Names are the program's (Windows-1252,
// file_names.h) unless a function says otherwise.
//
// Every wait of the gate (a write into a FIFO, a lock file held by another process) looks at the stop
// set here and has a bound of its own.

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "file_names.h"
#include "text_file.h"

namespace platform {

// ---- the stop --------------------------------------------------------------------------------------

// The stop that every wait on a file looks at: stopped() is true once the run is to stop. Nothing (the
// default) never stops a wait; each still ends at its bound.
void SetFileStop(bool (*stopped)());
// True once the stop set with SetFileStop says so.
bool FileStopRequested();

// ---- looking at a name -----------------------------------------------------------------------------

// The status of the file the name leads to, its links followed as a save follows them: 0, else the
// errno value of the failure (ENOENT for a name that leads nowhere) or kForeignLink.
int StatusOf(const std::string& path, struct stat& st);

// Whether the name leads to a regular file, looked at as a read opens it (nothing opened): 0; else
// ENOENT for nothing there, EISDIR for a folder, kNotRegularFile for a device, a FIFO or a socket
// (LastNotRegularKind tells which), kForeignLink, or the errno value of the step that failed.
int CheckRegularFile(const std::string& path);

// ---- folders ---------------------------------------------------------------------------------------

// Makes the folder path and every missing folder on the way to it (mode, less the umask). 0 when the
// folder is there afterwards (made now or before); else the errno value of the step that failed (EEXIST
// for a name on the way that is no folder) or kForeignLink.
int MakeFolders(const std::string& path, mode_t mode);

// Makes a new folder only this user may enter (mode 0700) inside folder, named prefix followed by six
// letters or digits; its name (folder "/" the new name) in made. 0, else the errno value of the
// failure or kForeignLink.
int MakePrivateFolderIn(const std::string& folder, const std::string& prefix, std::string& made);

// Removes the folder path with everything in it, no link inside followed (a link is removed, never
// what it points to). 0 when nothing is left of it (ENOENT counts as removed); else the errno value
// of the first step that failed or kForeignLink.
int RemoveFolderTree(const std::string& path);

// The names in the folder path ("." and ".." left out), in the system's form and in the order the
// folder gives them; the folder is walked as every name is. 0, else the errno value or kForeignLink.
int ListFolder(const std::string& path, std::vector<SystemName>& entries);

// ---- names -----------------------------------------------------------------------------------------

// Removes the name path (a file, a link, a device or a FIFO; never a folder): the last component
// itself, a link at it is removed, not followed. 0, else the errno value (ENOENT when there is none)
// or kForeignLink.
int RemoveName(const std::string& path);

// Gives the file named from the name to, replacing what to names (rename(2)); the last components
// of both are taken as they are (links not followed). 0, else the errno value or kForeignLink.
int RenameName(const std::string& from, const std::string& to);

// Moves the file named from to the name to, when to names nothing yet: never replaces what is there
// (EEXIST, a dangling link included). Across file systems the file is copied (as CopyToNewFile) and
// from removed. The last components are taken as they are. 0, else the errno value or kForeignLink.
int MoveToNewName(const std::string& from, const std::string& to);

// ---- new files -------------------------------------------------------------------------------------

// Makes the file path, which must not exist yet (EEXIST otherwise, whatever is there, a dangling link
// included), with the bytes given and the mode (less the umask), written to disk before it returns.
// A file that cannot be written whole is removed again. 0, else the errno value of the step that
// failed or kForeignLink.
int CreateNewFile(const std::string& path, const void* data, std::size_t size, mode_t mode);

// Copies the regular file from (read as OpenToRead reads, up to limit bytes) into a new file to
// (as CreateNewFile makes it, with from's permissions when mode is 0). 0, else the errno value of
// the step that failed (EEXIST when to exists), kNotRegularFile or kForeignLink.
int CopyToNewFile(const std::string& from, const std::string& to, mode_t mode = 0,
                  std::size_t limit = kConfigurationFileLimit);

// ---- devices ---------------------------------------------------------------------------------------

// The result of an open of a device that leads to no character device (a regular file, a FIFO, a
// socket, a folder): no errno value, but the program's own.
inline constexpr int kNotCharacterDevice = 0x10002;

// Opens the character device path (a serial port: /dev/ttyS0, /dev/serial/by-id/..., a pseudo-
// terminal) for reading and writing, its links followed as a save follows them, without becoming the
// process's controlling terminal and without waiting for the line (O_NONBLOCK stays set). Anything
// but a character device is refused unopened (kNotCharacterDevice). The descriptor (close-on-exec)
// in fd; 0, else the errno value of the step that failed or kForeignLink.
int OpenDevice(const std::string& path, int& fd);

// Whether path leads to a character device that the process may read and write (its links followed
// as OpenDevice follows them), found out without opening it (an open may change the device's lines);
// its device number in *device, so that one device reached under two names (a link of udev's,
// "/dev/../dev/pts/5") is known as one. 0, else as OpenDevice (EACCES for a device the process may
// not use).
int CheckDevice(const std::string& path, dev_t* device = nullptr);

// ---- a place held for a fault ----------------------------------------------------------------------

// A file's place, walked once beforehand and held (its folder open), so that the file can be written
// later without a walk, an allocation or a lock: the crash reporter's minimal report, appended from a
// fault. Opening it then follows no link.
class HeldPlace {
public:
    HeldPlace() = default;
    ~HeldPlace();
    HeldPlace(const HeldPlace&) = delete;
    HeldPlace& operator=(const HeldPlace&) = delete;

    // Walks path and holds its folder (links followed as a save follows them; the one held before is
    // let go). 0, else the errno value or kForeignLink: nothing is held then.
    int Hold(const std::string& path);
    bool Held() const { return folder_ >= 0; }

    // Opens the held name for appending, creating it (0666 less the umask) when it is missing, without
    // waiting for anything. Only a regular file of the process's user with no other name is opened (a
    // file written into must be this one's alone). The descriptor (close-on-exec), or -1.
    // Async-signal-safe.
    int OpenToAppend() const;

private:
    int folder_ = -1;
    char name_[256] = {};
};

// ---- the system's own files ------------------------------------------------------------------------

// Opens a file of the system itself for reading: a fixed absolute name under /proc, /sys or /etc
// ("/proc/self/maps", "/etc/os-release"), never a name a user or the program gives (they go through
// the walk). Nothing else: no allocation, no lock, so that the crash reporter may call it anywhere.
// The descriptor (close-on-exec), or -1 with errno set (EINVAL for any other name).
int OpenSystemFile(const char* path);

// Reads such a file whole (up to limit bytes) into content: 0, else the errno value.
int ReadSystemFile(const char* path, std::string& content, std::size_t limit = std::size_t{1} << 20);

// ---- for tests -------------------------------------------------------------------------------------

// A function the walk and the in-place steps call at their points of no return, so that a test can
// change the file system exactly there, as another process might: "link read" (after a link's target
// was read, before it is looked at again), "looked at to empty" (EmptyInPlace, between its look and
// its open). None in the program.
void SetFileStepHookForTests(void (*hook)(const char* step));

}  // namespace platform
