// Changes to the component tree: new components and copies, adding and removing, finding a
// component's group, leaf ids, baking several components into one, and model snapshots for undo.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"
#include "relief/relief.h"
#include "relief/relief_internal.h"

namespace mirsel {


namespace {

// The limit is tested before the increment, because signed overflow is undefined. The largest
// int32_t is therefore never handed out.
int32_t takeId(Relief& relief) {
  if (relief.nextId == std::numeric_limits<int32_t>::max()) throw OverflowError("the model has run out of component ids");
  return relief.nextId++;
}

}  // namespace

// Uses up an id even if the caller later drops the component. It is not added to the relief, and
// it gets a params object of its own.
ComponentPtr newComponent(Relief& relief, const std::string& name, const std::string& kind) {
  auto c = std::make_shared<Component>();
  c->id = takeId(relief);
  c->name = name;
  c->kind = kind;
  c->params = std::make_shared<Json>(Json::object());
  return c;
}

// The copy keeps the ids. Fields and children are duplicated, so editing heights in one tree
// leaves the other alone; params and the source link remain shared and should be replaced, not
// changed in place.
ComponentPtr cloneComponent(const Component& c) {
  auto out = std::make_shared<Component>(c);
  if (c.field) out->field = std::make_shared<HeightGrid>(*c.field);
  for (ComponentPtr& ch : out->children) ch = cloneComponent(*ch);
  return out;
}

ComponentPtr cloneWithNewIds(Relief& relief, const Component& c) {
  ComponentPtr copy = cloneComponent(c);
  // Walks the copied tree with its own stack. A parent is numbered before its children, and the
  // last child before the first.
  std::vector<Component*> stack{copy.get()};
  while (!stack.empty()) {
    Component* k = stack.back();
    stack.pop_back();
    k->id = takeId(relief);
    for (const ComponentPtr& ch : k->children) stack.push_back(ch.get());
  }
  return copy;
}

// A gap of 0 counts as not chosen, and the component is then hung so that its bottom rests at the
// base: with top 10 and height 4 the gap becomes 6. Pass keepGap when 0 is really wanted.
void addComponent(Relief& relief, const ComponentPtr& c, bool keepGap) {
  if (c->field && !relief.legacyZ && c->topGap == 0 && !keepGap) {
    // The top may be out of date here. Placing is enough to refresh it, without rebuilding the
    // composite, and it is done before the new component joins the list and could influence it.
    if (relief.dirty || !relief.composite) placeComponents(relief);
    c->topGap = std::max(relief.top - maxComponentHeight(c.get()), 0.0);
  }
  relief.components.push_back(c);
  relief.dirty = true;
}

// Compares pointers, not ids, so a clone with the same id is not removed. The list itself is
// searched before the groups in it, and a group that loses its last child stays in the tree.
bool removeFromTree(std::vector<ComponentPtr>& list, const ComponentPtr& c) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end()) {
    list.erase(it);
    return true;
  }
  for (const ComponentPtr& e : list)
    if (hasChildren(*e) && removeFromTree(e->children, c)) return true;
  return false;
}

bool removeComponent(Relief& relief, const ComponentPtr& c) {
  if (!removeFromTree(relief.components, c)) return false;
  relief.dirty = true;
  return true;
}

// The parent is handed down with the search. The found flag is needed because a hit at the top
// level also returns null, just like a miss.
ComponentPtr findParentIn(const std::vector<ComponentPtr>& list, const ComponentPtr& parent, int32_t id, bool& found) {
  for (const ComponentPtr& e : list) {
    if (e->id == id) {
      found = true;
      return parent;
    }
    ComponentPtr p = findParentIn(e->children, e, id, found);
    if (found) return p;
  }
  return nullptr;
}

// Null means either a top-level component or an unknown id; callers who must tell them apart need
// another lookup.
ComponentPtr findParent(const Relief& relief, int32_t id) {
  bool found = false;
  return findParentIn(relief.components, nullptr, id, found);
}

// Anything without children counts as a leaf, including an empty group.
void collectLeafIds(const Component& c, std::vector<int32_t>& out) {
  if (!hasChildren(c)) {
    out.push_back(c.id);
    return;
  }
  for (const ComponentPtr& ch : c.children) collectLeafIds(*ch, out);
}

// Unknown ids are skipped and repeats dropped, keeping the first position. For a group 5 with
// leaves 6 and 7, the ids 7, 5 give 7, 6.
std::vector<int32_t> expandIds(const Relief& relief, const std::vector<int32_t>& ids) {
  std::vector<int32_t> result;
  for (int32_t id : ids) {
    ComponentPtr c = findComponent(relief, id);
    if (!c) continue;
    std::vector<int32_t> leaves;
    collectLeafIds(*c, leaves);
    for (int32_t l : leaves)
      if (std::find(result.begin(), result.end(), l) == result.end()) result.push_back(l);
  }
  return result;
}

MaskBounds maskBounds(const Component& c) {
  MaskBounds b;
  if (!c.field) return b;
  const HeightGrid& f = *c.field;
  // The bounds are inclusive, hence the minus one. Without a mask the whole field counts.
  if (c.mask.empty()) return {true, 0, 0, f.w - 1, f.h - 1};
  for (int32_t j = 0; j < f.h; ++j)
    for (int32_t i = 0; i < f.w; ++i) {
      // The checked access throws when the mask is shorter than the field.
      if (c.mask.at(static_cast<size_t>(j) * static_cast<size_t>(f.w) + static_cast<size_t>(i)) == 0) continue;
      if (!b.found) {
        b = {true, i, j, i, j};
      } else {
        b.minX = std::min(b.minX, i), b.maxX = std::max(b.maxX, i);
        b.minY = std::min(b.minY, j), b.maxY = std::max(b.maxY, j);
      }
    }
  return b;
}

