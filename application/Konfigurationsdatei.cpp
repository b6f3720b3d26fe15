/*
 * Loads and stores the configuration record through one of two back ends, the configuration file
 * library or the CSV code, chosen by the file name's extension. A load works on a copy of the
 * record and hands it over only on success, with a list of what was left out. The library reports
 * through one process-wide message receiver, so a load, and a store that returns its reason, swap
 * the receiver for their duration and gather the messages in globals of this file. These globals
 * have no lock and are reset at the start of an operation, so two such operations must not
 * overlap. Library texts are translated by matching them against known templates.
 */
#include "Konfigurationsdatei.h"

#include <cstdio>
#include <sys/stat.h>
#include <memory>
#include <optional>
#include <vector>

#include "KRBCSV.h"
#include "KRBDISK.h"
#include "Kommandozeile.h"
#include "Unit_obj_TCSV_Basisklasse.h"
#include "clock.h"
#include "codepages.h"
#include "file_names.h"
#include "log_hook.h"
#include "obj_msgdlg.h"
#include "config_file_library/texte.h"
#include "std_regex.h"
#include "swtools10.h"
#include "standard_error.h"

// A dot in front of the last "/" belongs to a folder and does not count: "/a.b/plan" gives an
// empty text, "/a.b/plan.old.krb" gives ".KRB".
std::string DateiendungGross(const std::string& dateiname) {
    const std::string pfad = PfadNormieren(dateiname);
    const std::size_t schraeg = pfad.rfind('/');
    const std::size_t punkt = pfad.rfind('.');
    if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg)) return {};
    return Grossbuchstaben(pfad.substr(punkt));
}

namespace {

// While it lives the library's messages go to another receiver; the one installed before is kept.
class TMeldungsumleitung {
public:
    // The initializer reads the receiver in force before the body replaces it; the other way round
    // the object would remember its own receiver.
    explicit TMeldungsumleitung(KrbdiskMessageSink ziel) : vorher_(KRBDISK_GetMessageSink()) {
        KRBDISK_SetMessageSink(ziel);
    }
    // Restoring in the destructor covers an exception during the library call as well.
    ~TMeldungsumleitung() { KRBDISK_SetMessageSink(vorher_); }
    // A copy would put the old receiver back at the end of its own life, perhaps while the first
    // object still needs the new one.
    TMeldungsumleitung(const TMeldungsumleitung&) = delete;
    TMeldungsumleitung& operator=(const TMeldungsumleitung&) = delete;
    KrbdiskMessageSink Vorher() const { return vorher_; }

private:
    KrbdiskMessageSink vorher_;
};

// The library's error messages during one load, passed on to the receiver installed before.
KrbdiskMessageSink g_weitergeben = nullptr;
// Written by FehlerZaehlen, reset and read by KrbLaden.
int g_fehlermeldungen = 0;

// A receiver gets only the kind and the text, so the counter and the next receiver have to be
// globals. Errors alone are counted, but messages of other kinds are passed on too. Without an
// earlier receiver the message goes to standard error, a null text as an empty one.
void FehlerZaehlen(int art, const char* text) {
    if (art == KrbdiskMeldungFehler) ++g_fehlermeldungen;
    if (g_weitergeben != nullptr) g_weitergeben(art, text);
    else
        platform::StandardErrorLine(std::string("KRBDISK4: ") +
                                    (art == KrbdiskMeldungFehler     ? "Fehler: "
                                     : art == KrbdiskMeldungWarnung ? "Warnung: "
                                                                    : "") +
                                    (text ? text : ""));
}

// Loads a .KRB file and counts the errors the library reports meanwhile.
bool KrbLaden(const std::string& dateiname, TKonfiguration& konfiguration, int& fehler) {
    // The counter keeps the result of the load before, so it has to start at 0 here.
    g_fehlermeldungen = 0;
    bool ok = false;
    {
        // The inner block ends the redirection as soon as the library is done, so later messages
        // are not counted for this load.
        const TMeldungsumleitung umleitung(FehlerZaehlen);
        // Has to be set before the library is called; otherwise its messages would go to the
        // receiver left from an earlier load, or to standard error.
        g_weitergeben = umleitung.Vorher();
        // The library takes names as the file system holds them.
        ok = load_KRB(platform::NativeName(dateiname).c_str(), &konfiguration);
    }
    fehler = g_fehlermeldungen;
    return ok;
}

// The library's messages during one store, translated: why it failed.
std::vector<std::string> g_speichergruende;

// The kind is ignored, so a warning during the store is kept beside the errors. Translating at
// once also copies the text, so the library's pointer is not needed after the call.
void SpeichergrundMerken(int, const char* text) { g_speichergruende.push_back(BibliotheksmeldungUebersetzen(text ? text : "")); }

}  // namespace

