// One frame of a scrolling modal dialog of 200 widgets (labels, number rows, buttons, check boxes,
// combos, text fields) in a 1920 x 1080 window on llvmpipe, beside the same widgets in a Dear ImGui
// window drawn by its OpenGL 3 backend. Each frame scrolls the body a little further. Argument 0
// times the processor's side only (the driver finishes outside the timing); argument 1 includes
// gpuFinish. Needs an X display with GLX (the tests' Xvfb will do). "draws" is the draw calls of one
// frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "allocount.h"
#include "imgui_side.h"
#include "platform/recordingwindow.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "../support/offscreenwindow.h"

namespace {

using namespace mirsel;

constexpr int kWidth = 1920, kHeight = 1080, kWidgets = 200;
constexpr double kDialogW = 800, kDialogH = 900;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

void ensureWindow() { benchui::ensureWindow("mirsel dialog bench", kWidth, kHeight); }

// The widgets' values, shared by both sides.
struct Values {
  std::vector<double> numbers = std::vector<double>(kWidgets, 12.5);
  std::vector<bool> checks = std::vector<bool>(kWidgets, false);
  std::vector<int32_t> choices = std::vector<int32_t>(kWidgets, 1);
  std::vector<std::string> texts = std::vector<std::string>(kWidgets, "Pocket 1");
  const std::vector<std::string> items{"Millimetres", "Inches", "Points"};
};

// The index keeps the names distinct. Dear ImGui derives a widget's identity from its label, so
// equal names in one window would collide.
std::string nameOf(int i) { return "Setting " + std::to_string(i); }

// The driver is drained in both modes. Without the untimed finish, work queued by earlier frames
// could pile up and stall a later frame inside its timing.
void finishAfter(benchmark::State& state) {
  if (state.range(0) == 1) {
    gpuFinish();
  } else {
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
}

void BM_DialogFrame_Mirsel(benchmark::State& state) {
  ensureWindow();
  auto window = offscreenWindow(kWidth, kHeight);
  CanvasPtr canvas = newCanvasPipeline();
  UiContextPtr ui = newUiContext(window, canvas, loadGlyphAtlas(kFont), loadGlyphAtlas(kBold));
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  DialogPtr dialog = std::make_shared<DialogState>();
  dialog->open = true;
  Values v;
  double scroll = 0;
  auto frame = [&] {
    beginUiFrame(*ui, 1.0 / 60);
    // The widgets, the footer and endDialog belong together and run only when beginDialog returns
    // true.
    if (beginDialog(*ui, "bench", "Settings", dialog, kDialogW, kDialogH, kStandardDialog)) {
      for (int i = 0; i < kWidgets; ++i) {
        const std::string name = nameOf(i);
        // 200 widgets over six kinds give 34 each of the first two and 33 of the others. The
        // switch on the Dear ImGui side must keep the same order, or the two draw different mixes.
        switch (i % 6) {
          case 0: label(*ui, name, 0, 0, TextTone::normal, false, {}); break;
          case 1: numberRow(*ui, name, v.numbers[size_t(i)], 0, 100, 0.5, 2, "mm", 0, false, false); break;
          case 2: button(*ui, name, ButtonKind::normal, Icon::none, 0, false); break;
          case 3: {
            // A vector<bool> packs its bits and has no real bool to refer to, so the value goes
            // through a local and back.
            bool b = v.checks[size_t(i)];
            checkbox(*ui, name, b, false, false);
            v.checks[size_t(i)] = b;
            break;
          }
          case 4: comboRow(*ui, name, v.choices[size_t(i)], v.items, 0, false); break;
          default: passwordField(*ui, name, v.texts[size_t(i)], "Name", 0, false, false); break;
        }
      }
      dialogFooter(*ui, 0);
      button(*ui, "Close", ButtonKind::primary, Icon::none, 0, false);
      endDialog(*ui);
    }
    ScrollState& body = scrollState(*ui, widgetId(*ui, "scrollwinbench"));
    // Moves on by 7 a frame and returns to the top once the next step would pass the end. With
    // content of 5000 in a view of 800 the limit is 4200, which is still shown; 4207 wraps to 0.
    // Content that fits its view stays at 0.
    scroll = scroll + 7 > body.contentHeight - body.view.h ? 0 : scroll + 7;
    body.offset = scroll;
    const Color bg = ui->theme.windowBg;
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    endUiFrame(*ui);
    gpuEndTarget(nullptr);
  };
  for (int i = 0; i < 3; ++i) frame();  // placed, measured, glyphs cached
  // Drains the warm-up frames' work, so the first timed frame does not pay for it.
  gpuFinish();
  for (auto _ : state) {
    frame();
    finishAfter(state);
  }
  state.counters["draws"] = canvas->lastDrawCount;
  state.counters["vertices"] = canvas->lastVertexCount;
  // Draws eight more frames and averages them, so it must come before the target and the canvas's
  // GPU objects are released.
  state.counters["allocs"] = benchalloc::perFrame(frame);
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
}

void BM_DialogFrame_ImGui(benchmark::State& state) {
  ensureWindow();
  benchui::startImGui(kWidth, kHeight, kFont, 13.0f);
  ImGuiIO& io = ImGui::GetIO();
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  Values v;
  // InputText edits a char array in place, so this side keeps its own buffers with the same
  // starting text as Values::texts. The 64 bytes include the terminating zero.
  std::vector<std::array<char, 64>> buffers(kWidgets);
  for (auto& b : buffers) std::snprintf(b.data(), b.size(), "Pocket 1");
  const char* items[] = {"Millimetres", "Inches", "Points"};
  float scroll = 0;
  int draws = 0, vertices = 0;
  auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    // The same fixed step as beginUiFrame gets above, whatever a frame really takes.
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    // Set in every frame, so no remembered position matters: x = (1920 - 800) / 2 = 560 and y =
    // (1080 - 900) * 0.4 = 72.
    ImGui::SetNextWindowPos(ImVec2(float(kWidth - kDialogW) / 2, float(kHeight - kDialogH) * 0.4f));
    ImGui::SetNextWindowSize(ImVec2(float(kDialogW), float(kDialogH)));
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoCollapse);
    // The negative height leaves 40 pixels below the body for the separator and the Close button.
    ImGui::BeginChild("body", ImVec2(0, -40));
    for (int i = 0; i < kWidgets; ++i) {
      const std::string name = nameOf(i);
      switch (i % 6) {
        case 0: ImGui::TextUnformatted(name.c_str()); break;
        case 1: ImGui::InputDouble(name.c_str(), &v.numbers[size_t(i)], 0.5, 1.0, "%.2f mm"); break;
        case 2: ImGui::Button(name.c_str()); break;
        case 3: {
          bool b = v.checks[size_t(i)];
          ImGui::Checkbox(name.c_str(), &b);
          v.checks[size_t(i)] = b;
          break;
        }
        case 4: ImGui::Combo(name.c_str(), &v.choices[size_t(i)], items, 3); break;
        default: ImGui::InputText(name.c_str(), buffers[size_t(i)].data(), buffers[size_t(i)].size()); break;
      }
    }
    // Must stay before EndChild, since both scroll calls act on the current window, here the body.
    // On the first frame the maximum is still 0, so the scroll stays at the top.
    scroll = scroll + 7 > ImGui::GetScrollMaxY() ? 0 : scroll + 7;
    ImGui::SetScrollY(scroll);
    ImGui::EndChild();
    ImGui::Separator();
    ImGui::Button("Close");
    ImGui::End();
    benchui::renderImGuiInto(target, draws, vertices);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    finishAfter(state);
  }
  // Set by the last frame, through the references given to renderImGuiInto. Allocations are not
  // reported here: Dear ImGui's default allocator calls malloc directly, past the operator new
  // that benchalloc counts.
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  gpuDestroyTarget(target);
  benchui::stopImGui();
}

}  // namespace

// Each Arg registers a separate run, whose value finishAfter reads as state.range(0).
BENCHMARK(BM_DialogFrame_Mirsel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogFrame_ImGui)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
