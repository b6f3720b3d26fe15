// The gate through which the program opens, makes, removes, renames and lists by name: every call
// refuses another user's link on the path and leaves what lies behind it as it was; devices, FIFOs
// and sockets are taken only where the call expects them; new files never replace anything; the steps
// of the walk and of an emptying in place hold when the file system changes under them.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <cstdlib>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "file_gate.h"
#include "file_names.h"
#include "lock_file.h"
#include "safe_file.h"
#include "test_support.h"
#include "text_file.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

std::string Read(const std::string& path) {
    const auto b = krbsw_test::readFile(path);
    return std::string(b.begin(), b.end());
}

// What a folder holds, all the way down: per name its kind, size, inode and modification time.
std::map<std::string, std::tuple<mode_t, off_t, ino_t, long long>> Contents(const fs::path& folder) {
    std::map<std::string, std::tuple<mode_t, off_t, ino_t, long long>> c;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        c[fs::relative(e.path(), folder).string()] = {st.st_mode, st.st_size, st.st_ino,
                                                      st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return c;
}

void Owner(const fs::path& path, uid_t id) { ASSERT_EQ(::lchown(path.c_str(), id, id), 0) << path; }

// A pseudo-terminal pair: a character device the test owns, like a serial port.
struct Terminal {
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        char name[256] = {};
        if (::ptsname_r(master, name, sizeof name) != 0) return;
        path = name;
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    int master = -1, slave = -1;
    std::string path;
};

}  // namespace

// A folder of another user (nobody) holds that user's link "krb" to a folder only root may enter,
// with a file, a folder and a FIFO in it. Every call of the gate given a name through the link, as a
// folder part, refuses it as a link of another user (naming it) and changes, reads, makes and removes
// nothing behind it; a root run that is given such a path does nothing there.
TEST(FileGate, AnotherUsersLinkInAFolderPartLeadsNoCallAnywhere) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    const fs::path user = dir.path() / "benutzer";
    const fs::path secret = dir.path() / "nur-root";
    fs::create_directories(user);
    fs::create_directories(secret / "ordner");
    fs::permissions(secret, fs::perms::owner_all);
    krbsw_test::writeFile((secret / "datei").string(), std::string("geheim\n"));
    ASSERT_EQ(::mkfifo((secret / "fifo").c_str(), 0600), 0);
    fs::create_symlink(secret, user / "krb");
    Owner(user / "krb", krbsw_test::kNobody);
    Owner(user, krbsw_test::kNobody);
    const std::string via = (user / "krb").string();
    const auto before = Contents(secret);

    const std::string datei = via + "/datei";
    const std::string neu = via + "/neu";
    struct stat st {};
    std::vector<uint8_t> none;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"StatusOf", [&] { return platform::StatusOf(datei, st); }},
        {"CheckRegularFile", [&] { return platform::CheckRegularFile(datei); }},
        {"MakeFolders", [&] { return platform::MakeFolders(via + "/a/b", 0700); }},
        {"MakePrivateFolderIn", [&] { std::string made; return platform::MakePrivateFolderIn(via, "p-", made); }},
        {"RemoveFolderTree", [&] { return platform::RemoveFolderTree(via + "/ordner"); }},
        {"ListFolder", [&] { std::vector<platform::SystemName> e; return platform::ListFolder(via, e); }},
        {"RemoveName", [&] { return platform::RemoveName(datei); }},
        {"RenameName", [&] { return platform::RenameName(datei, neu); }},
        {"RenameName onto it", [&] { return platform::RenameName(dir.file("x"), datei); }},
        {"MoveToNewName", [&] { return platform::MoveToNewName(datei, neu); }},
        {"CreateNewFile", [&] { return platform::CreateNewFile(neu, "x", 1, 0600); }},
        {"CopyToNewFile", [&] { return platform::CopyToNewFile(datei, dir.file("kopie")); }},
        {"OpenDevice", [&] { int fd = -1; return platform::OpenDevice(via + "/fifo", fd); }},
        {"CheckDevice", [&] { return platform::CheckDevice(via + "/fifo"); }},
        {"HeldPlace", [&] { platform::HeldPlace p; return p.Hold(datei); }},
        {"OpenToRead", [&] { int fd = -1; return platform::OpenToRead(datei, fd); }},
        {"OpenToRead (system's form)",
         [&] { int fd = -1; return platform::OpenToRead(platform::SystemName::Given(datei.c_str()), fd); }},
        {"OpenToCreate", [&] { int fd = -1; return platform::OpenToCreate(neu, O_RDWR, 0600, fd); }},
        {"ReadFileBytes", [&] { std::string c; return platform::ReadFileBytes(datei, c); }},
        {"WriteFileSafely", [&] { return platform::WriteFileSafely(datei, std::string("neu")); }},
        {"EmptyInPlace", [&] { return platform::EmptyInPlace(datei); }},
        {"WriteTest", [&] { return platform::WriteTest(neu); }},
        {"ReadTest", [&] { return platform::ReadTest(datei); }},
        {"LockFile", [&] { platform::LockFile l(via + "/sperre", 0666); return l.Acquire(); }},
        {"MakeFolder", [&] { return platform::MakeFolder(platform::NativeName(via + "/a"), 0700); }},
        {"RemoveFile", [&] { return platform::RemoveFile(platform::NativeName(datei)); }},
        {"MakePrivateFolder",
         [&] {
             platform::SystemName pattern = platform::NativeName(via + "/p-XXXXXX");
             return platform::MakePrivateFolder(pattern);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), platform::kForeignLink);
        EXPECT_EQ(platform::LastForeignLink().link, via);
        EXPECT_EQ(platform::LastForeignLink().owner, krbsw_test::kNobody);
    }
    // The calls that answer yes or no say no.
    EXPECT_FALSE(platform::FileStatus(platform::NativeName(datei), st));
    EXPECT_FALSE(platform::Exists(platform::NativeName(datei)));
    EXPECT_FALSE(platform::IsFolder(platform::NativeName(via)));
    EXPECT_EQ(Contents(secret), before);
    EXPECT_EQ(Read((secret / "datei").string()), "geheim\n");
    EXPECT_FALSE(fs::exists(dir.path() / "kopie"));
    EXPECT_TRUE(fs::is_symlink(user / "krb"));
}

