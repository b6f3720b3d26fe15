/*
 * Moves one switching operation at a time between the editor fields and the configuration. Laden
 * fills the lists and shows the first operation through Anzeigen; the handlers change the fields
 * and set SchaltvorgangGeaendert; Ablegen writes the fields back through PufferFuellen. The list
 * of operations is sorted by text, so a list position is never a record number: records are
 * numbered from 1 and found through Objekt->Index. Setting the action runs the click handlers,
 * which mark the operation as changed, so code that loads or empties the editor clears that mark
 * last.
 */
#include "Schaltvorgangsseite.h"

#include <algorithm>
#include <cmath>

#include "Editorseiten.h"
#include "KRBVAR.h"
#include "case_fold.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

TSchaltvorgangsseite::TSchaltvorgangsseite(TKonfiguration& konfiguration) : konfiguration_(konfiguration) {}

// Searches by record number, because sorting by text gives an item a position unrelated to its
// number.
int TSchaltvorgangsseite::SchaltvorgangListenplatz(int32_t nummer) const {
    for (std::size_t i = 0; i < Schaltvorgaenge.size(); ++i)
        if (Schaltvorgaenge[i].Objekt->Index == nummer) return static_cast<int>(i);
    return -1;
}

// Appends at the end without sorting; the callers, ListeFuellen and Ablegen, sort once they are
// done. The number counts from 1.
void TSchaltvorgangsseite::ListeneintragHinzufuegen(std::size_t nummer) {
    TSchaltvorgangEintrag e;
    e.Objekt = std::make_unique<Tobj_Schaltvorgang>(static_cast<int32_t>(nummer), konfiguration_);
    e.Text = SchaltvorgangListentext(e.Objekt->Zeit, e.Objekt->Name);
    Schaltvorgaenge.push_back(std::move(e));
}

void TSchaltvorgangsseite::ListeFuellen() {
    Schaltvorgaenge.clear();
    // The old position would point into the list that was just emptied.
    Auswahl = -1;
    const std::size_t anzahl = SchaltvorgangAnzahl(konfiguration_);
    Schaltvorgaenge.reserve(anzahl);
    for (std::size_t s = 1; s <= anzahl; ++s) ListeneintragHinzufuegen(s);
    ListeNachTextSortieren(Schaltvorgaenge);
}

void TSchaltvorgangsseite::Laden() {
    DefGruppen.clear();
    DefGruppenAuswahl = -1;
    const std::size_t gruppen = GruppenAnzahl(konfiguration_);
    // Without stored groups only a profile operation can be edited, so the action changes to
    // profile. That runs R_ProfilClick if the action was groups before, with its message when no
    // channels exist either.
    if (gruppen == 0) {
        Name.clear();
        AktionSetzen(false);
    } else {
        DefGruppen.reserve(gruppen);
        for (std::size_t g = 1; g <= gruppen; ++g) {
            TGruppenlisteneintrag e;
            e.Objekt = std::make_unique<Tobj_Gruppenparam>(static_cast<int32_t>(g), konfiguration_);
            e.Text = e.Objekt->Name;
            DefGruppen.push_back(std::move(e));
        }
        ListeNachTextSortieren(DefGruppen);
    }
    ListeFuellen();
    if (Schaltvorgaenge.empty()) {
        SchaltvorgangGeaendert = false;
        Leeren();
        return;
    }
    // The first item in text order is shown, which need not be record 1, hence the detour through
    // its Index.
    Auswahl = 0;
    const int32_t nummer = Schaltvorgaenge.front().Objekt->Index;
    if (nummer > 0) Anzeigen(static_cast<std::size_t>(nummer));
}

// Loads a stored record into the editor. A number outside 1 to MaxSchaltvorgaenge ends early: the
// group list is empty by then, while name, time and action keep their values.
void TSchaltvorgangsseite::Anzeigen(std::size_t nummer) {
    GruppenInSchaltvorgang.clear();
    GruppenAuswahl = -1;
    if (nummer < 1 || nummer > MaxSchaltvorgaenge) return;
    TSchaltvorgang& sv = konfiguration_.Schaltvorgaenge.nr(nummer);
    // With no operation stored, the slot may hold leftover contents. It gets defaults first,
    // written into the configuration itself because sv is a reference; 0.5 is noon as a day
    // fraction.
    if (konfiguration_.Schaltvorgaenge.anzahl() == 0) {
        sv.Anzahl = 0;
        sv.Name.clear();
        sv.Zeit = 0.5;
        sv.Profil = ProfilGruppenSchalten;
    }
    const std::size_t gruppen = GruppenAnzahl(konfiguration_);
    const std::size_t anzahl = EintragAnzahl(sv);
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t g = sv.Gruppen[i].get();
        // A group number of 0 or above the stored count is listed as an empty name instead of
        // reading a record that is not in use.
        const std::string name = g >= 1 && g <= gruppen ? Trimmen(konfiguration_.Gruppen.nr(g).Name.str()) : "";
        InListeEinfuegen(GruppenInSchaltvorgang, name);
    }
    Name = Trimmen(sv.Name.str());
    Zeit = Tagesanteil(sv.Zeit.get());
    // The profile field also carries the action: ProfilGruppenSchalten marks a group operation,
    // other values are a profile. Those are limited to the range of the editor, so one above
    // MaxProfil shows as 4.
    if (sv.Profil == ProfilGruppenSchalten) {
        AktionSetzen(true);
    } else {
        AktionSetzen(false);
        Profil = std::clamp<int>(sv.Profil, MinProfil, MaxProfil);
    }
    // Must come after AktionSetzen, whose handlers set the flag; otherwise an operation that was
    // merely shown would count as edited.
    SchaltvorgangGeaendert = false;
}

