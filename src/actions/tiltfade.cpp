/*
 * Fades or tilts the selected components' height fields live, and puts the earlier fields back
 * when the preview ends. The frame step compares the selection, then a text key of the inputs,
 * with those of the last run, and recomputes only when something differs. A recomputation reads
 * the snapshots in TiltFadeState, installs new fields and base heights in the components, then
 * adjusts the top gaps so that the tops stay put. The id, original and field lists share one
 * index, so they must be filled and cleared together. A preview has to be restored before its id
 * list is replaced, because the restore finds its components through that list.
 */
#include "actions/tiltfade.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "base/floattext.h"
#include "relief/filters.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// The mask when it holds a byte per cell of the field, else none (every cell counts).
const Mask& maskFor(const Component& c, const HeightGrid& field) {
  // Static, so that the returned reference outlives the call; being empty, it makes the callers
  // skip their mask test.
  static const Mask none;
  return c.mask.size() == field.data.size() ? c.mask : none;
}

// keepComponentTops solves this same sum for topGap, so the two must change together.
double componentTop(const Component& c) { return maxComponentHeight(&c) + c.topGap; }

// Start in the middle of the selection box, end just below it (5 % of its height, at least 1 mm).
bool placePointsOnSelection(AppContext& app) {
  const ComponentSelectionBox box = selectedComponentsBounds(app);
  if (!box.found) return false;
  TiltFadeState& st = tiltFadeOf(app);
  const Bounds& b = box.bounds;
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  double d = 0.05 * (b.maxY - b.minY);
  // Written as a negated comparison so that a NaN height also ends up at 1 mm. A box 200 mm high
  // gives 10 mm; one 12 mm high gives 0.6, raised to 1.
  if (!(d > 1)) d = 1;
  st.startX = cx;
  st.startY = cy;
  st.endX = cx;
  st.endY = b.minY - d;
  st.pointsSet = true;
  st.tiltFadeKey.clear();
  return true;
}

// Neither point lies in the selection box grown by half its larger side: the points belong to
// another selection.
bool pointsFarFromSelection(const TiltFadeState& st, const Bounds& b) {
  const double w = b.maxX - b.minX, h = b.maxY - b.minY;
  // For a box of 100 by 40 mm the margin is 50 mm on every side, so one point within 50 mm of the
  // box is enough to keep both.
  const double m = std::isnan(h) ? w / 2 : std::max(w, h) / 2;
  auto inside = [&](double x, double y) {
    return x >= b.minX - m && x <= b.maxX + m && y >= b.minY - m && y <= b.maxY + m;
  };
  return !inside(st.startX, st.startY) && !inside(st.endX, st.endY);
}

// The selection changed: the old preview ends and the points follow the new selection when they
// were never placed or lie far from it.
void takeNewSelection(AppContext& app, const std::vector<int32_t>& ids) {
  // Must come before the new ids are stored: it looks up the old components by the old list and
  // then empties all the lists.
  restoreTiltFade(app);
  TiltFadeState& st = tiltFadeOf(app);
  st.tiltFadeIds = ids;
  // An empty selection leaves the points alone, so selecting something near them again finds them
  // unchanged.
  if (ids.empty()) return;
  const ComponentSelectionBox box = selectedComponentsBounds(app);
  if (!st.pointsSet) {
    placePointsOnSelection(app);
  } else if (box.found && pointsFarFromSelection(st, box.bounds)) {
    placePointsOnSelection(app);
  }
}

