/*
 * Turns a drag on a handle of the selected components into live edits of the relief: handles 0 to
 * 7 resize, 8 scales heights, 9 shifts the base and 10 rotates. beginComponentDrag records each
 * component as it stands at the press. Setters such as componentScaleDrag then change the wanted
 * values in the shared ComponentDrag, and applyComponentDrag rebuilds from the recorded items, so
 * rounding does not pile up from one mouse move to the next. commitComponentDrag runs a last pass
 * at full resolution, carries twins and linked vectors along, and clears the drag. The selection's
 * height range, cached by key, and the choice of panel after a pick are handled here too.
 */
#include "actions/lifecycle.h"
#include "views/componentdrag.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/components.h"
#include "actions/importpreview.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "relief/componentedits.h"
#include "relief/queries.h"
#include "relief/relief.h"
#include "relief/resample.h"
#include "relief/transform.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "views/componenttransforms.h"
#include "views/handles.h"
#include "views/modelterrain.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Compares drag factors, shifts and angles with those last applied; the tolerance is absolute, not
// relative.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9; }

Vec2 boxCentre(const Bounds& b) { return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2}; }

// A single entry, enough while the same selection is asked for again and again; set tells an
// unfilled cache from one whose range was not found.
struct HeightRangeCache {
  std::string key;
  bool set = false;
  HeightRange range;
};
HeightRangeCache& heightRangeCache() {
  static HeightRangeCache cache;
  return cache;
}
// Counts the times selectionHeightRange had to measure because its key had changed.
int64_t& heightMeasures() {
  static int64_t n = 0;
  return n;
}

// The selected components' own z range (lowest and highest of their vertical ranges).
bool selectedZRange(AppContext& app, Relief& relief, double out[2]) {
  // out is written once a range is found, so when this returns false it still holds what the
  // caller put there.
  bool found = false;
  for (int32_t id : selectedComponents(app)) {
    VerticalRange r = componentVerticalRange(relief, findComponent(relief, id));
    if (!r.found) continue;
    out[0] = found ? std::min(out[0], r.low) : r.low;
    out[1] = found ? std::max(out[1], r.high) : r.high;
    found = true;
  }
  return found;
}

// Puts a component back as the item recorded it.
void restoreFromItem(Component& c, const ComponentDragItem& item) {
  // The grid is copied so that later edits of the live component leave the recorded one intact for
  // the next rebuild. zScale and baseHeight are not touched here; applyComponentDrag puts those
  // back itself for groups.
  c.field = copyHeightGrid(*item.field);
  c.mask = item.mask;
  c.cellX = item.cellX;
  c.cellY = item.cellY;
  c.ref = item.ref;
}

// The selected vectors rebuilt from their clones taken at the press, moved by m.
void transformSelectionFromSnapshot(AppContext& app, const Affine2& m) {
  if (!app.document) return;
  ViewsState& v = viewsOf(app);
  const std::vector<DocObject> live = selectedObjects(*app.document);
  // Live objects and clones are paired by position, so the selection must keep its order during
  // the drag. Each pass clones the snapshot again, because m is the whole transform since the
  // press and not a step from the last pass.
  for (size_t i = 0; i < live.size() && i < v.selectionSnapshot.size(); ++i) {
    if (!v.selectionSnapshot[i]) continue;
    DocObject clone = cloneObject(*v.selectionSnapshot[i]);
    transformObject(*clone, m);
    assignObjContent(*live[i], *clone);
  }
  markVectorsChanged(app);
}

// With groupsToo false groups are left out, which commitComponentDrag uses because commitGroups
// has already taken them through the whole-component actions.
std::vector<int32_t> itemIds(const ComponentDrag& d, bool groupsToo) {
  std::vector<int32_t> ids;
  for (const ComponentDragItem& it : d.items)
    if (groupsToo || !it.group) ids.push_back(it.id);
  return ids;
}

// Doubles the cell step after a pass slower than 20 ms and halves it after one faster than 4 ms,
// so from 1 it goes 2, 4, 8 and stops there. The wide gap between the limits keeps it from
// flipping back and forth, since a halved step costs more time.
void adaptPreviewStep(ComponentDrag& d) {
  if (d.previewMs > 20 && d.previewStep <= 7) d.previewStep *= 2;
  else if (d.previewMs < 4 && d.previewStep > 1) d.previewStep /= 2;
}

