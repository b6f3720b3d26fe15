// Test main shared by every test executable: each process gets its own program folder (a copy of
// data/, named by KRBSW_HOME) and its own registry file (KRBSW_REGISTRY), so tests never touch the
// user's settings and can run in parallel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "sanitizer_settings.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace krbsw_test {
namespace {
std::unique_ptr<TempDir> g_home;
fs::path g_programFolder;
}  // namespace

const fs::path& programFolder() { return g_programFolder; }

}  // namespace krbsw_test

int main(int argc, char** argv) {
    using namespace krbsw_test;
    g_home = std::make_unique<TempDir>();
    g_programFolder = g_home->path() / "program";
    fs::create_directories(g_programFolder);
    const fs::path data = fs::path(KRBSW_SOURCE_DIR) / "data";
    std::error_code ec;
    if (fs::exists(data)) fs::copy(data, g_programFolder, fs::copy_options::recursive, ec);
    setenv("KRBSW_HOME", g_programFolder.string().c_str(), 1);
    setenv("KRBSW_REGISTRY", (g_home->path() / "registry").string().c_str(), 1);
    // The runs' controller locks lie in a folder of their own, never shared with a real run.
    fs::create_directories(g_home->path() / "locks");
    setenv("KRBSW_LOCKS", (g_home->path() / "locks").string().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home->path() / "config").string().c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program speaks German on a German machine and English elsewhere; the tests expect the
    // German program unless they choose English themselves, whatever the machine's locale. Only the
    // language of messages is set; LC_ALL would override it and passes its value on to LANG.
    if (const char* alle = std::getenv("LC_ALL"); alle && *alle) setenv("LANG", alle, 1);
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    g_home.reset();
    return rc;
}
