// A program of 1,000,000 lines written through the built-in Grbl post, read back, and timed line
// by line: the sizes a long 3D finishing job reaches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "post/gcodereader.h"
#include "post/gcodetime.h"
#include "post/gcodewriter.h"

namespace mirsel {
namespace {

constexpr int kMoves = 1000000;

// A raster of short feeds over a wavy surface, with an arc every 50 moves.
Toolpath finishingToolpath() {
  Tool t = newTool("6mm ball", ToolKind::ballNose, 6);
  t->toolNumber = 1;
  Toolpath tp = newToolpath("Finish", "3D Finish", t);
  tp->moves.reserve(kMoves);
  // The opening rapid counts as one of the kMoves, which is why the loop starts at 1.
  tp->moves.push_back(Move{MoveKind::rapid, 0, 0, 5, 0, 0, 0, 0, 0});
  double x = 0, y = 0;
  for (int i = 1; i < kMoves; ++i) {
    Move m;
    if (i % 50 == 0) {
      // Directions alternate: move 50 gives 50 / 50 = 1, odd, so clockwise, and move 100 gives 2,
      // so counter-clockwise.
      m.kind = (i / 50) % 2 ? MoveKind::arcCw : MoveKind::arcCcw;
      // The centre has to be taken before x advances. At move 50, x is 49 * 0.137 = 6.713, so the
      // centre is at 7.213 and the end at 7.713, a half circle of radius 0.5.
      m.cx = x + 0.5;
      m.cy = y;
      x += 1.0;
    } else {
      m.kind = MoveKind::feed;
      x += 0.137;
    }
    // Each row runs in the same direction and takes roughly 3,900 moves, so the million moves fill
    // about 257 rows and y ends near 64.
    if (x > 600) {
      x = 0;
      y += 0.25;
    }
    m.x = x;
    m.y = y;
    // Worked out after any change of row, so the depth belongs to the point where the move ends.
    // It stays between -3 and -1.
    m.z = -2 - std::sin(x * 0.05) * std::cos(y * 0.07);
    tp->moves.push_back(m);
  }
  return tp;
}

const Toolpath& fixture() {
  static Toolpath tp = finishingToolpath();
  return tp;
}

// The path is joined at compile time from the source directory macro. Every call loads the post
// again, so it is called ahead of the timed loops.
PostDef grbl() {
  return loadPostFile(MIRSEL_SOURCE_DIR "/assets/posts/Grbl_mm.pp", {});
}

// Generated on the first call and kept, so reading and line timing work on the same text and
// neither times its writing.
const std::string& programText() {
  static std::string text = gcodeText(grbl(), {fixture()}, GcodeJob{}, "bench.gcode", GcodeOptions{});
  return text;
}

int64_t lineCount(const std::string& text) {
  int64_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

void BM_WriteProgram(benchmark::State& state) {
  PostDef post = grbl();
  std::vector<Toolpath> tps{fixture()};
  int64_t lines = 0;
  for (auto _ : state) {
    MappedGcode g = generateMapped(post, tps, GcodeJob{}, "bench.gcode", GcodeOptions{});
    // The last line number of the first segment plus one is taken as the count, so a lastLine of 9
    // gives 10. With no segments the count is 0.
    lines = g.segments.empty() ? 0 : g.segments[0].lastLine + 1;
    benchmark::DoNotOptimize(g.text.data());
  }
  // The rate counter multiplies lines by the iterations and divides by the time: 1,000,000 lines
  // in 4 passes over 2 seconds give 2,000,000 lines per second.
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteProgram)->Unit(benchmark::kMillisecond);

void BM_ReadProgram(benchmark::State& state) {
  const std::string& text = programText();
  int64_t lines = lineCount(text);
  for (auto _ : state) {
    ParsedGcode g = parseGcodeProgram(text, {0, 0, 0});
    benchmark::DoNotOptimize(g.moves.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadProgram)->Unit(benchmark::kMillisecond);

void BM_LineTimes(benchmark::State& state) {
  const std::string& text = programText();
  std::vector<std::string> lines;
  // Cuts at each CR LF pair and steps over both characters, so "G0\r\nG1\r\n" becomes "G0" and
  // "G1". The copying is done before timing, leaving only cumulativeLineTimes in the loop.
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find("\r\n", p);
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  Kinematics k{5000, 5000, 1000, 500, 500, 200, 0.01};
  for (auto _ : state) {
    std::vector<double> cum = cumulativeLineTimes(lines, 1000, k);
    benchmark::DoNotOptimize(cum.data());
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LineTimes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
