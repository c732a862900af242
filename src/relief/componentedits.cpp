// Structural edits of the component tree and of single components' heights.
#include "relief/componentedits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "relief/relief_internal.h"
#include "relief/transform.h"

namespace mirsel {

namespace {

// Looks at the top level only; a component inside a group gives -1.
int32_t topLevelIndex(const Relief& relief, int32_t id) {
  for (size_t i = 0; i < relief.components.size(); ++i)
    if (relief.components[i]->id == id) return static_cast<int32_t>(i);
  return -1;
}

bool listed(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A negative position inserts at the front and one past the end appends, so callers may pass -1 or
// an index that is out of date.
void insertClamped(std::vector<ComponentPtr>& list, int64_t position, ComponentPtr c) {
  int64_t at = std::clamp<int64_t>(position, 0, static_cast<int64_t>(list.size()));
  list.insert(list.begin() + at, std::move(c));
}

// The smallest topGap among the building-up components; NaN gaps are skipped, or count as 0 with
// nanAsZero. found is false when none builds up.
double lowestGap(const std::vector<ComponentPtr>& list, bool nanAsZero, bool& found) {
  double low = std::numeric_limits<double>::infinity();
  found = false;
  for (const ComponentPtr& c : list) {
    if (!modeBuildsUp(*c)) continue;
    double g = c->topGap;
    if (std::isnan(g)) {
      if (!nanAsZero) continue;
      g = 0;
    }
    // Set only after the NaN test, so a list whose gaps were all skipped reports false and the
    // caller doesn't use the infinity in low.
    found = true;
    low = std::min(low, g);
  }
  return low;
}

// How high a group's building-up children reach below the top: the largest height + topGap of its
// visible ones, at least 0.
double childrenTop(const Component& g) {
  double top = 0;
  for (const ComponentPtr& ch : g.children) {
    if (!ch->visible || ch->viewHidden || !modeBuildsUp(*ch)) continue;
    double t = maxComponentHeight(ch.get()) + ch->topGap;
    if (t > top) top = t;  // NaN never counts
  }
  return top;
}

}  // namespace

void cropComponentToMask(Component& c) {
  if (!c.field || c.field->h <= 0) return;
  HeightGrid& f = *c.field;
  const size_t n = static_cast<size_t>(f.w) * static_cast<size_t>(f.h);
  // An empty mask also stops here, as its size differs from the cell count.
  if (c.mask.size() != n || f.data.size() != n) return;
  MaskBounds b = maskBounds(c);
  if (!b.found || (b.minX == 0 && b.minY == 0 && b.maxX == f.w - 1 && b.maxY == f.h - 1)) return;
  const int32_t w = b.maxX - b.minX + 1, h = b.maxY - b.minY + 1;
  // The field origin and the cell position move together, so the surface stays where it was: with
  // minX = 3 and cell 0.5, the origin moves by 1.5 and cellX by 3. The old grid is not written to.
  HeightGridPtr out = newHeightGrid(w, h, f.ox + f.cell * b.minX, f.oy + f.cell * b.minY, f.cell, 0.0f);
  Mask mask(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t j = 0; j < h; ++j) {
    size_t src = static_cast<size_t>(b.minY + j) * static_cast<size_t>(f.w) + static_cast<size_t>(b.minX);
    size_t dst = static_cast<size_t>(j) * static_cast<size_t>(w);
    std::copy_n(f.data.begin() + static_cast<std::ptrdiff_t>(src), w, out->data.begin() + static_cast<std::ptrdiff_t>(dst));
    std::copy_n(c.mask.begin() + static_cast<std::ptrdiff_t>(src), w, mask.begin() + static_cast<std::ptrdiff_t>(dst));
  }
  c.field = std::move(out);
  c.mask = std::move(mask);
  c.cellX += b.minX;
  c.cellY += b.minY;
}

ComponentPtr mergeComponents(Relief& relief, const std::vector<int32_t>& ids, const std::string& name) {
  updateRelief(relief);
  ComponentPtr merged = flattenComponents(relief, ids, name);
  // Returns before the tree is touched.
  if (!merged) return nullptr;
  // The merged component takes the place of the first listed top-level one that has a field. If
  // there is none, -1 remains and it goes to the front.
  int32_t position = -1;
  for (size_t i = 0; i < relief.components.size() && position < 0; ++i)
    if (relief.components[i]->field && listed(ids, relief.components[i]->id)) position = static_cast<int32_t>(i);
  merged->id = newComponent(relief, name, "baked")->id;  // takes the relief's next id
  // Each id is looked up afresh, because a repeated id, or a child whose group has just been
  // removed, is no longer in the tree.
  for (int32_t id : ids)
    if (ComponentPtr c = findComponent(relief, id); c && removeFromTree(relief.components, c)) relief.dirty = true;
  insertClamped(relief.components, position, merged);
  relief.dirty = true;
  return merged;
}

ComponentPtr componentFromVisibleModel(Relief& relief, const std::string& name) {
  updateRelief(relief);
  ComponentPtr c = newComponent(relief, name, "baked");
  c->field = copyHeightGrid(*relief.composite);
  const int32_t W = c->field->w, H = c->field->h;
  c->mask.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
  c->cellX = 0;
  c->cellY = 0;
  // The new mask is the union of the masks of the components taking part, cut to the composite's
  // grid. Those components are then hidden, so that their surface isn't counted again beside the
  // copy.
  for (const ComponentPtr& s : relief.components) {
    if (!takesPart(*s)) continue;
    const HeightGrid& f = *s->field;
    relief_detail::checkMaskSize(s->mask, f);
    for (int32_t j = 0; j < f.h; ++j) {
      // Added in 64 bits, as a cell position near the int32 limit plus j could overflow.
      int64_t y = int64_t{s->cellY} + j;
      if (y < 0 || y >= H) continue;
      for (int32_t i = 0; i < f.w; ++i) {
        int64_t x = int64_t{s->cellX} + i;
        if (x < 0 || x >= W) continue;
        size_t k = static_cast<size_t>(j) * static_cast<size_t>(f.w) + static_cast<size_t>(i);
        if (!s->mask.empty() && s->mask[k] == 0) continue;
        c->mask[static_cast<size_t>(y * W + x)] = 1;
      }
    }
    s->visible = false;
  }
  // Places the copy's highest point by the relief's top: top 10 and height 8 give a gap of 2. The
  // gap is never negative.
  c->topGap = std::max(relief.top - maxComponentHeight(c.get()), 0.0);
  relief.components.push_back(c);
  relief.dirty = true;
  return c;
}

ComponentPtr groupComponents(Relief& relief, const std::vector<int32_t>& ids, const std::string& name) {
  if (relief.components.empty()) return nullptr;
  std::vector<ComponentPtr> members;
  int32_t position = -1;
  // Walks the tree rather than ids, so the members keep their tree order and a repeated id adds
  // nothing. Listed components inside other groups are not taken.
  for (size_t i = 0; i < relief.components.size(); ++i)
    if (listed(ids, relief.components[i]->id)) {
      if (members.empty()) position = static_cast<int32_t>(i);
      members.push_back(relief.components[i]);
    }
  if (members.size() < 2) return nullptr;
  ComponentPtr g = newComponent(relief, name, "group");
  g->children = members;
  g->expanded = true;
  g->layerId = members.front()->layerId;
  bool found = false;
  double low = lowestGap(members, false, found);
  g->topGap = found ? low : 0;
  // Composed before the tree changes, so that a group too large to compose leaves the tree as it was.
  composeGroup(relief, *g);
  for (const ComponentPtr& m : members) removeFromTree(relief.components, m);
  // The position found before the removals still holds, since no member stood before the first
  // one: members at 1, 3 and 4 put the group at 1.
  insertClamped(relief.components, position, g);
  relief.dirty = true;
  return g;
}

std::vector<int32_t> ungroupComponents(Relief& relief, int32_t groupId) {
  std::vector<int32_t> out;
  int32_t i = topLevelIndex(relief, groupId);
  if (i < 0 || !hasChildren(*relief.components[static_cast<size_t>(i)])) return out;
  ComponentPtr g = relief.components[static_cast<size_t>(i)];
  composeGroup(relief, *g);
  bool found = false;
  double low = lowestGap(g->children, true, found);
  // Shifts the building-up children together, so that the lowest gap becomes the group's: gaps 2
  // and 5 in a group with gap 6 give a delta of 4 and become 6 and 9.
  double delta = found ? g->topGap - low : 0;
  relief.components.erase(relief.components.begin() + i);
  int64_t at = i;
  for (const ComponentPtr& ch : g->children) {
    if (modeBuildsUp(*ch)) ch->topGap += delta;
    if (ch->layerId == 0) ch->layerId = g->layerId;
    // Counting up from the group's old index keeps the children in order in its place.
    insertClamped(relief.components, at++, ch);
    out.push_back(ch->id);
  }
  relief.dirty = true;
  return out;
}

bool moveInList(std::vector<ComponentPtr>& list, int32_t id, int32_t index) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->id == id) {
      ComponentPtr c = list[i];
      // The index counts in the list without the component: moving A to 1 in A, B, C gives B, A,
      // C. A component stays in its own list and never changes group.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      insertClamped(list, index, std::move(c));
      return true;
    }
  for (const ComponentPtr& c : list)
    if (hasChildren(*c) && moveInList(c->children, id, index)) return true;
  return false;
}

