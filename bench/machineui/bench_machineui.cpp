// One frame of the Machine panel (Connection and Status sections, the other section headers) and
// the Machine view overlay while a job runs on the demo machine (state pill, positions, feed,
// overrides, progress, the override and job buttons), recorded on a Canvas over the recording GPU
// backend (no display); beside the same content in two Dear ImGui windows with no renderer (a
// built font atlas, NewFrame, the windows, Render). Both time the processor's side of a frame only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <imgui/imgui.h>

#include "../support/imguiframes.h"
#include "../support/offscreenwindow.h"
#include "document/document.h"
#include "gpu/gpu_recording.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/overlay.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kMachineFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMachineBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMachineWidth = 1200, kMachineHeight = 800;

// A demo job half way: running, overrides reported, line 5,000 of 10,000.
ControllerStatus machineBenchStatus() {
  ControllerStatus s;
  s.connState = csConnected;
  s.isDemo = true;
  s.portLabel = "Demo CNC (built-in simulator)";
  s.firmware = fwGrbl;
  s.version = "1.1h";
  s.rxBufferSize = 128;
  s.report.state = gsRun;
  s.report.hasMPos = s.report.hasWPos = s.report.hasFs = s.report.hasOv = true;
  s.report.wpos = {123.456, 78.9, -2.5, 0, 0, 0};
  s.report.mpos = {-276.544, -221.1, -32.5, 0, 0, 0};
  s.report.feed = 1500;
  s.report.spindle = 18000;
  s.report.ovFeed = 110;
  s.report.ovRapid = 100;
  s.report.ovSpindle = 90;
  s.parserState = "G1 G54 G17 G21 G90 G94 M3 M9 T1 F1500 S18000";
  s.jobState = jsRunning;
  s.jobTotalLines = 10000;
  s.linesAcked = 5000;
  s.jobElapsed = 754;
  return s;
}

void BM_MachinePanelAndOverlay_Mirsel(benchmark::State& state) {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  app.document = makeDocument();
  app.window = offscreenWindow(kMachineWidth, kMachineHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kMachineFont), loadGlyphAtlas(kMachineBold));
  app.configDir = "/nonexistent/mirsel-bench";
  MachineProfile demo = newMachineProfile("Demo CNC");
  demo.conn = tkDemo;
  app.machines = {demo};
  app.machineStatus = machineBenchStatus();
  machineJobsOf(app).stockPlaced = true;
  machineJobsHooks().post = [](ControllerMsg) {};
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, 340, kMachineHeight - 20.0});
    drawMachinePanel(app);
    popLayout(ui);
    drawMachineViewOverlay(app, {360, 0, kMachineWidth - 360.0, double(kMachineHeight)});
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and row widths settled before timing
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
}
BENCHMARK(BM_MachinePanelAndOverlay_Mirsel)->Unit(benchmark::kMicrosecond);

