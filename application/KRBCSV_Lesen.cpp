// The reader of the CSV configuration file (CsvKonfigurationLesen): tolerant of blanks, column
// headers, comments and the quotes of spreadsheets; every line it cannot take is reported with its
// line number.

#include "KRBCSV.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DatumZeitLesen.h"
#include "KRBCSV_Felder.h"
#include "KRBVAR.h"
#include "Kanaltabelle.h"
#include "Kommandozeile.h"
#include "clock.h"
#include "codepages.h"
#include "file_names.h"
#include "safe_file.h"
#include "log_hook.h"
#include "objTxtSprache.h"
#include "parameter_lookup.h"
#include "swtools10.h"
#include "text_file.h"

using namespace csvdatei;

namespace {

// Lines longer than this are no lines of a configuration file (the writer's longest has about 100
// characters); a line of data that long is rejected before its fields are read.
constexpr std::size_t MaxZeilenlaenge = 1024;

// A list would grow beyond its capacity: the whole import fails.
struct ImportAbbruch {};

struct CsvZeile {
    std::string text;  // as it stood in the file, without the line end
    // The fields split at ";" and trimmed of blanks (FelderZerlegen): the names are taken from them.
    std::vector<std::string> felder;
    // The same fields without blanks of any kind (OhneBlanks, the no-break space too): the values.
    std::vector<std::string> werte;
    bool abschnitt = false;
    // Rejected, with its message, before its fields were read (a line too long, a quote that does
    // not close, characters the configuration cannot hold, data in another shape): its fields tell
    // only whether it is an entry line or an item line, so that the items of a rejected entry go
    // with it.
    bool abgelehnt = false;

    // A value of the line (empty beyond its fields).
    const std::string& feld(std::size_t i) const {
        static const std::string leer;
        return i < werte.size() ? werte[i] : leer;
    }
    // A name of the line: blanks other than the ASCII ones are part of it.
    const std::string& name(std::size_t i) const {
        static const std::string leer;
        return i < felder.size() ? felder[i] : leer;
    }
    // The values from the fields, with the blanks of the text's encoding.
    void WerteSetzen(bool utf8) {
        werte.resize(felder.size());
        for (std::size_t i = 0; i < felder.size(); ++i) werte[i] = OhneBlanks(felder[i], utf8);
    }
    // The values as the line's sorting took them (Einordnung::werte).
    void WerteSetzen(const std::vector<std::string_view>& genommen) {
        werte.resize(genommen.size());
        for (std::size_t i = 0; i < genommen.size(); ++i) werte[i].assign(genommen[i]);
    }
};

// The data sections, in the order the writer writes them; the reader dispatches on them in this order.
constexpr const char* kAbschnitte[] = {"[KANALDEFINITION]", "[GRUPPENPARAMETER]", "[SCHALTVORGANGSPARAMETER]",
                                       "[TAGESPROGRAMME]",  "[WOCHENPROGRAMME]",  "[AUSNAMETAGE]"};

// Whether an entry of the table holds the number nr in its list of numbers.
template <typename Tabelle, typename Eintrag, std::size_t N>
bool InListen(const Tabelle& tabelle, TWord (Eintrag::*liste)[N], std::size_t nr) {
    for (std::size_t i = 1; i <= begrenzteAnzahl(tabelle); ++i) {
        const Eintrag& e = tabelle.nr(i);
        for (std::size_t j = 0; j < begrenzteAnzahl(e.Anzahl, e.*liste); ++j)
            if ((e.*liste)[j].get() == nr) return true;
    }
    return false;
}

// The translation of a message pattern (Tx), kept from one read to the next (per thread): Tx looks
// each text up in the whole dictionary, which cost a small file's read more than its lines. A kept
// translation stands while the dictionary line it came from is still there, unchanged at its place
// (a language loaded, a translation set or removed, lines added or taken out before it make it
// look the text up again); one that needs no dictionary (a text without letters) stands always.
const std::string& Uebersetze(const char* deutsch) {
    struct Uebersetzung {
        std::string text;
        std::string zeile;                          // the dictionary line it came from
        std::size_t nr = std::string::npos;         // that line's place; npos: none
        bool fest = false;                          // needs no dictionary
    };
    thread_local std::unordered_map<const char*, Uebersetzung> gedaechtnis;
    const TMyStringList& woerterbuch = GemeinsamesWoerterbuch();
    Uebersetzung& u = gedaechtnis[deutsch];
    if (u.fest || (u.nr < woerterbuch.Zeilen.size() && woerterbuch.Zeilen[u.nr] == u.zeile)) return u.text;
    u.text = Tx(deutsch);
    const std::string schluessel = Woerterbuchschluessel(deutsch);
    u.fest = schluessel.empty();
    const int nr = u.fest ? -1 : woerterbuch.SchluesselSuchen(schluessel);
    u.nr = nr < 0 ? std::string::npos : static_cast<std::size_t>(nr);
    u.zeile = nr < 0 ? std::string() : woerterbuch.Zeilen[u.nr];
    return u.text;
}

// A message pattern of the reader, translated when a message needs it (Uebersetze).
class Tr {
public:
    explicit Tr(const char* deutsch) : deutsch_(deutsch) {}
    const std::string& operator()() const { return Uebersetze(deutsch_); }
    bool empty() const { return *deutsch_ == '\0'; }

private:
    const char* deutsch_;
};

// The number an item list holds.
unsigned long Nummer(const TWord& w) { return w.get(); }

// Which numbers of a table an accepted line has filled (room for the largest table).
using Gelesen = std::bitset<MaxAusnahmetage + 1>;

// A reference of a line to an entry of another table: the group of a switching operation, the
// switching operation of a day program, the day program of a weekday or of an exception day. Its
// checks, in this order, each with its message: the field must be a whole number within von..bis
// (and not 0 unless 0 stands for no reference), not negative and not above the table's count, and
// the entry it names must have a name. The messages are in the user's language.
struct Verweisart {
    long long von, bis;
    bool nullErlaubt;
    Tr keineZahl;  // filled with the number of the line's entry and the text given
    Tr zuGross;    // ... the number of the line's entry
    Tr ohneNamen;  // ... the number of the line's entry and the reference
};

// The rejected lines of a text: the line number and the reader's message.
using Ablehnungen = std::vector<std::pair<int, std::string>>;

// The entries that the reader puts behind the new counts: as the clear routine leaves them.
struct Leereintraege {
    TKanal kanal;
    TGruppe gruppe;
    TSchaltvorgang schaltvorgang;
    TTagesprogramm tagesprogramm;
    TAusnahmetag ausnahmetag;
};

// What the reader keeps from one read to the next, so that a read allocates no record of its own:
// the working record it fills (the caller's record takes it over only when the read succeeds), a
// record as the clear routine leaves it (to copy from), and the file's bytes. Nothing else stays
// from one read to the next: a read frees what it takes (a fuzzing run takes more taken than freed
// for a leak and looks for it).
struct Lesestand {
    TKonfiguration arbeit;
    TKonfiguration leer;
    std::string inhalt;
    Lesestand() {
        std::memset(&leer, 0, sizeof leer);
        KonfigurationLeeren(leer, true);
    }
};

Lesestand& Stand() {
    thread_local const std::unique_ptr<Lesestand> stand = std::make_unique<Lesestand>();
    return *stand;
}

class CsvLeser {
public:
    // Reads the text into k, a record as the clear routine leaves it. The messages go to the log;
    // with probe, the rejected lines go there instead and nothing is logged.
    CsvLeser(const std::string& inhalt, TKonfiguration& k, Ablehnungen* probe = nullptr)
        : inhalt_(inhalt), k_(k), probe_(probe), utf8_(AlsUtf8Lesen(inhalt)),
          pos_(platform::ByteOrderMarkLength(inhalt)) {
        // Room for the fields of the lines the writer writes, taken once for the whole read.
        for (std::vector<std::string>* v : {&zeile_.felder, &zeile_.werte, &einordnung_.felder}) v->reserve(12);
    }

