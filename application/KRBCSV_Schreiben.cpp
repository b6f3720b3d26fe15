// The writer of the CSV configuration file (CsvKonfigurationSchreiben): the whole record, exact and
// column-aligned, and what of it will not read back as the record holds it.

#include "KRBCSV.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DatumZeitLesen.h"
#include "KRBCSV_Felder.h"
#include "KRBVAR.h"
#include "codepages.h"
#include "log_hook.h"
#include "parameter_lookup.h"
#include "safe_file.h"
#include "swtools10.h"

using namespace csvdatei;

namespace {

constexpr int ZahlBreite = 9;
constexpr int ZeitBreite = 9;
constexpr int DatumBreite = 11;
constexpr int KanalnameBreite = 25;
constexpr int GruppennameBreite = 30;
constexpr int SchaltvorgangsnameBreite = 40;
constexpr int TagesprogrammnameBreite = 30;
constexpr int AusnahmetagnameBreite = 30;

// The text of the file being written, its room kept from one write to the next (per thread): a
// small file's write would otherwise spend more on taking room than on its lines.
std::string& Textpuffer() {
    thread_local std::string puffer;
    return puffer;
}

class CsvSchreiber {
public:
    CsvSchreiber() { text.clear(); }
    CsvSchreiber(const CsvSchreiber&) = delete;
    CsvSchreiber& operator=(const CsvSchreiber&) = delete;

    std::string& text = Textpuffer();
    // The warnings the writer logged: the names whose characters it replaced.
    int warnungen = 0;
    // The entries whose names hold characters beyond ASCII (the section, the number, the name as
    // written, where its line begins in the text).
    struct Name8Bit {
        const char* abschnitt;
        std::size_t nr;
        std::string name;
        std::size_t zeile;
    };
    std::vector<Name8Bit> namen8Bit;

    void Zeile(const char* zeile) {
        text += zeile;
        Ende();
    }
    void Ende() {
        text += "\r\n";
        zeilenanfang_ = text.size();
    }
    // One field: a blank, the value padded to the width (a longer value is kept whole), ";". A quoted
    // field (Feldtext) begins right after the ";", as strict CSV readers take a quote only at a field's
    // start; its padding follows the closing quote, so the columns stay aligned.
    void Feld(std::string_view wert, int breite) {
        const bool zitiert = !wert.empty() && wert.front() == '"';
        if (!zitiert) text += ' ';
        const std::size_t spalte = static_cast<std::size_t>(zitiert ? breite + 1 : breite);
        text += wert;
        if (wert.size() < spalte) text.append(spalte - wert.size(), ' ');
        text += ';';
    }
    void Zahl(unsigned long wert) {
        char ziffern[24];
        const auto ende = std::to_chars(ziffern, ziffern + sizeof ziffern, wert).ptr;
        Feld(std::string_view(ziffern, static_cast<std::size_t>(ende - ziffern)), ZahlBreite);
    }
    void Leerfeld() { Feld("", ZahlBreite); }