void TSchaltvorgangsseite::AktionSetzen(bool gruppen) {
    // Without a real change no handler runs, so the group list is not emptied and no message
    // appears just because the same action is set again.
    if (GruppenAktion == gruppen) return;
    GruppenAktion = gruppen;
    if (gruppen)
        R_GruppenClick();
    else
        R_ProfilClick();
}

void TSchaltvorgangsseite::R_GruppenClick() {
    GruppenAktion = true;
    SchaltvorgangGeaendert = true;
}

// Changing to a profile drops the listed groups for good; changing back starts with an empty list.
// The message about missing channels only informs, the action stays on profile.
void TSchaltvorgangsseite::R_ProfilClick() {
    GruppenAktion = false;
    SchaltvorgangGeaendert = true;
    GruppenInSchaltvorgang.clear();
    GruppenAuswahl = -1;
    if (konfiguration_.Kanaele.anzahl() == 0)
        MsgDlg.Zeigen(Tx("Es sind keine Schaltkan\xE4le definiert!\nBitte stellen Sie sicher, dass von jedem KRP, "
                         "dessen Profil\numgeschaltet werden soll, mindestens ein Kanal in der\nKanalliste angemeldet "
                         "ist."),
                      mtInformation, 0, mbOK);
}

void TSchaltvorgangsseite::NameGeaendert(const std::string& text) {
    Name = text;
    SchaltvorgangGeaendert = true;
}

void TSchaltvorgangsseite::ZeitGeaendert(double zeit) {
    Zeit = Tagesanteil(zeit);
    SchaltvorgangGeaendert = true;
}

void TSchaltvorgangsseite::ProfilGeaendert(int profil) {
    // Values outside the range move to its nearest end: 9 becomes 4 and -1 becomes 0.
    Profil = std::clamp(profil, MinProfil, MaxProfil);
    SchaltvorgangGeaendert = true;
}

// Offers to store pending edits first, then shows the clicked operation. Answering no discards the
// edits, since Anzeigen overwrites the fields.
bool TSchaltvorgangsseite::SchaltvorgangGewaehlt(int index) {
    Auswahl = index >= 0 && index < static_cast<int>(Schaltvorgaenge.size()) ? index : -1;
    // The clicked operation itself is remembered: a store may sort another one in before it.
    const int32_t nummer = Auswahl >= 0 ? Schaltvorgaenge[Auswahl].Objekt->Index : -1;
    // A profile operation has no groups but its edits are worth asking about all the same.
    if (SchaltvorgangGeaendert && (!GruppenInSchaltvorgang.empty() || !GruppenAktion)) {
        if (MsgDlg.Zeigen(Tx("Wollen Sie den bestehenden Schaltvorgang ablegen?"), mtInformation, 0, mbYes | mbNo) ==
            idYes) {
            Ablegen();
            // Ablegen sets this flag when the name is missing.
            if (SchaltvorgangNichtAbgelegt) {
                // The user keeps the edits: nothing replaces them.
                Auswahl = -1;
                return false;
            }
        }
    }
    // Ablegen sets Auswahl to -1 and sorts again, so the position is looked up by number. An item
    // clicked at position 2 stands at 3 when a new one was sorted in before it.
    Auswahl = nummer > 0 ? SchaltvorgangListenplatz(nummer) : -1;
    if (Auswahl < 0) return false;
    Anzeigen(static_cast<std::size_t>(nummer));
    return true;
}

// Turns the listed names back into record numbers. A name for which the search gives 0 is left
// out, and the result stops at MaxGruppen, so it can be shorter than the list.
std::vector<uint16_t> TSchaltvorgangsseite::Gruppennummern() const {
    std::vector<uint16_t> nummern;
    for (const std::string& name : GruppenInSchaltvorgang) {
        const std::size_t g = GruppennummerSuchen(name, konfiguration_);
        if (g != 0 && nummern.size() < TSchaltvorgang::MaxGruppen) nummern.push_back(static_cast<uint16_t>(g));
    }
    return nummern;
}

