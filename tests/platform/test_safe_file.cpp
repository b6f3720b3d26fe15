#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <utility>
#include <vector>
#include <sys/time.h>
#include <unistd.h>

#include "file_gate.h"
#include "file_names.h"
#include "safe_file.h"
#include "test_support.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

// Sets the file's modification time the given number of seconds into the past.
void Age(const std::string& path, int seconds) {
    struct timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec -= seconds;
    tv[1] = tv[0];
    ASSERT_EQ(utimes(path.c_str(), tv), 0);
}

std::string Read(const std::string& path) {
    const auto b = krbsw_test::readFile(path);
    return std::string(b.begin(), b.end());
}

}  // namespace

namespace {

// The entries of a folder, "." and ".." left out.
std::size_t Entries(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

}  // namespace

TEST(SafeFile, TemporaryNamesOfASave) {
    EXPECT_TRUE(platform::IsTemporaryOf(".PLAN.KRB.krbsw-save.a1B2c3", "PLAN.KRB"));
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.krbsw-save.a1B2c", "PLAN.KRB"));    // too short
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.krbsw-save.a1B2c34", "PLAN.KRB"));  // too long
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.krbsw-save.a1-2c3", "PLAN.KRB"));   // not mkstemp's letters
    EXPECT_FALSE(platform::IsTemporaryOf(".plan.KRB.krbsw-save.a1B2c3", "PLAN.KRB"));   // another file
    EXPECT_FALSE(platform::IsTemporaryOf("PLAN.KRB.krbsw-save.a1B2c3", "PLAN.KRB"));    // not hidden
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.krbsw-savexa1B2c3", "PLAN.KRB"));
    EXPECT_FALSE(platform::IsTemporaryOf("PLAN.KRB", "PLAN.KRB"));
    // Without the program's marker a name is the user's (or another program's), whatever it looks like.
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.a1B2c3", "PLAN.KRB"));
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.backup", "PLAN.KRB"));
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.Kopie1", "PLAN.KRB"));

    // A name near the folder's limit has a temporary name with as much of it as fits, cut before a
    // character, never inside one (the second name holds an umlaut, two bytes in UTF-8).
    const std::string lang(250, 'a');
    const std::string kurz = "." + std::string(236, 'a') + ".krbsw-save.a1B2c3";
    ASSERT_EQ(kurz.size(), 255u);
    EXPECT_TRUE(platform::IsTemporaryOf(kurz, lang));
    EXPECT_FALSE(platform::IsTemporaryOf("." + lang + ".krbsw-save.a1B2c3", lang));
    EXPECT_TRUE(platform::IsTemporaryOf("." + std::string(6, 'a') + ".krbsw-save.a1B2c3", lang, 25));
    const std::string umlaute = std::string(234, 'a') + "S\xC3\xBC" "d.KRB";
    EXPECT_TRUE(platform::IsTemporaryOf("." + std::string(234, 'a') + "S.krbsw-save.a1B2c3", umlaute));
    EXPECT_FALSE(platform::IsTemporaryOf("." + std::string(234, 'a') + "S\xC3.krbsw-save.a1B2c3", umlaute));
}

// A save removes the stale temporary files that interrupted saves of the same file left behind, and
// nothing else: not a fresh one (a save under way in another process), not those of other files,
// not a folder of that name, and never a file without the program's marker: the user's hidden copies
// beside the file stay through any number of saves, however old they are.
TEST(SafeFile, SaveRemovesStaleTemporariesOfItsOwnFileOnly) {
    TempDir dir;
    const std::string file = dir.file("PLAN.KRB");
    krbsw_test::writeFile(file, std::string("alt"));
    const std::string stale1 = dir.file(".PLAN.KRB.krbsw-save.aB3xYz"), stale2 = dir.file(".PLAN.KRB.krbsw-save.000000");
    const std::string fresh = dir.file(".PLAN.KRB.krbsw-save.Fresh1"), other = dir.file(".ANDERS.KRB.krbsw-save.aB3xYz");
    const std::string near = dir.file(".PLAN.KRB.krbsw-save.aB3xY"), folder = dir.file(".PLAN.KRB.krbsw-save.Ordner");
    const std::vector<std::string> userCopies = {dir.file(".PLAN.KRB.backup"), dir.file(".PLAN.KRB.Kopie1"),
                                                 dir.file(".PLAN.KRB.aB3xYz")};
    for (const auto& p : {stale1, stale2, fresh, other, near}) krbsw_test::writeFile(p, std::string("halb"));
    for (const auto& p : userCopies) krbsw_test::writeFile(p, std::string("Kopie"));
    fs::create_directory(folder);
    for (const auto& p : {stale1, stale2, other, near, folder}) Age(p, 61);
    for (const auto& p : userCopies) Age(p, 3600);
    Age(fresh, 59);

    ASSERT_EQ(platform::WriteFileSafely(file, std::string("neu")), 0);
    EXPECT_EQ(Read(file), "neu");
    EXPECT_FALSE(fs::exists(stale1));
    EXPECT_FALSE(fs::exists(stale2));
    for (const auto& p : {fresh, other, near, folder}) EXPECT_TRUE(fs::exists(p)) << p;

    // Once the fresh one is stale as well, it goes too.
    Age(fresh, static_cast<int>(platform::kStaleTemporaryAge.count()) + 1);
    ASSERT_EQ(platform::WriteFileSafely(file, std::string("neuer")), 0);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
    for (const auto& p : userCopies) EXPECT_EQ(Read(p), "Kopie") << p;
}

// Every name the folder takes can be saved, also one so long that the temporary name could not hold
// it whole: up to the folder's limit, in plain letters and in characters of two bytes. A save that
// was killed leaves a temporary file with the shortened name, which the next save removes when stale.
TEST(SafeFile, NamesUpToTheFoldersLimitAreSaved) {
    TempDir dir;
    const long limit = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    if (limit != 255) GTEST_SKIP() << "the temporary folder's names hold " << limit << " bytes, not 255";
    std::vector<std::string> names;
    for (const std::size_t n : {240u, 247u, 248u, 250u, 255u}) names.push_back(std::string(n - 4, 'L') + ".KRB");
    // An umlaut is two bytes in a name on disk.
    std::string umlaute;
    while (umlaute.size() + 2 <= 251) umlaute += "\xC3\xBC";
    names.push_back(umlaute + ".KRB");
    names.push_back("a" + umlaute.substr(0, 248) + ".CSV");
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const std::string native = dir.file(name);
        // The program's name of it: the same characters in Windows-1252.
        const auto program = platform::NameFromNative(platform::SystemName::FromPath(std::filesystem::path(native)));
        ASSERT_TRUE(program.has_value());
        ASSERT_EQ(platform::WriteFileSafely(*program, std::string("eins")), 0);
        EXPECT_EQ(Read(native), "eins");
        // What a killed save leaves: the temporary name the save makes, as the next one sees it.
        std::string stem = name.substr(0, std::min<std::size_t>(name.size(), 255 - 19));
        while ((static_cast<unsigned char>(name[stem.size()]) & 0xC0) == 0x80) stem.pop_back();
        const std::string leftover = dir.file("." + stem + ".krbsw-save.Xy12Z9");
        ASSERT_TRUE(platform::IsTemporaryOf(fs::path(leftover).filename().string(), name));
        krbsw_test::writeFile(leftover, std::string("halb"));
        Age(leftover, 61);
        ASSERT_EQ(platform::WriteFileSafely(*program, std::string("zwei")), 0);
        EXPECT_EQ(Read(native), "zwei");
        EXPECT_FALSE(fs::exists(leftover));
        fs::remove(native);
        EXPECT_EQ(Entries(dir.path()), 0u);
    }
}


