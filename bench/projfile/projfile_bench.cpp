// Saving and opening a project of 50 toolpaths with 200,000 moves each, through the whole path a
// user waits on: document to JSON, compression, the file written (temporary file, flush, rename),
// and back: read, inflate and check, parse, document from JSON.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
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
  for (auto _ : state) {
    Document doc = documentFromJson(readMirselJson(path, "project"));
    moves = 0;
    for (const Toolpath& tp : doc->toolpaths) moves += tp->moves.size();
    benchmark::DoNotOptimize(moves);
  }
  state.counters["moves"] = static_cast<double>(moves);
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

// The stages on their own, to see where the time goes.
void BM_Stages(benchmark::State& state) {
  Document doc = bigProject();
  double tJson = 0, tText = 0, tPack = 0, tUnpack = 0, tParse = 0, tRead = 0;
  using Clock = std::chrono::steady_clock;
  auto secs = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  for (auto _ : state) {
    auto t0 = Clock::now();
    Json j = documentToJson(*doc);
    auto t1 = Clock::now();
    std::string text = jsonText(j);
    auto t2 = Clock::now();
    std::string bytes = packMirsel("project", text, "", {}, {}, {});
    auto t3 = Clock::now();
    MirselFile f = unpackMirsel(bytes, "project");
    auto t4 = Clock::now();
    Json back = parseMirselJson(f.json);
    auto t5 = Clock::now();
    Document d = documentFromJson(back);
    auto t6 = Clock::now();
    tJson += secs(t0, t1);
    tText += secs(t1, t2);
    tPack += secs(t2, t3);
    tUnpack += secs(t3, t4);
    tParse += secs(t4, t5);
    tRead += secs(t5, t6);
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["toJson_s"] = tJson / n;
  state.counters["text_s"] = tText / n;
  state.counters["compress_s"] = tPack / n;
  state.counters["inflate_s"] = tUnpack / n;
  state.counters["parse_s"] = tParse / n;
  state.counters["fromJson_s"] = tRead / n;
}

BENCHMARK(BM_Stages)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadProjectBytes)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace mirsel
