#pragma once
// Case-insensitive lookup of the file names that the program gives in upper case (description
// files, connection files, DEFAULT.KRB): the exact name first, else the one entry of the folder
// whose name matches without regard to case. Names are the program's (Windows-1252, file_names.h);
// an entry whose name Windows-1252 cannot hold never matches.

#include <optional>
#include <string>

namespace platform {

// The name of the entry of folder that matches name: name itself when it exists, else the first
// entry (in sorted order, so the choice is stable) that equals it ignoring the case of A-Z/a-z.
// std::nullopt when there is none.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name);

// folder + "/" + the matching entry, or folder + "/" + name when no entry matches.
std::string ResolveIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace platform