// Each gap gives one part and an absent gap gives none, so a complete load yields an empty text.
// Two rejected CSV lines and one cut name give two parts with "; " between them.
std::string TLadeluecken::Text() const {
    std::vector<std::string> teile;
    if (Abgelehnt > 0)
        teile.push_back(Format(Krb ? Sprache.Uebersetzen("Fehler: %d") : Sprache.Uebersetzen("abgelehnte Zeilen: %d"),
                               Abgelehnt));
    if (!Fehlend.empty()) teile.push_back(Format(Sprache.Uebersetzen("fehlend: %s"), Aufzaehlung(Fehlend)));
    // The umlaut is the single byte FC. The "r" behind it is no hexadecimal digit and so ends the
    // escape; a following letter from a to f would be drawn into it.
    if (Gekuerzt > 0) teile.push_back(Format(Sprache.Uebersetzen("gek\xFCrzte Namen: %d"), Gekuerzt));
    if (Mehrfach > 0) teile.push_back(Format(Sprache.Uebersetzen("mehrfache Eintr\xE4ge: %d"), Mehrfach));
    if (!FehlendeTage.empty()) {
        std::vector<std::string> tage;
        for (const int tag : FehlendeTage) tage.push_back(std::to_string(tag));
        teile.push_back(Format(Sprache.Uebersetzen("fehlende Tag-Nr.: %s"), Aufzaehlung(tage)));
    }
    return Aufzaehlung(teile, "; ");
}

// After a failed load abgelehnt receives 0, so only the return value tells a failure from a
// complete load.
bool KonfigurationsdateiLaden(const std::string& dateiname, TKonfiguration& konfiguration, int* abgelehnt) {
    TLadeluecken luecken;
    const bool ok = KonfigurationsdateiLaden(dateiname, konfiguration, luecken);
    if (abgelehnt != nullptr) *abgelehnt = luecken.Abgelehnt;
    return ok;
}

// The gaps are cleared first, so values from an earlier load cannot remain, whichever way the
// function ends.
bool KonfigurationsdateiLaden(const std::string& dateiname, TKonfiguration& konfiguration, TLadeluecken& luecken) {
    luecken = TLadeluecken{};
    const std::string endung = DateiendungGross(dateiname);
    const std::string jetzt = DatumZeitText(22, platform::LocalNowDateTime());
    if (endung == ".KRB") {
        AddLogLine(Format(Sprache.Uebersetzen("Lade KRB-Konfigurationsdatei \"%s\" am %s..."), dateiname, jetzt));
        // The library leaves the record unchanged on failure; a scratch copy makes sure of it.
        auto neu = std::make_unique<TKonfiguration>(konfiguration);
        int fehler = 0;
        const bool ok = KrbLaden(dateiname, *neu, fehler);
        luecken.Krb = true;
        // Errors of a failed load are not gaps: the count is taken over only when the record is
        // too.
        if (ok) luecken.Abgelehnt = fehler;
        if (ok) konfiguration = *neu;
        AddLogLine(Sprache.Uebersetzen(ok ? "OK: Konfigurationsdatei erfolgreich geladen!"
                                          : "FEHLER: Konfigurationsdatei konnte nicht geladen werden!"));
        return ok;
    }
    if (endung == ".CSV") {
        AddLogLine(Format(Sprache.Uebersetzen("Importiere CSV-Datei \"%s\" am %s..."), dateiname, jetzt));
        // The reader fills a copy, so a file that fails half way leaves the caller's record as it
        // was. The gaps are likewise collected in locals and moved out only on success.
        auto neu = std::make_unique<TKonfiguration>(konfiguration);
        std::string name = dateiname;
        int zeilen = 0, gekuerzt = 0, mehrfach = 0;
        std::vector<std::string> fehlend;
        std::vector<int> tage;
        const bool ok = CsvKonfigurationLesen(name, *neu, &zeilen, &fehlend, &gekuerzt, &mehrfach, &tage);
        if (ok) {
            luecken.Abgelehnt = zeilen;
            luecken.Fehlend = std::move(fehlend);
            luecken.Gekuerzt = gekuerzt;
            luecken.Mehrfach = mehrfach;
            luecken.FehlendeTage = std::move(tage);
            konfiguration = *neu;
        }
        return ok;
    }
    return false;
}

namespace {

namespace T = krbdisk_texte;

// The values of meldung when it is the text vorlage filled (%s any text, %d a number); nullopt when not.
std::optional<std::vector<std::string>> Fuellung(const std::string& vorlage, const std::string& meldung) {
    static const std::regex platzhalter("%[sd]");
    // The fixed parts of a template must match literally. Unescaped, a "." would match any
    // character, and a "(" would open a group of its own and shift the values behind it.
    static const std::regex sonderzeichen(R"([.^$|()\[\]{}*+?\\])");
    std::string muster;
    std::size_t pos = 0;
    // Turns the template into a pattern piece by piece: "Kanal %d (%s)" becomes "Kanal (-?[0-9]+)
    // \(([\s\S]*)\)", and "Kanal 7 (Pumpe)" then yields "7" and "Pumpe".
    for (std::sregex_iterator i(vorlage.begin(), vorlage.end(), platzhalter), e; i != e; ++i) {
        muster += std::regex_replace(vorlage.substr(pos, i->position() - pos), sonderzeichen, "\\$&");
        // The class [\s\S] also takes line breaks, which "." would not. It is greedy: of two text
        // values the first takes as much as the rest of the pattern allows.
        muster += i->str() == "%d" ? "(-?[0-9]+)" : "([\\s\\S]*)";
        pos = i->position() + i->length();
    }
    muster += std::regex_replace(vorlage.substr(pos), sonderzeichen, "\\$&");
    std::smatch m;
    // The whole message must match; a template that is only a part of it does not count.
    if (!std::regex_match(meldung, m, std::regex(muster))) return std::nullopt;
    std::vector<std::string> werte;
    for (std::size_t i = 1; i < m.size(); ++i) werte.push_back(m[i].str());
    return werte;
}

// The translation of vorlage filled with the values in their order.
std::string Fuellen(const std::string& vorlage, const std::vector<std::string>& werte) {
    const std::string text = Sprache.Uebersetzen(vorlage);
    std::string out;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Values are taken by position, so a translation must keep the order of its placeholders.
        // Inserted values are not searched again, so a "%s" inside a file name stays as it is. A
        // placeholder with no value left is copied unchanged.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') && n < werte.size()) {
            out += werte[n++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first template that fits wins, so a more general one belongs behind the more specific ones.
std::optional<std::string> Uebersetzt(const std::string& meldung, std::initializer_list<const char*> vorlagen) {
    for (const char* v : vorlagen)
        if (auto werte = Fuellung(v, meldung)) return Fuellen(v, *werte);
    return std::nullopt;
}

}  // namespace

// Tries the message as a whole first, then as a system error with the failed operation at its end.
// The whole match has to come first, since the bare operation text is a message too.
std::string BibliotheksmeldungUebersetzen(const std::string& meldung) {
    if (auto t = Uebersetzt(meldung, {T::KeineKonfigurationsdatei, T::NeuereVersion, T::KanalNichtGefunden,
                                      T::SpeichernFehler, T::LadenFehler}))
        return *t;
    // A failed file operation: the system's text, ": " and the operation.
    for (const char* operation : {T::SpeichernFehler, T::LadenFehler}) {
        const std::string ende = std::string(": ") + operation;
        // The size test asks for some text in front of the ending and keeps the subtraction behind
        // it from wrapping below 0.
        if (meldung.size() <= ende.size() || meldung.compare(meldung.size() - ende.size(), ende.size(), ende) != 0)
            continue;
        const std::string system = meldung.substr(0, meldung.size() - ende.size());
        const auto t = Uebersetzt(system, {T::DateiNichtGefunden, T::UngueltigerDateiname, T::ZuVieleDateien,
                                           T::ZugriffVerweigert, T::HinterDateiende, T::ZuWenigSpeicher, T::EAFehler,
                                           T::FremdeVerknuepfung, T::KeineGewoehnlicheDatei});
        // A system text that fits no template is kept as it is, while the operation behind it is
        // still translated.
        return t.value_or(system) + ": " + Sprache.Uebersetzen(operation);
    }
    return meldung;
}

void BibliotheksmeldungZeigen(int art, const char* text) {
    // A failed read or write of the file is an error too: its box says so, not the caption of the
    // box before it.
    const int kind = art == KrbdiskMeldungWarnung ? mtWarnung : mtFehler;
    MsgDlg.Zeigen(BibliotheksmeldungUebersetzen(text ? text : ""), kind, 0, mbOK);
}

// The library's messages go to whichever receiver is installed at the moment; the overload with
// grund catches them instead.
bool KonfigurationsdateiSpeichern(const std::string& dateiname, TKonfiguration& konfiguration) {
    const std::string endung = DateiendungGross(dateiname);
    if (endung == ".KRB") return Save_KRB(platform::NativeName(dateiname).c_str(), &konfiguration);
    if (endung == ".CSV") return CsvKonfigurationSchreiben(dateiname, konfiguration);
    return false;
}

bool KonfigurationsdateiSpeichern(const std::string& dateiname, TKonfiguration& konfiguration, std::string& grund) {
    grund.clear();
    // The CSV writer fills grund itself. For an extension other than the two known ones the result
    // is false and grund stays empty.
    if (DateiendungGross(dateiname) != ".KRB") {
        return DateiendungGross(dateiname) == ".CSV" &&
               CsvKonfigurationSchreiben(dateiname, konfiguration, nullptr, &grund);
    }
    // The library's messages are the reason the caller's box names: the log keeps them, no box of
    // their own is shown beside it.
    g_speichergruende.clear();
    bool ok = false;
    {
        const TMeldungsumleitung umleitung(SpeichergrundMerken);
        ok = Save_KRB(platform::NativeName(dateiname).c_str(), &konfiguration);
    }
    // Runs after the redirection has ended; several messages are joined with line breaks.
    for (const std::string& g : g_speichergruende) {
        AddLogLine(g);
        grund += (grund.empty() ? "" : "\n") + g;
    }
    g_speichergruende.clear();
    return ok;
}

// The directory is put in front without a separator, so it has to bring its own. Any default
// format other than exactly ".KRB" leads to ".CSV".
std::string StandardKonfigurationsdatei() {
    return KommandozeileVerzeichnis + "DEFAULT" + (Einstellungen.defaultfileformat == ".KRB" ? ".KRB" : ".CSV");
}

// Serial number "12345" and station "Nord" give "Nord SN012345.KRB", the number filled up to six
// digits; a blank station gives "KRX SN012345.KRB". Here any default format other than exactly
// ".CSV" leads to ".KRB".
std::string DateinameMitSeriennummer(const Tkrbinfo& info) {
    const std::string endung = Einstellungen.defaultfileformat == ".CSV" ? ".CSV" : ".KRB";
    const int32_t nummer = ZahlAusText(info.Seriennummer);
    const std::string station = Trimmen(info.Stationsname);
    if (nummer > 0 && !station.empty()) return KommandozeileVerzeichnis + Format("%s SN%.6d%s", station, nummer, endung);
    if (nummer > 0) return KommandozeileVerzeichnis + Format("KRX SN%.6d%s", nummer, endung);
    return Einstellungen.filename;
}

// The serial number goes in as its text, without the zeros that DateinameMitSeriennummer adds:
// "12345" gives "SN12345".
std::string Lesedateiname(const Tkrbinfo& info) {
    return Format("%s%s SN%s%s", KommandozeileVerzeichnis, DateinameBereinigen(info.Stationsname), info.Seriennummer,
                  ".CSV");
}

// The extension is tested first, so the table check runs for CSV names only.
bool IstGeschuetzteBeschreibungsdatei(const std::string& dateiname) {
    return DateiendungGross(dateiname) == ".CSV" && IstBeschreibungsdatei(PfadNormieren(dateiname));
}

// An empty name or a failed status query gives the default state; two such states are equal under
// ==, but DieselbeDatei does not take them for one file.
TDateistand DateistandLesen(const std::string& dateiname) {
    TDateistand stand;
    struct stat st {};
    if (dateiname.empty() || !platform::FileStatus(platform::NativeName(dateiname), st)) return stand;
    stand.Vorhanden = true;
    stand.Geraet = st.st_dev;
    stand.Knoten = st.st_ino;
    stand.Groesse = st.st_size;
    stand.Sekunden = st.st_mtim.tv_sec;
    stand.Nanosekunden = st.st_mtim.tv_nsec;
    return stand;
}

// A node number is unique only within its device, so both have to agree.
bool DieselbeDatei(const TDateistand& a, const TDateistand& b) {
    return a.Vorhanden && b.Vorhanden && a.Geraet == b.Geraet && a.Knoten == b.Knoten;
}
