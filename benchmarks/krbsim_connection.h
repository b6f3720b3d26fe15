#pragma once
// What the benchmarks of the transfer layer share: a temporary program folder of their own and a
// serial component connected to the simulator's TCP gateway on loopback.

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "KRSER32_Komp.h"

namespace bench_krbsim {

// Makes /tmp/<name>_XXXXXX the program folder and its registry file the registry of this process.
inline std::string Programmordner(const std::string& name) {
    std::string vorlage = "/tmp/" + name + "_XXXXXX";
    const std::string ordner = ::mkdtemp(vorlage.data());
    ::setenv("KRBSW_HOME", ordner.c_str(), 1);
    ::setenv("KRBSW_REGISTRY", (ordner + "/registry").c_str(), 1);
    return ordner;
}

// A connection file BENCH.CON in the folder for the gateway at the port, and a serial component
// opened on it (connected, unless the simulator does not answer within 5 s).
inline std::unique_ptr<TKRSER32> GatewayVerbindung(const std::string& ordner, int port) {
    std::ofstream(ordner + "/BENCH.CON")
        << "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
        << "ETHER_PortNr=" << port << "\r\n";
    auto verbindung = std::make_unique<TKRSER32>(ordner + "/BENCH.CON", [](TVerbindung&, int32_t) {}, nullptr, nullptr);
    verbindung->Oeffnen();
    for (int i = 0; i < 5000 && !verbindung->IstVerbunden(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return verbindung;
}

}  // namespace bench_krbsim
