#include "LUCA6.h"

#include <asio.hpp>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "file_gate.h"
#include "file_names.h"
#include "safe_file.h"
#include "luca6_open_text.h"
#include "spin_wait.h"

using asio::ip::tcp;
using platform::OpenRequest;

namespace {

constexpr int kEventCount = 7;
constexpr int kConnectionEvents = kVEventCONNECT | kVEventCANREAD | kVEventCANWRITE;

int EventIndex(int bit) {
    for (int i = 0; i < kEventCount; ++i)
        if (bit == 1 << i) return i;
    return -1;
}

// One open handle. The Asio objects and the buffers they fill belong to the library's thread; the
// rest is shared with the callers of the C functions under m.
struct Channel {
    explicit Channel(asio::io_context& io) : connectTimer(io) {}

    int handle = 0;
    OpenRequest::Kind kind = OpenRequest::Kind::Tcp;
    std::string peer;  // device or address, for error texts
    std::unique_ptr<asio::serial_port> serial;
    std::unique_ptr<tcp::socket> socket;
    asio::steady_timer connectTimer;
    bool connectTimedOut = false;
    std::array<uint8_t, 65536> readBuffer{};
    std::vector<uint8_t> inflight;

    std::mutex m;
    std::deque<uint8_t> rx;       // received, not yet read
    std::vector<uint8_t> tx;      // taken by Vwrite, not yet handed to the device
    bool writing = false;         // a write is on its way to the device
    bool connected = false;       // CONNECT was raised
    bool ended = false;           // broken, failed, hung up or closed: no more traffic
    bool hungUp = false;          // the hang-up was requested
    bool readPaused = false;      // too much unread input: reading from the device waits
    bool canReadScheduled = false;
    uint64_t consumed = 0;        // counts reads and discards
    std::size_t skip = 0;         // bytes a discard dropped that the socket had not yet handed over
    int lastError = 0;
    std::string lastErrorText;
};

struct Registration {
    VCallback callback = nullptr;
    void* user = nullptr;
};

struct Registrations {
    std::array<Registration, kEventCount> events{};
    int pending = 0;  // events raised while their bit had no callback
};

class Library {
public:
    Library() : work_(asio::make_work_guard(io)) {
        std::thread thread([this] { Run(); });
        threadId = thread.get_id();
        thread.detach();  // runs as long as the process
    }

    asio::io_context io;
    std::thread::id threadId;
    std::atomic<long> connectTimeoutMs{platform::kConnectTimeout.count()};

    int Add(const std::shared_ptr<Channel>& ch) {
        std::lock_guard lock(tableMutex_);
        ch->handle = nextHandle_++;
        channels_[ch->handle] = ch;
        std::lock_guard cbLock(cbMutex_);
        registrations_[ch->handle];
        return ch->handle;
    }

    std::shared_ptr<Channel> Find(int handle) {
        std::lock_guard lock(tableMutex_);
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : it->second;
    }

    std::shared_ptr<Channel> Remove(int handle) {
        std::shared_ptr<Channel> ch;
        {
            std::lock_guard lock(tableMutex_);
            auto it = channels_.find(handle);
            if (it == channels_.end()) return nullptr;
            ch = it->second;
            channels_.erase(it);
        }
        std::unique_lock lock(cbMutex_);
        registrations_.erase(handle);
        if (!OnThread()) idle_.wait(lock, [&] { return !(running_ && runningHandle_ == handle); });
        return ch;
    }

    bool OnThread() const { return std::this_thread::get_id() == threadId; }

