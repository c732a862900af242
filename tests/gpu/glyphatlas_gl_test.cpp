// The glyph atlas on llvmpipe: the texture holds exactly the CPU pixels (also after growth, and after
// a growth the GPU refuses), and a measured string drawn by the drawing contract puts its ink
// exactly where the entries place it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "base/errors.h"
#include "base/utf8.h"
#include "gpu/glyphatlas.h"
#include "support/fonts/oracle.h"

namespace mirsel {
namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Quads in pixels of the target, y down, sampling the atlas; overlaps keep the larger coverage.
const char* const kQuadVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uSize;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);
}
)";
// Copies the red channel, where the atlas keeps its coverage, into all three colours, so one byte
// of each pixel read back is enough.
const char* const kCoverageFragment = R"(#version 330 core
uniform sampler2D uTex;
in vec2 vUv;
out vec4 fragColor;
void main() { float a = texture(uTex, vUv).r; fragColor = vec4(a, a, a, 1.0); }
)";

// The layout has to match the mesh made in SetUp: 16 bytes a vertex, the position at 0 and the
// texture coordinates at 8.
struct QuadVertex {
  float x, y, u, v;
};

class AtlasGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    shader = gpuNewShader(kQuadVertex, kCoverageFragment);
    mesh = gpuNewMesh(16, {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(1, VertexAttrKind::float32, 2, 8)}, 0, {}, false);
  }
  void TearDown() override {
    gpuDestroyMesh(mesh);
  }
  static void quad(std::vector<QuadVertex>& v, float x0, float y0, float x1, float y1, float u0, float v0,
                   float u1, float v1) {
    // Two triangles share the diagonal from (x0, y0) to (x1, y1). Each corner keeps its own
    // texture coordinates, so v grows downwards together with y.
    v.insert(v.end(), {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                       {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}});
  }
  // Draws the quads with the texture into a w x h target; the coverage per pixel, top row first.
  std::vector<uint8_t> draw(int32_t w, int32_t h, const GpuTexture& texture, const std::vector<QuadVertex>& quads,
                            const std::string& png = "") {
    GpuTarget target = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
    gpuBindTexture(texture, 0);
    gpuBeginTarget(target, clearColor(0, 0, 0, 1, false));
    // Set after the target is cleared, and put back to none below because the blend mode is shared
    // state that would outlive this draw.
    gpuSetBlendMode(BlendMode::max);
    gpuUseShader(shader);
    gpuSetUniformInt(shader, "uTex", 0);
    gpuSetUniformVec2(shader, "uSize", w, h);
    gpuSetMeshVertices(mesh, quads.data(), int32_t(quads.size() * sizeof(QuadVertex)), BufferUsage::stream);
    gpuDraw(mesh, PrimitiveKind::triangles, 0, int32_t(quads.size()));
    gpuSetBlendMode(BlendMode::none);
    gpuEndTarget(nullptr);
    Pixels p = readTarget(target);
    gpuDestroyTarget(target);
    if (!png.empty()) savePng(p, png);
    std::vector<uint8_t> out(size_t(w) * h);
    // Read-back rows start at the bottom while the atlas counts from the top, so row y is taken
    // from h - 1 - y; with h = 48, row 0 comes from 47.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) out[size_t(y) * w + x] = p.at(x, h - 1 - y)[0];
    return out;
  }
  // The texture's top-left n x n texels (all of it by default), texel for texel.
  std::vector<uint8_t> textureContents(const GlyphAtlas& atlas, int32_t n = 0) {
    if (n == 0) n = atlas.page->width;
    std::vector<QuadVertex> q;
    // n pixels show exactly n texels, so each pixel samples the centre of its texel and no
    // filtering mixes neighbours. For 1024 of 2048 the part is 0.5.
    const float part = float(n) / float(atlas.page->width);
    quad(q, 0, 0, float(n), float(n), 0, 0, part, part);
    return draw(n, n, atlas.page->texture, q);
  }
  // The CPU side of textureContents: it copies n bytes from the start of each page row, stepping
  // by the full page width.
  static std::vector<uint8_t> topLeft(const GlyphAtlas& atlas, int32_t n) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < n; ++y)
      out.insert(out.end(), atlas.page->pixels.begin() + ptrdiff_t(y) * atlas.page->width,
                 atlas.page->pixels.begin() + ptrdiff_t(y) * atlas.page->width + n);
    return out;
  }
  GpuShader shader;
  GpuMesh mesh;
};

