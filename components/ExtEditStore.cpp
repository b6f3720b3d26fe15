// The stores of the edit's saved state: the program's INI file (or another INI file) and the
// registry store.

#include <cstring>

#include "ExtEditLookup.h"
#include "inifile.h"
#include "program_folder.h"
#include "registry.h"

namespace components {

namespace {

// Collects the first failed write so that commit can report it.
class StoreBase : public HistoryStore {
public:
    // Touches no storage itself; it only reports what note kept. The error is not cleared, so
    // after one failed write each later call returns false too.
    bool commit(std::string& error) override {
        if (error_ == 0) return true;
        error = std::strerror(error_);
        return false;
    }

protected:
    // Takes 0 as success and anything else as an errno value, which commit turns into text. Later
    // failures do not replace the first.
    void note(int rc) {
        if (rc != 0 && error_ == 0) error_ = rc;
    }

private:
    int error_ = 0;
};

class IniHistoryStore : public StoreBase {
public:
    explicit IniHistoryStore(const std::string& path) : ini_(path) {}

    std::optional<std::string> read(const std::string& section, const std::string& name) override {
        // Separates a missing value from an empty one. RestoreEditState and the clean-up loop of
        // SaveEditState rely on that difference.
        if (!ini_.ValueExists(section, name)) return std::nullopt;
        return ini_.ReadString(section, name, "");
    }
    void write(const std::string& section, const std::string& name, const std::string& value) override {
        note(ini_.WriteString(section, name, value));
    }
    void remove(const std::string& section, const std::string& name) override {
        // Deleting a name that is not there counts as done; the check keeps it from being noted as
        // a failed write.
        if (ini_.ValueExists(section, name)) note(ini_.DeleteKey(section, name));
    }

private:
    platform::IniFile ini_;
};

class RegistryHistoryStore : public StoreBase {
public:
    explicit RegistryHistoryStore(std::string key) : key_(std::move(key)) {}

    std::optional<std::string> read(const std::string& section, const std::string& name) override {
        platform::Registry reg(platform::RegistryRoot::CurrentUser);
        // A key that cannot be opened reads as a missing value and leaves no error for commit.
        if (!reg.OpenKeyReadOnly(path(section))) return std::nullopt;
        return reg.ReadString(name);
    }
    void write(const std::string& section, const std::string& name, const std::string& value) override {
        platform::Registry reg(platform::RegistryRoot::CurrentUser);
        if (!reg.OpenKey(path(section), true)) {
            // OpenKey only tells that it failed, not why, so a fixed errno value stands for the
            // cause and lets commit report it.
            note(EACCES);
            return;
        }
        note(reg.WriteString(name, value));
    }
    void remove(const std::string& section, const std::string& name) override {
        platform::Registry reg(platform::RegistryRoot::CurrentUser);
        // An absent key or value is passed over silently, as in the INI store.
        if (reg.OpenKey(path(section), false) && reg.ValueExists(name)) note(reg.DeleteValue(name));
    }

private:
    std::string path(const std::string& section) const {
        // An empty section means the key itself, without a trailing backslash; otherwise the
        // section becomes a subkey.
        return section.empty() ? key_ : key_ + "\\" + section;
    }
    std::string key_;
};

}  // namespace

std::unique_ptr<HistoryStore> OpenHistoryStore(TPersistence& persistence) {
    // The registry case must return before the default below, or an empty registry key would be
    // replaced by an INI file path.
    if (persistence.Location == TPersistenceLocation::plRegistry)
        return std::make_unique<RegistryHistoryStore>(persistence.Key);
    if (persistence.Key.empty()) persistence.Key = platform::ProgramPathWithExtension(".INI");
    return std::make_unique<IniHistoryStore>(persistence.Key);
}

}  // namespace components
