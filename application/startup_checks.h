#pragma once
// What the program decides about its command line and its surroundings before any window: the
// options of a command-line tool (--help, -h, anything else that begins with "-"), and a run on a
// machine without a display, where only a batch run can do its work.

#include <string>
#include <vector>

namespace startup {

// The command-line summary that --help prints.
extern const char* const kHelpText;

enum class OptionCheck { Run, Help, Unknown };

// Looks at the arguments after the program itself (left after Qt has taken its own options):
// "--help" or "-h" asks for the summary; any other argument that begins with "-" is unknown (its
// text in unknown). The program's own sections begin with "/".
OptionCheck CheckOptions(const std::vector<std::string>& args, std::string& unknown);

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

// The line for standard error of an unknown option, and of a windowed run without a display.
std::string UnknownOptionLine(const std::string& option);
std::string NoDisplayLine();
// The line that ends a start in a program folder whose name (UTF-8) the program cannot hold.
std::string UnusableFolderLine(const std::string& folder);

// The exit status of a run that ends at once for one of these reasons.
inline constexpr int kExitUsage = 2;

}  // namespace startup
