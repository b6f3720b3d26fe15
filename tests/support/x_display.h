#pragma once
// A display of the test's own, for what only a real X server shows: where the keyboard focus goes,
// and input that comes through the server while a program is busy. XServer starts Xvfb on a free
// display number (the server picks it); XClient is a small client of it that owns a window, can hold
// the keyboard focus with it, reports where the focus is and what reached its window, and types and
// clicks through the server as a person does (the XTEST extension: the server delivers the input by
// its own rules of focus and pointer).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

struct xcb_connection_t;

namespace krbsw_test {

class XServer {
public:
    // Starts Xvfb with one screen; running() tells whether it did, whyNot() why not.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.empty(); }
    // The display name (":N") for DISPLAY.
    const std::string& display() const { return display_; }
    // Why no server runs: Xvfb is not installed, or it did not start.
    const std::string& whyNot() const { return whyNot_; }
    // True when Xvfb cannot be found on PATH.
    static bool Missing();

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_, whyNot_;
};

// Key symbols the tests type (X keysyms).
namespace keysym {
inline constexpr uint32_t Escape = 0xff1b, Return = 0xff0d, Tab = 0xff09, BackSpace = 0xff08, Space = 0x20,
                          KeypadEnter = 0xff8d;
}

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // The client's own window (made and mapped on the first call): it takes key presses and reports
    // focus changes.
    uint32_t OwnWindow();
    // Gives the keyboard focus to the own window and waits (at most the limit) until the server
    // reports it there.
    bool TakeFocus(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The window that has the keyboard focus now (0: none; 1: the pointer's window).
    uint32_t Focus();
    // Reads what the server reported for the own window so far: focus lost, keys received.
    void Poll();
    // How often the own window lost the focus, and its key presses, as keysyms, in their order.
    int FocusLost() const { return focusLost_; }
    const std::vector<uint32_t>& KeysReceived() const { return keys_; }

    // Types a key (press and release) through the server; for a keysym the keyboard has no key
    // for, nothing happens and false is returned.
    bool Type(uint32_t keysym);
    // Types the characters of text (digits, lower-case letters, blanks) one by one, pausing between
    // the keys.
    bool TypeText(const std::string& text, std::chrono::milliseconds pause);
    // Moves the pointer to a place of the screen and clicks there with the left button.
    void Click(int x, int y);

    // The top-level windows whose title is this text (UTF-8), as the server lists them.
    std::vector<uint32_t> WindowsTitled(const std::string& title);
    // Whether a window is mapped (shown), and its place on the screen.
    bool Mapped(uint32_t window);
    bool Place(uint32_t window, int& x, int& y, int& width, int& height);
    // Waits until every request sent so far has reached the server.
    void Sync();

private:
    uint8_t Keycode(uint32_t keysym);
    void FakeKey(uint8_t keycode, bool press);
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0, own_ = 0;
    uint8_t minKeycode_ = 0;
    int perKeycode_ = 0;
    std::vector<uint32_t> keymap_;
    int focusLost_ = 0;
    bool focusIn_ = false;
    std::vector<uint32_t> keys_;
};

}  // namespace krbsw_test
