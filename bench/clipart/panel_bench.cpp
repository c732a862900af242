// One frame of the Clipart panel searching a library of 20,000 clips (200 folders of 100; the query
// matches one clip in fifty by name and the whole folder "Roses"), in a 320-pixel column of a
// 1920 x 1080 window on llvmpipe, beside Dear ImGui filtering the same items the same way and drawing
// the same tile grid (box, outline preview, caption) with its OpenGL 3 backend. Against a 16 ms
// frame. Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "../ui/imgui_side.h"
#include "../support/offscreenwindow.h"
#include "clipart/clippanel.h"
#include "clipart/clipscan.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

constexpr int kWidth = 1920, kHeight = 1080, kFolders = 200, kPerFolder = 100;
constexpr double kColumnW = 320, kTile = 96;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Kept in lower case because containsLower folds the text it searches but not the query.
const std::string kQuery = "rose";

// Builds the library in memory as one root with 200 folders. With the query "rose", folder 7
// matches by its own name and gives all 100 of its clips; the other 199 give the clips at i = 3
// and i = 53, so 398 more and 498 in all.
std::vector<ClipFolderPtr> benchLibrary() {
  auto root = std::make_shared<ClipFolder>();
  root->name = "My clipart";
  root->path = "/lib";
  root->own = true;
  root->expanded = false;  // the folder rows are not what is measured
  // The first point is repeated at the end, so the outline closes without a closing flag.
  // Coordinates are fractions of the tile.
  const std::vector<Polyline> ring = {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.1, 0.1}}};
  for (int f = 0; f < kFolders; ++f) {
    auto folder = std::make_shared<ClipFolder>();
    folder->name = f == 7 ? "Roses" : "Folder " + std::to_string(f);
    folder->path = "/lib/" + folder->name;
    folder->own = true;
    for (int i = 0; i < kPerFolder; ++i) {
      auto item = std::make_shared<ClipItem>();
      item->name = (i % 50 == 3 ? "Rose " : "Shape ") + std::to_string(f * kPerFolder + i);
      item->path = folder->path + "/" + item->name + ".svg";
      item->description = "A drawing for the bench";
      item->tags = {"bench", "shape"};
      item->own = true;
      // The paths under /lib are only text and no file is written for them, so the fields that
      // describe a loaded clip are filled in by hand.
      item->thumbState = 2;
      item->loaded = true;
      item->rings = ring;
      folder->items.push_back(item);
    }
    root->children.push_back(folder);
  }
  return {root};
}

// Waits for the GPU after a frame. With argument 1 the wait counts in the frame's time; with 0 it
// runs while the timer is paused, which leaves the CPU cost alone and still keeps queued work from
// spilling into the next frame.
void finishAfter(benchmark::State& state) {
  if (state.range(0) == 1) {
    gpuFinish();
  } else {
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
}

void BM_ClipartSearchFrame_Mirsel(benchmark::State& state) {
  benchui::ensureWindow("mirsel clipart bench", kWidth, kHeight);
  AppContext app;
  app.window = offscreenWindow(kWidth, kHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kFont), loadGlyphAtlas(kBold));
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  clipLibrary().roots = benchLibrary();
  clipPanelState().scanRequested = true;
  clipPanelState().search = "Rose";
  UiContext& ui = *app.ui;
  // The panel is laid out before the target is opened, and endUiFrame has to stay between
  // gpuBeginTarget and gpuEndTarget for its drawing to land in the offscreen texture.
  auto frame = [&] {
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {0, 0, kColumnW, double(kHeight)});
    clipartPanel(app);
    popLayout(ui);
    const Color bg = ui.theme.windowBg;
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    endUiFrame(ui);
    gpuEndTarget(nullptr);
  };
  // Three untimed frames and a wait keep first-use work out of the measurement.
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    finishAfter(state);
  }
  state.counters["draws"] = app.canvas->lastDrawCount;
  gpuDestroyTarget(target);
  releaseCanvasGpu(*app.canvas);
  // The library is reached through a global accessor, so the 20,000 clips would outlive this run
  // if it were not reset.
  clipLibrary() = ClipLibrary{};
}

