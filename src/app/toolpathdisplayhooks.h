// Gives the views' toolpath layers the display cache: the line batches rebuilt through it, the move
// under the pointer found in its cut indexes, and the hover markers drawn from them; a simulation's
// start lets go of the volumes kept for toolpaths outside the document.
#pragma once

namespace mirsel {

void installToolpathDisplayHooks();

}  // namespace mirsel
