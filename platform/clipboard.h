#pragma once
// The clipboard, reached through a hook that the windowed program installs at start-up, so that core
// code needs no user-interface library. Texts are Windows-1252.

#include <string>

namespace platform {

// Puts text on the clipboard as plain text; true when it was put there.
using ClipboardTextHook = bool (*)(const std::string& text);

// Installs the hook (nullptr removes it).
void SetClipboardTextHook(ClipboardTextHook hook);

// Puts text on the clipboard through the hook; false when none is installed or it failed.
bool SetClipboardText(const std::string& text);

}  // namespace platform
