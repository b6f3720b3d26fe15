#pragma once
// The windowed program's side of the blocking waits (platform/blocking_wait.h). While the main thread
// waits without processing window messages, the windows are painted and the desktop's questions are
// answered (a window that stays silent for seconds is offered for killing); input made meanwhile is
// dropped, not kept for later; no timer of the program runs, so nothing sends a job or changes state;
// and the hour glass shows. The one exception are the cancel buttons of running operations: a click
// on one still counts during a wait (it only raises the abort flag, which the operation looks at
// after the job it waits for), since an operation over a slow line spends nearly all its time in
// such waits.

#include <functional>

// Installs the hooks for the application (once is enough; its GUI thread is the one served).
void BlockingWaitHandlingInstall();

// A control whose input still counts during a wait: the cancel button of a running operation.
class QWidget;
void BlockingWaitCancelControl(QWidget* control);

// What runs at every paint of a wait besides the painting (the main window's clock); empty: nothing.
void BlockingWaitPainterSet(std::function<void()> painter);
