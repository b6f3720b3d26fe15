#include "inifile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "case_fold.h"
#include "codepages.h"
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

std::string_view trimmedView(std::string_view v) {
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ') v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ') v.remove_suffix(1);
    return v;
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

// The lines of a file as it is: each keeps its own line end (CR LF, LF, or none for a last line
// without one), so that the file written back holds the same bytes but for the lines a write
// changes. A file that begins with a UTF-8 byte-order mark is UTF-8: its lines are read in the
// program's Windows-1252 and the lines written into it are UTF-8. The marks (every one, as a tool
// that adds one to a file that had one leaves two) are no part of the first line and stay as they are.
class Lines {
public:
    explicit Lines(const std::string& content) {
        std::size_t start = ByteOrderMarkLength(content);
        marks_ = content.substr(0, start);
        utf8_ = start > 0;
        while (start < content.size()) {
            Line l;
            const std::size_t lf = content.find('\n', start);
            std::size_t stop = lf == std::string::npos ? content.size() : lf;
            if (lf != std::string::npos) {
                l.end = stop > start && content[stop - 1] == '\r' ? "\r\n" : "\n";
                stop -= l.end.size() - 1;
            } else if (stop > start && content[stop - 1] == '\r') {
                // A last line that ends in a CR without its LF (a CR LF file cut by one byte): the CR
                // is its open end.
                l.end = "\r";
                --stop;
            }
            l.bytes = content.substr(start, stop - start);
            l.text = utf8_ ? Utf8ToWindows1252(l.bytes) : l.bytes;
            lines_.push_back(std::move(l));
            start = lf == std::string::npos ? content.size() : lf + 1;
        }
    }

    std::size_t size() const { return lines_.size(); }
    // A line in the program's form.
    const std::string& operator[](std::size_t i) const { return lines_[i].text; }

    void replace(std::size_t i, const std::string& text) {
        lines_[i].text = text;
        lines_[i].bytes = encoded(text);
    }
    // New lines end as the file's lines do (CR LF in a file that has none). A file whose last line
    // has no full end keeps it so: lines added after it take its place as the last line. The line
    // that was last gets a full end, and a CR it ended with stays: its LF is added, so that none of
    // its bytes change (in a file of LF lines, that CR may be the line's own last byte).
    void insert(std::size_t at, const std::vector<std::string>& texts) {
        if (texts.empty()) return;
        const std::string end = lineEnd();
        std::vector<Line> added;
        for (const std::string& t : texts) added.push_back({encoded(t), t, end});
        if (at == lines_.size() && at > 0 && openEnd(lines_.back())) {
            added.back().end = lines_.back().end;
            lines_.back().end = lines_.back().end == "\r" ? "\r\n" : end;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    }
    // Removes the lines [from, to); the file's last line keeps having no end when it had none, so
    // that inserting lines and erasing them again gives back the same bytes.
    void erase(std::size_t from, std::size_t to) {
        const bool offen = to == lines_.size() && to > from && openEnd(lines_.back());
        const std::string end = offen ? lines_.back().end : std::string();
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.begin() + static_cast<std::ptrdiff_t>(to));
        if (offen && from > 0) lines_[from - 1].end = end;
    }

    std::string content() const {
        std::string out = marks_;
        for (const Line& l : lines_) out += l.bytes + l.end;
        return out;
    }

private:
    struct Line {
        std::string bytes;  // as in the file
        std::string text;   // in the program's form
        std::string end;
    };

    std::string encoded(const std::string& text) const { return utf8_ ? Windows1252ToUtf8(text) : text; }
    // The end of a last line that ends no line: none, or a CR without its LF.
    static bool openEnd(const Line& l) { return l.end.empty() || l.end == "\r"; }
    std::string lineEnd() const {
        for (const Line& l : lines_)
            if (!openEnd(l)) return l.end;
        return "\r\n";
    }

    bool utf8_ = false;
    std::string marks_;
    std::vector<Line> lines_;
};

// Line range [header, end) of the first section of that name; header is npos when there is none.
struct Range {
    std::size_t header = std::string::npos;
    std::size_t end = 0;
};

