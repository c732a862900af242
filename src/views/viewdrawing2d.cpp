/*
 * Draws design paths and bitmaps through two static caches that know nothing of the context, so
 * contexts share entries with the same key or id. A path runs from flattenCached through
 * worldToScreen2D to solid or dashed segments; a bitmap runs through bitmapTexture to an image or,
 * failing that, an outline. pruneBitmapTextures lets go of pictures that left the document, so it
 * has to be called as documents change. The angle guides and the zoom use no cache.
 */
#include "views/viewdrawing2d.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "base/errors.h"
#include "document/document.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// A cached flattening remembers the path it was made from: a short hash of the path could stay the
// same across an edit, and the view would keep drawing the old shape.
struct FlatEntry {
  Path path;
  double tolerance = 0;
  Polyline points;
};

struct FlatCache {
  std::unordered_map<int64_t, FlatEntry> entries{32};
  int64_t made = 0;
};

FlatCache& flatCache() {
  static FlatCache cache;
  return cache;
}

// Exact comparison with no tolerance: the slightest change to a point, bulge or control point
// makes the cached flattening unfit.
bool sameVertex(const PathVertex& a, const PathVertex& b) {
  return a.p.x == b.p.x && a.p.y == b.p.y && a.kind == b.kind && a.bulge == b.bulge && a.c1.x == b.c1.x &&
         a.c1.y == b.c1.y && a.c2.x == b.c2.x && a.c2.y == b.c2.y;
}

bool samePath(const Path& a, const Path& b) {
  if (a.closed != b.closed || a.verts.size() != b.verts.size()) return false;
  for (size_t i = 0; i < a.verts.size(); ++i)
    if (!sameVertex(a.verts[i], b.verts[i])) return false;
  return true;
}

// What a refused upload looked like, so the next frames neither retry nor repeat the message.
struct RefusedUpload {
  // Both addresses are only compared, never followed, so a record may outlive its bitmap.
  const BitmapData* data = nullptr;
  const uint8_t* pixels = nullptr;
  size_t bytes = 0;
  int32_t width = 0, height = 0;
  bool operator==(const RefusedUpload&) const = default;
};

RefusedUpload refusalOf(const BitmapData& b) { return {&b, b.pixels.data(), b.pixels.size(), b.width, b.height}; }

GpuTexture uploadBitmap(const BitmapData& b) {
  // A buffer shorter than four bytes per pixel is not handed over, as the upload could read past
  // its end; the texture is then made without pixels or mipmaps. Widening first keeps the product
  // from overflowing int32_t: 30000 by 30000 by 4 is 3.6 billion.
  const bool hasPixels = !b.pixels.empty() && b.pixels.size() >= size_t(b.width) * size_t(b.height) * 4;
  GpuTexture t = gpuNewTexture(b.width, b.height, TextureFormat::rgba8, hasPixels ? b.pixels.data() : nullptr, true, false);
  if (hasPixels) gpuGenerateMipmaps(t);
  return t;
}

struct TextureCache {
  std::unordered_map<int32_t, GpuTexture> textures{32};
  std::unordered_map<int32_t, RefusedUpload> refused;
  BitmapUpload upload = uploadBitmap;
};

TextureCache& textureCache() {
  static TextureCache cache;
  return cache;
}

void gatherBitmapIds(const std::vector<DocObject>& objects, std::unordered_set<int32_t>& ids) {
  for (const DocObject& o : objects) {
    if (!o) continue;
    if (o->kind == ObjKind::bitmap && o->bitmap) ids.insert(o->bitmap->id);
    if (o->kind == ObjKind::group) gatherBitmapIds(o->children, ids);
  }
}

// The dashes' state carried from one segment to the next.
struct DashWalk {
  bool on = true;
  // Pixels already spent of the current dash or gap.
  double run = 0;
};

// A segment off the view still moves the dash pattern on, so the dashes in view stay where they
// were; only its pieces are not drawn.
void drawDashedSegment(Canvas& canvas, Vec2 a, Vec2 b, double width, const Color& color, DashWalk& walk,
                       bool shown) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (!(length > 0)) return;
  double done = 0;
  while (done < length) {
    const double limit = walk.on ? 6.0 : 4.0;
    // A piece ends with the segment or with the dash or gap, whichever comes first. A fresh walk
    // over 8 px draws 6, skips 2 and leaves run at 2, so the next segment opens with the gap's
    // last 2 px.
    const double piece = std::min(length - done, limit - walk.run);
    if (walk.on && shown) {
      const double t0 = done / length, t1 = (done + piece) / length;
      drawLine(canvas, {a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
               {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}, width, color);
    }
    done += piece;
    walk.run += piece;
    // The margin absorbs rounding: a run a hair short of its limit would otherwise add a sliver
    // before the switch.
    if (walk.run >= limit - 1e-9) walk.run = 0, walk.on = !walk.on;
  }
}

