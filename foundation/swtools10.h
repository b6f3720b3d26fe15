#pragma once
// The free helper routines of the whole program: texts, file names, paths, numbers, time and date,
// waits and stopwatches, running programs, and the scrambling of short texts.
//
// Texts are std::string holding Windows-1252 bytes. Positions in texts count from 1, 0 means
// "none". Paths accept "\" and "/" as separators; paths the routines build use "/".

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A dynamic array of texts.
using Tstringarray = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------------
// Field splitters. Each removes one field from the front of text and returns it.

// The field up to the first delimiter (with quoteAware, the first delimiter outside double quotes).
// An empty text or a text starting with the delimiter yields an empty field and loses one character.
// Otherwise: a leading double quote is dropped, the delimiter at the field's end is dropped, a
// trailing double quote is dropped and the field is trimmed.
std::string FeldAbtrennen(std::string& text, char delimiter, bool quoteAware);

// As FeldAbtrennen, but quotes stay in the field, and a field that is exactly one blank is returned
// as one blank instead of being trimmed to nothing.
std::string FeldAbtrennenMitLeerzeichen(std::string& text, char delimiter, bool quoteAware);

// The text that "WertNachSchluessel" returns when the key does not occur.
inline constexpr const char* KeyNotFoundText = "KEY NOT FOUND";
// The character that separates the single end keys of WertNachSchluessel (broken bar).
inline constexpr char EndKeySeparator = '\xA6';

// The value behind key in text, searched from position start on, up to the nearest of the end keys
// (separated by EndKeySeparator) or the end of the text; trimmed, and with stripQuotes without the
// enclosing double quotes. An empty key is found at once. KeyNotFoundText when the key is missing;
// an empty text when start is not below the text's length.
std::string WertNachSchluessel(const std::string& text, int start, const std::string& key, bool stripQuotes,
                               bool quoteAware, const std::string& endKeys);

// ---------------------------------------------------------------------------------------------------
// Search.

// Position of sub in text, searching from start on; 0 when not found.
int PositionAb(int start, const std::string& sub, const std::string& text);
// Position of the last occurrence of sub lying wholly within the first n characters of text
// (n = 0: the whole text); 0 when there is none.
int LetztePosition(int n, const std::string& sub, const std::string& text);
// True when an odd number of quote characters stands in text up to and including position.
bool InAnfuehrung(const std::string& text, int position, char quote);
// Number of non-overlapping occurrences of sub in text, counted from the left (0 for an empty sub).
int VorkommenZaehlen(const std::string& sub, const std::string& text);
// The first run of digits in text, with a "-" directly in front of it taken as the sign; 0 when there
// is no digit or the number does not fit a 32-bit integer.
int32_t ZahlAusText(const std::string& text);
bool IstZiffer(char c);

// ---------------------------------------------------------------------------------------------------
// Text shaping.

// Characters trimmed from both ends of a text: the blank and the control characters.
std::string Trimmen(const std::string& text);

// Trims, then removes one quote character at the start and one at the end when present.
std::string AnfuehrungEntfernen(const std::string& text, char quote);
// Appends (prepends) fill until the text has length characters, then keeps the first length ones.
std::string TextRechtsAuffuellen(const std::string& text, char fill, int length);
std::string TextLinksAuffuellen(const std::string& text, char fill, int length);
// Wraps the text at blanks to lines of about width characters; a break is a line feed followed by a
// carriage return.
std::string TextUmbrechen(const std::string& text, int width);
// Upper case of a..z and of the umlauts; the sharp s and all other characters stay.
std::string Grossbuchstaben(const std::string& text);
// The same in place: the text's own string, without a copy.
void GrossbuchstabenSetzen(std::string& text);
// The capital of one character by the same rule.
char Grossbuchstabe(char c);
// Conversion of a whole text between code page 850 (the devices' text) and Windows-1252.
std::string OemNachAnsi(const std::string& text);
std::string AnsiNachOem(const std::string& text);
// Puts the text on the clipboard as plain text; false when no clipboard is available.
bool TextInZwischenablage(const std::string& text);

