#pragma once
// The demonstration's configuration: every table at capacity (the one week program the controller
// and the CSV file hold), with values that the program's files, editors and the controller all
// accept, so that it passes .KRB, CSV and controller round trips unchanged.

#include <string>

#include "Konfiguration.h"

void DemoKonfigurationFuellen(TKonfiguration& k);

// Compares what a round trip through the controller or a CSV file carries: every table, of the week
// programs the count and the first one's day programs. The name of the first table that differs;
// empty when none does.
std::string DemoKonfigurationVergleichen(const TKonfiguration& a, const TKonfiguration& b);
