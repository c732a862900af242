/*
 * Turns stored model tabs into the geometry and Z ranges that toolpaths must respect. Width and
 * thickness fall back to document defaults, length is limited by the model outline and the stock
 * edge, and sheetModelTabCuts combines these into one record per tab. The outline comes from the
 * relief's composite and is kept in a single cache entry shared by all callers. A document must be
 * loaded before widths, lengths, depths or cuts are asked for.
 */
#include "actions/modeltabgeom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "geometry/vec.h"
#include "operations/tabplace.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// Holds one outline only; an outline with another key replaces it.
struct OutlineCacheEntry {
  std::string key;
  Polygons polygons;
};

// Main thread only.
OutlineCacheEntry& tabOutlineCache() {
  static OutlineCacheEntry entry;
  return entry;
}

void setOutlineCacheEntry(OutlineCacheEntry& entry, std::string key, Polygons polygons) {
  entry.key = std::move(key);
  entry.polygons = std::move(polygons);
}

bool jobIsDoubleSided(const AppContext& app) { return app.document && app.document->job.doubleSided; }

// Mirroring reverses a ring's winding, so the points are walked backwards to keep the original
// direction.
Polyline flippedRing(const Polyline& ring, const Affine2& flip) {
  Polyline out;
  out.reserve(ring.size());
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) out.push_back(applyAffine(flip, *it));
  return out;
}

}  // namespace

double modelTabWidth(const AppContext& app, const ModelTab& tab) {
  return tab.width > 0 ? tab.width : app.document->modelTabs.width;
}

double modelTabThickness(const AppContext& app, const ModelTab& tab) {
  return tab.thickness > 0 ? tab.thickness : app.document->modelTabs.thickness;
}

double stockEdgeDistance(const AppContext& app, Vec2 point, Vec2 direction) {
  const Bounds stock = stockRect(app.document->job);
  const double inf = std::numeric_limits<double>::infinity();
  // Distance to the stock edge along one axis; an axis the direction barely moves on gives
  // infinity and drops out of the minimum. On a 100 x 50 stock at the origin, point (90, 20) with
  // direction (0.6, 0.8) gives 16.67 in x and 37.5 in y, so 16.67 counts.
  auto along = [&](double p, double d, double lo, double hi) {
    double t = inf;
    if (d > 1e-9) t = (hi - p) / d;
    else if (d < -1e-9) t = (lo - p) / d;
    return std::isfinite(t) ? t : inf;
  };
  const double l = std::hypot(direction.x, direction.y);
  const Vec2 u = l > 0 ? Vec2{direction.x / l, direction.y / l} : Vec2{0, 0};
  const double t = std::min(along(point.x, u.x, stock.minX, stock.maxX), along(point.y, u.y, stock.minY, stock.maxY));
  // A point already past the edge it heads for gives a negative distance, which becomes 0. A zero
  // direction leaves infinity.
  return std::max(t, 0.0);
}

Polygons modelOutline(AppContext& app) {
  ReliefPtr model = reliefOfSide(app, 0);
  bool mirrored = false;
  if (!model || model->components.empty()) {
    if (!jobIsDoubleSided(app)) return {};
    model = reliefOfSide(app, 1);
    if (!model || model->components.empty()) return {};
    mirrored = true;
  }
  // Runs before the key is built, so the revision, origin and composite are all read after any
  // rebuild.
  updateRelief(*model);
  const std::string key = std::to_string(mirrored ? 1 : 0) + ":" +
                          std::to_string(reinterpret_cast<uintptr_t>(model.get())) + ":" +
                          std::to_string(model->revision) + ":" +
                          (app.document->job.flipHorizontal ? "true" : "false") + ":" +
                          formatVec2({model->ox, model->oy});
  OutlineCacheEntry& cache = tabOutlineCache();
  if (cache.key == key) return cache.polygons;
  Polygons outline;
  if (model->composite && model->composite->w > 0 && model->composite->h > 0) {
    // A cell of 0.1 gives a step of 0.025, while 0.04 would give 0.01 and is raised to 0.02. NaN
    // needs its own test because std::max would return it when it is the first argument.
    const double step = std::isnan(model->cell) ? 0.02 : std::max(model->cell / 4, 0.02);
    outline = gridContours(*model->composite, 0.01, step);
  }
  if (mirrored) {
    const Affine2 flip = flipTransform(*app.document);
    for (Polyline& ring : outline)
      for (Vec2& p : ring) p = applyAffine(flip, p);
  }
  setOutlineCacheEntry(cache, key, outline);
  return outline;
}

void clearModelOutlineCache() { setOutlineCacheEntry(tabOutlineCache(), {}, {}); }

