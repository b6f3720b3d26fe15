/*
 * Edits one switching group at a time in puffer_, which it shares with its owner, and mirrors it
 * as grid rows, a parameter list and a name. Stored groups come from konfiguration_ through list
 * copies in Gruppen; choosing one copies it into the buffer, and Ablegen writes the buffer back to
 * the configuration and refreshes the list. State texts changed in the grid live there until
 * ZustaendeUebernehmen moves them into the buffer, so that has to run before storing or refilling
 * the grid. The flag GruppeGeaendert, also set from the group table functions, decides whether the
 * user is asked before edits are replaced.
 */
#include "Gruppenseite.h"

#include <algorithm>
#include <cstring>

#include "Editorseiten.h"
#include "Gruppenparameter.h"
#include "KRBVAR.h"
#include "case_fold.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

// All three arguments are kept as references, so they must outlive this object. Changes made to
// the buffer elsewhere become visible here after Anzeigen or GitterFuellen.
TGruppenseite::TGruppenseite(TKonfiguration& konfiguration, TGruppe& puffer, TKanalanzeige& kanalseite)
    : konfiguration_(konfiguration), puffer_(puffer), kanalseite_(kanalseite) {}

// Compares without case in code page 1252 and returns the first match, so of several items with
// equal text the topmost wins.
int TGruppenseite::ListenIndex(const std::string& name) const {
    for (std::size_t i = 0; i < Gruppen.size(); ++i)
        if (platform::EqualsIgnoringCase1252(Gruppen[i].Text, name)) return static_cast<int>(i);
    return -1;
}

// Needed because Gruppen is sorted by text: an item's position says nothing about the group's
// number in the configuration, which is kept in Objekt->Index.
int TGruppenseite::ListenIndexDerNummer(int32_t nummer) const {
    for (std::size_t i = 0; i < Gruppen.size(); ++i)
        if (Gruppen[i].Objekt->Index == nummer) return static_cast<int>(i);
    return -1;
}

// Appends at the end without sorting, so the caller sorts once after its last addition. The group
// must already be written and counted in the configuration, because Tobj_Gruppenparam loads it in
// its constructor and rejects numbers beyond the count.
void TGruppenseite::ListeneintragHinzufuegen(std::size_t nummer) {
    TGruppeneintrag e;
    e.Objekt = std::make_unique<Tobj_Gruppenparam>(static_cast<int32_t>(nummer), konfiguration_);
    e.Text = e.Objekt->Name;
    Gruppen.push_back(std::move(e));
}

// Rebuilds the whole list from the configuration and drops the selection, since old positions mean
// nothing afterwards. The edit buffer is not touched.
void TGruppenseite::ListeFuellen() {
    Gruppen.clear();
    GruppenAuswahl = -1;
    const std::size_t anzahl = GruppenAnzahl(konfiguration_);
    Gruppen.reserve(anzahl);
    for (std::size_t g = 1; g <= anzahl; ++g) ListeneintragHinzufuegen(g);
    ListeNachTextSortieren(Gruppen);
}

// The channel page is filled first, then the list, whose first item in text order supplies the
// group shown. That group may have any number, so it is fetched through Index. The flag is cleared
// last because what is shown now matches what is stored.
void TGruppenseite::Laden() {
    kanalseite_.Fuellen();
    ListeFuellen();
    if (Gruppen.empty()) {
        GruppeLeeren(puffer_);
    } else {
        const std::size_t nummer = static_cast<std::size_t>(Gruppen.front().Objekt->Index);
        puffer_ = konfiguration_.Gruppen.nr(nummer);
    }
    Anzeigen();
    GruppeGeaendert = false;
}

