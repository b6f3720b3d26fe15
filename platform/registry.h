#pragma once
// The program's registry: a small typed store of keys and values kept in one file, standing in for
// the two roots the program reads (current user and local machine). Key paths are separated by "\",
// leading and doubled separators are ignored; key paths and value names are compared without regard
// to case and keep the case of their first writing. Values are strings (Windows-1252 bytes),
// 32-bit integers or binary data.
//
// The store lives in the file named by the environment variable KRBSW_REGISTRY, else in
// $XDG_CONFIG_HOME/krbsw/registry (default ~/.config/krbsw/registry). Every write reads the current
// file, changes it and replaces it safely; reads always see the file as it is. Lines of the file that
// cannot be understood are kept as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

// How long a write waits for the store's lock (the file "<store>.lock") that another process holds
// (milliseconds; tests shorten it). A stop (file_gate.h) ends the wait at once.
extern int StoreLockWaitMs;

enum class RegistryValueType { String, Integer, Binary };

// The path of the store file, following the rule above, in the program's form of names (file_names.h);
// empty when the program cannot name it (the store then reads empty and takes no writes).
std::string RegistryStorePath();

// One open key of one root, in the manner of a registry object: open a key, read and write its
// values, close it. Writes return 0 on success, else an errno value (nothing is changed then).
class Registry {
public:
    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser);

    RegistryRoot root() const { return root_; }
    void setRoot(RegistryRoot root);

    // Opens key; when it does not exist, creates it (with its parents) if canCreate is set, else fails.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens an existing key for reading only: writes then fail with EACCES.
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool hasCurrentKey() const { return open_; }
    const std::string& currentPath() const { return path_; }

    // Independent of the open key.
    bool KeyExists(const std::string& key) const;
    int CreateKey(const std::string& key);
    // Removes the key with its subkeys and values.
    int DeleteKey(const std::string& key);

    // Values of the open key; std::nullopt when no key is open, the value is missing or has another type.
    bool ValueExists(const std::string& name) const;
    std::optional<RegistryValueType> GetDataType(const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& name) const;
    std::optional<int32_t> ReadInteger(const std::string& name) const;
    std::optional<bool> ReadBool(const std::string& name) const;  // an integer value, not 0 = true
    std::optional<std::vector<uint8_t>> ReadBinary(const std::string& name) const;

    int WriteString(const std::string& name, const std::string& value);
    int WriteInteger(const std::string& name, int32_t value);
    int WriteBool(const std::string& name, bool value);  // the integer 1 or 0
    int WriteBinary(const std::string& name, const std::vector<uint8_t>& value);
    int DeleteValue(const std::string& name);

    // Names of the open key's values and direct subkeys, in the order of their creation.
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;

private:
    struct Value;
    int writeValue(const std::string& name, RegistryValueType type, const std::string& text, int32_t integer,
                   const std::vector<uint8_t>& data);
    std::optional<Value> findValue(const std::string& name) const;

    RegistryRoot root_;
    bool open_ = false;
    bool readOnly_ = false;
    std::string path_;  // normalised key path of the open key
};

}  // namespace platform