    // A name as the file can hold it: a control character would break the line and is replaced by a
    // blank, with a log line. A name with ";" or a double quote is written as a quoted field, which
    // the reader gives back as it is (Feldtext).
    void Name(std::string sicher, int breite, const char* abschnitt, std::size_t nr) {
        bool ersetzt = false;
        for (char& c : sicher) {
            if (static_cast<unsigned char>(c) >= 0x20) continue;
            c = ' ';
            ersetzt = true;
        }
        if (ersetzt) {
            AddLogLine(Format(Tx("Warnung! Abschnitt %s Nr. %d: Im Namen \"%s\" wurden Steuerzeichen, die in der "
                                 "CSV-Datei nicht stehen k\xF6nnen, durch Leerzeichen ersetzt!"),
                              abschnitt, static_cast<unsigned long>(nr), sicher));
            ++warnungen;
        } else if (!sicher.empty() && (sicher.front() == ' ' || sicher.back() == ' ')) {
            // A field's blanks at its edges are no part of it, quoted or not: the name comes back
            // without them.
            AddLogLine(Format(Tx("Warnung! Abschnitt %s Nr. %d: Der Name \"%s\" beginnt oder endet mit Leerzeichen, "
                                 "die beim Lesen der Datei wegfallen!"),
                              abschnitt, static_cast<unsigned long>(nr), sicher));
            ++warnungen;
        }
        for (const char c : sicher) {
            if (static_cast<unsigned char>(c) < 0x80) continue;
            namen8Bit.push_back({abschnitt, nr, sicher, zeilenanfang_});
            break;
        }
        if (sicher.find_first_of(";\"") == std::string::npos)
            Feld(sicher, breite);
        else
            Feld(Feldtext(sicher), breite);
    }

private:
    std::size_t zeilenanfang_ = 0;
};

// The displayed value of a group entry: the parameter value for a parameter channel (a text of its
// description, written as a field that reads back as it is), else the state.
std::string DatenText(const TKonfiguration& k, const TGruppenEintrag& eintrag) {
    if (eintrag.Kanal >= 1 && eintrag.Kanal <= begrenzteAnzahl(k.Kanaele)) {
        const TKanal& kanal = k.Kanaele.nr(eintrag.Kanal);
        if (IstParameterkanal(kanal.KRQNr)) {
            const ParameterDescription* p = FindParameterDescription(kanal.CSV_ID, kanal.ID, kanal.Version);
            return p != nullptr ? p->ValueText(eintrag.Wert) : "0";
        }
    }
    return std::to_string(eintrag.Wert[0]);
}

// About the length of the text: some hundred bytes for the headers and a line of about a hundred
// bytes per entry and item.
std::size_t Textlaenge(const TKonfiguration& k) {
    std::size_t zeilen = 40 + begrenzteAnzahl(k.Kanaele) + begrenzteAnzahl(k.Ausnahmetage);
    for (std::size_t i = 1; i <= begrenzteAnzahl(k.Gruppen); ++i)
        zeilen += 1 + begrenzteAnzahl(k.Gruppen.nr(i).Anzahl, k.Gruppen.nr(i).Eintraege);
    for (std::size_t i = 1; i <= begrenzteAnzahl(k.Schaltvorgaenge); ++i)
        zeilen += 1 + begrenzteAnzahl(k.Schaltvorgaenge.nr(i).Anzahl, k.Schaltvorgaenge.nr(i).Gruppen);
    for (std::size_t i = 1; i <= begrenzteAnzahl(k.Tagesprogramme); ++i)
        zeilen += 1 + begrenzteAnzahl(k.Tagesprogramme.nr(i).Anzahl, k.Tagesprogramme.nr(i).Schaltvorgaenge);
    return zeilen * 100;
}

void CsvText(TKonfiguration& k, CsvSchreiber& s) {
    s.text.reserve(Textlaenge(k));

    s.Zeile("[KRB-KONFIGURATIONSDATEI]");
    s.Zeile(Format("FILEFORMAT; %d;", CsvFormatnummer).c_str());
    s.Ende();

    s.Zeile("[KANALDEFINITION]");
    s.Zeile(KopfKanaele);
    const std::size_t kanaele = begrenzteAnzahl(k.Kanaele);
    for (std::size_t i = 1; i <= kanaele; ++i) {
        TKanal& kanal = k.Kanaele.nr(i);
        if (IstParameterkanal(kanal.KRQNr)) {
            if (const ParameterDescription* p = FindParameterDescription(kanal.CSV_ID, kanal.ID, kanal.Version)) {
                kanal.Kanal = p->Softwire();
                kanal.Offs = p->Offset();
            }
        }
        s.Zahl(i);
        s.Name(kanal.Name.str(), KanalnameBreite, "[KANALDEFINITION]", i);
        s.Zahl(kanal.BusAdr);
        s.Zahl(kanal.KRQNr);
        s.Zahl(kanal.Kanal);
        s.Zahl(kanal.Offs);
        s.Zahl(kanal.CSV_ID);
        s.Zahl(kanal.ID);
        s.Zahl(kanal.Version);
        s.Ende();
    }

    s.Ende();
    s.Zeile("[GRUPPENPARAMETER]");
    s.Zeile(KopfGruppen);
    s.Zeile(KopfGruppeneintraege);
    const std::size_t gruppen = begrenzteAnzahl(k.Gruppen);
    for (std::size_t i = 1; i <= gruppen; ++i) {
        const TGruppe& g = k.Gruppen.nr(i);
        s.Zahl(i);
        s.Name(g.Name.str(), GruppennameBreite, "[GRUPPENPARAMETER]", i);
        s.Ende();
        const std::size_t n = begrenzteAnzahl(g.Anzahl, g.Eintraege);
        for (std::size_t e = 1; e <= n; ++e) {
            const TGruppenEintrag& eintrag = g.nr(e);
            s.Leerfeld();
            s.Zahl(eintrag.Kanal);
            s.Zahl(eintrag.Laenge);
            s.Feld(Feldtext(DatenText(k, eintrag)), ZahlBreite);
            s.Ende();
        }
    }

    s.Ende();
    s.Zeile("[SCHALTVORGANGSPARAMETER]");
    s.Zeile(KopfSchaltvorgaenge);
    s.Zeile(KopfGruppenDesSchaltvorgangs);
    const std::size_t schaltvorgaenge = begrenzteAnzahl(k.Schaltvorgaenge);
    for (std::size_t i = 1; i <= schaltvorgaenge; ++i) {
        const TSchaltvorgang& sv = k.Schaltvorgaenge.nr(i);
        s.Zahl(i);
        s.Name(sv.Name.str(), SchaltvorgangsnameBreite, "[SCHALTVORGANGSPARAMETER]", i);
        s.Feld(DatumZeitMuster("hh:nn:ss", sv.Zeit), ZeitBreite);
        s.Zahl(sv.Profil);
        s.Ende();
        const std::size_t n = begrenzteAnzahl(sv.Anzahl, sv.Gruppen);
        for (std::size_t e = 0; e < n; ++e) {
            s.Leerfeld();
            s.Zahl(sv.Gruppen[e]);
            s.Ende();
        }
    }

    s.Ende();
    s.Zeile("[TAGESPROGRAMME]");
    s.Zeile(KopfTagesprogramme);
    s.Zeile(KopfSchaltvorgaengeDesTagesprogramms);
    const std::size_t tagesprogramme = begrenzteAnzahl(k.Tagesprogramme);
    for (std::size_t i = 1; i <= tagesprogramme; ++i) {
        const TTagesprogramm& tp = k.Tagesprogramme.nr(i);
        s.Zahl(i);
        s.Name(tp.Name.str(), TagesprogrammnameBreite, "[TAGESPROGRAMME]", i);
        s.Ende();
        const std::size_t n = begrenzteAnzahl(tp.Anzahl, tp.Schaltvorgaenge);
        for (std::size_t e = 0; e < n; ++e) {
            s.Leerfeld();
            s.Zahl(tp.Schaltvorgaenge[e]);
            s.Ende();
        }
    }

    s.Ende();
    s.Zeile("[WOCHENPROGRAMME]");
    s.Zeile(KopfWochenprogramme);
    const TWochenprogramm& woche = k.Wochenprogramme.nr(1);
    for (std::size_t tag = 1; tag <= 7; ++tag) {
        s.Zahl(tag);
        s.Zahl(woche.Tagesprogramme[tag - 1]);
        s.Ende();
    }

    s.Ende();
    s.Zeile("[AUSNAMETAGE]");
    s.Zeile(KopfAusnahmetage);
    const std::size_t ausnahmetage = begrenzteAnzahl(k.Ausnahmetage);
    for (std::size_t i = 1; i <= ausnahmetage; ++i) {
        const TAusnahmetag& a = k.Ausnahmetage.nr(i);
        s.Zahl(i);
        s.Name(a.Text.str(), AusnahmetagnameBreite, "[AUSNAMETAGE]", i);
        s.Feld(DatumZeitMuster("dd.mm.yyyy", a.ErsterTag), DatumBreite);
        s.Feld(DatumZeitMuster("dd.mm.yyyy", a.LetzterTag), DatumBreite);
        s.Zahl(a.Tagesprogramm);
        s.Ende();
    }
}

// What of the written text will not read back as the record holds it, each with a warning: the
// lines the reader rejects (a reference to an entry without a name, a value the description does not
// take back, a channel the reader refuses, a line that is no UTF-8 in a text the reader takes as
// UTF-8), and, when the text happens to hold a line of well-formed UTF-8 with characters of more than
// one byte (the reader takes such a file as UTF-8), the names of such lines, which are then read as
// other characters. The number of warnings.
int Rueckleseprobe(const std::string& name, const CsvSchreiber& s) {
    int warnungen = 0;
    if (AlsUtf8Lesen(s.text)) {
        for (const CsvSchreiber::Name8Bit& n : s.namen8Bit) {
            const std::string zeile = s.text.substr(n.zeile, s.text.find("\r\n", n.zeile) - n.zeile);
            bool mehrbyte = false;
            // A line that is no UTF-8, or holds a character Windows-1252 cannot hold, is rejected: the
            // rejections below name it.
            if (!GueltigesUtf8(zeile, mehrbyte) || !AusUtf8(zeile)) continue;
            AddLogLine(Format(Tx("Warnung! Abschnitt %s Nr. %d: Der Name \"%s\" wird beim Lesen der Datei als UTF-8 "
                                 "verstanden und kommt als \"%s\" zur\xFC"
                                 "ck!"),
                              n.abschnitt, static_cast<unsigned long>(n.nr), n.name, AusUtf8(n.name).value_or(n.name)));
            ++warnungen;
        }
    }
    for (const auto& [zeile, meldung] : AbgelehnteZeilen(s.text)) {
        AddLogLine(Format(Tx("Warnung! Beim Lesen der Datei \"%s\" wird die Zeile %d abgelehnt:\n%s"), name, zeile,
                          meldung));
        ++warnungen;
    }
    return warnungen;
}

}  // namespace

