#pragma once
// The program folder: where the program, its shared libraries and its data files lie together.
// It is the folder of the running executable unless the environment variable KRBSW_HOME names
// another one (tests and demonstrations point it at a folder of their own).

#include <string>

#include "file_names.h"

namespace platform {

// The program folder without a trailing separator, in the program's form of names (Windows-1252,
// file_names.h).
std::string ProgramFolder();

// Empty, or the program folder as it can be shown when its name holds characters that Windows-1252
// cannot hold: the program cannot name its own files there and does not start.
std::string UnusableProgramFolder();

// The folder of the running executable itself, without a trailing separator (ignores KRBSW_HOME), as
// the file system names it: for starting the program's helper programs.
SystemName ExecutableFolder();

// The program's base name: files named after the program path are "<folder>/krbsw.<EXT>".
inline constexpr const char* kProgramBaseName = "krbsw";

// "<program folder>/krbsw<extension>", the extension given with its dot (".LOG", ".INI").
std::string ProgramPathWithExtension(const std::string& extension);

}  // namespace platform
