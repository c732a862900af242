// The start-up splash: the full-window card that covers the main window while the program sets
// itself up and for five seconds after, fading out over 0.3 s; and the blue drawing-board backdrop
// that the welcome page's header shares. The numbers of the card are pure functions of the window
// and the clock, so they are tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "gpu/gpu.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct GlyphAtlas;

inline constexpr const char* kProductName = "Mirsel";
inline constexpr const char* kTagLine = "2D/3D Design, CAM and Machine Control";

// Seconds since the first splash step, 1e9 before it.
double splashElapsed(double now, double splashStart);
// The card's opacity: 1 for five seconds, falling to 0 over the next 0.3 s; 0 when not started.
double splashAlpha(double elapsed, bool started);

// The card's scale and the places derived from it, for a window of w x h pixels at scale k.
struct SplashPlaces {
  double s = 1;
  double bandHeight = 0, bandTop = 0;  // the wooden board along the bottom edge
  double x0 = 0, y0 = 0;               // the content's origin
};
SplashPlaces splashPlaces(double w, double h, double k);

// The status text and bar of a frame drawn after set-up: "Opening the workspace…" until the five
// seconds are up, then "Ready"; the bar runs from the set-up's base to 1.
struct SplashProgress {
  std::string message;
  double progress = 0;
};
SplashProgress splashAfterSetup(double elapsed, double setupElapsed, double progressBase);

// xoroshiro128+ started as the board's grain wants it: state (seed >> 16, seed & 0xffff), advanced
// by the generator's jump, one output discarded. The same seed gives the same grain every frame.
struct GrainRandom {
  uint64_t s0 = 0, s1 = 0;
  explicit GrainRandom(uint64_t seed);
  uint64_t next();
  // a + (b - a) * u with u the output's top 52 bits as a fraction of [0, 1).
  double between(double a, double b);
};

// One wavy line of the board's grain, in the card's pixels.
struct GrainLine {
  std::vector<Vec2> points;
  double alpha = 1;
};
std::vector<GrainLine> boardGrain(double w, double bandTop, double s);

// Blue gradient with a line grid through (originX, originY), every fifth line stronger.
void drawBackdrop(Canvas& canvas, const Rect& rect, double originX, double originY, double step, double lineWidth,
                  double opacity, bool dark);

// The card alone, drawn into the canvas's current frame (w x h pixels at window scale k).
struct SplashCard {
  double w = 0, h = 0, k = 1;
  double alpha = 1;
  std::string message;
  double progress = 0;
  bool dark = false;
};
void drawSplashCard(Canvas& canvas, GlyphAtlas& regular, GlyphAtlas& bold, const GpuTexture& logo,
                    const SplashCard& card);

// The operations of the start-up and the main loop.
void loadSplashLogo(AppContext& app);
void splashStep(AppContext& app, const std::string& message, double progress);
void splashSetupDone(AppContext& app);
void updateSplash(AppContext& app);
bool splashVisible(AppContext& app);
bool splashAnimating(AppContext& app);
void drawSplash(AppContext& app, const std::string& message, double progress);

}  // namespace mirsel
