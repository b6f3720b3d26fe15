#pragma once
// The controller's and the slaves' own behaviour beyond plain memory: identification and firmware
// version, the handshakes on the ready request (30), the lock (100), the commit (101), the output
// handshake (103), the read lock (104) and the monitor mode (105), the clock, the channel states
// with manual commands and profiles, the bus-address change through node 126, and the KRP and KRQ
// parameters. Every address comes from the device description files, for the simulated firmware.

#include <chrono>
#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim_server.h"

class TCSV_PNET_GeraeteKlasse;

namespace krbsim {

struct Steuerungseinstellungen {
    uint16_t firmware = 218;             // hundredths
    std::string pcVersion = "1.00";      // the PC program version the controller requires
    std::string modell = "KRB7701";
    std::string seriennummer = "123456";
    std::string stationsname = "KRB-SIM";
    std::string kennzahl;                // empty: the last four digits of the serial number
    // Type numbers at softwire 1 by kind of device, and per bus address where one is given.
    uint16_t typSteuerung = 701, typKRP = 101, typKRQ = 201;
    std::map<uint8_t, uint16_t> typen;
    // Device names at softwire 2 per bus address (code page 850 bytes; none: the softwire stays 0).
    std::map<uint8_t, std::string> namen;
    // Bus addresses without a device answer with this device error, as the controller reports a
    // device that does not answer (0: they stay silent).
    uint8_t leerFehler = 1;
    uint8_t krpModule = 0;               // further modules of every KRP slave
    // How long the controller takes to answer a handshake.
    std::chrono::milliseconds verzoegerung{0};
    // Parameters whose handshake the controller never completes (30, 100, 101, 103).
    std::set<uint16_t> verweigert;
    // The lock (100) is held at 21845 from the start for this long (0: not held).
    std::chrono::milliseconds sperreGehalten{0};
    // The first N writes to 100 or 101 are answered with the busy error 31.
    unsigned sperreBelegt = 0;
    // The read lock (104 := 21845) shows as 21845 in the lock (100) until 100 := 0 is written, and no
    // write lock is granted while it stands (otherwise the read lock leaves 100 as it is).
    bool lesesperreIn100 = false;
    // Writes reaching this parameter of the device at this bus address are refused with this
    // device error (parameter 0: none refused).
    uint8_t schreibsperreAdresse = 0;
    uint16_t schreibsperreParameter = 0;
    uint8_t schreibsperreFehler = 2;
    // Once a write reaching this parameter of the device at this bus address has been answered, no
    // request gets an answer any more (parameter 0: never).
    uint8_t stummAdresse = 0;
    uint16_t stummParameter = 0;
};

// Takes one option of the controller's behaviour. False when the option is not one of them;
// otherwise true, with `fehler` set when the value is invalid.
bool SteuerungsOptionLesen(const std::string& option, const std::string& wert, Steuerungseinstellungen& e,
                           std::string& fehler);
// Help text of the options.
extern const char* const kSteuerungsHilfe;

class Steuerungsverhalten : public Geraeteverhalten {
public:
    // Loads the descriptions from the folder; false (with a text) when one cannot be loaded.
    Steuerungsverhalten(Steuerungseinstellungen einstellungen, const std::string& beschreibungsordner);
    ~Steuerungsverhalten() override;

    bool Geladen(std::string& fehler) const {
        fehler = fehler_;
        return fehler_.empty();
    }

    // Presets the identification and parameters of every device of the bus.
    void Vorbelegen(Bus& bus);

    bool Lesen(Bus& bus, Geraet& g, const Anfrage& a, Ergebnis& e) override;
    bool Schreiben(Bus& bus, Geraet& g, const Anfrage& a, Ergebnis& e) override;
    bool OhneGeraet(Bus& bus, const Anfrage& a, Ergebnis& e) override;
    bool Stumm() const override { return stumm_; }

    // Where parameter id lies for the simulated firmware (element 0: the whole parameter).
    struct Stelle {
        uint16_t swNr = 0;
        uint16_t offset = 0;
        uint16_t laenge = 0;
    };
    std::optional<Stelle> Adresse(Geraeteart art, int id, uint16_t block = 0, uint16_t softwire = 0,
                                  uint16_t element = 0) const;

    // Where the controller's lock steps are logged ("= lock := 85", "= lock requested", "= lock
    // granted", "= read lock := 21845", and with --read-lock-in-lock "= read lock shown in the lock",
    // "= read lock freed"); may be empty.
    std::function<void(const std::string&)> Protokoll;

    // The controller's lock (100) and read lock (104) as they stand; nullopt where the descriptions
    // do not place them.
    std::optional<uint16_t> Sperre(Geraet& g) const;
    std::optional<uint16_t> Lesesperre(Geraet& g) const;
    // How often the controller's lock has been granted so far.
    unsigned SperrenGewaehrt() const { return sperrenGewaehrt_; }

private:
    using Uhr = std::chrono::steady_clock;
    struct Faellig {
        Uhr::time_point wann;
        uint8_t adresse;
        uint16_t parameter;
    };

    TCSV_PNET_GeraeteKlasse* Beschreibung(Geraeteart art) const;
    std::optional<Stelle> AdresseNachschlagen(Geraeteart art, int id, uint16_t block, uint16_t softwire,
                                              uint16_t element) const;
    // The value of a one- or two-byte parameter.
    uint16_t Wort(Geraet& g, const Stelle& s) const;
    void WortSetzen(Geraet& g, const Stelle& s, uint16_t wert);
    bool Trifft(const Anfrage& a, const std::optional<Stelle>& s) const;
    void Erledigen(Bus& bus);
    void Planen(uint8_t adresse, uint16_t parameter);
    void Ausfuehren(Bus& bus, uint8_t adresse, uint16_t parameter);
    void HandbefehleAusfuehren(Geraet& g);
    std::vector<uint8_t> UhrBytes() const;
    void UhrStellen(const std::vector<uint8_t>& b);

    Steuerungseinstellungen e_;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb_, krp_, krq_;
    // Addresses already looked up in the descriptions, which do not change while the simulator runs:
    // every request asks for a dozen of them.
    using Adressschluessel = std::tuple<Geraeteart, int, uint16_t, uint16_t, uint16_t>;
    mutable std::map<Adressschluessel, std::optional<Stelle>> adressen_;
    std::string fehler_;
    std::vector<Faellig> faellig_;
    bool stumm_ = false;  // --silent-after-write has met its write
    std::set<uint16_t> offeneHandbefehle_;  // channel positions written since the last handshake
    bool profilOffen_ = false;
    std::chrono::seconds uhrVersatz_{0};
    Uhr::time_point sperreFrei_;
    bool lesesperre_ = false;  // --read-lock-in-lock: a read lock stands
    unsigned sperrenGewaehrt_ = 0;
};

}  // namespace krbsim
