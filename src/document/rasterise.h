// A small software rasteriser for the pictures stored inside files: anti-aliased fills of ring sets
// (exact covered area, non-zero or even-odd), straight-alpha blending, and a design object's bitmap
// drawn through a design-to-pixel mapping, all into a square RGBA canvas in memory.
// Pixel coordinates: x right, y down; pixel (c, r) covers the square (c, r) to (c + 1, r + 1).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codecs/image.h"
#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

// Straight (not premultiplied) RGBA bytes, size x size pixels, row by row from the top.
struct RasterCanvas {
  int32_t size = 0;
  std::vector<uint8_t> data;
};

// Design millimetres (y up) to pixels: px = (x - minX) scale + x0, py = yTop - (y - minY) scale.
struct PictureMapping {
  double scale = 1;
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
  double x0 = 0;
  double yTop = 0;
};

// R, G, B in 0..1.
using RasterColor = std::array<double, 3>;

// A transparent canvas; raises ValueError for a negative size or one whose bytes overflow int32.
RasterCanvas newRasterCanvas(int32_t size);

// Centres the box in a picture of side size, its longer side spanning size - 2 margin pixels.
PictureMapping fitMapping(const Bounds& box, int32_t size, double margin);

// Fills the region the rings enclose (each closed implicitly, either orientation) by the even-odd
// or the non-zero rule, anti-aliased, with the colour at the opacity. Rings may reach past any
// edge of the canvas; coverage inside stays exact.
void fillRings(RasterCanvas& canvas, const Polygons& rings, const RasterColor& color, double opacity,
               bool evenOdd);

// Source-over blend of the colour into pixel index (row x size + column) with coverage 0..1.
void blendPixel(const RasterColor& color, int64_t pixel, RasterCanvas& canvas, double coverage);

// The object's bitmap over its rectangle, nearest-pixel sampled; pixels whose centre lies inside.
void drawBitmapObject(RasterCanvas& canvas, const PictureMapping& mapping, const DocObjectData& obj,
                      double opacity);

// The path flattened within 0.35 pixel and mapped to pixels; a closed path does not repeat its start.
Polyline pathToPixels(const PictureMapping& mapping, const Path& path);

Image canvasToImage(const RasterCanvas& canvas);

}  // namespace mirsel
