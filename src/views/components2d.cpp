/*
 * Draws the 3D components of both sides into the 2D view. For the current side it first drops
 * pictures of removed components, then draws each shown component's cached picture over its field
 * rectangle, and last the frame and handles, so that these lie on top of the pictures. The other
 * side's components are drawn from their mask bounds alone, passed through the job's flip
 * transform and then the view transform. Both paths share the world-to-screen conversion and the
 * accent colour, and neither changes the model.
 */
#include "views/components2d.h"

#include <array>
#include <string>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/objects.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "views/componentimages.h"
#include "views/handles2d.h"
#include "views/view2d.h"
#include "views/viewlabel.h"

namespace mirsel {
namespace {

// A component's layer hides it only when the layer exists and is hidden.
bool componentLayerHidden(const AppContext& app, int32_t layerId) {
  if (!app.document) return false;
  for (const Layer& l : app.document->layers)
    if (l && l->id == layerId) return !l->visible;
  return false;
}

// The screen rectangle of a design box: y turns over, so the box's top edge is maxY.
Rect componentScreenRect(const ViewXform& x, const Bounds& b) {
  // A box from (10, 5) to (30, 25) takes its screen top left from (10, 25) and its bottom right
  // from (30, 5), which keeps width and height positive.
  const Vec2 tl = worldToScreen2D(x, {b.minX, b.maxY});
  const Vec2 br = worldToScreen2D(x, {b.maxX, b.minY});
  return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

bool rectOutsideView(const Rect& r, const Rect& view) {
  // The comparisons are strict, so a rectangle that just touches the view's edge still counts as
  // inside.
  return r.x > view.x + view.w || r.x + r.w < view.x || r.y > view.y + view.h || r.y + r.h < view.y;
}

bool componentSelected(const AppContext& app, int32_t id, const std::vector<int32_t>& selection) {
  // The active component counts as selected even when the selection list does not hold it.
  if (id == (app.actions ? app.actions->activeComponentId : 0)) return true;
  for (int32_t s : selection)
    if (s == id) return true;
  return false;
}

void drawSelectedComponentsFrame(AppContext& app, Canvas& canvas, const ViewXform& x, const Color& accent) {
  if (app.document && anySelected(*app.document)) return;
  const Bounds b = selectedComponentsBounds(app).bounds;
  if (isEmpty(b)) return;
  strokeRect(canvas, componentScreenRect(x, b), 1, accent);
  for (const ScreenHandle2D& h : componentHandles(app)) {
    // Kinds below 8 are the box's scale handles, drawn square; the others are drawn round.
    if (h.kind < 8)
      drawSquareHandle(canvas, h.p);
    else
      drawRoundHandle(canvas, h.p);
  }
}

}  // namespace

void drawComponents2D(AppContext& app, Canvas& canvas) {
  Relief* relief = currentRelief(app);
  if (!relief || relief->components.empty()) return;
  pruneComponentImages(relief);
  const ViewXform x = viewXformOf(app);
  const Color accent = viewAccent(app);
  const std::vector<int32_t> selection = selectedComponents(app);
  for (const ComponentPtr& c : relief->components) {
    if (!c || !c->visible || c->viewHidden || !c->field || componentLayerHidden(app, c->layerId)) continue;
    const Rect r = componentScreenRect(x, fieldRect(*relief, *c));
    // Skipping here comes before the picture is asked for, so a component outside the view costs
    // no rendering.
    if (rectOutsideView(r, x.rect)) continue;
    // Render targets keep their rows bottom-up: v runs from 1 at the top edge to 0 at the bottom.
    if (GpuTexture picture = componentImage(app, *c)) drawImage(canvas, picture, r, {1, 1, 1, 0.92f}, 0, 1, 1, 0);
    if (componentSelected(app, c->id, selection)) {
      strokeRect(canvas, r, 1.5, accent);
      drawViewLabel(app, canvas, c->name, {r.x + 4, r.y - 4}, accent);
    }
  }
  drawSelectedComponentsFrame(app, canvas, x, accent);
}

void drawOtherSideComponents(AppContext& app, Canvas& canvas) {
  if (!app.document || !app.document->job.doubleSided || !app.settings.showOtherSide) return;
  const DocumentData& doc = *app.document;
  // Sides are numbered 0 and 1, so 1 minus the active side is the other one.
  const std::shared_ptr<Relief> other = reliefOfSideAsPlaced(app, 1 - doc.activeSide);
  if (!other || other->components.empty()) return;
  const Affine2 mirror = flipTransform(doc);
  const ViewXform x = viewXformOf(app);
  const Color colour = withAlpha(viewAccent(app), 0.55);
  for (const ComponentPtr& c : other->components) {
    if (!c || !c->visible || c->viewHidden || !c->field) continue;
    // Sheets are stored counted from 1; 0 puts a component on every sheet.
    if (c->sheet != 0 && c->sheet != doc.activeSheet + 1) continue;
    const MaskBounds m = maskBounds(*c);
    if (!m.found) continue;
    // maxX and maxY name the last covered cell, so 1 is added to reach its far edge. With ox 0,
    // cell 0.5, cellX 10, minX 2 and maxX 5 the outline runs from x = 6 to x = 8, four cells wide.
    const double x0 = other->ox + other->cell * (c->cellX + m.minX), y0 = other->oy + other->cell * (c->cellY + m.minY);
    const double x1 = other->ox + other->cell * (c->cellX + m.maxX + 1),
                 y1 = other->oy + other->cell * (c->cellY + m.maxY + 1);
    std::array<Vec2, 4> s;
    const std::array<Vec2, 4> corners{Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}};
    // Each corner is transformed by itself because the flip can exchange left and right or top and
    // bottom. The ring order survives it, so joining each corner to the next, and the last to the
    // first, still gives the outline.
    for (size_t i = 0; i < 4; ++i) s[i] = worldToScreen2D(x, applyAffine(mirror, corners[i]));
    for (size_t i = 0; i < 4; ++i) {
      const Vec2 a = s[i], b = s[(i + 1) % 4];
      drawDashedLine(canvas, a.x, a.y, b.x, b.y, 1, colour, 6, 4);
    }
    // The label goes by the highest corner on the screen, the leftmost of equals.
    Vec2 top = s[0];
    for (const Vec2& p : s)
      if (p.y < top.y || (p.y == top.y && p.x < top.x)) top = p;
    drawViewLabel(app, canvas, c->name + " (other side)", {top.x + 4, top.y - 4}, colour);
  }
}

}  // namespace mirsel
