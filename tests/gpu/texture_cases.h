// Texture and state cases that both backends' tests run, each compared with values the test
// computes: every format uploaded and sampled (TextureFormat::rgba32UI through a usampler2D), a resolved
// 4-sample target, the shared sampler override, depth tests and the blend modes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "support/gpu/gl_context.h"
#include "gpu/gpu.h"

namespace mirsel::texturecases {

inline const char* const kFetch = R"(#version 330 core
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texelFetch(uTex, ivec2(gl_FragCoord.xy), 0); }
)";
inline const char* const kFetchUint = R"(#version 330 core
uniform usampler2D uTex;
out vec4 fragColor;
void main() {
  uvec4 v = texelFetch(uTex, ivec2(gl_FragCoord.xy), 0);
  fragColor = vec4(float(v.x) / 255.0, float(v.y) / 255.0, v.z == 3000000000u ? 1.0 : 0.0,
                   float(v.w) / 255.0);
}
)";
// The texture at uUv and level of detail uLod.
inline const char* const kSampleLod = R"(#version 330 core
uniform sampler2D uTex;
uniform vec2 uUv;
uniform float uLod;
out vec4 fragColor;
void main() { fragColor = textureLod(uTex, uUv, uLod); }
)";
struct FormatCase {
  TextureFormat format;
  std::vector<uint8_t> data;  // two texels in the format's upload layout
  std::array<std::array<int, 4>, 2> want;  // RGBA8 read back; -1: not compared
};

