#pragma once
// The help of the program. A window asks for the help page of its topic; the program installs the
// viewer that finds and opens the page (the pages are the program's own files), so windows of every
// folder reach it. Without a viewer nothing is shown.

#include <functional>
#include <string>

namespace platform {

// topic: a window's help context ("200"), its object name ("F_Verbindungswahl") or a page's name;
// true when a page was shown.
using HelpViewer = std::function<bool(const std::string& topic)>;

void SetHelpViewer(HelpViewer viewer);
bool ShowHelp(const std::string& topic);

}  // namespace platform
