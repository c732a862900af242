// A component from a picture placed in the design: each cell over the picture's rectangle takes a
// height in proportion to the picture's brightness there (or darkness, inverted).
#pragma once

#include <string>
#include <utility>

#include "codecs/bitmap.h"
#include "relief/componentedits.h"
#include "relief/relief.h"

namespace mirsel {

// A "bitmap" component over the rectangle with lower-left corner (x, y) and size w x h mm, not yet
// added to the relief. Params: {"height", "baseHeight", "invert", "blurRadius", "alphaCutout", "x",
// "y", "w", "h"}. A rectangle past the model's grid limits raises OverflowError.
ComponentPtr buildImageComponent(Relief& relief, const Bitmap& bitmap, double x, double y, double w, double h,
                                 const ImageToolSettings& options, const std::string& name);
// (grey, alpha), each 0..1, of the pixel at (px, py) clamped into the picture; the picture must have
// at least one pixel.
std::pair<double, double> pixelGreyAlpha(const BitmapData& bitmap, int64_t px, int64_t py);

}  // namespace mirsel
