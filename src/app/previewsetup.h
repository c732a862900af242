// Fills the project commands' Preview hooks with the views' steps.
#pragma once

namespace mirsel {

// The 3D view shown and the animation stopped for the simulation start, and the stock simulation
// freed with the rest of the simulation state. Call after installActionHooks.
void installPreviewHooks();

}  // namespace mirsel
