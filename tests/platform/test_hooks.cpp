// The hooks through which core code reaches the windowed program.

#include <gtest/gtest.h>

#include "clipboard.h"
#include "message_hook.h"

namespace {

// The hooks installed below record their calls in these globals, and the checks compare them with
// what was passed in.
int g_processed = 0;
std::string g_shown;
std::string g_clipboard;

TEST(Hooks, DefaultsDoNothingHarmful) {
    platform::ProcessPendingMessages();
    platform::ShowPlainMessage("nur ins Fehlerprotokoll");
    // With no hook installed the call reports failure, so a caller can tell that no text was
    // taken.
    EXPECT_FALSE(platform::SetClipboardText("x"));
}

TEST(Hooks, InstalledHooksAreCalled) {
    platform::SetProcessMessagesHook([] { ++g_processed; });
    platform::SetPlainMessageHook([](const std::string& text) { g_shown = text; });
    platform::SetClipboardTextHook([](const std::string& text) {
        g_clipboard = text;
        return true;
    });
    platform::ProcessPendingMessages();
    platform::ShowPlainMessage("Hallo");
    EXPECT_TRUE(platform::SetClipboardText("Kanal\t1"));
    EXPECT_EQ(g_processed, 1);
    EXPECT_EQ(g_shown, "Hallo");
    EXPECT_EQ(g_clipboard, "Kanal\t1");

    // A null hook brings back the default: the count stays at 1 after another call, and the
    // clipboard reports false again. Without this, the lambdas would stay installed for later
    // tests.
    platform::SetProcessMessagesHook(nullptr);
    platform::SetPlainMessageHook(nullptr);
    platform::SetClipboardTextHook(nullptr);
    platform::ProcessPendingMessages();
    EXPECT_EQ(g_processed, 1);
    EXPECT_FALSE(platform::SetClipboardText("y"));
}

}  // namespace