// ---------------------------------------------------------------------------------------------------
// File names and paths.

// The file name between the last separator and the last "." behind it (up to the end without one).
std::string DateinameOhneEndung(const std::string& path);
// The file name part of the path; without suffix when it ends with suffix (exact comparison).
std::string DateinameOhneSuffix(const std::string& path, const std::string& suffix);
// The same, with the suffix compared without regard to case ("x.con" and "x.CON" both give "x").
std::string FileNameWithoutSuffixIgnoringCase(const std::string& path, const std::string& suffix);
// The path with, respectively without, one trailing separator. An empty path stays empty, the root
// "/" stays "/".
std::string PfadMitTrenner(const std::string& path);
std::string PfadOhneTrenner(const std::string& path);
// The folder of the system's programs and the folder for temporary files ($TMPDIR, else /tmp), each
// with a trailing "/".
std::string SystemverzeichnisLesen();
std::string TempverzeichnisLesen();
// A path longer than maximum that contains a separator loses leading folders, replaced by "../".
std::string PfadKuerzen(const std::string& path, int maximum);
// True when the name has at most 80 characters, all from the file-name character set.
bool DateinameGueltig(const std::string& name);
// Every character outside the file-name character set becomes "_"; the name is cut to 80 characters.
std::string DateinameBereinigen(const std::string& name);
// The names of the entries of folder that match mask ("*" and "?" wild cards, letters compared
// without case) and are not folders, in the order the file system lists them. Returns the count.
// An entry whose name Windows-1252 cannot hold is left out; unbrauchbar, when given, receives such
// names as they can be shown, so that the caller can say which files it cannot use.
int DateienSuchen(const std::string& folder, const std::string& mask, Tstringarray& names,
                  Tstringarray* unbrauchbar = nullptr);
// Copies the file, replacing an existing target; true on success. A target that is the source itself
// (after links) is left as it is, with true.
bool DateiKopieren(const std::string& source, const std::string& target);
// A path given with "\" or "/" separators, written with "/".
std::string PfadNormieren(const std::string& path);

// ---------------------------------------------------------------------------------------------------
// Numbers.

// n with two decimals: 5 -> "0.05", 105 -> "1.05", 1234 -> "12.34".
std::string VersionText(int n);
// The shortest decimal text of value within tolerance, with at most digits significant digits and
// the decimal comma (exponent form for large numbers).
std::string GleitkommaText(double value, int digits, double tolerance);
// Five bytes as a big-endian two's-complement number, sign-extended.
int64_t Int40Lesen(const uint8_t bytes[5]);
// Reads a decimal number as files write it: "," or "." as the decimal separator, an optional sign,
// an optional exponent, blanks around it. False (value untouched) when the text is no number.
bool ZahlLesen(std::string_view text, double& value);

