#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "file_gate.h"
#include "registry.h"
#include "safe_file.h"
#include "test_support.h"

using platform::Registry;
using platform::RegistryRoot;
using platform::RegistryValueType;

namespace {

// Every test starts from an empty store of its own.
class RegistryTest : public ::testing::Test {
protected:
    krbsw_test::TempDir dir;
    krbsw_test::ScopedEnv store{"KRBSW_REGISTRY", dir.file("registry")};
};

TEST_F(RegistryTest, StorePathFollowsEnvironment) {
    EXPECT_EQ(platform::RegistryStorePath(), dir.file("registry"));
    krbsw_test::ScopedEnv none("KRBSW_REGISTRY", "");
    {
        krbsw_test::ScopedEnv xdg("XDG_CONFIG_HOME", "/x/conf");
        EXPECT_EQ(platform::RegistryStorePath(), "/x/conf/krbsw/registry");
    }
    krbsw_test::ScopedEnv xdg("XDG_CONFIG_HOME", "");
    krbsw_test::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(platform::RegistryStorePath(), "/home/u/.config/krbsw/registry");
}

// The store kept behind a symbolic link (a dotfile managed elsewhere) stays a link; a store the user
// made read-only is not replaced.
TEST_F(RegistryTest, StoreBehindALinkAndAWriteProtectedStore) {
    std::filesystem::create_directory(dir.path() / "dotfiles");
    krbsw_test::writeFile(dir.file("dotfiles/registry"), std::string("# krbsw registry\n"));
    std::filesystem::create_symlink("dotfiles/registry", dir.file("registry"));
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
        EXPECT_EQ(reg.WriteInteger("Wert", 5), 0);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("registry")));
    const auto b = krbsw_test::readFile(dir.file("dotfiles/registry"));
    EXPECT_NE(std::string(b.begin(), b.end()).find("i:Wert=5"), std::string::npos);

    ASSERT_EQ(::chmod(dir.file("dotfiles/registry").c_str(), 0444), 0);
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    EXPECT_EQ(reg.WriteInteger("Wert", 6), EACCES);
    EXPECT_EQ(reg.ReadInteger("Wert").value_or(-1), 5);
    EXPECT_EQ(krbsw_test::readFile(dir.file("dotfiles/registry")), b);
}