bool moveComponent(Relief& relief, int32_t id, int32_t index) {
  if (!moveInList(relief.components, id, index)) return false;
  relief.dirty = true;
  return true;
}

void setComponentVisible(Relief& relief, const ComponentPtr& c, bool visible) {
  if (!c || c->visible == visible) return;
  // Brings the heights up to date first, as the values recorded below are compared with those
  // after the switch.
  updateRelief(relief);
  ComponentPtr parent = findParent(relief, c->id);
  if (!parent) {
    c->visible = visible;
    relief.dirty = true;
    return;
  }
  struct Before {
    ComponentPtr group;
    double top;
    double height;
  };
  std::vector<Before> chain;
  // Recorded from the innermost group outwards, before the flag changes.
  for (ComponentPtr g = parent; g; g = findParent(relief, g->id))
    chain.push_back({g, childrenTop(*g), maxComponentHeight(g.get())});
  c->visible = visible;
  // Inner groups go first, because an outer group's childrenTop reads the gap just corrected here.
  for (const Before& b : chain) {
    composeGroup(relief, *b.group);
    double top = childrenTop(*b.group), height = maxComponentHeight(b.group.get());
    // Makes height + topGap of the group change by exactly the change in its children's top, times
    // its zScale. With zScale 1, a top going from 8 to 5 and a height from 8 to 7 lower topGap by
    // 2, so the sum falls by 3.
    b.group->topGap += (top - b.top) * b.group->zScale - (height - b.height);
  }
  relief.dirty = true;
}

