// One frame of the toolpath editor's Profile form with every row open (the cutting data, the
// finishing pass, tabs placed by hand, a ramp, arc leads being placed) recorded on a Canvas over the
// recording GPU backend (no display), beside the same rows in Dear ImGui with no renderer (labels,
// input fields, combos, check boxes, radio buttons and buttons in one window; its null set-up: a
// built font atlas, NewFrame, the window, Render). Both time the processor's side of a frame only.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <imgui/imgui.h>

#include "../support/imguiframes.h"
#include "../support/offscreenwindow.h"
#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/gpu_recording.h"
#include "panels/operationcommands.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace {

using namespace mirsel;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Both benchmarks lay out into this size, so the two frames cover the same area; changing it
// changes both sides alike.
constexpr int kWidth = 360, kHeight = 1500;

// All set-up comes before the timed loop: the tool, the vectors, the opened form and its settings.
// Nothing here edits the form between frames, so what is timed is redrawing a form that stays as
// it was set up.
void BM_ProfileFormFrame_Mirsel(benchmark::State& state) {
  // Declared before app, so app and the canvas and UI it holds are destroyed first, while the
  // recording backend is still in place.
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  AppContext app;
  app.document = makeDocument();
  app.window = offscreenWindow(kWidth, kHeight);
  app.canvas = newCanvasPipeline();
  app.ui = newUiContext(app.window, app.canvas, loadGlyphAtlas(kFont), loadGlyphAtlas(kBold));
  app.configDir = "/nonexistent/mirsel-bench";
  Tool mill = newTool("End Mill 6", ToolKind::endMill, 6);
  mill->id = 1;
  // The ImGui rows below start from the same numbers: pass depth 3, stepover 2.4 (40 % of the 6 mm
  // diameter) and feed 1500.
  mill->passDepth = 3;
  mill->stepover = 2.4;
  mill->feedRate = 1500;
  app.tools = {mill};
  setOperationFormDefaults(app);
  refreshToolCutData(app);
  // Two closed 60 x 50 rectangles, spanning x 20 to 80 and 120 to 180. Both are selected, which is
  // the count the ImGui side writes out as fixed text.
  for (double x : {20.0, 120.0}) {
    DocObject o =
        addPathObject(*app.document, pathFromPoints({{x, 20}, {x + 60, 20}, {x + 60, 70}, {x, 70}}, true), "Square");
    o->selected = true;
  }
  // The selected flags were set directly on the objects, so the selection order has to be brought
  // in line before the form opens.
  syncSelectionOrder(*app.document);
  openOperationForm(app, FormKind::profile, "Profile");
  // A reference into the app's own state, taken once the form is open, so the settings below act
  // on the operation being edited.
  Operation& op = actionsOf(app).operation;
  op.profile.finish.enabled = true;
  op.profile.tabs.enabled = true;
  op.profile.tabs.count = 3;
  op.profile.ramp.kind = RampKind::rkLinear;
  op.profile.lead.kind = LeadKind::arc;
  // Tab editing is begun and ended, while lead editing is begun last and left running, so the
  // timed frames show the form with leads still being placed.
  editTabPositions(app);
  endTabEditing(app);
  editLeadPositions(app);
  UiContext& ui = *app.ui;
  const auto frame = [&] {
    // The recording backend's log of calls would otherwise grow by every frame's calls for the
    // whole run, its reallocations timed with the frame; no driver keeps such a log.
    gpu.clear();
    // A fixed step instead of the clock, so a slow frame does not alter the next one; the ImGui
    // frame uses the same 1/60 s.
    beginUiFrame(ui, 1.0 / 60);
    pushLayoutRect(ui, {10, 10, kWidth - 20.0, kHeight - 20.0});
    toolpathEditorForm(app);
    popLayout(ui);
    endUiFrame(ui);
  };
  for (int i = 0; i < 3; ++i) frame();  // glyphs rasterised and row widths settled before timing
  for (auto _ : state) frame();
  // Read once after the loop, so both counters describe the last frame and are not sums over the
  // run.
  state.counters["vertices"] = double(app.canvas->lastVertexCount);
  state.counters["draws"] = double(app.canvas->lastDrawCount);
}
BENCHMARK(BM_ProfileFormFrame_Mirsel)->Unit(benchmark::kMicrosecond);