// Rebuilds one dragged component at cell step n; its new cells join newCells.
void rebuildItem(AppContext& app, Relief& relief, ComponentDrag& d, const ComponentDragItem& item, Component& c,
                 int32_t n, ModelCellRect& newCells) {
  if (d.handle == 10) {
    // Back at no turn the recorded cells return exactly, without a pass through resampling.
    if (std::fabs(d.angle) < 1e-9) {
      restoreFromItem(c, item);
    } else {
      bool done = false;
      // At full resolution a component whose field matched its source is transformed through
      // transformComponent; when that declines, or at a coarser step, the recorded grid is
      // resampled instead.
      if (n == 1 && item.source) {
        restoreFromItem(c, item);
        double a = d.angle * std::numbers::pi / 180;
        // Row by row, the matrix of a counter-clockwise turn: 90 degrees gives 0, -1, 1, 0.
        const double t[4] = {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
        Vec2 centre = componentCentre(c);
        done = transformComponent(c, t, centre.x, centre.y, 0, 0);
      }
      if (!done) {
        RotatedGrid r = rotateGrid(*item.field, item.mask, item.cellX, item.cellY, d.angle, n);
        c.field = std::make_shared<HeightGrid>(std::move(r.grid));
        c.mask = std::move(r.mask);
        c.cellX = r.cellX;
        c.cellY = r.cellY;
      }
      // Up to here the component has turned about its own centre; the shift in whole cells puts it
      // where a turn about the centre of the drag box would.
      if (d.aboutCommonCentre) {
        int32_t dx = 0, dy = 0;
        rotatedCellOffset(app, item, dx, dy);
        c.cellX += dx;
        c.cellY += dy;
      }
    }
    widenCellRect(newCells, c.cellX, c.cellY, c.cellX + c.field->w, c.cellY + c.field->h);
    return;
  }
  if (near(d.sx, 1) && near(d.sy, 1)) {
    restoreFromItem(c, item);
  } else {
    if (n == 1 && item.source) {
      restoreFromItem(c, item);
      const double m[4] = {d.sx, 0, 0, d.sy};
      // transformComponent is given the pivot in cells from the relief's origin, while the drag
      // keeps it in model units.
      double px = (d.pivot.x - relief.ox) / relief.cell, py = (d.pivot.y - relief.oy) / relief.cell;
      if (transformComponent(c, m, px, py, 0, 0)) {
        widenCellRect(newCells, c.cellX, c.cellY, c.cellX + c.field->w, c.cellY + c.field->h);
        return;
      }
    }
    MaskedGrid g = resizeGrid(*item.field, item.mask, d.sx, d.sy, n);
    c.field = std::make_shared<HeightGrid>(std::move(g.grid));
    c.mask = std::move(g.mask);
  }
  double cell = relief.cell;
  // Scales the recorded corner about the pivot in model units and rounds to the nearest cell. With
  // cell 0.5, origin 0, pivot 2 and factor 2, cell 10 lies at 5, moves to (5 - 2) * 2 + 2 = 8 and
  // becomes cell 16.
  c.cellX = static_cast<int32_t>(
      std::lround(((item.cellX * cell + relief.ox - d.pivot.x) * d.sx + d.pivot.x - relief.ox) / cell));
  c.cellY = static_cast<int32_t>(
      std::lround(((item.cellY * cell + relief.oy - d.pivot.y) * d.sy + d.pivot.y - relief.oy) / cell));
  // A component whose mask bounds were not found at the press adds nothing to the area to
  // recompose.
  if (item.hasCellRect) {
    const MaskBounds& r = item.cellRect;
    // Rounds outwards so that no partly covered cell is missed: columns 3 to 6 at factor 1.5 give
    // floor(4.5) = 4 and ceil(1.5 * 7) = 11.
    widenCellRect(newCells, c.cellX + static_cast<int32_t>(std::floor(r.minX * d.sx)),
                  c.cellY + static_cast<int32_t>(std::floor(r.minY * d.sy)),
                  c.cellX + static_cast<int32_t>(std::ceil(d.sx * (r.maxX + 1))),
                  c.cellY + static_cast<int32_t>(std::ceil(d.sy * (r.maxY + 1))));
  }
}

// Applies the whole drag to the groups in one go. They must be back in their recorded state first,
// as applyComponentDrag leaves them, or the previewed change would be applied twice.
void commitGroups(AppContext& app, Relief& relief, ComponentDrag& d, const std::vector<int32_t>& groupIds) {
  if (groupIds.empty()) return;
  if (d.handle == 10) {
    transformComponents(app, groupIds, "rotate", d.angle, false);
    if (d.aboutCommonCentre) {
      for (int32_t id : groupIds) {
        ComponentPtr g = findComponent(relief, id);
        auto it = std::find_if(d.items.begin(), d.items.end(), [&](const ComponentDragItem& i) { return i.id == id; });
        if (!g || it == d.items.end()) continue;
        // The groups have been turned by now, so what remains is the shift about the common
        // centre. Linked vectors get the same shift in model units, with no turn and unit scale.
        int32_t dx = 0, dy = 0;
        rotatedCellOffset(app, *it, dx, dy);
        if (dx == 0 && dy == 0) continue;
        shiftComponent(*g, dx, dy);
        transformLinkedVectors(app, {id}, "", 0, 1, 1, 0, 0, dx * relief.cell, dy * relief.cell);
      }
      transformOtherSideTwins(app, groupIds, "", 0, 1, 1);
    }
  } else {
    scaleComponents(app, groupIds, d.sx, d.sy, d.pivot.x, d.pivot.y, "Resize component", false);
  }
  refreshGroups(relief);
}

}  // namespace

