// The Canvas's draw lists read back as data: batches, layers, clips, vertices of each primitive,
// text placement from the glyph atlas, and the flush's GPU calls on the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "geometry/vec.h"
#include "gpu/gpu_recording.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

const char* const kDejaVuCanvas = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A Canvas with no GPU objects: its fields are plain, so recording needs no backend.
Canvas plainCanvas(int32_t w = 200, int32_t h = 100) {
  Canvas c;
  beginCanvas(c, w, h);
  return c;
}

const Color kRed{1, 0, 0, 1};

TEST(CanvasBatches, EqualTextureAndClipExtendOneBatch) {
  Canvas c = plainCanvas();
  fillRect(c, {0, 0, 10, 10}, kRed);
  fillRect(c, {20, 0, 10, 10}, kRed);
  ASSERT_EQ(c.layers[0].size(), 1u);
  EXPECT_EQ(c.layers[0][0].count, 8);  // four corners a quad
  // A clip equal to... none before: a clip starts a batch; the same clip again does not.
  pushClip(c, {5, 5, 50, 50});
  fillRect(c, {0, 0, 10, 10}, kRed);
  pushClip(c, {0, 0, 200, 100});  // intersected with the top: the same clip
  fillRect(c, {0, 0, 10, 10}, kRed);
  EXPECT_EQ(c.layers[0].size(), 2u);
  EXPECT_EQ(c.layers[0][1].count, 8);
  EXPECT_TRUE(c.layers[0][1].hasClip);
  pushClip(c, {10, 10, 5, 5});
  fillRect(c, {0, 0, 10, 10}, kRed);
  EXPECT_EQ(c.layers[0].size(), 3u);
  EXPECT_EQ(c.layers[0][2].clip.x, 10);
  EXPECT_EQ(c.layers[0][2].clip.w, 5);
  popClip(c);
  popClip(c);
  popClip(c);
  popClip(c);  // past the bottom: nothing
  EXPECT_EQ(currentClip(c).w, 200);
  // A clip stack of one unclipped rect keeps its own size: pushClip never clips to the canvas.
  pushClip(c, {-10, -10, 500, 500});
  EXPECT_EQ(currentClip(c).w, 500);
  // Clips far apart leave an empty box.
  pushClip(c, {600, 600, 10, 10});
  EXPECT_EQ(currentClip(c).w, 0);
  EXPECT_EQ(currentClip(c).h, 0);
}

TEST(CanvasBatches, LayersInterleaveInTheArrayAndDrawInOrder) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  CanvasPtr c = newCanvasPipeline();
  beginCanvas(*c, 200, 100);
  fillRect(*c, {0, 0, 10, 10}, kRed);
  setCanvasLayer(*c, 1);
  EXPECT_EQ(c->layers.size(), 2u);
  fillRect(*c, {0, 0, 20, 20}, kRed);
  setCanvasLayer(*c, 0);
  fillRect(*c, {0, 0, 30, 30}, kRed);
  ASSERT_EQ(c->layers[0].size(), 2u);
  ASSERT_EQ(c->layers[1].size(), 1u);
  EXPECT_EQ(c->layers[0][0].first, 0);
  EXPECT_EQ(c->layers[1][0].first, 4);
  EXPECT_EQ(c->layers[0][1].first, 8);
  // The flush lays both layer-0 rects before the layer-1 rect and, all three being opaque plain
  // colour, draws them in one draw that samples nothing.
  c->panY = 0;
  gpu.clear();
  flushCanvas(*c);
  std::vector<std::string> draws;
  for (const std::string& call : gpu.calls)
    if (call.rfind("gpuDrawIndexed(", 0) == 0 || call.rfind("gpuBindTexture", 0) == 0 || call.rfind("gpuClearScissor", 0) == 0 ||
        call.rfind("gpuSetScissor", 0) == 0)
      draws.push_back(call);
  const std::vector<std::string> want = {"gpuClearScissor()", "gpuDrawIndexed(#2, 1, 0, 18)", "gpuClearScissor()"};
  EXPECT_EQ(draws, want);
  const std::vector<CanvasVertex>& flushed = flushedVertices(*c);
  ASSERT_EQ(flushed.size(), 18u);
  EXPECT_EQ(flushed[2].x, 10);
  EXPECT_EQ(flushed[8].x, 30);
  EXPECT_EQ(flushed[14].x, 20);
  EXPECT_EQ(c->lastDrawCount, 1);
  EXPECT_EQ(c->lastVertexCount, 18);
  // A frame that records nothing makes no GPU call and keeps the statistics.
  beginCanvas(*c, 200, 100);
  gpu.clear();
  flushCanvas(*c);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_EQ(c->lastDrawCount, 1);
  // What was flushed is nothing: the last frame's indices point into vertices that are gone.
  EXPECT_TRUE(flushedVertices(*c).empty());
}

TEST(CanvasBatches, FlushSequenceClipsAndScissorBoxesWithPan) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  CanvasPtr c = newCanvasPipeline();
  beginCanvas(*c, 200, 100);
  pushClip(*c, {10.5, 20.25, 30, 40});
  fillRect(*c, {0, 0, 10, 10}, kRed);    // outside the clip: left out
  fillRect(*c, {0, 0, 100, 100}, kRed);  // cut to the clip's whole pixels
  fillTriangle(*c, {0, 0}, {100, 30}, {20, 90}, kRed);  // across the clip's edge: drawn with a scissor
  popClip(*c);
  fillRect(*c, {0, 0, 10, 10}, kRed);  // under the triangle's corner: after it
  c->panY = 12.5;
  gpu.clear();
  flushCanvas(*c);
  // left floor(10.5) = 10, top floor(20.25 - 12.5) = 7, right ceil(40.5) = 41, bottom ceil(47.75) = 48:
  // the box (10, 100 - 48, 31, 41) from the bottom, and x 10..41, y 19.5..60.5 on the canvas.
  // The upload is the 15 recorded vertices (four corners a quad, three for the triangle) and the
  // four corners of the cut rect (19 in all); 15 indices.
  const std::vector<std::string> want = {
      "gpuSetMeshVertices(#2, " + std::to_string(19 * sizeof(CanvasVertex)) + ", 2)",
      "gpuSetMeshIndices(#2, 15, 2)",
      "gpuSetViewport(0, 0, 200, 100)",
      "gpuSetDepthTest(false)",
      "gpuSetCullFace(false)",
      "gpuBindMesh(#2)",
      "gpuSetBlendMode(0)",
      "gpuUseShader(#4)",
      "gpuSetUniformMat4(#4, uProj)",
      "gpuClearScissor()",
      "gpuDrawIndexed(#2, 1, 0, 6)",
      "gpuSetScissor(10, 52, 31, 41)",
      "gpuDrawIndexed(#2, 1, 6, 3)",
      "gpuClearScissor()",
      "gpuDrawIndexed(#2, 1, 9, 6)",
      "gpuSetBlendMode(2)",
      "gpuUnbindMesh()",
      "gpuClearScissor()",
  };
  EXPECT_EQ(gpu.calls, want);
  const std::vector<CanvasVertex>& v = flushedVertices(*c);
  ASSERT_EQ(v.size(), 15u);
  EXPECT_EQ(v[0].x, 10);
  EXPECT_EQ(v[0].y, 19.5f);
  EXPECT_EQ(v[2].x, 41);
  EXPECT_EQ(v[2].y, 60.5f);
  EXPECT_EQ(v[7].x, 100);
  EXPECT_EQ(v[11].x, 10);
  releaseCanvasGpu(*c);
}

