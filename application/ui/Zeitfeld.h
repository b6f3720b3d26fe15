#pragma once
// Every time and date field of the program behaves the same way when the user clicks into it and
// types: a click into a section (hour, minute, day, month, year ...) selects that section (a quick
// second click too, which arrives as a double click; and the section under the pointer as the field
// showed it when the user pressed, when the program shows another value while the click that gave
// the field the focus is on its way, for every press of a double or triple click that begins so), and digits
// typed one by one give the time or date in the order the field shows it. Each section takes two
// digits (the year its four), then the next section is selected; a separator, an arrow key or a
// click moves on earlier. While a value is typed, each section takes what can begin a value of that
// section on its own (day 01-31, month 01-12, a year of the field's range, hour 00-23, minute and
// second 00-59), whatever the other sections hold, and the field shows the digits as typed. A digit
// that cannot is refused with a message: the field goes back to the value it had before the typing
// began, and the digits typed after the refused one are dropped until the user starts again (a
// click, another key, the field entered anew). The typed value is finished when the field is left,
// Enter or another key that is no digit is pressed, or a page command asks for it
// (ZeitfeldAbschliessen): a date that does not exist (the 31st of a month of 30 days, February 29th
// in a common year) is refused with a message then, and the field goes back to its last valid value.
// Escape drops the typed value (and Backspace back to no digit); the field holds a value of the
// user's then only if it held one before the typing began. A weekday or month name that changes its length while a date is typed
// does not lose the section. A paste (Ctrl+V, the context menu, the middle button) of digits types
// them; of a whole value (as the field shows it, "dd.mm.yyyy", "yyyy-mm-dd", "hh:nn:ss", "hh:nn") takes
// it; anything else is refused with a message saying why, and the field keeps its value.

class QDateTime;
class QDateTimeEdit;

// Gives the field that behaviour (once per field; the helper lives as long as the field).
void ZeitfeldEinrichten(QDateTimeEdit* feld);

// True while the field's value changes because the user typed a digit (or a refusal set it back):
// the date or time is not finished before the field is left or Enter is pressed in it. A value
// picked or stepped is finished at once.
bool ZeitfeldTippt(const QDateTimeEdit* feld);

// Finishes a value being typed into the field, as leaving it does. True when the field holds what
// was typed (or nothing was being typed); false when the typed value was refused, with its message:
// the command that asked does not run then. Also false while the refusal of a field just left waits
// to be shown (the click that left the field is the command's own click).
bool ZeitfeldAbschliessen(QDateTimeEdit* feld);

// The field holds a value the user gave (typed, pasted, picked from the calendar or stepped) that no
// command has taken yet, or a value is being typed into it: a page that shows values of its own in
// the field (a clock) leaves it alone meanwhile. Escape in the field gives such a value up.
bool ZeitfeldEingabeOffen(const QDateTimeEdit* feld);
// The command that takes the field's value has ended, or the page gives the value up: the field's value
// is the program's again.
void ZeitfeldEingabeErledigt(QDateTimeEdit* feld);
// The program shows a value of its own in the field; a value typed and not taken gives way to it.
void ZeitfeldWertZeigen(QDateTimeEdit* feld, const QDateTime& wert);
