/*
 * Keeps the component selection and makes the twins on the other side and the model tabs follow a
 * change of the components. Component, twin and tabs are joined by the part number, where 0 means
 * no part. transformOtherSideTwins changes each twin and has syncTwin place it from the
 * component's present position; transformLinkedVectors moves the tabs and snaps them to the
 * outline that partOutline traces. Both therefore expect components already changed, except for a
 * delete, which must come while the components can still be found by id.
 */
#include "actions/components.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "actions/modeltabgeom.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "geometry/vec.h"
#include "operations/tabplace.h"
#include "relief/transform.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

bool contains(const std::vector<int32_t>& list, int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

bool doubleSided(const AppContext& app) {
  return app.document && app.document->job.doubleSided;
}

// Half away from zero, as every cell position of the model is rounded.
int32_t roundCells(double v) {
  return int32_t(std::round(v));
}

// The layer with exactly this id; none when it does not exist.
Layer exactLayer(const DocumentData& doc, int32_t id) {
  for (const Layer& l : doc.layers)
    if (l && l->id == id) return l;
  return nullptr;
}

// Select All leaves out what the user cannot see or may not touch on this sheet.
bool pickableBySelectAll(const AppContext& app, const Component& c, const std::vector<int32_t>& selected) {
  const DocumentData& doc = *app.document;
  if (!c.visible || c.viewHidden || !c.field) return false;
  // Picking the active component again with extend would deselect it, so those already selected
  // are left out.
  if (contains(selected, c.id)) return false;
  // Sheets count from 1 here and from 0 in the document: sheet 2 is picked when activeSheet is 1,
  // and sheet 0 is picked on each of them.
  if (c.sheet > 0 && c.sheet != doc.activeSheet + 1) return false;
  const Layer layer = exactLayer(doc, c.layerId);
  return !(layer && layer->locked);
}

// Where the component's field centre lies, in model cells, and the offset its twin's centre keeps
// from its own field centre (mm): both include the source offsets while both fields are still the
// renderings of their shared sources, so that a twin follows the source point, not the crop.
struct TwinCentres {
  double cellX = 0, cellY = 0;
  double twinOffsetX = 0, twinOffsetY = 0;
};

// Both components must have a field. The component's centre comes back in cells, the twin's offset
// in mm, because syncTwin subtracts it before dividing by the other side's cell size.
TwinCentres twinCentres(const Component& c, const Component& twin) {
  TwinCentres t;
  t.cellX = c.cellX + c.field->w * 0.5;
  t.cellY = c.cellY + c.field->h * 0.5;
  if (fieldMatchesRef(c) && fieldMatchesRef(twin)) {
    // From mm to cells: an offset of 1.5 mm on a 0.5 mm lattice moves the centre by 3 cells.
    t.cellX += c.ref->ox / c.field->cell;
    t.cellY += c.ref->oy / c.field->cell;
    t.twinOffsetX = twin.ref->ox;
    t.twinOffsetY = twin.ref->oy;
  }
  return t;
}

// The twin's visibility: the component's own, hidden as well when any ancestor is hidden.
bool visibleThroughAncestors(const Relief& model, const ComponentPtr& c) {
  bool visible = c->visible;
  for (ComponentPtr p = findParent(model, c->id); p && visible; p = findParent(model, p->id)) visible = p->visible;
  return visible;
}

// The change the key names, as the twin sees it from the other side.
void applyTwinTransform(Relief& other, const ComponentPtr& twin, const std::string& key, double angle, double fx,
                        double fy) {
  // A key not listed, such as one for a plain move, leaves the twin's shape alone; syncTwin then
  // brings it to its place.
  if (key == "rotcw") rotateComponent90(*twin, true);
  else if (key == "rotccw") rotateComponent90(*twin, false);
  else if (key == "rotate") rotateComponent(*twin, -angle);
  else if (key == "scale") scaleComponent(*twin, fx, fy);
  else if (key == "height") {
    // Both take the first factor, so the base keeps its proportion: factor 2 turns a zScale of 1
    // and a base of 3 into 2 and 6.
    twin->zScale *= fx;
    twin->baseHeight *= fx;
  } else if (key == "mirrorx") mirrorComponentX(*twin);
  else if (key == "mirrory") mirrorComponentY(*twin);
  else if (key == "mirrorxy") {
    mirrorComponentX(*twin);
    mirrorComponentY(*twin);
  }
  other.dirty = true;
}

// ---- the outline cache ----

struct OutlineCache {
  std::string key;
  HeightGridPtr grid;  // held so that its address cannot name another grid while cached
  Polygons polygons;
};

OutlineCache& outlineCache() {
  static OutlineCache cache;
  return cache;
}

int64_t& traceCounter() {
  static int64_t count = 0;
  return count;
}

std::string outlineKey(const AppContext& app, int32_t part, const Component& c, const Relief& model, int32_t side) {
  const std::string parts[] = {
      std::to_string(part),
      std::to_string(reinterpret_cast<uintptr_t>(c.field.get())),
      std::to_string(c.cellX),
      std::to_string(c.cellY),
      formatFloat(c.zScale),
      formatFloat(model.ox),
      formatFloat(model.oy),
      app.document->job.flipHorizontal ? "1" : "0",
      std::to_string(side),
  };
  // The separator keeps neighbouring numbers apart; without it 1 and 23 would read the same as 12
  // and 3.
  std::string key;
  for (const std::string& p : parts) {
    if (!key.empty()) key += ':';
    key += p;
  }
  return key;
}

// The raised cells of the component (inside its mask, above 0.01 mm) as 1 in a grid one cell larger
// on every side, so that every outline closes.
HeightGrid raisedCells(const Component& c, const Relief& model) {
  const HeightGrid& f = *c.field;
  HeightGrid g;
  g.w = f.w + 2;
  g.h = f.h + 2;
  g.cell = model.cell;
  // The origin moves back by the one cell of border: a field 10 cells wide at cellX 4 becomes a
  // grid 12 wide that starts at cell 3.
  g.ox = model.ox + (c.cellX - 1) * model.cell;
  g.oy = model.oy + (c.cellY - 1) * model.cell;
  g.data.assign(size_t(g.w) * size_t(g.h), 0.0f);
  // A mask whose size differs from the field's is ignored, and every cell is then judged by height
  // alone.
  const bool masked = c.mask.size() == f.data.size();
  for (int32_t j = 0; j < f.h; ++j)
    for (int32_t i = 0; i < f.w; ++i) {
      const size_t at = size_t(j) * size_t(f.w) + size_t(i);
      if (masked && c.mask[at] == 0) continue;
      // The negated comparison also skips heights that are not a number. A stored 0.004 with a
      // zScale of 2 gives 0.008 and stays out.
      if (!(double(f.data[at]) * c.zScale > 0.01)) continue;
      g.data[size_t(j + 1) * size_t(g.w) + size_t(i + 1)] = 1.0f;
    }
  return g;
}

Affine2 keyTransform(const std::string& key, double angle, double fx, double fy, double cx, double cy, double ox,
                     double oy) {
  constexpr double kPi = 3.14159265358979323846;
  if (key == "rotcw") return rotationAbout(-kPi / 2, cx, cy);
  if (key == "rotccw") return rotationAbout(kPi / 2, cx, cy);
  if (key == "rotate") return rotationAbout(angle * kPi / 180, cx, cy);
  if (key == "scale") return scalingAbout(fx, fy, cx, cy);
  if (key == "mirrorx") return scalingAbout(-1, 1, cx, cy);
  if (key == "mirrory") return scalingAbout(1, -1, cx, cy);
  if (key == "mirrorxy") return scalingAbout(-1, -1, cx, cy);
  // Every other key is a shift, including "height", which moves the tabs only by the offset passed
  // in.
  return translation(ox, oy);
}

void transformTab(AppContext& app, ModelTab& tab, const Affine2& m) {
  const Vec2 p = applyAffine(m, {tab.x, tab.y});
  tab.x = p.x;
  tab.y = p.y;
  // A direction takes only the linear part of the transform; the translation would bend it. One
  // that shrinks to almost nothing keeps its old value rather than being divided by zero.
  const double dx = m.a * tab.dx + m.c * tab.dy, dy = m.b * tab.dx + m.d * tab.dy;
  const double len = std::hypot(dx, dy);
  if (len > 1e-9) {
    tab.dx = dx / len;
    tab.dy = dy / len;
  }
  if (isMirrored(m)) tab.angle = -tab.angle;
  // Comes last because it replaces position and direction when the outline is near. The outline is
  // traced from the component as it is now, so the component has to be transformed before its
  // tabs.
  snapTabToPart(app, tab);
}

}  // namespace

