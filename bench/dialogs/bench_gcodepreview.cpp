// G-code colouring over a program of about 1,000,000 lines from the built-in Grbl post, beside the
// G-code reader on the same text, and one frame of the G-code Preview scrolled to the middle of it:
// the frame draws only the lines in view, so its time does not grow with the program.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "dialogs/gcodepreview.h"
#include "imgui_side.h"
#include "post/gcodereader.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"
#include "../support/grblprogram.h"
#include "../support/offscreenwindow.h"

namespace mirsel {
namespace {

// Both text benchmarks work straight on the shared program string, one cutting it into lines for
// the tokenizer and one handing it whole to the reader. The frame benchmark passes the same string
// through setPreviewProgram into an AppContext and draws the window into an offscreen target. It
// needs its untimed frames first, because the scroll position can be set only once the content
// height is known.
constexpr int kPreviewBenchWidth = 1280, kPreviewBenchHeight = 800;
const char* const kPreviewBenchFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kPreviewBenchBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

void previewBenchLines(benchmark::State& state, const std::string& text) {
  int64_t lines = 0;
  for (char c : text) lines += c == '\n';
  state.counters["lines"] = double(lines);
}

void BM_TokenizeGcode(benchmark::State& state) {
  const std::string& text = grblMillionLineProgram();
  for (auto _ : state) {
    size_t tokens = 0, p = 0;
    // Each piece excludes its newline, and a last line without one ends at the text's size. For
    // "G0\nG1" the pieces start at 0 and 3, then p becomes 6, past the size of 5, and the loop
    // ends.
    while (p < text.size()) {
      size_t nl = text.find('\n', p);
      if (nl == std::string::npos) nl = text.size();
      tokens += tokenizeGcode(std::string_view(text).substr(p, nl - p)).size();
      p = nl + 1;
    }
    benchmark::DoNotOptimize(tokens);
  }
  previewBenchLines(state, text);
}
BENCHMARK(BM_TokenizeGcode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseGcodeProgram(benchmark::State& state) {
  const std::string& text = grblMillionLineProgram();
  for (auto _ : state) {
    ParsedGcode g = parseGcodeProgram(text, {0, 0, 0});
    benchmark::DoNotOptimize(g.moves.data());
  }
  previewBenchLines(state, text);
}
BENCHMARK(BM_ParseGcodeProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewFrameMidScroll(benchmark::State& state) {
  benchui::ensureWindow("mirsel preview bench", kPreviewBenchWidth, kPreviewBenchHeight);
  auto window = offscreenWindow(kPreviewBenchWidth, kPreviewBenchHeight);
  CanvasPtr canvas = newCanvasPipeline();
  UiContextPtr ui =
      newUiContext(window, canvas, loadGlyphAtlas(kPreviewBenchFont), loadGlyphAtlas(kPreviewBenchBold));
  GpuTarget target = gpuNewTarget(kPreviewBenchWidth, kPreviewBenchHeight, false, 0, TextureFormat::rgba8, false);
  AppContext app;
  app.ui = ui;
  setPreviewProgram(app, grblMillionLineProgram());
  gcodePreviewOf(app).dialog->open = true;
  auto frame = [&] {
    beginUiFrame(*ui, 1.0 / 60);
    gcodePreviewWindow(app);
    const Color bg = ui->theme.windowBg;
    // The target is bound before endUiFrame, so that whatever it draws lands in the offscreen
    // texture.
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    endUiFrame(*ui);
    gpuEndTarget(nullptr);
  };
  for (int i = 0; i < 2; ++i) frame();  // placed, content measured
  // Scroll states are picked by type and by a content height above 1e6, so shorter scroll areas
  // keep their offset. Before the height is measured nothing would match, and the timed frames
  // would show the top of the program.
  for (auto& [id, st] : ui->states)
    if (auto s = std::dynamic_pointer_cast<ScrollState>(st); s && s->contentHeight > 1e6)
      s->offset = s->contentHeight / 2;
  frame();  // glyphs cached
  gpuFinish();
  for (auto _ : state) {
    frame();
    // Waiting for the GPU inside the loop makes each round include the drawing, not just the
    // queuing of commands.
    gpuFinish();
  }
  state.counters["lines"] = double(gcodePreviewOf(app).lineCount);
  state.counters["vertices"] = canvas->lastVertexCount;
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
}
BENCHMARK(BM_PreviewFrameMidScroll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirsel
