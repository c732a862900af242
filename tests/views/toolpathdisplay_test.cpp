// The toolpath display cache on the recording GPU: which changes rebuild an entry and which keep
// its buffers, the swept mesh of a cutter that cuts nothing, the hover markers' sizes and spacing,
// the move under the pointer against a brute-force search, and the path hash.
#include "views/toolpathdisplay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/vec.h"
#include "gpu/gpu.h"
#include "gpu/gpu_recording.h"
#include "ui/context.h"
#include "tools/builtin.h"
#include "toolpaths/sweptmesh.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace toolpathdisplay_test {
namespace {

Tool threadMill() {
  for (const Tool& t : threadMillLibrary())
    if (t->name == "Thread Mill M6 x 1.0") return t;
  return nullptr;
}

Toolpath zigzag(const Tool& tool, int rows, double width, double z) {
  Toolpath tp = newToolpath("zig", "pocket", tool);
  tp->homeX = tp->homeY = 0;
  tp->homeZ = 20;
  tp->moves.push_back(newMove(MoveKind::rapid, 0, 0, 5));
  tp->moves.push_back(newMove(MoveKind::plunge, 0, 0, z));
  for (int r = 0; r < rows; ++r) {
    const double y = r * 2.0;
    tp->moves.push_back(newMove(MoveKind::feed, r % 2 ? 0 : width, y, z));
    tp->moves.push_back(newMove(MoveKind::feed, r % 2 ? 0 : width, y + 2, z));
  }
  tp->moves.push_back(newMove(MoveKind::rapid, 0, 0, 5));
  return tp;
}

class ToolpathDisplay : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    releaseToolpathDisplay();
    gpuSetViewport(0, 0, 400, 300);
  }
  void TearDown() override {
    releaseToolpathDisplay();
    ViewsFixture::TearDown();
  }
  void refresh() {
    views().toolpathLinesStale = true;
    refreshToolpathDisplay(app);
  }
  int destroyedMeshes() const {
    int n = 0;
    for (const std::string& c : gpu.calls) n += c.rfind("gpuDestroyMesh", 0) == 0;
    return n;
  }
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
};

