#pragma once
// The result of a run for a batch caller, and the result file that carries it.

#include <cstdint>
#include <string>
#include <vector>

struct TRESULT {
    std::string Text;          // written as the first line; nothing sets it
    double Start = 0;          // the main window's creation
    double Ende = 0;           // the main window's destruction
    int32_t Ergebniscode = 0;  // negative = failure
    int32_t Zweitcode = 0;     // 3 with the transfer window's failure codes -1 and -2, else 0
    std::string Logdatei;      // the log file name
    std::string Meldung;       // the failures (see ErgebnisFehler), else the last warning or success
    int32_t ProzessId = 0;     // 0 stands for the own process
};

// A step of the run failed. The first failure keeps its code: a later step never hides an earlier
// failure. The message names every failed step, one per line, the first one first (a warning or a
// success noted before gives way to the first failure; a failure already named is not named twice).
// True when this was the first failure.
bool ErgebnisFehler(TRESULT& ergebnis, int32_t code, const std::string& meldung);

// The result file of an empty file name: the program path with the extension ".ERG".
std::string StandardErgebnisdatei();

// Writes the result file (an empty name means StandardErgebnisdatei()): one line per field, the
// times as "dd.mm.yyyy hh:nn:ss", the message on one line with ":CRLF:" for its line breaks, the
// process id (the own one for 0), then the extra lines. The file is replaced safely: true when it
// was written completely; otherwise the previous file is left as it was.
bool ErgebnisdateiSchreiben(const std::string& dateiname, const TRESULT& ergebnis,
                            const std::vector<std::string>* zusatzzeilen = nullptr);

// Removes the result file of a previous run, so that a run that cannot write its own leaves none.
// True when no such file remains.
bool ErgebnisdateiEntfernen(const std::string& dateiname = std::string());