void selectComponent(AppContext& app, int32_t id, bool extend) {
  ActionsState& a = actionsOf(app);
  std::vector<int32_t>& ids = a.selectedComponentIds;
  if (!extend) {
    ids.clear();
    if (id != 0) ids.push_back(id);
    a.activeComponentId = id;
    return;
  }
  // Extending with no component only drops the active one; the selection stays.
  if (id == 0) {
    a.activeComponentId = 0;
    return;
  }
  // The first pick of a selected component makes it active, the second removes it. With 3, 5, 8
  // selected and 8 active, picking 5 activates it, and picking it again leaves 3, 8 with 8 active.
  if (contains(ids, id)) {
    if (id == a.activeComponentId) {
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
      a.activeComponentId = ids.empty() ? 0 : ids.back();
    } else {
      a.activeComponentId = id;
    }
    return;
  }
  ids.push_back(id);
  a.activeComponentId = id;
}

void selectAll(AppContext& app) {
  if (!app.document) return;
  selectAll(*app.document);
  ActionsState& a = actionsOf(app);
  if (!a.activeRelief || app.formKind == FormKind::compCut) return;
  if (app.edit.mainView == MainView::design2D && !app.settings.showComponents2D) return;
  for (const ComponentPtr& c : a.activeRelief->components)
    if (c && pickableBySelectAll(app, *c, a.selectedComponentIds)) selectComponent(app, c->id, true);
}