    // The library's thread. Traffic comes in exchanges: after a handler the thread keeps polling for
    // a moment, so the answer to what was just sent, or the next request, does not wait for a wake-up.
    // Waiting for an answer after a write is its own place of waiting: over a slow line it never pays
    // and stops spinning, and with it the wait for the program's next request. Not spinning after a
    // write matters beyond the processor time: on a pseudo-terminal the kernel hands the bytes just
    // written to the other end on a worker that may have to wait for this very processor, so a spin
    // after a write holds the request back for as long as it lasts.
    void Run() {
        platform::SpinPlace* place = &afterOther_;
        while (io.run_one() > 0) {
            place->Woken();
            do {
                place = wrote_ ? &afterWrite_ : &afterOther_;
                wrote_ = false;
            } while (place->Until([this] { return io.poll() > 0; }));
        }
    }
    // Set by a handler that has finished handing bytes to a device (library thread only).
    void Wrote() { wrote_ = true; }

    // Calls the callback of the event on the library's thread, or keeps the event for later.
    void Raise(int handle, int bit) {
        Registration r;
        {
            std::lock_guard lock(cbMutex_);
            auto it = registrations_.find(handle);
            if (it == registrations_.end()) return;
            r = it->second.events[EventIndex(bit)];
            if (!r.callback) {
                it->second.pending |= bit;
                return;
            }
            running_ = true;
            runningHandle_ = handle;
            runningUser_ = r.user;
        }
        r.callback(handle, r.user);
        {
            std::lock_guard lock(cbMutex_);
            running_ = false;
            runningHandle_ = 0;
            runningUser_ = nullptr;
        }
        idle_.notify_all();
    }

    // Registers a callback; returns the event kept for it (0 when none).
    int Register(int handle, int bit, VCallback callback, void* user, bool& known) {
        std::lock_guard lock(cbMutex_);
        auto it = registrations_.find(handle);
        known = it != registrations_.end();
        if (!known) return 0;
        it->second.events[EventIndex(bit)] = {callback, user};
        if (!callback || !(it->second.pending & bit)) return 0;
        it->second.pending &= ~bit;
        return bit;
    }

    void Detach(void* user) {
        std::unique_lock lock(cbMutex_);
        for (auto& [handle, regs] : registrations_)
            for (Registration& r : regs.events)
                if (r.user == user) r = Registration{};
        if (!OnThread()) idle_.wait(lock, [&] { return !(running_ && runningUser_ == user); });
    }

private:
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    // Waiting for an answer after a write; waiting for the program's next step, only while answers
    // come within the spin window.
    platform::SpinPlace afterWrite_;
    platform::SpinPlace afterOther_{&afterWrite_};
    bool wrote_ = false;
    std::mutex tableMutex_;
    std::map<int, std::shared_ptr<Channel>> channels_;
    int nextHandle_ = 1;

