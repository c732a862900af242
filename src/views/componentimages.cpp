/*
 * Renders a component's height field as a flat-coloured, shaded top view and keeps one such
 * picture per component id for the 2D view. A lookup compares the stored key with one computed
 * from the component's present shape and renders again only on a difference. Rendering pads the
 * field, loads it into a temporary height surface and draws that into a new target. The pixel
 * reader uses the same rendering but bypasses the cache and destroys its target after the read.
 */
#include "views/componentimages.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "base/floattext.h"
#include "codecs/png.h"
#include "relief/relief.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"
#include "state/appcontext.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"

namespace mirsel {
namespace {

// The colour every cell of a component's picture takes.
constexpr uint8_t kComponentRgb[3] = {205, 192, 168};

// The key is that of the shape the target was drawn from; the two are replaced together, so a
// matching key means the picture is current.
struct PictureEntry {
  std::string key;
  GpuTarget target;
};

struct PictureCache {
  std::unordered_map<int32_t, PictureEntry> entries{32};
  int64_t rendered = 0;
};

PictureCache& pictureCache() {
  static PictureCache cache;
  return cache;
}

// The terrain's mesh runs through the cells' centres, half a cell short of the field's edges. The
// picture is taken of a surface one cell larger on every side, its ring repeating the edge cells, so
// that the mesh covers the whole rectangle and every pixel is drawn; the repeated heights give the
// edge cells the same slopes as before.
struct PaddedField {
  int32_t w = 0, h = 0;
  std::vector<float> heights;
  std::vector<uint8_t> rgba;
};

PaddedField paddedField(const Component& comp) {
  const HeightGrid& f = *comp.field;
  PaddedField p;
  // Two more columns and rows than the field, one for each side. For a field 3 cells wide, x from
  // 0 to 4 reads the source columns 0, 0, 1, 2, 2.
  p.w = f.w + 2, p.h = f.h + 2;
  const size_t cells = size_t(p.w) * size_t(p.h);
  // Starting from NaN leaves a cell without surface when the field's data is shorter than its
  // stated size.
  p.heights.assign(cells, std::nanf(""));
  p.rgba.assign(cells * 4, 0);
  for (int32_t y = 0; y < p.h; ++y) {
    const size_t sy = size_t(std::clamp(y - 1, 0, f.h - 1));
    for (int32_t x = 0; x < p.w; ++x) {
      const size_t source = sy * size_t(f.w) + size_t(std::clamp(x - 1, 0, f.w - 1));
      const size_t cell = size_t(y) * size_t(p.w) + size_t(x);
      if (source < f.data.size()) p.heights[cell] = f.data[source];
      uint8_t* c = &p.rgba[cell * 4];
      c[0] = kComponentRgb[0], c[1] = kComponentRgb[1], c[2] = kComponentRgb[2];
      // Cells outside the mask get alpha 0 but keep their height, so the mask acts on the picture
      // through the colours alone.
      c[3] = comp.mask.empty() || (source < comp.mask.size() && comp.mask[source] != 0) ? 255 : 0;
    }
  }
  return p;
}

}  // namespace

std::string componentImageKey(const Component& comp) {
  if (!comp.field) return {};
  const HeightGrid& f = *comp.field;
  const int64_t cells = int64_t(std::max(f.w, 0)) * int64_t(std::max(f.h, 0));
  double heightSum = 0, maskSum = 0;
  int64_t noSurface = 0;
  for (int64_t i = 0; i < cells; i += 61) {
    // The weight depends on the cell's position, so equal heights arranged differently give
    // different sums: cell 61 weighs 62 and cell 122 weighs 123.
    const double a = double(i % 997 + 1);
    if (size_t(i) < f.data.size()) {
      // A cell without surface would make the sum NaN for good, and every later shape of this size
      // would key alike: such cells are counted instead.
      if (std::isnan(f.data[size_t(i)]))
        ++noSurface;
      else
        heightSum += a * f.data[size_t(i)];
    }
    if (size_t(i) < comp.mask.size()) maskSum += a * comp.mask[size_t(i)];
  }
  std::string key = std::to_string(f.w) + "x" + std::to_string(f.h) + ":" + formatFloat(comp.zScale) + ":" +
                    formatFloat(heightSum) + ":" + std::to_string(comp.mask.size()) + ":" + formatFloat(maskSum);
  if (noSurface > 0) key += ":" + std::to_string(noSurface);
  return key;
}

GpuTarget renderComponentImage(AppContext& app, const Component& comp, int32_t maxSize) {
  if (!comp.field || comp.field->w <= 0 || comp.field->h <= 0 || !app.renderer3d) return nullptr;
  const HeightGrid& f = *comp.field;
  // A field of 4096 by 1024 cells with maxSize 2048 gives s = 0.5 and a target of 2048 by 512. A
  // smaller field keeps s = 1, one pixel per cell, and the lower limit of 1 keeps a very narrow
  // field from getting a side of zero.
  double s = double(maxSize) / double(std::max(f.w, f.h));
  if (!(s < 1)) s = 1;
  const int32_t tw = std::max(int32_t(f.w * s), 1), th = std::max(int32_t(f.h * s), 1);
  GpuTarget target;
  try {
    target = gpuNewTarget(tw, th, true, 0, TextureFormat::rgba8, false);
  } catch (const GpuMemoryError&) {
    return nullptr;
  }
  const PaddedField padded = paddedField(comp);
  // The origin lies one cell before zero to make up for the padding ring, so the field itself
  // fills the rectangle from (0, 0) that is rendered below.
  HeightSurfaceRef surface = newHeightSurface(padded.w, padded.h, -f.cell, -f.cell, f.cell);
  surface->zScale = comp.zScale;
  surface->zOffset = comp.zOffset;
  setSurfaceHeights(*surface, int64_t(padded.heights.size()), padded.heights.data());
  setSurfaceColors(*surface, int64_t(padded.rgba.size()), padded.rgba.data());
  renderTerrainImage(*app.renderer3d, *surface, target, true, Bounds{0, 0, f.w * f.cell, f.h * f.cell});
  releaseSurfaceGpu(*surface);
  return target;
}

Image readComponentImage(AppContext& app, const Component& comp, int32_t maxSize) {
  GpuTarget target = renderComponentImage(app, comp, maxSize);
  if (!target) return nullptr;
  Image image = newImage(target->width, target->height, 4);
  gpuReadTargetPixels(target, 0, 0, target->width, target->height, image->data.data());
  gpuDestroyTarget(target);
  // The target's rows are read bottom-up, and the image has to start with the top row.
  flipVertical(image);
  return image;
}

GpuTexture componentImage(AppContext& app, const Component& comp) {
  const std::string key = componentImageKey(comp);
  if (key.empty()) return nullptr;
  PictureCache& cache = pictureCache();
  auto it = cache.entries.find(comp.id);
  if (it != cache.entries.end() && it->second.key == key) return gpuTargetColor(it->second.target);
  GpuTarget target = renderComponentImage(app, comp, 2048);
  if (!target) return nullptr;
  ++cache.rendered;
  // The old target goes only after the new one exists. If rendering fails, the old entry stays
  // with its old key, and the next call tries again.
  if (it != cache.entries.end()) gpuDestroyTarget(it->second.target);
  cache.entries[comp.id] = {key, target};
  return gpuTargetColor(target);
}

void pruneComponentImages(const Relief* relief) {
  PictureCache& cache = pictureCache();
  // Without a relief there is nothing to compare with, so the cache is left as it is.
  if (cache.entries.empty() || !relief) return;
  std::erase_if(cache.entries, [&](auto& kv) {
    if (findComponent(*relief, kv.first)) return false;
    gpuDestroyTarget(kv.second.target);
    return true;
  });
}

int64_t componentImagesRendered() { return pictureCache().rendered; }

void clearComponentImages() { pictureCache().entries.clear(); }

}  // namespace mirsel