    void Lesen();
    // The lines rejected with a message: the one count of the closing line, the window and the result.
    int Abgelehnt() const { return abgelehnt_; }
    // Whether the text is read as UTF-8 (AlsUtf8Lesen).
    bool Utf8() const { return utf8_; }
    // The names stored cut (longer than their field, or cut by a NUL byte).
    int Gekuerzt() const { return gekuerzt_; }
    // The entries given more than once, each replaced by its later line.
    int Mehrfach() const { return mehrfach_; }
    // The items given more than once in their entry (a channel in a group, a group in a switching
    // operation, a switching operation in a day program), each kept as the file gives it.
    int MehrfachePositionen() const { return mehrfachePositionen_; }
    // The weekdays (1..7) that no accepted line set in a week table that sets some: the writer writes
    // every weekday.
    std::vector<int> FehlendeWochentage() const;
    // What the file lacks of what the writer always writes: the sections that never came (in the
    // writer's order), and the line end of the last line when the file stops inside a line.
    std::vector<std::string> FehlendeTeile() const;
    // Drops the groups, switching operations, day programs and exception days below their counts that
    // no line filled (gaps in the numbering, numbers whose lines were rejected), moves the later ones
    // up and lowers the references to them; the places behind the new counts become as in leer.
    void LueckenSchliessen(const Leereintraege& leer);

private:
    // The group, switching-operation and day-program sections: an entry line (first field the
    // entry's number, second its name), then the entry's item lines (first field empty). One loop
    // reads them all (Eintraege); what differs is a record of this kind.
    template <typename Eintrag>
    struct Eintragsabschnitt {
        const char* name;  // the section line
        // The section's own checks of an entry line with a valid number, filling neu. False rejects
        // the line: their own message is followed by ungueltigeNr.
        bool (CsvLeser::*lesen)(long long nr, const CsvZeile& z, Eintrag& neu);
        // An item line of the entry nr; false when it is rejected.
        bool (CsvLeser::*position)(std::size_t nr, const CsvZeile& z);
        // Whether an entry read so far refers to the entry nr.
        bool (CsvLeser::*verwendet)(std::size_t nr) const;
        // The numbers an accepted line has filled.
        Gelesen CsvLeser::*gelesen;
        // Whether ungueltigeNr follows the message of an entry line rejected for taking the name of an
        // entry in use, or for values beyond its columns.
        bool nrFolgt;
        // The columns of an entry line and of an item line (the empty first field included).
        std::size_t spalten, positionsspalten;
        // The messages, in the user's language. An entry line whose number is none, and each item
        // line behind a rejected entry line (the line).
        Tr ungueltigeNr;
        // An item beyond the capacity of the entry's list (the entry, the capacity): the import fails.
        Tr voll;
        // The warning for an entry without items (the entry, its name) before the next entry or
        // section line, given only where warnen says so (nullptr: always); and the one when the file
        // ends behind it (empty: none).
        Tr ohnePositionen;
        bool (*warnen)(const Eintrag&);
        Tr ohnePositionenAmEnde;
    };

    // The next line that a section reads (see the definition); false at the end of the text.
    bool Naechste(CsvZeile& z);
    // The message of a line of data in another shape.
    std::string AndereFormMeldung(const CsvZeile& z, Formart form) const;
    // A line of data in a UTF-8 file as Windows-1252 text (its fields too); false, with its message,
    // when it cannot be.
    bool AusUtf8Lesen(CsvZeile& z);
    // Rejects the line before its fields are read, with the message; true.
    bool Vorab(CsvZeile& z, const std::string& meldung);
    // The line as the messages show it: in a UTF-8 file, its Windows-1252 text.
    std::string Zeigbar(const std::string& text) const { return utf8_ ? platform::Utf8ToWindows1252(text) : text; }
    // A line with values beyond the section's spalten columns: rejected with its message (true).
    bool Ueberzaehlig(const CsvZeile& z, std::size_t spalten, const char* abschnitt, long long nr);
    // A rejected line: logged with its number and counted once, however many messages it gets.
    void Melden(std::string text);
    // A warning, the pattern filled with the values: logged with the line number only; a probe
    // neither logs nor fills it.
    template <typename... Werte>
    void Warnen(const std::string& muster, const Werte&... werte);
    // An entry given again: its later line replaces it, with a warning; counted (Mehrfach).
    // An item that the entry nr holds already (in the list of its count, an item's number by
    // schluessel): kept, with the warning (the entry's number, the item's); counted
    // (MehrfachePositionen).
    template <typename T, std::size_t N, typename Schluessel>
    void Doppelt(const T (&liste)[N], const TWord& anzahl, Schluessel schluessel, unsigned long position,
                 const Tr& warnung, std::size_t nr);
    void Ersetzt(const char* abschnitt, long long nr);
    // Sets a name from its field as the record can hold it: up to a NUL byte, cut to the capacity. A
    // name stored cut gets a warning that names the entry and what is stored.
    template <std::size_t N>
    void NameSetzen(TKurzText<N>& name, const std::string& feld, const char* abschnitt, long long nr);
    // A repeated line that would take the name of an entry which a line read before refers to: the
    // written file would lose that reference (an entry without a name counts as not there).
    void OhneNamenVerwendet(const char* abschnitt, long long nr, const CsvZeile& z);
    // The reference in feld of the line of the entry nr (text: what the first message shows); none
    // when a check rejects the line, with its message.
    template <typename Tabelle>
    std::optional<uint16_t> Verweis(const Tabelle& tabelle, const Verweisart& art, const std::string& feld,
                                    std::size_t nr, const std::string& text);
    // Appends wert to the item list of the entry nr; beyond the list's capacity the import fails
    // with the message voll.
    template <typename T, std::size_t N, typename W>
    void Anhaengen(T (&liste)[N], TWord& anzahl, const W& wert, const Tr& voll, std::size_t nr);

    // Whether an entry read so far refers to the entry with this number.
    bool KanalVerwendet(std::size_t nr) const;
    bool GruppeVerwendet(std::size_t nr) const { return InListen(k_.Schaltvorgaenge, &TSchaltvorgang::Gruppen, nr); }
    bool SchaltvorgangVerwendet(std::size_t nr) const {
        return InListen(k_.Tagesprogramme, &TTagesprogramm::Schaltvorgaenge, nr);
    }
    bool TagesprogrammVerwendet(std::size_t nr) const;

    void Kanaele();
    template <typename Eintrag, std::size_t N>
    void Eintraege(TTabelle<Eintrag, N>& tabelle, const Eintragsabschnitt<Eintrag>& abschnitt);
    // An entry line: the number of the entry it filled, 0 when it was rejected.
    template <typename Eintrag, std::size_t N>
    std::size_t Eintragszeile(TTabelle<Eintrag, N>& tabelle, const Eintragsabschnitt<Eintrag>& abschnitt,
                              const CsvZeile& z);
    void Wochenprogramme();
    void Ausnahmetage();
    // A date of an exception day's line nr, with the message ungueltig (nr, the field) when it is none;
    // a year of two digits that would give a year before 2000 is refused as well. False rejects the line.
    bool Datum(const std::string& feld, double& wert, long long nr, const Tr& ungueltig);

    bool GruppeLesen(long long nr, const CsvZeile& z, TGruppe& g);
    bool GruppeneintragLesen(std::size_t gruppe, const CsvZeile& z);
    bool SchaltvorgangLesen(long long nr, const CsvZeile& z, TSchaltvorgang& sv);
    bool GruppeDesSchaltvorgangs(std::size_t nr, const CsvZeile& z);
    bool TagesprogrammLesen(long long nr, const CsvZeile& z, TTagesprogramm& tp);
    bool SchaltvorgangDesTagesprogramms(std::size_t nr, const CsvZeile& z);

    const std::string& inhalt_;
    TKonfiguration& k_;
    Ablehnungen* probe_;
    const bool utf8_;
    int gekuerzt_ = 0;
    int mehrfach_ = 0;
    int mehrfachePositionen_ = 0;
    std::size_t pos_ = 0;
    int zeilenNr_ = 0;
    int abgelehnt_ = 0;
    int letzteAbgelehnte_ = 0;
    // A section line has come: from there on every line holds data of its section or is rejected.
    bool abschnittBegonnen_ = false;
    // The line read last, which every section reads in turn; zurueck_: a section ended at it (a
    // section line), so that the next section begins with it.
    CsvZeile zeile_;
    bool zurueck_ = false;
    // The last line sorted (kept for the room of its fields).
    Einordnung einordnung_;
    // A section line's first field in capitals (kept for its room).
    std::string gross_;
    // Which numbers of each table an accepted line has filled, to notice repeated numbers.
    Gelesen kanalGelesen_, gruppeGelesen_, schaltvorgangGelesen_, tagesprogrammGelesen_, ausnahmetagGelesen_;
    // The weekdays of the week program an accepted line has set (1..7).
    std::bitset<8> wochentagGelesen_;
    // The sections the dispatch has begun, in the writer's order (kAbschnitte).
    std::bitset<std::size(kAbschnitte)> abschnittGelesen_;

