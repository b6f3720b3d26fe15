/*
 * Builds and edits the selection of device parameters that later become parameter channels.
 * Betreten loads the selection and its budget from the channel table, and AlleAnzeigen or
 * GeraeteAnzeigen fills the tree to choose from. Uebernehmen and Doppelklick copy a description
 * into the selection, so the selection does not depend on the tree's life. Additions reach the
 * channel table only in AuswahlUebernehmen, whereas Entfernen deletes an existing channel at once.
 * EinstellungenGeaendert marks a changed selection until it is taken over.
 */
#include "Programmierseite.h"

#include <algorithm>
#include <charconv>

#include "Editorseiten.h"
#include "Gruppentabelle.h"
#include "KRBVAR.h"
#include "Kanaltabelle.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

namespace {

void Information(const std::string& text) { MsgDlg.Zeigen(text, mtInformation, 0, mbOK); }

// A decimal number of at most max; false for anything else (an empty text too).
bool Zahl(const std::string& text, unsigned long max, unsigned long& wert) {
    // from_chars accepts neither leading blanks nor a sign, hence the trimming; "12a" fails
    // because the end is not reached, and an overflow reports an error. With max 255 the text
    // "300" gives false although wert already holds 300, so wert counts only after true.
    const std::string t = Trimmen(text);
    if (t.empty()) return false;
    const auto [ende, fehler] = std::from_chars(t.data(), t.data() + t.size(), wert);
    return fehler == std::errc() && ende == t.data() + t.size() && wert <= max;
}

std::string Label(const TObj_ParamInfo& info) {
    return ListenbezeichnungBilden(info.Name, info.Busadresse, info.GeraetetypName());
}

void Maximum() {
    Information(Format(Tx("Die maximale Anzahl von %d Schaltkan\xE4len und Parametern ist erreicht!"),
                       static_cast<int>(MaxAuswahl)));
}

}  // namespace

int GeraetetypAusName(const std::string& name) {
    // A name shorter than three characters is legal here: substr returns what there is, no prefix
    // matches and the result is 0. Case does not matter, "krq7701" gives 2.
    const std::string g = Grossbuchstaben(name.substr(0, 3));
    if (g == "KRP") return 1;
    if (g == "KRQ") return 2;
    if (g == "KRX") return 3;
    if (g == "KRY") return 4;
    if (g == "KRV") return 5;
    if (g == "KRB") return 8;
    return 0;
}

int BildindexAusGeraetenummer(uint16_t t) {
    // Integer division yields the image: 250 / 100 is 2. Numbers from 600 to 699 lie in neither
    // range and give 0.
    if (t >= 100 && t <= 599) return t / 100;
    if (t >= 700 && t <= 799) return 8;
    return 0;
}

std::string ParameterknotenText(const TObj_ParamInfo& p) {
    // A MAX_VERSION of 65535 means no upper limit and is tested first, so a range from 65535 to
    // 65535 also reads as open rather than as a single version.
    if (p.MAX_VERSION == 65535) return Format("%s  (Ab V%s)", p.Name, VersionText(p.MIN_VERSION));
    if (p.MIN_VERSION == p.MAX_VERSION) return Format("%s  (V%s)", p.Name, VersionText(p.MIN_VERSION));
    return Format("%s  (V%s .. V%s)", p.Name, VersionText(p.MIN_VERSION), VersionText(p.MAX_VERSION));
}

void ParameterauswahlAusKanaltabelle(const TKonfiguration& konfiguration, std::vector<TParameterEintrag>& liste) {
    liste.clear();
    for (std::size_t i = 1; i <= KanalAnzahl(konfiguration); ++i) {
        const TKanal& k = konfiguration.Kanaele.nr(i);
        // Switching channels are passed over, so positions in liste do not match channel numbers;
        // Entfernen therefore searches the table by bus address and numbers.
        if (!IstParameterkanal(k.KRQNr)) continue;
        TParameterEintrag e;
        e.Info = ParameterbeschreibungZuKanal(k);
        e.Text = Label(*e.Info);
        liste.push_back(std::move(e));
    }
}

TProgrammierseite::TProgrammierseite(TKonfiguration& konfiguration) : konfiguration_(konfiguration) {}

