#pragma once
// The outside communication library: a port is opened from an open text, moves bytes and reports
// its events through callbacks, all on the library's own thread. This is our implementation of its
// C interface on standalone Asio (one io_context thread owns every handle, timer and callback), and
// Vport, the object that wraps one handle and turns its events into virtual calls.
//
// Open texts:
//   ASYNC/COM:n, speed=..., frame=8N1, flow=RTSCTS|XONXOFF|NONE   serial port COM n
//   ASYNC/COM:n, speed=..., frame=..., DTR=ON, RTS=OFF             serial port with fixed modem lines
//   STXETX,blocksize=8192/TCP:port/SOCKET:address                  TCP connection, bytes unchanged
//   ASYNC/WTCOMSRV:n:address, speed=..., frame=..., flow=...        COM-server port n over TCP
// COM n is the device named by key "COMn" of section [COMPORTS] of the program's INI file, else
// /dev/ttyS<n-1>. COM-server port n is TCP port 8000+n-1 unless key "COMn" of section
// [COMSERVERPORTS] names another. Dial-up (RAS) and modem (TAPI) texts are refused with -10016.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

extern "C" {

// A callback gets the handle and the user value given to Vsetevent.
typedef int (*VCallback)(int handle, void* user);

// Opens a port: a handle above 0, or a negative error code (the text then comes from Verror with
// handle -1, on the same thread).
int Vopen(const char* text);
// Registers (or with a null callback removes) the callback of one event bit. An event that occurs
// while its bit has no callback is kept and delivered when one is registered.
int Vsetevent(int handle, int event, VCallback callback, void* user);
// Hands bytes to the port: the number taken (the rest is to be offered at the next CANWRITE), or
// a negative code.
int Vwrite(int handle, const void* data, int count);
// Reads received bytes: the number read, 0 when there are none, negative on an unknown handle.
int Vread(int handle, void* buffer, int count);
// Control codes, see below.
int Vctl(int handle, int code, int value);
// The port's last error code and its text (at most 256 characters and a terminating zero).
int Verror(int handle, char* text);
// Releases the handle; no callback of it runs after Vclose returns (unless called on the
// library's own thread, where none can be running).
int Vclose(int handle);
// Removes every callback registered with this user value and waits for those already running
// (returns at once on the library's own thread). Nothing calls back with user after it returns.
int Vdetach(void* user);

}  // extern "C"

// Event bits.
inline constexpr int kVEventCONNECT = 1;
inline constexpr int kVEventCANREAD = 2;
inline constexpr int kVEventCANWRITE = 4;
inline constexpr int kVEventDISCONNECT = 8;
inline constexpr int kVEventERROR = 16;
inline constexpr int kVEventNONSTD = 32;
inline constexpr int kVEventPROTOCOL = 64;

// Control codes of Vctl.
inline constexpr int kVctlEingabeVerwerfen = 0x202015;  // discard received bytes not yet read
inline constexpr int kVctlAusgabeVerwerfen = 0x202016;  // discard bytes not yet sent
inline constexpr int kVctlAuflegen = 0x202019;          // hang up; DISCONNECT follows
inline constexpr int kVctlModus = 0x202014;             // set-up, accepted
inline constexpr int kVctlPause = 0x202011;             // set-up, accepted
inline constexpr int kVctlAuflegeZeit = 0x202012;       // set-up, accepted

// Error codes.
inline constexpr int kVFehlerAufbau = -10016;          // the connection cannot be established
inline constexpr int kVFehlerBeendet = -10017;         // the connection is ended
inline constexpr int kVFehlerKeineVerbindung = -20001;  // no connection (any more)
inline constexpr int kVFehlerBesetzt = -21000;
inline constexpr int kVFehlerKeineAntwort = -21001;
inline constexpr int kVFehlerAdresse = -21002;
inline constexpr int kVFehlerWahlsperre = -21003;
inline constexpr int kVFehlerKeinWaehlton = -21004;
inline constexpr int kVFehlerAbgebrochen = -21006;     // the connection broke off
inline constexpr int kVFehlerUnbekannteSteuerung = -20002;  // a control code the library does not know

namespace platform {

// The library's own time limits; tests may shorten them.
// How long a TCP connection may take to be established.
inline constexpr std::chrono::milliseconds kConnectTimeout{20000};
void SetConnectTimeout(std::chrono::milliseconds timeout);
// Bytes a handle accepts for sending before the earlier ones have gone out.
inline constexpr int kSendBufferSize = 4096;
// Received bytes a handle keeps unread before it stops reading from the device.
inline constexpr size_t kMaxUnreadBytes = 1 << 20;

// The library's text for an error code (without details).
std::string LibraryErrorText(int code);

// A timer that calls its handler once, on the library's thread, when its interval has passed
// after Start. An interval of 0 never fires.
class LibraryTimer {
public:
    explicit LibraryTimer(std::function<void()> handler);
    ~LibraryTimer();  // StopAndWait
    LibraryTimer(const LibraryTimer&) = delete;
    LibraryTimer& operator=(const LibraryTimer&) = delete;

    void SetInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds Interval() const;
    // (Re)starts the timer.
    void Start();
    void Stop();
    // Stops the timer and waits for a handler that is running (not when called on the library's
    // thread). The handler is never called again.
    void StopAndWait();
    bool Enabled() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// True on the library's own thread.
bool OnLibraryThread();

}  // namespace platform

// One handle of the library with its seven events as virtual calls. The library calls are virtual
// so that a test can stand in for the library.
class Vport {
public:
    Vport();
    virtual ~Vport();
    Vport(const Vport&) = delete;
    Vport& operator=(const Vport&) = delete;

    // -1 while closed.
    std::atomic<int> Handle{-1};

    virtual void OnCONNECT() {}
    virtual void OnCANREAD() {}
    virtual void OnCANWRITE() {}
    virtual void OnDISCONNECT() {}
    virtual void OnERROR() {}
    virtual void OnNONSTD() {}
    virtual void OnPROTOCOL() {}

    // -1 when the port holds a handle already; otherwise the library's result, which becomes
    // Handle, and the seven events are registered when it is a handle.
    virtual int Vopen(const std::string& text);
    // The library's result; Handle is -1 afterwards in any case.
    virtual int Vclose();
    virtual int Vread(uint8_t* buffer, int count);
    virtual int Vwrite(const uint8_t* data, int count);
    virtual int Vctl(int code, int value);
    virtual int Verror(std::string& text);
    void EreignisseRegistrieren();

protected:
    // Unregisters the events and waits for callbacks already running, then closes the handle.
    // Every descendant's destructor calls it first, so no event reaches a half-destroyed port.
    void Abkoppeln();
};
