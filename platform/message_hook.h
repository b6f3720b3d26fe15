#pragma once
// What core code needs of the window system, reached through hooks that the windowed program
// installs at start-up: processing the pending window messages (so that long operations keep the
// windows alive and see clicks on cancel buttons), and a plain message box for the few internal
// errors that core code reports directly.

#include <string>

namespace platform {

// Processes all pending window messages of the program and returns. Called on the main thread.
using ProcessMessagesHook = void (*)();
// Shows text in a plain message box with an OK button and returns when it is closed.
using PlainMessageHook = void (*)(const std::string& text);

// Install a hook (nullptr restores the default).
void SetProcessMessagesHook(ProcessMessagesHook hook);
void SetPlainMessageHook(PlainMessageHook hook);

// Without a hook nothing happens (there are no windows).
void ProcessPendingMessages();
// Without a hook the text goes to standard error.
void ShowPlainMessage(const std::string& text);

}  // namespace platform