template <class T>
inline std::vector<uint8_t> bytesOf(std::initializer_list<T> values) {
  std::vector<uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

inline uint32_t rgb10a2(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 10 | b << 20 | a << 30; }


// Draws the whole w x h target with the program reading unit 0, where `tex` is bound. On OpenGL,
// making a target unbinds unit 0 (its texture gets storage there), so the texture comes after.
inline Pixels drawWith(const GpuMesh& full, int32_t w, int32_t h, const GpuShader& shader, const GpuTexture& tex) {
  GpuTarget t = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
  gpuBindTexture(tex, 0);
  gpuBeginTarget(t, clearColor(0, 0, 0, 0, false));
  gpuUseShader(shader);
  gpuSetUniformInt(shader, "uTex", 0);
  gpuSetUniformFloat(shader, "uZ", 0);
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  gpuEndTarget(nullptr);
  Pixels p = readTarget(t);
  gpuDestroyTarget(t);
  return p;
}

inline void checkEveryFormatSampled(const GpuMesh& full) {
  const std::vector<FormatCase> cases = {
      {TextureFormat::r8, {51, 204}, {{{51, 0, 0, 255}, {204, 0, 0, 255}}}},
      {TextureFormat::rgba8, {10, 20, 30, 40, 200, 150, 100, 50}, {{{10, 20, 30, 40}, {200, 150, 100, 50}}}},
      {TextureFormat::rgb10A2, bytesOf<uint32_t>({rgb10a2(1023, 512, 0, 3), rgb10a2(0, 0, 1023, 1)}),
       {{{255, 128, 0, 255}, {0, 0, 255, 85}}}},
      {TextureFormat::rgba16, bytesOf<uint16_t>({65535, 32768, 0, 65535, 0, 16384, 65535, 13107}),
       {{{255, 128, 0, 255}, {0, 64, 255, 51}}}},
      {TextureFormat::r32F, bytesOf<float>({0.25f, 0.75f}), {{{64, 0, 0, 255}, {191, 0, 0, 255}}}},
      {TextureFormat::rg32F, bytesOf<float>({0.2f, 0.4f, 1.0f, 0.0f}), {{{51, 102, 0, 255}, {255, 0, 0, 255}}}},
      {TextureFormat::rgba16F, bytesOf<float>({0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f, 0.25f, 0.75f}),
       {{{51, 102, 153, 204}, {255, 0, 64, 191}}}},
      {TextureFormat::rgba32F, bytesOf<float>({0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.0f, 1.0f, 0.2f}),
       {{{26, 77, 128, 179}, {230, 0, 255, 51}}}},
      {TextureFormat::rgba32UI, bytesOf<uint32_t>({10, 200, 3000000000u, 7, 255, 0, 3, 100}),
       {{{10, 200, 255, 7}, {255, 0, 0, 100}}}},
      {TextureFormat::depth32F, bytesOf<float>({0.25f, 0.75f}), {{{64, -1, -1, -1}, {191, -1, -1, -1}}}},
      {TextureFormat::depth24Stencil8, bytesOf<uint32_t>({0x400000u << 8 | 5, 0xC00000u << 8}),
       {{{64, -1, -1, -1}, {191, -1, -1, -1}}}},
  };
  GpuShader fetch = gpuNewShader(kFullVertex, kFetch);
  GpuShader fetchUint = gpuNewShader(kFullVertex, kFetchUint);
  for (const FormatCase& c : cases) {
    // TextureFormat::rgba16F is counted at 8 bytes a texel but uploaded from four 32-bit floats.
    size_t upload = c.format == TextureFormat::rgba16F ? 16 : size_t(bytesPerTexel(c.format));
    ASSERT_EQ(c.data.size(), 2 * upload) << formatName(c.format);
    GpuTexture tex = gpuNewTexture(2, 1, c.format, c.data.data(), false, true);
    Pixels p = drawWith(full, 2, 1, c.format == TextureFormat::rgba32UI ? fetchUint : fetch, tex);
    for (int x = 0; x < 2; ++x) {
      for (int ch = 0; ch < 4; ++ch) {
        if (c.want[x][ch] < 0) continue;
        EXPECT_NEAR(p.at(x, 0)[ch], c.want[x][ch], 1)
            << formatName(c.format) << " texel " << x << " channel " << ch;
      }
    }
    gpuDestroyTexture(tex);
  }
}

inline void checkFourSampleResolveInto(const GpuMesh& full, int32_t resolveSamples) {
  GpuTarget ms = gpuNewTarget(8, 8, true, 4, TextureFormat::rgba8, false);
  EXPECT_EQ(gpuTargetColor(ms), nullptr);
  EXPECT_EQ(gpuTargetDepth(ms), nullptr);
  EXPECT_TRUE(gpuTargetHasDepth(ms));
  GpuTarget plain = gpuNewTarget(8, 8, false, resolveSamples, TextureFormat::rgba8, false);
  ASSERT_NE(gpuTargetColor(plain), nullptr);

  // The lower-left half: x + y < 8 in pixels. Both usual placements of four samples put two of
  // them below the diagonal in the pixels it crosses through their corners.
  const char* kHalf = R"(#version 330 core
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 1.0 : -1.0, gl_VertexID == 2 ? 1.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
  GpuShader half = gpuNewShader(kHalf, kWhite);
  gpuBeginTarget(ms, clearColor(0, 0, 0, 1, true));
  gpuUseShader(half);
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  gpuEndTarget(plain);
  Pixels want = blankPixels(8, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t v = x + y < 7 ? 255 : x + y == 7 ? 128 : 0;
      want.at(x, y)[0] = want.at(x, y)[1] = want.at(x, y)[2] = v;
    }
  }
  EXPECT_EQ(pixelDiff(readTarget(plain), want, 1), "");
  // Shown: its colour texture drawn into another target gives the same picture.
  GpuShader fetch = gpuNewShader(kFullVertex, kFetch);
  EXPECT_EQ(pixelDiff(drawWith(full, 8, 8, fetch, gpuTargetColor(plain)), want, 1), "");
  gpuDestroyTarget(ms);
  gpuDestroyTarget(plain);
}

// A 4-sample target resolved into a target of 0 samples, and into one of 1 sample, which is no
// multisampling either: it too has a colour texture, which shows the resolved picture when drawn.
inline void checkFourSampleResolve(const GpuMesh& full) {
  for (int32_t resolveSamples : {0, 1}) {
    SCOPED_TRACE("resolved into " + std::to_string(resolveSamples) + " samples");
    checkFourSampleResolveInto(full, resolveSamples);
  }
}

// Binding nil empties the unit: a draw that reads it sees nothing of the texture bound before.
inline void checkNilTextureEmptiesTheUnit(const GpuMesh& full) {
  const uint8_t red[4] = {250, 0, 0, 255};
  GpuTexture tex = gpuNewTexture(1, 1, TextureFormat::rgba8, red, false, true);
  GpuShader fetch = gpuNewShader(kFullVertex, kFetch);
  EXPECT_EQ(drawWith(full, 1, 1, fetch, tex).at(0, 0)[0], 250);
  const Pixels p = drawWith(full, 1, 1, fetch, nullptr);
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(p.at(0, 0)[ch], 0) << "channel " << ch;
  gpuDestroyTexture(tex);
}

