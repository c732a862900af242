// Filters over one component's field and mask: fade and tilt along a ramp, a separable Gaussian
// blur, smoothing inside or across the outline, a mask-weighted blur, and lowering a component while
// its details keep their size. Pure computations over values; any thread.
//
// A mask counts only when it holds one byte per field cell; otherwise every cell is inside with full
// weight. Weights: byte 0 -> 0, 1 -> 1, b -> b / 255.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

// The share of the ramp from (ax, ay) to (bx, by) reached at (px, py), 0..1 (smoothstep with smooth);
// 0 when the ends coincide.
double rampWeight(double px, double py, double ax, double ay, double bx, double by, bool smooth);

// Heights shrink towards 0 along the ramp by up to amount (0..1). (cx, cy) is the centre of the
// field's first cell.
HeightGridPtr fadeField(const HeightGrid& field, const Mask& mask, double cx, double cy, double ax, double ay,
                        double bx, double by, double amount, bool smooth);
// Heights sink by up to depth mm along the ramp; what goes below 0 is gone. removalMap (may be null or
// empty) holds, per relief lattice cell, what components tilted before have already lost there; it
// grows by what this one loses. (offsetX, offsetY) is the field's first cell within the map.
HeightGridPtr tiltField(const HeightGrid& field, const Mask& mask, double cx, double cy, double ax, double ay,
                        double bx, double by, double depth, bool smooth, double zScale,
                        std::vector<float>* removalMap, int32_t mapWidth, int32_t offsetX, int32_t offsetY);
HeightGridPtr tiltFieldSingle(const HeightGrid& field, const Mask& mask, double cx, double cy, double ax, double ay,
                              double bx, double by, double depth, bool smooth, double zScale);

// Separable Gaussian of the radius in cells (sigma = radius / 2, ceil(radius) taps each side, edges
// repeated); only cells inside the mask take new heights. Nothing for a radius of 0.1 or less.
void blurMasked(HeightGrid& grid, double radius, const Mask& mask);
// The Smooth Components strength (percent) as a blur width in cells: 12 p^2.
double smoothingWidth(double percent);
// keepOutline: the inside softens within the outline. Otherwise the edges blend out: the field grows
// by ceil(width) + 1 cells a side, takes partial mask bytes along the new edge, and is cropped again.
void smoothComponent(Component& c, double width, bool keepOutline);
// A blur normalised by the mask weights; a new grid.
HeightGridPtr maskedBlur(const HeightGrid& field, const Mask& mask, double width);

struct ReduceResult {
  HeightGridPtr grid;
  double keep = 1;  // the share of the smoothed base that stays
};
// Lowers the field's highest included cell to fraction of its height by taking away a share of the
// smoothed base (same size as the field).
ReduceResult reduceHeight(const HeightGrid& field, const HeightGrid& base, const Mask& mask, double fraction);
// The highest included height (at least 0) of field - (1 - t) base.
double peakAfterReduce(const HeightGrid& field, const HeightGrid& base, const Mask& mask, double t);
// Whether cell index takes part in reduceHeight's search: every cell without a usable mask.
bool maskIncludes(const Mask& mask, size_t cellCount, size_t index);

}  // namespace mirsel
