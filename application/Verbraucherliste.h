#pragma once
// The channels a switching operation touches: its consumer list (one parameter description per
// group entry, in the order of the operation's groups and of each group's entries) and the lines
// that the channel window and the printouts show of it.

#include <memory>
#include <string>
#include <vector>

#include "Konfiguration.h"
#include "obj_ParamInfo.h"

// The consumer list of one switching operation; a channel in two groups is listed twice.
using TSchaltvorgangVerbraucherliste = std::vector<std::unique_ptr<TObj_ParamInfo>>;

// Builds the consumer list of the operation. Group numbers outside the group table and entries
// whose channel lies outside the channel table are skipped.
void VerbraucherlisteErmitteln(const TSchaltvorgang& schaltvorgang, const TKonfiguration& konfiguration,
                               TSchaltvorgangVerbraucherliste& liste, int& anzahl);

// The line of one consumer: a switching channel with bus address, station, channel, name and
// state; a parameter channel with model name, name, value and unit.
std::string VerbraucherZeile(const TObj_ParamInfo& verbraucher);

// Every line of the channel window for the operation: time and name, then the consumers (groups
// switched) or the profile that is activated.
std::vector<std::string> SchaltvorgangKanalZeilen(const TSchaltvorgang& schaltvorgang,
                                                  const TKonfiguration& konfiguration);