// A destroyed program draws nothing, and destroying it again frees nothing more.
inline void checkDestroyedProgramDrawsNothing(const GpuMesh& full) {
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  EXPECT_EQ(drawWith(full, 2, 2, white, nullptr).at(0, 0)[0], 255);
  gpuUseShader(white);
  gpuDestroyShader(white);
  gpuDestroyShader(white);
  EXPECT_EQ(pixelDiff(drawWith(full, 2, 2, white, nullptr), blankPixels(2, 2, {0, 0, 0, 0})), "");
  gpuHadError();  // a draw without a program is no fault of the caller's
  gpuUnuseShader();
}

// gpuBindSampler makes a nearest, repeating texture sample linearly with clamping, and back.
inline void checkSamplerOverride(const GpuMesh& full) {
  const char* kAt = R"(#version 330 core
uniform sampler2D uTex;
uniform vec2 uUv;
out vec4 fragColor;
void main() { fragColor = texture(uTex, uUv); }
)";
  GpuShader at = gpuNewShader(kFullVertex, kAt);
  auto sample = [&](const GpuTexture& tex, float u) {
    gpuUseShader(at);
    gpuSetUniformVec2(at, "uUv", u, 0.5);
    return int(drawWith(full, 1, 1, at, tex).at(0, 0)[0]);
  };
  const uint8_t blackWhite[] = {0, 0, 0, 255, 255, 255, 255, 255};
  GpuTexture nearestRepeat = gpuNewTexture(2, 1, TextureFormat::rgba8, blackWhite, false, false);
  GpuTexture linearRepeat = gpuNewTexture(2, 1, TextureFormat::rgba8, blackWhite, true, false);
  EXPECT_EQ(sample(nearestRepeat, 0.5f), 255);
  EXPECT_NEAR(sample(linearRepeat, 0.0f), 128, 1);
  gpuBindSampler(0, true);
  EXPECT_NEAR(sample(nearestRepeat, 0.5f), 128, 1);
  EXPECT_EQ(sample(linearRepeat, 0.0f), 0);
  gpuBindSampler(0, false);
  EXPECT_EQ(sample(nearestRepeat, 0.5f), 255);
  gpuDestroyTexture(nearestRepeat);
  gpuDestroyTexture(linearRepeat);
}