    // The sections of entries and the references, their messages translated when first needed.
    const Eintragsabschnitt<TGruppe> gruppen_{
        .name = "[GRUPPENPARAMETER]",
        .lesen = &CsvLeser::GruppeLesen,
        .position = &CsvLeser::GruppeneintragLesen,
        .verwendet = &CsvLeser::GruppeVerwendet,
        .gelesen = &CsvLeser::gruppeGelesen_,
        .nrFolgt = false,
        .spalten = 2,
        .positionsspalten = 4,
        .ungueltigeNr = Tr("Fehler im Abschnitt [GRUPPENPARAMETER] :\n\"%s\" Ung\xFC"
                           "ltige Gruppen-Nr.!\nZeile wird ignoriert!"),
        .voll = Tr("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\nEine Gruppe kann h\xF6"
                   "chstens %d Kan\xE4le enthalten!\nDer CSV-Import wird abgebrochen!"),
        .ohnePositionen = Tr("Warnung! Der Gruppen Nr. %d \"%s\" sind keine Kan\xE4le zugeordnet!"),
        .warnen = nullptr,
        .ohnePositionenAmEnde = Tr(""),
    };
    const Eintragsabschnitt<TSchaltvorgang> schaltvorgaenge_{
        .name = "[SCHALTVORGANGSPARAMETER]",
        .lesen = &CsvLeser::SchaltvorgangLesen,
        .position = &CsvLeser::GruppeDesSchaltvorgangs,
        .verwendet = &CsvLeser::SchaltvorgangVerwendet,
        .gelesen = &CsvLeser::schaltvorgangGelesen_,
        .nrFolgt = true,
        .spalten = 4,
        .positionsspalten = 2,
        .ungueltigeNr = Tr("Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\"%s\" Ung\xFC"
                           "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!"),
        .voll = Tr("Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. %d:\nEin Schaltvorgang kann h\xF6"
                   "chstens %d Gruppen enthalten!\nDer CSV-Import wird abgebrochen!"),
        .ohnePositionen = Tr("Warnung! Dem Schaltvorgang Nr. %d \"%s\" sind keine Gruppen zugeordnet!"),
        .warnen = [](const TSchaltvorgang& sv) { return sv.Profil == ProfilGruppenSchalten; },
        .ohnePositionenAmEnde = Tr("Warnung! Schaltvorgang Nr. %d \"%s\" enth\xE4lt keine Gruppen!"),
    };
    const Eintragsabschnitt<TTagesprogramm> tagesprogramme_{
        .name = "[TAGESPROGRAMME]",
        .lesen = &CsvLeser::TagesprogrammLesen,
        .position = &CsvLeser::SchaltvorgangDesTagesprogramms,
        .verwendet = &CsvLeser::TagesprogrammVerwendet,
        .gelesen = &CsvLeser::tagesprogrammGelesen_,
        .nrFolgt = false,
        .spalten = 2,
        .positionsspalten = 2,
        .ungueltigeNr = Tr("Fehler im Abschnitt [TAGESPROGRAMME] :\n\"%s\" Ung\xFC"
                           "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!"),
        .voll = Tr("Fehler im Abschnitt [TAGESPROGRAMME] Nr. %d:\nEin Tagesprogramm kann h\xF6"
                   "chstens %d Schaltvorg\xE4nge enthalten!\nDer CSV-Import wird abgebrochen!"),
        .ohnePositionen = Tr("Warnung! Dem Tagesprogramm Nr. %d \"%s\" sind keine Schaltvorg\xE4nge zugeordnet!"),
        .warnen = nullptr,
        .ohnePositionenAmEnde = Tr("Warnung! Tageprogramm Nr. %d \"%s\" enth\xE4lt keine Gruppen!"),
    };
    const Verweisart gruppeDesSchaltvorgangs_{
        .von = INT32_MIN,
        .bis = INT32_MAX,
        .nullErlaubt = false,
        .keineZahl = Tr("Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. %d:\n\"%s\"\nZeile wird ignoriert!"),
        .zuGross = Tr("Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. %d:\nGruppen-Nr. ist gr\xF6\xDF"
                      "er als Anzahl definierter Gruppen!\nZeile wird ignoriert!"),
        .ohneNamen = Tr("Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. %d:\nEs existiert keine Gruppe mit der "
                        "Nr. %d!\nZeile wird ignoriert!"),
    };
    const Verweisart schaltvorgangDesTagesprogramms_{
        .von = INT32_MIN,
        .bis = INT32_MAX,
        .nullErlaubt = false,
        .keineZahl = Tr("Fehler im Abschnitt [TAGESPROGRAMME] Nr. %d:\n\"%s\" Ung\xFC"
                        "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!"),
        .zuGross = Tr("Fehler im Abschnitt [TAGESPROGRAMME] Nr. %d:\n\"Schaltvorgangs-Nr. gr\xF6\xDF"
                      "er als Anzahl definierter Schaltvorg\xE4nge!\"\nZeile wird ignoriert!"),
        .ohneNamen = Tr("Fehler im Abschnitt [TAGESPROGRAMME] Nr. %d:\nEs existiert kein Schaltvorgang mit der "
                        "Nr. %d!\nZeile wird ignoriert!"),
    };
    const Verweisart tagesprogrammDesWochentags_{
        .von = INT32_MIN,
        .bis = INT32_MAX,
        .nullErlaubt = true,
        .keineZahl = Tr("Fehler im Abschnitt [WOCHENPROGRAMME] Nr. %d:\n\"%s\" Ung\xFC"
                        "ltige TagesprogrammNr.!\nZeile wird ignoriert!"),
        .zuGross = Tr("Fehler im Abschnitt [WOCHENPROGRAMME] Nr. %d:\n\"Tagesprogramm-Nr. gr\xF6\xDF"
                      "er als Anzahl definierter Tagesprogramme!\"\nZeile wird ignoriert!"),
        .ohneNamen = Tr("Fehler im Abschnitt [WOCHENPROGRAMME] Nr. %d:\nEs existiert kein Tagesprogramm mit der "
                        "Nr. %d!\nZeile wird ignoriert!"),
    };
    // The warnings of an item given twice in its entry.
    const Tr kanalDoppelt_ = Tr("Warnung! Abschnitt [GRUPPENPARAMETER] Nr. %d: Der Kanal Nr. %d steht mehrfach in der "
                                "Gruppe!");
    const Tr gruppeDoppelt_ = Tr("Warnung! Abschnitt [SCHALTVORGANGSPARAMETER] Nr. %d: Die Gruppe Nr. %d steht "
                                 "mehrfach im Schaltvorgang!");
    const Tr schaltvorgangDoppelt_ = Tr("Warnung! Abschnitt [TAGESPROGRAMME] Nr. %d: Der Schaltvorgang Nr. %d steht "
                                        "mehrfach im Tagesprogramm!");
    // The messages of an exception day's dates.
    const Tr datumVon_ = Tr("Fehler im Abschnitt [AUSNAMETAGE] Nr. %d:\n\"%s\" ist kein g\xFC"
                            "ltiges Datum (Von)!\nZeile wird ignoriert!");
    const Tr datumBis_ = Tr("Fehler im Abschnitt [AUSNAMETAGE] Nr. %d:\n\"%s\" ist kein g\xFC"
                            "ltiges Datum (Bis)!\nZeile wird ignoriert!");
    const Verweisart tagesprogrammDesAusnahmetags_{
        .von = 0,
        .bis = 65535,
        .nullErlaubt = true,
        .keineZahl = Tr("Fehler im Abschnitt [AUSNAMETAGE] Nr. %d:\n\"%s\" Ung\xFC"
                        "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!"),
        .zuGross = Tr("Fehler im Abschnitt [AUSNAMETAGE] Nr. %d:\nTagesprogramm-Nr. ist gr\xF6\xDF"
                      "er als die Anzahl definierter Tagesprogramme!\nZeile wird ignoriert!"),
        .ohneNamen = Tr("Fehler im Abschnitt [AUSNAMETAGE] Nr. %d:\nEs existiert kein Tagesprogramm mit der Nr. "
                        "%d!\nZeile wird ignoriert!"),
    };
};

// The message with the line number in front: four digits at least, as "%.4d: " writes it.
std::string MitZeilennummer(int nr, std::string text) {
    char ziffern[16];
    const std::size_t n = static_cast<std::size_t>(std::to_chars(ziffern, ziffern + sizeof ziffern, nr).ptr - ziffern);
    text.insert(0, std::max<std::size_t>(n, 4) + 2, '0');
    std::memcpy(text.data() + std::max<std::size_t>(n, 4) - n, ziffern, n);
    text[std::max<std::size_t>(n, 4)] = ':';
    text[std::max<std::size_t>(n, 4) + 1] = ' ';
    return text;
}

void CsvLeser::Melden(std::string text) {
    if (probe_ != nullptr)
        probe_->emplace_back(zeilenNr_, std::move(text));
    else
        AddLogLine(MitZeilennummer(zeilenNr_, std::move(text)));
    if (zeilenNr_ != letzteAbgelehnte_) {
        letzteAbgelehnte_ = zeilenNr_;
        ++abgelehnt_;
    }
}

template <typename... Werte>
void CsvLeser::Warnen(const std::string& muster, const Werte&... werte) {
    if (probe_ == nullptr) AddLogLine(MitZeilennummer(zeilenNr_, Format(muster, werte...)));
}

template <std::size_t N>
void CsvLeser::NameSetzen(TKurzText<N>& name, const std::string& feld, const char* abschnitt, long long nr) {
    const std::size_t nul = feld.find('\0');
    const bool ganz = name.set(std::string_view(feld).substr(0, nul));
    if (nul != std::string::npos) {
        Warnen(Uebersetze("Warnung! Abschnitt %s Nr. %d: Der Name enth\xE4lt ein Nullzeichen, gespeichert wird nur "
                          "der Text davor: \"%s\"!"),
               abschnitt, nr, name.str());
    } else if (!ganz) {
        Warnen(Uebersetze("Warnung! Abschnitt %s Nr. %d: Der Name \"%s\" ist l\xE4nger als %d Zeichen und wird "
                          "gek\xFCrzt gespeichert: \"%s\"!"),
               abschnitt, nr, feld, static_cast<int>(N), name.str());
    }
    if (!ganz || nul != std::string::npos) ++gekuerzt_;
}

bool CsvLeser::Ueberzaehlig(const CsvZeile& z, std::size_t spalten, const char* abschnitt, long long nr) {
    for (std::size_t i = spalten; i < z.werte.size(); ++i) {
        if (z.werte[i].empty()) continue;
        Melden(Format(Uebersetze("Fehler im Abschnitt %s Nr. %d:\n\"%s\"\nDie Zeile hat Werte hinter der %d. Spalte!\n"
                                 "Zeile wird ignoriert!"),
                      abschnitt, nr, z.text, static_cast<int>(spalten)));
        return true;
    }
    return false;
}

void CsvLeser::Ersetzt(const char* abschnitt, long long nr) {
    ++mehrfach_;
    Warnen(Uebersetze("Warnung! Abschnitt %s Nr. %d steht mehrfach in der Datei, der fr\xFC"
                      "here Eintrag wird "
                      "ersetzt!"),
           abschnitt, nr);
}

void CsvLeser::OhneNamenVerwendet(const char* abschnitt, long long nr, const CsvZeile& z) {
    Melden(Format(
        Uebersetze("Fehler im Abschnitt %s Nr. %d:\n\"%s\"\nDer Eintrag wird bereits verwendet und braucht einen "
                   "Namen!\nZeile wird ignoriert!"),
        abschnitt, nr, z.text));
}

template <typename Tabelle>
std::optional<uint16_t> CsvLeser::Verweis(const Tabelle& tabelle, const Verweisart& art, const std::string& feld,
                                          std::size_t nr, const std::string& text) {
    long long verweis;
    if (!ZahlImBereich(feld, art.von, art.bis, verweis) || (verweis == 0 && !art.nullErlaubt))
        Melden(Format(art.keineZahl(), nr, text));
    else if (verweis < 0 || static_cast<std::size_t>(verweis) > tabelle.anzahl())
        Melden(Format(art.zuGross(), nr));
    else if (verweis > 0 && tabelle.nr(verweis).Name.empty())
        Melden(Format(art.ohneNamen(), nr, verweis));
    else
        return static_cast<uint16_t>(verweis);
    return std::nullopt;
}

template <typename T, std::size_t N, typename Schluessel>
void CsvLeser::Doppelt(const T (&liste)[N], const TWord& anzahl, Schluessel schluessel, unsigned long position,
                       const Tr& warnung, std::size_t nr) {
    const std::size_t n = std::min<std::size_t>(anzahl.get(), N);
    if (std::none_of(liste, liste + n, [&](const T& e) { return schluessel(e) == position; })) return;
    ++mehrfachePositionen_;
    Warnen(warnung(), nr, position);
}

template <typename T, std::size_t N, typename W>
void CsvLeser::Anhaengen(T (&liste)[N], TWord& anzahl, const W& wert, const Tr& voll, std::size_t nr) {
    if (anzahl.get() >= N) {
        Melden(Format(voll(), nr, static_cast<int>(N)));
        throw ImportAbbruch{};
    }
    liste[anzahl.get()] = wert;
    anzahl = static_cast<uint16_t>(anzahl.get() + 1);
}

bool CsvLeser::KanalVerwendet(std::size_t nr) const {
    for (std::size_t g = 1; g <= begrenzteAnzahl(k_.Gruppen); ++g) {
        const TGruppe& gruppe = k_.Gruppen.nr(g);
        for (std::size_t e = 1; e <= begrenzteAnzahl(gruppe.Anzahl, gruppe.Eintraege); ++e)
            if (gruppe.nr(e).Kanal == nr) return true;
    }
    return false;
}

// The exception days need no look: their section runs to the end of the file.
bool CsvLeser::TagesprogrammVerwendet(std::size_t nr) const {
    for (const TWord& tp : k_.Wochenprogramme.nr(1).Tagesprogramme)
        if (tp.get() == nr) return true;
    return false;
}

// The next line that a section reads: a section line, or a line of data (Einordnen). Blank lines
// (empty fields only, as a spreadsheet writes an empty row), the column header lines the writer
// writes and the format line are passed over, and so are comments, each with a log line. A line of
// data that cannot be read at all (a line of version-control conflict markers, data in another
// shape, too long, a quote that does not close, in a UTF-8 file no UTF-8 or characters the
// configuration cannot hold) comes back rejected already. A line of several values whose first is no
// number goes to its section, which rejects it with its message.
bool CsvLeser::Naechste(CsvZeile& z) {
    while (pos_ < inhalt_.size()) {
        std::size_t ende = inhalt_.find('\n', pos_);
        if (ende == std::string::npos) ende = inhalt_.size();
        std::size_t laenge = ende - pos_;
        if (laenge > 0 && inhalt_[pos_ + laenge - 1] == '\r') --laenge;
        z.text.assign(inhalt_, pos_, laenge);
        pos_ = ende + 1;
        ++zeilenNr_;
        z.abgelehnt = false;
        z.abschnitt = false;

        // ";", "," and the double quote are the same byte in either encoding: the line as it stands
        // tells what kind of line it is.
        Einordnen(z.text, utf8_, abschnittBegonnen_, einordnung_);
        // The lines passed over need no fields; a probe needs no note of a comment.
        switch (einordnung_.art) {
            case Zeilenart::Leer:
            case Zeilenart::Kopfzeile: continue;
            case Zeilenart::Kommentar:
                if (probe_ == nullptr)
                    Warnen(Uebersetze("Hinweis: Die Zeile \"%s\" wird als Kommentar \xFC"
                                      "bergangen."),
                           Zeigbar(z.text));
                continue;
            default: break;
        }
        // The values are views into the fields' strings, which the swap of the lists leaves in place.
        z.felder.swap(einordnung_.felder);
        z.WerteSetzen(einordnung_.werte);
        switch (einordnung_.art) {
            case Zeilenart::Leer:
            case Zeilenart::Kopfzeile:
            case Zeilenart::Kommentar: break;
            case Zeilenart::Abschnitt:
                if (utf8_) z.text = platform::Utf8ToWindows1252(z.text);
                z.abschnitt = true;
                abschnittBegonnen_ = true;
                return true;
            // The markers a version-control tool leaves in a file it could not merge: the lines around
            // them hold both versions. The marker belongs to no entry, so the entry above keeps its items.
            case Zeilenart::Konfliktmarke:
                AufAnzahl(z.felder, 0, &einordnung_.vorrat);
                z.werte.clear();
                return Vorab(
                    z, Format(Uebersetze("Fehler: Die Zeile \"%s\" ist eine Konfliktmarke der Versionsverwaltung: Die "
                                         "Datei enth\xE4lt einen nicht aufgel\xF6sten Merge-Konflikt mit beiden "
                                         "Fassungen!\nZeile wird ignoriert!"),
                              Zeigbar(z.text)));
            case Zeilenart::AndereForm: return Vorab(z, AndereFormMeldung(z, einordnung_.form));
            case Zeilenart::Daten:
            case Zeilenart::KeineDaten: break;
        }

        if (z.text.size() > MaxZeilenlaenge)
            return Vorab(z, Format(Uebersetze("Fehler: Die Zeile ist l\xE4"
                                              "nger als %d Zeichen!\nZeile wird ignoriert!"),
                                   static_cast<int>(MaxZeilenlaenge)));
        if (!einordnung_.geschlossen)
            return Vorab(z, Format(Uebersetze("Fehler: In der Zeile \"%s\" schlie\xDF"
                                              "t ein Anf\xFChrungszeichen nicht!\n"
                                              "Zeile wird ignoriert!"),
                                   Zeigbar(z.text)));
        if (utf8_) AusUtf8Lesen(z);
        return true;
    }
    return false;
}

bool CsvLeser::AusUtf8Lesen(CsvZeile& z) {
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (std::all_of(z.text.begin(), z.text.end(), ascii)) return true;
    bool mehrbyte = false;
    // A line pasted from a Windows-1252 file: its bytes are shown as they stand.
    if (!GueltigesUtf8(z.text, mehrbyte)) {
        Vorab(z, Format(Uebersetze("Fehler: Die Zeile \"%s\" ist kein UTF-8-Text wie der Rest der Datei!\n"
                                   "Zeile wird ignoriert!"),
                        z.text));
        return false;
    }
    if (std::optional<std::string> text = AusUtf8(z.text)) {
        z.text = std::move(*text);
        FelderZerlegen(z.text, z.felder);
    } else {
        // Blanks that Windows-1252 cannot hold (a thin space, an ideographic space) around a value
        // are no part of it; any other such character rejects the line.
        for (std::string& feld : z.felder) {
            std::optional<std::string> text = AusUtf8(std::string(OhneBlanks(feld, true, true)));
            if (!text) {
                Vorab(z,
                      Format(Uebersetze("Fehler: Die Zeile \"%s\" enth\xE4lt Zeichen, die im Zeichensatz der "
                                        "Konfiguration (Windows-1252) nicht stehen k\xF6nnen!\nZeile wird ignoriert!"),
                             platform::Utf8ToWindows1252(z.text)));
                return false;
            }
            feld = std::move(*text);
        }
        z.text = platform::Utf8ToWindows1252(z.text);
    }
    z.WerteSetzen(false);
    return true;
}

std::string CsvLeser::AndereFormMeldung(const CsvZeile& z, Formart form) const {
    switch (form) {
        case Formart::GanzZitiert:
            return Format(Uebersetze("Fehler: Die Zeile \"%s\" steht ganz in Anf\xFChrungszeichen: Ihre Werte sind ein "
                                     "einziges Feld statt durch \";\" getrennt!\nZeile wird ignoriert!"),
                          Zeigbar(z.text));
        case Formart::FeldZitiert:
            return Format(
                Uebersetze("Fehler: Die Zeile \"%s\" hat ein Feld in Anf\xFChrungszeichen, dessen Werte ein einziges "
                           "Feld statt durch \";\" getrennt sind!\nZeile wird ignoriert!"),
                Zeigbar(z.text));
        case Formart::Spalte:
            return Format(
                Uebersetze("Fehler: Die Zeile \"%s\" hat ihren einzigen Wert nicht in der ersten oder zweiten "
                           "Spalte!\nZeile wird ignoriert!"),
                Zeigbar(z.text));
        case Formart::Getrennt: break;
    }
    return Format(
        Uebersetze("Fehler: Die Zeile \"%s\" enth\xE4lt Werte, die nicht durch \";\" getrennt sind!\nZeile wird "
                   "ignoriert!"),
        Zeigbar(z.text));
}

bool CsvLeser::Vorab(CsvZeile& z, const std::string& meldung) {
    Melden(meldung);
    z.abgelehnt = true;
    return true;
}

void CsvLeser::Lesen() {
    CsvZeile& z = zeile_;
    for (;;) {
        if (zurueck_) {
            zurueck_ = false;
        } else if (!Naechste(z)) {
            return;
        }
        if (z.abgelehnt) continue;
        if (!z.abschnitt) {
            Melden(Format(
                Uebersetze("Fehler: Die Zeile \"%s\" steht in keinem bekannten Abschnitt!\nZeile wird ignoriert!"),
                z.text));
            continue;
        }
        std::string& gross = gross_;
        gross.assign(z.feld(0));
        GrossbuchstabenSetzen(gross);
        std::size_t abschnitt = 0;
        while (abschnitt < std::size(kAbschnitte) && gross.find(kAbschnitte[abschnitt]) == std::string::npos)
            ++abschnitt;
        if (abschnitt < std::size(kAbschnitte)) abschnittGelesen_[abschnitt] = true;
        switch (abschnitt) {
            case 0: Kanaele(); break;
            case 1: Eintraege(k_.Gruppen, gruppen_); break;
            case 2: Eintraege(k_.Schaltvorgaenge, schaltvorgaenge_); break;
            case 3: Eintraege(k_.Tagesprogramme, tagesprogramme_); break;
            case 4: Wochenprogramme(); break;
            case 5: Ausnahmetage(); break;
            default: break;  // another section: its lines are passed over
        }
    }
}

std::vector<int> CsvLeser::FehlendeWochentage() const {
    std::vector<int> tage;
    if (wochentagGelesen_.none()) return tage;
    for (int tag = 1; tag <= 7; ++tag)
        if (!wochentagGelesen_[static_cast<std::size_t>(tag)]) tage.push_back(tag);
    return tage;
}

std::vector<std::string> CsvLeser::FehlendeTeile() const {
    std::vector<std::string> teile;
    for (std::size_t i = 0; i < std::size(kAbschnitte); ++i)
        if (!abschnittGelesen_[i]) teile.emplace_back(kAbschnitte[i]);
    if (!inhalt_.empty() && inhalt_.back() != '\n') teile.push_back(Uebersetze("das Zeilenende der letzten Zeile"));
    return teile;
}

namespace {

// Moves the entries 1..count that a line filled to the front, in their order; the places behind them
// take the entry leer. The count becomes the number of filled entries. Returns the new number of
// each old number (0: the entry went).
template <typename Tabelle, typename Eintrag>
std::vector<uint16_t> Zusammenschieben(Tabelle& tabelle, const Eintrag& leer, const Gelesen& gelesen) {
    const std::size_t alt = begrenzteAnzahl(tabelle);
    std::vector<uint16_t> neu(alt + 1, 0);
    std::size_t n = 0;
    for (std::size_t i = 1; i <= alt; ++i) {
        if (!gelesen[i]) continue;
        neu[i] = static_cast<uint16_t>(++n);
        if (n != i) std::memcpy(&tabelle.nr(n), &tabelle.nr(i), sizeof tabelle.nr(n));
    }
    for (std::size_t i = n + 1; i <= alt; ++i) std::memcpy(&tabelle.nr(i), &leer, sizeof tabelle.nr(i));
    tabelle.Anzahl = static_cast<uint16_t>(n);
    return neu;
}

// A reference after Zusammenschieben: the entry's new number. 0 (no reference) stays 0.
void Umnummern(TWord& verweis, const std::vector<uint16_t>& neu) {
    if (verweis.get() >= 1 && verweis.get() < neu.size()) verweis = neu[verweis.get()];
}

}  // namespace

// The reader accepts a reference only to an entry that a line filled (one with a name), so no
// reference points to an entry that goes.
void CsvLeser::LueckenSchliessen(const Leereintraege& leer) {
    const auto gruppen = Zusammenschieben(k_.Gruppen, leer.gruppe, gruppeGelesen_);
    for (std::size_t i = 1; i <= begrenzteAnzahl(k_.Schaltvorgaenge); ++i) {
        TSchaltvorgang& sv = k_.Schaltvorgaenge.nr(i);
        for (std::size_t g = 0; g < begrenzteAnzahl(sv.Anzahl, sv.Gruppen); ++g) Umnummern(sv.Gruppen[g], gruppen);
    }
    const auto schaltvorgaenge = Zusammenschieben(k_.Schaltvorgaenge, leer.schaltvorgang, schaltvorgangGelesen_);
    for (std::size_t i = 1; i <= begrenzteAnzahl(k_.Tagesprogramme); ++i) {
        TTagesprogramm& tp = k_.Tagesprogramme.nr(i);
        for (std::size_t s = 0; s < begrenzteAnzahl(tp.Anzahl, tp.Schaltvorgaenge); ++s)
            Umnummern(tp.Schaltvorgaenge[s], schaltvorgaenge);
    }
    const auto tagesprogramme = Zusammenschieben(k_.Tagesprogramme, leer.tagesprogramm, tagesprogrammGelesen_);
    for (TWord& tp : k_.Wochenprogramme.nr(1).Tagesprogramme) Umnummern(tp, tagesprogramme);
    for (std::size_t i = 1; i <= begrenzteAnzahl(k_.Ausnahmetage); ++i)
        Umnummern(k_.Ausnahmetage.nr(i).Tagesprogramm, tagesprogramme);
    Zusammenschieben(k_.Ausnahmetage, leer.ausnahmetag, ausnahmetagGelesen_);
}

void CsvLeser::Kanaele() {
    const auto fehler = [&](long long nr, const CsvZeile& z, const std::string& meldung) {
        Melden(Format(meldung, nr, z.text));
    };
    CsvZeile& z = zeile_;
    while (Naechste(z)) {
        if (z.abschnitt) {
            zurueck_ = true;
            return;
        }
        if (z.abgelehnt) continue;
        long long nr, bus, art, kanal, offs, csvId, id, version;
        if (!ZahlImBereich(z.feld(0), 1, MaxKanaele, nr)) {
            Melden(Format(Uebersetze("Fehler im Abschnitt [KANALDEFINITION] :\n\"%s\" Ung\xFC"
                                     "ltige Kanal-Nr.!\n"
                                     "Zeile wird ignoriert!"),
                          z.text));
            continue;
        }
        if (Ueberzaehlig(z, 9, "[KANALDEFINITION]", nr)) continue;
        if (!ZahlImBereich(z.feld(2), 1, 125, bus)) {
            Melden(Format(
                Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nBusadresse nicht im Bereich von "
                           "%d .. %d!\nZeile wird ignoriert!"),
                nr, z.text, 1, 125));
            continue;
        }
        if (!ZahlImBereich(z.feld(3), 0, 255, art) || (art > KanalartKRQLetzter && art < KanalartParameter253)) {
            fehler(nr, z,
                   Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nUng\xFC"
                              "ltige KRQ-Nr.!\nZeile wird ignoriert!"));
            continue;
        }
        const bool parameter = IstParameterkanal(static_cast<uint8_t>(art));
        if (!ZahlImBereich(z.feld(4), parameter ? 0 : 1, parameter ? 65535 : 8, kanal)) {
            fehler(nr, z,
                   Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nUng\xFC"
                              "ltige Kanal-Nr. in Spalte Adr/Kanal!\nZeile wird ignoriert!"));
            continue;
        }
        if (!ZahlImBereich(z.feld(5), 0, 65535, offs)) {
            fehler(nr, z,
                   Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nUng\xFC"
                              "ltiger Offset!\nZeile wird ignoriert!"));
            continue;
        }
        if (!ZahlImBereich(z.feld(6), 0, 65535, csvId)) {
            fehler(nr, z,
                   Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nUng\xFC"
                              "ltige CSV_ID!\nZeile wird ignoriert!"));
            continue;
        }
        if (!ZahlImBereich(z.feld(7), 0, 65535, id)) {
            fehler(nr, z,
                   Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nUng\xFC"
                              "ltige ID!\nZeile wird ignoriert!"));
            continue;
        }
        if (!ZahlImBereich(z.feld(8), 0, 65535, version)) {
            fehler(nr, z,
                   Uebersetze("Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nUng\xFC"
                              "ltige Version!\nZeile wird ignoriert!"));
            continue;
        }

        TKanal& eintrag = k_.Kanaele.nr(nr);
        // A channel that a group refers to keeps its kind and its parameter: the group's values are
        // written and read by them.
        if (kanalGelesen_[nr] &&
            (IstParameterkanal(eintrag.KRQNr) != parameter ||
             (parameter && (eintrag.CSV_ID != csvId || eintrag.ID != id || eintrag.Version != version))) &&
            KanalVerwendet(static_cast<std::size_t>(nr))) {
            fehler(nr, z,
                   Uebersetze(
                       "Fehler im Abschnitt [KANALDEFINITION] Nr. %d:\n\"%s\"\nDer Kanal ist bereits einer Gruppe "
                       "zugeordnet, seine Art und Parameterinformation k\xF6nnen nicht mehr ge\xE4ndert werden!\nZeile "
                       "wird ignoriert!"));
            continue;
        }
        if (kanalGelesen_[nr]) Ersetzt("[KANALDEFINITION]", nr);
        kanalGelesen_[nr] = true;
        std::memset(&eintrag, 0, sizeof eintrag);
        eintrag.BusAdr = static_cast<uint8_t>(bus);
        eintrag.KRQNr = static_cast<uint8_t>(art);
        NameSetzen(eintrag.Name, z.name(1), "[KANALDEFINITION]", nr);
        eintrag.Kanal = static_cast<uint16_t>(kanal);
        eintrag.Offs = static_cast<uint16_t>(offs);
        eintrag.CSV_ID = static_cast<uint16_t>(csvId);
        eintrag.ID = static_cast<uint16_t>(id);
        eintrag.Version = static_cast<uint16_t>(version);
        if (static_cast<std::size_t>(nr) > k_.Kanaele.anzahl()) k_.Kanaele.Anzahl = static_cast<uint16_t>(nr);
    }
}

