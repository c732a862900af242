// One frame of the Tool Database window's tree over a library of 1,000 tools in 60 folders (12 at
// the top, each with 4 below it), every folder open, drawn on llvmpipe in a 280 x 600 column of a
// 1920 x 1080 window: the tree rebuilt from the library and drawn (toolTree), without a search and
// with the search "ball" (one tool in five), beside a Dear ImGui window listing the same folders as
// TreeNodes and the same tools as Selectables, filtered by the same match. gpuFinish is inside the
// timing. Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/tooldb.h"
#include "imgui_side.h"
#include "state/appcontext.h"
#include "tools/toolquery.h"
#include "ui/widgets.h"
#include "../support/offscreenwindow.h"

namespace {

using namespace mirsel;

constexpr int kTreeWidth = 1920, kTreeHeight = 1080, kTreeTools = 1000;
const char* const kTreeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kTreeBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const Rect kTreeRect{820, 240, 280, 600};

std::vector<std::string> benchFolders() {
  std::vector<std::string> folders;
  for (int top = 0; top < 12; ++top) {
    const std::string parent = "Brand " + std::to_string(top);
    folders.push_back(parent);
    for (int sub = 0; sub < 4; ++sub) folders.push_back(parent + "/Series " + std::to_string(sub));
  }
  return folders;
}

std::vector<Tool> benchLibrary(const std::vector<std::string>& folders) {
  std::vector<Tool> tools;
  for (int i = 0; i < kTreeTools; ++i) {
    const ToolKind kind = i % 5 == 0 ? ToolKind::ballNose : ToolKind::endMill;
    Tool t = newTool((kind == ToolKind::ballNose ? "Ball " : "Flat ") + std::to_string(i), kind, 1 + i % 20);
    t->id = i + 1;
    t->folder = folders[size_t(i) % folders.size()];
    tools.push_back(t);
  }
  return tools;
}

void treeFrameMirsel(benchmark::State& state, const std::string& search) {
  benchui::ensureWindow("mirsel tool tree bench", kTreeWidth, kTreeHeight);
  auto window = offscreenWindow(kTreeWidth, kTreeHeight);
  CanvasPtr canvas = newCanvasPipeline();
  UiContextPtr ui = newUiContext(window, canvas, loadGlyphAtlas(kTreeFont), loadGlyphAtlas(kTreeBold));
  GpuTarget target = gpuNewTarget(kTreeWidth, kTreeHeight, false, 0, TextureFormat::rgba8, false);
  AppContext app;
  app.ui = ui;
  app.settings.toolFolders = benchFolders();
  app.tools = benchLibrary(app.settings.toolFolders);
  ToolDbState& db = toolDbOf(app);
  db.search = search;
  db.tool = app.tools[0];
  auto frame = [&] {
    beginUiFrame(*ui, 1.0 / 60);
    toolTree(app, kTreeRect);
    const Color bg = ui->theme.windowBg;
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    endUiFrame(*ui);
    gpuEndTarget(nullptr);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    gpuFinish();
  }
  ToolFilter query;
  query.text = search;
  state.counters["rows"] = double(toolTreeRows(app.tools, app.settings.toolFolders, query, {}, {}).size());
  state.counters["draws"] = canvas->lastDrawCount;
  state.counters["vertices"] = canvas->lastVertexCount;
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
}

// The same tree through Dear ImGui: folders as TreeNodes (open), their tools as Selectables, each
// folder's subfolders before its tools, a folder without a match left out while searching. The
// counts and each folder's tools are gathered once a frame, as the tree's rows are.
struct ImGuiTreeData {
  std::unordered_map<std::string, int> counts;
  std::unordered_map<std::string, std::vector<int>> toolsIn;
};

void imguiFolder(const std::vector<Tool>& tools, const std::vector<std::string>& folders, bool searching,
                 const ImGuiTreeData& data, const std::string& path, int& selected) {
  const auto found = data.counts.find(path);
  const int count = found == data.counts.end() ? 0 : found->second;
  if (searching && count == 0) return;
  const std::string label = folderLeaf(path) + "  (" + std::to_string(count) + ")###" + path;
  if (!ImGui::TreeNodeEx(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
  for (const std::string& sub : folders)
    if (folderParent(sub) == path) imguiFolder(tools, folders, searching, data, sub, selected);
  if (const auto in = data.toolsIn.find(path); in != data.toolsIn.end())
    for (int i : in->second) {
      ImGui::PushID(i);
      if (ImGui::Selectable(tools[size_t(i)]->name.c_str(), selected == i)) selected = i;
      ImGui::PopID();
    }
  ImGui::TreePop();
}

void treeFrameImGui(benchmark::State& state, const std::string& search) {
  benchui::ensureWindow("mirsel tool tree bench", kTreeWidth, kTreeHeight);
  const std::vector<std::string> folders = benchFolders();
  const std::vector<Tool> tools = benchLibrary(folders);
  ToolFilter query;
  query.text = search;
  benchui::startImGui(kTreeWidth, kTreeHeight, kTreeFont, 13.0f);
  ImGuiIO& io = ImGui::GetIO();
  GpuTarget target = gpuNewTarget(kTreeWidth, kTreeHeight, false, 0, TextureFormat::rgba8, false);
  int selected = 0, draws = 0, vertices = 0;
  ImGuiTreeData data;
  auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(float(kTreeRect.x), float(kTreeRect.y)));
    ImGui::SetNextWindowSize(ImVec2(float(kTreeRect.w), float(kTreeRect.h)));
    ImGui::Begin("Tools", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar);
    data.counts.clear();
    data.toolsIn.clear();
    for (size_t i = 0; i < tools.size(); ++i) {
      if (!toolMatchesFilter(*tools[i], query)) continue;
      data.toolsIn[tools[i]->folder].push_back(int(i));
      for (std::string p = tools[i]->folder; !p.empty(); p = folderParent(p)) ++data.counts[p];
    }
    for (const std::string& folder : folders)
      if (folderParent(folder).empty()) imguiFolder(tools, folders, !search.empty(), data, folder, selected);
    ImGui::End();
    benchui::renderImGuiInto(target, draws, vertices);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    gpuFinish();
  }
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  gpuDestroyTarget(target);
  benchui::stopImGui();
}

void BM_ToolTreeFrame_Mirsel(benchmark::State& state) { treeFrameMirsel(state, ""); }
void BM_ToolTreeFrame_Mirsel_Search(benchmark::State& state) { treeFrameMirsel(state, "ball"); }
void BM_ToolTreeFrame_ImGuiTreeNode(benchmark::State& state) { treeFrameImGui(state, ""); }
void BM_ToolTreeFrame_ImGuiTreeNode_Search(benchmark::State& state) { treeFrameImGui(state, "ball"); }

}  // namespace

BENCHMARK(BM_ToolTreeFrame_Mirsel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolTreeFrame_ImGuiTreeNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolTreeFrame_Mirsel_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolTreeFrame_ImGuiTreeNode_Search)->Unit(benchmark::kMillisecond);
