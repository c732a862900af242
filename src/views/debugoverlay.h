// The 3D debug overlay: a panel over the 3D view with the figures that tell why the view is slow or
// looks wrong (driver, sizes, frame time and its parts, GPU timings, terrain and simulation
// counters, the main loop's counters). It only formats and lays out what the frame statistics and
// a few other records hold; nothing is kept between frames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "views/framestats.h"

namespace mirsel {

struct AppContext;

// What the overlay shows besides the frame statistics, gathered at the frame.
struct DebugOverlaySources {
  double windowW = 0, windowH = 0, scale = 1;
  double viewW = 0, viewH = 0;
  bool openGL = true;
  std::string windowSystem;  // how the window was opened ("X11", "Wayland", ...)
  std::string gpuMemory;     // the GPU layer's memory summary; empty leaves its line out
  // The 3D view's targets and timers exist; its frame timer works (the driver has timer queries);
  // the simulation timer's last figure.
  bool view3dResources = false;
  bool timerQueries = true;
  double simTimerMs = 0;
  double sliceMsAverage = 0;
  // The main renderer's shading per pixel and block simplifying switches.
  bool perPixel = true, simplify = true;
  bool previewPlaying = false;
  double simSpeed = 0;
  // The slowest frame parts and loop parts, slowest first, already cut to five and four.
  std::vector<std::pair<std::string, double>> uiPartTimes, loopTimes;
};

// The sources of the frame: the UI's window, the 3D view's rect, the window system, the GPU layer,
// the 3D view's timers, the renderer's switches, the playback and the two profilers.
DebugOverlaySources debugOverlaySources(AppContext& app, const Rect& view);

// A count as the overlay shows it: as is below 10000, whole thousands with "k" below a million,
// else millions with two decimals and "M" (9999, 12k, 2.50M).
std::string overlayCount(int64_t n);
// A level-of-detail step range: "a" when a >= b, else "a-b".
std::string overlayStepRange(int64_t a, int64_t b);
// The panel's lines, title first; absent sources leave their lines out.
std::vector<std::string> debugOverlayLines(const FrameStats& stats, const DebugOverlaySources& sources);

struct DebugOverlayPiece {
  std::string text;
  bool title = false;
};
// The lines broken to fit, with the text size they are drawn at and the widest piece at that size.
struct DebugOverlayFit {
  std::vector<DebugOverlayPiece> pieces;
  double size = 0;
  double widest = 0;
};
// Lines wider than maxW break at their "  |  " separators; when the pieces still do not fit
// maxW x maxH the text shrinks, never below half of size. measure gives a text's width at a size.
DebugOverlayFit fitDebugOverlay(const std::vector<std::string>& lines, double maxW, double maxH, double size,
                                const std::function<double(std::string_view, double)>& measure);

// Draws the panel over the 3D view (rect in window pixels) while the 3D-debug flag is on: at the
// view's top-left corner, or its top-right one in the Machine view.
void drawDebugOverlay(AppContext& app, const Rect& view);

}  // namespace mirsel
