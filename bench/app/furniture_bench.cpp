// One frame of the main window's furniture on the recording GPU backend: the menu bar, the default
// toolbar, both dock sides with the default tabs (section headers), and a busy status bar with a
// calculation's progress. Beside it, Dear ImGui builds a menu bar, a 40-button toolbar, a status line
// and two tabbed side windows and renders them to draw data (no backend). Both time the processor's
// side of a frame; neither touches a display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/calcworker.h"
#include "app/furniture.h"
#include "app/layout.h"
#include "app/shell.h"
#include "gpu/gpu_recording.h"
#include "imgui.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "state/dock.h"
#include "state/settings.h"
#include "toolpaths/progress.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

// Both benchmarks lay out the same 1500 x 900 area, so a change here moves both; the ImGui side
// derives its window positions from these values.
constexpr int kWidth = 1500, kHeight = 900;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The recording GPU and its scope are declared before the app, so they are destroyed after this
// function's hold on the app and its canvas is released. All setup stays outside the timed loop.
void BM_Furniture_Mirsel(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/mirsel-furniture-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  auto app = std::make_shared<AppContext>();
  auto window = std::make_shared<Window>();
  window->platform = std::make_shared<RecordingPlatformWindow>(kWidth, kHeight, 1.0);
  window->width = kWidth;
  window->height = kHeight;
  app->window = window;
  app->canvas = newCanvasPipeline();
  auto font = loadGlyphAtlas(kFont);
  app->ui = newUiContext(window, app->canvas, font, font);
  app->settings = defaultSettings();
  app->configDir = folder;
  app->document = makeDocument();
  resetDockLayout(*app);
  shellOf(*app).welcomeShown = false;
  // One operation on the calculation worker, 40 % through: the status bar shows its progress.
  actionsOf(*app).calculating = true;
  CalcBatchState& batch = calcBatchOf(*app);
  CalcBatchEntry running;
  running.operation.name = "Pocket 2";
  batch.runningEntries = {running};
  calcWorkerState().calcDoneCount.store(0);
  // This call and the worker state take no app argument, so the progress set here is not tied to
  // this app; resetOpProgress clears it after the loop.
  checkOpStop(0.4);
  setStatus(*app, "Toolpath calculated");
  UiContext& ui = *app->ui;
  for (auto _ : state) {
    beginUiFrame(ui, 0.016);
    drawViews(*app);
    endUiFrame(ui);
    app->status.time = ui.time;  // the message stays
  }
  // Counts the rectangles present after the last frame, so it must be read after the loop.
  state.counters["toolbar"] = double(furnitureOf(*app).toolbarRects.size());
  actionsOf(*app).calculating = false;
  resetOpProgress();
}
BENCHMARK(BM_Furniture_Mirsel)->Unit(benchmark::kMicrosecond);

// Needs a current context with a display size and a built font atlas. Begin is matched by End
// whatever it returns, while the menu, tab bar and tab item calls are closed only when they
// returned true.
void imguiFrame() {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = 0.016f;
  ImGui::NewFrame();
  static const char* const kMenus[] = {"File", "Edit", "View", "Vectors", "Model", "Toolpaths", "Machine", "Help"};
  if (ImGui::BeginMainMenuBar()) {
    for (const char* m : kMenus)
      if (ImGui::BeginMenu(m)) ImGui::EndMenu();
    ImGui::EndMainMenuBar();
  }
  const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings;
  ImGui::SetNextWindowPos(ImVec2(0, 26));
  ImGui::SetNextWindowSize(ImVec2(kWidth, 36));
  ImGui::Begin("toolbar", nullptr, fixed);
  for (int i = 0; i < 40; ++i) {
    if (i) ImGui::SameLine();
    // All 40 buttons share the label "B", so the index keeps their ids distinct.
    ImGui::PushID(i);
    ImGui::Button("B", ImVec2(28, 28));
    ImGui::PopID();
  }
  ImGui::End();
  static const char* const kTabs[2][4] = {{"Drawing", "Modeling", "Layers", "Clipart"},
                                          {"Toolpaths", "Machine", "Run", "Console"}};
  for (int side = 0; side < 2; ++side) {
    // The side windows start below the menu bar and toolbar, 26 + 36 = 62, and the right one at
    // 1500 - 260 = 1240. Their height is 900 - 62 - 24 = 814, which leaves the status line free.
    ImGui::SetNextWindowPos(ImVec2(side == 0 ? 0.0f : float(kWidth - 260), 62));
    ImGui::SetNextWindowSize(ImVec2(side == 0 ? 240.0f : 260.0f, float(kHeight - 62 - 24)));
    ImGui::Begin(side == 0 ? "left" : "right", nullptr, fixed);
    if (ImGui::BeginTabBar("tabs")) {
      for (const char* tab : kTabs[side])
        if (ImGui::BeginTabItem(tab)) {
          for (int k = 0; k < 6; ++k) {
            ImGui::PushID(k);
            ImGui::CollapsingHeader("Section", ImGuiTreeNodeFlags_DefaultOpen);
            ImGui::PopID();
          }
          ImGui::EndTabItem();
        }
      ImGui::EndTabBar();
    }
    ImGui::End();
  }
  ImGui::SetNextWindowPos(ImVec2(0, float(kHeight - 24)));
  ImGui::SetNextWindowSize(ImVec2(kWidth, 24));
  ImGui::Begin("status", nullptr, fixed);
  ImGui::Text("X: 12.5 mm    Y: 3 mm");
  ImGui::SameLine(330);
  ImGui::TextDisabled("Mode: Select   Job: 300 x 200 x 18");
  ImGui::SameLine(1000);
  ImGui::Text("Pocket 2 40%%");
  ImGui::SameLine();
  ImGui::ProgressBar(0.4f, ImVec2(150, 10));
  ImGui::End();
  ImGui::Render();
}

void BM_Furniture_ImGui(benchmark::State& state) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // With no platform backend to report a size, it is set by hand before the first NewFrame.
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  // A null name keeps ImGui from loading or saving window settings, so runs start from the same
  // layout.
  io.IniFilename = nullptr;
  io.Fonts->AddFontFromFileTTF(kFont, 13);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the pixels builds the font atlas, which no renderer backend does here; the pixels
  // themselves go unused.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  for (auto _ : state) imguiFrame();
  // The draw data belongs to the context and holds the last rendered frame, so it is read before
  // DestroyContext.
  state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
  ImGui::DestroyContext();
}
BENCHMARK(BM_Furniture_ImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