    std::mutex cbMutex_;
    std::condition_variable idle_;
    std::map<int, Registrations> registrations_;
    bool running_ = false;
    int runningHandle_ = 0;
    void* runningUser_ = nullptr;
};

Library& Lib() {
    // Never destroyed: ports of objects that outlive static destruction may still close handles.
    static Library* library = new Library;
    return *library;
}

thread_local int tOpenError = 0;
thread_local std::string tOpenErrorText;

// Why a device could not be opened, in the library's words.
std::string DeviceOpenError(int err) {
    if (err == platform::kForeignLink) {
        const platform::ForeignLink& link = platform::LastForeignLink();
        return "the link " + link.link + " belongs to another user (" + std::to_string(link.owner) +
               "), whose links are not followed";
    }
    if (err == platform::kNotCharacterDevice) return "not a character device";
    return std::strerror(err);
}

int OpenFailed(int code, const std::string& detail) {
    tOpenError = code;
    tOpenErrorText = platform::LibraryErrorText(code) + " (" + detail + ")";
    return code;
}

void CloseStreams(Channel& ch) {
    asio::error_code ec;
    ch.connectTimer.cancel();
    if (ch.socket) ch.socket->close(ec);
    if (ch.serial) ch.serial->close(ec);
}

// Raises an event of the channel; events of the traffic itself are dropped once it has ended.
void Emit(const std::shared_ptr<Channel>& ch, int bit) {
    if (bit & kConnectionEvents) {
        std::lock_guard lock(ch->m);
        if (ch->ended) return;
    }
    Lib().Raise(ch->handle, bit);
}

// The channel ends with an error: no more traffic, ERROR raised with the code.
void Fail(const std::shared_ptr<Channel>& ch, int code, const std::string& detail) {
    {
        std::lock_guard lock(ch->m);
        if (ch->ended) return;
        ch->ended = true;
        ch->lastError = code;
        ch->lastErrorText = platform::LibraryErrorText(code) + " (" + ch->peer + ": " + detail + ")";
    }
    CloseStreams(*ch);
    Lib().Raise(ch->handle, kVEventERROR);
}

void StartRead(const std::shared_ptr<Channel>& ch);

void DoCanRead(const std::shared_ptr<Channel>& ch);

void ScheduleCanRead(const std::shared_ptr<Channel>& ch) {
    {
        std::lock_guard lock(ch->m);
        if (ch->canReadScheduled || ch->rx.empty() || ch->ended) return;
        ch->canReadScheduled = true;
    }
    asio::post(Lib().io, [ch] { DoCanRead(ch); });
}

// CANREAD is raised again as long as input remains and the callback keeps reading.
void DoCanRead(const std::shared_ptr<Channel>& ch) {
    uint64_t before;
    {
        std::lock_guard lock(ch->m);
        ch->canReadScheduled = false;
        if (ch->rx.empty() || ch->ended) return;
        before = ch->consumed;
    }
    Lib().Raise(ch->handle, kVEventCANREAD);
    bool again;
    {
        std::lock_guard lock(ch->m);
        again = !ch->rx.empty() && ch->consumed != before;
    }
    if (again) ScheduleCanRead(ch);
}

void StartRead(const std::shared_ptr<Channel>& ch) {
    auto handler = [ch](const asio::error_code& ec, std::size_t n) {
        {
            std::lock_guard lock(ch->m);
            if (ch->ended) return;
        }
        if (ec) {
            Fail(ch, kVFehlerAbgebrochen,
                 ec == asio::error::eof ? std::string("the other end closed the connection") : ec.message());
            return;
        }
        bool pause;
        {
            std::lock_guard lock(ch->m);
            const std::size_t dropped = std::min(ch->skip, n);
            ch->skip -= dropped;
            ch->rx.insert(ch->rx.end(), ch->readBuffer.begin() + static_cast<long>(dropped),
                          ch->readBuffer.begin() + static_cast<long>(n));
            pause = ch->rx.size() >= platform::kMaxUnreadBytes;
            ch->readPaused = pause;
        }
        ScheduleCanRead(ch);
        if (!pause) StartRead(ch);
    };
    if (ch->serial) ch->serial->async_read_some(asio::buffer(ch->readBuffer), handler);
    else ch->socket->async_read_some(asio::buffer(ch->readBuffer), handler);
}

void WriteDone(const std::shared_ptr<Channel>& ch, const asio::error_code& ec);

void StartWrite(const std::shared_ptr<Channel>& ch) {
    {
        std::lock_guard lock(ch->m);
        if (ch->ended) {
            ch->writing = false;
            return;
        }
        ch->inflight.swap(ch->tx);
        ch->tx.clear();
    }
    auto handler = [ch](const asio::error_code& ec, std::size_t) { WriteDone(ch, ec); };
    if (ch->serial) asio::async_write(*ch->serial, asio::buffer(ch->inflight), handler);
    else asio::async_write(*ch->socket, asio::buffer(ch->inflight), handler);
}

// A write has handed its bytes to the device: the next one, or CANWRITE.
void WriteDone(const std::shared_ptr<Channel>& ch, const asio::error_code& ec) {
    bool more;
    {
        std::lock_guard lock(ch->m);
        if (ch->ended || ec) ch->writing = false;
        if (ch->ended) return;
        more = !ec && !ch->tx.empty();
        if (!ec && !more) ch->writing = false;
    }
    Lib().Wrote();
    if (ec) Fail(ch, kVFehlerAbgebrochen, ec.message());
    else if (more) StartWrite(ch);
    else Emit(ch, kVEventCANWRITE);
}

// Hands bytes straight to a serial device from the caller's thread while no write is under way
// (lock held): the request leaves at once instead of after the library's thread has woken up, which
// on a slow line is most of the time between an answer and the next request. Over TCP the library's
// thread writes, gathering what several jobs hand over in a row into one write. Returns the bytes
// written; 0 when the device takes none now or fails, and the library's thread then writes them
// (and reports the failure). The descriptor is not blocking, and it stays open while the channel
// has not ended, which the lock guarantees.
std::size_t WriteNow(Channel& ch, const uint8_t* bytes, std::size_t count) {
    if (!ch.serial || ch.writing || !ch.tx.empty() || ch.ended || !ch.connected || !ch.serial->is_open()) return 0;
    const ssize_t n = ::write(ch.serial->native_handle(), bytes, count);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// The connection is up: CONNECT, then CANWRITE, then input is read.
void Connected(const std::shared_ptr<Channel>& ch) {
    {
        std::lock_guard lock(ch->m);
        if (ch->ended) return;
        ch->connected = true;
    }
    Emit(ch, kVEventCONNECT);
    Emit(ch, kVEventCANWRITE);
    StartRead(ch);
}

void StartConnect(const std::shared_ptr<Channel>& ch, const tcp::endpoint& endpoint) {
    {
        std::lock_guard lock(ch->m);
        if (ch->ended) return;
    }
    const long timeout = Lib().connectTimeoutMs;
    ch->connectTimer.expires_after(std::chrono::milliseconds(timeout));
    ch->connectTimer.async_wait([ch](const asio::error_code& ec) {
        if (ec) return;
        ch->connectTimedOut = true;
        asio::error_code ignored;
        ch->socket->close(ignored);
    });
    // Opened here rather than by the connect, so that programs the process starts do not get it.
    asio::error_code opened;
    ch->socket->open(endpoint.protocol(), opened);
    if (!opened) ::fcntl(ch->socket->native_handle(), F_SETFD, FD_CLOEXEC);
    ch->socket->async_connect(endpoint, [ch, timeout](const asio::error_code& ec) {
        ch->connectTimer.cancel();
        if (ec) {
            Fail(ch, kVFehlerAufbau,
                 ch->connectTimedOut ? "no connection within " + std::to_string(timeout) + " ms" : ec.message());
            return;
        }
        asio::error_code ignored;
        ch->socket->set_option(tcp::no_delay(true), ignored);
        Connected(ch);
    });
}

int OpenSerial(const OpenRequest& r, const std::shared_ptr<Channel>& ch) {
    const std::string device = platform::ComPortDevice(r.comNumber);
    ch->peer = device;
    ch->serial = std::make_unique<asio::serial_port>(Lib().io);
    asio::error_code ec;
    // The device named is walked as every file is (no link of another user followed) and only a
    // character device is opened: a file or a FIFO under the name is never taken for a port.
    int opened = -1;
    if (const int err = platform::OpenDevice(device, opened); err != 0)
        return OpenFailed(kVFehlerAufbau, device + ": " + DeviceOpenError(err));
    // Raw bytes both ways, as a port of the library: no echo, no line editing, no translation.
    struct termios ios {};
    if (::tcgetattr(opened, &ios) == 0) {
        ::cfmakeraw(&ios);
        ios.c_iflag |= IGNPAR;
        ios.c_cflag |= CREAD | CLOCAL;
        static_cast<void>(::tcsetattr(opened, TCSANOW, &ios));
    }
    ch->serial->assign(opened, ec);
    if (ec) {
        ::close(opened);
        return OpenFailed(kVFehlerAufbau, device + ": " + ec.message());
    }

    using Base = asio::serial_port_base;
    const auto parity = r.parity == OpenRequest::Parity::Even  ? Base::parity::even
                        : r.parity == OpenRequest::Parity::Odd ? Base::parity::odd
                                                               : Base::parity::none;
    const auto flow = r.flow == OpenRequest::Flow::Hardware   ? Base::flow_control::hardware
                      : r.flow == OpenRequest::Flow::Software ? Base::flow_control::software
                                                              : Base::flow_control::none;
    const auto stop = r.stopBits == 2 ? Base::stop_bits::two : Base::stop_bits::one;
    const char* step = "speed";
    ch->serial->set_option(Base::baud_rate(r.baudRate), ec);
    if (!ec) step = "data bits", ch->serial->set_option(Base::character_size(r.dataBits), ec);
    if (!ec) step = "parity", ch->serial->set_option(Base::parity(parity), ec);
    if (!ec) step = "stop bits", ch->serial->set_option(Base::stop_bits(stop), ec);
    if (!ec) step = "flow control", ch->serial->set_option(Base::flow_control(flow), ec);
    if (ec) {
        const std::string reason = ec.message();
        ch->serial->close(ec);
        return OpenFailed(kVFehlerAufbau, device + ": " + step + ": " + reason);
    }
    // The modem lines that the text fixes. Devices without modem lines (pseudo-terminals) refuse
    // the request, which is of no concern to them.
    const int fd = ch->serial->native_handle();
    for (const auto& [line, bit] : {std::pair{r.dtr, TIOCM_DTR}, std::pair{r.rts, TIOCM_RTS}}) {
        if (!line) continue;
        int bits = bit;
        if (ioctl(fd, *line ? TIOCMBIS : TIOCMBIC, &bits) != 0 && errno != ENOTTY && errno != EINVAL) {
            const int e = errno;
            ch->serial->close(ec);
            return OpenFailed(kVFehlerAufbau, device + ": modem lines: " + std::strerror(e));
        }
    }
    const int handle = Lib().Add(ch);
    asio::post(Lib().io, [ch] { Connected(ch); });
    return handle;
}

int OpenTcp(const OpenRequest& r, const std::shared_ptr<Channel>& ch) {
    const int port = r.kind == OpenRequest::Kind::ComServer ? platform::ComServerTcpPort(r.comNumber) : r.tcpPort;
    ch->peer = r.address + ":" + std::to_string(port);
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(r.address, ec);
    if (ec) return OpenFailed(kVFehlerAufbau, "\"" + r.address + "\" is not an IP address");
    ch->socket = std::make_unique<tcp::socket>(Lib().io);
    const int handle = Lib().Add(ch);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    asio::post(Lib().io, [ch, endpoint] { StartConnect(ch, endpoint); });
    return handle;
}

// Discards what the device holds in one direction. On a working connection this happens at once,
// in order with the bytes the caller writes straight to the device (WriteNow); before the
// connection is up the library's thread does it.
void Flush(const std::shared_ptr<Channel>& ch, int queue) {
    {
        std::lock_guard lock(ch->m);
        if (ch->ended) return;
        if (ch->socket) {
            // What the socket holds has arrived as well: the reader drops as many bytes as it holds
            // now. (While the library's thread is busy, nothing moves them to the input.)
            int waiting = 0;
            if (queue == TCIFLUSH && ch->connected && ch->socket->is_open() &&
                ioctl(ch->socket->native_handle(), FIONREAD, &waiting) == 0)
                ch->skip = static_cast<std::size_t>(std::max(waiting, 0));
            return;
        }
        if (!ch->serial) return;
        if (ch->connected) {
            if (ch->serial->is_open()) tcflush(ch->serial->native_handle(), queue);
            return;
        }
    }
    asio::post(Lib().io, [ch, queue] {
        if (ch->serial->is_open()) tcflush(ch->serial->native_handle(), queue);
    });
}


}  // namespace

namespace platform {

void SetConnectTimeout(std::chrono::milliseconds timeout) { Lib().connectTimeoutMs = timeout.count(); }

bool OnLibraryThread() { return Lib().OnThread(); }

std::string LibraryErrorText(int code) {
    switch (code) {
        case 0: return "";
        case kVFehlerAufbau: return "Verbindungsaufbau nicht m\xF6" "glich!";
        case kVFehlerBeendet: return "Verbindung beendet!";
        case kVFehlerKeineVerbindung: return "Keine Verbindung vorhanden!";
        case kVFehlerUnbekannteSteuerung: return "Unbekannter Steuerbefehl!";
        case kVFehlerBesetzt: return "Gegenstelle besetzt!";
        case kVFehlerKeineAntwort: return "Keine Antwort!";
        case kVFehlerAdresse: return "Adresse existiert nicht!";
        case kVFehlerWahlsperre: return "Wahlsperre aktiv!";
        case kVFehlerKeinWaehlton: return "Kein W\xE4" "hlton!";
        case kVFehlerAbgebrochen: return "Verbindung abgebrochen!";
        default: return "Fehler " + std::to_string(code) + "!";
    }
}

struct LibraryTimer::State {
    State(asio::io_context& io, std::function<void()> h) : timer(io), handler(std::move(h)) {}
    asio::steady_timer timer;  // library thread only
    const std::function<void()> handler;
    std::mutex m;
    std::condition_variable idle;
    bool enabled = false;
    bool running = false;
    bool dead = false;
    uint64_t generation = 0;
    std::chrono::milliseconds interval{0};
};

LibraryTimer::LibraryTimer(std::function<void()> handler)
    : state_(std::make_shared<State>(Lib().io, std::move(handler))) {}

LibraryTimer::~LibraryTimer() { StopAndWait(); }

void LibraryTimer::SetInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(state_->m);
    state_->interval = interval;
}

std::chrono::milliseconds LibraryTimer::Interval() const {
    std::lock_guard lock(state_->m);
    return state_->interval;
}

bool LibraryTimer::Enabled() const {
    std::lock_guard lock(state_->m);
    return state_->enabled;
}

void LibraryTimer::Start() {
    uint64_t generation;
    std::chrono::milliseconds interval;
    {
        std::lock_guard lock(state_->m);
        if (state_->dead) return;
        state_->enabled = true;
        generation = ++state_->generation;
        interval = state_->interval;
    }
    if (interval.count() <= 0) return;
    asio::post(Lib().io, [s = state_, generation, interval] {
        s->timer.expires_after(interval);
        s->timer.async_wait([s, generation](const asio::error_code& ec) {
            if (ec) return;
            {
                std::lock_guard lock(s->m);
                if (s->dead || !s->enabled || s->generation != generation) return;
                s->enabled = false;
                s->running = true;
            }
            s->handler();
            {
                std::lock_guard lock(s->m);
                s->running = false;
            }
            s->idle.notify_all();
        });
    });
}

void LibraryTimer::Stop() {
    {
        std::lock_guard lock(state_->m);
        state_->enabled = false;
        ++state_->generation;
    }
    asio::post(Lib().io, [s = state_] { s->timer.cancel(); });
}

void LibraryTimer::StopAndWait() {
    {
        std::unique_lock lock(state_->m);
        if (state_->dead) return;
        state_->dead = true;
        state_->enabled = false;
        ++state_->generation;
        if (!OnLibraryThread()) state_->idle.wait(lock, [&] { return !state_->running; });
    }
    asio::post(Lib().io, [s = state_] { s->timer.cancel(); });
}

}  // namespace platform

