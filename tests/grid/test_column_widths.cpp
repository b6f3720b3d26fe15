// Column widths kept between runs in an INI file or the registry store.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "column_widths.h"
#include "component_errors.h"
#include "inifile.h"
#include "program_folder.h"
#include "registry.h"

using namespace components;

namespace {

// Key is the INI file name or the registry path, depending on the location; Section is the INI
// section or the last subkey below that path.
TColumnSize Settings(TColumnSizeLocation where, const std::string& key, const std::string& section) {
    TColumnSize s(nullptr);
    s.Save = true;
    s.Location = where;
    s.Key = key;
    s.Section = section;
    return s;
}

// Binary mode keeps CR LF as stored, so line ends can be compared exactly. A file that cannot be
// opened reads as an empty string.
std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ColumnWidths, IniFileInTheProgramFolder) {
    const TColumnSize s = Settings(TColumnSizeLocation::clIniFile, "widths.ini", "Grid");
    const std::string path = platform::ProgramFolder() + "/widths.ini";
    EXPECT_EQ(ColumnWidthsIniPath("widths.ini"), path);
    // An empty result means no error was met; a save skipped for lack of a section returns the
    // same.
    EXPECT_EQ(SaveColumnWidths(s, {64, 80, 120}), "");
    EXPECT_EQ(Content(path), "[Grid]\r\nCol0=64\r\nCol1=80\r\nCol2=120\r\n");
    // A smaller grid reads only its columns; a missing value or one below 0 leaves the column.
    platform::IniFile(path).WriteString("Grid", "Col1", "-5");
    const auto loaded = LoadColumnWidths(s, 2);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], 64);
    EXPECT_FALSE(loaded[1].has_value());
    // Only Col0 to Col2 were ever written, so index 4 has no value to load.
    EXPECT_FALSE(LoadColumnWidths(s, 5)[4].has_value());
    // Values of columns beyond the count stay.
    EXPECT_EQ(SaveColumnWidths(s, {30}), "");
    // The default 0 would show up here if the one-column save had dropped Col2.
    EXPECT_EQ(platform::IniFile(path).ReadInteger("Grid", "Col2", 0), 120);
    // An empty section or key: nothing written, nothing read.
    EXPECT_EQ(SaveColumnWidths(Settings(TColumnSizeLocation::clIniFile, "other.ini", ""), {1}), "");
    EXPECT_FALSE(std::ifstream(platform::ProgramFolder() + "/other.ini").good());
    EXPECT_FALSE(LoadColumnWidths(Settings(TColumnSizeLocation::clIniFile, "widths.ini", ""), 1)[0].has_value());
}

TEST(ColumnWidths, RegistryStore) {
    const TColumnSize s = Settings(TColumnSizeLocation::clRegistry, "Software\\Test\\Grid", "Widths");
    EXPECT_EQ(SaveColumnWidths(s, {64, 80, 120}), "");
    platform::Registry reg;
    // Key and Section join with a backslash into one registry path, and each width is a value
    // below it.
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Test\\Grid\\Widths"));
    EXPECT_EQ(reg.ReadInteger("Col2"), 120);
    const auto loaded = LoadColumnWidths(s, 4);
    EXPECT_EQ(loaded[1], 80);
    EXPECT_FALSE(loaded[3].has_value());
    EXPECT_FALSE(LoadColumnWidths(Settings(TColumnSizeLocation::clRegistry, "Software\\None", "X"), 1)[0].has_value());
}

TEST(ColumnWidths, AWriteProtectedIniFileIsReported) {
    const std::string path = platform::ProgramFolder() + "/locked.ini";
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the mode changes.
    std::ofstream(path) << "[Grid]\r\nCol0=10\r\n";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::vector<std::string> reports;
    // The lambda holds a reference to the local vector, so the reporter must be reset before the
    // test returns.
    SetComponentErrorReporter([&](const std::string& where, const std::string& message) { reports.push_back(where + ": " + message); });
    SaveColumnWidthsReporting(Settings(TColumnSizeLocation::clIniFile, "locked.ini", "Grid"), {64, 80});
    SetComponentErrorReporter(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("locked.ini"), std::string::npos);
    EXPECT_EQ(Content(path), "[Grid]\r\nCol0=10\r\n");
    // Write permission comes back so that the next run can create the file anew.
    chmod(path.c_str(), 0644);
}