// Keeps the order of the ids and drops a component listed below a listed ancestor, so that a
// change applied to the ancestor does not reach it twice. With 7 a child of 4, the list 7, 4 gives
// only 4.
std::vector<ComponentPtr> topSelectedComponents(AppContext& app, const std::vector<int32_t>& ids) {
  std::vector<ComponentPtr> out;
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!model) return out;
  for (int32_t id : ids) {
    const ComponentPtr c = findComponent(*model, id);
    if (!c || !c->field) continue;
    bool ancestorListed = false;
    for (ComponentPtr p = findParent(*model, id); p && !ancestorListed; p = findParent(*model, p->id))
      ancestorListed = contains(ids, p->id);
    if (ancestorListed || std::find(out.begin(), out.end(), c) != out.end()) continue;
    out.push_back(c);
  }
  return out;
}

TwinPair otherSideTwin(AppContext& app, const ComponentPtr& component) {
  if (!component || component->part == 0 || !doubleSided(app)) return {};
  // The search covers the side that is not active, so the component passed in has to belong to the
  // active one.
  const ReliefPtr other = reliefOfSide(app, 1 - app.document->activeSide);
  if (!other) return {};
  for (const ComponentPtr& c : allComponents(*other))
    if (c != component && c->part == component->part) return {other, c};
  return {};
}

bool hasOtherSideTwin(AppContext& app, const std::vector<int32_t>& ids) {
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!model || !doubleSided(app)) return false;
  for (int32_t id : expandIds(*model, ids))
    if (otherSideTwin(app, findComponent(*model, id)).twin) return true;
  return false;
}

void cloneOtherSideTwin(AppContext& app, const ComponentPtr& component, const ComponentPtr& copy) {
  if (!copy) return;
  const TwinPair pair = otherSideTwin(app, component);
  if (!pair.twin) {
    // Without a twin the copy gives up its part number, so that it cannot be taken for the
    // source's part.
    copy->part = 0;
    return;
  }
  DocumentData& doc = *app.document;
  // Part 0 means "no part": the numbering never hands it out.
  const int32_t part = std::max(doc.nextPart, int32_t(1));
  doc.nextPart = part + 1;
  // The ids come from the other side's relief, where the copy will live.
  const ComponentPtr twinCopy = cloneWithNewIds(*pair.relief, *pair.twin);
  twinCopy->part = part;
  copy->part = part;
  // Added with its part number already set, because syncTwin finds the twin by searching this
  // relief for that number.
  pair.relief->components.push_back(twinCopy);
  pair.relief->dirty = true;
  syncTwin(app, copy);
}

