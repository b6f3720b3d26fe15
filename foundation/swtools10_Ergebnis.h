#pragma once
// The result of a run for a batch caller, and the result file that carries it.

#include <cstdint>
#include <string>
#include <vector>

// One line of what a run did, in the order the steps came.
enum class TErgebnisart { Ok, Warnung, Fehler };
struct TErgebniszeile {
    TErgebnisart Art = TErgebnisart::Ok;
    std::string Text;
};

struct TRESULT {
    std::string Text;          // written as the first line; nothing sets it
    double Start = 0;          // the main window's creation
    double Ende = 0;           // the main window's destruction
    int32_t Ergebniscode = 0;  // negative = failure
    int32_t Zweitcode = 0;     // 3 with the transfer window's failure codes -1 and -2, else 0
    std::string Logdatei;      // the log file name
    std::string Meldung;       // line 7: see ErgebnisOk, ErgebnisWarnung and ErgebnisFehler
    int32_t ProzessId = 0;     // 0 stands for the own process
    // Not written: the lines the message is made of, in their order, and whether a warning stands
    // (code 1 with its text as the message while nothing failed).
    std::vector<TErgebniszeile> Zeilen;
    bool Gewarnt = false;
    // Not written: the failure a fault adds while a step is unfinished (ErgebnisOffenSetzen).
    std::string Offen;
};

// What the message of a run holds (line 7 of the result file), decided here and nowhere else:
// - no failure and no warning: the "OK: " line of the last job done;
// - a warning (code 1 with its text): the warning; no later "OK: " line replaces it, a later warning
//   does;
// - a failure: the "OK: " lines of the jobs done before the first failure, every warning and every
//   failed step, one per line in the order they came, each once; nothing that succeeds later
//   changes it.
// Every change of a record goes through these functions, under one lock, so that another thread (the
// crash reporter's) can take the record as it stands (ErgebnisNachFehler).

// A run begins: the record emptied, its start time set.
void ErgebnisBeginnen(TRESULT& ergebnis, double start);

// A job was done: its "OK: " line. code is the job's result code when nothing failed or warned (1 for
// a write into the controller, else 0); a higher code noted before stays.
void ErgebnisOk(TRESULT& ergebnis, const std::string& zeile, int32_t code = 0);

// A warning: code 1 with its text, unless a step failed before (the failure keeps its code; the
// warning is listed with it).
void ErgebnisWarnung(TRESULT& ergebnis, const std::string& text);

// A step of the run failed. The first failure keeps its code (and sets the second code): a later
// step never hides an earlier failure. A failure already named is not named twice. True when this
// was the first failure.
bool ErgebnisFehler(TRESULT& ergebnis, int32_t code, const std::string& meldung, int32_t zweitcode = 0);

// While a step runs whose end the run must not miss (a write into the controller): the failure a
// fault that ends the run meanwhile adds after its own line; empty when the step has ended.
void ErgebnisOffenSetzen(TRESULT& ergebnis, const std::string& zeile);

// The record as it would be after a fault that ends the run, for a thread that must not wait for the
// one that changes it (the fault's handling): a copy taken under the lock, tried for at most the
// given time (the faulting thread may hold it; the copy is then an empty record). The fault's code
// is the run's code, whatever came before; the message keeps what the run did, warned and failed,
// then names the fault and what the fault left unfinished (ErgebnisOffenSetzen).
TRESULT ErgebnisNachFehler(const TRESULT& ergebnis, int32_t code, const std::string& meldung,
                           int waitMilliseconds = 1000);

// The result file of an empty file name: the program path with the extension ".ERG".
std::string StandardErgebnisdatei();

// Writes the result file (an empty name means StandardErgebnisdatei()): one line per field, the
// times as "dd.mm.yyyy hh:nn:ss", the message on one line with ":CRLF:" for its line breaks, the
// process id (the own one for 0), then the extra lines. The file is replaced safely, as every file
// is saved: a symbolic link stays a link and the file it points to gets the result (a device or a
// FIFO is written into). True when it was written completely; otherwise the previous file is left as
// it was, and fehler (when given) receives the errno value of the failure.
bool ErgebnisdateiSchreiben(const std::string& dateiname, const TRESULT& ergebnis,
                            const std::vector<std::string>* zusatzzeilen = nullptr, int* fehler = nullptr);

// Clears the result file of a previous run at the start of a run, so that a run that cannot write its
// own (killed, or on a full disk) leaves no old result behind: the file is emptied in place (through a
// symbolic link the save would follow), and stays the file it is with everything a save keeps; a
// device or a FIFO is left alone. A file the user made read-only is not emptied, nor is a file behind
// another user's link. True when no old result remains.
bool ErgebnisdateiLeeren(const std::string& dateiname = std::string());
