/*
 * Reorders and shrinks the channel table while keeping the group entries, which name a channel by
 * its position, attached to the right channel. Sorting and deletion both change the table first,
 * then build a vector from old to new numbers and pass it to GruppenKanalnummernAnpassen, which
 * applies it to the stored groups and, where given, the edit buffer. The lookups scan linearly
 * from 1, so the first match wins and 0 can stand for "not found". The remaining functions derive
 * names, station texts and parameter descriptions from table entries.
 */
#include "Kanaltabelle.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

#include "KRBVAR.h"
#include "swtools10.h"

namespace {

// Reads each entry's old number once and writes the new one once, so a mapping such as 3 to 2 and
// 2 to 1 cannot carry an entry from 3 on to 1.
void EintraegeUmnummerieren(TGruppe& gruppe, const std::vector<std::size_t>& neueNummer) {
    const std::size_t n = EintragAnzahl(gruppe);
    for (std::size_t e = 1; e <= n; ++e) {
        TGruppenEintrag& eintrag = gruppe.nr(e);
        const std::size_t alt = eintrag.Kanal;
        // An entry keeps its number when that is 0, lies beyond the mapping or maps to 0.
        if (alt >= 1 && alt < neueNummer.size() && neueNummer[alt] != 0)
            eintrag.Kanal = static_cast<uint8_t>(neueNummer[alt]);
    }
}

bool GleicheKennung(const TKanal& k, uint8_t busAdr, uint8_t station, uint16_t kanal, uint16_t offset) {
    return k.BusAdr == busAdr && k.KRQNr == station && k.Kanal.get() == kanal && k.Offs.get() == offset;
}

}  // namespace

bool KanalSpaeterEinordnen(const TKanal& a, const TKanal& b) {
    const bool aParameter = IstParameterkanal(a.KRQNr);
    const bool bParameter = IstParameterkanal(b.KRQNr);
    // When the kinds differ, a stands later exactly when it is the parameter channel; bus address
    // and the rest no longer matter.
    if (aParameter != bParameter) return aParameter;
    const auto schluessel = [](const TKanal& k) {
        return std::make_tuple(k.BusAdr, k.KRQNr, k.Kanal.get(), k.Offs.get());
    };
    // Tuples compare field by field, so bus 2, station 1 stands after bus 1, station 9. The
    // comparison is strict: equal channels give false and are not swapped with each other.
    return schluessel(a) > schluessel(b);
}

void KanaltabelleSortieren(TKanaltabelle& tabelle, std::size_t anzahl) {
    anzahl = std::min(anzahl, TKanaltabelle::Kapazitaet);
    if (anzahl == 0) return;

    // herkunft[p] is the old number of the channel now standing at position p.
    std::vector<std::size_t> herkunft(anzahl + 1);
    std::iota(herkunft.begin(), herkunft.end(), 0);
    // Exchange sort: after pass i, position i holds its final channel. Each swap is repeated in
    // herkunft, otherwise the origin of a channel would be lost.
    for (std::size_t i = 1; i < anzahl; ++i) {
        for (std::size_t j = i + 1; j <= anzahl; ++j) {
            if (KanalSpaeterEinordnen(tabelle.nr(i), tabelle.nr(j))) {
                std::swap(tabelle.nr(i), tabelle.nr(j));
                std::swap(herkunft[i], herkunft[j]);
            }
        }
    }

    // Inverts herkunft. Channels with keys 3, 1, 2 end as 1, 2, 3 with herkunft 2, 3, 1; so
    // neueNummer[1] = 3, neueNummer[2] = 1 and neueNummer[3] = 2, and an entry that named channel
    // 1 now names 3.
    std::vector<std::size_t> neueNummer(anzahl + 1, 0);
    for (std::size_t p = 1; p <= anzahl; ++p) neueNummer[herkunft[p]] = p;
    GruppenKanalnummernAnpassen(neueNummer, Konfiguration, &GruppenPuffer);
}

void GruppenKanalnummernAnpassen(const std::vector<std::size_t>& neueNummer, TKonfiguration& konfiguration,
                                 TGruppe* puffer) {
    const std::size_t gruppen = GruppenAnzahl(konfiguration);
    for (std::size_t g = 1; g <= gruppen; ++g) EintraegeUmnummerieren(konfiguration.Gruppen.nr(g), neueNummer);
    if (puffer != nullptr) EintraegeUmnummerieren(*puffer, neueNummer);
}

namespace {

// Removes channel n (1..count) of the record; returns the freed entry, the former last one.
TKanal& KanalEntfernen(std::size_t n, TKonfiguration& konfiguration) {
    // Callers must make sure that n is within 1..count; neither n nor the last entry is checked
    // here.
    TKanaltabelle& tabelle = konfiguration.Kanaele;
    const std::size_t anzahl = AnzahlBegrenzt(tabelle.Anzahl.get(), TKanaltabelle::Kapazitaet);
    for (std::size_t i = n; i < anzahl; ++i) tabelle.nr(i) = tabelle.nr(i + 1);
    TKanal& frei = tabelle.nr(anzahl);
    frei.BusAdr = 0;
    frei.KRQNr = 0;
    frei.Name.clear();
    frei.Kanal = 0;
    frei.Offs = 0;
    tabelle.Anzahl = static_cast<uint16_t>(anzahl - 1);

    // Channels behind n move up by one; references to n itself keep their number.
    std::vector<std::size_t> neueNummer(anzahl + 1, 0);
    // With four channels and n = 2 the mapping is 1 to 1, 2 to 0, 3 to 2 and 4 to 3.
    for (std::size_t i = 1; i <= anzahl; ++i) neueNummer[i] = i < n ? i : (i > n ? i - 1 : 0);
    // The group being edited belongs to the program's own record only.
    GruppenKanalnummernAnpassen(neueNummer, konfiguration,
                                &konfiguration == &Konfiguration ? &GruppenPuffer : nullptr);
    return frei;
}

}  // namespace

