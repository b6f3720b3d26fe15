#pragma once
// Pieces the connection dialogs share: their base window (texts through the communication side's
// translator, help at the window's help context), the key filter of their edits, the display of texts with the program's line breaks,
// a read-only view of a connection file, and the parameter object of a connection kind.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "inifile.h"
#include "objfrmBasis.h"
#include "obj_VerbindungsParam.h"

class QKeyEvent;
class QLineEdit;

// The program's help, opened at a window's help context (0: the window has no page of its own).
// The program installs it at start-up; without it, asking for help does nothing.
using HilfeAufruf = std::function<void(int hilfekontext)>;
void HilfeAufrufSetzen(HilfeAufruf aufruf);
const HilfeAufruf& HilfeAufrufLesen();

// The base of the connection dialogs: the window's texts are translated by the communication side's
// translator, and F1 opens the program's help at the window's help context.
class KrkomFormBase : public TfrmBasis {
    Q_OBJECT
public:
    using TfrmBasis::TfrmBasis;

    // The window's page in the program's help.
    int HelpContext = 0;
    // Hands HelpContext to the program's help.
    void HilfeAnzeigen();

protected:
    std::unique_ptr<TTxtSprache> SpracheErzeugen() override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A text of the program (Windows-1252, line breaks as carriage return and line feed in any
// combination) for a label: every break becomes one line feed.
QString AnzeigeText(const std::string& text);

// A key filter on an edit. The function gets the edit's text and the typed character (Windows-1252)
// and returns the character to insert, or 0 to drop the key. Keys that type no character (cursor
// keys, Delete), Return, Escape and Tab pass unfiltered.
class TastenFilter : public QObject {
    Q_OBJECT
public:
    using Filter = std::function<char(const std::string& text, char taste)>;
    TastenFilter(QLineEdit* edit, Filter filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    Filter filter_;
};

// A connection file that can be read but is never written: writes are dropped. Reading a parameter
// object through it gives the values (defaults included) without touching the file.
class NurLesenIni : public platform::IniFile {
public:
    using platform::IniFile::IniFile;
    int WriteString(const std::string&, const std::string&, const std::string&) override { return 0; }
};

// The parameter object of a connection kind on a connection file (nullptr for an unknown kind).
// Creating it reads the file and writes its missing keys; it throws EVerbindungsParamFehler for a
// value out of range.
std::unique_ptr<TVerbindungsParam> ParameterObjektErzeugen(TVerbindungsart art, platform::IniFile& ini);

// The kind of a parameter object by its class; 5 for none.
TVerbindungsart VerbindungsartVon(const TVerbindungsParam* parameter);
