#include <gtest/gtest.h>

#include <sys/stat.h>

#include "inifile.h"
#include "test_support.h"

using platform::IniFile;

namespace {

std::string content(const std::string& path) {
    const auto bytes = krbsw_test::readFile(path);
    return {bytes.begin(), bytes.end()};
}

TEST(IniFile, ReadsWithProfileSemantics) {
    krbsw_test::TempDir dir;
    const auto path = dir.file("t.INI");
    krbsw_test::writeFile(path, std::string("top=ignored\n"
                                            "[Krbsw]\r\n"
                                            "  Language =  ENG  \r\n"
                                            "; comment=1\n"
                                            "language=second\n"
                                            "Quoted=\"  a b \"\n"
                                            "Num=0x1F\n"
                                            "Neg=-12\n"
                                            "Bad=12a\n"
                                            "Flag=3\n"
                                            "[KRBSW]\n"
                                            "Other=x\n"
                                            "[ Verbindung ]\n"
                                            "LastConnectionname=C:\\a=b.CON\n"));
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("KRBSW", "LANGUAGE", "DEU"), "ENG");
    EXPECT_EQ(ini.ReadString("krbsw", "Quoted", ""), "  a b ");
    EXPECT_EQ(ini.ReadString("krbsw", "Other", "none"), "none");  // only the first section counts
    EXPECT_EQ(ini.ReadString("krbsw", "comment", "-"), "-");
    EXPECT_EQ(ini.ReadString("", "top", "-"), "-");
    EXPECT_EQ(ini.ReadString("VERBINDUNG", "lastconnectionname", ""), "C:\\a=b.CON");
    EXPECT_EQ(ini.ReadInteger("krbsw", "Num", 0), 31);
    EXPECT_EQ(ini.ReadInteger("krbsw", "Neg", 0), -12);
    EXPECT_EQ(ini.ReadInteger("krbsw", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("krbsw", "Missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("krbsw", "Flag", false));
    EXPECT_TRUE(ini.SectionExists("verbindung"));
    EXPECT_TRUE(ini.ValueExists("KRBSW", "num"));
    EXPECT_EQ(ini.ReadSection("Krbsw"),
              (std::vector<std::string>{"Language", "language", "Quoted", "Num", "Neg", "Bad", "Flag"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Krbsw", "KRBSW", "Verbindung"}));
    EXPECT_EQ(IniFile(dir.file("missing.INI")).ReadString("a", "b", "d"), "d");
}

TEST(IniFile, WriteKeepsOtherLinesInPlace) {
    krbsw_test::TempDir dir;
    const auto path = dir.file("t.INI");
    krbsw_test::writeFile(path, std::string("; head\n[A]\nx=1\n; note\ny=2\n\n[B]\nz=3\n"));
    IniFile ini(path);
    ASSERT_EQ(ini.WriteString("a", "X", "10"), 0);
    ASSERT_EQ(ini.WriteString("a", "new", "n"), 0);
    ASSERT_EQ(ini.WriteInteger("C", "k", -5), 0);
    ASSERT_EQ(ini.WriteBool("B", "flag", true), 0);
    EXPECT_EQ(content(path), "; head\r\n[A]\r\nX=10\r\n; note\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\nflag=1\r\n\r\n[C]\r\nk=-5\r\n");
    ASSERT_EQ(ini.DeleteKey("A", "y"), 0);
    ASSERT_EQ(ini.EraseSection("b"), 0);
    EXPECT_EQ(content(path), "; head\r\n[A]\r\nX=10\r\n; note\r\nnew=n\r\n\r\n[C]\r\nk=-5\r\n");
}

TEST(IniFile, SeveralValuesInOneReplacement) {
    krbsw_test::TempDir dir;
    const auto path = dir.file("w.INI");
    krbsw_test::writeFile(path, std::string("[Grid]\nCol1=50\n\n[Other]\nx=1\n"));
    IniFile ini(path);
    ASSERT_EQ(ini.WriteStrings("grid", {{"Col0", "20"}, {"Col1", "64"}, {"Col2", "80"}}), 0);
    EXPECT_EQ(content(path), "[Grid]\r\nCol1=64\r\nCol0=20\r\nCol2=80\r\n\r\n[Other]\r\nx=1\r\n");
    // One bad value: nothing is written.
    EXPECT_EQ(ini.WriteStrings("Grid", {{"Col0", "1"}, {"Col=1", "2"}}), EINVAL);
    EXPECT_EQ(ini.ReadInteger("Grid", "Col0", 0), 20);
    EXPECT_EQ(ini.WriteStrings("New", {{"a", "1"}, {"b", "2"}}), 0);
    EXPECT_EQ(ini.ReadSection("New"), (std::vector<std::string>{"a", "b"}));
}

TEST(IniFile, MissingFileIsCreatedOnWrite) {
    krbsw_test::TempDir dir;
    IniFile ini(dir.file("new.INI"));
    ASSERT_EQ(ini.WriteString("krbsw", "LANGUAGE", "DEU"), 0);
    EXPECT_EQ(content(dir.file("new.INI")), "[krbsw]\r\nLANGUAGE=DEU\r\n");
    EXPECT_EQ(ini.EraseSection("TEST"), 0);
}

TEST(IniFile, RejectsWhatALineCannotHold) {
    krbsw_test::TempDir dir;
    IniFile ini(dir.file("t.INI"));
    EXPECT_EQ(ini.WriteString("S", "k", "two\r\nlines"), EINVAL);
    EXPECT_EQ(ini.WriteString("S", "a=b", "v"), EINVAL);
    EXPECT_EQ(ini.WriteString("S]", "k", "v"), EINVAL);
    EXPECT_EQ(ini.WriteString("S", "", "v"), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.INI")));
}

TEST(IniFile, WriteProtectedFileIsNotChanged) {
    krbsw_test::TempDir dir;
    const auto path = dir.file("t.INI");
    krbsw_test::writeFile(path, std::string("[krbsw]\r\nLANGUAGE=ENG\r\n"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    IniFile ini(path);
    EXPECT_TRUE(ini.IsReadOnly());
    EXPECT_EQ(ini.WriteString("krbsw", "LANGUAGE", "DEU"), EACCES);
    EXPECT_EQ(ini.ReadString("krbsw", "LANGUAGE", ""), "ENG");
    EXPECT_FALSE(IniFile(dir.file("none.INI")).IsReadOnly());
}

// An INI file (a connection file, the program's INI) reached through a symbolic link: the file it
// points to is written and the link stays; a write-protected target refuses the write.
TEST(IniFile, WriteThroughALinkKeepsTheLink) {
    krbsw_test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "Anlagen");
    const auto ziel = dir.file("Anlagen/HALLE.CON");
    krbsw_test::writeFile(ziel, std::string("[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\n"));
    const auto verweis = dir.file("HALLE.CON");
    std::filesystem::create_symlink("Anlagen/HALLE.CON", verweis);
    IniFile ini(verweis);
    EXPECT_EQ(ini.WriteString("KRKOM-CONFIGURATION", "ETHER_PortNr", "8000"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(verweis));
    const auto b = krbsw_test::readFile(ziel);
    EXPECT_EQ(std::string(b.begin(), b.end()), "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nETHER_PortNr=8000\r\n");
    ASSERT_EQ(::chmod(ziel.c_str(), 0444), 0);
    EXPECT_TRUE(ini.IsReadOnly());
    EXPECT_EQ(ini.WriteString("KRKOM-CONFIGURATION", "ETHER_PortNr", "8001"), EACCES);
    EXPECT_EQ(ini.ReadString("KRKOM-CONFIGURATION", "ETHER_PortNr", ""), "8000");
}

}  // namespace
