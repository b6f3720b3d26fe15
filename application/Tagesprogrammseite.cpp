/*
 * Edits one day program at a time: Laden fills the lists, Anzeigen copies a stored program into
 * Name and AmTag, and Ablegen writes them back as operation numbers. The list of day programs
 * holds only names, so ListenIndex gives the list position and TagesprogrammMitNamen the record
 * number, which counts from 1. Edits set TagesprogrammGeaendert, on which TagesprogrammGewaehlt
 * decides whether to ask before another program replaces them. Deleting a program also updates the
 * week program and the exceptions, which refer to it by number.
 */
#include "Tagesprogrammseite.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Editorseiten.h"
#include "KRBVAR.h"
#include "case_fold.h"
#include "obj_msgdlg.h"
#include "regional.h"
#include "swtools10.h"

TTagesprogrammseite::TTagesprogrammseite(TKonfiguration& konfiguration) : konfiguration_(konfiguration) {}

// Case is ignored, so "werktag" finds "Werktag". Only the searched name is trimmed here; the list
// entries were trimmed when they were added. The first match wins.
int TTagesprogrammseite::ListenIndex(const std::string& name) const {
    const std::string gesucht = Trimmen(name);
    for (std::size_t i = 0; i < Tagesprogramme.size(); ++i)
        if (platform::EqualsIgnoringCase1252(Tagesprogramme[i], gesucht)) return static_cast<int>(i);
    return -1;
}

void TTagesprogrammseite::Laden() {
    DefSchaltvorgaenge.clear();
    DefAuswahl = -1;
    const std::size_t vorgaenge = SchaltvorgangAnzahl(konfiguration_);
    DefSchaltvorgaenge.reserve(vorgaenge);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        TSchaltvorgangEintrag e;
        e.Objekt = std::make_unique<Tobj_Schaltvorgang>(static_cast<int32_t>(s), konfiguration_);
        e.Text = SchaltvorgangListentext(e.Objekt->Zeit, e.Objekt->Name);
        DefSchaltvorgaenge.push_back(std::move(e));
    }
    ListeNachTextSortieren(DefSchaltvorgaenge);
    Tagesprogramme.clear();
    Auswahl = -1;
    for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration_); ++t)
        Tagesprogramme.push_back(Trimmen(konfiguration_.Tagesprogramme.nr(t).Name.str()));
    ListeNachTextSortieren(Tagesprogramme);
    if (Tagesprogramme.empty()) {
        Name.clear();
        AmTag.clear();
        AmTagAuswahl = -1;
        return;
    }
    Auswahl = 0;
    // The list is sorted by name, so its first entry can be any record; the number is looked up by
    // name.
    const int32_t n = TagesprogrammMitNamen(Tagesprogramme.front(), konfiguration_);
    if (n > 0) Anzeigen(static_cast<std::size_t>(n));
}

// A number outside 1 to MaxTagesprogramme empties the day's list and returns, leaving Name and the
// changed flag as they were.
void TTagesprogrammseite::Anzeigen(std::size_t nummer) {
    AmTag.clear();
    AmTagAuswahl = -1;
    if (nummer < 1 || nummer > MaxTagesprogramme) return;
    TTagesprogramm& tp = konfiguration_.Tagesprogramme.nr(nummer);
    // With no day program stored, the slot is reset in the configuration before it is read, so
    // leftover contents do not appear in the editor.
    if (konfiguration_.Tagesprogramme.anzahl() == 0) {
        tp.Anzahl = 0;
        tp.Name.clear();
    }
    const std::size_t anzahl = EintragAnzahl(tp);
    AmTag.reserve(anzahl);
    for (std::size_t i = 0; i < anzahl; ++i) {
        TSchaltvorgangEintrag e;
        e.Objekt = std::make_unique<Tobj_Schaltvorgang>(tp.Schaltvorgaenge[i].get(), konfiguration_);
        e.Text = TagesText(e.Objekt->Zeit, e.Objekt->Name);
        // Inserted by text, so the list follows the displayed time and name, not the order of the
        // slots in the record.
        InListeEinfuegen(AmTag, std::move(e));
    }
    Name = Trimmen(tp.Name.str());
    TagesprogrammGeaendert = false;
}

