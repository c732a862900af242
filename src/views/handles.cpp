/*
 * Works out the boxes and points the transform handles sit on, and picks the item the Align and
 * size forms measure against. Component cell ranges become plane rectangles through one helper,
 * either from the mask alone or from a scan of the heights whose result is cached between calls.
 * Both reference functions take the last selected item from the same rule and differ in how they
 * measure a component. The rotation label reads the current drag mode and draws nothing when that
 * yields no text.
 */
#include "views/handles.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "actions/actionsstate.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/numbers.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The cell indices are inclusive, hence the + 1: with ox 0, cell 0.5 and cellX 10, columns 2 to 4
// span x from 6 to 7.5, three cells wide.
Bounds cellsToWorld(const Relief& relief, const Component& c, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  const double minX = relief.ox + relief.cell * (c.cellX + c0);
  const double minY = relief.oy + relief.cell * (c.cellY + r0);
  return {minX, minY, minX + relief.cell * (c1 - c0 + 1), minY + relief.cell * (r1 - r0 + 1)};
}

// A result holds only while id, relief revision and field address all match; the address is
// compared, never dereferenced.
struct ExtentEntry {
  int32_t id = 0;
  int32_t stamp = 0;
  const void* field = nullptr;
  Bounds bounds;
};

// Asked every frame while the size form shows its reference: a scan of a large field each frame is
// avoided, and any rebuild of the heights (a new field object) misses.
std::deque<ExtentEntry>& extentCache() {
  static std::deque<ExtentEntry> cache;
  return cache;
}

}  // namespace

// The centre is left out of the 3 by 3 grid, so middle right has index 4, not 5.
std::array<Vec2, 8> handlePoints(const Bounds& b) {
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  return {{{b.minX, b.minY}, {cx, b.minY}, {b.maxX, b.minY}, {b.minX, cy}, {b.maxX, cy}, {b.minX, b.maxY},
           {cx, b.maxY}, {b.maxX, b.maxY}}};
}

// Goes round the box from the lower left, unlike the row order of the scale handles. The offset d
// applies to each axis, so a point lies d times the square root of 2 from its corner.
std::array<Vec2, 4> rotateHandlePoints(const Bounds& b, double d) {
  return {{{b.minX - d, b.minY - d}, {b.maxX + d, b.minY - d}, {b.maxX + d, b.maxY + d}, {b.minX - d, b.maxY + d}}};
}

Bounds handleBox(AppContext& app, bool for3D) {
  Bounds box = app.document ? selectionBounds(*app.document) : Bounds{};
  if (showComponentHandles(app, for3D)) {
    const Bounds c = selectedComponentsBounds(app).bounds;
    // An empty components' box must not take part in the min and max below, or its corners would
    // stretch the selection's box.
    if (!isEmpty(c)) {
      box.minX = std::min(box.minX, c.minX);
      box.minY = std::min(box.minY, c.minY);
      box.maxX = std::max(box.maxX, c.maxX);
      box.maxY = std::max(box.maxY, c.maxY);
    }
  }
  return box;
}

Bounds componentRect(const Relief& relief, const Component& c) {
  const MaskBounds m = maskBounds(c);
  if (!m.found) return {};
  return cellsToWorld(relief, c, m.minX, m.minY, m.maxX, m.maxY);
}

Bounds componentExtent(const Relief& relief, const Component& c) {
  if (!c.field) return {};
  std::deque<ExtentEntry>& cache = extentCache();
  for (const ExtentEntry& e : cache)
    if (e.id == c.id && e.stamp == relief.revision && e.field == c.field.get()) return e.bounds;
  const HeightGrid& f = *c.field;
  int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;
  bool any = false;
  for (int32_t row = 0; row < f.h; ++row)
    for (int32_t col = 0; col < f.w; ++col) {
      const size_t i = size_t(row) * size_t(f.w) + size_t(col);
      // An empty mask lets each cell count, while cells beyond the end of a shorter mask count as
      // unmasked.
      if (!c.mask.empty() && (i >= c.mask.size() || c.mask[i] == 0)) continue;
      if (i >= f.data.size() || f.data[i] == 0) continue;  // a NaN height counts
      if (!any) {
        c0 = c1 = col, r0 = r1 = row, any = true;
      } else {
        c0 = std::min(c0, col), c1 = std::max(c1, col), r0 = std::min(r0, row), r1 = std::max(r1, row);
      }
    }
  const Bounds b = any ? cellsToWorld(relief, c, c0, r0, c1, r1) : componentRect(relief, c);
  // A hit does not move its entry, so the one dropped is the oldest stored, not the least recently
  // used.
  if (cache.size() >= 8) cache.pop_front();
  cache.push_back({c.id, relief.revision, c.field.get(), b});
  return b;
}