extern "C" {

int Vopen(const char* text) {
    OpenRequest r;
    std::string error;
    if (!text) return OpenFailed(kVFehlerAufbau, "no open text");
    if (!platform::ParseOpenText(text, r, error)) return OpenFailed(kVFehlerAufbau, error);
    switch (r.kind) {
        case OpenRequest::Kind::DialUp:
            return OpenFailed(kVFehlerAufbau, "DF\xDC" "-Verbindungen werden unter Linux nicht unterst\xFC" "tzt");
        case OpenRequest::Kind::Modem:
            return OpenFailed(kVFehlerAufbau, "Modem-Verbindungen werden unter Linux nicht unterst\xFC" "tzt");
        default: break;
    }
    auto ch = std::make_shared<Channel>(Lib().io);
    ch->kind = r.kind;
    return r.kind == OpenRequest::Kind::Serial ? OpenSerial(r, ch) : OpenTcp(r, ch);
}

int Vsetevent(int handle, int event, VCallback callback, void* user) {
    if (EventIndex(event) < 0) return -1;
    bool known;
    const int pending = Lib().Register(handle, event, callback, user, known);
    if (!known) return kVFehlerKeineVerbindung;
    if (pending) {
        if (auto ch = Lib().Find(handle)) {
            if (pending == kVEventCANREAD) ScheduleCanRead(ch);
            else asio::post(Lib().io, [handle, pending] { Lib().Raise(handle, pending); });
        }
    }
    return 0;
}

int Vwrite(int handle, const void* data, int count) {
    auto ch = Lib().Find(handle);
    if (!ch) return kVFehlerKeineVerbindung;
    if (count < 0 || (count > 0 && !data)) return -1;
    int taken;
    bool start, rest = false;
    std::size_t direct = 0;
    {
        std::lock_guard lock(ch->m);
        if (ch->ended || !ch->connected) return kVFehlerKeineVerbindung;
        taken = std::min(count, platform::kSendBufferSize - static_cast<int>(ch->tx.size()));
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (taken > 0) direct = WriteNow(*ch, bytes, static_cast<std::size_t>(taken));
        ch->tx.insert(ch->tx.end(), bytes + direct, bytes + taken);
        start = !ch->writing && taken > 0;
        if (start) ch->writing = true;
        rest = !ch->tx.empty();
    }
    // What went out directly is reported like any write, by CANWRITE from the library's thread;
    // the rest follows through it.
    if (start && !rest) asio::post(Lib().io, [ch] { WriteDone(ch, {}); });
    else if (start) asio::post(Lib().io, [ch] { StartWrite(ch); });
    return taken;
}

int Vread(int handle, void* buffer, int count) {
    auto ch = Lib().Find(handle);
    if (!ch) return kVFehlerKeineVerbindung;
    if (count <= 0 || !buffer) return 0;
    int n;
    bool resume = false;
    {
        std::lock_guard lock(ch->m);
        n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), ch->rx.size()));
        std::copy_n(ch->rx.begin(), n, static_cast<uint8_t*>(buffer));
        ch->rx.erase(ch->rx.begin(), ch->rx.begin() + n);
        ch->consumed += static_cast<uint64_t>(n);
        if (ch->readPaused && ch->rx.size() < platform::kMaxUnreadBytes / 2 && !ch->ended) {
            ch->readPaused = false;
            resume = true;
        }
    }
    if (resume) asio::post(Lib().io, [ch] { StartRead(ch); });
    return n;
}

