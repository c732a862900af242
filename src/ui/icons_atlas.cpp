// Icons drawn once into a texture. An icon is a dozen or more anti-aliased strokes, each its own
// quad, and a list of a thousand rows draws the same few icons at the same size over and over. The
// first time an icon is asked for at a size, weight, colour alpha and place within a pixel, its
// strokes are recorded on a scratch Canvas and shaded here the way the fragment program shades
// them, blended as the GPU blends them, into a coverage mask; from then on it is one textured quad
// in the icon's colour. Only the alpha of the colour changes the mask (strokes over strokes of a
// half-transparent colour darken where they meet), so one mask serves every colour of that alpha.
// The masks are packed into a block of the page the canvas's UI font draws from, so that icons and
// labels share draws; a canvas without a font keeps a page of its own.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "ui/canvas.h"
#include "ui/icons_internal.h"
#include "ui/pixels.h"

namespace mirsel {

struct IconAtlasKey {
  double w = 0, h = 0, weight = 0, phaseX = 0, phaseY = 0;
  uint8_t icon = 0, alpha = 0;
  bool operator==(const IconAtlasKey&) const = default;
};

struct IconAtlasKeyHash {
  size_t operator()(const IconAtlasKey& k) const {
    uint64_t h = 0x9e3779b97f4a7c15ull * (uint64_t(k.icon) << 8 | k.alpha);
    for (double d : {k.w, k.h, k.weight, k.phaseX, k.phaseY}) {
      h ^= std::bit_cast<uint64_t>(d) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return size_t(h ^ (h >> 29));
  }
};

// Where a mask sits in the page (its first texel, inside the blank border) and where it lands from
// the icon rect's whole-pixel corner. Texels, not texture coordinates: the page may grow under the
// mask, which keeps its texels where they are.
struct IconAtlasMask {
  int32_t texX = 0, texY = 0;
  int32_t offsetX = 0, offsetY = 0, w = 0, h = 0;  // w == 0: the icon leaves every pixel untouched
  bool vector = false;                              // drawn stroke by stroke (too large, or not finite)
};

namespace {

// Larger icons are rare (a dialog's title picture) and would crowd the texture: they draw stroke by
// stroke. Masks are packed in rows with a blank texel between them, so that linear filtering never
// reads a neighbour, into a block of kIconBlockSide x kIconBlockSide texels.
constexpr int32_t kLargestMask = 96;
constexpr int32_t kIconBlockSide = 1024;

uint8_t alphaByte(float a) {
  if (!(a > 0)) return 0;  // also NaN
  if (a > 1) a = 1;
  return uint8_t(a * 255.0f);
}

float smoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float rrectSdf(float px, float py, float hx, float hy, float r) {
  const float qx = std::abs(px) - hx + r, qy = std::abs(py) - hy + r;
  const float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f));
  return std::min(std::max(qx, qy), 0.0f) + outside - r;
}

float segSdf(float px, float py, float ax, float ay, float bx, float by) {
  const float bax = bx - ax, bay = by - ay, pax = px - ax, pay = py - ay;
  const float h = std::clamp((pax * bax + pay * bay) / std::max(bax * bax + bay * bay, 1e-6f), 0.0f, 1.0f);
  const float dx = pax - bax * h, dy = pay - bay * h;
  return std::sqrt(dx * dx + dy * dy);
}

// The share of the colour's alpha a shape gives the pixel centred at (x, y): the fragment
// program's shading of the modes an icon uses.
float shapeCoverage(const CanvasVertex& v, float x, float y) {
  const auto mode = DrawMode(uint8_t(v.q[2] + 0.5f));
  switch (mode) {
    case DrawMode::roundRect:
      return 1.0f - smoothStep(-0.5f, 0.5f, rrectSdf(x - v.p[0], y - v.p[1], v.p[2], v.p[3], v.q[0]));
    case DrawMode::roundRectStroke: {
      const float d = rrectSdf(x - v.p[0], y - v.p[1], v.p[2], v.p[3], v.q[0]);
      const float hw = v.q[1] / 2.0f;
      return 1.0f - smoothStep(hw - 0.5f, hw + 0.5f, std::abs(d + hw));
    }
    case DrawMode::segment:
      return 1.0f - smoothStep(-0.5f, 0.5f, segSdf(x, y, v.p[0], v.p[1], v.p[2], v.p[3]) - v.q[0]);
    case DrawMode::ring: {
      const float dx = x - v.p[0], dy = y - v.p[1];
      const float d = std::abs(std::sqrt(dx * dx + dy * dy) - v.p[2]) - v.q[1] / 2.0f;
      return 1.0f - smoothStep(-0.5f, 0.5f, d);
    }
    default:
      return 1.0f;
  }
}

// Whether a pixel centre on an edge belongs to the triangle: the top-left rule, so that the two
// triangles of a quad never both shade a pixel of their shared diagonal.
bool ownsEdge(double dx, double dy) { return dy < 0 || (dy == 0 && dx > 0); }

// Blends one triangle of the scratch canvas into the coverage: keep holds, per pixel, the share of
// what lay below that is still seen (the product of one minus each shape's alpha).
// Pixel (x, y) of the mask is the canvas pixel (left + x, top + y).
void shadeTriangle(const CanvasVertex* t, float alpha, int32_t left, int32_t top, int32_t w, int32_t h,
                   std::vector<float>& keep) {
  double ax = t[0].x - left, ay = t[0].y - top, bx = t[1].x - left, by = t[1].y - top, cx = t[2].x - left,
         cy = t[2].y - top;
  const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0) return;
  if (area < 0) {
    std::swap(bx, cx);
    std::swap(by, cy);
  }
  const int32_t x0 = std::max(int32_t(std::floor(std::min({ax, bx, cx}))), 0);
  const int32_t y0 = std::max(int32_t(std::floor(std::min({ay, by, cy}))), 0);
  const int32_t x1 = std::min(int32_t(std::ceil(std::max({ax, bx, cx}))), w);
  const int32_t y1 = std::min(int32_t(std::ceil(std::max({ay, by, cy}))), h);
  const CanvasVertex& shape = t[2];  // the provoking vertex; a quad's corners all agree
  const double ex[3][4] = {{ax, ay, bx, by}, {bx, by, cx, cy}, {cx, cy, ax, ay}};
  for (int32_t y = y0; y < y1; ++y) {
    const double py = y + 0.5;
    for (int32_t x = x0; x < x1; ++x) {
      const double px = x + 0.5;
      bool inside = true;
      for (const auto& e : ex) {
        const double dx = e[2] - e[0], dy = e[3] - e[1];
        const double s = dx * (py - e[1]) - dy * (px - e[0]);
        if (s < 0 || (s == 0 && !ownsEdge(dx, dy))) {
          inside = false;
          break;
        }
      }
      if (!inside) continue;
      const float k = alpha * shapeCoverage(shape, float(px + left), float(py + top));
      keep[size_t(y) * size_t(w) + size_t(x)] *= 1.0f - std::clamp(k, 0.0f, 1.0f);
    }
  }
}

}  // namespace