// A file without any write bit is the user's read-only file: it is not replaced, whoever saves (the
// suite runs as root, which the system would let through). One write bit is enough to replace it.
TEST(SafeFile, WriteProtectedFileIsNotReplaced) {
    const struct {
        mode_t mode;
        int result;
    } cases[] = {{0444, EACCES}, {0400, EACCES}, {0555, EACCES}, {0644, 0}, {0464, 0}, {0446, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        const std::string file = dir.file("PLAN.KRB");
        krbsw_test::writeFile(file, std::string("alt"));
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(platform::IsWriteProtected(file), c.result != 0);
        EXPECT_EQ(platform::WriteFileSafely(file, std::string("neu")), c.result);
        EXPECT_EQ(Read(file), c.result == 0 ? "neu" : "alt");
        EXPECT_EQ(Mode(file), c.mode);
        EXPECT_EQ(Entries(dir.path()), 1u) << "no temporary file is left";
    }
    TempDir dir;
    EXPECT_FALSE(platform::IsWriteProtected(dir.file("fehlt")));
}

// A symbolic link stays a link: the file it points to, in its own folder, gets the content. Absolute
// and relative targets, a chain of links, and a link whose target does not exist yet.
TEST(SafeFile, SaveThroughALinkKeepsTheLink) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link -> target, in order of creation
        std::string target;                                      // the file that gets the content
        bool targetExists;
    };
    TempDir dir;
    const std::string anderswo = (dir.path() / "anderswo").string();
    const std::vector<Case> cases = {
        {"absolute", {{"a/PLAN.KRB", anderswo + "/echt.KRB"}}, "anderswo/echt.KRB", true},
        {"relative", {{"a/PLAN.KRB", "../anderswo/echt.KRB"}}, "anderswo/echt.KRB", true},
        {"chain", {{"a/ZWISCHEN.KRB", "../anderswo/echt.KRB"}, {"a/PLAN.KRB", "ZWISCHEN.KRB"}}, "anderswo/echt.KRB", true},
        {"target missing", {{"a/PLAN.KRB", "../anderswo/neu.KRB"}}, "anderswo/neu.KRB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "a");
        fs::remove_all(dir.path() / "anderswo");
        fs::create_directories(dir.path() / "a");
        fs::create_directories(dir.path() / "anderswo");
        if (c.targetExists) {
            krbsw_test::writeFile(dir.file(c.target), std::string("alt"));
            ASSERT_EQ(::chmod(dir.file(c.target).c_str(), 0640), 0);
        }
        for (const auto& [link, target] : c.links) fs::create_symlink(target, dir.path() / link);
        const std::string link = dir.file("a/PLAN.KRB");

        ASSERT_EQ(platform::WriteFileSafely(link, std::string("neu")), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), c.links.back().second);
        EXPECT_EQ(Read(dir.file(c.target)), "neu");
        const mode_t mask = ::umask(022);
        ::umask(mask);
        EXPECT_EQ(Mode(dir.file(c.target)), c.targetExists ? 0640u : 0666u & ~mask);
        // The temporary file was made beside the target and is gone; the link's folder holds only links.
        EXPECT_EQ(Entries(dir.path() / "anderswo"), 1u);
        EXPECT_EQ(Entries(dir.path() / "a"), c.links.size());
    }

    // A link to a write-protected file: neither is replaced.
    fs::remove_all(dir.path() / "a");
    fs::create_directories(dir.path() / "a");
    krbsw_test::writeFile(dir.file("anderswo/echt.KRB"), std::string("alt"));
    ASSERT_EQ(::chmod(dir.file("anderswo/echt.KRB").c_str(), 0444), 0);
    fs::create_symlink("../anderswo/echt.KRB", dir.path() / "a/PLAN.KRB");
    EXPECT_EQ(platform::WriteFileSafely(dir.file("a/PLAN.KRB"), std::string("neuer")), EACCES);
    EXPECT_TRUE(fs::is_symlink(dir.file("a/PLAN.KRB")));
    EXPECT_EQ(Read(dir.file("anderswo/echt.KRB")), "alt");

    // Links that point at each other lead nowhere: nothing is written.
    fs::create_symlink("B", dir.path() / "a/A");
    fs::create_symlink("A", dir.path() / "a/B");
    EXPECT_EQ(platform::WriteFileSafely(dir.file("a/A"), std::string("x")), ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir.file("a/A")));
}

