#pragma once
// Runs on one machine that reach the same controller take turns at it: each holds an advisory lock
// (LockFile) on a file named after the controller's target (its address and port, or its serial
// device) in a folder that every user of the machine shares, from before its lock handshake with the
// controller to the end of its transfer. Another user's lock file is locked through a read-only
// open; the file is never followed through a link.

#include <string>

namespace platform {

// The folder of the controller locks: the folder named by the environment variable KRBSW_LOCKS when
// it is set (tests point it at a folder of their own), else "/run/lock" when it is a folder that
// every user may write and none may empty of another's files (world-writable and sticky, as the
// system keeps it), else "/tmp".
std::string ControllerLockFolder();

// The lock file of a controller's target ("tcp 192.168.1.120 8000", "serial /dev/ttyS0") in that
// folder: "krbsw-" and the target, each character other than a letter, a digit, "." or "-" made "_",
// and ".LCK".
std::string ControllerLockPath(const std::string& target);

}  // namespace platform