// Records the drag and returns how many components it holds, or 0 when there is no relief,
// selection or box. It changes no heights or positions; that starts with applyComponentDrag.
int32_t beginComponentDrag(AppContext& app, int32_t handle, double x, double y, bool thisSideOnly, bool withVectors) {
  Relief* relief = currentRelief(app);
  std::vector<int32_t> sel = selectedComponents(app);
  Bounds box = selectedComponentsBounds(app).bounds;
  if (!relief || sel.empty() || isEmpty(box)) return 0;
  // With vectors along, the box is the union of the components' own extents; the selection's
  // bounds stay when none has an extent.
  if (withVectors) {
    Bounds tight;
    for (int32_t id : sel) {
      ComponentPtr c = findComponent(*relief, id);
      if (!c || !c->field) continue;
      Bounds e = componentExtent(*relief, *c);
      if (isEmpty(e)) continue;
      extend(tight, {e.minX, e.minY});
      extend(tight, {e.maxX, e.maxY});
    }
    if (!isEmpty(tight)) box = tight;
  }
  ComponentDrag d;
  d.handle = handle;
  d.box = box;
  bool zFound = selectedZRange(app, *relief, d.boxZ);
  HeightRange range = selectionHeightRange(app);
  // The difference between the top as selectionHeightRange reports it and the top of the
  // components' own z range.
  d.heightOffset = (zFound && range.found) ? range.high - d.boxZ[1] : 0;
  // Handle numbers of opposite points add up to 7, so dragging handle 0 holds point 7 still and
  // dragging 3 holds point 4. The other handles use the centre of the box.
  d.pivot = (handle >= 0 && handle <= 7) ? handlePoints(box)[static_cast<size_t>(7 - handle)] : boxCentre(box);
  d.carriesVectors = withVectors && handle != 8 && handle != 9;
  d.pressPoint = {x, y};
  ViewsState& v = viewsOf(app);
  // A null object keeps its place in the snapshot, since transformSelectionFromSnapshot matches by
  // index.
  if (d.carriesVectors && app.document) {
    v.selectionSnapshot.clear();
    for (const DocObject& o : selectedObjects(*app.document)) v.selectionSnapshot.push_back(o ? cloneObject(*o) : o);
  }
  for (const ComponentPtr& c : topComponentsOf(*relief, sel)) {
    if (!c->field) continue;
    // Must come before the item is filled, which reads ref and checks the field against it.
    ensureSourceRef(*c);
    ComponentDragItem item;
    item.id = c->id;
    item.field = copyHeightGrid(*c->field);
    item.mask = c->mask;
    item.cellX = c->cellX;
    item.cellY = c->cellY;
    item.zScale = c->zScale;
    item.zPlacement = componentZPlacement(*relief, c).gap;
    item.baseHeight = c->baseHeight;
    item.reach = componentReach(app, c);
    item.cellRect = maskBounds(*c);
    item.hasCellRect = item.cellRect.found;
    item.ref = c->ref;
    // Left null when the field no longer matches its ref; rebuildItem then works from the recorded
    // grid rather than from the source.
    item.source = fieldMatchesRef(*c) ? c->ref : nullptr;
    item.group = hasChildren(*c);
    d.items.push_back(std::move(item));
  }
  // Height drags reach single components inside groups, so twins are looked up for each expanded
  // id. The twin's base height is kept so that a base shift is reckoned from the press.
  if (handle == 8 || handle == 9) {
    for (const ComponentDragItem& item : d.items) {
      for (int32_t leafId : expandIds(*relief, {item.id})) {
        auto [twinRelief, twin] = otherSideTwin(app, findComponent(*relief, leafId));
        if (twinRelief && twin) d.otherSideItems.push_back({leafId, twin->id, twin->baseHeight});
      }
    }
  }
  d.bothSides = (handle == 8 || handle == 9) && !thisSideOnly && !d.otherSideItems.empty();
  d.baseReadout = d.items.empty() ? 0 : d.items.front().baseHeight;
  // Several components, or components with vectors, turn as one body; a single one turns about its
  // own centre.
  d.aboutCommonCentre = d.carriesVectors || d.items.size() > 1;
  d.previewStep = 1;
  d.inProgress = true;
  modelViewOf(app).componentDrag = std::move(d);
  // Makes the first applyComponentDrag that gets past its unchanged test push the undo step.
  v.firstMove = true;
  return static_cast<int32_t>(modelViewOf(app).componentDrag.items.size());
}