// Parameter channels are skipped here and shown by Anzeigen in GruppenParam, so a row's position
// and its entry number can differ: with entries switch, parameter, switch, the first two rows
// carry Eintrag 1 and 3. An entry whose channel number is invalid still gets a row, with an empty
// name.
void TGruppenseite::GitterFuellen(bool zwischenablage) {
    std::size_t zeile = 0;
    std::string letzter;
    bool geschrieben = false;
    for (std::size_t e = 1; e <= EintragAnzahl(puffer_) && zeile < Gitter.size(); ++e) {
        const TGruppenEintrag& eintrag = puffer_.nr(e);
        const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration_);
        if (kanal != nullptr && IstParameterkanal(kanal->KRQNr)) continue;
        Gitter[zeile] = {kanal != nullptr ? kanal->Name.str() : std::string(), ZustandText(eintrag.Wert[0]), e};
        letzter = Gitter[zeile].Name;
        geschrieben = true;
        ++zeile;
    }
    // The remaining rows are reset so that Eintrag becomes 0, which the state and remove functions
    // take as an empty row.
    for (; zeile < Gitter.size(); ++zeile) Gitter[zeile] = {};
    if (geschrieben && zwischenablage) TextInZwischenablage(letzter);
}

// The counterpart of GitterFuellen for the parameter entries: each entry lands either in the grid
// or in GruppenParam, except that entries beyond the grid's 30 rows are not shown there.
void TGruppenseite::Anzeigen() {
    ++AnzeigeZaehler;
    Gruppenname = Trimmen(puffer_.Name.str());
    GitterFuellen(false);
    GruppenParam.clear();
    for (std::size_t e = 1; e <= EintragAnzahl(puffer_); ++e) {
        const TGruppenEintrag& eintrag = puffer_.nr(e);
        const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration_);
        if (kanal == nullptr || !IstParameterkanal(kanal->KRQNr)) continue;
        TParameterEintrag p;
        p.Info = ParameterbeschreibungZuKanal(*kanal);
        // The description is built from the channel; the value belongs to the group's entry and
        // must be copied in before the text is formed, because that text shows the value.
        std::memcpy(p.Info->Rohwert, eintrag.Wert, sizeof eintrag.Wert);
        p.Text = GruppenparameterText(*p.Info);
        GruppenParam.push_back(std::move(p));
    }
    ListeNachTextSortieren(GruppenParam);
}

// Reads the words back that ZustandText wrote, using the same Tx lookups. A text that matches none
// of them leaves the entry's old value in place, and rows with a stale or empty entry number are
// passed over.
void TGruppenseite::ZustaendeUebernehmen() {
    const std::string ein = Tx("EIN"), aus = Tx("AUS"), reg = Tx("REG");
    for (const TGitterzeile& z : Gitter) {
        if (z.Eintrag < 1 || z.Eintrag > EintragAnzahl(puffer_)) continue;
        const std::string zustand = Trimmen(z.Zustand);
        uint8_t wert = 0;
        if (zustand == ein) wert = ZustandEin;
        else if (zustand == aus) wert = ZustandAus;
        else if (zustand == reg) wert = ZustandReg;
        if (wert != 0) puffer_.nr(z.Eintrag).Wert[0] = wert;
    }
}

// Gruppenname keeps the text as typed, while the buffer gets it trimmed and cut to the field's
// capacity. A name matching a stored group selects that item; an empty one leaves the selection
// alone.
void TGruppenseite::NameGeaendert(const std::string& text) {
    const std::string name = Trimmen(text);
    Gruppenname = text;
    if (!name.empty()) GruppenAuswahl = ListenIndex(name);
    puffer_.Name.set(name.substr(0, TGruppe{}.Name.Kapazitaet));
    GruppeGeaendert = true;
}

