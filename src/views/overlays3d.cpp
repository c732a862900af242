/*
 * Draws flat marks over the 3D picture and handles the one banner among them that takes a press.
 * Points on the model or the stock are turned into window pixels with the 3D view's camera, either
 * directly or through a stock-top projector built and released within the same call. Nothing is
 * kept here between frames: the relief, the Smart Cut state and the simulation are read from the
 * app each time. The banner has to run before the view acts on its input, because it withdraws a
 * press that lands on it.
 */
#include "views/overlays3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "platform/input.h"
#include "relief/queries.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "views/camera.h"
#include "views/handles3d.h"
#include "views/picking3d.h"
#include "views/projection.h"
#include "views/scene3dsources.h"
#include "views/simdriver.h"
#include "views/viewcube.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kBrushTurn = 2 * 3.14159265358979323846;
const Color kBrushColor = hexColor(0xFF8A00, 1);
const Color kSmartCutColor = hexColor(0xE53935, 1);
const char* const kFitButton = "Fit the model...";

Theme overlays3DTheme(const AppContext& app) { return app.ui ? app.ui->theme : lightTheme(); }

// The order matters little for the result but each test can hide the banner: a running fit, no
// relief, an empty relief, or an empty warning text.
bool bannerShown(AppContext& app) {
  if (scene3DSources(app).fitModelRunning(app)) return false;
  Relief* relief = currentRelief(app);
  if (!relief || reliefIsEmpty(*relief)) return false;
  return !scene3DSources(app).modelFitWarning(app).empty();
}

}  // namespace

// Samples the model's height at each ring point, so the ring bends with the relief instead of
// lying flat. Relief heights are relative to the terrain, hence zOffset is added before
// projecting. Without a relief, or with an empty one, there is no height to follow and nothing is
// drawn.
void drawSculptBrush3D(AppContext& app, const Rect& viewRect, Vec2 centre, double diameter) {
  const OrbitCamera* camera = view3DCamera(app);
  Relief* relief = currentRelief(app);
  if (!app.canvas || !camera || !relief || reliefIsEmpty(*relief)) return;
  const double offset = scene3DSources(app).modelTerrain(app).zOffset;
  const double r = diameter * 0.5;
  std::vector<Vec3> ring;
  for (int k = 0; k < 48; ++k) {
    // 48 steps of 7.5 degrees: k = 12 gives the point at (centre.x, centre.y + r). The last step
    // stops at 352.5 degrees, so the first point is not stored twice.
    const double a = k * kBrushTurn / 48;
    const double x = centre.x + r * std::cos(a), y = centre.y + r * std::sin(a);
    ring.push_back({x, y, reliefHeightAt(*relief, x, y) + offset});
  }
  const OrbitCamera copy = *camera;
  drawWorldPolyline2D(*app.canvas, copy, {viewRect.x, viewRect.y}, ring.data(), int32_t(ring.size()), 1.5,
                      kBrushColor, true);
  const Vec3 c{centre.x, centre.y, reliefHeightAt(*relief, centre.x, centre.y) + offset};
  // A point behind the camera has no meaningful pixel, so the dot is tested before it is
  // projected.
  if (inFrontOfCamera(copy, c)) fillCircle(*app.canvas, worldToViewPixel(copy, c, {viewRect.x, viewRect.y}), 3, kBrushColor);
}

void drawSmartCutPreview3D(AppContext& app, const Rect& viewRect) {
  if (!app.canvas || !view3DCamera(app)) return;
  const SmartCutState& sc = viewsOf(app).smartCut;
  // The projector holds its own copy of the camera, so the section and the crosses are placed from
  // the same viewpoint; it is released at the end of this function.
  ViewProjector view = stockTopView(app, viewRect);
  const Path piece = sc.previewSection;
  if (segmentCount(piece) >= 1)
    drawProjectedPolyline(*app.canvas, view, flattenPath(piece, 0.05), 3, kSmartCutColor, piece.closed);
  // The arms reach 4 pixels from the projected point, so a cross keeps its size at every zoom.
  // Points behind the camera are passed over one by one and the others still show.
  for (Vec2 p : sc.crossingPoints) {
    if (!pointVisible(view, p.x, p.y)) continue;
    const Vec2 s = view.project(p.x, p.y);
    drawSegment(*app.canvas, s.x - 4, s.y - 4, s.x + 4, s.y + 4, 1.5, kSmartCutColor);
    drawSegment(*app.canvas, s.x - 4, s.y + 4, s.x + 4, s.y - 4, 1.5, kSmartCutColor);
  }
  releaseViewProjector(view);
}

// With below = 1.5 and above = 0.01 just the bottom is named, since 0.01 is not over the 0.02 mm
// limit; with both over it the two parts are joined by "and".
std::string modelFitBannerText(AppContext& app) {
  const auto [below, above] = scene3DSources(app).modelOverflow(app);
  std::vector<std::string> parts;
  if (below > 0.02) parts.push_back(formatUserLength(app, below, 2) + " below the bottom");
  if (above > 0.02) parts.push_back(formatUserLength(app, above, 2) + " above the top");
  // Within 0.02 mm either way the overflow names nothing: the notice says what it found instead.
  if (parts.empty()) return scene3DSources(app).modelFitWarning(app);
  std::string joined = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) joined += " and " + parts[i];
  return "The model reaches " + joined + " of the material.";
}

