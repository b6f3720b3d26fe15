#pragma once
// File and folder names at the operating system. Inside the program a name is Windows-1252 text like
// every other text (it is shown, compared, stored in files); the file system of Linux holds names as
// UTF-8. Every call into the operating system that takes or gives a name (open, stat, rename, a
// folder listing, a file dialog, the command line, the environment) converts here and nowhere else.
//
// The two forms have two types: a name in the program's form is a std::string, a name in the
// system's form a SystemName. A SystemName is made only by NativeName (the one conversion) and by
// the functions here that read names from the system, and the functions that call the system take
// it; a program-form text handed to them does not compile.

#include <sys/stat.h>
#include <sys/types.h>

#include <concepts>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class SystemName;

// The name as the operating system takes it: the Windows-1252 name in UTF-8. Every byte has a
// character, so every name the program holds has exactly one form on disk.
SystemName NativeName(const std::string& name);

class SystemName {
public:
    SystemName() = default;

    // A name the system handed over as a C string: a command-line argument, a folder entry, a loaded
    // module, a name a program passed to the library's C interface. Never a text of the program.
    static SystemName Given(const char* bytes) { return SystemName(bytes ? bytes : ""); }
    static SystemName Given(const std::string&) = delete;

    // A name the standard library's file functions gave (a folder listing, the working folder).
    template <class Path>
        requires std::same_as<Path, std::filesystem::path>
    static SystemName FromPath(const Path& path) {
        return SystemName(path.native());
    }

    const std::string& str() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    bool empty() const { return bytes_.empty(); }
    std::filesystem::path path() const { return std::filesystem::path(bytes_); }

    // The folder part ("" when there is none, "/" for the root) and the last part of the name.
    SystemName Folder() const;
    SystemName LastPart() const;

    // The name inside this folder: folder "/" name. Both parts are in the system's form.
    friend SystemName operator/(const SystemName& folder, const SystemName& name);
    friend bool operator==(const SystemName&, const SystemName&) = default;

private:
    explicit SystemName(std::string bytes) : bytes_(std::move(bytes)) {}
    friend SystemName NativeName(const std::string& name);
    friend std::optional<SystemName> EnvironmentName(const char* variable);
    friend SystemName CurrentFolder();
    friend SystemName ExecutableName();
    friend SystemName RealName(const SystemName& name);
    friend int MakePrivateFolder(SystemName& pattern);

    std::string bytes_;
};

// The program's form of a name that the operating system gave (a folder entry, a dialog's choice, a
// command-line argument, an environment variable): its Windows-1252 text. std::nullopt when the name
// is no well-formed UTF-8 or holds a character that Windows-1252 cannot hold: such a name is refused,
// never replaced by a similar one (that would be the name of another file).
std::optional<std::string> NameFromNative(const SystemName& native);

// The same, for a name the program shows although it cannot use it (in the message that refuses
// it): every character that Windows-1252 holds is kept, any other becomes "?", and a byte that
// begins no well-formed UTF-8 sequence is shown as the Windows-1252 character of that byte.
std::string ShownNativeName(const SystemName& native);

// ---- names read from the system -------------------------------------------------------------------

// The value of an environment variable that names a file or folder; std::nullopt when it is not set
// or empty.
std::optional<SystemName> EnvironmentName(const char* variable);

// The working folder; empty when the system cannot tell it.
SystemName CurrentFolder();

// The program file that runs (/proc/self/exe); empty when the system cannot tell it.
SystemName ExecutableName();

// The name with every link and "." or ".." resolved; the name itself when that fails.
SystemName RealName(const SystemName& name);

// Makes a new private folder (mode 0700) from a pattern ending in "XXXXXX", which becomes the
// folder's name; its folder is walked as every name is. 0, or the errno of the failure.
int MakePrivateFolder(SystemName& pattern);

// ---- calls into the system that take a name -------------------------------------------------------
// Each walks the name as every file operation does (file_walk.h): a symbolic link of another user than
// the process's or root's is not followed (EACCES; LastForeignLink of safe_file.h names it). Opening a
// file goes through safe_file.h and file_gate.h, never by a bare name.

// stat(2) through the walk; false with errno set when the name has no file.
bool FileStatus(const SystemName& name, struct stat& status);
bool Exists(const SystemName& name);
bool IsRegularFile(const SystemName& name);
bool IsFolder(const SystemName& name);
// Creates one folder; 0, or the errno of the failure (EEXIST when it is there).
int MakeFolder(const SystemName& name, mode_t mode);
// Removes a file (a link itself, never what it points to; not a folder); 0, or the errno of the
// failure.
int RemoveFile(const SystemName& name);

}  // namespace platform
