#pragma once
// The bus scan: the channel scan of the page "Scanbus" (every bus address asked for its
// identification, the channel names of every KRP and KRQ read), the lists of that page (found
// channels, channels taken into the table), taking found channels over and renaming them in their
// device, and the search for programmable devices that the programming page shows.
//
// Main thread only. The scans keep the window responsive through Warten and stop on Abbruch; what
// they report goes to the status hooks and the message box.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Konfiguration.h"
#include "Kanaltabelle.h"

// Pauses of the scans (tests shorten them).
struct TScanbusZeiten {
    uint32_t KanalpauseMs = 50;   // before every channel-name request
    uint32_t EndpauseMs = 2000;   // after the channel scan, with its final text shown
};
extern TScanbusZeiten ScanbusZeiten;

// The highest bus address the scans ask.
inline constexpr uint8_t ScanLetzteAdresse = 125;
// The extension modules of a KRP that the channel table can name.
inline constexpr uint8_t MaxKRPModule = 10;

// One channel found by the channel scan.
class Tobj_Kanalname {
public:
    std::string Name;        // as read from the device
    uint8_t BusAdr = 0;
    uint8_t Station = 0;     // 0 KRP base unit, 1..10 its extension module, 255 a KRQ on the bus
    uint16_t Kanal = 0;      // 1..8

    // "Kanal 3 im KRQ an Busadr. 7" and its siblings (translated).
    std::string Beschreibung() const;
    // The line of the list of found channels: name, bus address, station, channel in columns.
    std::string Listenzeile() const;
    // Writes Name into the device; the codec's status.
    int InGeraetSchreiben() const;
    // Every entry 1..anzahl of the table with this channel's bus address, station and channel gets
    // the name, made unique within the table.
    void InKanaltabelleUebernehmen(TKanaltabelle& tabelle, std::size_t anzahl) const;
};
using TKanalliste = std::vector<std::unique_ptr<Tobj_Kanalname>>;

// Reads the channel names of the KRP at the bus address (base unit and at most MaxKRPModule
// modules) or of the KRQ, appending each to the list; gefunden is called after each. 0 when all
// were read, -10 on Abbruch, else the failing codec's status.
int KRPKanaeleLesen(uint8_t busadresse, TKanalliste& liste, const std::function<void()>& gefunden = {});
int KRQKanaeleLesen(uint8_t busadresse, TKanalliste& liste, const std::function<void()>& gefunden = {});

// The final text of a scan: "Suche beendet!" when the status is 0 or every address was asked and
// the last one answered with a device error, "Suche abgebrochen!" for -10, else
// "Fehler beim Suchen aufgetreten!" (untranslated).
const char* ScanEndtext(int status, bool alleGefragt);

// The page "Scanbus" without its window.
class TScanbus {
public:
    explicit TScanbus(TKonfiguration& konfiguration);

    // The first panel of the status bar.
    std::function<void(const std::string&)> Statusmeldung;
    // A channel was appended to GefundeneKanaele (the list shows it at once).
    std::function<void()> KanalGefunden;
    // Asks for the name of a found channel that has none before it is taken over; false when the
    // user cancels. Without it such a channel is refused with a message.
    std::function<bool(const Tobj_Kanalname&, std::string&)> NameErfragen;

    // The found channels; element i is item i of the list of found channels.
    TKanalliste GefundeneKanaele;
    // The channel numbers of the taken channels' list items (switching channels in table order).
    std::vector<std::size_t> GewaehlteKanaele;
    // Connection name and controller bus address of the last channel scan.
    std::string ScanVerbindungsname;
    uint8_t ScanBusadresse = 0;

    // The channel scan; false when a communication failure ended it (its box was shown).
    bool KanaeleSuchen();
    // Whether an earlier result stands for this connection and bus address.
    bool ErgebnisGilt(const std::string& verbindungsname, uint8_t busadresse) const;
    void GefundeneKanaeleFreigeben();

    // Sorts the channel table and lists its switching channels.
    void GewaehlteKanaeleAnzeigen();
    std::string GewaehlterName(std::size_t item) const;
    // The first channel of the table with the found channel's bus address, station and channel.
    bool KanalInTabelleSuchen(const Tobj_Kanalname& kanal, std::size_t& nummer) const;
    // Takes found channel item into the table; false (with its box) when refused or no such item.
    // A channel without a name gets the one NameErfragen gives.
    bool KanalUebernehmen(int item);
    // Removes taken channel item from the table unless stored groups use it (their names are
    // shown). The item to select afterwards: the same place, the last when it was the last; -1 when
    // nothing was removed or the list is empty.
    int KanalEntfernen(int item);
    // Writes the new name of found channel item into its device; on success the list line and the
    // table's entries of that channel take it, else the old name stays. The status text says which.
    bool Umbenennen(int item, const std::string& neuerName);

    // Switching channels and parameter channels of the table.
    std::size_t AnzahlKanaeleUndParameter() const;

private:
    void Melden(const std::string& text) const;
    const Tobj_Kanalname* Gefunden(int item) const;

    TKonfiguration& konfiguration_;
};

// One device found by the device search.
struct TGeraet {
    std::string Modell;        // first three characters of the identification, or the type's model
    std::string Name;          // the model, or the device's own name
    uint16_t Typnummer = 0;
    std::string Seriennummer;  // characters 14 to 19 of the identification
    uint8_t BusAdr = 0;
    uint16_t Firmware = 0;     // hundredths
};

// The search for programmable devices at bus addresses 1..125.
class TobjGeraeteListe {
public:
    std::vector<TGeraet> Geraete;
    // The status text of the search.
    std::function<void(const std::string&)> Statusmeldung;

    // The number of devices found (also after an abort), -1 when the user gave up on a dead address.
    int Suchen();
    // The model name of a type number; "UNDEFINED" for unknown numbers.
    static std::string ModellName(uint16_t typnummer);
    // A device entry from an identification text (model, serial number and firmware of the text).
    static TGeraet AusKennung(const std::string& kennung, uint8_t busadresse);
    // Takes what the device reports of itself at softwires 1 and 2 into the entry.
    static void PnetKennungUebernehmen(TGeraet& geraet, const std::string& name, uint16_t version, uint16_t typ);
};

// The devices of the last device search.
extern TobjGeraeteListe BusGeraete;
