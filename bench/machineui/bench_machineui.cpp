// One frame of the Machine panel (Connection, Status, Jog, Spindle & Coolant and Overrides open, as
// the program first opens them; Probe and Macros closed; the panel runs past the bottom of its
// 800 px window, which clips it on both sides: the program's scrolled pane, ImGui's window) and the
// Machine view overlay while a job runs on the demo machine (state pill, positions, feed,
// overrides, progress, the override and job buttons), recorded on a Canvas over the recording GPU
// backend (no display); beside the same content in two Dear ImGui windows with no renderer (a
// built font atlas, NewFrame, the windows, Render). Both time the processor's side of a frame only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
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
#include "ui/scroll.h"

namespace {

using namespace mirsel;

const char* const kMachineFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMachineBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMachineWidth = 1200, kMachineHeight = 800;

// A demo job half way: running, overrides reported, line 5,000 of 10,000.
ControllerStatus machineBenchStatus() {
  ControllerStatus s;
  s.connState = ConnectionState::connected;
  s.isDemo = true;
  s.portLabel = "Demo CNC (built-in simulator)";
  s.firmware = FirmwareKind::grbl;
  s.version = "1.1h";
  s.rxBufferSize = 128;
  s.report.state = ControllerState::run;
  s.report.hasMPos = s.report.hasWPos = s.report.hasFs = s.report.hasOv = true;
  s.report.wpos = {123.456, 78.9, -2.5, 0, 0, 0};
  s.report.mpos = {-276.544, -221.1, -32.5, 0, 0, 0};
  s.report.feed = 1500;
  s.report.spindle = 18000;
  s.report.ovFeed = 110;
  s.report.ovRapid = 100;
  s.report.ovSpindle = 90;
  s.parserState = "G1 G54 G17 G21 G90 G94 M3 M9 T1 F1500 S18000";
  s.jobState = JobState::running;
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
  demo.conn = TransportKind::demo;
  app.machines = {demo};
  app.machineStatus = machineBenchStatus();
  machineJobsOf(app).stockPlaced = true;
  machineJobsHooks().post = [](ControllerMsg) {};
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    // The recording backend's log of calls would otherwise grow by every frame's calls for the
    // whole run, its reallocations timed with the frame; no driver keeps such a log.
    gpu.clear();
    beginUiFrame(ui, 1.0 / 60);
    // In a scrolled pane, as the program shows the panel: what lies below the pane is clipped.
    beginScroll(ui, "machine", {10, 10, 340, kMachineHeight - 20.0}, {0, 0, 0, 0}, false);
    drawMachinePanel(app);
    endScroll(ui, "machine");
    drawMachineViewOverlay(app, {360, 0, kMachineWidth - 360.0, double(kMachineHeight)});
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and row widths settled before timing
  for (auto _ : state) frame();
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
  state.counters["draws"] = double(app.canvas->lastDrawCount);
}
BENCHMARK(BM_MachinePanelAndOverlay_Mirsel)->Unit(benchmark::kMicrosecond);

// A labelled number as the panel lays it out: the label in a 70 px cell, the field in the rest.
void imguiMachineNumber(const char* label, const char* id, double& value, const char* format) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine(76);
  ImGui::SetNextItemWidth(-1);
  ImGui::InputDouble(id, &value, 0, 0, format);
}

// A row of equal buttons across the window, each under the row's own ID.
void imguiMachineButtons(std::initializer_list<const char*> labels) {
  ImGui::PushID(*labels.begin());
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  const float w = (ImGui::GetContentRegionAvail().x - gap * float(labels.size() - 1)) / float(labels.size());
  int i = 0;
  for (const char* l : labels) {
    if (i > 0) ImGui::SameLine();
    ImGui::PushID(i++);
    ImGui::Button(l, ImVec2(w, 0));
    ImGui::PopID();
  }
  ImGui::PopID();
}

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
  const char* const sections[] = {"Probe", "Macros"};
  double jogFeedXY = 3000, jogFeedZ = 600, spindleSpeed = 18000;
  bool continuous = false, keyboardJog = false;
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
    // Jog, Spindle & Coolant and Overrides open as the program opens them; what falls below the
    // window is clipped on both sides.
    if (ImGui::CollapsingHeader("Jog", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted("Step");
      for (const char* step : {"0.1", "1", "10", "100"}) {
        ImGui::SameLine();
        ImGui::Button(step, ImVec2(46, 0));
      }
      ImGui::Checkbox("Continuous (jog while the button is held)", &continuous);
      const ImVec2 pad = ImGui::GetCursorPos();
      const struct {
        const char* label;
        float column, row;
      } jogs[] = {{"Y+", 1, 0},    {"X-", 0, 1},    {"X+", 2, 1}, {"Y-", 1, 2},
                  {"Z+", 3.4f, 0}, {"Z-", 3.4f, 2}, {"O", 1, 1}};
      for (const auto& j : jogs) {
        ImGui::SetCursorPos(ImVec2(pad.x + 56 + j.column * 54, pad.y + 4 + j.row * 40));
        ImGui::Button(j.label, ImVec2(50, 36));
      }
      ImGui::SetCursorPos(ImVec2(pad.x + 56 + 3.4f * 54 + 20, pad.y + 4 + 40 + 10));
      ImGui::TextDisabled("Z");
      ImGui::SetCursorPos(ImVec2(pad.x, pad.y + 128));
      imguiMachineNumber("Feed XY", "##feedxy", jogFeedXY, "%.0f mm/min");
      imguiMachineNumber("Feed Z", "##feedz", jogFeedZ, "%.0f mm/min");
      ImGui::Checkbox("Keyboard jogging in the Machine view", &keyboardJog);
      ImGui::TextDisabled("No gamepad");
      ImGui::SameLine(220);
      ImGui::Button("Gamepad Setup...", ImVec2(-1, 0));
      ImGui::TextDisabled("  Jogging needs an idle machine");
    }
    if (ImGui::CollapsingHeader("Spindle & Coolant", ImGuiTreeNodeFlags_DefaultOpen)) {
      imguiMachineNumber("Speed", "##speed", spindleSpeed, "%.0f rpm");
      imguiMachineButtons({"On CW (M3)", "On CCW (M4)", "Off (M5)"});
      for (const char* b : {"Flood (M8)", "Mist (M7)", "Coolant off (M9)"}) ImGui::Button(b, ImVec2(-1, 0));
    }
    if (ImGui::CollapsingHeader("Overrides", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Text("Feed   %d%%", s.report.ovFeed);
      imguiMachineButtons({"-10", "-1", "100%", "+1", "+10"});
      ImGui::Text("Spindle   %d%%", s.report.ovSpindle);
      imguiMachineButtons({"-10", "-1", "100%", "+1", "+10"});
      ImGui::Text("Rapid   %d%%", s.report.ovRapid);
      imguiMachineButtons({"25%", "50%", "100%"});
      ImGui::TextUnformatted("Machine");
      imguiMachineButtons({"Hold !", "Resume ~"});
      imguiMachineButtons({"Spindle stop", "Spindle restart"});
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
      ImGui::TextWrapped(
          "The overrides act at once, a running job included. Spindle stop and restart work while the machine "
          "holds (the same toggle on the controller).");
      ImGui::PopStyleColor();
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
