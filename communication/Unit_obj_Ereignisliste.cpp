/*
 * Turns the raw bytes of the event ring into entry objects and, on request, their texts.
 * EreignisprotokollLesen runs the reading sequence; the base fills Daten, EintraegeLesen cuts it
 * into entries, and EintragText formats a single one when asked. Entries hold a plain pointer to
 * their list, which must outlive them.
 */
#include "Unit_obj_Ereignisliste.h"

std::string TEreignislistenEintrag::TextBilden() {
    Text->Ereignisnummer = Ereignisnummer;
    Text->Geraeteversion = Liste->Geraeteversion;
    Text->Kommunikation = Liste->Kommunikation;
    Text->Beschreibung = Liste->Beschreibung;
    Text->Sockel = Liste->Sockel;
    Text->Busadresse = Liste->Busadresse;
    Text->Daten = Daten;
    return Text->TextBilden();
}

int TEreignisliste::EintraegeLesen(int32_t start, int32_t& ende, int32_t& anzahl) {
    const int ergebnis = TEreignisliste_BasisKlasse::EintraegeLesen(start, ende, anzahl);
    if (ergebnis < 0) {
        anzahl = 0;
        return ergebnis;
    }
    Eintraege.clear();
    const std::size_t groesse = Eintragsgroesse;
    // The second condition bounds the loop by bytes: 30 bytes at 14 per entry give at most two
    // entries, whatever anzahl says.
    for (int32_t i = 0; i < anzahl && (static_cast<std::size_t>(i) + 1) * groesse <= Daten.size(); ++i) {
        const uint8_t* roh = Daten.data() + static_cast<std::size_t>(i) * groesse;
        auto e = std::make_unique<TEreignislistenEintrag>(*this);
        e->Zeitwert = (static_cast<uint32_t>(roh[0]) << 24) | (roh[1] << 16) | (roh[2] << 8) | roh[3];
        e->Ereignisnummer = static_cast<uint16_t>((roh[4] << 8) | roh[5]);
        // Event data is what follows time and number: a 14-byte entry keeps 8 bytes.
        e->Daten.assign(roh + 6, roh + groesse);
        Eintraege.push_back(std::move(e));
    }
    return ergebnis;
}

bool TEreignisliste::EintragText(int32_t index, uint32_t& zeitwert, std::string& text) {
    if (index < 0 || static_cast<std::size_t>(index) >= Eintraege.size()) {
        zeitwert = 0;
        text.clear();
        return false;
    }
    TEreignislistenEintrag& e = *Eintraege[static_cast<std::size_t>(index)];
    zeitwert = e.Zeitwert;
    text = e.TextBilden();
    return true;
}

int EreignisprotokollLesen(TEreignisliste& liste, uint16_t busadresse, int32_t& anzahl) {
    anzahl = 0;
    if (liste.Initialisieren(busadresse, EreignisringParameter) != 0) return liste.Fehler;
    const int32_t start = liste.StartIndex();
    // A start of -2 leaves Fehler at 0 and passes here; EintraegeLesen then returns -2 for it,
    // unless its own reads fail first.
    if (liste.Fehler != 0) return liste.Fehler;
    int32_t ende = liste.SchreibIndex();
    if (liste.Fehler != 0) return liste.Fehler;
    return liste.EintraegeLesen(start, ende, anzahl);
}
