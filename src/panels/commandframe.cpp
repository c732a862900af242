/*
 * Gives the forms' commands their box arithmetic, scale factors and checked cell shifts, and
 * carries new objects into the document. Most functions work on their arguments alone.
 * transformedCopy and addSelectedCopies belong together: the first makes copies that are not yet
 * in the document, the second adds them and selects them. addSelectedCopies needs an open document
 * and records no undo step, so the caller pushes one before calling it.
 */
#include "panels/commandframe.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "actions/lifecycle.h"
#include "base/errors.h"
#include "document/objects.h"
#include "geometry/vec.h"
#include "state/appcontext.h"

namespace mirsel {

Vec2 boxCentre(const Bounds& box) {
  return {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
}

Vec2 anchorPoint(const Bounds& box, int32_t code) {
  const Vec2 c = boxCentre(box);
  switch (code) {
    case 1: return {box.minX, box.minY};
    case 2: return {c.x, box.minY};
    case 3: return {box.maxX, box.minY};
    case 4: return {box.minX, c.y};
    case 5: return {box.maxX, c.y};
    case 6: return {box.minX, box.maxY};
    case 7: return {c.x, box.maxY};
    case 8: return {box.maxX, box.maxY};
    default: return c;
  }
}

Vec2 alignOffset(const Bounds& box, const Bounds& target, int32_t code) {
  const Vec2 centres{boxCentre(target).x - boxCentre(box).x, boxCentre(target).y - boxCentre(box).y};
  // Codes 10 and 9 lie outside the 3 x 3 grid and have to be taken before the range test turns
  // them away.
  if (code == 10) return {0, centres.y};
  if (code == 9) return {centres.x, 0};
  if (code < 0 || code > 8) return {0, 0};
  Vec2 d{0, 0};
  // Code 5 gives column 2 and row 1: the right edges meet and y stays as it is. Column 1 or row 1
  // moves something for code 4 alone, where both centres meet.
  const int32_t column = code % 3, row = code / 3;
  if (column == 0) d.x = target.minX - box.minX;
  else if (column == 2) d.x = target.maxX - box.maxX;
  else if (code == 4) d.x = centres.x;
  if (row == 0) d.y = target.maxY - box.maxY;
  else if (row == 2) d.y = target.minY - box.minY;
  else if (code == 4) d.y = centres.y;
  return d;
}

Vec2 safeRatio(Vec2 a, Vec2 b) {
  // A straight line has a box with no width or no depth; the factor 1 leaves that axis alone
  // instead of dividing by almost nothing.
  auto ratio = [](double from, double to) { return from > 1e-9 && to > 1e-9 ? to / from : 1.0; };
  return {ratio(a.x, b.x), ratio(a.y, b.y)};
}

Affine2 mirrorAbout(int32_t kind, double cx, double cy) {
  // Kind 0 gives (-1, 1), kind 1 gives (1, -1) and kind 2 gives (-1, -1).
  const double sx = kind == 1 ? 1 : -1, sy = kind == 0 ? 1 : -1;
  return scalingAbout(sx, sy, cx, cy);
}

std::string componentCountText(int64_t count) {
  return std::to_string(count) + (count == 1 ? " component" : " components");
}

SizeFactors typedSizeFactors(double boxWidth, double boxDepth, double reach, double width, double depth,
                             double height, bool keepProportions, bool heightJoins) {
  SizeFactors f;
  f.sz = reach > 1e-9 && height > 0 ? height / reach : 1;
  f.sx = width > 0 ? width / boxWidth : 1;
  f.sy = depth > 0 ? depth / boxDepth : 1;
  if (keepProportions) {
    // A 100 x 50 box typed as 150 x 50 has factors 1.5 and 1, so both sides take 1.5 and the depth
    // becomes 75.
    double s = std::fabs(f.sy - 1) <= std::fabs(f.sx - 1) ? f.sx : f.sy;
    if (heightJoins && std::fabs(f.sz - 1) > std::fabs(s - 1)) s = f.sz;
    f.sx = f.sy = s;
    if (heightJoins) f.sz = s;
  }
  return f;
}

bool allFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool usableBox(const Bounds& box) {
  return !isEmpty(box) && allFinite({box.minX, box.minY, box.maxX, box.maxY});
}

void joinBox(Bounds& box, const Bounds& add) {
  // An empty box has no real corners, and extending by them would stretch the result.
  if (isEmpty(add)) return;
  extend(box, {add.minX, add.minY});
  extend(box, {add.maxX, add.maxY});
}

DocObject transformedCopy(const DocObjectData& object, const Affine2& transform) {
  DocObject copy = cloneObject(object);
  clearIds(*copy);
  transformObject(*copy, transform);
  return copy;
}

void addSelectedCopies(AppContext& app, const std::vector<DocObject>& copies) {
  DocumentData& doc = *app.document;
  clearSelection(doc);
  for (const DocObject& o : copies) {
    addObject(doc, o);
    o->selected = true;
  }
  syncSelectionOrder(doc);
  markVectorsChanged(app);
}

int32_t cellShift(double mm, double cell) {
  // 7.4 mm in cells of 2 mm is 3.7, so 4 cells. The test below is a negated "inside the range",
  // which makes NaN throw as well.
  const double cells = std::round(mm / cell);
  // Compared as doubles before any conversion: a value outside the range has no int32_t.
  if (!(cells >= double(std::numeric_limits<int32_t>::min()) && cells <= double(std::numeric_limits<int32_t>::max())))
    throw OverflowError("cell index out of range");
  return int32_t(cells);
}

int32_t shiftedCell(int32_t index, int64_t cells) {
  // Summed in 64 bits so that the test can see the overflow: index 2147483647 moved by 1 throws
  // instead of wrapping.
  const int64_t moved = int64_t(index) + cells;
  if (moved < std::numeric_limits<int32_t>::min() || moved > std::numeric_limits<int32_t>::max())
    throw OverflowError("cell index out of range");
  return int32_t(moved);
}

}  // namespace mirsel