void BM_MachinePanelAndOverlay_ImGui(benchmark::State& state) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kMachineWidth), float(kMachineHeight));
  io.IniFilename = nullptr;
  io.Fonts->AddFontFromFileTTF(kMachineFont, 13.0f);
  ImFont* bold = io.Fonts->AddFontFromFileTTF(kMachineBold, 19.0f);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  const ControllerStatus s = machineBenchStatus();
  char text[256];
  int profile = 0, wcs = 0;
  const char* const profiles[] = {"Demo CNC"};
  const char* const systems[] = {"G54", "G55", "G56", "G57", "G58", "G59"};
  const char* const sections[] = {"Jog", "Spindle", "Overrides", "Probe", "Macros"};
  const auto frame = [&] {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(360, float(kMachineHeight)));
    ImGui::Begin("Machine", nullptr, ImGuiWindowFlags_NoDecoration);
    if (ImGui::CollapsingHeader("Connection", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Combo("##profile", &profile, profiles, 1);
      ImGui::SameLine();
      ImGui::Button("Setup...");
      ImGui::TextDisabled("Built-in demo controller: not a real machine");
      ImGui::Button("Disconnect");
      ImGui::SameLine();
      ImGui::TextDisabled("Grbl %s", s.version.c_str());
      ImGui::TextDisabled("  %s  ·  buffer %d bytes", s.portLabel.c_str(), s.rxBufferSize);
    }
    if (ImGui::CollapsingHeader("Status", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.18f, 0.5f, 0.88f, 1));
      ImGui::Button("Run", ImVec2(-1, 26));
      ImGui::PopStyleColor();
      for (int a = 0; a < 3; ++a) {
        ImGui::PushID(a);
        ImGui::TextUnformatted(a == 0 ? "X" : a == 1 ? "Y" : "Z");
        ImGui::SameLine(30);
        std::snprintf(text, sizeof text, "%.3f", s.report.wpos[size_t(a)]);
        ImGui::PushFont(bold);
        ImGui::Button(text, ImVec2(180, 30));
        ImGui::PopFont();
        ImGui::SameLine();
        ImGui::TextDisabled("%.3f", s.report.mpos[size_t(a)]);
        ImGui::SameLine();
        ImGui::Button("0");
        ImGui::PopID();
      }
      ImGui::TextDisabled("  Work position (large), machine position (grey), in mm");
      ImGui::Button("Zero XY");
      ImGui::SameLine();
      ImGui::Button("Zero all");
      ImGui::SameLine();
      ImGui::Button("Go to zero");
      ImGui::Combo("Coordinates", &wcs, systems, 6);
      ImGui::Button("Home");
      ImGui::TextDisabled("  Feed %.0f mm/min   Spindle %.0f   Ov %d/%d/%d%%", s.report.feed, s.report.spindle,
                          s.report.ovFeed, s.report.ovRapid, s.report.ovSpindle);
      ImGui::TextDisabled("  %s", s.parserState.c_str());
    }
    for (const char* name : sections) ImGui::CollapsingHeader(name);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(370, 10));
    ImGui::SetNextWindowSize(ImVec2(250, 230));
    ImGui::Begin("Position", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Button("Run  ·  Running", ImVec2(-1, 24));
    for (int a = 0; a < 3; ++a) {
      ImGui::PushFont(bold);
      ImGui::Text("%c %10.3f", "XYZ"[a], s.report.wpos[size_t(a)]);
      ImGui::PopFont();
      ImGui::SameLine();
      ImGui::TextDisabled("%.3f", s.report.mpos[size_t(a)]);
    }
    ImGui::Text("F %.0f mm/min   S %.0f", s.report.feed, s.report.spindle);
    ImGui::Text("Feed %d%%   Rapid %d%%   Spindle %d%%", s.report.ovFeed, s.report.ovRapid, s.report.ovSpindle);
    std::snprintf(text, sizeof text, "%d / %d  %d%%  ·  %dm %ds", s.linesAcked, s.jobTotalLines,
                  s.linesAcked * 100 / s.jobTotalLines, int(s.jobElapsed) / 60, int(s.jobElapsed) % 60);
    ImGui::ProgressBar(float(s.linesAcked) / float(s.jobTotalLines), ImVec2(-1, 14), text);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(500, float(kMachineHeight) - 130));
    ImGui::SetNextWindowSize(ImVec2(500, 120));
    ImGui::Begin("Job", nullptr, ImGuiWindowFlags_NoDecoration);
    for (const char* b : {"F -10", "Feed", "F +10", "S -10", "Spindle", "S +10"}) {
      ImGui::Button(b, ImVec2(70, 30));
      ImGui::SameLine();
    }
    ImGui::NewLine();
    ImGui::Button("Hold", ImVec2(96, 30));
    ImGui::SameLine();
    ImGui::Button("Stop", ImVec2(96, 30));
    ImGui::SameLine();
    ImGui::Button("Rapid 100%", ImVec2(96, 30));
    ImGui::End();
    ImGui::Render();
  };
  timeImGuiFrames(state, frame);
}
BENCHMARK(BM_MachinePanelAndOverlay_ImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
