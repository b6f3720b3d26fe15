/*
 * Turns a message request into a caption, an icon and a button set, obtains a button from a hook
 * or by default, and maps it to a result code. The hooks are shared by all message box objects,
 * while each object keeps its own caption from one call to the next. The wanted flags are used
 * twice, for choosing the buttons and again for interpreting the one pressed.
 */
#include "obj_msgdlg.h"

#include "Kommandozeile.h"
#include "program_folder.h"

namespace {

struct Hooks {
    MsgDlgAnzeige anzeige;
    MsgDlgAnzeige antwortgeber;
    MsgDlgProtokoll protokoll;
};

// Built on first use, so a hook can be installed even during static initialisation of another
// source file.
Hooks& hooks() {
    static Hooks h;
    return h;
}

}  // namespace

TobjMsgDlg MsgDlg;

TobjMsgDlg::TobjMsgDlg() : titel_(platform::kProgramBaseName) {}

// Each later rule that applies replaces the earlier choice.
std::vector<MsgDlgKnopf> TobjMsgDlg::Knopfsatz(int k) {
    using K = MsgDlgKnopf;
    // True when all the given flags are wanted; further flags in k do not prevent a match.
    auto hat = [k](int flags) { return (k & flags) == flags; };
    std::vector<K> satz{K::OK};
    if (hat(mbOK | mbCancel)) satz = {K::OK, K::Cancel};
    if (hat(mbYes | mbNo)) satz = {K::Yes, K::No};
    // Yes with Cancel still shows a No button; Ergebnis turns it back into idCancel.
    if (hat(mbYes | mbCancel)) satz = {K::Yes, K::No};
    if (hat(mbRetry | mbCancel)) satz = {K::Retry, K::Cancel};
    if (hat(mbHelp)) satz = {K::OK, K::Help};
    if (hat(mbCancel | mbRetry | mbIgnore)) satz = {K::Abort, K::Retry, K::Ignore};
    // Must stay behind the two-button rules: 11 (Yes, No, Cancel) also matches both Yes/No rules
    // above.
    if (hat(mbYes | mbNo | mbCancel)) satz = {K::Yes, K::No, K::Cancel};
    return satz;
}

int TobjMsgDlg::Ergebnis(MsgDlgKnopf gedrueckt, int k) {
    switch (gedrueckt) {
        case MsgDlgKnopf::OK: return idOK;
        case MsgDlgKnopf::Cancel: return idCancel;
        case MsgDlgKnopf::Abort: return idAbort;
        case MsgDlgKnopf::Retry: return idRetry;
        case MsgDlgKnopf::Ignore: return idIgnore;
        case MsgDlgKnopf::Yes: return idYes;
        // With 9 (Yes, Cancel) No gives idCancel; with 3 or 11 mbNo is set and it gives idNo.
        case MsgDlgKnopf::No: return (k & mbCancel) && !(k & mbNo) ? idCancel : idNo;
        default: return idOK;
    }
}

int TobjMsgDlg::Zeigen(const std::string& text, int art, int /*unbenutzt*/, int knoepfe) {
    MsgDlgAnfrage anfrage;
    switch (art) {
        case mtWarnung:
            anfrage.Symbol = MsgDlgSymbol::Warnung;
            titel_ = sprache_.Uebersetzen("Warnung");
            break;
        case mtFehler:
            anfrage.Symbol = MsgDlgSymbol::Fehler;
            titel_ = sprache_.Uebersetzen("Fehler");
            break;
        case mtInformation:
            anfrage.Symbol = MsgDlgSymbol::Information;
            titel_ = sprache_.Uebersetzen("Information");
            break;
        case mtFrage:
            anfrage.Symbol = MsgDlgSymbol::Frage;
            titel_ = sprache_.Uebersetzen("Best\xE4tigen");
            break;
        default:
            break;
    }
    anfrage.Text = text;
    anfrage.Titel = titel_;
    anfrage.Knoepfe = Knopfsatz(knoepfe);

    const Hooks& h = hooks();
    // Knopfsatz never returns an empty set, so front() is valid. Unattended, a question with mbYes
    // and mbNo therefore yields idYes.
    MsgDlgKnopf gedrueckt = anfrage.Knoepfe.front();
    if (h.antwortgeber || Kommandozeilenbetrieb || !h.anzeige) {
        if (h.protokoll) h.protokoll(anfrage.Titel + ": " + anfrage.Text);
        // Batch mode outranks the responder: the default button stands even when one is installed.
        if (h.antwortgeber && !Kommandozeilenbetrieb) gedrueckt = h.antwortgeber(anfrage);
    } else {
        gedrueckt = h.anzeige(anfrage);
    }
    return Ergebnis(gedrueckt, knoepfe);
}

void TobjMsgDlg::AnzeigeSetzen(MsgDlgAnzeige anzeige) { hooks().anzeige = std::move(anzeige); }

void TobjMsgDlg::AntwortgeberSetzen(MsgDlgAnzeige antwortgeber) { hooks().antwortgeber = std::move(antwortgeber); }

void TobjMsgDlg::ProtokollSetzen(MsgDlgProtokoll protokoll) { hooks().protokoll = std::move(protokoll); }
