// Paths and bitmaps in the 2D view: the flattening cache, dashes across corners, the texture cache
// and a texture the GPU refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "gpu/gpu_recording.h"
#include "ui/canvas.h"
#include "views/view2d.h"
#include "views/viewdrawing2d.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;

// Checks the 2D view's drawing by reading back the vertices a canvas received, and its caches by
// counting flattenings, uploads and GPU calls. pieces() turns the vertices into line pieces in
// screen pixels, which the path, dash and guide tests compare with positions worked out from the
// zoom. The fixture sets an 800 x 600 view at zoom 2, which puts the world origin at pixel (400,
// 300) with y upwards. The flattening cache, the texture cache and the upload hook are shared
// between tests, so the fixture resets them.
struct Piece {
  Vec2 a, b;
};

// The line pieces a canvas received, one per capsule.
std::vector<Piece> pieces(const Canvas& c) {
  std::vector<Piece> out;
  for (size_t i = 0; i < c.vertices.size(); ++i) {
    const CanvasVertex& v = c.vertices[i];
    // The third value of q holds the draw mode; vertices of other shapes are passed over.
    if (int(v.q[2]) != int(DrawMode::segment)) continue;
    const Piece p{{v.p[0], v.p[1]}, {v.p[2], v.p[3]}};
    // Each vertex of a capsule carries both of its ends, so a run of vertices with equal ends is
    // one piece. Two identical pieces drawn one after the other would also count as one.
    if (out.empty() || out.back().a.x != p.a.x || out.back().a.y != p.a.y || out.back().b.x != p.b.x ||
        out.back().b.y != p.b.y)
      out.push_back(p);
  }
  return out;
}

class ViewDrawing2DTest : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    clearFlattenedPaths();
    clearBitmapTextures();
    // A null hook selects the usual upload through the GPU backend.
    setBitmapUpload(nullptr);
    views().viewRect = {0, 0, 800, 600};
    views().viewZoom = 2;
    beginCanvas(canvas, 800, 600);
  }
  void TearDown() override {
    // Textures cached under a test's bitmap ids would otherwise be found by the next test.
    clearBitmapTextures();
    setBitmapUpload(nullptr);
    ViewsFixture::TearDown();
  }
  Canvas canvas;
};

