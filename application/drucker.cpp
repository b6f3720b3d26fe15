/*
 * Draws the lists of a configuration as ruled tables on a print surface, page by page.
 * DruckBeginnen fills the shared page model g, the list functions write at its current line and
 * move that line down, and DruckBeenden closes the job. The list functions use the surface without
 * testing it, so a job must have been begun. TListe prints the page header and column titles when
 * it is created, repeats them after a page break and draws the side borders when it is destroyed.
 * KonfigurationDrucken runs through the lists one after another with new pages between them.
 */
#include "drucker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Gruppentabelle.h"
#include "KRBVAR.h"
#include "Verbraucherliste.h"
#include "clock.h"
#include "obj_ParamInfo.h"
#include "regional.h"
#include "swtools10.h"

namespace {

using namespace drucker;

// The page model of the running job.
struct TSeitenmodell {
    // Set from a successful DruckBeginnen until DruckBeenden and null otherwise; DruckLaeuft reads
    // the job's state from it. The surface belongs to the caller.
    platform::PrintCanvas* flaeche = nullptr;
    int rechts = 0;        // right limit
    int unten = 0;         // bottom limit
    int zeile = 0;         // current line
    int kopfspalte = 0;    // the header's column
    int seite = 1;
    platform::PrintFont schrift;
};

// One model serves every function here, so two jobs cannot run side by side.
TSeitenmodell g;

constexpr int Textanfang = LinkerRand + Einzug;
constexpr int HalbeZeile = Zeilenhoehe / 2;
// 0.8 line heights, and the small font of the long texts and consumer lines.
const int KleinerSchritt = static_cast<int>(std::lround(0.8 * Zeilenhoehe));
const int KleineSchrift = static_cast<int>(std::lround(0.8 * Schrifthoehe));

// Sets the font for the texts that follow. It stays in force until the next call, which is why
// small or bold passages end with Normal().
void Schrift(int hoehe, bool fett = false, bool kursiv = false) { g.schrift = {hoehe, fett, kursiv}; }
void Normal() { Schrift(Schrifthoehe); }

void Text(int x, const std::string& text) { g.flaeche->Text(x, g.zeile, text, g.schrift); }
void TextBei(int x, int y, const std::string& text) { g.flaeche->Text(x, y, text, g.schrift); }
// Draws at the current line without moving it, so the next row starts its half-line gap from this
// rule.
void Linie() { g.flaeche->Line(LinkerRand, g.zeile, g.rechts, g.zeile); }
void NaechsteZeile() { g.zeile += Zeilenhoehe; }

// A column title: its text and its position in percent (0: the text start).
struct TSpalte {
    const char* titel;
    int prozent;
};

void Seitenkopf(const std::string& titel) {
    SeitenkopfDrucken(titel, Tx("Datum: ") + DatumZeitMuster(platform::regional::ShortDateFormat, platform::LocalNowDateTime()),
                      Tx("Datei: ") + KopfDateiname(Einstellungen.filename),
                      Tx("Seite: ") + std::to_string(g.seite));
}

void Spaltenkopf(const std::vector<TSpalte>& spalten) {
    NaechsteZeile();
    Schrift(Schrifthoehe, true);
    // Titles are translated here, at print time; the column tables hold the untranslated texts.
    for (const TSpalte& s : spalten) Text(s.prozent == 0 ? Textanfang : SpalteX(s.prozent), Tx(s.titel));
    Normal();
    NaechsteZeile();
    Linie();
}

// The borders run from the top margin to the current line. They must be drawn before the page is
// changed or the line is set back, or they would have the wrong length.
void Seitenraender() {
    g.flaeche->Line(LinkerRand, ObererRand, LinkerRand, g.zeile);
    g.flaeche->Line(g.rechts, ObererRand, g.rechts, g.zeile);
}

// One list: its titles and columns, the page header of its first page, and its page breaks.
class TListe {
public:
    TListe(const std::string& ersterTitel, std::string weitererTitel, std::vector<TSpalte> spalten)
        : weitererTitel_(std::move(weitererTitel)), spalten_(std::move(spalten)) {
        Seitenkopf(ersterTitel);
        // The member is passed because the parameter of the same content has already been moved
        // from.
        Spaltenkopf(spalten_);
    }
    // Closes the borders of the last page. The list must therefore be destroyed before the caller
    // starts a new page.
    ~TListe() { Seitenraender(); }

