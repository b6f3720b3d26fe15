/*
 * Turns a switching operation into the consumers it acts on and into the text lines that show
 * them. VerbraucherlisteErmitteln walks from the operation's group numbers through the group
 * entries to the channels and stores one filled description per entry. VerbraucherZeile formats
 * such a description, and SchaltvorgangKanalZeilen puts heading lines in front of the result or
 * names the activated profile instead. The configuration is read but not changed, and the
 * descriptions belong to the caller's list.
 */
#include "Verbraucherliste.h"

#include <algorithm>
#include <cstring>

#include "Gruppentabelle.h"
#include "KRBVAR.h"
#include "regional.h"
#include "swtools10.h"

namespace {

// The name filled with "." to 27 characters and cut there.
std::string Namensspalte(const std::string& name) {
    std::string spalte = name.substr(0, 27);
    spalte.resize(27, '.');
    return spalte;
}

}  // namespace

void VerbraucherlisteErmitteln(const TSchaltvorgang& schaltvorgang, const TKonfiguration& konfiguration,
                               TSchaltvorgangVerbraucherliste& liste, int& anzahl) {
    liste.clear();
    anzahl = 0;
    const std::size_t gruppen = GruppenAnzahl(konfiguration);
    const std::size_t vorgaengeGruppen = EintragAnzahl(schaltvorgang);
    for (std::size_t i = 0; i < vorgaengeGruppen; ++i) {
        const std::size_t g = schaltvorgang.Gruppen[i].get();
        // Group numbers count from 1, so 0 and numbers past the table are dropped before nr() is
        // reached with them.
        if (g < 1 || g > gruppen) continue;
        const TGruppe& gruppe = konfiguration.Gruppen.nr(g);
        for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e) {
            const TGruppenEintrag& eintrag = gruppe.nr(e);
            const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration);
            if (kanal == nullptr) continue;
            std::unique_ptr<TObj_ParamInfo> info;
            if (IstParameterkanal(kanal->KRQNr)) {
                info = ParameterbeschreibungZuKanal(*kanal);
            } else {
                // A switching channel has no parameter description to start from. A blank one
                // carries its channel number in SWNO, which VerbraucherZeile prints after "Kanal".
                info = std::make_unique<TObj_ParamInfo>();
                info->SWNO = kanal->Kanal.get();
                info->OFFSET = kanal->Offs.get();
            }
            info->Name = kanal->Name.str();
            info->Art = kanal->KRQNr;
            info->Busadresse = kanal->BusAdr;
            // The value comes from the group entry, not from the channel, so a channel in two
            // groups appears with the value each group gives it. The size is that of the target,
            // so the entry's Wert must hold at least as many bytes.
            std::memcpy(info->Rohwert, eintrag.Wert, sizeof info->Rohwert);
            liste.push_back(std::move(info));
            ++anzahl;
        }
    }
}

std::string VerbraucherZeile(const TObj_ParamInfo& verbraucher) {
    if (IstParameterkanal(verbraucher.Art)) {
        // A command has no value to show: its fixed value is the command itself.
        if (verbraucher.VERARBEITUNGSTYP & VerarbeitungKommando)
            return Format(Tx("Busadr. %.3d, %.10s, %s"), static_cast<int>(verbraucher.Busadresse),
                          verbraucher.GeraetetypName(), Namensspalte(verbraucher.Name));
        std::string wert;
        verbraucher.WertText(wert);
        return Format(Tx("Busadr. %.3d, %.10s, %s = %s %s"), static_cast<int>(verbraucher.Busadresse),
                      verbraucher.GeraetetypName(), Namensspalte(verbraucher.Name), wert, verbraucher.Einheitentext);
    }
    std::string zeile = Tx("Busadr. ") + Format("%.3d", static_cast<int>(verbraucher.Busadresse));
    if (verbraucher.Art == KanalartKRQamBus) {
        zeile += Tx(", KRQ am Bus ");
    } else if (verbraucher.Art == KanalartKRP) {
        zeile += Tx(", KRP am Bus ");
    } else {
        std::string station = Format("%.2d", static_cast<int>(verbraucher.Art));
        // Pads to 7 characters so that the channel column lines up: station 3 gives "03" and five
        // spaces. The maximum keeps a longer number from being cut.
        station.resize(std::max<std::size_t>(station.size(), 7), ' ');
        zeile += ", KRQ " + station;
    }
    zeile += Tx(", Kanal ") + Format("%.2d", static_cast<int>(verbraucher.SWNO));
    zeile += " : " + Namensspalte(verbraucher.Name);
    // For a switching channel the first raw byte is the state; its text is cut to four characters.
    zeile += ZustandText(verbraucher.Rohwert[0]).substr(0, 4);
    return zeile;
}

std::vector<std::string> SchaltvorgangKanalZeilen(const TSchaltvorgang& schaltvorgang,
                                                  const TKonfiguration& konfiguration) {
    std::vector<std::string> zeilen;
    const std::string zeit = DatumZeitMuster(platform::regional::LongTimeFormat, schaltvorgang.Zeit.get());
    if (schaltvorgang.Profil == ProfilGruppenSchalten) {
        TSchaltvorgangVerbraucherliste liste;
        int anzahl = 0;
        VerbraucherlisteErmitteln(schaltvorgang, konfiguration, liste, anzahl);
        // Five lines come before the consumers: time, name, an empty line, the heading and the
        // rule.
        zeilen.reserve(liste.size() + 5);
        zeilen.push_back(Tx("Uhrzeit") + ": " + zeit);
        zeilen.push_back(Tx("Schaltvorgang: ") + schaltvorgang.Name.str());
        zeilen.emplace_back();
        zeilen.push_back(Tx("beteiligte Schaltkan\xE4le:"));
        zeilen.emplace_back(67, '-');
        for (const auto& verbraucher : liste) zeilen.push_back(VerbraucherZeile(*verbraucher));
        return zeilen;
    }
    zeilen.push_back(Tx("Uhrzeit: ") + zeit);
    zeilen.push_back(Tx("Schaltvorgang: ") + schaltvorgang.Name.str());
    zeilen.emplace_back(54, '-');
    // Profiles 1 to 4 are named by number and 0 stands for the setting at the terminals. With any
    // other value the result ends after the rule.
    if (schaltvorgang.Profil >= 1 && schaltvorgang.Profil <= 4)
        zeilen.push_back(Tx("Profil ") + std::to_string(schaltvorgang.Profil) + Tx(" wird aktiviert!"));
    else if (schaltvorgang.Profil == 0)
        zeilen.push_back(Tx("Das an den Klemmen eingestellte Profil wird aktiviert!"));
    return zeilen;
}
