/*
 * Keeps one process-wide hook and passes clipboard texts to it.
 */
#include "clipboard.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<ClipboardTextHook> g_hook{nullptr};
}

void SetClipboardTextHook(ClipboardTextHook hook) { g_hook = hook; }

bool SetClipboardText(const std::string& text) {
    // Loaded once, so the pointer tested is the one called.
    const ClipboardTextHook hook = g_hook;
    return hook ? hook(text) : false;
}

}  // namespace platform
