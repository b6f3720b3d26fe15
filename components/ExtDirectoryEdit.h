#pragma once
// The directory edit without its window: the folder check of its text and where the folder
// browser is placed.

#include <string>

namespace components {

// True exactly when the text names an existing folder (symbolic links to folders included).
bool IsExistingDirectory(const std::string& path);

// The folder the browser starts in: the text without a trailing separator, or the current
// directory when the text is empty.
std::string BrowseStartFolder(const std::string& value);

struct Point {
    int x = 0;
    int y = 0;
};

// Top-left corner of the browser: under the edit (below = the screen point of the edit's lower
// left corner), moved left by its width when it would pass the right screen edge, and above the
// edit when it would not fit below.
Point BrowserPosition(Point below, int editHeight, int browserWidth, int browserHeight, int screenWidth,
                      int screenHeight);

}  // namespace components
