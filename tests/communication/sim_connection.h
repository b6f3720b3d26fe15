#pragma once
// A connection object against the simulator for the tests of the connection, the serial component
// and the transfer batch: the simulator started on loopback TCP in the gateway framing, a
// connection file for it in the program folder, and the simulator's log of requests taken apart.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KRSER32_Komp.h"
#include "krbsim_process.h"
#include "test_support.h"

namespace sim_connection {

using namespace std::chrono_literals;

template <class P>
bool WaitFor(P condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The request frames the simulator logged to the file at path (its lines "> " and the bytes in hex),
// in order.
inline std::vector<std::vector<uint8_t>> LoggedRequests(const std::string& path) {
    const auto bytes = krbsw_test::readFile(path);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::vector<uint8_t>> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("> ", 0) != 0) continue;
        std::vector<uint8_t> f;
        for (size_t i = 2; i + 1 < line.size(); i += 3)
            f.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        out.push_back(std::move(f));
    }
    return out;
}

// Writes a connection file into the program folder; its full path.
inline std::string WriteConnectionFile(const std::string& name, const std::string& body) {
    const std::string path = (krbsw_test::programFolder() / name).string();
    krbsw_test::writeFile(path, "[KRKOM-CONFIGURATION]\r\n" + body);
    return path;
}

// A TKRSER32 connected to a simulator in the gateway framing (device type KRNPN, or the one given).
class SimConnection {
public:
    explicit SimConnection(std::vector<std::string> simArgs, const std::string& deviceType = "KRNPN",
                           const std::string& extraKeys = "") {
        std::vector<std::string> args{"--framing", "gateway", "--tcp", "0", "--log", log_.file("sim.log")};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<krbsw_test::KrbsimProcess>(args);
        if (!sim->ready()) return;
        file = WriteConnectionFile("SIM.CON", "Devicetype=" + deviceType +
                                                  "\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                                                  "ETHER_PortNr=" +
                                                  std::to_string(sim->port()) + "\r\nReadWriteTimeout=500\r\n" +
                                                  extraKeys);
        Open();
    }
    ~SimConnection() { Close(); }

    // A new connection object on the same file (the old one closed and freed first).
    void Open() {
        Close();
        connection = std::make_unique<TKRSER32>(
            file, [this](TVerbindung&, int32_t code) { lastError = code; }, [this](TVerbindung&) { ++connects; },
            [this](TVerbindung&) { ++disconnects; });
        // The owner's handler runs just after the object marks itself connected: wait for both.
        const int before = connects;
        if (connection->Oeffnen()) WaitFor([&] { return connection->IstVerbunden() && connects > before; }, 5s);
    }
    void Close() {
        if (!connection) return;
        if (connection->IstVerbunden()) {
            const int before = disconnects;
            if (connection->Schliessen()) WaitFor([&] { return disconnects > before; }, 3s);
        }
        connection.reset();
    }

    bool ready() const { return connection && connection->IstVerbunden(); }

    // One request the simulator received.
    struct Request {
        bool read = false;
        uint8_t node = 0;
        uint16_t swNr = 0, offset = 0, count = 0;
        std::vector<uint8_t> data;
    };
    // The P-NET requests logged so far.
    std::vector<Request> Requests() const;

    std::unique_ptr<krbsw_test::KrbsimProcess> sim;
    std::string file;
    std::unique_ptr<TKRSER32> connection;
    std::atomic<int32_t> lastError{0};
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};

private:
    krbsw_test::TempDir log_;
};

inline std::vector<SimConnection::Request> SimConnection::Requests() const {
    std::vector<Request> out;
    for (const auto& f : LoggedRequests(log_.file("sim.log"))) {
        // Header: transaction, service, length; then destination, node, command, softwire, offset.
        if (f.size() < 13 || (f[8] != 0x12 && f[8] != 0x11)) continue;
        Request r;
        r.read = f[8] == 0x12;
        r.node = f[7];
        r.swNr = static_cast<uint16_t>(f[9] << 8 | f[10]);
        r.offset = static_cast<uint16_t>(f[11] << 8 | f[12]);
        if (r.read && f.size() >= 15) r.count = static_cast<uint16_t>(f[13] << 8 | f[14]);
        if (!r.read) {
            r.data.assign(f.begin() + 13, f.end());
            r.count = static_cast<uint16_t>(r.data.size());
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace sim_connection