// The replaced file keeps its owner and group, as far as the process may set them: root keeps both
// (a file of another user saved by a batch run as root stays that user's), any other user keeps a
// group it belongs to. The mode is kept with them.
TEST(SafeFile, AReplacedFileKeepsItsOwnerAndGroup) {
    TempDir dir;
    const std::string file = dir.file("PLAN.KRB");
    krbsw_test::writeFile(file, std::string("alt"));
    struct stat vorher {};
    ASSERT_EQ(::stat(file.c_str(), &vorher), 0);
    const auto fremd = krbsw_test::OwnerAndGroupToKeep(vorher.st_gid);
    if (!fremd) GTEST_SKIP() << "the process belongs to no second group it could give the file";
    const auto [owner, group] = *fremd;
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);

    ASSERT_EQ(platform::WriteFileSafely(file, std::string("neu")), 0);
    struct stat nachher {};
    ASSERT_EQ(::stat(file.c_str(), &nachher), 0);
    EXPECT_EQ(Read(file), "neu");
    EXPECT_NE(nachher.st_ino, vorher.st_ino) << "the file was replaced, not written in place";
    EXPECT_EQ(nachher.st_uid, owner);
    EXPECT_EQ(nachher.st_gid, group);
    EXPECT_EQ(Mode(file), 0664u);
}

