// A program of about 1,000,000 lines from the built-in Grbl post, two tools with a tool change,
// prepared into a job (line rules, the reader, the toolpaths and the time estimate) beside the
// G-code reader alone on the same text: the floor the preparation cannot go below.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "machinejobs/program.h"
#include "post/gcodereader.h"
#include "post/gcodewriter.h"
#include "../support/grblprogram.h"

namespace mirsel {
namespace {

const std::string& programText() { return grblMillionLineProgram(); }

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
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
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