struct CanvasIconAtlas {
  CanvasIconAtlas() = default;
  CanvasIconAtlas(const CanvasIconAtlas&) = delete;
  CanvasIconAtlas& operator=(const CanvasIconAtlas&) = delete;
  // The block goes back to the page for the next canvas (a window opened again).
  ~CanvasIconAtlas() {
    if (page) releaseGlyphPageBlock(*page, block);
  }

  GlyphPagePtr page;  // the canvas font's, or the atlas's own
  GlyphPageBlock block;
  int32_t penX = 0, penY = 0, rowHeight = 0;  // within the block
  std::unordered_map<IconAtlasKey, IconAtlasMask, IconAtlasKeyHash> masks;
  // The last mask of each icon number (modulo the slots), looked at before the table: a list
  // draws the same few icons at one size row after row.
  struct Recent {
    IconAtlasKey key;
    IconAtlasMask mask;
    bool used = false;
  };
  std::array<Recent, 32> recent{};
  // A full block is emptied at the next frame: masks drawn in this one stay where they are.
  bool full = false;
  uint64_t fullFrame = 0;
  Canvas scratch;  // records the strokes of a new mask
  std::vector<float> keep;
  std::vector<uint8_t> upload;
};

namespace {

// A place in the page for a w x h mask, a blank texel around it; false when the block is full.
bool placeMask(CanvasIconAtlas& atlas, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  const int32_t cellW = w + 2, cellH = h + 2;
  if (atlas.penX + cellW > atlas.block.w) {
    atlas.penY += atlas.rowHeight;
    atlas.penX = 0;
    atlas.rowHeight = 0;
  }
  if (atlas.penY + cellH > atlas.block.h) return false;
  x = atlas.block.x + atlas.penX;
  y = atlas.block.y + atlas.penY;
  atlas.penX += cellW;
  atlas.rowHeight = std::max(atlas.rowHeight, cellH);
  return true;
}

// Records the icon's strokes at its place within a pixel, shades them into a mask and packs it.
IconAtlasMask makeMask(CanvasIconAtlas& atlas, Icon icon, const IconAtlasKey& key, const Color& color, uint64_t frame) {
  IconAtlasMask m;
  m.vector = true;
  Canvas& s = atlas.scratch;
  beginCanvas(s, 1, 1);
  // Drawn far enough from the origin that every stroke lies at positive coordinates.
  const double pad = 16 + 2 * std::ceil(std::max(key.w, key.h));
  IconFrame f = iconFrame({key.phaseX + pad, key.phaseY + pad, key.w, key.h}, color, key.weight);
  f.canvas = &s;
  runIconDrawing(f, icon);
  const std::vector<CanvasVertex> triangles = recordedTriangles(s);
  if (triangles.empty()) {
    m.vector = false;
    return m;
  }
  float x0 = triangles[0].x, y0 = triangles[0].y, x1 = x0, y1 = y0;
  for (const CanvasVertex& v : triangles) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return m;
    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
  }
  const int32_t left = int32_t(std::floor(x0)), top = int32_t(std::floor(y0));
  const int32_t w = int32_t(std::ceil(x1)) - left, h = int32_t(std::ceil(y1)) - top;
  if (left < 0 || top < 0 || std::max(w, h) > kLargestMask) return m;
  atlas.keep.assign(size_t(w) * size_t(h), 1.0f);
  const float alpha = float(key.alpha) / 255.0f;
  for (size_t i = 0; i + 3 <= triangles.size(); i += 3)
    shadeTriangle(&triangles[i], alpha, left, top, w, h, atlas.keep);
  int32_t tx = 0, ty = 0;
  if (!placeMask(atlas, w, h, tx, ty)) {
    atlas.full = true;
    atlas.fullFrame = frame;
    return m;
  }
  m.vector = false;
  // The mask with its blank border, as the texture takes it.
  const int32_t uw = w + 2, uh = h + 2;
  atlas.upload.assign(size_t(uw) * size_t(uh), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float a = 1.0f - atlas.keep[size_t(y) * size_t(w) + size_t(x)];
      atlas.upload[size_t(y + 1) * size_t(uw) + size_t(x + 1)] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
  storeGlyphPagePixels(*atlas.page, tx, ty, uw, uh, atlas.upload.data());
  m.texX = tx + 1, m.texY = ty + 1;
  m.offsetX = left - int32_t(pad), m.offsetY = top - int32_t(pad);
  m.w = w, m.h = h;
  return m;
}

// The atlas of a canvas: its block on the page of the canvas's UI font, or a page of its own where
// the canvas has no font to draw with (or its page could not take the block).
std::shared_ptr<CanvasIconAtlas> newCanvasIconAtlas(const Canvas& canvas) {
  auto atlas = std::make_shared<CanvasIconAtlas>();
  if (canvas.font && canvas.font->page->texture &&
      reserveGlyphPageBlock(*canvas.font->page, kIconBlockSide, kIconBlockSide, atlas->block)) {
    atlas->page = canvas.font->page;
    return atlas;
  }
  atlas->page = newGlyphPage(kIconBlockSide);
  atlas->block = {0, 0, kIconBlockSide, kIconBlockSide};
  return atlas;
}

}  // namespace