int Vctl(int handle, int code, int) {
    auto ch = Lib().Find(handle);
    if (!ch) return kVFehlerKeineVerbindung;
    switch (code) {
        case kVctlEingabeVerwerfen: {
            bool resume = false;
            {
                std::lock_guard lock(ch->m);
                ch->rx.clear();
                ++ch->consumed;
                if (ch->readPaused && !ch->ended) {
                    ch->readPaused = false;
                    resume = true;
                }
            }
            if (resume) asio::post(Lib().io, [ch] { StartRead(ch); });
            Flush(ch, TCIFLUSH);
            return 0;
        }
        case kVctlAusgabeVerwerfen: {
            std::lock_guard lock(ch->m);
            ch->tx.clear();
        }
            Flush(ch, TCOFLUSH);
            return 0;
        case kVctlAuflegen: {
            bool first;
            {
                std::lock_guard lock(ch->m);
                first = !ch->hungUp;
                ch->hungUp = true;
                ch->ended = true;
            }
            if (first) {
                asio::post(Lib().io, [ch] {
                    CloseStreams(*ch);
                    Lib().Raise(ch->handle, kVEventDISCONNECT);
                });
            }
            // A TCP socket reports the ended connection; serial and COM-server ports success.
            return ch->kind == OpenRequest::Kind::Tcp ? kVFehlerKeineVerbindung : 0;
        }
        case kVctlModus:
        case kVctlPause:
        case kVctlAuflegeZeit: return 0;
        default: return kVFehlerUnbekannteSteuerung;
    }
}

