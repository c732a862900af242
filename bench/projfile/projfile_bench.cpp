// Saving and opening a project of 50 toolpaths with 200,000 moves each, through the whole path a
// user waits on: document to JSON, compression, the file written (temporary file, flush, rename),
// and back: read, inflate and check, parse, document from JSON.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "../support/bigproject.h"

namespace mirsel {
namespace {

std::string benchPath() {
  return "/tmp/mirsel-bench-" + std::to_string(::getpid()) + ".mirsel";
}

// A moment as wall-clock seconds and as processor seconds of the whole process (all threads).
struct Moment {
  double wall;
  double cpu;
};

Moment now() {
  timespec w{}, c{};
  clock_gettime(CLOCK_MONOTONIC, &w);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
  return {static_cast<double>(w.tv_sec) + static_cast<double>(w.tv_nsec) * 1e-9,
          static_cast<double>(c.tv_sec) + static_cast<double>(c.tv_nsec) * 1e-9};
}

// Wall and processor seconds of each named stage, summed over the iterations and reported per
// iteration as "<stage>_s" and "<stage>_cpu".
struct StageTimes {
  std::vector<const char*> names;
  std::vector<double> wall, cpu;
  Moment last{};
  explicit StageTimes(std::vector<const char*> stageNames)
      : names(std::move(stageNames)), wall(names.size()), cpu(names.size()) {}
  void start() { last = now(); }
  // The stage k ended now.
  void lap(size_t k) {
    const Moment m = now();
    wall[k] += m.wall - last.wall;
    cpu[k] += m.cpu - last.cpu;
    last = m;
  }
  void report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    for (size_t k = 0; k < names.size(); ++k) {
      state.counters[std::string(names[k]) + "_s"] = wall[k] / n;
      state.counters[std::string(names[k]) + "_cpu"] = cpu[k] / n;
    }
  }
};

void BM_SaveProject(benchmark::State& state) {
  Document doc = bigProject();
  std::string path = benchPath();
  for (auto _ : state) {
    saveMirselFile(path, "project", documentToJson(*doc), "", {}, {}, {});
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  state.counters["file_MB"] = static_cast<double>(std::ftell(f)) / 1e6;
  std::fclose(f);
  std::remove(path.c_str());
}

void BM_OpenProject(benchmark::State& state) {
  std::string path = benchPath();
  saveMirselFile(path, "project", documentToJson(*bigProject()), "", {}, {}, {});
  size_t moves = 0;
  double cpu = 0;
  for (auto _ : state) {
    Moment t0 = now();
    Document doc = documentFromJson(readMirselJson(path, "project"));
    moves = 0;
    for (const Toolpath& tp : doc->toolpaths) moves += tp->moves.size();
    benchmark::DoNotOptimize(moves);
    cpu += now().cpu - t0.cpu;
  }
  state.counters["moves"] = static_cast<double>(moves);
  // Processor seconds of all threads, where the column above counts the calling thread's only.
  state.counters["process_cpu_s"] = cpu / static_cast<double>(state.iterations());
  std::remove(path.c_str());
}

// Opening split by stage, the same calls that opening makes one after another: the file's bytes
// read, the container unpacked (inflate and checksum), the JSON parsed, the document built. Wall
// seconds (_s) and processor seconds of all threads (_cpu) per stage.
void BM_OpenStages(benchmark::State& state) {
  std::string path = benchPath();
  saveMirselFile(path, "project", documentToJson(*bigProject()), "", {}, {}, {});
  StageTimes times({"read", "inflate", "parse", "fromJson"});
  for (auto _ : state) {
    times.start();
    std::string bytes = readFileBytes(path);
    times.lap(0);
    MirselFile f = unpackMirsel(bytes, "project");
    times.lap(1);
    Json json = parseMirselJson(f.json, projectJsonBudget());
    times.lap(2);
    Document doc = documentFromJson(json);
    times.lap(3);
  }
  times.report(state);
  std::remove(path.c_str());
}

// The floor under opening: the file's bytes read into memory, nothing done with them.
void BM_ReadProjectBytes(benchmark::State& state) {
  std::string path = benchPath();
  saveMirselFile(path, "project", documentToJson(*bigProject()), "", {}, {}, {});
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = readFileBytes(path);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  std::remove(path.c_str());
}

// The stages on their own, to see where the time goes: wall seconds (_s) and processor seconds of
// all threads (_cpu) for each.
void BM_Stages(benchmark::State& state) {
  Document doc = bigProject();
  StageTimes times({"toJson", "text", "compress", "inflate", "parse", "fromJson"});
  for (auto _ : state) {
    times.start();
    Json j = documentToJson(*doc);
    times.lap(0);
    std::string text = jsonText(j);
    times.lap(1);
    std::string bytes = packMirsel("project", text, "", {}, {}, {});
    times.lap(2);
    MirselFile f = unpackMirsel(bytes, "project");
    times.lap(3);
    Json back = parseMirselJson(f.json);
    times.lap(4);
    Document d = documentFromJson(back);
    times.lap(5);
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
  }
  times.report(state);
}

BENCHMARK(BM_Stages)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadProjectBytes)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_OpenStages)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace mirsel