TEST_F(RegistryTest, TypedValuesSurviveAndNamesIgnoreCase) {
    Registry reg;
    ASSERT_FALSE(reg.OpenKey("\\Software\\TARVO\\krbsw\\2.50", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\TARVO\\krbsw\\2.50", true));
    EXPECT_EQ(reg.WriteString("filename", "C:\\Daten\\Anlage \xC4" "nderung=1 %41\r\n"), 0);
    EXPECT_EQ(reg.WriteInteger("krbbusadr", -7), 0);
    EXPECT_EQ(reg.WriteBool("hint", true), 0);
    EXPECT_EQ(reg.WriteBinary("Blob", {0x00, 0xFF, 0x10}), 0);
    reg.CloseKey();

    Registry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("software\\tarvo\\KRBSW\\2.50\\"));
    EXPECT_EQ(again.ReadString("FILENAME"), "C:\\Daten\\Anlage \xC4" "nderung=1 %41\r\n");
    EXPECT_EQ(again.ReadInteger("KrbBusAdr"), -7);
    EXPECT_EQ(again.ReadBool("HINT"), true);
    EXPECT_EQ(again.ReadBinary("blob"), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
    // Wrong type or missing: nothing.
    EXPECT_FALSE(again.ReadInteger("filename"));
    EXPECT_FALSE(again.ReadString("krbbusadr"));
    EXPECT_FALSE(again.ReadString("missing"));
    EXPECT_EQ(again.GetDataType("blob"), RegistryValueType::Binary);
    EXPECT_EQ(again.GetValueNames(), (std::vector<std::string>{"filename", "krbbusadr", "hint", "Blob"}));
    // Read-only keys refuse writes.
    EXPECT_EQ(again.WriteInteger("x", 1), EACCES);
}

TEST_F(RegistryTest, RewritingKeepsTheFirstSpellingAndReplacesType) {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("A\\B", true));
    ASSERT_EQ(reg.WriteInteger("Width", 10), 0);
    ASSERT_EQ(reg.WriteInteger("width", 20), 0);
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Width"});
    EXPECT_EQ(reg.ReadInteger("WIDTH"), 20);
    ASSERT_EQ(reg.WriteString("WIDTH", "x"), 0);
    EXPECT_FALSE(reg.ReadInteger("width"));
    EXPECT_EQ(reg.DeleteValue("width"), 0);
    EXPECT_FALSE(reg.ValueExists("Width"));
    EXPECT_EQ(reg.DeleteValue("width"), ENOENT);
}

TEST_F(RegistryTest, RootsAreSeparateAndKeysHaveParents) {
    Registry user(RegistryRoot::CurrentUser);
    ASSERT_TRUE(user.OpenKey("Software\\TARVO\\TARVONET", true));
    ASSERT_EQ(user.WriteString("LANGUAGE", "ENGLISH"), 0);
    Registry machine(RegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.KeyExists("Software\\TARVO\\TARVONET"));
    ASSERT_TRUE(machine.OpenKey("Software\\TARVO\\TARVONET", true));
    EXPECT_FALSE(machine.ReadString("LANGUAGE"));

    EXPECT_TRUE(user.KeyExists("software"));
    EXPECT_TRUE(user.KeyExists("Software\\Tarvo"));
    EXPECT_FALSE(user.KeyExists("Software\\TARV"));
    ASSERT_TRUE(user.OpenKey("Software\\TARVO\\krbsw\\F1", true));
    ASSERT_TRUE(user.OpenKey("SOFTWARE\\tarvo", false));
    EXPECT_EQ(user.GetKeyNames(), (std::vector<std::string>{"TARVONET", "krbsw"}));

    EXPECT_EQ(user.DeleteKey("software\\tarvo"), 0);
    EXPECT_FALSE(user.KeyExists("Software\\TARVO\\krbsw\\F1"));
    EXPECT_TRUE(machine.KeyExists("Software\\TARVO\\TARVONET"));
}

TEST_F(RegistryTest, UnknownLinesAreKeptAndDamagedValuesIgnored) {
    krbsw_test::writeFile(dir.file("registry"),
                          std::string("# written by hand\n[HKEY_CURRENT_USER\\K]\ni:Good=5\ni:Bad=12x\nnonsense line\n"
                                      "s:Esc=%4\n[HKEY_ELSEWHERE\\Q]\ns:x=y\n"));
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_EQ(reg.ReadInteger("Good"), 5);
    EXPECT_FALSE(reg.ValueExists("Bad"));
    EXPECT_FALSE(reg.ValueExists("Esc"));
    ASSERT_EQ(reg.WriteInteger("New", 1), 0);
    const auto bytes = krbsw_test::readFile(dir.file("registry"));
    const std::string text(bytes.begin(), bytes.end());
    for (const char* kept : {"# written by hand", "i:Bad=12x", "nonsense line", "s:Esc=%4", "[HKEY_ELSEWHERE\\Q]", "s:x=y"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_NE(text.find("i:New=1"), std::string::npos);
}

// A damaged line that ends in carriage returns reads the same however often the store is written
// (one CR before a line feed belongs to the line end): it never loses them one by one until it
// reads as a value.
TEST_F(RegistryTest, DamagedLinesEndingInCarriageReturnsStayAsTheyWere) {
    krbsw_test::writeFile(dir.file("registry"),
                          std::string("# by hand\r\r\n[HKEY_CURRENT_USER\\K]\nb:Daten=00\r\r\ni:Zahl=5\r\r\r"));
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_FALSE(reg.ValueExists("Daten"));
    EXPECT_FALSE(reg.ValueExists("Zahl"));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(reg.WriteInteger("Neu", i), 0);
    EXPECT_FALSE(reg.ValueExists("Daten"));
    EXPECT_FALSE(reg.ValueExists("Zahl"));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Neu"}));
    const auto bytes = krbsw_test::readFile(dir.file("registry"));
    const std::string text(bytes.begin(), bytes.end());
    for (const char* kept : {"# by hand\r\r\n", "\nb:Daten=00\r\r\n", "\ni:Zahl=5\r\r\r\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
}

TEST_F(RegistryTest, FailedWriteKeepsTheStore) {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    ASSERT_EQ(reg.WriteInteger("v", 1), 0);
    {
        krbsw_test::FileSizeLimit limit(16);
        EXPECT_NE(reg.WriteInteger("v", 2), 0);
    }
    EXPECT_EQ(reg.ReadInteger("v"), 1);
}

TEST_F(RegistryTest, MissingFolderIsCreated) {
    krbsw_test::ScopedEnv nested("KRBSW_REGISTRY", dir.file("a/b/registry"));
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    EXPECT_EQ(reg.WriteString("v", "w"), 0);
    EXPECT_EQ(reg.ReadString("v"), "w");
}

// A store reached through another user's link (a folder of that user's on the way, pointing into a
// folder of root's) makes no folder behind the link: the write is refused as that user's link, and
// nothing is made where the link points.
TEST_F(RegistryTest, NoFolderIsMadeThroughAnotherUsersLink) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    std::filesystem::create_directories(dir.path() / "benutzer");
    std::filesystem::create_directories(dir.path() / "nur-root");
    std::filesystem::create_symlink(dir.path() / "nur-root", dir.path() / "benutzer/krb");
    ASSERT_EQ(::lchown(dir.file("benutzer/krb").c_str(), krbsw_test::kNobody, krbsw_test::kNobody), 0);
    ASSERT_EQ(::lchown(dir.file("benutzer").c_str(), krbsw_test::kNobody, krbsw_test::kNobody), 0);
    krbsw_test::ScopedEnv nested("KRBSW_REGISTRY", dir.file("benutzer/krb/regdir/sub/registry"));
    Registry reg;
    EXPECT_FALSE(reg.OpenKey("K", true));
    EXPECT_EQ(reg.CreateKey("K"), platform::kForeignLink);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "nur-root"));
}

// A store whose lock another process holds (a run of another user's that hangs, say) keeps a write
// waiting no longer than the bound: the write fails with ETIMEDOUT and changes nothing, and a later
// write of the same run does not wait again. A stop ends such a wait at once.
TEST_F(RegistryTest, AWriteWaitsForAHeldLockNoLongerThanItsBoundAndNotPastAStop) {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    ASSERT_EQ(reg.WriteInteger("v", 1), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(dir.file("registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        for (;;) ::pause();
    }
    ASSERT_GT(holder, 0);
    // Held once the child's lock keeps a try of ours out.
    for (;;) {
        const int fd = ::open(dir.file("registry.lock").c_str(), O_RDWR | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        if (held) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int before = platform::StoreLockWaitMs;
    platform::StoreLockWaitMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reg.WriteInteger("v", 2), ETIMEDOUT);
    const auto first = std::chrono::steady_clock::now() - start;
    EXPECT_GE(first, std::chrono::milliseconds(300));
    // A second wait would now last a minute: the write fails long before.
    platform::StoreLockWaitMs = 60000;
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(reg.WriteInteger("v", 3), ETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(30));
    platform::StoreLockWaitMs = before;
    EXPECT_EQ(reg.ReadInteger("v"), 1);

    static bool stopped = false;
    platform::SetFileStop([] { return stopped; });
    stopped = true;
    EXPECT_EQ(reg.WriteInteger("v", 4), ECANCELED);
    stopped = false;
    platform::SetFileStop(nullptr);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(reg.WriteInteger("v", 5), 0);
    EXPECT_EQ(reg.ReadInteger("v"), 5);
}

}  // namespace
