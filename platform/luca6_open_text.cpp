/*
 * Turns an open text into an OpenRequest and finds the serial device or TCP port configured for a
 * COM number. ParseOpenText cuts the text into layers and walks them from left to right; a layer's
 * head sets the target, while its options go into one map shared by the whole text. That map is
 * read only after the last layer, so an option counts whichever layer it follows. The two lookup
 * functions at the end consult the program's INI file and compute a default when it has no usable
 * entry.
 */
#include "luca6_open_text.h"

#include <cctype>
#include <map>
#include <vector>

#include "inifile.h"
#include "program_folder.h"

namespace platform {
namespace {

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Quotes come off only as a pair at both ends, and blanks inside them survive: `" a "` gives ` a
// `, while a lone `"` stays as it is.
std::string Unquote(const std::string& s) {
    const std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
    return t;
}

// Splits at sep outside double quotes.
std::vector<std::string> Split(const std::string& text, char sep) {
    // Starting with one part means the result is never empty, so callers may index part 0 even for
    // an empty text. Empty parts are kept: `a,,b` gives three.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (char c : text) {
        // The quote is noted but still copied into the part, because a part may be split again at
        // another separator and Unquote needs to see it.
        if (c == '"') quoted = !quoted;
        if (c == sep && !quoted) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

bool ParseNumber(const std::string& text, long max, long& value) {
    const std::string t = Trim(text);
    // The limit of nine digits keeps the sum below 1000000000, which fits a 32-bit long, so the
    // loop cannot overflow. Leading zeros count towards the nine, and a sign is refused as a
    // non-digit.
    if (t.empty() || t.size() > 9) return false;
    value = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

bool ParseFrame(const std::string& text, OpenRequest& r, std::string& error) {
    const std::string f = Upper(Trim(text));
    if (f.size() != 3 || f[0] < '5' || f[0] > '8' || (f[2] != '1' && f[2] != '2')) {
        error = "frame \"" + text + "\" is not understood (data bits 5-8, parity N/E/O, stop bits 1 or 2)";
        return false;
    }
    // "8E1" gives 8 data bits, even parity and 1 stop bit. Both numbers are stored before the
    // parity is checked, so a refused parity leaves the request partly changed.
    r.dataBits = static_cast<unsigned>(f[0] - '0');
    r.stopBits = static_cast<unsigned>(f[2] - '0');
    switch (f[1]) {
        case 'N': r.parity = OpenRequest::Parity::None; break;
        case 'E': r.parity = OpenRequest::Parity::Even; break;
        case 'O': r.parity = OpenRequest::Parity::Odd; break;
        default: error = "parity of frame \"" + text + "\" is not supported (N, E or O)"; return false;
    }
    return true;
}

// Leaves line untouched on failure. An optional without a value means the text did not mention the
// line, which differs from OFF.
bool ParseOnOff(const std::string& key, const std::string& value, std::optional<bool>& line, std::string& error) {
    const std::string v = Upper(value);
    if (v == "ON") line = true;
    else if (v == "OFF") line = false;
    else {
        error = key + "=" + value + " is neither ON nor OFF";
        return false;
    }
    return true;
}

}  // namespace

bool ParseOpenText(const std::string& text, OpenRequest& r, std::string& error) {
    r = OpenRequest{};
    std::map<std::string, std::string> options;  // keys in capitals
    bool tcp = false, socket = false, serial = false;
    for (const std::string& layer : Split(text, '/')) {
        std::vector<std::string> items = Split(layer, ',');
        const std::vector<std::string> head = Split(Trim(items[0]), ':');
        const std::string name = Upper(Trim(head[0]));
        for (size_t i = 1; i < items.size(); ++i) {
            const std::string item = Trim(items[i]);
            if (item.empty()) continue;
            const size_t eq = item.find('=');
            const std::string key = Upper(Trim(item.substr(0, eq)));
            // An item without "=" is stored with an empty value, and a key given twice keeps the
            // later value. In `COM:3,SPEED=9600,SPEED=19200` the speed is 19200.
            options[key] = eq == std::string::npos ? std::string() : Unquote(item.substr(eq + 1));
        }
        long n = 0;
        if (name == "ASYNC" || name == "STXETX") {
            // The options of this layer are already in the map at this point, so skipping the rest
            // loses nothing.
            continue;  // the bytes go through unchanged
        } else if (name == "RAS") {
            // Returns at once: later layers are not looked at, and options gathered so far are
            // neither checked nor applied. TAPI below does the same.
            r.kind = OpenRequest::Kind::DialUp;
            return true;
        } else if (name == "TAPI") {
            r.kind = OpenRequest::Kind::Modem;
            return true;
        } else if (name == "COM") {
            if (head.size() != 2 || !ParseNumber(head[1], 255, n) || n < 1) {
                error = "COM port number missing or out of range in \"" + layer + "\"";
                return false;
            }
            serial = true;
            r.comNumber = static_cast<int>(n);
        } else if (name == "WTCOMSRV") {
            if (head.size() != 3 || !ParseNumber(head[1], 255, n) || n < 1) {
                error = "COM-server port number or address missing in \"" + layer + "\"";
                return false;
            }
            r.kind = OpenRequest::Kind::ComServer;
            r.comNumber = static_cast<int>(n);
            r.address = Trim(head[2]);
        } else if (name == "TCP") {
            if (head.size() != 2 || !ParseNumber(head[1], 65535, n) || n < 1) {
                error = "TCP port missing or out of range in \"" + layer + "\"";
                return false;
            }
            tcp = true;
            r.tcpPort = static_cast<int>(n);
        } else if (name == "SOCKET") {
            socket = true;
            r.address = head.size() >= 2 ? Trim(head[1]) : std::string();
        } else {
            error = "unknown layer \"" + Trim(items[0]) + "\"";
            return false;
        }
    }
    // A COM layer decides the kind even when network layers are present too. Without one or a COM
    // server, TCP and SOCKET must both have appeared, in either order.
    if (serial) {
        r.kind = OpenRequest::Kind::Serial;
    } else if (r.kind != OpenRequest::Kind::ComServer) {
        if (!tcp || !socket) {
            error = "the text names neither a serial port nor a TCP socket";
            return false;
        }
        r.kind = OpenRequest::Kind::Tcp;
    }
    // Catches a SOCKET layer without an argument, which the loop accepts with an empty address.
    if (r.kind != OpenRequest::Kind::Serial && r.address.empty()) {
        error = "the address is empty";
        return false;
    }
    // A TCP connection has no line settings, so its options are not even checked: a meaningless
    // SPEED does not make the text fail.
    if (r.kind == OpenRequest::Kind::Tcp) return true;

    // Serial settings; over a COM server they cannot be applied, but they must make sense.
    long n = 0;
    if (auto it = options.find("SPEED"); it != options.end()) {
        if (!ParseNumber(it->second, 4000000, n) || n == 0) {
            error = "speed \"" + it->second + "\" is not a baud rate";
            return false;
        }
        r.baudRate = static_cast<unsigned>(n);
    }
    if (auto it = options.find("FRAME"); it != options.end() && !ParseFrame(it->second, r, error)) return false;
    if (auto it = options.find("FLOW"); it != options.end()) {
        const std::string v = Upper(it->second);
        // A FLOW key without a value counts as NONE, whereas a bare SPEED, FRAME, DTR or RTS is an
        // error.
        if (v == "RTSCTS" || v == "HARDWARE") r.flow = OpenRequest::Flow::Hardware;
        else if (v == "XONXOFF" || v == "SOFTWARE") r.flow = OpenRequest::Flow::Software;
        else if (v == "NONE" || v.empty()) r.flow = OpenRequest::Flow::None;
        else {
            error = "flow control \"" + it->second + "\" is not understood (RTSCTS, XONXOFF or NONE)";
            return false;
        }
    }
    if (auto it = options.find("DTR"); it != options.end() && !ParseOnOff("DTR", it->second, r.dtr, error)) return false;
    if (auto it = options.find("RTS"); it != options.end() && !ParseOnOff("RTS", it->second, r.rts, error)) return false;
    // Tests whether RTS was given, not its value, so RTS=OFF is refused here as well.
    if (r.rts && r.flow == OpenRequest::Flow::Hardware) {
        error = "RTS cannot be set while RTS/CTS flow control drives it";
        return false;
    }
    return true;
}

std::string ComPortDevice(int comNumber) {
    const IniFile ini(ProgramPathWithExtension(".INI"));
    const std::string key = "COM" + std::to_string(comNumber);
    const std::string device = ini.ReadString("COMPORTS", key, "");
    // An empty entry counts as a missing one. The number is expected to be at least 1, as
    // ParseOpenText ensures for a serial request.
    return device.empty() ? "/dev/ttyS" + std::to_string(comNumber - 1) : device;
}

int ComServerTcpPort(int comNumber) {
    const IniFile ini(ProgramPathWithExtension(".INI"));
    const int port = ini.ReadInteger("COMSERVERPORTS", "COM" + std::to_string(comNumber), 0);
    // The default 0 of a missing key and a value outside 1 to 65535 both lead to the computed
    // port, for example 8002 for COM3.
    return port > 0 && port <= 65535 ? port : 8000 + comNumber - 1;
}

}  // namespace platform