// Which flushed triangles hold the point, as their modes in drawing order (probes keep off the
// diagonals, which two triangles share).
std::vector<float> modesAt(const std::vector<CanvasVertex>& v, Vec2 p) {
  std::vector<float> modes;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    auto side = [&](const CanvasVertex& a, const CanvasVertex& b) {
      return (double(b.x) - a.x) * (p.y - a.y) - (double(b.y) - a.y) * (p.x - a.x);
    };
    const double s0 = side(v[i], v[i + 1]), s1 = side(v[i + 1], v[i + 2]), s2 = side(v[i + 2], v[i]);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) modes.push_back(v[i].q[2]);
  }
  return modes;
}

// What the flush leaves out or draws more cheaply, as data: each case records, flushes and looks at
// which flushed shapes hold some points.
TEST(CanvasFlush, LeavesOutWhatDrawsNothingAndCutsTexturesLinearly) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  CanvasPtr c = newCanvasPipeline();
  const Color kHalf{0, 0, 1, 0.5f};
  const float solid = float(DrawMode::solid), fill = float(DrawMode::roundRect), stroke = float(DrawMode::roundRectStroke);
  struct Case {
    const char* name;
    std::function<void()> record;
    std::vector<std::pair<Vec2, std::vector<float>>> probes;
  };
  const std::vector<Case> cases = {
      {"a stroke leaves its middle out",
       [&] { strokeRoundRect(*c, {20, 20, 200, 100}, 8, 1, kRed); },
       {{{120, 70}, {}}, {{20.5, 70}, {stroke}}, {{23, 23}, {stroke}}, {{120, 20.5}, {stroke}}}},
      {"a fill's middle is plain colour, its rim the shape",
       [&] { fillRoundRect(*c, {20, 20, 200, 100}, 8, kHalf); },
       {{{110, 70}, {solid}}, {{20.5, 70}, {fill}}, {{24, 24}, {fill}}, {{120, 119.5}, {fill}}}},
      {"an opaque rectangle hides what lies under it",
       [&] {
         fillRoundRect(*c, {0, 0, 300, 200}, 4, kHalf);
         fillRect(*c, {50, 50, 100, 100}, kRed);
       },
       {{{90, 110}, {solid}}, {{20, 20}, {solid}}, {{200, 100}, {solid}}}},
      {"a translucent one does not",
       [&] {
         fillRect(*c, {0, 0, 300, 200}, kHalf);
         fillRect(*c, {50, 50, 100, 100}, kHalf);
       },
       {{{90, 110}, {solid, solid}}}},
      {"a small opaque rectangle is not looked for",
       [&] {
         fillRect(*c, {0, 0, 300, 200}, kHalf);
         fillRect(*c, {50, 50, 10, 10}, kRed);
       },
       {{{53, 57}, {solid, solid}}}},
  };
  for (const Case& k : cases) {
    beginCanvas(*c, 400, 300);
    k.record();
    flushCanvas(*c);
    for (const auto& [point, modes] : k.probes)
      EXPECT_EQ(modesAt(flushedVertices(*c), point), modes) << k.name << " at " << point.x << ", " << point.y;
  }
  // A texture's coordinates follow the cut edges linearly; the uncut ones keep theirs.
  const GpuTexture picture = gpuNewTexture(4, 4, TextureFormat::rgba8, nullptr, true, true);
  beginCanvas(*c, 400, 300);
  pushClip(*c, {10, 0, 31, 300});
  drawImage(*c, picture, {0, 0, 100, 50}, kRed, 0, 0, 1, 1);
  flushCanvas(*c);
  const std::vector<CanvasVertex>& v = flushedVertices(*c);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].u, 0.1f);
  EXPECT_FLOAT_EQ(v[2].u, 0.41f);
  EXPECT_EQ(v[0].v, 0);
  EXPECT_EQ(v[2].v, 1);
  // The same for a picture recorded mirrored (its first corner on the right): wholly inside its
  // clip, cut on the right, cut on the left.
  for (const auto& [clipX, clipW] : {std::pair{-5.0, 60.0}, {0.0, 31.0}, {10.0, 31.0}}) {
    beginCanvas(*c, 400, 300);
    pushClip(*c, {clipX, 0, clipW, 300});
    pushQuad(*c, 40, 0, 0, 50, kRed, {0, 0, 0, 0}, 0, 0, float(DrawMode::image), picture, 0, 0, 1, 1);
    flushCanvas(*c);
    const std::vector<CanvasVertex>& m = flushedVertices(*c);
    ASSERT_EQ(m.size(), 6u) << clipX;
    const float left = std::max(float(clipX), 0.0f), right = std::min(float(clipX + clipW), 40.0f);
    for (const CanvasVertex& corner : m) {
      EXPECT_TRUE(corner.x == left || corner.x == right) << clipX << ": " << corner.x;
      EXPECT_FLOAT_EQ(corner.u, (40 - corner.x) / 40) << clipX << " at " << corner.x;
    }
  }
  releaseCanvasGpu(*c);
}

// The colours of the flushed quads that hold p, in the order they are drawn (as 0xRRGGBB).
std::vector<int32_t> quadColoursAt(const std::vector<CanvasVertex>& v, Vec2 p) {
  std::vector<int32_t> colours;
  for (size_t i = 0; i + 5 < v.size(); i += 6) {
    const float x0 = std::min(v[i].x, v[i + 2].x), x1 = std::max(v[i].x, v[i + 2].x);
    const float y0 = std::min(v[i].y, v[i + 2].y), y1 = std::max(v[i].y, v[i + 2].y);
    if (p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1) colours.push_back(v[i].r << 16 | v[i].g << 8 | v[i].b);
  }
  return colours;
}

// Several large pieces, some partly or wholly under an opaque rectangle drawn after them and some
// clear of it, with small ones between: each keeps its place in the drawing order, the hidden parts
// alone are left out.
TEST(CanvasFlush, HiddenPartsLeaveTheRestInOrder) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  CanvasPtr c = newCanvasPipeline();
  const Color kBlue{0, 0, 1, 0.5f}, kGreen{0, 1, 0, 0.5f}, kGrey{0.5f, 0.5f, 0.5f, 0.5f}, kCyan{0, 1, 1, 0.5f};
  beginCanvas(*c, 400, 300);
  fillRect(*c, {0, 0, 300, 200}, kBlue);      // partly hidden
  fillRect(*c, {5, 5, 10, 10}, kGreen);       // small, clear
  fillRect(*c, {0, 210, 300, 80}, kGrey);     // large, clear
  fillRect(*c, {60, 60, 100, 100}, kGreen);   // wholly hidden
  fillRect(*c, {100, 100, 200, 100}, kCyan);  // partly hidden
  fillRect(*c, {250, 5, 8, 8}, kGreen);       // small, clear
  fillRect(*c, {30, 30, 200, 150}, kRed);     // the opaque rectangle
  flushCanvas(*c);
  const std::vector<CanvasVertex>& v = flushedVertices(*c);
  const int32_t blue = 0x0000ff, green = 0x00ff00, grey = 0x7f7f7f, cyan = 0x00ffff, red = 0xff0000;
  const std::vector<std::pair<Vec2, std::vector<int32_t>>> probes = {
      {{10, 10}, {blue, green}},   {{100, 100}, {red}},        {{120, 140}, {red}},
      {{100, 250}, {grey}},        {{250, 150}, {blue, cyan}}, {{254, 9}, {blue, green}},
      {{20, 150}, {blue}},         {{260, 195}, {blue, cyan}}, {{350, 100}, {}},
  };
  for (const auto& [point, colours] : probes)
    EXPECT_EQ(quadColoursAt(v, point), colours) << "at " << point.x << ", " << point.y;
  releaseCanvasGpu(*c);
}

// A shape's number carried in its colour's red and green bytes, so that the flushed triangles tell
// which shape they came from.
Color idColour(int32_t id, float alpha) {
  return {(float(id >> 8) + 0.5f) / 255, (float(id & 255) + 0.5f) / 255, 0.5f, alpha};
}

int32_t idOf(const CanvasVertex& v) { return v.r << 8 | v.g; }