// Depth functions and writes against a depth of 0.5, then each blend mode drawing (1, 0.5, 0, 0.5)
// over a clear of (0, 0.25, 1, 1).
inline void checkDepthTestsAndBlendModes(const GpuMesh& full) {
  const char* kColour = R"(#version 330 core
uniform vec4 uColour;
out vec4 fragColor;
void main() { fragColor = uColour; }
)";
  GpuShader colour = gpuNewShader(kFullVertex, kColour);
  GpuTarget t = gpuNewTarget(2, 2, true, 0, TextureFormat::rgba8, false);
  auto draw = [&](double z, double r) {
    gpuUseShader(colour);
    gpuSetUniformFloat(colour, "uZ", z);
    gpuSetUniformVec4(colour, "uColour", r, 0, 0, 1);
    gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  };
  struct DepthRow {
    const char* name;
    DepthFunc func;
    bool write;
    double z;
    int red;
    float depth;
  };
  const std::vector<DepthRow> depthRows = {
      {"less, nearer", DepthFunc::less, true, -0.5, 255, 0.25f},
      {"less, farther", DepthFunc::less, true, 0.5, 0, 0.5f},
      {"less, equal", DepthFunc::less, true, 0.0, 0, 0.5f},
      {"less or equal, equal", DepthFunc::lessEqual, true, 0.0, 255, 0.5f},
      {"always, farther", DepthFunc::always, true, 0.5, 255, 0.75f},
      {"always without writes", DepthFunc::always, false, 0.5, 255, 0.5f},
  };
  for (const DepthRow& r : depthRows) {
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
    gpuSetDepthTest(true);
    gpuSetDepthFunc(DepthFunc::always);
    draw(0.0, 0.0);  // depth 0.5 everywhere
    gpuSetDepthFunc(r.func);
    gpuSetDepthWrite(r.write);
    draw(r.z, 1.0);
    gpuSetDepthWrite(true);
    gpuSetDepthFunc(DepthFunc::less);
    gpuSetDepthTest(false);
    gpuEndTarget(nullptr);
    EXPECT_EQ(readTarget(t).at(1, 1)[0], r.red) << r.name;
    EXPECT_NEAR(gpuReadDepthAt(t, 1, 1), r.depth, 1e-6) << r.name;
  }
  struct BlendRow {
    BlendMode mode;
    std::array<int, 4> want;
  };
  // Source (1, 0.5, 0, 0.5), destination (0, 0.25, 1, 1).
  const std::vector<BlendRow> blendRows = {
      {BlendMode::none, {255, 128, 0, 128}},
      {BlendMode::alpha, {128, 96, 128, 191}},      // alpha: 0.5 * 0.5 + 1 * 0.5
      {BlendMode::alphaOver, {128, 96, 128, 255}},  // alpha: 0.5 + 1 * 0.5
      {BlendMode::max, {255, 128, 255, 255}},
      {BlendMode::add, {255, 191, 255, 255}},
  };
  for (const BlendRow& r : blendRows) {
    gpuBeginTarget(t, clearColor(0, 0.25, 1, 1, false));
    gpuSetBlendMode(r.mode);
    gpuUseShader(colour);
    gpuSetUniformFloat(colour, "uZ", 0);
    gpuSetUniformVec4(colour, "uColour", 1, 0.5, 0, 0.5);
    gpuDraw(full, PrimitiveKind::triangles, 0, 3);
    gpuSetBlendMode(BlendMode::none);
    gpuEndTarget(nullptr);
    Pixels p = readTarget(t);
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(p.at(0, 0)[ch], r.want[size_t(ch)], 1) << "mode " << int(r.mode) << " channel " << ch;
  }
  gpuDestroyTarget(t);
}

// Level 1 of a generated 4 x 4 chain holds the means of its 2 x 2 blocks, level 2 the mean of those.
inline void checkMipmapAverages(const GpuMesh& full) {
  GpuShader at = gpuNewShader(kFullVertex, kSampleLod);
  auto sample = [&](const GpuTexture& tex, float u, float v, float lod) {
    gpuUseShader(at);
    gpuSetUniformVec2(at, "uUv", u, v);
    gpuSetUniformFloat(at, "uLod", lod);
    return int(drawWith(full, 1, 1, at, tex).at(0, 0)[0]);
  };
  uint8_t texels[4 * 4 * 4];
  uint32_t seed = 7;
  for (uint8_t& b : texels) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  GpuTexture mip = gpuNewTexture(4, 4, TextureFormat::rgba8, texels, false, true);
  gpuGenerateMipmaps(mip);
  double level1[2][2];
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 2; ++bx) {
      double s = 0;
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) s += texels[((by * 2 + y) * 4 + bx * 2 + x) * 4];
      }
      level1[by][bx] = s / 4;
    }
  }
  double level2 = (level1[0][0] + level1[0][1] + level1[1][0] + level1[1][1]) / 4;
  EXPECT_NEAR(sample(mip, 0.25f, 0.25f, 1), level1[0][0], 1.01);
  EXPECT_NEAR(sample(mip, 0.75f, 0.25f, 1), level1[0][1], 1.01);
  EXPECT_NEAR(sample(mip, 0.25f, 0.75f, 1), level1[1][0], 1.01);
  EXPECT_NEAR(sample(mip, 0.75f, 0.75f, 1), level1[1][1], 1.01);
  EXPECT_NEAR(sample(mip, 0.5f, 0.5f, 2), level2, 2.01);
  gpuDestroyTexture(mip);
}

