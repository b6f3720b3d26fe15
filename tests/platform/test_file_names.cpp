// File names: Windows-1252 in the program, UTF-8 at the file system, through every file function
// of the platform layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "file_lookup.h"
#include "file_names.h"
#include "inifile.h"
#include "process.h"
#include "safe_file.h"
#include "test_support.h"
#include "text_file.h"

namespace {

using krbsw_test::TempDir;
namespace fs = std::filesystem;

const std::string kSued1252 = "S\xFC" "d.KRB";       // "Süd.KRB" as the program holds it
const std::string kSuedUtf8 = "S\xC3\xBC" "d.KRB";   // and as the file system holds it

TEST(NativeNames, ConversionBothWays) {
    struct Case {
        std::string program;
        std::string native;
    } cases[] = {
        {"Anlage.KRB", "Anlage.KRB"},
        {kSued1252, kSuedUtf8},
        {"\x80" "uro", "\xE2\x82\xAC" "uro"},             // euro sign
        {"K\x81" "nal", "K\xC2\x81" "nal"},               // an undefined byte keeps its own character
        {"/home/j\xFC" "rgen/Nord-S\xFC" "d.CSV", "/home/j\xC3\xBC" "rgen/Nord-S\xC3\xBC" "d.CSV"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::NativeName(c.program).str(), c.native);
        EXPECT_EQ(platform::NameFromNative(platform::SystemName::Given(c.native.c_str())), c.program);
    }
}

// A name in the program's form cannot go to the system by mistake: the system's form is a type that
// only the conversion and the functions reading names from the system make, and the calls into the
// system take only it.
static_assert(!std::is_constructible_v<platform::SystemName, std::string>);
static_assert(!std::is_convertible_v<std::string, platform::SystemName>);
static_assert(!std::is_convertible_v<const char*, platform::SystemName>);
static_assert(!std::is_convertible_v<platform::SystemName, std::string>);
static_assert(!std::is_invocable_v<decltype(&platform::FileStatus), std::string, struct stat&>);
static_assert(std::is_invocable_v<decltype(&platform::FileStatus), platform::SystemName, struct stat&>);
static_assert(!std::is_invocable_v<decltype(&platform::IsRegularFile), std::string>);
static_assert(!std::is_invocable_v<decltype(&platform::NameFromNative), std::string>);
static_assert(!std::is_assignable_v<decltype(platform::SpawnRequest::program)&, std::string>);
static_assert(!std::is_assignable_v<decltype(platform::SpawnRequest::workingFolder)&, std::string>);
template <class T>
concept GivenTakes = requires(T t) { platform::SystemName::Given(t); };
static_assert(!GivenTakes<std::string>);

TEST(NativeNames, AFolderAndANameJoinInTheSystemsForm) {
    const platform::SystemName folder = platform::NativeName("/home/j\xFC" "rgen");
    const platform::SystemName joined = folder / platform::NativeName("S\xFC" "d.KRB");
    EXPECT_EQ(joined.str(), "/home/j\xC3\xBC" "rgen/S\xC3\xBC" "d.KRB");
    EXPECT_EQ(joined.Folder(), folder);
    EXPECT_EQ(joined.LastPart().str(), "S\xC3\xBC" "d.KRB");
    EXPECT_EQ(platform::NativeName("/").Folder().str(), "/");
    EXPECT_EQ(platform::NativeName("/krbsw").Folder().str(), "/");
    EXPECT_TRUE(platform::NativeName("krbsw").Folder().empty());
    EXPECT_EQ((platform::NativeName("/") / platform::NativeName("tmp")).str(), "/tmp");
    EXPECT_EQ((platform::SystemName() / platform::NativeName("a")).str(), "a");
}

TEST(NativeNames, NamesWindows1252CannotHoldAreRefusedNotReplaced) {
    for (const std::string& native : {
             std::string("\xCE\xA9mega.KRB"),       // Greek capital omega
             std::string("\xF0\x9F\x98\x80.CSV"),   // an emoji outside the basic plane
             std::string("S\xFC" "d.KRB"),         // a Latin-1 byte: no UTF-8 at all
             std::string("\xC3"),                  // a cut sequence
         }) {
        EXPECT_FALSE(platform::NameFromNative(platform::SystemName::Given(native.c_str())).has_value()) << native;
    }
    EXPECT_EQ(platform::ShownNativeName(platform::SystemName::Given("\xCE\xA9mega.KRB")), "?mega.KRB");
}

TEST(NativeNames, TheFileFunctionsUseTheUtf8Name) {
    TempDir dir;
    const std::string folder = platform::NameFromNative(platform::SystemName::FromPath(dir.path())).value();
    ASSERT_EQ(platform::WriteFileSafely(folder + "/" + kSued1252, std::string("inhalt")), 0);
    EXPECT_TRUE(fs::exists(dir.path() / kSuedUtf8));
    EXPECT_FALSE(fs::exists(dir.path() / kSued1252));

    // An existing UTF-8 file is the one replaced and read.
    ASSERT_EQ(platform::WriteFileSafely(folder + "/" + kSued1252, std::string("neu")), 0);
    std::string content;
    ASSERT_EQ(platform::ReadFileBytes(folder + "/" + kSued1252, content), 0);
    EXPECT_EQ(content, "neu");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);

    platform::IniFile ini(folder + "/K\xF6" "ln.CON");
    ASSERT_EQ(ini.WriteString("S", "K", "V"), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "K\xC3\xB6" "ln.CON"));
    EXPECT_EQ(ini.ReadString("S", "K", ""), "V");
}

TEST(NativeNames, LookupFindsUtf8EntriesAndSkipsNamesItCannotHold) {
    TempDir dir;
    krbsw_test::writeFile((dir.path() / "NORD-S\xC3\x9C" "D.CSV").string(), std::string("x"));
    krbsw_test::writeFile((dir.path() / "\xCE\xA9.CON").string(), std::string("x"));
    const std::string folder = platform::NameFromNative(platform::SystemName::FromPath(dir.path())).value();
    EXPECT_EQ(platform::FindEntryIgnoringCase(folder, "NORD-S\xDC" "D.CSV"), "NORD-S\xDC" "D.CSV");
    EXPECT_EQ(platform::FindEntryIgnoringCase(folder, "nord-s\xDC" "d.csv"), "NORD-S\xDC" "D.CSV");
    EXPECT_FALSE(platform::FindEntryIgnoringCase(folder, "?.CON").has_value());
}

}  // namespace
