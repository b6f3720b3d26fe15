#pragma once
// The start-up and shut-down of the component pack's units, run once by the program (and by tests):
// the visual-styles bindings of the edit with button and of the grid, the grid unit, the binding of
// the spin buttons, in this order; the shut-down in the reverse order.

namespace components {

void StartComponentUnits();
void StopComponentUnits();

}  // namespace components
