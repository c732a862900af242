// Saving and reading a whole project as the user waits on it: three sheets, 50 toolpaths of 200,000
// moves each and a 2400 x 2400 cell model on each side, with the previews of every sheet side.
// Beside it, the document alone through the same container (as bench/projfile measures it), so the
// share of the models and previews shows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/bigproject.h"
#include "actions/actionsstate.h"
#include "actions/autosave.h"
#include "actions/projectfile.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/sheets.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"

namespace mirsel {
namespace {

constexpr int kModelCells = 2400;

// The large project's toolpaths, spread over the sheets and both sides.
void addToolpaths(DocumentData& doc) {
  addBigProjectToolpaths(doc);
  for (int t = 0; t < int(doc.toolpaths.size()); ++t) {
    doc.toolpaths[size_t(t)]->sheet = t % 3;
    doc.toolpaths[size_t(t)]->side = t % 5 == 0 ? 1 : 0;
  }
}

// A model of the stock at the finest resolution with one component over all of it: rolling hills.
ReliefPtr bigModel(double phase) {
  ReliefPtr r = newRelief(1200, 1200, 0, 0, kModelCells);
  ComponentPtr c = newComponent(*r, "Hills", "image");
  c->field = newHeightGrid(r->width, r->height, 0, 0, r->cell, 0.0f);
  HeightGrid& g = *c->field;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x)
      g.data[size_t(y) * size_t(g.w) + size_t(x)] =
          float(3 + 2 * std::sin(x * 0.013 + phase) * std::cos(y * 0.017 - phase));
  addComponent(*r, c, false);
  updateRelief(*r);
  return r;
}

struct Bench {
  std::string folder;
  AppContext app;
  Bench() {
    folder = "/tmp/mirsel-bench-actions-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/mirsel");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // the recent files are saved there, not in the user's
    app.configDir = folder + "/mirsel";
    app.document = makeDocument();
    DocumentData& doc = *app.document;
    Job job = doc.job;
    job.width = job.height = 1200;
    job.doubleSided = true;
    job.resolution = Resolution::veryHigh;
    setJob(doc, job);
    addSheet(doc, "Lid");
    addSheet(doc, "Base");
    addToolpaths(doc);
    ActionsState& a = actionsOf(app);
    a.sideReliefs = {bigModel(0), bigModel(1)};
    a.activeRelief = a.sideReliefs[0];
  }
  ~Bench() { std::filesystem::remove_all(folder); }
  std::string path() const { return folder + "/project.mirsel"; }
};

Bench& bench() {
  static Bench b;
  return b;
}

double fileMegabytes(const std::string& path) {
  return static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_SaveWholeProject(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state)
    if (!saveProject(b.app, b.path())) state.SkipWithError(b.app.status.message.c_str());
  state.counters["file_MB"] = fileMegabytes(b.path());
}

void BM_ReadWholeProject(benchmark::State& state) {
  Bench& b = bench();
  if (!std::filesystem::exists(b.path())) saveProject(b.app, b.path());
  for (auto _ : state) {
    ProjectLoad load = readProjectFile(b.path());
    if (!load.error.empty()) state.SkipWithError(load.error.c_str());
    benchmark::DoNotOptimize(load.topModel);
  }
}

// The document alone, without models and previews: what bench/projfile measures.
void BM_SaveDocumentOnly(benchmark::State& state) {
  Bench& b = bench();
  const std::string path = b.folder + "/document.mirsel";
  for (auto _ : state) saveMirselFile(path, "project", documentToJson(*b.app.document), "", {}, {}, {});
  state.counters["file_MB"] = fileMegabytes(path);
}

void BM_ReadDocumentOnly(benchmark::State& state) {
  Bench& b = bench();
  const std::string path = b.folder + "/document.mirsel";
  saveMirselFile(path, "project", documentToJson(*b.app.document), "", {}, {}, {});
  for (auto _ : state) {
    Document doc = documentFromJson(readMirselJson(path, "project"));
    benchmark::DoNotOptimize(doc);
  }
}

// The autosave of the same project, which runs inside a frame: the milliseconds the frame is held.
void BM_AutosaveBlocksTheFrame(benchmark::State& state) {
  Bench& b = bench();
  b.app.document->modified = true;
  for (auto _ : state)
    if (!autosave(b.app)) state.SkipWithError("the autosave was not written");
  state.counters["file_MB"] = fileMegabytes(autosavePath(b.app));
  removeAutosave(b.app);
}

BENCHMARK(BM_SaveWholeProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadWholeProject)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_SaveDocumentOnly)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadDocumentOnly)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_AutosaveBlocksTheFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace mirsel