// New components get a snapshot; a component whose field something else replaced gets a fresh one.
void snapshotChangedComponents(AppContext& app) {
  TiltFadeState& st = tiltFadeOf(app);
  const Relief& relief = *currentRelief(app);
  bool changed = false;
  for (size_t i = 0; i < st.tiltFadeIds.size(); ++i) {
    const ComponentPtr c = findComponent(relief, st.tiltFadeIds[i]);
    if (!c) continue;
    if (i >= st.tiltFadeOriginals.size()) {
      // Lists are kept parallel: a component missing at an earlier index has a placeholder there.
      st.tiltFadeOriginals.resize(i);
      st.tiltFadeFields.resize(i);
      st.tiltFadeOriginals.push_back({c->field, c->baseHeight});
      // Null marks that no preview field is installed yet; restoreTiltFade skips such an entry.
      st.tiltFadeFields.push_back(nullptr);
      // The pointer differs from the one the preview installed, so the component's present field
      // becomes the new starting point. This also fills a placeholder whose component has turned
      // up again.
      changed = true;
    } else if (i >= st.tiltFadeFields.size() || c->field != st.tiltFadeFields[i]) {
      st.tiltFadeOriginals[i] = {c->field, c->baseHeight};
      changed = true;
    }
  }
  if (changed) {
    // Tops have to be read before applyTiltFade lowers anything. Clearing the key makes the
    // caller's comparison fail, so the recomputation follows in the same pass.
    st.tiltFadeTops = componentTops(app, st.tiltFadeIds);
    st.tiltFadeKey.clear();
  }
}

// Everything the preview depends on; numbers in their shortest round-trip text, so equal inputs
// give equal keys. A moved component changes its cells and so the key.
std::string previewKey(AppContext& app) {
  // The layout is mode:amount:smooth:startX,startY:endX,endY, then :cellX,cellY for each component
  // found. Ids are left out because a changed selection goes through restoreTiltFade, which clears
  // the stored key.
  const TiltFadeState& st = tiltFadeOf(app);
  // Appended piece by piece: "x" + string temporaries draw a false overlap warning from GCC 12.
  std::string key = tiltFadeModeName(st.tiltFadeMode);
  auto add = [&key](char sep, const std::string& text) {
    key += sep;
    key += text;
  };
  add(':', formatFloat(st.tiltFadeAmount));
  add(':', st.smoothBlend ? "true" : "false");
  add(':', formatFloat(st.startX));
  add(',', formatFloat(st.startY));
  add(':', formatFloat(st.endX));
  add(',', formatFloat(st.endY));
  const Relief& relief = *currentRelief(app);
  for (int32_t id : st.tiltFadeIds) {
    const ComponentPtr c = findComponent(relief, id);
    if (!c) continue;
    add(':', std::to_string(c->cellX));
    add(',', std::to_string(c->cellY));
  }
  return key;
}

// The shared removal map of a tilt: one float per lattice cell over the listed fields, so that
// stacked Add components together lose no more than the ramp depth.
struct RemovalMap {
  std::vector<float> cells;
  int32_t width = 0;
  int32_t minX = 0, minY = 0;
};

// Covers the union of the fields' cell rectangles: two fields 10 cells wide at cellX 5 and 20 give
// minX 5 and width 25. With no fields, or a union over the grid limits, the map comes back empty
// and applyTiltFade tilts each component without sharing.
RemovalMap removalMapFor(const Relief& relief, const std::vector<int32_t>& ids) {
  RemovalMap map;
  int64_t lowX = INT64_MAX, lowY = INT64_MAX, highX = INT64_MIN, highY = INT64_MIN;
  for (int32_t id : ids) {
    const ComponentPtr c = findComponent(relief, id);
    if (!c || !c->field) continue;
    lowX = std::min<int64_t>(lowX, c->cellX);
    lowY = std::min<int64_t>(lowY, c->cellY);
    // Widened before adding, so that a large cell position plus the width cannot overflow 32 bits.
    highX = std::max<int64_t>(highX, int64_t{c->cellX} + c->field->w);
    highY = std::max<int64_t>(highY, int64_t{c->cellY} + c->field->h);
  }
  if (lowX == INT64_MAX) return map;
  const int64_t w = std::max<int64_t>(highX - lowX, 0), h = highY - lowY;
  if (w <= 0 || h <= 0 || w > kGridMaxSide * int64_t{4} || w * h > kGridMaxCells) return map;
  map.width = int32_t(w);
  map.minX = int32_t(lowX);
  map.minY = int32_t(lowY);
  map.cells.assign(size_t(w * h), 0.0f);
  return map;
}

