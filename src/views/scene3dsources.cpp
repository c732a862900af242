#include "views/scene3dsources.h"

#include <memory>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/selectionmove.h"
#include "actions/simstart.h"
#include "document/document.h"
#include "relief/queries.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "views/camera.h"
#include "views/modeldepth.h"
#include "views/picking3d.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// The ray's parameter range over which it stays within the slab lo <= z <= hi; empty when it never
// enters it going forward.
bool slabRange(double oz, double dz, double lo, double hi, double& t0, double& t1) {
  if (std::fabs(dz) < 1e-12) {
    if (oz < lo || oz > hi) return false;
    t0 = 0, t1 = std::numeric_limits<double>::infinity();
    return true;
  }
  double a = (lo - oz) / dz, b = (hi - oz) / dz;
  if (a > b) std::swap(a, b);
  t0 = std::max(a, 0.0), t1 = b;
  return t1 >= t0;
}

// The first point where the ray goes below the model's surface: steps of half a cell across the
// lattice, then halving the step that crossed, so a ray passes no ridge wider than a cell.
ModelPoint marchOverModel(Relief& relief, double zOffset, Vec3 o, Vec3 d) {
  if (reliefIsEmpty(relief)) return {};
  if (relief.dirty || !relief.composite) updateComposite(relief);
  const HeightGrid& g = *relief.composite;
  if (g.w <= 0 || g.h <= 0 || g.data.empty()) return {};
  const auto [lo, hi] = gridMinMax(g);
  if (!(lo <= hi)) return {};
  double t0 = 0, t1 = 0;
  if (!slabRange(o.z, d.z, lo + zOffset, hi + zOffset, t0, t1)) return {};
  // Within the lattice's rectangle only; beyond it the surface is only the edge cells repeated.
  const double x0 = g.ox, x1 = g.ox + g.w * g.cell, y0 = g.oy, y1 = g.oy + g.h * g.cell;
  auto clip = [&](double oc, double dc, double a, double b) {
    if (std::fabs(dc) < 1e-15) return oc >= a && oc <= b;
    double ta = (a - oc) / dc, tb = (b - oc) / dc;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta), t1 = std::min(t1, tb);
    return t1 >= t0;
  };
  if (!clip(o.x, d.x, x0, x1) || !clip(o.y, d.y, y0, y1) || !std::isfinite(t1)) return {};
  const double across = std::hypot(d.x, d.y);
  const double step = across > 1e-12 ? 0.5 * g.cell / across : (t1 - t0);
  auto above = [&](double t) {
    const Vec3 p{o.x + d.x * t, o.y + d.y * t, o.z + d.z * t};
    return p.z - (sampleGrid(g, p.x, p.y) + zOffset);
  };
  double ta = t0, fa = above(ta);
  if (fa <= 0) return {true, {o.x + d.x * ta, o.y + d.y * ta, o.z + d.z * ta}};
  const int64_t steps = std::min<int64_t>(int64_t(std::ceil((t1 - t0) / std::max(step, 1e-12))), 1 << 22);
  for (int64_t i = 1; i <= steps; ++i) {
    const double tb = std::min(t0 + double(i) * step, t1);
    const double fb = above(tb);
    if (fb <= 0) {
      double a = ta, b = tb;
      for (int k = 0; k < 60; ++k) {
        const double m = 0.5 * (a + b);
        (above(m) > 0 ? a : b) = m;
      }
      return {true, {o.x + d.x * b, o.y + d.y * b, o.z + d.z * b}};
    }
    ta = tb;
  }
  return {};
}

Scene3DSources defaultScene3DSources() {
  Scene3DSources s;
  s.modelTerrain = [](AppContext&) { return ModelTerrain{}; };
  s.modelRayHit = [](AppContext& app, double x, double y) {
    const ModelTerrain terrain = scene3DSources(app).modelTerrain(app);
    const OrbitCamera* camera = view3DCamera(app);
    Relief* relief = currentRelief(app);
    if (!terrain.exists || !camera || !relief) return ModelPoint{};
    const PickRay ray = pickRay(*camera, x, y);
    if (!ray.ok) return ModelPoint{};
    return marchOverModel(*relief, terrain.zOffset, ray.origin, ray.direction);
  };
  s.selectedComponentsBox = [](AppContext& app) {
    ComponentBox b;
    b.box = selectedComponentsBounds(app).bounds;
    b.zLow = b.zHigh = app.document ? jobStockTopZ(app.document->job) : 0.0;
    return b;
  };
  s.componentDragBox = [](AppContext& app) { return scene3DSources(app).selectedComponentsBox(app); };
  s.componentDragLift = [](AppContext&) { return std::pair<double, double>{0, 0}; };
  s.maxComponentBase = [](AppContext&) { return 0.0; };
  s.baseDrag = [](AppContext&) { return BaseDrag{}; };
  s.selectedHaveTwins = [](AppContext&) { return false; };
  s.modelTabZSpan = [](AppContext& app, int32_t) {
    if (!app.document) return std::pair<double, double>{0, 0};
    return std::pair<double, double>{jobStockBottomZ(app.document->job), jobStockTopZ(app.document->job)};
  };
  // The model's own depth checks: the 3D view's banner and the Modeling tab's notice show them.
  s.modelFitWarning = [](AppContext& app) { return modelDepthWarnings(app); };
  // (below the material's bottom, above its top), in mm.
  s.modelOverflow = [](AppContext& app) { return fitMeasurements(app); };
  s.fitModelRunning = [](AppContext&) { return false; };
  s.beginFitModel = [](AppContext&) {};
  s.shownSide = [](AppContext& app) {
    const int32_t side = app.document ? app.document->activeSide : 0;
    const StockSim* sim = simStartOf(app).stockSim.get();
    if (sim && sim->mark >= 0 && sim->done < sim->mark) return 1 - side;
    return side;
  };
  return s;
}

}  // namespace

Scene3DSources& scene3DSources(AppContext& app) {
  if (!app.scene3DSources) app.scene3DSources = std::make_shared<Scene3DSources>(defaultScene3DSources());
  return *app.scene3DSources;
}

void resetScene3DSources(AppContext& app) { app.scene3DSources.reset(); }

}  // namespace mirsel