// Zoomed in, most of a large design lies off the view, and every segment drawn costs a quad over
// its box: a segment whose box, grown by the line's width, misses the view is left out. An empty
// view rectangle leaves everything in.
bool segmentOffView(Vec2 a, Vec2 b, double grow, const Rect& view) {
  if (!(view.w > 0) || !(view.h > 0)) return false;
  // With a view from x = 0 to 800 and grow 2, a vertical segment at 803 is dropped and one at 801
  // kept.
  return std::max(a.x, b.x) < view.x - grow || std::min(a.x, b.x) > view.x + view.w + grow ||
         std::max(a.y, b.y) < view.y - grow || std::min(a.y, b.y) > view.y + view.h + grow;
}

}  // namespace

void drawDashedScreenPolyline(Canvas& canvas, const std::vector<Vec2>& points, double width, const Color& color) {
  DashWalk walk;
  for (size_t i = 1; i < points.size(); ++i) drawDashedSegment(canvas, points[i - 1], points[i], width, color, walk, true);
}

// Zoom 1 gives 0.3 mm and zoom 10 gives 0.03 mm; from zoom 150 on the floor holds, so paths
// flattened there still serve however far the view zooms in.
double viewTolerance(AppContext& app) { return std::max(0.3 / viewsOf(app).viewZoom, 0.002); }

Polyline flattenCached(AppContext& app, const Path& path, int64_t key) {
  const double t = viewTolerance(app);
  FlatCache& cache = flatCache();
  if (key == 0) {
    ++cache.made;
    return flattenPath(path, t);
  }
  auto it = cache.entries.find(key);
  // An entry made at zoom 1 (0.3 mm) serves while today's tolerance lies between 0.24 and 0.4 mm,
  // that is from zoom 0.75 to 1.25. A miss replaces the key's entry, so two different paths under
  // one key would flatten afresh at each turn.
  if (it != cache.entries.end() && std::abs(it->second.tolerance - t) < 0.25 * t && samePath(it->second.path, path))
    return it->second.points;
  ++cache.made;
  FlatEntry e{path, t, flattenPath(path, t)};
  Polyline out = e.points;
  cache.entries[key] = std::move(e);
  return out;
}

int64_t pathFlatteningsMade() { return flatCache().made; }

void clearFlattenedPaths() { flatCache().entries.clear(); }

void drawViewPath(AppContext& app, Canvas& canvas, const Path& path, double width, const Color& color, bool dashed,
                  int64_t key) {
  const Polyline points = flattenCached(app, path, key);
  if (points.size() < 2) return;
  const ViewXform x = viewXformOf(app);
  std::vector<Vec2> screen;
  screen.reserve(points.size() + 1);
  for (Vec2 p : points) screen.push_back(worldToScreen2D(x, p));
  // Repeating the first point makes the closing edge an ordinary segment for culling and dashes.
  if (path.closed) screen.push_back(screen.front());
  DashWalk walk;
  const double grow = width + 1;
  for (size_t i = 1; i < screen.size(); ++i) {
    const bool shown = !segmentOffView(screen[i - 1], screen[i], grow, x.rect);
    if (dashed)
      drawDashedSegment(canvas, screen[i - 1], screen[i], width, color, walk, shown);
    else if (shown)
      drawLine(canvas, screen[i - 1], screen[i], width, color);
  }
}

GpuTexture bitmapTexture(AppContext& app, const Bitmap& bitmap) {
  if (!bitmap) return nullptr;
  TextureCache& cache = textureCache();
  if (auto it = cache.textures.find(bitmap->id); it != cache.textures.end()) return it->second;
  if (auto it = cache.refused.find(bitmap->id); it != cache.refused.end()) {
    if (it->second == refusalOf(*bitmap)) return nullptr;
    // The bitmap has changed since the refusal, so the upload gets another try; a second failure
    // writes a new record.
    cache.refused.erase(it);
  }
  try {
    GpuTexture t = cache.upload(*bitmap);
    cache.textures[bitmap->id] = t;
    return t;
  } catch (const GpuMemoryError& e) {
    // Raising here would end every frame from now on: the view would never draw again.
    cache.refused[bitmap->id] = refusalOf(*bitmap);
    setStatus(app, e.what());
    return nullptr;
  }
}

