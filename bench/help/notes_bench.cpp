// One frame of the Project Notes' text area with the focus on a 50 KB note (headings, paragraphs
// with bold and links, lists, a table, code), laid out at 790 px and drawn on the recording GPU
// backend. Beside it, Dear ImGui's InputTextMultiline holds the same text, focused, in a window of
// the same size, rendered to draw data (no backend). Both time the processor's side of a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "gpu/gpu_recording.h"
#include "help/helpstate.h"
#include "help/noteseditor.h"
#include "help/notesstore.h"
#include "imgui.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

constexpr int kWidth = 820, kHeight = 560;
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

std::string fiftyKilobytes() {
  std::string text;
  for (int i = 1; text.size() < 50000; ++i) {
    text += "## Step " + std::to_string(i) + "\n\nCut the **oak** top to size, then [check the plan](plan.pdf) and "
            "sand the edges before the *first* coat of oil.\n\n- clamp the board\n- set the depth to 6 mm\n"
            "- [ ] check the bit\n\n| part | width |\n|---|---:|\n| top | 600 |\n| leg | 45 |\n\n"
            "```\nG0 X0 Y0\nG1 Z-6 F300\n```\n\n";
  }
  return text;
}

// typing: one character typed in every frame, so that every frame lays the text out again (twice:
// before and after the edit); otherwise the layout of the last frame is kept.
void notesFrames(benchmark::State& state, bool typing) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  auto window = std::make_shared<Window>();
  window->platform = std::make_shared<RecordingPlatformWindow>(kWidth, kHeight, 1.0);
  window->width = kWidth;
  window->height = kHeight;
  app.window = window;
  app.canvas = newCanvasPipeline();
  const char* const files[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};
  for (int i = 0; i < 5; ++i) app.uiFonts[size_t(i)] = loadGlyphAtlas(std::string(kFontDir) + files[i]);
  app.ui = newUiContext(window, app.canvas, app.uiFonts[0], app.uiFonts[1]);
  app.document = makeDocument();
  app.document->notes = fiftyKilobytes();
  ensureNotesEditor(app);
  helpOf(app).notesFocusRequest = true;
  UiContext& ui = *app.ui;
  const Rect area{0, 0, double(kWidth), double(kHeight)};
  InputEvent typed;
  typed.kind = InputEventKind::text;
  typed.rune = 'a';
  for (auto _ : state) {
    if (typing) handleUiEvent(ui, typed);
    beginUiFrame(ui, 0.016);
    drawNotesEditor(app, area);
    endUiFrame(ui);
  }
  state.counters["blocks"] = double(helpOf(app).notesEditor->doc->blocks.size());
}

void BM_NotesFrame_Mirsel(benchmark::State& state) { notesFrames(state, false); }
BENCHMARK(BM_NotesFrame_Mirsel)->Unit(benchmark::kMillisecond);
void BM_NotesTypingFrame_Mirsel(benchmark::State& state) { notesFrames(state, true); }
BENCHMARK(BM_NotesTypingFrame_Mirsel)->Unit(benchmark::kMillisecond);

void BM_NotesFrame_ImGui(benchmark::State& state) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  io.IniFilename = nullptr;
  io.Fonts->AddFontFromFileTTF((std::string(kFontDir) + "DejaVuSans.ttf").c_str(), 15);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  std::string text = fiftyKilobytes();
  text.resize(text.size() + 4096, '\0');
  bool first = true;
  for (auto _ : state) {
    io.DeltaTime = 0.016f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kWidth), float(kHeight)));
    ImGui::Begin("notes", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
    if (first) ImGui::SetKeyboardFocusHere();
    first = false;
    ImGui::InputTextMultiline("##notes", text.data(), text.size(), ImVec2(-1, -1));
    ImGui::End();
    ImGui::Render();
  }
  state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
  ImGui::DestroyContext();
}
BENCHMARK(BM_NotesFrame_ImGui)->Unit(benchmark::kMillisecond);

}  // namespace
