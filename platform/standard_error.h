#pragma once
// Standard error: the one writer of the program's own lines there. The program's texts, and the
// file and folder names in them, are Windows-1252; standard error (a terminal, the mail of a
// scheduled run, a service's journal) takes the system's text, UTF-8, for the whole line.

#include <string>

namespace platform {

// Writes text and a line end to standard error as UTF-8 and flushes.
void StandardErrorLine(const std::string& text);

}  // namespace platform