template <typename Eintrag, std::size_t N>
void CsvLeser::Eintraege(TTabelle<Eintrag, N>& tabelle, const Eintragsabschnitt<Eintrag>& abschnitt) {
    std::size_t aktuell = 0;  // the entry of the item lines; 0 behind a rejected entry line
    const auto ohnePositionen = [&](const Tr& warnung, bool (*warnen)(const Eintrag&)) {
        if (aktuell == 0 || warnung.empty()) return;
        const Eintrag& e = tabelle.nr(aktuell);
        if (e.Anzahl.get() == 0 && (warnen == nullptr || warnen(e))) Warnen(warnung(), aktuell, e.Name.str());
    };
    CsvZeile& z = zeile_;
    while (Naechste(z)) {
        if (z.abschnitt) {
            ohnePositionen(abschnitt.ohnePositionen, abschnitt.warnen);
            zurueck_ = true;
            return;
        }
        if (z.abgelehnt) {
            // An entry line rejected before its fields were read takes its item lines with it.
            if (!z.feld(0).empty()) {
                ohnePositionen(abschnitt.ohnePositionen, abschnitt.warnen);
                aktuell = 0;
            }
            continue;
        }
        if (!z.feld(0).empty()) {
            ohnePositionen(abschnitt.ohnePositionen, abschnitt.warnen);
            aktuell = Eintragszeile(tabelle, abschnitt, z);
        } else if (aktuell == 0) {
            Melden(Format(abschnitt.ungueltigeNr(), z.text));
        } else if (!Ueberzaehlig(z, abschnitt.positionsspalten, abschnitt.name, static_cast<long long>(aktuell))) {
            (this->*abschnitt.position)(aktuell, z);
        }
    }
    ohnePositionen(abschnitt.ohnePositionenAmEnde, nullptr);
}

