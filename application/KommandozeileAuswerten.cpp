/*
 * Turns the program arguments into the global Kommandozeile settings plus a result code and a
 * message. KommandozeileSetzen stores the arguments; KommandozeileAuswerten joins them into one
 * line, cuts it into sections such as "/LOAD: FILE=a, SERNO=12" and hands them to Auswertung,
 * which has one method for each kind of section it handles. The language is settled first, then
 * the result file, then the other sections in their given order, and last the checks that span
 * several sections. The first fatal error ends the evaluation, while a warning lets it go on.
 * Settings are written as they are read, so those made before an error stay in place.
 */
#include "KommandozeileAuswerten.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <filesystem>
#include <system_error>

#include "DatumZeitLesen.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "codepages.h"
#include "file_lookup.h"
#include "file_names.h"
#include "objTxtSprache.h"
#include "registry.h"
#include "safe_file.h"
#include "swtools10.h"

namespace fs = std::filesystem;

namespace {

// Filled by KommandozeileSetzen, which has to run before the evaluation; until then the command
// line is empty.
std::vector<std::string> g_argumente;

// Written in capitals and without blanks because BeginntMit brings the text into that form before
// comparing.
constexpr const char* Schluesselwoerter[] = {"RESULTFILE:", "CONNECTION:", "LOAD:", "SETTIME:", "DEFAULT:",
                                             "LANGUAGE:"};

std::string OhneLeerzeichen(const std::string& text) {
    std::string r;
    for (char c : text) {
        if (c != ' ') r += c;
    }
    return r;
}

// True when text, with its blanks removed and in capitals, begins with key.
bool BeginntMit(const std::string& text, const char* key) {
    // rfind with start 0 can match at the front only, so this is a prefix test: "Result File: x"
    // becomes "RESULTFILE:X" and begins with "RESULTFILE:". The key itself is not converted.
    return Grossbuchstaben(OhneLeerzeichen(text)).rfind(key, 0) == 0;
}

// "WORD:" at the start of text (blanks ignored): a section of a kind the program does not know.
bool BeginntMitAbschnittswort(const std::string& text) {
    const std::string t = OhneLeerzeichen(text);
    std::size_t i = 0;
    while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
    // Needs at least one letter or underscore and then directly the colon: "FOO_BAR: x" passes,
    // while "home/x" stops at the slash and "X1:" at the digit.
    return i > 0 && i < t.size() && t[i] == ':';
}

bool IstAbschnittsanfang(const std::string& zeile, std::size_t i) {
    // Only a slash at the start of the line or after a blank can open a section, so the slashes
    // inside "FILE=/home/a.KRB" do not cut the value apart.
    if (zeile[i] != '/' || (i > 0 && zeile[i - 1] != ' ')) return false;
    const std::string rest = zeile.substr(i + 1);
    for (const char* key : Schluesselwoerter) {
        if (BeginntMit(rest, key)) return true;
    }
    return BeginntMitAbschnittswort(rest);
}

std::string OhneAnfuehrung(const std::string& text) {
    std::string r;
    for (char c : text) {
        if (c != '"') r += c;
    }
    // Trimmed after the quotes are gone, so blanks just inside the quotes disappear too.
    return Trimmen(r);
}

// The value behind the first "=" of an item (or the ":" of a section), trimmed, without quotes.
std::string Wert(const std::string& item, char trenner) {
    const std::size_t p = item.find(trenner);
    return p == std::string::npos ? std::string() : OhneAnfuehrung(item.substr(p + 1));
}

// The items of a section: the text after its first ":" split at ",", each trimmed.
std::vector<std::string> Eintraege(const std::string& abschnitt) {
    std::vector<std::string> r;
    // Only the first colon separates, so "SETTIME: 12:30" keeps "12:30" whole.
    const std::size_t p = abschnitt.find(':');
    std::string rest = p == std::string::npos ? std::string() : abschnitt.substr(p + 1);
    std::size_t anfang = 0;
    while (true) {
        const std::size_t komma = rest.find(',', anfang);
        // The piece is stored before the loop can end, so the result has at least one element, an
        // empty one for an empty section; Abschnittswert relies on this when it calls front().
        // Quotes do not keep a comma from splitting.
        r.push_back(Trimmen(rest.substr(anfang, komma == std::string::npos ? std::string::npos : komma - anfang)));
        if (komma == std::string::npos) break;
        anfang = komma + 1;
    }
    return r;
}

// A section's value: the text after its ":" up to the first "," or the end.
std::string Abschnittswert(const std::string& abschnitt) { return Eintraege(abschnitt).front(); }

// A decimal number of at most nine digits and nothing else.
bool Ziffernfolge(const std::string& text, long& wert) {
    // Nine digits at most, 999999999, fit into a 32-bit long, so the sum below cannot overflow. A
    // sign or a blank fails the digit test, and wert is written only on success.
    if (text.empty() || text.size() > 9) return false;
    long n = 0;
    for (char c : text) {
        if (!IstZiffer(c)) return false;
        n = n * 10 + (c - '0');
    }
    wert = n;
    return true;
}

// A name of the command line: the command line holds the system's text (UTF-8).
platform::SystemName Kommandozeilenname(const std::string& wert) { return platform::SystemName::Given(wert.c_str()); }

// A value of the command line as messages and the log show it: the program's texts are Windows-1252.
std::string Lesbar(const std::string& wert) { return platform::ShownNativeName(Kommandozeilenname(wert)); }

// A file or folder name of the command line in the program's form, with "/" separators and
// relative names taken in the working folder; std::nullopt when the program cannot hold the name.
std::optional<std::string> VollerPfad(const std::string& wert) {
    const std::string pfad = PfadNormieren(wert);
    // Only a relative name gets the working folder in front. If that folder cannot be determined,
    // the name is converted as it stands and stays relative.
    if (!pfad.empty() && pfad[0] != '/') {
        const platform::SystemName ordner = platform::CurrentFolder();
        if (!ordner.empty()) return platform::NameFromNative(ordner / Kommandozeilenname(pfad));
    }
    return platform::NameFromNative(Kommandozeilenname(pfad));
}

bool DateiVorhanden(const std::string& pfad) {
    return !pfad.empty() && platform::IsRegularFile(platform::NativeName(pfad));
}

// The message that refuses a name of the command line that the program cannot hold.
std::string NichtDarstellbar(const std::string& wert) {
    return Format(Tx("FATALER FEHLER! Der Name \"%s\" enth\xE4" "lt Zeichen, die das Programm nicht verwenden kann!"),
                  Lesbar(wert));
}

// The extension (with its dot) of the last part of a path; empty when there is none.
std::size_t EndungPosition(const std::string& pfad) {
    const std::size_t schraeg = pfad.rfind('/');
    const std::size_t punkt = pfad.rfind('.');
    // The result is the position of the dot, or npos. A dot before the last slash belongs to a
    // folder: "/a.b/c" has no extension.
    if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg)) return std::string::npos;
    return punkt;
}

