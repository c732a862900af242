// A program of about 1,000,000 lines from the built-in Grbl post, two tools with a tool change,
// prepared into a job (line rules, the reader, the toolpaths and the time estimate) beside the
// G-code reader alone on the same text: the floor the preparation cannot go below.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "machinejobs/program.h"
#include "post/gcodereader.h"
#include "post/gcodewriter.h"

namespace mirsel {
namespace {

constexpr int kMovesPerTool = 500000;

// A zigzag over a rippled surface, rows 0.3 mm apart.
Toolpath zigzag(int number, double step) {
  Tool t = newTool(number == 1 ? "6mm flat" : "3mm ball", number == 1 ? tkEndMill : tkBallNose, 6.0 / number);
  t->toolNumber = number;
  Toolpath tp = newToolpath("Tool " + std::to_string(number), "3D Finish", t);
  tp->moves.reserve(kMovesPerTool);
  rapidMove(*tp, 0, 0, 5);
  double x = 0, y = 0, dir = 1;
  for (int i = 1; i < kMovesPerTool; ++i) {
    x += dir * step;
    if (x > 400 || x < 0) {
      dir = -dir;
      x += 2 * dir * step;
      y += 0.3;
    }
    feedMove(*tp, x, y, -1.5 - std::sin(x * 0.04) * std::cos(y * 0.06), 1500);
  }
  return tp;
}

const std::string& programText() {
  static const std::string text = [] {
    PostDef post = loadPostFile(MIRSEL_SOURCE_DIR "/assets/posts/Grbl_mm.pp", {});
    return gcodeText(post, {zigzag(1, 0.21), zigzag(2, 0.17)}, GcodeJob{}, "bench.gcode", GcodeOptions{});
  }();
  return text;
}

void countLines(benchmark::State& state, const std::string& text) {
  int64_t lines = 1;
  for (char c : text) lines += c == '\n';
  state.counters["lines"] = static_cast<double>(lines);
  // Seconds per million lines: the time of one pass scaled to 1,000,000 lines.
  state.counters["s_per_million_lines"] = benchmark::Counter(
      static_cast<double>(lines) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PrepareProgram(benchmark::State& state) {
  const std::string& text = programText();
  PrepareOptions o;
  o.name = "bench";
  o.defaultTool = newTool("End Mill 6mm", tkEndMill, 6);
  o.withoutComments = true;
  o.limits = Kinematics{5000, 5000, 1000, 500, 500, 200, 0.01};
  for (auto _ : state) {
    JobProgram job = prepareProgram(text, o);
    benchmark::DoNotOptimize(job.lineTimes.data());
  }
  countLines(state, text);
}
BENCHMARK(BM_PrepareProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadProgramAlone(benchmark::State& state) {
  const std::string& text = programText();
  for (auto _ : state) {
    ParsedGcode g = parseGcodeProgram(text, {0, 0, 0});
    benchmark::DoNotOptimize(g.moves.data());
  }
  countLines(state, text);
}
BENCHMARK(BM_ReadProgramAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace mirsel