// Gives the selection's lowest and highest height, shifted so that the relief's top lies at the
// stock top.
HeightRange selectionHeightRange(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief) return {};
  // Brings the relief up to date first, because its revision goes into the key.
  updateRelief(*relief);
  double stockTop = currentStockTopZ(app);
  std::string key = std::to_string(relief->revision) + ":";
  appendFloat(key, relief->top);
  key += ":";
  appendFloat(key, stockTop);
  key += "|";
  // The ids go in as selected, so the same components picked in another order are measured again.
  std::vector<int32_t> sel = selectedComponents(app);
  for (int32_t id : sel) key += std::to_string(id) + ";";
  HeightRangeCache& cache = heightRangeCache();
  if (cache.set && cache.key == key) return cache.range;
  ++heightMeasures();
  double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
  for (int32_t id : sel) {
    ComponentPtr c = findComponent(*relief, id);
    if (!c || !c->field) continue;
    auto [l, h] = componentHeightRange(c.get());
    low = std::min(low, l);
    high = std::max(high, h);
  }
  // With nothing measured, low is still plus infinity and high minus infinity, so the test fails.
  HeightRange out;
  out.found = high >= low;
  if (out.found) {
    double t = stockTop - relief->top;
    out.low = low + t;
    // Keeps the range at least 0.01 high for flat components: low and high of 3, relief top 10 and
    // stock top 0 give -7 to -6.99.
    out.high = std::max(high, low + 0.01) + t;
  }
  cache = {key, true, out};
  return out;
}

int64_t selectionHeightMeasures() { return heightMeasures(); }

// Not a point in the plane: x is the offset of the low end and y that of the high end, from the
// components' own z range to the reported one. Both are 0 when either range is missing.
Vec2 heightRangeOffset(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief) return {0, 0};
  HeightRange r = selectionHeightRange(app);
  double z[2] = {0, 0};
  if (!r.found || !selectedZRange(app, *relief, z)) return {0, 0};
  return {r.low - z[0], r.high - z[1]};
}

