// Bitmap tracing: the dark (or, on request, the light) areas of a picture as closed outlines placed
// on the picture's rectangle in the design, in millimetres.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct TraceOptions {
  double threshold = 0.5;   // iso level of darkness (0 white or transparent, 1 opaque black)
  bool invert = false;      // trace the light areas
  double cornerFit = 0.75;  // simplification tolerance in pixels
  double minArea = 4.0;     // outlines enclosing fewer square pixels are specks
  bool arcs = true;         // replace runs of points by circular arcs
  bool smooth = true;       // blur the darkness field once before tracing
};

// The fraction done, from 0 to 1; a caller cancels by raising from inside it.
using TraceProgressFn = std::function<void(double fraction)>;

// Sets every option to its default.
void initTraceOptions(TraceOptions& options);

// The darkness of every pixel composited over white (inverted with options.invert), blurred once
// with weights 1 2 1 along rows and then columns when options.smooth is set and the picture is at
// least 3 x 3. Row r of the field holds picture row height - 1 - r, so rows run upwards. pixels
// are RGBA, top row first; raises IndexError when they are fewer than width x height x 4 bytes.
std::vector<float> darknessField(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                                 const TraceOptions& options, const TraceProgressFn& progress);

// The outlines of the picture's areas at or above options.threshold, specks below options.minArea
// dropped, simplified, mapped onto the rectangle whose bottom-left corner is (originX, originY) and
// whose size is sizeX x sizeY, and fitted with arcs when options.arcs is set. Outlines run
// counter-clockwise, holes clockwise. An empty picture or rectangle gives no outlines. Progress is
// reported at fixed points below 1; an exception from the callback ends the trace and passes through.
std::vector<Path> traceBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                              const TraceOptions& options, double originX, double originY, double sizeX,
                              double sizeY, const TraceProgressFn& progress);

// Whether a trace of a width x height picture onto a sizeX x sizeY rectangle can give outlines at
// all; a size that is not a number places the picture nowhere, like one of zero.
bool tracePlacesOutlines(int32_t width, int32_t height, double sizeX, double sizeY);

// traceBitmap from the darkness field that darknessField made of the picture with the same invert
// and smooth options, for a caller that keeps the field while only the threshold or the fitting
// changes. Progress starts where the field would have left it.
std::vector<Path> traceDarkness(int32_t width, int32_t height, const std::vector<float>& field,
                                const TraceOptions& options, double originX, double originY, double sizeX,
                                double sizeY, const TraceProgressFn& progress);

}  // namespace mirsel
