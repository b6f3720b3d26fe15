#pragma once
// The program's log lines. Core code adds a line through AddLogLine; the log window installs a hook
// at start-up that appends the line to its list and to the log file. Without a hook the line goes to
// standard error, so a program without windows still shows it.

#include <string>

// Receives one log line (Windows-1252 text; "\n" inside it breaks the line).
using LogLineHook = void (*)(const std::string& line);

// Installs the hook (nullptr restores the default).
void SetLogLineHook(LogLineHook hook);

// Adds one line to the program's log.
void AddLogLine(const std::string& line);