bool TTagesprogrammseite::TagesprogrammGewaehlt(int index) {
    Auswahl = index >= 0 && index < static_cast<int>(Tagesprogramme.size()) ? index : -1;
    // The clicked day program itself is remembered: a store may sort another one in before it.
    const std::string name = Auswahl >= 0 ? Tagesprogramme[Auswahl] : std::string();
    // The question comes only when the day has operations; a changed name over an empty day is
    // dropped without asking.
    if (TagesprogrammGeaendert && !AmTag.empty()) {
        if (MsgDlg.Zeigen(Tx("Wollen Sie das bestehenden Tagesprogramm ablegen?"), mtInformation, 0, mbYes | mbNo) ==
            idYes) {
            Ablegen();
            // Set when the name was empty or the reserved one; the user then stays with the
            // current edits.
            if (TagesprogrammNichtAbgelegt) {
                // The user keeps the edits: nothing replaces them.
                Auswahl = -1;
                return false;
            }
        }
    }
    if (name.empty() && index < 0) return false;
    // Storing clears the selection and sorts the list again, so the clicked program is found anew
    // by its name.
    Auswahl = ListenIndex(name);
    if (Auswahl < 0) return false;
    const int32_t n = TagesprogrammMitNamen(name, konfiguration_);
    if (n <= 0) return false;
    Anzeigen(static_cast<std::size_t>(n));
    return true;
}

void TTagesprogrammseite::NameGeaendert(const std::string& text) {
    Name = text;
    TagesprogrammGeaendert = true;
}

bool TTagesprogrammseite::SchaltvorgangUebernehmen() {
    if (DefAuswahl < 0 || DefAuswahl >= static_cast<int>(DefSchaltvorgaenge.size())) return false;
    // AmTag owns its objects, so the day gets one of its own, read afresh from the configuration,
    // and the item in DefSchaltvorgaenge stays intact.
    auto objekt = std::make_unique<Tobj_Schaltvorgang>(DefSchaltvorgaenge[DefAuswahl].Objekt->Index, konfiguration_);
    if (objekt->Index <= 0) return false;
    if (AmTag.size() >= TTagesprogramm::MaxSchaltvorgaenge) {
        MsgDlg.Zeigen(Format(Tx("Einem Tagesprogramm k\xF6nnen maximal %s Schaltvorg\xE4nge zugeordnet werden!"),
                             std::to_string(TTagesprogramm::MaxSchaltvorgaenge)),
                      mtWarnung, 0, mbOK);
        return false;
    }
    const std::string text = TagesText(objekt->Zeit, objekt->Name);
    // Duplicates are recognised by displayed text: two operations with the same time and name
    // count as one here even if their numbers differ.
    for (const TSchaltvorgangEintrag& e : AmTag)
        if (e.Text == text) return false;
    TSchaltvorgangEintrag e{text, std::move(objekt)};
    InListeEinfuegen(AmTag, std::move(e));
    // The insertion may have moved the selected item down by one, so the selection is dropped.
    AmTagAuswahl = -1;
    TagesprogrammGeaendert = true;
    return true;
}

bool TTagesprogrammseite::SchaltvorgangEntfernen() {
    if (AmTagAuswahl < 0 || AmTagAuswahl >= static_cast<int>(AmTag.size())) return false;
    AmTag.erase(AmTag.begin() + AmTagAuswahl);
    AmTagAuswahl = -1;
    TagesprogrammGeaendert = true;
    return true;
}

