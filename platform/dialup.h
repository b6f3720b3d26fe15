#pragma once
// The system's dial-up entries and modem devices. Linux has neither in the form the program knows
// (dial-up networking entries, modem devices of the dial-up library), so both lists are empty; the
// communication library refuses dial-up and modem open texts as well.

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> DialUpEntries();
std::vector<std::string> ModemDevices();

}  // namespace platform
