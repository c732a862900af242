// The Canvas's flush alone (laying the recorded batches out in drawing order, the index list and the
// draw calls) over the recording GPU backend, for records made once: a tall list of 2,000 rows
// drawn whole (a tick box, an icon, a name and a delete icon per row, four batches a row), the
// same rows in a scrolled 600-pixel view whose clip leaves most of them out, with an opaque panel
// and a translucent overlay above, and the rows of a settings form, text over rounded fields. The
// recording is outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "gpu/gpu_recording.h"
#include "ui/canvas.h"

namespace {

using namespace mirsel;

const char* const kFlushFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFlushRows = 2000, kRowHeight = 24, kListWidth = 380;

void recordRows(Canvas& c, const GlyphAtlasPtr& font, const GpuTexture& icons, double top) {
  const Color ink = hexColor(0x202020, 1), box = hexColor(0x606060, 1), pick = hexColor(0x3070d0, 0.3);
  for (int i = 0; i < kFlushRows; ++i) {
    const double y = top + i * kRowHeight;
    if (i == 35) fillRoundRect(c, {4, y, kListWidth - 8.0, kRowHeight}, 3, pick);
    strokeRoundRect(c, {8, y + 5, 14, 14}, 3, 1, box);
    drawImage(c, icons, {28, y + 4, 16, 16}, ink, 0, 0, 0.25, 0.25);
    drawText(c, *font, "Part " + std::to_string(i + 1), 50, y + 17, 13, ink);
    drawImage(c, icons, {kListWidth - 24.0, y + 4, 16, 16}, ink, 0.25, 0, 0.5, 0.25);
  }
}

// What both scenes start from: the recording backend installed, a canvas pipeline, the font and a
// texture of icons.
struct FlushScene {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  CanvasPtr canvas = newCanvasPipeline();
  GlyphAtlasPtr font = loadGlyphAtlas(kFlushFont);
  GpuTexture icons = gpuNewTexture(64, 64, TextureFormat::rgba8, nullptr, true, true);
};

void timeFlush(benchmark::State& state, FlushScene& scene) {
  Canvas& c = *scene.canvas;
  for (auto _ : state) {
    // The recording backend's log would otherwise grow by every flush's calls for the whole run,
    // its reallocations timed with the flush; no driver keeps such a log.
    scene.gpu.clear();
    flushCanvas(c);
  }
  state.counters["draws"] = c.lastDrawCount;
  state.counters["vertices"] = c.lastVertexCount;
}

void BM_FlushTallList(benchmark::State& state) {
  FlushScene scene;
  Canvas& c = *scene.canvas;
  beginCanvas(c, kListWidth, kFlushRows * kRowHeight + 40);
  recordRows(c, scene.font, scene.icons, 20);
  timeFlush(state, scene);
}
BENCHMARK(BM_FlushTallList)->Unit(benchmark::kMicrosecond);

void BM_FlushScrolledList(benchmark::State& state) {
  FlushScene scene;
  Canvas& c = *scene.canvas;
  beginCanvas(c, 1280, 800);
  fillRect(c, {0, 0, 1280, 800}, hexColor(0xf0f0f0, 1));
  pushClip(c, {0, 100, kListWidth, 600});
  recordRows(c, scene.font, scene.icons, 100 - 300 * kRowHeight);
  popClip(c);
  fillRect(c, {kListWidth, 0, 900, 800}, hexColor(0xffffff, 1));
  setCanvasLayer(c, 1);
  fillRoundRect(c, {200, 200, 600, 300}, 6, hexColor(0x000000, 0.4));
  timeFlush(state, scene);
}
BENCHMARK(BM_FlushScrolledList)->Unit(benchmark::kMicrosecond);

// The rows of a settings form: a label in a 110-pixel cell, a rounded field (frame and fill) with
// its value and unit drawn over it, and every fourth row a check box with its label; a dark
// heading bar every twelfth row. Text lies on shapes drawn in other draws, which is where the
// flush must look below each run of glyphs.
void BM_FlushFormRows(benchmark::State& state) {
  FlushScene scene;
  Canvas& c = *scene.canvas;
  constexpr int kFormRows = 60, kFormWidth = 360, kFormRow = 28;
  beginCanvas(c, kFormWidth, kFormRows * kFormRow + 20);
  const Color ink = hexColor(0x202020, 1), frame = hexColor(0x909090, 1), field = hexColor(0xffffff, 1);
  const Color heading = hexColor(0x304050, 1), light = hexColor(0xf0f0f0, 1);
  fillRect(c, {0, 0, double(kFormWidth), kFormRows * kFormRow + 20.0}, hexColor(0xe8e8e8, 1));
  for (int i = 0; i < kFormRows; ++i) {
    const double y = 10 + i * kFormRow;
    if (i % 12 == 0) {
      fillRoundRect(c, {4, y, kFormWidth - 8.0, kFormRow - 4.0}, 4, heading);
      drawText(c, *scene.font, "Section " + std::to_string(i / 12 + 1), 12, y + 17, 13, light);
      continue;
    }
    if (i % 4 == 0) {
      strokeRoundRect(c, {10, y + 6, 14, 14}, 3, 1, frame);
      drawText(c, *scene.font, "Option number " + std::to_string(i), 32, y + 18, 13, ink);
      continue;
    }
    drawText(c, *scene.font, "Setting " + std::to_string(i), 10, y + 18, 13, ink);
    fillRoundRect(c, {110, y + 2, kFormWidth - 120.0, kFormRow - 6.0}, 4, field);
    strokeRoundRect(c, {110, y + 2, kFormWidth - 120.0, kFormRow - 6.0}, 4, 1, frame);
    drawText(c, *scene.font, std::to_string(i * 7 % 100) + ".250", 118, y + 18, 13, ink);
    drawText(c, *scene.font, "mm", kFormWidth - 36.0, y + 18, 13, frame);
  }
  timeFlush(state, scene);
}
BENCHMARK(BM_FlushFormRows)->Unit(benchmark::kMicrosecond);

}  // namespace
