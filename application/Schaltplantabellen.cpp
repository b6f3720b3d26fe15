/*
 * Looks up, sorts and deletes entries of the schedule tables in a TKonfiguration, where day
 * programs refer to switching operations, and week programs and exception days to day programs, by
 * numbers counted from 1. No state is kept here; each call works on the record it is given. A
 * deletion moves the later entries down, so stored numbers above the deleted one must drop by one.
 * For operations the same call does this, while for day programs the caller passes the returned
 * number to two further functions. References to the deleted entry itself are not touched, so the
 * usage queries belong before the deletion.
 */
#include "Schaltplantabellen.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "KRBVAR.h"
#include "case_fold.h"
#include "regional.h"
#include "swtools10.h"

// Dropping the whole days makes 45000.75 and 2.75 both 0.75, which is 18:00. Infinity and NaN are
// caught first because the subtraction would yield NaN, and no comparison with that holds.
double Tagesanteil(double zeit) {
    if (!std::isfinite(zeit)) return 0;
    return zeit - std::floor(zeit);
}

const TSchaltvorgang* SchaltvorgangNr(std::size_t n, const TKonfiguration& konfiguration) {
    if (n < 1 || n > SchaltvorgangAnzahl(konfiguration)) return nullptr;
    return &konfiguration.Schaltvorgaenge.nr(n);
}

std::string SchaltvorgangListentext(double zeit, const std::string& name) {
    return Format("%s : %s", DatumZeitMuster("hh:nn:ss", zeit), name);
}

int32_t SchaltvorgangSuchen(const std::string& name, double zeit, const TKonfiguration& konfiguration) {
    const std::string gesucht = Trimmen(name);
    const double anteil = Tagesanteil(zeit);
    for (std::size_t s = 1; s <= SchaltvorgangAnzahl(konfiguration); ++s) {
        const TSchaltvorgang& sv = konfiguration.Schaltvorgaenge.nr(s);
        if (!platform::EqualsIgnoringCase1252(Trimmen(sv.Name.str()), gesucht)) continue;
        // 1.0 / 86400.0 is one second as a fraction of a day. The date plays no part: 3.5 and 7.5
        // both compare as 0.5.
        if (std::fabs(Tagesanteil(sv.Zeit.get()) - anteil) < 1.0 / 86400.0) return static_cast<int32_t>(s);
    }
    return -1;
}

std::string TagesprogrammeMitSchaltvorgang(int32_t nummer, const TKonfiguration& konfiguration) {
    std::string namen;
    // Without this exit, 0 would match entries that store 0.
    if (nummer < 1) return namen;
    for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration); ++t) {
        const TTagesprogramm& tp = konfiguration.Tagesprogramme.nr(t);
        const std::size_t anzahl = EintragAnzahl(tp);
        bool enthalten = false;
        // The loop ends at the first hit, so a program that holds the operation several times is
        // named once.
        for (std::size_t i = 0; i < anzahl && !enthalten; ++i) enthalten = tp.Schaltvorgaenge[i].get() == nummer;
        if (!enthalten) continue;
        if (!namen.empty()) namen += "\n";
        namen += tp.Name.str();
    }
    return namen;
}

void SchaltvorgangLoeschen(std::size_t nummer, TKonfiguration& konfiguration) {
    const std::size_t anzahl = SchaltvorgangAnzahl(konfiguration);
    if (nummer < 1 || nummer > anzahl) return;
    // Moves all slots behind the deleted one, used or not; the bound keeps s + 1 within the table.
    // The last slot keeps its content, but the lowered count excludes it even when the table was
    // full.
    for (std::size_t s = nummer; s < MaxSchaltvorgaenge; ++s)
        konfiguration.Schaltvorgaenge.nr(s) = konfiguration.Schaltvorgaenge.nr(s + 1);
    konfiguration.Schaltvorgaenge.Anzahl = static_cast<uint16_t>(anzahl - 1);
    SchaltvorgangsverweiseNachLoeschen(nummer, konfiguration);
}

// After operation 3 is deleted, an entry 5 becomes 4 and an entry 2 stays. An entry equal to
// nummer also stays and would then mean the operation that moved into that place, so such entries
// must be gone beforehand; TagesprogrammeMitSchaltvorgang finds them.
void SchaltvorgangsverweiseNachLoeschen(std::size_t nummer, TKonfiguration& konfiguration) {
    for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration); ++t) {
        TTagesprogramm& tp = konfiguration.Tagesprogramme.nr(t);
        const std::size_t anzahl = EintragAnzahl(tp);
        for (std::size_t i = 0; i < anzahl; ++i)
            if (tp.Schaltvorgaenge[i].get() > nummer)
                tp.Schaltvorgaenge[i] = static_cast<uint16_t>(tp.Schaltvorgaenge[i].get() - 1);
    }
}

