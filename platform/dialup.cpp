/*
 * Answers both queries with an empty list, without asking the system.
 */
#include "dialup.h"

namespace platform {

std::vector<std::string> DialUpEntries() { return {}; }

std::vector<std::string> ModemDevices() { return {}; }

}  // namespace platform
