#pragma once
// The controller codecs' surroundings for a benchmark against the simulator over loopback: a program
// folder of its own, krbsim with a controller at bus address 2 (firmware 2.18) logging its requests,
// the controller's description, a serial component connected to it, and the globals the codecs use.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "krbsim_child.h"
#include "krbsim_connection.h"

namespace bench_krbsim {

struct Steuerung {
    Steuerung(const std::string& name, const std::vector<std::string>& weitere) {
        ordner = Programmordner(name);
        log = ordner + "/sim.log";
        std::vector<std::string> args{"--controller", "2", "--firmware", "2.18", "--descdir", KRBSW_DATA_DIR};
        args.insert(args.end(), weitere.begin(), weitere.end());
        sim = std::make_unique<Simulator>(log, args);
        krb = std::make_unique<TCSV_PNET_GeraeteKlasse>(KRBSW_DATA_DIR, "KRB7701.CSV");
        geladen = krb->TabelleLaden();
        verbindung = GatewayVerbindung(ordner, sim->port);
        Sockel = &sockel;
        GeraetebeschreibungKRB = krb.get();
        Kommunikation = verbindung.get();
        Einstellungen.krbbusadr = 2;
        Geraeteinfo.Firmwareversion = "2.18";
        Kommandozeilenbetrieb = true;
    }
    ~Steuerung() {
        Kommunikation = nullptr;
        Sockel = nullptr;
        GeraetebeschreibungKRB = nullptr;
        verbindung->Schliessen();
        verbindung.reset();
        sim.reset();
        std::filesystem::remove_all(ordner);
    }
    Steuerung(const Steuerung&) = delete;
    Steuerung& operator=(const Steuerung&) = delete;

    bool Bereit() const { return geladen && verbindung->IstVerbunden(); }

    std::string ordner, log;
    bool geladen = false;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb;
    std::unique_ptr<TKRSER32> verbindung;
    TSockel sockel;
};

}  // namespace bench_krbsim
