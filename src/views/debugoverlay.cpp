/*
 * Draws a panel of frame, GPU, stock and simulation figures over a view while the debug switch is
 * on. drawDebugOverlay runs the chain: live state is gathered into a plain record, the record and
 * the frame's statistics become text lines, the lines are broken and shrunk to the room, and the
 * pieces are painted. The line building and the fitting work only from their arguments, with text
 * measuring passed in as a function, so neither touches the application context.
 */
#include "views/debugoverlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/gpu.h"
#include "platform/chooser.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/renderer3d.h"
#include "views/view3dresources.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr std::string_view kTitle = "Mirsel debug (View > 3D Debug Info, Ctrl+Shift+D)";
// breakLine splits at exactly this text. The line builders write it out by hand, so a different
// number of spaces there would make a line unbreakable at that point.
constexpr std::string_view kSeparator = "  |  ";

// Fixed-point text with the given decimals, in the C locale whatever the user's.
std::string fixed(double v, int decimals) {
  // The largest double has 309 digits before the point, so 400 characters hold it with its sign
  // and the few decimals asked for here.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

std::string ms1(double v) { return fixed(v, 1); }

// A float as a whole number, truncated; what is out of range or not a number clamps first, since
// converting those is undefined.
std::string truncated(double v) {
  if (!(v == v)) return "0";
  // The limits lie far inside the int64_t range, so the cast is always defined. 1919.7 gives 1919
  // and -0.5 gives 0.
  const double c = std::clamp(v, -9.0e15, 9.0e15);
  return std::to_string(static_cast<int64_t>(std::trunc(c)));
}

// The entries are parted by two spaces, not by kSeparator, so breakLine keeps such a line whole
// and only a smaller font can narrow it.
std::string timingsLine(std::string head, const std::vector<std::pair<std::string, double>>& times) {
  for (const auto& [name, ms] : times) head += "  " + name + " " + ms1(ms);
  return head;
}

std::string driverLine(const FrameStats& s, const DebugOverlaySources& src) {
  if (src.openGL)
    return "OpenGL " + s.version + "  |  GLSL " + s.shadingLanguage + "  |  windows: " + src.windowSystem;
  return s.version + "  |  shaders: " + s.shadingLanguage + "  |  windows: " + src.windowSystem;
}

std::string sizesLine(const FrameStats& s, const DebugOverlaySources& src) {
  std::string line = "Window " + truncated(src.windowW) + "x" + truncated(src.windowH) + " @ " + fixed(src.scale, 2) +
                     "  |  view " + truncated(src.viewW) + "x" + truncated(src.viewH) + "  |  3D MSAA " +
                     std::to_string(s.msaaSamples) + "x";
  if (s.idleFrame) line += "  |  idle";
  return line;
}

std::string frameLine(const FrameStats& s) {
  return "FPS " + ms1(s.fps) + "  frame " + ms1(s.frameMs) + " ms  =  ui " + ms1(s.uiMs) + " + 2D " + ms1(s.view2dMs) +
         " + 3D " + ms1(s.view3dMs) + " + sim " + ms1(s.simMs) + " + submit " + ms1(s.endFrameMs) +
         " + swap/vsync " + ms1(s.presentMs);
}

std::string gpuLine(const FrameStats& s, const DebugOverlaySources& src) {
  // Both conditions are needed: without 3D resources timerQueries is false merely because nobody
  // set it, and the ordinary line with a sim step of 0 is shown instead.
  if (src.view3dResources && !src.timerQueries)
    return "GPU: no timer queries on this driver (sim step timed on the CPU: " + ms1(src.sliceMsAverage) + " ms)";
  return "GPU: 3D pass " + ms1(s.gpu3dMs) + " ms  |  2D toolpaths " + ms1(s.gpu2dToolpathsMs) + " ms  |  sim step " +
         ms1(src.view3dResources ? src.simTimerMs : 0) + " ms";
}

void stockLines(std::vector<std::string>& out, const FrameStats& s, const DebugOverlaySources& src) {
  if (s.stockVertices <= 0) return;
  std::string stock = "Stock " + std::to_string(s.stockCols) + "x" + std::to_string(s.stockRows) + " cells, " +
                      std::to_string(s.stockVisibleTiles) + " of " + std::to_string(s.stockTiles) +
                      " tiles on screen, LOD step " + overlayStepRange(s.stockFinestStep, s.stockCoarsestStep) + ": " +
                      overlayCount(s.stockVertices) + " verts, " + overlayCount(s.stockTriangles) + " tris";
  if (s.undersideHidden) stock += ", underside hidden";
  out.push_back(std::move(stock));
  std::string blocks = "Stock blocks " + overlayCount(s.stockBlocksDrawn) + ", " +
                       overlayCount(s.stockBlocksSimplified) + " simplified (flat)";
  if (s.stockBlocksWaiting > 0) blocks += ", " + std::to_string(s.stockBlocksWaiting) + " waiting";
  // Simplifying counts as on only together with per-pixel drawing, whatever its own setting says.
  blocks += std::string("  |  per pixel ") + (src.perPixel ? "on" : "off") + ", simplify " +
            (src.perPixel && src.simplify ? "on" : "off");
  out.push_back(std::move(blocks));
}

std::string reliefLine(const FrameStats& s) {
  return "Relief mesh " + std::to_string(s.reliefVisibleTiles) + " of " + std::to_string(s.reliefTiles) +
         " tiles on screen, LOD step " + overlayStepRange(s.reliefFinestStep, s.reliefCoarsestStep) + ": " +
         overlayCount(s.reliefVertices) + " verts, " + overlayCount(s.reliefTriangles) + " tris";
}

std::string simulationLine(const FrameStats& s, const DebugOverlaySources& src) {
  // Divides by simTotal, so the caller must have checked that it is above 0. 1500 of 6000 segments
  // reads 25.0%.
  std::string line = "Simulation " + overlayCount(s.simDone) + " / " + overlayCount(s.simTotal) + " segments (" +
                     ms1(100.0 * double(s.simDone) / double(s.simTotal)) + "%)";
  if (src.previewPlaying) line += ", animating at " + truncated(src.simSpeed) + " segs per 1/60 s";
  return line;
}

// A line too wide for maxW broken at its separators into pieces that fit where they can.
void breakLine(const std::string& line, bool title, double maxW, double size,
               const std::function<double(std::string_view, double)>& measure, std::vector<DebugOverlayPiece>& out) {
  if (measure(line, size) <= maxW) {
    out.push_back({line, title});
    return;
  }
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t at = line.find(kSeparator); at != std::string::npos; at = line.find(kSeparator, start)) {
    segments.push_back(line.substr(start, at - start));
    start = at + kSeparator.size();
  }
  segments.push_back(line.substr(start));
  // Segments are added greedily. If A and B fit together but C does not, the pieces are "A  |  B"
  // and an indented "    C", with the separator between them dropped. A single segment wider than
  // maxW stays whole and is left to the font reduction in fitDebugOverlay.
  std::string piece = segments[0];
  for (size_t i = 1; i < segments.size(); ++i) {
    std::string longer = piece + std::string(kSeparator) + segments[i];
    if (measure(longer, size) <= maxW) {
      piece = std::move(longer);
    } else {
      out.push_back({std::move(piece), title});
      piece = "    " + segments[i];
    }
  }
  out.push_back({std::move(piece), title});
}

