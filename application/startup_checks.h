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

// Whose options are still among the arguments: before the application object is made, Qt's own
// options (with their values) are there too and pass; after it, Qt has taken them.
enum class QtOptions { Present, Taken };

// Looks at the arguments after the program itself: "--help" or "-h" asks for the summary; any other
// argument that begins with "-" (and, while Qt's options are present, is none of them) is unknown
// (its text in unknown). The program's own sections begin with "/". Needs nothing of Qt, so that a
// run that writes no result (the summary, a usage error) can end before the result file is touched.
OptionCheck CheckOptions(const std::vector<std::string>& args, std::string& unknown,
                         QtOptions qt = QtOptions::Taken);

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

// The line for standard error of an unknown option, and of a windowed run without a display.
std::string UnknownOptionLine(const std::string& option);
std::string NoDisplayLine();
// The line that ends a start in a program folder whose name (UTF-8) the program cannot hold.
std::string UnusableFolderLine(const std::string& folder);

// The temporary folders the environment names for Qt and the libraries (TMPDIR, XDG_RUNTIME_DIR), which
// make folders and files there by name: one that the program's own files would not take (reached
// through a link of another user, missing, no folder) is taken out of the environment, so that they
// use the system's. The lines for standard error that say so, one per folder.
std::vector<std::string> KeepOnlyUsableTemporaryFolders();

// The exit status of a run that ends at once for one of these reasons.
inline constexpr int kExitUsage = 2;

}  // namespace startup
