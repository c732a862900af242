// Parsing one JSON object of many distinct keys: the time grows with the number of keys, not with
// its square (quadratic key lookups took minutes for a million keys). The counters show the
// keys per second for 100 000 and 1 000 000 keys side by side; they should be close.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "base/jsontree.h"

namespace {

std::string objectOfKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + "}";
}

void BM_ParseDistinctKeys(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string text = objectOfKeys(count);
  for (auto _ : state) {
    mirsel::Json v = mirsel::parseJson(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<int64_t>(count) * state.iterations());
}

}  // namespace

BENCHMARK(BM_ParseDistinctKeys)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
