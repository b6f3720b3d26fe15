#pragma once
// The command line of the program. It keeps the syntax of the program's users: sections that begin
// with "/" and a keyword, items separated by ",", values behind "=":
//
//   krbsw /CONNECTION:NAME=PLANT,BUSADR=2 /LOAD:FILE=/home/u/plan.krb,SERNO=12345,WRITEKRB=YES
//
// The arguments are joined with blanks into one line. A "/" begins a section only at the start of
// an argument or after a blank, and only when a section keyword (or another "WORD:") follows, blanks
// ignored; so paths with "/" stay whole. Keywords, keys and the values YES, NOW, READ and ENGLISH
// are compared in capitals; values that name files or folders keep their case.
//
// The evaluation writes the batch-mode globals (Kommandozeile.h) and gives a result code: 0 nothing
// to report, 1 a warning, negative a fatal error of the start.

#include <string>
#include <vector>

// Result codes of the evaluation.
inline constexpr int KommandozeileWarnung = 1;
inline constexpr int KommandozeileFehlerErgebnisverzeichnis = -100;
inline constexpr int KommandozeileFehlerErgebnisdateiname = -101;
inline constexpr int KommandozeileFehlerVerbindung = -1001;
inline constexpr int KommandozeileFehlerKoppler = -1002;
inline constexpr int KommandozeileFehlerBusadresse = -1003;
inline constexpr int KommandozeileFehlerDatei = -1004;
inline constexpr int KommandozeileFehlerSeriennummer = -1006;
inline constexpr int KommandozeileFehlerZeit = -1007;

// Remembers the process's arguments (argv[0] the program itself) as the command line to evaluate.
void KommandozeileSetzen(const std::vector<std::string>& argumente);
void KommandozeileSetzen(int argc, const char* const* argv);

// The remembered arguments joined with blanks.
std::string KommandozeileText();

// Evaluates the remembered command line: resets the batch-mode globals, then sets them from the
// sections. The language comes first: the run's language (Laufsprache) is written into the program's
// INI file and its dictionary loaded before any message is made, so that a command line that fails
// is reported in the language it asks for. Returns the result code; meldung receives the error or the
// last warning (translated), or stays empty.
int KommandozeileAuswerten(std::string& meldung);

// The language of the run: the command line's (KommandozeileSprache), else the one the registry
// chooses (which falls back to the system's). 0 German, 1 English.
int Laufsprache();

// The sections of a joined command line, each without its "/" and trimmed; the text in front of the
// first section (the program itself) is not among them.
std::vector<std::string> KommandozeileAbschnitte(const std::string& zeile);

// The sections of a joined command line of a kind the program does not know (a mistyped keyword such
// as "SETIME:"): the evaluation passes over them, as it always did, without a result.
std::vector<std::string> KommandozeileUnbekannteAbschnitte(const std::string& zeile);
// The line on standard error that names such a section (as the command line gave it, without its "/").
std::string UnbekannterAbschnittZeile(const std::string& abschnitt);
