#pragma once
// The message box through which every question, warning and error report of the program goes. The
// object chooses caption, icon and button set; the window itself is shown by a hook that the user
// interface installs. In batch mode, without a user interface, and when a test installs a responder,
// no window opens: the text goes to the log hook and the default button (the first) is taken, or the
// responder's answer. The message text is translated by the caller.

#include <functional>
#include <string>
#include <vector>

#include "objTxtSprache.h"

// Wanted buttons (a set of flags).
inline constexpr int mbYes = 1;
inline constexpr int mbNo = 2;
inline constexpr int mbOK = 4;
inline constexpr int mbCancel = 8;
inline constexpr int mbAbort = 16;
inline constexpr int mbRetry = 32;
inline constexpr int mbIgnore = 64;
inline constexpr int mbHelp = 1024;

// Results.
inline constexpr int idOK = 1;
inline constexpr int idCancel = 2;
inline constexpr int idAbort = 3;
inline constexpr int idRetry = 4;
inline constexpr int idIgnore = 5;
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;

// Kinds of message.
inline constexpr int mtWarnung = 0;
inline constexpr int mtFehler = 1;
inline constexpr int mtInformation = 2;
inline constexpr int mtFrage = 3;

enum class MsgDlgKnopf { OK, Cancel, Abort, Retry, Ignore, Yes, No, Help, Keiner };
enum class MsgDlgSymbol { Keins, Warnung, Fehler, Information, Frage };

// What a box shows; the first button is the default button.
struct MsgDlgAnfrage {
    std::string Text;
    std::string Titel;
    MsgDlgSymbol Symbol = MsgDlgSymbol::Keins;
    std::vector<MsgDlgKnopf> Knoepfe;
};

// Shows the box and returns the pressed button (the escape button when the box was closed).
using MsgDlgAnzeige = std::function<MsgDlgKnopf(const MsgDlgAnfrage&)>;
// Receives a message that was not shown in a window: caption, ": " and the text.
using MsgDlgProtokoll = std::function<void(const std::string&)>;

class TobjMsgDlg {
public:
    TobjMsgDlg();

    // Shows text as a box of kind art (0 warning, 1 error, 2 information, 3 question, other: no icon
    // and the previous caption) with the buttons chosen from the wanted set; returns the result.
    int Zeigen(const std::string& text, int art, int unbenutzt, int knoepfe);

    const std::string& Titel() const { return titel_; }

    // The button set for a wanted set, and the result of a pressed button.
    static std::vector<MsgDlgKnopf> Knopfsatz(int knoepfe);
    static int Ergebnis(MsgDlgKnopf gedrueckt, int knoepfe);

    // Hooks of the whole program; an empty function removes one.
    static void AnzeigeSetzen(MsgDlgAnzeige anzeige);
    static void AntwortgeberSetzen(MsgDlgAnzeige antwortgeber);
    static void ProtokollSetzen(MsgDlgProtokoll protokoll);

private:
    std::string titel_;
    TTxtSprache sprache_;
};

// The program's message box.
extern TobjMsgDlg MsgDlg;