// Compares every entry of each listed group with every entry of gruppe and adds one line per
// matching pair, so a channel found in two listed groups appears twice. Names without a stored
// group are skipped. An empty result means no overlap.
std::string GruppeSchaltetKanalDoppelt(const Tobj_Gruppenparam& gruppe, const std::vector<std::string>& gruppennamen,
                                       const TKonfiguration& konfiguration) {
    std::string zeilen;
    const std::size_t neue = AnzahlBegrenzt(gruppe.Anzahl, TGruppe::MaxEintraege);
    for (const std::string& name : gruppennamen) {
        const std::size_t g = GruppennummerSuchen(name, konfiguration);
        if (g == 0) continue;
        const TGruppe& gelistet = konfiguration.Gruppen.nr(g);
        for (std::size_t e = 1; e <= EintragAnzahl(gelistet); ++e) {
            const TGruppenEintrag& eintrag = gelistet.nr(e);
            for (std::size_t f = 0; f < neue; ++f) {
                if (gruppe.Eintraege[f].Kanal != eintrag.Kanal) continue;
                // The channel is looked up only for its name; if there is none, the line still
                // appears with an empty name.
                const TKanal* kanal = KanalDesEintrags(eintrag, konfiguration);
                zeilen += Tx("- Kanal: ") + Trimmen(kanal != nullptr ? kanal->Name.str() : std::string()) +
                          Tx(", (Gruppe: ") + Trimmen(gelistet.Name.str()) + ")\n\r";
            }
        }
    }
    return zeilen;
}

// ---------------------------------------------------------------------------------------------------

Tobj_Schaltvorgang::Tobj_Schaltvorgang(int32_t nummer, const TKonfiguration& konfiguration) {
    Laden(nummer, konfiguration);
}

// Overwrites every field in both cases, so an object can be loaded again without keeping values of
// the previous operation. All group slots are copied, independent of Anzahl.
void Tobj_Schaltvorgang::Laden(int32_t nummer, const TKonfiguration& konfiguration) {
    const TSchaltvorgang* sv = nummer < 1 ? nullptr : SchaltvorgangNr(static_cast<std::size_t>(nummer), konfiguration);
    Gruppen.fill(0);
    if (sv == nullptr) {
        Index = -1;
        Name.clear();
        Zeit = 0;
        Profil = 0;
        Anzahl = 0;
        return;
    }
    Index = nummer;
    Name = Trimmen(sv->Name.str());
    Zeit = sv->Zeit.get();
    Profil = sv->Profil;
    Anzahl = sv->Anzahl.get();
    for (std::size_t i = 0; i < Gruppen.size(); ++i) Gruppen[i] = sv->Gruppen[i].get();
}

// The first match wins, so a later program whose name differs only in case or outer blanks cannot
// be reached by name.
int32_t TagesprogrammMitNamen(const std::string& name, const TKonfiguration& konfiguration) {
    const std::string gesucht = Trimmen(name);
    for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration); ++t)
        if (platform::EqualsIgnoringCase1252(Trimmen(konfiguration.Tagesprogramme.nr(t).Name.str()), gesucht))
            return static_cast<int32_t>(t);
    return -1;
}

int32_t TagesprogrammnummerSuchen(const std::string& name, const TKonfiguration& konfiguration) {
    // Compared before trimming and with case, so a variant with an extra blank is searched as an
    // ordinary program name.
    if (name == KeineSchalthandlungenText) return 0;
    return TagesprogrammMitNamen(name, konfiguration);
}

std::string TagesText(double zeit, const std::string& name) {
    return DatumZeitMuster(platform::regional::LongTimeFormat, zeit) + " : " + name;
}

namespace {

// The time of day of every operation, by number (index 0 unused).
std::array<double, MaxSchaltvorgaenge + 1> Zeitschluessel(const TKonfiguration& konfiguration) {
    // Slots beyond the count stay 0; Sortieren checks the number before it reads a key.
    std::array<double, MaxSchaltvorgaenge + 1> schluessel{};
    for (std::size_t s = 1; s <= SchaltvorgangAnzahl(konfiguration); ++s) {
        const double zeit = konfiguration.Schaltvorgaenge.nr(s).Zeit.get();
        schluessel[s] = std::isfinite(zeit) ? zeit - std::floor(zeit) : 0;
    }
    return schluessel;
}

// Exchange sort on the entries in use. Keys of known operations lie from 0 to below 1, so 2.0 is
// behind all of them. Operations with the same time may change their relative order.
void Sortieren(TTagesprogramm& tp, const TKonfiguration& konfiguration,
               const std::array<double, MaxSchaltvorgaenge + 1>& zeiten) {
    const std::size_t vorgaenge = SchaltvorgangAnzahl(konfiguration);
    // An unknown number sorts after every time of day.
    const auto schluessel = [&](uint16_t n) { return n >= 1 && n <= vorgaenge ? zeiten[n] : 2.0; };
    const std::size_t anzahl = EintragAnzahl(tp);
    for (std::size_t i = 0; i + 1 < anzahl; ++i)
        for (std::size_t j = i + 1; j < anzahl; ++j)
            if (schluessel(tp.Schaltvorgaenge[i].get()) > schluessel(tp.Schaltvorgaenge[j].get()))
                std::swap(tp.Schaltvorgaenge[i], tp.Schaltvorgaenge[j]);
}

}  // namespace

