#include "message_hook.h"

#include <atomic>
#include <cstdio>

#include "codepages.h"

namespace platform {

namespace {
std::atomic<ProcessMessagesHook> g_processMessages{nullptr};
std::atomic<PlainMessageHook> g_plainMessage{nullptr};
}  // namespace

void SetProcessMessagesHook(ProcessMessagesHook hook) { g_processMessages = hook; }

void SetPlainMessageHook(PlainMessageHook hook) { g_plainMessage = hook; }

void ProcessPendingMessages() {
    const ProcessMessagesHook hook = g_processMessages;
    if (hook) hook();
}

void ShowPlainMessage(const std::string& text) {
    const PlainMessageHook hook = g_plainMessage;
    if (hook) {
        hook(text);
        return;
    }
    // The program's texts are Windows-1252; standard error takes UTF-8.
    std::fprintf(stderr, "%s\n", Windows1252ToUtf8(text).c_str());
}

}  // namespace platform
