/*
 * Moves parameters between the list of programmable channels, the list of the group being edited
 * and the group buffer. The two select methods gather what the page shows for a chosen item and
 * set ErlaubteZeichen for its value field. InGruppeUebernehmen and AusGruppeEntfernen change the
 * buffer first and the visible list only when that worked, so the two stay in step.
 * ParameterLoeschen removes a channel only when neither the buffer nor a stored group uses it.
 */
#include "Gruppenparameter.h"

#include <algorithm>

#include "Editorseiten.h"
#include "KRBVAR.h"
#include "Kanaltabelle.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

namespace {

// The sign is tested first, so -1 for no selection never reaches the unsigned comparison.
bool Gueltig(int item, std::size_t anzahl) { return item >= 0 && static_cast<std::size_t>(item) < anzahl; }

bool IstKommando(const TObj_ParamInfo& p) { return (p.VERARBEITUNGSTYP & VerarbeitungKommando) != 0; }

std::string MitKennung(const std::string& kennung, const std::string& text) {
    return kennung.empty() ? text : kennung + " - " + text;
}

}  // namespace

std::string GruppenparameterText(const TObj_ParamInfo& p) {
    const std::string bezeichnung = ListenbezeichnungBilden(p.Name, p.Busadresse, p.GeraetetypName());
    // A command has no value to show: its fixed value is the command itself.
    if (IstKommando(p)) return bezeichnung;
    std::string wert;
    p.WertText(wert);
    return bezeichnung + Format(" = %s %s", wert, p.Einheitentext);
}

// Comma and point both become the decimal separator in force, so either key works. A refused key
// returns as '\0'.
char WertTasteFiltern(char taste, const std::bitset<256>& erlaubt) {
    if (taste == ',' || taste == '.') taste = DezimaltrennzeichenLesen();
    // The cast keeps characters above 127 in 0..255; a negative char would become a huge index,
    // for which test throws.
    return erlaubt.test(static_cast<uint8_t>(taste)) ? taste : '\0';
}

std::string WertfeldHinweis(const TObj_ParamInfo& info) {
    std::string bereich;
    info.WertebereichText(bereich);
    return TextUmbrechen(info.Hinweistext, 60) + "\n" + bereich;
}

TGruppenparameter::TGruppenparameter(TKonfiguration& konfiguration, TGruppe& puffer, TKanalseite& kanalseite,
                                     std::vector<TParameterEintrag>& gruppenParam, int32_t& auswahlbudget)
    : konfiguration_(konfiguration),
      puffer_(puffer),
      kanalseite_(kanalseite),
      gruppenParam_(gruppenParam),
      auswahlbudget_(auswahlbudget) {}

TParameterwahl TGruppenparameter::ProgParamWaehlen(int item, const std::string& kennung) {
    TParameterwahl w;
    if (!Gueltig(item, kanalseite_.ProgParam.size())) return w;
    TObj_ParamInfo& p = *kanalseite_.ProgParam[static_cast<std::size_t>(item)].Info;
    w.Gewaehlt = true;
    w.ListenHinweis = ListenbezeichnungBilden(MitKennung(kennung, p.Langtext), p.Busadresse, p.GeraetetypName());
    // Has to run before the copy in the next step, as it sets up the character set for this
    // parameter.
    p.ErlaubteZeichenSetzen();
    ErlaubteZeichen = p.ErlaubteZeichen;
    w.Einheit = p.Einheitentext;
    w.WertSichtbar = !IstKommando(p);
    w.WertHinweis = WertfeldHinweis(p);
    w.Bezeichnung = ListenbezeichnungBilden(MitKennung(kennung, p.Name), p.Busadresse, p.GeraetetypName());
    return w;
}

// Differs from ProgParamWaehlen in also delivering the value that the group holds for the
// parameter.
TParameterwahl TGruppenparameter::GruppenParamWaehlen(int item, const std::string& kennung) {
    TParameterwahl w;
    if (!Gueltig(item, gruppenParam_.size())) return w;
    TObj_ParamInfo& p = *gruppenParam_[static_cast<std::size_t>(item)].Info;
    w.Gewaehlt = true;
    p.ErlaubteZeichenSetzen();
    ErlaubteZeichen = p.ErlaubteZeichen;
    w.Bezeichnung = ListenbezeichnungBilden(MitKennung(kennung, p.Name), p.Busadresse, p.GeraetetypName());
    w.WertSichtbar = !IstKommando(p);
    p.WertText(w.Wert);
    w.WertHinweis = WertfeldHinweis(p);
    w.Einheit = p.Einheitentext;
    return w;
}