// Checks what a flush drew against the painter's order: where two shapes' triangles overlap, the
// one numbered first must be drawn first; and each shape covers the area given for it (what its
// clip and the opaque shapes above it leave).
void expectPaintersOrder(const std::vector<CanvasVertex>& v, const std::map<int32_t, double>& areas,
                         const std::string& name) {
  struct Drawn {
    int32_t id;
    float x0, y0, x1, y1;
  };
  std::vector<Drawn> drawn;
  std::map<int32_t, double> covered;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const CanvasVertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
    drawn.push_back({idOf(a), std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                     std::max({a.y, b.y, c.y})});
    covered[idOf(a)] += std::abs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
  }
  size_t misordered = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    for (size_t j = i + 1; j < drawn.size(); ++j) {
      const Drawn &p = drawn[i], &q = drawn[j];
      if (p.id > q.id && p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1 && misordered++ == 0)
        ADD_FAILURE() << name << ": shape " << p.id << " is drawn before shape " << q.id << ", which it overlaps";
    }
  }
  EXPECT_EQ(covered.size(), areas.size()) << name;
  for (const auto& [id, area] : areas) EXPECT_NEAR(covered[id], area, 1e-3) << name << ": shape " << id;
}

// Checks that each draw's program draws the modes of every vertex in it: the plain build draws
// plain colour only, the shapes build every mode but the textured ones. shaders: the canvas's
// programs as newCanvasPipeline made them (every mode, plain, shapes).
void expectProgramsDrawTheirModes(const std::vector<std::string>& calls, const std::vector<CanvasVertex>& v,
                                  const std::vector<std::string>& shaders, const std::string& name) {
  ASSERT_EQ(shaders.size(), 3u);
  std::string shader;
  for (const std::string& call : calls) {
    if (call.rfind("gpuUseShader(", 0) == 0) shader = call.substr(13, call.size() - 14);
    if (call.rfind("gpuDrawIndexed(", 0) != 0) continue;
    int32_t mesh = 0, kind = 0, first = 0, count = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "gpuDrawIndexed(#%d, %d, %d, %d)", &mesh, &kind, &first, &count), 4)
        << call;
    for (int32_t i = first; i < first + count && size_t(i) < v.size(); ++i) {
      const auto mode = DrawMode(uint8_t(v[size_t(i)].q[2] + 0.5f));
      const bool textured =
          mode == DrawMode::glyph || mode == DrawMode::image || mode == DrawMode::premultipliedImage;
      if (shader == shaders[1])
        EXPECT_EQ(mode, DrawMode::solid) << name << ": vertex " << i << " in a plain draw";
      else if (shader == shaders[2])
        EXPECT_FALSE(textured) << name << ": vertex " << i << " samples in a draw that does not";
      else
        EXPECT_EQ(shader, shaders[0]) << name << ": a draw with no program of the canvas";
    }
  }
}

