#include "registry.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "case_fold.h"
#include "file_gate.h"
#include "file_names.h"
#include "lock_file.h"
#include "safe_file.h"
#include "text_file.h"

namespace platform {

int StoreLockWaitMs = 5000;

struct Registry::Value {
    std::string name;
    RegistryValueType type = RegistryValueType::String;
    std::string text;
    int32_t integer = 0;
    std::vector<uint8_t> data;
};

namespace {

const char* const kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// A line of a key: a value, or a line that was not understood and is written back unchanged.
struct StoredValue {
    bool raw = false;
    std::string rawText;
    std::string name;
    RegistryValueType type = RegistryValueType::String;
    std::string text;
    int32_t integer = 0;
    std::vector<uint8_t> data;
};

struct StoredKey {
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string path;  // segments joined by "\", as first written
    std::vector<StoredValue> values;
};

struct Store {
    std::vector<std::string> preamble;  // lines before the first key
    std::vector<StoredKey> keys;
};

// Key paths: separators "\" (a "/" is part of a name, as in the registry), empty segments dropped.
std::string normalisedPath(const std::string& key) {
    std::string out;
    std::string segment;
    auto flush = [&] {
        if (segment.empty()) return;
        if (!out.empty()) out += '\\';
        out += segment;
        segment.clear();
    };
    for (char c : key) {
        if (c == '\\')
            flush();
        else
            segment += c;
    }
    flush();
    return out;
}

bool isBelowOrSame(const std::string& path, const std::string& ancestor) {
    if (ancestor.empty()) return true;
    if (path.size() < ancestor.size()) return false;
    if (!EqualsIgnoringCase1252(std::string_view(path).substr(0, ancestor.size()), ancestor)) return false;
    return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

constexpr char kHex[] = "0123456789ABCDEF";

// Bytes below 32, DEL, "%" and the given extra characters are written as %HH.
std::string escaped(const std::string& text, const char* extra) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        bool escape = u < 0x20 || u == 0x7F || c == '%';
        for (const char* e = extra; *e && !escape; ++e) escape = c == *e;
        if (escape) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexDigit(text[i + 1]);
        const int lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<StoredValue> parseValue(const std::string& line) {
    if (line.size() < 2 || line[1] != ':') return std::nullopt;
    const auto eq = line.find('=', 2);
    if (eq == std::string::npos) return std::nullopt;
    auto name = unescaped(line.substr(2, eq - 2));
    if (!name) return std::nullopt;
    const std::string rest = line.substr(eq + 1);
    StoredValue v;
    v.name = *name;
    switch (line[0]) {
        case 's': {
            auto text = unescaped(rest);
            if (!text) return std::nullopt;
            v.type = RegistryValueType::String;
            v.text = *text;
            return v;
        }
        case 'i': {
            if (rest.empty()) return std::nullopt;
            char* end = nullptr;
            errno = 0;
            const long long n = std::strtoll(rest.c_str(), &end, 10);
            if (errno != 0 || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
            v.type = RegistryValueType::Integer;
            v.integer = static_cast<int32_t>(n);
            return v;
        }
        case 'b': {
            if (rest.size() % 2 != 0) return std::nullopt;
            v.type = RegistryValueType::Binary;
            for (std::size_t i = 0; i < rest.size(); i += 2) {
                const int hi = hexDigit(rest[i]);
                const int lo = hexDigit(rest[i + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                v.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            return v;
        }
        default:
            return std::nullopt;
    }
}

std::string formatValue(const StoredValue& v) {
    if (v.raw) return v.rawText;
    const std::string name = escaped(v.name, "=");
    switch (v.type) {
        case RegistryValueType::String:
            return "s:" + name + "=" + escaped(v.text, "");
        case RegistryValueType::Integer:
            return "i:" + name + "=" + std::to_string(v.integer);
        case RegistryValueType::Binary: {
            std::string out = "b:" + name + "=";
            for (uint8_t b : v.data) {
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            return out;
        }
    }
    return {};
}

// Reads the store; a missing file is an empty store. Returns 0 or the errno of the failed read.
int loadStore(const std::string& file, Store& store) {
    std::string content;
    if (int err = ReadFileBytes(file, content)) return err == ENOENT ? 0 : err;
    StoredKey* current = nullptr;
    for (const std::string& line : SplitTextLines(content)) {
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string inner = line.substr(1, line.size() - 2);
            const auto slash = inner.find('\\');
            const std::string rootName = inner.substr(0, slash);
            auto path = unescaped(slash == std::string::npos ? std::string() : inner.substr(slash + 1));
            int rootIndex = -1;
            for (int r = 0; r < 2; ++r)
                if (EqualsIgnoringCase1252(rootName, kRootNames[r])) rootIndex = r;
            if (rootIndex >= 0 && path) {
                store.keys.push_back(StoredKey{static_cast<RegistryRoot>(rootIndex), normalisedPath(*path), {}});
                current = &store.keys.back();
                continue;
            }
        }
        std::optional<StoredValue> value;
        if (current && line.front() != '#') value = parseValue(line);
        if (!value) {
            value = StoredValue{};
            value->raw = true;
            value->rawText = line;
        }
        if (current)
            current->values.push_back(*value);
        else
            store.preamble.push_back(line);
    }
    return 0;
}

// A line as written: reading takes one CR before the LF as part of the line end, so a line (kept as
// it was read) that ends in CR gets one more.
std::string storeLine(const std::string& text) {
    return text + (!text.empty() && text.back() == '\r' ? "\r\n" : "\n");
}

int saveStore(const std::string& file, const Store& store) {
    std::string out;
    if (store.preamble.empty()) out += "# krbsw registry\n";
    for (const auto& line : store.preamble) out += storeLine(line);
    for (const auto& key : store.keys) {
        out += "\n[";
        out += kRootNames[static_cast<int>(key.root)];
        if (!key.path.empty()) out += "\\" + escaped(key.path, "]");
        out += "]\n";
        for (const auto& v : key.values) out += storeLine(formatValue(v));
    }
    return WriteFileSafely(file, out);
}

StoredKey* findKey(Store& store, RegistryRoot root, const std::string& path) {
    for (auto& key : store.keys)
        if (key.root == root && EqualsIgnoringCase1252(key.path, path)) return &key;
    return nullptr;
}

bool keyExists(const Store& store, RegistryRoot root, const std::string& path) {
    if (path.empty()) return true;
    for (const auto& key : store.keys)
        if (key.root == root && isBelowOrSame(key.path, path)) return true;
    return false;
}

// Serialises read-change-write cycles of processes sharing one store. A cycle holds the lock for a
// moment; one held longer (a process of another user that keeps it, a hung one) is waited for no
// longer than StoreLockWait, and not at all once the stop of file_gate.h says so: the write then
// fails (ETIMEDOUT, ECANCELED) and the store stays as it was. Once a wait ran out, the store counts
// as held for the rest of the run: later writes look once and do not wait again.
std::atomic<bool> g_storeStalled{false};

class StoreLock {
public:
    explicit StoreLock(const std::string& file) {
        if (file.empty()) return;
        LockFile::Wait wait;
        wait.bound = g_storeStalled ? std::chrono::milliseconds(1) : std::chrono::milliseconds(StoreLockWaitMs);
        // Made as a save makes a file: no link of another user followed, none put there meanwhile.
        lock_ = std::make_unique<LockFile>(file + ".lock", 0600);
        const int err = lock_->Acquire(wait);
        if (err == ETIMEDOUT) g_storeStalled = true;
        // A lock file that cannot be made (a folder that takes none) leaves the cycle unguarded, as a
        // store without locks; a lock another process holds past the bound, or a stop, fails it.
        if (err == ETIMEDOUT || err == ECANCELED) error_ = err;
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    int error() const { return error_; }

private:
    std::unique_ptr<LockFile> lock_;
    int error_ = 0;
};

// Runs change on the current store and writes the result; nothing is written when change fails.
template <typename Change>
int modifyStore(Change change) {
    const std::string file = RegistryStorePath();
    const auto slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // Create the folder of the store when it is missing, walked as every name is (no link of
        // another user followed); a failure shows in the write below.
        static_cast<void>(MakeFolders(file.substr(0, slash), 0700));
    }
    StoreLock lock(file);
    if (lock.error() != 0) return lock.error();
    Store store;
    if (int err = loadStore(file, store)) return err;
    if (int err = change(store)) return err;
    return saveStore(file, store);
}

Store currentStore() {
    Store store;
    loadStore(RegistryStorePath(), store);
    return store;
}

}  // namespace

std::string RegistryStorePath() {
    // A path that the program cannot name is no store: reading it gives nothing, writing fails.
    if (const auto file = EnvironmentName("KRBSW_REGISTRY")) return NameFromNative(*file).value_or("");
    SystemName config;
    if (const auto xdg = EnvironmentName("XDG_CONFIG_HOME")) {
        config = *xdg;
    } else {
        const auto home = EnvironmentName("HOME");
        config = (home ? *home : NativeName(".")) / NativeName(".config");
    }
    return NameFromNative(config / NativeName("krbsw/registry")).value_or("");
}

Registry::Registry(RegistryRoot root) : root_(root) {}

void Registry::setRoot(RegistryRoot root) {
    CloseKey();
    root_ = root;
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    const std::string path = normalisedPath(key);
    if (!KeyExists(path)) {
        if (!canCreate || CreateKey(path) != 0) return false;
    }
    open_ = true;
    readOnly_ = false;
    path_ = path;
    return true;
}

bool Registry::OpenKeyReadOnly(const std::string& key) {
    if (!OpenKey(key, false)) return false;
    readOnly_ = true;
    return true;
}

void Registry::CloseKey() {
    open_ = false;
    readOnly_ = false;
    path_.clear();
}

bool Registry::KeyExists(const std::string& key) const {
    const Store store = currentStore();
    return keyExists(store, root_, normalisedPath(key));
}

int Registry::CreateKey(const std::string& key) {
    const std::string path = normalisedPath(key);
    return modifyStore([&](Store& store) {
        if (!findKey(store, root_, path)) store.keys.push_back(StoredKey{root_, path, {}});
        return 0;
    });
}

int Registry::DeleteKey(const std::string& key) {
    const std::string path = normalisedPath(key);
    if (path.empty()) return EINVAL;
    return modifyStore([&](Store& store) {
        if (!keyExists(store, root_, path)) return ENOENT;
        std::erase_if(store.keys, [&](const StoredKey& k) { return k.root == root_ && isBelowOrSame(k.path, path); });
        return 0;
    });
}

std::optional<Registry::Value> Registry::findValue(const std::string& name) const {
    if (!open_) return std::nullopt;
    Store store = currentStore();
    const StoredKey* key = findKey(store, root_, path_);
    if (!key) return std::nullopt;
    for (const auto& v : key->values)
        if (!v.raw && EqualsIgnoringCase1252(v.name, name)) return Value{v.name, v.type, v.text, v.integer, v.data};
    return std::nullopt;
}

bool Registry::ValueExists(const std::string& name) const { return findValue(name).has_value(); }

std::optional<RegistryValueType> Registry::GetDataType(const std::string& name) const {
    auto v = findValue(name);
    if (!v) return std::nullopt;
    return v->type;
}

std::optional<std::string> Registry::ReadString(const std::string& name) const {
    auto v = findValue(name);
    if (!v || v->type != RegistryValueType::String) return std::nullopt;
    return v->text;
}

std::optional<int32_t> Registry::ReadInteger(const std::string& name) const {
    auto v = findValue(name);
    if (!v || v->type != RegistryValueType::Integer) return std::nullopt;
    return v->integer;
}

std::optional<bool> Registry::ReadBool(const std::string& name) const {
    auto n = ReadInteger(name);
    if (!n) return std::nullopt;
    return *n != 0;
}

std::optional<std::vector<uint8_t>> Registry::ReadBinary(const std::string& name) const {
    auto v = findValue(name);
    if (!v || v->type != RegistryValueType::Binary) return std::nullopt;
    return v->data;
}

int Registry::writeValue(const std::string& name, RegistryValueType type, const std::string& text, int32_t integer,
                         const std::vector<uint8_t>& data) {
    if (!open_) return EBADF;
    if (readOnly_) return EACCES;
    return modifyStore([&](Store& store) {
        StoredKey* key = findKey(store, root_, path_);
        if (!key) {
            // The key was deleted by someone else in the meantime: it comes back, as the open key.
            store.keys.push_back(StoredKey{root_, path_, {}});
            key = &store.keys.back();
        }
        StoredValue* target = nullptr;
        for (auto& v : key->values)
            if (!v.raw && EqualsIgnoringCase1252(v.name, name)) {
                target = &v;
                break;
            }
        if (!target) {
            key->values.push_back(StoredValue{});
            target = &key->values.back();
            target->name = name;
        }
        target->type = type;
        target->text = text;
        target->integer = integer;
        target->data = data;
        return 0;
    });
}

int Registry::WriteString(const std::string& name, const std::string& value) {
    return writeValue(name, RegistryValueType::String, value, 0, {});
}

int Registry::WriteInteger(const std::string& name, int32_t value) {
    return writeValue(name, RegistryValueType::Integer, {}, value, {});
}

int Registry::WriteBool(const std::string& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

int Registry::WriteBinary(const std::string& name, const std::vector<uint8_t>& value) {
    return writeValue(name, RegistryValueType::Binary, {}, 0, value);
}

int Registry::DeleteValue(const std::string& name) {
    if (!open_) return EBADF;
    if (readOnly_) return EACCES;
    return modifyStore([&](Store& store) {
        StoredKey* key = findKey(store, root_, path_);
        if (!key) return ENOENT;
        const auto before = key->values.size();
        std::erase_if(key->values, [&](const StoredValue& v) { return !v.raw && EqualsIgnoringCase1252(v.name, name); });
        return key->values.size() == before ? ENOENT : 0;
    });
}

std::vector<std::string> Registry::GetValueNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    Store store = currentStore();
    if (const StoredKey* key = findKey(store, root_, path_))
        for (const auto& v : key->values)
            if (!v.raw) names.push_back(v.name);
    return names;
}

std::vector<std::string> Registry::GetKeyNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    const Store store = currentStore();
    const std::size_t skip = path_.empty() ? 0 : path_.size() + 1;
    for (const auto& key : store.keys) {
        if (key.root != root_ || key.path.size() <= path_.size() || !isBelowOrSame(key.path, path_)) continue;
        const std::string rest = key.path.substr(skip);
        const std::string child = rest.substr(0, rest.find('\\'));
        bool known = false;
        for (const auto& n : names) known = known || EqualsIgnoringCase1252(n, child);
        if (!known) names.push_back(child);
    }
    return names;
}

}  // namespace platform