void copyPartTabs(AppContext& app, const Component& from, const Component& to, double dx, double dy) {
  if (from.part == 0 || to.part == 0 || from.part == to.part) return;
  DocumentData& doc = *app.document;
  Vec2 shift{dx, dy};
  if (doc.job.doubleSided && doc.activeSide == 1) {
    // The shift is a direction, so only the linear part of the flip applies. With a flip that
    // mirrors x, a shift of 5, 2 becomes -5, 2.
    const Affine2 f = flipTransform(doc);
    shift = {f.a * dx + f.c * dy, f.b * dx + f.d * dy};
  }
  // Collected apart first: appending to the tab list while walking through it could move its
  // storage and break the loop.
  std::vector<ModelTab> added;
  for (const ModelTab& t : doc.modelTabs.items) {
    if (t.part != from.part) continue;
    ModelTab d = t;
    d.part = to.part;
    d.x += shift.x;
    d.y += shift.y;
    added.push_back(d);
  }
  if (added.empty()) return;
  for (ModelTab& t : added) doc.modelTabs.items.push_back(std::move(t));
  markVectorsChanged(app);
}

void syncTwin(AppContext& app, const ComponentPtr& component) {
  const TwinPair pair = otherSideTwin(app, component);
  // A twin is only found for a component that exists, so the component's field can be read after
  // the first test.
  if (!pair.twin || !component->field || !pair.twin->field) return;
  ActionsState& a = actionsOf(app);
  Relief& model = *a.activeRelief;
  Relief& other = *pair.relief;
  const ComponentPtr& twin = pair.twin;
  // Placement: the mirrored centre, rounded to whole cells of the other side's lattice.
  const TwinCentres t = twinCentres(*component, *twin);
  const Vec2 centre{model.ox + model.cell * t.cellX, model.oy + model.cell * t.cellY};
  const Vec2 mapped = applyAffine(flipTransform(*app.document), centre);
  // Turns the centre back into a corner cell. With the mapped centre at 60 mm, no offset or
  // origin, 0.5 mm cells and a twin 40 cells wide, this is -20 + 120 = 100.
  const int32_t x = roundCells(-0.5 * twin->field->w + (mapped.x - t.twinOffsetX - other.ox) / other.cell);
  const int32_t y = roundCells(-0.5 * twin->field->h + (mapped.y - t.twinOffsetY - other.oy) / other.cell);
  shiftComponent(*twin, x - twin->cellX, y - twin->cellY);
  // Base to base through the material when both build up from their sides.
  if (modeBuildsUp(*component) && modeBuildsUp(*twin)) {
    const ZPlacement zc = componentZPlacement(model, component);
    const ZPlacement zt = componentZPlacement(other, twin);
    // What remains of the thickness places the twin: 20 thick, less a gap of 2, a height of 5 and
    // the twin's height of 4, gives 9.
    moveComponentToZ(other, twin, app.document->job.thickness - zc.gap - zc.height - zt.height);
  }
  twin->visible = visibleThroughAncestors(model, component);
  other.dirty = true;
}

void transformOtherSideTwins(AppContext& app, const std::vector<int32_t>& ids, const std::string& key, double angle,
                             double factorX, double factorY) {
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!model || !doubleSided(app)) return;
  model->dirty = true;
  // Brought up to date once before the loop, since syncTwin reads the components' placement from
  // this model.
  updateRelief(*model);
  for (int32_t id : expandIds(*model, ids)) {
    const ComponentPtr c = findComponent(*model, id);
    const TwinPair pair = otherSideTwin(app, c);
    if (!pair.twin) continue;
    if (key == "delete") {
      removeComponent(*pair.relief, pair.twin);
      pair.relief->dirty = true;
      continue;
    }
    applyTwinTransform(*pair.relief, pair.twin, key, angle, factorX, factorY);
    syncTwin(app, c);
  }
}

std::vector<int32_t> partIdsOf(AppContext& app, const std::vector<int32_t>& ids) {
  std::vector<int32_t> parts;
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!model) return parts;
  // Each part is listed once and 0 never, so tabs that carry part 0 are not touched by changes to
  // single components.
  for (int32_t id : expandIds(*model, ids)) {
    const ComponentPtr c = findComponent(*model, id);
    if (c && c->part != 0 && !contains(parts, c->part)) parts.push_back(c->part);
  }
  return parts;
}

bool componentsLinked(AppContext& app, const std::vector<int32_t>& ids) {
  if (!app.document) return false;
  const std::vector<int32_t> parts = partIdsOf(app, ids);
  for (const ModelTab& tab : app.document->modelTabs.items)
    if (contains(parts, tab.part)) return true;
  return false;
}

