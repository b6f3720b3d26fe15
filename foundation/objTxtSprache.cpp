#include "objTxtSprache.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "KRBVAR.h"
#include "file_names.h"
#include "obj_inifiles.h"
#include "program_folder.h"
#include "file_gate.h"
#include "safe_file.h"
#include "standard_error.h"
#include "swtools10.h"
#include "system_language.h"
#include "text_file.h"

namespace {

// The shared list and the language code of its last load.
struct Woerterbuch {
    TMyStringList liste;
    std::string sprachcode;
    bool geladen = false;
    // The language last written (SpracheSchreiben), whether or not the INI file took it.
    std::string laufcode;
    // The test switch and the keys it noted.
    bool fehlendeAufzeichnen = false;
    std::vector<std::string> fehlende;
};

Woerterbuch& woerterbuch() {
    static Woerterbuch w;
    return w;
}

std::string alleErsetzen(std::string text, const std::string& alt, const std::string& neu) {
    std::size_t pos = 0;
    while ((pos = text.find(alt, pos)) != std::string::npos) {
        text.replace(pos, alt.size(), neu);
        pos += neu.size();
    }
    return text;
}

bool hatBuchstaben(const std::string& s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
        if (u == 0xC4 || u == 0xD6 || u == 0xDC || u == 0xE4 || u == 0xF6 || u == 0xFC) return true;
    }
    return false;
}

const char* const kCrlfMarke = ":CRLF:";
const char* const kGleichMarke = ":_EQUAL_:";
const char* const kTarvoSchluessel = "\\Software\\TARVO\\";
const char* const kNetzwerkName = "TARVONET";

