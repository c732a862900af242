// Snapping under the pointer on a design of 10,000 polylines crossing densely: our snapPoint, which
// walks the objects' bounds, beside GEOS finding the same objects with an STRtree and intersecting
// the same segments. Both answer the same nearest candidate; the benchmark stops if they differ.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "views/snapping.h"

namespace mirsel {
namespace {

constexpr double kTol = 4;  // 8 px at 2 px per mm
constexpr double kSheet = 200;

// 10,000 random walks of three 12 mm steps over a 200 x 200 mm sheet: about 7 mm of line per mm²,
// so the query square holds dozens of segments and hundreds of crossings.
std::vector<std::vector<Vec2>> makeWalks() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<Vec2>> walks;
  for (int i = 0; i < 10000; ++i) {
    Vec2 p{kSheet * u(rng), kSheet * u(rng)};
    std::vector<Vec2> w{p};
    for (int k = 0; k < 3; ++k) {
      const double a = 6.283185307179586 * u(rng);
      p = p + Vec2{std::cos(a), std::sin(a)} * 12.0;
      w.push_back(p);
    }
    walks.push_back(std::move(w));
  }
  return walks;
}

const std::vector<std::vector<Vec2>>& walks() {
  static const auto w = makeWalks();
  return w;
}

std::vector<Vec2> queries() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(20, kSheet - 20);
  std::vector<Vec2> q;
  for (int i = 0; i < 256; ++i) q.push_back({u(rng), u(rng)});
  return q;
}

AppContext& design() {
  static AppContext* app = [] {
    auto* a = new AppContext;
    a->document = makeDocument();
    a->document->job.width = a->document->job.height = 1000;  // stock points far from the queries
    a->document->job.origin = Origin::bottomLeft;
    a->settings.snapObjects = true;
    a->settings.snapGrid = false;
    for (const auto& w : walks()) addPathObject(*a->document, pathFromPoints(w, false), "walk");
    return a;
  }();
  return *app;
}

// The same search with GEOS: the STRtree finds the objects whose envelope meets the grown square;
// their vertices, midpoints and centres are candidates, and every pair of their segments in the
// square is intersected.
struct GeosSnap {
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSSTRtree* tree = nullptr;
  std::vector<GEOSGeometry*> envelopes;
  std::vector<Bounds> bounds;

  GeosSnap() {
    tree = GEOSSTRtree_create_r(ctx, 10);
    for (size_t i = 0; i < walks().size(); ++i) {
      Bounds b;
      for (const Vec2& p : walks()[i]) extend(b, p);
      bounds.push_back(b);
      envelopes.push_back(GEOSGeom_createRectangle_r(ctx, b.minX, b.minY, b.maxX, b.maxY));
      GEOSSTRtree_insert_r(ctx, tree, envelopes.back(), reinterpret_cast<void*>(i));
    }
  }
  ~GeosSnap() {
    GEOSSTRtree_destroy_r(ctx, tree);
    for (GEOSGeometry* g : envelopes) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }

  Vec2 snap(Vec2 q, bool& snapped) {
    std::vector<size_t> hits;
    GEOSGeometry* square = GEOSGeom_createRectangle_r(ctx, q.x - kTol, q.y - kTol, q.x + kTol, q.y + kTol);
    GEOSSTRtree_query_r(
        ctx, tree, square, [](void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(size_t(item)); },
        &hits);
    GEOSGeom_destroy_r(ctx, square);
    std::sort(hits.begin(), hits.end());  // list order, as the design holds them
    double best = kTol;
    Vec2 point = q;
    snapped = false;
    auto offer = [&](Vec2 p) {
      const double d = dist(p, q);
      if (d < best) best = d, point = p, snapped = true;
    };
    struct Seg {
      Vec2 a, b;
    };
    std::vector<Seg> segs;
    for (size_t i : hits) {
      const auto& w = walks()[i];
      for (const Vec2& p : w) offer(p);
      for (size_t k = 0; k + 1 < w.size(); ++k) offer(lerp(w[k], w[k + 1], 0.5));
      offer({(bounds[i].minX + bounds[i].maxX) / 2, (bounds[i].minY + bounds[i].maxY) / 2});
    }
    for (size_t i : hits) {
      const auto& w = walks()[i];
      for (size_t k = 0; k + 1 < w.size(); ++k) {
        const Vec2 a = w[k], b = w[k + 1];
        if (std::min(a.x, b.x) <= q.x + kTol && std::max(a.x, b.x) >= q.x - kTol && std::min(a.y, b.y) <= q.y + kTol &&
            std::max(a.y, b.y) >= q.y - kTol)
          segs.push_back({a, b});
      }
    }
    for (size_t i = 0; i < segs.size(); ++i)
      for (size_t j = i + 1; j < segs.size(); ++j) {
        double cx = 0, cy = 0;
        if (GEOSSegmentIntersection_r(ctx, segs[i].a.x, segs[i].a.y, segs[i].b.x, segs[i].b.y, segs[j].a.x, segs[j].a.y,
                                      segs[j].b.x, segs[j].b.y, &cx, &cy) == 1)
          offer({cx, cy});
      }
    return point;
  }
};

void BM_SnapPointMirsel(benchmark::State& state) {
  AppContext& app = design();
  const std::vector<Vec2> q = queries();
  size_t i = 0;
  for (auto _ : state) {
    const Vec2 p = q[i++ & 255];
    benchmark::DoNotOptimize(snapPoint(app, p.x, p.y, kTol, true));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnapPointMirsel)->Unit(benchmark::kMicrosecond);

void BM_SnapPointGeos(benchmark::State& state) {
  static GeosSnap geos;
  AppContext& app = design();
  const std::vector<Vec2> q = queries();
  // Both find the same point (crossing points may differ in the last bits).
  for (const Vec2& p : q) {
    bool snapped = false;
    const Vec2 g = geos.snap(p, snapped);
    const SnapResult m = snapPoint(app, p.x, p.y, kTol, true);
    if (snapped != m.snapped || dist(g, m.point) > 1e-9) {
      state.SkipWithError("GEOS and snapPoint disagree");
      return;
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    bool snapped = false;
    const Vec2 p = q[i++ & 255];
    benchmark::DoNotOptimize(geos.snap(p, snapped));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnapPointGeos)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirsel
