#pragma once
// The open texts of the communication library, parsed into what is to be opened. Layers are
// separated by "/", a layer is "NAME", "NAME:arg" or "NAME:arg:arg", options follow a layer after
// commas as "key=value"; names, keys and values compare without regard to case; text in double
// quotes is taken whole.

#include <optional>
#include <string>

namespace platform {

struct OpenRequest {
    enum class Kind { Serial, Tcp, ComServer, DialUp, Modem };
    enum class Parity { None, Even, Odd };
    enum class Flow { None, Hardware, Software };

    Kind kind = Kind::Tcp;
    int comNumber = 0;          // Serial, ComServer
    std::string address;        // Tcp, ComServer
    int tcpPort = 0;            // Tcp
    unsigned baudRate = 9600;   // Serial
    unsigned dataBits = 8;
    Parity parity = Parity::None;
    unsigned stopBits = 1;
    Flow flow = Flow::None;
    std::optional<bool> dtr;    // modem lines to set at opening
    std::optional<bool> rts;
};

// Parses an open text. False with a reason in error when the text is not understood.
bool ParseOpenText(const std::string& text, OpenRequest& request, std::string& error);

// The serial device of COM n: key "COMn" of section [COMPORTS] of the program's INI file, else
// /dev/ttyS<n-1>.
std::string ComPortDevice(int comNumber);

// The TCP port of COM-server port n: key "COMn" of section [COMSERVERPORTS] of the program's INI
// file, else 8000 + n - 1.
int ComServerTcpPort(int comNumber);

}  // namespace platform
