// The stale check the frame runs every half second: markStaleToolpaths over a project of 200
// toolpaths (20,000 source vertices; a 3D Roughing and a 3D Finishing on a 2400 x 2400 cell model),
// with its caches warm, and the first check after the model changed, when the 23 MB composite is
// hashed again. Beside it, hashBytes over the composite's bytes and XXH3 (libxxhash) over the same
// bytes: what the byte hash would cost with a faster function. Times against the 16 ms frame.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xxhash.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "actions/actionsstate.h"
#include "actions/hashing.h"
#include "actions/lifecycle.h"
#include "actions/stalecheck.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

constexpr int kToolpaths = 200;
constexpr int kObjects = 200;
constexpr int kVerticesEach = 100;  // 200 x 100 = 20,000 source vertices
constexpr int kModelCells = 2400;

ReliefPtr hillsModel() {
  ReliefPtr r = newRelief(1200, 1200, 0, 0, kModelCells);
  ComponentPtr c = newComponent(*r, "Hills", "image");
  c->field = newHeightGrid(r->width, r->height, 0, 0, r->cell, 0.0f);
  HeightGrid& g = *c->field;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x)
      g.data[size_t(y) * size_t(g.w) + size_t(x)] = float(3 + 2 * std::sin(x * 0.013) * std::cos(y * 0.017));
  addComponent(*r, c, false);
  updateRelief(*r);
  return r;
}

struct Project {
  std::string folder;
  AppContext app;
  ComponentPtr hills;

  Project() {
    folder = "/tmp/mirsel-bench-stale-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/mirsel");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    app.configDir = folder + "/mirsel";
    app.document = makeDocument();
    DocumentData& doc = *app.document;
    Job job = doc.job;
    job.width = job.height = 1200;
    job.thickness = 30;
    job.resolution = Resolution::veryHigh;
    setJob(doc, job);
    ActionsState& a = actionsOf(app);
    a.sideReliefs = {hillsModel(), nullptr};
    a.activeRelief = a.sideReliefs[0];
    syncReliefToStock(app);
    hills = a.activeRelief->components.back();
    if (a.activeRelief->width != kModelCells) std::abort();

    std::vector<int32_t> objects;
    for (int i = 0; i < kObjects; ++i) {
      const double cx = 30 + (i % 20) * 58, cy = 30 + (i / 20) * 115;
      objects.push_back(addPathObject(doc, polygonPath(cx, cy, 20, kVerticesEach, i * 0.1), "Part")->id);
    }
    const char* kinds[] = {"Profile", "Pocket", "V-Carve", "Drill"};
    for (int t = 0; t < kToolpaths; ++t) {
      const bool carve = t >= kToolpaths - 2;
      const std::string kind = carve ? (t == kToolpaths - 2 ? "3D Roughing" : "3D Finishing") : kinds[t % 4];
      Toolpath tp = newToolpath(kind + " " + std::to_string(t + 1), kind, newTool("End Mill 6", ToolKind::endMill, 6));
      tp->id = newId(doc);
      if (!carve) tp->sourceIds = {objects[size_t(t)]};
      if (t == kToolpaths - 3) tp->sourceIds = {objects[197], objects[198], objects[199]};
      rapidMove(*tp, 0, 0, 5);
      feedMove(*tp, 10, double(t), -1, 1000);
      doc.toolpaths.push_back(tp);
    }
    markStaleToolpaths(app);  // adopts every fingerprint
  }
  ~Project() { std::filesystem::remove_all(folder); }

  // A stroke of the sculpting tool: one cell of the model changed, the composite brought up to date.
  void editModel(float step) {
    hills->field->data[1234567] += step;
    actionsOf(app).activeRelief->dirty = true;
    updateRelief(*actionsOf(app).activeRelief);
  }
};

Project& project() {
  static Project p;
  return p;
}

void BM_StaleCheckWarm(benchmark::State& state) {
  Project& p = project();
  for (auto _ : state) markStaleToolpaths(p.app);
}
BENCHMARK(BM_StaleCheckWarm)->Unit(benchmark::kMillisecond);

void BM_StaleCheckAfterModelEdit(benchmark::State& state) {
  Project& p = project();
  float step = 0.01f;
  for (auto _ : state) {
    state.PauseTiming();
    p.editModel(step);
    step = -step;
    state.ResumeTiming();
    markStaleToolpaths(p.app);
  }
}
BENCHMARK(BM_StaleCheckAfterModelEdit)->Unit(benchmark::kMillisecond);

std::string_view compositeBytes() {
  const std::vector<float>& data = actionsOf(project().app).activeRelief->composite->data;
  return {reinterpret_cast<const char*>(data.data()), data.size() * sizeof(float)};
}

void BM_HashBytesComposite(benchmark::State& state) {
  const std::string_view bytes = compositeBytes();
  for (auto _ : state) benchmark::DoNotOptimize(hashBytes(bytes));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_HashBytesComposite)->Unit(benchmark::kMillisecond);

// The peer: XXH3 (64-bit) of libxxhash over the same bytes.
void BM_Xxh3Composite(benchmark::State& state) {
  const std::string_view bytes = compositeBytes();
  for (auto _ : state) benchmark::DoNotOptimize(XXH3_64bits(bytes.data(), bytes.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Xxh3Composite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