int Verror(int handle, char* text) {
    int code;
    std::string t;
    if (auto ch = Lib().Find(handle)) {
        std::lock_guard lock(ch->m);
        code = ch->lastError;
        t = ch->lastErrorText;
    } else if (handle <= 0 && tOpenError != 0) {
        code = tOpenError;
        t = tOpenErrorText;
    } else {
        code = kVFehlerKeineVerbindung;
        t = platform::LibraryErrorText(code);
    }
    if (text) {
        const std::size_t n = std::min<std::size_t>(t.size(), 256);
        std::memcpy(text, t.data(), n);
        text[n] = '\0';
    }
    return code;
}

int Vclose(int handle) {
    auto ch = Lib().Remove(handle);
    if (!ch) return kVFehlerKeineVerbindung;
    {
        std::lock_guard lock(ch->m);
        ch->ended = true;
    }
    asio::post(Lib().io, [ch] { CloseStreams(*ch); });
    return 0;
}

int Vdetach(void* user) {
    Lib().Detach(user);
    return 0;
}

}  // extern "C"

// --- Vport ---

namespace {
int CallbackCONNECT(int, void* user) { static_cast<Vport*>(user)->OnCONNECT(); return 0; }
int CallbackCANREAD(int, void* user) { static_cast<Vport*>(user)->OnCANREAD(); return 0; }
int CallbackCANWRITE(int, void* user) { static_cast<Vport*>(user)->OnCANWRITE(); return 0; }
int CallbackDISCONNECT(int, void* user) { static_cast<Vport*>(user)->OnDISCONNECT(); return 0; }
int CallbackERROR(int, void* user) { static_cast<Vport*>(user)->OnERROR(); return 0; }
int CallbackNONSTD(int, void* user) { static_cast<Vport*>(user)->OnNONSTD(); return 0; }
int CallbackPROTOCOL(int, void* user) { static_cast<Vport*>(user)->OnPROTOCOL(); return 0; }
}  // namespace

