/*
 * Finds what lies under the pointer on the 3D model and supports dragging components there. A
 * pointer position becomes a ray, which is marched over the composite heights until it dips below
 * the surface; the hit then gives the point and component. Move drags shift components by whole
 * cells and recompose only the touched region, while the handle box follows the drag state or the
 * selection. World z is the relief height plus the terrain's offset.
 */
#include "views/modelpick.h"

#include <algorithm>
#include <cmath>

#include "actions/actionsstate.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "relief/queries.h"
#include "relief/relief.h"
#include "simulation/heightsurface.h"
#include "state/appcontext.h"
#include "views/camera.h"
#include "views/hittest.h"
#include "views/modelstate.h"
#include "views/modelterrain.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

bool inBounds(const Bounds& b, double x, double y) { return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY; }

}  // namespace

ModelHit rayHitModelFrom(AppContext& app, Vec3 o, Vec3 d) {
  ModelHit none;
  ModelViewState& mv = modelViewOf(app);
  Relief* relief = currentRelief(app);
  if (!relief || !mv.terrain) return none;
  updateRelief(*relief);
  if (!relief->composite || relief->composite->data.empty()) return none;
  const HeightGrid& g = *relief->composite;
  double zoff = mv.terrain->zOffset;
  Bounds b = gridExtent(*relief);
  auto [lo, hi] = gridMinMax(g);
  // Written as a negation so that NaN limits are caught as well as reversed ones.
  if (!(lo <= hi)) lo = hi = 0;
  double low = lo + zoff - 1, high = hi + zoff + 1;
  double t0 = 0;
  // A nearly level ray would divide by almost zero, so it is marched from its origin instead.
  if (std::fabs(d.z) > 1e-9) {
    double ta = (low - o.z) / d.z, tb = (high - o.z) / d.z;
    if (std::max(ta, tb) < 0) return none;
    // Skips the empty space before the height band: from z 100 straight down with a band of -1 to
    // 11, the crossings are 101 and 89, and the march starts at 89.
    t0 = std::max(0.0, std::min(ta, tb));
  }
  // Ends the march for rays that never meet the model, such as level ones passing above it.
  double tEnd = 4 * std::max(b.maxX - b.minX, b.maxY - b.minY) + t0 + 1000;
  // Half a cell per step holds only for a direction of unit length; a longer one takes wider steps
  // and may jump over thin parts.
  double step = relief->cell / 2;
  auto above = [&](double t) {
    return o.z + t * d.z > sampleGrid(g, o.x + t * d.x, o.y + t * d.y) + zoff;
  };
  double t = t0, tPrev = t0;
  while (true) {
    double px = o.x + t * d.x, py = o.y + t * d.y;
    if (inBounds(b, px, py)) {
      if (!above(t)) {
        double a = tPrev, c = t;
        // The surface lies between the last two samples. Eight halvings narrow a half-cell step to
        // 1/512 of a cell.
        for (int i = 0; i < 8; ++i) {
          double m = (a + c) / 2;
          if (above(m)) a = m;
          else c = m;
        }
        double m = (a + c) / 2;
        return {true, o.x + m * d.x, o.y + m * d.y};
      }
    } else if (o.z + t * d.z < low && d.z <= 0) {
      // Outside the model, below its lowest height and not rising, the ray can no longer hit
      // anything.
      return none;
    }
    tPrev = t;
    t += step;
    if (t >= tEnd) return none;
  }
}

ModelHit rayHitModel(AppContext& app, double px, double py) {
  if (!app.renderer3d) return {};
  PickRay ray = pickRay(app.renderer3d->camera, px, py);
  if (!ray.ok) return {};
  return rayHitModelFrom(app, ray.origin, ray.direction);
}

ModelPick pickOnModel(AppContext& app, double px, double py) {
  ModelPick out;
  Relief* relief = currentRelief(app);
  ModelViewState& mv = modelViewOf(app);
  if (!relief || relief->components.empty() || !mv.terrain) return out;
  ModelHit hit = rayHitModel(app, px, py);
  if (!hit.hit) return out;
  out.x = hit.x;
  out.y = hit.y;
  out.z = reliefHeightAt(*relief, hit.x, hit.y) + mv.terrain->zOffset;
  out.component = pickComponent(app, hit.x, hit.y);
  return out;
}