// Leaves the panel alone while a form is open that the switch would disturb. The >= and <= tests
// rely on the order of the FormKind values, so a kind inserted between the ends joins the range.
void showPickedKindTab(AppContext& app, bool component) {
  if (!app.settings.switchTabOnPick) return;
  FormKind k = app.formKind;
  bool operationForm = (k >= FormKind::profile && k <= FormKind::finish3D) || k == FormKind::fluting || k == FormKind::prism || k == FormKind::inlay ||
                       k == FormKind::texture || (k >= FormKind::laserCut && k <= FormKind::moulding) || k == FormKind::threadMill ||
                       k == FormKind::chamfer || k == FormKind::photoVCarve;
  if (operationForm || k == FormKind::saveToolpaths || k == FormKind::preview || k == FormKind::align || k == FormKind::compAlign) return;
  // The pick names the object the selection is scaled to.
  if ((k == FormKind::scale || k == FormKind::compSize) && actionHooks(app).scalesToLastSelected(app, k))
    return;
  if (component) {
    showPanel(app, 1);
    return;
  }
  // These forms stay in view when a vector is picked; a picked component has already switched to
  // panel 1 above.
  static constexpr FormKind takesVectors[] = {FormKind::createShape, FormKind::importMesh, FormKind::sweep,      FormKind::extrude, FormKind::bitmapComponent,
                                             FormKind::sculpt,      FormKind::compSize,   FormKind::compMove,   FormKind::compAlign, FormKind::compRotate,
                                             FormKind::compMirror,  FormKind::compCut,    FormKind::rope,       FormKind::modelTabs};
  if (std::find(std::begin(takesVectors), std::end(takesVectors), k) != std::end(takesVectors)) return;
  showPanel(app, 0);
}

// Only sets the wanted factors and pivot; the components change at the next applyComponentDrag.
void componentScaleDrag(AppContext& app, double x, double y, bool uniform, bool fromCentre) {
  ComponentDrag& d = modelViewOf(app).componentDrag;
  if (d.handle < 0 || d.handle > 7) return;
  auto pts = handlePoints(d.box);
  Vec2 pivot = fromCentre ? boxCentre(d.box) : pts[static_cast<size_t>(7 - d.handle)];
  // The fixed point can change in mid-drag while the factors stay equal. An applied factor of -1
  // lies outside the clamped range, so the next pass cannot take the drag for unchanged.
  if (std::fabs(pivot.x - d.pivot.x) > 1e-9 || std::fabs(pivot.y - d.pivot.y) > 1e-9) {
    d.pivot = pivot;
    d.appliedSx = -1;
  }
  Vec2 r = pts[static_cast<size_t>(d.handle)];
  // The factor is the pointer's distance from the pivot over the handle's: pivot 10, handle 30 and
  // pointer 40 give 30 / 20 = 1.5. A box without extent on an axis keeps factor 1 there.
  double sx = std::fabs(r.x - pivot.x) > 1e-9 ? (x - pivot.x) / (r.x - pivot.x) : 1;
  double sy = std::fabs(r.y - pivot.y) > 1e-9 ? (y - pivot.y) / (r.y - pivot.y) : 1;
  // Handles 1 and 6 change the height of the box alone, 3 and 4 its width alone.
  if (d.handle == 1 || d.handle == 6) sx = 1;
  if (d.handle == 3 || d.handle == 4) sy = 1;
  bool corner = d.handle == 0 || d.handle == 2 || d.handle == 5 || d.handle == 7;
  // The axis that has moved further from 1 decides for both: 1.2 and 0.7 give 0.7.
  if (uniform && corner) sx = sy = std::fabs(sx - 1) > std::fabs(sy - 1) ? sx : sy;
  // Never mirrored or flattened by a drag.
  d.sx = std::clamp(sx, 0.02, 100.0);
  d.sy = std::clamp(sy, 0.02, 100.0);
}

