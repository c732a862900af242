// Freehand strokes: a drag of the pointer turned into a smooth path while the user draws. Only the
// tail of the stroke is refitted per pointer event; the front is frozen once the tail's fit has
// enough segments. A stroke belongs to its caller's thread.
#pragma once

#include "geometry/types.h"
#include "vectors/fit.h"

namespace mirsel {

struct FreehandSettings {
  FitKind fit = FitKind::curves;
  double smoothness = 50;  // percent, 0..100 where used; higher is smoother and looser
  bool keepCorners = true;
  double cornerAngle = 60;
  bool closeWhenEndsMeet = true;
};

struct Stroke {
  Polyline points;        // every accepted pointer position
  double sampleDist = 0;  // the smallest step between accepted positions
  Path committed;         // the frozen front, open
  int tailStart = 0;      // the first raw point of the tail
  Vec2 tailAnchor;        // where the tail begins
  Path tail;              // the fitted tail, open
  FitSettings fitSettings;
};

struct SegmentKindCounts {
  int lines = 0;
  int arcs = 0;
  int curves = 0;
};

FreehandSettings defaultFreehandSettings();
// The fit tolerance in units of the sample distance.
double strokeToleranceFactor(const FreehandSettings& settings);
FitSettings strokeFitSettings(const FreehandSettings& settings, double sampleDist);
void beginStroke(Stroke& stroke, double x, double y, double sampleDist, const FreehandSettings& settings);
void addStrokePoint(Stroke& stroke, double x, double y);
bool strokeStarted(const Stroke& stroke);
bool strokeNearStart(const Stroke& stroke, double x, double y);
// The committed part and the tail joined.
Path strokePath(const Stroke& stroke);
// The finished stroke; the stroke is reset.
Path finishStroke(Stroke& stroke, double x, double y, bool close);
SegmentKindCounts countSegmentKinds(const Path& path);

}  // namespace mirsel