void drawModelFitBanner3D(AppContext& app, const Rect& rect, bool& inputOk) {
  if (!app.canvas || !app.ui || !bannerShown(app)) return;
  UiContext& ui = *app.ui;
  Canvas& canvas = *app.canvas;
  const Theme theme = overlays3DTheme(app);
  const double s = uiScaleOf(app);
  const std::string message = modelFitBannerText(app);
  const double fs = fontSize(ui);
  const double tw = textWidth(ui, message, fs, 0), bw = textWidth(ui, kFitButton, fs, 0);
  // The 58 units are 34 before the text for the icon, 14 between text and button, and 10 after the
  // button. The cap leaves 8 units free on either side of the view.
  const double width = std::min(rect.w - 16 * s, tw + bw + 58 * s);
  const double height = 30 * s;
  const double x = std::round(rect.x + (rect.w - width) / 2), y = rect.y + 10 * s;
  const Rect box{x, y, width, height};
  fillRoundRect(canvas, box, 6 * s, withAlpha(theme.panelBg, 0.94));
  strokeRoundRect(canvas, box, 6 * s, 1, withAlpha(theme.danger, 0.8));
  drawIcon(canvas, Icon::warning, {x + 10 * s, y + 7 * s, 16 * s, 16 * s}, theme.danger, 1);
  // 15 units is the middle of the 30-unit height; text hangs from its baseline, so 0.35 of the
  // font size moves it down to look centred. At scale 1 and size 12 that is y + 19.2.
  const double baseline = y + 15 * s + 0.35 * fs;
  if (ui.font) drawText(canvas, *ui.font, message, x + 34 * s, baseline, fs, theme.text);
  const double bx = x + width - 10 * s - bw;
  const Rect button{bx, y, bw, height};
  noteWidget(ui, kFitButton, button);
  // The button answers over the full height of the banner, not just over its letters.
  const bool hover = ui.pointerX >= bx && ui.pointerX <= bx + bw && ui.pointerY >= y && ui.pointerY <= y + height;
  if (hover) {
    if (ui.font) drawText(canvas, *ui.font, kFitButton, bx, baseline, fs, theme.accentHover);
    fillRect(canvas, {bx, baseline + 2 * s, bw, 1}, theme.accentHover);
    ui.cursor = CursorKind::hand;
    tooltip(ui, "Lower the model until it fits, keeping its details");
  } else if (ui.font) {
    drawText(canvas, *ui.font, kFitButton, bx, baseline, fs, theme.accent);
  }
  const bool inside = ui.pointerX >= x && ui.pointerX <= x + width && ui.pointerY >= y && ui.pointerY <= y + height;
  if (inside && ui.buttonPressed[MouseButton::left]) {
    // The press belongs to the banner: the view behind it must not select or orbit.
    ui.buttonPressed[MouseButton::left] = false;
    // Clearing the press stops later readers of the UI state, and inputOk tells the caller; a
    // press beside the button is taken too but starts nothing.
    inputOk = false;
    if (hover) scene3DSources(app).beginFitModel(app);
  }
}

// The origin stays 40 pixels from the left and bottom edges while the camera turns the arms. There
// is no depth sorting: X, Y and Z are drawn in that order, so a later axis covers an earlier one
// where they cross.
void drawAxisTriad3D(AppContext& app, const Rect& rect) {
  const OrbitCamera* camera = view3DCamera(app);
  if (!app.canvas || !camera) return;
  const Vec2 o{rect.x + 40, rect.y + rect.h - 40};
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Color colours[3] = {hexColor(0xDC2828, 1), hexColor(0x28AA3C, 1), hexColor(0x285ADC, 1)};
  const char* const letters[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    const Vec2 d = axisScreenOffset(axes[i], *camera);
    const Vec2 end{o.x + d.x, o.y + d.y};
    drawSegment(*app.canvas, o.x, o.y, end.x, end.y, 2, colours[i]);
    if (app.ui && app.ui->font)
      drawText(*app.canvas, *app.ui->font, letters[i], end.x + 3, end.y + 4, smallFontSize(*app.ui), colours[i]);
  }
}

// The share is rounded to the nearest whole percent: 0.374 gives 37%, and 0.996 already reads
// 100%.
std::string simulationProgressText(AppContext& app) {
  if (app.edit.mainView != MainView::model3D) return {};
  StockSim* sim = simStartOf(app).stockSim.get();
  if (!sim || simMoveCount(*sim) <= 0) return {};
  const int64_t p = std::llround(simulationShare(app, *sim) * 100);
  return "Simulation " + std::to_string(p) + "%";
}

void drawSimulationProgress3D(AppContext& app, const Rect& rect) {
  const std::string text = simulationProgressText(app);
  // An empty text is the signal that there is no progress to show, so the view and simulation
  // tests are not repeated here.
  if (text.empty() || !app.canvas || !app.ui || !app.ui->font) return;
  const double s = uiScaleOf(app);
  drawText(*app.canvas, *app.ui->font, text, rect.x + 10 * s, rect.y + 20 * s, smallFontSize(*app.ui),
           overlays3DTheme(app).text);
}

void drawViewCubeAndProgress3D(AppContext& app, const Rect& rect, bool inputOk) {
  // A simulation without moves still decides which side the cube shows, although its progress text
  // is empty. Without a document the cube falls back to side 0.
  const StockSim* sim = simStartOf(app).stockSim.get();
  if (app.edit.mainView == MainView::model3D && sim) {
    drawViewCube(app, rect, inputOk, scene3DSources(app).shownSide(app));
    drawSimulationProgress3D(app, rect);
  } else {
    drawViewCube(app, rect, inputOk, app.document ? app.document->activeSide : 0);
  }
}

}  // namespace mirsel