// Works from the recorded cells and the angle in the current drag, so a component already moved
// does not affect the result. An item centred 10 cells right of the box centre, turned by 90
// degrees, goes from (10, 0) to (0, 10), giving dx = -10 and dy = 10.
void rotatedCellOffset(AppContext& app, const ComponentDragItem& item, int32_t& dx, int32_t& dy) {
  dx = dy = 0;
  Relief* relief = currentRelief(app);
  if (!relief || !item.field) return;
  const ComponentDrag& d = modelViewOf(app).componentDrag;
  Vec2 c{item.cellX + item.field->w / 2.0, item.cellY + item.field->h / 2.0};
  Vec2 b = boxCentre(d.box);
  b = {(b.x - relief->ox) / relief->cell, (b.y - relief->oy) / relief->cell};
  Vec2 r{c.x - b.x, c.y - b.y};
  double a = d.angle * std::numbers::pi / 180;
  Vec2 t{r.x * std::cos(a) - r.y * std::sin(a), r.x * std::sin(a) + r.y * std::cos(a)};
  dx = static_cast<int32_t>(std::lround(t.x - r.x));
  dy = static_cast<int32_t>(std::lround(t.y - r.y));
}

// Brings the components to the drag's current values, coarsely if need be while previewing and
// cell by cell when commit is true.
void applyComponentDrag(AppContext& app, bool commit) {
  ModelViewState& mv = modelViewOf(app);
  ComponentDrag& d = mv.componentDrag;
  Relief* relief = currentRelief(app);
  if (d.items.empty() || !relief) return;
  bool unchanged = near(d.sx, d.appliedSx) && near(d.sy, d.appliedSy) && near(d.heightFactor, d.appliedHeightFactor) &&
                   near(d.baseShift, d.appliedBaseShift) && near(d.angle, d.appliedAngle);
  bool anyGroup = std::any_of(d.items.begin(), d.items.end(), [](const ComponentDragItem& i) { return i.group; });
  // Height drags have no coarse preview, so they have nothing left to do at commit. Other drags
  // still need a final pass for groups and for a preview made at a larger step.
  if (unchanged) {
    if (!commit || d.handle == 8 || d.handle == 9) return;
    // The screen already shows the final result.
    if (!anyGroup && d.previewStep == 1 && !d.previewReduced) return;
  }
  ViewsState& v = viewsOf(app);
  // Undo has to be recorded before the first edit, and once for the whole drag. The document's own
  // undo joins in when vectors change too, whether carried along or linked.
  if (v.firstMove) {
    std::string label = d.handle == 10 ? "Rotate" : d.carriesVectors ? "Scale" : "Resize component";
    if (d.handle == 10 && !d.carriesVectors) label = "Resize component";
    std::vector<int32_t> ids = itemIds(d, true);
    bool linked = componentsLinked(app, ids);
    if ((d.carriesVectors || linked) && app.document) pushDocUndo(*app.document, label);
    pushUndo(app, label, false, d.carriesVectors || linked, hasOtherSideTwin(app, ids));
    v.firstMove = false;
  }
  if (d.carriesVectors) {
    Vec2 c = boxCentre(d.box);
    Affine2 m = d.handle == 10 ? rotationAbout(d.angle * std::numbers::pi / 180, c.x, c.y)
                               : scalingAbout(d.sx, d.sy, d.pivot.x, d.pivot.y);
    transformSelectionFromSnapshot(app, m);
  }
  if (d.handle == 8 || d.handle == 9) {
    applyHeightDrag(app);
    return;
  }
  int32_t n = 1;
  if (!commit) {
    adaptPreviewStep(d);
    n = d.previewStep;
  }
  d.previewReduced = n > 1;
  double start = nowMs(app);
  // Starts from the cells covered by the previous pass, which must be recomposed as well, or the
  // old shape would stay behind where the new one no longer reaches.
  ModelCellRect region = d.coveredCells.valid ? d.coveredCells : ModelCellRect{};
  ModelCellRect newCells;
  std::vector<int32_t> groupIds;
  for (const ComponentDragItem& item : d.items) {
    ComponentPtr c = findComponent(*relief, item.id);
    if (!c || !c->field) continue;
    // At commit a group goes back to its state at the press, and commitGroups then applies the
    // full transform to it.
    if (item.group && commit) {
      restoreFromItem(*c, item);
      c->zScale = item.zScale;
      c->baseHeight = item.baseHeight;
      groupIds.push_back(item.id);
      continue;
    }
    // On the first pass there is no earlier coverage, so the recorded mask bounds stand in for it.
    if (!d.coveredCells.valid && item.hasCellRect)
      widenCellRect(region, item.cellX + item.cellRect.minX, item.cellY + item.cellRect.minY,
                    item.cellX + item.cellRect.maxX, item.cellY + item.cellRect.maxY);
    rebuildItem(app, *relief, d, item, *c, n, newCells);
  }
  commitGroups(app, *relief, d, groupIds);
  d.coveredCells = newCells;
  d.appliedSx = d.sx;
  d.appliedSy = d.sy;
  d.appliedHeightFactor = d.heightFactor;
  d.appliedBaseShift = d.baseShift;
  d.appliedAngle = d.angle;
  if (newCells.valid) widenCellRect(region, newCells.minCol, newCells.minRow, newCells.maxCol, newCells.maxRow);
  if (region.valid) {
    // The collected area can reach beyond the relief or one cell past a component's end; it is cut
    // to valid cells here, and skipped when it lies wholly outside.
    int32_t x0 = std::max(region.minCol, 0), y0 = std::max(region.minRow, 0);
    int32_t x1 = std::min(region.maxCol, relief->width - 1), y1 = std::min(region.maxRow, relief->height - 1);
    if (x0 <= x1 && y0 <= y1) {
      updateCompositeRegion(*relief, x0, y0, x1, y1);
      widenCellRect(mv.dirtyCells, x0, y0, x1, y1);
      paintModelOverlay(app, x0, y0, x1, y1);
      mv.overlayKey = modelOverlayKey(app);
    }
  }
  // Read by adaptPreviewStep on the next preview pass; it covers rebuilding, compositing and the
  // overlay.
  d.previewMs = msSince(app, start);
  if (app.document) app.document->modified = true;
  app.redrawRequested = true;
}

