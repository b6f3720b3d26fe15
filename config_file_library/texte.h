#pragma once
// The library's own message texts (German, Windows-1252). They are shown as they stand: the library
// has no translation.

namespace krbdisk_texte {

inline constexpr const char* SpeichernFehler = "Fehler beim Speichern!";
inline constexpr const char* LadenFehler = "Fehler beim Laden!";
// Formatted with the file name as the caller gave it; one carriage return (no line feed) between the sentences.
inline constexpr const char* KeineKonfigurationsdatei =
    "Die Datei %s kann nicht geladen werden!\r"
    "Entweder wurde sie mit einer fr\xFC" "heren Version von KRBSW erzeugt, oder es handelt sich nicht um "
    "eine KRB-Konfigurationsdatei!";
// A file of a later version of the format than this library knows, formatted like the one above.
inline constexpr const char* NeuereVersion =
    "Die Datei %s kann nicht geladen werden!\r"
    "Sie wurde mit einer neueren Version von KRBSW erzeugt!";
// Formatted with channel number, KRQ number and bus address, in this order.
inline constexpr const char* KanalNichtGefunden =
    "Der Kanal %d im KRQ %d an Bus-Adr. %d wurde in der Kanalliste nicht gefunden!";

// System texts of the I/O errors.
inline constexpr const char* DateiNichtGefunden = "Datei nicht gefunden";
inline constexpr const char* UngueltigerDateiname = "Ung\xFC" "ltiger Dateiname";
inline constexpr const char* ZuVieleDateien = "Zu viele ge\xF6" "ffnete Dateien";
inline constexpr const char* ZugriffVerweigert = "Dateizugriff verweigert";
inline constexpr const char* HinterDateiende = "Versuch hinter dem Dateiende zu lesen";
inline constexpr const char* ZuWenigSpeicher = "Zu wenig Speicherplatz";
inline constexpr const char* EAFehler = "E/A-Fehler %d";
// A link of another user on the path (its name, then the user's name and number), and a name that
// leads to no regular file: the program's texts of the same failures.
inline constexpr const char* FremdeVerknuepfung =
    "Die Verkn\xFC" "pfung \"%s\" geh\xF6" "rt dem Benutzer %s; Verkn\xFC" "pfungen anderer Benutzer folgt das "
    "Programm nicht";
inline constexpr const char* KeineGewoehnlicheDatei =
    "Der Name bezeichnet keine gew\xF6" "hnliche Datei, sondern ein Ger\xE4" "t, eine FIFO oder einen Socket";

}  // namespace krbdisk_texte
