#pragma once
// KRBDISK4: the configuration file library. Saves the configuration record to a .KRB file and loads
// it back, migrating files of the versions "00001" and "00002" to the current version "00003".
//
// File names are zero-terminated UTF-8 texts, as the file system names the files (a backslash is taken
// as a separator); an empty name (or a null pointer) stands for DEFAULT.KRB in the program folder. A name
// holding a character that Windows-1252 cannot hold (the library's texts, and the program's, are
// Windows-1252) or no well-formed UTF-8 is refused: the call fails with the message
// "Ungültiger Dateiname: ..." and touches no file. The library shows no dialogs: its messages
// (Windows-1252 texts, file names in them included) go to the sink the program installs.

#include "Konfiguration.h"

#if defined(KRBDISK_BUILDING)
#define KRBDISK_EXPORT __attribute__((visibility("default")))
#else
#define KRBDISK_EXPORT
#endif

// Kinds of message box a message of the library asks for.
enum KrbdiskMeldungsart : int {
    KrbdiskMeldungPlain = 0,    // plain box with OK: an I/O error
    KrbdiskMeldungWarnung = 1,  // caption "Warnung", warning icon
    KrbdiskMeldungFehler = 2,   // caption "Fehler", error icon
};

typedef void (*KrbdiskMessageSink)(int kind, const char* text);

extern "C" {
// Writes the record as a version "00003" file; true when the file was written completely. The old
// file stays as it was when anything fails.
KRBDISK_EXPORT bool Save_KRB(const char* fileName, TKonfiguration* konfiguration);
// Reads a file of any version into the record; true when a configuration was read (and migrated).
// On false the record is left byte for byte as it was.
KRBDISK_EXPORT bool load_KRB(const char* fileName, TKonfiguration* konfiguration);
// Installs the receiver of the library's messages; a null pointer restores the default (standard error).
KRBDISK_EXPORT void KRBDISK_SetMessageSink(KrbdiskMessageSink sink);
// The receiver installed; a null pointer while the default (standard error) receives them.
KRBDISK_EXPORT KrbdiskMessageSink KRBDISK_GetMessageSink(void);
}
