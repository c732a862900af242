// Design paths and bitmaps in the 2D view, through two caches that live as long as the program:
// paths flattened once per zoom band, bitmaps uploaded once as textures. The 3D view's images
// share the texture cache.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "gpu/color.h"
#include "gpu/gpu.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct DocObjectData;

// The flattening tolerance at the view's zoom, in mm: 0.3 px, never finer than 0.002 mm.
double viewTolerance(AppContext& app);
// The path's points at the view's tolerance. key 0 flattens without caching; under any other key
// an entry serves while it was made from this very path (vertices and closed flag equal) at a
// tolerance within a quarter of today's.
Polyline flattenCached(AppContext& app, const Path& path, int64_t key);
// How many flattenings the cache has made; lets callers and tests see whether one was reused.
int64_t pathFlatteningsMade();
void clearFlattenedPaths();

// One design path on the screen, solid or dashed 6 px on and 4 px off, the pattern running on
// across corners (a closed path's closing corner too).
void drawViewPath(AppContext& app, Canvas& canvas, const Path& path, double width, const Color& color, bool dashed,
                  int64_t key);

// The bitmap's texture, made once per bitmap id. A texture the GPU refuses (out of memory, a side
// past the driver's limit) gives null: the message goes to the status line once, and the upload
// is tried again only when the bitmap changes.
GpuTexture bitmapTexture(AppContext& app, const Bitmap& bitmap);
// Frees the textures of bitmaps no longer in the document, once nine or more have gone stale.
void pruneBitmapTextures(AppContext& app);
// The bitmap object over its design rectangle, or its outline when no texture can be had.
void drawViewBitmap(AppContext& app, Canvas& canvas, const DocObjectData& obj, const Color& outline);
// How many textures the cache holds; and the upload, replaceable by tests that need a refusal.
size_t bitmapTexturesCached();
using BitmapUpload = std::function<GpuTexture(const BitmapData&)>;
void setBitmapUpload(BitmapUpload upload);  // null puts back the GPU upload
void clearBitmapTextures();

// An open polyline of screen points dashed 6 px on and 4 px off, the pattern running on across its
// corners and starting afresh with each call.
void drawDashedScreenPolyline(Canvas& canvas, const std::vector<Vec2>& points, double width, const Color& color);

// While a drag is held to 45 degrees: dashed lines through the anchor in the four directions, the
// one in use stronger.
void drawAngleGuides(AppContext& app, Canvas& canvas);

// Zooms by factor about the screen point (px, py), which keeps showing the same design point.
void zoomViewAbout(AppContext& app, double px, double py, double factor);

}  // namespace mirsel