// A labelled row as the form lays it out: the label in a 110 px cell, the widget in the rest.
void imguiLabel(const char* text) {
  // Lowers the plain text to the baseline of the framed widget that follows on the same line.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine(110);
  // Holds for the next widget only, and -1 stretches it to the right edge. A caller can still
  // replace the width before it submits the widget, as the Stepover row does.
  ImGui::SetNextItemWidth(-1);
}

void imguiLength(const char* label, const char* id, double& value) {
  imguiLabel(label);
  // The "##" ids show no text but keep each field's identity distinct. Zero steps leave out the
  // plus and minus buttons.
  ImGui::InputDouble(id, &value, 0, 0, "%.3f mm");
}

// items packs its entries one after another, each ended by a nul and the list by an empty entry;
// the literal's own terminator supplies that last nul.
void imguiCombo(const char* label, const char* id, int& value, const char* items) {
  imguiLabel(label);
  ImGui::Combo(id, &value, items);
}

void imguiButtonPair(const char* a, const char* b) {
  // Two equal buttons with one gap between them: with the default style, 344 px of content and 8
  // px spacing give (344 - 8) / 2 = 168 px each.
  const float w = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
  ImGui::Button(a, ImVec2(w, 0));
  ImGui::SameLine();
  ImGui::Button(b, ImVec2(w, 0));
}

