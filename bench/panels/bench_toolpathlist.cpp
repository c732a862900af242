// One frame of the toolpath list with 500 toolpaths (tick box, icon, name, tool and warning for each
// row, one selected, some warned) recorded on a Canvas over the recording GPU backend (no display),
// beside a Dear ImGui list of 500 rows, each a check box and a Selectable with an icon glyph, with no
// renderer (its null set-up: a built font atlas, NewFrame, the window, Render). Both time the
// processor's side of a frame only.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <imgui/imgui.h>

#include "../support/imguiframes.h"
#include "../support/offscreenwindow.h"
#include "actions/actionsstate.h"
#include "document/document.h"
#include "gpu/gpu_recording.h"
#include "panels/toolpathlist.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kListFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kListBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kListRows = 500;
constexpr int kListWidth = 380, kListHeight = kListRows * 24 + 40;

void BM_ToolpathList500_Mirsel(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  app.document = makeDocument();
  app.window = offscreenWindow(kListWidth, kListHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kListFont), loadGlyphAtlas(kListBold));
  app.configDir = "/nonexistent/mirsel-bench";
  Tool tool = newTool("End Mill 6", ToolKind::endMill, 6);
  for (int i = 0; i < kListRows; ++i) {
    Toolpath tp = newToolpath("Profile " + std::to_string(i + 1), "Profile", tool);
    tp->id = newId(*app.document);
    tp->stale = i % 7 == 0;
    tp->visible = i % 5 != 0;
    app.document->toolpaths.push_back(tp);
  }
  actionsOf(app).currentToolpathId = app.document->toolpaths[3]->id;
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    // The recording backend's log of calls would otherwise grow by every frame's calls for the
    // whole run, its reallocations timed with the frame; no driver keeps such a log.
    gpu.clear();
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, kListWidth - 20.0, kListHeight - 20.0});
    toolpathList(app, true);
    popLayout(ui);
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and row widths settled before timing
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
  state.counters["draws"] = double(app.canvas->lastDrawCount);
}
BENCHMARK(BM_ToolpathList500_Mirsel)->Unit(benchmark::kMicrosecond);

void BM_ToolpathList500_ImGui(benchmark::State& state) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kListWidth), float(kListHeight));
  io.IniFilename = nullptr;
  // The Latin set and the geometric shapes, where the row's icon glyph stands.
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x25A0, 0x25FF, 0x26A0, 0x26A0, 0};
  io.Fonts->AddFontFromFileTTF(kListFont, 13.0f, nullptr, ranges);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  std::vector<std::string> labels;
  std::vector<bool> stale;
  bool visible[kListRows];
  for (int i = 0; i < kListRows; ++i) {
    stale.push_back(i % 7 == 0);
    visible[i] = i % 5 != 0;
    labels.push_back(std::string(stale.back() ? "\xE2\x9A\xA0 " : "\xE2\x96\xA3 ") + "Profile " +
                     std::to_string(i + 1) + "  (End Mill 6)" + (stale.back() ? "  - out of date" : ""));
  }
  int selected = 3;
  const auto frame = [&] {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kListWidth), float(kListHeight)));
    ImGui::Begin("Toolpaths", nullptr, ImGuiWindowFlags_NoDecoration);
    for (int i = 0; i < kListRows; ++i) {
      ImGui::PushID(i);
      ImGui::Checkbox("##v", &visible[i]);
      ImGui::SameLine();
      if (stale[i]) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.85f, 0.2f, 0.15f, 1));
      if (ImGui::Selectable(labels[size_t(i)].c_str(), selected == i)) selected = i;
      if (stale[i]) ImGui::PopStyleColor();
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
  };
  timeImGuiFrames(state, frame);
}
BENCHMARK(BM_ToolpathList500_ImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