// Colour blits of a 4 x 4 picture whose texels name their column and row: mirrored on either
// axis, moved, and into a half-float target, with the scissor on (a blit ignores it and keeps it).
inline void checkColorBlits() {
  std::vector<uint8_t> src(4 * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = &src[size_t(y * 4 + x) * 4];
      p[0] = uint8_t(x * 60 + 10);
      p[1] = uint8_t(y * 60 + 10);
      p[2] = 77;
      p[3] = 255;
    }
  }
  GpuTexture tex = gpuNewTexture(4, 4, TextureFormat::rgba8, src.data(), false, true);
  GpuTarget source = gpuNewTextureTarget(tex, nullptr);
  ASSERT_TRUE(source->complete);
  struct BlitCase {
    bool flipX, flipY;
    TextureFormat destFormat;
    int x, y, w, h, dx, dy;
  };
  const BlitCase cases[] = {
      {true, true, TextureFormat::rgba8, 0, 0, 4, 4, 0, 0},    {true, false, TextureFormat::rgba8, 0, 0, 4, 4, 0, 0},
      {false, true, TextureFormat::rgba8, 0, 0, 4, 4, 0, 0},   {false, false, TextureFormat::rgba8, 0, 0, 4, 4, 0, 0},
      {false, true, TextureFormat::rgba8, 1, 0, 2, 3, 2, 1},   {false, false, TextureFormat::rgba8, 1, 1, 2, 2, 0, 2},
      {false, false, TextureFormat::rgba16F, 0, 0, 4, 4, 0, 0}, {true, false, TextureFormat::rgba16F, 0, 1, 3, 2, 1, 2},
  };
  for (const BlitCase& c : cases) {
    GpuTarget dest = gpuNewTarget(4, 4, false, 0, c.destFormat, false);
    gpuBeginTarget(dest, clearColor(0, 0, 0, 0, false));
    gpuEndTarget(nullptr);
    gpuSetScissor(0, 0, 1, 1);
    gpuBlitTargets(source, dest, c.x, c.y, c.w, c.h, c.dx, c.dy, true, false, c.flipX, c.flipY);
    EXPECT_TRUE(gpuScissorEnabled());
    EXPECT_EQ(gpuSaveState().scissorBox.width, 1);
    gpuClearScissor();
    Pixels want = blankPixels(4, 4, {0, 0, 0, 0});
    for (int j = 0; j < c.h; ++j) {
      for (int i = 0; i < c.w; ++i) {
        int sx = c.x + (c.flipX ? c.w - 1 - i : i), sy = c.y + (c.flipY ? c.h - 1 - j : j);
        std::memcpy(want.at(c.dx + i, c.dy + j), &src[size_t(sy * 4 + sx) * 4], 4);
      }
    }
    EXPECT_EQ(pixelDiff(readTarget(dest), want, 1), "")
        << "flip " << c.flipX << c.flipY << " " << formatName(c.destFormat) << " from " << c.x << "," << c.y;
    gpuDestroyTarget(dest);
  }
  // A corner beyond 32 bits is refused before anything is copied.
  GpuTarget dest = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  EXPECT_THROW(gpuBlitTargets(source, dest, 2147483647, 0, 4, 4, 0, 0, true, false, true, false), OverflowError);
  EXPECT_THROW(gpuBlitTargets(source, dest, 0, 0, 4, 4, 2147483645, 0, true, false, false, false), OverflowError);
  gpuDestroyTarget(dest);
  gpuDestroyTarget(source);
  gpuDestroyTexture(tex);
}

