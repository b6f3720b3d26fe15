/*
 * Implements the rules shared by the editor pages: asking about pending edits, ordering list
 * texts, and adding or removing channel labels. The question works on global flags: a changed flag
 * triggers it, the page's store action runs on Yes, and a not-stored flag then tells whether
 * leaving must be stopped. The sort compares keys built from Windows-1252 bytes.
 */
#include "Editorseiten.h"

#include <algorithm>

#include "KRBVAR.h"
#include "case_fold.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

TAblageErgebnis AenderungenAblegenFragen(TEditorseite seite, const TAblageAktionen& aktionen) {
    TAblageErgebnis ergebnis;
    // A changed group with an empty buffer raises no question, and its changed flag stays set.
    if (seite == TEditorseite::Gruppe && GruppeGeaendert && GruppenPuffer.Anzahl.get() > 0) {
        if (MsgDlg.Zeigen(Sprache.Uebersetzen("Wollen Sie die bestehende Gruppe ablegen?"), mtFrage, 0,
                          mbYes | mbNo) == idYes) {
            if (aktionen.GruppeAblegen) aktionen.GruppeAblegen();
            if (GruppeNichtAbgelegt) {
                ergebnis.Weiter = false;
                ergebnis.KnopfLoesen = true;
            }
        } else {
            GruppeGeaendert = false;
        }
    }
    // A store refused for a missing name keeps the user on the page.
    const auto fragen = [&](const char* frage, bool& geaendert, const bool& nichtAbgelegt,
                            const std::function<void()>& ablegen) {
        if (!geaendert) return;
        if (MsgDlg.Zeigen(Sprache.Uebersetzen(frage), mtInformation, 0, mbYes | mbNo) == idYes) {
            if (ablegen) ablegen();
            // nichtAbgelegt refers to the global flag, so it shows how the store just run has
            // ended; a copy taken at the call would show the state before it.
            if (nichtAbgelegt) {
                ergebnis.Weiter = false;
                ergebnis.KnopfLoesen = true;
            }
        } else {
            geaendert = false;
        }
    };
    if (seite == TEditorseite::Schaltvorgang)
        fragen("Wollen Sie den bestehenden Schaltvorgang ablegen?", SchaltvorgangGeaendert, SchaltvorgangNichtAbgelegt,
               aktionen.SchaltvorgangAblegen);
    if (seite == TEditorseite::Tagesprogramm)
        fragen("Wollen Sie das bestehenden Tagesprogramm ablegen?", TagesprogrammGeaendert, TagesprogrammNichtAbgelegt,
               aktionen.TagesprogrammAblegen);
    // Storing an exception range is the user's choice of button: Yes keeps the user on the page.
    if (seite == TEditorseite::Ausnahmen && AusnahmeGeaendert) {
        if (MsgDlg.Zeigen(Sprache.Uebersetzen("Wollen Sie den ge\xE4nderten Ausnahmebereich ablegen?") + "\r" +
                              Sprache.Uebersetzen("Benutzen Sie dann die Tasten \"als neuer Eintrag \xFC" "bernehmen\" "
                                                  "oder \"markierter Eintrag \xFC" "berschreiben\"!"),
                          mtInformation, 0, mbYes | mbNo) == idYes) {
            // Nothing is stored here and the changed flag stays set, so the question comes again
            // if the user leaves without storing.
            ergebnis.Weiter = false;
            ergebnis.KnopfLoesen = true;
        } else {
            AusnahmeGeaendert = false;
        }
    }
    return ergebnis;
}

std::string ListenSchluessel(const std::string& text) {
    const std::string gefaltet = platform::FoldedCase1252(text);
    std::string schluessel;
    schluessel.reserve(gefaltet.size() + 2);
    for (char c : gefaltet) {
        // Plain char may be signed; without the cast 0xE4 would be negative and match no case.
        switch (static_cast<unsigned char>(c)) {
            case 0xE4: schluessel += 'a'; break;
            case 0xF6: schluessel += 'o'; break;
            case 0xFC: schluessel += 'u'; break;
            case 0xDF: schluessel += "ss"; break;
            default: schluessel += c;
        }
    }
    return schluessel;
}

// The later steps separate texts with equal keys, such as a word with an umlaut and the same word
// with its base letter. Only identical bytes count as equal, which makes the order independent of
// the input order.
bool ListentextVor(const std::string& a, const std::string& b) {
    const std::string sa = ListenSchluessel(a), sb = ListenSchluessel(b);
    if (sa != sb) return sa < sb;
    const std::string fa = platform::FoldedCase1252(a), fb = platform::FoldedCase1252(b);
    if (fa != fb) return fa < fb;
    return a < b;
}

std::string ListenbezeichnungBilden(const std::string& name, int busadresse, const std::string& modell) {
    return Format("[%.3d:%s] %s", busadresse, modell, name);
}

std::string ListenbezeichnungEntfernen(const std::string& text) {
    const std::size_t auf = text.find('[');
    const std::size_t zu = text.find(']');
    // A label is recognised by its width: three address digits, a colon and a seven-character
    // model put the closing bracket 12 places behind the opening one. "[12] Pumpe" therefore keeps
    // its brackets. Both npos tests are needed before the sum.
    if (auf != std::string::npos && zu != std::string::npos && zu == auf + 12)
        return Trimmen(text.substr(0, auf) + text.substr(zu + 1));
    return Trimmen(text);
}

std::string BelegtText(std::size_t belegt, std::size_t kapazitaet) {
    return Format(Sprache.Uebersetzen("%d von %d belegt"), static_cast<int>(belegt), static_cast<int>(kapazitaet));
}