// Holds the outcome of one evaluation. The section methods return false after a fatal error, with
// code and meldung already set, and true otherwise, even after a warning.
struct Auswertung {
    int code = 0;
    std::string meldung;

    // Replaces an earlier warning as well. The constant false lets a section method report and
    // leave in one statement.
    bool Fehler(int c, const std::string& text) {
        code = c;
        meldung = text;
        return false;
    }
    void Warnung(const std::string& text) {
        // A warning never covers an error, but it does replace an earlier warning, so the last one
        // is reported.
        if (code == 0 || code == KommandozeileWarnung) {
            code = KommandozeileWarnung;
            meldung = text;
        }
    }

    bool Ergebnisdatei(const std::string& abschnitt) {
        const std::string wert = OhneAnfuehrung(Abschnittswert(abschnitt));
        const std::optional<std::string> gehalten = platform::NameFromNative(Kommandozeilenname(PfadNormieren(wert)));
        if (!gehalten) return Fehler(KommandozeileFehlerErgebnisdateiname, NichtDarstellbar(wert));
        const std::string pfad = *gehalten;
        const std::size_t schraeg = pfad.rfind('/');
        // The folder keeps its slash, so "/r.txt" gives "/" and is checked as a folder, while
        // "r.txt" gives an empty folder, which skips that check.
        const std::string ordner = schraeg == std::string::npos ? std::string() : pfad.substr(0, schraeg + 1);
        const std::string name = schraeg == std::string::npos ? pfad : pfad.substr(schraeg + 1);
        if (!ordner.empty() && !platform::IsFolder(platform::NativeName(ordner))) {
            return Fehler(KommandozeileFehlerErgebnisverzeichnis,
                          Format(Tx("FATALER FEHLER! Das  Ergebnisdatei-Verzeichnis \"%s\" existiert nicht!"),
                                 ordner));
        }
        // A path that ends in a slash leaves an empty name and is refused here.
        if (name.empty() || !DateinameGueltig(name)) {
            return Fehler(KommandozeileFehlerErgebnisdateiname,
                          Format(Tx("FATALER FEHLER! \"%s\" ist kein g\xFC" "ltiger Ergebnisdateiname!"),
                                 Lesbar(wert)));
        }
        // Reached only when all checks have passed. Unlike the names that go through VollerPfad, a
        // relative name is not joined to the working folder here.
        KommandozeileErgebnisdatei = pfad;
        return true;
    }

