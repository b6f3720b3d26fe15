/*
 * Runs an Xvfb server as a child process and talks to it as an ordinary X client over XCB. The
 * server object ends up with either a display name or a reason for having none, and a client is
 * then built from that name. Questions to the server block until the reply is there, while input
 * and focus requests sit in XCB's buffer until a flush or a blocking question sends them. Focus
 * changes and key presses arrive as events and reach the counters once Poll() drains the queue. A
 * client that could not connect keeps a null connection, which the public calls test before they
 * send anything.
 */
#include "x_display.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace krbsw_test {

namespace {

using Clock = std::chrono::steady_clock;

// XCB hands out replies allocated with malloc, so they must go back through free, not delete.
template <typename T>
struct Frei {
    void operator()(T* p) const { std::free(p); }
};
// Owns one reply. XCB returns null for a failed request or a lost connection, so a reply is tested
// before it is read.
template <typename T>
using Antwort = std::unique_ptr<T, Frei<T>>;

// The 0 (only_if_exists) lets the server create an atom it does not know yet, so XCB_ATOM_NONE
// here means that the reply failed, not that the name is new.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Antwort<xcb_intern_atom_reply_t> a(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return a ? a->atom : XCB_ATOM_NONE;
}

// Reads a property of 8-bit items as text. The length 1024 counts units of four bytes, so a value
// is cut after 4096 bytes. A missing property has format 0 and gives an empty string, as does a
// window that is gone; a caller cannot tell these from an empty value.
std::string Eigenschaft(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t typ) {
    const Antwort<xcb_get_property_reply_t> p(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, typ, 0, 1024), nullptr));
    if (!p || p->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(p.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(p.get())));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

bool XServer::Missing() {
    const char* pfad = std::getenv("PATH");
    std::string rest = pfad ? pfad : "/usr/bin:/bin";
    // Walks the entries between colons. For "/usr/bin:/bin" (13 characters) a is 0, then 9, then
    // 14, which ends the loop. Empty entries are skipped.
    for (std::size_t a = 0; a <= rest.size();) {
        std::size_t e = rest.find(':', a);
        if (e == std::string::npos) e = rest.size();
        const std::string ordner = rest.substr(a, e - a);
        if (!ordner.empty() && ::access((ordner + "/Xvfb").c_str(), X_OK) == 0) return false;
        a = e + 1;
    }
    return true;
}

XServer::XServer() {
    if (Missing()) {
        whyNot_ = "Xvfb is not installed (scripts/test installs it with the other packages)";
        return;
    }
    // The server chooses a free display number and writes it to its standard output once clients can
    // connect.
    ChildSettings e;
    // The 1 after -displayfd is the child's standard output, so it has to match the pipe set
    // below. With -noreset the server keeps its state when its last client leaves, so tests may
    // connect one client after another.
    e.arguments = {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    e.out = ToPipe();
    e.err = ToFile("/dev/null");
    server_ = std::make_unique<ChildProcess>("Xvfb", e);
    if (!server_->started()) {
        whyNot_ = "Xvfb did not start: " + server_->startError();
        return;
    }
    // A line of digits alone counts as a display: "99" becomes ":99". Anything else, or nothing
    // within 30 seconds, leaves display_ empty, so running() is false although the child may still
    // live until the destructor stops it.
    const std::string zeile = server_->readLine(std::chrono::seconds(30));
    if (zeile.empty() || zeile.find_first_not_of("0123456789") != std::string::npos) {
        whyNot_ = "Xvfb named no display";
        return;
    }
    display_ = ":" + zeile;
}

XServer::~XServer() {
    // server_ is null when Xvfb was not found on PATH.
    if (server_) server_->stop(SIGTERM, std::chrono::seconds(10));
}

// ---------------------------------------------------------------------------------------------------

XClient::XClient(const std::string& display) {
    // xcb_connect returns an object even on failure; the error has to be asked for, and the object
    // still has to be released with xcb_disconnect. connection_ is set after that check, so
    // connected() is true for a working connection.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    const xcb_setup_t* setup = xcb_get_setup(c);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    minKeycode_ = setup->min_keycode;
    // Both ends count: keycodes 8 to 255 make 248. The X protocol starts keycodes at 8, so the
    // number fits the 8-bit field of the request.
    const int anzahl = setup->max_keycode - setup->min_keycode + 1;
    const Antwort<xcb_get_keyboard_mapping_reply_t> k(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(anzahl)), nullptr));
    // The keymap is one flat table: perKeycode_ keysyms for minKeycode_, then as many for the next
    // keycode, and so on. Without a reply both members stay empty or 0, and Keycode() finds
    // nothing.
    if (k) {
        perKeycode_ = k->keysyms_per_keycode;
        const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(k.get());
        keymap_.assign(s, s + xcb_get_keyboard_mapping_keysyms_length(k.get()));
    }
}