void TGruppenseite::GruppeGewaehlt(int index) {
    GruppenAuswahl = index >= 0 && index < static_cast<int>(Gruppen.size()) ? index : -1;
    // The group's number is remembered before the question, because a successful Ablegen clears
    // the selection and sorts the list again, which may move the chosen group to another position.
    const int32_t nummer = GruppenAuswahl >= 0 ? Gruppen[GruppenAuswahl].Objekt->Index : -1;
    if (GruppeGeaendert && puffer_.Anzahl.get() > 0) {
        if (MsgDlg.Zeigen(Tx("Wollen Sie die bestehende Gruppe ablegen?"), mtInformation, 0, mbYes | mbNo) == idYes) {
            ZustaendeUebernehmen();
            Ablegen();
            if (GruppeNichtAbgelegt) {
                // The user keeps the edits: nothing replaces them.
                GruppenAuswahl = -1;
                return;
            }
            GruppenAuswahl = ListenIndexDerNummer(nummer);
        }
    }
    if (GruppenAuswahl < 0) return;
    const Tobj_Gruppenparam& g = *Gruppen[GruppenAuswahl].Objekt;
    // The buffer is filled from the list's own copy, not from the configuration. Emptying it first
    // removes whatever the copied fields do not cover.
    GruppeLeeren(puffer_);
    puffer_.Name.set(g.Name);
    puffer_.Anzahl = g.Anzahl;
    std::memcpy(puffer_.Eintraege, g.Eintraege.data(), sizeof(TGruppenEintrag) * g.Eintraege.size());
    Anzeigen();
    GruppeGeaendert = false;
    if (!Gruppenname.empty()) {
        const int i = ListenIndex(Gruppenname);
        if (i >= 0) GruppenAuswahl = i;
    }
}

// Checks come before any change: conflicts with other groups, then the name, then an empty group.
// The conflict search goes by the name already in the buffer, which NameGeaendert keeps current.
bool TGruppenseite::Ablegen() {
    GruppeNichtAbgelegt = false;
    std::string konflikte;
    if (GruppenKonflikteSuchen(puffer_, konfiguration_, konflikte)) {
        MsgDlg.Zeigen(Tx("Die \xC4nderung in der Gruppe w\xFCrde dazu f\xFChren, da\xDF der gleiche Kanal bei einem "
                         "Schaltvorgang zwei oder mehrmals geschaltet w\xFCrde:") +
                          "\n\r" + Tx("Folgende Schaltvorg\xE4nge w\xE4ren betroffen:") + "\n\r" + konflikte +
                          Tx("Die Gruppe kann nicht abgelegt werden!"),
                      mtWarnung, 0, mbOK);
        return false;
    }
    const std::string name = Trimmen(Gruppenname);
    if (name.empty()) {
        MsgDlg.Zeigen(Tx("Bitte geben Sie der Gruppe einen eindeutigen Namen!"), mtInformation, 0, mbOK);
        NamenfeldFokus = true;
        GruppeNichtAbgelegt = true;
        return false;
    }
    if (puffer_.Anzahl.get() == 0) {
        MsgDlg.Zeigen(Tx("Es sind keine Schaltkan\xE4le in der Gruppe definiert!"), mtInformation, 0, mbOK);
        return false;
    }
    puffer_.Name.set(name.substr(0, TGruppe{}.Name.Kapazitaet));
    // Sorting moves entries, so the entry numbers held by the grid rows no longer fit afterwards.
    // The states must therefore be in the buffer already; Anzeigen below rebuilds the rows.
    GruppenEintraegeSortieren(puffer_, konfiguration_);
    // The name is read back after cutting, so that an overlong name finds the group stored earlier
    // under its shortened form instead of adding a second one.
    const std::string gespeichert = puffer_.Name.str();
    const int index = ListenIndex(gespeichert);
    if (index < 0) {
        const std::size_t anzahl = GruppenAnzahl(konfiguration_);
        if (anzahl >= MaxGruppen) {
            MsgDlg.Zeigen(Format(Tx("Es k\xF6nnen maximal %s Schaltgruppen definiert werden!"), std::to_string(anzahl)),
                          mtInformation, 0, mbOK);
            return false;
        }
        // Count and contents are both set before the list item is created, since loading the item
        // depends on them.
        konfiguration_.Gruppen.Anzahl = static_cast<uint16_t>(anzahl + 1);
        konfiguration_.Gruppen.nr(anzahl + 1) = puffer_;
        ListeneintragHinzufuegen(anzahl + 1);
    } else {
        const std::size_t nummer = GruppennummerSuchen(gespeichert, konfiguration_);
        if (nummer != 0) konfiguration_.Gruppen.nr(nummer) = puffer_;
        // The list holds a copy, so it is loaded again; otherwise choosing this group later would
        // bring back its former contents.
        Gruppen[index].Objekt->Laden(Gruppen[index].Objekt->Index, konfiguration_);
        Gruppen[index].Text = Gruppen[index].Objekt->Name;
    }
    GruppenAuswahl = -1;
    GruppeLeeren(puffer_);
    Anzeigen();
    GruppeGeaendert = false;
    ListeNachTextSortieren(Gruppen);
    return true;
}