// Applies handles 8 and 9 to the dragged components and, when bothSides is set, to their twins.
void applyHeightDrag(AppContext& app) {
  ModelViewState& mv = modelViewOf(app);
  ComponentDrag& d = mv.componentDrag;
  Relief* relief = currentRelief(app);
  if (!relief || d.items.empty()) return;
  std::vector<int32_t> ids = itemIds(d, true);
  std::vector<int32_t> leaves = expandIds(*relief, ids);
  // Components that only share a group with the dragged ones stay where they are.
  struct Noted {
    Relief* relief;
    ComponentPtr c;
    double gap;
  };
  std::vector<Noted> noted;
  // Notes the gap of each childless component that builds up, has a parent and is not itself being
  // dragged, so that it can be put back once the heights below it have changed.
  auto note = [&](Relief& r, auto skip) {
    for (const ComponentPtr& c : allComponents(r)) {
      if (hasChildren(*c) || skip(c->id) || !modeBuildsUp(*c) || !findParent(r, c->id)) continue;
      noted.push_back({&r, c, componentZPlacement(r, c).gap});
    }
  };
  note(*relief, [&](int32_t id) { return std::find(leaves.begin(), leaves.end(), id) != leaves.end(); });
  std::shared_ptr<Relief> other;
  if (!d.otherSideItems.empty()) {
    int32_t side = app.document ? app.document->activeSide : 0;
    // Held until the end of the function, because the noted entries point into this relief with a
    // plain pointer.
    other = reliefOfSideAsPlaced(app, 1 - side);
    if (other)
      note(*other, [&](int32_t id) {
        return std::any_of(d.otherSideItems.begin(), d.otherSideItems.end(),
                           [&](const OtherSideItem& o) { return o.twinId == id; });
      });
  }
  if (d.handle == 8) {
    // Heights are scaled step by step, so this is the ratio to the factor already applied: going
    // from 1.25 to 1.5 scales by 1.2. The lower limit avoids dividing by zero.
    double factor = d.heightFactor / std::max(d.appliedHeightFactor, 1e-9);
    scaleComponentHeights(app, ids, factor, "Resize component height", false, true, d.bothSides);
  } else if (d.handle == 9) {
    // Unlike the height factor, the base is set from its value at the press and stops at 0: base 2
    // with shift -3 gives 0, and dragging back up recovers without drift.
    for (const ComponentDragItem& item : d.items)
      if (ComponentPtr c = findComponent(*relief, item.id))
        setComponentBase(app, c, std::max(item.baseHeight + d.baseShift, 0.0));
    if (d.bothSides && other) {
      for (const OtherSideItem& o : d.otherSideItems) {
        ComponentPtr twin = findComponent(*other, o.twinId);
        if (!twin) continue;
        // raiseComponent takes a difference, so the twin's present base is subtracted: recorded
        // base 2, shift 1.5 and present base 3 give a raise of 0.5.
        raiseComponent(*twin, std::max(o.baseHeight + d.baseShift, 0.0) - twin->baseHeight);
      }
      other->dirty = true;
    }
    transformOtherSideTwins(app, ids, "", 0, 1, 1);
    if (ComponentPtr first = findComponent(*relief, d.items.front().id)) d.baseReadout = first->baseHeight;
  }
  // Has to follow all height and base changes, as it restores the gaps measured before them.
  for (const Noted& n : noted) moveComponentToZ(*n.relief, n.c, n.gap);
  d.appliedSx = d.sx;
  d.appliedSy = d.sy;
  d.appliedHeightFactor = d.heightFactor;
  d.appliedBaseShift = d.baseShift;
  markModelChanged(app);
  relief->dirty = true;
  if (app.document) app.document->modified = true;
  app.redrawRequested = true;
}

