// The registry store file through platform::Registry.
//
// Input: an operation byte, then the store file. Every key the file names is opened and its values
// and subkeys read; then one value is written. Invariants: every value of every key reads as before
// except the written one, which reads back as written; keys and value names keep their order.
//
// Speed: below 2,000 inputs a second. The store is read and parsed afresh for every call, as the
// program does so that processes sharing it see each other's changes, and the invariant reads
// every value of every key before and after the write: an input of k keys and n values costs about
// 3k + 2n reads of the whole store, each in the memory file system.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "registry.h"

namespace {

struct Snapshot {
    std::map<std::string, std::vector<std::string>> keys;    // key path -> subkey names
    std::map<std::string, std::vector<std::string>> values;  // key path -> "name=type:content"
    bool operator==(const Snapshot&) const = default;
};

std::string Describe(platform::Registry& r, const std::string& name) {
    const auto type = r.GetDataType(name);
    if (!type) return name + "=?";
    switch (*type) {
        case platform::RegistryValueType::String: return name + "=s:" + r.ReadString(name).value_or("-");
        case platform::RegistryValueType::Integer: return name + "=i:" + std::to_string(r.ReadInteger(name).value_or(-1));
        default: {
            const auto b = r.ReadBinary(name).value_or(std::vector<uint8_t>{});
            return name + "=b:" + std::string(b.begin(), b.end());
        }
    }
}

std::string Fold(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void Walk(platform::RegistryRoot root, const std::string& path, Snapshot& s, int depth) {
    if (depth > 8 || s.keys.size() > 64) return;
    platform::Registry r(root);
    if (!r.OpenKeyReadOnly(path)) return;
    const std::string id = Fold((root == platform::RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + path);
    if (s.keys.count(id)) return;
    std::vector<std::string>& v = s.values[id];
    for (const std::string& n : r.GetValueNames()) v.push_back(Describe(r, n));
    const std::vector<std::string> subkeys = r.GetKeyNames();
    s.keys[id] = subkeys;
    for (const std::string& k : subkeys) Walk(root, path.empty() ? k : path + "\\" + k, s, depth + 1);
}

Snapshot Take() {
    Snapshot s;
    Walk(platform::RegistryRoot::CurrentUser, "", s, 0);
    Walk(platform::RegistryRoot::LocalMachine, "", s, 0);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Init();
    fuzz::Reader in(data, size);
    const uint8_t op = in.byte();
    const std::string_view file = in.rest();
    const std::string store = platform::RegistryStorePath();
    FUZZ_CHECK(store == fuzz::File("registry"));
    fuzz::WriteFile("registry", file);

    const Snapshot before = Take();
    const std::string key = "Software\\Fuzz";
    platform::Registry r(op & 1 ? platform::RegistryRoot::LocalMachine : platform::RegistryRoot::CurrentUser);
    if (!r.OpenKey(key, true)) {
        FUZZ_CHECK(Take() == before);
        return 0;
    }
    int err = 0;
    switch ((op >> 1) % 3) {
        case 0: err = r.WriteString("Wert", "Text \xE4" "=\\"); break;
        case 1: err = r.WriteInteger("Wert", -123456); break;
        default: err = r.WriteBinary("Wert", {0, 1, '\n', '\r', 255}); break;
    }
    if (err != 0) return 0;
    platform::Registry again(r.root());
    FUZZ_CHECK(again.OpenKeyReadOnly(key));
    switch ((op >> 1) % 3) {
        case 0: FUZZ_CHECK(again.ReadString("Wert") == std::string("Text \xE4" "=\\")); break;
        case 1: FUZZ_CHECK(again.ReadInteger("Wert") == -123456); break;
        default: FUZZ_CHECK(again.ReadBinary("Wert") == (std::vector<uint8_t>{0, 1, '\n', '\r', 255})); break;
    }
    // Everything else is as it was: every value of every key that existed, in its order.
    const std::string id = Fold(r.root() == platform::RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + "SOFTWARE\\FUZZ";
    auto withoutWritten = [&](Snapshot s) {
        auto it = s.values.find(id);
        if (it != s.values.end())
            std::erase_if(it->second, [](const std::string& e) { return Fold(e.substr(0, 5)) == "WERT="; });
        return s;
    };
    Snapshot after = withoutWritten(Take());
    for (const auto& [k, v] : withoutWritten(before).values) FUZZ_CHECK(after.values.count(k) && after.values[k] == v);
    return 0;
}
