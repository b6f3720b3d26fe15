/*
 * Changes the surroundings of a test and puts them back: the classes create a folder or port, or
 * set a variable, limit or capability in the constructor and undo it in the destructor, so
 * overlapping objects of one kind must end in reverse order. The file functions throw when they
 * fail, while helpers that depend on root rights or the file system answer with false, nullopt or
 * an empty result. Environment, size limit and signal handler belong to the whole process,
 * capabilities to the calling thread.
 */
#include "test_support.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <chrono>
#include <ctime>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace krbsw_test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "krbsw-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so pattern has to be a modifiable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make everything writable again so that permission tests do not leave debris behind.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An entry is visited before the iterator descends into it, so a subfolder locked by a
        // test is opened up in time.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv; hadOld_
    // tells an unset variable from an empty one.
    if (const char* old = std::getenv(name)) {
        hadOld_ = true;
        old_ = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& bytes) {
    writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void waitUntilChangeIsPast(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    const auto past = [&] {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // The nanosecond difference may be negative and the seconds make up for it: a change at
        // 10.900 s seen at 11.150 s gives 1000000000 - 750000000 = 250000000 ns, which is beyond
        // the 200 ms margin.
        return (now.tv_sec - st.st_ctim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_ctim.tv_nsec) > 200000000LL;
    };
    while (!past()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

fs::path buildBinFolder() { return fs::path(KRBSW_BUILD_BIN_DIR); }

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    oldCurrent_ = limit.rlim_cur;
    // The signal is ignored before the limit falls because its default action would end the
    // process. Lowering the soft limit alone lets the destructor raise it again without
    // privileges.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = oldCurrent_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

bool runningAsRoot() { return geteuid() == 0; }

namespace {

// Bits 1 and 2, so the mask is 6; both capabilities lie in the first of the two 32-bit blocks,
// daten[0].
constexpr uint32_t kUebergehen = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Reads or, with setzen, writes the capabilities of the calling thread (pid 0 in the header).
// Version 3 of the interface takes two blocks, hence the array of two.
bool Faehigkeiten(__user_cap_data_struct (&daten)[2], bool setzen) {
    __user_cap_header_struct kopf{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(setzen ? SYS_capset : SYS_capget, &kopf, daten) == 0;
}

}  // namespace

ModesApply::ModesApply() {
    if (geteuid() != 0) {
        held_ = true;
        return;
    }
    __user_cap_data_struct daten[2] = {};
    if (!Faehigkeiten(daten, false)) return;
    effective_ = daten[0].effective;
    // The permitted set stays as it is, which is what allows the destructor to raise the bits
    // again.
    daten[0].effective &= ~kUebergehen;
    changed_ = Faehigkeiten(daten, true);
    held_ = changed_;
}

ModesApply::~ModesApply() {
    if (!changed_) return;
    __user_cap_data_struct daten[2] = {};
    if (!Faehigkeiten(daten, false)) return;
    // Gives back just the bits that were effective before: with 2 remembered, 2 & 6 = 2 returns
    // CAP_DAC_OVERRIDE alone. This must run on the constructor's thread, since another thread has
    // capabilities of its own.
    daten[0].effective |= effective_ & kUebergehen;
    Faehigkeiten(daten, true);
}

namespace {

// Whether every folder above the path (and the path itself) lets other users pass.
bool OthersMayPass(const fs::path& path, std::string& whyNot) {
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            whyNot = "other users cannot pass through " + p.string();
            return false;
        }
        // The parent of the root is the root itself, so without this stop the loop would not end.
        if (p == p.root_path()) break;
    }
    return true;
}

// A copy of the build's program folder that every user can reach, made once for the test program
// (hard links where the file system allows them) and removed at its end: the build tree may lie where
// only its owner passes (a clone in root's home folder, mode 0700).
class ReachableProgramFolder {
public:
    ReachableProgramFolder() {
        std::string pattern = (fs::temp_directory_path() / "krbsw-bin-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            whyNot_ = "cannot make a folder in " + fs::temp_directory_path().string();
            return;
        }
        // Set before the copying starts, so the destructor also removes a half-filled folder.
        folder_ = pattern;
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec, ec);
        if (ec || !OthersMayPass(folder_, whyNot_)) return;
        const fs::path bin = buildBinFolder();
        for (auto it = fs::recursive_directory_iterator(bin, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path ziel = folder_ / fs::relative(it->path(), bin);
            // Links come first because is_directory and is_regular_file look through them at the
            // target.
            if (it->is_symlink()) {
                fs::copy_symlink(it->path(), ziel, ec);
            } else if (it->is_directory()) {
                fs::create_directory(ziel, it->path(), ec);
            } else if (it->is_regular_file()) {
                // Linking fails for instance across file systems; a successful copy then clears
                // ec. A hard link shares content and mode with the built file, so neither may be
                // changed through the copy.
                fs::create_hard_link(it->path(), ziel, ec);
                if (ec) fs::copy_file(it->path(), ziel, ec);
            }
            if (ec) break;
        }
        if (ec) whyNot_ = "cannot copy the program folder " + bin.string() + ": " + ec.message();
    }
    ~ReachableProgramFolder() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    // The folder; empty, with the reason in whyNot, when there is none.
    fs::path Folder(std::string& whyNot) const {
        if (!whyNot_.empty()) {
            whyNot = whyNot_;
            return {};
        }
        return folder_;
    }

private:
    fs::path folder_;
    std::string whyNot_;
};

}  // namespace

std::vector<std::string> AsNobody(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string& whyNot) {
    if (geteuid() != 0) {
        whyNot = "only root can run the program as another user";
        return {};
    }
    // A program of the build's program folder starts from a copy the user can reach.
    std::string start = program;
    // Compares the path as written, so a program in a subfolder or under another spelling of the
    // path starts from where it lies.
    if (fs::path(program).parent_path() == buildBinFolder()) {
        // Built at the first such call and kept until the process ends, so later calls share one
        // copy.
        static const ReachableProgramFolder reachable;
        const fs::path folder = reachable.Folder(whyNot);
        if (folder.empty()) return {};
        start = (folder / fs::path(program).filename()).string();
    }
    std::string setpriv;
    for (const char* ort : {"/usr/bin/setpriv", "/bin/setpriv", "/usr/sbin/setpriv"})
        if (::access(ort, X_OK) == 0) setpriv = ort;
    if (setpriv.empty()) {
        whyNot = "setpriv (util-linux) is not installed";
        return {};
    }
    const std::string id = std::to_string(kNobody);
    // --clear-groups drops root's supplementary groups, and -- ends setpriv's own options ahead of
    // the program and its arguments.
    std::vector<std::string> all{setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--", start};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

std::optional<std::pair<uid_t, gid_t>> OwnerAndGroupToKeep(gid_t current) {
    if (geteuid() == 0) return std::make_pair(static_cast<uid_t>(4711), static_cast<gid_t>(4712));
    // Size 0 asks for the number of groups; the second call fetches them, and max turns the error
    // value -1 into an empty list.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, getgroups(0, nullptr))));
    groups.resize(static_cast<std::size_t>(std::max(0, getgroups(static_cast<int>(groups.size()), groups.data()))));
    for (const gid_t g : groups)
        if (g != current) return std::make_pair(geteuid(), g);
    return std::nullopt;
}

bool SetAttributesAndAccessList(const std::string& path) {
    const std::string notiz = "Abnahme 2024";
    if (::setxattr(path.c_str(), "user.krbsw.notiz", notiz.data(), notiz.size(), 0) != 0) return false;
    // The access list as the kernel takes it: version 2, then (tag, permissions, id) per entry in the
    // order of their tags: owner, user 4711, owning group, mask, others.
    struct Eintrag {
        uint16_t tag, rechte;
        uint32_t id;
    };
    constexpr uint32_t kKeine = 0xFFFFFFFFu;
    // Permission 6 is read and write, 4 is read. The mask 6 lets the entry of user 4711 take full
    // effect, and the file's group mode bits then show the mask: stat reports 0664 though the
    // owning group may just read.
    const Eintrag eintraege[] = {{0x01, 6, kKeine}, {0x02, 6, 4711}, {0x04, 4, kKeine}, {0x10, 6, kKeine},
                                 {0x20, 4, kKeine}};
    std::string liste(4, '\0');
    liste[0] = 2;
    for (const Eintrag& e : eintraege) {
        // Writes the fields byte by byte in little-endian order, whatever the host's: 4711 is
        // 0x1267 and gives 67 12 00 00. The whole list has 4 + 5 * 8 = 44 bytes.
        const uint8_t b[8] = {static_cast<uint8_t>(e.tag), static_cast<uint8_t>(e.tag >> 8),
                              static_cast<uint8_t>(e.rechte), static_cast<uint8_t>(e.rechte >> 8),
                              static_cast<uint8_t>(e.id), static_cast<uint8_t>(e.id >> 8),
                              static_cast<uint8_t>(e.id >> 16), static_cast<uint8_t>(e.id >> 24)};
        liste.append(reinterpret_cast<const char*>(b), sizeof b);
    }
    return ::setxattr(path.c_str(), "system.posix_acl_access", liste.data(), liste.size(), 0) == 0;
}

std::map<std::string, std::string> Attributes(const std::string& path) {
    std::map<std::string, std::string> werte;
    const ssize_t n = ::listxattr(path.c_str(), nullptr, 0);
    if (n <= 0) return werte;
    std::string namen(static_cast<std::size_t>(n), '\0');
    namen.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::listxattr(path.c_str(), namen.data(), namen.size()))));
    for (std::size_t at = 0; at < namen.size();) {
        // The names lie one behind another, each closed by a zero byte: after user.a at 0 the next
        // starts at 7.
        const std::string name = namen.c_str() + at;
        at += name.size() + 1;
        const ssize_t m = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (m < 0) continue;
        std::string wert(static_cast<std::size_t>(m), '\0');
        wert.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::getxattr(path.c_str(), name.c_str(), wert.data(), wert.size()))));
        werte[name] = wert;
    }
    return werte;
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then tells which one, in network byte
    // order.
    a.sin_port = 0;
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        throw std::runtime_error("no loopback port for the test");
    port_ = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace krbsw_test