void dragComponentCells(AppContext& app, int32_t dx, int32_t dy) {
  ModelViewState& mv = modelViewOf(app);
  Relief* relief = currentRelief(app);
  if (!relief) return;
  ModelCellRect changed;
  bool any = false;
  for (const ComponentMove& m : mv.componentMoves) {
    ComponentPtr c = findComponent(*relief, m.id);
    if (!c || !c->field) continue;
    // Counted from the cell where the drag began, not from the last position, so repeated calls
    // with the same offset change nothing.
    int32_t nx = m.startCellX + dx, ny = m.startCellY + dy;
    if (nx == c->cellX && ny == c->cellY) continue;
    MaskBounds r = maskBounds(*c);
    if (r.found) {
      // Both the old and the new place are marked, and before the shift, while cellX and cellY
      // still hold the old one.
      widenCellRect(changed, c->cellX + r.minX, c->cellY + r.minY, c->cellX + r.maxX, c->cellY + r.maxY);
      widenCellRect(changed, nx + r.minX, ny + r.minY, nx + r.maxX, ny + r.maxY);
    }
    // A group's children move with it.
    shiftComponent(*c, nx - c->cellX, ny - c->cellY);
    any = true;
  }
  if (!any || !changed.valid) return;
  int32_t x0 = std::max(changed.minCol, 0), y0 = std::max(changed.minRow, 0);
  int32_t x1 = std::min(changed.maxCol, relief->width - 1), y1 = std::min(changed.maxRow, relief->height - 1);
  // Moved entirely outside the grid: the components have shifted, but there are no cells to
  // recompose.
  if (x0 > x1 || y0 > y1) return;
  updateCompositeRegion(*relief, x0, y0, x1, y1);
  widenCellRect(mv.dirtyCells, x0, y0, x1, y1);
  paintModelOverlay(app, x0, y0, x1, y1);
  // The changed cells have just been painted, so the stored key is brought in line with the new
  // state.
  mv.overlayKey = modelOverlayKey(app);
  app.redrawRequested = true;
}

HandleBox3D componentHandleBox(AppContext& app) {
  const ComponentDrag& d = modelViewOf(app).componentDrag;
  HandleBox3D out;
  // These three handles take the box from the selection itself. If its bounds are empty, 8 and 9
  // give an empty box, while 10 goes on to the scaled drag box.
  if (d.handle == 8 || d.handle == 9 || d.handle == 10) {
    Bounds b = selectedComponentsBounds(app).bounds;
    if (!isEmpty(b)) {
      out = {b.minX, b.minY, b.maxX, b.maxY, d.boxZ[0], d.boxZ[1]};
      if (d.handle == 8 || d.handle == 9) {
        Relief* relief = currentRelief(app);
        bool found = false;
        if (relief) {
          for (int32_t id : selectedComponents(app)) {
            VerticalRange r = componentVerticalRange(*relief, findComponent(*relief, id));
            if (!r.found) continue;
            // The first range found replaces the drag's stored heights; later ones widen it.
            out.z0 = found ? std::min(out.z0, r.low) : r.low;
            out.z1 = found ? std::max(out.z1, r.high) : r.high;
            found = true;
          }
        }
      }
      return out;
    }
    if (d.handle != 10) return out;
  }
  // Scales about the pivot: a box from 10 to 30 with its pivot at 10 and a factor of 1.5 spans 10
  // to 40. A negative factor swaps the ends, hence the min and max below.
  double ax = (d.box.minX - d.pivot.x) * d.sx + d.pivot.x, bx = (d.box.maxX - d.pivot.x) * d.sx + d.pivot.x;
  double ay = (d.box.minY - d.pivot.y) * d.sy + d.pivot.y, by = (d.box.maxY - d.pivot.y) * d.sy + d.pivot.y;
  out.minX = std::min(ax, bx);
  out.maxX = std::max(ax, bx);
  out.minY = std::min(ay, by);
  out.maxY = std::max(ay, by);
  out.z0 = d.boxZ[0];
  // The bottom stays put and only the top moves: 2 to 12 with a factor of 0.5 becomes 2 to 7.
  out.z1 = d.boxZ[0] + (d.boxZ[1] - d.boxZ[0]) * d.heightFactor;
  return out;
}

double maxSelectedBase(AppContext& app) {
  Relief* relief = currentRelief(app);
  double best = 0;
  if (!relief) return best;
  // Selected ids with no component in the current relief are skipped.
  for (int32_t id : selectedComponents(app))
    if (ComponentPtr c = findComponent(*relief, id)) best = std::max(best, c->baseHeight);
  return best;
}

}  // namespace mirsel