template <typename Eintrag, std::size_t N>
std::size_t CsvLeser::Eintragszeile(TTabelle<Eintrag, N>& tabelle, const Eintragsabschnitt<Eintrag>& abschnitt,
                                    const CsvZeile& z) {
    const auto abgelehnt = [&] {
        Melden(Format(abschnitt.ungueltigeNr(), z.text));
        return std::size_t{0};
    };
    long long nr;
    if (!ZahlImBereich(z.feld(0), 1, N, nr)) return abgelehnt();
    if (Ueberzaehlig(z, abschnitt.spalten, abschnitt.name, nr)) return abschnitt.nrFolgt ? abgelehnt() : 0;
    Eintrag neu = tabelle.nr(nr);
    if (!(this->*abschnitt.lesen)(nr, z, neu)) return abgelehnt();
    if (neu.Name.empty() && (this->*abschnitt.verwendet)(static_cast<std::size_t>(nr))) {
        OhneNamenVerwendet(abschnitt.name, nr, z);
        return abschnitt.nrFolgt ? abgelehnt() : 0;
    }
    Gelesen& gelesen = this->*abschnitt.gelesen;
    if (gelesen[nr]) Ersetzt(abschnitt.name, nr);
    gelesen[nr] = true;
    tabelle.nr(nr) = neu;
    if (static_cast<std::size_t>(nr) > tabelle.anzahl()) tabelle.Anzahl = static_cast<uint16_t>(nr);
    return static_cast<std::size_t>(nr);
}