namespace {

ReferenceOutline referenceOf(AppContext& app, bool componentsMode, bool extent) {
  ReferenceOutline out;
  const LastSelectedItem item = lastSelectedItem(app, componentsMode);
  if (item.component) {
    const Relief* relief = currentRelief(app);
    if (relief) out.bounds = extent ? componentExtent(*relief, *item.component) : componentRect(*relief, *item.component);
    out.name = item.component->name;
    out.componentId = item.component->id;
  } else if (item.object) {
    out.bounds = objectBounds(*item.object);
    out.name = item.object->name;
    out.objectId = item.object->id;
  }
  return out;
}

}  // namespace

LastSelectedItem lastSelectedItem(AppContext& app, bool componentsMode) {
  LastSelectedItem out;
  if (!app.document) return out;
  DocumentData& doc = *app.document;
  const DocObject lastObject = findObject(doc, lastSelectedId(doc));
  // The last selected id can name an object that is no longer selected, so the flag is checked
  // too.
  const bool objectStands = lastObject && lastObject->selected;
  const int32_t active = (app.actions ? app.actions->activeComponentId : 0);
  const std::vector<int32_t> comps = selectedComponents(app);
  Relief* relief = currentRelief(app);
  if (active != 0 && std::find(comps.begin(), comps.end(), active) != comps.end() && relief) {
    if (ComponentPtr c = findComponentIn(relief->components, active)) {
      // The active component wins unless an object that is still selected was picked after it.
      const bool objectAfter = !app.edit.componentPickedLast && objectStands;
      if (!objectAfter) {
        // A lone component in components mode would be measured against itself, so the result
        // stays empty and does not fall through to the object. In object mode the same component
        // is returned.
        if (!(componentsMode && comps.size() == 1)) out.component = c;
        return out;
      }
    }
  }
  if (objectStands) {
    // Only object mode needs a second object; in components mode a single selected object can be
    // the reference.
    if (!componentsMode && selectedObjects(doc).size() <= 1) return out;
    out.object = lastObject;
  }
  return out;
}

ReferenceOutline alignReference(AppContext& app, bool componentsMode) {
  // Target 0 is the stock, with no name and both ids left at 0.
  if (viewHooks(app).alignTarget(app) == 0) {
    ReferenceOutline out;
    if (app.document) out.bounds = stockRect(app.document->job);
    return out;
  }
  return referenceOf(app, componentsMode, false);
}

ReferenceOutline sizeReference(AppContext& app, bool componentsMode) { return referenceOf(app, componentsMode, true); }

std::string rotationAngleText(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  if (app.edit.dragMode == 5 || app.edit.dragMode == 28) return formatNumber(v.selectionAngle, 1) + "°";
  // A model tab's turn handle: the tab's own angle.
  const ModelTabToolState& t = v.modelTabTool;
  // The sign of selectedTab is tested before the cast, since -1 as size_t would become a huge
  // index.
  if (app.edit.dragMode == 20 && t.activeHandle >= 10 && app.document && t.selectedTab >= 0 &&
      size_t(t.selectedTab) < app.document->modelTabs.items.size())
    return formatNumber(app.document->modelTabs.items[size_t(t.selectedTab)].angle, 1) + "°";
  return {};
}

void drawRotationAngleLabel(AppContext& app, Canvas& canvas) {
  const std::string text = rotationAngleText(app);
  if (text.empty() || !app.ui || !app.ui->font) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // With scale 2 and a text 40 wide, the box is 60 by 36; the pointer offset of 14 is not scaled.
  const Rect box{ui.pointerX + 14, ui.pointerY + 14, 10 * s + textWidth(ui, text, 0, 0), 18 * s};
  // A copy, so the changed alpha stays out of the shared theme.
  Color panel = ui.theme.panelBg;
  panel.a = 0.92f;
  fillRoundRect(canvas, box, 3 * s, panel);
  strokeRoundRect(canvas, box, 3 * s, 1, ui.theme.divider);
  drawTextAligned(canvas, *ui.font, text, box, fontSize(ui), ui.theme.text, 0.5);
}

}  // namespace mirsel