void zeilenLesen(const std::string& datei, std::vector<std::string>& zeilen, int& fehler) {
    std::string inhalt;
    fehler = platform::ReadFileBytes(datei, inhalt);
    // A dictionary saved by an editor that marks UTF-8: the mark is no part of the first key.
    platform::SkipByteOrderMark(inhalt);
    zeilen = platform::SplitTextLines(inhalt);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int TMyStringList::SchluesselSuchen(const std::string& key) const {
    for (std::size_t i = 0; i < Zeilen.size(); ++i) {
        const std::string& z = Zeilen[i];
        const auto gleich = z.find('=');
        if (gleich != std::string::npos && z.compare(0, gleich, key) == 0 && gleich == key.size())
            return static_cast<int>(i);
    }
    return -1;
}

std::string TMyStringList::WertLesen(const std::string& key) const {
    const int i = SchluesselSuchen(key);
    if (i < 0) return {};
    return Zeilen[static_cast<std::size_t>(i)].substr(key.size() + 1);
}

void TMyStringList::WertSetzen(const std::string& key, const std::string& value) {
    const int i = SchluesselSuchen(key);
    if (value.empty()) {
        if (i >= 0) Zeilen.erase(Zeilen.begin() + i);
        return;
    }
    if (i >= 0)
        Zeilen[static_cast<std::size_t>(i)] = key + "=" + value;
    else
        Zeilen.push_back(key + "=" + value);
}

TMyStringList& GemeinsamesWoerterbuch() { return woerterbuch().liste; }

// ---------------------------------------------------------------------------------------------

std::string ZeilenumbruecheAngleichen(const std::string& text) {
    const std::string s = alleErsetzen(text, "\n\r", "\r\n");
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string ZeilenumbruecheMarkieren(const std::string& text) { return alleErsetzen(text, "\r\n", kCrlfMarke); }

// ---------------------------------------------------------------------------------------------

std::chrono::milliseconds TTxtSprache::Speicherpause{3000};

TTxtSprache::TTxtSprache() : liste_(&GemeinsamesWoerterbuch()) {}

// 1. A text beginning with "//" (after blanks) stays as it is.
// 2. Line breaks are brought to CR LF.
// 3. A text without letters stays as it is.
// 4. The key is the text with ":CRLF:" for its line breaks and ":_EQUAL_:" for every "="; the
//    recorded value has only the line breaks marked.
// 5. A non-empty dictionary value is the translation (":CRLF:" turned back into line breaks).
// 6. Otherwise the text is recorded under its key and returned: the next lookup finds it.
namespace {

// Rules 1 to 4: false for a text that stays as it is (s then holds it), else s, wert and schluessel.
bool Nachschlagen(const std::string& g, std::string& s, std::string& wert, std::string& schluessel) {
    if (Trimmen(g).rfind("//", 0) == 0) {
        s = g;
        return false;
    }
    s = ZeilenumbruecheAngleichen(g);
    if (!hatBuchstaben(s)) return false;
    wert = ZeilenumbruecheMarkieren(s);
    schluessel = alleErsetzen(wert, "=", kGleichMarke);
    return true;
}

}  // namespace

std::string Woerterbuchschluessel(const std::string& g) {
    std::string s, wert, schluessel;
    Nachschlagen(g, s, wert, schluessel);
    return schluessel;
}

std::string TTxtSprache::Uebersetzen(const std::string& g) {
    std::string s, wert, schluessel;
    if (!Nachschlagen(g, s, wert, schluessel)) return s;
    const std::string uebersetzung = alleErsetzen(liste_->WertLesen(schluessel), kCrlfMarke, "\r\n");
    if (!uebersetzung.empty()) return uebersetzung;
    Woerterbuch& w = woerterbuch();
    if (w.fehlendeAufzeichnen && std::find(w.fehlende.begin(), w.fehlende.end(), schluessel) == w.fehlende.end())
        w.fehlende.push_back(schluessel);
    liste_->WertSetzen(schluessel, wert);
    return s;
}

void TTxtSprache::FehlendeAufzeichnen(bool an) {
    woerterbuch().fehlendeAufzeichnen = an;
    woerterbuch().fehlende.clear();
}

std::vector<std::string> TTxtSprache::FehlendeSchluessel() { return woerterbuch().fehlende; }

void TTxtSprache::WoerterbuchLaden(bool force) {
    Woerterbuch& w = woerterbuch();
    w.sprachcode = Sprachcode();
    w.geladen = true;
    std::vector<std::string> zeilen;
    int fehler = 0;
    zeilenLesen(Woerterbuchdatei(w.sprachcode), zeilen, fehler);
    if (fehler != 0) {
        liste_->Zeilen.clear();
        return;
    }
    if (liste_->Zeilen.empty() || force) liste_->Zeilen = std::move(zeilen);
}

bool TTxtSprache::WoerterbuchSpeichern() {
    Woerterbuch& w = woerterbuch();
    std::vector<std::string> zeilen = liste_->Zeilen;
    std::string code = w.sprachcode;
    if (!w.geladen) {
        // Nothing was ever loaded: the dictionary on disk is kept and only the texts recorded since
        // the start are added to it.
        if (zeilen.empty()) return true;
        code = Sprachcode();
        int fehler = 0;
        std::vector<std::string> datei;
        zeilenLesen(Woerterbuchdatei(code), datei, fehler);
        if (fehler != 0 && fehler != ENOENT) return false;
        TMyStringList vereint;
        vereint.Zeilen = std::move(datei);
        for (const auto& z : zeilen) {
            const auto gleich = z.find('=');
            if (gleich == std::string::npos || vereint.SchluesselSuchen(z.substr(0, gleich)) < 0)
                vereint.Zeilen.push_back(z);
        }
        zeilen = std::move(vereint.Zeilen);
    }
    const std::string inhalt = platform::JoinCrLfLines(zeilen);
    const std::string datei = Woerterbuchdatei(code);
    constexpr int kVersuche = 3;
    int fehler = 0;
    for (int versuch = 1; versuch <= kVersuche; ++versuch) {
        fehler = platform::WriteFileSafely(datei, inhalt);
        if (fehler == 0) return true;
        // A refusal that no wait changes (another user's link, no regular file) is not tried again.
        if (fehler == platform::kForeignLink || fehler == platform::kNotRegularFile) break;
        if (versuch < kVersuche) WartenBlockierend(static_cast<uint32_t>(Speicherpause.count()));
    }
    platform::StandardErrorLine(Format(Uebersetzen("Das W\xF6" "rterbuch \"%s\" kann nicht gespeichert werden (%s)."),
                                       datei, SystemfehlerText(fehler)));
    return false;
}

std::string TTxtSprache::IniDatei() { return platform::ProgramPathWithExtension(".INI"); }

std::string TTxtSprache::IniSektion() { return platform::kProgramBaseName; }

std::string TTxtSprache::SpracheLesen() {
    TIni_file ini(IniDatei());
    const std::string code = ini.ReadString(IniSektion(), "LANGUAGE", "DEU");
    // Written back so that the entry exists; a failure does not matter. An entry that already holds
    // the value needs no write.
    if (!ini.ValueExists(IniSektion(), "LANGUAGE") || ini.ReadString(IniSektion(), "LANGUAGE", "") != code)
        ini.platform::IniFile::WriteString(IniSektion(), "LANGUAGE", code);
    return code;
}

std::string TTxtSprache::Sprachcode() {
    const std::string& lauf = woerterbuch().laufcode;
    return lauf.empty() ? SpracheLesen() : lauf;
}

void TTxtSprache::SpracheSchreiben(int sprachNr) {
    // The program speaks it from now on, also when the INI file cannot keep it (write-protected, in a
    // folder that takes no file).
    if (sprachNr == 0) woerterbuch().laufcode = "DEU";
    if (sprachNr == 1) woerterbuch().laufcode = "ENG";
    TIni_file ini(IniDatei());
    if (ini.IsReadOnly()) return;
    if (sprachNr == 0)
        ini.WriteString(IniSektion(), "LANGUAGE", "DEU");
    else if (sprachNr == 1)
        ini.WriteString(IniSektion(), "LANGUAGE", "ENG");
}

bool TTxtSprache::IstFremdsprache() { return Sprachcode() != "DEU"; }

bool TTxtSprache::IstEnglisch(const std::string& text) { return Grossbuchstaben(Trimmen(text)) == "ENGLISH"; }

bool TTxtSprache::IstBekannteSprache(const std::string& wort) { return wort == "GERMAN" || wort == "ENGLISH"; }

// The word is read from the given root when its key holds a non-empty LANGUAGE text, else from the
// local machine; English when that word is.
bool TTxtSprache::RegistrySpracheEnglisch(bool netzwerkSchluessel, platform::RegistryRoot root) {
    const std::string name = netzwerkSchluessel ? kNetzwerkName : platform::kProgramBaseName;
    const std::string wort = RegistrySpracheVorhanden(root, name)
                                 ? RegistrySpracheLesen(root, name)
                                 : RegistrySpracheLesen(platform::RegistryRoot::LocalMachine, name);
    return IstEnglisch(wort);
}

bool TTxtSprache::RegistrySpracheVorhanden(platform::RegistryRoot root, const std::string& schluesselName) {
    platform::Registry reg(root);
    if (!reg.OpenKeyReadOnly(kTarvoSchluessel + schluesselName)) return false;
    const auto wert = reg.ReadString("LANGUAGE");
    return wert && !wert->empty();
}

// An open key gives its LANGUAGE word (upper case, without blanks), or the system language when the
// word is neither GERMAN nor ENGLISH. A key that does not open (or a value that cannot be read as
// text) falls back to the network key, and the network key to the system language.
std::string TTxtSprache::RegistrySpracheLesen(platform::RegistryRoot root, const std::string& schluesselName) {
    platform::Registry reg(root);
    if (reg.OpenKeyReadOnly(kTarvoSchluessel + schluesselName)) {
        const bool vorhanden = reg.ValueExists("LANGUAGE");
        const auto wert = reg.ReadString("LANGUAGE");
        if (wert || !vorhanden) {
            const std::string wort = Grossbuchstaben(Trimmen(wert.value_or("")));
            return IstBekannteSprache(wort) ? wort : SystemSprache();
        }
    }
    if (Grossbuchstaben(schluesselName) != kNetzwerkName) return RegistrySpracheLesen(root, kNetzwerkName);
    return SystemSprache();
}

std::string TTxtSprache::SystemSprache() {
    return platform::CurrentSystemLanguage() == platform::SystemLanguage::German ? "GERMAN" : "ENGLISH";
}

std::string TTxtSprache::Woerterbuchdatei(const std::string& code) {
    return platform::ProgramPathWithExtension("." + code.substr(0, 3));
}

std::string SystemfehlerText(int fehler) {
    const char* text = nullptr;
    TTxtSprache sprache;
    if (fehler == platform::kForeignLink) {
        const platform::ForeignLink& link = platform::LastForeignLink();
        return Format(sprache.Uebersetzen("Die Verkn\xFC" "pfung \"%s\" geh\xF6" "rt dem Benutzer %s; Verkn\xFC" "pfungen "
                                          "anderer Benutzer folgt das Programm nicht"),
                      platform::ShownNativeName(platform::SystemName::Given(link.link.c_str())), link.ShownOwner());
    }
    if (fehler == platform::kNotRegularFile) {
        // What is there, as the last refusal of this thread found it.
        switch (platform::LastNotRegularKind()) {
            case S_IFIFO: return sprache.Uebersetzen("Der Name bezeichnet keine gew\xF6" "hnliche Datei, sondern eine FIFO");
            case S_IFCHR:
            case S_IFBLK: return sprache.Uebersetzen("Der Name bezeichnet keine gew\xF6" "hnliche Datei, sondern ein Ger\xE4" "t");
            case S_IFSOCK:
                return sprache.Uebersetzen("Der Name bezeichnet keine gew\xF6" "hnliche Datei, sondern einen Socket");
            default: break;
        }
        return sprache.Uebersetzen("Der Name bezeichnet keine gew\xF6" "hnliche Datei, sondern ein Ger\xE4" "t, eine FIFO "
                                   "oder einen Socket");
    }
    if (fehler == platform::kNotOwnFile)
        return sprache.Uebersetzen("Die Datei hat einen weiteren Namen (eine harte Verkn\xFC" "pfung) oder geh\xF6" "rt "
                                   "einem anderen Benutzer; das Programm schreibt nicht hinein");
    if (fehler == platform::kNotCharacterDevice)
        return sprache.Uebersetzen("Der Name bezeichnet kein Ger\xE4" "t");
    switch (fehler) {
        case ENOENT: text = "Datei oder Ordner nicht gefunden"; break;
        case ENOTDIR: text = "Ein Teil des Pfades ist kein Ordner"; break;
        case EISDIR: text = "Der Name bezeichnet einen Ordner"; break;
        case EACCES: text = "Zugriff verweigert"; break;
        case EPERM: text = "Vorgang nicht erlaubt (etwa bei einer unver\xE4" "nderlichen Datei)"; break;
        case EROFS: text = "Der Datentr\xE4" "ger ist schreibgesch\xFC" "tzt"; break;
        case ENOSPC:
        case EDQUOT: text = "Kein Speicherplatz mehr auf dem Datentr\xE4" "ger"; break;
        case EFBIG: text = "Die Datei ist zu gro\xDF"; break;
        case ENAMETOOLONG: text = "Der Dateiname ist zu lang"; break;
        case EEXIST: text = "Die Datei existiert bereits"; break;
        case EMFILE:
        case ENFILE: text = "Zu viele ge\xF6" "ffnete Dateien"; break;
        case EBUSY:
        case ETXTBSY: text = "Die Datei wird gerade verwendet"; break;
        case EIO: text = "Ein-/Ausgabefehler"; break;
        case ECONNREFUSED: text = "Verbindung abgelehnt"; break;
        case ETIMEDOUT: text = "Zeit\xFC" "berschreitung"; break;
        case ECANCELED: text = "Der Vorgang wurde abgebrochen"; break;
        case ENXIO: text = "Am anderen Ende liest niemand, oder das Ger\xE4" "t fehlt"; break;
        case EPIPE: text = "Am anderen Ende liest niemand mehr"; break;
        case ELOOP: text = "Zu viele Verkn\xFC" "pfungen hintereinander"; break;
        default: break;
    }
    if (text) return sprache.Uebersetzen(text);
    return Format(sprache.Uebersetzen("Systemfehler %d"), fehler);
}

void TxtSpracheInitialisieren() {
    try {
        TTxtSprache sprache;
        sprache.SpracheSchreiben(
            TTxtSprache::RegistrySpracheEnglisch(true, platform::RegistryRoot::CurrentUser) ? 1 : 0);
    } catch (...) {
        // The language stays as the INI file has it.
    }
    Woerterbuch& w = woerterbuch();
    w.liste.Zeilen.clear();
    w.sprachcode.clear();
    w.geladen = false;
    // The INI file speaks for the language until the command line's evaluation gives the run's own.
    w.laufcode.clear();
}

std::string Tx(const std::string& text) { return Sprache.Uebersetzen(text); }
