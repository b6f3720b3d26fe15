#pragma once
// The regional formats of the program. The program was made for German installations and took its
// date, time and number formats from their regional settings; here those conventions are fixed in
// this one place, so that files, logs and printouts read the same on every machine, whatever its
// locale. Texts are Windows-1252.

namespace platform::regional {

inline constexpr char DecimalSeparator = ',';
inline constexpr char ThousandSeparator = '.';
inline constexpr char DateSeparator = '.';
inline constexpr char TimeSeparator = ':';

// Patterns in the program's date formatting codes (dd day, mm month, yyyy year, hh hour,
// nn minute, ss second; ":" and "." stand for the separators above).
inline constexpr const char* ShortDateFormat = "dd.mm.yyyy";
inline constexpr const char* LongDateFormat = "dddd, d. mmmm yyyy";
inline constexpr const char* ShortTimeFormat = "hh:nn";
inline constexpr const char* LongTimeFormat = "hh:nn:ss";

// Weekday names, Sunday first.
inline constexpr const char* LongDayNames[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch",
                                                "Donnerstag", "Freitag", "Samstag"};
inline constexpr const char* ShortDayNames[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

// Month names, January first.
inline constexpr const char* LongMonthNames[12] = {"Januar", "Februar", "M\xE4" "rz", "April", "Mai", "Juni",
                                                   "Juli", "August", "September", "Oktober", "November",
                                                   "Dezember"};
inline constexpr const char* ShortMonthNames[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                                    "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

}  // namespace platform::regional