void pruneBitmapTextures(AppContext& app) {
  TextureCache& cache = textureCache();
  if (cache.textures.empty() && cache.refused.empty()) return;
  std::unordered_set<int32_t> live;
  if (app.document) gatherBitmapIds(app.document->objects, live);
  std::erase_if(cache.refused, [&](const auto& kv) { return !live.count(kv.first); });
  // Ids are gathered first because erasing inside the loop over the map would invalidate its
  // iterator. Without a document every cached texture is stale.
  std::vector<int32_t> stale;
  for (const auto& [id, tex] : cache.textures)
    if (!live.count(id)) stale.push_back(id);
  // Freed in batches: deleting and re-adding a picture or two must not churn uploads.
  if (stale.size() < 9) return;
  for (int32_t id : stale) {
    gpuDestroyTexture(cache.textures[id]);
    cache.textures.erase(id);
  }
}

void drawViewBitmap(AppContext& app, Canvas& canvas, const DocObjectData& obj, const Color& outline) {
  const ViewXform x = viewXformOf(app);
  // bitmapOrigin is the lower-left corner, with y growing upward in the design, so the screen's
  // top edge comes from origin plus height.
  const Vec2 topLeft = worldToScreen2D(x, {obj.bitmapOrigin.x, obj.bitmapOrigin.y + obj.bitmapSize.y});
  const Vec2 bottomRight = worldToScreen2D(x, {obj.bitmapOrigin.x + obj.bitmapSize.x, obj.bitmapOrigin.y});
  const Rect r{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
  if (GpuTexture t = bitmapTexture(app, obj.bitmap))
    drawImage(canvas, t, r, {1, 1, 1, 1}, 0, 0, 1, 1);
  else
    strokeRect(canvas, r, 1, outline);
}

size_t bitmapTexturesCached() { return textureCache().textures.size(); }

// Takes effect at the next upload; textures and refusals already recorded stay.
void setBitmapUpload(BitmapUpload upload) { textureCache().upload = upload ? std::move(upload) : uploadBitmap; }

void clearBitmapTextures() {
  textureCache().textures.clear();
  textureCache().refused.clear();
}

void drawAngleGuides(AppContext& app, Canvas& canvas) {
  const ViewsState& v = viewsOf(app);
  if (!v.angleGuide.shown) return;
  const ViewXform x = viewXformOf(app);
  const Vec2 s = worldToScreen2D(x, v.angleGuide.origin);
  const double reach = 1.5 * (x.rect.w + x.rect.h);
  double a = std::fmod(v.angleGuide.angle, M_PI);
  // fmod keeps the sign of its input, so the angle is shifted and folded again into 0 to pi: -45
  // degrees becomes 135, the same line.
  a = std::fmod(a + M_PI, M_PI);
  for (int i = 0; i < 4; ++i) {
    const double theta = i * M_PI / 4;
    const double d = std::abs(theta - a);
    // An angle just under pi is also the horizontal line, though it lies nearly pi away from theta
    // 0; the second test catches it.
    const bool current = d < 0.001 || std::abs(d - M_PI) < 0.001;
    const Vec2 u{std::cos(theta), -std::sin(theta)};
    drawDashedLine(canvas, s.x - reach * u.x, s.y - reach * u.y, s.x + reach * u.x, s.y + reach * u.y, 1,
                   {1.0f, 45 / 255.0f, 149 / 255.0f, current ? 0.95f : 0.3f}, 6, 4);
  }
}

void zoomViewAbout(AppContext& app, double px, double py, double factor) {
  ViewsState& v = viewsOf(app);
  const double z = v.viewZoom;
  const double z2 = std::clamp(z * factor, 0.01, 5000.0);
  // The shift uses the clamped zoom, so at a limit the view stays put. Zooming from 1 to 2 about a
  // point 100 px right of the middle moves the centre by 100 * (1 - 0.5) = 50; the point is then
  // 50 units away, again 100 px. The y shift is subtracted because screen y runs down.
  v.viewCentreX += (px - v.viewRect.x - v.viewRect.w / 2) * (1 / z - 1 / z2);
  v.viewCentreY -= (py - v.viewRect.y - v.viewRect.h / 2) * (1 / z - 1 / z2);
  v.viewZoom = z2;
}

}  // namespace mirsel
