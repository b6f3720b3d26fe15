#pragma once
// INI files with the semantics of the Windows profile functions that the program relies on:
// sections and keys are compared without regard to case and the first match wins; keys and values
// are read without surrounding blanks (and without one pair of enclosing quotes); a missing key is
// added at the end of its section, a missing section at the end of the file, a missing file is
// created. Every write reads the file as it is, changes it and replaces it safely, so a failed write
// leaves the old file.
//
// A write changes only the lines of the key or section it writes or erases; every other byte stays
// as it was: line ends (CR LF or LF, and a last line without one), blank lines, comments, the order.
// Writing a value the key holds already changes nothing. New lines end as the file's lines do (CR LF
// in a new file), and erasing what a write added gives back the file it had, byte for byte.
//
// Files are Windows-1252. A file that begins with a UTF-8 byte-order mark (as many editors save) is
// read as UTF-8 without the mark (without every mark, when a tool put two), and keeps marks and
// encoding when it is written.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string fileName);
    virtual ~IniFile() = default;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hexadecimal after "0x" or "$"; def when missing or not a number.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // The number a value holds as ReadInteger reads it; false when it holds none (empty, not a
    // number, or beyond 32 bits), for callers that must tell a bad value from a missing one.
    static bool ParseInteger(const std::string& text, int32_t& value);
    // An integer value, not 0 = true.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Writes return 0 on success, else an errno value: EACCES for a write-protected file, EINVAL
    // for a section, key or value that a line cannot hold (line breaks; "=" or "[" in a key...).
    virtual int WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Several values of one section in one safe replacement of the file: all or none are written
    // (EINVAL when any key or value cannot be held, before the file is touched).
    int WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);
    int WriteInteger(const std::string& section, const std::string& key, int32_t value);
    int WriteBool(const std::string& section, const std::string& key, bool value);  // "1" or "0"
    int DeleteKey(const std::string& section, const std::string& key);
    int EraseSection(const std::string& section);  // the section's header and all its lines

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSection(const std::string& section) const;        // key names in order
    std::vector<std::string> ReadSections() const;                                 // section names in order
    std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value" lines

    // True when the file exists and carries no write permission at all (the read-only attribute).
    bool IsReadOnly() const;

private:
    std::string fileName_;
};

}  // namespace platform