bool CsvLeser::GruppeLesen(long long nr, const CsvZeile& z, TGruppe& g) {
    GruppeLeeren(g);
    NameSetzen(g.Name, z.name(1), "[GRUPPENPARAMETER]", nr);
    return true;
}

// Checks a group's item line and appends it to the group; false when the line is rejected.
bool CsvLeser::GruppeneintragLesen(std::size_t gruppe, const CsvZeile& z) {
    const auto fehler = [&](const std::string& meldung) {
        Melden(meldung);
        return false;
    };
    long long nr, laenge;
    if (!GanzeZahl(z.feld(1), nr))
        return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"%s\" Ung\xFC"
                                        "ltige Kanal-Nr.\nZeile wird ignoriert!"),
                             gruppe, z.text));
    if (nr < 1 || static_cast<std::size_t>(nr) > k_.Kanaele.anzahl())
        return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"Kanal-Nr. gr\xF6\xDF"
                                        "er als Anzahl definierter Kan\xE4"
                                        "le!\"\nZeile wird ignoriert!"),
                             gruppe));
    const TKanal& kanal = k_.Kanaele.nr(nr);
    if (kanal.BusAdr == 0)
        return fehler(
            Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"Verweis auf nicht vorhandene "
                              "Kanal-Nr. %d!\"\nZeile wird ignoriert!"),
                   gruppe, nr));
    const ParameterDescription* parameter = nullptr;
    if (IstParameterkanal(kanal.KRQNr)) {
        parameter = FindParameterDescription(kanal.CSV_ID, kanal.ID, kanal.Version);
        if (parameter == nullptr)
            return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"Keine "
                                            "Parameterinformation!\"\nZeile wird ignoriert!"),
                                 gruppe));
    }
    if (!GanzeZahl(z.feld(2), laenge))
        return fehler(
            Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"%s\"\nZeile wird ignoriert!"), gruppe,
                   z.text));
    // A parameter channel's entry keeps the length of its parameter as the controller keeps it (a
    // parameter of 7 bytes has 7); its value is the record's four bytes all the same.
    if (parameter != nullptr && (laenge < 0 || laenge > 255))
        return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"L\xE4"
                                        "nge nicht im Bereich von 0 .. 255\"\nZeile wird ignoriert!"),
                             gruppe));
    if (parameter == nullptr && (laenge < 0 || laenge > 4))
        return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"L\xE4"
                                        "nge nicht im Bereich von 0 .. 4\"\nZeile wird ignoriert!"),
                             gruppe));
    uint8_t wert[4] = {0, 0, 0, 0};
    if (parameter != nullptr) {
        if (!parameter->RawFromText(z.feld(3), wert))
            return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"%s\" ist kein g\xFC"
                                            "ltiger Wert!\"\nZeile wird ignoriert!"),
                                 gruppe, z.feld(3)));
    } else {
        long long zustand;
        if (!GanzeZahl(z.feld(3), zustand))
            return fehler(
                Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"%s\"\nZeile wird ignoriert!"),
                       gruppe, z.text));
        if (zustand != 1 && zustand != 2 && zustand != 4)
            return fehler(Format(Uebersetze("Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"Kein g\xFC"
                                            "ltiger Zustand\"\nZeile wird ignoriert!"),
                                 gruppe));
        wert[0] = static_cast<uint8_t>(zustand);
    }

    TGruppenEintrag eintrag{};
    eintrag.Kanal = static_cast<uint8_t>(nr);
    eintrag.Laenge = static_cast<uint8_t>(laenge);
    std::memcpy(eintrag.Wert, wert, sizeof wert);
    TGruppe& g = k_.Gruppen.nr(gruppe);
    Doppelt(
        g.Eintraege, g.Anzahl, [](const TGruppenEintrag& e) { return e.Kanal; }, static_cast<unsigned long>(nr),
        kanalDoppelt_, gruppe);
    Anhaengen(g.Eintraege, g.Anzahl, eintrag, gruppen_.voll, gruppe);
    return true;
}

