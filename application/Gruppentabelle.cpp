/*
 * Holds the operations on switching groups that work on plain group and configuration data without
 * any list or grid. Groups, entries and channels are numbered from 1, and an entry refers to its
 * channel by table number, so deleting or reordering in one table means correcting the numbers
 * kept in another. Lookups turn a name or a parameter into such a number, and the functions that
 * add, set, remove or check entries build on them. Tobj_Gruppenparam is a detached copy of one
 * stored group for use in lists.
 */
#include "Gruppentabelle.h"

#include <algorithm>
#include <cstring>

#include "KRBVAR.h"
#include "case_fold.h"
#include "swtools10.h"

namespace {

// Blanks around the names and upper or lower case do not count, so names differing only in these
// denote the same group.
bool GleicherName(const std::string& a, const std::string& b) {
    return platform::EqualsIgnoringCase1252(Trimmen(a), Trimmen(b));
}

// Goes in two steps, from the parameter to its channel number and from there to the entry holding
// that number. Returns 0 when either is not found, which callers read as "not in the group".
std::size_t ParameterEintrag(const TObj_ParamInfo& parameter, const TGruppe& gruppe,
                             const TKonfiguration& konfiguration) {
    const int n = ParameterKanalnummer(parameter, konfiguration);
    if (n <= 0) return 0;
    for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e)
        if (gruppe.nr(e).Kanal == n) return e;
    return 0;
}

}  // namespace

// Closes the gap so that entries stay contiguous and in order: removing 2 of 4 moves 3 to 2 and 4
// to 3, clears slot 4 and sets the count to 3. Entry numbers above p held elsewhere are outdated
// afterwards. A position outside the group is ignored.
void EintragEntfernen(TGruppe& gruppe, std::size_t p) {
    const std::size_t n = EintragAnzahl(gruppe);
    if (p < 1 || p > n) return;
    for (std::size_t i = p; i < n; ++i) gruppe.nr(i) = gruppe.nr(i + 1);
    TGruppenEintrag& frei = gruppe.nr(n);
    frei.Kanal = 0;
    frei.Laenge = 0;
    std::memset(frei.Wert, 0, sizeof frei.Wert);
    gruppe.Anzahl = static_cast<uint16_t>(n - 1);
}

std::string ZustandText(uint8_t wert) {
    switch (wert) {
        case ZustandEin: return Tx("EIN");
        case ZustandAus: return Tx("AUS");
        case ZustandReg: return Tx("REG");
        default: return {};
    }
}

// Returns nullptr for number 0 and for numbers beyond the table, so callers must test the result.
// The pointer leads into the channel table itself and may denote another channel once that is
// reordered.
const TKanal* KanalDesEintrags(const TGruppenEintrag& eintrag, const TKonfiguration& konfiguration) {
    const std::size_t n = eintrag.Kanal;
    if (n < 1 || n > KanalAnzahl(konfiguration)) return nullptr;
    return &konfiguration.Kanaele.nr(n);
}

bool KanalnummerInGruppe(std::size_t kanal, const TGruppe& gruppe) {
    for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e)
        if (gruppe.nr(e).Kanal == kanal) return true;
    return false;
}

// Compares the four fields that identify a channel instead of its number, so a second table row
// describing the same channel also counts as contained. KanalnummerInGruppe compares the number
// alone.
bool KanalInGruppe(const TKanal& kanal, const TGruppe& gruppe, const TKonfiguration& konfiguration) {
    for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e) {
        const TKanal* k = KanalDesEintrags(gruppe.nr(e), konfiguration);
        if (k != nullptr && k->BusAdr == kanal.BusAdr && k->KRQNr == kanal.KRQNr && k->Kanal.get() == kanal.Kanal.get() &&
            k->Offs.get() == kanal.Offs.get())
            return true;
    }
    return false;
}

// A new entry starts as EIN with length 1. Nothing is changed when the channel does not exist, is
// already in the group or the group is full.
bool KanalZurGruppeHinzufuegen(std::size_t kanal, TGruppe& gruppe, const TKonfiguration& konfiguration) {
    if (kanal < 1 || kanal > KanalAnzahl(konfiguration)) return false;
    if (KanalInGruppe(konfiguration.Kanaele.nr(kanal), gruppe, konfiguration)) return false;
    const std::size_t n = EintragAnzahl(gruppe);
    if (n >= TGruppe::MaxEintraege) return false;
    TGruppenEintrag& e = gruppe.nr(n + 1);
    e.Kanal = static_cast<uint8_t>(kanal);
    e.Laenge = 1;
    std::memset(e.Wert, 0, sizeof e.Wert);
    e.Wert[0] = ZustandEin;
    gruppe.Anzahl = static_cast<uint16_t>(n + 1);
    return true;
}

// One name per line with no trailing break; the result is empty when no group uses the channel, so
// it serves as the test as well.
std::string GruppenMitKanal(std::size_t kanal, const TKonfiguration& konfiguration) {
    std::string namen;
    for (std::size_t g = 1; g <= GruppenAnzahl(konfiguration); ++g) {
        const TGruppe& gruppe = konfiguration.Gruppen.nr(g);
        if (!KanalnummerInGruppe(kanal, gruppe)) continue;
        if (!namen.empty()) namen += "\n";
        namen += gruppe.Name.str();
    }
    return namen;
}