void BM_ProfileFormFrame_ImGui(benchmark::State& state) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  // No settings file is read or written, so no disk work enters the timing and no earlier run's
  // window state is restored.
  io.IniFilename = nullptr;
  // The order matters: the first font added becomes the default, and the bold one is fetched below
  // as index 1.
  io.Fonts->AddFontFromFileTTF(kFont, 13.0f);
  io.Fonts->AddFontFromFileTTF(kBold, 15.0f);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Called for its side effect of building the atlas, which must happen after the fonts are added
  // and before the first NewFrame; the pixels go unused.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImFont* bold = io.Fonts->Fonts[1];
  // Kept outside the lambda so the values persist from frame to frame, as a form's state would.
  double startDepth = 0, cutDepth = 6, passDepth = 3, stepover = 2.4, stepPct = 40, spindle = 18000, feed = 1500,
         plunge = 500, allowance = 0, finishAllowance = 0.25, tabLength = 8, tabHeight = 2, rampDistance = 10,
         leadLength = 3;
  // Indices into the choices below: ramp 1 is Linear and lead 2 is Arc, matching the kinds set on
  // the Mirsel side.
  int tool = 0, side = 0, direction = 0, tabCount = 3, ramp = 1, lead = 2, bottom = 0;
  bool project = false, rest = true, reverse = false, finish = true, finishReverse = false, tabs = true,
       ramped = true;
  char name[64] = "Profile 1";
  const char* tools = "End Mill 6\0";
  const auto frame = [&] {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    // Position and size apply to the next Begin, so they are given again each frame; the window
    // then fills the display.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kWidth), float(kHeight)));
    ImGui::Begin("Profile", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushFont(bold);
    ImGui::TextUnformatted("Profile Toolpath");
    ImGui::PopFont();
    ImGui::TextWrapped("Cuts along the selected vectors on the outside, inside or on the line.");
    ImGui::Separator();
    imguiLength("Start depth", "##start", startDepth);
    imguiLength("Cut depth", "##cut", cutDepth);
    ImGui::Checkbox("Project onto the machined surface", &project);
    ImGui::Checkbox("Rest machining", &rest);
    // Fixed text that agrees with a cut depth of 6 at 3 per pass; it does not follow the
    // variables.
    ImGui::TextUnformatted("  2 passes of 3 mm");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Tool");
    ImGui::SameLine(60);
    ImGui::SetNextItemWidth(180);
    ImGui::Combo("##tool", &tool, tools);
    ImGui::SameLine();
    ImGui::Button("Select...");
    // The result is ignored, so the rows beneath are submitted whether or not the header is open.
    ImGui::CollapsingHeader("Tool Settings", ImGuiTreeNodeFlags_DefaultOpen);
    imguiLength("Pass depth", "##pass", passDepth);
    imguiLabel("Stepover");
    ImGui::SetNextItemWidth(110);
    ImGui::InputDouble("##stepover", &stepover, 0, 0, "%.3f mm");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    ImGui::InputDouble("##steppct", &stepPct, 0, 0, "%.1f %%");
    imguiLength("Spindle speed", "##spindle", spindle);
    imguiLength("Feed rate", "##feed", feed);
    imguiLength("Plunge rate", "##plunge", plunge);
    ImGui::TextWrapped("The tool's values for the default material; edit them to override for this toolpath only.");
    ImGui::Separator();
    ImGui::PushFont(bold);
    ImGui::TextUnformatted("Machine vectors");
    ImGui::PopFont();
    // Buttons sharing one int form a group; the one whose last argument equals the value is drawn
    // as chosen.
    ImGui::RadioButton("Outside / Right", &side, 0);
    ImGui::RadioButton("Inside / Left", &side, 1);
    ImGui::RadioButton("On the line", &side, 2);
    ImGui::RadioButton("Climb", &direction, 0);
    ImGui::SameLine(170);
    ImGui::RadioButton("Conventional", &direction, 1);
    imguiLength("Allowance offset", "##allowance", allowance);
    ImGui::Checkbox("Reverse direction", &reverse);
    ImGui::Checkbox("Separate finishing pass", &finish);
    imguiLength("Finishing allowance", "##finish", finishAllowance);
    ImGui::Checkbox("Reverse finishing pass", &finishReverse);
    ImGui::Separator();
    ImGui::Checkbox("Add tabs to toolpath", &tabs);
    imguiLabel("Tabs per vector");
    ImGui::InputInt("##tabcount", &tabCount, 0, 0);
    imguiLength("Tab length", "##tablength", tabLength);
    imguiLength("Tab thickness", "##tabheight", tabHeight);
    ImGui::Checkbox("3D tabs (ramped)", &ramped);
    imguiButtonPair("Edit tab positions", "Automatic tabs");
    // Three tabs on each of two vectors make 6.
    ImGui::TextDisabled("6 tab(s) placed by hand.");
    imguiCombo("Ramp plunge", "##ramp", ramp, "None\0Linear\0Zigzag\0");
    imguiLength("Ramp distance", "##rampdistance", rampDistance);
    imguiCombo("Lead in/out", "##lead", lead, "None\0Straight\0Arc\0");
    imguiLength("Lead length/radius", "##leadlength", leadLength);
    // Greys wrapped text, which TextDisabled would not wrap; the colour must be popped before the
    // buttons that follow.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextWrapped(
        "Drag the green lead in and red lead out handles along the vectors; click a vector to start its cut there, "
        "right-click a lead for Zero overlap and Move to start point.");
    ImGui::PopStyleColor();
    imguiButtonPair("Done", "Automatic leads");
    imguiCombo("Past the material bottom", "##bottom", bottom,
               "Ask when calculated\0Cut into the spoilboard\0Stop at the bottom\0");
    ImGui::Separator();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Name");
    ImGui::SameLine(60);
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##tpname", name, sizeof name);
    ImGui::TextUnformatted("  2 vector(s) selected");
    // Three buttons have two gaps between them, hence twice the spacing is taken off before
    // dividing.
    const float third = (ImGui::GetContentRegionAvail().x - 2 * ImGui::GetStyle().ItemSpacing.x) / 3;
    ImGui::Button("Calculate", ImVec2(third, 0));
    ImGui::SameLine();
    ImGui::Button("Save for later", ImVec2(third, 0));
    ImGui::SameLine();
    ImGui::Button("Close", ImVec2(third, 0));
    ImGui::End();
    // Closes the frame and builds its vertex lists, so that work is part of the frame even though
    // no renderer draws them.
    ImGui::Render();
  };
  timeImGuiFrames(state, frame);
}
BENCHMARK(BM_ProfileFormFrame_ImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