double widestPiece(const std::vector<DebugOverlayPiece>& pieces, double size,
                   const std::function<double(std::string_view, double)>& measure) {
  double widest = 0;
  for (const DebugOverlayPiece& p : pieces) widest = std::max(widest, measure(p.text, size));
  return widest;
}

}  // namespace

// app.ui must be set, as it is dereferenced unchecked; drawDebugOverlay tests it first. The 3D
// resources and the renderer may be missing, and their fields then keep the record's defaults.
DebugOverlaySources debugOverlaySources(AppContext& app, const Rect& view) {
  DebugOverlaySources src;
  const UiContext& ui = *app.ui;
  src.windowW = ui.windowW;
  src.windowH = ui.windowH;
  src.scale = ui.scale;
  src.viewW = view.w;
  src.viewH = view.h;
  src.openGL = gpuBackend == GpuBackendKind::openGL;
  src.windowSystem = backendDescription();
  src.gpuMemory = gpuMemoryReport();
  if (const View3DResources* res = view3DResources()) {
    src.view3dResources = true;
    src.timerQueries = res->frameTimer && res->frameTimer->enabled;
    src.simTimerMs = res->simTimer ? res->simTimer->lastMs : 0;
  }
  const ViewsState& views = viewsOf(app);
  src.sliceMsAverage = views.sliceMsAverage;
  src.previewPlaying = app.edit.simPlaying;
  src.simSpeed = views.simSpeed;
  if (app.renderer3d) {
    src.perPixel = app.renderer3d->hfTuning.frag;
    src.simplify = app.renderer3d->hfTuning.ease;
  }
  src.uiPartTimes = slowestPhases(app.profiler, 5);
  src.loopTimes = slowestPhases(views.loopProfiler, 4);
  return src;
}

// Thousands are cut off, millions rounded: 9999 stays "9999", 10000 gives "10k", 999999 gives
// "999k" and 1234567 gives "1.23M".
std::string overlayCount(int64_t n) {
  if (n < 10000) return std::to_string(n);
  if (n < 1000000) return std::to_string(n / 1000) + "k";
  return fixed(double(n) / 1e6, 2) + "M";
}

std::string overlayStepRange(int64_t a, int64_t b) {
  // Equal steps show as one number: 2 and 2 give "2", 1 and 4 give "1-4".
  if (a >= b) return std::to_string(a);
  return std::to_string(a) + "-" + std::to_string(b);
}

