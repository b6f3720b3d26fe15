#pragma once
// The modem devices of the system, for the connection dialog's list.

#include <string>
#include <vector>

// Fills the list with the modem devices whose upper-case name contains none of "WAN", "PARALLEL"
// and "KOMMUNIKATIONSKABEL"; returns the number of names.
int ModemListeLesen(std::vector<std::string>& liste);

// The filter on its own, for a given set of device names.
int ModemListeFiltern(const std::vector<std::string>& geraete, std::vector<std::string>& liste);