bool KanalLoeschen(std::size_t n, TKonfiguration& konfiguration) {
    if (n < 1 || n > KanalAnzahl(konfiguration)) return false;
    KanalEntfernen(n, konfiguration);
    return true;
}

bool ParameterkanalLoeschen(const TParameterkanalKennung& parameter) {
    // The kind must match exactly: a channel stored as 253 is not found with kind 254.
    const std::size_t n =
        KanalnummerSuchen(parameter.BusAdr, parameter.Art, parameter.Softwire, parameter.Offset, Konfiguration);
    if (n == 0) return false;
    TKanal& frei = KanalEntfernen(n, Konfiguration);
    // KanalEntfernen does not touch these three fields, so the freed entry would still hold those
    // of the former last channel.
    frei.CSV_ID = 0;
    frei.ID = 0;
    frei.Version = 0;
    return true;
}

std::size_t KanalnummerSuchen(uint8_t busAdr, uint8_t station, uint16_t kanal, uint16_t offset,
                              const TKonfiguration& konfiguration) {
    const std::size_t anzahl = KanalAnzahl(konfiguration);
    for (std::size_t i = 1; i <= anzahl; ++i)
        if (GleicheKennung(konfiguration.Kanaele.nr(i), busAdr, station, kanal, offset)) return i;
    return 0;
}

std::size_t ParameterkanaeleZaehlen() {
    const std::size_t anzahl = KanalAnzahl(Konfiguration);
    std::size_t n = 0;
    for (std::size_t i = 1; i <= anzahl; ++i)
        if (IstParameterkanal(Konfiguration.Kanaele.nr(i).KRQNr)) ++n;
    return n;
}

std::string NameMitZaehler(const std::string& name, int zaehler) {
    const std::string nummer = "-" + std::to_string(zaehler);
    // The counter takes its room from the name: "-7" leaves 23 of the 25 characters, "-12" leaves
    // 22.
    const std::size_t platz = nummer.size() < KanalnameLaenge ? KanalnameLaenge - nummer.size() : 0;
    return (name.substr(0, platz) + nummer).substr(0, KanalnameLaenge);
}

std::string KanalnameEindeutig(const std::string& name, const TKanaltabelle& tabelle, std::size_t anzahl) {
    anzahl = std::min(anzahl, TKanaltabelle::Kapazitaet);
    const auto vergleichbar = [](const std::string& text) { return Grossbuchstaben(Trimmen(text)); };
    const auto vergeben = [&](const std::string& kandidat) {
        const std::string gesucht = vergleichbar(kandidat);
        for (std::size_t i = 1; i <= anzahl; ++i)
            if (vergleichbar(tabelle.nr(i).Name.str()) == gesucht) return true;
        return false;
    };
    const std::string kurz = name.substr(0, KanalnameLaenge);
    std::string kandidat = kurz;
    // Each candidate is built from kurz, not from the previous one, so "X-1" is followed by "X-2".
    // The loop ends because the candidates all differ and at most anzahl names are taken.
    for (int zaehler = 1; vergeben(kandidat); ++zaehler) kandidat = NameMitZaehler(kurz, zaehler);
    return kandidat;
}

std::string StationText(uint8_t station) {
    if (station == KanalartKRP) return "KRP";
    if (station >= 1 && station <= 9) return "KRQ " + std::to_string(station);
    // Without the blank, "KRQ10" is as wide as "KRQ 9".
    if (station == 10) return "KRQ10";
    if (station == KanalartKRQamBus) return "BUS";
    return std::to_string(station);
}

std::unique_ptr<TObj_ParamInfo> ParameterbeschreibungZuKanal(const TKanal& kanal) {
    auto info = std::make_unique<TObj_ParamInfo>();
    if (const TObj_ParamInfo* bekannt = ParamInfoSuchen(kanal.CSV_ID.get(), kanal.ID.get(), kanal.Version.get())) {
        info->Kopieren(*bekannt);
    } else {
        info->Geraetecode = kanal.CSV_ID.get();
        info->ID = kanal.ID.get();
        info->Art = kanal.KRQNr;
        info->SWNO = kanal.Kanal.get();
        info->OFFSET = kanal.Offs.get();
        // The channel knows a single version, so the range of the description covers just that
        // one.
        info->MIN_VERSION = kanal.Version.get();
        info->MAX_VERSION = kanal.Version.get();
    }
    // The description stands for this channel: a loaded description carries its own kind (254),
    // while the table may hold the parameter as kind 253; the group entries find the channel by it.
    info->Art = kanal.KRQNr;
    info->SWNO = kanal.Kanal.get();
    info->OFFSET = kanal.Offs.get();
    info->Busadresse = kanal.BusAdr;
    info->Name = kanal.Name.str();
    return info;
}