bool KanalStationUeber10(std::size_t kanal, const TKonfiguration& konfiguration) {
    if (kanal < 1 || kanal > KanalAnzahl(konfiguration)) return false;
    return konfiguration.Kanaele.nr(kanal).KRQNr > 10;
}

std::size_t GruppennummerSuchen(const std::string& name, const TKonfiguration& konfiguration) {
    for (std::size_t g = 1; g <= GruppenAnzahl(konfiguration); ++g)
        if (GleicherName(konfiguration.Gruppen.nr(g).Name.str(), name)) return g;
    return 0;
}

// Orders by BusAdr, then KRQNr, then Kanal, packed into one number: 1, 2 and 3 give 65536 + 512 +
// 3 = 66051. Entries without a valid channel get key 0 and move to the front. Whole entries are
// swapped, so each value stays with its channel.
void GruppenEintraegeSortieren(TGruppe& gruppe, const TKonfiguration& konfiguration) {
    const auto schluessel = [&](const TGruppenEintrag& e) -> int32_t {
        const TKanal* k = KanalDesEintrags(e, konfiguration);
        if (k == nullptr) return 0;
        return static_cast<int32_t>(static_cast<uint32_t>(k->BusAdr) * 65536u + static_cast<uint32_t>(k->KRQNr) * 256u +
                                    k->Kanal.get());
    };
    const std::size_t n = EintragAnzahl(gruppe);
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = i + 1; j <= n; ++j)
            if (schluessel(gruppe.nr(j)) < schluessel(gruppe.nr(i))) std::swap(gruppe.nr(i), gruppe.nr(j));
}

bool GruppenKonflikteSuchen(const TGruppe& gruppe, const TKonfiguration& konfiguration, std::string& text) {
    text.clear();
    // Switching operations refer to stored groups by number. A group not yet stored under this
    // name has none, so no operation can contain it and there is no conflict.
    const std::size_t k = GruppennummerSuchen(gruppe.Name.str(), konfiguration);
    if (k == 0) return false;
    const std::size_t vorgaenge = SchaltvorgangAnzahl(konfiguration);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        const TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        const std::size_t anzahl = EintragAnzahl(sv);
        bool enthalten = false;
        // The group numbers of a switching operation are indexed from 0, unlike the tables, which
        // are read through nr from 1.
        for (std::size_t i = 0; i < anzahl; ++i) enthalten = enthalten || sv.Gruppen[i].get() == k;
        if (!enthalten) continue;
        std::string teil;
        // The edited entries are compared with the other groups of the same operation. If an
        // operation holds groups 2 and 5, group 2 is being edited and its channel 7 is also in
        // group 5, channel 7 is reported. The stored state of the edited group is left out through
        // l == k.
        for (std::size_t e = 1; e <= EintragAnzahl(gruppe); ++e) {
            const TGruppenEintrag& eintrag = gruppe.nr(e);
            for (std::size_t i = 0; i < anzahl; ++i) {
                const std::size_t l = sv.Gruppen[i].get();
                if (l == k || l < 1 || l > GruppenAnzahl(konfiguration)) continue;
                if (!KanalnummerInGruppe(eintrag.Kanal, konfiguration.Gruppen.nr(l))) continue;
                const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration);
                if (!teil.empty()) teil += ", ";
                teil += kanal != nullptr ? kanal->Name.str() : std::string();
            }
        }
        if (!teil.empty())
            text += Tx("- Schaltvorgang: ") + sv.Name.str() + "\n\r" + Tx("    - Kanal: ") + teil + "\n\r";
    }
    return !text.empty();
}

// Gives one line per reference, so an operation naming the group twice appears twice. An empty
// result means the group may be deleted.
std::string SchaltvorgaengeMitGruppe(std::size_t gruppe, const TKonfiguration& konfiguration) {
    std::string zeilen;
    const std::size_t vorgaenge = SchaltvorgangAnzahl(konfiguration);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        const TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        const std::size_t anzahl = EintragAnzahl(sv);
        for (std::size_t i = 0; i < anzahl; ++i) {
            if (sv.Gruppen[i].get() != gruppe) continue;
            if (!zeilen.empty()) zeilen += "\n";
            zeilen += Format("%s : %s", DatumZeitMuster("hh:nn:ss", sv.Zeit.get()), sv.Name.str());
        }
    }
    return zeilen;
}

// Later groups move down one place, then the count falls, then the references follow. Call it
// after SchaltvorgaengeMitGruppe has come back empty, because references to the deleted number are
// not removed here.
void GruppeLoeschen(std::size_t gruppe, TKonfiguration& konfiguration) {
    const std::size_t anzahl = GruppenAnzahl(konfiguration);
    if (gruppe < 1 || gruppe > anzahl) return;
    for (std::size_t g = gruppe; g < MaxGruppen; ++g) konfiguration.Gruppen.nr(g) = konfiguration.Gruppen.nr(g + 1);
    konfiguration.Gruppen.Anzahl = static_cast<uint16_t>(anzahl - 1);
    GruppenverweiseNachLoeschen(gruppe, konfiguration);
}

