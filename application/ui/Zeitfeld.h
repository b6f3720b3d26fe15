#pragma once
// Every time and date field of the program behaves the same way when the user clicks into it and
// types: a click into a section (hour, minute, day, month, year ...) selects that section, and digits
// typed one by one give the time or date, the field moving on to the next section when one is
// complete (two digits, the year's four). A digit that cannot continue the section, or that would
// give a time or date that does not exist (the 31st of a month of 30 days, February 29th in a common
// year), is refused: the field keeps its value and the refusal is signalled. A weekday or month name
// that changes its length while a date is typed does not lose the section. Other keys (arrows, Tab,
// separators, letters) keep the field's own behaviour.

#include <functional>

class QDateTimeEdit;

// Gives the field that behaviour (once per field; the helper lives as long as the field).
void ZeitfeldEinrichten(QDateTimeEdit* feld);

// True while the field's value changes because the user typed a digit: the date or time is not
// finished before the field is left or Enter is pressed in it. A value picked or stepped is
// finished at once.
bool ZeitfeldTippt(const QDateTimeEdit* feld);

// What a refused digit does besides being dropped: a beep, or the given function (tests count them;
// an empty function gives the beep back).
void ZeitfeldAblehnungSetzen(std::function<void()> signal);