    bool Verbindung(const std::string& abschnitt) {
        for (const std::string& item : Eintraege(abschnitt)) {
            if (BeginntMit(item, "NAME=")) {
                std::string name = PfadNormieren(Wert(item, '='));
                const std::size_t punkt = EndungPosition(name);
                // Whatever extension was given is replaced: "bus1" and "bus1.txt" both become
                // "bus1.CON".
                name = (punkt == std::string::npos ? name : name.substr(0, punkt)) + ".CON";
                const std::optional<std::string> voll = VollerPfad(name);
                if (!voll) {
                    // Drops the name that an earlier NAME= item may have set, so that no
                    // connection remains after the error.
                    KommandozeileVerbindung.clear();
                    return Fehler(KommandozeileFehlerVerbindung, NichtDarstellbar(name));
                }
                const std::string pfad = *voll;
                const std::size_t schraeg = pfad.rfind('/');
                // The exact spelling has precedence. The search without regard to case helps
                // because the extension was set in capitals above, while the file may be called
                // "bus1.con".
                const std::string gefunden =
                    DateiVorhanden(pfad) ? pfad
                                         : platform::ResolveIgnoringCase(pfad.substr(0, schraeg), pfad.substr(schraeg + 1));
                // The result of the search is tested as well; an empty one counts as not present.
                if (!DateiVorhanden(gefunden)) {
                    KommandozeileVerbindung.clear();
                    return Fehler(KommandozeileFehlerVerbindung,
                                  Format(Tx("FATALER FEHLER! Die Verbindung \"%s\" ist nicht definiert!"),
                                         Lesbar(name)));
                }
                KommandozeileVerbindung = gefunden;
            } else if (BeginntMit(item, "COUPLER_ID=")) {
                const std::string wert = Wert(item, '=');
                long n = 0;
                // Two steps for two messages: "256" or "x" is no valid ID at all, whereas 17 to
                // 255 are refused with the maximum named. 0 to 16 are accepted, which also makes
                // the cast to uint8_t lossless.
                if (!Ziffernfolge(wert, n) || n > 255) {
                    return Fehler(KommandozeileFehlerKoppler,
                                  Format(Tx("FATALER FEHLER! \"%s\" ist keine g\xFC" "ltige Buskoppler-ID!"),
                                         Lesbar(wert)));
                }
                if (n > 16) {
                    return Fehler(KommandozeileFehlerKoppler,
                                  Format(Tx("FATALER FEHLER! Buskoppler-Id \"%d\" ist gr\xF6\xDF" "er als die maximale "
                                            "Anzahl von %d Buskopplern!"),
                                         static_cast<int>(n), 16));
                }
                KommandozeileKopplerId = static_cast<uint8_t>(n);
            } else if (BeginntMit(item, "BUSADR=")) {
                const std::string wert = Wert(item, '=');
                long n = 0;
                if (!Ziffernfolge(wert, n) || n > 255) {
                    return Fehler(KommandozeileFehlerBusadresse,
                                  Format(Tx("FATALER FEHLER! \"%s\" ist keine g\xFC" "ltige Busadresse!"),
                                         Lesbar(wert)));
                }
                // 0 and 9 to 255 are numbers but no bus address; only 1 to 8 get through.
                if (n < 1 || n > 8) {
                    return Fehler(KommandozeileFehlerBusadresse,
                                  Format(Tx("FATALER FEHLER! \"%d\" ist keine g\xFC" "ltige Busadresse!"),
                                         static_cast<int>(n)));
                }
                KommandozeileBusadresse = static_cast<uint8_t>(n);
            } else if (BeginntMit(item, "READ")) {
                KommandozeileLesen = true;
            } else {
                // The item is skipped and the rest of the section is still evaluated. An empty
                // item, as after a trailing comma, ends up here too.
                Warnung(Format(Tx("Undefinierter Kommandozeilenparameter \"%s\" im Abschnitt /CONNECTION gefunden!"),
                               Grossbuchstaben(Lesbar(item))));
            }
        }
        return true;
    }