// Reads take regular files only, and nothing else is opened to find that out: a FIFO nobody writes
// is refused at once (named as a FIFO), a device named as one. A file written into (not replaced) is
// ours alone: one with a second hard link, or of another user, is neither opened for it nor cut off.
TEST(FileGate, AFifoOrADeviceIsNoFileToReadAndAFileNotOursAloneIsNotWrittenInto) {
    TempDir dir;
    const std::string fifo = dir.file("krbsw.INI");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    std::string content;
    EXPECT_EQ(platform::ReadFileBytes(fifo, content), platform::kNotRegularFile);
    EXPECT_EQ(platform::LastNotRegularKind(), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(platform::CheckRegularFile(fifo), platform::kNotRegularFile);
    int fd = -1;
    EXPECT_EQ(platform::OpenToCreate(fifo, O_RDWR, 0666, fd), platform::kNotRegularFile);
    EXPECT_EQ(platform::OpenToCreate("/dev/null", O_WRONLY | O_APPEND, 0666, fd), platform::kNotRegularFile);
    EXPECT_EQ(platform::LastNotRegularKind(), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(fd, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    const std::string file = dir.file("krbsw.elf");
    krbsw_test::writeFile(file, std::string("Bericht\r\n"));
    fs::create_hard_link(file, dir.file("anderswo"));
    EXPECT_EQ(platform::OpenToCreate(file, O_WRONLY | O_TRUNC, 0600, fd), platform::kNotOwnFile);
    EXPECT_EQ(platform::OpenToCreate(file, O_WRONLY | O_APPEND, 0600, fd), platform::kNotOwnFile);
    EXPECT_EQ(Read(dir.file("anderswo")), "Bericht\r\n");
    fs::remove(dir.file("anderswo"));
    if (krbsw_test::runningAsRoot()) {
        Owner(file, krbsw_test::kNobody);
        EXPECT_EQ(platform::OpenToCreate(file, O_WRONLY | O_TRUNC, 0600, fd), platform::kNotOwnFile);
        EXPECT_EQ(Read(file), "Bericht\r\n");
        Owner(file, 0);
    }
    ASSERT_EQ(platform::OpenToCreate(file, O_WRONLY | O_TRUNC, 0600, fd), 0);
    ::close(fd);
    EXPECT_EQ(Read(file), "");
}

// A serial port is opened only when the name leads to a character device: a file, a FIFO or a folder
// under the name is refused unopened. One device under two names (a link, "/dev/../dev/pts/N") has
// one device number.
TEST(FileGate, OnlyACharacterDeviceIsOpenedAsAPort) {
    TempDir dir;
    Terminal t;
    ASSERT_FALSE(t.path.empty());
    fs::create_symlink(t.path, dir.path() / "by-id");
    int fd = -1;
    ASSERT_EQ(platform::OpenDevice((dir.path() / "by-id").string(), fd), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    dev_t viaLink = 0, viaDots = 0, direct = 0;
    EXPECT_EQ(platform::CheckDevice(t.path, &direct), 0);
    EXPECT_EQ(platform::CheckDevice((dir.path() / "by-id").string(), &viaLink), 0);
    EXPECT_EQ(platform::CheckDevice("/dev/../dev/pts/" + fs::path(t.path).filename().string(), &viaDots), 0);
    EXPECT_EQ(viaLink, direct);
    EXPECT_EQ(viaDots, direct);

    krbsw_test::writeFile(dir.file("datei"), std::string("0600 des Benutzers\n"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& name : {dir.file("datei"), dir.file("fifo"), dir.path().string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::OpenDevice(name, fd), platform::kNotCharacterDevice);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(platform::CheckDevice(name), platform::kNotCharacterDevice);
    }
    EXPECT_EQ(Read(dir.file("datei")), "0600 des Benutzers\n");
    EXPECT_EQ(platform::OpenDevice(dir.file("fehlt"), fd), ENOENT);
}

// Folders are made along the whole path and removed with all they hold, and a link inside a removed
// folder goes as a link: what it points to stays. A new file never takes a name that is there, not
// even a dangling link; a move never replaces a file.
TEST(FileGate, FoldersAndNewFilesTakeNothingThatIsThere) {
    TempDir dir;
    ASSERT_EQ(platform::MakeFolders(dir.file("a/b/c"), 0700), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
    EXPECT_EQ(platform::MakeFolders(dir.file("a/b/c"), 0700), 0);
    krbsw_test::writeFile(dir.file("a/datei"), std::string("x"));
    EXPECT_EQ(platform::MakeFolders(dir.file("a/datei/d"), 0700), ENOTDIR);

    fs::create_directories(dir.path() / "behalten");
    krbsw_test::writeFile(dir.file("behalten/wert"), std::string("bleibt"));
    fs::create_symlink(dir.path() / "behalten", dir.path() / "a/b/verweis");
    ASSERT_EQ(platform::RemoveFolderTree(dir.file("a")), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "a"));
    EXPECT_EQ(Read(dir.file("behalten/wert")), "bleibt");
    EXPECT_EQ(platform::RemoveFolderTree(dir.file("a")), 0);

    std::string made;
    ASSERT_EQ(platform::MakePrivateFolderIn(dir.path().string(), "report-", made), 0);
    EXPECT_EQ(fs::path(made).parent_path(), dir.path());
    EXPECT_EQ(fs::path(made).filename().string().size(), std::string("report-").size() + 6);
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);

    fs::create_symlink(dir.path() / "nirgends", dir.path() / "haengt");
    EXPECT_EQ(platform::CreateNewFile(dir.file("haengt"), "x", 1, 0600), EEXIST);
    EXPECT_FALSE(fs::exists(dir.path() / "nirgends"));
    EXPECT_EQ(platform::CreateNewFile(dir.file("behalten/wert"), "x", 1, 0600), EEXIST);
    ASSERT_EQ(platform::CreateNewFile(dir.file("neu"), "Inhalt", 6, 0640), 0);
    EXPECT_EQ(Read(dir.file("neu")), "Inhalt");
    EXPECT_EQ(platform::MoveToNewName(dir.file("neu"), dir.file("behalten/wert")), EEXIST);
    EXPECT_EQ(Read(dir.file("behalten/wert")), "bleibt");
    ASSERT_EQ(platform::MoveToNewName(dir.file("neu"), dir.file("behalten/zwei")), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "neu"));
    EXPECT_EQ(Read(dir.file("behalten/zwei")), "Inhalt");
    ASSERT_EQ(platform::CopyToNewFile(dir.file("behalten/zwei"), dir.file("kopie")), 0);
    EXPECT_EQ(fs::status(dir.file("kopie")).permissions(), fs::status(dir.file("behalten/zwei")).permissions());
    EXPECT_EQ(platform::CopyToNewFile(dir.file("behalten/zwei"), dir.file("kopie")), EEXIST);
}

// A link of root's that is given to another user between the read of its target and the second look
// at it (the same inode, now another owner's, as a link put in its place with its inode number again)
// is looked at anew and refused: the walk follows a target only of a link that is still the one whose
// owner it looked at.
TEST(FileGate, ALinkThatChangesWhileItIsReadIsLookedAtAnew) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    krbsw_test::writeFile(dir.file("geheim"), std::string("nur root\n"));
    static std::string link;
    link = dir.file("verweis");
    fs::create_symlink("geheim", link);
    platform::SetFileStepHookForTests([](const char* step) {
        if (std::string(step) == "link read") static_cast<void>(::lchown(link.c_str(), krbsw_test::kNobody, krbsw_test::kNobody));
    });
    std::string content;
    const int err = platform::ReadFileBytes(link, content);
    platform::SetFileStepHookForTests(nullptr);
    EXPECT_EQ(err, platform::kForeignLink);
    EXPECT_EQ(content, "");
}

// A file that gets a second hard link between the look of an emptying in place and its open (to a
// file of someone else's, say) is not emptied: the emptying looks again, and the name gets an empty
// file of its own while the other name keeps the content.
TEST(FileGate, AFileGivenASecondNameWhileItIsEmptiedKeepsItsContent) {
    TempDir dir;
    static std::string file, other;
    file = dir.file("krbsw.ERG");
    other = dir.file("anderswo");
    krbsw_test::writeFile(file, std::string("fremder Inhalt\r\n"));
    platform::SetFileStepHookForTests([](const char* step) {
        if (std::string(step) == "looked at to empty" && !fs::exists(other)) fs::create_hard_link(file, other);
    });
    const int err = platform::EmptyInPlace(file);
    platform::SetFileStepHookForTests(nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Read(other), "fremder Inhalt\r\n");
    EXPECT_EQ(Read(file), "");
}

// The write test of a missing file makes and removes a file of a unique temporary name, as a save
// makes its new file, and never the name itself: a file another run's save gives that name meanwhile
// is never removed by it.
TEST(FileGate, TheWriteTestOfAMissingFileNeverMakesOrRemovesItsName) {
    TempDir dir;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO), 0);
    EXPECT_EQ(platform::WriteTest(dir.file("ANLAGE.CON")), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "ANLAGE.CON"));
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0) names.emplace_back(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) EXPECT_TRUE(platform::IsTemporaryOf(name, "ANLAGE.CON")) << name;
}

// A file is read once per run while it is unchanged: a second read gives the content kept from the
// first, a change in place (the same size) or a new file under the name is read anew.
TEST(FileGate, AnUnchangedFileIsReadOnce) {
    TempDir dir;
    const std::string file = dir.file("krbsw.INI");
    krbsw_test::writeFile(file, std::string("[A]\r\nX=1\r\n"));
    krbsw_test::waitUntilChangeIsPast(file);
    int err = 0;
    const auto first = platform::ReadFileShared(file, err);
    ASSERT_TRUE(first);
    EXPECT_EQ(platform::ReadFileShared(file, err).get(), first.get());
    std::string copy;
    EXPECT_EQ(platform::ReadFileBytes(file, copy), 0);
    EXPECT_EQ(copy, "[A]\r\nX=1\r\n");
    krbsw_test::writeFile(file, std::string("[A]\r\nX=2\r\n"));
    const auto changed = platform::ReadFileShared(file, err);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, "[A]\r\nX=2\r\n");
    ASSERT_EQ(platform::WriteFileSafely(file, std::string("[A]\r\nX=3\r\n")), 0);
    EXPECT_EQ(*platform::ReadFileShared(file, err), "[A]\r\nX=3\r\n");
}
