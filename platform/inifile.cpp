#include "inifile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "case_fold.h"
#include "safe_file.h"
#include "text_file.h"

namespace platform {

namespace {

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The name of a section header line, or nothing.
std::optional<std::string> sectionName(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const auto close = t.find(']');
    return trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

struct KeyLine {
    std::string key;
    std::string value;
};

std::optional<KeyLine> keyLine(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    KeyLine k{trimmed(t.substr(0, eq)), trimmed(t.substr(eq + 1))};
    const std::string& v = k.value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        k.value = v.substr(1, v.size() - 2);
    return k;
}

// Line range [header, end) of the first section of that name; header is npos when there is none.
struct Range {
    std::size_t header = std::string::npos;
    std::size_t end = 0;
};

Range findSection(const std::vector<std::string>& lines, const std::string& section) {
    Range r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i]);
        if (!name) continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (EqualsIgnoringCase1252(*name, section)) r.header = i;
    }
    r.end = lines.size();
    return r;
}

std::size_t findKey(const std::vector<std::string>& lines, const Range& r, const std::string& key) {
    if (r.header == std::string::npos) return std::string::npos;
    for (std::size_t i = r.header + 1; i < r.end; ++i) {
        auto k = keyLine(lines[i]);
        if (k && EqualsIgnoringCase1252(k->key, key)) return i;
    }
    return std::string::npos;
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool validName(const std::string& s) {
    const std::string t = trimmed(s);
    return !t.empty() && t == s && !hasLineBreak(s);
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::vector<std::string> IniFile::lines() const {
    std::string content;
    if (ReadFileBytes(fileName_, content) != 0) return {};
    return SplitTextLines(content);
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const auto all = lines();
    const auto i = findKey(all, findSection(all, section), key);
    if (i == std::string::npos) return def;
    return keyLine(all[i])->value;
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
    int32_t value = 0;
    return ParseInteger(ReadString(section, key, ""), value) ? value : def;
}

bool IniFile::ParseInteger(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    std::string digits = text;
    bool negative = false;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.erase(0, 1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
        base = 16;
    } else if (digits.size() > 1 && digits[0] == '$') {
        digits.erase(0, 1);
        base = 16;
    }
    if (digits.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || !std::isxdigit(static_cast<unsigned char>(digits[0]))) return false;
    if (base == 16 && !negative && n <= 0xFFFFFFFFull) {
        value = static_cast<int32_t>(static_cast<uint32_t>(n));
        return true;
    }
    const long long v = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
    if (n > 0x80000000ull || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

bool validKey(const std::string& key) {
    return validName(key) && key.find('=') == std::string::npos && key.front() != '[' && key.front() != ';';
}

bool validSection(const std::string& section) { return validName(section) && section.find(']') == std::string::npos; }

// Puts "key=value" into the lines: in place of the key's line, at the end of its section or in a
// new section at the end. False when the line was there already.
bool placeLine(std::vector<std::string>& all, const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = key + "=" + value;
    const Range r = findSection(all, section);
    if (r.header == std::string::npos) {
        if (!all.empty() && !trimmed(all.back()).empty()) all.emplace_back();
        all.push_back("[" + section + "]");
        all.push_back(line);
    } else if (const auto i = findKey(all, r, key); i != std::string::npos) {
        if (all[i] == line) return false;
        all[i] = line;
    } else {
        std::size_t at = r.end;
        while (at > r.header + 1 && trimmed(all[at - 1]).empty()) --at;
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
    return true;
}

}  // namespace

int IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!validSection(section) || !validKey(key) || hasLineBreak(value)) return EINVAL;
    if (IsReadOnly()) return EACCES;
    std::string content;
    if (int err = ReadFileBytes(fileName_, content); err != 0 && err != ENOENT) return err;
    auto all = SplitTextLines(content);
    if (!placeLine(all, section, key, value)) return 0;
    return WriteFileSafely(fileName_, JoinCrLfLines(all));
}

int IniFile::WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) {
    if (!validSection(section)) return EINVAL;
    for (const auto& [key, value] : values)
        if (!validKey(key) || hasLineBreak(value)) return EINVAL;
    if (values.empty()) return 0;
    if (IsReadOnly()) return EACCES;
    std::string content;
    if (int err = ReadFileBytes(fileName_, content); err != 0 && err != ENOENT) return err;
    auto all = SplitTextLines(content);
    bool changed = false;
    for (const auto& [key, value] : values) changed = placeLine(all, section, key, value) || changed;
    if (!changed) return 0;
    return WriteFileSafely(fileName_, JoinCrLfLines(all));
}

int IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

int IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

int IniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (IsReadOnly()) return EACCES;
    std::string content;
    if (int err = ReadFileBytes(fileName_, content)) return err == ENOENT ? 0 : err;
    auto all = SplitTextLines(content);
    const auto i = findKey(all, findSection(all, section), key);
    if (i == std::string::npos) return 0;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
    return WriteFileSafely(fileName_, JoinCrLfLines(all));
}

int IniFile::EraseSection(const std::string& section) {
    if (IsReadOnly()) return EACCES;
    std::string content;
    if (int err = ReadFileBytes(fileName_, content)) return err == ENOENT ? 0 : err;
    auto all = SplitTextLines(content);
    const Range r = findSection(all, section);
    if (r.header == std::string::npos) return 0;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(r.header), all.begin() + static_cast<std::ptrdiff_t>(r.end));
    return WriteFileSafely(fileName_, JoinCrLfLines(all));
}

bool IniFile::SectionExists(const std::string& section) const {
    return findSection(lines(), section).header != std::string::npos;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    const auto all = lines();
    return findKey(all, findSection(all, section), key) != std::string::npos;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (const auto& line : ReadSectionValues(section)) keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& line : lines())
        if (auto name = sectionName(line)) names.push_back(*name);
    return names;
}

std::vector<std::string> IniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    const auto all = lines();
    const Range r = findSection(all, section);
    if (r.header == std::string::npos) return out;
    for (std::size_t i = r.header + 1; i < r.end; ++i)
        if (auto k = keyLine(all[i])) out.push_back(k->key + "=" + k->value);
    return out;
}

bool IniFile::IsReadOnly() const { return IsWriteProtected(fileName_); }

}  // namespace platform
