// One frame of the Modeling tab's component tree with 2,000 components in 200 expanded groups of 10
// (tick box, fold button, name and delete button for each row, one selected) recorded on a Canvas
// over the recording GPU backend (no display), beside a Dear ImGui tree of the same rows: a TreeNode
// per group and a Selectable per member, each row with a check box and a small button, with no
// renderer. Both time the processor's side of a frame only.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <imgui/imgui.h>

#include "../support/imguiframes.h"
#include "../ui/allocount.h"
#include "../support/offscreenwindow.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "document/document.h"
#include "gpu/gpu_recording.h"
#include "panels/componenttree.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kTreeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kTreeBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kTreeGroups = 200, kTreeMembers = 10;
constexpr int kTreeRows = kTreeGroups * (kTreeMembers + 1);
constexpr int kTreeWidth = 380, kTreeHeight = kTreeRows * 24 + 40;

void BM_ComponentTree2000_Mirsel(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  app.document = makeDocument();
  app.window = offscreenWindow(kTreeWidth, kTreeHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kTreeFont), loadGlyphAtlas(kTreeBold));
  app.configDir = "/nonexistent/mirsel-bench";
  syncReliefToStock(app);
  Relief& relief = *actionsOf(app).activeRelief;
  for (int g = 0; g < kTreeGroups; ++g) {
    ComponentPtr group = newComponent(relief, "Assembly " + std::to_string(g + 1), "group");
    for (int m = 0; m < kTreeMembers; ++m) {
      ComponentPtr c = newComponent(relief, "Part " + std::to_string(g * kTreeMembers + m + 1), "shape");
      c->field = newHeightGrid(4, 4, 0, 0, relief.cell, 1);
      group->children.push_back(c);
    }
    group->expanded = true;
    addComponent(relief, group, true);
  }
  const int32_t picked = relief.components[3]->children[4]->id;
  actionsOf(app).selectedComponentIds = {picked};
  actionsOf(app).activeComponentId = picked;
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, kTreeWidth - 20.0, kTreeHeight - 20.0});
    TreePass pass{app, ui, 0, {}};
    componentTreeRows(relief.components, 0, 0, pass);
    componentTreeDrag(app, pass.rows);
    popLayout(ui);
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and row widths settled before timing
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
  state.counters["allocs"] = benchalloc::perFrame(frame);
}
BENCHMARK(BM_ComponentTree2000_Mirsel)->Unit(benchmark::kMicrosecond);

void BM_ComponentTree2000_ImGui(benchmark::State& state) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kTreeWidth), float(kTreeHeight));
  io.IniFilename = nullptr;
  // Every row is drawn, as in the tree above: more vertices than 16-bit indices reach, which a
  // renderer taking vertex offsets allows.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.Fonts->AddFontFromFileTTF(kTreeFont, 13.0f);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  std::vector<std::string> groups, parts;
  std::vector<char> visible(size_t(kTreeRows), 1);
  for (int g = 0; g < kTreeGroups; ++g) groups.push_back("Assembly " + std::to_string(g + 1));
  for (int i = 0; i < kTreeGroups * kTreeMembers; ++i) parts.push_back("Part " + std::to_string(i + 1));
  int selected = 3 * kTreeMembers + 4;
  const auto frame = [&] {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kTreeWidth), float(kTreeHeight)));
    ImGui::Begin("Components", nullptr, ImGuiWindowFlags_NoDecoration);
    int row = 0;
    for (int g = 0; g < kTreeGroups; ++g) {
      ImGui::PushID(g);
      bool shownGroup = visible[size_t(row)] != 0;
      if (ImGui::Checkbox("##v", &shownGroup)) visible[size_t(row)] = shownGroup;
      ++row;
      ImGui::SameLine();
      ImGui::SetNextItemOpen(true, ImGuiCond_Once);
      const bool open = ImGui::TreeNode(groups[size_t(g)].c_str());
      ImGui::SameLine(float(kTreeWidth - 40));
      ImGui::SmallButton("x");
      if (open) {
        for (int m = 0; m < kTreeMembers; ++m) {
          const int i = g * kTreeMembers + m;
          ImGui::PushID(m);
          bool shownPart = visible[size_t(row)] != 0;
          if (ImGui::Checkbox("##v", &shownPart)) visible[size_t(row)] = shownPart;
          ++row;
          ImGui::SameLine();
          if (ImGui::Selectable(parts[size_t(i)].c_str(), selected == i, 0, ImVec2(float(kTreeWidth - 120), 0)))
            selected = i;
          ImGui::SameLine(float(kTreeWidth - 40));
          ImGui::SmallButton("x");
          ImGui::PopID();
        }
        ImGui::TreePop();
      }
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
  };
  timeImGuiFrames(state, frame);
}
BENCHMARK(BM_ComponentTree2000_ImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