bool CsvLeser::SchaltvorgangLesen(long long nr, const CsvZeile& z, TSchaltvorgang& sv) {
    double zeit = 0;
    if (!ZeitLesen(z.feld(2), zeit)) {
        Melden(Format(Uebersetze("Fehler im Abschnitt [SCHALTVORGANSPARAMETER] Nr. %d:\n\"%s\" is kein g\xFC"
                                 "tige "
                                 "Uhrzeit!\nZeile wird ignoriert!"),
                      nr, z.feld(2)));
        return false;
    }
    long long profil;
    if (!ZahlImBereich(z.feld(3), 0, 255, profil) || (profil > 4 && profil != ProfilGruppenSchalten)) {
        Melden(Format(Uebersetze("Fehler im Abschnitt [SCHALTVORGANSPARAMETER] Nr. %d:\nUng\xFC"
                                 "ltiger Eintrag in "
                                 "Spalte Profil!\nZeile wird ignoriert!"),
                      nr));
        return false;
    }
    NameSetzen(sv.Name, z.name(1), "[SCHALTVORGANGSPARAMETER]", nr);
    sv.Zeit = zeit;
    sv.Profil = static_cast<uint8_t>(profil);
    sv.Anzahl = 0;
    for (TWord& g : sv.Gruppen) g = 0;
    return true;
}

bool CsvLeser::GruppeDesSchaltvorgangs(std::size_t nr, const CsvZeile& z) {
    const std::optional<uint16_t> gruppe = Verweis(k_.Gruppen, gruppeDesSchaltvorgangs_, z.feld(1), nr, z.text);
    if (!gruppe) return false;
    TSchaltvorgang& sv = k_.Schaltvorgaenge.nr(nr);
    Doppelt(sv.Gruppen, sv.Anzahl, Nummer, *gruppe, gruppeDoppelt_, nr);
    Anhaengen(sv.Gruppen, sv.Anzahl, *gruppe, schaltvorgaenge_.voll, nr);
    return true;
}

bool CsvLeser::TagesprogrammLesen(long long nr, const CsvZeile& z, TTagesprogramm& tp) {
    NameSetzen(tp.Name, z.name(1), "[TAGESPROGRAMME]", nr);
    tp.Anzahl = 0;
    for (TWord& s : tp.Schaltvorgaenge) s = 0;
    return true;
}

bool CsvLeser::SchaltvorgangDesTagesprogramms(std::size_t nr, const CsvZeile& z) {
    const std::optional<uint16_t> sv =
        Verweis(k_.Schaltvorgaenge, schaltvorgangDesTagesprogramms_, z.feld(1), nr, z.text);
    if (!sv) return false;
    TTagesprogramm& tp = k_.Tagesprogramme.nr(nr);
    Doppelt(tp.Schaltvorgaenge, tp.Anzahl, Nummer, *sv, schaltvorgangDoppelt_, nr);
    Anhaengen(tp.Schaltvorgaenge, tp.Anzahl, *sv, tagesprogramme_.voll, nr);
    return true;
}

void CsvLeser::Wochenprogramme() {
    CsvZeile& z = zeile_;
    while (Naechste(z)) {
        if (z.abschnitt) {
            zurueck_ = true;
            return;
        }
        if (z.abgelehnt) continue;
        long long tag;
        if (!GanzeZahl(z.feld(0), tag)) {
            Melden(
                Uebersetze("Fehler im Abschnitt [WOCHENPROGRAMME]:\nUng\xFC"
                           "ltige Tag-Nr.!\nZeile wird ignoriert!"));
            continue;
        }
        if (tag < 1 || tag > 7) {
            Melden(
                Format(Uebersetze("Fehler im Abschnitt [WOCHENPROGRAMME]:\n Tag-Nr. \"%d\" liegt nicht im Bereich von "
                                  "1 .. 7!\nZeile wird ignoriert!"),
                       tag));
            continue;
        }
        if (Ueberzaehlig(z, 2, "[WOCHENPROGRAMME]", tag)) continue;
        const std::optional<uint16_t> tp =
            Verweis(k_.Tagesprogramme, tagesprogrammDesWochentags_, z.feld(1), tag, z.text);
        if (!tp) continue;
        if (wochentagGelesen_[tag]) Ersetzt("[WOCHENPROGRAMME]", tag);
        wochentagGelesen_[tag] = true;
        k_.Wochenprogramme.nr(1).Tagesprogramme[tag - 1] = *tp;
    }
}

bool CsvLeser::Datum(const std::string& feld, double& wert, long long nr, const Tr& ungueltig) {
    int ergaenzt = 0;
    if (!DatumLesen(feld, wert, &ergaenzt)) {
        Melden(Format(ungueltig(), nr, feld));
        return false;
    }
    // A year of two digits before 2000 is a spreadsheet's short form of a year of this century far
    // more often than a year of the last one: the file must say which.
    if (ergaenzt != 0 && ergaenzt < 2000) {
        Melden(Format(
            Uebersetze("Fehler im Abschnitt [AUSNAMETAGE] Nr. %d:\n\"%s\" hat ein zweistelliges Jahr, das als %d "
                       "gelesen w\xFCrde! Bitte das Jahr vierstellig angeben.\nZeile wird ignoriert!"),
            nr, feld, ergaenzt));
        return false;
    }
    return true;
}

// The exception days run to the end of the file: a section line here is an invalid line.
void CsvLeser::Ausnahmetage() {
    CsvZeile& z = zeile_;
    while (Naechste(z)) {
        if (z.abgelehnt) continue;
        long long nr;
        if (z.abschnitt || !ZahlImBereich(z.feld(0), 1, MaxAusnahmetage, nr)) {
            Melden(Format(Uebersetze("Fehler im Abschnitt [AUSNAMETAGE] :\n\"%s\" Ung\xFC"
                                     "ltige Ausnahmetag-Nr.!\n"
                                     "Zeile wird ignoriert!"),
                          z.text));
            continue;
        }
        if (Ueberzaehlig(z, 5, "[AUSNAMETAGE]", nr)) continue;
        double von, bis;
        if (!Datum(z.feld(2), von, nr, datumVon_) || !Datum(z.feld(3), bis, nr, datumBis_)) continue;
        const std::optional<uint16_t> tp =
            Verweis(k_.Tagesprogramme, tagesprogrammDesAusnahmetags_, z.feld(4), nr, z.feld(4));
        if (!tp) continue;
        if (ausnahmetagGelesen_[nr]) Ersetzt("[AUSNAMETAGE]", nr);
        ausnahmetagGelesen_[nr] = true;
        TAusnahmetag& a = k_.Ausnahmetage.nr(nr);
        NameSetzen(a.Text, z.name(1), "[AUSNAMETAGE]", nr);
        a.ErsterTag = von;
        a.LetzterTag = bis;
        a.Tagesprogramm = *tp;
        a.Kennung = 0;
        if (static_cast<std::size_t>(nr) > k_.Ausnahmetage.anzahl()) k_.Ausnahmetage.Anzahl = static_cast<uint16_t>(nr);
    }
}

enum class Lesefehler { Keiner, Oeffnen, Lesen };

// The most that a read of a configuration file takes: far more than any configuration holds.
constexpr std::size_t kKonfigurationGrenze = std::size_t{64} << 20;