namespace {

// carriesVectors must be read before the drag is reset. The snapshot lives outside the drag and is
// cleared only if this drag filled it.
void toRest(AppContext& app) {
  ModelViewState& mv = modelViewOf(app);
  ViewsState& v = viewsOf(app);
  if (mv.componentDrag.carriesVectors) v.selectionSnapshot.clear();
  mv.componentDrag = ComponentDrag{};
  v.firstMove = false;
}

}  // namespace

void commitComponentDrag(AppContext& app) {
  applyComponentDrag(app, true);
  ComponentDrag& d = modelViewOf(app).componentDrag;
  // firstMove is still set when no pass got as far as an edit; twins, linked vectors and the
  // model's change mark are then left alone.
  if (!viewsOf(app).firstMove && !d.items.empty()) {
    std::vector<int32_t> ids = itemIds(d, d.handle == 9);
    if (d.handle == 10) {
      Vec2 c = boxCentre(d.box);
      transformOtherSideTwins(app, ids, "rotate", d.angle, 1, 1);
      transformLinkedVectors(app, ids, "rotate", d.angle, 1, 1, c.x, c.y, 0, 0);
    } else if (d.handle >= 0 && d.handle <= 7) {
      transformOtherSideTwins(app, ids, "scale", 0, d.sx, d.sy);
      transformLinkedVectors(app, ids, "scale", 0, d.sx, d.sy, d.pivot.x, d.pivot.y, 0, 0);
    }
    markModelChanged(app);
    if (app.document) app.document->modified = true;
    syncImportWidth(app, d.handle, d.sx);
  }
  toRest(app);
}

// Forgets the drag without rebuilding anything: cells already changed by applyComponentDrag stay
// as they are.
void cancelComponentDrag(AppContext& app) { toRest(app); }

// Moves each component's linked vectors by the whole cells it has travelled since componentMoves
// noted its start: 4 cells of 0.5 give 2 model units. Components that ended where they began are
// skipped.
void moveLinkedVectorsAfterDrag(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief) return;
  for (const ComponentMove& m : modelViewOf(app).componentMoves) {
    ComponentPtr c = findComponent(*relief, m.id);
    if (!c) continue;
    int32_t dx = c->cellX - m.startCellX, dy = c->cellY - m.startCellY;
    if (std::hypot(dx, dy) * relief->cell <= 1e-9) continue;
    transformLinkedVectors(app, {m.id}, "", 0, 1, 1, 0, 0, dx * relief->cell, dy * relief->cell);
  }
}

}  // namespace mirsel
