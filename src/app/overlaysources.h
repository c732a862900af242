// Fills what the views' form overlays read with the project commands' answers, as far as those
// commands keep them: the model of either side, the Moulding's rails and profile, and the model
// tabs' outlines.
#pragma once

namespace mirsel {

void installOverlaySources();

}  // namespace mirsel
