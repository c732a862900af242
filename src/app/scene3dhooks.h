// Fills the 3D view's scene sources with what the project commands know: the selected components'
// box in machine Z, their two-sided twins, and the model tabs' heights.
#pragma once

namespace mirsel {

void installScene3DHooks();

}  // namespace mirsel
