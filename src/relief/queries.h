// Read-side questions the views, mouse tools and forms ask of a relief while the user works, and the
// recomputation of the composite over a rectangle of cells that keeps brush strokes interactive.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

// An inclusive rectangle of lattice cells; empty when x1 < x0 or y1 < y0.
struct CellBox {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = -1;
  int32_t y1 = -1;
};
inline bool cellBoxEmpty(const CellBox& b) { return b.x1 < b.x0 || b.y1 < b.y0; }

struct VerticalRange {
  bool found = false;
  double low = 0;
  double high = 0;
};

// A float32 window of lattice cells: rows of w cells starting at lattice (x0, y0).
struct CellWindow {
  int32_t y0 = 0;
  int32_t w = 0;
  int32_t x0 = 0;
};

// Combines the component's value at lattice cell (x, y) into heights (which cover the window); false,
// changing nothing, when the cell lies off its field or its mask excludes it.
bool combineCell(const Component& c, std::vector<float>& heights, int32_t x, int32_t y, const CellWindow& window);
// Recomputes the composite over the inclusive rectangle; a missing or wrong-sized composite or a
// dirty relief is rebuilt whole instead.
void updateCompositeRegion(Relief& relief, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
double reliefHeightAt(Relief& relief, double x, double y);
// Material top minus the highest composite height; +inf for a composite without a defined cell.
double modelTopGap(Relief& relief);
// Lowest and highest raw heights inside the mask, NaN skipped; (0, 0) when there is none.
std::pair<double, double> componentHeightRange(const Component* c);
double componentHeightAtPoint(const Relief& relief, const Component* c, double x, double y);
double fieldCellClamped(int64_t col, int64_t row, const Component& c);
VerticalRange componentVerticalRange(Relief& relief, const ComponentPtr& c);
// a + (b - c) * factor, factors 1.0, 0.5, 0.0 for anchors 0, 1, 2; other anchors raise
// std::out_of_range.
double anchoredOffset(double a, double b, double c, int32_t anchor);

}  // namespace mirsel
