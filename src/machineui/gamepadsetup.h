// The Gamepad Setup window: which stick jogs which axis and which button runs which action (each
// chosen from a list or learnt by moving it), how fast and how finely the sticks jog, and the
// calibration of sticks that do not rest at the centre or do not reach their ends. Every change is
// saved at once. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "geometry/types.h"
#include "ui/dialogs.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// Opens the window afresh, with no calibration or Learn under way.
void openGamepadSetup(AppContext& app);
// The window object, for showing the window in a window of its own; null before it first opened.
std::shared_ptr<DialogState> gamepadSetupState(AppContext& app);
// Once a frame; draws while the window is open.
void gamepadSetupDialog(AppContext& app);

// A meter in the rectangle: a track of half its height a quarter down, filled from the middle
// towards the value (signed, -1..1) or from the left edge (0..1), with a thin mark at each of the
// mark values (-1..1 across the width).
void drawAxisMeter(UiContext& ui, const Rect& r, double value, bool signedMeter, const std::vector<double>& marks);

}  // namespace mirsel