Vport::Vport() = default;

Vport::~Vport() { Abkoppeln(); }

void Vport::Abkoppeln() {
    ::Vdetach(static_cast<void*>(this));
    if (Handle >= 0) Vclose();
}

int Vport::Vopen(const std::string& text) {
    if (Handle >= 0) return -1;
    const int result = ::Vopen(text.substr(0, 256).c_str());
    Handle = result;
    EreignisseRegistrieren();
    return result;
}

void Vport::EreignisseRegistrieren() {
    const int h = Handle;
    if (h < 0) return;
    void* self = static_cast<void*>(this);
    ::Vsetevent(h, kVEventCONNECT, CallbackCONNECT, self);
    ::Vsetevent(h, kVEventCANREAD, CallbackCANREAD, self);
    ::Vsetevent(h, kVEventCANWRITE, CallbackCANWRITE, self);
    ::Vsetevent(h, kVEventDISCONNECT, CallbackDISCONNECT, self);
    ::Vsetevent(h, kVEventERROR, CallbackERROR, self);
    ::Vsetevent(h, kVEventNONSTD, CallbackNONSTD, self);
    ::Vsetevent(h, kVEventPROTOCOL, CallbackPROTOCOL, self);
}

int Vport::Vclose() {
    const int result = ::Vclose(Handle);
    Handle = -1;
    return result;
}

int Vport::Vread(uint8_t* buffer, int count) { return ::Vread(Handle, buffer, count); }

int Vport::Vwrite(const uint8_t* data, int count) { return ::Vwrite(Handle, data, count); }

int Vport::Vctl(int code, int value) { return ::Vctl(Handle, code, value); }

int Vport::Verror(std::string& text) {
    char buffer[257] = {};
    const int code = ::Verror(Handle, buffer);
    text = buffer;
    return code;
}
