// Switching which side of a double-sided job is edited. Each side has its own 3D model; the
// selection follows the parts across by selecting, on the new side, the twins of the components
// that were selected. Main thread only.
#pragma once

#include <cstdint>

namespace mirsel {

struct AppContext;

// Makes side 0 (top) or 1 (bottom) the edited one; other values count as the nearer of the two.
void switchSide(AppContext& app, int32_t side);

}  // namespace mirsel