TEST_F(AtlasGl, TheTextureHoldsThePixelsAcrossGrowth) {
  FontPtr font = loadFontFile(kDejaVu);
  GlyphAtlasPtr atlas = newGlyphAtlas(font, 256);
  // Small glyphs that leave the page at its first size, so this compares plain uploads before any
  // growth.
  for (char c : std::string("Hamburgefonstiv")) glyphEntry(*atlas, glyphIndex(*font, c), 17);
  EXPECT_EQ(textureContents(*atlas), atlas->page->pixels);
  for (char c : std::string("WQ@MBHKXRDNOG")) {
    glyphEntry(*atlas, glyphIndex(*font, c), 110);
    // Stops at the first growth, so the comparison below sees the texture right after it was
    // replaced.
    if (atlas->page->width > 256) break;
  }
  // Without a growth from 256 to 512 the second comparison would show nothing that the first did
  // not.
  ASSERT_EQ(atlas->page->width, 512);
  EXPECT_EQ(textureContents(*atlas), atlas->page->pixels);
}

TEST_F(AtlasGl, AMeasuredStringDrawsWhereItsEntriesPlaceIt) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVu);
  const std::string text = "AV Ta, W\xc3\xa9 yj!";
  for (double size : {20.4, 12.6}) {
    const double width = measureText(*atlas, text, size);
    const int32_t w = int32_t(std::ceil(width)) + 12, h = 48;
    const double startX = 4.3, baseline = 30.6;
    // The drawing contract: kerning, then the bitmap at round(pen) + offset, then the advance.
    std::vector<QuadVertex> quads;
    std::vector<uint8_t> want(size_t(w) * h, 0);
    // The pen keeps its fraction all the way, and only the place of each bitmap is rounded.
    // Rounding the pen itself would add up and break the match with measureText below.
    double pen = startX;
    const double by = std::round(baseline);
    int32_t previous = 0;
    for (size_t i = 0; i < text.size();) {
      const Utf8Char c = decodeUtf8At(text, i);
      i += size_t(c.length);
      const int32_t g = glyphIndex(*atlas->font, c.codePoint);
      // Zero stands for no glyph before this one, so the first character gets no kerning.
      if (previous != 0) pen += kerningPx(*atlas, previous, g, size);
      // The bitmap comes at the whole pixel size from atlasPixelSize, while kerning takes the size
      // as given. The page must keep its size during this loop, because quads already made hold
      // fractions of its width.
      const GlyphEntry e = glyphEntry(*atlas, g, atlasPixelSize(size));
      // A glyph without ink, such as the space, gets no quad but still moves the pen by its
      // advance.
      if (e.w > 0) {
        const float x0 = float(std::round(pen) + e.offsetX), y0 = float(by + e.offsetY);
        quad(quads, x0, y0, x0 + float(e.w), y0 + float(e.h), e.uMin, e.vMin, e.uMax, e.vMax);
        // Turns the fraction back into a texel: 0.25 of a page 256 wide is column 64. Rounding
        // removes the float error that a plain cast could turn into one texel less.
        const int32_t px = int32_t(std::lround(e.uMin * atlas->page->width)),
                      py = int32_t(std::lround(e.vMin * atlas->page->width));
        for (int32_t y = 0; y < e.h; ++y)
          for (int32_t x = 0; x < e.w; ++x) {
            uint8_t& d = want[size_t(int32_t(y0) + y) * w + size_t(int32_t(x0) + x)];
            // Keeps the larger coverage where bitmaps overlap, the same rule as the max blending
            // in draw.
            d = std::max(d, atlas->page->pixels[size_t(py + y) * atlas->page->width + size_t(px + x)]);
          }
      }
      pen += e.advance;
      previous = g;
    }
    EXPECT_NEAR(pen - startX, width, 1e-9);
    const std::vector<uint8_t> got =
        draw(w, h, atlas->page->texture, quads,
             fonttest::scratchPath("atlas-text-" + std::to_string(int(size * 10)) + ".png"));
    int64_t ink = 0, differ = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      // A difference of one step is allowed for the way through floats; anything more counts as a
      // misplaced or altered pixel.
      ink += got[k];
      differ += std::abs(int(got[k]) - int(want[k])) > 1;
    }
    // Asks for more ink than 20 fully covered pixels, because two empty images would also agree.
    EXPECT_GT(ink, 255 * 20);
    EXPECT_EQ(differ, 0) << "at size " << size;
  }
}

