#include "views/toolpaths2d.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/batches.h"
#include "views/lines3d.h"
#include "views/renderer3d.h"
#include "views/toolpathdisplay.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

ToolpathLayer2D& layerState() {
  static ToolpathLayer2D layer;
  return layer;
}

// The toolpaths of the active sheet (and side) that have lines to draw.
std::vector<int32_t> drawnToolpaths(AppContext& app, int64_t& segments) {
  const DocumentData& doc = *app.document;
  const ViewsState& v = viewsOf(app);
  std::vector<int32_t> drawn;
  segments = 0;
  for (size_t i = 0; i < doc.toolpaths.size(); ++i) {
    const Toolpath& tp = doc.toolpaths[i];
    if (!tp || !tp->visible || i >= v.toolpathLines.size() || !v.toolpathLines[i]) continue;
    const int64_t vertices = lineVertexCount(*v.toolpathLines[i]);
    if (vertices < 1 || tp->sheet != doc.activeSheet) continue;
    if (doc.job.doubleSided && tp->side != doc.activeSide) continue;
    drawn.push_back(int32_t(i));
    segments += vertices / 2;
  }
  return drawn;
}

// The target pair at the size (w, h): made again only when the size changed.
void ensureTargets(ToolpathLayer2D& layer, int32_t w, int32_t h) {
  if (layer.multisampled && layer.multisampled->width == w && layer.multisampled->height == h) return;
  if (layer.multisampled) gpuDestroyTarget(layer.multisampled);
  if (layer.resolved) gpuDestroyTarget(layer.resolved);
  layer.multisampled = layer.resolved = nullptr;
  try {
    layer.multisampled = gpuNewTarget(w, h, false, 4, TextureFormat::rgba8, false);
  } catch (const ValueError&) {
    // A driver that cannot multisample this target: plain lines are still right, only rougher.
    layer.multisampled = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
  }
  layer.resolved = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
}

// The toolpath whose move lies nearest the pointer within 24 px, the earlier one on a tie; it gets
// its direction arrows.
void showHoveredToolpath(AppContext& app, const std::vector<int32_t>& drawn, const Mat4& proj, const ViewXform& x) {
  UiContext& ui = *app.ui;
  if (!app.settings.showToolpathArrows || !mouseOver(ui, x.rect) || ui.activeId != 0 || ui.buttonDown[MouseButton::left])
    return;
  if (!(x.zoom > 1e-6)) return;
  const Vec2 mouseWorld = screenToWorld2D(x, {ui.pointerX, ui.pointerY});
  const double reachMm = 24 * ui.scale / x.zoom;
  int32_t best = -1;
  ToolpathMoveHit bestHit;
  for (int32_t i : drawn) {
    const ToolpathMoveHit hit = nearestToolpathMoveHit(app, i, mouseWorld, proj, reachMm);
    if (!hit.found || hit.distance > reachMm) continue;
    if (best < 0 || hit.distance < bestHit.distance) best = i, bestHit = hit;
  }
  if (best >= 0) showToolpathHoverAt(app, best, bestHit.move, bestHit.point, proj, false, false, 0);
}

}  // namespace

const ToolpathLayer2D& toolpathLayer2D() { return layerState(); }

void releaseToolpathLayer2D() {
  ToolpathLayer2D& layer = layerState();
  if (layer.multisampled) gpuDestroyTarget(layer.multisampled);
  if (layer.resolved) gpuDestroyTarget(layer.resolved);
  if (layer.timer) gpuDestroyTimer(layer.timer);
  layer = ToolpathLayer2D{};
}

void drawToolpathsGpu2D(AppContext& app) {
  if (!app.document) return;
  const ViewXform x = viewXformOf(app);
  ViewsState& v = viewsOf(app);
  if (toolpathLinesOutOfDate(app)) refreshToolpathDisplay(app);
  int64_t segments = 0;
  const std::vector<int32_t> drawn = drawnToolpaths(app, segments);
  v.toolpathSegments2D = int32_t(std::min<int64_t>(segments, INT32_MAX));
  if (drawn.empty() || !app.renderer3d || !app.ui) return;

  // A view narrower than 8 pixels still gets a target the driver takes, stretched over the view.
  const double wTrunc = std::trunc(x.rect.w), hTrunc = std::trunc(x.rect.h);
  const int32_t w = wTrunc < 8 || !std::isfinite(wTrunc) ? 8 : int32_t(std::min(wTrunc, 32768.0));
  const int32_t h = hTrunc < 8 || !std::isfinite(hTrunc) ? 8 : int32_t(std::min(hTrunc, 32768.0));
  ToolpathLayer2D& layer = layerState();
  ensureTargets(layer, w, h);
  if (!layer.timer) layer.timer = gpuNewTimer();

  gpuBeginTimer(layer.timer, 0);
  gpuClearScissor();
  // Blended over a transparent target, the layer holds its colours premultiplied by their alpha, as
  // resolving the samples of an edge leaves them too; the Canvas draws it as such.
  gpuSetBlendMode(BlendMode::alphaOver);
  gpuSetDepthTest(false);
  gpuBeginTarget(layer.multisampled, clearColor(0, 0, 0, 0, false));
  // Design millimetres land on the target exactly where the view shows them.
  const double halfW = x.rect.w / 2 / x.zoom, halfH = x.rect.h / 2 / x.zoom;
  const Mat4 proj = ortho(x.center.x - halfW, x.center.x + halfW, x.center.y - halfH, x.center.y + halfH, -100000, 100000);
  Renderer3D& r = *app.renderer3d;
  for (int32_t i : drawn) drawLines3D(r, *v.toolpathLines[size_t(i)], proj, false, 1, false, 0, 0, LineSurfaces{});
  showHoveredToolpath(app, drawn, proj, x);
  const bool multisampled = layer.multisampled->samples > 0;
  gpuEndTarget(multisampled ? layer.resolved : nullptr);
  gpuEndTimer(layer.timer);

  // The target's rows run bottom-up: its top row goes to the top of the view.
  const GpuTexture texture = gpuTargetColor(multisampled ? layer.resolved : layer.multisampled);
  drawPremultipliedImage(*app.ui->canvas, texture, x.rect, makeColor(1, 1, 1, 1), 0, 1, 1, 0);
  v.toolpathGpuTime2D = layer.timer->lastMs;
}

}  // namespace mirsel