// The current row counts from ErsteDatenzeile: GitterZeile 5 is Gitter[3]. Upper and lower case
// act alike, and a key that sets nothing, including the REG key where REG is not allowed, returns
// before the group is marked as changed.
void TGruppenseite::ZustandTaste(char taste) {
    const int i = GitterZeile - ErsteDatenzeile;
    if (i < 0 || i >= static_cast<int>(Gitter.size()) || Gitter[i].Eintrag == 0) return;
    const auto erstes = [](const std::string& t) { return t.empty() ? '\0' : t[0]; };
    const char gross = Grossbuchstaben(std::string(1, taste))[0];
    if (gross == erstes(Grossbuchstaben(Tx("E")))) {
        Gitter[i].Zustand = Tx("EIN");
    } else if (gross == erstes(Grossbuchstaben(Tx("A")))) {
        Gitter[i].Zustand = Tx("AUS");
    } else if (gross == erstes(Grossbuchstaben(Tx("R"))) && RegErlaubt()) {
        Gitter[i].Zustand = Tx("REG");
    } else {
        return;
    }
    GruppeGeaendert = true;
}

bool TGruppenseite::ZustandsmenueErlaubt() const {
    const int i = GitterZeile - ErsteDatenzeile;
    return i >= 0 && i < static_cast<int>(Gitter.size()) && Gitter[i].Eintrag != 0;
}

// REG is refused for channels with a KRQNr above 10. The same limit is applied in
// FuerJedenKanalBilden, so both places must change together.
bool TGruppenseite::RegErlaubt() const {
    if (!ZustandsmenueErlaubt()) return false;
    const std::size_t e = Gitter[GitterZeile - ErsteDatenzeile].Eintrag;
    return e <= EintragAnzahl(puffer_) && !KanalStationUeber10(puffer_.nr(e).Kanal, konfiguration_);
}

void TGruppenseite::ZustandGewaehlt(int tag) {
    if (!ZustandsmenueErlaubt()) return;
    std::string& zustand = Gitter[GitterZeile - ErsteDatenzeile].Zustand;
    if (tag == 1) zustand = Tx("EIN");
    else if (tag == 2) zustand = Tx("AUS");
    else if (tag == 3 && RegErlaubt()) zustand = Tx("REG");
    else return;
    GruppeGeaendert = true;
}

bool TGruppenseite::KanalEntfernen() {
    if (!ZustandsmenueErlaubt()) return false;
    // States not yet taken over would be lost when GitterFuellen rewrites the rows from the
    // buffer. It must also happen before the removal, while the rows' entry numbers still fit.
    ZustaendeUebernehmen();
    EintragEntfernen(puffer_, Gitter[GitterZeile - ErsteDatenzeile].Eintrag);
    GitterFuellen();
    GruppeGeaendert = true;
    return true;
}

