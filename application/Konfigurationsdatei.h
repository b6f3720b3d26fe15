#pragma once
// Loading and storing the configuration record under a file name: the extension chooses between the
// configuration file library (".KRB") and the CSV configuration file (".CSV"), and the proposals for
// new file names.

#include <cstdint>
#include <string>
#include <vector>

#include "KRBVAR.h"

// The extension of the file name's last part in capitals, with its dot; empty when there is none.
std::string DateiendungGross(const std::string& dateiname);

// What a load that succeeded left out; nothing for a complete load.
struct TLadeluecken {
    // The lines the CSV reader rejected, or the errors the configuration file library reported for a
    // ".KRB" file it still loaded (a reference it could not resolve).
    int Abgelehnt = 0;
    bool Krb = false;
    // What a CSV file lacks of what the writer always writes (KRBCSV.h: sections, the last line end).
    std::vector<std::string> Fehlend;
    // The names a CSV file held longer than the record takes them, stored cut.
    int Gekuerzt = 0;
    // The entries a CSV file gave more than once, each replaced by its later line, and the items it
    // gave more than once in their entry.
    int Mehrfach = 0;
    // The weekdays (1..7) a CSV file's week table lacks while it gives others.
    std::vector<int> FehlendeTage;

    // Nothing left out: a batch write sends such a record (cut names and entries given twice give it
    // a warning).
    bool Vollstaendig() const { return Abgelehnt == 0 && Fehlend.empty(); }
    // The record holds the file as it stands: nothing left out, no name cut and no entry replaced. The
    // window tells any other load and asks before the record is stored over the file it came from.
    bool Unveraendert() const { return Vollstaendig() && Gekuerzt == 0 && Mehrfach == 0 && FehlendeTage.empty(); }
    // The gaps as the messages name them, translated: "abgelehnte Zeilen: 2" (".KRB": "Fehler: 1"),
    // "fehlend: [AUSNAMETAGE]", the number of cut names and of entries given twice, the weekdays
    // missing ("fehlende Tag-Nr.: 6"), joined by "; ".
    std::string Text() const;
};

// Loads a configuration file into the record, with its log lines. The record changes only when the
// load succeeds. Any other extension than ".KRB" and ".CSV": false, nothing logged. A load can succeed
// in part: luecken receives what it left out.
bool KonfigurationsdateiLaden(const std::string& dateiname, TKonfiguration& konfiguration, TLadeluecken& luecken);
// The same; abgelehnt, when given, receives the rejected lines or library errors only.
bool KonfigurationsdateiLaden(const std::string& dateiname, TKonfiguration& konfiguration, int* abgelehnt = nullptr);
// A message of the configuration file library in the program's language. The library fills fixed
// German texts of its own; the message is taken apart by those texts, the text translated and
// filled again with the same values. A message of no known text stays as it is.
std::string BibliotheksmeldungUebersetzen(const std::string& meldung);
// The library's message sink of the program: the translated message in the message box (the log in
// batch mode), as a warning, an error or a plain box by its kind.
void BibliotheksmeldungZeigen(int art, const char* text);

// Stores the record by the extension; false when nothing or not everything was written.
bool KonfigurationsdateiSpeichern(const std::string& dateiname, TKonfiguration& konfiguration);
// The same for a caller that shows the failure itself: grund receives why the file could not be
// written (the system's error; for a ".KRB" file the library's messages, translated, which then go
// to the log instead of a box of their own), empty when it was written or nothing is known.
bool KonfigurationsdateiSpeichern(const std::string& dateiname, TKonfiguration& konfiguration, std::string& grund);

// The default file name: the default directory, "DEFAULT" and the default file format.
std::string StandardKonfigurationsdatei();

// The proposal for a new file name from the controller's station name and serial number, in the
// default file format; the last file name when the serial number holds no number above 0.
std::string DateinameMitSeriennummer(const Tkrbinfo& info);

// The file name a read from the controller goes into: the default directory, the station name made
// safe for a file name, " SN", the serial number and ".CSV".
std::string Lesedateiname(const Tkrbinfo& info);

// True when the name must not be the target of a store: an existing CSV file that is a device
// description table.
bool IstGeschuetzteBeschreibungsdatei(const std::string& dateiname);

// A configuration file as the program found it when it loaded or stored it: enough to tell whether
// another program changed it since. An editor that saves into the file keeps the file but changes
// its size or time; one that saves a new file under the name changes the file.
struct TDateistand {
    bool Vorhanden = false;
    uint64_t Geraet = 0, Knoten = 0;
    int64_t Groesse = 0, Sekunden = 0, Nanosekunden = 0;

    bool operator==(const TDateistand&) const = default;
};

// The state of the file the name names now (through a link: of the file it points to).
TDateistand DateistandLesen(const std::string& dateiname);

// True when both states name one file (whatever its content).
bool DieselbeDatei(const TDateistand& a, const TDateistand& b);
