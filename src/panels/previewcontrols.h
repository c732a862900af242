// The Preview Toolpaths form's controls over the material-removal simulation: starting a preview
// that runs through every loaded move, the cut colours and the resolution. Main thread, with the
// drawing context current.
#pragma once

#include <cstdint>

namespace mirsel {

struct AppContext;

// "Preview Visible" (0), "Preview Selected" (1) and "Preview All" (2): the simulation starts afresh
// and runs through to the end in the 3D view.
void startPreview(AppContext& app, uint8_t choice);
// The simulation of the chosen toolpaths loaded afresh, without running it.
void restartSimulation(AppContext& app, uint8_t choice);
// "Colour cuts by toolpath in the preview (off: bare material)".
void setSimColorCuts(AppContext& app, bool on);
// The preview's "Resolution" (768, 1536, 2048 or 4096 cells): the run-through speed follows the
// cell count, and the simulation goes, to be made anew at the next preview.
void setSimResolution(AppContext& app, int32_t cells);

// Play, run-through and seek stop; the tool's place and the simulated move are forgotten.
void resetPreviewPlayback(AppContext& app);
// Fewer cells cost less per move: the run-through speed grows by the square of the ratio (and
// shrinks the other way), at least 1; an unset speed stays unset.
void rescaleRunSpeed(AppContext& app, int32_t fromCells, int32_t toCells);

}  // namespace mirsel
