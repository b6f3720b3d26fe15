#pragma once
// Every time and date field of the program behaves the same way when the user clicks into it and
// types: a click into a section (hour, minute, day, month, year ...) selects that section, and digits
// typed one by one give the time or date, the field moving on to the next section when one is
// complete. A weekday or month name that changes its length while a date is typed does not lose the
// section. Other keys (arrows, Tab, letters) keep the field's own behaviour.

class QDateTimeEdit;

// Gives the field that behaviour (once per field; the helper lives as long as the field).
void ZeitfeldEinrichten(QDateTimeEdit* feld);
