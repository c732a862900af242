// The tool-tip surface of a 2000 x 2000 grid at 0.1 mm cells with a 6 mm tool: the End Mill beside
// OpenCV's dilate with the same disc, the Ball Nose beside the plain loop over every cutter cell.
// Each benchmark reports the process's peak resident memory; run them one at a time
// (--benchmark_filter) for a peak of their own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "toolpaths/machmodel.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

// 2000 cells of 0.1 mm make a square of 200 mm with 4 million heights.
constexpr int32_t kSide = 2000;
constexpr double kCell = 0.1;

// Built on the first call and then shared by the benchmarks, which all fetch it before their timed
// loop.
const MachiningModel& model() {
  static const MachiningModel m = [] {
    MachiningModel mm = flatMachiningModel(kSide * kCell, kSide * kCell, 0, 0, kCell, 0, 0, -20);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        mm.grid->data[size_t(y) * kSide + x] =
            float(-6 + 2.5 * std::sin(x * 0.013) * std::cos(y * 0.021) + 0.4 * std::sin((x + 2 * y) * 0.11));
    return mm;
  }();
  return m;
}

// ru_maxrss is in KiB on Linux, hence the division. It is a high-water mark that never falls, so a
// later benchmark in the same process reports at least the peak of the earlier ones.
void peak(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peakMiB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_TipEndMill(benchmark::State& state) {
  const MachiningModel& m = model();
  Tool t = newTool("6 mm", ToolKind::endMill, 6);
  for (auto _ : state) benchmark::DoNotOptimize(toolTipSurface(m, *t, 0, 0, 0));
  peak(state);
}

void BM_OpenCvDilateDisc(benchmark::State& state) {
  const MachiningModel& m = model();
  const int R = int(std::ceil(3 / kCell));
  cv::Mat kernel = cv::Mat::zeros(2 * R + 1, 2 * R + 1, CV_8U);
  for (int j = -R; j <= R; ++j) {
    // The squared half width of the disc at row j. For j = 18 it is 9 - 3.24 = 5.76, whose root
    // 2.4 mm is 24 cells; the 1e-9 keeps a quotient rounded just below 24 from dropping to 23.
    const double P = 9 - (j * kCell) * (j * kCell);
    if (P < 0) continue;
    const int w = int(std::floor(std::sqrt(P) / kCell + 1e-9));
    for (int i = -w; i <= w; ++i) kernel.at<uint8_t>(j + R, i + R) = 1;
  }
  // Wraps the model's own heights without copying them. The cast only satisfies the constructor:
  // dilate reads src and writes to dst.
  cv::Mat src(kSide, kSide, CV_32F, const_cast<float*>(m.grid->data.data()));
  cv::Mat dst;
  for (auto _ : state) {
    // A flat tool rests on the highest cell under its disc, which is what dilate finds. The border
    // value lies far below every height, so cells outside the grid never win.
    cv::dilate(src, dst, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(-1e30));
    benchmark::DoNotOptimize(dst.data);
  }
  peak(state);
}

void BM_TipBallNose(benchmark::State& state) {
  const MachiningModel& m = model();
  Tool t = newTool("6 mm", ToolKind::ballNose, 6);
  for (auto _ : state) benchmark::DoNotOptimize(toolTipSurface(m, *t, 0, 0, 0));
  peak(state);
}

// Every cutter cell at every grid cell.
void BM_PlainBallNoseLoop(benchmark::State& state) {
  const MachiningModel& m = model();
  Tool t = newTool("6 mm", ToolKind::ballNose, 6);
  const int R = int(std::ceil(3 / kCell));
  std::vector<float> h(size_t(2 * R + 1) * (2 * R + 1));
  for (int j = -R; j <= R; ++j)
    for (int i = -R; i <= R; ++i) {
      // Cells the tool does not reach stay infinite. Subtracted in the loop below they give minus
      // infinity, which never beats t.
      const double z = toolHeightAt(*t, std::hypot(i, j) * kCell);
      h[size_t(j + R) * (2 * R + 1) + (i + R)] = std::isinf(z) ? INFINITY : float(z);
    }
  std::vector<float> out(size_t(kSide) * kSide);
  const float* g = m.grid->data.data();
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        float t = -1e30f;
        for (int j = std::max(-R, -y); j <= std::min(R, kSide - 1 - y); ++j) {
          const float* row = g + size_t(y + j) * kSide;
          // Points at the middle of the table row, so hr[i] is valid for i from -R to R.
          const float* hr = h.data() + size_t(j + R) * (2 * R + 1) + R;
          for (int i = std::max(-R, -x); i <= std::min(R, kSide - 1 - x); ++i) {
            // The tip height at which this cutter cell just touches the surface: a surface at -4
            // under a cell 0.6 above the tip gives -4.6. The largest over all cells is the lowest
            // tip that cuts into none.
            const float v = row[x + i] - hr[i];
            if (v > t) t = v;
          }
        }
        out[size_t(y) * kSide + x] = t;
      }
    benchmark::DoNotOptimize(out.data());
  }
  peak(state);
}

BENCHMARK(BM_TipEndMill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCvDilateDisc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TipBallNose)->Unit(benchmark::kMillisecond)->Iterations(1);
// Up to 61 x 61 = 3,721 cutter cells for each of 4 million grid cells is nearly 15 billion steps a
// pass, so one pass is enough to time.
BENCHMARK(BM_PlainBallNoseLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace mirsel