// The whole file in inhalt (its capacity kept from read to read).
Lesefehler DateiLesen(const std::string& name, std::string& inhalt) {
    inhalt.clear();
    // Links are followed only by the program's rule (another user's link is not).
    int datei = -1;
    struct stat st {};
    if (platform::OpenToRead(name, datei, st) != 0) return Lesefehler::Oeffnen;
    std::size_t n = 0;
    // No configuration comes near the bound: a larger file is not read.
    if (static_cast<unsigned long long>(st.st_size) > kKonfigurationGrenze) {
        ::close(datei);
        return Lesefehler::Lesen;
    }
    inhalt.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    for (;;) {
        if (n > kKonfigurationGrenze) {
            inhalt.clear();
            ::close(datei);
            return Lesefehler::Lesen;
        }
        if (n == inhalt.size()) inhalt.resize(2 * n);
        const ssize_t gelesen = ::read(datei, inhalt.data() + n, inhalt.size() - n);
        if (gelesen < 0 && errno == EINTR) continue;
        if (gelesen <= 0) {
            inhalt.resize(n);
            ::close(datei);
            return gelesen == 0 ? Lesefehler::Keiner : Lesefehler::Lesen;
        }
        n += static_cast<std::size_t>(gelesen);
    }
}

// The working record as the reader begins with it: zero bytes, then the clear routine. The cleared
// record is copied, and its dates of the moment of clearing (of the week programs and of the
// exception days) set to this moment: the clear routine visits every entry of every table, which
// costs a small file's read far more than its lines.
TKonfiguration& LeererArbeitsstand() {
    Lesestand& stand = Stand();
    TKonfiguration& arbeit = stand.arbeit;
    std::memcpy(&arbeit, &stand.leer, sizeof arbeit);
    const double jetzt = platform::LocalNowDateTime();
    for (TWochenprogramm& w : arbeit.Wochenprogramme.Eintraege) w.GueltigAb = jetzt;
    for (TAusnahmetag& a : arbeit.Ausnahmetage.Eintraege) a.ErsterTag = a.LetzterTag = jetzt;
    return arbeit;
}

}  // namespace

Ablehnungen csvdatei::AbgelehnteZeilen(const std::string& text) {
    Ablehnungen abgelehnt;
    CsvLeser leser(text, LeererArbeitsstand(), &abgelehnt);
    try {
        leser.Lesen();
    } catch (const ImportAbbruch&) {
        // A list beyond its capacity: the writer writes none (it writes no more than a list holds).
    }
    return abgelehnt;
}

bool CsvKonfigurationLesen(const std::string& dateiname, TKonfiguration& konfiguration, int* abgelehnteZeilen,
                           std::vector<std::string>* fehlendeTeile, int* gekuerzteNamen, int* mehrfacheEintraege,
                           std::vector<int>* fehlendeWochentage) {
    if (abgelehnteZeilen != nullptr) *abgelehnteZeilen = 0;
    if (fehlendeWochentage != nullptr) fehlendeWochentage->clear();
    if (fehlendeTeile != nullptr) fehlendeTeile->clear();
    if (gekuerzteNamen != nullptr) *gekuerzteNamen = 0;
    if (mehrfacheEintraege != nullptr) *mehrfacheEintraege = 0;
    // The format test (IstCsvKonfigurationsdatei) on the file read once.
    const bool csv = Grossbuchstaben(Endung(dateiname)) == ".CSV";
    const std::string name = csv ? DateinameVervollstaendigen(dateiname) : dateiname;
    std::string& inhalt = Stand().inhalt;
    const Lesefehler gelesen = csv ? DateiLesen(name, inhalt) : Lesefehler::Oeffnen;
    if (gelesen == Lesefehler::Lesen) {
        AddLogLine(Format(Uebersetze("FEHLER: Die Datei \"%s\" konnte nicht gelesen werden!"), name));
        return false;
    }
    if (gelesen == Lesefehler::Oeffnen || !Formatkopf(inhalt)) {
        AddLogLine(
            Format(Uebersetze("FEHLER: Die Datei \"%s\" ist keine KRB-Konfigurationsdatei im CSV-Format!"), name));
        return false;
    }

    TKonfiguration& arbeit = LeererArbeitsstand();
    const Leereintraege leer{arbeit.Kanaele.nr(1), arbeit.Gruppen.nr(1), arbeit.Schaltvorgaenge.nr(1),
                             arbeit.Tagesprogramme.nr(1), arbeit.Ausnahmetage.nr(1)};
    CsvLeser leser(inhalt, arbeit);
    if (leser.Utf8()) AddLogLine(Format(Uebersetze("Die Datei \"%s\" wird als UTF-8-Text gelesen."), name));
    try {
        leser.Lesen();
    } catch (const ImportAbbruch&) {
        if (abgelehnteZeilen != nullptr) *abgelehnteZeilen = leser.Abgelehnt();
        return false;
    }

    // Numbers whose lines were rejected, and gaps in the numbering, leave channels without a bus
    // address; they go, and the later channels move up with their group references.
    const std::size_t kanaele = arbeit.Kanaele.anzahl();
    for (std::size_t i = kanaele; i >= 1; --i)
        if (arbeit.Kanaele.nr(i).BusAdr == 0) KanalLoeschen(i, arbeit);
    // The deletion leaves the name and the parameter of the freed places behind; they become as every
    // place behind the count, so that the record holds nothing the file did not.
    for (std::size_t i = arbeit.Kanaele.anzahl() + 1; i <= kanaele; ++i) arbeit.Kanaele.nr(i) = leer.kanal;
    // So do the other tables' entries that no line filled: none stays behind as a nameless entry that
    // the record would count, store and send as a real one.
    leser.LueckenSchliessen(leer);

    std::memcpy(&konfiguration, &arbeit, sizeof(TKonfiguration));
    const int abgelehnt = leser.Abgelehnt();
    const std::vector<std::string> fehlend = leser.FehlendeTeile();
    if (abgelehnteZeilen != nullptr) *abgelehnteZeilen = abgelehnt;
    if (fehlendeTeile != nullptr) *fehlendeTeile = fehlend;
    if (gekuerzteNamen != nullptr) *gekuerzteNamen = leser.Gekuerzt();
    if (mehrfacheEintraege != nullptr) *mehrfacheEintraege = leser.Mehrfach() + leser.MehrfachePositionen();
    const std::vector<int> tage = leser.FehlendeWochentage();
    if (fehlendeWochentage != nullptr) *fehlendeWochentage = tage;
    const auto warnung = [](const std::string& text) {
        AddLogLine(text);
        if (KommandozeileSchreiben) Batchwarnung(text);
    };
    // Entries given twice (both versions of a merge, two people adding to the file): the later line
    // stands, and what a batch write sends is not all the file holds.
    if (leser.Mehrfach() > 0)
        warnung(Format(Uebersetze("Warnung! In der Datei \"%s\" stehen %d Eintr\xE4ge mehrfach, die fr\xFCheren wurden "
                                  "ersetzt!"),
                       name, leser.Mehrfach()));
    // An item twice in its entry is sent twice, as the file gives it; a slip more often than meant.
    if (leser.MehrfachePositionen() > 0)
        warnung(Format(Uebersetze("Warnung! In der Datei \"%s\" stehen %d Kan\xE4le, Gruppen oder Schaltvorg\xE4nge "
                                  "mehrfach in ihrer Gruppe, ihrem Schaltvorgang oder Tagesprogramm!"),
                       name, leser.MehrfachePositionen()));
    // The writer writes every weekday: one that a week table lacks (its line mistyped into a comment,
    // left out) keeps no day program.
    static const char* const wochentage[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                              "Donnerstag", "Freitag", "Samstag"};
    for (const int tag : tage)
        warnung(
            Format(Uebersetze("Warnung! Im Abschnitt [WOCHENPROGRAMME] fehlt die Tag-Nr. %d (%s): Der Tag bleibt ohne "
                              "Tagesprogramm!"),
                   tag, Uebersetze(wochentage[tag - 1])));
    // A file cut short, or one that lacks a section, is read only in part: the log says what is missing.
    if (!fehlend.empty())
        AddLogLine(
            Format(Uebersetze("Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: %s)!"), Aufzaehlung(fehlend)));
    // Names stored cut: the configuration holds other names than the file.
    if (leser.Gekuerzt() > 0) {
        const std::string text = Format(Uebersetze("Warnung! Beim Lesen der Datei \"%s\" wurden %d Namen gek\xFCrzt!"),
                                        name, leser.Gekuerzt());
        AddLogLine(text);
        // What a batch write sends is the configuration with the cut names.
        if (KommandozeileSchreiben) Batchwarnung(text);
    }
    // Every rejected line counts, whichever section rejected it and why: the number the window and
    // the result file give too.
    if (abgelehnt > 0)
        AddLogLine(Format(Uebersetze("Beim CSV-Import sind %d Fehler aufgetreten"), abgelehnt));
    else if (fehlend.empty() && leser.Gekuerzt() == 0 && leser.Mehrfach() == 0 && leser.MehrfachePositionen() == 0 &&
             tage.empty())
        AddLogLine(Uebersetze("CSV-Import erfolgreich abgeschlossen!"));
    return true;
}
