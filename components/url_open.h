#pragma once
// Opening an address shown in an edit: only web (http, https) and mail (mailto) addresses are
// opened, through xdg-open started by the program's spawn helper (an argument vector, no shell, no
// descriptor of the program beyond standard input, output and error).

#include <optional>
#include <string>

namespace components {

// The address to hand to xdg-open for a value, or nothing when it is not a web or mail address.
// "www." addresses get "http://", bare mail addresses "mailto:".
std::optional<std::string> UrlToOpen(const std::string& value);

// Starts xdg-open on the address of the value; false when the value is refused or the start
// failed. The started process is not waited for.
bool OpenUrl(const std::string& value);

// The program that OpenUrl starts (tests point it at a recorder).
void SetUrlOpener(const std::string& program);

}  // namespace components
