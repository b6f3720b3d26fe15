/*
 * Checks whether a typed text names a folder, picks the folder a browser opens in and computes
 * where that browser goes on screen, each without stored state.
 */
#include "ExtDirectoryEdit.h"

#include "file_names.h"
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace components {

bool IsExistingDirectory(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return platform::IsFolder(platform::NativeName(path));
}

std::string BrowseStartFolder(const std::string& value) {
    if (value.empty()) {
        // The working folder in the program's form; one the program cannot name is no start.
        return platform::NameFromNative(platform::CurrentFolder()).value_or(".");
    }
    std::string folder = value;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

Point BrowserPosition(Point below, int editHeight, int browserWidth, int browserHeight, int screenWidth,
                      int screenHeight) {
    Point p = below;
    if (p.x + browserWidth > screenWidth) p.x -= browserWidth;
    if (p.y + browserHeight < screenHeight) return p;
    // Since below.y is the edit's lower edge, its height comes off too: y 900, browser 300 and
    // edit 21 give 579.
    p.y = p.y - browserHeight - editHeight;
    return p;
}

}  // namespace components