// A file with several hard links is replaced like any other: the saved name gets the new content,
// and the other names keep the old one.
TEST(SafeFile, AFileWithHardLinksIsReplacedUnderTheSavedNameOnly) {
    TempDir dir;
    const std::string file = dir.file("PLAN.KRB"), link = dir.file("KOPIE.KRB");
    krbsw_test::writeFile(file, std::string("alt"));
    fs::create_hard_link(file, link);
    ASSERT_EQ(platform::WriteFileSafely(file, std::string("neu")), 0);
    EXPECT_EQ(Read(file), "neu");
    EXPECT_EQ(Read(link), "alt");
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_EQ(fs::hard_link_count(link), 1u);
}

// A save keeps what users and their tools put on the file beside its content: its extended
// attributes (a note of the user's) and its access list, also through a symbolic link.
TEST(SafeFile, AReplacedFileKeepsItsAttributesAndAccessList) {
    TempDir dir;
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "through a link" : "the file");
        const std::string file = dir.file(link ? "echt.CSV" : "PLAN.CSV");
        krbsw_test::writeFile(file, std::string("alt"));
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        if (!krbsw_test::SetAttributesAndAccessList(file))
            GTEST_SKIP() << "the file system takes no extended attributes or access lists";
        const auto vorher = krbsw_test::Attributes(file);
        ASSERT_EQ(vorher.count("user.krbsw.notiz"), 1u);
        ASSERT_EQ(vorher.count("system.posix_acl_access"), 1u);
        const mode_t modus = Mode(file);
        std::string name = file;
        if (link) {
            name = dir.file("PLAN-LINK.CSV");
            fs::create_symlink("echt.CSV", name);
        }

        ASSERT_EQ(platform::WriteFileSafely(name, std::string("neu")), 0);
        EXPECT_EQ(Read(file), "neu");
        EXPECT_EQ(krbsw_test::Attributes(file), vorher);
        EXPECT_EQ(Mode(file), modus);
        EXPECT_EQ(fs::is_symlink(name), link);
    }
}

