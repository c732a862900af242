// A panel-like frame (2,000 rounded rects, 500 segments, 300 rings, 400 text runs, 3 clip regions)
// recorded and flushed by the Canvas on llvmpipe, beside the same scene through Dear ImGui's
// ImDrawList and its OpenGL 3 backend. Both time the processor's side of a frame (recording, vertex
// upload and draw calls); the driver finishes each frame outside the timing. Needs an X display with
// GLX (the tests' Xvfb will do). The counter "draws" is the draw calls of one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imgui_side.h"
#include "ui/canvas.h"

namespace {

using namespace mirsel;

constexpr int kWidth = 1280, kHeight = 800;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The scene, as positions every frame draws again.
struct Item {
  // The meaning of the position depends on the kind: the top left corner of a rectangle or text,
  // the start of a segment, the centre of a ring.
  float x, y;
  int kind;  // 0 rounded rect, 1 segment, 2 ring, 3 text
  std::string text;
};

// Built once and shared by both benchmarks. Items are appended kind by kind in ascending order,
// and both frame loops depend on that: they change the clip region whenever the kind changes, so
// interleaved kinds would use up the three regions early.
const std::vector<Item>& scene() {
  static const std::vector<Item> items = [] {
    std::vector<Item> out;
    // Lays items out row by row, with integer division giving the row. Item 45 in 40 columns of 31
    // x 15 is column 5, row 1, so it lands at (5 * 31 + 4, 1 * 15 + 4) = (159, 19).
    auto at = [](int i, int columns, float w, float h) { return std::pair<float, float>{(i % columns) * w + 4, (i / columns) * h + 4}; };
    for (int i = 0; i < 2000; ++i) {
      auto [x, y] = at(i, 40, 31, 15);
      out.push_back({x, y, 0, {}});
    }
    for (int i = 0; i < 500; ++i) {
      auto [x, y] = at(i, 25, 50, 25);
      out.push_back({x, y + 10, 1, {}});
    }
    for (int i = 0; i < 300; ++i) {
      auto [x, y] = at(i, 30, 42, 30);
      out.push_back({x + 10, y + 200, 2, {}});
    }
    for (int i = 0; i < 400; ++i) {
      auto [x, y] = at(i, 8, 160, 16);
      // The number makes all 400 strings different, from 1000 to 1399, while their glyphs repeat.
      out.push_back({x, y + 420, 3, "Feed rate " + std::to_string(1000 + i) + " mm/min"});
    }
    return out;
  }();
  return items;
}

// Given out in order of kind: rectangles get the first, segments the second, rings the third, and
// text is drawn unclipped. Rectangle rows start at y = 4 + 15 * row, so those from row 22 (y =
// 334) lie below the first region's edge at 320 but are still submitted by both sides.
const Rect kClips[3] = {{0, 0, 1280, 320}, {0, 190, 1280, 260}, {0, 410, 1280, 390}};

void ensureWindow() { benchui::ensureWindow("mirsel ui bench", kWidth, kHeight); }

void BM_PanelFrame_Canvas(benchmark::State& state) {
  // Must come before the pipeline, atlas and target are created, as they need a current context.
  ensureWindow();
  CanvasPtr canvas = newCanvasPipeline();
  GlyphAtlasPtr atlas = loadGlyphAtlas(kFont);
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  const Color fill = rgba(0.9, 0.92, 0.95, 1), line = rgba(0.2, 0.3, 0.4, 1), ink = rgba(0.1, 0.1, 0.1, 1);
  auto frame = [&] {
    Canvas& c = *canvas;
    beginCanvas(c, kWidth, kHeight);
    size_t clip = 0;
    int lastKind = -1;
    for (const Item& it : scene()) {
      // On a change of kind the previous region is popped before the next is pushed, so at most
      // one is active. The change to text pops the third and pushes none, which leaves the clip
      // stack balanced at the end; a scene ending in another kind would need a final pop.
      if (it.kind != lastKind) {
        if (lastKind >= 0 && lastKind < 3) popClip(c);
        if (clip < 3) pushClip(c, kClips[clip++]);
        lastKind = it.kind;
      }
      switch (it.kind) {
        case 0: fillRoundRect(c, {it.x, it.y, 28, 12}, 4, fill); break;
        case 1: drawSegment(c, it.x, it.y, it.x + 40, it.y + 8, 1.5, line); break;
        case 2: strokeCircle(c, {it.x, it.y}, 9, 1.5, line); break;
        // The 12 added to y moves from the top of the text to where this call places it; ImGui's
        // AddText takes the top left corner and so gets y unchanged.
        default: drawText(c, *atlas, it.text, it.x, it.y + 12, 13, ink); break;
      }
    }
    // The scene has been recorded by now; the target is only bound around the flush that draws it.
    gpuBeginTarget(target, clearColor(1, 1, 1, 1, false));
    flushCanvas(c);
    gpuEndTarget(nullptr);
  };
  frame();  // glyphs cached
  for (auto _ : state) {
    frame();
    // Waiting for the driver here keeps one frame's queued work from delaying the next timed one.
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
  state.counters["draws"] = canvas->lastDrawCount;
  state.counters["vertices"] = canvas->lastVertexCount;
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
}

void BM_PanelFrame_ImGui(benchmark::State& state) {
  ensureWindow();
  ImFont* font = benchui::startImGui(kWidth, kHeight, kFont, 13.0f);
  ImGuiIO& io = ImGui::GetIO();
  // The Canvas colours as bytes: 0.9, 0.92 and 0.95 times 255 round to 230, 235 and 242. Change
  // both sets together.
  const ImU32 fill = IM_COL32(230, 235, 242, 255), line = IM_COL32(51, 77, 102, 255), ink = IM_COL32(26, 26, 26, 255);
  int draws = 0, vertices = 0;
  auto frame = [&] {
    // The backend's NewFrame goes first because it creates its shaders and font texture when they
    // do not exist yet.
    ImGui_ImplOpenGL3_NewFrame();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    // This list needs no window, so no window layout or decoration adds to the measured frame.
    ImDrawList* d = ImGui::GetBackgroundDrawList();
    size_t clip = 0;
    int lastKind = -1;
    for (const Item& it : scene()) {
      if (it.kind != lastKind) {
        if (lastKind >= 0 && lastKind < 3) d->PopClipRect();
        if (clip < 3) {
          const Rect& r = kClips[clip++];
          // ImGui wants two corners instead of a size: the second region, y 190 and height 260,
          // becomes 190 to 450.
          d->PushClipRect(ImVec2(float(r.x), float(r.y)), ImVec2(float(r.x + r.w), float(r.y + r.h)));
        }
        lastKind = it.kind;
      }
      switch (it.kind) {
        case 0: d->AddRectFilled(ImVec2(it.x, it.y), ImVec2(it.x + 28, it.y + 12), fill, 4); break;
        case 1: d->AddLine(ImVec2(it.x, it.y), ImVec2(it.x + 40, it.y + 8), line, 1.5f); break;
        // A segment count of 0 lets ImGui choose the number of sides from the radius.
        case 2: d->AddCircle(ImVec2(it.x, it.y), 9, line, 0, 1.5f); break;
        default: d->AddText(font, 13, ImVec2(it.x, it.y), ink, it.text.c_str()); break;
      }
    }
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    draws = benchui::imguiDrawCalls(data);
    vertices = data->TotalVtxCount;
    ImGui_ImplOpenGL3_RenderDrawData(data);
  };
  frame();
  for (auto _ : state) {
    frame();
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  // Ends the context so that another run of this function can start its own; the counters come
  // from local copies.
  benchui::stopImGui();
}

}  // namespace

BENCHMARK(BM_PanelFrame_Canvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelFrame_ImGui)->Unit(benchmark::kMillisecond);