// Scenes whose shapes need several programs and textures, batches wholly or partly inside their
// clips, triangles among quads, an opaque panel over earlier shapes and layers: each keeps the
// painter's order in the fewest draws the ordering allows, every vertex in a draw whose program
// draws its mode.
TEST(CanvasFlush, DrawsKeepThePaintersOrderInFewDraws) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  CanvasPtr c = newCanvasPipeline();
  std::vector<std::string> shaders;
  for (const std::string& call : gpu.calls)
    if (call.rfind("gpuNewShader(", 0) == 0) shaders.push_back(call.substr(13, call.size() - 14));
  const GpuTexture icons = gpuNewTexture(8, 8, TextureFormat::rgba8, nullptr, true, true);
  const GpuTexture glyphs = gpuNewTexture(8, 8, TextureFormat::rgba8, nullptr, true, true);
  // The UI's own glyphs, whose texture the widgets' pieces share with the shapes around them.
  c->font = loadGlyphAtlas(kDejaVuCanvas);
  const GpuTexture ui = c->font->page->texture;
  // A form's row: a field's opaque fill and its rim, its label's glyphs, a translucent mark.
  const auto formRow = [&](double y, int32_t id, std::map<int32_t, double>& areas) {
    fillRoundRect(*c, {100, y, 180, 20}, 3, idColour(id, 1));
    areas[id] = 182 * 22;
    strokeRoundRect(*c, {100, y, 180, 20}, 3, 1, idColour(id + 1, 1));
    areas[id + 1] = 182 * 22;
    for (int32_t k = 0; k < 6; ++k) {
      drawImage(*c, ui, {10.0 + 8 * k, y + 4, 7, 12}, idColour(id + 2 + k, 1), 0, 0, 1, 1);
      areas[id + 2 + k] = 84;
    }
    fillRect(*c, {104, y + 4, 40, 12}, idColour(id + 8, 0.3f));
    areas[id + 8] = 480;
  };
  struct Case {
    const char* name;
    std::function<void(std::map<int32_t, double>&)> record;  // records the shapes and their areas
    int32_t draws;
  };
  // A list row: a translucent background, an icon, five glyphs and a second icon, numbered from id.
  const auto row = [&](double y, int32_t id, std::map<int32_t, double>& areas, const Rect& clip) {
    const auto shown = [&](const Rect& r) {
      const Rect s = intersectRect(r, clip);
      return s.w > 0 && s.h > 0 ? s.w * s.h : 0.0;
    };
    const auto add = [&](int32_t k, const Rect& r) {
      if (const double a = shown(r); a > 0) areas[k] = a;
    };
    fillRect(*c, {0, y, 300, 18}, idColour(id, 0.5f));
    add(id, {0, y, 300, 18});
    drawImage(*c, icons, {4, y + 1, 16, 16}, idColour(id + 1, 1), 0, 0, 1, 1);
    add(id + 1, {4, y + 1, 16, 16});
    for (int32_t k = 0; k < 5; ++k) {
      drawImage(*c, glyphs, {30.0 + 8 * k, y + 3, 7, 12}, idColour(id + 2 + k, 1), 0, 0, 1, 1);
      add(id + 2 + k, {30.0 + 8 * k, y + 3, 7, 12});
    }
    drawImage(*c, icons, {280, y + 1, 16, 16}, idColour(id + 7, 1), 0, 0, 1, 1);
    add(id + 7, {280, y + 1, 16, 16});
  };
  const Rect everywhere{-1e4, -1e4, 2e4, 2e4};
  const std::vector<Case> cases = {
      {"rows of three textures and one plain fill",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 30; ++r) row(20.0 * r, 10 * r, areas, everywhere);
       },
       3},
      {"a shape under one glyph of a row moves that glyph and the rest of its run to a later draw",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 30; ++r) {
           if (r != 12) {
             row(20.0 * r, 20 * r, areas, everywhere);
             continue;
           }
           fillRect(*c, {0, 240, 300, 18}, idColour(240, 0.5f));
           areas[240] = 300 * 18;
           fillRoundRect(*c, {45, 243, 10, 10}, 3, idColour(241, 1));  // under the third glyph
           areas[241] = 12 * 12;
           for (int32_t k = 0; k < 5; ++k) {
             drawImage(*c, glyphs, {30.0 + 8 * k, 243, 7, 12}, idColour(242 + k, 1), 0, 0, 1, 1);
             areas[242 + k] = 7 * 12;
           }
         }
       },
       5},
      {"a clipped list leaves out the rows outside and cuts the rows across its edge",
       [&](std::map<int32_t, double>& areas) {
         const Rect clip{0, 100.5, 200, 150};
         pushClip(*c, clip);
         for (int32_t r = 0; r < 30; ++r) row(20.0 * r - 3, 10 * r, areas, {0, 100, 200, 151});
         popClip(*c);
       },
       3},
      {"triangles among quads",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 50, 50}, idColour(1, 0.5f));
         areas[1] = 2500;
         fillTriangle(*c, {10, 10}, {90, 10}, {10, 60}, idColour(2, 0.5f));
         areas[2] = 80 * 50 / 2.0;
         drawImage(*c, icons, {40, 20, 30, 30}, idColour(3, 1), 0, 0, 1, 1);
         areas[3] = 900;
         fillTriangle(*c, {200, 0}, {260, 0}, {200, 40}, idColour(4, 0.5f));  // clear of the rest
         areas[4] = 60 * 40 / 2.0;
         fillRect(*c, {60, 40, 20, 20}, idColour(5, 0.5f));
         areas[5] = 400;
       },
       3},
      {"an opaque panel hides part of a large shape; what follows it is placed as found",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 300, 200}, idColour(1, 0.5f));
         areas[1] = 300 * 200 - 100 * 100;
         for (int32_t k = 0; k < 8; ++k) {
           drawImage(*c, glyphs, {40.0 + 20 * k, 60, 7, 12}, idColour(2 + k, 1), 0, 0, 1, 1);
           areas[2 + k] = 84;
         }
         fillRect(*c, {50, 50, 100, 100}, idColour(20, 1));
         areas[20] = 100 * 100;
         for (int32_t k = 0; k < 8; ++k) {
           drawImage(*c, glyphs, {40.0 + 20 * k, 100, 7, 12}, idColour(30 + k, 1), 0, 0, 1, 1);
           areas[30 + k] = 84;
         }
       },
       4},
      {"rows gathered before an opaque panel clear of them keep the draws they take placed as found",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 30; ++r) row(20.0 * r, 10 * r, areas, everywhere);
         fillRect(*c, {310, 0, 80, 100}, idColour(400, 1));
         areas[400] = 80 * 100;
       },
       4},
      {"glyphs that overlap one another follow a neighbour moved to a later draw by a shape below it",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 100, 20}, idColour(1, 0.5f));
         areas[1] = 2000;
         drawImage(*c, glyphs, {10, 2, 7, 12}, idColour(2, 1), 0, 0, 1, 1);
         areas[2] = 84;
         // A small fill would join the glyphs' batch as it is recorded: a picture of its own texture.
         drawImage(*c, ui, {39, 1, 12, 12}, idColour(3, 1), 0, 0, 1, 1);
         areas[3] = 12 * 12;
         drawImage(*c, glyphs, {45, 5, 4, 4}, idColour(4, 1), 0, 0, 1, 1);  // on the picture: a later draw
         areas[4] = 16;
         drawImage(*c, icons, {200, 0, 16, 16}, idColour(5, 1), 0, 0, 1, 1);  // the newest draw
         areas[5] = 256;
         // Each glyph overlaps the next; the second to fourth lie on the shape, the fifth only on
         // the fourth.
         for (int32_t k = 0; k < 5; ++k) {
           drawImage(*c, glyphs, {30.0 + 6 * k, 3, 8, 12}, idColour(6 + k, 1), 0, 0, 1, 1);
           areas[6 + k] = 96;
         }
       },
       5},
      {"a word over more marks drawn later than are worth gathering",
       [&](std::map<int32_t, double>& areas) {
         drawImage(*c, glyphs, {0, 100, 7, 12}, idColour(1, 1), 0, 0, 1, 1);
         areas[1] = 84;
         // Marks of a texture of their own, which small fills, joining the word's batch as they
         // are recorded, would not be.
         for (int32_t k = 0; k < 60; ++k) {
           drawImage(*c, ui, {9.0 + 2 * k, 39.0 + (k % 3) * 4, 5, 5}, idColour(10 + k, 0.5f), 0, 0, 1, 1);
           areas[10 + k] = 25;
         }
         drawImage(*c, glyphs, {200, 40, 7, 12}, idColour(80, 1), 0, 0, 1, 1);
         drawImage(*c, icons, {300, 40, 7, 12}, idColour(81, 1), 0, 0, 1, 1);
         areas[80] = areas[81] = 84;
         for (int32_t k = 0; k < 12; ++k) {
           drawImage(*c, glyphs, {12.0 + 10 * k, 42, 8, 12}, idColour(90 + k, 1), 0, 0, 1, 1);
           areas[90 + k] = 96;
         }
       },
       4},
      {"a tree's rows (tick box, its mark, a name) record as one batch and go to one draw; a selected "
       "row's wide fill keeps a program that samples nothing, and only the glyphs on it follow it",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 12; ++r) {
           const double y = 24.0 * r;
           const int32_t id = 10 * r + 10;
           if (r == 5) {
             fillRect(*c, {0, y, 300, 22}, idColour(id, 0.6f));  // 6,600 px: not joined
             areas[id] = 300 * 22;
           }
           fillRoundRect(*c, {2, y + 3, 16, 16}, 3, idColour(id + 1, 1));
           areas[id + 1] = 18 * 18;
           strokeRoundRect(*c, {2, y + 3, 16, 16}, 3, 1, idColour(id + 2, 1));
           areas[id + 2] = 18 * 18;
           drawImage(*c, ui, {4, y + 5, 12, 12}, idColour(id + 3, 1), 0, 0, 1, 1);
           areas[id + 3] = 144;
           for (int32_t k = 0; k < 5; ++k) {
             drawImage(*c, ui, {30.0 + 8 * k, y + 5, 7, 12}, idColour(id + 4 + k, 1), 0, 0, 1, 1);
             areas[id + 4 + k] = 84;
           }
         }
       },
       3},
      {"small fills of one batch that need two programs go to one draw in their order",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 50, 50}, idColour(1, 1));
         areas[1] = 2500;
         fillRect(*c, {20, 20, 50, 50}, idColour(2, 0.5f));  // translucent, over the first
         areas[2] = 2500;
         fillRect(*c, {40, 40, 30, 30}, idColour(3, 1));  // opaque again, over the second
         areas[3] = 900;
       },
       1},
      {"large fills that need two programs keep their order where they overlap",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 200, 200}, idColour(1, 1));
         areas[1] = 200 * 200;
         fillRect(*c, {100, 100, 200, 200}, idColour(2, 0.5f));  // translucent, over the first
         areas[2] = 200 * 200;
         // Opaque again, over the second: a triangle hides nothing below it.
         fillTriangle(*c, {100, 100}, {300, 100}, {100, 300}, idColour(3, 1));
         areas[3] = 200 * 200 / 2.0;
       },
       3},
      {"a form's rows go to two draws: fills and rims, and labels in the UI's texture with small marks",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 20; ++r) formRow(30.0 * r, 10 * r + 10, areas);
       },
       2},
      {"under a large panel the rows go to the same two draws after the panel's own",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 300, 700}, idColour(1, 1));
         areas[1] = 300 * 700;
         for (int32_t r = 0; r < 20; ++r) formRow(30.0 * r, 10 * r + 10, areas);
       },
       3},
      {"small fills and rims join the labels' draw in the UI's texture",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 20; ++r) {
           const double y = 30.0 * r;
           const int32_t id = 10 * r + 10;
           fillRoundRect(*c, {100, y, 30, 20}, 3, idColour(id, 1));  // a tick box
           areas[id] = 32 * 22;
           strokeRoundRect(*c, {100, y, 30, 20}, 3, 1, idColour(id + 1, 1));
           areas[id + 1] = 32 * 22;
           drawImage(*c, ui, {10, y + 4, 7, 12}, idColour(id + 2, 1), 0, 0, 1, 1);
           areas[id + 2] = 84;
         }
       },
       1},
      {"a draw raised to the UI's texture is not taken for a large fill of its old program",
       [&](std::map<int32_t, double>& areas) {
         fillRect(*c, {0, 0, 20, 20}, idColour(1, 0.5f));
         areas[1] = 400;
         drawImage(*c, ui, {100, 0, 7, 12}, idColour(2, 1), 0, 0, 1, 1);
         areas[2] = 84;
         fillRect(*c, {0, 100, 200, 100}, idColour(3, 0.5f));  // clear of both, but large
         areas[3] = 200 * 100;
       },
       2},
      {"a picture's texture is not joined: rows of a fill, a picture and a glyph keep a draw for each",
       [&](std::map<int32_t, double>& areas) {
         for (int32_t r = 0; r < 20; ++r) {
           const double y = 30.0 * r;
           const int32_t id = 10 * r + 10;
           fillRoundRect(*c, {0, y, 300, 24}, 3, idColour(id, 0.5f));
           areas[id] = 302 * 26;
           drawImage(*c, icons, {4, y + 2, 20, 20}, idColour(id + 1, 1), 0, 0, 1, 1);
           areas[id + 1] = 400;
           drawImage(*c, ui, {30, y + 6, 7, 12}, idColour(id + 2, 1), 0, 0, 1, 1);
           areas[id + 2] = 84;
         }
       },
       3},
      {"a texture met again after others goes to its first draw, or after what lies below it",
       [&](std::map<int32_t, double>& areas) {
         drawImage(*c, glyphs, {0, 0, 7, 12}, idColour(1, 1), 0, 0, 1, 1);
         drawImage(*c, icons, {20, 0, 16, 16}, idColour(2, 1), 0, 0, 1, 1);
         fillRect(*c, {40, 0, 20, 20}, idColour(3, 0.5f));
         drawImage(*c, glyphs, {100, 0, 7, 12}, idColour(4, 1), 0, 0, 1,
                   1);  // clear of the rest: the first draw
         drawImage(*c, glyphs, {45, 5, 7, 12}, idColour(5, 1), 0, 0, 1, 1);   // on the fill: a later draw
         drawImage(*c, icons, {200, 0, 16, 16}, idColour(6, 1), 0, 0, 1, 1);  // clear: the icons' draw
         for (const auto& [id, area] :
              std::map<int32_t, double>{{1, 84}, {2, 256}, {3, 400}, {4, 84}, {5, 84}, {6, 256}})
           areas[id] = area;
       },
       3},  // the small fill joins the icons' batch as it is recorded
      {"a higher layer draws over a lower one recorded after it",
       [&](std::map<int32_t, double>& areas) {
         setCanvasLayer(*c, 1);
         drawImage(*c, icons, {10, 10, 40, 40}, idColour(3, 1), 0, 0, 1, 1);
         areas[3] = 1600;
         fillRect(*c, {20, 20, 10, 10}, idColour(4, 0.5f));
         areas[4] = 100;
         setCanvasLayer(*c, 0);
         fillRect(*c, {0, 0, 30, 30}, idColour(1, 0.5f));
         areas[1] = 900;
         drawImage(*c, glyphs, {25, 25, 10, 10}, idColour(2, 1), 0, 0, 1, 1);
         areas[2] = 100;
       },
       2},  // each layer's small fill shares its batch with the picture beside it
  };
  for (const Case& k : cases) {
    beginCanvas(*c, 400, 700);
    std::map<int32_t, double> areas;
    k.record(areas);
    gpu.clear();
    flushCanvas(*c);
    const std::vector<CanvasVertex> flushed = flushedVertices(*c);
    expectPaintersOrder(flushed, areas, k.name);
    expectProgramsDrawTheirModes(gpu.calls, flushed, shaders, k.name);
    EXPECT_EQ(c->lastDrawCount, k.draws) << k.name;
  }
  releaseCanvasGpu(*c);
}