// The write test opens a file for writing and writes nothing: content, file and time stay, and so do
// the file's other hard links; a missing file is made and removed again, a link that points nowhere
// keeps pointing nowhere. What cannot be written says why.
TEST(SafeFile, TheWriteTestWritesNothing) {
    TempDir dir;
    const std::string file = dir.file("ANLAGE.CON");
    const std::string text = "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\n[Test]\r\nAbnahme=2024\r\n";
    krbsw_test::writeFile(file, text);
    fs::create_hard_link(file, dir.file("KOPIE.CON"));
    Age(file, 3600);
    struct stat vorher {};
    ASSERT_EQ(::stat(file.c_str(), &vorher), 0);
    EXPECT_EQ(platform::WriteTest(file), 0);
    struct stat nachher {};
    ASSERT_EQ(::stat(file.c_str(), &nachher), 0);
    EXPECT_EQ(Read(file), text);
    EXPECT_EQ(nachher.st_ino, vorher.st_ino);
    EXPECT_EQ(nachher.st_nlink, 2u);
    EXPECT_EQ(nachher.st_mtim.tv_sec, vorher.st_mtim.tv_sec);
    EXPECT_EQ(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);

    EXPECT_EQ(platform::WriteTest(dir.file("NEU.CON")), 0);
    EXPECT_FALSE(fs::exists(dir.file("NEU.CON")));
    fs::create_symlink("nirgends/ZIEL.CON", dir.path() / "LINK.CON");
    fs::create_directory(dir.path() / "nirgends");
    EXPECT_EQ(platform::WriteTest(dir.file("LINK.CON")), 0);
    EXPECT_TRUE(fs::is_symlink(dir.file("LINK.CON")));
    EXPECT_FALSE(fs::exists(dir.file("nirgends/ZIEL.CON")));

    const std::string geschuetzt = dir.file("GESCHUETZT.CON");
    krbsw_test::writeFile(geschuetzt, text);
    ASSERT_EQ(::chmod(geschuetzt.c_str(), 0444), 0);
    EXPECT_EQ(platform::WriteTest(geschuetzt), EACCES);
    EXPECT_EQ(platform::WriteTest(dir.file("fehlt/X.CON")), ENOENT);
    EXPECT_EQ(platform::WriteTest(dir.path().string()), EISDIR);
    EXPECT_EQ(Entries(dir.path()), 5u);
}

// A file held from before a save is put back under its name as it was: the same file (so its other
// hard links are its names again) with its content and time. A file that kept no other name gets
// its content and time back under the name.
TEST(SafeFile, AHeldFileIsPutBackAsItWas) {
    TempDir dir;
    for (const bool zweiterName : {true, false}) {
        SCOPED_TRACE(zweiterName ? "with a second hard link" : "with one name");
        const std::string file = dir.file("ANLAGE.CON"), kopie = dir.file("KOPIE.CON");
        fs::remove(file);
        fs::remove(kopie);
        krbsw_test::writeFile(file, std::string("alt\r\n"));
        if (zweiterName) fs::create_hard_link(file, kopie);
        Age(file, 3600);
        struct stat vorher {};
        ASSERT_EQ(::stat(file.c_str(), &vorher), 0);
        platform::HeldFile gehalten(file);
        ASSERT_TRUE(gehalten.Held());
        // Nothing to put back while the name names the held file.
        EXPECT_EQ(gehalten.PutBack(), 0);

        ASSERT_EQ(platform::WriteFileSafely(file, std::string("neu\r\n")), 0);
        ASSERT_EQ(platform::WriteFileSafely(file, std::string("neuer\r\n")), 0);
        EXPECT_EQ(gehalten.PutBack(), 0);
        struct stat nachher {};
        ASSERT_EQ(::stat(file.c_str(), &nachher), 0);
        EXPECT_EQ(Read(file), "alt\r\n");
        EXPECT_EQ(nachher.st_mtim.tv_sec, vorher.st_mtim.tv_sec);
        EXPECT_EQ(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);
        EXPECT_EQ(nachher.st_ino == vorher.st_ino, zweiterName);
        EXPECT_EQ(nachher.st_nlink, zweiterName ? 2u : 1u);
        // Only the file (and its second name) is left in the folder: no temporary file.
        EXPECT_EQ(Entries(dir.path()), zweiterName ? 2u : 1u);
    }
}

// ---------------------------------------------------------------------------------------------------
// Devices, FIFOs and links of other users.

namespace {

// The file a name is (links not followed): its kind, device number and inode.
std::tuple<mode_t, dev_t, ino_t> Kind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {0, 0, 0};
    return {st.st_mode & S_IFMT, st.st_rdev, st.st_ino};
}

