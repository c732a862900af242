// Reading a 50 MB DXF drawing, beside dxflib reading the same text into callbacks that do nothing,
// and writing 100,000 paths. Both report bytes per second of DXF text.
#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "importexport/dxfreader.h"
#include "importexport/dxfwriter.h"

namespace mirsel {
namespace {

// Parts as a design holds them: rectangles, circles, rounded and arc-bowed outlines, straight
// lines and an occasional Bézier curve, scattered over a sheet.
std::vector<Path> designPaths(size_t count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 2000), size(2, 80), bulge(-1, 1);
  std::vector<Path> paths;
  paths.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
    switch (i % 5) {
      case 0: paths.push_back(rectPath(x, y, w, h)); break;
      case 1: paths.push_back(circlePath(x, y, w / 2)); break;
      case 2: paths.push_back(roundedRectPath(x, y, w, h, std::min(w, h) / 4)); break;
      case 3: {
        Path p = newPath(false);
        moveTo(p, x, y);
        for (int k = 1; k <= 12; ++k) arcTo(p, x + k * w / 12, y + (k % 2) * h / 6, bulge(rng) * 0.5);
        lineTo(p, x + w, y + h);
        cubicTo(p, x + w, y + 2 * h, x, y - h, x, y + h);
        paths.push_back(p);
        break;
      }
      default: paths.push_back(pathFromPoints({{x, y}, {x + w, y + h}}, false)); break;
    }
  }
  return paths;
}

// The writer's text of enough parts to make 50 MB (about 830 bytes a part).
const std::string& drawing50MB() {
  static const std::string text = writeDxf(designPaths(60'500), "0");
  return text;
}

void BM_ParseDxf(benchmark::State& state) {
  const std::string& text = drawing50MB();
  size_t shapes = 0;
  for (auto _ : state) {
    DxfDrawing d = parseDxf(text);
    shapes = d.shapes.size();
    benchmark::DoNotOptimize(d);
  }
  state.counters["shapes"] = static_cast<double>(shapes);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDxf)->Unit(benchmark::kMillisecond)->UseRealTime();

// dxflib's reader: every group parsed and handed to callbacks that keep nothing.
void BM_DxflibIn(benchmark::State& state) {
  const std::string& text = drawing50MB();
  for (auto _ : state) {
    std::stringstream in(text);
    DL_CreationAdapter sink;
    DL_Dxf dxf;
    benchmark::DoNotOptimize(dxf.in(in, &sink));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DxflibIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteDxf(benchmark::State& state) {
  std::vector<Path> paths = designPaths(100'000);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = writeDxf(paths, "0");
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mirsel
