#pragma once
// Shared helpers of the test suite: temporary folders, environment overrides and file access.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <string>
#include <vector>

namespace krbsw_test {

// A private temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object and restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadOld_ = false;
    std::string old_;
};

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::string& path, const std::string& bytes);
// Waits until the file system's clock has moved on past the file's last change, so that its times
// can tell a later change from it.
void waitUntilChangeIsPast(const std::string& path);

// The private program folder of this test process (KRBSW_HOME): a temporary copy of data/.
const std::filesystem::path& programFolder();

// The folder of the built programs (build/bin).
std::filesystem::path buildBinFolder();

// Limits the size of every file this process writes while the object lives (RLIMIT_FSIZE; the
// signal SIGXFSZ is ignored, so a write beyond the limit fails with EFBIG). It makes a write fail
// part-way for any user, root included, where folder permissions would not bind root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long oldCurrent_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// True when the effective user bypasses file permissions (root), so permission tests cannot work.
bool runningAsRoot();

// An owner and group that a file of this process can be given and that a save must then keep: as
// root those of another user (uid 4711, gid 4712); otherwise the process's own user and one of its
// groups other than current (a user may give a file of its own any group it belongs to). nullopt when
// the process belongs to no other group, so that nothing can be tested.
std::optional<std::pair<uid_t, gid_t>> OwnerAndGroupToKeep(gid_t current);

// Gives the file an extended attribute of the user's ("user.krbsw.notiz") and an access list that
// grants user 4711 reading and writing, as a user's tools (setfattr, setfacl) would. False when the
// file system takes neither, so that there is nothing to test.
bool SetAttributesAndAccessList(const std::string& path);
// The file's extended attributes (the access list "system.posix_acl_access" among them) with their
// values.
std::map<std::string, std::string> Attributes(const std::string& path);

// While one lives, the calling thread reads and writes files as their modes say, also as root: the
// capabilities that let root pass over a file's mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are set
// aside for the thread and taken up again at the end. Nothing changes for another user. Held() is
// false when they could not be set aside.
class ModesApply {
public:
    ModesApply();
    ~ModesApply();
    ModesApply(const ModesApply&) = delete;
    ModesApply& operator=(const ModesApply&) = delete;
    bool Held() const { return held_; }

private:
    bool changed_ = false;
    bool held_ = false;
    uint32_t effective_ = 0;
};

// The user id of the user "nobody", under which a test as root runs the program as another user.
inline constexpr uid_t kNobody = 65534;

// The arguments that start program as the user nobody (with that user's group and no others) through
// setpriv, followed by arguments; a program of the build's program folder starts from a copy of that
// folder that every user can reach, wherever the build tree lies. Empty when this process is not root,
// setpriv is not installed or no such copy can be made; why not is then in whyNot.
std::vector<std::string> AsNobody(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string& whyNot);

// A loopback TCP port of this test that refuses every connection: bound for the object's lifetime,
// never listening. A connection that must fail goes there, never to a device's default port, where
// a simulator that someone runs on the machine would answer.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace krbsw_test
