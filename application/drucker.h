#pragma once
// The printouts of the configuration: one page model (margins, font, line spacing, the current line,
// the page header and the page break) and one routine per list. Everything is drawn on a
// platform::PrintCanvas in 0.1 mm with y growing downward.
//
// Page model: left margin 250, top margin 100, right limit page width - 100, bottom limit page
// height - 100, texts 30 inside a rule or margin, font height 40, line height 52. A list starts with
// its page header and its column header line on the current page; before each entry a page break is
// made when the room the entry needs is not left above the bottom limit. Entries refer to other
// tables by number; a number outside its table prints empty texts.

#include <functional>
#include <string>

#include "Konfiguration.h"
#include "print_canvas.h"

namespace drucker {
inline constexpr int LinkerRand = 250;
inline constexpr int ObererRand = 100;
inline constexpr int RechterAbstand = 100;
inline constexpr int UntererAbstand = 100;
inline constexpr int Einzug = 30;
inline constexpr int Schrifthoehe = 40;
inline constexpr int Zeilenhoehe = 52;
}  // namespace drucker

// Starts a print job on the canvas and sets the page model for its page size; false (nothing
// printed) when the job cannot start.
bool DruckBeginnen(platform::PrintCanvas& flaeche);
// Ends the job; false when it did not end whole.
bool DruckBeenden();
// A job is running (between DruckBeginnen and DruckBeenden).
bool DruckLaeuft();
// Starts the next page.
void NeueSeite();
// The current line back to the top of the page.
void ZeileAnfang();
// The column position at prozent percent of the room between the margins.
int SpalteX(int prozent);
void SeitenkopfDrucken(const std::string& titel, const std::string& datum, const std::string& datei,
                       const std::string& seite);
// The page number of the job (1 on its first page).
int Seitennummer();

// The file name as the page header shows it: more than 45 characters with a folder in it lose
// leading folders until fewer than 40 characters are left, shown as ".." and the separator.
std::string KopfDateiname(const std::string& dateiname);

void KanallisteDrucken(const TKonfiguration& konfiguration);
void ParameterkanallisteDrucken(const TKonfiguration& konfiguration);
void GruppenlisteDrucken(const TKonfiguration& konfiguration);
void SchaltvorgangslisteDrucken(const TKonfiguration& konfiguration);
void TagesprogrammlisteDrucken(const TKonfiguration& konfiguration);
// Only the day programs whose name gewaehlt accepts; the channels each operation switches below it.
void TagesprogrammlisteMitKanaelenDrucken(const TKonfiguration& konfiguration,
                                          const std::function<bool(const std::string&)>& gewaehlt);
// The seven weekdays of the week program, Monday first.
void WochenprogrammDrucken(const TWochenprogramm& woche, const TKonfiguration& konfiguration);
void AusnahmelisteDrucken(const TKonfiguration& konfiguration);

// At least one channel that is not a parameter channel.
bool SchaltkanaeleVorhanden(const TKonfiguration& konfiguration);
bool ParameterkanaeleVorhanden(const TKonfiguration& konfiguration);
// Every list in a row, each on pages of its own: the channel list and the parameter-channel list
// only when there are such channels, then groups, switching operations, day programs, the first
// week program and the exception days.
void KonfigurationDrucken(const TKonfiguration& konfiguration);