XClient::~XClient() {
    if (connection_) xcb_disconnect(connection_);
}

uint32_t XClient::OwnWindow() {
    if (own_ || !connection_) return own_;
    own_ = xcb_generate_id(connection_);
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // The values must stand in the order of their mask bits, lowest first: the background pixel,
    // then the event mask.
    const uint32_t werte[] = {s->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE |
                                                  XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, own_, root_, 900, 700, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, werte);
    const char titel[] = "Andere Arbeit";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, own_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof titel - 1, titel);
    xcb_map_window(connection_, own_);
    // Mapped before anything is asked of it.
    for (const auto ende = Clock::now() + std::chrono::seconds(10); Clock::now() < ende;) {
        xcb_flush(connection_);
        // The server refuses the focus to a window that is not viewable, so TakeFocus() depends on
        // this wait. After ten seconds the id is returned even if the window is still not shown.
        if (Mapped(own_)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return own_;
}

bool XClient::TakeFocus(std::chrono::milliseconds limit) {
    if (!connection_) return false;
    OwnWindow();
    // Cleared before the request, so that a focus event read by an earlier Poll() does not count
    // for this call.
    focusIn_ = false;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, own_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    for (const auto ende = Clock::now() + limit; Clock::now() < ende;) {
        Poll();
        // Both are needed: an older event still in the queue could set the flag, so the server's
        // present answer has to agree.
        if (focusIn_ && Focus() == own_) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Focus() == own_;
}

uint32_t XClient::Focus() {
    if (!connection_) return 0;
    const Antwort<xcb_get_input_focus_reply_t> f(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return f ? f->focus : 0;
}

void XClient::Poll() {
    if (!connection_) return;
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        // The top bit marks events sent by another client with SendEvent; masking it off lets them
        // be handled by their plain type.
        switch (e->response_type & 0x7f) {
            case XCB_FOCUS_IN: {
                auto* f = reinterpret_cast<xcb_focus_in_event_t*>(e);
                // Grabs of the keyboard (a menu of another client) come and go with the focus staying.
                if (f->event == own_ && f->mode == XCB_NOTIFY_MODE_NORMAL && f->detail != XCB_NOTIFY_DETAIL_POINTER)
                    focusIn_ = true;
                break;
            }
            case XCB_FOCUS_OUT: {
                auto* f = reinterpret_cast<xcb_focus_out_event_t*>(e);
                // With the detail INFERIOR the focus went to a child of the own window, so it is
                // not counted as lost.
                if (f->event == own_ && f->mode == XCB_NOTIFY_MODE_NORMAL && f->detail != XCB_NOTIFY_DETAIL_POINTER &&
                    f->detail != XCB_NOTIFY_DETAIL_INFERIOR)
                    ++focusLost_;
                break;
            }
            case XCB_KEY_PRESS: {
                auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
                // Index of the key's first, unshifted keysym: with minKeycode_ 8 and 7 keysyms per
                // keycode, keycode 38 gives 30 * 7 = 210. Modifiers held down are not looked at,
                // and a key outside the table is recorded as 0.
                const std::size_t i = static_cast<std::size_t>(k->detail - minKeycode_) * static_cast<std::size_t>(perKeycode_);
                keys_.push_back(i < keymap_.size() ? keymap_[i] : 0);
                break;
            }
            default: break;
        }
        std::free(e);
    }
}

// Reverse of the lookup in Poll(): steps through the first keysym of each keycode, so a symbol
// that needs Shift is not found. Index 210 with 7 per keycode gives 8 + 30 = 38. The check for 0
// also keeps the loop from standing still; 0 as result means no key, as it is no valid keycode.
uint8_t XClient::Keycode(uint32_t keysym) {
    if (perKeycode_ <= 0) return 0;
    for (std::size_t i = 0; i < keymap_.size(); i += static_cast<std::size_t>(perKeycode_))
        if (keymap_[i] == keysym) return static_cast<uint8_t>(minKeycode_ + i / static_cast<std::size_t>(perKeycode_));
    return 0;
}

// Puts the event into the buffer without a flush; the caller checks the connection and flushes.
void XClient::FakeKey(uint8_t keycode, bool press) {
    xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
}

bool XClient::Type(uint32_t keysym) {
    if (!connection_) return false;
    const uint8_t code = Keycode(keysym);
    if (code == 0) return false;
    FakeKey(code, true);
    FakeKey(code, false);
    xcb_flush(connection_);
    return true;
}

bool XClient::TypeText(const std::string& text, std::chrono::milliseconds pause) {
    bool alle = true;
    for (char c : text) {
        // Keysyms of Latin-1 characters equal their codes ('a' is 0x61), so the byte serves as
        // keysym; the cast keeps bytes from 0x80 up from turning negative. Type() stands first in
        // the condition so that the remaining characters are typed after a failure too.
        alle = Type(static_cast<unsigned char>(c)) && alle;
        std::this_thread::sleep_for(pause);
    }
    return alle;
}

void XClient::Click(int x, int y) {
    if (!connection_) return;
    // The server handles the three requests in the order sent, so the button goes down where the
    // pointer has just been moved.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

std::vector<uint32_t> XClient::WindowsTitled(const std::string& title) {
    std::vector<uint32_t> fenster;
    if (!connection_) return fenster;
    const xcb_atom_t netName = Atom(connection_, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection_, "UTF8_STRING");
    const Antwort<xcb_query_tree_reply_t> baum(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!baum) return fenster;
    const xcb_window_t* kinder = xcb_query_tree_children(baum.get());
    for (int i = 0; i < xcb_query_tree_children_length(baum.get()); ++i) {
        const xcb_window_t w = kinder[i];
        // Either title property may match. An empty title also matches windows that have neither,
        // because Eigenschaft() returns an empty string for them.
        if (Eigenschaft(connection_, w, netName, utf8) == title || Eigenschaft(connection_, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY) == title)
            fenster.push_back(w);
    }
    return fenster;
}

bool XClient::Mapped(uint32_t window) {
    if (!connection_) return false;
    const Antwort<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XClient::Place(uint32_t window, int& x, int& y, int& width, int& height) {
    if (!connection_) return false;
    const Antwort<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!g) return false;
    // The geometry gives a position relative to the parent, so the window's corner (0, 0) is
    // translated to the root instead. The output arguments are written once both replies are there
    // and stay as they were on failure.
    const Antwort<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!t) return false;
    x = t->dst_x;
    y = t->dst_y;
    width = g->width;
    height = g->height;
    return true;
}

void XClient::Sync() {
    // Used for its round trip, not its result: the server handles a connection's requests in
    // order, so the reply comes after the earlier ones were processed.
    if (connection_) Focus();
}

}  // namespace krbsw_test