double modelTabLength(AppContext& app, const ModelTab& tab) {
  const double w = modelTabWidth(app, tab);
  const Vec2 u = modelTabDirection(tab), p{tab.x, tab.y};
  const double M = std::max(stockEdgeDistance(app, p, u), 0.0);
  double L = tab.length;
  // A length of 0, below 0 or NaN means the reach is measured to the outline instead.
  if (!(L > 0)) {
    const Job& job = app.document->job;
    L = freeRunAlong(modelOutline(app), p, u, w, std::max(job.width, job.height));
  }
  // With width 8 and the edge 30 away, a length of 2 is raised to 4. With the edge only 3 away,
  // both terms shrink to 3, so the stock limit wins over the half-width minimum.
  return std::max(std::min(L, M), std::min(w / 2, M));
}

Polyline modelTabFootprint(AppContext& app, const ModelTab& tab) {
  const double inward = tab.inward > 0 ? tab.inward : 0.0;
  return tabFootprint({tab.x, tab.y}, modelTabDirection(tab), modelTabWidth(app, tab), inward,
                      modelTabLength(app, tab));
}

namespace {

// The side's own model comes first, then the other side's seen through the stock: thickness 18 and
// an other top of 5 give 13. With neither, the depth is 0. The lookup is a parameter so that the
// fitted and the as-placed variants share this order.
double baseDepthOf(AppContext& app, int32_t side, ReliefPtr (*modelOf)(AppContext&, int32_t)) {
  ReliefPtr model = modelOf(app, side);
  if (model && !model->components.empty()) {
    updateRelief(*model);
    return model->top;
  }
  if (jobIsDoubleSided(app)) {
    ReliefPtr other = modelOf(app, side == 0 ? 1 : 0);
    if (other && !other->components.empty()) {
      updateRelief(*other);
      return app.document->job.thickness - other->top;
    }
  }
  return 0;
}

}  // namespace

double modelBaseDepth(AppContext& app, int32_t side) { return baseDepthOf(app, side, reliefOfSide); }

double placedModelBaseDepth(AppContext& app, int32_t side) { return baseDepthOf(app, side, reliefOfSideAsPlaced); }

double modelTabTopDepth(AppContext& app, const ModelTab& tab) {
  if (tab.top) return *tab.top;
  const double t = modelTabThickness(app, tab);
  // Centres the tab on the base plane: a base depth of 10 and thickness 4 put its top at 8 and its
  // underside at 12. In a single-sided job the tab instead rests on the stock's bottom.
  if (jobIsDoubleSided(app)) return modelBaseDepth(app, 0) - t / 2;
  return app.document->job.thickness - t;
}

std::pair<double, double> componentZSpan(AppContext& app, const ModelTab& tab, int32_t side, bool topZero) {
  const double t = modelTabThickness(app, tab), d = modelTabTopDepth(app, tab);
  const Job& job = app.document->job;
  const double T = topZero ? 0.0 : jobStockTopZ(job), B = topZero ? -job.thickness : jobStockBottomZ(job);
  // Depths count from the top side, so on the turned side they are measured up from the stock
  // bottom. With topZero, stock 18, depth 8 and thickness 4, side 0 gets -12 to -8 and side 1 gets
  // -10 to -6.
  const double top = (side == 1 && job.doubleSided) ? B + d + t : T - d;
  return {top - t, top};
}

std::vector<ModelTabCut> sheetModelTabCuts(AppContext& app, int32_t side, int32_t sheet, bool topZero) {
  std::vector<ModelTabCut> out;
  const bool flipSide = side == 1 && jobIsDoubleSided(app);
  const Affine2 flip = flipTransform(*app.document);
  // Copied first: the length queries below may rebuild models, never the tab list.
  const std::vector<ModelTab> tabs = app.document->modelTabs.items;
  for (const ModelTab& tab : tabs) {
    if (tab.sheet != sheet) continue;
    ModelTabCut cut;
    cut.footprint = modelTabFootprint(app, tab);
    const double length = modelTabLength(app, tab);
    // The negative inward reach moves the strip's start out to the tab's end: a length of 12 gives
    // a strip from 12 to 13 along the tab's direction.
    cut.endStrip = tabFootprint({tab.x, tab.y}, modelTabDirection(tab), modelTabWidth(app, tab), -length, length + 1);
    if (flipSide) {
      cut.footprint = flippedRing(cut.footprint, flip);
      cut.endStrip = flippedRing(cut.endStrip, flip);
    }
    cut.top = componentZSpan(app, tab, side, topZero).second;
    out.push_back(std::move(cut));
  }
  return out;
}

}  // namespace mirsel