void TagesprogrammZeitlichSortieren(TTagesprogramm& tagesprogramm, const TKonfiguration& konfiguration) {
    Sortieren(tagesprogramm, konfiguration, Zeitschluessel(konfiguration));
}

void TagesprogrammeZeitlichSortieren(TKonfiguration& konfiguration) {
    // The keys depend only on the operations, so one computation serves all day programs.
    const auto zeiten = Zeitschluessel(konfiguration);
    for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration); ++t)
        Sortieren(konfiguration.Tagesprogramme.nr(t), konfiguration, zeiten);
}

// Both texts are cleared first, so an unknown name leaves them empty and returns false. The
// weekdays of all week programs go into one text without naming the program, so a weekday can
// appear repeatedly.
bool TagesprogrammVerwendung(const std::string& name, const TKonfiguration& konfiguration, std::string& wochentage,
                             std::string& ausnahmen) {
    wochentage.clear();
    ausnahmen.clear();
    const int32_t n = TagesprogrammMitNamen(name, konfiguration);
    if (n <= 0) return false;
    static const char* const tage[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                                        "Samstag"};
    for (const TWochenprogramm& w : konfiguration.Wochenprogramme.Eintraege)
        for (std::size_t tag = 0; tag < 7; ++tag) {
            if (w.Tagesprogramme[tag].get() != n) continue;
            if (!wochentage.empty()) wochentage += ", ";
            // Limits the translated name to ten characters; "Donnerstag" just fits.
            wochentage += Tx(tage[tag]).substr(0, 10);
        }
    const std::size_t tage_ = AusnahmetagAnzahl(konfiguration);
    for (std::size_t a = 1; a <= tage_; ++a) {
        const TAusnahmetag& at = konfiguration.Ausnahmetage.nr(a);
        if (at.Tagesprogramm.get() != n) continue;
        if (!ausnahmen.empty()) ausnahmen += ", ";
        if (!at.Text.empty())
            ausnahmen += at.Text.str();
        else
            ausnahmen += DatumZeitMuster(platform::regional::ShortDateFormat, at.ErsterTag.get()) + Tx(" bis ") +
                         DatumZeitMuster(platform::regional::ShortDateFormat, at.LetzterTag.get());
    }
    return !wochentage.empty() || !ausnahmen.empty();
}

// Leaves the references alone. On a result above 0, the caller must pass it once each to
// TagesprogrammverweiseImWochenprogramm and AusnahmenTagesprogrammEntfernt. A result of 0 must not
// be passed on, because every number from 1 up would then be lowered.
int32_t TagesprogrammLoeschen(const std::string& name, TKonfiguration& konfiguration) {
    const int32_t n = TagesprogrammMitNamen(name, konfiguration);
    if (n <= 0) return 0;
    for (std::size_t t = static_cast<std::size_t>(n); t < MaxTagesprogramme; ++t)
        konfiguration.Tagesprogramme.nr(t) = konfiguration.Tagesprogramme.nr(t + 1);
    konfiguration.Tagesprogramme.Anzahl = static_cast<uint16_t>(TagesprogrammAnzahl(konfiguration) - 1);
    return n;
}

// With nummer 2, a weekday holding 4 gets 3, while 0, 1 and 2 stay. A second call for the same
// deletion would shift the numbers again.
void TagesprogrammverweiseImWochenprogramm(std::size_t nummer, TKonfiguration& konfiguration) {
    for (TWochenprogramm& w : konfiguration.Wochenprogramme.Eintraege)
        for (TWord& tag : w.Tagesprogramme)
            if (tag.get() > nummer) tag = static_cast<uint16_t>(tag.get() - 1);
}

// The counterpart for exception days, limited to the entries in use.
void AusnahmenTagesprogrammEntfernt(std::size_t k, TKonfiguration& konfiguration) {
    const std::size_t tage = AusnahmetagAnzahl(konfiguration);
    for (std::size_t a = 1; a <= tage; ++a) {
        TAusnahmetag& at = konfiguration.Ausnahmetage.nr(a);
        if (at.Tagesprogramm.get() > k) at.Tagesprogramm = static_cast<uint16_t>(at.Tagesprogramm.get() - 1);
    }
}

// An unknown name also gives 0, so the result cannot tell it from the text for no switching;
// TagesprogrammnummerSuchen returns -1 there.
uint16_t TagesprogrammNachName(const std::string& text, const TKonfiguration& konfiguration) {
    if (text == KeineSchalthandlungenText) return 0;
    const int32_t n = TagesprogrammMitNamen(text, konfiguration);
    return n > 0 ? static_cast<uint16_t>(n) : 0;
}

std::string TagesprogrammnameZuNummer(std::size_t nummer, const TKonfiguration& konfiguration) {
    // Handled before the table access, because its numbering starts at 1.
    if (nummer == 0) return KeineSchalthandlungenText;
    if (nummer > TagesprogrammAnzahl(konfiguration)) return {};
    return konfiguration.Tagesprogramme.nr(nummer).Name.str();
}
