#pragma once
// The walk behind every file operation of the program (platform's own; callers use safe_file.h and
// file_gate.h): a path is resolved component by component from the root (or the working folder), a
// symbolic link on the way is followed only when it belongs to the user the process runs as or to
// root, and the file's folder is then held open, so that every step on the file is made relative to
// it with no link followed (openat, renameat, unlinkat, mkdirat, O_NOFOLLOW). Nothing put on the path
// after the walk leads a step elsewhere.

#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::walk {

// A descriptor closed with its holder.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// A file's place: its folder, opened once with every link on the way looked at, and its name in it
// (no link: a link there was followed). Every step on the file is made relative to the folder with
// no link followed.
struct Place {
    Descriptor folder;
    std::string name;   // one component, never "." or ".."; empty for a path that names a folder
    std::string shown;  // the folder's path as the walk reached it, for a name to show
    // The name as the walk looked at it (not followed; no link, or the walk would have followed it),
    // when it did and found something: a step that looks at the name right after the walk, before it
    // acts, may take this look for its own.
    bool looked = false;
    struct stat status {};
};

// How a walk treats the path's last component and missing folders.
struct Options {
    // A link as the last component is followed (by the owner rule); else it is the name itself, for
    // the steps that act on a name (remove, rename, make new).
    bool followLast = true;
    // A missing folder of the folder part is made (mkdirat, with folderMode less the umask) and entered.
    bool makeFolders = false;
    mode_t folderMode = 0700;
};

// Resolves a path in the system's form (UTF-8) into its place. A link on the way, in the folder part
// or as the last component, is followed only when its owner is the process's user or root; a relative
// target is taken in the link's folder. 0; ELOOP for too many links; kForeignLink for another user's
// link (LastForeignLink names it); EISDIR for a path that names a folder ("/", "a/..", a link to "/":
// place.name empty, that folder held); else the errno value of a folder on the way that cannot be
// entered. A last component that cannot be looked at (missing, say) is the name: the step that uses
// it tells what is wrong.
int Resolve(const std::string& native, Place& place, const Options& options = {});

// The same for a name in the program's form (Windows-1252); a name ending in "/" names a folder
// (EISDIR, nothing walked).
int PlaceOf(const std::string& given, Place& place, const Options& options = {});

// The place of a folder itself: the path walked and its last component entered as a folder (links
// followed by the rule); place.name stays empty. 0, else the errno value (ENOTDIR for a name that is
// no folder) or kForeignLink.
int EnterFolder(const std::string& native, Place& place, const Options& options = {});

// True when a link of this owner is followed: the process's own, and root's.
bool FollowedOwner(uid_t owner);

// The name of the user with this id; empty when the system knows none.
std::string UserName(uid_t id);

// Notes the link that stopped this thread's last operation (LastForeignLink).
void NoteForeignLink(const std::string& link, uid_t owner);

// Notes the kind of the file that this thread's last operation refused as no regular file
// (LastNotRegularKind).
void NoteNotRegular(mode_t mode);

// The file at the place, not followed if it is a link: 0 with its status, else errno (ENOENT ...).
int StatusAt(const Place& place, struct stat& st);

// Calls the hook of SetFileStepHookForTests, when there is one.
void Step(const char* step);

// Six letters or digits for a new name (a temporary file, a private folder), different at every call.
std::string RandomSuffix();

// The names in the folder that descriptor folder holds (an O_PATH or a readable one), "." and ".."
// left out, as the folder gives them: 0, else the errno value.
int Entries(int folder, std::vector<std::string>& names);

// A path naming the file that descriptor fd holds open (an O_PATH descriptor, say), for the calls that
// take only a name: the system resolves it to that very file, whatever its names are now.
std::string HeldFileName(int fd);

}  // namespace platform::walk
