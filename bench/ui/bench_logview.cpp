// One UI frame of the log view with 200 and with 20,000 lines, and of the text editor on a 10,000-line
// text, recorded on a Canvas over the recording GPU backend (no display), beside Dear ImGui drawing a
// 20,000-line log through ImGuiListClipper with no renderer (its null set-up: a built font atlas,
// NewFrame, one window, Render). Both time the processor's side of a frame only.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include <imgui/imgui.h>
#include "platform/recordingwindow.h"
#include "ui/context.h"
#include "ui/logview.h"
#include "ui/texteditor.h"
#include "../support/offscreenwindow.h"

namespace {

using namespace mirsel;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 800, kHeight = 600;

// Every third line is a sent command and the rest are status reports: 3 gives "> G1 X3.25 Y3
// F1200" and 4 gives "< <Run|MPos:4.000,12.500,-1.000|FS:1200,18000>". The colour choices below
// repeat the i % 3 test, so they must change together with this one.
std::string logLine(int i) {
  return i % 3 == 0 ? "> G1 X" + std::to_string(i % 400) + ".25 Y" + std::to_string(i % 97) + " F1200"
                    : "< <Run|MPos:" + std::to_string(i % 500) + ".000,12.500,-1.000|FS:1200,18000>";
}

// Member order matters: the scope is built from the gpu, so the gpu comes first, and destruction
// runs backwards, releasing the context and window while the scope and gpu still exist.
struct UiBench {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  WindowRef window;
  UiContextPtr ui;
  UiBench() {
    window = offscreenWindow(kWidth, kHeight);
    GlyphAtlasPtr font = loadGlyphAtlas(kFont);
    ui = newUiContext(window, newCanvasPipeline(), font, font);
  }
  template <class F>
  void frame(F&& draw) {
    // The time step is a constant 1/60 s however long the frame really took, so each frame is told
    // the same amount of time has passed.
    beginUiFrame(*ui, 1.0 / 60);
    draw();
    endUiFrame(*ui);
  }
};

void BM_LogViewFrame(benchmark::State& state) {
  UiBench b;
  const int n = int(state.range(0));
  std::vector<std::string> texts;
  std::vector<int32_t> ids;
  for (int i = 0; i < n; ++i) {
    texts.push_back(logLine(i));
    // Ids equal indexes into texts, which is what lets the text callback look a line up directly.
    ids.push_back(i);
  }
  LogViewStatePtr st = newLogViewState();
  // The lambda returns by value, so each call copies the string; that copy is part of the frame
  // being timed.
  const LogLineText text = [&](int32_t id) { return texts[size_t(id)]; };
  const LogLineColor color = [&](int32_t id) { return id % 3 == 0 ? b.ui->theme.accent : b.ui->theme.text; };
  const auto draw = [&] {
    logView(*b.ui, "log", *st, {10, 10, 600, 500}, ids, text, color, "Nothing yet", "console", "");
  };
  for (int i = 0; i < 3; ++i) b.frame(draw);  // glyphs rasterised before timing
  for (auto _ : state) b.frame(draw);
  state.counters["vertices"] = double(b.ui->canvas->lastVertexCount);
}
BENCHMARK(BM_LogViewFrame)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_EditorFrame(benchmark::State& state) {
  UiBench b;
  std::string text;
  // The newline goes in front of every line but the first, so the text has exactly 10,000 lines
  // and no empty one at the end.
  for (int i = 0; i < 10000; ++i) text += (i ? "\n" : "") + logLine(i);
  TextEditorPtr ed = newTextEditor(text);
  gotoLine(*ed, 5000);
  const auto draw = [&] {
    textEditor(*b.ui, "ed", *ed, {10, 10, 600, 500}, *b.ui->font, {}, 0, true, false, false);
  };
  for (int i = 0; i < 3; ++i) b.frame(draw);
  for (auto _ : state) b.frame(draw);
  state.counters["vertices"] = double(b.ui->canvas->lastVertexCount);
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond);

void BM_ImGuiClippedLog(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) texts.push_back(logLine(i));
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  // A null name stops ImGui from loading or saving window settings, so no run inherits state from
  // an earlier one.
  io.IniFilename = nullptr;
  io.Fonts->AddFontFromFileTTF(kFont, 12.0f);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // The pixels are not used; the call is made because it builds the atlas, which NewFrame requires
  // when no renderer backend does it.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  const auto frame = [&] {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(600, 500));
    ImGui::Begin("log", nullptr, ImGuiWindowFlags_NoDecoration);
    // The maximum comes from the content size measured in the previous frame, so it is still 0 in
    // the first one. The untimed frames before the loop let it settle at the end of the log.
    ImGui::SetScrollY(ImGui::GetScrollMaxY());
    ImGuiListClipper clipper;
    clipper.Begin(n);
    // No line height was given to Begin, so the first step submits a single line to measure it,
    // and later steps yield the visible range.
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::PushStyleColor(ImGuiCol_Text, i % 3 == 0 ? IM_COL32(45, 127, 224, 255) : IM_COL32(31, 35, 40, 255));
        ImGui::TextUnformatted(texts[size_t(i)].c_str(), texts[size_t(i)].c_str() + texts[size_t(i)].size());
        ImGui::PopStyleColor();
      }
    clipper.End();
    ImGui::End();
    ImGui::Render();
  };
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  // The draw data belongs to the context, so it must be read before DestroyContext.
  state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
  ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiClippedLog)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