// The largest blend factor over the field's cells inside the mask: how far along the ramp the
// component reaches, which sets how much of its base height goes.
double largestBlend(const HeightGrid& f, const Mask& mask, double x0, double y0, const TiltFadeState& st) {
  // Stays 0 when the mask excludes every cell, which leaves the base height as it was.
  double u = 0;
  for (int32_t j = 0; j < f.h; ++j)
    for (int32_t i = 0; i < f.w; ++i) {
      const size_t k = size_t(j) * size_t(f.w) + size_t(i);
      if (!mask.empty() && mask[k] == 0) continue;
      const double b = rampWeight(x0 + i * f.cell, y0 + j * f.cell, st.startX, st.startY, st.endX, st.endY,
                                  st.smoothBlend);
      if (b > u) u = b;
    }
  return u;
}

}  // namespace

TiltFadeState& tiltFadeOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.tiltFade) a.tiltFade = std::make_shared<TiltFadeState>();
  return *a.tiltFade;
}

std::vector<int32_t> selectedLeafComponents(AppContext& app) {
  std::vector<int32_t> out;
  const Relief* relief = currentRelief(app);
  if (!relief) return out;
  const std::vector<int32_t> expanded = expandIds(*relief, selectedComponents(app));
  for (const ComponentPtr& c : allComponents(*relief)) {
    if (!c->field || hasChildren(*c)) continue;
    // The result follows the order of allComponents rather than the order of selection, so picking
    // the same components in another order does not look like a new selection to
    // refreshComponentSelection.
    if (std::find(expanded.begin(), expanded.end(), c->id) == expanded.end()) continue;
    if (std::find(out.begin(), out.end(), c->id) == out.end()) out.push_back(c->id);
  }
  return out;
}

void setTiltFadePoints(AppContext& app, Vec2 start, Vec2 end) {
  if (app.formKind != FormKind::tiltFade) return;
  TiltFadeState& st = tiltFadeOf(app);
  st.startX = start.x;
  st.startY = start.y;
  st.endX = end.x;
  st.endY = end.y;
  st.pointsSet = true;
}

void resetTiltFadePoints(AppContext& app) { placePointsOnSelection(app); }

std::vector<KeptTop> componentTops(AppContext& app, const std::vector<int32_t>& ids) {
  std::vector<KeptTop> out;
  const Relief* relief = currentRelief(app);
  if (!relief) return out;
  struct GroupSeen {
    ComponentPtr group;
    int32_t depth = 0;
  };
  std::vector<GroupSeen> groups;
  for (int32_t id : ids) {
    const ComponentPtr c = findComponent(*relief, id);
    if (!c) continue;
    out.push_back({id, componentTop(*c)});
    // The walk up passes groups already met and goes on above them.
    std::vector<ComponentPtr> chain;
    for (ComponentPtr p = findParent(*relief, id); p; p = findParent(*relief, p->id)) chain.push_back(p);
    for (size_t k = 0; k < chain.size(); ++k) {
      const bool seen = std::any_of(groups.begin(), groups.end(),
                                    [&](const GroupSeen& g) { return g.group->id == chain[k]->id; });
      // chain[0] is the innermost group, so a chain of three gets depths 2, 1 and 0, the outermost
      // being 0.
      if (!seen) groups.push_back({chain[k], int32_t(chain.size() - 1 - k)});
    }
  }
  // Deepest first, because keepComponentTops recomposes groups in this order and an outer group
  // needs its inner ones finished.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const GroupSeen& a, const GroupSeen& b) { return a.depth > b.depth; });
  for (const GroupSeen& g : groups) out.push_back({g.group->id, componentTop(*g.group)});
  return out;
}

double effectiveZScale(AppContext& app, const Component& component) {
  double s = component.zScale;
  const Relief* relief = currentRelief(app);
  if (!relief) return s;
  for (ComponentPtr p = findParent(*relief, component.id); p; p = findParent(*relief, p->id)) s *= p->zScale;
  return s;
}

