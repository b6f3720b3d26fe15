#pragma once
// What the user learns of a whole-configuration transfer: one pure function turns the transfer's
// outcome (TUebertragungsbefund, KRBpnet.h) and where it ran into the status line of the progress
// window, the window's box, the batch run's result lines with their codes, and the log lines. Nothing
// here talks to the controller, to files or to windows.

#include <cstdint>
#include <string>
#include <vector>

#include "KRBpnet.h"
#include "swtools10_Ergebnis.h"

enum class TStatusfarbe { Knopfflaeche, Rot, Gruen };

// The batch result code of a write cancelled in batch mode (its line is the failure line), also of
// a run stopped by a stop signal.
inline constexpr int32_t ErgebnisAbgebrochen = -3;

// Where the transfer ran.
struct TMeldeumfeld {
    // A batch run: no box opens.
    bool Batch = false;
    // The transfer's result lines go into the batch result (a write: a batch write; a read: the
    // read job of a batch run, which stores what it read in Datei).
    bool Zeilen = false;
    int Busadresse = 0;
    // The connection file's name without folder and extension.
    std::string Verbindung;
    // A read job: the file it stores into, and whether that file exists now.
    std::string Datei;
    bool DateiVorhanden = false;
    // The name of the stop signal that cut the transfer short; empty when none came.
    std::string Signal;
    // The link is gone.
    bool VerbindungWeg = false;
};

// One result line: also a log line.
struct TMeldezeile {
    TErgebnisart Art = TErgebnisart::Fehler;
    std::string Text;
    int32_t Code = 0;       // Fehler: the failure's code; Ok: the job's code
    int32_t Zweitcode = 0;  // Fehler: the second code
};

struct TUebertragungsmeldung {
    std::string Statustext;
    TStatusfarbe Farbe = TStatusfarbe::Knopfflaeche;
    // The window's status says the transfer was cancelled.
    bool Abgebrochen = false;
    // The configuration went over as a good one: a write committed, a read taken over with nothing
    // that may have mixed it.
    bool Gut = false;
    // A read took the configuration over, but it may be part old, part new: it is stored only when
    // the user says so, and a batch read replaces no file with it.
    bool Unsicher = false;
    // A read job stores the record in Datei before its lines (a failed store is its line then).
    bool Speichern = false;
    // The lost link is named before these lines (once per run).
    bool VerbindungsverlustZuerst = false;
    // The run's own stop line tells this outcome (a read stopped by a signal).
    bool AnhaltenMelden = false;
    // The lines name the stop signal, so the run's stop line is not added again.
    bool HaltGenannt = false;
    // Log lines that come before the result lines.
    std::vector<std::string> Logzeilen;
    // The result lines in their order (only where TMeldeumfeld::Zeilen is set).
    std::vector<TMeldezeile> Zeilen;
    // The box the window shows after the transfer (never in a batch run); empty for none.
    std::string Box;
};

TUebertragungsmeldung UebertragungsausgangMelden(const TUebertragungsbefund& befund, const TMeldeumfeld& umfeld);
