// The live preview of a model import as the user feels it: the milliseconds from a turn of the model
// in the Import 3D Model form to its new preview shown (the request sent by a frame, the worker's
// placement with its mesh cache hit, the collection replacing the preview components, and the
// model's composite rebuilt for the views). The model is a 1,000,000-triangle binary STL, written to
// $TMPDIR (or /tmp) on first use. Turns alternate between 0 and 2 quarter turns, so every placement
// has the same footprint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "document/document.h"
#include "document/sheets.h"
#include "relief/mesh.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Rolling hills of 1000 x 500 quads (two triangles each) over 120 x 60 mm.
const std::string& hillsStl() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirsel-bench-hills-1m.stl";
    Mesh m;
    const int columns = 1000, rows = 500;
    auto vertex = [](int i, int j) {
      const double x = i * 0.12, y = j * 0.12;
      return Vec3{x, y, 3 + std::cos(x * 0.25) + std::sin(y * 0.4) * 0.5};
    };
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        addTriangle(m, vertex(i, j), vertex(i + 1, j), vertex(i, j + 1));
        addTriangle(m, vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1));
      }
    writeBinaryStl(m, p);
    return p;
  }();
  return path;
}

// The form's frame steps around the collection, as the program's frame runs them.
void frame(AppContext& app) {
  importPreviewFrameSteps(app);
  updateActiveModel(app);
  collectBackgroundResults(app, 0);
  updateModelImport(app);
}

// Frames until the preview of the current settings is shown and the model recomposed.
void untilShown(AppContext& app) {
  frame(app);
  while (!importPreviewIsCurrent(app)) {
    if (actionsOf(app).modelImporting && !calcWorkerState().modelDone.load())
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    frame(app);
  }
  updateActiveModel(app);
}

void BM_PreviewAfterTurn1M(benchmark::State& state) {
  AppContext app;
  app.document = makeDocument();
  Job job = app.document->job;
  job.width = 300;
  job.height = 200;
  job.thickness = 18;
  setJob(*app.document, job);
  syncReliefToStock(app);
  ModelImportState& st = modelImportOf(app);
  st.importPath = hillsStl();
  st.importWidth = 120;
  st.importSlice = 0;
  app.formKind = FormKind::importMesh;
  untilShown(app);  // the first placement reads the file; the turns below hit the cache
  const int32_t reads = calcWorkerState().meshFilesRead.load();
  for (auto _ : state) {
    st.importTurns = st.importTurns == 0 ? 2 : 0;
    untilShown(app);
  }
  state.counters["fileReads"] = calcWorkerState().meshFilesRead.load() - reads;
  app.formKind = FormKind::none;
  frame(app);
  stopCalcWorker();
}
BENCHMARK(BM_PreviewAfterTurn1M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mirsel