// What a FIFO opened without waiting holds now.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

// A device or a FIFO that a name leads to is written into, as a shell's ">" writes, and stays what it
// is, also when it is emptied: a FIFO with a reader passes the content on, also what is added later
// through the descriptor the save kept; a FIFO that nobody reads is not waited for, and a reader that
// goes away ends no process. The null device (made for the test, as root) takes the content.
TEST(SafeFile, AFifoIsWrittenIntoAndStaysWhatItIs) {
    TempDir dir;
    const std::string fifo = dir.file("leitung");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("leitung", dir.path() / "krbsw.ERG");
    const auto vorher = Kind(fifo);

    EXPECT_EQ(platform::WriteFileSafely(dir.file("krbsw.ERG"), std::string("ohne Leser")), ENXIO);
    EXPECT_EQ(Kind(fifo), vorher);

    const int leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leser, 0);
    int behalten = -1;
    ASSERT_EQ(platform::WriteFileSafely(dir.file("krbsw.ERG"), "erste\r\n", 7, &behalten), 0);
    ASSERT_GE(behalten, 0);
    EXPECT_EQ(platform::WriteKept(behalten, "zweite\r\n", 8), 0);
    EXPECT_EQ(Drain(leser), "erste\r\nzweite\r\n");
    EXPECT_EQ(Kind(fifo), vorher);
    EXPECT_TRUE(fs::is_symlink(dir.file("krbsw.ERG")));
    // The reader goes: the next write fails, and the process goes on.
    ::close(leser);
    EXPECT_EQ(platform::WriteKept(behalten, "dritte\r\n", 8), EPIPE);
    ::close(behalten);
    EXPECT_EQ(Entries(dir.path()), 2u) << "no temporary file is left";
    EXPECT_EQ(platform::EmptyInPlace(dir.file("krbsw.ERG")), 0);
    EXPECT_EQ(Kind(fifo), vorher);
}

TEST(SafeFile, ADeviceIsWrittenIntoAndStaysWhatItIs) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can make the device for the test";
    TempDir dir;
    const std::string null = dir.file("null");
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const int probe = ::open(null.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) GTEST_SKIP() << "the temporary folder's file system opens no devices";
    ::close(probe);
    fs::create_symlink("null", dir.path() / "krbsw.LOG");
    for (const std::string& name : {null, dir.file("krbsw.LOG")}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(platform::WriteFileSafely(name, std::string("Ergebnis\r\n")), 0);
        EXPECT_EQ(Kind(null), std::make_tuple(static_cast<mode_t>(S_IFCHR), makedev(1, 3), std::get<2>(Kind(null))));
    }
    const auto geraet = Kind(null);
    EXPECT_EQ(platform::EmptyInPlace(dir.file("krbsw.LOG")), 0);
    EXPECT_EQ(Kind(null), geraet);
}

