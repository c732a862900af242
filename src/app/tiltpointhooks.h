// Gives the views' drags of the Tilt/Fade start and end points to the form's record, whose fields
// and live preview follow them.
#pragma once

namespace mirsel {

void installTiltPointHooks();

}  // namespace mirsel
