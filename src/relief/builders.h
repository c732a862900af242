// What the component builders (sweep, extrude, image) share: the JSON form of the vector paths kept in
// a component's params, a cross section sampled into a height profile, the block of lattice cells
// that covers a box, the raster of cells inside a region, the storing of a finished field, and the
// empty result of an input that gives no surface. A builder returns its component; the calling
// command adds it to the relief.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

// [{"closed", "v": [{"x", "y", then "b" for an arc or "c1x", "c1y", "c2x", "c2y" for a Bezier}]}]
Json pathsToJson(const std::vector<Path>& paths);

// A cross section seen end-on, as heights above its base line at n points across its width.
struct SectionProfile {
  std::vector<double> samples;  // sample i at the fraction (i + 0.5) / n of the width
  double width = 0;
  double maxHeight = 0;  // never below 0
};

SectionProfile sampleSection(const Path& section, int32_t n);
// (width, maxHeight) of the section, from 64 samples.
std::pair<double, double> sectionExtent(const Path& section);
// The height at fraction t of the width, linear between sample centres; 0 without samples.
double sectionHeightAt(const SectionProfile& profile, double t);

// A block of lattice cells; not clipped to the relief's grid.
struct CellRect {
  int32_t cellX = 0;
  int32_t cellY = 0;
  int32_t w = 1;
  int32_t h = 1;
  double originX = 0;  // lower-left corner of the first cell, mm
  double originY = 0;
};

// The block of cells that covers the box. A block past the grid limits that files accept (32768 cells
// a side, 2^27 cells), or one that lies beyond the int32 lattice, raises OverflowError naming its size,
// before anything is allocated: a component that large could not be opened again.
CellRect cellRectForBox(const Relief& relief, const Bounds& box);
// Raises OverflowError unless 1 <= w, h <= 32768 and w * h <= 2^27; the sizes are whole cell counts.
void checkBlockSize(double w, double h);

// Bakes baseHeight into the masked cells (mask byte 1) and gives the component the field, a copy of
// the mask and the lattice position.
void storeBuiltField(Component& c, HeightGridPtr field, const Mask& mask, int32_t cellX, int32_t cellY,
                     double baseHeight);
// A 1 x 1 field of height 0 at the relief origin with one mask byte 0: the builders' "no surface".
void setEmptyResult(const Relief& relief, Component& c);

// The cells of a region on the relief lattice, two cells of margin round it: inside[k] is 1 where the
// centre of cell k (row by row) lies in the region under the non-zero rule. The field (heights 0) and
// the mask (all 0) cover the same block, ready for the builder to fill.
struct RegionRaster {
  CellRect rect;
  std::vector<uint8_t> inside;
  HeightGridPtr field;
  Mask mask;
};
RegionRaster rasteriseRegion(const Relief& relief, const Polygons& region);

// Calls visit(k, x, y) for every inside cell, row by row: k its index, (x, y) its centre in mm.
template <class Visit>
void forEachInsideCell(const RegionRaster& raster, double cell, Visit&& visit) {
  const CellRect& r = raster.rect;
  for (int32_t j = 0; j < r.h; ++j) {
    const double y = r.originY + (j + 0.5) * cell;
    const size_t row = static_cast<size_t>(j) * static_cast<size_t>(r.w);
    for (int32_t i = 0; i < r.w; ++i)
      if (raster.inside[row + static_cast<size_t>(i)]) visit(row + static_cast<size_t>(i), r.originX + (i + 0.5) * cell, y);
  }
}

}  // namespace mirsel