Range findSection(const Lines& lines, const std::string& section) {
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

std::size_t findKey(const Lines& lines, const Range& r, const std::string& key) {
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

namespace {

// A file's lines with an index of its sections and their keys, made once per content read: asking
// for a value of an unchanged file (ReadFileShared keeps its content) reads and parses nothing.
struct Parsed {
    explicit Parsed(const std::string& content) : lines(content) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view t = trimmedView(lines[i]);
            if (t.empty() || t.front() != '[') continue;
            const std::size_t close = t.find(']');
            const std::string_view name =
                trimmedView(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            if (!sections.empty()) sections.back().end = i;
            sections.push_back(Section{i, lines.size()});
            firstSection.try_emplace(FoldedCase1252(name), sections.size() - 1);
        }
    }

    struct Section {
        std::size_t header = 0;
        std::size_t end = 0;
    };

    const Section* section(const std::string& name) const {
        const auto it = firstSection.find(FoldedCase1252(name));
        return it == firstSection.end() ? nullptr : &sections[it->second];
    }
    // The line of the key's first entry in the section, looked at in place (keyLine's rules).
    std::size_t key(const std::string& section, const std::string& key) const {
        const Section* s = this->section(section);
        if (!s) return std::string::npos;
        for (std::size_t i = s->header + 1; i < s->end; ++i) {
            const std::string_view t = trimmedView(lines[i]);
            if (t.empty() || t.front() == ';') continue;
            const std::size_t eq = t.find('=');
            if (eq != std::string_view::npos && EqualsIgnoringCase1252(trimmedView(t.substr(0, eq)), key)) return i;
        }
        return std::string::npos;
    }

    Lines lines;
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> firstSection;  // folded name -> its first section
};

// The parsed forms of the contents read last, by content.
struct ParsedEntry {
    std::weak_ptr<const std::string> content;
    std::shared_ptr<const Parsed> parsed;
};
std::mutex g_parsedLock;
std::vector<ParsedEntry> g_parsed;
constexpr std::size_t kParsedKept = 8;

// The parsed file; empty when it cannot be read.
std::shared_ptr<const Parsed> parsedFile(const std::string& fileName) {
    int err = 0;
    const std::shared_ptr<const std::string> content = ReadFileShared(fileName, err);
    if (!content) return std::make_shared<const Parsed>(std::string());
    std::lock_guard<std::mutex> guard(g_parsedLock);
    for (const ParsedEntry& e : g_parsed)
        if (e.content.lock() == content) return e.parsed;
    auto parsed = std::make_shared<const Parsed>(*content);
    std::erase_if(g_parsed, [](const ParsedEntry& e) { return e.content.expired(); });
    if (g_parsed.size() >= kParsedKept) g_parsed.erase(g_parsed.begin());
    g_parsed.push_back(ParsedEntry{content, parsed});
    return parsed;
}

}  // namespace

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const std::shared_ptr<const Parsed> file = parsedFile(fileName_);
    const auto i = file->key(section, key);
    if (i == std::string::npos) return def;
    return keyLine(file->lines[i])->value;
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
// new section at the end. False when the key holds that value already (the line stays as it is).
bool placeLine(Lines& all, const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = key + "=" + value;
    const Range r = findSection(all, section);
    if (r.header == std::string::npos) {
        all.insert(all.size(), {"[" + section + "]", line});
    } else if (const auto i = findKey(all, r, key); i != std::string::npos) {
        if (keyLine(all[i])->value == keyLine(line)->value) return false;
        all.replace(i, line);
    } else {
        std::size_t at = r.end;
        while (at > r.header + 1 && trimmed(all[at - 1]).empty()) --at;
        all.insert(at, {line});
    }
    return true;
}

// Reads the file, lets change alter its lines and, when it did (change returns true), replaces the
// file safely. A missing file counts as empty when create is set; otherwise there is nothing to
// change in it.
template <class Change>
int changeFile(const std::string& fileName, bool create, Change change) {
    if (IsWriteProtected(fileName)) return EACCES;
    std::string content;
    if (int err = ReadFileBytes(fileName, content); err != 0) {
        if (err != ENOENT) return err;
        if (!create) return 0;
    }
    Lines all(content);
    if (!change(all)) return 0;
    return WriteFileSafely(fileName, all.content());
}

}  // namespace

int IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!validSection(section) || !validKey(key) || hasLineBreak(value)) return EINVAL;
    return changeFile(fileName_, true, [&](Lines& all) { return placeLine(all, section, key, value); });
}

int IniFile::WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) {
    if (!validSection(section)) return EINVAL;
    for (const auto& [key, value] : values)
        if (!validKey(key) || hasLineBreak(value)) return EINVAL;
    if (values.empty()) return 0;
    return changeFile(fileName_, true, [&](Lines& all) {
        bool changed = false;
        for (const auto& [key, value] : values) changed = placeLine(all, section, key, value) || changed;
        return changed;
    });
}

int IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

int IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

int IniFile::DeleteKey(const std::string& section, const std::string& key) {
    return changeFile(fileName_, false, [&](Lines& all) {
        const auto i = findKey(all, findSection(all, section), key);
        if (i == std::string::npos) return false;
        all.erase(i, i + 1);
        return true;
    });
}

int IniFile::EraseSection(const std::string& section) {
    return changeFile(fileName_, false, [&](Lines& all) {
        const Range r = findSection(all, section);
        if (r.header == std::string::npos) return false;
        all.erase(r.header, r.end);
        return true;
    });
}

bool IniFile::SectionExists(const std::string& section) const { return parsedFile(fileName_)->section(section) != nullptr; }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return parsedFile(fileName_)->key(section, key) != std::string::npos;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (const auto& line : ReadSectionValues(section)) keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    const std::shared_ptr<const Parsed> file = parsedFile(fileName_);
    for (const Parsed::Section& s : file->sections) names.push_back(*sectionName(file->lines[s.header]));
    return names;
}

std::vector<std::string> IniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    const std::shared_ptr<const Parsed> file = parsedFile(fileName_);
    const Parsed::Section* s = file->section(section);
    if (!s) return out;
    for (std::size_t i = s->header + 1; i < s->end; ++i)
        if (auto k = keyLine(file->lines[i])) out.push_back(k->key + "=" + k->value);
    return out;
}

bool IniFile::IsReadOnly() const { return IsWriteProtected(fileName_); }

}  // namespace platform