void TProgrammierseite::Betreten() {
    // The budget counts switching channels as well, since both kinds share the limit MaxAuswahl.
    // With 40 channels, 10 of them parameters, it starts at 40 while Auswahl holds 10 items.
    Auswahlbudget = static_cast<int32_t>(KanalAnzahl(konfiguration_));
    ParameterauswahlAusKanaltabelle(konfiguration_, Auswahl);
    LetzteBusadresse = 0;
}

bool TProgrammierseite::BaumBehalten(bool verbindung, const std::string& verbindungsname, uint8_t busadresse) const {
    if (Baum.empty()) return false;
    // Without a connection the name is not compared; the bus address alone decides.
    if (verbindung) return verbindungsname == SuchVerbindungsname && busadresse == SuchBusadresse;
    return busadresse == SuchBusadresse;
}

// Destroys the descriptions owned by the nodes too, so a pointer taken from a node's Info after a
// device search must not be used beyond this call.
void TProgrammierseite::BaumLeeren() { Baum.clear(); }

void TProgrammierseite::AlleAnzeigen() {
    BaumLeeren();
    BaumHaeltKopien = false;
    for (const auto& liste : ParamInfoListen) {
        if (!liste) continue;
        // The reference stays valid because Baum does not grow again until this root is finished;
        // adding to Kinder does not move the root itself.
        TParamKnoten& wurzel = Baum.emplace_back();
        wurzel.Text = liste->Name;
        wurzel.Bild = GeraetetypAusName(liste->Name);
        for (const auto& p : liste->Beschreibungen) {
            TParamKnoten& kind = wurzel.Kinder.emplace_back();
            // Points into the loaded list without owning, so the tree must be emptied before that
            // list's descriptions go away.
            kind.Info = p.get();
            kind.Text = ParameterknotenText(*p);
            kind.Bild = wurzel.Bild;
        }
    }
}

void TProgrammierseite::GeraeteAnzeigen(const std::vector<TGeraet>& geraete) {
    BaumLeeren();
    BaumHaeltKopien = true;
    for (const auto& liste : ParamInfoListen) {
        if (!liste) continue;
        TParamKnoten& wurzel = Baum.emplace_back();
        wurzel.Text = liste->Name;
        wurzel.Bild = GeraetetypAusName(liste->Name);
        const std::string modell = Grossbuchstaben(liste->Name);
        for (const TGeraet& g : geraete) {
            // A device whose model equals no list name appears nowhere in the tree, while a list
            // without devices still shows as an empty root.
            if (Grossbuchstaben(g.Modell) != modell) continue;
            TParamKnoten& geraet = wurzel.Kinder.emplace_back();
            geraet.Text = Format("[%d] %s (V%s)", static_cast<int>(g.BusAdr), g.Name, VersionText(g.Firmware));
            geraet.Bild = BildindexAusGeraetenummer(g.Typnummer);
            for (const auto& p : liste->Beschreibungen) {
                // Both limits belong to the range: firmware 250 is offered a parameter for 200 to
                // 250, but not one that starts at 251.
                if (p->MIN_VERSION > g.Firmware || g.Firmware > p->MAX_VERSION) continue;
                TParamKnoten& kind = geraet.Kinder.emplace_back();
                // Several devices can share one template, so each gets a copy; writing the bus
                // address into the template would change it for the others.
                kind.Eigen = std::make_unique<TObj_ParamInfo>();
                kind.Eigen->Kopieren(*p);
                kind.Eigen->Busadresse = g.BusAdr;
                // Eigen lives on the heap, so this pointer stays right when the growing Kinder
                // vector moves its nodes.
                kind.Info = kind.Eigen.get();
                kind.Text = p->Name;
            }
        }
    }
}

TParamFelder TProgrammierseite::KnotenFelder(const TObj_ParamInfo* info) const {
    TParamFelder f;
    if (info == nullptr) return f;
    f.Bezeichnung = info->Name;
    // A description without a device has address 0; the address used last is offered instead, so
    // the user need not type it again for each parameter. After Betreten it is 0 until something
    // is added or updated.
    const int adresse = info->Busadresse != 0 ? info->Busadresse : LetzteBusadresse;
    f.BusAdr = std::to_string(adresse);
    f.SWNr = std::to_string(info->SWNO);
    f.Offset = std::to_string(info->OFFSET);
    f.Hinweis = info->Hinweistext;
    return f;
}

