/*
 * Decides from the arguments and the environment whether a run may go on, and words the lines that
 * explain why not. CheckOptions sorts the arguments into run, help or unknown option, with
 * IsQtOption letting Qt's options pass while they are still present. The functions print nothing
 * themselves: they return texts and results for the caller to act on.
 * KeepOnlyUsableTemporaryFolders alone changes something outside, the process environment, so it
 * has to run before Qt and the libraries read their temporary folders from it.
 */
#include "startup_checks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "file_gate.h"
#include "file_names.h"
#include "safe_file.h"

namespace startup {

// A constant pointer at namespace scope would be local to this source file; the extern declaration
// in the header is what lets other files link to it.
const char* const kHelpText =
    "Usage: krbsw [SECTION ...]\n"
    "\n"
    "The configuration program of the KRB7701 time-switch controller. Without sections it opens its\n"
    "window. A write into the controller or a clock setting makes the run an unattended batch run: no\n"
    "dialogs, results as \"OK: \"/\"FEHLER: \" lines in krbsw.LOG and in the result file krbsw.ERG of the\n"
    "program folder, exit status 0 when the result code is 0 or positive, 1 when it is negative. A batch\n"
    "run needs no display.\n"
    "\n"
    "Sections begin with / and a keyword; items are separated by \",\". Keywords, keys and the values\n"
    "YES, NOW, READ, ENGLISH may be written in any case; file and folder names keep their case.\n"
    "\n"
    "  /CONNECTION:NAME=<connection file>[,BUSADR=1..8][,COUPLER_ID=0..16][,READ]\n"
    "      the connection (\".CON\" in place of the extension; relative to the working folder); BUSADR\n"
    "      switches the bus-address search off; READ reads the controller's configuration\n"
    "  /LOAD:FILE=<configuration file>[,SERNO=<serial number>,WRITEKRB=YES]\n"
    "      the configuration file (\".KRB\" added unless it ends in \".KRB\" or \".CSV\"); WRITEKRB=YES\n"
    "      writes it into the controller when SERNO= is the controller's serial number\n"
    "  /SETTIME:NOW | /SETTIME:dd.mm.yyyy hh:nn:ss\n"
    "      sets the controller's clock (a date alone means midnight, a time alone now)\n"
    "  /DEFAULT:DIRECTORY=<folder>    the folder of default and proposed file names\n"
    "  /LANGUAGE:ENGLISH | /LANGUAGE:GERMAN\n"
    "  /RESULTFILE:<file name>        checked; the result always goes to krbsw.ERG\n"
    "\n"
    "Examples:\n"
    "  krbsw /CONNECTION:NAME=plant /LOAD:FILE=/home/anna/Anlagen/Halle3.krb\n"
    "  krbsw /CONNECTION:NAME=plant,BUSADR=2 /LOAD:FILE=Halle3.csv,SERNO=123456,WRITEKRB=YES\n"
    "  krbsw /connection:name=plant,read /settime:now /default:directory=/srv/krb\n"
    "\n"
    "  -h, --help    this summary\n";

namespace {

// The options the application object takes for itself (those of every window program, and of the X11
// platform), written with one dash or two; "-name=value" forms carry their value, the others in
// "followedByValue" take the next argument.
bool IsQtOption(const std::string& arg, bool& followedByValue) {
    // Both lists hold the names with a single dash, the form to which the argument is reduced
    // before the comparison.
    static const std::vector<std::string> withValue = {
        "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowtitle",
        "-qwindowicon", "-geometry", "-title", "-icon", "-session", "-display", "-name", "-style", "-stylesheet",
        "-qmljsdebugger"};
    static const std::vector<std::string> alone = {"-reverse", "-widgetcount", "-testability", "-nograb", "-dograb",
                                                   "-sync"};
    // Drops one of two leading dashes, so "--style" is looked up as "-style".
    std::string name = arg.rfind("--", 0) == 0 ? arg.substr(1) : arg;
    const std::string::size_type gleich = name.find('=');
    const bool mitWert = gleich != std::string::npos;
    // "-style=fusion" is cut to "-style" for the lookup; mitWert remembers that the value came
    // with it.
    if (mitWert) name.resize(gleich);
    followedByValue = false;
    for (const std::string& o : withValue)
        if (name == o) {
            // "-style fusion" makes the caller skip the next argument, "-style=fusion" does not.
            followedByValue = !mitWert;
            return true;
        }
    for (const std::string& o : alone)
        if (name == o && !mitWert) return true;
    return false;
}

}  // namespace

OptionCheck CheckOptions(const std::vector<std::string>& args, std::string& unknown, QtOptions qt) {
    // Help is searched in a pass of its own, so that it wins wherever it stands: "-x --help" gives
    // Help, although "-x" alone would be Unknown.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return OptionCheck::Help;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Sections, empty arguments and plain words are not judged here; only a leading dash makes
        // an argument an option.
        if (a.empty() || a[0] != '-') continue;
        bool wert = false;
        if (qt == QtOptions::Present && IsQtOption(a, wert)) {
            // Steps over the option's value, which may itself begin with a dash, as in "-title
            // -x". When the option is the last argument, the index only moves past the end and the
            // loop stops.
            if (wert) ++i;
            continue;
        }
        // Only the first unknown option is reported; with the other results the caller's string
        // stays as it was.
        unknown = a;
        return OptionCheck::Unknown;
    }
    return OptionCheck::Run;
}

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (v && *v) return true;
    }
    return false;
}

