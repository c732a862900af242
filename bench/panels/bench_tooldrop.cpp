// One frame of the toolpath form's open tool drop-down over 5,000 tools in 300 folders (the library
// compared with the drop-down's kept rows, as every frame does), blank (argument 0) and searched for
// "6" (argument 1),
// beside Dear ImGui's ImGuiTextFilter with a Selectable row per passing tool and a header per
// folder over the same names, in a popup of the same size. Both draw into a target on llvmpipe; the
// driver finishes outside the timing. Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imgui_side.h"
#include "../support/offscreenwindow.h"
#include "document/document.h"
#include "panels/toolchoice.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace {

using namespace mirsel;

constexpr int kWidth = 800, kHeight = 700, kTools = 5000, kFolders = 300;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// "6" rather than "6 mm": ImGuiTextFilter takes a blank as part of one term, so only a one-word query
// asks both sides the same question.
const char* const kQueries[] = {"", "6"};

void ensureWindow() { benchui::ensureWindow("mirsel tool drop-down bench", kWidth, kHeight); }

// 300 folders (30 makers with 10 ranges each) and 5,000 tools spread over them.
std::vector<Tool> library() {
  const char* kinds[] = {"End Mill", "Ball Nose", "V-Bit", "Down-cut", "Compression"};
  std::vector<Tool> tools;
  tools.reserve(kTools);
  for (int i = 0; i < kTools; ++i) {
    const double d = 1 + (i % 24) * 0.5;
    Tool t = newTool(std::string(kinds[i % 5]) + " " + std::to_string(d) + " #" + std::to_string(i),
                     i % 5 == 1 ? ToolKind::ballNose : ToolKind::endMill, d);
    t->id = i + 1;
    t->toolNumber = i % 150;
    const int f = (i * 7) % kFolders;
    t->folder = "Maker " + std::to_string(f / 10) + "/Range " + std::to_string(f % 10);
    tools.push_back(t);
  }
  return tools;
}

void finishUntimed(benchmark::State& state) {
  state.PauseTiming();
  gpuFinish();
  state.ResumeTiming();
}

void BM_ToolDropDown_Mirsel(benchmark::State& state) {
  ensureWindow();
  AppContext app;
  app.document = makeDocument();
  app.tools = library();
  app.window = offscreenWindow(kWidth, kHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kFont), loadGlyphAtlas(kBold));
  UiContext& ui = *app.ui;
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  int32_t index = 10;
  const Rect column{20, 20, 320, 600};
  auto frame = [&](const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(ui, e);
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, column);
    toolSearchRow(app, "Tool", index, false, 0, false, "None");
    popLayout(ui);
    const Color bg = ui.theme.windowBg;
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    endUiFrame(ui);
    gpuEndTarget(nullptr);
  };
  // Open the drop-down with a click and type the query into its search field.
  InputEvent press;
  press.kind = InputEventKind::press;
  press.button = MouseButton::left;
  press.x = 60;
  press.y = 30;
  InputEvent release = press;
  release.kind = InputEventKind::release;
  frame({press});
  frame({release});
  std::vector<InputEvent> typed;
  for (char c : std::string(kQueries[state.range(0)])) {
    InputEvent e;
    e.kind = InputEventKind::text;
    e.rune = c;
    typed.push_back(e);
  }
  frame(typed);
  for (int i = 0; i < 3; ++i) frame({});
  gpuFinish();
  for (auto _ : state) {
    frame({});
    finishUntimed(state);
  }
  state.counters["draws"] = app.canvas->lastDrawCount;
  state.counters["vertices"] = app.canvas->lastVertexCount;
  gpuDestroyTarget(target);
  releaseCanvasGpu(*app.canvas);
}

void BM_ToolDropDown_ImGui(benchmark::State& state) {
  ensureWindow();
  benchui::startImGui(kWidth, kHeight, kFont, 13.0f);
  ImGuiIO& io = ImGui::GetIO();
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  const std::vector<Tool> tools = library();
  // The same names in folder order, a header before each folder's tools.
  std::vector<std::string> folders;
  for (const Tool& t : tools) folders.push_back(t->folder);
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::vector<std::vector<const ToolData*>> byFolder(folders.size());
  for (const Tool& t : tools)
    byFolder[size_t(std::lower_bound(folders.begin(), folders.end(), t->folder) - folders.begin())].push_back(t.get());
  ImGuiTextFilter filter(kQueries[state.range(0)]);
  int chosen = 10;
  int draws = 0, vertices = 0;
  auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(20, 44));
    ImGui::SetNextWindowSize(ImVec2(320, 400));
    ImGui::Begin("Tools", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
    filter.Draw("##search");
    ImGui::BeginChild("rows");
    for (size_t f = 0; f < folders.size(); ++f) {
      bool header = false;
      for (const ToolData* t : byFolder[f]) {
        if (!filter.PassFilter(t->name.c_str())) continue;
        if (!header) {
          ImGui::TextDisabled("%s", folders[f].c_str());
          header = true;
        }
        if (ImGui::Selectable(t->name.c_str(), t->id - 1 == chosen)) chosen = t->id - 1;
      }
    }
    ImGui::EndChild();
    ImGui::End();
    benchui::renderImGuiInto(target, draws, vertices);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    finishUntimed(state);
  }
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  gpuDestroyTarget(target);
  benchui::stopImGui();
}

}  // namespace

BENCHMARK(BM_ToolDropDown_Mirsel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolDropDown_ImGui)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