std::string TProgrammierseite::AuswahlHinweis(int i, const std::string& kennung) const {
    if (i < 0 || static_cast<std::size_t>(i) >= Auswahl.size()) return "";
    const TObj_ParamInfo& p = *Auswahl[static_cast<std::size_t>(i)].Info;
    // With kennung "KRQ" the hint begins "KRQ - " followed by the long text; with an empty one the
    // separator is dropped too.
    const std::string text = (kennung.empty() ? std::string() : kennung + " - ") + p.Langtext;
    return ListenbezeichnungBilden(text, p.Busadresse, p.GeraetetypName());
}

TParamFelder TProgrammierseite::AuswahlFelder(int i, const std::string&) const {
    TParamFelder f;
    if (i < 0 || static_cast<std::size_t>(i) >= Auswahl.size()) return f;
    const TObj_ParamInfo& p = *Auswahl[static_cast<std::size_t>(i)].Info;
    f.Bezeichnung = p.Name;
    f.BusAdr = std::to_string(p.Busadresse);
    f.SWNr = std::to_string(p.SWNO);
    f.Offset = std::to_string(p.OFFSET);
    f.Hinweis = p.Hinweistext;
    return f;
}

bool TProgrammierseite::BereitsGewaehlt(const std::string& busAdr, const std::string& swNr,
                                       const std::string& offset) const {
    unsigned long b = 0, s = 0, o = 0;
    if (!Zahl(busAdr, 255, b) || !Zahl(swNr, 65535, s) || !Zahl(offset, 65535, o)) return true;
    return std::any_of(Auswahl.begin(), Auswahl.end(), [&](const TParameterEintrag& e) {
        return e.Info->Busadresse == b && e.Info->SWNO == s && e.Info->OFFSET == o;
    });
}

void TProgrammierseite::Anhaengen(std::unique_ptr<TObj_ParamInfo> info) {
    TParameterEintrag e;
    // The label must be formed before the move, which leaves info empty.
    e.Text = Label(*info);
    e.Info = std::move(info);
    Auswahl.push_back(std::move(e));
}

TProgrammierseite::TUebernahme TProgrammierseite::Uebernehmen(const TParamFelder& f, int item,
                                                             const TObj_ParamInfo* knoten) {
    TUebernahme u;
    if (f.Bezeichnung.empty() || f.BusAdr.empty() || f.SWNr.empty() || f.Offset.empty()) {
        Information(Tx("Kein Parameter ausgew\xE4hlt!"));
        return u;
    }
    // An index outside the selection counts as adding. Only adding is held against the budget,
    // because an update does not change the number of items.
    const bool hinzufuegen = item < 0 || static_cast<std::size_t>(item) >= Auswahl.size();
    if (hinzufuegen && BereitsGewaehlt(f.BusAdr, f.SWNr, f.Offset)) return u;
    if (hinzufuegen && Auswahlbudget >= MaxAuswahl) {
        Maximum();
        return u;
    }
    unsigned long busadresse = 0, swNr = 0, offset = 0;
    // Zahl first keeps the value within a byte, then the narrower range applies: 126 is a valid
    // number but still refused. Up to here and through the next check nothing has been changed, so
    // a refusal leaves selection and budget as they were.
    if (!Zahl(f.BusAdr, 255, busadresse) || busadresse < 1 || busadresse > 125) {
        Information(Tx("Ung\xFCltige BusAdresse!") + "\n" +
                    Format(Tx("Die Busadresse muss im Bereich von %d bis %d liegen!"), 1, 125));
        u.Fokus = "E_BusAdr";
        return u;
    }
    if (!Zahl(f.SWNr, 65535, swNr) || !Zahl(f.Offset, 65535, offset)) {
        Information(Tx("Ung\xFCltige SWNO/Offset"));
        u.Fokus = "E_SWNr";
        return u;
    }
    std::unique_ptr<TObj_ParamInfo> neu;
    TObj_ParamInfo* kandidat = nullptr;
    if (hinzufuegen) {
        neu = std::make_unique<TObj_ParamInfo>();
        // The fields the edit group does not show come from the tree's description; the edited
        // ones are overwritten below. Without a node the new description keeps its initial values.
        if (knoten != nullptr) neu->Kopieren(*knoten);
        kandidat = neu.get();
        ++Auswahlbudget;
    } else {
        kandidat = Auswahl[static_cast<std::size_t>(item)].Info.get();
    }
    EinstellungenGeaendert = true;
    LetzteBusadresse = static_cast<uint8_t>(busadresse);
    kandidat->Busadresse = static_cast<uint8_t>(busadresse);
    kandidat->SWNO = static_cast<uint16_t>(swNr);
    kandidat->OFFSET = static_cast<uint16_t>(offset);
    kandidat->Name = ListenbezeichnungEntfernen(f.Bezeichnung);
    if (hinzufuegen) {
        Anhaengen(std::move(neu));
        u.Item = static_cast<int>(Auswahl.size()) - 1;
    } else {
        // The label contains name and bus address, both of which may just have changed.
        Auswahl[static_cast<std::size_t>(item)].Text = Label(*kandidat);
        u.Item = item;
    }
    u.Geaendert = true;
    return u;
}

