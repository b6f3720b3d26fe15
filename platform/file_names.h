#pragma once
// File and folder names at the operating system. Inside the program a name is Windows-1252 text like
// every other text (it is shown, compared, stored in files); the file system of Linux holds names as
// UTF-8. Every call into the operating system that takes or gives a name (open, stat, rename, a
// folder listing, a file dialog, the command line, the environment) converts here and nowhere else.

#include <optional>
#include <string>

namespace platform {

// The name as the operating system takes it: the Windows-1252 name in UTF-8. Every byte has a
// character, so every name the program holds has exactly one form on disk.
std::string NativeName(const std::string& name);

// The program's form of a name that the operating system gave (a folder entry, a dialog's choice, a
// command-line argument, an environment variable): its Windows-1252 text. std::nullopt when the name
// is no well-formed UTF-8 or holds a character that Windows-1252 cannot hold: such a name is refused,
// never replaced by a similar one (that would be the name of another file).
std::optional<std::string> NameFromNative(const std::string& native);

// The same, for a name the program shows although it cannot use it (in the message that refuses
// it): every character that Windows-1252 holds is kept, any other becomes "?", and a byte that
// begins no well-formed UTF-8 sequence is shown as the Windows-1252 character of that byte.
std::string ShownNativeName(const std::string& native);

}  // namespace platform
