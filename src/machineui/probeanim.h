// The animated picture of a touch-plate routine: the stock, the bed, the plate in each of its
// places and the tool playing the routine's own moves, with a caption naming each step. The
// timeline and captions are pure functions of the scene; the picture keeps one set of state for
// the whole program, as it is drawn in one place at a time. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "machinejobs/probescene.h"
#include "post/gcodewriter.h"

namespace mirsel {

struct AppContext;
struct UiContext;

// The sizes the picture is drawn with, in mm.
struct ProbeIllustration {
  double plateLip = 0;
  double plateSize = 5;
  double plateThickness = 0.5;
  double lipDrop = 0;
  double toolDiameter = 6;
  double stockThickness = 0;
  bool zeroOnTop = true;
};

enum class ProbeSegmentKind : uint8_t { start = 0, pause = 1, move = 2, end = 3 };

struct ProbeSegment {
  ProbeSegmentKind kind = ProbeSegmentKind::start;
  double start = 0, end = 0;
  int32_t step = -1;             // the scene step it plays or waits before; -1 for Start and End
  int32_t probeNumber = 0;       // 1, 2, 3 … for probing moves, else 0
  bool byHand = false;           // a jog the operator makes
  PlateMode handPlate = PlateMode::none;  // for a jog, where the plate is going
};

struct ProbeTimeline {
  std::vector<ProbeSegment> segments;
  double loop = 0;
};

// The scene for a setup and the picture's sizes (the stock thickness held to 3 … 30 mm).
ProbeScene probeIllustrationScene(const ProbeSetup& setup, const ProbeIllustration& sizes);
ProbeTimeline probeTimeline(const ProbeScene& scene);
// The segment that holds a time (kept below the loop by 0.001 s).
int32_t probeSegmentAt(const ProbeTimeline& timeline, double time);
std::string probeCaption(const ProbeSetup& setup, const ProbeScene& scene, const ProbeTimeline& timeline,
                         int32_t segment);

// The rectangle's height callers reserve for the picture and its controls.
double probeAnimationHeight(const UiContext& ui, double width);
// Draws and runs the picture for one frame.
void probeAnimation(AppContext& app, const Rect& rect, const ProbeSetup& setup,
                    const ProbeIllustration& sizes);
// Frees the picture's GPU objects; called before the GPU context goes.
void releaseProbeAnimation();

}  // namespace mirsel