// A link is followed only when it belongs to the process's user or to root. Another user's link (in
// a chain too) stops every save, test, emptying and hold: the file it points to stays untouched, and
// the link and its owner are told.
TEST(SafeFile, ALinkOfAnotherUserIsNotFollowed) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    const std::string geheim = dir.file("geheim");
    krbsw_test::writeFile(geheim, std::string("nur root\n"));
    ASSERT_EQ(::chmod(geheim.c_str(), 0600), 0);
    Age(geheim, 3600);
    struct stat vorher {};
    ASSERT_EQ(::stat(geheim.c_str(), &vorher), 0);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, uid_t>> links;  // link -> next name, its owner
        std::string fremd;                                  // the link that is refused
    } faelle[] = {
        {"another user's link", {{"krbsw.ERG", krbsw_test::kNobody}}, "krbsw.ERG"},
        {"root's link to another user's", {{"zwischen", krbsw_test::kNobody}, {"krbsw.LOG", 0}}, "zwischen"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        std::string ziel = "geheim";
        for (const auto& [link, besitzer] : f.links) {
            fs::remove(dir.path() / link);
            fs::create_symlink(ziel, dir.path() / link);
            ASSERT_EQ(::lchown(dir.file(link).c_str(), besitzer, besitzer), 0);
            ziel = link;
        }
        const std::string name = dir.file(f.links.back().first);
        const auto geprueft = [&](int ergebnis) {
            EXPECT_EQ(ergebnis, platform::kForeignLink);
            EXPECT_EQ(platform::LastForeignLink().link, dir.file(f.fremd));
            EXPECT_EQ(platform::LastForeignLink().owner, krbsw_test::kNobody);
            EXPECT_EQ(platform::LastForeignLink().ownerName, "nobody");
        };
        geprueft(platform::WriteFileSafely(name, std::string("Ergebnis")));
        int behalten = 0;
        geprueft(platform::WriteFileSafely(name, "x", 1, &behalten));
        EXPECT_EQ(behalten, -1);
        geprueft(platform::EmptyInPlace(name));
        geprueft(platform::WriteTest(name));
        platform::HeldPlace platz;
        geprueft(platz.Hold(name));
        EXPECT_FALSE(platz.Held());
        EXPECT_FALSE(platform::HeldFile(name).Held());
        struct stat nachher {};
        ASSERT_EQ(::stat(geheim.c_str(), &nachher), 0);
        EXPECT_EQ(Read(geheim), "nur root\n");
        EXPECT_EQ(nachher.st_ino, vorher.st_ino);
        EXPECT_EQ(nachher.st_mtim.tv_sec, vorher.st_mtim.tv_sec);
        EXPECT_TRUE(fs::is_symlink(name));
    }
    // Root's own link is followed.
    fs::remove(dir.path() / "eigen");
    fs::create_symlink("geheim", dir.path() / "eigen");
    platform::HeldPlace platz;
    EXPECT_EQ(platz.Hold(dir.file("eigen")), 0);
    const int angehaengt = platz.OpenToAppend();
    ASSERT_GE(angehaengt, 0);
    EXPECT_EQ(::write(angehaengt, "+", 1), 1);
    ::close(angehaengt);
    EXPECT_EQ(Read(geheim), "nur root\n+");
    EXPECT_EQ(platform::WriteFileSafely(dir.file("eigen"), std::string("neu")), 0);
    EXPECT_EQ(Read(geheim), "neu");
}

