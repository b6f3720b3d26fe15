/*
 * Keeps the two hooks in process-wide atomic pointers, which the setters replace and the calling
 * functions read.
 */
#include "message_hook.h"

#include <atomic>
#include <cstdio>

#include "codepages.h"
#include "standard_error.h"

namespace platform {

namespace {
std::atomic<ProcessMessagesHook> g_processMessages{nullptr};
std::atomic<PlainMessageHook> g_plainMessage{nullptr};
}  // namespace

void SetProcessMessagesHook(ProcessMessagesHook hook) { g_processMessages = hook; }

void SetPlainMessageHook(PlainMessageHook hook) { g_plainMessage = hook; }

void ProcessPendingMessages() {
    // Copied once, so that the test and the call use the same pointer even if another thread
    // changes the hook in between.
    const ProcessMessagesHook hook = g_processMessages;
    if (hook) hook();
}

void ShowPlainMessage(const std::string& text) {
    const PlainMessageHook hook = g_plainMessage;
    if (hook) {
        hook(text);
        return;
    }
    StandardErrorLine(text);
}

}  // namespace platform