bool drawIconFromAtlas(Canvas& canvas, Icon icon, const Rect& rect, const Color& color, double weight) {
  if (!canvas.white) return false;  // no GPU pipeline
  const double fx = floorPixel(rect.x), fy = floorPixel(rect.y);
  if (!(std::abs(fx) < 1e9) || !(std::abs(fy) < 1e9) || !(rect.w >= 0 && rect.w <= kLargestMask) ||
      !(rect.h >= 0 && rect.h <= kLargestMask) || !(weight >= 0 && weight <= 4))
    return false;
  const IconAtlasKey key{rect.w, rect.h, weight, rect.x - fx, rect.y - fy, uint8_t(iconIndex(icon)), alphaByte(color.a)};
  if (key.alpha == 0) return true;  // nothing of it would show
  if (!canvas.icons) canvas.icons = newCanvasIconAtlas(canvas);
  CanvasIconAtlas& atlas = *canvas.icons;
  if (atlas.full && atlas.fullFrame != canvas.frame) {
    atlas.masks.clear();
    atlas.recent.fill({});
    atlas.penX = atlas.penY = atlas.rowHeight = 0;
    atlas.full = false;
  }
  CanvasIconAtlas::Recent& recent = atlas.recent[key.icon % atlas.recent.size()];
  if (!recent.used || !(recent.key == key)) {
    auto found = atlas.masks.find(key);
    if (found == atlas.masks.end()) {
      const IconAtlasMask made = makeMask(atlas, icon, key, color, canvas.frame);
      if (atlas.full && made.vector) return false;  // not kept: made again once the block is emptied
      found = atlas.masks.emplace(key, made).first;
    }
    recent = {key, found->second, true};
  }
  const IconAtlasMask& m = recent.mask;
  if (m.vector) return false;
  if (m.w == 0) return true;
  // The page may have grown (for a glyph, or another canvas's block) since the mask was made.
  const GlyphPage& page = *atlas.page;
  if (canvas.iconTexture != page.texture) canvas.iconTexture = page.texture;
  const float side = float(page.width);
  const float u0 = float(m.texX) / side, v0 = float(m.texY) / side;
  const float u1 = float(m.texX + m.w) / side, v1 = float(m.texY + m.h) / side;
  // The mask holds the alpha already: the quad takes the colour alone.
  const double x = fx + m.offsetX, y = fy + m.offsetY;
  pushMaskQuad(canvas, canvas.iconTexture, float(x), float(y), float(x + m.w), float(y + m.h),
               {color.r, color.g, color.b, 1}, u0, v0, u1, v1);
  return true;
}

}  // namespace mirsel