std::string UnknownOptionLine(const std::string& option) {
    return "krbsw: unknown option \"" + option + "\"; krbsw --help lists the command line.";
}

std::string UnusableFolderLine(const std::string& folder) {
    return "krbsw: the program folder \"" + folder +
           "\" holds characters that the program cannot use in file names (only those of Windows-1252); "
           "move the program, or name another folder in KRBSW_HOME.";
}

std::string NoDisplayLine() {
    return "krbsw: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open. "
           "Batch runs (a write or a clock job on the command line) need no display; krbsw --help lists "
           "the command line.";
}

// Checks each variable by itself and removes a rejected one from the environment of this process,
// which its later child processes inherit too. Changing the environment while other threads read
// it is not safe in POSIX, so this belongs before any thread starts.
std::vector<std::string> KeepOnlyUsableTemporaryFolders() {
    std::vector<std::string> lines;
    for (const char* variable : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        const std::optional<platform::SystemName> folder = platform::EnvironmentName(variable);
        // A variable that is not set needs no check and gives no line.
        if (!folder) continue;
        const std::optional<std::string> name = platform::NameFromNative(*folder);
        struct stat st {};
        // This error stays when the folder's name cannot be converted into the program's own form;
        // the folder is then rejected without a look at the disk.
        int err = EILSEQ;
        if (name) {
            err = platform::StatusOf(*name, st);
            // The status call succeeds for a plain file as well, so one that is no folder is
            // turned into an error here.
            if (err == 0 && !S_ISDIR(st.st_mode)) err = ENOTDIR;
        }
        if (err == 0) continue;
        std::string why;
        if (err == platform::kForeignLink) {
            const platform::ForeignLink& link = platform::LastForeignLink();
            // An owner without a known name is shown by the numeric user id.
            const std::string owner = link.ownerName.empty() ? std::to_string(link.owner) : link.ownerName;
            why = "the link \"" + platform::ShownNativeName(platform::SystemName::Given(link.link.c_str())) +
                  "\" belongs to another user (" + owner + ")";
        } else {
            why = std::strerror(err);
        }
        ::unsetenv(variable);
        // The folder is shown from its native name, because the converted name does not exist when
        // the conversion failed.
        lines.push_back(std::string("krbsw: ") + variable + " \"" + platform::ShownNativeName(*folder) +
                        "\" is not used (" + why + "); the system's temporary folder is.");
    }
    return lines;
}

}  // namespace startup
