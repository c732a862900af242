// One Inlay Wizard fit check of a text design 150 x 100 mm with a 60 degree V-bit, as the wizard's
// worker runs it after the settings rest for 0.4 s: milliseconds per check, and the check's share of
// that pause ("of_pause" below 1 means a check is done before the next pause would end). No peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/textpaths.h"
#include "fonts/ttf.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "operations/inlayparts.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

const char* const kInlayFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Two lines of capitals scaled to fill 150 x 100 mm.
std::vector<Path> inlayTextDesign() {
  FontPtr font = loadFontFile(kInlayFont);
  TextProps props;
  props.text = "INLAY\nLID";
  props.size = 40;
  props.lineSpacing = 1;
  std::vector<Path> paths = layoutTextPaths(props, font.get());
  Bounds b{1e300, 1e300, -1e300, -1e300};
  for (const Path& p : paths) {
    const Bounds pb = pathBounds(p);
    b = {std::min(b.minX, pb.minX), std::min(b.minY, pb.minY), std::max(b.maxX, pb.maxX), std::max(b.maxY, pb.maxY)};
  }
  const Affine2 fit = mulAffine(scaling(150 / (b.maxX - b.minX), 100 / (b.maxY - b.minY)),
                                Affine2{1, 0, 0, 1, -b.minX, -b.minY});
  for (Path& p : paths) p = transformPath(p, fit);
  return paths;
}

void BM_InlayFitCheckTextDesign(benchmark::State& state) {
  const std::vector<Path> design = inlayTextDesign();
  Tool vbit = newTool("V-bit 60", ToolKind::vBit, 12);
  vbit->includedAngle = 60;
  InlayParams params;
  params.depth = 0.5;
  params.surfaceGap = 1.5;
  params.stepWidth = 6;
  const OpSetup setup;
  bool ok = false;
  for (auto _ : state) {
    const InlayFitResult r = inlayFitCheck(design, vbit, nullptr, params, setup, 0);
    ok = r.ok;
    benchmark::DoNotOptimize(r.sink);
  }
  if (!ok) state.SkipWithError("the fit check did not run to its end");
  // Seconds per check over the 0.4 s pause (the library prints the inverted rate with an "s").
  state.counters["of_pause"] = benchmark::Counter(double(state.iterations()) * 0.4,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InlayFitCheckTextDesign)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace mirsel
