#pragma once
// The program's log of the current run: its lines, and the log file on disk that always holds the
// same lines. Each added text becomes one or more lines (its own line breaks split it), followed by
// an empty line while Leerzeilen is set, and is in the file as soon as it is added: the first
// addition of a run (and the first after Leeren) replaces the file with the lines, each later one is
// appended to it. A log that cannot be written never stops the program: the lines stay, and the
// next addition tries to replace the file with all of them again.
//
// A log that is a FIFO or a device (a log collector reads it) is a stream, not a file: no line goes
// to it twice. An addition that it does not take whole drops the rest of its lines (said once on
// standard error), the next one goes on with the lines after them, and a reader that took nothing
// within the write's time limit (safe_file.h) stalls the log for the rest of the run: its lines stay
// in the program, none is sent any more.

#include <string>
#include <vector>

class TLogdatei {
public:
    // The file the lines are written to; empty: the program's log file (Logdateiname).
    explicit TLogdatei(std::string dateiname = std::string());

    TLogdatei(const TLogdatei&) = delete;
    TLogdatei& operator=(const TLogdatei&) = delete;
    ~TLogdatei();

    // Adds the text and writes it to the file. Returns the lines added (for a window that shows them).
    std::vector<std::string> ZeileHinzufuegen(const std::string& text);
    // Writes all lines to the file, replacing it. False when the file could not be written; the lines
    // stay, and the next addition writes them all again.
    bool Speichern();
    // Forgets the lines; the next addition starts the file afresh.
    void Leeren();

    const std::vector<std::string>& Zeilen() const { return zeilen_; }
    const std::string& Dateiname() const;
    // The errno value of the last failed write, 0 after a successful one.
    int LetzterFehler() const { return fehler_; }

    // Add an empty line after each text.
    bool Leerzeilen = true;

private:
    bool Anhaengen(const std::vector<std::string>& neu);
    void Schliessen();
    bool Fehlschlag(int fehler);
    // A FIFO or device that did not take lines: they are dropped; a time-out stalls the log.
    void StromFehler(int fehler);

    std::string dateiname_;
    std::vector<std::string> zeilen_;
    int fehler_ = 0;
    bool fehlerGemeldet_ = false;
    // The file the later lines are appended to (-1: the next addition replaces the file), and its name.
    int anhang_ = -1;
    std::string anhangName_;
    // The log is a FIFO or a device: the lines before gesendet_ went to it (or were dropped) and are
    // never sent again; gestockt_: its reader took nothing in time, nothing more is sent.
    bool strom_ = false;
    std::size_t gesendet_ = 0;
    bool gestockt_ = false;
    bool verworfenGemeldet_ = false;
};

// The lines a text shows as: split at CR LF, LF CR, CR and LF.
std::vector<std::string> TextZeilen(const std::string& text);