// The signed distance of the rounded rectangle program at point p (centre c, half sizes h, corner
// radius r), as the fragment program works it out.
double roundRectDistance(Vec2 p, Vec2 c, Vec2 h, double r) {
  const double qx = std::abs(p.x - c.x) - h.x + r, qy = std::abs(p.y - c.y) - h.y + r;
  return std::min(std::max(qx, qy), 0.0) + std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - r;
}

// Rounded fills and strokes, wide, tall, round, thick and clipped: the flush may draw them in parts,
// but every pixel centre the recorded quad covers (within its clip) where the shape's alpha is not
// exactly 0 is drawn exactly once, none is drawn twice, and where a part draws it as plain colour
// the shape's alpha there is exactly 1. A part missed, drawn twice over a translucent colour, or
// cut too deep into the rim would change the picture.
TEST(CanvasFlush, RoundedShapesInPartsDrawEveryPixelOnceAndAsTheShape) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  CanvasPtr c = newCanvasPipeline();
  struct Case {
    const char* name;
    Rect r;
    double radius, lineWidth;  // a line width of 0 is a fill
    Rect clip;
    float alpha;
  };
  const Rect none{0, 0, 400, 400};
  const std::vector<Case> cases = {
      {"a wide field", {10, 20, 300, 24}, 4, 0, none, 0.5f},
      {"a wide opaque field", {10, 20, 300, 24}, 4, 0, none, 1},
      {"a tall field", {20, 10, 24, 300}, 4, 0, none, 0.5f},
      {"a panel at a fraction of a pixel", {10.25, 20.75, 250.5, 180.5}, 7.5, 0, none, 0.5f},
      {"a round one", {50, 50, 120, 120}, 60, 0, none, 0.5f},
      {"a corner radius larger than the side allows", {50, 50, 200, 40}, 35, 0, none, 0.5f},
      {"a clipped panel", {10, 20, 300, 200}, 6, 0, {100, 0, 150, 100}, 0.5f},
      {"a wide stroke", {10, 20, 300, 24}, 4, 1, none, 0.5f},
      {"a tall stroke", {20, 10, 24, 300}, 4, 1.5, none, 0.5f},
      {"a thick stroke", {30, 30, 200, 150}, 10, 8, none, 0.5f},
      {"a square stroke", {30.5, 30.5, 200, 150}, 0, 1, none, 0.5f},
      {"a clipped stroke", {10, 20, 300, 200}, 6, 2, {0, 100, 150, 200}, 0.5f},
  };
  const float solid = float(DrawMode::solid);
  for (const Case& k : cases) {
    beginCanvas(*c, 400, 400);
    const bool clipped = k.clip.w < 400;
    if (clipped) pushClip(*c, k.clip);
    const Color colour{0.2f, 0.4f, 0.6f, k.alpha};
    if (k.lineWidth > 0)
      strokeRoundRect(*c, k.r, k.radius, k.lineWidth, colour);
    else
      fillRoundRect(*c, k.r, k.radius, colour);
    if (clipped) popClip(*c);
    flushCanvas(*c);
    const std::vector<CanvasVertex> v = flushedVertices(*c);
    ASSERT_EQ(v.size() % 6, 0u) << k.name;
    const Vec2 centre{k.r.x + k.r.w / 2, k.r.y + k.r.h / 2}, half{k.r.w / 2, k.r.h / 2};
    const double radius = std::min(k.radius, std::min(k.r.w, k.r.h) / 2), hw = k.lineWidth / 2;
    size_t wrong = 0;
    for (int32_t py = 0; py < 400; ++py) {
      for (int32_t px = 0; px < 400; ++px) {
        const Vec2 p{px + 0.5, py + 0.5};
        int32_t drawn = 0;
        bool plain = false;
        for (size_t i = 0; i < v.size(); i += 6) {
          const float x0 = std::min(v[i].x, v[i + 2].x), x1 = std::max(v[i].x, v[i + 2].x);
          const float y0 = std::min(v[i].y, v[i + 2].y), y1 = std::max(v[i].y, v[i + 2].y);
          if (p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1) {
            ++drawn;
            plain = plain || v[i].q[2] == solid;
          }
        }
        const bool inQuad = p.x >= k.r.x - 1 && p.x < k.r.x + k.r.w + 1 && p.y >= k.r.y - 1 && p.y < k.r.y + k.r.h + 1;
        const bool inClip = p.x >= k.clip.x && p.x < k.clip.x + k.clip.w && p.y >= k.clip.y && p.y < k.clip.y + k.clip.h;
        const double d = roundRectDistance(p, centre, half, radius);
        // Exactly 0 where the program's smoothstep is exactly 1, and exactly 1 where it is 0.
        const bool untouched = k.lineWidth > 0 ? std::abs(d + hw) >= hw + 0.5 : d >= 0.5;
        const bool whole = k.lineWidth > 0 ? std::abs(d + hw) <= hw - 0.5 : d <= -0.5;
        // Where the shape leaves a pixel untouched it may be drawn (as the shape) or left out.
        const int32_t least = inQuad && inClip && !untouched ? 1 : 0, most = inQuad && inClip ? 1 : 0;
        const bool ok = drawn >= least && drawn <= most && (!plain || whole);
        if (!ok && wrong++ == 0)
          ADD_FAILURE() << k.name << ": the pixel at " << px << ", " << py << " is drawn " << drawn
                        << " times (plain: " << plain << "), expected " << least << " to " << most;
      }
    }
  }
  releaseCanvasGpu(*c);
}