bool CsvKonfigurationSchreiben(const std::string& dateiname, TKonfiguration& konfiguration, int* warnungen,
                               std::string* grund) {
    if (warnungen != nullptr) *warnungen = 0;
    if (grund != nullptr) grund->clear();
    const std::string name = DateinameVervollstaendigen(dateiname.empty() ? std::string("DEFAULT.CSV") : dateiname);
    CsvSchreiber s;
    CsvText(konfiguration, s);
    if (const int fehler = platform::WriteFileSafely(name, s.text); fehler != 0) {
        AddLogLine(
            Format(Tx("FEHLER: Die Datei \"%s\" konnte nicht geschrieben werden: %s"), name, SystemfehlerText(fehler)));
        if (grund != nullptr) *grund = SystemfehlerText(fehler);
        return false;
    }
    const int anzahl = s.warnungen + Rueckleseprobe(name, s);
    if (warnungen != nullptr) *warnungen = anzahl;
    if (anzahl > 0) {
        const std::string text = Format(Tx("Warnung! Die Datei \"%s\" gibt die Konfiguration nicht unver\xE4ndert "
                                           "wieder (%d Warnungen)!"),
                                        name, anzahl);
        AddLogLine(text);
        Batchwarnung(text);
    }
    return true;
}

std::vector<int> AbgelehnteTabellen(const TKonfiguration& konfiguration) {
    static const char* const kAbschnitte[] = {"[KANALDEFINITION]", "[GRUPPENPARAMETER]", "[SCHALTVORGANGSPARAMETER]",
                                              "[TAGESPROGRAMME]",  "[WOCHENPROGRAMME]",  "[AUSNAMETAGE]"};
    // The text is made of a copy: writing fills in fields of parameter channels.
    auto kopie = std::make_unique<TKonfiguration>(konfiguration);
    CsvSchreiber s;
    CsvText(*kopie, s);
    // The section of each line, by line number (from 1).
    std::vector<int> abschnitt{-1};
    int aktuell = -1;
    for (std::size_t a = 0; a < s.text.size();) {
        std::size_t e = s.text.find("\r\n", a);
        if (e == std::string::npos) e = s.text.size();
        const std::string zeile = s.text.substr(a, e - a);
        for (int t = 0; t < 6; ++t)
            if (zeile.rfind(kAbschnitte[t], 0) == 0) aktuell = t;
        abschnitt.push_back(aktuell);
        a = e + 2;
    }
    std::vector<int> tabellen;
    for (const auto& [zeile, meldung] : AbgelehnteZeilen(s.text)) {
        const int t = zeile > 0 && static_cast<std::size_t>(zeile) < abschnitt.size() ? abschnitt[static_cast<std::size_t>(zeile)] : -1;
        if (t >= 0 && std::find(tabellen.begin(), tabellen.end(), t) == tabellen.end()) tabellen.push_back(t);
    }
    std::sort(tabellen.begin(), tabellen.end());
    return tabellen;
}
