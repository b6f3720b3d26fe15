#pragma once
// The program settings Einstellungen in the registry of the current user, key
// "software\tarvo\krbsw\2.50": read at start-up (the key is created with the defaults when it is
// missing) and written back at shutdown. One registry object lives from start-up to shutdown.

#include <cstdint>
#include <string>

inline constexpr const char* EinstellungenSchluessel = "software\\tarvo\\krbsw\\2.50";

// Creates the registry object; true when the key exists, otherwise the key is created and false
// returned.
bool EinstellungenRegistryOeffnen();
// Reads every value into Einstellungen; false (nothing changed) when the key cannot be opened. A
// value that is missing or of another type keeps the value the settings hold (the defaults); a bus
// address outside 0..255 too. A language other than 0 or 1 becomes 0. The file name is taken whole; a default file format other than ".CSV"
// and ".KRB" becomes ".CSV".
bool EinstellungenLaden();
// Writes every value from Einstellungen; false when there is no registry object or the key does not
// open, or a value could not be written. Without letzteDatei the last file name and the last
// connection keep what the store holds (a window that is not the store's owner of them).
bool EinstellungenSpeichern(bool letzteDatei = true);
void EinstellungenRegistryFreigeben();

// Start-up: defaults, then the registry (defaults written into a new key or after a failed read).
void EinstellungenStarten();

// The language the next start takes: "LANGUAGE" = "GERMAN" (0) or "ENGLISH" (1) under the program's
// key "\Software\TARVO\krbsw" of the current user. False when it could not be written.
bool SpracheFuerNaechstenStartSchreiben(int32_t language);
