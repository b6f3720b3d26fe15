/*
 * Keeps the window's lock on the settings store in one lock object, which taking creates and
 * releasing destroys.
 */
#include "settings_store_lock.h"

#include <cerrno>
#include <memory>

#include "lock_file.h"
#include "registry.h"

namespace {

std::unique_ptr<platform::LockFile> g_lock;

}  // namespace

bool SettingsStoreTakeForWindow(pid_t& holder) {
    holder = 0;
    if (g_lock && g_lock->Held()) return true;
    const std::string store = platform::RegistryStorePath();
    if (store.empty()) return true;
    g_lock = std::make_unique<platform::LockFile>(store + ".window-lock");
    const int err = g_lock->TryAcquire(&holder);
    if (err == 0) return true;
    g_lock.reset();
    // Only EWOULDBLOCK means that another run holds the store; after any other error the window
    // goes on without a lock.
    return err != EWOULDBLOCK;
}

void SettingsStoreRelease() { g_lock.reset(); }