// ---------------------------------------------------------------------------------------------------
// Format: the printf-style patterns of the program (%d %i %u %x %X %o %c %s %f %e %E %g %G %%, with
// flags, width, precision and "*"; length modifiers are accepted and ignored). Arguments are typed:
// a conversion whose argument is missing or of a kind it cannot take is written as it stands in the
// pattern, so a wrong pattern (for instance a translated one) never reads a wrong argument. Floating
// conversions write the regional decimal separator.

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Floating, Text };
    FormatArg(int v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(long v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(long long v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(short v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(signed char v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned short v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned char v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(bool v) : kind_(Kind::Signed), i_(v ? 1 : 0) {}
    FormatArg(char v) : kind_(Kind::Text), c_(v), einzeln_(true) {}
    FormatArg(double v) : kind_(Kind::Floating), d_(v) {}
    FormatArg(float v) : kind_(Kind::Floating), d_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}
    FormatArg(const std::string& v) : kind_(Kind::Text), s_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}

    Kind kind() const { return kind_; }
    long long asSigned() const { return kind_ == Kind::Unsigned ? static_cast<long long>(u_) : i_; }
    unsigned long long asUnsigned() const {
        return kind_ == Kind::Signed ? static_cast<unsigned long long>(i_) : u_;
    }
    double asFloating() const { return d_; }
    // A text argument is not copied: it lives as long as the call of Format.
    std::string_view asText() const { return einzeln_ ? std::string_view(&c_, 1) : s_; }

private:
    Kind kind_;
    long long i_ = 0;
    unsigned long long u_ = 0;
    double d_ = 0;
    std::string_view s_;
    char c_ = 0;
    bool einzeln_ = false;
};

std::string FormatList(std::string_view pattern, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return FormatList(pattern, {FormatArg(args)...});
}

// ---------------------------------------------------------------------------------------------------
// Password scrambling: each character of text exclusive-or the key character at its position,
// appended to result. False (result untouched) when the key is shorter than the text.
bool TextXor(const std::string& text, std::string& result, const std::string& key);

// ---------------------------------------------------------------------------------------------------
// Abort flag, stopwatches and waits.

// The user's or the program's request to abort a running operation. The waits never reset it.
extern std::atomic<bool> Abbruch;

inline constexpr int StoppuhrAnzahl = 500;       // slots 1..500
inline constexpr int StoppuhrReserviert = 500;  // kept for the waits, never handed out

// The lowest free slot of 1..499, now taken; -1 when all are taken.
int StoppuhrBelegen();
// Frees a slot of 1..499; other numbers are ignored.
void StoppuhrFreigeben(int slot);
// Starts slot 1..500 (marking it taken); another number shows "Set_timer: Timer %d not available!".
void StoppuhrStarten(int slot);
// Seconds since the slot was started; another number shows "Stoptimer: Timer %d not available!" and
// gives 0.
double StoppuhrLesen(int slot);

// Processes pending window messages until the time has run, returning true; returns false as soon as
// Abbruch is set. Each wait keeps its own deadline, so nested waits do not lengthen each other.
bool Warten(uint32_t milliseconds);
// Sleeps in 1 ms steps until the time has run; always true. Processes no window messages.
bool WartenBlockierend(uint32_t milliseconds);

// Start-up of the helpers: all stopwatches free but the reserved one, Abbruch false unless a stop
// signal came (stop_signals.h).
void Swtools10Initialisieren();

// ---------------------------------------------------------------------------------------------------
// Date and time. Date-time values are days since 30 December 1899 with the time of day as fraction.

// The regional decimal separator.
char DezimaltrennzeichenLesen();
// 0..80 -> 2000..2080, 81..1900 -> plus 1900, above 1900 unchanged.
int JahrVierstellig(int year);
// seconds / 86400 + 29221 (1 January 1980).
double SekundenSeit1980ZuDatum(uint32_t seconds);
// The last day of the month that falls on weekday (1 = Sunday .. 7 = Saturday); 0 for bad input.
int LetzterWochentagImMonat(int weekday, int year, int month);

// The day of one switch-over of a summer-time rule: with year != 0 that fixed date, else the
// week-th (1..4, 5 = last) weekday (0 = Sunday) of the month; at hour:minute:second.
struct ZeitzonenUmstellung {
    int year = 0;
    int month = 0;  // 0: no rule
    int weekday = 0;
    int week = 0;   // or the day of month when year != 0
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A zone's rule: UTC = local standard time + bias minutes; summer time adds daylightBias minutes.
// The daylight start is given in standard time, the standard start in summer time.
struct ZeitzonenRegel {
    int bias = 0;
    int daylightBias = 0;
    ZeitzonenUmstellung daylightStart;
    ZeitzonenUmstellung standardStart;
};

// Whether the UTC date-time falls in summer time by the rule. Zones whose summer time spans the turn
// of the year are handled too (summer time from the daylight start on or before the standard start).
bool IstSommerzeitNachRegel(const ZeitzonenRegel& regel, double utc);

// Whether the UTC date-time falls in summer time by the system's time-zone database (TZ honoured).
bool IstSommerzeit(double utc);
// Local date-time to UTC. mode on entry: -1 decide, 0 standard time, 1 summer time; on return 0 or 1,
// the offset applied. Deciding: a local time that occurs twice (the hour repeated when summer time
// ends) is taken in summer time, its first occurrence; a local time that does not occur (the hour
// skipped when summer time starts) is taken in standard time, the offset in force before the change.
double UtcAusOrtszeit(int& mode, double local);
// The offset of the zone's standard time from UTC in whole hours (1 for Central Europe).
int UtcVersatzStunden();
// UTC date-time to local date-time; summer tells whether that instant is in summer time. An invalid
// date-time gives 0 and leaves summer untouched.
double OrtszeitAusUtc(bool& summer, double utc);

// The date-time as text by format code: 0 "dd.mm.yy hh:nn", 1 "dd.mm.yy hh:nn:ss",
// 2 "dd.mm.yyyy hh:nn", 3 "dd.mm.yyyy hh:nn:ss", 4 "dd. mmmm yyyy hh:nn", 5 "dd. mmmm yyyy hh:nn:ss",
// 6 "dddd dd. mmmm yyyy hh:nn:ss", 10 "dd.mm.yyyy", 11 "hh.nn.ss", 20 the short date format,
// 21 the long time format, 22 both with a blank between; any other code as 0.
std::string DatumZeitText(int code, double dateTime);
// The date-time by a pattern of the codes d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss; ":" is
// the time separator, "/" the date separator, text in double or single quotes and every other
// character literal.
std::string DatumZeitMuster(const std::string& pattern, double dateTime);

// ---------------------------------------------------------------------------------------------------
// Running programs and processes.

// The process exit code that stands for "still running".
inline constexpr int ProzessLaeuftCode = 259;
// A time-out that never passes.
inline constexpr uint32_t KeinZeitlimit = 0xFFFFFFFFu;

// Result codes of ProgrammAusfuehren below 0.
inline constexpr int ProgrammNichtGestartet = -1;
inline constexpr int ProgrammNichtBeendet = -2;
inline constexpr int ProgrammAbgebrochen = -3;
inline constexpr int ProgrammWartenFehler = -4;

// Opens the file with the desktop's default application (xdg-open) in folder. Above 32: success;
// 2: the file does not exist; 31: nothing could open it.
int ShellAusfuehren(const std::string& file, const std::string& parameters, const std::string& folder,
                    int showMode);

// Starts the program with the argument vector (no shell) in the program's folder and waits up to
// timeoutMs for it (0: do not wait, KeinZeitlimit: wait until it ends). With output, the program's
// standard output and standard error are captured through a pipe and replace the list's content.
// Returns the exit code (128 + the signal number when a signal ended it; 259 when not waited for),
// -1 when it did not start, -3 when the time-out passed and it was ended by force, -2 when ending it
// failed, -4 when waiting failed. processId receives the child's id (0 when it did not start).
int ProgrammAusfuehren(const std::string& programFile, const std::vector<std::string>& arguments,
                       uint32_t timeoutMs, Tstringarray* output, pid_t* processId = nullptr);

// True while the process exists and has not ended.
bool ProzessLaeuft(pid_t processId);
// Asks the process to end (SIGTERM) and waits until it no longer runs; true when it ended.
bool ProzessBeenden(pid_t processId);
// Kills the process (SIGKILL) and waits until it no longer runs; true when it ended.
bool ProzessAbschiessen(pid_t processId);
// 0 when ProzessBeenden succeeded, else 1 when ProzessAbschiessen succeeded, else -1.
int ProzessEnden(pid_t processId);

// How long the ending routines wait for a process to go, and in which steps. Tests shorten them.
struct ProzessEndeZeiten {
    uint32_t maximumMs = 20000;
    uint32_t schrittMs = 1000;
};
extern ProzessEndeZeiten ProzessEndeWartezeit;
