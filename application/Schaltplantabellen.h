#pragma once
// The schedule tables of the configuration record: the switching operations and the day programs,
// their lookups and deletions with the references that follow them (day programs refer to
// operations, week programs and exception days to day programs), and the list item that carries a
// copy of a stored operation.
//
// Every lookup here checks a number against its table, so that a damaged file or controller cannot
// make an editor read an unused slot.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Gruppentabelle.h"
#include "Konfiguration.h"

// The time of day of a date-time (0 for a value that is no number).
double Tagesanteil(double zeit);

// A copy of one stored switching operation, attached to a list item. An operation number outside
// the table gives an empty object with index -1.
class Tobj_Schaltvorgang {
public:
    Tobj_Schaltvorgang(int32_t nummer, const TKonfiguration& konfiguration);
    void Laden(int32_t nummer, const TKonfiguration& konfiguration);

    int32_t Index = -1;
    std::string Name;
    double Zeit = 0;
    uint8_t Profil = 0;
    uint16_t Anzahl = 0;
    std::array<uint16_t, TSchaltvorgang::MaxGruppen> Gruppen{};
};

// A list item with its operation.
struct TSchaltvorgangEintrag {
    std::string Text;
    std::unique_ptr<Tobj_Schaltvorgang> Objekt;
};

// Operation n, nullptr when n is not within 1..count.
const TSchaltvorgang* SchaltvorgangNr(std::size_t n, const TKonfiguration& konfiguration);
// "hh:nn:ss : <name>".
std::string SchaltvorgangListentext(double zeit, const std::string& name);
// The first stored operation with the same trimmed name (without case) whose time of day differs
// by less than one second; -1 when none.
int32_t SchaltvorgangSuchen(const std::string& name, double zeit, const TKonfiguration& konfiguration);
// The names of the day programs that contain operation n, joined by line feeds (empty for n < 1).
std::string TagesprogrammeMitSchaltvorgang(int32_t nummer, const TKonfiguration& konfiguration);
// Removes operation n (the later ones move down) and lowers the references to the later ones.
void SchaltvorgangLoeschen(std::size_t nummer, TKonfiguration& konfiguration);
void SchaltvorgangsverweiseNachLoeschen(std::size_t nummer, TKonfiguration& konfiguration);
// The lines "- Kanal: <channel>, (Gruppe: <listed group>)" of every channel of group that a group
// named in gruppennamen switches already.
std::string GruppeSchaltetKanalDoppelt(const Tobj_Gruppenparam& gruppe, const std::vector<std::string>& gruppennamen,
                                       const TKonfiguration& konfiguration);

// 0 when the name is exactly KeineSchalthandlungenText; otherwise the first stored day program
// whose trimmed name equals the trimmed name (without case); -1 when none.
int32_t TagesprogrammnummerSuchen(const std::string& name, const TKonfiguration& konfiguration);
// The same without the "no switching" rule: a day program of that name is found too.
int32_t TagesprogrammMitNamen(const std::string& name, const TKonfiguration& konfiguration);
// "<time in the long time format> : <name>".
std::string TagesText(double zeit, const std::string& name);
// Orders the day program's operation numbers by time of day; numbers outside the operation table
// stay behind the valid ones.
void TagesprogrammZeitlichSortieren(TTagesprogramm& tagesprogramm, const TKonfiguration& konfiguration);
void TagesprogrammeZeitlichSortieren(TKonfiguration& konfiguration);
// Where day program name is used: the weekdays of the four week programs and the exception days
// (explanation, or "<from> bis <to>"), each joined by ", ". True when anything was found.
bool TagesprogrammVerwendung(const std::string& name, const TKonfiguration& konfiguration, std::string& wochentage,
                             std::string& ausnahmen);
// Removes the day program of that name (the later ones move down); its number, 0 when none.
int32_t TagesprogrammLoeschen(const std::string& name, TKonfiguration& konfiguration);
// Lowers the day-program numbers above n in the four week programs.
void TagesprogrammverweiseImWochenprogramm(std::size_t nummer, TKonfiguration& konfiguration);
// Lowers the day-program numbers above k of the exception days.
void AusnahmenTagesprogrammEntfernt(std::size_t k, TKonfiguration& konfiguration);
// 0 for KeineSchalthandlungenText (exact); otherwise the first day program whose trimmed name
// equals the trimmed text without case; 0 when none matches.
uint16_t TagesprogrammNachName(const std::string& text, const TKonfiguration& konfiguration);
// The name a day-program number shows: KeineSchalthandlungenText for 0, the stored name for
// 1..count, empty for any other number.
std::string TagesprogrammnameZuNummer(std::size_t nummer, const TKonfiguration& konfiguration);
