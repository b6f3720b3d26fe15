#pragma once
// The group table of the configuration record: the states of a group entry, the lookups and changes
// of groups that the pages, the printouts and the lists share, and the list item that carries a copy
// of a stored group.
//
// Group entries refer to channels by number; every lookup here checks the number against the
// channel table, so that a damaged file or controller cannot make the editor read an unused slot.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Kanaltabelle.h"
#include "Konfiguration.h"

// States of a switching channel in a group.
inline constexpr uint8_t ZustandEin = 1;
inline constexpr uint8_t ZustandAus = 2;
inline constexpr uint8_t ZustandReg = 4;

// "EIN", "AUS", "REG" (translated) for 1, 2, 4; empty for any other value.
std::string ZustandText(uint8_t wert);

// The channel of a group entry, nullptr when its number is not within 1..count.
const TKanal* KanalDesEintrags(const TGruppenEintrag& eintrag, const TKonfiguration& konfiguration);

bool KanalnummerInGruppe(std::size_t kanal, const TGruppe& gruppe);
// The channel (bus address, station, channel, offset) is already an entry of the group.
bool KanalInGruppe(const TKanal& kanal, const TGruppe& gruppe, const TKonfiguration& konfiguration);
// Removes entry position p (1..count) of a group: the later ones move up, the freed last is emptied.
void EintragEntfernen(TGruppe& gruppe, std::size_t p);
// Appends channel n with the state EIN; false when it is in the group already or the group is full.
bool KanalZurGruppeHinzufuegen(std::size_t kanal, TGruppe& gruppe, const TKonfiguration& konfiguration);
// The names of the stored groups holding channel n, joined by line feeds.
std::string GruppenMitKanal(std::size_t kanal, const TKonfiguration& konfiguration);
// The channel's station byte is above 10 (a KRQ on the bus or a parameter channel).
bool KanalStationUeber10(std::size_t kanal, const TKonfiguration& konfiguration);

// The stored group with that name (trimmed, without case); 0 when none.
std::size_t GruppennummerSuchen(const std::string& name, const TKonfiguration& konfiguration);
// Orders the entries by bus address, station and channel of their channels.
void GruppenEintraegeSortieren(TGruppe& gruppe, const TKonfiguration& konfiguration);
// The switching operations in which storing the group would switch a channel twice; true when
// there are any (their lines in text).
bool GruppenKonflikteSuchen(const TGruppe& gruppe, const TKonfiguration& konfiguration, std::string& text);
// "hh:nn:ss : <name>" of every use of group n in a switching operation, joined by line feeds.
std::string SchaltvorgaengeMitGruppe(std::size_t gruppe, const TKonfiguration& konfiguration);
// Removes group n (the later groups move down) and lowers the references to the later groups.
void GruppeLoeschen(std::size_t gruppe, TKonfiguration& konfiguration);
void GruppenverweiseNachLoeschen(std::size_t gruppe, TKonfiguration& konfiguration);

// Parameter channels in groups.
int ParameterKanalnummer(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration);
bool ParameterInGruppeSetzen(const TObj_ParamInfo& parameter, TGruppe& gruppe, const TKonfiguration& konfiguration);
bool ParameterAusGruppeEntfernen(const TObj_ParamInfo& parameter, TGruppe& gruppe,
                                 const TKonfiguration& konfiguration);
bool ParameterInGruppe(const TObj_ParamInfo& parameter, const TGruppe& gruppe, const TKonfiguration& konfiguration);
std::string GruppenMitParameter(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration);

// A copy of one stored group, attached to a list item.
class Tobj_Gruppenparam {
public:
    Tobj_Gruppenparam(int32_t nummer, const TKonfiguration& konfiguration);
    void Laden(int32_t nummer, const TKonfiguration& konfiguration);

    int32_t Index = -1;
    std::string Name;
    uint16_t Anzahl = 0;
    std::array<TGruppenEintrag, TGruppe::MaxEintraege> Eintraege{};
};

// An item of a list of stored groups, with its group.
struct TGruppenlisteneintrag {
    std::string Text;
    std::unique_ptr<Tobj_Gruppenparam> Objekt;
};