// Takes a parameter with its value into the group, or changes the value of one already there. A
// valid selection in the group list wins over one in the channel list. Returns the item's position
// in the group list, or -1 when nothing was taken over.
int TGruppenparameter::InGruppeUebernehmen(int progItem, int gruppenItem, const std::string& wert) {
    auto& gruppe = gruppenParam_;
    const TObj_ParamInfo* quelle = nullptr;
    if (Gueltig(gruppenItem, gruppe.size())) quelle = gruppe[static_cast<std::size_t>(gruppenItem)].Info.get();
    else if (Gueltig(progItem, kanalseite_.ProgParam.size()))
        quelle = kanalseite_.ProgParam[static_cast<std::size_t>(progItem)].Info.get();
    if (quelle == nullptr) return -1;
    // The input is tried on a copy, so a refused value leaves the list entry as it was.
    auto kandidat = std::make_unique<TObj_ParamInfo>();
    kandidat->Kopieren(*quelle);
    if (IstKommando(*kandidat)) {
        // A command ignores the typed text and carries its fixed value.
        kandidat->Rohwert[0] = kandidat->FesterWert();
    } else {
        std::string text = wert;
        if (!kandidat->EingabeUebernehmen(text, kandidat->Rohwert)) return -1;
    }
    // Bus address, SWNO and OFFSET together identify a parameter. The search comes before the
    // buffer changes because its result also decides about the message for a full group.
    const auto gefunden = std::find_if(gruppe.begin(), gruppe.end(), [&](const TParameterEintrag& e) {
        return e.Info->Busadresse == kandidat->Busadresse && e.Info->SWNO == kandidat->SWNO &&
               e.Info->OFFSET == kandidat->OFFSET;
    });
    if (!ParameterInGruppeSetzen(*kandidat, puffer_, konfiguration_)) {
        // Only a new parameter needs another place, so the message about the maximum is left out
        // when an existing one could not be set.
        if (gefunden == gruppe.end()) {
            MsgDlg.Zeigen(Format(Tx("die maximale Anzahl von %d Gruppenkan\xE4len ist erreicht!"),
                                 static_cast<int>(TGruppe::MaxEintraege)),
                          mtInformation, 0, mbOK);
        }
        return -1;
    }
    GruppeGeaendert = true;
    if (gefunden == gruppe.end()) {
        TParameterEintrag e;
        // The text must be built before the move, which leaves kandidat empty.
        e.Text = GruppenparameterText(*kandidat);
        e.Info = std::move(kandidat);
        gruppe.push_back(std::move(e));
        return static_cast<int>(gruppe.size()) - 1;
    }
    // Only the raw values are copied; the entry keeps its own Info object, from which the text is
    // then built anew.
    std::copy(std::begin(kandidat->Rohwert), std::end(kandidat->Rohwert), gefunden->Info->Rohwert);
    gefunden->Text = GruppenparameterText(*gefunden->Info);
    return static_cast<int>(gefunden - gruppe.begin());
}

bool TGruppenparameter::AusGruppeEntfernen(int item) {
    auto& gruppe = gruppenParam_;
    if (!Gueltig(item, gruppe.size())) return false;
    // The buffer is changed first: a failure leaves the list whole, and the erase below destroys
    // the Info this call reads.
    if (!ParameterAusGruppeEntfernen(*gruppe[static_cast<std::size_t>(item)].Info, puffer_, konfiguration_))
        return false;
    gruppe.erase(gruppe.begin() + item);
    return true;
}

// Returns -2 when nothing was deleted, -1 when the list is empty afterwards, otherwise the item to
// mark next.
int TGruppenparameter::ParameterLoeschen(int item) {
    auto& liste = kanalseite_.ProgParam;
    if (!Gueltig(item, liste.size())) return -2;
    const TObj_ParamInfo& p = *liste[static_cast<std::size_t>(item)].Info;
    // The group being edited is checked apart from the stored ones, as its buffer can hold changes
    // not yet stored.
    if (ParameterInGruppe(p, puffer_, konfiguration_)) {
        MsgDlg.Zeigen(Tx("Der Parameter den Sie l\xF6schen wollen wird in der aktuellen Gruppe benutzt!") + "\n" +
                          Tx("Bitte l\xF6schen Sie zuerst diesen Parameter aus dem Feld \"Programierbare Parameter "
                             "in Gruppe\"!"),
                      mtInformation, 0, mbOK);
        return -2;
    }
    const std::string gruppen = GruppenMitParameter(p, konfiguration_);
    if (!gruppen.empty()) {
        MsgDlg.Zeigen(Tx("Der Parameter den Sie l\xF6schen wollen wird in folgenden Gruppen benutzt:") + "\n" + gruppen +
                          "\n" + Tx("Der gew\xE4hlte Parameter konnte nicht gel\xF6scht werden!"),
                      mtInformation, 0, mbOK);
        return -2;
    }
    // p refers into the list, so the channel is deleted before its entry is erased.
    if (!ParameterkanalLoeschen({p.Busadresse, p.SWNO, p.OFFSET, p.Art})) return -2;
    liste.erase(liste.begin() + item);
    --auswahlbudget_;
    if (kanalseite_.AnzahlKanaeleUndParameter > 0) --kanalseite_.AnzahlKanaeleUndParameter;
    if (liste.empty()) return -1;
    // The following item moves up into the gap and keeps the index; deleting item 4 of items 0 to
    // 4 gives 3.
    return std::min(item, static_cast<int>(liste.size()) - 1);
}