TEST(CanvasVertices, ColourBytesAndQuadLayout) {
  Canvas c = plainCanvas();
  fillRect(c, {1, 2, 3, 4}, {0.999f, 1.0f, 0.5f, 2.0f});
  // The record holds the quad's four corners clockwise from the top left; read as triangles, the
  // first, second and third corner, then the first, third and fourth.
  ASSERT_EQ(c.vertices.size(), 4u);
  const std::vector<CanvasVertex> t = recordedTriangles(c);
  ASSERT_EQ(t.size(), 6u);
  const CanvasVertex& v = t[0];
  EXPECT_EQ(v.r, 254);
  EXPECT_EQ(v.g, 255);
  EXPECT_EQ(v.b, 127);
  EXPECT_EQ(v.a, 255);
  const float xs[6] = {1, 4, 4, 1, 4, 1}, ys[6] = {2, 2, 6, 2, 6, 6};
  // A plain fill samples nothing: every corner reads the texel at 0, 0.
  const float us[6] = {0, 0, 0, 0, 0, 0}, vs[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t[i].x, xs[i]);
    EXPECT_EQ(t[i].y, ys[i]);
    EXPECT_EQ(t[i].u, us[i]);
    EXPECT_EQ(t[i].v, vs[i]);
    EXPECT_EQ(t[i].q[2], float(DrawMode::solid));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.vertices[size_t(i)].x, xs[i < 3 ? i : 5]);
    EXPECT_EQ(c.vertices[size_t(i)].y, ys[i < 3 ? i : 5]);
  }
  // Nothing for a colour without alpha.
  fillRect(c, {1, 2, 3, 4}, {1, 1, 1, 0});
  fillRoundRect(c, {1, 2, 3, 4}, 3, {1, 1, 1, -1});
  drawSegment(c, 0, 0, 5, 5, 1, {1, 1, 1, 0});
  EXPECT_EQ(c.vertices.size(), 4u);
}

// Triangles never share a batch with quads of four corners: a triangle after such quads starts a
// batch of its own, where a later quad is recorded as its two triangles; read back, the record
// gives every shape's triangles in recording order.
TEST(CanvasVertices, QuadsAndTrianglesInOneRecord) {
  Canvas c = plainCanvas();
  fillRect(c, {0, 0, 10, 10}, kRed);
  fillPolygon(c, {{20, 0}, {30, 0}, {20, 10}}, kRed);
  fillRect(c, {40, 0, 10, 10}, kRed);
  ASSERT_EQ(c.layers[0].size(), 2u);
  EXPECT_TRUE(c.layers[0][0].onlyQuads);
  EXPECT_EQ(c.layers[0][0].count, 4);
  EXPECT_FALSE(c.layers[0][1].onlyQuads);
  EXPECT_EQ(c.layers[0][1].count, 9);
  const std::vector<CanvasVertex> t = recordedTriangles(c);
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(c.triangleVertexCount, 15);
  const float want[15][2] = {{0, 0},   {10, 0}, {10, 10}, {0, 0},   {10, 10}, {0, 10},  {20, 0}, {30, 0},
                             {20, 10}, {40, 0}, {50, 0},  {50, 10}, {40, 0},  {50, 10}, {40, 10}};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].x, want[i][0]) << i;
    EXPECT_EQ(t[i].y, want[i][1]) << i;
  }
}

// Every colour byte a quad records, against the rule it must keep: a channel scaled by 255 and cut
// towards zero, anything not above 0 (NaN too) as 0, anything above 1 as 255. The values are a fine
// grid over 0..1 and the floats on either side of every step k / 255, where a byte changes.
TEST(CanvasVertices, ColourBytesOfEveryChannelValue) {
  const auto expected = [](float c) -> int {
    if (std::isnan(c) || c <= 0) return 0;
    if (c >= 1) return 255;
    return int(std::floor(double(c * 255.0f)));
  };
  std::vector<float> values = {-1.0f, -0.0f, 0.0f, 1.0f, 1.0f + 1e-7f, 2.0f, 1e30f, -1e30f,
                               std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min(), std::nextafter(1.0f, 0.0f)};
  for (int i = 0; i <= 1 << 14; ++i) values.push_back(float(i) / float(1 << 14));
  for (int k = 1; k < 255; ++k) {
    const float step = float(k) / 255.0f;
    for (float v : {std::nextafter(step, 0.0f), step, std::nextafter(step, 2.0f)}) values.push_back(v);
  }
  Canvas c = plainCanvas();
  for (float v : values) {
    c.vertices.clear();
    pushQuad(c, 0, 0, 1, 1, {v, v, v, 1}, {0, 0, 0, 0}, 0, 0, float(DrawMode::solid), nullptr, 0, 0, 1, 1);
    ASSERT_EQ(c.vertices.size(), 4u);
    for (const CanvasVertex& vx : c.vertices) {
      ASSERT_EQ(int(vx.r), expected(v)) << v;
      ASSERT_EQ(int(vx.g), expected(v)) << v;
      ASSERT_EQ(int(vx.b), expected(v)) << v;
      ASSERT_EQ(int(vx.a), 255) << v;
    }
  }
}

struct ShapeCase {
  const char* name;
  std::function<void(Canvas&)> draw;
  float x0, y0, x1, y1;  // the quad
  float p[4];
  float qx, qy;
  DrawMode mode;
};

TEST(CanvasVertices, ShapesOfEveryPrimitive) {
  const std::vector<ShapeCase> cases = {
      {"round rect", [](Canvas& c) { fillRoundRect(c, {10, 20, 20, 10}, 3, kRed); }, 9, 19, 31, 31, {20, 25, 10, 5}, 3, 0, DrawMode::roundRect},
      {"radius clamps", [](Canvas& c) { fillRoundRect(c, {10, 20, 20, 10}, 100, kRed); }, 9, 19, 31, 31, {20, 25, 10, 5}, 5, 0, DrawMode::roundRect},
      {"radius 0.5 is a rect", [](Canvas& c) { fillRoundRect(c, {10, 20, 20, 10}, 0.5, kRed); }, 10, 20, 30, 30, {0, 0, 0, 0}, 0, 0, DrawMode::solid},
      {"stroke", [](Canvas& c) { strokeRoundRect(c, {10, 20, 20, 10}, 100, 2, kRed); }, 9, 19, 31, 31, {20, 25, 10, 5}, 5, 2, DrawMode::roundRectStroke},
      {"stroke rect", [](Canvas& c) { strokeRect(c, {10, 20, 20, 10}, 1.5, kRed); }, 9, 19, 31, 31, {20, 25, 10, 5}, 0, 1.5, DrawMode::roundRectStroke},
      {"shadow", [](Canvas& c) { drawShadow(c, {10, 20, 20, 10}, 40, 6, kRed); }, 4, 14, 36, 36, {20, 25, 10, 5}, 40, 6, DrawMode::shadow},
      {"segment", [](Canvas& c) { drawSegment(c, 30, 5, 10, 15, 4, kRed); }, 7, 2, 33, 18, {30, 5, 10, 15}, 2, 0, DrawMode::segment},
      {"line", [](Canvas& c) { drawLine(c, {30, 5}, {10, 15}, 4, kRed); }, 7, 2, 33, 18, {30, 5, 10, 15}, 2, 0, DrawMode::segment},
      {"ring", [](Canvas& c) { strokeCircle(c, {50, 40}, 10, 2, kRed); }, 37, 27, 63, 53, {50, 40, 10, 0}, 0, 2, DrawMode::ring},
      {"disc", [](Canvas& c) { fillCircle(c, {50, 40}, 10, kRed); }, 39, 29, 61, 51, {50, 40, 10, 10}, 10, 0, DrawMode::roundRect},
  };
  for (const ShapeCase& k : cases) {
    Canvas c = plainCanvas();
    k.draw(c);
    ASSERT_EQ(c.vertices.size(), 4u) << k.name;
    const CanvasVertex& a = c.vertices[0];
    const CanvasVertex& b = c.vertices[2];
    EXPECT_EQ(a.x, k.x0) << k.name;
    EXPECT_EQ(a.y, k.y0) << k.name;
    EXPECT_EQ(b.x, k.x1) << k.name;
    EXPECT_EQ(b.y, k.y1) << k.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.p[i], k.p[i]) << k.name << " p" << i;
    EXPECT_EQ(a.q[0], k.qx) << k.name;
    EXPECT_EQ(a.q[1], k.qy) << k.name;
    EXPECT_EQ(a.q[2], float(k.mode)) << k.name;
  }
}