    bool Laden(const std::string& abschnitt) {
        // Set by the section itself, before any item is read, so it does not tell whether a file
        // was named.
        KommandozeileLaden = true;
        for (const std::string& item : Eintraege(abschnitt)) {
            if (BeginntMit(item, "FILE=")) {
                std::string name = PfadNormieren(Wert(item, '='));
                const std::string gross = Grossbuchstaben(name);
                // Only these two extensions count, in either case; anything else is taken as part
                // of the name. "a.txt" therefore becomes "a.txt.KRB", unlike the connection name,
                // whose extension is replaced.
                const bool mitEndung = gross.size() >= 4 && (gross.compare(gross.size() - 4, 4, ".KRB") == 0 ||
                                                             gross.compare(gross.size() - 4, 4, ".CSV") == 0);
                if (!mitEndung) name += ".KRB";
                const std::optional<std::string> voll = VollerPfad(name);
                if (!voll) {
                    KommandozeileDatei.clear();
                    return Fehler(KommandozeileFehlerDatei, NichtDarstellbar(name));
                }
                const std::string pfad = *voll;
                // The file must exist in the given spelling; there is no search without regard to
                // case as there is for the connection.
                if (!DateiVorhanden(pfad)) {
                    KommandozeileDatei.clear();
                    return Fehler(KommandozeileFehlerDatei,
                                  Format(Tx("FATALER FEHLER! Die Datei \"%s\" wurde nicht gefunden!"), Lesbar(name)));
                }
                KommandozeileDatei = pfad;
            } else if (BeginntMit(item, "SERNO=")) {
                const std::string wert = Wert(item, '=');
                // Shorter numbers are filled with zeros on the left, "42" to "000042". The text is
                // what gets stored, since the number n would lose those zeros; Ziffernfolge serves
                // only as the digit test.
                const std::string sechs = TextLinksAuffuellen(wert, '0', 6);
                long n = 0;
                if (!Ziffernfolge(sechs, n)) {
                    KommandozeileSeriennummer.clear();
                    return Fehler(KommandozeileFehlerSeriennummer,
                                  Format(Tx("FATALER FEHLER! Die SerienNr \"%s\" ist ung\xFC" "ltig!"), Lesbar(wert)));
                }
                KommandozeileSeriennummer = sechs;
            } else if (BeginntMit(item, "WRITEKRB=")) {
                // Any value but YES is passed over without a warning. YES also switches to batch
                // operation, which makes a serial number, a file and a readable connection file
                // mandatory in Ausfuehren.
                if (Grossbuchstaben(Wert(item, '=')) == "YES") {
                    KommandozeileSchreiben = true;
                    Kommandozeilenbetrieb = true;
                }
            } else {
                Warnung(Format(Tx("Undefinierter Kommandozeilenparameter \"%s\" im Abschnitt /LOAD gefunden!"),
                               Lesbar(item)));
            }
        }
        return true;
    }