    void Seitenumbruch() {
        // The borders belong to the page being left, so they come before NeueSeite; header and
        // column titles then go onto the new one.
        Seitenraender();
        NeueSeite();
        ZeileAnfang();
        Seitenkopf(weitererTitel_);
        Spaltenkopf(spalten_);
    }
    // One page break when the room (in 0.1 mm) is not left above the bottom limit. A page too short
    // for the room prints on below the header rather than breaking again.
    void Platz(int raum) {
        if (!(g.zeile < g.unten - raum)) Seitenumbruch();
    }
    void PlatzZeilen(int zeilen) { Platz(zeilen * Zeilenhoehe); }

private:
    std::string weitererTitel_;
    std::vector<TSpalte> spalten_;
};

// Looks up an entry by its number, counted from 1. Number 0 or one above the stored count gives
// null, and that count is itself limited to the table's capacity, so a reference in the record
// cannot lead outside the array.
template <typename Tabelle>
auto* Eintrag(const Tabelle& tabelle, std::size_t nr) {
    using E = std::remove_reference_t<decltype(tabelle.Eintraege[0])>;
    const std::size_t anzahl = AnzahlBegrenzt(tabelle.Anzahl.get(), Tabelle::Kapazitaet);
    return nr >= 1 && nr <= anzahl ? &tabelle.nr(nr) : static_cast<E*>(nullptr);
}


std::string Uhrzeit(const TSchaltvorgang& s) {
    return DatumZeitMuster(platform::regional::LongTimeFormat, s.Zeit.get());
}

// Number 0 means a day without switching and has its own text. A number that leads to no day
// program gives an empty text.
std::string TagesprogrammName(std::size_t nr, const TKonfiguration& k) {
    if (nr == 0) return KeineSchalthandlungenText;
    const TTagesprogramm* t = Eintrag(k.Tagesprogramme, nr);
    return t ? t->Name.str() : std::string();
}

// The whole range of a data type, as the parameter-channel list shows it.
std::string Typbereich(TDatentyp typ) {
    switch (typ) {
        case dtBYTE: return " 0 .. 255 ";
        case dtWORD: return " 0 .. 65535 ";
        case dtLWORD: return " 0 .. 4294967295 ";
        case dtINT8: return "-128 .. 127 ";
        case dtINT16: return "-32768 .. 32767 ";
        case dtINT32: return "-2147483648 .. 2147483647 ";
        case dtSINGLE: return "-1,5E45 .. 3,4E38 ";
        default: return {};
    }
}

// Limits of a parameter that differ by no more than this count as equal.
constexpr double Toleranz = 0.000001;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Page model

bool DruckBeginnen(platform::PrintCanvas& flaeche) {
    // Starts from a blank model, so nothing of an earlier job remains. If Begin fails, the surface
    // stays null and DruckLaeuft reports no job.
    g = TSeitenmodell{};
    if (!flaeche.Begin()) return false;
    g.flaeche = &flaeche;
    // Right and bottom limits come from the page size of this surface, so columns and page breaks
    // adapt to the paper.
    g.rechts = flaeche.PageWidth() - RechterAbstand;
    g.unten = flaeche.PageHeight() - UntererAbstand;
    g.seite = 1;
    Normal();
    ZeileAnfang();
    return true;
}

// True when a job was running and the surface ended it successfully. The surface is let go in
// either case, so a second call returns false.
bool DruckBeenden() {
    const bool ganz = g.flaeche && g.flaeche->End();
    g.flaeche = nullptr;
    return ganz;
}

bool DruckLaeuft() { return g.flaeche != nullptr; }

// Counts the page and restores the normal font but leaves the current line where it was. The next
// page header sets it back to the top.
void NeueSeite() {
    g.flaeche->NewPage();
    ++g.seite;
    Normal();
}

void ZeileAnfang() { g.zeile = ObererRand + Einzug; }

// The percentage applies to the width between the borders, and the indent is added afterwards.
// With 1800 between them, 40 percent gives the left margin plus 720 plus the indent.
int SpalteX(int prozent) {
    return LinkerRand + static_cast<int>(std::lround((g.rechts - LinkerRand) * prozent / 100.0)) + Einzug;
}

int Seitennummer() { return g.seite; }

void SeitenkopfDrucken(const std::string& titel, const std::string& datum, const std::string& datei,
                       const std::string& seite) {
    ZeileAnfang();
    g.flaeche->Line(LinkerRand, ObererRand, g.rechts, ObererRand);
    g.kopfspalte = SpalteX(70);
    Schrift(Schrifthoehe, true);
    Text(Textanfang, titel);
    Normal();
    Text(g.kopfspalte + Einzug, datum);
    NaechsteZeile();
    Text(Textanfang, datei);
    Text(g.kopfspalte + Einzug, seite);
    NaechsteZeile();
    Linie();
    // The header begins one indent below the top margin and takes two lines, so this divider ends
    // exactly on the rule drawn just before.
    g.flaeche->Line(g.kopfspalte, ObererRand, g.kopfspalte, ObererRand + 2 * Zeilenhoehe + Einzug);
}

// Shortens a long path from the front, one directory at a time, until fewer than 40 characters are
// left. "/home/user/projekte/anlagen/gebaeude/heizung.krb" has 48; removing "/", "home/" and
// "user/" leaves 47, 42 and then 37, which gives "../projekte/anlagen/gebaeude/heizung.krb". Names
// of up to 45 characters and names without a separator are returned unchanged.
std::string KopfDateiname(const std::string& dateiname) {
    if (dateiname.size() <= 45 || dateiname.find_first_of("/\\") == std::string::npos) return dateiname;
    // A Linux path has no drive part to keep in front; the separator cut at marks the cut.
    std::string rest = dateiname;
    char trenner = '/';
    while (rest.size() >= 40) {
        const std::size_t pos = rest.find_first_of("/\\");
        // A file name that alone has 40 or more characters is kept whole.
        if (pos == std::string::npos) break;
        trenner = rest[pos];
        rest.erase(0, pos + 1);
    }
    return std::string("..") + trenner + rest;
}

// ---------------------------------------------------------------------------------------------------
// Lists

void KanallisteDrucken(const TKonfiguration& k) {
    TListe liste(Tx("Verwendete Schaltkan\xE4le:"), Tx("Verwendete Kan\xE4le:"),
                 {{"Verbrauchername", 0}, {"Bus-Adresse", 40}, {"Stations-Nr.", 60}, {"Kanal in Station", 80}});
    for (std::size_t i = 1; i <= KanalAnzahl(k); ++i) {
        const TKanal& kanal = k.Kanaele.nr(i);
        if (IstParameterkanal(kanal.KRQNr)) continue;
        // Room is tested before any part of the row is drawn, so a break falls between rows and
        // the row's texts stay together.
        liste.PlatzZeilen(1);
        g.zeile += HalbeZeile;
        Text(Textanfang, kanal.Name.str());
        Text(SpalteX(40), "      " + Format("%2d", static_cast<int>(kanal.BusAdr)));
        Text(SpalteX(60), "   " + StationText(kanal.KRQNr));
        Text(SpalteX(80), "       " + std::to_string(kanal.Kanal.get()));
        NaechsteZeile();
        Linie();
    }
}

void ParameterkanallisteDrucken(const TKonfiguration& k) {
    TListe liste(Tx("Verwendete Parameterkan\xE4le:"), Tx("Verwendete Kan\xE4le:"),
                 {{"Parameter-Bezeichnung", 0}, {"Bus-Adr.", 40}, {"Ger\xE4tetyp", 52}, {"Wertebereich", 70}});
    for (std::size_t i = 1; i <= KanalAnzahl(k); ++i) {
        const TKanal& kanal = k.Kanaele.nr(i);
        if (!IstParameterkanal(kanal.KRQNr)) continue;
        liste.PlatzZeilen(1);
        g.zeile += HalbeZeile;
        // The description is found by three identifiers of the channel together and may be absent.
        const TObj_ParamInfo* info = ParamInfoSuchen(kanal.CSV_ID.get(), kanal.ID.get(), kanal.Version.get());
        Text(Textanfang, kanal.Name.str());
        Text(SpalteX(40), "      " + Format("%2d", static_cast<int>(kanal.BusAdr)));
        if (info == nullptr) {
            // Without its description a channel has no model, range or long text to show.
            NaechsteZeile();
            Linie();
            continue;
        }
        Text(SpalteX(52), " " + info->GeraetetypName());
        std::string bereich;
        // Equal limits, for example both 0, state no range of their own; the whole range of the
        // data type is shown in their place.
        if (std::fabs(info->OBER_GRENZE - info->UNTER_GRENZE) <= Toleranz) {
            bereich = Typbereich(info->TYP) + info->Einheitentext;
        } else {
            bereich = " " + GleitkommaText(info->UNTER_GRENZE, 8, Toleranz) + " .. " +
                      GleitkommaText(info->OBER_GRENZE, 8, Toleranz) + " " + info->Einheitentext;
        }
        Text(SpalteX(70), bereich);
        // The long text goes on a second line in small italics, indented to 10 percent. The two
        // small steps and the half line above make a row 2.1 line heights tall.
        g.zeile += KleinerSchritt;
        Schrift(KleineSchrift, false, true);
        Text(SpalteX(10), info->Langtext);
        Normal();
        g.zeile += KleinerSchritt;
        Linie();
    }
}

namespace {

// The state or value column of a group entry.
std::string EintragWert(const TGruppenEintrag& eintrag, const TKanal& kanal) {
    if (!IstParameterkanal(kanal.KRQNr)) return ZustandText(eintrag.Wert[0]);
    const std::unique_ptr<TObj_ParamInfo> info = ParameterbeschreibungZuKanal(kanal);
    std::memcpy(info->Rohwert, eintrag.Wert, sizeof info->Rohwert);
    std::string wert;
    info->WertText(wert);
    return wert + " " + info->Einheitentext;
}

}  // namespace

void GruppenlisteDrucken(const TKonfiguration& k) {
    const std::string titel = Tx("Definierte Gruppen:");
    TListe liste(titel, titel, {{"Gruppe", 0}, {"Kanal in Gruppe", 40}, {"Zustand / Wert", 78}});
    for (std::size_t i = 1; i <= GruppenAnzahl(k); ++i) {
        const TGruppe& gruppe = k.Gruppen.nr(i);
        const std::size_t eintraege = EintragAnzahl(gruppe);
        // Asks for the whole group at once so that it is not split across pages. Five entries ask
        // for six line heights and use five and a half, counting the gap above the name.
        liste.PlatzZeilen(static_cast<int>(eintraege) + 1);
        g.zeile += HalbeZeile;
        Text(Textanfang, gruppe.Name.str());
        for (std::size_t e = 1; e <= eintraege; ++e) {
            const TGruppenEintrag& eintrag = gruppe.nr(e);
            // An entry without a channel leaves its line blank, because the line advances either
            // way.
            if (const TKanal* kanal = KanalDesEintrags(eintrag, k)) {
                Text(SpalteX(40), kanal->Name.str());
                Text(SpalteX(78), EintragWert(eintrag, *kanal));
            }
            NaechsteZeile();
        }
        // A group without entries still takes its name's line.
        if (eintraege == 0) NaechsteZeile();
        Linie();
    }
}

void SchaltvorgangslisteDrucken(const TKonfiguration& k) {
    const std::string titel = Tx("Definierte Schaltvorg\xE4nge:");
    TListe liste(titel, titel, {{"Schaltvorgang", 0}, {"Uhrzeit", 46}, {"Gruppen / Profil", 60}});
    for (std::size_t i = 1; i <= SchaltvorgangAnzahl(k); ++i) {
        const TSchaltvorgang& s = k.Schaltvorgaenge.nr(i);
        const std::size_t gruppen = EintragAnzahl(s);
        // Reserves one line per group and one more, so the operation stays together on a page.
        liste.PlatzZeilen(static_cast<int>(gruppen) + 1);
        g.zeile += HalbeZeile;
        Text(Textanfang, s.Name.str());
        Text(SpalteX(46), Uhrzeit(s));
        // Remembers the name's line. If it is unchanged after the branches below, nothing was
        // listed, as with a group operation that has no groups or a profile number outside the
        // known ones.
        const int anfang = g.zeile;
        if (s.Profil == ProfilGruppenSchalten) {
            for (std::size_t n = 0; n < gruppen; ++n) {
                // The position in the operation counts from 0, but the stored group number counts
                // from 1. A number without a group leaves an empty line.
                if (const TGruppe* gruppe = Eintrag(k.Gruppen, s.Gruppen[n].get())) Text(SpalteX(60), gruppe->Name.str());
                NaechsteZeile();
            }
        } else if (s.Profil >= 1 && s.Profil <= 4) {
            Text(SpalteX(60), Tx("Profil ") + std::to_string(s.Profil) + Tx(" aktivieren"));
            NaechsteZeile();
        } else if (s.Profil == 0) {
            Text(SpalteX(60), Tx("Profil wie Klemmenzust\xE4nde"));
            NaechsteZeile();
        }
        // An operation with nothing to list still takes its name's line.
        if (g.zeile == anfang) NaechsteZeile();
        Linie();
    }
}

namespace {

// One day program of the day-program lists. The operation lines go on beside the repeated name
// after a page break; the program ends no higher than two lines below that name.
class TTagesprogrammDruck {
public:
    // Prints the name at once and keeps a copy of it for repetition after a page break. The flag
    // kursiv affects just the continuation note.
    TTagesprogrammDruck(TListe& liste, const TTagesprogramm& t, bool kursiv)
        : liste_(liste), name_(t.Name.str()), kursiv_(kursiv) {
        g.zeile += HalbeZeile;
        Text(Textanfang, name_);
        tiefster_ = g.zeile + Zeilenhoehe;
    }
    // Moves down to the lowest line reserved for the name before drawing the closing rule, so a
    // program without operations still gets a full row. It has to run before the list draws its
    // borders, which holds because the list is created first.
    ~TTagesprogrammDruck() {
        g.zeile = std::max(g.zeile, tiefster_);
        Linie();
    }
    // The room test before a line: a page break with the repeated name when two lines are not
    // left above the bottom limit.
    void Platz() {
        // Callers test before each line they add, and before choosing its font, because a break
        // ends with the normal font.
        if (g.zeile + 2 * Zeilenhoehe < g.unten) return;
        // The rule closes the table on the old page at the current line, where the side borders
        // also end.
        Linie();
        liste_.Seitenumbruch();
        g.zeile += HalbeZeile;
        Text(Textanfang, name_);
        if (kursiv_) Schrift(KleineSchrift, false, true);
        TextBei(Textanfang, g.zeile + Zeilenhoehe, Tx("(Fortsetzung)"));
        Normal();
        // One line more than on the first page, since the continuation note stands below the
        // repeated name.
        tiefster_ = g.zeile + 2 * Zeilenhoehe;
    }
    // A missing operation still takes a line, so the gap shows that the program has an entry
    // there.
    void Vorgang(const TSchaltvorgang* s) {
        if (s) {
            Text(SpalteX(35), Uhrzeit(*s));
            Text(SpalteX(50), s->Name.str());
        }
        NaechsteZeile();
    }

private:
    TListe& liste_;
    std::string name_;
    bool kursiv_;
    int tiefster_ = 0;
};

// Shared by both day-program lists so that their titles and columns match. The caller owns the
// list, and its borders are drawn when the caller's pointer goes.
std::unique_ptr<TListe> TagesprogrammListe() {
    const std::string titel = Tx("Definierte Tagesprogramme:");
    return std::make_unique<TListe>(titel, titel, std::vector<TSpalte>{
        {"Tagesprogramm", 0}, {"Uhrzeit", 35}, {"Schaltvorg\xE4nge am Tag", 50}});
}

// The consumer line of the day-program list with channels, in the small italic font.
void VerbraucherDrucken(const TObj_ParamInfo& v) {
    Schrift(KleineSchrift, false, true);
    const std::string bus = Tx("Busadr. ") + std::to_string(v.Busadresse);
    if (IstParameterkanal(v.Art)) {
        Text(SpalteX(40), bus + ", " + v.GeraetetypName() + " :");
        Text(SpalteX(60), v.Name);
        Text(SpalteX(87), "=");
        std::string wert;
        v.WertText(wert);
        Text(SpalteX(89), wert + " " + v.Einheitentext);
    } else {
        std::string ort;
        if (v.Art == KanalartKRQamBus) ort = Tx(", KRQ am Bus ");
        else if (v.Art == KanalartKRP) ort = ", KRP ";
        else ort = ", KRQ " + std::to_string(v.Art);
        Text(SpalteX(40), bus + ort + Tx(", Kanal ") + std::to_string(v.SWNO) + " :");
        Text(SpalteX(68), v.Name);
        Text(SpalteX(89), ZustandText(v.Rohwert[0]));
    }
    Normal();
    g.zeile += KleinerSchritt;
}

}  // namespace

void TagesprogrammlisteDrucken(const TKonfiguration& k) {
    const std::unique_ptr<TListe> liste = TagesprogrammListe();
    for (std::size_t i = 1; i <= TagesprogrammAnzahl(k); ++i) {
        const TTagesprogramm& t = k.Tagesprogramme.nr(i);
        // A day program starts with room for its name and one operation, so that a row of short
        // programs never runs off the page.
        liste->PlatzZeilen(2);
        // Lives for one pass of the loop; its destructor closes this program's block before the
        // next one asks for room.
        TTagesprogrammDruck druck(*liste, t, false);
        for (std::size_t n = 0; n < EintragAnzahl(t); ++n) {
            druck.Platz();
            druck.Vorgang(Eintrag(k.Schaltvorgaenge, t.Schaltvorgaenge[n].get()));
        }
    }
}

void TagesprogrammlisteMitKanaelenDrucken(const TKonfiguration& k,
                                          const std::function<bool(const std::string&)>& gewaehlt) {
    const std::unique_ptr<TListe> liste = TagesprogrammListe();
    for (std::size_t i = 1; i <= TagesprogrammAnzahl(k); ++i) {
        const TTagesprogramm& t = k.Tagesprogramme.nr(i);
        // The caller's function decides by name. Programs it declines are passed over before any
        // room is taken.
        if (!gewaehlt(t.Name.str())) continue;
        liste->PlatzZeilen(2);
        TTagesprogrammDruck druck(*liste, t, true);
        for (std::size_t n = 0; n < EintragAnzahl(t); ++n) {
            const TSchaltvorgang* s = Eintrag(k.Schaltvorgaenge, t.Schaltvorgaenge[n].get());
            // The operation line needs no room of its own, but never starts below the bottom limit.
            if (g.zeile >= g.unten) druck.Platz();
            druck.Vorgang(s);
            if (s == nullptr) continue;
            if (s->Profil == ProfilGruppenSchalten) {
                TSchaltvorgangVerbraucherliste verbraucher;
                int anzahl = 0;
                // Expands the operation's groups into single channels, so a channel that is in two
                // of them is printed twice.
                VerbraucherlisteErmitteln(*s, k, verbraucher, anzahl);
                for (const auto& v : verbraucher) {
                    druck.Platz();
                    VerbraucherDrucken(*v);
                }
            } else {
                // The room test comes before the font is set, because a page break would put the
                // normal font back.
                druck.Platz();
                Schrift(KleineSchrift, false, true);
                Text(SpalteX(40), Tx("Profil ") + std::to_string(s->Profil) + Tx(" aktiviert"));
                Normal();
                g.zeile += KleinerSchritt;
            }
        }
    }
}

void WochenprogrammDrucken(const TWochenprogramm& woche, const TKonfiguration& k) {
    const std::string titel = Tx("Wochenprogramm:");
    TListe liste(titel, titel, {{"Wochentag", 0}, {"An diesem Tag aktives Tagesprogramm", 50}});
    // Seven days at one and a half line heights each make 10.5, so the week is kept on one page.
    liste.Platz(static_cast<int>(std::lround(10.5 * Zeilenhoehe)));
    // Index 0 is Sunday. The printed week starts with Monday, so Sunday comes last.
    for (int tag : {1, 2, 3, 4, 5, 6, 0}) {
        g.zeile += HalbeZeile;
        Text(Textanfang, Wochentagsnamen[static_cast<std::size_t>(tag)]);
        Text(SpalteX(50), TagesprogrammName(woche.Tagesprogramme[tag].get(), k));
        NaechsteZeile();
        Linie();
    }
}

void AusnahmelisteDrucken(const TKonfiguration& k) {
    const std::string titel = Tx("Definierte Ausnahmetage:");
    TListe liste(titel, titel, {{"Ausnahmebereich", 0}, {"von", 32}, {"bis", 50}, {"Tagesprogramm", 70}});
    const std::string muster = Tx("ddd, dd. mmm. yyyy");
    for (std::size_t i = 1; i <= AusnahmetagAnzahl(k); ++i) {
        const TAusnahmetag& a = k.Ausnahmetage.nr(i);
        liste.PlatzZeilen(2);
        g.zeile += HalbeZeile;
        Text(Textanfang, a.Text.str());
        // The two dates have a font height of their own; the normal font returns before the day
        // program's name.
        Schrift(35);
        Text(SpalteX(32), DatumZeitMuster(muster, a.ErsterTag.get()));
        Text(SpalteX(50), DatumZeitMuster(muster, a.LetzterTag.get()));
        Normal();
        Text(SpalteX(70), TagesprogrammName(a.Tagesprogramm.get(), k));
        NaechsteZeile();
        Linie();
    }
}

// Decides whether the list of switching channels gets a page; the search stops at the first match.
bool SchaltkanaeleVorhanden(const TKonfiguration& k) {
    for (std::size_t i = 1; i <= KanalAnzahl(k); ++i)
        if (!IstParameterkanal(k.Kanaele.nr(i).KRQNr)) return true;
    return false;
}

bool ParameterkanaeleVorhanden(const TKonfiguration& k) {
    for (std::size_t i = 1; i <= KanalAnzahl(k); ++i)
        if (IstParameterkanal(k.Kanaele.nr(i).KRQNr)) return true;
    return false;
}

// Needs a job that DruckBeginnen has started and leaves ending it to the caller. The two channel
// lists are left out, together with their page change, when they would be empty, so no blank page
// arises. The other lists are printed even without entries, with their headers.
void KonfigurationDrucken(const TKonfiguration& k) {
    if (SchaltkanaeleVorhanden(k)) {
        KanallisteDrucken(k);
        NeueSeite();
    }
    if (ParameterkanaeleVorhanden(k)) {
        ParameterkanallisteDrucken(k);
        NeueSeite();
    }
    GruppenlisteDrucken(k);
    NeueSeite();
    SchaltvorgangslisteDrucken(k);
    NeueSeite();
    TagesprogrammlisteDrucken(k);
    NeueSeite();
    // Index 0 is week program number 1, since the array counts from 0 while nr() counts from 1.
    WochenprogrammDrucken(k.Wochenprogramme.Eintraege[0], k);
    NeueSeite();
    // No page change follows the last list, as it would add an empty page.
    AusnahmelisteDrucken(k);
}