// Measures the snapshots, not the installed fields; otherwise the depth would shrink with each
// recomputation. The heights come from the previewed list in the state, whatever ids applyTiltFade
// is given.
double tiltFadeMaxHeight(AppContext& app) {
  const Relief* relief = currentRelief(app);
  if (!relief) return 0;
  const TiltFadeState& st = tiltFadeOf(app);
  double best = 0;
  for (size_t i = 0; i < st.tiltFadeOriginals.size() && i < st.tiltFadeIds.size(); ++i) {
    const ComponentPtr c = findComponent(*relief, st.tiltFadeIds[i]);
    const HeightGridPtr& f = st.tiltFadeOriginals[i].field;
    if (!c || !f) continue;
    const Mask& mask = maskFor(*c, *f);
    double high = 0;
    for (size_t k = 0; k < f->data.size(); ++k) {
      if (!mask.empty() && mask[k] == 0) continue;
      const float v = f->data[k];
      if (v > high) high = v;  // NaN never compares above
    }
    best = std::max(best, high * effectiveZScale(app, *c));
  }
  return best;
}

double tiltFadeDepth(AppContext& app) {
  return tiltFadeMaxHeight(app) * std::clamp(tiltFadeOf(app).tiltFadeAmount, 0.0, 100.0) / 100;
}

// The ids must be in the order of tiltFadeOriginals, since k indexes both. One depth, taken from
// the highest component, serves them all: a scaled height of 12 at 50 % gives 6.
std::vector<HeightGridPtr> applyTiltFade(AppContext& app, const std::vector<int32_t>& ids) {
  std::vector<HeightGridPtr> out;
  if (!currentRelief(app)) return out;
  const Relief& relief = *actionsOf(app).activeRelief;
  refreshGroups(relief);
  const TiltFadeState& st = tiltFadeOf(app);
  double p = std::clamp(st.tiltFadeAmount, 0.0, 100.0);
  // clamp lets NaN through, so it is turned into no effect here.
  if (std::isnan(p)) p = 0;
  const double depth = tiltFadeMaxHeight(app) * p / 100;
  RemovalMap map;
  if (st.tiltFadeMode == TiltFadeMode::tilt) map = removalMapFor(relief, ids);
  if (ids.empty()) {
    keepComponentTops(app);
    return out;
  }
  for (size_t k = 0; k < ids.size(); ++k) {
    const ComponentPtr c = findComponent(relief, ids[k]);
    if (!c || k >= st.tiltFadeOriginals.size() || !st.tiltFadeOriginals[k].field) {
      // A null entry keeps the result in step with ids.
      out.push_back(nullptr);
      continue;
    }
    const HeightGrid& f = *st.tiltFadeOriginals[k].field;
    const double base = st.tiltFadeOriginals[k].baseHeight;
    // The centre of the field's first cell in job coordinates: cell 10 at a cell size of 0.2 and
    // origin 0 lies at 2.1.
    const double x0 = (c->cellX + 0.5) * relief.cell + relief.ox;
    const double y0 = (c->cellY + 0.5) * relief.cell + relief.oy;
    const Mask& mask = maskFor(*c, f);
    const double u = p > 0 ? largestBlend(f, mask, x0, y0, st) : 0;
    HeightGridPtr field;
    if (st.tiltFadeMode == TiltFadeMode::fade) {
      field = fadeField(f, mask, x0, y0, st.startX, st.startY, st.endX, st.endY, p / 100, st.smoothBlend);
      // A base of 4 at 50 % becomes 2 where the component reaches the end of the ramp (u = 1), and
      // 3 where it reaches halfway (u = 0.5).
      c->baseHeight = base * (1 - u * p / 100);
    } else {
      double z = effectiveZScale(app, *c);
      // Components in other combine modes get no map and take the ramp on their own.
      const bool shared = c->mode == CombineMode::add && !map.cells.empty();
      field = tiltField(f, mask, x0, y0, st.startX, st.startY, st.endX, st.endY, depth, st.smoothBlend, z,
                        shared ? &map.cells : nullptr, map.width, c->cellX - map.minX, c->cellY - map.minY);
      if (std::isnan(z)) z = 1e-9;
      // Depth is a fully scaled height; dividing by z and multiplying by the component's own scale
      // leaves only the groups' scales divided out. With depth 6, u 0.5, own scale 2 and a group
      // scale of 1.5, z is 3 and the base drops by 2. The floor on z prevents division by zero,
      // and the base stops at 0.
      c->baseHeight = std::max(0.0, base - u * depth / std::max(z, 1e-9) * c->zScale);
    }
    // The snapshot still holds the original grid. The caller must store the returned pointers in
    // tiltFadeFields, as both the change check and the restore compare against them.
    c->field = field;
    out.push_back(field);
  }
  keepComponentTops(app);
  return out;
}

