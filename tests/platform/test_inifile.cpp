#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "inifile.h"
#include "test_support.h"

using platform::IniFile;

namespace {

std::string content(const std::string& path) {
    const auto bytes = krbsw_test::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// The bytes this process has read from files so far (the kernel's count).
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// A large INI file (a tool filled it with sections of its own) costs one read while it is unchanged:
// the settings asked for after the first read none of its bytes again; once it changes, it is read
// anew.
TEST(IniFile, AnUnchangedFileIsReadOncePerRun) {
    if (BytesRead() < 0) GTEST_SKIP() << "the system counts no bytes read";
    krbsw_test::TempDir dir;
    const auto path = dir.file("krbsw.INI");
    std::string text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += "[ABSCHNITT" + std::to_string(i) + "]\r\nSchluessel=Wert " + std::to_string(i) + "\r\n";
    krbsw_test::writeFile(path, text + "[COMPORTS]\r\nCOM1=/dev/ttyUSB0\r\n");
    krbsw_test::waitUntilChangeIsPast(path);
    EXPECT_EQ(IniFile(path).ReadString("COMPORTS", "COM1", ""), "/dev/ttyUSB0");
    const long long before = BytesRead();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(IniFile(path).ReadString("COMPORTS", "COM1", ""), "/dev/ttyUSB0");
        EXPECT_EQ(IniFile(path).ReadString("ABSCHNITT7", "Schluessel", ""), "Wert 7");
    }
    EXPECT_LT(BytesRead() - before, static_cast<long long>(text.size())) << "the unchanged file was read again";
    IniFile(path).WriteString("COMPORTS", "COM1", "/dev/ttyS0");
    EXPECT_EQ(IniFile(path).ReadString("COMPORTS", "COM1", ""), "/dev/ttyS0");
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
    // The file's LF line ends stay, and so do its blank line and comments.
    EXPECT_EQ(content(path), "; head\n[A]\nX=10\n; note\ny=2\nnew=n\n\n[B]\nz=3\nflag=1\n[C]\nk=-5\n");
    ASSERT_EQ(ini.DeleteKey("A", "y"), 0);
    ASSERT_EQ(ini.EraseSection("b"), 0);
    EXPECT_EQ(content(path), "; head\n[A]\nX=10\n; note\nnew=n\n\n[C]\nk=-5\n");
}

TEST(IniFile, SeveralValuesInOneReplacement) {
    krbsw_test::TempDir dir;
    const auto path = dir.file("w.INI");
    krbsw_test::writeFile(path, std::string("[Grid]\nCol1=50\n\n[Other]\nx=1\n"));
    IniFile ini(path);
    ASSERT_EQ(ini.WriteStrings("grid", {{"Col0", "20"}, {"Col1", "64"}, {"Col2", "80"}}), 0);
    EXPECT_EQ(content(path), "[Grid]\nCol1=64\nCol0=20\nCol2=80\n\n[Other]\nx=1\n");
    // One bad value: nothing is written.
    EXPECT_EQ(ini.WriteStrings("Grid", {{"Col0", "1"}, {"Col=1", "2"}}), EINVAL);
    EXPECT_EQ(ini.ReadInteger("Grid", "Col0", 0), 20);
    EXPECT_EQ(ini.WriteStrings("New", {{"a", "1"}, {"b", "2"}}), 0);
    EXPECT_EQ(ini.ReadSection("New"), (std::vector<std::string>{"a", "b"}));
}

// Files as users and other tools keep them: every write and erase changes only its own lines, so that
// writing a section and erasing it again (the connection file's write test) gives back the file as
// it was, byte for byte; a value the file holds already is not written at all.
TEST(IniFile, WritesChangeNoByteBesideTheirOwnLines) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {"LF, no last line end", "; Anlage Halle 3\n[KRKOM-CONFIGURATION]\nDevicetype=KRNPN\n\n; TCP\nConnectiontype=ETHER"},
        {"CR LF", "[KRKOM-CONFIGURATION]\r\nConnectiontype=RS232\r\nRS232_ComNo = 2 \r\n"},
        {"blank lines at the end", "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\n\r\n\r\n"},
        {"mixed line ends", "[A]\nx=1\r\ny=2\n"},
        {"LF, last line cut after a CR", "[KRKOM-CONFIGURATION]\nConnectiontype=ETHER\r"},
        {"LF, last line ending in two CRs", "\n\n[KRKOM-CONFIGURATION]\nConnectiontype=ETHER\r\r"},
        {"byte-order mark", bom + "[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=10.0.0.1"},
        {"only a comment", "; nothing yet"},
        {"empty", ""},
    };
    for (const auto& [name, text] : faelle) {
        SCOPED_TRACE(name);
        krbsw_test::TempDir dir;
        const auto path = dir.file("t.CON");
        krbsw_test::writeFile(path, text);
        IniFile ini(path);
        ASSERT_EQ(ini.WriteInteger("TEST", "Wert", 5555), 0);
        EXPECT_EQ(ini.ReadInteger("TEST", "Wert", 0), 5555);
        ASSERT_EQ(ini.EraseSection("TEST"), 0);
        EXPECT_EQ(content(path), text);
        // A key added to the section and deleted again.
        if (text.find("[KRKOM-CONFIGURATION]") == std::string::npos) continue;
        ASSERT_EQ(ini.WriteString("KRKOM-CONFIGURATION", "ETHER_PortNr", "8000"), 0);
        ASSERT_EQ(ini.DeleteKey("KRKOM-CONFIGURATION", "ETHER_PortNr"), 0);
        EXPECT_EQ(content(path), text);
    }

    // New lines end as the file's own lines do; a last line without an end keeps having none.
    krbsw_test::TempDir dir;
    const auto path = dir.file("t.CON");
    krbsw_test::writeFile(path, std::string("[S]\nk=v"));
    IniFile ini(path);
    ASSERT_EQ(ini.WriteString("S", "x", "1"), 0);
    EXPECT_EQ(content(path), "[S]\nk=v\nx=1");
    ASSERT_EQ(ini.WriteString("T", "y", "2"), 0);
    EXPECT_EQ(content(path), "[S]\nk=v\nx=1\n[T]\ny=2");

    // A value the key holds already, however the line is spaced or quoted: the file is not replaced.
    krbsw_test::writeFile(path, std::string("[S]\n  Key =  \"a b\"  \n"));
    struct stat vorher {};
    ASSERT_EQ(::stat(path.c_str(), &vorher), 0);
    ASSERT_EQ(ini.WriteString("s", "KEY", "a b"), 0);
    struct stat nachher {};
    ASSERT_EQ(::stat(path.c_str(), &nachher), 0);
    EXPECT_EQ(nachher.st_ino, vorher.st_ino);
    EXPECT_EQ(content(path), "[S]\n  Key =  \"a b\"  \n");
}

