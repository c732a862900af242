// Groups: a group's field is rebuilt from its taking-part children, each child keeping its distance
// below the group's top, so that everything downstream can treat a group like one component.
#include <algorithm>
#include <cmath>
#include <limits>

#include "relief/relief.h"
#include "relief/relief_internal.h"

namespace mirsel {

using relief_detail::addChecked;

bool takesPart(const Component& c) { return c.visible && !c.viewHidden && c.field != nullptr; }

bool modeBuildsUp(const Component& c) { return c.mode == CombineMode::add || c.mode == CombineMode::mergeHigh || c.mode == CombineMode::mergeLow; }

// The result is in scaled height and can be negative when all included cells lie below 0; the any
// flag keeps that apart from having nothing to measure, which gives 0.
double maxComponentHeight(const Component* c) {
  if (!c || !c->field || c->field->data.empty()) return 0;
  relief_detail::checkMaskSize(c->mask, *c->field);
  const float* d = c->field->data.data();
  const uint8_t* m = c->mask.empty() ? nullptr : c->mask.data();
  size_t n = c->field->data.size();
  // -inf marks "none yet": NaN heights and masked cells never compare above it.
  float best = -std::numeric_limits<float>::infinity();
  bool any = false;
  if (m) {
    for (size_t i = 0; i < n; ++i) {
      float v = m[i] != 0 ? d[i] : -std::numeric_limits<float>::infinity();
      best = v > best ? v : best;
      any |= (m[i] != 0) & (d[i] == d[i]);
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      best = d[i] > best ? d[i] : best;
      any |= d[i] == d[i];
    }
  }
  return any ? best * c->zScale : 0;
}

// Moving the composed position along with the cell position keeps their difference, so
// composeGroup does not take this shift for a new move and apply it to the children twice.
void shiftComponent(Component& c, int32_t dx, int32_t dy) {
  // Both sums come before any store, so a failing second addition cannot leave x moved without y.
  int32_t nx = addChecked(c.cellX, dx), ny = addChecked(c.cellY, dy);
  if (hasChildren(c)) {
    int32_t cx = addChecked(c.composedX, dx), cy = addChecked(c.composedY, dy);
    c.composedX = cx;
    c.composedY = cy;
    for (const ComponentPtr& ch : c.children) shiftComponent(*ch, dx, dy);
  }
  c.cellX = nx;
  c.cellY = ny;
}

namespace {

// Where the children of a group lie on the lattice and how high the group's top is.
struct GroupExtent {
  bool any = false;
  double top = 0;
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The top starts at 0 and only children whose mode builds up can raise it. This must run before
// placement, because composeGroup reads the cachedHeight stored here. The maximum corner is
// inclusive.
GroupExtent measureChildren(const Component& group) {
  GroupExtent e;
  for (const ComponentPtr& ch : group.children) {
    if (!takesPart(*ch)) continue;
    ch->cachedHeight = maxComponentHeight(ch.get());
    if (modeBuildsUp(*ch)) {
      double t = ch->topGap + ch->cachedHeight;
      if (!std::isnan(t)) e.top = std::max(e.top, t);
    }
    int64_t x0 = ch->cellX, y0 = ch->cellY;
    int64_t x1 = x0 + ch->field->w - 1, y1 = y0 + ch->field->h - 1;
    if (!e.any) {
      e.minX = x0, e.minY = y0, e.maxX = x1, e.maxY = y1;
      e.any = true;
    } else {
      e.minX = std::min(e.minX, x0), e.minY = std::min(e.minY, y0);
      e.maxX = std::max(e.maxX, x1), e.maxY = std::max(e.maxY, y1);
    }
  }
  return e;
}

void combineChild(Component& ch, HeightGrid& out, Mask& outMask, int64_t minX, int64_t minY) {
  const HeightGrid& f = *ch.field;
  relief_detail::checkMaskSize(ch.mask, f);
  for (int32_t j = 0; j < f.h; ++j) {
    size_t src = static_cast<size_t>(j) * static_cast<size_t>(f.w);
    // The extent covers this child, so both offsets are at least 0: a child at cellX 7 in a group
    // starting at 5 begins in column 2.
    size_t dst = static_cast<size_t>(ch.cellY + static_cast<int64_t>(j) - minY) * static_cast<size_t>(out.w) +
                 static_cast<size_t>(ch.cellX - minX);
    relief_detail::combineRow(ch.mode, out.data.data() + dst, outMask.data() + dst, f.data.data() + src,
                              ch.mask.empty() ? nullptr : ch.mask.data() + src, static_cast<size_t>(f.w), ch.zScale,
                              ch.placedZ);
  }
}

}  // namespace

void composeGroup(const Relief& relief, Component& g) {
  if (!hasChildren(g)) return;
  // A difference between the two positions is a move of the whole group since it was last
  // composed; the children must take it over before they are measured. A group without a field has
  // no earlier composition to compare with.
  if (g.field && (g.cellX != g.composedX || g.cellY != g.composedY)) {
    int64_t dx = static_cast<int64_t>(g.cellX) - g.composedX, dy = static_cast<int64_t>(g.cellY) - g.composedY;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
      throw OverflowError("lattice position out of range");
    for (const ComponentPtr& ch : g.children) shiftComponent(*ch, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
  }
  // Nested groups go first, since measuring and combining read their fields.
  for (const ComponentPtr& ch : g.children)
    if (hasChildren(*ch)) composeGroup(relief, *ch);

  GroupExtent e = measureChildren(g);
  if (!e.any) {
    // With nothing to combine, the group still gets a field, one cell with an empty mask. Setting
    // the composed position marks the move above as done; otherwise the next call would shift the
    // children again.
    g.field = newHeightGrid(1, 1, relief.ox, relief.oy, relief.cell, 0.0f);
    g.mask.assign(1, 0);
    g.composedX = g.cellX;
    g.composedY = g.cellY;
    return;
  }
  int64_t W = e.maxX - e.minX + 1, H = e.maxY - e.minY + 1;
  int32_t n = relief_detail::spreadGridCells(W, H);
  auto out = newHeightGrid(static_cast<int32_t>(W), static_cast<int32_t>(H), relief.ox + e.minX * relief.cell,
                           relief.oy + e.minY * relief.cell, relief.cell, 0.0f);
  Mask outMask(static_cast<size_t>(n), 0);
  for (const ComponentPtr& ch : g.children) {
    if (!takesPart(*ch)) continue;
    // Children of height 5 with gap 0 and height 3 with gap 1 give a top of 5 and are placed at 0
    // and 1, so the second ends at 4, its gap below the top. Modes that don't build up are placed
    // at 0.
    ch->placedZ = modeBuildsUp(*ch) ? e.top - ch->topGap - ch->cachedHeight : 0;
    combineChild(*ch, *out, outMask, e.minX, e.minY);
  }
  // The old field and mask stay until all children are combined, so a failure midway leaves them
  // intact.
  g.field = std::move(out);
  g.mask = std::move(outMask);
  g.cellX = g.composedX = static_cast<int32_t>(e.minX);
  g.cellY = g.composedY = static_cast<int32_t>(e.minY);
}

void refreshGroups(const Relief& relief) {
  // Top-level groups are enough, as composeGroup works down through nested ones itself.
  for (const ComponentPtr& c : relief.components)
    if (hasChildren(*c)) composeGroup(relief, *c);
}

}  // namespace mirsel
