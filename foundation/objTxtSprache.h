#pragma once
// Translation of user texts. Every user-visible text is written in German where it is used and goes
// through a translator on its way to the screen. The translator looks the German text up in the
// dictionary of the current language (the program path with the extension DEU or ENG) and returns
// the translation, or the German text when there is none; untranslated texts are recorded in the
// dictionary, which is written back at the end of the program. The language code ("DEU", "ENG") is
// kept in the program's INI file; at start-up it comes from the registry or the system locale.
//
// All translators share one dictionary list. Texts are Windows-1252.

#include <chrono>
#include <string>
#include <vector>

#include "registry.h"

// The shared dictionary: lines of the form key=value.
class TMyStringList {
public:
    std::vector<std::string> Zeilen;

    // Index of the first line whose text before its first "=" equals key exactly; -1 when none.
    int SchluesselSuchen(const std::string& key) const;
    // The text behind key and its "=" in that line; empty when the key is missing.
    std::string WertLesen(const std::string& key) const;
    // A non-empty value replaces the key's line (or appends one); an empty value deletes the line.
    void WertSetzen(const std::string& key, const std::string& value);
};

// Line breaks as the translator and the result file treat them: line-feed/carriage-return pairs
// become carriage-return/line-feed pairs, then every other lone carriage return or line feed
// becomes a carriage-return/line-feed pair.
std::string ZeilenumbruecheAngleichen(const std::string& text);

// Every carriage-return/line-feed pair of text replaced by ":CRLF:".
std::string ZeilenumbruecheMarkieren(const std::string& text);

class TTxtSprache {
public:
    TTxtSprache();
    virtual ~TTxtSprache() = default;

    // The translation of the German text g; see the .cpp for the rules.
    std::string Uebersetzen(const std::string& g);

    // Takes the language code (Sprachcode) and remembers it for the next save; loads the list
    // from the dictionary of that code when it is empty or force is set; a missing dictionary
    // empties the list.
    void WoerterbuchLaden(bool force);
    // Writes the list to the dictionary of the language of the last load (safely, up to three
    // attempts). True when written.
    bool WoerterbuchSpeichern();

    // The language code of the INI file, "DEU" when there is none; the value is written back.
    virtual std::string SpracheLesen();
    // Makes "DEU" (0) or "ENG" (1) the program's language and writes it into the INI file, unless
    // the file is write-protected; other numbers write nothing. A failed write throws
    // EIniSchreibfehler; the language is the program's all the same.
    virtual void SpracheSchreiben(int sprachNr);
    // The program's language code: the one SpracheSchreiben gave last, else the INI file's.
    std::string Sprachcode();

    bool IstFremdsprache();

    static bool IstEnglisch(const std::string& text);
    static bool IstBekannteSprache(const std::string& wort);
    // The language chain of the registry: true when it ends in English (see the .cpp).
    static bool RegistrySpracheEnglisch(bool netzwerkSchluessel, platform::RegistryRoot root);
    static bool RegistrySpracheVorhanden(platform::RegistryRoot root, const std::string& schluesselName);
    static std::string RegistrySpracheLesen(platform::RegistryRoot root, const std::string& schluesselName);
    // "GERMAN" or "ENGLISH" by the system locale.
    static std::string SystemSprache();
    // The program path with the first three characters of the code as extension.
    static std::string Woerterbuchdatei(const std::string& code);

    // The program's INI file, and the section of the language entry.
    static std::string IniDatei();
    static std::string IniSektion();

    // A test switch, off in the program: while on, the key of every text that Uebersetzen did not
    // find is noted once, in the order of the first miss (the miss records the text with itself as
    // value, so later lookups find it: only the first one counts).
    static void FehlendeAufzeichnen(bool an);
    static std::vector<std::string> FehlendeSchluessel();

    // The pause between two attempts of WoerterbuchSpeichern (tests shorten it).
    static std::chrono::milliseconds Speicherpause;

private:
    TMyStringList* liste_;
};

// The translation of the German text by the program's dictionary (Sprache.Uebersetzen): the one
// short form that every file showing or logging a text uses.
std::string Tx(const std::string& text);

// The key under which the translator looks the German text up in the dictionary; empty for a text it
// gives back without a look-up (one beginning with "//", one without letters).
std::string Woerterbuchschluessel(const std::string& g);

// An operating-system error number as a text in the program's language: German texts of our own for
// the common errors, translated like every other text (the machine's locale plays no part). For
// platform::kForeignLink the text names the link that stopped this thread's last save and its owner.
std::string SystemfehlerText(int fehler);

// The shared dictionary list.
TMyStringList& GemeinsamesWoerterbuch();

// Start-up of the translation: the language of the network key is written into the INI file (errors
// ignored) and the shared list is emptied.
void TxtSpracheInitialisieren();