PartComponent findPartComponent(AppContext& app, int32_t part) {
  if (part == 0 || !app.document) return {};
  const int32_t sides = doubleSided(app) ? 2 : 1;
  // Side 0 is searched first, so a part found on both sides answers with its component there.
  for (int32_t side = 0; side < sides; ++side) {
    const ReliefPtr model = reliefOfSide(app, side);
    if (!model) continue;
    for (const ComponentPtr& c : allComponents(*model))
      if (c->part == part && c->field) return {side, c};
  }
  return {};
}

Polygons partOutline(AppContext& app, int32_t part) {
  if (part == 0) return modelOutline(app);
  const PartComponent found = findPartComponent(app, part);
  if (!found.component) return {};
  const ReliefPtr model = reliefOfSide(app, found.side);
  const Component& c = *found.component;
  OutlineCache& cache = outlineCache();
  const std::string key = outlineKey(app, part, c, *model, found.side);
  // The cache holds a single outline, so asking for two parts in turn traces each time. The empty
  // key it starts with matches nothing, as a real key contains separators.
  if (key == cache.key) return cache.polygons;
  ++traceCounter();
  const HeightGrid cells = raisedCells(c, *model);
  // The level 0.5 runs between cells of 0 and 1. The tolerance is a quarter cell but at least
  // 0.02: cells of 0.2 give 0.05, cells of 0.04 give 0.02.
  Polygons polygons = gridContours(cells, 0.5, std::max(model->cell / 4, 0.02));
  // Rings from the bottom side are mirrored before they are cached, so callers get top-side
  // coordinates for either side.
  if (found.side == 1) {
    const Affine2 flip = flipTransform(*app.document);
    for (Polyline& ring : polygons)
      for (Vec2& p : ring) p = applyAffine(flip, p);
  }
  cache.key = key;
  cache.grid = c.field;
  cache.polygons = polygons;
  return polygons;
}

// Rises only when partOutline misses its cache, which makes reuse of the outline measurable.
int64_t partOutlineTraces() {
  return traceCounter();
}

void snapTabToPart(AppContext& app, ModelTab& tab) {
  if (!app.document) return;
  const Polygons outline = partOutline(app, tab.part);
  const OutlineHit hit = nearestOutlinePoint(outline, tab.x, tab.y);
  // A tab without a width of its own uses the common one. A width of 3 reaches 5, a width of 12
  // reaches 12; a tab at or beyond that distance stays as it is.
  const double width = tab.width > 0 ? tab.width : app.document->modelTabs.width;
  // A width that is not a number reaches as far as the smallest.
  const double reach = std::isnan(width) ? 5.0 : std::max(width, 5.0);
  if (!hit.found || !(hit.distance < reach)) return;
  tab.x = hit.point.x;
  tab.y = hit.point.y;
  tab.dx = hit.normal.x;
  tab.dy = hit.normal.y;
}

void transformLinkedVectors(AppContext& app, const std::vector<int32_t>& ids, const std::string& key, double angle,
                            double factorX, double factorY, double centreX, double centreY, double offsetX,
                            double offsetY) {
  if (!app.document) return;
  const std::vector<int32_t> parts = partIdsOf(app, ids);
  if (parts.empty()) return;
  DocumentData& doc = *app.document;
  std::vector<ModelTab>& tabs = doc.modelTabs.items;
  if (key == "delete") {
    tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const ModelTab& t) { return contains(parts, t.part); }),
               tabs.end());
    ActionsState& a = actionsOf(app);
    if (a.selectedTabIndex >= int32_t(tabs.size())) a.selectedTabIndex = -1;
    doc.modified = true;
    markVectorsChanged(app);
    return;
  }
  Affine2 m = keyTransform(key, angle, factorX, factorY, centreX, centreY, offsetX, offsetY);
  // Tabs are stored in top-side coordinates: a change made on the bottom side is seen through the
  // mirror between the sides.
  if (doc.job.doubleSided && doc.activeSide == 1) {
    const Affine2 f = flipTransform(doc);
    // A top-side point is mirrored to the bottom view, changed there and mirrored back. With a
    // mirror of x to 100 - x, a move by +5 takes 30 to 70, 75 and then 25, so the stored tab moves
    // by -5.
    m = mulAffine(f, mulAffine(m, f));
  }
  for (ModelTab& tab : tabs)
    if (contains(parts, tab.part)) transformTab(app, tab, m);
  doc.modified = true;
  markVectorsChanged(app);
}

}  // namespace mirsel
