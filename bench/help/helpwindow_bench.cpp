// One frame of the help window at its opening size (960 x 760, the wide layout) on llvmpipe: a
// two-term search's results in the left column beside the page view of the built-in manual's largest
// chapter, drawn into a target. Beside it Dear ImGui (Debian's libimgui-dev, with the OpenGL 3 backend
// source the package ships) draws the same lines of text at the same places and sizes, clipped to the
// same two areas, into a target of the same size. Argument 0 times the processor's side only (the
// driver finishes outside the timing); argument 1 includes gpuFinish. Needs an X display with GLX
// (xvfb-run will do). "lines" is the text lines drawn, "draws" the draw calls of one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../ui/imgui_side.h"
#include "help/helpbook.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "help/markdownview.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "../support/offscreenwindow.h"

namespace {

using namespace mirsel;

constexpr int kWidth = 960, kHeight = 760;
constexpr const char* kQuery = "toolpath depth";
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
const char* const kFaces[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                               "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};

// A line of text as drawn: face, size, pen (left, baseline), colour, text; and the font's ascent and
// descent at that size, which Dear ImGui's sizes (a pixel height from ascent to descent) and places
// (by the top) are given in.
struct DrawnLine {
  int face = 0;
  double size = 0;
  double x = 0, baseline = 0;
  ImU32 colour = 0;
  std::string text;
  double ascent = 0, descent = 0;
};

// What the ImGui side draws: the lines of the results column and of the page view, each list with
// the area it is clipped to.
struct HelpFrameText {
  Rect column, page;
  std::vector<DrawnLine> columnLines, pageLines;
};

void ensureHelpBenchWindow() { benchui::ensureWindow("mirsel help bench", kWidth, kHeight); }

ImU32 packed(const Color& c) {
  const auto byte = [](float v) { return ImU32(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// The help window's content drawn by the program's own code, as the window's frame does.
struct HelpWindowSide {
  AppContext app;
  Rect content{0, 0, double(kWidth), double(kHeight)};
  Rect view;
  bool ready = false;

  HelpWindowSide() {
    auto window = offscreenWindow(kWidth, kHeight);
    app.window = window;
    app.canvas = newCanvasPipeline();
    for (size_t i = 0; i < 5; ++i) app.uiFonts[i] = loadGlyphAtlas(std::string(kFontDir) + kFaces[i]);
    app.ui = newUiContext(window, app.canvas, app.uiFonts[0], app.uiFonts[1]);
    const double inset = std::round(app.ui->theme.padding * app.ui->scale);
    view = {inset, inset, kWidth - 2 * inset, kHeight - 2 * inset};
    ::unsetenv("MIRSEL_HELP");  // the manual built into the program
    installHelpBook(app, loadHelpBook());
    HelpState& help = helpOf(app);
    if (!help.helpBook || help.helpBook->chapters.empty()) return;
    help.helpPage = largestChapter(*help.helpBook).firstPage;
    help.helpScrollTo = help.helpPage;
    help.helpQuery = kQuery;
    // The search thread answers within a few frames; the results and the page are laid out by then.
    for (int i = 0; i < 500 && help.resultsQuery != kQuery; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 3; ++i) frame();
    ready = help.resultsQuery == kQuery && !help.searchResults.empty();
  }
  ~HelpWindowSide() { releaseCanvasGpu(*app.canvas); }

  // The chapter of the most page text.
  static const HelpChapter& largestChapter(const HelpBook& book) {
    size_t best = 0, bestSize = 0;
    for (size_t c = 0; c < book.chapters.size(); ++c) {
      size_t size = 0;
      for (int32_t p = book.chapters[c].firstPage; p <= book.chapters[c].lastPage; ++p)
        if (p >= 0 && size_t(p) < book.pages.size()) size += book.pages[size_t(p)].text.size();
      if (size > bestSize) {
        best = c;
        bestSize = size;
      }
    }
    return book.chapters[best];
  }

  void frame(GpuTarget target = nullptr) {
    UiContext& ui = *app.ui;
    beginUiFrame(ui, 1.0 / 60);
    fillRect(*app.canvas, content, ui.theme.panelBg);
    drawHelpView(app, view);
    drawTooltip(ui);
    if (target) {
      const Color bg = ui.theme.windowBg;
      gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    }
    endUiFrame(ui);
    if (target) gpuEndTarget(nullptr);
  }

  // The lines the last frame drew in the results column and in the page view.
  HelpFrameText text() {
    UiContext& ui = *app.ui;
    HelpState& help = helpOf(app);
    const HelpBook& book = *help.helpBook;
    const Theme& theme = ui.theme;
    const double s = ui.scale;
    HelpFrameText out;
    out.page = help.pageView;
    const double bodyY = view.y + rowHeight(ui) + 8 * s;
    out.column = {view.x, bodyY, std::clamp(0.27 * view.w, 200 * s, 300 * s), view.y + view.h - bodyY};

    // The page: every text item of the bands in view, as the page view draws them.
    for (const LaidBand& band : help.pageLayout.bands) {
      const double top = help.pageOriginY + band.y;
      if (top + band.height < out.page.y || top > out.page.y + out.page.h) continue;
      for (const DrawItem& item : band.drawItems)
        if (item.kind == DrawKind::text && !item.text.empty())
          out.pageLines.push_back({int(item.face), item.size, help.pageOriginX + item.x, top + item.y,
                                   packed(item.role == crLink ? theme.accent : theme.text), item.text});
    }

    // The results: the count, then per result its title, its chapter and two lines of its snippet, in
    // the rows of the list, down to the column's end.
    const double small = smallFontSize(ui), itemH = itemHeight(ui), body = fontSize(ui);
    const double L = ui.font ? lineHeight(*ui.font, small) : small * 1.2;
    const double x = out.column.x + 6 * s;
    double y = out.column.y;
    const size_t count = help.searchResults.size();
    out.columnLines.push_back({0, body, x, y + 0.72 * itemH, packed(theme.textMuted),
                               std::to_string(count) + (count == 1 ? " topic" : " topics")});
    y += itemH + spacing(ui);
    for (size_t i = 0; i < count && i < help.resultLines.size() && y < out.column.y + out.column.h; ++i) {
      const SearchResult& result = help.searchResults[i];
      const HelpPage& page = book.pages[size_t(result.page)];
      out.columnLines.push_back({1, body, x, y + 0.72 * itemH, packed(theme.text), page.title});
      double baseline = y + itemH + 0.8 * small;
      out.columnLines.push_back(
          {0, small, x, baseline, packed(theme.accent), book.chapters[size_t(page.chapter)].title});
      const size_t n = std::min<size_t>(help.resultLines[i].size(), 2);
      for (size_t k = 0; k < n; ++k) {
        baseline += L;
        out.columnLines.push_back({0, small, x, baseline, packed(theme.textMuted), help.resultLines[i][k]});
      }
      y += double(n) * L + itemH + L + 4 * s + spacing(ui);
    }
    for (std::vector<DrawnLine>* lines : {&out.columnLines, &out.pageLines})
      for (DrawnLine& line : *lines) {
        line.ascent = uiAscent(app, FontFace(line.face), line.size);
        line.descent = uiDescent(app, FontFace(line.face), line.size);
      }
    return out;
  }
};


void finishAfter(benchmark::State& state) {
  if (state.range(0) == 1) {
    gpuFinish();
  } else {
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
}

void BM_HelpWindowFrame_Mirsel(benchmark::State& state) {
  ensureHelpBenchWindow();
  HelpWindowSide side;
  if (!side.ready) {
    state.SkipWithError("no results for the query in the built-in manual");
    return;
  }
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  for (int i = 0; i < 3; ++i) side.frame(target);  // glyphs cached, target made
  gpuFinish();
  for (auto _ : state) {
    side.frame(target);
    finishAfter(state);
  }
  const HelpFrameText text = side.text();
  state.counters["lines"] = double(text.columnLines.size() + text.pageLines.size());
  state.counters["draws"] = side.app.canvas->lastDrawCount;
  state.counters["vertices"] = side.app.canvas->lastVertexCount;
  gpuDestroyTarget(target);
}

void BM_HelpWindowFrame_ImGui(benchmark::State& state) {
  ensureHelpBenchWindow();
  HelpFrameText text;
  {
    HelpWindowSide side;
    if (!side.ready) {
      state.SkipWithError("no results for the query in the built-in manual");
      return;
    }
    text = side.text();
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::StyleColorsLight();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  io.IniFilename = nullptr;
  ImFont* fonts[5] = {};
  for (size_t i = 0; i < 5; ++i)
    fonts[i] = io.Fonts->AddFontFromFileTTF((std::string(kFontDir) + kFaces[i]).c_str(), 15.0f);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  GpuTarget target = gpuNewTarget(kWidth, kHeight, false, 0, TextureFormat::rgba8, false);
  const auto drawLines = [&](ImDrawList* list, const Rect& clip, const std::vector<DrawnLine>& lines) {
    list->PushClipRect(ImVec2(float(clip.x), float(clip.y)), ImVec2(float(clip.x + clip.w), float(clip.y + clip.h)),
                       true);
    for (const DrawnLine& line : lines) {
      ImFont* font = fonts[std::clamp(line.face, 0, 4)];
      const float top = float(line.baseline - line.ascent);
      list->AddText(font, float(line.ascent + line.descent), ImVec2(float(line.x), top), line.colour, line.text.c_str(),
                    line.text.c_str() + line.text.size());
    }
    list->PopClipRect();
  };
  int draws = 0, vertices = 0;
  const auto frame = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kWidth), float(kHeight)));
    ImGui::Begin("Mirsel Help", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    drawLines(list, text.column, text.columnLines);
    drawLines(list, text.page, text.pageLines);
    ImGui::End();
    benchui::renderImGuiInto(target, draws, vertices);
  };
  for (int i = 0; i < 3; ++i) frame();
  gpuFinish();
  for (auto _ : state) {
    frame();
    finishAfter(state);
  }
  state.counters["lines"] = double(text.columnLines.size() + text.pageLines.size());
  state.counters["draws"] = draws;
  state.counters["vertices"] = vertices;
  gpuDestroyTarget(target);
  benchui::stopImGui();
}

}  // namespace

BENCHMARK(BM_HelpWindowFrame_Mirsel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelpWindowFrame_ImGui)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
