#pragma once
// Runs on one machine that reach the same controller take turns at it: each holds an advisory lock
// (LockFile) on a file named after the controller's target (its address and port, or its serial
// device) in a folder that every user of the machine shares, from before its lock handshake with the
// controller to the end of its transfer. Another user's lock file is locked through a read-only
// open; the file is never followed through a link.
//
// A serial line's lock is named after the device itself (its device number), so that the runs that
// reach one port under two names (a link of udev's under /dev/serial/by-id, "/dev/../dev/ttyS0") take
// turns. A controller reached at two addresses (a forwarded TCP port, two addresses of one machine)
// is two controllers to the lock: only the controller's own lock stands between them.

#include <chrono>
#include <string>
#include <sys/types.h>

namespace platform {

// The folder of the controller locks: the folder named by the environment variable KRBSW_LOCKS when
// it is set (tests point it at a folder of their own), else "/run/lock" when it is a folder that
// every user may write and none may empty of another's files (world-writable and sticky, as the
// system keeps it), else "/tmp".
std::string ControllerLockFolder();

// The lock file of a controller's target ("tcp 192.168.1.120 8000", "serial /dev/ttyS0") in that
// folder: "krbsw-" and the target, each character other than a letter, a digit, "." or "-" made "_",
// and ".LCK". A serial target whose device is there is named after its device number instead:
// "krbsw-serial-<major>-<minor>.LCK" ("krbsw-serial-4-64.LCK" for /dev/ttyS0).
std::string ControllerLockPath(const std::string& target);

// The permissions of a controller's lock file when a run makes it, whatever the run's umask: every
// user's run may lock it and name itself in it (a root run with umask 077 must not leave a file the
// others cannot open).
inline constexpr mode_t kControllerLockMode = 0666;

// How long a batch run waits for a controller that another run holds before it gives up: the value
// of BatchWaitSeconds in section [CONTROLLERLOCK] of the program's INI file (seconds, at least 1),
// else the longer of wholeWrite (what a whole write of the largest configuration takes at most on the
// run's line, as the caller reckons it) and kControllerLockBatchWaitDefault, so that a run waiting for
// another run's write never gives up before that write can have ended.
inline constexpr std::chrono::seconds kControllerLockBatchWaitDefault{900};
std::chrono::milliseconds ControllerLockBatchWait(std::chrono::milliseconds wholeWrite = {});

}  // namespace platform
