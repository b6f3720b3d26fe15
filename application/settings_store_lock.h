#pragma once
// Windows that share a settings store (the registry file) know of each other: a windowed run holds an
// advisory lock on the file "<store>.window-lock" beside the store for as long as it runs. A window
// that finds it held by another run does not take the store's last configuration file: that file is
// the other window's, and stored from here it would go over that window's work or into this window's
// controller. Batch runs neither take nor look at it; runs with stores of their own (KRBSW_REGISTRY)
// never meet there.

#include <sys/types.h>

// Takes the settings store for this window. True when this run holds it now, and when it cannot be
// locked at all (the store has no file name, its folder takes no file, its file system no locks):
// nothing is known of other windows then. False when another run holds it; holder then receives
// that run's process id (0 when it cannot be learnt).
bool SettingsStoreTakeForWindow(pid_t& holder);

// Gives the settings store up (nothing happens when this run does not hold it).
void SettingsStoreRelease();
