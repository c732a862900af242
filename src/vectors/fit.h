// Curve fitting and smoothing: one path of any segments (often a dense run of short lines from
// tracing, import or a freehand stroke) refitted with few cubic Béziers, arcs or lines, within a
// tolerance, with optional Gaussian smoothing and sharp corners kept as corners. Pure and
// re-entrant: it runs on whatever thread calls it.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"

namespace mirsel {

enum class FitKind : uint8_t { curves = 0, arcs = 1, lines = 2 };

struct FitSettings {
  FitKind fit = FitKind::curves;
  double tolerance = 0.1;    // mm, used as at least 0.0001
  double smoothing = 0;      // 0..100; the Gaussian width is smoothing * 2 / 100 mm
  bool keepCorners = true;   // find sharp corners and keep them as vertices
  double cornerAngle = 30;   // degrees, clamped to 0.1..179
};

// "Curves", "Arcs", "Lines", or "" for any other value.
std::string fitKindText(FitKind kind);
FitSettings defaultFitSettings();

// The fitted path; a closed input gives a closed result. Degenerate input (no segment, a length
// below 1e-9 or not finite, too few distinct samples) comes back as a copy; nothing is raised.
Path fitPath(const Path& path, const FitSettings& settings);

// The largest distance from a vertex of either path, both flattened at flattenTolerance, to the
// other's flattening; 0 when either is empty.
double pathDeviation(const Path& a, const Path& b, double flattenTolerance);

int vertexCount(const Path& path);

}  // namespace mirsel
