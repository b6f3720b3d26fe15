#pragma once
// The program's log of the current run: its lines, and the log file on disk that always holds the
// same lines. Each added text becomes one or more lines (its own line breaks split it), followed by
// an empty line while Leerzeilen is set; after every addition the whole file is written anew.

#include <string>
#include <vector>

class TLogdatei {
public:
    // The file the lines are written to; empty: the program's log file (Logdateiname).
    explicit TLogdatei(std::string dateiname = std::string());

    // Adds the text and writes the file. Returns the lines added (for a window that shows them).
    std::vector<std::string> ZeileHinzufuegen(const std::string& text);
    // Writes all lines to the file, replacing it. False when the file could not be written; the lines
    // stay, and the next addition writes them all again.
    bool Speichern();
    void Leeren();

    const std::vector<std::string>& Zeilen() const { return zeilen_; }
    const std::string& Dateiname() const;
    // The errno value of the last failed write, 0 after a successful one.
    int LetzterFehler() const { return fehler_; }

    // Add an empty line after each text.
    bool Leerzeilen = true;

private:
    std::string dateiname_;
    std::vector<std::string> zeilen_;
    int fehler_ = 0;
    bool fehlerGemeldet_ = false;
};

// The lines a text shows as: split at CR LF, LF CR, CR and LF.
std::vector<std::string> TextZeilen(const std::string& text);