// Checks in this order: a group already listed is refused silently, then a channel conflict and a
// full list are each refused with a message. The editor changes only after all the checks have
// passed.
bool TSchaltvorgangsseite::GruppeUebernehmen() {
    if (DefGruppenAuswahl < 0 || DefGruppenAuswahl >= static_cast<int>(DefGruppen.size())) return false;
    const Tobj_Gruppenparam& gruppe = *DefGruppen[DefGruppenAuswahl].Objekt;
    const std::string& name = DefGruppen[DefGruppenAuswahl].Text;
    for (const std::string& g : GruppenInSchaltvorgang)
        if (g == name) return false;
    // The text names the channels that a listed group already switches; an empty text means there
    // is no conflict.
    const std::string doppelt = GruppeSchaltetKanalDoppelt(gruppe, GruppenInSchaltvorgang, konfiguration_);
    if (!doppelt.empty()) {
        // The sentences are translated one by one: the whole text, with its channel and group
        // names, is no dictionary entry and is not recorded as one.
        MsgDlg.Zeigen(Tx("Folgende Kan\xE4le der gew\xE4hlten Gruppe sind bereits diesem Schaltvorgang zugeordnet:") +
                          "\n\r" + doppelt + "\n\r" +
                          Tx("Die gew\xE4hlte Gruppe kann diesem Schaltvorgang nicht zugeordnet werden!"),
                      mtWarnung, 0, mbOK);
        return false;
    }
    if (GruppenInSchaltvorgang.size() >= TSchaltvorgang::MaxGruppen) {
        MsgDlg.Zeigen(Format(Tx("Einem Schaltvorgang k\xF6nnen maximal %s Gruppen zugeordnet werden!"),
                             std::to_string(TSchaltvorgang::MaxGruppen)),
                      mtWarnung, 0, mbOK);
        return false;
    }
    InListeEinfuegen(GruppenInSchaltvorgang, name);
    // An operation still without a name takes the name of the group just added; a name already
    // entered is kept.
    if (Name.empty()) Name = name;
    TextInZwischenablage(name);
    SchaltvorgangGeaendert = true;
    return true;
}

bool TSchaltvorgangsseite::GruppeEntfernen() {
    if (GruppenAuswahl < 0 || GruppenAuswahl >= static_cast<int>(GruppenInSchaltvorgang.size())) return false;
    GruppenInSchaltvorgang.erase(GruppenInSchaltvorgang.begin() + GruppenAuswahl);
    // After the erase the old position would mean the following item, or lie past the end.
    GruppenAuswahl = -1;
    SchaltvorgangGeaendert = true;
    return true;
}

