#pragma once
// The windowed program's side of the blocking waits (platform/blocking_wait.h). While the main thread
// waits without processing window messages, the windows are painted and the desktop's questions are
// answered (a window that stays silent for seconds is offered for killing); no timer of the program
// runs, so nothing sends a job or changes state; and the hour glass shows. What the user types and
// clicks meanwhile is kept, not dropped: once the wait is over and the program is back in its event
// loop, it is delivered in the order it came, as if it had come then (keys to the window that has
// the keyboard by then, through its shortcuts; clicks to the windows they were made in). The one
// exception are the cancel controls of running operations: their clicks (and keys) count during a
// wait at once (they only raise the abort flag, which the operation looks at after the job it waits
// for), since an operation over a slow line spends nearly all its time in such waits.

#include <functional>

// Installs the hooks for the application (once is enough; its GUI thread is the one served).
void BlockingWaitHandlingInstall();

// A control whose input still counts during a wait: the cancel button of a running operation, or a
// whole window whose every input cancels or is harmless.
class QWidget;
void BlockingWaitCancelControl(QWidget* control);

// What runs at every paint of a wait besides the painting (the main window's clock); empty: nothing.
void BlockingWaitPainterSet(std::function<void()> painter);