// The tolerance is 0.3 / zoom: 0.15 at zoom 2 and 0.125 at 2.4, a ratio of 1.2, so the kept points
// serve. At 2.6 it is 0.115, a ratio of 1.3, and the path is flattened again.
TEST_F(ViewDrawing2DTest, FlatteningKeptWithinAQuarterOfTheTolerance) {
  Path circle = circlePath(0, 0, 30);
  // The counter runs on from test to test, so only differences from this start mean anything.
  const int64_t start = pathFlatteningsMade();
  const Polyline first = flattenCached(app, circle, 7);
  EXPECT_EQ(flattenCached(app, circle, 7), first);
  EXPECT_EQ(pathFlatteningsMade(), start + 1);
  views().viewZoom = 2 * 1.2;  // +20 %: the same points
  EXPECT_EQ(flattenCached(app, circle, 7), first);
  EXPECT_EQ(pathFlatteningsMade(), start + 1);
  views().viewZoom = 2 * 1.3;  // +30 %: finer
  const Polyline finer = flattenCached(app, circle, 7);
  EXPECT_EQ(pathFlatteningsMade(), start + 2);
  EXPECT_GT(finer.size(), first.size());
  EXPECT_EQ(views().viewZoom, 2.6);
  EXPECT_DOUBLE_EQ(viewTolerance(app), 0.3 / 2.6);
  views().viewZoom = 1e6;
  // 0.3 / 1e6 would be far finer than needed; the tolerance stops at 0.002.
  EXPECT_EQ(viewTolerance(app), 0.002);
  views().viewZoom = 2.6;

  // An edit under the same key is seen by the path itself, however small.
  struct Edit {
    const char* what;
    std::function<void(Path&)> change;
  };
  // The key stays 7 throughout, so the cache has to compare the path's own points, bulges and
  // closedness. Even a shift of 1e-12 must count as a change.
  const std::vector<Edit> edits = {
      {"a point moved a little", [](Path& p) { p.verts[1].p.x += 1e-12; }},
      {"a bulge changed", [](Path& p) { p.verts[0].bulge *= 0.999; }},
      {"opened", [](Path& p) { p.closed = false; }},
      {"a vertex dropped", [](Path& p) { p.verts.pop_back(); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    Path edited = circle;
    e.change(edited);
    const int64_t before = pathFlatteningsMade();
    EXPECT_EQ(flattenCached(app, edited, 7), flattenPath(edited, viewTolerance(app)));
    EXPECT_EQ(pathFlatteningsMade(), before + 1);
    // Without this the next edit would be compared with the previous edit and not with the circle
    // it was made from.
    flattenCached(app, circle, 7);  // back to the original for the next case
  }
  // Key 0 never caches.
  const int64_t before = pathFlatteningsMade();
  // Two equal calls cost two flattenings, so callers without a stable key can pass 0.
  flattenCached(app, circle, 0);
  flattenCached(app, circle, 0);
  EXPECT_EQ(pathFlatteningsMade(), before + 2);
}

// Paths without points or with a single point have no segment and draw nothing.
TEST_F(ViewDrawing2DTest, SolidPathsSegmentByLine) {
  drawViewPath(app, canvas, Path{}, 1, {1, 1, 1, 1}, false, 0);
  drawViewPath(app, canvas, pathFromPoints({{5, 5}}, false), 1, {1, 1, 1, 1}, false, 0);
  EXPECT_TRUE(canvas.vertices.empty());
  // The last point (0, 10) lands at x = 400, y = 300 - 10 * 2 = 280, and the closed path adds a
  // third piece from there back to (400, 300).
  drawViewPath(app, canvas, pathFromPoints({{0, 0}, {10, 0}, {0, 10}}, true), 1, {1, 1, 1, 1}, false, 3);
  const std::vector<Piece> p = pieces(canvas);
  ASSERT_EQ(p.size(), 3u);
  // The closing segment goes back to the first point, on the screen.
  EXPECT_FLOAT_EQ(p[2].a.x, 400);
  EXPECT_FLOAT_EQ(p[2].a.y, 280);
  EXPECT_FLOAT_EQ(p[2].b.x, 400);
  EXPECT_FLOAT_EQ(p[2].b.y, 300);
}

// Dashes are 6 px on and 4 px off, measured along the whole outline, so a dash that meets a corner
// continues on the next side.
TEST_F(ViewDrawing2DTest, DashesRunOnAcrossTheClosingCorner) {
  // A 10 mm square at 1.3 px/mm: sides of 13 px, a perimeter of 52, not a multiple of 10.
  views().viewZoom = 1.3;
  drawViewPath(app, canvas, rectPath(0, 0, 10, 10), 1, {1, 1, 1, 1}, true, 0);
  const std::vector<Piece> got = pieces(canvas);
  // Where each drawn piece starts and ends along the outline, in px from the start.
  const Polyline ring = flattenPath(rectPath(0, 0, 10, 10), 0.1);
  std::vector<Vec2> corners;
  for (Vec2 q : ring) corners.push_back(worldToScreen2D(viewXformOf(app), q));
  // The first corner is repeated so that the closing side is walked like the others.
  corners.push_back(corners.front());
  // Finds the side nearest to a screen point and returns the length walked up to it. On a corner,
  // where two sides are equally near, the earlier side wins.
  auto along = [&](Vec2 s) {
    double best = 1e9, at = 0, walked = 0;
    for (size_t i = 1; i < corners.size(); ++i) {
      const Vec2 a = corners[i - 1], b = corners[i];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Clamped so that the nearest point stays on the side and not on its extension.
      const double t = std::clamp(((s.x - a.x) * (b.x - a.x) + (s.y - a.y) * (b.y - a.y)) / (len * len), 0.0, 1.0);
      const double d = std::hypot(a.x + (b.x - a.x) * t - s.x, a.y + (b.y - a.y) * t - s.y);
      if (d < best - 1e-6) best = d, at = walked + t * len;
      walked += len;
    }
    return at;
  };
  // The expected pieces: the "on" windows [10k, 10k + 6) cut at the corners (13, 26, 39) and at 52.
  std::vector<std::pair<double, double>> want;
  for (double on = 0; on < 52; on += 10) {
    double s = on;
    // The last window, 50 to 56, is cut at the perimeter and leaves a piece from 50 to 52.
    const double e = std::min(on + 6, 52.0);
    // The window 10 to 16 is cut at 13 into two pieces. The window 20 to 26 ends on a corner and
    // stays whole, and 39 falls in a gap, so seven pieces are expected.
    for (double corner : {13.0, 26.0, 39.0})
      if (corner > s && corner < e) want.push_back({s, corner}), s = corner;
    want.push_back({s, e});
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const double s0 = along(got[i].a);
    double s1 = along(got[i].b);
    if (s1 < s0) s1 = 52;  // the last piece ends on the closing corner, where the outline began
    EXPECT_NEAR(s0, want[i].first, 1e-3);
    EXPECT_NEAR(s1, want[i].second, 1e-3);
  }
}

// The limits are 0.01 and 5000: 4000 * 2 = 8000 is held at 5000, and 0.02 * 0.1 = 0.002 at 0.01.
TEST_F(ViewDrawing2DTest, ZoomAboutAPointStopsAtTheLimits) {
  struct Case {
    double zoom, factor, px, py, want;
  };
  const std::vector<Case> cases = {{2, 1.5, 100, 50, 3}, {4000, 2, 700, 20, 5000}, {0.02, 0.1, 10, 590, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    views().viewCentreX = 12, views().viewCentreY = -3, views().viewZoom = c.zoom;
    // The world point under the pointer is noted first and must still be there afterwards, also
    // when the limit cut the factor short; the centre therefore has to follow the zoom really
    // applied.
    const Vec2 before = screenToWorld2D(viewXformOf(app), {c.px, c.py});
    zoomViewAbout(app, c.px, c.py, c.factor);
    EXPECT_DOUBLE_EQ(views().viewZoom, c.want);
    const Vec2 after = screenToWorld2D(viewXformOf(app), {c.px, c.py});
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
  }
}

TEST_F(ViewDrawing2DTest, AngleGuidesMarkTheDirectionInUse) {
  drawAngleGuides(app, canvas);
  EXPECT_TRUE(canvas.vertices.empty());  // not shown
  struct Case {
    const char* what;
    double angle;
    int current;  // which of 0, 45, 90, 135 degrees is drawn strong; -1 none
  };
  const std::vector<Case> cases = {
      {"along x", 0, 0},
      {"45 degrees", M_PI / 4, 1},
      {"the opposite way round wraps to the same line", M_PI / 4 + M_PI, 1},
      {"negative angles too", -M_PI / 4, 3},
      {"just short of pi is the x axis", M_PI - 0.0005, 0},
      {"between the lines", 0.3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    views().angleGuide = {true, {10, 5}, 0, c.angle};
    Canvas cv;
    beginCanvas(cv, 800, 600);
    drawAngleGuides(app, cv);
    // Every dash piece points along its line; the strong ones at alpha 0.95.
    int strong[4] = {0, 0, 0, 0}, faint = 0;
    for (const Piece& p : pieces(cv)) {
      // Screen y grows downwards, hence the minus sign; the remainder by pi makes both directions
      // of a line equal.
      const double dir = std::fmod(std::atan2(-(p.b.y - p.a.y), p.b.x - p.a.x) + 2 * M_PI, M_PI);
      const int line = int(std::lround(dir / (M_PI / 4))) % 4;
      bool isStrong = false;
      // A piece carries no colour, so its vertices are looked up again by their ends. An alpha of
      // 0.95 is about 242 of 255, well over the bound of 200.
      for (const CanvasVertex& v : cv.vertices)
        if (v.p[0] == p.a.x && v.p[1] == p.a.y && v.p[2] == p.b.x && v.p[3] == p.b.y) isStrong = v.a > 200;
      if (isStrong)
        ++strong[line];
      else
        ++faint;
    }
    // Exactly the line in use may have strong pieces, and with -1 no line may.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(strong[i] > 0, i == c.current) << i;
    EXPECT_GT(faint, 0);
  }
}

// Adds a bitmap object with four bytes per pixel and returns it, so that a test can keep the
// bitmap after the document has dropped it.
DocObject addBitmap(DocumentData& doc, int32_t id, int32_t w = 2, int32_t h = 2) {
  auto o = std::make_shared<DocObjectData>();
  o->kind = ObjKind::bitmap;
  o->bitmap = std::make_shared<BitmapData>();
  o->bitmap->id = id;
  o->bitmap->width = w;
  o->bitmap->height = h;
  o->bitmap->pixels.assign(size_t(w) * size_t(h) * 4, 200);
  o->bitmapOrigin = {0, 0};
  o->bitmapSize = {10, 10};
  addObject(doc, o);
  return o;
}

size_t callsNamed(const RecordingGpu& gpu, const std::string& name) {
  // The bracket keeps longer call names with the same beginning out of the count.
  return size_t(std::count_if(gpu.calls.begin(), gpu.calls.end(),
                              [&](const std::string& c) { return c.rfind(name + "(", 0) == 0; }));
}

// Textures whose bitmap has left the document are kept until there are more than eight, then freed
// together, so small edits do not cost uploads.
TEST_F(ViewDrawing2DTest, StaleTexturesFreedNineAtATime) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  std::vector<DocObject> objects;
  for (int32_t i = 0; i < 10; ++i) objects.push_back(addBitmap(doc(), 100 + i));
  for (const DocObject& o : objects) ASSERT_TRUE(bitmapTexture(app, o->bitmap));
  EXPECT_EQ(callsNamed(gpu, "gpuNewTexture"), 10u);
  EXPECT_EQ(callsNamed(gpu, "gpuGenerateMipmaps"), 10u);
  // Asked again: the same texture, nothing uploaded.
  EXPECT_EQ(bitmapTexture(app, objects[0]->bitmap), bitmapTexture(app, objects[0]->bitmap));
  EXPECT_EQ(callsNamed(gpu, "gpuNewTexture"), 10u);

  // The vector above still holds these objects, so what makes a texture stale is its absence from
  // the document, not the end of its bitmap.
  for (int i = 0; i < 8; ++i) doc().objects.erase(doc().objects.begin());
  pruneBitmapTextures(app);
  EXPECT_EQ(bitmapTexturesCached(), 10u);
  EXPECT_EQ(callsNamed(gpu, "gpuDestroyTexture"), 0u);

  doc().objects.erase(doc().objects.begin());
  pruneBitmapTextures(app);
  // The ninth stale texture triggers the release of all nine, and the one still in the document
  // stays.
  EXPECT_EQ(bitmapTexturesCached(), 1u);
  EXPECT_EQ(callsNamed(gpu, "gpuDestroyTexture"), 9u);
}

// A GPU error while drawing must not end the frame: the object's outline is drawn and the error's
// text goes to the status line.
TEST_F(ViewDrawing2DTest, RefusedTextureDrawsTheOutlineAndTellsOnce) {
  int uploads = 0;
  setBitmapUpload([&](const BitmapData& b) -> GpuTexture {
    ++uploads;
    throw GpuMemoryError("The GPU is out of memory, for a texture of " + std::to_string(b.width) + " x 1");
  });
  DocObject o = addBitmap(doc(), 5, 70000, 1);
  drawViewBitmap(app, canvas, *o, {1, 0, 0, 1});
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(app.status.message, "The GPU is out of memory, for a texture of 70000 x 1");
  EXPECT_FALSE(canvas.vertices.empty());  // the outline
  for (const CanvasVertex& v : canvas.vertices) EXPECT_NE(int(v.q[2]), int(DrawMode::image));

  // Later frames neither retry nor repeat the message.
  app.status.message = "something else";
  // The refusal is remembered for this bitmap; trying again on each frame would repeat the failed
  // upload and overwrite later messages.
  for (int frame = 0; frame < 3; ++frame) drawViewBitmap(app, canvas, *o, {1, 0, 0, 1});
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(app.status.message, "something else");

  // A changed bitmap is tried again.
  o->bitmap->width = 64;
  // The pixel buffer is resized with the width, 64 x 1 x 4 bytes, so the two stay consistent.
  o->bitmap->pixels.assign(64 * 4, 1);
  EXPECT_FALSE(bitmapTexture(app, o->bitmap));
  // The upload is tried once more, because the remembered refusal no longer fits the changed
  // bitmap.
  EXPECT_EQ(uploads, 2);

  // And once the GPU takes it, it is drawn.
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  setBitmapUpload(nullptr);
  // Changed again, since the refusal at a width of 64 is remembered as well.
  o->bitmap->width = 32;
  o->bitmap->pixels.assign(32 * 4, 1);
  // The first canvas already holds outline vertices, so a new one shows what this draw adds.
  Canvas fresh;
  beginCanvas(fresh, 800, 600);
  drawViewBitmap(app, fresh, *o, {1, 0, 0, 1});
  EXPECT_EQ(callsNamed(gpu, "gpuNewTexture"), 1u);
  EXPECT_TRUE(std::any_of(fresh.vertices.begin(), fresh.vertices.end(),
                          [](const CanvasVertex& v) { return int(v.q[2]) == int(DrawMode::image); }));
}

}  // namespace
}  // namespace mirsel
