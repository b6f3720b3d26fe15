#pragma once
// The export of the controller's event log into a text file of the program folder,
// "EREIGNISPROTOKOLL <device name>.TXT" (Windows-1252, CR LF), newest entry first.
//
// The log is read whole into memory before the file is touched; the file is then replaced safely,
// so a controller that stops answering or a failed write leaves the previous export as it was.
// The run holds the busy mark of the transfer batch throughout, so no timer reads the controller
// inside its waits.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class TEreignisexport {
    Geschrieben,       // the file holds the log
    Leer,              // the controller answered: its log holds no entry; no file is written
    NichtErreichbar,   // a read failed; the file is untouched
    Schreibfehler,     // the file could not be written; the old one is untouched
};

// The file's content: header (date and time of the export, device), the entries (time value in
// seconds since 1980 and text, in the order of the list) from the last to the first, footer.
std::string EreignisprotokollText(const std::string& geraetename, double jetzt,
                                  const std::vector<std::pair<uint32_t, std::string>>& eintraege);

// The export's file for a device name: the program folder, "EREIGNISPROTOKOLL ", the name with the
// characters not allowed in file names replaced, ".TXT".
std::string EreignisprotokollDatei(const std::string& geraetename);

// Reads station name, identification text and event log of the controller at the settings' bus
// address and writes the file; datei receives its name (once the device name is known).
TEreignisexport EreignisprotokollExportieren(std::string& datei);
