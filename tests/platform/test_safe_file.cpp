#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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