TEST_F(AtlasGl, AGrowthTheGpuRefusesLeavesTheAtlasAsItWas) {
  // A budget of 12 MiB takes the 2048 side (4 MiB) but not 4096 (16 MiB); textures from 8 MiB up are
  // held to it, and nothing else in these tests makes one that large.
  setenv("MIRSEL_GL_MEMORY_MB", "12", 1);
  FontPtr font = loadFontFile(kDejaVu);
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVu);
  const std::string letters = "MWQGOHBDNU";
  // Runs on through both loops, so no letter is asked for twice. A repeated one would be found in
  // the cache and would not need any room.
  size_t next = 0;
  while (atlas->page->width < 2048) glyphEntry(*atlas, glyphIndex(*font, letters[next++]), 900);
  bool refused = false;
  while (!refused && next < letters.size()) {
    const GlyphAtlas& a = *atlas;
    // Copies taken before each attempt, since the reference a follows the live atlas and would
    // show any change on both sides of the comparison.
    const std::vector<uint8_t> pixels = a.page->pixels;
    const GpuTexture texture = a.page->texture;
    const size_t cached = a.glyphs.size();
    const int32_t penX = a.page->penX, penY = a.page->penY, rowHeight = a.page->rowHeight;
    const int32_t g = glyphIndex(*font, letters[next++]);
    try {
      // A letter that still fits simply succeeds, and the loop takes new copies before it tries
      // the next.
      glyphEntry(*atlas, g, 900);
    } catch (const GpuMemoryError&) {
      refused = true;
      EXPECT_EQ(a.page->width, 2048);
      // The old texture has to stay in place and alive, so a growth may let go of it only once the
      // new one exists.
      EXPECT_TRUE(gpuSameTexture(a.page->texture, texture));
      EXPECT_TRUE(gpuTextureValid(a.page->texture));
      EXPECT_EQ(a.page->pixels, pixels);
      EXPECT_EQ(a.glyphs.size(), cached);
      // The refused glyph must not be in the cache, where its entry would point at pixels that
      // were not stored.
      EXPECT_FALSE(a.glyphs.count(glyphCacheKey(g, 900)));
      EXPECT_EQ(a.page->penX, penX);
      EXPECT_EQ(a.page->penY, penY);
      EXPECT_EQ(a.page->rowHeight, rowHeight);
      // Only a quarter of the page is compared because the target counts too: 1024 x 1024 at 4
      // bytes is 4 MiB, while the full 2048 side would take 16 MiB and be refused itself.
      EXPECT_EQ(textureContents(a, 1024), topLeft(a, 1024));
    }
  }
  // All the checks sit in the handler, so a run without a refusal would otherwise pass without
  // testing anything.
  EXPECT_TRUE(refused);
  // The variable belongs to the whole process, and the small budget would otherwise reach the
  // tests that run after this one.
  unsetenv("MIRSEL_GL_MEMORY_MB");
}

}  // namespace
}  // namespace mirsel
