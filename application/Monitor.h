#pragma once
// The rows of the channel monitor without their window: the state text and colour of a state byte,
// the manual choice it selects, which controls a row shows, the name panel's hint, and the state
// entry of a row, which is the entry at the channel's own position in the controller's channel
// table (parameter channels may stand between switching channels).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "KRBVAR.h"

// The eleven state texts, built from the translated words (the window rebuilds them when shown).
extern std::array<std::string, 11> Zustandstexte;
void ZustandstexteBilden();

enum class TZustandsfarbe { Gruen, Gelb, Rot };

// What the state panel shows for state byte s of a channel of kind art; false when the byte
// leaves the panel unchanged.
struct TZustandsanzeige {
    std::string Text;
    TZustandsfarbe Farbe = TZustandsfarbe::Rot;
};
bool ZustandsanzeigeBerechnen(uint8_t s, uint8_t art, TZustandsanzeige& anzeige);

// The radio button of the manual controls that a state byte selects: the state the row shows (of
// several upper bits the highest, as in ZustandsanzeigeBerechnen).
enum class TSchaltwahl { Keine, Ein, Aus, Geregelt };
TSchaltwahl SchaltwahlAusZustand(uint8_t s);
// The state of a manual command: 1 on, 2 off, 4 regulated, 0 back to the schedule.
uint8_t SchaltzustandDerWahl(TSchaltwahl wahl);

// "GEREGELT" is offered to channels of kinds 0 to 10.
bool GeregeltMoeglich(uint8_t art);
// The minutes column exists from firmware "2.11" on.
bool MinutenMoeglich(const std::string& firmware);

// Row n (1..MonitorKanalanzahl): the channel and its state entry at the channel's position.
const TMonitorKanal& MonitorKanalDerZeile(std::size_t n);
const TKanalzustand& ZustandDerZeile(std::size_t n);
// Some row's state byte is not 0 (a channel the controller can reach).
bool ManuellSchaltbar();

// The name panel's hint: bus address, station and channel number; and the text of its
// information box (name, a rule, the hint).
std::string VerbraucherHinweis(const TKanal& kanal);
std::string VerbraucherInfo(const TKanal& kanal);
