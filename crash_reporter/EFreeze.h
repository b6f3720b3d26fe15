#pragma once
// Freeze detection and the options class of the running module.
//
// A watcher thread checks whether the GUI thread still runs its event loop: it has the program's
// application object post a no-op to that loop (one at a time) and counts the time it stays
// unrun. When that reaches FreezeSeconds, the main thread is stopped where it stands and an
// EFrozenApplication is reported through the ordinary handling, with the main thread's place as
// the address. A freeze is no fatal fault: the program goes on afterwards. One report per stall:
// the next only after the loop ran again and stalled again.
//
// The watcher runs only when the options of the running module have Enabled and FreezeCheck set
// and FreezeSeconds is at least 1, and only once a main window is shown.

#include <functional>
#include <stdexcept>
#include <string>

#include "ECore.h"

namespace crash_reporter {

// The step of the watch: the wait for one probe, and the pause after an answer (five steps).
extern int FreezeProbeMilliseconds;

// What the program's application object gives the watcher. MainWindowShown: whether a visible
// top-level window that is no tool window is shown (kept on the GUI thread, read from the
// watcher). Post: runs a call on the GUI thread's event loop (thread-safe).
struct TFreezeProbe {
    std::function<bool()> MainWindowShown;
    std::function<void(std::function<void()>)> Post;
};
void InstallFreezeProbe(TFreezeProbe probe);

// Starts the watcher when the running module's options allow it (see above) and none runs yet.
void StartFreezeDetection();
// Stops the watcher and waits for it.
void StopFreezeDetection();
bool FreezeDetectionRunning();

// The exception a freeze is reported as; its message is the options' FreezeText.
class EFrozenApplication : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options class of the running module. For the module's own options object, a change of
// Enabled or FreezeCheck starts the watcher when both are now set and stops it otherwise.
// OptionsChanged publishes nothing: no other module of the process carries a crash reporter, and
// the handling reads the module's own options directly.
class TFaultModuleOptionsEx : public TFaultModuleOptions {
public:
    using TFaultModuleOptions::TFaultModuleOptions;
    void OptionsChanged() override;
    void SetActive(bool value) override;
    void SetFreezeCheck(bool value) override;
};

}  // namespace crash_reporter
