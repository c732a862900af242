// The 3D picture of a part cut by a 200,000-move toolpath, made a slice each frame within a 30 ms
// budget on the display's driver (llvmpipe under Xvfb), as the quote upkeep makes it. No library
// makes this picture; the figures stand alone. Counters: frames, total milliseconds of the calls,
// the longest call and the picture's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "../support/benchgl.h"
#include "document/sheets.h"
#include "pdf/pdfimage.h"
#include "print/partpictures.h"
#include "print/printstate.h"
#include "state/appcontext.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"
#include "views/renderer3d.h"

namespace {

using namespace mirsel;
using PictureClock = std::chrono::steady_clock;

constexpr int32_t kPictureMoves = 200000;

// A 6 mm end mill in 0.5 mm moves raster-clearing a 190 x 190 mm area of a 300 x 200 x 18 mm
// stock, 3 mm deep.
AppContextRef pictureProject() {
  auto app = std::make_shared<AppContext>();
  app->document = makeDocument();
  setStockSetup(*app->document, 300, 200, 18, Origin::bottomLeft, ZZero::materialSurface);
  Toolpath tp = newToolpath("Raster", "Pocket", newTool("End Mill 6", ToolKind::endMill, 6));
  tp->id = 1;
  rapidMove(*tp, 5, 5, 5);
  feedMove(*tp, 5, 5, -3, 1000);
  for (int32_t i = 2; i < kPictureMoves; ++i) {
    const int32_t row = (i / 380) % 380, col = i % 380;
    const double x = (row % 2 == 0) ? 5 + col * 0.5 : 195 - col * 0.5;
    feedMove(*tp, x, 5 + row * 0.5, -3, 1000);
  }
  app->document->toolpaths = {tp};
  app->renderer3d = newRenderer3D();
  return app;
}

void BM_PartPictureInFrames(benchmark::State& state) {
  ensureBenchGl();
  AppContextRef app = pictureProject();
  double frames = 0, totalMs = 0, longest = 0;
  int32_t width = 0, height = 0;
  for (auto _ : state) {
    printOf(*app).pictureCache.clear();
    setWantedPictures(*app, {{0, 0}});
    frames = totalMs = longest = 0;
    while (pendingPictureCount(*app) > 0) {
      const auto start = PictureClock::now();
      stepPictures(*app, 30);
      const double ms = std::chrono::duration<double, std::milli>(PictureClock::now() - start).count();
      totalMs += ms;
      longest = std::max(longest, ms);
      frames += 1;
    }
    if (PdfImagePtr picture = cachedPicture(*app, pictureKey(*app, 0, 0))) {
      width = picture->width;
      height = picture->height;
    }
  }
  state.counters["frames"] = frames;
  state.counters["total_ms"] = totalMs;
  state.counters["longest_ms"] = longest;
  state.counters["width"] = width;
  state.counters["height"] = height;
  setWantedPictures(*app, {});
  app->renderer3d.reset();
}
BENCHMARK(BM_PartPictureInFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