void raiseComponent(Component& c, double dz) {
  // The negated test also turns away a NaN dz.
  if (!(std::fabs(dz) >= 1e-12) || !c.field) return;
  // Stored heights are before zScale, so dz is divided by it: raising by 2 at zScale 4 adds 0.5 to
  // the field. The lower limit prevents a division by zero.
  double s = std::isnan(c.zScale) ? 1e-9 : std::max(c.zScale, 1e-9);
  double a = dz / s;
  // Must be asked before the heights change, or the field would no longer match its reference.
  bool linked = fieldMatchesRef(c);
  std::vector<float>& d = c.field->data;
  if (c.mask.empty()) {
    for (float& v : d) v = static_cast<float>(v + a);
  } else {
    relief_detail::checkMaskSize(c.mask, *c.field);
    for (size_t k = 0; k < d.size(); ++k) {
      uint8_t b = c.mask[k];
      if (b == 0) continue;
      // Byte 1 moves the cell fully; a larger byte moves it by that share of 255, so 51 gives a
      // fifth of a.
      d[k] = static_cast<float>(d[k] + (b == 1 ? a : a * b / 255.0));
    }
  }
  c.baseHeight += dz;
  // The reference's base is in stored heights and grows by a, while baseHeight above grows by dz.
  if (linked && c.ref) c.ref = rehashSourceRef(c, *c.ref, c.ref->z, c.ref->base + a);
}

// Hashes the field as it stands, so call it after the heights are written. The given reference is
// copied and stays unchanged; without a field the hash is 0.
SourceRefPtr rehashSourceRef(const Component& c, const SourceRef& ref, double z, double base) {
  auto out = std::make_shared<SourceRef>(ref);
  out->z = z;
  out->base = base;
  out->hash = c.field ? fieldHash(*c.field, c.mask) : 0;
  return out;
}

void scaleComponentUniform(Component& c, double s) { scaleComponent(c, s, s); }

// Writes the starting values in place; a setting not assigned here keeps what the caller had.
void initImageSettings(ImageToolSettings& settings) {
  settings.height = 3.0;
  settings.baseHeight = 0;
  settings.invert = false;
  settings.blurRadius = 0;
  settings.alphaCutout = true;
}

}  // namespace mirsel
