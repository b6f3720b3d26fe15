/*
 * Forwards start-up and shut-down to four units, each stopped before the ones started ahead of it.
 */
#include "component_units.h"

#include "ExtGrid.h"
#include "theme_binding.h"

namespace components {

void StartComponentUnits() {
    AEBXPVS().start();
    ExtXPVS().start();
    ExtGridUnitStart();
    ASXPVS().start();
}

void StopComponentUnits() {
    ASXPVS().stop();
    ExtGridUnitStop();
    ExtXPVS().stop();
    AEBXPVS().stop();
}

}  // namespace components
