// Saving and opening a project of 50 toolpaths with 200,000 moves each, through the whole path a
// user waits on: document to JSON, compression, the file written (temporary file, flush, rename),
// and back: read, inflate and check, parse, document from JSON.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <string>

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
  const char* names[] = {"read", "inflate", "parse", "fromJson"};
  double wall[4] = {}, cpu[4] = {};
  for (auto _ : state) {
    Moment t[5];
    t[0] = now();
    std::string bytes = readFileBytes(path);
    t[1] = now();
    MirselFile f = unpackMirsel(bytes, "project");
    t[2] = now();
    Json json = parseMirselJson(f.json, projectJsonBudget());
    t[3] = now();
    Document doc = documentFromJson(json);
    t[4] = now();
    for (int k = 0; k < 4; ++k) {
      wall[k] += t[k + 1].wall - t[k].wall;
      cpu[k] += t[k + 1].cpu - t[k].cpu;
    }
  }
  double n = static_cast<double>(state.iterations());
  for (int k = 0; k < 4; ++k) {
    state.counters[std::string(names[k]) + "_s"] = wall[k] / n;
    state.counters[std::string(names[k]) + "_cpu"] = cpu[k] / n;
  }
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
  const char* names[] = {"toJson", "text", "compress", "inflate", "parse", "fromJson"};
  double wall[6] = {}, cpu[6] = {};
  for (auto _ : state) {
    Moment t[7];
    t[0] = now();
    Json j = documentToJson(*doc);
    t[1] = now();
    std::string text = jsonText(j);
    t[2] = now();
    std::string bytes = packMirsel("project", text, "", {}, {}, {});
    t[3] = now();
    MirselFile f = unpackMirsel(bytes, "project");
    t[4] = now();
    Json back = parseMirselJson(f.json);
    t[5] = now();
    Document d = documentFromJson(back);
    t[6] = now();
    for (int k = 0; k < 6; ++k) {
      wall[k] += t[k + 1].wall - t[k].wall;
      cpu[k] += t[k + 1].cpu - t[k].cpu;
    }
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
  }
  double n = static_cast<double>(state.iterations());
  for (int k = 0; k < 6; ++k) {
    state.counters[std::string(names[k]) + "_s"] = wall[k] / n;
    state.counters[std::string(names[k]) + "_cpu"] = cpu[k] / n;
  }
}

BENCHMARK(BM_Stages)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadProjectBytes)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_OpenStages)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace mirsel
