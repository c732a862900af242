// Photo V-Carve of a 4000 x 3000 picture (depth samples per second), its box blur beside OpenCV's
// normalised box filter (OpenCV replicates the border where ours shrinks the window), and overlap
// removal and ordering of 2,000 square parts that share their edges.
#include <benchmark/benchmark.h>

#if MIRSEL_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>

#include "operations/cutpath.h"
#include "operations/photovcarve.h"

namespace mirsel {
namespace {

PictureInput bigPicture() {
  PictureInput p;
  p.width = 4000;
  p.height = 3000;
  p.rgba.resize(4ull * p.width * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double v = 0.5 + 0.25 * std::sin(x * 0.01) + 0.25 * std::cos(y * 0.013);
      char* px = p.rgba.data() + 4ull * (static_cast<size_t>(y) * p.width + x);
      px[0] = px[1] = px[2] = static_cast<char>(static_cast<int>(v * 255));
      px[3] = static_cast<char>(255);
    }
  p.w = 400;
  p.h = 300;
  return p;
}

Tool vbit() {
  Tool t = newTool("v", ToolKind::vBit, 12);
  t->includedAngle = 60;
  return t;
}

void BM_PhotoVCarve(benchmark::State& state) {
  static const PictureInput pic = bigPicture();
  const Tool tool = vbit();
  PhotoVCarveParams params;
  params.spacing = 50;
  OpSetup setup;
  setup.safeZ = 5;
  // The samples the rows take, laid out as the operation lays them.
  const double S = photoLineSpacing(tool, params);
  const double s = std::clamp(std::min(pic.w / pic.width, pic.h / pic.height), S / 8, S / 2);
  std::vector<Polyline> lines;
  parallelLines(Bounds{0, 0, pic.w, pic.h}, 0, S, s, 0, 0, 0, true, lines);
  size_t samples = 0;
  for (const Polyline& l : lines) samples += l.size();
  size_t moves = 0;
  for (auto _ : state) {
    Toolpath tp = photoVCarveOp(pic, {}, tool, params, setup, "photo");
    moves = tp->moves.size();
    benchmark::DoNotOptimize(tp);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_PhotoVCarve)->Unit(benchmark::kMillisecond);

std::vector<float> greyRaster() {
  std::vector<float> v(4000ull * 3000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 2654435761u % 1000) / 1000.0);
  return v;
}

void BM_BoxBlur(benchmark::State& state) {
  const std::vector<float> src = greyRaster();
  const int r = static_cast<int>(state.range(0));
  // The blur works in place: the picture is put back untimed, into the same memory each time, as
  // OpenCV's box filter below writes into an output it keeps.
  std::vector<float> v = src;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(src.begin(), src.end(), v.begin());
    state.ResumeTiming();
    boxBlur(v, 4000, 3000, r);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_BoxBlur)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond);

#if MIRSEL_OPENCV
void BM_OpenCvBoxFilter(benchmark::State& state) {
  std::vector<float> src = greyRaster();
  const int r = static_cast<int>(state.range(0));
  const cv::Mat in(3000, 4000, CV_32F, src.data());
  cv::Mat out;
  // One thread, as the blur it stands beside: OpenCV's own pool would fight over the pinned core.
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::blur(in, out, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_OpenCvBoxFilter)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond);
#endif

// 50 x 40 squares of side 10 side by side, every inner edge drawn twice.
std::vector<CutPath> sheetOfParts() {
  std::vector<CutPath> cuts;
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 50; ++i) {
      const double x = i * 10, y = j * 10;
      CutPath c;
      c.start = {x, y};
      for (Vec2 p : std::vector<Vec2>{{x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}}) {
        CutPoint q;
        q.x = p.x;
        q.y = p.y;
        q.power = 80;
        c.points.push_back(q);
      }
      cuts.push_back(std::move(c));
    }
  return cuts;
}

void BM_DropOverlaps(benchmark::State& state) {
  const std::vector<CutPath> sheet = sheetOfParts();
  for (auto _ : state) {
    std::vector<CutPath> cuts = sheet;
    dropOverlappingLines(cuts, 0.025);
    benchmark::DoNotOptimize(cuts.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_DropOverlaps)->Unit(benchmark::kMillisecond);

void BM_OrderCuts(benchmark::State& state) {
  std::vector<CutPath> sheet = sheetOfParts();
  dropOverlappingLines(sheet, 0.025);
  LaserCutParams params;
  params.bestStart = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<CutPath> out = orderCutPaths(sheet, params, 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_OrderCuts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