std::vector<std::string> debugOverlayLines(const FrameStats& s, const DebugOverlaySources& src) {
  std::vector<std::string> out;
  // The title has to stay first, because fitDebugOverlay marks the line at index 0 as the title.
  // Lines further down may be left out when there is nothing to report.
  out.emplace_back(kTitle);
  out.push_back("Renderer: " + s.renderer + "  |  " + s.vendor);
  out.push_back(driverLine(s, src));
  out.push_back(sizesLine(s, src));
  out.push_back(frameLine(s));
  out.push_back(timingsLine("ui parts:", src.uiPartTimes));
  out.push_back(timingsLine("loop (outside frame):", src.loopTimes));
  out.push_back(gpuLine(s, src));
  if (!src.gpuMemory.empty()) out.push_back("GPU memory: " + src.gpuMemory);
  out.push_back("UI batch " + overlayCount(s.canvasVertices) + " verts / " + std::to_string(s.canvasBatches) +
                " draws  |  toolpath lines " + overlayCount(s.toolpathSegments) + " segments");
  stockLines(out, s, src);
  if (s.reliefVertices > 0) out.push_back(reliefLine(s));
  if (s.simTotal > 0) out.push_back(simulationLine(s, src));
  out.push_back("Last toolpath calc " + ms1(s.lastCalcMs) + " ms  |  autosave " + ms1(s.autosaveMs) +
                " ms  |  rendered " + std::to_string(s.frameCount) + ", skipped " + std::to_string(s.idlePasses) +
                " idle iterations");
  return out;
}

DebugOverlayFit fitDebugOverlay(const std::vector<std::string>& lines, double maxW, double maxH, double size,
                                const std::function<double(std::string_view, double)>& measure) {
  DebugOverlayFit fit;
  fit.size = size;
  for (size_t i = 0; i < lines.size(); ++i) breakLine(lines[i], i == 0, maxW, size, measure, fit.pieces);
  fit.widest = widestPiece(fit.pieces, size, measure);
  const double n = double(std::max<size_t>(fit.pieces.size(), 1));
  // One factor serves both directions, the tighter one winning; the lower bounds of 1 keep the
  // divisions defined when there is no text. With size 12, a widest piece of 400 and 300 to fit, k
  // is 0.75 and the size 9. At k = 0.3 the floor gives 3, and the limit of half the size makes it
  // 6.
  const double k = std::min(maxW / std::max(fit.widest, 1.0), maxH / ((4 + size) * n));
  if (k < 1) {
    fit.size = std::max(std::floor(k * size), size / 2);
    // Measured anew instead of multiplied by k, since the rounding and the lower limit change the
    // real ratio. The pieces stay as they were broken at the full size.
    fit.widest = widestPiece(fit.pieces, fit.size, measure);
  }
  return fit;
}

void drawDebugOverlay(AppContext& app, const Rect& view) {
  if (!viewsOf(app).debugInfo3D || !app.ui || !app.ui->canvas) return;
  UiContext& ui = *app.ui;
  const FrameStats stats = viewsOf(app).stats;
  const std::vector<std::string> lines = debugOverlayLines(stats, debugOverlaySources(app, view));
  // 32 is a margin of 8 and a padding of 8 on either side; the 28 below is two margins of 8 and
  // the 12 added to the panel's height. The minimum of 40 keeps the room positive in a tiny view.
  const double maxW = std::max(view.w - 32, 40.0);
  const double maxH = std::max(view.h - 28, 40.0);
  const auto measure = [&ui](std::string_view text, double size) { return textWidth(ui, text, size, 0); };
  const DebugOverlayFit fit = fitDebugOverlay(lines, maxW, maxH, smallFontSize(ui), measure);

  // Must match the row height of 4 + size that fitDebugOverlay reckons with.
  const double lineH = 4 + fit.size;
  const double w = fit.widest + 16;
  const double h = double(fit.pieces.size()) * lineH + 12;
  const bool machineView = app.edit.mainView == MainView::machine;
  // The panel sits in the top left corner, except in the machine view, where its right edge is
  // kept 8 from the view's.
  const Rect panel = {machineView ? view.x + view.w - 8 - w : view.x + 8, view.y + 8, w, h};
  fillRoundRect(*ui.canvas, panel, 4, makeColor(0.08f, 0.09f, 0.11f, 0.78f));
  const Color title = hexColor(0xFFD24D, 1), text = hexColor(0xE8ECF0, 1);
  // Text is placed by its baseline, so the first row starts one font size below the top padding of
  // 6.
  double baseline = panel.y + 6 + fit.size;
  for (const DebugOverlayPiece& p : fit.pieces) {
    drawTextAt(ui, p.text, panel.x + 8, baseline, p.title ? title : text, fit.size, 0);
    baseline += lineH;
  }
}

}  // namespace mirsel