// The [start, end] of each dash along a horizontal line from x = 0.
std::vector<std::pair<float, float>> dashes(double length, double dash, double gap) {
  Canvas c = plainCanvas();
  drawDashedLine(c, 0, 0, length, 0, 2, kRed, dash, gap);
  std::vector<std::pair<float, float>> out;
  for (size_t i = 0; i < c.vertices.size(); i += 4) out.push_back({c.vertices[i].p[0], c.vertices[i].p[2]});
  return out;
}

TEST(CanvasVertices, DashedLines) {
  using D = std::vector<std::pair<float, float>>;
  EXPECT_EQ(dashes(10, 4, 2), (D{{0, 4}, {6, 10}}));
  EXPECT_EQ(dashes(10, 4, 4), (D{{0, 4}, {8, 10}}));
  EXPECT_EQ(dashes(0, 4, 4), D{});
  // Without a positive step: one dash over the whole segment, not an endless walk.
  EXPECT_EQ(dashes(10, 0, 0), (D{{0, 10}}));
  EXPECT_EQ(dashes(10, 3, -5), (D{{0, 10}}));
  // The quad of a dash is grown by 1 + width / 2.
  Canvas c = plainCanvas();
  drawDashedLine(c, 0, 0, 10, 0, 2, kRed, 4, 2);
  EXPECT_EQ(c.vertices[0].x, -2);
  EXPECT_EQ(c.vertices[2].x, 6);
  EXPECT_EQ(c.vertices[0].q[0], 1);
}

double coveredArea(const Canvas& c) {
  double area = 0;
  const std::vector<CanvasVertex> t = recordedTriangles(c);
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const CanvasVertex &a = t[i], &b = t[i + 1], &d = t[i + 2];
    area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
  }
  return area;
}

bool covers(const Canvas& c, double x, double y) {
  const std::vector<CanvasVertex> t = recordedTriangles(c);
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const CanvasVertex &a = t[i], &b = t[i + 1], &d = t[i + 2];
    const double s1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const double s2 = (d.x - b.x) * (y - b.y) - (d.y - b.y) * (x - b.x);
    const double s3 = (a.x - d.x) * (y - d.y) - (a.y - d.y) * (x - d.x);
    if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
  }
  return false;
}

TEST(CanvasPolygons, EarClipping) {
  const std::vector<Vec2> ccw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Vec2> cw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (const auto& square : {ccw, cw}) {
    Canvas c = plainCanvas();
    fillPolygon(c, square, kRed);
    EXPECT_EQ(c.vertices.size(), 6u);
    EXPECT_DOUBLE_EQ(coveredArea(c), 100);
  }
  // A closing point equal to the first is dropped: still two triangles.
  {
    Canvas c = plainCanvas();
    std::vector<Vec2> closed = ccw;
    closed.push_back({0, 0});
    fillPolygon(c, closed, kRed);
    EXPECT_EQ(c.vertices.size(), 6u);
  }
  // An L: its area, and nothing in the notch.
  {
    Canvas c = plainCanvas();
    fillPolygon(c, {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, kRed);
    EXPECT_EQ(c.vertices.size(), 12u);
    EXPECT_DOUBLE_EQ(coveredArea(c), 300);
    EXPECT_FALSE(covers(c, 15, 15));
    EXPECT_TRUE(covers(c, 5, 15));
    EXPECT_TRUE(covers(c, 15, 5));
  }
  // A bow-tie is cut at its first convex corner: two triangles.
  {
    Canvas c = plainCanvas();
    fillPolygon(c, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, kRed);
    EXPECT_EQ(c.vertices.size(), 6u);
  }
  // A crossing outline whose remaining corners are all blocked or reflex after one ear: the rest is
  // a fan from the first remaining vertex.
  {
    Canvas c = plainCanvas();
    fillPolygon(c, {{40, 10}, {40, 40}, {10, 30}, {0, 30}, {20, 40}}, kRed);
    ASSERT_EQ(c.vertices.size(), 9u);
    const float want[9][2] = {{20, 40}, {40, 10}, {40, 40}, {40, 40}, {10, 30}, {0, 30}, {40, 40}, {0, 30}, {20, 40}};
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(c.vertices[i].x, want[i][0]) << i;
      EXPECT_EQ(c.vertices[i].y, want[i][1]) << i;
    }
  }
  // Fewer than three distinct points: nothing.
  {
    Canvas c = plainCanvas();
    fillPolygon(c, {{0, 0}, {0, 0}, {5, 5}}, kRed);
    EXPECT_TRUE(c.vertices.empty());
  }
}

TEST(CanvasColors, Operations) {
  const Color c = hexColor(0x2d7fe0, 0.5);
  EXPECT_EQ(c.r, float(0x2d) / 255.0f);
  EXPECT_EQ(c.g, float(0x7f) / 255.0f);
  EXPECT_EQ(c.b, float(0xe0) / 255.0f);
  EXPECT_EQ(c.a, 0.5f);
  const Color d = darken(c, 0.15);
  EXPECT_EQ(d.a, 0.5f);
  EXPECT_EQ(d.r, c.r + (0 - c.r) * 0.15f);
  const Color l = lighten(c, 0.1);
  EXPECT_EQ(l.g, c.g + (1 - c.g) * 0.1f);
  EXPECT_TRUE(colorEquals(withAlpha(c, 1), hexColor(0x2d7fe0, 1)));
}

class CanvasText : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuCanvas);
};