// Picks from the top level in the relief's order, not in the order of ids, since the combine modes
// depend on it. It uses the placedZ values as they stand, so the relief should be up to date. The
// result has no id yet; the caller assigns it.
ComponentPtr flattenComponents(const Relief& relief, const std::vector<int32_t>& ids, const std::string& name) {
  std::vector<ComponentPtr> picked;
  for (const ComponentPtr& c : relief.components)
    if (c->field && std::find(ids.begin(), ids.end(), c->id) != ids.end()) picked.push_back(c);
  if (picked.empty()) return nullptr;
  // The box is kept in 64 bits because cell position plus width may pass int32_t. Fields on
  // columns 2 to 5 and 4 to 9 give W = 9 - 2 + 1 = 8.
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (const ComponentPtr& c : picked) {
    minX = std::min<int64_t>(minX, c->cellX), minY = std::min<int64_t>(minY, c->cellY);
    maxX = std::max<int64_t>(maxX, int64_t{c->cellX} + c->field->w - 1);
    maxY = std::max<int64_t>(maxY, int64_t{c->cellY} + c->field->h - 1);
  }
  int64_t W = maxX - minX + 1, H = maxY - minY + 1;
  int32_t n = relief_detail::spreadGridCells(W, H);
  HeightGridPtr grid = newHeightGrid(static_cast<int32_t>(W), static_cast<int32_t>(H), relief.ox + minX * relief.cell,
                                     relief.oy + minY * relief.cell, relief.cell, 0.0f);
  // Starts at zero, so cells that no picked component reaches stay outside the result.
  Mask mask(static_cast<size_t>(n), 0);
  for (const ComponentPtr& c : picked) {
    const HeightGrid& f = *c->field;
    relief_detail::checkMaskSize(c->mask, f);
    for (int32_t j = 0; j < f.h; ++j) {
      size_t src = static_cast<size_t>(j) * static_cast<size_t>(f.w);
      // No clipping is needed here, as the box encloses each picked field.
      size_t dst = static_cast<size_t>((c->cellY + j - minY) * W + (c->cellX - minX));
      relief_detail::combineRow(c->mode, grid->data.data() + dst, mask.data() + dst, f.data.data() + src,
                                c->mask.empty() ? nullptr : c->mask.data() + src, static_cast<size_t>(f.w), c->zScale,
                                c->placedZ);
    }
  }
  auto out = std::make_shared<Component>();
  out->name = name;
  out->kind = "baked";
  out->field = std::move(grid);
  out->mask = std::move(mask);
  out->cellX = static_cast<int32_t>(minX);
  out->cellY = static_cast<int32_t>(minY);
  out->params = std::make_shared<Json>(Json::object());
  // The heights already include placedZ, so the gap is what remains up to the top, and at least 0.
  out->topGap = std::max(relief.top - maxComponentHeight(out.get()), 0.0);
  return out;
}

// The components are cloned, so later edits do not reach the snapshot. Paired planes and the
// legacy flag are not recorded; a restore leaves the model's current ones.
ModelSnapshot snapshotRelief(const Relief& relief, const std::string& name, int32_t id) {
  ModelSnapshot s;
  s.name = name;
  s.id = id;
  s.width = relief.width;
  s.height = relief.height;
  s.cell = relief.cell;
  s.ox = relief.ox;
  s.oy = relief.oy;
  s.nextId = relief.nextId;
  s.planes = relief.planes;
  for (const ComponentPtr& c : relief.components) s.components.push_back(cloneComponent(*c));
  return s;
}

void restoreRelief(Relief& relief, const ModelSnapshot& s) {
  // A changed grid needs a new composite. A changed origin alone does not, because the rebuild
  // sets it again. The negated test treats a NaN cell as a change.
  if (s.width != relief.width || s.height != relief.height || !(std::fabs(s.cell - relief.cell) <= 1e-12)) {
    relief.composite = newHeightGrid(s.width, s.height, s.ox, s.oy, s.cell, 0.0f);
    relief.width = s.width;
    relief.height = s.height;
    relief.cell = s.cell;
  }
  relief.ox = s.ox;
  relief.oy = s.oy;
  // The counter goes back too, so ids given out after the snapshot can be used again.
  relief.nextId = s.nextId;
  relief.planes = s.planes;
  relief.components.clear();
  // Cloned once more, so the snapshot stays unchanged and can be restored repeatedly.
  for (const ComponentPtr& c : s.components) relief.components.push_back(cloneComponent(*c));
  relief.dirty = true;
  updateComposite(relief);
}

// The exact centre in lattice cells, for a component that has both a field and a source link. The
// link's offset is in mm: cellX 5, width 14, offset 0.15 and cell 0.5 give 12.3.
Vec2 componentCentre(const Component& c) {
  return {c.cellX + c.field->w * 0.5 + c.ref->ox / c.field->cell, c.cellY + c.field->h * 0.5 + c.ref->oy / c.field->cell};
}

std::string tiltFadeModeName(TiltFadeMode mode) {
  if (mode == TiltFadeMode::fade) return "Fade";
  if (mode == TiltFadeMode::tilt) return "Tilt";
  return "";
}

}  // namespace mirsel
