// compile() of every shipped vertex and fragment pair, beside glslangValidator making Vulkan SPIR-V
// of the same two files (-V -R -g0, with the bindings and locations it asks for mapped for it).
// The tool's time is counted less its start-up, timed as "glslangValidator --version" beside it.
// Counters: the words of both modules.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "shaders/shaders.h"
#include "ui/canvas.h"
#include "views/renderer3d.h"
#include "views/renderer3d_terrain.h"

extern char** environ;

namespace {

struct BenchPair {
  std::string name, vertex, fragment;
};

const std::vector<BenchPair>& benchPairs() {
  static const std::vector<BenchPair> pairs = [] {
    std::vector<BenchPair> out = {{"canvas", mirsel::canvasVertexSource(), mirsel::canvasFragmentSource()}};
    const auto add = [&](const auto& sources) {
      for (const mirsel::ProgramSource& s : sources)
        out.push_back({s.name, mirsel::withHeightInclude(s.vertex), mirsel::withHeightInclude(s.fragment)});
    };
    add(mirsel::renderer3dSources());
    add(mirsel::terrainProgramSources());
    add(mirsel::lineProgramSources());
    add(mirsel::sweepProgramSources());
    return out;
  }();
  return pairs;
}

void BM_MirselCompile(benchmark::State& state) {
  const BenchPair& p = benchPairs()[static_cast<size_t>(state.range(0))];
  size_t words = 0;
  for (auto _ : state) {
    const mirsel::CompiledShader c = mirsel::compile(p.vertex, p.fragment);
    words = c.vertexWords.size() + c.fragmentWords.size();
    benchmark::DoNotOptimize(words);
  }
  state.SetLabel(p.name);
  state.counters["words"] = static_cast<double>(words);
}

// Runs the tool in the folder; the seconds it took, or a negative number when it failed.
double benchRun(const std::filesystem::path& folder, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const auto t0 = std::chrono::steady_clock::now();
  // The tool names its inputs and its version on standard output; the report stays readable.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int status = -1;
  const bool started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  if (started) waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::filesystem::current_path(before);
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_Glslang(benchmark::State& state) {
  const BenchPair& p = benchPairs()[static_cast<size_t>(state.range(0))];
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mirsel-bench-shaders-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "p.vert") << p.vertex;
  std::ofstream(folder / "p.frag") << p.fragment;
  for (auto _ : state) {
    const double compileSeconds =
        benchRun(folder, {"glslangValidator", "-V", "-R", "-g0", "--amb", "--aml", "p.vert", "p.frag"});
    const double startSeconds = benchRun(folder, {"glslangValidator", "--version"});
    if (compileSeconds < 0 || startSeconds < 0) {
      state.SkipWithError("glslangValidator failed (glslang-tools?)");
      break;
    }
    state.SetIterationTime(std::max(compileSeconds - startSeconds, 1e-9));
  }
  state.SetLabel(p.name);
  const auto size = [&](const char* name) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(folder / name, ec);
    return ec ? 0.0 : static_cast<double>(bytes / 4);
  };
  state.counters["words"] = size("vert.spv") + size("frag.spv");
  std::filesystem::remove_all(folder);
}

// Counted from the sources' array types: registration runs before the texts of other files exist.
constexpr size_t kBenchPairCount = 1 + std::tuple_size_v<decltype(mirsel::renderer3dSources())> +
                                   std::tuple_size_v<decltype(mirsel::terrainProgramSources())> +
                                   std::tuple_size_v<decltype(mirsel::lineProgramSources())> +
                                   std::tuple_size_v<decltype(mirsel::sweepProgramSources())>;

void benchAllPairs(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < kBenchPairCount; ++i) b->Arg(static_cast<int64_t>(i));
}

}  // namespace

BENCHMARK(BM_MirselCompile)->Apply(benchAllPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glslang)->Apply(benchAllPairs)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
