#pragma once
// The system clock as the program's date-time values: days since 30 December 1899, the time of day
// as the fraction of a day.

namespace platform {

// The current local date and time (the system's time zone, honouring TZ).
double LocalNowDateTime();

// Conversion between a civil date and its day count (30 December 1899 = 0).
long DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(long days, int& year, unsigned& month, unsigned& day);

// A date-time split into its day count and the seconds of that day, rounded to the second (a time
// that rounds up to midnight counts as the next day).
void DateTimeParts(double dateTime, long& days, long& secondsOfDay);

}  // namespace platform