bool TProgrammierseite::Doppelklick(const TObj_ParamInfo* knoten, const TParamFelder& f) {
    if (knoten == nullptr || knoten->Busadresse == 0) return false;
    // The edit texts serve only this check; what gets added is a copy of the node's own
    // description.
    if (BereitsGewaehlt(f.BusAdr, f.SWNr, f.Offset)) return false;
    if (Auswahlbudget >= MaxAuswahl) {
        Maximum();
        return false;
    }
    auto kopie = std::make_unique<TObj_ParamInfo>();
    kopie->Kopieren(*knoten);
    // Read before the move in the next step, after which kopie is null.
    LetzteBusadresse = kopie->Busadresse;
    Anhaengen(std::move(kopie));
    ++Auswahlbudget;
    EinstellungenGeaendert = true;
    return true;
}

int TProgrammierseite::Entfernen(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= Auswahl.size()) return -2;
    const TObj_ParamInfo& p = *Auswahl[static_cast<std::size_t>(i)].Info;
    for (std::size_t n = 1; n <= KanalAnzahl(konfiguration_); ++n) {
        const TKanal& k = konfiguration_.Kanaele.nr(n);
        // The parameter is recognised by bus address, number and offset together. One added since
        // the last takeover has no channel yet: the loop finds nothing and only the list entry
        // goes.
        if (!IstParameterkanal(k.KRQNr) || k.BusAdr != p.Busadresse || k.Kanal.get() != p.SWNO ||
            k.Offs.get() != p.OFFSET)
            continue;
        const std::string gruppen = GruppenMitKanal(n, konfiguration_);
        if (!gruppen.empty()) {
            Information(Tx("Der Parameter den Sie l\xF6schen wollen wird in folgenden Gruppen benutzt:") + "\n" +
                        gruppen + "\n" + Tx("Der gew\xE4hlte Parameter konnte nicht gel\xF6scht werden!"));
            return -2;
        }
        if (!ParameterkanalLoeschen({k.BusAdr, k.Kanal.get(), k.Offs.get(), k.KRQNr})) return -2;
        // The table has changed, so neither k nor the loop's count may be relied on any further.
        break;
    }
    Auswahl.erase(Auswahl.begin() + i);
    // Counterpart of the increment made when adding; the two must stay paired or the limit drifts.
    --Auswahlbudget;
    EinstellungenGeaendert = true;
    if (Auswahl.empty()) return -1;
    // The successor moves up to position i: removing 1 of five items selects 1 again, removing the
    // last one, 4, selects 3.
    return std::min(i, static_cast<int>(Auswahl.size()) - 1);
}

void TProgrammierseite::AuswahlUebernehmen() {
    for (const TParameterEintrag& e : Auswahl) {
        if (e.Info->AlsKanalEintragen(konfiguration_)) continue;
        // Tells the two causes of a refusal apart. A full table would refuse the remaining items
        // as well, so one message is enough and the loop ends.
        if (konfiguration_.Kanaele.anzahl() >= KanaltabelleKapazitaet) {
            Information(Format(Tx("Es kann kein weiterer Parameter zugef\xFCgt werden, da die maximale Anzahl der "
                                  "Parametern und Schaltkan\xE4len von %d erreicht ist!"),
                               static_cast<int>(MaxAuswahl)));
            break;
        }
        // A description whose number does not fit a channel entry is left out; the others go in.
        Information(Format(Tx("Der Parameter \"%s\" kann nicht als Kanal eingetragen werden, da seine Nummer "
                              "gr\xF6\xDF" "er als 65535 ist!"),
                           e.Text));
    }
    EinstellungenGeaendert = false;
}