// Blits from an RGBA32UI target: into another one, mirrored or not, every texel arrives as the same
// integers; into an RGBA8 target, or from one, nothing is copied (neither backend converts integer
// texels to or from colours). The destinations are read through kFetchUint.
inline void checkUintBlits(const GpuMesh& full) {
  std::vector<uint32_t> src(4 * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint32_t* p = &src[size_t(y * 4 + x) * 4];
      p[0] = uint32_t(x * 60 + 10);
      p[1] = uint32_t(y * 60 + 10);
      p[2] = x % 2 ? 3000000000u : 5u;  // beyond what 8, 16 or 24 bits hold
      p[3] = 200;
    }
  }
  GpuTexture tex = gpuNewTexture(4, 4, TextureFormat::rgba32UI, src.data(), false, true);
  GpuTarget source = gpuNewTextureTarget(tex, nullptr);
  ASSERT_TRUE(source->complete);
  GpuShader fetchUint = gpuNewShader(kFullVertex, kFetchUint);
  auto readUint = [&](const GpuTarget& t) { return drawWith(full, 4, 4, fetchUint, gpuTargetColor(t)); };
  struct Case {
    bool flipX, flipY;
    int x, y, w, h, dx, dy;
  };
  for (const Case& c : {Case{true, true, 0, 0, 4, 4, 0, 0}, Case{true, false, 0, 1, 3, 2, 1, 2},
                        Case{false, true, 1, 0, 2, 3, 2, 1}, Case{false, false, 1, 1, 2, 2, 0, 2}}) {
    // A new target's texels are zero on both backends (a clear of integer texels is not portable).
    GpuTarget dest = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba32UI, false);
    gpuBlitTargets(source, dest, c.x, c.y, c.w, c.h, c.dx, c.dy, true, false, c.flipX, c.flipY);
    Pixels want = blankPixels(4, 4, {0, 0, 0, 0});
    for (int j = 0; j < c.h; ++j) {
      for (int i = 0; i < c.w; ++i) {
        const int sx = c.x + (c.flipX ? c.w - 1 - i : i), sy = c.y + (c.flipY ? c.h - 1 - j : j);
        const uint32_t* p = &src[size_t(sy * 4 + sx) * 4];
        uint8_t* out = want.at(c.dx + i, c.dy + j);
        out[0] = uint8_t(p[0]);
        out[1] = uint8_t(p[1]);
        out[2] = p[2] == 3000000000u ? 255 : 0;
        out[3] = uint8_t(p[3]);
      }
    }
    EXPECT_EQ(pixelDiff(readUint(dest), want, 1), "") << "flip " << c.flipX << c.flipY << " from " << c.x << "," << c.y;
    gpuDestroyTarget(dest);
  }
  // Across integer and colour texels the destination keeps what it held.
  GpuTarget colour = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(colour, clearColor(0, 0.5, 0, 1, false));
  gpuEndTarget(nullptr);
  for (bool flip : {false, true}) {
    gpuBlitTargets(source, colour, 0, 0, 4, 4, 0, 0, true, false, flip, false);
    EXPECT_EQ(pixelDiff(readTarget(colour), blankPixels(4, 4, {0, 128, 0, 255}), 1), "") << "flip " << flip;
    GpuTarget integer = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba32UI, false);
    gpuBlitTargets(colour, integer, 0, 0, 4, 4, 0, 0, true, false, flip, false);
    EXPECT_EQ(pixelDiff(readUint(integer), blankPixels(4, 4, {0, 0, 0, 0}), 0), "") << "flip " << flip;
    gpuDestroyTarget(integer);
  }
  EXPECT_FALSE(gpuHadError());
  gpuDestroyTarget(colour);
  gpuDestroyTarget(source);
  gpuDestroyTexture(tex);
}

// Depth blits and whole-target depth copies between targets with depth buffers: the source holds
// depth 0.25 in its lower half and 0.75 in its upper half.
inline void checkDepthBlits(const GpuMesh& full) {
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  GpuTarget source = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(source, clearColor(0, 0, 0, 1, true));
  gpuSetDepthTest(true);
  gpuSetDepthFunc(DepthFunc::always);
  gpuUseShader(white);
  for (auto [row, z] : {std::pair{0, -0.5}, {2, 0.5}}) {
    gpuSetViewport(0, row, 4, 2);
    gpuSetUniformFloat(white, "uZ", z);
    gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  }
  gpuSetDepthFunc(DepthFunc::less);
  gpuSetDepthTest(false);
  gpuEndTarget(nullptr);
  struct DepthCase {
    const char* name;
    bool flipY, whole;
    std::array<float, 4> rows;
  };
  const DepthCase cases[] = {
      {"blit", false, false, {0.25f, 0.25f, 0.75f, 0.75f}},
      {"mirrored blit", true, false, {0.75f, 0.75f, 0.25f, 0.25f}},
      {"whole-target copy", false, true, {0.25f, 0.25f, 0.75f, 0.75f}},
  };
  for (const DepthCase& c : cases) {
    GpuTarget dest = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, false);
    gpuBeginTarget(dest, clearColor(0, 0, 0, 1, true));
    gpuEndTarget(nullptr);
    if (c.whole)
      gpuCopyTargetDepth(source, dest);
    else
      gpuBlitTargets(source, dest, 0, 0, 4, 4, 0, 0, false, true, false, c.flipY);
    for (int y = 0; y < 4; ++y) EXPECT_NEAR(gpuReadDepthAt(dest, 1, y), c.rows[size_t(y)], 1e-5) << c.name << " row " << y;
    gpuDestroyTarget(dest);
  }
  gpuDestroyTarget(source);
}

}  // namespace mirsel::texturecases