// A file saved with a UTF-8 byte-order mark, as many editors on Linux save: its first section is
// found, its text is read in the program's code page, and a write keeps mark and encoding.
TEST(IniFile, ByteOrderMarkIsSkippedAndKept) {
    krbsw_test::TempDir dir;
    const auto path = dir.file("BOM.CON");
    krbsw_test::writeFile(path, std::string("\xEF\xBB\xBF[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\n"
                                            "RAS_Connectionname=S\xC3\xBC" "d\r\n"));
    IniFile ini(path);
    EXPECT_TRUE(ini.SectionExists("KRKOM-CONFIGURATION"));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"KRKOM-CONFIGURATION"});
    EXPECT_EQ(ini.ReadString("KRKOM-CONFIGURATION", "Connectiontype", ""), "ETHER");
    EXPECT_EQ(ini.ReadString("KRKOM-CONFIGURATION", "RAS_Connectionname", ""), "S\xFC" "d");
    ASSERT_EQ(ini.WriteString("KRKOM-CONFIGURATION", "TAPI_Modem", "M\xFC" "nchen"), 0);
    EXPECT_EQ(content(path), "\xEF\xBB\xBF[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\nRAS_Connectionname=S\xC3\xBC" "d\r\n"
                             "TAPI_Modem=M\xC3\xBC" "nchen\r\n");
    EXPECT_EQ(ini.ReadString("KRKOM-CONFIGURATION", "TAPI_Modem", ""), "M\xFC" "nchen");
    // A mark alone is an empty file.
    krbsw_test::writeFile(path, std::string("\xEF\xBB\xBF"));
    EXPECT_TRUE(ini.ReadSections().empty());
    // Two marks, as a tool that adds one to a file that had one leaves them: both are read past, as
    // every reader of the program does, and both are kept.
    krbsw_test::writeFile(path, std::string("\xEF\xBB\xBF\xEF\xBB\xBF[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\n"));
    EXPECT_EQ(ini.ReadString("KRKOM-CONFIGURATION", "Connectiontype", ""), "ETHER");
    ASSERT_EQ(ini.WriteString("KRKOM-CONFIGURATION", "Devicetype", "KRNPN"), 0);
    EXPECT_EQ(content(path), "\xEF\xBB\xBF\xEF\xBB\xBF[KRKOM-CONFIGURATION]\r\nConnectiontype=ETHER\r\nDevicetype=KRNPN\r\n");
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
