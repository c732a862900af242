// A LightBurn project of 500 shapes on 10 layers brought into a job whose library holds a laser:
// the objects, the layers and the 10 laser operations calculated at once, timed as one call (the
// frame in which the user's drop is served). Each round starts from an empty job.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "document/document.h"
#include "document/sheets.h"
#include "panels/lbjobimport.h"
#include "state/appcontext.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Layers 0-4 cut, 5-9 fill; shapes alternate rectangles and ellipses in a grid over the stock.
std::string lbBenchProject() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LightBurnProject AppVersion=\"1.0\">\n";
  for (int i = 0; i < 10; ++i) {
    text += std::string("<CutSetting type=\"") + (i < 5 ? "Cut" : "Scan") + "\"><index Value=\"" +
            std::to_string(i) + "\"/><name Value=\"L" + std::to_string(i) +
            "\"/><speed Value=\"50\"/><maxPower Value=\"60\"/><interval Value=\"0.2\"/></CutSetting>\n";
  }
  for (int k = 0; k < 500; ++k) {
    const double x = 10 + 12 * (k % 25), y = 10 + 9 * (k / 25);
    char shape[256];
    if (k % 2 == 0)
      std::snprintf(shape, sizeof shape,
                    "<Shape Type=\"Rect\" CutIndex=\"%d\" W=\"8\" H=\"6\" Cr=\"1\"><XForm>1 0 0 1 %g %g</XForm>"
                    "</Shape>\n",
                    k % 10, x, y);
    else
      std::snprintf(shape, sizeof shape,
                    "<Shape Type=\"Ellipse\" CutIndex=\"%d\" Rx=\"4\" Ry=\"3\"><XForm>1 0 0 1 %g %g</XForm></Shape>\n",
                    k % 10, x, y);
    text += shape;
  }
  return text + "</LightBurnProject>\n";
}

void lbBenchJob(AppContext& app, const std::string& configDir) {
  app.configDir = configDir;
  app.document = makeDocument();
  Job job = app.document->job;
  job.width = 320;
  job.height = 200;
  job.thickness = 3;
  setJob(*app.document, job);
  app.tools.clear();
  Tool laser = newTool("Diode", ToolKind::laser, 0.2);
  laser->stepover = 0.2;
  app.tools.push_back(laser);
}

void BM_LightBurnImportWithOperations(benchmark::State& state) {
  const std::string text = lbBenchProject();
  char dir[] = "/tmp/mirsel-bench-lb-XXXXXX";
  const std::string configDir = ::mkdtemp(dir) ? dir : "/tmp";
  size_t toolpaths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AppContext app;
    lbBenchJob(app, configDir);
    state.ResumeTiming();
    const bool added = importLightBurnIntoJob(app, text, "bench.lbrn2", {}, false);
    benchmark::DoNotOptimize(added);
    state.PauseTiming();
    toolpaths = app.document->toolpaths.size();
    if (!added || app.document->objects.size() != 500 || toolpaths != 10)
      state.SkipWithError(("unexpected result: " + app.status.message).c_str());
    state.ResumeTiming();
  }
  state.counters["toolpaths"] = double(toolpaths);
}
BENCHMARK(BM_LightBurnImportWithOperations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mirsel
