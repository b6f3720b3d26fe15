#pragma once
// The channel table of the configuration record: its fixed order, the deletion of channels, the
// renumbering of the group references that both perform, and the channel lookups that the editors
// share.
//
// Group entries refer to channels by their number, the channel's position in the table (from 1).
// Whenever the table is reordered or a channel removed, every group entry follows its channel to
// its new number. References are renumbered by position, never by the channel's identity, so that
// two channels with the same identity (a hand-edited file may hold them) keep their own references.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Konfiguration.h"
#include "obj_ParamInfo.h"

using TKanaltabelle = decltype(TKonfiguration::Kanaele);

// Longest channel name.
inline constexpr std::size_t KanalnameLaenge = TKurzText<25>::Kapazitaet;

// True when channel a must stand after channel b in the fixed order: all switching channels before
// all parameter channels; within each part ascending by bus address, station byte, channel, offset.
bool KanalSpaeterEinordnen(const TKanal& a, const TKanal& b);

// Sorts channels 1..anzahl of the table into the fixed order and renumbers the group references of
// Konfiguration and GruppenPuffer to follow them. A count of 0 does nothing.
void KanaltabelleSortieren(TKanaltabelle& tabelle, std::size_t anzahl);

// Renumbers the group references after a change of the channel table. neueNummer[i] is the new
// number of the channel that had number i (index 0 is unused); 0 means the channel is gone, and
// references to it keep their number. Every entry of the stored groups 1..count of the record is
// renumbered, and those of puffer when it is given; each entry is moved at most once.
void GruppenKanalnummernAnpassen(const std::vector<std::size_t>& neueNummer, TKonfiguration& konfiguration,
                                 TGruppe* puffer);

// Removes channel n: the later channels move up one place, the freed last entry is cleared, the
// count drops by one and the group references follow (for the program's own record also those of
// GruppenPuffer). False, and nothing changed, when n is not within 1..count.
bool KanalLoeschen(std::size_t n, TKonfiguration& konfiguration);

// The identity of a parameter channel as its description gives it.
struct TParameterkanalKennung {
    uint8_t BusAdr = 0;
    uint16_t Softwire = 0;   // the channel's channel field
    uint16_t Offset = 0;
    uint8_t Art = KanalartParameter;
};

// Removes the first parameter channel of Konfiguration with that identity as KanalLoeschen does;
// the freed entry also loses its table id, ID and version. False when there is no such channel.
bool ParameterkanalLoeschen(const TParameterkanalKennung& parameter);

// The number of the first channel 1..count with that identity, 0 when none.
std::size_t KanalnummerSuchen(uint8_t busAdr, uint8_t station, uint16_t kanal, uint16_t offset,
                              const TKonfiguration& konfiguration);

// The number of parameter channels (station byte 253 or 254) of Konfiguration.
std::size_t ParameterkanaeleZaehlen();

// A name that no channel 1..anzahl of the table carries (compared trimmed and without case): the
// first 25 characters of the name, else those shortened and followed by "-" and a counter from 1.
std::string KanalnameEindeutig(const std::string& name, const TKanaltabelle& tabelle, std::size_t anzahl);

// The name shortened so that "-" and the counter fit into 25 characters, then "-" and the counter.
std::string NameMitZaehler(const std::string& name, int zaehler);

// "KRP", "KRQ 1" … "KRQ 9", "KRQ10", "BUS"; any other station byte as its number.
std::string StationText(uint8_t station);

// An item of a list that owns a parameter description.
struct TParameterEintrag {
    std::string Text;
    std::unique_ptr<TObj_ParamInfo> Info;
};

// A parameter description for a parameter channel: a copy of the known description or one made
// from the channel, with the channel's kind, softwire number, offset, bus address and name.
std::unique_ptr<TObj_ParamInfo> ParameterbeschreibungZuKanal(const TKanal& kanal);

// A view of the channel table that fills itself from the table again (the channel page); the group
// page asks for that when it loads, without depending on the channel page.
class TKanalanzeige {
public:
    virtual void Fuellen() = 0;

protected:
    ~TKanalanzeige() = default;
};