void keepComponentTops(AppContext& app) {
  const Relief* relief = currentRelief(app);
  if (!relief) return;
  for (const KeptTop& kept : tiltFadeOf(app).tiltFadeTops) {
    const ComponentPtr c = findComponent(*relief, kept.id);
    if (!c) continue;
    // The group's own field is rebuilt from its children first, so that the height measured next
    // is current.
    if (hasChildren(*c)) composeGroup(*relief, *c);
    // A kept top of 10 over a height that fell to 7 gives a gap of 3.
    c->topGap = kept.top - maxComponentHeight(c.get());
  }
}

void restoreTiltFade(AppContext& app) {
  TiltFadeState& st = tiltFadeOf(app);
  const Relief* relief = currentRelief(app);
  if (relief) {
    bool restored = false;
    for (size_t i = 0; i < st.tiltFadeIds.size(); ++i) {
      const ComponentPtr c = findComponent(*relief, st.tiltFadeIds[i]);
      // Only a component that still holds the preview's own field goes back; one that another
      // command changed meanwhile keeps that change.
      if (!c || i >= st.tiltFadeFields.size() || i >= st.tiltFadeOriginals.size()) continue;
      if (!st.tiltFadeFields[i] || c->field != st.tiltFadeFields[i]) continue;
      c->field = st.tiltFadeOriginals[i].field;
      c->baseHeight = st.tiltFadeOriginals[i].baseHeight;
      restored = true;
    }
    if (restored) {
      // Needs the kept tops, so it runs before the lists are cleared below.
      keepComponentTops(app);
      markModelChanged(app);
    }
  }
  st.tiltFadeIds.clear();
  st.tiltFadeOriginals.clear();
  st.tiltFadeFields.clear();
  st.tiltFadeTops.clear();
  st.tiltFadeKey.clear();
}

void refreshComponentSelection(AppContext& app) {
  if (!currentRelief(app)) return;
  const std::vector<int32_t> ids = selectedLeafComponents(app);
  if (ids != tiltFadeOf(app).tiltFadeIds) takeNewSelection(app, ids);
  // Comes before the key comparison because it may clear the stored key.
  snapshotChangedComponents(app);
  TiltFadeState& st = tiltFadeOf(app);
  std::string key = previewKey(app);
  if (key == st.tiltFadeKey) return;
  // Stored even for an empty selection, so the next unchanged frame returns at the comparison.
  st.tiltFadeKey = std::move(key);
  if (st.tiltFadeIds.empty()) return;
  st.tiltFadeFields = applyTiltFade(app, st.tiltFadeIds);
  markModelChanged(app);
}

void openTiltFadeForm(AppContext& app, TiltFadeMode mode) {
  TiltFadeState& st = tiltFadeOf(app);
  // Defaults are set on the first opening only; later openings keep the amount and blend last
  // used.
  if (!st.tiltFadeInitialised) {
    st.tiltFadeAmount = 50;
    st.smoothBlend = true;
    st.tiltFadeInitialised = true;
  }
  restoreTiltFade(app);
  st.tiltFadeMode = mode == TiltFadeMode::tilt ? TiltFadeMode::tilt : TiltFadeMode::fade;
  // If nothing is selected the placement below fails and this stays false, so takeNewSelection
  // places the points at the first selection.
  st.pointsSet = false;
  placePointsOnSelection(app);
  app.formKind = FormKind::tiltFade;
  showPanel(app, 1);
  app.edit.mainView = MainView::model3D;
}

void tiltFadeFrameStep(AppContext& app) {
  if (app.formKind == FormKind::tiltFade) {
    refreshComponentSelection(app);
  } else if (!tiltFadeOf(app).tiltFadeIds.empty()) {
    restoreTiltFade(app);
  }
}

}  // namespace mirsel
