/*
 * Stores a grid's column widths as values Col0, Col1 and so on and reads them back, from an INI
 * section or a registry key as the settings' Location says. Saving and loading build value names
 * and paths with the same helpers, so what one writes the other finds. A failed save comes back as
 * a text, a failed load as empty entries.
 */
#include "column_widths.h"

#include <cstring>
#include <exception>

#include "component_errors.h"
#include "inifile.h"
#include "program_folder.h"
#include "registry.h"

namespace components {

namespace {

std::string ValueName(int col) { return "Col" + std::to_string(col); }

std::string RegistryPath(const TColumnSize& s) { return s.Key + "\\" + s.Section; }

}  // namespace

std::string ColumnWidthsIniPath(const std::string& key) {
    // A separator of either kind makes the key a path of its own: "a/b.ini" is used as it stands,
    // "b.ini" goes below the program folder.
    if (key.find('/') != std::string::npos || key.find('\\') != std::string::npos) return key;
    return platform::ProgramFolder() + "/" + key;
}

std::string SaveColumnWidths(const TColumnSize& s, const std::vector<int>& widths) {
    if (s.Key.empty() || s.Section.empty()) return {};
    try {
        if (s.Location == TColumnSizeLocation::clIniFile) {
            std::vector<std::pair<std::string, std::string>> values;
            for (std::size_t i = 0; i < widths.size(); ++i)
                values.emplace_back(ValueName(static_cast<int>(i)), std::to_string(widths[i]));
            platform::IniFile ini(ColumnWidthsIniPath(s.Key));
            if (const int err = ini.WriteStrings(s.Section, values))
                return "Cannot write " + ini.FileName() + ": " + std::strerror(err);
            return {};
        }
        platform::Registry reg(platform::RegistryRoot::CurrentUser);
        if (!reg.OpenKey(RegistryPath(s), true)) return "Cannot open registry key " + RegistryPath(s);
        // Values are written one by one, so a failure at column 3 leaves columns 0 to 2 already
        // written.
        for (std::size_t i = 0; i < widths.size(); ++i)
            if (const int err = reg.WriteInteger(ValueName(static_cast<int>(i)), widths[i]))
                return "Cannot write registry key " + RegistryPath(s) + ": " + std::strerror(err);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::vector<std::optional<int>> LoadColumnWidths(const TColumnSize& s, int count) {
    std::vector<std::optional<int>> out(static_cast<std::size_t>(std::max(count, 0)));
    if (s.Key.empty() || s.Section.empty()) return out;
    try {
        if (s.Location == TColumnSizeLocation::clIniFile) {
            const platform::IniFile ini(ColumnWidthsIniPath(s.Key));
            for (int i = 0; i < count; ++i) {
                // The default -1 makes a missing value fail the same test as a stored negative
                // one; both leave the entry empty.
                const int32_t v = ini.ReadInteger(s.Section, ValueName(i), -1);
                if (v >= 0) out[static_cast<std::size_t>(i)] = v;
            }
            return out;
        }
        platform::Registry reg(platform::RegistryRoot::CurrentUser);
        if (!reg.OpenKeyReadOnly(RegistryPath(s))) return out;
        for (int i = 0; i < count; ++i)
            if (const auto v = reg.ReadInteger(ValueName(i)); v && *v >= 0) out[static_cast<std::size_t>(i)] = *v;
    } catch (const std::exception&) {
    }
    // Entries filled before an exception are kept and returned.
    return out;
}

void SaveColumnWidthsReporting(const TColumnSize& settings, const std::vector<int>& widths) {
    try {
        const std::string error = SaveColumnWidths(settings, widths);
        // The reporter may raise as well; the catch-all keeps that from leaving a destructor that
        // calls this.
        if (!error.empty()) ReportComponentError("ColumnSize", error);
    } catch (...) {
    }
}

}  // namespace components