// Checks the fields, picks the record to write, fills it, brings the list up to date and empties
// the editor. Each refusal returns before the configuration is touched, so the fields keep their
// contents.
bool TSchaltvorgangsseite::Ablegen() {
    SchaltvorgangNichtAbgelegt = false;
    const std::string name = Trimmen(Name);
    if (name.empty()) {
        MsgDlg.Zeigen(Tx("Bitte geben Sie dem Schaltvorgang einen Namen!"), mtInformation, 0, mbOK);
        NamenfeldFokus = true;
        SchaltvorgangNichtAbgelegt = true;
        return false;
    }
    if (GruppenAktion && GruppenInSchaltvorgang.empty()) {
        MsgDlg.Zeigen(Tx("Es sind keine Gruppen f\xFCr den Schaltvorgang definiert!"), mtInformation, 0, mbOK);
        DefGruppenFokus = true;
        return false;
    }
    // A stored operation found by name and time is overwritten without a question. Only when there
    // is none and a list item is marked does the user choose between overwriting that item and
    // adding a new record.
    int32_t n = SchaltvorgangSuchen(name, Zeit, konfiguration_);
    if (n == -1 && Auswahl >= 0 && Auswahl < static_cast<int>(Schaltvorgaenge.size())) {
        if (MsgDlg.Zeigen(Format(Tx("W\xE4hlen Sie \"JA\" um den markierten Schaltvorgang \"%s\" zu \xFC"
                                    "berschreiben\nW\xE4hlen Sie \"NEIN\" um einen neuen Schaltvorgang anzulegen."),
                                 Schaltvorgaenge[Auswahl].Text),
                          mtInformation, 0, mbYes | mbNo) == idYes) {
            const int32_t gewaehlt = Schaltvorgaenge[Auswahl].Objekt->Index;
            // The marked number counts only if its record still exists; otherwise n stays -1 and a
            // new record is added. The max keeps a negative number from turning into a huge
            // unsigned one.
            if (SchaltvorgangNr(static_cast<std::size_t>(std::max(gewaehlt, 0)), konfiguration_) != nullptr)
                n = gewaehlt;
        }
    }
    const bool neu = n == -1;
    if (neu) {
        const std::size_t anzahl = SchaltvorgangAnzahl(konfiguration_);
        if (anzahl >= MaxSchaltvorgaenge) {
            MsgDlg.Zeigen(Format(Tx("Es k\xF6nnen maximal %s Schaltvorg\xE4nge definiert werden!"),
                                 std::to_string(MaxSchaltvorgaenge)),
                          mtWarnung, 0, mbOK);
            return false;
        }
        // A new record goes behind the last one: with 12 stored, the count becomes 13 and the
        // record gets number 13.
        konfiguration_.Schaltvorgaenge.Anzahl = static_cast<uint16_t>(anzahl + 1);
        n = static_cast<int32_t>(anzahl + 1);
    }
    PufferFuellen(konfiguration_.Schaltvorgaenge.nr(static_cast<std::size_t>(n)));
    // Day programs refer to operations by number, so an overwritten operation with a new time can
    // change the order within them.
    TagesprogrammeZeitlichSortieren(konfiguration_);
    if (neu) {
        ListeneintragHinzufuegen(static_cast<std::size_t>(n));
    } else if (const int platz = SchaltvorgangListenplatz(n); platz >= 0) {
        // An overwritten operation keeps its list item, which is reloaded so that its text follows
        // the new name and time.
        TSchaltvorgangEintrag& e = Schaltvorgaenge[platz];
        e.Objekt->Laden(n, konfiguration_);
        e.Text = SchaltvorgangListentext(e.Objekt->Zeit, e.Objekt->Name);
    }
    Name.clear();
    GruppenInSchaltvorgang.clear();
    GruppenAuswahl = -1;
    AktionSetzen(true);
    Zeit = 0.5;
    Profil = 1;
    Auswahl = -1;
    // Cleared after AktionSetzen, which marks the empty editor as changed when the action was a
    // profile.
    SchaltvorgangGeaendert = false;
    ListeNachTextSortieren(Schaltvorgaenge);
    return true;
}

void TSchaltvorgangsseite::PufferFuellen(TSchaltvorgang& puffer) const {
    const std::vector<uint16_t> nummern = Gruppennummern();
    // Trimmed before cutting, so leading blanks do not use up room in the fixed-length text.
    puffer.Name.set(Trimmen(Name).substr(0, TKurzText<40>::Kapazitaet));
    puffer.Zeit = Tagesanteil(Zeit);
    puffer.Profil = GruppenAktion ? ProfilGruppenSchalten : static_cast<uint8_t>(std::clamp(Profil, MinProfil, MaxProfil));
    puffer.Anzahl = static_cast<uint16_t>(nummern.size());
    // Slots behind the last group are set to 0, so an overwritten record keeps no old numbers:
    // with 3 groups, indexes 3 and up become 0.
    for (std::size_t i = 0; i < TSchaltvorgang::MaxGruppen; ++i) puffer.Gruppen[i] = i < nummern.size() ? nummern[i] : 0;
}

bool TSchaltvorgangsseite::SchaltvorgangEntfernen() {
    if (Auswahl < 0 || Auswahl >= static_cast<int>(Schaltvorgaenge.size())) return false;
    const int32_t nummer = Schaltvorgaenge[Auswahl].Objekt->Index;
    // An operation that a day program still uses is not deleted, as the day program refers to it
    // by number; the message lists the programs concerned.
    const std::string namen = TagesprogrammeMitSchaltvorgang(nummer, konfiguration_);
    if (!namen.empty()) {
        MsgDlg.Zeigen(Tx("Dieser Schaltvorgang kann nicht entfernt werden da er in folgenden Tagesprogrammen benutzt "
                         "wird:") +
                          "\n\r" + namen,
                      mtInformation, 0, mbOK);
        return false;
    }
    if (nummer < 1) return false;
    SchaltvorgangLoeschen(static_cast<std::size_t>(nummer), konfiguration_);
    // Rebuilding the whole list gives each item the number its record has after the deletion and
    // clears the selection. The editor fields are left alone.
    ListeFuellen();
    return true;
}

void TSchaltvorgangsseite::Leeren() {
    Name.clear();
    GruppenInSchaltvorgang.clear();
    GruppenAuswahl = -1;
    // Groups are the default action only when some are stored. The call may run a click handler,
    // so SchaltvorgangGeaendert is cleared further down.
    AktionSetzen(GruppenAnzahl(konfiguration_) > 0);
    Zeit = 0.5;
    Profil = 1;
    Auswahl = -1;
    SchaltvorgangGeaendert = false;
}