// Lowers references above the deleted number: after deleting group 3, a reference to 5 becomes 4
// and one to 2 stays. It must run exactly once per deletion, as a second pass would shift the
// numbers again.
void GruppenverweiseNachLoeschen(std::size_t gruppe, TKonfiguration& konfiguration) {
    const std::size_t vorgaenge = SchaltvorgangAnzahl(konfiguration);
    for (std::size_t s = 1; s <= vorgaenge; ++s) {
        TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        const std::size_t anzahl = EintragAnzahl(sv);
        for (std::size_t i = 0; i < anzahl; ++i)
            if (sv.Gruppen[i].get() > gruppe) sv.Gruppen[i] = static_cast<uint16_t>(sv.Gruppen[i].get() - 1);
    }
}

// A parameter is found by bus address, SWNO, OFFSET and Art, the last being compared with the
// channel's KRQNr. The first match counts; -1 means the configuration has no such channel.
int ParameterKanalnummer(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration) {
    const std::size_t anzahl = KanalAnzahl(konfiguration);
    for (std::size_t i = 1; i <= anzahl; ++i) {
        const TKanal& k = konfiguration.Kanaele.nr(i);
        if (k.BusAdr == parameter.Busadresse && k.Kanal.get() == parameter.SWNO && k.Offs.get() == parameter.OFFSET &&
            k.KRQNr == parameter.Art)
            return static_cast<int>(i);
    }
    return -1;
}

// The parameter must already be a channel of the configuration. An existing entry is overwritten,
// so a parameter is not entered twice; a new one is appended unless the group is full.
bool ParameterInGruppeSetzen(const TObj_ParamInfo& parameter, TGruppe& gruppe, const TKonfiguration& konfiguration) {
    const int n = ParameterKanalnummer(parameter, konfiguration);
    if (n <= 0) return false;
    std::size_t p = ParameterEintrag(parameter, gruppe, konfiguration);
    if (p == 0) {
        const std::size_t anzahl = EintragAnzahl(gruppe);
        if (anzahl >= TGruppe::MaxEintraege) return false;
        p = anzahl + 1;
        gruppe.Anzahl = static_cast<uint16_t>(p);
        gruppe.nr(p).Kanal = static_cast<uint8_t>(n);
    }
    TGruppenEintrag& e = gruppe.nr(p);
    // The length is capped at 4, so a LAENGE of 6 is entered as 4 and one of 2 stays 2. The value
    // field is copied whole regardless of that length.
    e.Laenge = static_cast<uint8_t>(std::min<uint16_t>(parameter.LAENGE, 4));
    std::memcpy(e.Wert, parameter.Rohwert, sizeof e.Wert);
    return true;
}

bool ParameterAusGruppeEntfernen(const TObj_ParamInfo& parameter, TGruppe& gruppe,
                                 const TKonfiguration& konfiguration) {
    const std::size_t p = ParameterEintrag(parameter, gruppe, konfiguration);
    if (p == 0) return false;
    EintragEntfernen(gruppe, p);
    // Marks the edited group as changed here, whereas ParameterInGruppeSetzen leaves the flag
    // alone.
    GruppeGeaendert = true;
    return true;
}

bool ParameterInGruppe(const TObj_ParamInfo& parameter, const TGruppe& gruppe, const TKonfiguration& konfiguration) {
    return ParameterEintrag(parameter, gruppe, konfiguration) != 0;
}

std::string GruppenMitParameter(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration) {
    const int n = ParameterKanalnummer(parameter, konfiguration);
    return n <= 0 ? std::string() : GruppenMitKanal(static_cast<std::size_t>(n), konfiguration);
}

// ---------------------------------------------------------------------------------------------------

Tobj_Gruppenparam::Tobj_Gruppenparam(int32_t nummer, const TKonfiguration& konfiguration) {
    Laden(nummer, konfiguration);
}

// Takes a snapshot that does not follow later changes in the configuration, so it must be called
// again after the group is stored or channels are renumbered. A number outside the table empties
// the object and sets Index to -1, leaving nothing of the former group behind.
void Tobj_Gruppenparam::Laden(int32_t nummer, const TKonfiguration& konfiguration) {
    if (nummer < 1 || static_cast<std::size_t>(nummer) > GruppenAnzahl(konfiguration)) {
        Index = -1;
        Name.clear();
        Anzahl = 0;
        std::memset(Eintraege.data(), 0, sizeof(TGruppenEintrag) * Eintraege.size());
        return;
    }
    const TGruppe& g = konfiguration.Gruppen.nr(static_cast<std::size_t>(nummer));
    Index = nummer;
    Name = g.Name.str();
    Anzahl = g.Anzahl.get();
    std::memcpy(Eintraege.data(), g.Eintraege, sizeof(TGruppenEintrag) * Eintraege.size());
}