    bool Uhrzeit(const std::string& abschnitt) {
        KommandozeileUhrzeit = true;
        // Setting the clock is a batch job too, so the connection checks at the end of Ausfuehren
        // apply to it.
        Kommandozeilenbetrieb = true;
        const std::string wert = Abschnittswert(abschnitt);
        const std::string gross = Grossbuchstaben(Trimmen(wert));
        double zeit = 0;
        // NOW is stored as the time 0; any other text has to be readable by DatumZeitLesen, which
        // gets it in capitals.
        if (gross == "NOW") {
            KommandozeileZeit = 0;
        } else if (DatumZeitLesen(gross, zeit)) {
            KommandozeileZeit = zeit;
        } else {
            return Fehler(KommandozeileFehlerZeit, Format(Tx("FATALER FEHLER! Die Zeitangabe \"%s\" ist ung\xFC" "ltig!"),
                                                          Lesbar(wert)));
        }
        return true;
    }

    bool Standard(const std::string& abschnitt) {
        for (const std::string& item : Eintraege(abschnitt)) {
            if (BeginntMit(item, "DIRECTORY=")) {
                const std::string wert = PfadNormieren(Wert(item, '='));
                // An empty value leaves the folder as it was. Items other than DIRECTORY= are
                // passed over here without a warning.
                if (wert.empty()) continue;
                // Files would land in another folder than the one named.
                const std::optional<std::string> ordner = platform::NameFromNative(Kommandozeilenname(wert));
                if (!ordner) return Fehler(KommandozeileFehlerDatei, NichtDarstellbar(wert));
                KommandozeileVerzeichnis = PfadMitTrenner(*ordner);
            }
        }
        return true;
    }

    void Ausfuehren(const std::vector<std::string>& abschnitte) {
        // A pass of its own, so that the result file is already known when another section fails,
        // even one that stands before it on the line.
        for (const std::string& a : abschnitte) {
            if (BeginntMit(a, "RESULTFILE:") && !Ergebnisdatei(a)) return;
        }
        // Order matters only for repeated settings, where the later one overwrites the earlier.
        // RESULTFILE:, LANGUAGE: and unknown sections match no branch and are skipped.
        for (const std::string& a : abschnitte) {
            if (BeginntMit(a, "CONNECTION:")) {
                if (!Verbindung(a)) return;
            } else if (BeginntMit(a, "LOAD:")) {
                if (!Laden(a)) return;
            } else if (BeginntMit(a, "SETTIME:")) {
                if (!Uhrzeit(a)) return;
            } else if (BeginntMit(a, "DEFAULT:")) {
                if (!Standard(a)) return;
            }
        }
        // These checks wait until all sections are read, because WRITEKRB=, SERNO= and FILE= may
        // come in any order and even in separate LOAD: sections.
        if (KommandozeileSchreiben && KommandozeileSeriennummer.empty()) {
            Fehler(KommandozeileFehlerSeriennummer, Tx("FATALER FEHLER! Es wurde keine Seriennummer \xFC" "bergeben!"));
            return;
        }
        // A write without a file would write an emptied configuration into the controller.
        if (KommandozeileSchreiben && KommandozeileDatei.empty()) {
            Fehler(KommandozeileFehlerDatei, Tx("FATALER FEHLER! Es wurde keine Konfigurationsdatei \xFC" "bergeben!"));
            return;
        }
        // A batch job without a connection could never run nor end.
        if (Kommandozeilenbetrieb && KommandozeileVerbindung.empty()) {
            Fehler(KommandozeileFehlerVerbindung,
                   Format(Tx("FATALER FEHLER! Die Verbindung \"%s\" ist nicht definiert!"), std::string()));
            return;
        }
        // A batch job reaches only the device its connection file names: a file it cannot read ends
        // the run here, before any connection (nobody could answer a question about another file).
        if (Kommandozeilenbetrieb) {
            // ReadTest returns 0 on success, otherwise an error number that SystemfehlerText turns
            // into the reason shown. The connection name cannot be empty at this point because of
            // the check above.
            if (const int fehler = platform::ReadTest(KommandozeileVerbindung); fehler != 0) {
                Fehler(KommandozeileFehlerVerbindung,
                       Format(Tx("FATALER FEHLER! Die Verbindungsdatei \"%s\" kann nicht gelesen werden (%s)!"),
                              KommandozeileVerbindung, SystemfehlerText(fehler)));
            }
        }
    }
};

}  // namespace

void KommandozeileSetzen(const std::vector<std::string>& argumente) { g_argumente = argumente; }

