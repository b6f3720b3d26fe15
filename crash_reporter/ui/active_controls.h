#pragma once
// What the report's "Active Controls" lines and the screenshot's frames need of the program's
// windows, kept up to date on the GUI thread: the handling thread may not touch a widget. The copy
// follows the focus, moves and resizes of the active window, and the text of the focused line edit
// as it changes, so the report shows the text at the fault.

class QApplication;

namespace crash_reporter {

// Starts keeping the copy for the application's windows and installs ActiveControlsHandler, which
// answers from it (only trying its lock, so a fault never waits for it). Call on the GUI thread.
void TrackActiveControls(QApplication& application);

}  // namespace crash_reporter