// Refuses while a switching operation still uses the group, naming those operations. That check is
// what lets GruppeLoeschen shift the references without meeting one to the deleted group itself.
bool TGruppenseite::GruppeEntfernen() {
    if (GruppenAuswahl < 0 || GruppenAuswahl >= static_cast<int>(Gruppen.size())) return false;
    const int32_t nummer = Gruppen[GruppenAuswahl].Objekt->Index;
    if (nummer < 1) return false;
    const std::string zeilen = SchaltvorgaengeMitGruppe(static_cast<std::size_t>(nummer), konfiguration_);
    if (!zeilen.empty()) {
        MsgDlg.Zeigen(Tx("Diese Gruppe kann nicht entfernt werden da sie in folgenden Schaltvorg\xE4ngen benutzt "
                         "wird:") +
                          "\n\r" + zeilen,
                      mtInformation, 0, mbOK);
        return false;
    }
    GruppeLoeschen(static_cast<std::size_t>(nummer), konfiguration_);
    // Groups behind the deleted one have moved down a number, so the Index of those items is
    // outdated and the list is built anew.
    ListeFuellen();
    return true;
}

void TGruppenseite::Leeren() {
    GruppenAuswahl = -1;
    GruppeLeeren(puffer_);
    Anzeigen();
    GruppeGeaendert = false;
}

// A channel "Pumpe" gives "Pumpe EIN", "Pumpe AUS" and, up to KRQNr 10, "Pumpe REG". Names already
// in the list are skipped, so running it again adds just what is missing.
void TGruppenseite::FuerJedenKanalBilden() {
    const std::size_t kanaele = KanalAnzahl(konfiguration_);
    const std::pair<const char*, uint8_t> zustaende[] = {{"EIN", ZustandEin}, {"AUS", ZustandAus}, {"REG", ZustandReg}};
    for (std::size_t i = 1; i <= kanaele; ++i) {
        const TKanal& kanal = konfiguration_.Kanaele.nr(i);
        if (IstParameterkanal(kanal.KRQNr)) continue;
        for (const auto& [wort, wert] : zustaende) {
            if (wert == ZustandReg && kanal.KRQNr > 10) continue;
            // Counted anew for each state because the loop itself adds groups. On reaching the
            // limit the groups made so far stay, and the list is sorted before leaving.
            const std::size_t anzahl = GruppenAnzahl(konfiguration_);
            if (anzahl >= MaxGruppen) {
                MsgDlg.Zeigen(Format(Tx("Es k\xF6nnen keine weiteren Gruppen erzeugt werden da das Maximum von %s "
                                        "erreicht ist!"),
                                     "300"),
                              mtFrage, 0, mbOK);
                ListeNachTextSortieren(Gruppen);
                return;
            }
            const std::string name = (kanal.Name.str() + " " + Tx(wort)).substr(0, TGruppe{}.Name.Kapazitaet);
            if (ListenIndex(name) >= 0) continue;
            TGruppe& g = konfiguration_.Gruppen.nr(anzahl + 1);
            GruppeLeeren(g);
            g.Name.set(name);
            g.Anzahl = 1;
            g.nr(1).Kanal = static_cast<uint8_t>(i);
            g.nr(1).Laenge = 1;
            g.nr(1).Wert[0] = wert;
            konfiguration_.Gruppen.Anzahl = static_cast<uint16_t>(anzahl + 1);
            ListeneintragHinzufuegen(anzahl + 1);
        }
    }
    ListeNachTextSortieren(Gruppen);
}

// Reloads the contents by group number; item texts, order and selection stay as they are, and so
// does the edit buffer.
void TGruppenseite::KanaeleNeuNummeriert() {
    for (TGruppeneintrag& e : Gruppen) e.Objekt->Laden(e.Objekt->Index, konfiguration_);
}

// Rows are matched by channel number through their entry, so two channels with the same name are
// not mixed up.
void TGruppenseite::KanalUmbenannt(std::size_t kanal, const std::string& name) {
    for (TGitterzeile& z : Gitter)
        if (z.Eintrag >= 1 && z.Eintrag <= EintragAnzahl(puffer_) && puffer_.nr(z.Eintrag).Kanal == kanal) z.Name = name;
}
