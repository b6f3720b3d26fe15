#pragma once
// The demonstration's configuration: every table at capacity (the one week program the controller
// and the CSV file hold), with values that the program's files, editors and the controller all
// accept, so that it passes .KRB, CSV and controller round trips unchanged.

#include "Konfiguration.h"

void DemoKonfigurationFuellen(TKonfiguration& k);
