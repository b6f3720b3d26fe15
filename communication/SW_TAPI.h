#pragma once
// The dial-up entries of the system, for the connection dialog's list.

#include <string>
#include <vector>

// At most this many entries are listed.
inline constexpr size_t kDfueEintraegeMax = 100;

// Replaces the list by the system's dial-up entries when there are any (true); otherwise the list
// stays as it was (false).
bool DfueEintraegeLesen(std::vector<std::string>& liste);
