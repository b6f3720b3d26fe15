#pragma once
// What the tests that run the program in the test process share: its pauses shortened, a fresh
// start (the parameter stand-ins installed, the stored settings removed), a connection file to the
// simulator, and a start that runs until the program closes itself.

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "../communication/sim_connection.h"
#include "krbsim_process.h"
#include "Datenuebertragung.h"
#include "KRBCOM.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Programmeinstellungen.h"
#include "csv_test_support.h"
#include "progress.h"
#include "registry.h"

namespace program_run {

inline void ShortPausesAndFreshStart() {
    TForm1::BeendenPauseMs = 0;
    TForm1::VerbindungsWartezeitMs = 200;
    TForm1::UhrRuecklesePauseMs = 300;
    KRBCOMZeiten.BelegtWartenMs = 5;
    KRBCOMZeiten.KennungWartenMs = 5;
    KRBCOMZeiten.UhrSperreWartenMs = 5;
    Uebertragungszeiten.TabellenpauseMs = 1;
    Uebertragungszeiten.SperrpauseMs = 5;
    Uebertragungszeiten.SperreSekunden = 0.5;
    Uebertragungszeiten.BereitSekunden = 0.5;
    Uebertragungszeiten.BereitpauseMs = 2;
    DatenuebertragungVorpauseMs = 1;
    TForm2::SchliessenNachMs = 0;
    csv_test::InstallParameters();
    platform::Registry reg;
    reg.DeleteKey(EinstellungenSchluessel);
}

// The simulator in the gateway framing on a free loopback port, with these further arguments.
inline std::unique_ptr<krbsw_test::KrbsimProcess> GatewaySimulator(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--framing", "gateway", "--tcp", "0"};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<krbsw_test::KrbsimProcess>(all);
}

// How long the program waits for an answer of the simulator. Ample for the answers of a loaded
// machine (a thread-checked build on two busy cores): a test meets a timeout only where the
// simulator keeps an answer back.
inline constexpr int kAnswerTimeoutMs = 1500;

// SIM.CON in the program folder for the simulator in the gateway framing on this port; its path.
inline std::string SimulatorConnectionFile(int port) {
    return sim_connection::WriteConnectionFile("SIM.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                                          "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                                              std::to_string(port) + "\r\nReadWriteTimeout=" +
                                                              std::to_string(kAnswerTimeoutMs) + "\r\n");
}

// How long a run waits at most for its start pass (connect, search, identification and the jobs of
// the command line) on a machine so loaded that the pass outlasts the run's own limit.
inline constexpr int kStartPassLimitMs = 60000;

// Starts the program with these arguments (argv[0] added) and lets it run until it closes itself
// or the limit passes, and in any case until its start pass is done; the window stays for the
// caller (destroying it writes the result file).
inline std::unique_ptr<TForm1> Run(std::vector<std::string> arguments, int limitMs) {
    arguments.insert(arguments.begin(), "krbsw");
    // As in a program just started: nothing is known of a controller.
    Geraeteinfo = Tkrbinfo{};
    KommandozeileSetzen(arguments);
    KommandozeileInitialisieren();
    KrbvarInitialisieren();
    Kommandozeilenbetrieb = false;
    std::unique_ptr<TForm1> window = ProgrammStarten();
    // Connected after the window's own slot, so this runs once the start pass has returned. A start
    // that failed before its pass was due has none to wait for.
    bool startPassDone = !window->StartTimer->isActive();
    const QMetaObject::Connection startPass =
        QObject::connect(window->StartTimer, &QTimer::timeout, [&startPassDone] { startPassDone = true; });
    window->show();
    QElapsedTimer t;
    t.start();
    while (!window->SchliessenAngefordert() &&
           (t.elapsed() < limitMs || (!startPassDone && t.elapsed() < kStartPassLimitMs)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(startPass);
    return window;
}

// How long a test waits at most for the window's identification of the controller.
inline constexpr int kIdentificationLimitMs = 60000;

// After the window connected: waits until its refresh tick has taken the answers of the
// identification jobs once (the device type comes only from them), or the link is down. Before that
// a tick shows the controller as not yet identified, so a test that went on at once would depend on
// when the ticks come.
inline void IdentificationSettled() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kIdentificationLimitMs && Kommunikation && Kommunikation->IstVerbunden() &&
           !(GeraetOnline && Geraeteinfo.Geraetetyp != 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The base of fixtures that run the program against the simulator: the simulator, its connection
// file and the program's window.
class Fixture : public ::testing::Test {
protected:
    // The simulator in the gateway framing and a connection file SIM.CON for it.
    void Simulator(const std::vector<std::string>& args) {
        sim = GatewaySimulator(args);
        ASSERT_TRUE(sim->ready()) << sim->readyLine();
        Verbindungsdatei(sim->port());
    }
    void Verbindungsdatei(int port) { verbindung = SimulatorConnectionFile(port); }

    std::unique_ptr<krbsw_test::KrbsimProcess> sim;
    std::string verbindung;
    std::unique_ptr<TForm1> fenster;
};

}  // namespace program_run