// Stores under the entered name: a program of that name is overwritten without a question,
// otherwise a new record is added. To change a program, the user keeps its name.
bool TTagesprogrammseite::Ablegen() {
    TagesprogrammNichtAbgelegt = false;
    // Cut to the stored length before the search. A longer name would otherwise not match its own
    // shortened entry, and storing it again would add a second program.
    const std::string name = Trimmen(Name).substr(0, TKurzText<30>::Kapazitaet);
    // The name that stands for "no switching" in the week and exception pages names no day program.
    if (name.empty() || platform::EqualsIgnoringCase1252(name, Trimmen(KeineSchalthandlungenText))) {
        MsgDlg.Zeigen(Tx("Bitte geben Sie dem Tagesprogamm einen eindeutigen Namen!"), mtInformation, 0, mbOK);
        NamenfeldFokus = true;
        TagesprogrammNichtAbgelegt = true;
        return false;
    }
    if (AmTag.empty()) {
        MsgDlg.Zeigen(Tx("Es sind keine Schaltvorg\xE4nge f\xFCr dieses Tagesprogramm definiert!"), mtInformation, 0,
                      mbOK);
        DefSchaltvorgaengeFokus = true;
        return false;
    }
    int32_t n = -1;
    // Two positions are kept apart from here on: platz counts from 0 in the sorted list, n from 1
    // in the configuration.
    int platz = ListenIndex(name);
    if (platz < 0) {
        const std::size_t anzahl = TagesprogrammAnzahl(konfiguration_);
        if (anzahl >= MaxTagesprogramme) {
            MsgDlg.Zeigen(Format(Tx("Es k\xF6nnen maximal %s Tagesprogramme definiert werden!"),
                                 std::to_string(MaxTagesprogramme)),
                          mtWarnung, 0, mbOK);
            return false;
        }
        // The new record follows the last one: with 5 stored, the count and the new number are
        // both 6. Its list entry is appended for now and sorted in at the end.
        konfiguration_.Tagesprogramme.Anzahl = static_cast<uint16_t>(anzahl + 1);
        n = static_cast<int32_t>(anzahl + 1);
        Tagesprogramme.push_back(name);
        platz = static_cast<int>(Tagesprogramme.size()) - 1;
    } else {
        n = TagesprogrammMitNamen(name, konfiguration_);
    }
    if (n > 0) {
        TTagesprogramm& tp = konfiguration_.Tagesprogramme.nr(static_cast<std::size_t>(n));
        tp.Name.set(name);
        // On overwriting, the list takes over the new spelling, since the match ignored case.
        Tagesprogramme[platz] = name;
        const std::size_t vorgaenge = SchaltvorgangAnzahl(konfiguration_);
        std::size_t anzahl = 0;
        for (const TSchaltvorgangEintrag& e : AmTag) {
            const int32_t s = e.Objekt->Index;
            // Operations whose number is no longer in use are skipped and leave no gap. With 8
            // stored and the day holding 2, 9 and 4, the record gets 2 and 4 with a count of 2.
            if (s < 1 || static_cast<std::size_t>(s) > vorgaenge) continue;
            tp.Schaltvorgaenge[anzahl++] = static_cast<uint16_t>(s);
        }
        // The remaining slots are cleared so that no numbers of a longer, earlier version of the
        // day stay behind.
        for (std::size_t i = anzahl; i < TTagesprogramm::MaxSchaltvorgaenge; ++i) tp.Schaltvorgaenge[i] = 0;
        tp.Anzahl = static_cast<uint16_t>(anzahl);
        Leeren();
    }
    ListeNachTextSortieren(Tagesprogramme);
    return true;
}

bool TTagesprogrammseite::TagesprogrammEntfernen() {
    if (Auswahl < 0 || Auswahl >= static_cast<int>(Tagesprogramme.size())) return false;
    const std::string name = Tagesprogramme[Auswahl];
    std::string wochentage, ausnahmen;
    // A program in use is kept. The two texts receive the weekdays and the exception days that use
    // it, and each is shown only if it is not empty.
    if (TagesprogrammVerwendung(name, konfiguration_, wochentage, ausnahmen)) {
        std::string text = Format(Tx("Das Tagesprogramm \"%s\" kann nicht gel\xF6scht werden!"), name) + "\n";
        if (!wochentage.empty())
            text += "\n" + Tx("Dieses Tagesprogramm wird im Wochenprogramm an folgenden Tagen benutzt:") + "\n" +
                    wochentage + "!\n";
        if (!ausnahmen.empty())
            text += "\n" + Tx("Dieses Tagesprogramm wird an folgenden Ausnahmetagen benutzt:") + "\n" + ausnahmen + "!";
        MsgDlg.Zeigen(text, mtInformation, 0, mbOK);
        return false;
    }
    const int32_t n = TagesprogrammLoeschen(name, konfiguration_);
    if (n <= 0) return false;
    Tagesprogramme.erase(Tagesprogramme.begin() + Auswahl);
    Auswahl = -1;
    // Both tables refer to day programs by number, so they are adjusted with the number the
    // deletion returned.
    TagesprogrammverweiseImWochenprogramm(static_cast<std::size_t>(n), konfiguration_);
    AusnahmenTagesprogrammEntfernt(static_cast<std::size_t>(n), konfiguration_);
    return true;
}

// Empties only the edited program and the selection in the list of day programs; the lists of
// stored items stay filled.
void TTagesprogrammseite::Leeren() {
    Name.clear();
    AmTag.clear();
    AmTagAuswahl = -1;
    Auswahl = -1;
    TagesprogrammGeaendert = false;
}

// Record numbers start at 1, so 0 is free to mean no operation; a negative Index also becomes 0.
int32_t TTagesprogrammseite::GewaehlterSchaltvorgang() const {
    if (AmTagAuswahl < 0 || AmTagAuswahl >= static_cast<int>(AmTag.size())) return 0;
    return std::max<int32_t>(AmTag[AmTagAuswahl].Objekt->Index, 0);
}
