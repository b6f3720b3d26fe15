#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <sys/time.h>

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

TEST(SafeFile, TemporaryNamesOfASave) {
    EXPECT_TRUE(platform::IsTemporaryOf(".PLAN.KRB.a1B2c3", "PLAN.KRB"));
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.a1B2c", "PLAN.KRB"));     // too short
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.a1B2c34", "PLAN.KRB"));   // too long
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRB.a1-2c3", "PLAN.KRB"));    // not mkstemp's letters
    EXPECT_FALSE(platform::IsTemporaryOf(".plan.KRB.a1B2c3", "PLAN.KRB"));    // another file
    EXPECT_FALSE(platform::IsTemporaryOf("PLAN.KRB.a1B2c3", "PLAN.KRB"));     // not hidden
    EXPECT_FALSE(platform::IsTemporaryOf(".PLAN.KRBxa1B2c3", "PLAN.KRB"));
    EXPECT_FALSE(platform::IsTemporaryOf("PLAN.KRB", "PLAN.KRB"));
}

// A save removes the stale temporary files that interrupted saves of the same file left behind, and
// nothing else: not a fresh one (a save under way in another process), not those of other files,
// not a folder of that name.
TEST(SafeFile, SaveRemovesStaleTemporariesOfItsOwnFileOnly) {
    TempDir dir;
    const std::string file = dir.file("PLAN.KRB");
    krbsw_test::writeFile(file, std::string("alt"));
    const std::string stale1 = dir.file(".PLAN.KRB.aB3xYz"), stale2 = dir.file(".PLAN.KRB.000000");
    const std::string fresh = dir.file(".PLAN.KRB.Fresh1"), other = dir.file(".ANDERS.KRB.aB3xYz");
    const std::string near = dir.file(".PLAN.KRB.aB3xY"), folder = dir.file(".PLAN.KRB.Ordner");
    for (const auto& p : {stale1, stale2, fresh, other, near}) krbsw_test::writeFile(p, std::string("halb"));
    fs::create_directory(folder);
    for (const auto& p : {stale1, stale2, other, near, folder}) Age(p, 61);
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
}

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
