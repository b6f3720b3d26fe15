#pragma once
// Strict readers of the program's date and time texts in the fixed German forms, whatever the
// machine's locale. Values are date-times (days since 30 December 1899, the time as the fraction).

#include <string>

// A date "dd.mm.yyyy" (days and months with one or two digits; a year of one or two digits is
// completed like JahrVierstellig: 0..80 to 2000..2080, 81..99 to 1981..1999). ergaenztesJahr, when
// given, receives the year so completed, 0 for a year of three or four digits.
bool DatumLesen(const std::string& text, double& wert, int* ergaenztesJahr = nullptr);

// A time of day "hh:nn:ss" or "hh:nn".
bool ZeitLesen(const std::string& text, double& wert);

// A date, a time of day, or a date and a time of day separated by blanks.
bool DatumZeitLesen(const std::string& text, double& wert);
