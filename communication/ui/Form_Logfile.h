#pragma once
// The log window: the program's log lines of the current run, kept identical to the log file on
// disk. Created once by the main window; core code reaches it through the log hook.

#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "Logdatei.h"
#include "objfrmBasis.h"

class TF_LogFile : public TfrmBasis {
    Q_OBJECT

public:
    explicit TF_LogFile(QWidget* parent = nullptr);

    void FormCreate();
    // Adds a log line: shows the window first when BeiEintragZeigen is set, appends the line (and an
    // empty one while Leerzeilen is set) and writes it to the log file.
    void ZeileHinzufuegen(const std::string& text);
    // Clears the window's lines; the next line starts the log file afresh.
    void ZeilenLeeren();

    // Show the window whenever a line is added.
    bool BeiEintragZeigen = false;
    // Add an empty line after each line.
    bool Leerzeilen = true;

    QPlainTextEdit* M_Logfile;
    QPushButton* B_Schliessen;

    TLogdatei& Logdatei() { return logdatei_; }

private:
    TLogdatei logdatei_;
};

// The program's log window.
extern TF_LogFile* F_LogFile;

// Makes the window the receiver of the program's log lines (AddLogLine); nullptr restores the
// default. Lines added from another thread reach the window in its own thread.
void LogfensterAnmelden(TF_LogFile* fenster);