TEST_F(ToolpathDisplay, EntryIsReusedExactlyWhenObjectMovesAndColourMatch) {
  struct Case {
    const char* change;
    void (*apply)(DocumentData&);
    bool reused;
  };
  const Case cases[] = {
      {"nothing", [](DocumentData&) {}, true},
      {"renamed", [](DocumentData& d) { d.toolpaths[0]->name = "other"; }, true},
      {"hidden", [](DocumentData& d) { d.toolpaths[0]->visible = false; }, true},
      {"blue a little bluer", [](DocumentData& d) { d.toolpaths[0]->color[2] = std::nextafter(d.toolpaths[0]->color[2], 0.f); }, false},
      {"red changed", [](DocumentData& d) { d.toolpaths[0]->color[0] = 0.9f; }, false},
      {"one move more", [](DocumentData& d) { d.toolpaths[0]->moves.push_back(newMove(MoveKind::feed, 1, 1, -1)); }, false},
      {"moves rewritten in place, as many",
       [](DocumentData& d) {
         d.toolpaths[0]->moves.back().z -= 1;
         markMovesChanged(*d.toolpaths[0]);
       },
       false},
      {"recalculated into a new object", [](DocumentData& d) { d.toolpaths[0] = zigzag(nullptr, 3, 10, -1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    releaseToolpathDisplay();
    doc().toolpaths = {zigzag(nullptr, 3, 10, -1), zigzag(nullptr, 2, 5, -2)};
    refresh();
    const LineBatchRef before = views().toolpathLines[0], second = views().toolpathLines[1];
    const int64_t built = toolpathDisplayCache().entriesBuilt;
    gpu.clear();
    c.apply(doc());
    refresh();
    ASSERT_EQ(views().toolpathLines.size(), 2u);
    EXPECT_EQ(views().toolpathLines[0] == before, c.reused);
    EXPECT_EQ(views().toolpathLines[1], second);  // the untouched toolpath keeps its entry
    EXPECT_EQ(toolpathDisplayCache().entriesBuilt - built, c.reused ? 0 : 1);
    EXPECT_FALSE(views().toolpathLinesStale);
  }
}

TEST_F(ToolpathDisplay, LinesFromHomeWithRapidsRedAndCutsRaised) {
  Toolpath tp = zigzag(nullptr, 1, 10, -1);
  tp->color = {0.5f, 0.25f, 1.0f};
  const LineBatchRef lines = toolpathLines(*tp);
  // home -> rapid (0,0,5) -> plunge -> two feeds -> rapid home row
  ASSERT_EQ(lineVertexCount(*lines), 10);
  const LineVertex* v = lines->vertices.data();
  EXPECT_EQ(v[0].z, 20.f);
  EXPECT_EQ(v[1].z, 5.f);
  EXPECT_EQ(v[0].color, (Rgba8{230, 60, 60, 120}));
  EXPECT_EQ(v[2].color, (Rgba8{127, 63, 255, 255}));
  EXPECT_FLOAT_EQ(v[2].z, 5.03f);
  EXPECT_FLOAT_EQ(v[3].z, -0.97f);
  EXPECT_EQ(v[8].color, (Rgba8{230, 60, 60, 120}));
}

TEST_F(ToolpathDisplay, SweptMeshOnlyForACutterThatCuts) {
  const Tool mill = threadMill();
  ASSERT_TRUE(mill);
  Tool flat = newTool("zero", ToolKind::endMill, 0);
  doc().toolpaths = {zigzag(mill, 2, 20, -8), zigzag(flat, 2, 20, -8), zigzag(nullptr, 2, 20, -8)};
  refresh();
  ASSERT_EQ(views().toolpathSweeps.size(), 3u);
  EXPECT_TRUE(views().toolpathSweeps[0]);
  EXPECT_FALSE(views().toolpathSweeps[1]);
  EXPECT_FALSE(views().toolpathSweeps[2]);
  EXPECT_GT(lineVertexCount(*views().toolpathLines[1]), 0);

  // A dropped entry frees its line batch and its swept mesh.
  gpu.clear();
  doc().toolpaths[0] = zigzag(mill, 2, 20, -8);  // recalculated
  refresh();
  EXPECT_EQ(destroyedMeshes(), 2);
  EXPECT_TRUE(views().toolpathSweeps[0]);
}

TEST_F(ToolpathDisplay, ThePreviewsSweepIsTheCachedOneWithItsMesh) {
  const Tool mill = threadMill();
  ASSERT_TRUE(mill);
  doc().toolpaths = {zigzag(mill, 2, 20, -8), zigzag(nullptr, 2, 20, -8)};
  views().toolpathLinesStale = true;
  // Asked before any refresh, the cache is brought up to date first.
  const ToolpathSweepRef sweep = toolpathSweep(app, doc().toolpaths[0]);
  ASSERT_TRUE(sweep.geometry);
  ASSERT_TRUE(sweep.mesh);
  EXPECT_EQ(sweep.geometry, views().toolpathSweeps[0]);
  EXPECT_FALSE(sweep.mesh->indices.empty());
  // How far the cut has come is read from the same mesh.
  const SweptProgress all = sweptMeshProgress(*sweep.mesh, int32_t(doc().toolpaths[0]->moves.size()), false, {});
  EXPECT_GT(all.indexCount, 0);
  const int64_t built = toolpathDisplayCache().entriesBuilt;
  EXPECT_EQ(toolpathSweep(app, doc().toolpaths[0]).geometry, sweep.geometry);
  EXPECT_EQ(toolpathDisplayCache().entriesBuilt, built);  // served, not built again
  struct Case {
    const char* name;
    Toolpath tp;
  };
  Toolpath grown = doc().toolpaths[0];
  const Case none[] = {{"no cutter", doc().toolpaths[1]},
                       {"no cutter, not in the document", zigzag(nullptr, 2, 20, -8)},
                       {"none at all", nullptr}};
  for (const Case& c : none) {
    const ToolpathSweepRef got = toolpathSweep(app, c.tp);
    EXPECT_FALSE(got.geometry) << c.name;
    EXPECT_FALSE(got.mesh) << c.name;
  }
  // A toolpath changed since the cache was made has no sweep until the cache is refreshed.
  grown->moves.push_back(newMove(MoveKind::feed, 5, 5, -8));
  EXPECT_FALSE(toolpathSweep(app, grown).geometry);
  refresh();
  EXPECT_TRUE(toolpathSweep(app, grown).geometry);
}

// A toolpath the simulation still holds after the document let it go (the other side's, replaced by a
// recalculation) keeps its own volume: built once, served again, rebuilt when its moves change, and
// freed when a simulation starts.
TEST_F(ToolpathDisplay, AToolpathOutsideTheDocumentGetsItsOwnSweep) {
  const Tool mill = threadMill();
  ASSERT_TRUE(mill);
  doc().toolpaths = {zigzag(mill, 2, 20, -8)};
  refresh();
  const Toolpath outside = zigzag(mill, 3, 20, -8);
  const ToolpathSweepRef first = toolpathSweep(app, outside);
  ASSERT_TRUE(first.geometry);
  ASSERT_TRUE(first.mesh);
  EXPECT_FALSE(first.mesh->indices.empty());
  EXPECT_NE(first.geometry, views().toolpathSweeps[0]);
  ASSERT_EQ(toolpathDisplayCache().sideSweeps.size(), 1u);
  EXPECT_EQ(toolpathSweep(app, outside).geometry, first.geometry);  // served, not built again
  EXPECT_EQ(toolpathDisplayCache().sideSweeps.size(), 1u);
  // The same volume as the document's entry would have for the same moves.
  doc().toolpaths.push_back(outside);
  refresh();
  const ToolpathSweepRef inDoc = toolpathSweep(app, outside);
  ASSERT_TRUE(inDoc.mesh);
  EXPECT_EQ(inDoc.mesh->indices.size(), first.mesh->indices.size());
  doc().toolpaths.pop_back();
  refresh();

  gpu.clear();
  outside->moves.push_back(newMove(MoveKind::feed, 30, 30, -8));
  markMovesChanged(*outside);
  const ToolpathSweepRef grown = toolpathSweep(app, outside);
  ASSERT_TRUE(grown.mesh);
  EXPECT_NE(grown.geometry, first.geometry);
  EXPECT_GT(grown.mesh->indices.size(), first.mesh->indices.size());
  EXPECT_EQ(destroyedMeshes(), 1);  // the stale volume's buffers
  EXPECT_EQ(toolpathDisplayCache().sideSweeps.size(), 1u);

  gpu.clear();
  releaseSideToolpathSweeps();
  EXPECT_EQ(destroyedMeshes(), 1);
  EXPECT_TRUE(toolpathDisplayCache().sideSweeps.empty());
  EXPECT_EQ(toolpathDisplayCache().entries.size(), 1u);  // the document's entries stay
  EXPECT_TRUE(views().toolpathSweeps[0]);
}

TEST_F(ToolpathDisplay, SegmentsOutsideTheCacheAreNone) {
  doc().toolpaths = {zigzag(nullptr, 2, 10, -1)};
  views().toolpathLinesStale = true;  // asked before any refresh: the cache catches up first
  EXPECT_TRUE(toolpathSegments(app, 0));
  EXPECT_FALSE(toolpathSegments(app, 1));
  EXPECT_FALSE(toolpathSegments(app, -1));
  EXPECT_EQ(toolpathSegments(app, 0), toolpathSegments(app, 0));  // built once, then kept
}

TEST_F(ToolpathDisplay, MarkerSizes) {
  struct Case {
    double diameter;  // negative: no tool
    double mm;
  };
  const Case cases[] = {{-1, 4.5}, {0.5, 1.5}, {1.0, 1.5}, {1.01, 1.515}, {6, 9}, {std::nan(""), 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diameter);
    Toolpath tp = zigzag(c.diameter < 0 ? nullptr : newTool("t", ToolKind::endMill, c.diameter), 2, 10, -1);
    EXPECT_DOUBLE_EQ(hoverMarkerSizeMm(*tp), c.mm);
  }
}

TEST_F(ToolpathDisplay, MarkersClampedAndSpacedAlongTheRun) {
  doc().toolpaths = {zigzag(nullptr, 1, 400, -1)};  // a 400 mm run along x
  refresh();
  const CutIndex ix = toolpathSegments(app, 0);
  ASSERT_TRUE(ix);
  int32_t along = -1;
  for (size_t i = 0; i < ix->segments.size(); ++i)
    if (ix->segments[i].len > 300) along = int32_t(i);
  ASSERT_GE(along, 0);
  struct Case {
    double pxPerMm;
    double sizePx;
  };
  // 4.5 mm markers: 4.5 px at 1 px/mm is raised to 8, 45 px at 10 px/mm cut to 28.
  const Case cases[] = {{1, 8}, {4, 18}, {10, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pxPerMm);
    EXPECT_DOUBLE_EQ(fillToolpathHoverMarkers(app, 0, along, 0.5, c.pxPerMm), c.sizePx);
    const ArrowBatch& b = *toolpathDisplayCache().markers;
    EXPECT_DOUBLE_EQ(b.lengthMm, 4.5);
    const double spacing = 5 * c.sizePx / c.pxPerMm, reach = 220 / c.pxPerMm;
    ASSERT_GE(b.instances.size(), 2u);
    for (size_t i = 1; i < b.instances.size(); ++i)
      EXPECT_NEAR(b.instances[i].x - b.instances[i - 1].x, spacing, 1e-3);
    for (const ArrowInstance& a : b.instances) {
      EXPECT_LE(std::abs(a.x - 200.0), reach + 1e-3);
      EXPECT_FLOAT_EQ(a.z, -0.97f);
      EXPECT_EQ(a.color, (Rgba8{51, 127, 255, 255}));
      EXPECT_FLOAT_EQ(a.dx, 1.f);
    }
    EXPECT_GE(b.instances.size(), size_t(2 * std::floor(reach / spacing)));
  }
}

// Distance from p to the segment ab in the plane.
double planeDistance(Vec3 a, Vec3 b, Vec3 p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

TEST_F(ToolpathDisplay, MoveAtEqualsBruteForceNearestCut) {
  std::mt19937 rng(93);
  std::uniform_real_distribution<double> coord(-5, 105), zc(-6, 0);
  Toolpath tp = newToolpath("random", "profile", nullptr);
  tp->moves.push_back(newMove(MoveKind::rapid, 50, 50, 5));
  for (int i = 0; i < 40; ++i) tp->moves.push_back(newMove(i % 7 == 0 ? MoveKind::rapid : MoveKind::feed, coord(rng), coord(rng), zc(rng)));
  Move arc = newMove(MoveKind::arcCcw, 70, 50, -1);
  arc.cx = 60, arc.cy = 50;
  tp->moves.push_back(arc);
  doc().toolpaths = {tp};
  refresh();
  // The cuts as drawn: the linear moves between rapids, arcs split as finely as the index splits them.
  std::vector<std::pair<Vec3, Vec3>> cuts;
  Vec3 prev{tp->homeX, tp->homeY, tp->homeZ};
  for (const Move& m : linearMoves(*tp, 0.02)) {
    if (m.kind != MoveKind::rapid) cuts.push_back({prev, {m.x, m.y, m.z}});
    prev = {m.x, m.y, m.z};
  }
  // 2 px per mm on a 300 px high viewport: the reach is 24 px, 12 mm.
  const Mat4 proj = ortho(0, 200, 0, 150, -1000, 1000);
  int found = 0, missed = 0;
  std::vector<Vec3> within24;  // beyond 24 px but within 48 px of a cut
  for (int i = 0; i < 2000; ++i) {
    const Vec3 p{coord(rng) * 1.6 - 30, coord(rng) * 1.6 - 30, 0};
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [a, b] : cuts) best = std::min(best, planeDistance(a, b, p));
    const ToolpathMoveAt hit = toolpathMoveAt(app, 0, p, proj, false);
    if (best <= 12 - 1e-9) {
      ASSERT_GE(hit.segment, 0) << p.x << "," << p.y;
      EXPECT_NEAR(hit.distancePx, best * 2, 1e-6);
      const CutSegment& s = toolpathSegments(app, 0)->segments[size_t(hit.segment)];
      EXPECT_NEAR(planeDistance(s.a, s.b, p), best, 1e-9);
      found += 1;
    } else if (best > 12 + 1e-9) {
      EXPECT_EQ(hit.segment, -1);
      missed += 1;
      if (best < 24 - 1e-9) within24.push_back(p);
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(missed, 10);
  // A larger UI scale widens the reach with it.
  app.ui = std::make_shared<UiContext>();
  app.ui->scale = 2;
  ASSERT_FALSE(within24.empty());
  for (Vec3 p : within24) EXPECT_GE(toolpathMoveAt(app, 0, p, proj, false).segment, 0);
}

TEST(PathHash, EqualForEqualPathsAndDifferentForOneBitChanges) {
  Path base;
  base.closed = true;
  for (int i = 0; i < 5; ++i) {
    PathVertex v;
    v.p = {i * 1.25, std::sin(i)};
    v.kind = SegmentKind(i % 3);
    v.bulge = i == 1 ? 0.3 : 0;
    v.c1 = {i * 0.5, 1.0 / (i + 1)};
    v.c2 = {-i * 0.5, 2.0 / (i + 1)};
    base.verts.push_back(v);
  }
  const uint32_t h = pathHash(base);
  EXPECT_EQ(pathHash(Path(base)), h);

  // -0.0 and +0.0 are the same value.
  Path zero = base, negZero = base;
  zero.verts[0].p.x = 0.0;
  negZero.verts[0].p.x = -0.0;
  EXPECT_EQ(pathHash(zero), pathHash(negZero));

  // Every field of every vertex, its lowest and highest bits, the flag and the count.
  auto flip = [](double& x, int bit) { x = std::bit_cast<double>(std::bit_cast<uint64_t>(x) ^ (uint64_t{1} << bit)); };
  std::vector<Path> corpus;
  for (size_t i = 0; i < base.verts.size(); ++i) {
    for (int bit : {0, 1, 31, 32, 52, 62}) {
      for (int field = 0; field < 7; ++field) {
        Path p = base;
        PathVertex& v = p.verts[i];
        double* f[] = {&v.p.x, &v.p.y, &v.bulge, &v.c1.x, &v.c1.y, &v.c2.x, &v.c2.y};
        flip(*f[field], bit);
        corpus.push_back(p);
      }
    }
    Path k = base;
    k.verts[i].kind = SegmentKind((int(k.verts[i].kind) + 1) % 3);
    corpus.push_back(k);
  }
  Path open = base;
  open.closed = false;
  corpus.push_back(open);
  Path shorter = base;
  shorter.verts.pop_back();
  corpus.push_back(shorter);
  for (size_t i = 0; i < corpus.size(); ++i) EXPECT_NE(pathHash(corpus[i]), h) << "case " << i;
  EXPECT_NE(pathHash(Path{}), pathHash(Path{{}, true}));
}

}  // namespace
}  // namespace toolpathdisplay_test
}  // namespace mirsel