void KommandozeileSetzen(int argc, const char* const* argv) {
    g_argumente.clear();
    // Takes every entry from index 0, so a program name in argv[0] becomes part of the line;
    // KommandozeileAbschnitte drops it as text before the first section. A null entry becomes an
    // empty argument.
    for (int i = 0; i < argc; ++i) g_argumente.emplace_back(argv[i] ? argv[i] : "");
}

std::string KommandozeileText() {
    std::string zeile;
    for (std::size_t i = 0; i < g_argumente.size(); ++i) {
        // The blank lets a "/" at the start of an argument open a section, and it lets a section
        // spread over several arguments: "/LOAD:" and "FILE=a" become "/LOAD: FILE=a".
        if (i > 0) zeile += ' ';
        zeile += g_argumente[i];
    }
    return zeile;
}

std::vector<std::string> KommandozeileAbschnitte(const std::string& zeile) {
    std::vector<std::string> r;
    // Start of the section being read, npos until the first one is found; text before that is
    // ignored.
    std::size_t anfang = std::string::npos;
    for (std::size_t i = 0; i < zeile.size(); ++i) {
        if (!IstAbschnittsanfang(zeile, i)) continue;
        // A section ends where the next one begins, and its slash is left out: "/LOAD: FILE=a
        // /DEFAULT: x" gives "LOAD: FILE=a" and "DEFAULT: x".
        if (anfang != std::string::npos) r.push_back(Trimmen(zeile.substr(anfang, i - anfang)));
        anfang = i + 1;
    }
    // The last section has no successor to close it and runs to the end of the line.
    if (anfang != std::string::npos) r.push_back(Trimmen(zeile.substr(anfang)));
    return r;
}

std::vector<std::string> KommandozeileUnbekannteAbschnitte(const std::string& zeile) {
    std::vector<std::string> r;
    for (const std::string& a : KommandozeileAbschnitte(zeile)) {
        const bool bekannt = std::any_of(std::begin(Schluesselwoerter), std::end(Schluesselwoerter),
                                         [&](const char* key) { return BeginntMit(a, key); });
        // Tests against the same list that IstAbschnittsanfang uses, so what remains are the
        // sections recognised only by their word and colon. Ausfuehren skips those silently; they
        // come to light only through this function.
        if (!bekannt) r.push_back(a);
    }
    return r;
}

std::string UnbekannterAbschnittZeile(const std::string& abschnitt) {
    return "krbsw: the section \"/" + abschnitt +
           "\" is of no kind the command line knows and was passed over; krbsw --help lists the sections.";
}

int Laufsprache() {
    // 0 and 1 are a fixed choice, 1 being English; 2 leaves the decision to the language entry of
    // the current user in the registry.
    if (KommandozeileSprache != 2) return KommandozeileSprache;
    return TTxtSprache::RegistrySpracheEnglisch(false, platform::RegistryRoot::CurrentUser) ? 1 : 0;
}

int KommandozeileAuswerten(std::string& meldung) {
    // Has to come before the sections are read: the handlers write only the settings they find,
    // and the final checks look at all of them.
    KommandozeileInitialisieren();
    const std::vector<std::string> abschnitte = KommandozeileAbschnitte(KommandozeileText());
    // The language first, whatever its place and whatever fails: every message of the run speaks it.
    for (const std::string& a : abschnitte) {
        // Anything other than ENGLISH selects 0, and with several LANGUAGE: sections the last one
        // counts.
        if (BeginntMit(a, "LANGUAGE:"))
            KommandozeileSprache = Grossbuchstaben(Trimmen(Abschnittswert(a))) == "ENGLISH" ? 1 : 0;
    }
    try {
        Sprache.SpracheSchreiben(Laufsprache());
    } catch (const std::exception&) {
        // The program's INI file keeps its language; the start reports the failure.
    }
    // Loaded after the language is set and before Ausfuehren, whose messages go through Tx.
    Sprache.WoerterbuchLaden(true);
    Auswertung a;
    a.Ausfuehren(abschnitte);
    // Empty with code 0 when there was nothing to report; after a warning the code is
    // KommandozeileWarnung, and the settings have been evaluated to the end.
    meldung = a.meldung;
    return a.code;
}