// The query must already be in lower case. Going through unsigned char matters: std::tolower is
// undefined for the negative values that a plain char can hold for non-ASCII bytes.
bool containsLower(const std::string& text, const std::string& query) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find(query) != std::string::npos;
}

void BM_ClipartSearchFrame_ImGui(benchmark::State& state) {
  benchui::ensureWindow("mirsel clipart bench", kWidth, kHeight);
  benchui::startImGui(kWidth, kHeight, kFont, 13.0f);
  ImGuiIO& io = ImGui::GetIO();
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  const std::vector<ClipFolderPtr> roots = benchLibrary();
  int draws = 0, vertices = 0;
  auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kColumnW), float(kHeight)));
    ImGui::Begin("Clipart", nullptr, ImGuiWindowFlags_NoCollapse);
    // Rebuilt in each frame so that the filtering is part of the measured time. The raw pointers
    // stay valid because roots holds the items until the function returns.
    std::vector<const ClipItem*> matches;
    for (const ClipFolderPtr& folder : roots[0]->children) {
      // A folder whose name matches brings in all its items, and the || below then skips the text
      // searches for them.
      const bool all = containsLower(folder->name, kQuery);
      for (const ClipItemPtr& item : folder->items) {
        bool hit = all || containsLower(item->name, kQuery) || containsLower(item->description, kQuery);
        for (const std::string& tag : item->tags) hit = hit || containsLower(tag, kQuery);
        if (hit) matches.push_back(item.get());
      }
    }
    ImGui::Text("%d matches", int(matches.size()));
    // n tiles with 6-pixel gaps need 102n - 6 pixels, hence the + 6 before dividing: 304 free
    // pixels give 310 / 102, so 3 columns. The lower bound of 1 keeps the modulo below from
    // dividing by zero.
    const int columns = std::max(1, int((ImGui::GetContentRegionAvail().x + 6) / (kTile + 6)));
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < matches.size(); ++i) {
      if (i % size_t(columns) != 0) ImGui::SameLine(0, 6);
      // The buttons share the label "tile", so the index is pushed to give them distinct IDs.
      ImGui::PushID(int(i));
      const ImVec2 p = ImGui::GetCursorScreenPos();
      // Reserves the tile's place in the layout, with 18 pixels below for the caption; the draw
      // list calls that follow take up no layout space themselves.
      ImGui::InvisibleButton("tile", ImVec2(float(kTile), float(kTile + 18)));
      list->AddRectFilled(ImVec2(p.x + 2, p.y + 2), ImVec2(p.x + float(kTile) - 2, p.y + float(kTile) - 2),
                          IM_COL32(255, 255, 255, 255));
      list->AddRect(ImVec2(p.x + 2, p.y + 2), ImVec2(p.x + float(kTile) - 2, p.y + float(kTile) - 2),
                    IM_COL32(196, 201, 209, 255));
      std::vector<ImVec2> pts;
      // Maps the outline into the tile with a 6-pixel margin and turns y upside down, as screen y
      // grows downwards. The point (0.1, 0.1) lands at 6 + 8.4 = 14.4 across and 6 + 75.6 = 81.6
      // down.
      for (const Vec2& v : matches[i]->rings[0])
        pts.push_back(ImVec2(p.x + 6 + float(v.x) * float(kTile - 12), p.y + 6 + float(kTile - 12) * float(1 - v.y)));
      list->AddPolyline(pts.data(), int(pts.size()), IM_COL32(45, 127, 224, 255), 0, 1.0f);
      list->AddText(ImVec2(p.x + 4, p.y + float(kTile) + 2), IM_COL32(31, 35, 40, 255), matches[i]->name.c_str());
      ImGui::PopID();
    }
    ImGui::End();
    benchui::renderImGuiInto(target, draws, vertices);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    finishAfter(state);
  }
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  gpuDestroyTarget(target);
  benchui::stopImGui();
}

}  // namespace

// The arguments go to finishAfter: 0 leaves the GPU wait out of the time, 1 includes it.
BENCHMARK(BM_ClipartSearchFrame_Mirsel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipartSearchFrame_ImGui)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