// Emptying in place keeps the file (the same inode, with its mode and attributes) and leaves a link
// a link; a file with a second hard link is replaced by an empty one with its mode and attributes, the
// other name keeping the content; a write-protected file keeps its content, a name that leads nowhere
// stays so.
TEST(SafeFile, EmptyingInPlaceKeepsTheFile) {
    TempDir dir;
    const std::string file = dir.file("krbsw.ERG");
    krbsw_test::writeFile(file, std::string("alt\r\n"));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    fs::create_symlink("krbsw.ERG", dir.path() / "link.ERG");
    static_cast<void>(krbsw_test::SetAttributesAndAccessList(file));
    const auto attributeVorher = krbsw_test::Attributes(file);
    const mode_t modus = Mode(file);
    const auto vorher = Kind(file);
    for (const char* name : {"krbsw.ERG", "link.ERG"}) {
        SCOPED_TRACE(name);
        krbsw_test::writeFile(file, std::string("alt\r\n"));
        EXPECT_EQ(platform::EmptyInPlace(dir.file(name)), 0);
        EXPECT_EQ(Read(file), "");
        EXPECT_EQ(Kind(file), vorher);
        EXPECT_EQ(Mode(file), modus);
        EXPECT_EQ(krbsw_test::Attributes(file), attributeVorher);
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link.ERG")));

    krbsw_test::writeFile(file, std::string("alt\r\n"));
    fs::create_hard_link(file, dir.file("kopie.ERG"));
    EXPECT_EQ(platform::EmptyInPlace(file), 0);
    EXPECT_EQ(Read(file), "");
    EXPECT_EQ(Read(dir.file("kopie.ERG")), "alt\r\n");
    EXPECT_NE(Kind(file), Kind(dir.file("kopie.ERG")));
    EXPECT_EQ(Mode(file), modus);
    EXPECT_EQ(krbsw_test::Attributes(file), attributeVorher);
    fs::remove(dir.file("kopie.ERG"));

    krbsw_test::writeFile(file, std::string("alt\r\n"));
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(platform::EmptyInPlace(file), EACCES);
    EXPECT_EQ(Read(file), "alt\r\n");
    fs::create_symlink("fehlt/krbsw.ERG", dir.path() / "nirgends.ERG");
    EXPECT_EQ(platform::EmptyInPlace(dir.file("nirgends.ERG")), 0);
    EXPECT_EQ(platform::EmptyInPlace(dir.file("fehlt.ERG")), 0);
    EXPECT_EQ(Entries(dir.path()), 3u);
}

// The read test opens and reads nothing: a readable file passes, a missing one and a folder do not,
// nor (where modes apply) a file without read permission.
TEST(SafeFile, TheReadTestTellsWhyAFileCannotBeRead) {
    TempDir dir;
    const std::string file = dir.file("ANLAGE.CON");
    krbsw_test::writeFile(file, std::string("[KRKOM-CONFIGURATION]\r\n"));
    EXPECT_EQ(platform::ReadTest(file), 0);
    EXPECT_EQ(platform::ReadTest(dir.file("FEHLT.CON")), ENOENT);
    EXPECT_EQ(platform::ReadTest(dir.path().string()), EISDIR);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    const krbsw_test::ModesApply modi;
    ASSERT_TRUE(modi.Held());
    EXPECT_EQ(platform::ReadTest(file), EACCES);
}

namespace {

// The name whose renames are watched, and the modification time the file had the moment it got it.
std::string g_beobachtet;
struct timespec g_zeitBeimUmbenennen {};

}  // namespace

// Every rename of this test program passes here (the platform library is linked into it, and renames
// in a folder it holds open): a rename to the watched name notes the time the file has the moment it
// gets the name, before anything after the rename could set it.
extern "C" int renameat(int vonOrdner, const char* von, int nachOrdner, const char* nach) {
    using Umbenennen = int (*)(int, const char*, int, const char*);
    static const auto echt = reinterpret_cast<Umbenennen>(::dlsym(RTLD_NEXT, "renameat"));
    const int ergebnis = echt(vonOrdner, von, nachOrdner, nach);
    struct stat st {};
    if (ergebnis == 0 && !g_beobachtet.empty() && fs::path(g_beobachtet).filename() == fs::path(nach).filename() &&
        ::fstatat(nachOrdner, nach, &st, 0) == 0)
        g_zeitBeimUmbenennen = st.st_mtim;
    return ergebnis;
}

// A held file that kept no other name is put back with its content and its time: the file has the
// old time already when it gets the name, so that nobody (and no end of the process in between) sees
// the old content with a new time.
TEST(SafeFile, AFilePutBackHasItsOldTimeWhenItGetsTheName) {
    TempDir dir;
    const std::string file = dir.file("ANLAGE.CON");
    krbsw_test::writeFile(file, std::string("alt\r\n"));
    Age(file, 3600);
    struct stat vorher {};
    ASSERT_EQ(::stat(file.c_str(), &vorher), 0);
    platform::HeldFile gehalten(file);
    ASSERT_TRUE(gehalten.Held());
    ASSERT_EQ(platform::WriteFileSafely(file, std::string("neu\r\n")), 0);
    g_beobachtet = file;
    g_zeitBeimUmbenennen = {};
    EXPECT_EQ(gehalten.PutBack(), 0);
    g_beobachtet.clear();
    EXPECT_EQ(Read(file), "alt\r\n");
    EXPECT_EQ(g_zeitBeimUmbenennen.tv_sec, vorher.st_mtim.tv_sec);
    EXPECT_EQ(g_zeitBeimUmbenennen.tv_nsec, vorher.st_mtim.tv_nsec);
}
