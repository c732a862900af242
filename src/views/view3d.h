// The 3D view's frame: once a frame it sizes the view's targets, lets the camera follow the wheel
// and gestures, keeps the model's terrain and the simulations current, renders the scene (the
// design, the preview's simulated stock, or the Machine view) into the off-screen target, shows it
// on the canvas, and runs the overlays and the pointer and key handling over it. Also the picture
// of the last frame for saving, and the short number forms the debug overlay shows.
// Main thread only, with the graphics context current.
#pragma once
#include <cstdint>
#include <string>

#include "codecs/image.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Draws the 3D view in rect (window pixels) for view mode 1 (3D view) or 2 (Machine view), and
// puts what it measured into the views' frame statistics (CPU time smoothed 0.9 / 0.1, the scene's
// GPU time, samples, toolpath segments, the stock's and the model's terrain counters, the
// simulation's progress).
// Raises GpuMemoryError "The GPU is out of memory" when the driver ran out of memory while a
// simulated stock exists, before anything is bound or drawn; whatever raises, no target stays bound
// and no clip stays pushed.
void drawView3D(AppContext& app, const Rect& rect);

// The picture of the last frame, top row first, opaque; null before the first frame or for an
// empty target.
Image captureView3DImage();

// n as digits below 10000, then whole thousands with "k", then millions with two decimals and "M".
std::string formatCountShort(int64_t n);
// "a" when a is not below b, else "a-b".
std::string formatIntRange(int64_t a, int64_t b);

// How the tool in the machine turns, from the controller's accessories field ("A:") or, without
// one, from its spindle speed: direction +1 counter-clockwise seen from above, -1 clockwise.
struct SpindleSpin {
  bool spinning = false;
  double direction = 0;
};
SpindleSpin spindleSpinFromStatus(const std::string& accessories, bool hasFeedAndSpeed, double spindleSpeed);

// The turn-over of a double-sided job, without the view-projection: the other side's toolpaths as
// they lie when the block is turned about its y axis (flipHorizontal) or its x axis, mirrored
// about the block's mid-height zm and lowered by drop.
Mat4 turnOverTransform(Vec2 centre, double zm, double drop, bool flipHorizontal);

}  // namespace mirsel
