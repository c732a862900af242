// The file chooser over a folder of 100,000 entries (one in ten a folder), made once in the
// temporary folder and removed at exit.
//   Listing: listChooserFolder (readdir, hidden names dropped, folders first, case-folded order)
//   beside the same listing through std::filesystem::directory_iterator and std::sort with the same
//   order.
//   Frame: one frame of the chooser with all rows listed, drawn on llvmpipe in a 1920 x 1080 window,
//   beside a Dear ImGui window whose child lists the same rows through ImGuiListClipper, both at the
//   top of the list (the same rows on screen each frame); gpuFinish is inside the timing. Needs an X display with GLX
//   (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/filechooser.h"
#include "imgui_side.h"
#include "platform/recordingwindow.h"
#include "state/appcontext.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "../support/offscreenwindow.h"

namespace {

using namespace mirsel;
namespace fs = std::filesystem;

constexpr int kWidth = 1920, kHeight = 1080, kEntries = 100000;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The folder of entries, made on first use: mixed-case names in a scattered order so that the sort
// has work to do, every tenth a folder.
struct BigFolder {
  fs::path path;
  BigFolder() {
    path = fs::temp_directory_path() / ("mirsel-bench-chooser-" + std::to_string(::getpid()));
    fs::create_directories(path);
    for (int i = 0; i < kEntries; ++i) {
      const unsigned k = unsigned(i) * 7919u % unsigned(kEntries);  // 7919 is prime to 100,000: no two alike
      char name[64];
      std::snprintf(name, sizeof name, "%s%06u_part", (k & 1) ? "Job" : "job", k);
      if (i % 10 == 0) fs::create_directory(path / name);
      else std::ofstream(path / (std::string(name) + ".svg"));
    }
  }
  ~BigFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const BigFolder& bigFolder() {
  static BigFolder folder;
  return folder;
}

void BM_ListFolder_Mirsel(benchmark::State& state) {
  const std::string folder = bigFolder().path.string();
  size_t count = 0;
  for (auto _ : state) {
    FileChooserState chooser;
    chooser.folder = folder;
    listChooserFolder(chooser);
    count = chooser.entries.size();
    benchmark::DoNotOptimize(chooser.entries.data());
  }
  state.counters["entries"] = double(count);
}

void BM_ListFolder_StdFilesystem(benchmark::State& state) {
  const fs::path folder = bigFolder().path;
  size_t count = 0;
  for (auto _ : state) {
    std::vector<ChooserEntry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      std::string name = e.path().filename().string();
      if (name.empty() || name.front() == '.') continue;
      std::error_code ec;
      const bool isDir = e.is_directory(ec);
      entries.push_back({std::move(name), isDir});
    }
    std::sort(entries.begin(), entries.end(), compareChooserEntries);
    count = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = double(count);
}

void ensureWindow() { benchui::ensureWindow("mirsel chooser bench", kWidth, kHeight); }

void BM_ChooserFrame_Mirsel(benchmark::State& state) {
  ensureWindow();
  auto window = offscreenWindow(kWidth, kHeight);
  CanvasPtr canvas = newCanvasPipeline();
  UiContextPtr ui = newUiContext(window, canvas, loadGlyphAtlas(kFont), loadGlyphAtlas(kBold));
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  AppContext app;
  app.ui = ui;
  FileChooserState& chooser = dialogsOf(app).chooser;
  chooser.folder = bigFolder().path.string();
  chooseFile(app, FilePurpose::openProject, {}, "", "");
  auto frame = [&] {
    beginUiFrame(*ui, 1.0 / 60);
    fileChooserWindow(app);
    const Color bg = ui->theme.windowBg;
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    endUiFrame(*ui);
    gpuEndTarget(nullptr);
  };
  for (int i = 0; i < 3; ++i) frame();  // listed, placed, glyphs cached
  gpuFinish();
  for (auto _ : state) {
    frame();
    gpuFinish();
  }
  state.counters["rows"] = double(chooser.entries.size());
  state.counters["draws"] = canvas->lastDrawCount;
  state.counters["vertices"] = canvas->lastVertexCount;
  releaseChooserPreviews();
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
}

void BM_ChooserFrame_ImGuiListClipper(benchmark::State& state) {
  ensureWindow();
  FileChooserState chooser;
  chooser.folder = bigFolder().path.string();
  listChooserFolder(chooser);
  const std::vector<ChooserEntry>& entries = chooser.entries;
  benchui::startImGui(kWidth, kHeight, kFont, 13.0f);
  ImGuiIO& io = ImGui::GetIO();
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  int selected = -1, draws = 0, vertices = 0;
  auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2((kWidth - 640) / 2.0f, (kHeight - 480) * 0.4f));
    ImGui::SetNextWindowSize(ImVec2(640, 480));
    ImGui::Begin("Open Project", nullptr, ImGuiWindowFlags_NoCollapse);
    ImGui::BeginChild("filelist", ImVec2(0, -78), true);
    ImGuiListClipper clipper;
    clipper.Begin(int(entries.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const ChooserEntry& e = entries[size_t(i)];
        ImGui::PushID(i);
        if (ImGui::Selectable(e.isDir ? "[dir]" : "[file]", selected == i, 0, ImVec2(50, 0))) selected = i;
        ImGui::SameLine();
        ImGui::TextUnformatted(e.name.c_str());
        ImGui::PopID();
      }
    }
    ImGui::EndChild();
    ImGui::Button("Cancel");
    ImGui::SameLine();
    ImGui::Button("Open");
    ImGui::End();
    benchui::renderImGuiInto(target, draws, vertices);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    gpuFinish();
  }
  state.counters["rows"] = double(entries.size());
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  gpuDestroyTarget(target);
  benchui::stopImGui();
}

}  // namespace

BENCHMARK(BM_ListFolder_Mirsel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder_StdFilesystem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserFrame_Mirsel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserFrame_ImGuiListClipper)->Unit(benchmark::kMillisecond);
