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

namespace mirsel {
namespace {

constexpr int kToolpaths = 50;
constexpr int kMoves = 200000;

Document bigProject() {
  Document doc = makeDocument();
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int t = 0; t < kToolpaths; ++t) {
    Toolpath tp =
        newToolpath("Pocket " + std::to_string(t + 1), "Pocket", newTool("End Mill 6", tkEndMill, 6));
    tp->id = t + 1;
    tp->moves.reserve(kMoves);
    double x = 0, y = 0;
    for (int i = 0; i < kMoves; ++i) {
      x += next() - 0.5;
      y += next() - 0.5;
      int k = i % 50;
      if (k == 0)
        rapidMove(*tp, x, y, 5);
      else if (k == 1)
        plungeMove(*tp, x, y, -3, 300);
      else if (k % 7 == 0)
        arcMove(*tp, x, y, -3, x + next(), y - next(), k % 2 == 0, 0);
      else
        feedMove(*tp, x, y, -3, k % 10 == 0 ? 1200 : 0);
    }
    tp->time = 1234.5;
    doc->toolpaths.push_back(tp);
  }
  return doc;
}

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