TEST_F(CanvasText, GlyphsAtRoundedPenPlusOffsetWithKerning) {
  for (double size : {20.0, 12.6}) {
    Canvas c = plainCanvas();
    const std::string text = "AVA W.";
    const double x = 3.3, y = 40.4;
    const double advance = drawText(c, *atlas, text, x, y, size, kRed);
    EXPECT_EQ(advance, measureText(*atlas, text, size)) << size;
    // Replay the contract: kerning at the unrounded size, entries at the rounded pixel size.
    const int32_t px = int32_t(std::lround(size));
    double pen = x;
    int32_t previous = 0;
    size_t quad = 0;
    bool kerned = false;
    for (char ch : text) {
      const int32_t g = glyphIndex(*atlas->font, ch);
      if (previous != 0) {
        const double k = kerning(*atlas->font, previous, g) * size / atlas->font->unitsPerEm;
        kerned |= k != 0;
        pen += k;
      }
      const GlyphEntry e = glyphEntry(*atlas, g, px);
      if (e.w > 0) {
        ASSERT_LT(quad * 4, c.vertices.size());
        const CanvasVertex& v = c.vertices[quad * 4];
        EXPECT_EQ(v.x, float(std::round(pen) + e.offsetX)) << ch << " at " << size;
        EXPECT_EQ(v.y, float(std::round(y) + e.offsetY)) << ch;
        EXPECT_EQ(c.vertices[quad * 4 + 2].x, float(std::round(pen) + e.offsetX + e.w));
        EXPECT_EQ(v.u, e.uMin);
        EXPECT_EQ(v.q[2], float(DrawMode::glyph));
        ++quad;
      }
      pen += e.advance;
      previous = g;
    }
    EXPECT_TRUE(kerned);
    EXPECT_EQ(c.vertices.size(), quad * 4);
    // One batch on the atlas texture after the empty first batch was reused.
    ASSERT_EQ(c.layers[0].size(), 1u);
    EXPECT_EQ(c.layers[0][0].texture, atlas->page->texture);
  }
  // Size 12.6 made 13-pixel entries only.
  for (const auto& [key, e] : atlas->glyphs) EXPECT_TRUE((key & 0xffffffffu) == 20 || (key & 0xffffffffu) == 13);
}

// A glyph's left edge and baseline are the pen's rounded to whole pixels, halves away from zero,
// also where the fraction is a hair below a half or the pen stands left of the canvas.
TEST_F(CanvasText, PenHalvesRoundAwayFromZero) {
  const GlyphEntry h = glyphEntry(*atlas, glyphIndex(*atlas->font, 'H'), 13);
  ASSERT_GT(h.w, 0);
  for (double x : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, -0.49999999999999994, 7.4999, -0.3,
                   3.0, -4.0, 1e6 + 0.5, 4503599627370497.0}) {
    Canvas c = plainCanvas();
    const double y = x + 20;
    drawText(c, *atlas, "H", x, y, 13, kRed);
    ASSERT_EQ(c.vertices.size(), 4u) << x;
    EXPECT_EQ(c.vertices[0].x, float(std::round(x) + h.offsetX)) << x;
    EXPECT_EQ(c.vertices[0].y, float(std::round(y) + h.offsetY)) << x;
  }
}

TEST_F(CanvasText, EmptyTextStrayBytesAndTransparentText) {
  Canvas c = plainCanvas();
  EXPECT_EQ(drawText(c, *atlas, "", 0, 10, 13, kRed), 0);
  EXPECT_TRUE(c.vertices.empty());
  // Transparent text records nothing but still measures.
  EXPECT_EQ(drawText(c, *atlas, "AV", 0, 10, 13, {1, 0, 0, 0}), measureText(*atlas, "AV", 13));
  EXPECT_TRUE(c.vertices.empty());
  // A stray 0x80 is the code point U+0080.
  drawText(c, *atlas, "\x80", 0, 10, 13, kRed);
  const GlyphEntry e = glyphEntry(*atlas, glyphIndex(*atlas->font, 0x80), 13);
  if (e.w > 0) {
    ASSERT_EQ(c.vertices.size(), 4u);
    EXPECT_EQ(c.vertices[0].u, e.uMin);
  } else {
    EXPECT_TRUE(c.vertices.empty());
  }
}

// A text records what pushQuad records for each of its glyphs: the same vertices, quads and
// batches, whether the text starts a batch, joins one or follows a clip.
TEST_F(CanvasText, GlyphsRecordAsPushQuadRecordsThem) {
  struct Case {
    const char* name;
    std::function<void(Canvas&)> before;
  };
  const std::vector<Case> cases = {
      {"alone", [](Canvas&) {}},
      {"after a fill", [](Canvas& c) { fillRect(c, {0, 0, 50, 50}, kRed); }},
      {"after glyphs of the same atlas", [&](Canvas& c) { drawText(c, *atlas, "ab", 1.25, 30, 13, kRed); }},
      {"in a clip", [](Canvas& c) { pushClip(c, {5, 5, 40, 30}); }},
      // A batch that holds triangles keeps each quad as its two triangles.
      {"after triangles of the same atlas",
       [&](Canvas& c) {
         useTexture(c, atlas->page->texture);
         for (int i = 0; i < 3; ++i) pushVertex(c, 5 + i, 6 + i * i, 0, 0, kRed, {}, 0, 0, 0);
       }},
  };
  const Color ink{0.2f, 0.4f, 0.6f, 0.8f};
  for (const Case& k : cases) {
    for (const char* text : {"Wave, fly", " Wavy AV To ", "x", " ", "   "}) {
      Canvas a = plainCanvas(), b = plainCanvas();
      k.before(a);
      k.before(b);
      const double x = 7.5, y = 20.3, size = 13;
      drawText(a, *atlas, text, x, y, size, ink);
      const TextRun* run = shapedText(*atlas, text, size);
      ASSERT_NE(run, nullptr);
      for (const TextRunGlyph& g : run->glyphs) {
        const GlyphEntry& e = g.entry;
        if (e.w < 1 || e.h < 1) continue;
        const double gx = std::round(x + g.pen) + e.offsetX, gy = std::round(y) + e.offsetY;
        pushQuad(b, gx, gy, gx + e.w, gy + e.h, ink, {0, 0, 0, 0}, 0, 0, float(DrawMode::glyph),
                 atlas->page->texture, e.uMin, e.vMin, e.uMax, e.vMax);
      }
      const std::string name = std::string(k.name) + ": " + text;
      ASSERT_EQ(a.vertices.size(), b.vertices.size()) << name;
      for (size_t i = 0; i < a.vertices.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.vertices[i], &b.vertices[i], sizeof(CanvasVertex)), 0) << name << " vertex " << i;
      ASSERT_EQ(a.quads.size(), b.quads.size()) << name;
      for (size_t i = 0; i < a.quads.size(); ++i) {
        const CanvasQuad &p = a.quads[i], &q = b.quads[i];
        EXPECT_TRUE(p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 && p.y1 == q.y1 && p.mode == q.mode &&
                    p.alpha == q.alpha)
            << name << " quad " << i;
      }
      ASSERT_EQ(a.layers[0].size(), b.layers[0].size()) << name;
      for (size_t i = 0; i < a.layers[0].size(); ++i) {
        const DrawBatch &p = a.layers[0][i], &q = b.layers[0][i];
        EXPECT_TRUE(p.first == q.first && p.count == q.count && p.texture == q.texture && p.hasClip == q.hasClip &&
                    p.onlyQuads == q.onlyQuads && p.firstQuad == q.firstQuad && p.mayHide == q.mayHide &&
                    p.quadPrograms == q.quadPrograms && p.largest == q.largest && p.left == q.left &&
                    p.top == q.top && p.right == q.right && p.bottom == q.bottom)
            << name << " batch " << i;
      }
    }
  }
}

TEST_F(CanvasText, AlignedTextIsCentredOnTheLine) {
  Canvas c = plainCanvas();
  const Rect r{10, 20, 200, 30};
  drawTextAligned(c, *atlas, "Hi", r, 13, kRed, 0.5);
  const double w = measureText(*atlas, "Hi", 13);
  const double a = fontAscent(*atlas, 13), d = fontDescent(*atlas, 13);
  const double x = r.x + (r.w - w) * 0.5, baseline = r.y + (r.h - (a - d)) / 2 + a;
  const GlyphEntry h = glyphEntry(*atlas, glyphIndex(*atlas->font, 'H'), 13);
  ASSERT_FALSE(c.vertices.empty());
  EXPECT_EQ(c.vertices[0].x, float(std::round(x) + h.offsetX));
  EXPECT_EQ(c.vertices[0].y, float(std::round(baseline) + h.offsetY));
}

}  // namespace
}  // namespace mirsel
